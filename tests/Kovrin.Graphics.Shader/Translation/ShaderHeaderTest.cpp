// The 80-byte program header: field decoding, the stage rule and the short or invalid header.

#include <gtest/gtest.h>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderHeader.h"
#include "Kovrin.Graphics.Shader/FakeGpuAccessor.h"

#include <array>

namespace Kovrin::Graphics::Shader::Translation {
namespace {

using Words = std::array<std::uint32_t, 20>;

// The header words as little-endian code bytes, followed by `extra` zero bytes.
std::vector<std::uint8_t> HeaderBytes(const Words& words, std::size_t extra = 0) {
    // Bytes are pushed from the low end of each word up: StageBits(5) is 0x00001400 and comes out
    // as 00 14 00 00. Twenty words give 80 bytes.
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t w : words) {
        for (int b = 0; b < 4; b++) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * b)));
    }
    // The added elements are zero-initialized by resize; with `extra` 0 the result ends exactly
    // where the header does, which the length test relies on.
    bytes.resize(bytes.size() + extra);
    return bytes;
}

// Decodes `words` as a header at offset 0. The 32 zero bytes behind it keep the code longer than
// the header, so tests that use this helper exercise the field rules and not the length check.
ShaderHeader Read(const Words& words) {
    FakeGpuAccessor accessor;
    accessor.Code = HeaderBytes(words, 32);
    return ShaderHeader(accessor, 0);
}

// The stage field starts at bit 10 and is four bits wide, so `stage` must stay within 0 to 15. A
// 16 would set bit 14, which the field test expects as MrtEnable. Stage 4 gives 0x1000.
constexpr std::uint32_t StageBits(int stage) { return static_cast<std::uint32_t>(stage) << 10; }

TEST(ShaderHeaderTest, StageZeroIsVertexAndOneToFiveAreTheGraphicsStages) {
    // Values 0 and 1 share a stage, so the stage bits cannot be recovered from the decoded stage.
    const std::pair<int, ShaderStage> cases[] = {
        {0, ShaderStage::Vertex},   {1, ShaderStage::Vertex},   {2, ShaderStage::TessellationControl},
        {3, ShaderStage::TessellationEvaluation}, {4, ShaderStage::Geometry}, {5, ShaderStage::Fragment},
    };
    for (auto [bits, stage] : cases) {
        Words words{};
        words[0] = StageBits(bits);
        EXPECT_EQ(Read(words).Stage, stage) << "stage bits " << bits;
    }
}

TEST(ShaderHeaderTest, StageOutsideTheGraphicsStagesFailsWithItsKind) {
    for (int bits = 6; bits < 16; bits++) {
        Words words{};
        // The upper half is filled with ones to show that neighbouring bits do not reach the
        // reported number: for 6 the word is 0xFFFF1800 and the message must still say 6.
        words[0] = StageBits(bits) | 0xFFFF0000u;
        // A plain EXPECT_THROW could not compare the text, hence the try block; ADD_FAILURE runs
        // only when the constructor returns normally.
        try {
            Read(words);
            ADD_FAILURE() << "stage bits " << bits << " accepted";
        } catch (const ArgumentOutOfRangeException& e) {
            EXPECT_EQ(ErrorText(e), "ArgumentOutOfRangeException: The program header names stage " +
                                        std::to_string(bits) + ", which is not a graphics stage.");
        }
    }
}

