/*
 * Lists the target languages of a translation, with fixed 32-bit values.
 */
#pragma once

#include <cstdint>

namespace Kovrin::Graphics::Shader::Translation {

enum class TargetLanguage : std::int32_t {
    Glsl = 0,
    Spirv = 1,
    Arb = 2,
};

}  // namespace Kovrin::Graphics::Shader::Translation
