// Guest compute programs translated by the real shadecast program, in batch mode and in serve mode,
// each module checked by spirv-val and run on the CPU Vulkan driver with its buffers bound from the
// resource report as a host reads it: each "sbufs" entry binds the guest buffer whose address is at
// byte "cb_offset" of constant buffer "cb_slot". Every program finds its one buffer through the
// address at byte 0x110 of constant buffer 0 and writes one word per invocation (64 of them); the
// words must be what the guest code means.

#include "ShadecastJobs.h"
#include "tests/Kovrin.Graphics.Shader/Decoders/OperandFields.h"
#include "tests/Kovrin.Graphics.Shader/Execution/GuestShuffle.h"
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"
#include "tests/Kovrin.Graphics.Shader/Translation/GuestWords.h"
#include "tests/Kovrin.Graphics.Shader/Translation/TextureWords.h"
#include "tests/Spv.Generator/SpirvTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace TvshXlateTests {
namespace {

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;
using Id = InstEmitterId;

constexpr uint32_t kInvocations = 64;  // the job's local size
constexpr uint32_t kAddressByte = 0x110;
constexpr uint64_t kBufferAddress = 0x3'0000'0200ull;
constexpr uint32_t kPT = 7;
constexpr int kSpecialThreadIdX = 33;
// Registers of the prologue: the invocation's number x, its word's address, the buffer's address.
constexpr uint32_t kX = 0, kWordAddress = 4, kBase = 2;

// --- Instruction words ---

// dest = (a << shift) + b.
uint64_t IscaddR(uint32_t dest, uint32_t a, uint32_t b, uint32_t shift) {
    return Word(Id::IscaddR, Rd(dest) | Ra(a) | Rb(b) | At(39, shift));
}
// Predicates `destPred` and `destPredInv` from x compared by `comp` (1 <, 5 !=; unsigned) with
// `imm`, combined with `srcPred` by AND.
uint64_t IsetpI(uint32_t destPred, uint32_t destPredInv, uint32_t srcA, uint32_t imm, uint32_t comp, uint32_t srcPred) {
    return Word(Id::IsetpI, At(3, destPred) | At(0, destPredInv) | Ra(srcA) | Imm20(imm) | At(49, comp) | At(39, srcPred));
}
// Bits 0-6 of `dest` = P0-P6.
uint64_t PredicatesToRegister(uint32_t dest) { return Word(Id::P2rI, Rd(dest) | Ra(RZ) | Imm20(0x7F)); }
uint64_t Stg32(uint32_t value, uint32_t address, int32_t offset) { return Stg(value, address, offset, B32); }

// The prologue: x, P0 = x is odd, and the address of word x (the buffer's address read from byte
// 0x110 of constant buffer 0).
std::vector<uint64_t> Prologue() {
    return {S2r(kX, kSpecialThreadIdX),
            Word(Id::Lop32i, Rd(1) | Ra(kX) | Imm32(1)),  // AND
            IsetpI(0, kPT, 1, 0, 5, kPT),
            MovC(kBase, 0, kAddressByte / 4),
            MovC(kBase + 1, 0, kAddressByte / 4 + 1),
            IscaddR(kWordAddress, kX, kBase, 2)};
}

// --- Translation and run ---

class ShadecastExecution : public ::testing::Test {
protected:
    // Translates `code` as the compute job `key` with the extra job `members`, once in batch mode
    // and once in serve mode (`TranslateJobs`).
    Translated Translate(const std::string& key, const std::vector<uint8_t>& code, const std::string& members = "") {
        return TranslateJobs(Folder, {{key, code, R"(, "stage": "cs", "local": [64, 1, 1])" + members}})[key];
    }
    // The same for `ops` with an EXIT appended.
    Translated Translate(const std::string& key, std::vector<uint64_t> ops, const std::string& members = "") {
        ops.push_back(Exit());
        return Translate(key, Program(ops), members);
    }

    // Runs `t` over a buffer of `words` words filled with a marker, its buffers bound from the
    // report; gives back the buffer after the dispatch (empty with a failure recorded when the run
    // could not be made).
    std::vector<uint32_t> Run(const Translated& t, size_t words) {
        return Run(t, std::vector<uint32_t>(words, 0xDEADBEEFu));
    }

