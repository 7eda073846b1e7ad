#pragma once

#include "Kovrin.Common/EnumFlags.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>
#include <string>

namespace Kovrin::Graphics::Shader {

// Type of a vertex attribute or fragment output: a base type in the low six bits and two packing
// flags on top.
enum class AttributeType : std::uint8_t {
    Float = 0,
    Sint = 1,
    Uint = 2,
    Sscaled = 3,
    Uscaled = 4,

    Packed = 1 << 6,
    PackedRgb10A2Signed = 1 << 7,

    AnyPacked = Packed | PackedRgb10A2Signed,
};
KOVRIN_ENUM_FLAGS(AttributeType)

struct AttributeTypeExtensions {
    // The base type as an aggregate: Float FP32, Sint S32, Uint U32. Any other base type raises
    // ArgumentException "Invalid attribute type "NAME".".
    static Translation::AggregateType get_Aggregate(AttributeType type);

    // As `get_Aggregate`, and Sscaled/Uscaled give FP32 when the host supports scaled formats,
    // else S32/U32.
    static Translation::AggregateType AsAggregate(AttributeType type, bool supportsScaledFormats);

    // The member name of a value ("Sscaled"), flags joined by ", ", else the number.
    static std::string Name(AttributeType type);
};

}  // namespace Kovrin::Graphics::Shader
