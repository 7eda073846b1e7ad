/*
 * Checks how an Accessor answers questions about a shader from a JSON job and the shader's code
 * bytes. Most tests build one through Make, ask it questions and compare the answers; failures are
 * compared as text through FailureOf. The job's members may be absent, of another type or out of
 * range, and the tests pin down which of these give a default, which also leave a note and which
 * throw. Notes, queried slots and the binding counter build up inside the accessor, so the order
 * of calls within a test matters.
 */
#include "core/build/xlate/xlate/Accessor.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace TvshXlate {
namespace {

using namespace Kovrin::Graphics::Shader;

// An accessor refers to its job, so every job made here lives until the test program ends.
const Json& KeptJob(const char* jobText) {
    // A deque does not move its elements when it grows at the end, so references given out earlier
    // stay valid; a vector could leave them dangling.
    static std::deque<Json> jobs;
    return jobs.emplace_back(ParseJson(jobText));
}

// The job goes through KeptJob because the accessor only refers to it, while the code is moved in.
// Construction itself can throw, since "c1" is decoded there.
Accessor Make(const char* jobText, std::vector<std::uint8_t> code = {}) { return Accessor(std::move(code), KeptJob(jobText)); }

// The error text of `call`, or "no failure".
std::string FailureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (...) {
        // The text is the exception's type name, a colon and its message, so the expected strings
        // below pin both the kind and the wording.
        return ErrorText(std::current_exception());
    }
    return "no failure";
}

// Each question is put to a job without members. Some defaults leave a note and others are silent,
// so the list near the end depends on which questions were asked and in what order.
TEST(Accessor, AnEmptyJobAnswersEveryDefault) {
    Accessor a = Make("{}");
    EXPECT_EQ(a.ConstantBuffer1Read(0), 0u);
    EXPECT_EQ(a.QuerySamplerType(8, -1), SamplerType::Texture2D);
    EXPECT_EQ(a.QuerySamplerFormat(8, -1), TextureFormat::Unknown);
    // Handle 10 is byte 40, the second entry of the first table, hence slot 1 in the note and in
    // ImgQueried.
    EXPECT_EQ(a.QueryTextureFormat(10, 2), TextureFormat::R8G8B8A8Unorm);
    EXPECT_EQ(a.Local(0), 1);
    EXPECT_EQ(a.Local(1), 1);
    EXPECT_EQ(a.Local(2), 1);
    EXPECT_EQ(a.QueryComputeSharedMemorySize(), 0);
    // The job states the opposite, "softfloat64", so its absence means that the host supports
    // 64-bit floats.
    EXPECT_TRUE(a.QueryHostSupportsShaderFloat64());
    EXPECT_FALSE(a.QueryHostReducedPrecision());
    // Without "sbuf_align" there is no unaligned storage buffer, and the alignment is still given
    // as 16.
    EXPECT_FALSE(a.QueryHasUnalignedStorageBuffer());
    EXPECT_EQ(a.QueryHostStorageBufferOffsetAlignment(), 16);
    EXPECT_EQ(a.QueryHostSubgroupSize(), 32);

    GpuGraphicsState state = a.QueryGraphicsState();
    for (AttributeType type : state.AttributeTypes) EXPECT_EQ(type, AttributeType::Float);
    for (AttributeType type : state.FragmentOutputTypes) EXPECT_EQ(type, AttributeType::Float);
    EXPECT_FALSE(state.ForceEarlyFragmentTests);
    EXPECT_EQ(state.Topology, InputTopology::Triangles);
    EXPECT_FALSE(state.TessellationClockwise);
    EXPECT_EQ(state.TessellationPatchType, TessPatchType::Triangles);
    EXPECT_EQ(state.TessellationSpacing, TessSpacing::EqualSpacing);
    EXPECT_FALSE(state.AlphaToCoverageEnable);
    EXPECT_FALSE(state.AlphaToCoverageDitherEnable);
    EXPECT_FALSE(state.ViewportTransformDisable);
    EXPECT_EQ(state.AlphaTestCompare, AlphaTestOp::Always);
    EXPECT_EQ(state.AlphaTestReference, 0.0f);
    EXPECT_FALSE(state.DualSourceBlendEnable);
    EXPECT_FALSE(state.YNegateEnabled);
    EXPECT_TRUE(state.OriginUpperLeft);
    EXPECT_FALSE(state.HalvePrimitiveId);

    // Fixed answers.
    EXPECT_EQ(a.QueryComputeLocalMemorySize(), 4096);
    EXPECT_FALSE(a.QueryTransformFeedbackEnabled());
    EXPECT_TRUE(a.QueryTransformFeedbackOutputs().empty());
    EXPECT_EQ(a.QueryTransformFeedbackLocationMask(), 0u);
    EXPECT_FALSE(a.QueryHostEmulatesTransformFeedback());
    EXPECT_FALSE(a.QueryHostNeedsVectorComponentSelect());
    EXPECT_TRUE(a.QueryHostSupportsViewportIndex());
    EXPECT_TRUE(a.QueryHostSupportsViewportMask());

    // The notes say, in order: a read of c1 out of bounds at +0 (c1 has length 0); texture handle
    // 8 (constant buffer slot -1, slot 0) has no PC type and is taken as 2D; image handle A, slot
    // 1, has no PC format and is taken as R8G8B8A8Unorm. Handles and offsets are in hexadecimal.
    // The sampler format default leaves no note.
    EXPECT_EQ(a.Notes(), (std::vector<std::string>{
                             "c1 读越界 +0（c1 长 0）",
                             "贴图句柄 8（常量段 -1，槽 0）无 PC 类型，按 2D",
                             "图像句柄 A 槽 1 无 PC 格式，按 R8G8B8A8Unorm",
                         }));
    // A slot is recorded when it is asked for, even though the job has no entry for it.
    EXPECT_EQ(a.TexQueried(), (std::set<int>{0}));
    EXPECT_EQ(a.ImgQueried(), (std::set<int>{1}));
}

