/*
 * Compares the JSON reports with their expected text byte for byte. The first two tests drive
 * ReportWriter directly, for string escapes and then for layout; the other two fill a
 * ResourceReport and check its ToText in the same format. Member order, CRLF line ends, two-space
 * indents and upper-case hex digits are therefore all fixed here, and a change to any of them
 * fails a test.
 */
#include "core/build/xlate/xlate/ReportWriter.h"
#include "core/build/xlate/xlate/ResourceReport.h"

#include <gtest/gtest.h>

namespace TvshXlate {
namespace {

using namespace Kovrin::Graphics::Shader;

TEST(ReportWriter, QuoteEscapes) {
    struct Case {
        std::string In, Out;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"plain text 0-9 ~!@#$%^*()_=[]{}|;:,./?", "\"plain text 0-9 ~!@#$%^*()_=[]{}|;:,./?\""},
        {"\"&'+<>`", "\"\\u0022\\u0026\\u0027\\u002B\\u003C\\u003E\\u0060\""},
        {"a\\b", "\"a\\\\b\""},
        {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001F\\u007F\""},
        {"\xC3\xA9", "\"\\u00E9\""},                      // U+00E9
        {"\xC2\x85", "\"\\u0085\""},                      // U+0085
        {"\xE7\xBA\xA2", "\"\\u7EA2\""},                  // U+7EA2
        {"\xEF\xBF\xBF", "\"\\uFFFF\""},                  // U+FFFF
        {"\xF0\x9F\x98\x80", "\"\\uD83D\\uDE00\""},       // U+1F600: two UTF-16 units
        {"\xFF" "a", "\"\\uFFFDa\""},                     // not UTF-8
        {"\xE7\xBA", "\"\\uFFFD\\uFFFD\""},               // cut short
        {"\xC0\xAF", "\"\\uFFFD\\uFFFD\""},               // overlong
        {"\xED\xA0\x80", "\"\\uFFFD\\uFFFD\\uFFFD\""},    // a surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(ReportWriter::Quote(c.In), c.Out) << c.In;
}

TEST(ReportWriter, IndentsWithCrLfAndEndsWithoutLineEnd) {
    ReportWriter w;
    // Inside an object each value follows a Name call; array elements have none. The calls carry
    // no commas or line breaks, so the writer has to place them from its nesting state.
    w.BeginObject();
    w.Name("a");
    w.Number(1);
    w.Name("b");
    // An array closed without elements stays on one line as [], as does the empty object under
    // "f".
    w.BeginArray();
    w.EndArray();
    w.Name("c");
    w.BeginArray();
    // The lowest 32-bit signed value, which has no positive counterpart in that width.
    w.Number(-2147483648);
    w.Bool(true);
    // An array directly inside an array gets its own line and one more indent, so "x" at the third
    // level stands six spaces in.
    w.BeginArray();
    w.String("x");
    w.EndArray();
    w.EndArray();
    w.Name("d\"");
    w.BeginObject();
    w.Name("e");
    w.Null();
    w.EndObject();
    w.Name("f");
    w.BeginObject();
    w.EndObject();
    w.EndObject();
    // The text ends at the closing brace, so a caller that wants a final line end must add it.
    EXPECT_EQ(w.Text(),
              "{\r\n"
              "  \"a\": 1,\r\n"
              "  \"b\": [],\r\n"
              "  \"c\": [\r\n"
              "    -2147483648,\r\n"
              "    true,\r\n"
              "    [\r\n"
              "      \"x\"\r\n"
              "    ]\r\n"
              "  ],\r\n"
              "  \"d\\u0022\": {\r\n"
              "    \"e\": null\r\n"
              "  },\r\n"
              "  \"f\": {}\r\n"
              "}");
}

// Unset key and stage are written as null and empty lists as [], so a reader finds the same
// members in every report.
TEST(ResourceReport, EmptyReport) {
    ResourceReport report;
    EXPECT_EQ(report.ToText(),
              "{\r\n"
              "  \"key\": null,\r\n"
              "  \"stage\": null,\r\n"
              "  \"notes\": [],\r\n"
              "  \"cbufs\": [],\r\n"
              "  \"sbufs\": [],\r\n"
              "  \"textures\": [],\r\n"
              "  \"images\": [],\r\n"
              "  \"uses_frag_coord\": false,\r\n"
              "  \"frag_out_map\": 0,\r\n"
              "  \"tex_queried\": [],\r\n"
              "  \"img_queried\": []\r\n"
              "}");
}

TEST(ResourceReport, EveryMemberInOrder) {
    ResourceReport report;
    report.Key = "vs<1>";
    report.Stage = "cs";
    // Characters beyond ASCII and the '+' are escaped in notes as well, while the digits and
    // spaces between them stay readable.
    report.Notes = {"c1 读越界 +5（c1 长 8）", "second"};
    // Constant buffers print only binding and slot; the storage buffer below also prints cb_slot,
    // cb_offset and flags.
    report.CBuffers = {BufferDescriptor{0, 1, 3, 0, 0, 0}, BufferDescriptor{0, 2, 17, 0, 0, 0}};
    // The offset 0x110 is printed in decimal, as 272.
    report.SBuffers = {BufferDescriptor{0, 3, 0, 0, 0x110, 1}};
    // The combined sampler type is printed as one number, 259, but the format by its name. The
    // usage flags are a number too.
    report.Textures = {TextureDescriptor{0, 4, SamplerType::Texture2D | SamplerType::Array, TextureFormat::Unknown, 2, 26, 1,
                                         false, TextureUsageFlags::NeedsScaleValue}};
    // A cbuf_slot of -1 keeps its sign. The two usage flags are joined into the single value 5.
    report.Images = {TextureDescriptor{0, 5, SamplerType::Texture3D, TextureFormat::R8G8B8A8Unorm, -1, 7, 4, true,
                                       TextureUsageFlags::ImageStore | TextureUsageFlags::ResScaleUnsupported}};
    report.UsesFragCoord = true;
    // A negative map is printed as a signed number, not as a large unsigned one.
    report.FragOutMap = -16;
    // Given out of order on purpose: the report lists 0, 3, 9, so its text does not depend on the
    // order in which the entries were added.
    report.TexQueried = {9, 0, 3};
    report.ImgQueried = {127};
    EXPECT_EQ(report.ToText(),
              "{\r\n"
              "  \"key\": \"vs\\u003C1\\u003E\",\r\n"
              "  \"stage\": \"cs\",\r\n"
              "  \"notes\": [\r\n"
              "    \"c1 \\u8BFB\\u8D8A\\u754C \\u002B5\\uFF08c1 \\u957F 8\\uFF09\",\r\n"
              "    \"second\"\r\n"
              "  ],\r\n"
              "  \"cbufs\": [\r\n"
              "    {\r\n"
              "      \"binding\": 1,\r\n"
              "      \"slot\": 3\r\n"
              "    },\r\n"
              "    {\r\n"
              "      \"binding\": 2,\r\n"
              "      \"slot\": 17\r\n"
              "    }\r\n"
              "  ],\r\n"
              "  \"sbufs\": [\r\n"
              "    {\r\n"
              "      \"binding\": 3,\r\n"
              "      \"slot\": 0,\r\n"
              "      \"cb_slot\": 0,\r\n"
              "      \"cb_offset\": 272,\r\n"
              "      \"flags\": 1\r\n"
              "    }\r\n"
              "  ],\r\n"
              "  \"textures\": [\r\n"
              "    {\r\n"
              "      \"binding\": 4,\r\n"
              "      \"type\": 259,\r\n"
              "      \"format\": \"Unknown\",\r\n"
              "      \"cbuf_slot\": 2,\r\n"
              "      \"handle\": 26,\r\n"
              "      \"array\": 1,\r\n"
              "      \"separate\": false,\r\n"
              "      \"flags\": 2\r\n"
              "    }\r\n"
              "  ],\r\n"
              "  \"images\": [\r\n"
              "    {\r\n"
              "      \"binding\": 5,\r\n"
              "      \"type\": 4,\r\n"
              "      \"format\": \"R8G8B8A8Unorm\",\r\n"
              "      \"cbuf_slot\": -1,\r\n"
              "      \"handle\": 7,\r\n"
              "      \"array\": 4,\r\n"
              "      \"separate\": true,\r\n"
              "      \"flags\": 5\r\n"
              "    }\r\n"
              "  ],\r\n"
              "  \"uses_frag_coord\": true,\r\n"
              "  \"frag_out_map\": -16,\r\n"
              "  \"tex_queried\": [\r\n"
              "    0,\r\n"
              "    3,\r\n"
              "    9\r\n"
              "  ],\r\n"
              "  \"img_queried\": [\r\n"
              "    127\r\n"
              "  ]\r\n"
              "}");
}

}  // namespace
}  // namespace TvshXlate
