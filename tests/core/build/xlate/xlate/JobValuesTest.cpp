/*
 * Pins down how job text is parsed and how text is made fit for one line of output. The parser
 * tests cover the nesting bound, member order, repeated names and the exact wording of failures,
 * which ParseFailure turns from exceptions into comparable strings. The rest hold MemberIndex to
 * the answers of FindMember and OneLineText to its escapes.
 */
#include "core/build/xlate/xlate/JobValues.h"
#include "core/build/xlate/xlate/Utf8Text.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"

#include <gtest/gtest.h>

namespace TvshXlate {
namespace {

using Kovrin::Graphics::Shader::ErrorText;

// The error text of reading `text`, or "no failure".
std::string ParseFailure(std::string_view text) {
    try {
        ParseJson(text);
    } catch (...) {
        // Catching everything lets a failure of an unexpected type show up in the comparison as
        // text.
        return ErrorText(std::current_exception());
    }
    return "no failure";
}

TEST(ParseJson, NestingIsBoundedAt64Levels) {
    auto arrays = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    auto objects = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; i++) text += "{\"a\": ";
        text += "1";
        return text + std::string(depth, '}');
    };
    const std::string tooDeep = "JsonException: The JSON text nests arrays and objects deeper than 64 levels.";
    EXPECT_EQ(ParseFailure(arrays(64)), "no failure");
    EXPECT_EQ(ParseFailure(objects(64)), "no failure");
    EXPECT_EQ(ParseFailure(arrays(65)), tooDeep);
    EXPECT_EQ(ParseFailure(objects(65)), tooDeep);
    // The closing brackets are missing too, yet the depth is what gets reported: parsing stops at
    // the bound and does not follow a million levels.
    EXPECT_EQ(ParseFailure(std::string(1000000, '[')), tooDeep);

    Json deepest = ParseJson(arrays(64));
    const Json* inner = &deepest;
    // `deepest` is level 1, so 63 steps down reach level 64, the empty array.
    for (int i = 1; i < 64; i++) inner = &(*inner)[0];
    EXPECT_TRUE(inner->is_array() && inner->empty());
}

TEST(ParseJson, KeepsTheOrderOfTheTextAndTheLastValueOfARepeatedName) {
    // The second "b" replaces the value but keeps the first one's place. The value of "d" is 2^64
    // - 1, which fits only an unsigned 64-bit integer.
    Json value = ParseJson(R"({"b": [1, {"x": null}], "a": true, "b": "again", "c": -2.5, "d": 18446744073709551615})");
    std::vector<std::string> names;
    for (const auto& [name, member] : value.items()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "c", "d"}));
    EXPECT_EQ(value["b"], "again");
    EXPECT_EQ(value["c"], -2.5);
    EXPECT_TRUE(value["d"].is_number_unsigned());
    EXPECT_EQ(ParseJson("[]"), Json::array());
    EXPECT_EQ(ParseJson(" 7 "), 7);
}

TEST(ParseJson, FailuresNameTheSpotAndQuoteOnlyTheEndOfALongToken) {
    EXPECT_EQ(ParseFailure("nope"),
              "JsonException: parse error at line 1, column 2: syntax error while parsing value - invalid literal; last read: 'no'");
    // A token of 44 bytes whose last 40 begin inside "\xC3\xA9": the excerpt begins at the next
    // character, never inside one.
    EXPECT_EQ(ParseFailure("\"ab\xC3\xA9" + std::string(39, 'c')),
              "JsonException: parse error at line 1, column 45: syntax error while parsing value - invalid string: missing "
              "closing quote; last read: '..." + std::string(39, 'c') + "'");
    // 10^400 is beyond the range of a double. Of its 401 digits the message keeps the last 40, so
    // the leading 1 is gone.
    EXPECT_EQ(ParseFailure("1" + std::string(400, '0')), "JsonException: number overflow parsing '..." + std::string(40, '0') + "'");
}

TEST(MemberIndex, FindsWhatFindMemberFinds) {
    Json object = ParseJson(R"({"a": 1, "n": null, "b": {"c": 2}})");
    MemberIndex index(object);
    // "c" exists only inside "b" and "n" holds null, so the index must neither search nested
    // objects nor treat a null member differently from FindMember.
    for (const char* name : {"a", "n", "b", "c", ""}) EXPECT_EQ(index.Find(name), FindMember(object, name)) << name;
    // A value that is not an object, or no value at all, gives an index that finds nothing.
    EXPECT_EQ(MemberIndex(Json::array()).Find("a"), nullptr);
    EXPECT_EQ(MemberIndex().Find("a"), nullptr);
}

TEST(OneLineText, EscapesControlCharactersAndReplacesBytesThatAreNotUtf8) {
    // Each byte that is not part of valid UTF-8 becomes its own U+FFFD: the three bytes of an
    // encoded surrogate give three. U+0085 is a control character and is escaped, while U+00A0 is
    // kept. Backslashes pass unchanged, so the result cannot be turned back unambiguously.
    const std::pair<std::string, std::string> cases[] = {
        {"plain \\ text", "plain \\ text"},
        {"a\rb\nc\td", "a\\rb\\nc\\td"},
        {std::string("nul\0end", 7), "nul\\u0000end"},
        {"\x1B[31m\x7F", "\\u001B[31m\\u007F"},
        {"C1 \xC2\x85 NBSP \xC2\xA0", "C1 \\u0085 NBSP \xC2\xA0"},
        {"中文 \xF0\x9F\x98\x80", "中文 \xF0\x9F\x98\x80"},
        {"bad \xFF\xC3 end", "bad \xEF\xBF\xBD\xEF\xBF\xBD end"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"cut \xE4\xB8", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(OneLineText(text), shown) << text;
}

}  // namespace
}  // namespace TvshXlate
