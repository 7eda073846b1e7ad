/*
 * Bit flags carried by TranslationOptions; Compute makes DecodeShader read no program header, and
 * DebugMode adds comments to the IR.
 */
#pragma once

#include "Kovrin.Common/EnumFlags.h"

#include <cstdint>

namespace Kovrin::Graphics::Shader::Translation {

enum class TranslationFlags : std::int32_t {
    None = 0,
    VertexA = 1 << 0,
    Compute = 1 << 1,
    DebugMode = 1 << 2,
};
KOVRIN_ENUM_FLAGS(TranslationFlags)

}  // namespace Kovrin::Graphics::Shader::Translation