// Member names in "attr" are read as integers and may carry blanks and a sign: " +2 " sets
// attribute 2. A null value, as for "3", leaves the default Float.
TEST(Accessor, JobValuesAnswerTheirQuestions) {
    Accessor a = Make(R"({"local": [8, 4, 2], "shared": 4096, "softfloat64": true, "reduced": true,
                          "sbuf_align": 64, "subgroup": 64, "early_fragment_tests": true, "topology": "lines",
                          "attr": {"0": "sint", "31": "uint", " +2 ": "sint", "3": null, "4": "float", "-0": "uint"},
                          "fout": {"7": "uint", "1": "sint"}})");
    EXPECT_EQ(a.Local(0), 8);
    EXPECT_EQ(a.Local(1), 4);
    EXPECT_EQ(a.Local(2), 2);
    EXPECT_EQ(a.QueryComputeSharedMemorySize(), 4096);
    EXPECT_FALSE(a.QueryHostSupportsShaderFloat64());
    EXPECT_TRUE(a.QueryHostReducedPrecision());
    // Giving "sbuf_align" also turns this answer on; the same member sets the alignment checked
    // next.
    EXPECT_TRUE(a.QueryHasUnalignedStorageBuffer());
    EXPECT_EQ(a.QueryHostStorageBufferOffsetAlignment(), 64);
    EXPECT_EQ(a.QueryHostSubgroupSize(), 64);
    GpuGraphicsState state = a.QueryGraphicsState();
    EXPECT_TRUE(state.ForceEarlyFragmentTests);
    EXPECT_EQ(state.Topology, InputTopology::Lines);
    std::array<AttributeType, 32> attributes;
    attributes.fill(AttributeType::Float);
    // This relies on members being read in the order written: sorted by name, "-0" would come
    // before "0", and the later "sint" would win.
    attributes[0] = AttributeType::Uint;  // "-0" names attribute 0 too and comes later
    attributes[31] = AttributeType::Uint;
    attributes[2] = AttributeType::Sint;
    EXPECT_EQ(state.AttributeTypes, attributes);
    std::array<AttributeType, 8> outputs;
    outputs.fill(AttributeType::Float);
    outputs[7] = AttributeType::Uint;
    outputs[1] = AttributeType::Sint;
    EXPECT_EQ(state.FragmentOutputTypes, outputs);
    EXPECT_TRUE(a.Notes().empty());
}

// Words must match exactly, letter case included. An unknown or empty word falls back to Triangles
// without an error, whereas a value that is not a string throws, as MalformedMembersFailWhenRead
// shows.
TEST(Accessor, TopologyWords) {
    const std::pair<const char*, InputTopology> cases[] = {
        {"points", InputTopology::Points},
        {"lines", InputTopology::Lines},
        {"lines_adjacency", InputTopology::LinesAdjacency},
        {"triangles", InputTopology::Triangles},
        {"triangles_adjacency", InputTopology::TrianglesAdjacency},
        {"Points", InputTopology::Triangles},
        {"", InputTopology::Triangles},
    };
    for (const auto& [word, topology] : cases) {
        Json job = {{"topology", word}};
        // The accessor is a temporary that ends with this statement, so the local job outlives it
        // and need not be kept.
        EXPECT_EQ(Accessor({}, job).QueryGraphicsState().Topology, topology) << word;
    }
    // A null counts as an absent member.
    EXPECT_EQ(Make(R"({"topology": null})").QueryGraphicsState().Topology, InputTopology::Triangles);
}

