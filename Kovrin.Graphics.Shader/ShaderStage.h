/*
 * Numbers the shader stages from 0 without gaps, so Count equals the number of stages.
 */
#pragma once

#include <cstdint>

namespace Kovrin::Graphics::Shader {

enum class ShaderStage : std::uint8_t {
    Compute = 0,
    Vertex = 1,
    TessellationControl = 2,
    TessellationEvaluation = 3,
    Geometry = 4,
    Fragment = 5,

    Count = 6,
};

}  // namespace Kovrin::Graphics::Shader