    // Runs `t` over a buffer that holds `words`, its buffers and the textures the report names
    // (`textures` by handle) bound where the report says.
    std::vector<uint32_t> Run(const Translated& t, std::vector<uint32_t> words,
                              const std::map<int, GuestTexture>& textures = {}) {
        ComputeJob job;
        job.Module = t.Module;
        std::map<int, int> byHandle;
        for (const auto& [handle, texture] : textures) {
            byHandle[handle] = static_cast<int>(job.Textures.size());
            job.Textures.push_back(texture);
        }
        std::string error;
        if (!job.BindReportBuffers(t.Report, error) || !job.BindReportTextures(t.Report, byHandle, {}, error)) {
            ADD_FAILURE() << error << "\n" << t.Report;
            return {};
        }
        job.Memory = {{kBufferAddress, std::move(words)}};
        job.SetDescriptor(0, kAddressByte / 4, job.Memory[0]);
        if (!VulkanCompute::Shared().Run(job, error)) {
            ADD_FAILURE() << error << "\n" << t.Report;
            return {};
        }
        return job.Memory[0].Words;
    }

    TempFolder Folder;
    SpvTest::SpirvTools Tools;
};

// --- A compare that writes the predicate it reads ---

// Each compare writes P0 = c AND P0 and P1 = (not c) AND P0, where c is x < 2 and P0 held "x is
// odd" before it: both results must come from the P0 the compare read, so P1 holds on every odd x
// from 3 on.
struct AliasCase {
    const char* Name;
    std::vector<uint64_t> Ops;
    bool NeedsFloat64 = false;
};

std::vector<AliasCase> AliasCases() {
    // x as a float and a half pair that grow with x: 1.0 + x/8 (for x < 8, and on upwards in
    // order) and 1.0 + x/4 in both halves; x < 2 is then "below 1.25" and "below 1.5".
    const uint64_t floatOfX = IscaddR(5, kX, 6, 20);
    const uint64_t halvesOfX[] = {IscaddR(5, kX, 6, 8), IscaddR(5, 5, 5, 16)};
    return {
        {"ISETP.LT.U32.AND P0, P1, x, 2, P0", {IsetpI(0, 1, kX, 2, 1, 0)}},
        {"FSETP.LT.AND P0, P1, float(x), 1.25, P0",
         {Mov32i(6, 0x3F800000), floatOfX, Word(Id::FsetpI, At(3, 0) | At(0, 1) | Ra(5) | Imm20(0x3FA00) | At(48, 1) | At(39, 0))}},
        {"PSETP.AND.AND P0, P1, (x < 2), PT, P0",
         {IsetpI(2, kPT, kX, 2, 1, kPT),
          Word(Id::Psetp, At(3, 0) | At(0, 1) | At(12, 2) | At(29, kPT) | At(39, 0))}},
        {"CSETP.LT.AND P0, P1, CC (of x - 2), P0",
         {Word(Id::Iadd32i, Rd(7) | Ra(kX) | Imm32(0xFFFFFFFEu) | Bit(52)),
          Word(Id::Csetp, At(3, 0) | At(0, 1) | At(8, 9) | At(39, 0))}},
        {"HSETP2.LT.H_AND P0, P1, halves(x), 1.5, P0",
         {Mov32i(6, 0x3C00), halvesOfX[0], halvesOfX[1],
          Word(Id::Hsetp2I, At(3, 0) | At(0, 1) | Ra(5) | At(20, 0xF8) | At(30, 0xF8) | At(49, 1) | Bit(53) | At(39, 0))}},
        {"VSETP.LT.U32.AND P0, P1, x, 2, P0",
         {Word(Id::Vsetp, At(3, 0) | At(0, 1) | Ra(kX) | At(20, 2) | At(36, 6) | At(43, 1) | At(39, 0))}},
        {"DSETP.LT.AND P0, P1, double(x), 1.25, P0",
         {Mov32i(6, 0x3FF00000), IscaddR(9, kX, 6, 17), Mov32i(8, 0),
          Word(Id::DsetpI, At(3, 0) | At(0, 1) | Ra(8) | Imm20(0x3FF40) | At(48, 1) | At(39, 0))},
         true},
    };
}

TEST_F(ShadecastExecution, CompareWritingItsSourcePredicateReadsItFirst) {
    FW_REQUIRE_VULKAN();
    ASSERT_TRUE(Tools.Ready());
    std::vector<uint32_t> expected(kInvocations);
    for (uint32_t x = 0; x < kInvocations; x++) {
        const bool odd = (x & 1) != 0, below = x < 2;
        expected[x] = (below && odd ? 1u : 0u) | (!below && odd ? 2u : 0u);
    }
    int index = 0;
    for (const AliasCase& c : AliasCases()) {
        SCOPED_TRACE(c.Name);
        std::vector<uint64_t> ops = Prologue();
        ops.insert(ops.end(), c.Ops.begin(), c.Ops.end());
        ops.push_back(PredicatesToRegister(9));
        ops.push_back(Word(Id::Lop32i, Rd(9) | Ra(9) | Imm32(3)));  // P0 and P1 only
        ops.push_back(Stg32(9, kWordAddress, 0));
        const Translated t = Translate("alias" + std::to_string(index++), ops);
        if (c.NeedsFloat64 && !VulkanCompute::Shared().SupportsFloat64()) continue;
        EXPECT_EQ(Run(t, kInvocations), expected);
    }
}

// VOTE.ANY R9, P0, P0: the ballot in R9 is of the P0 the vote read (the odd lanes of the warp),
// not of the vote's own result.
TEST_F(ShadecastExecution, VoteWritingItsSourcePredicateBallotsTheOldValue) {
    FW_REQUIRE_VULKAN();
    ASSERT_TRUE(Tools.Ready());
    const int subgroup = VulkanCompute::Shared().SubgroupSize();
    const uint32_t width = std::min(subgroup, 32);
    if (width < 2) GTEST_SKIP() << "the device's subgroups hold one invocation";
    std::vector<uint64_t> ops = Prologue();
    ops.push_back(Word(Id::Vote, Rd(9) | At(39, 0) | At(45, 0) | At(48, 1)));
    ops.push_back(Stg32(9, kWordAddress, 0));
    const Translated t = Translate("vote", ops, R"(, "subgroup": )" + std::to_string(subgroup));
    const uint32_t lanes = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    EXPECT_EQ(Run(t, kInvocations), std::vector<uint32_t>(kInvocations, 0xAAAAAAAAu & lanes))
        << "warps of " << width << " lanes";
}

// --- The report's storage buffer offset ---

// The address sits at byte 0x110 of constant buffer 0: the report gives 272, and a host that binds
// the buffer found there sees every invocation's store.
TEST_F(ShadecastExecution, StorageBufferIsBoundFromTheAddressTheReportNames) {
    FW_REQUIRE_VULKAN();
    ASSERT_TRUE(Tools.Ready());
    std::vector<uint64_t> ops = Prologue();
    ops.push_back(IscaddR(9, kX, kX, 3));  // 9x
    ops.push_back(Stg32(9, kWordAddress, 0));
    const Translated t = Translate("storage", ops);
    EXPECT_NE(t.Report.find("\"sbufs\": [\r\n    {\r\n      \"binding\": 1,\r\n      \"slot\": 0,\r\n      \"cb_slot\": 0,\r\n"
                            "      \"cb_offset\": 272,\r\n      \"flags\": 1\r\n    }\r\n  ]"),
              std::string::npos)
        << t.Report;
    std::vector<uint32_t> expected(kInvocations);
    for (uint32_t x = 0; x < kInvocations; x++) expected[x] = 9 * x;
    EXPECT_EQ(Run(t, kInvocations), expected);
}

// --- Minimum and maximum by a real predicate ---

double DoubleOf(uint32_t high) { return std::bit_cast<double>(static_cast<uint64_t>(high) << 32); }
uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }

// P0 (x is odd) selects the minimum, its absence the maximum: FMNMX of 1.0 + x/8 and 1.25, IMNMX
// of x and 20 (signed), and in a program of its own DMNMX of 1.0 + x/8 and 2.5 (run when the
// device has 64-bit floats).
TEST_F(ShadecastExecution, MinimumMaximumBySourcePredicate) {
    FW_REQUIRE_VULKAN();
    ASSERT_TRUE(Tools.Ready());
    std::vector<uint64_t> single = Prologue();
    single.push_back(IscaddR(kWordAddress, kX, kBase, 3));  // two words per invocation
    for (uint64_t op : {Mov32i(6, 0x3F800000), IscaddR(5, kX, 6, 20),
                        Word(Id::FmnmxI, Rd(9) | Ra(5) | Imm20(0x3FA00) | At(39, 0)),
                        Word(Id::ImnmxI, Rd(10) | Ra(kX) | Imm20(20) | At(39, 0) | Bit(48)), Stg32(9, kWordAddress, 0),
                        Stg32(10, kWordAddress, 4)}) {
        single.push_back(op);
    }
    std::vector<uint32_t> expected(2 * kInvocations);
    for (uint32_t x = 0; x < kInvocations; x++) {
        const bool odd = (x & 1) != 0;
        const float f = std::bit_cast<float>(0x3F800000u + (x << 20));
        expected[2 * x] = FloatBits(odd ? std::min(f, 1.25f) : std::max(f, 1.25f));
        expected[2 * x + 1] = odd ? std::min<int32_t>(x, 20) : std::max<int32_t>(x, 20);
    }
    EXPECT_EQ(Run(Translate("fmnmx", single), 2 * kInvocations), expected);

    std::vector<uint64_t> dual = Prologue();
    dual.push_back(IscaddR(kWordAddress, kX, kBase, 3));
    for (uint64_t op : {Mov32i(6, 0x3FF00000), IscaddR(9, kX, 6, 17), Mov32i(8, 0),
                        Word(Id::DmnmxI, Rd(10) | Ra(8) | Imm20(0x40040) | At(39, 0)), Stg32(10, kWordAddress, 0),
                        Stg32(11, kWordAddress, 4)}) {
        dual.push_back(op);
    }
    const Translated doubles = Translate("dmnmx", dual);
    if (!VulkanCompute::Shared().SupportsFloat64()) GTEST_SKIP() << "the device has no 64-bit floats";
    for (uint32_t x = 0; x < kInvocations; x++) {
        const double d = DoubleOf(0x3FF00000u + (x << 17));
        const double r = (x & 1) != 0 ? std::fmin(d, 2.5) : std::fmax(d, 2.5);
        const auto bits = std::bit_cast<uint64_t>(r);
        expected[2 * x] = static_cast<uint32_t>(bits);
        expected[2 * x + 1] = static_cast<uint32_t>(bits >> 32);
    }
    EXPECT_EQ(Run(doubles, 2 * kInvocations), expected);
}

// --- Warp shuffles whose source lane differs from lane to lane ---

// SHFL of x's value 3x + 100 in each mode, over segments of up to eight lanes: the index from a
// register (5x), and deltas and lane masks that name another lane for each lane. Each case
// stores its result at word 64 (2 case) + x and its valid flag at word 64 (2 case + 1) + x.
TEST_F(ShadecastExecution, ShufflesReadTheLaneEachLaneNames) {
    FW_REQUIRE_VULKAN();
    ASSERT_TRUE(Tools.Ready());
    const int subgroup = VulkanCompute::Shared().SubgroupSize();
    const uint32_t width = std::min(subgroup, 32);
    if (width < 4) GTEST_SKIP() << "the device's subgroups hold " << subgroup << " invocations";
    const uint32_t segment = std::min<uint32_t>(width, 8);
    struct Case {
        ShuffleMode Mode;
        uint32_t B;  // an immediate delta or lane mask; the index of Idx is R6 = 5x
        uint32_t C;
    };
    const Case cases[] = {{Idx, 0, SegmentMask(segment, 31)},
                          {Up, 1, SegmentMask(segment, 0)},
                          {Down, 3, SegmentMask(segment, 31)},
                          {Bfly, 2, SegmentMask(segment, 31)}};
    std::vector<uint64_t> ops = Prologue();
    for (uint64_t op : {IscaddR(5, kX, kX, 1), Word(Id::Iadd32i, Rd(5) | Ra(5) | Imm32(100)), IscaddR(6, kX, kX, 2),
                        Mov32i(9, 1), Mov32i(10, 0)}) {
        ops.push_back(op);
    }
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        const uint64_t b = c.Mode == Idx ? Rb(6) : At(20, c.B) | Bit(28);
        ops.push_back(IsetpI(1, kPT, kX, 1000, 1, kPT));  // P1 set, so that a shuffle leaving it shows
        ops.push_back(Word(Id::Shfl, Rd(11) | Ra(5) | At(30, c.Mode) | At(48, 1) | b | At(34, c.C) | Bit(29)));
        ops.push_back(Word(Id::SelR, Rd(12) | Ra(9) | Rb(10) | At(39, 1)));
        ops.push_back(Stg32(11, kWordAddress, static_cast<int32_t>(2 * i * kInvocations * 4)));
        ops.push_back(Stg32(12, kWordAddress, static_cast<int32_t>((2 * i + 1) * kInvocations * 4)));
    }
    const Translated t = Translate("shuffles", ops, R"(, "subgroup": )" + std::to_string(subgroup));
    const std::vector<uint32_t> words = Run(t, 2 * std::size(cases) * kInvocations);
    ASSERT_EQ(words.size(), 2 * std::size(cases) * kInvocations);
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        for (uint32_t x = 0; x < kInvocations; x++) {
            const uint32_t first = x - x % width;
            const auto [value, valid] = Shuffle(c.Mode, [&](uint32_t lane) { return 3 * (first + lane) + 100; },
                                                x % width, c.Mode == Idx ? 5 * x : c.B, c.C);
            EXPECT_EQ(words[2 * i * kInvocations + x], value) << "mode " << c.Mode << ", invocation " << x;
            EXPECT_EQ(words[(2 * i + 1) * kInvocations + x], valid ? 1u : 0u) << "mode " << c.Mode << ", invocation " << x;
        }
    }
}

