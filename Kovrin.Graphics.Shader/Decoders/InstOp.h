#pragma once

#include "Kovrin.Graphics.Shader/Decoders/InstEmitterId.h"
#include "Kovrin.Graphics.Shader/Decoders/InstName.h"
#include "Kovrin.Graphics.Shader/Decoders/InstProps.h"

#include <cstdint>

namespace Kovrin::Graphics::Shader::Decoders {

// One decoded instruction, copied freely. The default value (no emitter, `Invalid`) stands for
// the missing op of an empty block. `Emitter` names the form's emitter; `None` means the word
// matched no row (then `Props` is `None` and `Name` is `Invalid`).
struct InstOp {
    InstEmitterId Emitter = InstEmitterId::None;
    uint64_t Address = 0;
    uint64_t RawWord = 0;
    InstProps Props = InstProps::None;
    InstName Name = InstName::Invalid;

    // Target of a branch-like op: Address + 8 + the signed 24-bit displacement in bits 20-43,
    // with wrapping 64-bit arithmetic (a displacement of 0 targets the next word).
    constexpr uint64_t GetAbsoluteAddress() const {
        const uint64_t field = (RawWord >> 20) & 0xFFFFFF;
        const uint64_t displacement = (field ^ 0x800000) - 0x800000;  // sign-extended, modulo 2^64
        return Address + 8 + displacement;
    }
};

}  // namespace Kovrin::Graphics::Shader::Decoders
