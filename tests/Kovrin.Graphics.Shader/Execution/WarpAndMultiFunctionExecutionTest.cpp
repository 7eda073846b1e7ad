// Guest warp instructions (votes and ballots, shuffles, the quad swizzle-add), barriers over
// shared memory and the multifunction unit, translated whole for the device's own subgroup size,
// checked by spirv-val and run on the CPU Vulkan driver over 64 invocations. The expected words
// come from what the guest code means on a host whose subgroups hold the guest's warps: a warp is
// min(subgroup size, 32) consecutive invocations, and a guest lane is the invocation's place in it.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/Kovrin.Graphics.Shader/Execution/GuestBufferProgram.h"
#include "tests/Kovrin.Graphics.Shader/Execution/GuestShuffle.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using Id = InstEmitterId;

constexpr uint32_t kInvocations = 64;  // the accessor's local size
constexpr int kSpecialLaneId = 0, kSpecialThreadIdX = 33;
constexpr uint32_t kPT = 7;

// Registers every program starts with: R2 the invocation's number x, R3 its guest lane, R4 = 3x +
// 100 (a value of its own), R5 = 5x, R9 = 1, R10 = 0 and R20/R21 the address of the word x
// past the buffer's start.
constexpr uint32_t kX = 2, kLane = 3, kValue = 4, kFiveX = 5, kOne = 9, kZero = 10, kEachAddress = 20;

uint32_t ValueOf(uint32_t x) { return 3 * x + 100; }

uint64_t IscaddR(uint32_t dest, uint32_t a, uint32_t b, uint32_t shift) {
    return Word(Id::IscaddR, Rd(dest) | Ra(a) | Rb(b) | At(39, shift));
}
// Predicate `dest` = x compared by `comp` (1 <, 2 ==, 3 <=, 4 >, 5 !=, 6 >=, unsigned) with `imm`.
uint64_t SetPredicate(uint32_t dest, uint32_t comp, uint32_t imm) {
    return Word(Id::IsetpI, At(3, dest) | At(0, kPT) | Ra(kX) | Imm20(imm) | At(49, comp) | At(39, kPT));
}
// `dest` = 1 when predicate `pred` holds, else 0.
uint64_t PredicateValue(uint32_t dest, uint32_t pred) {
    return Word(Id::SelR, Rd(dest) | Ra(kOne) | Rb(kZero) | At(39, pred));
}
uint64_t Vote(uint32_t mode, uint32_t dest, uint32_t destPred, uint32_t srcPred, bool inverted) {
    return Word(Id::Vote, Rd(dest) | At(39, srcPred) | (inverted ? Bit(42) : 0) | At(45, destPred) | At(48, mode));
}
uint64_t LocalSharedWord(InstEmitterId form, uint32_t reg, uint32_t address) {
    return LocalShared(form, reg, address, 0, B32);
}

// A guest program run by 64 invocations for the device's subgroup size; each result takes 64
// words of the buffer, word x holding invocation x's.
class WarpProgram : public GuestBufferProgram {
public:
    WarpProgram() {
        Host.HostSubgroupSize = VulkanCompute::Shared().SubgroupSize();
        Host.SharedMemorySize = 4 * kInvocations;
        Op(S2r(kX, kSpecialThreadIdX));
        Op(S2r(kLane, kSpecialLaneId));
        Op(IscaddR(kValue, kX, kX, 1));
        Op(Word(Id::Iadd32i, Rd(kValue) | Ra(kValue) | Imm32(100)));
        Op(IscaddR(kFiveX, kX, kX, 2));
        Op(Mov32i(kOne, 1));
        Op(Mov32i(kZero, 0));
        Op(IscaddR(kEachAddress, kX, 0, 2));
        Op(MovR(kEachAddress + 1, 1));
        lanes_ = StoreEach(kLane);
    }

    // The guest's warp width on this host.
    static uint32_t WarpWidth() { return std::min<uint32_t>(VulkanCompute::Shared().SubgroupSize(), 32); }

    // Stores register `reg` of every invocation; gives back the first of its 64 words.
    uint32_t StoreEach(uint32_t reg) {
        const uint32_t first = static_cast<uint32_t>(Words.size());
        for (uint32_t x = 0; x < kInvocations; x++) Result();
        Op(Stg(reg, kEachAddress, static_cast<int32_t>(first * 4), B32, true));
        return first;
    }
    uint32_t Each(uint32_t first, uint32_t x) const { return Words[first + x]; }

    // Runs the program; the invocations must see the lanes the expected words are computed for.
    ::testing::AssertionResult RunWarps(Translation::TargetLanguage language = Translation::TargetLanguage::Spirv) {
        ::testing::AssertionResult ran = Run(language);
        if (!ran) return ran;
        for (uint32_t x = 0; x < kInvocations; x++) {
            if (Each(lanes_, x) != x % WarpWidth()) {
                return ::testing::AssertionFailure() << "invocation " << x << " runs as lane " << Each(lanes_, x)
                                                     << " of a warp of " << WarpWidth();
            }
        }
        return ::testing::AssertionSuccess();
    }

private:
    uint32_t lanes_ = 0;
};

#define FW_REQUIRE_WARP_WIDTH(width)                                                                   \
    do {                                                                                               \
        FW_REQUIRE_VULKAN();                                                                           \
        if (WarpProgram::WarpWidth() < (width)) {                                                      \
            GTEST_SKIP() << "the device's subgroups hold " << VulkanCompute::Shared().SubgroupSize()    \
                         << " invocations; these cases need guest warps of " << (width) << " lanes";   \
        }                                                                                              \
    } while (false)

// --- Votes and ballots ---

struct VoteCase {
    const char* Name;
    uint32_t Comp, Imm;  // the predicate: x compared with Imm
    bool Inverted;       // the vote reads the predicate's inverse
};

TEST(WarpExecution, VotesAndBallotsOverTheWarp) {
    FW_REQUIRE_WARP_WIDTH(4u);
    const VoteCase cases[] = {
        {"every lane", 6, 0, false},
        {"no lane", 6, 1000, false},
        {"x < 5", 1, 5, false},
        {"x != 9", 5, 9, false},
        {"x > 40", 4, 40, false},
        {"not x == 17", 2, 17, true},
        {"not x <= 50", 3, 50, true},
    };
    WarpProgram p;
    struct Slot {
        uint32_t All, Any, Eq, Ballot, BallotOnly;
    };
    std::vector<Slot> slots;
    for (const VoteCase& c : cases) {
        Slot s{};
        p.Op(SetPredicate(1, c.Comp, c.Imm));
        // The ballot goes to a register with each vote; the third vote writes none.
        p.Op(Vote(0, 11, 2, 1, c.Inverted));
        p.Op(PredicateValue(12, 2));
        s.All = p.StoreEach(12);
        s.Ballot = p.StoreEach(11);
        p.Op(Vote(1, 13, 3, 1, c.Inverted));
        p.Op(PredicateValue(14, 3));
        s.Any = p.StoreEach(14);
        s.BallotOnly = p.StoreEach(13);
        p.Op(Vote(2, RZ, 4, 1, c.Inverted));
        p.Op(PredicateValue(15, 4));
        s.Eq = p.StoreEach(15);
        slots.push_back(s);
    }
    ASSERT_TRUE(p.RunWarps());
    const uint32_t width = WarpProgram::WarpWidth();
    for (size_t i = 0; i < slots.size(); i++) {
        const VoteCase& c = cases[i];
        const Slot& s = slots[i];
        auto holds = [&](uint32_t x) {
            const bool value = c.Comp == 1   ? x < c.Imm
                               : c.Comp == 2 ? x == c.Imm
                               : c.Comp == 3 ? x <= c.Imm
                               : c.Comp == 4 ? x > c.Imm
                               : c.Comp == 5 ? x != c.Imm
                                             : x >= c.Imm;
            return value != c.Inverted;
        };
        for (uint32_t x = 0; x < kInvocations; x++) {
            SCOPED_TRACE(::testing::Message() << c.Name << ", invocation " << x);
            const uint32_t first = x - x % width;
            uint32_t ballot = 0;
            for (uint32_t lane = 0; lane < width; lane++) ballot |= holds(first + lane) ? 1u << lane : 0;
            const uint32_t full = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
            EXPECT_EQ(p.Each(s.Ballot, x), ballot);
            EXPECT_EQ(p.Each(s.BallotOnly, x), ballot);
            EXPECT_EQ(p.Each(s.All, x), ballot == full ? 1u : 0u);
            EXPECT_EQ(p.Each(s.Any, x), ballot != 0 ? 1u : 0u);
            EXPECT_EQ(p.Each(s.Eq, x), ballot == full || ballot == 0 ? 1u : 0u);
        }
    }
}

// A translation for a host whose subgroups hold 64 or 128 invocations reads the guest warp's word
// of each ballot and lane mask by the lane's place in its subgroup; through GLSL the words past
// the second are the KHR subgroup forms' (the ARB forms hold 64 lanes). Both back ends' modules run
// on the device, whose narrower subgroups hold one guest warp each: the ballot of x < 5 and the
// lane masks are the guest warp's. Lanes outside the warp are not compared.
TEST(WarpExecution, BallotsAndLaneMasksOfHostsWiderThanTheWarp) {
    FW_REQUIRE_WARP_WIDTH(4u);
    constexpr int kEqMask = 56, kLtMask = 57, kLeMask = 58, kGtMask = 59, kGeMask = 60;
    const uint32_t width = WarpProgram::WarpWidth();
    const uint32_t full = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    for (const int subgroup : {64, 128}) {
        for (const auto language : {Translation::TargetLanguage::Spirv, Translation::TargetLanguage::Glsl}) {
            SCOPED_TRACE(::testing::Message() << "subgroups of " << subgroup << " through "
                                              << (language == Translation::TargetLanguage::Spirv ? "SPIR-V" : "GLSL"));
            WarpProgram p;
            p.Host.HostSubgroupSize = subgroup;
            p.Op(SetPredicate(1, 1, 5));
            p.Op(Vote(1, 11, 2, 1, false));
            const uint32_t ballot = p.StoreEach(11);
            std::vector<std::pair<int, uint32_t>> masks;
            for (const int mask : {kEqMask, kLtMask, kLeMask, kGtMask, kGeMask}) {
                p.Op(S2r(12, mask));
                masks.emplace_back(mask, p.StoreEach(12));
            }
            ASSERT_TRUE(p.RunWarps(language));
            for (uint32_t x = 0; x < kInvocations; x++) {
                const uint32_t lane = x % width, first = x - lane;
                uint32_t expected = 0;
                for (uint32_t l = 0; l < width; l++) expected |= first + l < 5 ? 1u << l : 0;
                EXPECT_EQ(p.Each(ballot, x) & full, expected) << "ballot, invocation " << x;
                const uint32_t eq = 1u << lane, lt = eq - 1;
                for (const auto& [mask, slot] : masks) {
                    const uint32_t value = mask == kEqMask   ? eq
                                           : mask == kLtMask ? lt
                                           : mask == kLeMask ? lt | eq
                                           : mask == kGtMask ? ~(lt | eq)
                                                             : ~lt;
                    EXPECT_EQ(p.Each(slot, x) & full, value & full) << "lane mask " << mask << ", invocation " << x;
                }
            }
        }
    }
}

// --- Shuffles ---

struct ShuffleCase {
    const char* Name;
    ShuffleMode Mode;
    uint32_t B;   // an immediate index, delta or lane mask; ignored with `BFromX`
    uint32_t C;   // the segment mask and clamp
    bool BFromX;  // the index is register R5 (5x) instead of an immediate
    bool CFromRegister;
};

// Runs `cases` (values ValueOf(x)) through SPIR-V and through GLSL, and compares each
// invocation's result and predicate with the guest's shuffle over its warp.
void CheckShuffles(const std::vector<ShuffleCase>& cases) {
    WarpProgram p;
    std::vector<std::pair<uint32_t, uint32_t>> slots;
    for (const ShuffleCase& c : cases) {
        uint64_t fields = Rd(11) | Ra(kValue) | At(30, c.Mode) | At(48, 1);
        fields |= c.BFromX ? Rb(kFiveX) : (At(20, c.B) | Bit(28));
        if (c.CFromRegister) {
            p.Load(12, c.C);
            fields |= Rc(12);
        } else {
            fields |= At(34, c.C) | Bit(29);
        }
        // P1 is set before so that a shuffle that leaves it alone shows.
        p.Op(SetPredicate(1, 6, 1000));
        p.Op(Word(Id::Shfl, fields));
        p.Op(PredicateValue(13, 1));
        slots.emplace_back(p.StoreEach(11), p.StoreEach(13));
    }
    for (const auto language : {Translation::TargetLanguage::Spirv, Translation::TargetLanguage::Glsl}) {
        SCOPED_TRACE(language == Translation::TargetLanguage::Spirv ? "SPIR-V" : "GLSL");
        WarpProgram run = p;
        ASSERT_TRUE(run.RunWarps(language));
        const uint32_t width = WarpProgram::WarpWidth();
        for (size_t i = 0; i < cases.size(); i++) {
            const ShuffleCase& c = cases[i];
            for (uint32_t x = 0; x < kInvocations; x++) {
                const uint32_t first = x - x % width;
                const uint32_t b = c.BFromX ? 5 * x : c.B;
                const auto [value, valid] =
                    Shuffle(c.Mode, [&](uint32_t lane) { return ValueOf(first + lane); }, x % width, b, c.C);
                EXPECT_EQ(run.Each(slots[i].first, x), value) << c.Name << ", invocation " << x;
                EXPECT_EQ(run.Each(slots[i].second, x), valid ? 1u : 0u) << c.Name << ", invocation " << x;
            }
        }
    }
}

TEST(WarpExecution, ShufflesWithinSegmentsOfEightLanes) {
    FW_REQUIRE_WARP_WIDTH(8u);
    CheckShuffles({
        {"idx 3, segments of 8", Idx, 3, SegmentMask(8, 31), false, false},
        {"idx 13 (13 & 7), segments of 8", Idx, 13, SegmentMask(8, 31), false, false},
        {"idx past the clamp 2 of a segment of 8", Idx, 5, SegmentMask(8, 2), false, false},
        {"idx 5x from a register, segments of 4", Idx, 0, SegmentMask(4, 31), true, false},
        {"idx, segment and clamp from a register", Idx, 6, SegmentMask(8, 4), false, true},
        {"up 1, segments of 8", Up, 1, SegmentMask(8, 0), false, false},
        {"up 3, segments of 4", Up, 3, SegmentMask(4, 0), false, false},
        {"up 0", Up, 0, SegmentMask(8, 0), false, false},
        {"down 1, segments of 8", Down, 1, SegmentMask(8, 31), false, false},
        {"down 3, segments of 8", Down, 3, SegmentMask(8, 31), false, false},
        {"down 2, segments of 4", Down, 2, SegmentMask(4, 31), false, false},
        {"bfly 1, segments of 8", Bfly, 1, SegmentMask(8, 31), false, false},
        {"bfly 2, segments of 4", Bfly, 2, SegmentMask(4, 31), false, false},
        {"bfly 4, segments of 4: the upper half reads below its segment", Bfly, 4, SegmentMask(4, 31), false, false},
        {"bfly 7, segments of 8", Bfly, 7, SegmentMask(8, 31), false, false},
    });
}

TEST(WarpExecution, ShufflesOverTheWholeWarp) {
    FW_REQUIRE_WARP_WIDTH(32u);
    CheckShuffles({
        {"idx 17", Idx, 17, SegmentMask(32, 31), false, false},
        {"idx 5x", Idx, 0, SegmentMask(32, 31), true, false},
        {"idx past the clamp 20", Idx, 25, SegmentMask(32, 20), false, false},
        {"up 9", Up, 9, SegmentMask(32, 0), false, false},
        {"down 16", Down, 16, SegmentMask(32, 31), false, false},
        {"bfly 16", Bfly, 16, SegmentMask(32, 31), false, false},
        {"bfly 31 from a register mask", Bfly, 31, SegmentMask(32, 31), false, true},
        {"down 4, segments of 16", Down, 4, SegmentMask(16, 31), false, false},
    });
}

// --- The quad swizzle-add ---

TEST(WarpExecution, SwizzleAddTakesTheLanesOperationFromItsQuadField) {
    FW_REQUIRE_WARP_WIDTH(4u);
    WarpProgram p;
    // a = x, b = 5x as floats: every sum and difference is exact.
    const uint64_t toFloat = At(10, 2) | At(13, 1) | At(8, 2);
    p.Op(Word(Id::I2fR, Rd(6) | Rb(kX) | toFloat));
    p.Op(Word(Id::I2fR, Rd(7) | Rb(kFiveX) | toFloat));
    const uint32_t masks[] = {0x00, 0x55, 0xAA, 0xFF, 0xE4, 0x1B, 0x99};
    std::vector<uint32_t> slots;
    for (uint32_t mask : masks) {
        p.Op(Word(Id::Fswzadd, Rd(11) | Ra(6) | Rb(7) | At(28, mask)));
        slots.push_back(p.StoreEach(11));
    }
    ASSERT_TRUE(p.RunWarps());
    for (size_t i = 0; i < slots.size(); i++) {
        for (uint32_t x = 0; x < kInvocations; x++) {
            const float a = static_cast<float>(x), b = static_cast<float>(5 * x);
            // The lane's field: 0 a + b, 1 b - a, 2 a - b, 3 b.
            const uint32_t field = (masks[i] >> (2 * (x % WarpProgram::WarpWidth() % 4))) & 3;
            const float expected = field == 0 ? a + b : field == 1 ? b - a : field == 2 ? a - b : b;
            EXPECT_EQ(p.Each(slots[i], x), std::bit_cast<uint32_t>(expected))
                << "mask 0x" << std::hex << masks[i] << std::dec << ", invocation " << x;
        }
    }
}

// --- Barriers over shared memory ---

TEST(WarpExecution, BarrierOrdersSharedMemoryBetweenInvocations) {
    FW_REQUIRE_VULKAN();
    WarpProgram p;
    // Invocation x writes its value to shared word x, waits, and reads word 63 - x (written by
    // another warp); then, after a second barrier guarding the reads, writes 7x and reads word
    // (x + 17) % 64. Memory barriers of both levels sit between.
    p.Op(IscaddR(6, kX, RZ, 2));
    p.Op(LocalSharedWord(Id::Sts, kValue, 6));
    p.Op(Word(Id::Membar, At(8, 0)));
    p.Op(Word(Id::Bar, At(32, 0)));
    p.Op(Word(Id::Lop32i, Rd(7) | Ra(kX) | Imm32(63) | At(53, 2)));  // 63 - x as x ^ 63
    p.Op(IscaddR(7, 7, RZ, 2));
    p.Op(LocalSharedWord(Id::Lds, 11, 7));
    const uint32_t mirrored = p.StoreEach(11);
    p.Op(Word(Id::Membar, At(8, 1)));
    p.Op(Word(Id::Bar, At(32, 0)));
    p.Op(IscaddR(12, kX, kX, 1));
    p.Op(IscaddR(12, kX, 12, 2));  // 7x = 4x + 3x
    p.Op(LocalSharedWord(Id::Sts, 12, 6));
    p.Op(Word(Id::Bar, At(32, 0)));
    p.Op(Word(Id::Iadd32i, Rd(13) | Ra(kX) | Imm32(17)));
    p.Op(Word(Id::Lop32i, Rd(13) | Ra(13) | Imm32(63)));
    p.Op(IscaddR(13, 13, RZ, 2));
    p.Op(LocalSharedWord(Id::Lds, 14, 13));
    const uint32_t rotated = p.StoreEach(14);
    ASSERT_TRUE(p.Run());
    for (uint32_t x = 0; x < kInvocations; x++) {
        EXPECT_EQ(p.Each(mirrored, x), ValueOf(63 - x)) << "invocation " << x;
        EXPECT_EQ(p.Each(rotated, x), 7 * ((x + 17) % 64)) << "invocation " << x;
    }
}

// --- The multifunction unit ---

enum MufuOp : uint32_t { Cos = 0, Sin = 1, Ex2 = 2, Lg2 = 3, Rcp = 4, Rsq = 5, Sqrt = 8 };

struct MufuCase {
    MufuOp Op;
    const char* Name;
    double (*Meaning)(double);
    // Within `Ulps` units in the last place of the single-precision result, unless the result is
    // an infinity, a zero or NaN, which must be exact.
    double Ulps;
    std::vector<float> Inputs;
};

// Units in the last place of the single-precision numbers around `value`.
double UlpOf(double value) {
    const float f = static_cast<float>(std::fabs(value));
    return static_cast<double>(std::nextafter(f, std::numeric_limits<float>::infinity()) - f);
}

::testing::AssertionResult Near(uint32_t actual, double expected, double ulps) {
    const float got = std::bit_cast<float>(actual);
    if (std::isnan(expected)) {
        if (std::isnan(got)) return ::testing::AssertionSuccess();
    } else if (std::isinf(expected) || expected == 0.0) {
        if (got == static_cast<float>(expected)) return ::testing::AssertionSuccess();
    } else {
        const double error = std::fabs(static_cast<double>(got) - expected) / UlpOf(expected);
        if (error <= ulps) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << got << " is " << error << " ulps from " << expected;
    }
    return ::testing::AssertionFailure() << got << " (0x" << std::hex << actual << ") instead of " << expected;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kPi = 3.14159265f;

TEST(MultiFunctionExecution, MatchesTheLibraryWithinStatedUlps) {
    FW_REQUIRE_VULKAN();
    // Tolerances are the device's precision for the operation (a division 2.5 ulps, inverse
    // square root 2, exp2 3 + 2|x|); sine and cosine are taken within [-pi, pi] away from their
    // zeros, where an absolute error of 2^-11 would allow far more.
    const MufuCase cases[] = {
        {Rcp, "RCP", [](double x) { return 1.0 / x; }, 2.5,
         {1.0f, -3.0f, 0.1f, 7.5e-3f, 1.0e30f, -6.02e23f, 0.0f, -0.0f, kInf, -kInf}},
        {Rsq, "RSQ", [](double x) { return 1.0 / std::sqrt(x); }, 2.0,
         {1.0f, 4.0f, 2.0f, 0.3f, 1.0e-20f, 1.0e20f, 0.0f, kInf, -1.0f}},
        {Sqrt, "SQRT", [](double x) { return std::sqrt(x); }, 3.0,
         {1.0f, 4.0f, 2.0f, 0.3f, 1.0e-20f, 1.0e20f, 0.0f, kInf, -1.0f}},
        {Ex2, "EX2", [](double x) { return std::exp2(x); }, 3.0 + 2.0 * 10.0,
         {0.0f, 1.0f, -1.0f, 0.5f, 3.25f, -7.75f, 10.0f, -kInf, kInf}},
        {Lg2, "LG2", [](double x) { return std::log2(x); }, 3.0,
         {1.0f, 2.0f, 0.25f, 10.0f, 1.0e-30f, 3.0e38f, 0.0f, -1.0f, kInf}},
        {Sin, "SIN", [](double x) { return std::sin(x); }, 16.0,
         {0.5f, 1.0f, -1.25f, 2.0f, -2.75f, kPi / 2, -kPi / 6 * 5}},
        {Cos, "COS", [](double x) { return std::cos(x); }, 16.0,
         {0.0f, 0.5f, -1.0f, 2.0f, 2.75f, -3.0f, kPi / 3}},
    };
    GuestBufferProgram p;
    struct Slot {
        const MufuCase* Case;
        float Input;
        uint32_t Word;
    };
    std::vector<Slot> slots;
    for (const MufuCase& c : cases) {
        for (float input : c.Inputs) {
            p.Load(2, std::bit_cast<uint32_t>(input));
            p.Op(Word(Id::Mufu, Rd(3) | Ra(2) | At(20, c.Op)));
            slots.push_back({&c, input, p.Store(3)});
        }
    }
    // Modifiers: -1/|x| and the sine of -|x| saturated to [0, 1].
    p.Load(2, std::bit_cast<uint32_t>(-4.0f));
    p.Op(Word(Id::Mufu, Rd(3) | Ra(2) | At(20, Rcp) | Bit(46) | Bit(48)));
    const uint32_t negatedAbsolute = p.Store(3);
    p.Op(Word(Id::Mufu, Rd(3) | Ra(2) | At(20, Sin) | Bit(46) | Bit(48) | Bit(50)));
    const uint32_t saturatedNegative = p.Store(3);
    p.Load(2, std::bit_cast<uint32_t>(2.0f));
    p.Op(Word(Id::Mufu, Rd(3) | Ra(2) | At(20, Ex2) | Bit(50)));
    const uint32_t saturatedLarge = p.Store(3);
    ASSERT_TRUE(p.Run());
    for (const Slot& s : slots) {
        EXPECT_TRUE(Near(p.Words[s.Word], s.Case->Meaning(s.Input), s.Case->Ulps))
            << s.Case->Name << "(" << s.Input << ")";
    }
    EXPECT_TRUE(Near(p.Words[negatedAbsolute], -0.25, 0.0));
    // sin(-4) is 0.757: saturation keeps it.
    EXPECT_TRUE(Near(p.Words[saturatedNegative], std::sin(-4.0), 16.0));
    EXPECT_EQ(p.Words[saturatedLarge], std::bit_cast<uint32_t>(1.0f));
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
