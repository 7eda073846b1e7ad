#pragma once

#include <cstdint>

namespace Kovrin::Graphics::Shader::Translation {

// How one generic input attribute's components are interpolated, as one byte of the program
// header's input map: X in bits 0-1, Y in 2-3, Z in 4-5, W in 6-7. Values: 0 the component is not
// used, 1 constant (flat), 2 perspective-correct, 3 linear without perspective.
struct ImapPixelType {
    std::uint8_t X = 0;
    std::uint8_t Y = 0;
    std::uint8_t Z = 0;
    std::uint8_t W = 0;

    ImapPixelType() = default;
    explicit constexpr ImapPixelType(std::uint8_t imap)
        : X(imap & 3), Y((imap >> 2) & 3), Z((imap >> 4) & 3), W((imap >> 6) & 3) {}

    // The first of X, Y, Z, W that is not 0, else 0.
    constexpr std::uint8_t GetFirstUsedType() const {
        if (X != 0) return X;
        if (Y != 0) return Y;
        if (Z != 0) return Z;
        return W;
    }

    friend bool operator==(const ImapPixelType&, const ImapPixelType&) = default;
};

}  // namespace Kovrin::Graphics::Shader::Translation
