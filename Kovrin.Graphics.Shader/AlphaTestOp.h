#pragma once

#include <cstdint>

namespace Kovrin::Graphics::Shader {

// Alpha test comparison of the fragment's alpha against the reference.
enum class AlphaTestOp : std::int32_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessOrEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterOrEqual = 7,
    Always = 8,  // no test
};

}  // namespace Kovrin::Graphics::Shader
