// Literal text of 32-bit constants: integers in decimal or hexadecimal, floats with nine
// significant digits in fixed or scientific form, no literal for NaN and infinities.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "Kovrin.Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl {
namespace {

using Translation::AggregateType;

// Compares constants with the exact literal text expected for them, entering through the typed
// functions as well as the general one that takes raw bits and a type. Integers from -256 to 256
// print in decimal and those outside in hexadecimal, while a negative unsigned value shows its
// full bit pattern. A float may have no literal, which the Try functions report as false and the
// plain one as an exception; an unsupported type throws in either style.
TEST(GlslNumberFormatterTest, Integers) {
    struct Case {
        int32_t Value;
        const char* Signed;
        const char* Unsigned;
    };
    // The cases stand on both sides of the limits: 256 stays decimal and 257 becomes 0x101, and
    // likewise -256 and -257, the latter printed as its two's complement bits.
    for (const Case c : {Case{0, "0", "0u"}, Case{1, "1", "1u"}, Case{256, "256", "256u"}, Case{257, "0x101", "0x101u"},
                         Case{-256, "-256", "0xFFFFFF00u"}, Case{-257, "0xFFFFFEFF", "0xFFFFFEFFu"},
                         Case{-1, "-1", "0xFFFFFFFFu"}, Case{0x7FFFFFFF, "0x7FFFFFFF", "0x7FFFFFFFu"},
                         Case{std::numeric_limits<int32_t>::min(), "0x80000000", "0x80000000u"},
                         Case{0xABCDEF, "0xABCDEF", "0xABCDEFu"}}) {
        EXPECT_EQ(NumberFormatter::FormatInt(c.Value), c.Signed);
        EXPECT_EQ(NumberFormatter::FormatInt(c.Value, AggregateType::S32), c.Signed);
        EXPECT_EQ(NumberFormatter::FormatInt(c.Value, AggregateType::U32), c.Unsigned);
        std::string text;
        ASSERT_TRUE(NumberFormatter::TryFormat(c.Value, AggregateType::U32, text));
        EXPECT_EQ(text, c.Unsigned);
    }
    try {
        NumberFormatter::FormatInt(1, AggregateType::FP32);
        ADD_FAILURE();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Invalid variable type \"FP32\".");
    }
}

TEST(GlslNumberFormatterTest, Floats) {
    struct Case {
        float Value;
        const char* Text;
    };
    // Nine digits tell any two floats apart. 1.0e8 still fits them in fixed form, while 1.0e9
    // would need a tenth and turns scientific. At the small end 0.0001f is really 9.99999975E-05,
    // so its exponent of -5 makes it scientific, while 0.00025f stays fixed. Fixed whole numbers
    // get ".0", without which GLSL would read an integer.
    for (const Case c : {Case{1.0f, "1.0"},
                         Case{0.5f, "0.5"},
                         Case{0.1f, "0.100000001"},
                         Case{-0.0f, "-0.0"},
                         Case{0.0f, "0.0"},
                         Case{-2.0f, "-2.0"},
                         Case{100.0f, "100.0"},
                         Case{123456789.0f, "123456792.0"},
                         Case{1.0e8f, "100000000.0"},
                         Case{1.0e9f, "1E+09"},
                         Case{1.0e10f, "1E+10"},
                         Case{1.5e-5f, "1.49999996E-05"},
                         Case{0.0001f, "9.99999975E-05"},
                         Case{0.00025f, "0.000250000012"},
                         Case{3.14159274f, "3.14159274"},
                         Case{std::numeric_limits<float>::max(), "3.40282347E+38"},
                         Case{std::numeric_limits<float>::denorm_min(), "1.40129846E-45"},
                         Case{-1.0e-20f, "-9.99999968E-21"}}) {
        std::string text;
        ASSERT_TRUE(NumberFormatter::TryFormatFloat(c.Value, text)) << c.Text;
        EXPECT_EQ(text, c.Text);
        // The same value passed as raw bits must give the same text, including the sign of -0.0.
        ASSERT_TRUE(NumberFormatter::TryFormat(std::bit_cast<int32_t>(c.Value), AggregateType::FP32, text));
        EXPECT_EQ(text, c.Text);
    }
}

TEST(GlslNumberFormatterTest, NanAndInfinitiesHaveNoLiteral) {
    // Covers NaNs with different payloads and signs as well as both infinities, so a test for a
    // single NaN pattern would not pass.
    for (const float value : {std::numeric_limits<float>::quiet_NaN(), std::bit_cast<float>(0x7F800001),
                              std::bit_cast<float>(0xFFC00000u), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()}) {
        std::string text = "unchanged";
        EXPECT_FALSE(NumberFormatter::TryFormatFloat(value, text));
        EXPECT_FALSE(NumberFormatter::TryFormat(std::bit_cast<int32_t>(value), AggregateType::FP32, text));
        try {
            NumberFormatter::FormatFloat(value);
            ADD_FAILURE();
        } catch (const ArgumentException& e) {
            EXPECT_STREQ(e.what(), "Failed to convert float value to string.");
        }
    }
}

TEST(GlslNumberFormatterTest, BooleansAndOtherTypes) {
    std::string text;
    ASSERT_TRUE(NumberFormatter::TryFormat(0, AggregateType::Bool, text));
    EXPECT_EQ(text, "false");
    // Any value other than zero is true, not just 1 or -1.
    ASSERT_TRUE(NumberFormatter::TryFormat(-7, AggregateType::Bool, text));
    EXPECT_EQ(text, "true");
    ASSERT_TRUE(NumberFormatter::TryFormat(-257, AggregateType::S32, text));
    EXPECT_EQ(text, "0xFFFFFEFF");
    // An unsupported type throws instead of returning false, which keeps it distinct from a float
    // that has no literal.
    EXPECT_THROW(NumberFormatter::TryFormat(0, AggregateType::FP64, text), ArgumentException);
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl
