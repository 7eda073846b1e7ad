#pragma once

#include <cstdint>

namespace Kovrin::Graphics::Shader::Decoders::InstFields {

// Unsigned value of bits Lo..Hi (inclusive, bit 0 least significant) of `word`; at most 32 bits.
template <int Lo, int Hi>
constexpr uint32_t Bits(uint64_t word) {
    static_assert(0 <= Lo && Lo <= Hi && Hi < 64 && Hi - Lo < 32);
    constexpr uint64_t mask = (uint64_t{1} << (Hi - Lo + 1)) - 1;
    return static_cast<uint32_t>((word >> Lo) & mask);
}

// Bits Lo..Hi of `word` as a two's-complement number of that width, sign-extended (sign bit Hi).
template <int Lo, int Hi>
constexpr int32_t SignedBits(uint64_t word) {
    constexpr int width = Hi - Lo + 1;
    const uint32_t value = Bits<Lo, Hi>(word);
    if constexpr (width == 32) {
        return static_cast<int32_t>(value);
    } else {
        constexpr uint32_t sign = uint32_t{1} << (width - 1);
        return static_cast<int32_t>(value ^ sign) - static_cast<int32_t>(sign);
    }
}

// Bit `Bit` of `word`.
template <int Bit>
constexpr bool Flag(uint64_t word) {
    static_assert(0 <= Bit && Bit < 64);
    return ((word >> Bit) & 1) != 0;
}

}  // namespace Kovrin::Graphics::Shader::Decoders::InstFields
