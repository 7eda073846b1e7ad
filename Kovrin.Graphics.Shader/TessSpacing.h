/*
 * Names the tessellation spacings and turns each into its GLSL layout word.
 */
#pragma once

#include <cstdint>

namespace Kovrin::Graphics::Shader {

// Spacing of tessellation evaluation.
enum class TessSpacing : std::int32_t {
    EqualSpacing = 0,
    FractionalEvenSpacing = 1,
    FractionalOddSpacing = 2,
};

struct TessSpacingExtensions {
    // "fractional_even_spacing", "fractional_odd_spacing", else "equal_spacing".
    static const char* get_Glsl(TessSpacing spacing) {
        // The default branch covers EqualSpacing and also a value cast from outside the enum, so
        // the result is a non-null string literal for every input.
        switch (spacing) {
            case TessSpacing::FractionalEvenSpacing: return "fractional_even_spacing";
            case TessSpacing::FractionalOddSpacing: return "fractional_odd_spacing";
            default: return "equal_spacing";
        }
    }
};

}  // namespace Kovrin::Graphics::Shader