TEST(ShaderHeaderTest, DecodesEveryField) {
    Words words{};
    // Shifts bind tighter than `|`, so each value lands at its own position and the word is
    // 0xAD13D05F. Bit 25, between two flags that are set, stays clear.
    words[0] = 0x1Fu | 2u << 5 | StageBits(4) | 1u << 14 | 1u << 15 | 1u << 16 | 9u << 17 | 1u << 24 | 1u << 26 |
               1u << 27 | 0xAu << 28;
    words[1] = 0x000100u | 3u << 24;   // local low 256, 3 per-patch attributes
    words[2] = 0x000000u | 5u << 24;   // local high 0, 5 threads per input primitive
    words[3] = 0x000040u | 7u << 24 | 0xFu << 28;  // CRS 64, TriangleStrip; bits 28-31 not read
    // The ones in bits 20-23 lie between the two store fields. Reading StoreReqStart wider than
    // eight bits would give 0xF45 instead of 0x45.
    words[4] = 0x123u | 0x45u << 12 | 0xFu << 20 | 0x67u << 24;
    words[5] = 0xFFFFFFFFu;            // not read
    // The input entries take one byte each, four to a word, starting at word 6. Entry 31 is
    // therefore in word 6 + 31 / 4 = 13, in byte 31 % 4 = 3, the top one.
    words[6] = 0x24u | 0xC3u << 24;    // entries 0 and 3
    words[13] = 0x80u << 24;           // entry 31
    words[18] = 0x0000F00Fu;
    // Bit 0 is the sample mask and is the one bit left clear; bit 1 is depth. The ones above them
    // must not affect either flag.
    words[19] = 0xFFFFFFFEu;           // depth, not the sample mask

    ShaderHeader h = Read(words);
    EXPECT_EQ(h.HeaderType, 0x1F);
    EXPECT_EQ(h.HeaderVersion, 2);
    EXPECT_EQ(h.Stage, ShaderStage::Geometry);
    EXPECT_TRUE(h.MrtEnable);
    EXPECT_TRUE(h.KillsPixels);
    EXPECT_TRUE(h.DoesGlobalStore);
    EXPECT_EQ(h.SassVersion, 9);
    EXPECT_TRUE(h.GpPassthrough);
    EXPECT_TRUE(h.DoesLoadOrStore);
    EXPECT_TRUE(h.DoesFp64);
    EXPECT_EQ(h.StreamOutMask, 0xA);
    EXPECT_EQ(h.ShaderLocalMemoryLowSize, 256);
    EXPECT_EQ(h.PerPatchAttributeCount, 3);
    EXPECT_EQ(h.ShaderLocalMemoryHighSize, 0);
    EXPECT_EQ(h.ThreadsPerInputPrimitive, 5);
    EXPECT_EQ(h.ShaderLocalMemoryCrsSize, 64);
    EXPECT_EQ(h.LocalMemorySize(), 258);  // 256 + 0 + 64 / 32
    EXPECT_EQ(h.OutputTopology, OutputTopology::TriangleStrip);
    EXPECT_EQ(h.MaxOutputVertexCount, 0x123);
    EXPECT_EQ(h.StoreReqStart, 0x45);
    EXPECT_EQ(h.StoreReqEnd, 0x67);

    // 0x24 = 00 10 01 00: X 0, Y 1, Z 2, W 0.
    EXPECT_EQ(h.ImapTypes[0], ImapPixelType(0x24));
    EXPECT_EQ(h.ImapTypes[0].X, 0);
    EXPECT_EQ(h.ImapTypes[0].Y, 1);
    EXPECT_EQ(h.ImapTypes[0].Z, 2);
    EXPECT_EQ(h.ImapTypes[0].W, 0);
    // The first nonzero component in X, Y, Z, W order counts, not the largest: X is 0, so Y's 1 is
    // taken although Z holds 2. Entry 31 has only W set and gives 2, and the untouched entry 1
    // gives 0.
    EXPECT_EQ(h.ImapTypes[0].GetFirstUsedType(), 1);
    EXPECT_EQ(h.ImapTypes[3].X, 3);
    EXPECT_EQ(h.ImapTypes[3].W, 3);
    EXPECT_EQ(h.ImapTypes[31].W, 2);
    EXPECT_EQ(h.ImapTypes[31].GetFirstUsedType(), 2);
    EXPECT_EQ(h.ImapTypes[1].GetFirstUsedType(), 0);

    EXPECT_EQ(h.OmapTargets, 0xF00F);
    EXPECT_FALSE(h.OmapSampleMask);
    EXPECT_TRUE(h.OmapDepth);
}

TEST(ShaderHeaderTest, LocalMemorySizeCountsOneThirtySecondOfTheCrsSize) {
    // The division drops the remainder: 100 + 20 + 2 = 122, where rounding 95 / 32 up would give
    // 123.
    Words words{};
    words[1] = 100;
    words[2] = 20;
    words[3] = 95;  // 95 / 32 = 2
    EXPECT_EQ(Read(words).LocalMemorySize(), 122);
}

TEST(ShaderHeaderTest, CodeShorterThanTheHeaderFailsWhenRead) {
    Words words{};
    // The sizes cover no code at all, whole words only (8), a cut inside word 17, which starts at
    // byte 68 (70), and a single missing byte (79). They must all end in the same message.
    for (std::size_t size : {std::size_t{0}, std::size_t{8}, std::size_t{70}, std::size_t{79}}) {
        FakeGpuAccessor accessor;
        accessor.Code = HeaderBytes(words);
        accessor.Code.resize(size);
        try {
            ShaderHeader header(accessor, 0);
            ADD_FAILURE() << size << " bytes accepted";
        } catch (const IndexOutOfRangeException& e) {
            EXPECT_EQ(ErrorText(e), "IndexOutOfRangeException: The shader code is shorter than its 80-byte program header.");
        }
    }

    // Exactly the header is enough, and the header may start further into the code.
    FakeGpuAccessor exact;
    exact.Code = HeaderBytes(words);
    EXPECT_EQ(ShaderHeader(exact, 0).Stage, ShaderStage::Vertex);

    Words fragment{};
    fragment[0] = StageBits(5);
    FakeGpuAccessor shifted;
    // The filler in front would decode as stage 15 and be rejected, so a reader that ignored the
    // offset could not pass.
    shifted.Code.assign(16, 0xFF);
    auto bytes = HeaderBytes(fragment);
    shifted.Code.insert(shifted.Code.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(ShaderHeader(shifted, 16).Stage, ShaderStage::Fragment);
    // The code is 16 + 80 = 96 bytes long. Offset 16 uses it up exactly, while offset 24 would
    // need 104, so the length check has to count from the offset and not from the start.
    EXPECT_THROW(ShaderHeader(shifted, 24), IndexOutOfRangeException);
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Translation
