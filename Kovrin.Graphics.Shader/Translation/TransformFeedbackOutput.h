#pragma once

#include <cstdint>

namespace Kovrin::Graphics::Shader::Translation {

// One 4-byte component of the output attribute space as transform feedback writes it.
struct TransformFeedbackOutput {
    bool Valid = false;
    std::int32_t Buffer = 0;
    std::int32_t Offset = 0;  // bytes
    std::int32_t Stride = 0;  // bytes
};

}  // namespace Kovrin::Graphics::Shader::Translation
