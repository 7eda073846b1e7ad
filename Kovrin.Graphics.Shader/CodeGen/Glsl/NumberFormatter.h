#pragma once

#include <cstdint>
#include <string>

#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl {

// GLSL literals of 32-bit constants, the same whatever the system's locale.
struct NumberFormatter {
    // The literal of `value` read as `type` (Bool, FP32, S32, U32). False for a float NaN or
    // infinity (no literal exists); any other type raises ArgumentException.
    static bool TryFormat(int32_t value, Translation::AggregateType type, std::string& text);

    // Nine significant digits, trailing zeros dropped: fixed notation for decimal exponents -4 to
    // 8, else "1.5E-05" / "1E+10"; ".0" appended when the text has neither point nor exponent.
    static bool TryFormatFloat(float value, std::string& text);
    // As TryFormatFloat; a NaN or infinity raises ArgumentException.
    static std::string FormatFloat(float value);

    // S32 as FormatInt, U32 as FormatUint of the same bits; any other type raises ArgumentException.
    static std::string FormatInt(int32_t value, Translation::AggregateType type);
    // Decimal from -256 to 256, else "0x" and the upper-case hexadecimal digits of the bits.
    static std::string FormatInt(int32_t value);
    // Decimal up to 256, else hexadecimal; "u" appended.
    static std::string FormatUint(uint32_t value);
};

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl
