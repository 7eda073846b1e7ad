/*
 * Checks the JSON reader and the string quoter on short literal texts, in memory alone. Most cases
 * go through parse_ok or parse_error, which expect json_parse to succeed or fail and hand back the
 * value or the message. The tests then look at the value through the lookups and accessors of
 * Json, or compare the message word for word. The last test joins both halves by reading back what
 * json_quote wrote.
 */
#include <gtest/gtest.h>

#include <string>

#include "launcher/src/json.h"

namespace {

// The check is non-fatal because gtest's ASSERT macros can't be used in a function that returns a
// value. A text that parses after all is reported here, and the caller's comparison still runs.
std::string parse_error(const std::string& text) {
    Json v;
    std::string err;
    EXPECT_FALSE(json_parse(text, v, &err)) << text;
    return err;
}

Json parse_ok(const std::string& text) {
    Json v;
    std::string err;
    EXPECT_TRUE(json_parse(text, v, &err)) << text << ": " << err;
    return v;
}

// nested(2, "1") gives "[[1]]"; an empty `inner` leaves the innermost array empty.
std::string nested(int depth, const std::string& inner) {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(JsonParse, ReportsTheFirstErrorWithItsText) {
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "unexpected end"},
        {" \t\r\n", "unexpected end"},
        {"[1,]", "unexpected character"},
        {"{\"a\":1,}", "expected a string"},
        {"[1 2]", "expected ',' or ']'"},
        {"{\"a\" 1}", "expected ':'"},
        {"{\"a\":1 \"b\":2}", "expected ',' or '}'"},
        {"{\"a\":1", "expected ',' or '}'"},
        {"{1:2}", "expected a string"},
        {"truex", "trailing text"},
        {"tru", "unexpected character"},
        {"@", "unexpected character"},
        {"\"abc", "unterminated string"},
        {"\"abc\\", "bad escape"},
        {"\"\\u00", "short \\u escape"},
        {"\"\\u00g0\"", "bad \\u escape"},
        {"\"\\u+123\"", "bad \\u escape"},
        {"\"\\u 123\"", "bad \\u escape"},
        {"\"\\ux123\"", "bad \\u escape"},
        {"\"\\ud83d\\u12zz\"", "bad \\u escape"},
        {"\"\\ud83d\\u12\"", "short \\u escape"},
        {"1 2", "trailing text"},
        {nested(65, "1"), "too deep"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

TEST(JsonParse, NestingLimitIsSixtyFourAroundAValue) {
    EXPECT_EQ(parse_ok(nested(64, "1")).size(), 1u);
    // The value inside the 65th array breaks the limit, not the bracket: nested(65, "1") is "too
    // deep" in the table above, yet 65 arrays with nothing inside parse.
    EXPECT_EQ(parse_ok(nested(65, "")).type, Json::Array);
}

TEST(JsonParse, ReadsEveryKindAndKeepsMemberOrder) {
    Json v = parse_ok(" { \"b\" : [ true , false , null , -1.5e2 , \"x\" ] , \"a\" : { } , \"c\" : [ ] } ");
    ASSERT_EQ(v.type, Json::Object);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v.keys[0], "b");
    EXPECT_EQ(v.keys[1], "a");
    const Json& b = v["b"];
    EXPECT_TRUE(b[0].truthy());
    EXPECT_EQ(b[1].type, Json::Bool);
    EXPECT_FALSE(b[1].truthy());
    EXPECT_TRUE(b[2].is_null());
    EXPECT_EQ(b[3].n(), -150.0);
    EXPECT_EQ(b[4].s(), "x");
    EXPECT_EQ(v["a"].type, Json::Object);
    EXPECT_EQ(v["a"].size(), 0u);
    EXPECT_EQ(v["c"].type, Json::Array);
}

TEST(JsonParse, NumbersFollowStrtodInTheCLocale) {
    EXPECT_EQ(parse_ok("+3").n(), 3.0);
    EXPECT_EQ(parse_ok(".5").n(), 0.5);
    EXPECT_EQ(parse_ok("0x10").n(), 16.0);
    // Only the first 64 bytes form the number; the rest is what follows it.
    std::string digits(70, '1');
    // Of the 70 digits 64 are read as the number, and the six left over are the trailing text.
    EXPECT_EQ(parse_error(digits), "trailing text");
}

TEST(JsonParse, DuplicateNamesAreKeptAndTheFirstWins) {
    Json v = parse_ok("{\"k\": 1, \"k\": 2}");
    EXPECT_EQ(v.size(), 2u);
    EXPECT_EQ(v["k"].n(), 1.0);
}

TEST(JsonParse, LookupsNeverFail) {
    Json v = parse_ok("[7]");
    EXPECT_TRUE(v[1].is_null());
    EXPECT_TRUE(v["x"].is_null());
    EXPECT_EQ(v[1].s(), "");
    EXPECT_EQ(v[1].n(), 0.0);
    // Compares addresses: a failed lookup gives the shared kNull itself, so a chain of lookups can
    // go on through it.
    EXPECT_EQ(&v["x"][3]["y"], &kNull);
    Json o = parse_ok("{\"a\": 1}");
    // A position finds nothing in an object, even one that has a member.
    EXPECT_TRUE(o[std::size_t(0)].is_null());
    EXPECT_EQ(v[0].s("def"), "def");
    EXPECT_EQ(v[0].size(), 0u);
}

TEST(JsonParse, TruthyOnlyFalseAndNullAreFalse) {
    EXPECT_TRUE(parse_ok("0").truthy());
    EXPECT_TRUE(parse_ok("\"\"").truthy());
    EXPECT_TRUE(parse_ok("[]").truthy());
    EXPECT_TRUE(parse_ok("{}").truthy());
    EXPECT_FALSE(parse_ok("false").truthy());
    EXPECT_FALSE(parse_ok("null").truthy());
}

TEST(JsonParse, StringEscapes) {
    EXPECT_EQ(parse_ok("\"\\u00e9\"").str, "\xC3\xA9");
    // The two halves join to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four bytes in UTF-8. The
    // lone half on the next line is no error and is written as three bytes.
    EXPECT_EQ(parse_ok("\"\\ud83d\\ude00\"").str, "\xF0\x9F\x98\x80");
    EXPECT_EQ(parse_ok("\"\\ud800\"").str, "\xED\xA0\x80");
    EXPECT_EQ(parse_ok("\"\\u0041\\u07ff\"").str, "A\xDF\xBF");
    EXPECT_EQ(parse_ok("\"\\b\\f\\n\\r\\t\\/\\\\\\\"\\x\"").str, "\b\f\n\r\t/\\\"x");
    // Control and non-UTF-8 bytes pass as they are.
    EXPECT_EQ(parse_ok(std::string("\"\x01\xff\"")).str, "\x01\xff");
}

TEST(JsonQuote, EscapesOnlyWhatJsonRequires) {
    EXPECT_EQ(json_quote(""), "\"\"");
    EXPECT_EQ(json_quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(json_quote("\t\n\r\x01"), "\"\\t\\n\\u000d\\u0001\"");
    EXPECT_EQ(json_quote("\x7f\xc3\xa9/"), "\"\x7f\xc3\xa9/\"");
}

TEST(JsonQuote, RoundTripsThroughTheReader) {
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    Json v;
    ASSERT_TRUE(json_parse(json_quote(all), v));
    EXPECT_EQ(v.str, all);
}

}  // namespace
