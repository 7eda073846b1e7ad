/*
 * Tests decimal parsing with a table of texts: surrounding whitespace and one sign are accepted,
 * while empty or malformed text gives no value.
 */
#include "Kovrin.Common/DecimalText.h"

#include <gtest/gtest.h>

#include <limits>

using Kovrin::Common::ParseDecimalInteger;

TEST(DecimalText, ParseDecimalInteger) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    // Numbers beyond 64 bits clamp to max or min instead of failing. -max is one above min, so it
    // must come back exactly and not clamped.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"0", 0}, {"31", 31}, {" +2 ", 2}, {"\t-7\r\n", -7}, {"-0", 0}, {"007", 7},
        {"9223372036854775807", max}, {"9223372036854775808", max}, {"99999999999999999999999", max},
        {"-9223372036854775807", -max}, {"-99999999999999999999999", min},
        {"", std::nullopt}, {" ", std::nullopt}, {"+", std::nullopt}, {"+-1", std::nullopt}, {"--1", std::nullopt},
        {"1x", std::nullopt}, {"1 2", std::nullopt}, {"0x10", std::nullopt}, {"1.0", std::nullopt}, {"\xEF\xBC\x91", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseDecimalInteger(text), value) << text;
}
