/*
 * Turns the raw 32 bits of a constant into a GLSL literal of the requested type. Integers are
 * printed in decimal near zero and in hexadecimal beyond; floats are converted to scientific
 * notation first and then laid out again from their digits and exponent. std::to_chars is used
 * because it ignores the locale, so a decimal comma can never enter the shader text.
 */
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"

#include <bit>
#include <charconv>
#include <cmath>

#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Declarations.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl {

using Translation::AggregateType;

namespace {

// Eight hexadecimal digits are the most a 32-bit value needs, so the buffer suffices.
// std::to_chars writes lower-case letters and no terminator, hence the loop up to `end` and the
// change of case.
std::string Hex(uint32_t value) {
    char digits[9];
    auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    std::string text = "0x";
    for (char* c = digits; c != end; ++c) {
        text += static_cast<char>(*c >= 'a' ? *c - 'a' + 'A' : *c);
    }
    return text;
}

}  // namespace

bool NumberFormatter::TryFormat(int32_t value, AggregateType type, std::string& text) {
    switch (type) {
        case AggregateType::FP32: return TryFormatFloat(std::bit_cast<float>(value), text);
        case AggregateType::S32: text = FormatInt(value); return true;
        case AggregateType::U32: text = FormatUint(static_cast<uint32_t>(value)); return true;
        case AggregateType::Bool: text = value != 0 ? "true" : "false"; return true;
        default: throw ArgumentException("Invalid variable type \"" + Declarations::TypeName(type) + "\".");
    }
}

// On a NaN or infinity the function returns before `text` is touched, so the caller's string keeps
// its former content.
bool NumberFormatter::TryFormatFloat(float value, std::string& text) {
    if (std::isnan(value) || std::isinf(value)) {
        return false;
    }
    // Nine significant digits, correctly rounded: "d.dddddddde±x".
    char buffer[32];
    // A precision of 8 counts the digits after the point, which makes nine in all, enough to
    // restore any 32-bit float exactly. 0.1f gives "1.00000001e-01", thus digits "100000001" and
    // exponent -1, and finally "0.100000001".
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 8).ptr;
    std::string_view scientific(buffer, static_cast<size_t>(end - buffer));
    const bool negative = scientific.front() == '-';
    if (negative) {
        scientific.remove_prefix(1);
    }
    const size_t e = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, e)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = 0;
    std::string_view exponentText = scientific.substr(e + 1);
    // std::from_chars accepts a minus sign but not a plus sign, so "+02" would fail to parse and
    // leave the exponent at 0.
    if (exponentText.front() == '+') {
        exponentText.remove_prefix(1);
    }
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    // At least one digit is kept, so zero ends as "0" rather than as an empty string.
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    if (digits == "0") {
        exponent = 0;
    }

    text = negative ? "-" : "";
    if (exponent >= -4 && exponent <= 8) {
        if (exponent < 0) {
            text += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        } else {
            // `whole` is the number of digits before the point. 100 has digits "1" and exponent 2,
            // so two zeros are padded to give "100"; 1.5 has digits "15" and exponent 0, so the
            // point goes after the first digit.
            const size_t whole = static_cast<size_t>(exponent) + 1;
            if (digits.size() <= whole) {
                text += digits + std::string(whole - digits.size(), '0');
            } else {
                text += digits.substr(0, whole) + "." + digits.substr(whole);
            }
        }
    } else {
        text += digits.substr(0, 1);
        if (digits.size() > 1) {
            text += "." + digits.substr(1);
        }
        const int magnitude = exponent < 0 ? -exponent : exponent;
        text += exponent < 0 ? "E-" : "E+";
        if (magnitude < 10) {
            text += '0';
        }
        text += std::to_string(magnitude);
    }
    // Without a point or exponent GLSL would read the literal as an integer: "100" becomes
    // "100.0", and negative zero becomes "-0.0".
    if (text.find_first_of(".eE") == std::string::npos) {
        text += ".0";
    }
    return true;
}

std::string NumberFormatter::FormatFloat(float value) {
    std::string text;
    if (!TryFormatFloat(value, text)) {
        throw ArgumentException("Failed to convert float value to string.");
    }
    return text;
}

std::string NumberFormatter::FormatInt(int32_t value, AggregateType type) {
    switch (type) {
        case AggregateType::S32: return FormatInt(value);
        case AggregateType::U32: return FormatUint(static_cast<uint32_t>(value));
        default: throw ArgumentException("Invalid variable type \"" + Declarations::TypeName(type) + "\".");
    }
}

// The hexadecimal form shows the two's complement bits, so there is no minus sign: 257 gives
// "0x101" and -257 gives "0xFFFFFEFF".
std::string NumberFormatter::FormatInt(int32_t value) {
    if (value > 256 || value < -256) {
        return Hex(static_cast<uint32_t>(value));
    }
    return std::to_string(value);
}

std::string NumberFormatter::FormatUint(uint32_t value) {
    return (value <= 256 ? std::to_string(value) : Hex(value)) + "u";
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl
