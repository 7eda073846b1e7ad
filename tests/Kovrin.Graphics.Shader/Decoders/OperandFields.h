#pragma once

// Register and operand fields of the arithmetic forms' instruction words, for tests that write
// guest programs word by word.

#include <cstdint>

#include "tests/Kovrin.Graphics.Shader/Decoders/GuestAssembler.h"

namespace Kovrin::Graphics::Shader::Testing {

inline uint64_t Rd(uint32_t r) { return At(0, r); }
inline uint64_t Ra(uint32_t r) { return At(8, r); }
inline uint64_t Rb(uint32_t r) { return At(20, r); }
inline uint64_t Rc(uint32_t r) { return At(39, r); }
// The 20-bit immediate of I forms (bit 19 is word bit 56).
inline uint64_t Imm20(uint32_t v) { return At(20, v & 0x7FFFF) | At(56, (v >> 19) & 1); }
inline uint64_t Imm32(uint32_t v) { return At(20, v); }
inline uint64_t Cbuf(uint32_t slot, uint32_t offset) { return At(20, offset) | At(34, slot); }
inline uint64_t Bit(int bit) { return At(bit, 1); }

}  // namespace Kovrin::Graphics::Shader::Testing
