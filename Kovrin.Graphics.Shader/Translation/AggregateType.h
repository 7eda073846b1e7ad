#pragma once

#include "Kovrin.Common/EnumFlags.h"

#include <cstdint>

namespace Kovrin::Graphics::Shader::Translation {

// Type of a value, a buffer field or a variable: element type in the low byte, element count in
// bits 8-9, `Array` on top. An array of four-component FP32 vectors is 0x703.
enum class AggregateType : std::uint32_t {
    Invalid = 0,
    Void = 1,
    Bool = 2,
    FP32 = 3,
    FP64 = 4,
    S32 = 5,
    U32 = 6,

    ElementTypeMask = 0xFF,

    ElementCountShift = 8,
    ElementCountMask = 0x300,

    Scalar = 0,
    Vector2 = 0x100,
    Vector3 = 0x200,
    Vector4 = 0x300,

    Array = 0x400,
};
KOVRIN_ENUM_FLAGS(AggregateType)

}  // namespace Kovrin::Graphics::Shader::Translation
