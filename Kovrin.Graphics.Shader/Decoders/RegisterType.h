#pragma once

#include <cstdint>

namespace Kovrin::Graphics::Shader::Decoders {

enum class RegisterType : int32_t {
    Flag = 0,       // condition flags: 0 zero, 1 negative, 2 carry, 3 overflow
    Gpr = 1,        // general registers 0-255; 255 is RZ (reads zero, ignores writes)
    Predicate = 2,  // predicates 0-7; 7 is PT (reads true, ignores writes)
};

}  // namespace Kovrin::Graphics::Shader::Decoders