// --- Samples whose offsets come from registers ---

// Invocation x finds 16 words at word 16x of the buffer: eight operands, loaded into R8-R15, then
// the four result registers R20-R23 (preset to a marker), stored after the sample.
constexpr uint32_t kStride = 16, kOperands = 8, kResults = 20, kUnwritten = 0x7E57AB1Eu;
constexpr int kHandle = 8;  // slot 0 of the job's "tex"

std::vector<uint64_t> SampleProgram(uint64_t sample) {
    std::vector<uint64_t> ops = {S2r(kX, kSpecialThreadIdX), MovC(kBase, 0, kAddressByte / 4),
                                 MovC(kBase + 1, 0, kAddressByte / 4 + 1), IscaddR(6, kX, kBase, 6), MovR(7, kBase + 1),
                                 Ldg(kOperands, 6, 0, B128, true), Ldg(kOperands + 4, 6, 16, B128, true)};
    for (uint32_t r = 0; r < 4; r++) ops.push_back(Mov32i(kResults + r, kUnwritten));
    ops.push_back(sample);
    ops.push_back(Stg(kResults, 6, 32, B128, true));
    return ops;
}

float FloatOf(uint32_t bits) { return std::bit_cast<float>(bits); }
// A texel coordinate of the centre of texel `i` of `size`, normalised, as bits.
uint32_t Centre(uint32_t i, uint32_t size) { return FloatBits((static_cast<float>(i) + 0.5f) / static_cast<float>(size)); }

struct SampleCase {
    const char* Name;
    uint64_t Sample;
    std::string Tex;  // the job's "tex" type word of slot 0
    GuestTexture Texture;
    std::function<std::vector<uint32_t>(uint32_t x)> Operands;
    std::function<std::vector<uint32_t>(uint32_t x)> Results;
};

// TXD picks its level from the given derivatives, and a variable offset moves by texels of that
// level; TLD4.DC with an offset per texel compares four texels each at its own offset.
TEST_F(ShadecastExecution, VariableOffsetsMoveByTexelsOfTheSampledLevel) {
    FW_REQUIRE_VULKAN();
    ASSERT_TRUE(Tools.Ready());
    // 8x8 texels, three levels, every component a float of its own.
    GuestTexture leveled = GuestTexture::Image(SamplerType::Texture2D, TextureFormat::R32G32B32A32Float, 8, 8, 1, 1, 3);
    leveled.Bytes.resize(leveled.TotalBytes());
    for (size_t i = 0; i < leveled.Bytes.size() / 4; i++) {
        const uint32_t bits = FloatBits(static_cast<float>(i) + 1.0f);
        std::memcpy(&leveled.Bytes[4 * i], &bits, 4);
    }
    auto texel = [&](uint32_t level, uint32_t x, uint32_t y) {
        std::vector<uint32_t> words(4);
        std::memcpy(words.data(), &leveled.Bytes[leveled.TexelOffset(level, 0, x, y)], 16);
        return words;
    };
    // 8x8 depths (k + 0.5) / 8, k from 0 to 7 mixed over the texels, compared "less or equal" with
    // references that are multiples of 1/8 (no ties).
    GuestTexture depths = GuestTexture::Image(SamplerType::Texture2D, TextureFormat::R32Float, 8, 8);
    depths.DepthCompare = true;
    depths.Bytes.resize(depths.TotalBytes());
    for (size_t i = 0; i < depths.Bytes.size() / 4; i++) {
        const uint32_t bits = FloatBits((static_cast<float>((i * 3 + i / 5) % 8) + 0.5f) / 8.0f);
        std::memcpy(&depths.Bytes[4 * i], &bits, 4);
    }
    auto reference = [](uint32_t x) { return static_cast<float>(x * 5 % 9) / 8.0f; };
    auto offset = [](uint32_t x, int k) { return static_cast<int>((x + 7 * static_cast<uint32_t>(k)) % 3) - 1; };

    // TXD: derivatives of 2^L texels of level 0 along x and y, L = x / 16 mod 4, pick level L (the
    // last, 2, for L = 3); the sample lies at texel (x mod 2, x / 2 mod 2) of that level, moved by
    // -1 to 1 and clamped to its edge. (The CPU driver's size query takes one level for the
    // invocations it runs together: every 16 invocations share one.)
    auto level = [](uint32_t x) { return std::min<uint32_t>(x / 16 % 4, 2); };
    auto txdOperands = [&](uint32_t x) {
        const uint32_t size = 8 >> level(x);
        const uint32_t texels = FloatBits(static_cast<float>(1u << x / 16 % 4) / 8.0f);
        return std::vector<uint32_t>{Centre(x % 2, size), Centre(x / 2 % 2, size),
                                     Packed({int(x % 3) - 1, int(x / 3 % 3) - 1}, 4, 4) << 16, 0, texels, 0, 0, texels};
    };
    auto txdResults = [&](uint32_t x) {
        const int last = (8 >> level(x)) - 1;
        const int u = std::clamp(static_cast<int>(x % 2) + static_cast<int>(x % 3) - 1, 0, last);
        const int v = std::clamp(static_cast<int>(x / 2 % 2) + static_cast<int>(x / 3 % 3) - 1, 0, last);
        return texel(level(x), static_cast<uint32_t>(u), static_cast<uint32_t>(v));
    };
    // TLD4.DC: the corner after texel (1 + x mod 5, 1 + x / 5 mod 5); texel k of the result is the
    // comparison with texel (1 + x mod 5, 1 + x / 5 mod 5) moved by offset pair k.
    auto gatherOperands = [&](uint32_t x) {
        return std::vector<uint32_t>{FloatBits(static_cast<float>(2 + x % 5) / 8.0f),
                                     FloatBits(static_cast<float>(2 + x / 5 % 5) / 8.0f), 0, 0,
                                     Packed({offset(x, 0), offset(x, 1), offset(x, 2), offset(x, 3)}, 8, 6),
                                     Packed({offset(x, 4), offset(x, 5), offset(x, 6), offset(x, 7)}, 8, 6),
                                     FloatBits(reference(x)), 0};
    };
    auto gatherResults = [&](uint32_t x) {
        std::vector<uint32_t> results;
        for (int k = 0; k < 4; k++) {
            const uint32_t u = 1 + x % 5 + offset(x, 2 * k), v = 1 + x / 5 % 5 + offset(x, 2 * k + 1);
            uint32_t depth;
            std::memcpy(&depth, &depths.Bytes[depths.TexelOffset(0, 0, u, v)], 4);
            results.push_back(FloatBits(reference(x) <= FloatOf(depth) ? 1.0f : 0.0f));
        }
        return results;
    };
    const TexFields txd{.Dest = kResults, .SrcA = kOperands, .SrcB = kOperands + 4, .Dim = 2, .Tid = kHandle};
    const SampleCase cases[] = {
        {"TXD with an offset from a register", Txd(txd, true), "2d", leveled, txdOperands, txdResults},
        {"TLD4.DC with an offset per texel from two registers", Tld4(txd, 2, 0, true), "2d", depths, gatherOperands,
         gatherResults},
    };
    int index = 0;
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const Translated t =
            Translate("sample" + std::to_string(index++), SampleProgram(c.Sample), R"(, "tex": {"0": ")" + c.Tex + R"("})");
        std::vector<uint32_t> words(kInvocations * kStride, 0);
        for (uint32_t x = 0; x < kInvocations; x++) {
            const std::vector<uint32_t> operands = c.Operands(x);
            std::copy(operands.begin(), operands.end(), words.begin() + x * kStride);
        }
        const std::vector<uint32_t> after = Run(t, words, {{kHandle, c.Texture}});
        ASSERT_EQ(after.size(), words.size());
        int mismatches = 0;
        for (uint32_t x = 0; x < kInvocations && mismatches < 8; x++) {
            const std::vector<uint32_t> expected = c.Results(x);
            for (uint32_t r = 0; r < 4; r++) {
                const uint32_t actual = after[x * kStride + kOperands + r];
                if (actual != expected[r]) {
                    ADD_FAILURE() << "invocation " << x << ", R" << kResults + r << ": " << FloatOf(actual)
                                  << " instead of " << FloatOf(expected[r]);
                    mismatches++;
                }
            }
        }
    }
}

}  // namespace
}  // namespace TvshXlateTests