// These members are read leniently: a value of the wrong type counts as absent or false, where
// "reduced" or "shared" would throw. Only a real true counts as true, so "yes" does not force
// early tests and 1 does not turn on "softfloat64".
TEST(Accessor, LenientMembersReadOtherTypesAsAbsentOrFalse) {
    Accessor a = Make(R"({"early_fragment_tests": "yes", "softfloat64": 1, "tex": 5, "img": "x",
                          "local": "8", "attr": ["sint"], "fout": 3, "sbuf_align": null})");
    EXPECT_FALSE(a.QueryGraphicsState().ForceEarlyFragmentTests);
    EXPECT_EQ(a.QueryGraphicsState().AttributeTypes[0], AttributeType::Float);
    EXPECT_EQ(a.QueryGraphicsState().FragmentOutputTypes[0], AttributeType::Float);
    EXPECT_TRUE(a.QueryHostSupportsShaderFloat64());
    // Neither "tex" nor "img" is an object here, so there is no entry to find and the default
    // comes with a note.
    EXPECT_EQ(a.QuerySamplerType(8, -1), SamplerType::Texture2D);
    EXPECT_EQ(a.QueryTextureFormat(8, -1), TextureFormat::R8G8B8A8Unorm);
    EXPECT_EQ(a.Local(0), 1);
    EXPECT_FALSE(a.QueryHasUnalignedStorageBuffer());
    EXPECT_EQ(a.QueryHostStorageBufferOffsetAlignment(), 16);
    // One note is from the sampler type and one from the image format; the other defaults are
    // silent.
    EXPECT_EQ(a.Notes().size(), 2u);
}

// A wrong JSON type gives a JsonException, a number or member name that cannot be read as wanted a
// FormatException, and an index outside the array an IndexOutOfRangeException.
TEST(Accessor, MalformedMembersFailWhenRead) {
    struct Case {
        const char* Job;
        std::function<void(Accessor&)> Ask;
        const char* Error;
    };
    // Some rows mark finer rules. 1.0 is refused although its value is whole, and 4294967296 is
    // one more than 32 bits can hold. A name of 23 nines still counts as an index out of range,
    // not as a malformed number. Asking for axis 0 of "local" fails because of the bad second
    // element, so the whole list is checked. "tex" itself may be of a wrong type, but an entry in
    // it may not.
    const Case cases[] = {
        {R"({"reduced": "x"})", [](Accessor& a) { a.QueryHostReducedPrecision(); }, "JsonException: \"reduced\" is not a boolean."},
        {R"({"shared": 1.5})", [](Accessor& a) { a.QueryComputeSharedMemorySize(); }, "FormatException: \"shared\" is not a 32-bit integer."},
        {R"({"shared": "1"})", [](Accessor& a) { a.QueryComputeSharedMemorySize(); }, "JsonException: \"shared\" is not a number."},
        {R"({"subgroup": 4294967296})", [](Accessor& a) { a.QueryHostSubgroupSize(); }, "FormatException: \"subgroup\" is not a 32-bit integer."},
        {R"({"sbuf_align": true})", [](Accessor& a) { a.QueryHostStorageBufferOffsetAlignment(); }, "JsonException: \"sbuf_align\" is not a number."},
        {R"({"topology": 3})", [](Accessor& a) { a.QueryGraphicsState(); }, "JsonException: \"topology\" is not a string."},
        {R"({"local": [1, "2"]})", [](Accessor& a) { a.Local(0); }, "JsonException: An element of \"local\" is not a number."},
        {R"({"local": [1.0]})", [](Accessor& a) { a.Local(0); }, "FormatException: An element of \"local\" is not a 32-bit integer."},
        {R"({"attr": {"32": "sint"}})", [](Accessor& a) { a.QueryGraphicsState(); }, "IndexOutOfRangeException: \"attr\" has an index outside 0 to 31."},
        {R"({"attr": {"-1": "sint"}})", [](Accessor& a) { a.QueryGraphicsState(); }, "IndexOutOfRangeException: \"attr\" has an index outside 0 to 31."},
        {R"({"attr": {"99999999999999999999999": "sint"}})", [](Accessor& a) { a.QueryGraphicsState(); }, "IndexOutOfRangeException: \"attr\" has an index outside 0 to 31."},
        {R"({"attr": {"x": "sint"}})", [](Accessor& a) { a.QueryGraphicsState(); }, "FormatException: \"attr\" has a member name that is not a number."},
        {R"({"attr": {"1x": "sint"}})", [](Accessor& a) { a.QueryGraphicsState(); }, "FormatException: \"attr\" has a member name that is not a number."},
        {R"({"attr": {"": "sint"}})", [](Accessor& a) { a.QueryGraphicsState(); }, "FormatException: \"attr\" has a member name that is not a number."},
        {R"({"attr": {"+-1": "sint"}})", [](Accessor& a) { a.QueryGraphicsState(); }, "FormatException: \"attr\" has a member name that is not a number."},
        {R"({"attr": {"1": 5}})", [](Accessor& a) { a.QueryGraphicsState(); }, "JsonException: A member of \"attr\" is not a string."},
        {R"({"fout": {"8": "uint"}})", [](Accessor& a) { a.QueryGraphicsState(); }, "IndexOutOfRangeException: \"fout\" has an index outside 0 to 7."},
        {R"({"tex": {"0": 5}})", [](Accessor& a) { a.QuerySamplerType(8, -1); }, "JsonException: Entry 0 of \"tex\" is neither a string nor an object."},
        {R"({"tex": {"0": {"type": 5}}})", [](Accessor& a) { a.QuerySamplerFormat(8, -1); }, "JsonException: \"type\" is not a string."},
        {R"({"img": {"0": {"fmt": 5}}})", [](Accessor& a) { a.QueryTextureFormat(8, -1); }, "JsonException: \"fmt\" is not a string."},
    };
    for (const Case& c : cases) {
        // Made outside FailureOf, so an exception here would fail the test: these errors must wait
        // until the member is asked for.
        Accessor a = Make(c.Job);
        EXPECT_EQ(FailureOf([&] { c.Ask(a); }), c.Error) << c.Job;
    }
}

