/*
 * Checks which job keys are accepted as usable and how a key is read from a job's JSON.
 */
#include "core/build/xlate/xlate/JobKey.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"

#include <gtest/gtest.h>

namespace TvshXlate {
namespace {

TEST(JobKey, UsableKeysStayInsideTheOutputFolder) {
    // The last key contains the byte 0x85 inside a two-byte character, so control characters must
    // be judged by character, not by byte.
    for (std::string_view key : {"", "vs_01", "...", "a.b", " ", "-x", "着色器", "a\xC2\xA0" "b", "a\xC3\x85"}) {
        EXPECT_TRUE(IsUsableKey(key)) << key;
    }
    // The explicit length 3 keeps the NUL inside the key.
    for (std::string_view key : std::initializer_list<std::string_view>{".", "..", "a/b", "/", "a\\b", "C:x", std::string_view("a\0b", 3), "a\x01", "\x1F", "\n",
                                 "a\x7F", "\xC2\x80", "x\xC2\x9F"}) {
        EXPECT_FALSE(IsUsableKey(key)) << key;
    }
}

TEST(JobKey, ReadKey) {
    EXPECT_EQ(ReadKey(ParseJson(R"({"key": "k"})")), "k");
    // A null key counts as absent, while other non-string values throw.
    EXPECT_EQ(ReadKey(ParseJson(R"({"key": null})")), std::nullopt);
    EXPECT_EQ(ReadKey(ParseJson(R"({})")), std::nullopt);
    EXPECT_THROW(ReadKey(ParseJson(R"({"key": 1})")), Kovrin::Graphics::Shader::JsonException);
    EXPECT_THROW(ReadKey(ParseJson(R"({"key": ["k"]})")), Kovrin::Graphics::Shader::JsonException);
}

}  // namespace
}  // namespace TvshXlate