// Tries the values at and just past each limit. A row expects either the answer or the error text,
// so accepted and refused values share one table.
TEST(Accessor, RangeChecks) {
    struct Case {
        const char* Job;
        std::function<int(Accessor&)> Ask;
        const char* Result;  // the answer in decimal, or the error text
    };
    auto shared = [](Accessor& a) { return a.QueryComputeSharedMemorySize(); };
    auto align = [](Accessor& a) { return a.QueryHostStorageBufferOffsetAlignment(); };
    auto subgroup = [](Accessor& a) { return a.QueryHostSubgroupSize(); };
    auto localZ = [](Accessor& a) { return a.Local(2); };
    // The upper limit is the largest multiple of four that an int can hold.
    const char* sharedRange = "ArgumentOutOfRangeException: \"shared\" must be from 0 to 2147483644.";
    // 1073741824, two to the power 30, is the largest power of two in an int. -2147483648 also has
    // a single bit set, so a bit test alone would let it through; the sign must be checked too.
    const char* alignRange = "ArgumentOutOfRangeException: \"sbuf_align\" must be a power of two.";
    const char* subgroupRange = "ArgumentOutOfRangeException: \"subgroup\" must be a power of two from 1 to 128.";
    const char* localPositive = "ArgumentOutOfRangeException: \"local\" must be positive.";
    // 1024 * 1024 * 2047 is 2146435072 and fits, while 2048 as the last size gives 2147483648, one
    // too many. Three sizes of 2147483647 multiply to about two to the power 93, past even 64
    // bits, so the check must not rely on a product that has wrapped. Each size must be positive
    // on its own: -2 * -2 * 1 is 4 and is still refused.
    const char* localProduct = "ArgumentOutOfRangeException: \"local\" must be sizes whose product is at most 2147483647.";
    const Case cases[] = {
        {R"({"shared": 0})", shared, "0"},
        {R"({"shared": 2147483644})", shared, "2147483644"},
        {R"({"shared": 2147483645})", shared, sharedRange},
        {R"({"shared": 2147483647})", shared, sharedRange},
        {R"({"shared": -1})", shared, sharedRange},
        {R"({"sbuf_align": 1})", align, "1"},
        {R"({"sbuf_align": 1073741824})", align, "1073741824"},
        {R"({"sbuf_align": 0})", align, alignRange},
        {R"({"sbuf_align": 48})", align, alignRange},
        {R"({"sbuf_align": -16})", align, alignRange},
        {R"({"sbuf_align": -2147483648})", align, alignRange},
        {R"({"subgroup": 1})", subgroup, "1"},
        {R"({"subgroup": 128})", subgroup, "128"},
        {R"({"subgroup": 0})", subgroup, subgroupRange},
        {R"({"subgroup": 48})", subgroup, subgroupRange},
        {R"({"subgroup": 256})", subgroup, subgroupRange},
        {R"({"subgroup": -32})", subgroup, subgroupRange},
        {R"({"local": [2, 3]})", localZ, "1"},
        {R"({"local": [1024, 1024, 2047]})", localZ, "2047"},
        {R"({"local": [1024, 1024, 2048]})", localZ, localProduct},
        {R"({"local": [2147483647, 2147483647, 2147483647]})", localZ, localProduct},
        {R"({"local": [0, 1, 1]})", localZ, localPositive},
        {R"({"local": [1, 1, -1]})", localZ, localPositive},
        {R"({"local": [-2, -2, 1]})", localZ, localPositive},
    };
    for (const Case& c : cases) {
        Accessor a = Make(c.Job);
        std::string result;
        // The result is assigned only when the question returns; after a throw it stays empty and
        // the error text is compared instead.
        std::string failure = FailureOf([&] { result = std::to_string(c.Ask(a)); });
        EXPECT_EQ(failure == "no failure" ? result : failure, c.Result) << c.Job;
    }
    // The axis is checked even when the job has no "local" and each valid axis would answer 1.
    EXPECT_EQ(FailureOf([] { Make("{}").Local(3); }), "ArgumentOutOfRangeException: The local size axis must be 0, 1 or 2.");
}

// "c1" is a string of hexadecimal digit pairs, one pair a byte, read as little-endian 32-bit
// words: the bytes 00 11 22 33 give 0x33221100. The offset counts bytes and need not be a multiple
// of four.
TEST(Accessor, ConstantBuffer1) {
    Accessor a = Make(R"({"c1": "0011223344556677"})");
    EXPECT_EQ(a.ConstantBuffer1Read(0), 0x33221100u);
    EXPECT_EQ(a.ConstantBuffer1Read(4), 0x77665544u);
    EXPECT_EQ(a.ConstantBuffer1Read(2), 0x55443322u);
    EXPECT_TRUE(a.Notes().empty());
    // A read needs four bytes, so offset 4 is the last that fits in these eight. Offset 5 would
    // need a ninth byte and gives 0 and a note.
    EXPECT_EQ(a.ConstantBuffer1Read(5), 0u);
    EXPECT_EQ(a.ConstantBuffer1Read(-4), 0u);
    // Adding four to this offset overflows an int, so the bounds check must not depend on that
    // sum.
    EXPECT_EQ(a.ConstantBuffer1Read(0x7FFFFFFF), 0u);
    EXPECT_EQ(a.ConstantBuffer1Read(5), 0u);
    // Each note says that c1 was read out of bounds at this offset and has length 8. A negative
    // offset is shown as its unsigned 32-bit pattern, so -4 is FFFFFFFC, and the repeated read at
    // 5 is noted again.
    EXPECT_EQ(a.Notes(), (std::vector<std::string>{
                             "c1 读越界 +5（c1 长 8）",
                             "c1 读越界 +FFFFFFFC（c1 长 8）",
                             "c1 读越界 +7FFFFFFF（c1 长 8）",
                             "c1 读越界 +5（c1 长 8）",
                         }));
    // Digits may be in either letter case, even mixed.
    EXPECT_EQ(Make(R"({"c1": "aBcDeF01"})").ConstantBuffer1Read(0), 0x01EFCDABu);
    // An empty string or a null gives a buffer without bytes, so even offset 0 reads as 0.
    EXPECT_EQ(Make(R"({"c1": ""})").ConstantBuffer1Read(0), 0u);
    EXPECT_EQ(Make(R"({"c1": null})").ConstantBuffer1Read(0), 0u);

    // "c1" is decoded when the accessor is made.
    EXPECT_EQ(FailureOf([] { Make(R"({"c1": "abc"})"); }), "FormatException: \"c1\" has an odd number of hexadecimal digits.");
    EXPECT_EQ(FailureOf([] { Make(R"({"c1": "zz"})"); }),
              "FormatException: \"c1\" holds a character that is not a hexadecimal digit.");
    // No "0x" prefix is accepted: the length is even, so the x itself is what gets refused.
    EXPECT_EQ(FailureOf([] { Make(R"({"c1": "0x"})"); }),
              "FormatException: \"c1\" holds a character that is not a hexadecimal digit.");
    EXPECT_EQ(FailureOf([] { Make(R"({"c1": 12})"); }), "JsonException: \"c1\" is not a string.");
}

// A handle's low 14 bits times four give a byte offset, which must fall on an 8-byte entry of one
// of three tables: bytes 32 to 280 hold slots 0 to 31, bytes 288 to 352 slots 0 to 8, and bytes
// 360 to 1376 slots 0 to 127. Handle 94 is byte 376, and (376 - 360) / 8 is slot 2. Any other
// offset gives -1.
TEST(Accessor, HandleToSlot) {
    struct Case {
        int Handle, CbufSlot, Slot;
    };
    const Case cases[] = {
        {8, -1, 0},        // byte 32: first entry of the first table
        {70, -1, 31},      // byte 280: last entry of the first table
        {72, -1, 0},       // byte 288: first entry of the second table
        {88, -1, 8},       // byte 352: last entry of the second table
        {90, -1, 0},       // byte 360: first entry of the third table
        {94, -1, 2},
        {344, -1, 127},    // byte 1376: last entry of the third table
        {346, -1, -1},     // byte 1384: past the tables
        {0, -1, -1},       // byte 0: before the tables
        {6, -1, -1},       // byte 24
        {9, -1, -1},       // odd handle
        {71, -1, -1},
        {0x4000 | 8, -1, 0},   // bits above 0x3FFF are not part of the offset
        {-8, -1, -1},      // 0x3FF8: far past the tables
        {8, 2, 0},
        {8, 0x10002, 0},   // the constant buffer slot is compared on its low 16 bits
        {8, 0, -1},
        {8, 3, -1},
        {8, 0x20000, -1},
        {8, -2, 0},        // negative: no constant buffer slot given
    };
    // SlotOf is static and needs neither a job nor an accessor. The constant buffer slot must be 2
    // in its low 16 bits or negative; otherwise the answer is -1 whatever the handle.
    for (const Case& c : cases) EXPECT_EQ(Accessor::SlotOf(c.Handle, c.CbufSlot), c.Slot) << c.Handle << ", " << c.CbufSlot;
}

// One word answers two questions: its shape gives the sampler type, and an ending of "_uint" or
// "_sint" gives the format.
TEST(Accessor, TextureTypeWords) {
    struct Case {
        const char* Word;
        SamplerType Type;
        TextureFormat Format;
    };
    // The format goes by the end of the whole word, so "2d_uint_depth" gives Unknown and
    // "2d_depth_uint" gives R32Uint. A shape that is not known, even an empty one, is taken as 2D.
    const Case cases[] = {
        {"1d", SamplerType::Texture1D, TextureFormat::Unknown},
        {"2d", SamplerType::Texture2D, TextureFormat::Unknown},
        {"3d", SamplerType::Texture3D, TextureFormat::Unknown},
        {"cube", SamplerType::TextureCube, TextureFormat::Unknown},
        {"buffer", SamplerType::TextureBuffer, TextureFormat::Unknown},
        {"1darray", SamplerType::Texture1D | SamplerType::Array, TextureFormat::Unknown},
        {"2darray", SamplerType::Texture2D | SamplerType::Array, TextureFormat::Unknown},
        {"cubearray", SamplerType::TextureCube | SamplerType::Array, TextureFormat::Unknown},
        {"2dms", SamplerType::Texture2D | SamplerType::Multisample, TextureFormat::Unknown},
        {"2dmsarray", SamplerType::Texture2D | SamplerType::Multisample | SamplerType::Array, TextureFormat::Unknown},
        {"2d_depth", SamplerType::Texture2D, TextureFormat::Unknown},
        {"cube_depth", SamplerType::TextureCube, TextureFormat::Unknown},
        {"2darray_uint", SamplerType::Texture2D | SamplerType::Array, TextureFormat::R32Uint},
        {"3d_sint", SamplerType::Texture3D, TextureFormat::R32Sint},
        {"buffer_uint", SamplerType::TextureBuffer, TextureFormat::R32Uint},
        {"2d_uint_depth", SamplerType::Texture2D, TextureFormat::Unknown},  // "_depth" goes first
        {"2d_depth_uint", SamplerType::Texture2D, TextureFormat::R32Uint},  // "2d_depth" is no word
        {"CUBE", SamplerType::Texture2D, TextureFormat::Unknown},           // letter case counts
        {"_uint", SamplerType::Texture2D, TextureFormat::R32Uint},
        {"", SamplerType::Texture2D, TextureFormat::Unknown},
    };
    for (const Case& c : cases) {
        Json job = {{"tex", {{"3", c.Word}}}};
        Accessor a({}, job);
        // Handle 14 is byte 56, so (56 - 32) / 8 gives slot 3, the entry set above. The next line
        // passes constant buffer slot 2 and reaches the same entry.
        EXPECT_EQ(a.QuerySamplerType(8 + 2 * 3, -1), c.Type) << c.Word;
        EXPECT_EQ(a.QuerySamplerFormat(8 + 2 * 3, 2), c.Format) << c.Word;
        // An entry that holds an unknown word still counts as an answer, so its fallback to 2D is
        // silent, unlike that of a missing entry.
        EXPECT_TRUE(a.Notes().empty()) << c.Word;
        EXPECT_EQ(a.TexQueried(), (std::set<int>{3}));
    }
}

// An entry may be a plain word or an object with a "type". When "tex" has no type for a slot,
// because the entry is empty, null or absent, the sampler type is looked for in "img".
TEST(Accessor, TextureEntriesAndTheImageFallback) {
    Accessor a = Make(R"({"tex": {"0": {"type": "3d_uint"}, "1": {}, "2": null, "5": "cube"},
                          "img": {"1": "2darray", "2": {"type": "1d", "fmt": "r32float"}, "5": "3d"}})");
    EXPECT_EQ(a.QuerySamplerType(8, -1), SamplerType::Texture3D);
    EXPECT_EQ(a.QuerySamplerFormat(8, -1), TextureFormat::R32Uint);
    // Slot 1: the "tex" entry names no type, so "img" answers; the format asks "tex" only.
    EXPECT_EQ(a.QuerySamplerType(10, -1), SamplerType::Texture2D | SamplerType::Array);
    EXPECT_EQ(a.QuerySamplerFormat(10, -1), TextureFormat::Unknown);
    // Slot 2 is null in "tex", so the type comes from the object in "img"; its "fmt" plays no part
    // in this question.
    EXPECT_EQ(a.QuerySamplerType(12, -1), SamplerType::Texture1D);
    // "tex" wins over "img".
    EXPECT_EQ(a.QuerySamplerType(18, -1), SamplerType::TextureCube);
    // The same slot through the second and third tables.
    EXPECT_EQ(a.QuerySamplerType(72 + 2 * 5, -1), SamplerType::TextureCube);
    // Handle 100 is byte 400, and (400 - 360) / 8 is slot 5 again.
    EXPECT_EQ(a.QuerySamplerType(90 + 2 * 5, -1), SamplerType::TextureCube);
    EXPECT_TRUE(a.Notes().empty());
    EXPECT_EQ(a.TexQueried(), (std::set<int>{0, 1, 2, 5}));
    // Falling back to "img" for a sampler type records the slot as a texture only; ImgQueried is
    // filled by QueryTextureFormat.
    EXPECT_TRUE(a.ImgQueried().empty());
}

// Notes are a plain log: the same question asked twice leaves two equal entries, in the order of
// the calls.
TEST(Accessor, TextureNotesAreRecordedEachTime) {
    Accessor a = Make(R"({"tex": {"4": "2d"}})");
    EXPECT_EQ(a.QuerySamplerType(0x1A2B, -1), SamplerType::Texture2D);  // odd: no slot
    EXPECT_EQ(a.QuerySamplerType(0x1A2B, -1), SamplerType::Texture2D);
    EXPECT_EQ(a.QuerySamplerType(10, 2), SamplerType::Texture2D);        // slot 1 has no entry
    EXPECT_EQ(a.QuerySamplerType(16, 7), SamplerType::Texture2D);        // slot 4, but constant buffer 7
    // The low 14 bits of -2 are 0x3FFE, which is byte 65528, far past the tables.
    EXPECT_EQ(a.QuerySamplerType(-2, -1), SamplerType::Texture2D);
    EXPECT_EQ(a.QuerySamplerFormat(11, -1), TextureFormat::Unknown);     // no note, no slot
    // Each note says that the texture handle, with its constant buffer slot and table slot, has no
    // PC type and is taken as 2D. The handle is in hexadecimal, so 16 appears as 10 and -2 as
    // FFFFFFFE.
    EXPECT_EQ(a.Notes(), (std::vector<std::string>{
                             "贴图句柄 1A2B（常量段 -1，槽 -1）无 PC 类型，按 2D",
                             "贴图句柄 1A2B（常量段 -1，槽 -1）无 PC 类型，按 2D",
                             "贴图句柄 A（常量段 2，槽 1）无 PC 类型，按 2D",
                             "贴图句柄 10（常量段 7，槽 -1）无 PC 类型，按 2D",
                             "贴图句柄 FFFFFFFE（常量段 -1，槽 -1）无 PC 类型，按 2D",
                         }));
    // Questions that lead to no slot are noted but not recorded here, so only slot 1 from handle
    // 10 remains.
    EXPECT_EQ(a.TexQueried(), (std::set<int>{1}));
}

// The format comes only from "fmt" in an object entry of "img". It differs from "tex" in that an
// entry of another type, such as 7 for slot 6, counts as one without a format and does not throw.
TEST(Accessor, ImageFormats) {
    Accessor a = Make(R"({"img": {"0": {"fmt": "r32float"}, "1": {"fmt": "nonsense"}, "2": "2d", "3": {"type": "2d"},
                                  "4": {"fmt": "11"}, "5": {"fmt": null}, "6": 7}})");
    EXPECT_EQ(a.QueryTextureFormat(8, -1), TextureFormat::R32Float);
    // A "fmt" that is present but unknown gives the default silently; only a missing or null one,
    // or a handle without a slot, leaves a note.
    EXPECT_EQ(a.QueryTextureFormat(10, -1), TextureFormat::R8G8B8A8Unorm);
    // Handle 16 is slot 4, whose "fmt" is a string of digits; it is read as the number of a
    // format, and 11 answers R32Uint.
    EXPECT_EQ(a.QueryTextureFormat(16, 2), TextureFormat::R32Uint);
    EXPECT_TRUE(a.Notes().empty());
    EXPECT_EQ(a.QueryTextureFormat(12, -1), TextureFormat::R8G8B8A8Unorm);  // a plain type word
    EXPECT_EQ(a.QueryTextureFormat(14, -1), TextureFormat::R8G8B8A8Unorm);  // no "fmt"
    EXPECT_EQ(a.QueryTextureFormat(18, -1), TextureFormat::R8G8B8A8Unorm);  // "fmt" null
    EXPECT_EQ(a.QueryTextureFormat(20, -1), TextureFormat::R8G8B8A8Unorm);  // not an object
    EXPECT_EQ(a.QueryTextureFormat(0x5B, -1), TextureFormat::R8G8B8A8Unorm);  // no slot
    EXPECT_EQ(a.QueryTextureFormat(8, 3), TextureFormat::R8G8B8A8Unorm);    // no slot
    // Each note says that the image handle, in hexadecimal, and its slot have no PC format and are
    // taken as R8G8B8A8Unorm. The three questions answered above left none.
    EXPECT_EQ(a.Notes(), (std::vector<std::string>{
                             "图像句柄 C 槽 2 无 PC 格式，按 R8G8B8A8Unorm",
                             "图像句柄 E 槽 3 无 PC 格式，按 R8G8B8A8Unorm",
                             "图像句柄 12 槽 5 无 PC 格式，按 R8G8B8A8Unorm",
                             "图像句柄 14 槽 6 无 PC 格式，按 R8G8B8A8Unorm",
                             "图像句柄 5B 槽 -1 无 PC 格式，按 R8G8B8A8Unorm",
                             "图像句柄 8 槽 -1 无 PC 格式，按 R8G8B8A8Unorm",
                         }));
    // All seven slots are recorded, whether or not they had a usable format; the two questions
    // without a slot add nothing.
    EXPECT_EQ(a.ImgQueried(), (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(a.TexQueried().empty());
}

TEST(Accessor, Code) {
    // Each byte is its position plus one, so the expected words show directly which bytes were
    // read.
    std::vector<std::uint8_t> code(20);
    for (int i = 0; i < 20; i++) code[i] = static_cast<std::uint8_t>(i + 1);
    Accessor a = Make("{}", code);
    // GetCode returns little-endian 64-bit words from the address to the end of the code and drops
    // a last part shorter than 8 bytes: 20 bytes give two words, and 17 to 20 are left out. Asking
    // for 80 bytes is no error.
    EXPECT_EQ(a.GetCode(0, 80), (std::vector<std::uint64_t>{0x0807060504030201, 0x100F0E0D0C0B0A09}));
    // The second argument does not cap the result: 17 bytes remain from address 3, so two words
    // come back although 8 bytes were asked for. The address need not be aligned.
    EXPECT_EQ(a.GetCode(3, 8), (std::vector<std::uint64_t>{0x0B0A090807060504, 0x131211100F0E0D0C}));
    EXPECT_EQ(a.GetCode(12, 8), (std::vector<std::uint64_t>{0x14131211100F0E0D}));
    EXPECT_TRUE(a.GetCode(13, 8).empty());  // 7 bytes left
    EXPECT_TRUE(a.GetCode(16, 8).empty());
    // The address just past the last byte is allowed and gives nothing; one further throws.
    EXPECT_TRUE(a.GetCode(20, 8).empty());
    EXPECT_EQ(FailureOf([&] { a.GetCode(21, 8); }), "IndexOutOfRangeException: The code address lies past the end of the code.");
    EXPECT_EQ(a.GetCodeBytes().size(), 20u);
}

// Constant buffers, textures, images and storage buffers draw from one counter that starts at 1. A
// call returns the first number of its range and moves the counter on by the count: four textures
// from 4 take 4 to 7, so the next image gets 8, and 32 images from 10 make the next texture 42.
TEST(Accessor, BindingsShareOneCounter) {
    Accessor a = Make("{}");
    EXPECT_EQ(a.CreateConstantBufferBinding(), 1);
    EXPECT_EQ(a.CreateConstantBufferBinding(), 2);
    EXPECT_EQ(a.CreateTextureBinding(1), 3);
    EXPECT_EQ(a.CreateTextureBinding(4), 4);
    EXPECT_EQ(a.CreateImageBinding(1), 8);
    EXPECT_EQ(a.CreateStorageBufferBinding(), 9);
    EXPECT_EQ(a.CreateImageBinding(32), 10);
    EXPECT_EQ(a.CreateTextureBinding(1), 42);
    EXPECT_EQ(FailureOf([&] { a.CreateTextureBinding(0); }), "ArgumentOutOfRangeException: No binding is left for 0 resources.");
    // The counter stands at 43, so a range of this length would run past the largest int; it is
    // refused and does not wrap.
    EXPECT_EQ(FailureOf([&] { a.CreateTextureBinding(2147483647); }),
              "ArgumentOutOfRangeException: No binding is left for 2147483647 resources.");
    // The refused calls took no numbers, so the count goes on from 43.
    EXPECT_EQ(a.CreateStorageBufferBinding(), 43);
}

}  // namespace
}  // namespace TvshXlate
