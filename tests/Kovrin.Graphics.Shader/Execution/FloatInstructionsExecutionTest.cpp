// Guest compute programs of floating-point arithmetic, comparison and conversion instructions,
// translated whole, checked by spirv-val and run on the CPU Vulkan driver: each program loads
// its operands from a guest buffer, applies one instruction to them and stores the result, and
// the buffer must come back holding what the instruction means, computed here in C++.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>

#include "tests/Kovrin.Graphics.Shader/CodeGen/Glsl/GlslTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/Execution/GuestBufferProgram.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using Id = InstEmitterId;

using GuestProgram = GuestBufferProgram;

// Packs two three-bit format codes into split fields: the low two bits of src go to bits 10-11 and
// its third to bit 13, those of dst to bits 8-9 and bit 12. In the tests below 1, 2 and 3 mean
// half, single and double for floats, while integer codes add 4 for signed. Formats(2, 6) sets bit
// 11 for the source and bits 9 and 12 for the destination.
uint64_t Formats(uint32_t src, uint32_t dst) {
    return At(10, src & 3) | At(13, (src >> 2) & 1) | At(8, dst & 3) | At(12, (dst >> 2) & 1);
}

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }
float Float(uint32_t bits) { return std::bit_cast<float>(bits); }

// Single-precision edge values: zeros, ones, a denormal, the largest finite, infinities, NaN.
const float kEdges[] = {0.0f, -0.0f, 1.0f, -2.5f, 3.0e-39f, -1.0e-40f, 3.0e38f,
                        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()};

// Bits equal, or both NaN (a NaN's payload is not part of the result).
::testing::AssertionResult SameFloat(uint32_t actual, float expected) {
    if (std::isnan(expected) && std::isnan(Float(actual))) return ::testing::AssertionSuccess();
    // Comparing bits keeps 0.0 and -0.0 apart, which == would treat as equal, so a lost sign of
    // zero fails the test.
    if (actual == Bits(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << Float(actual) << " (0x" << std::hex << actual
                                         << ") instead of " << expected << " (0x" << Bits(expected) << ")";
}

// Builds one program for all 100 operand pairs, runs it once and only then compares. The tests
// after it follow the same pattern: emit code and remember where each result goes, run, then walk
// the remembered slots.
TEST(FloatInstructionsExecution, SinglePrecisionAddMultiplyAndFusedMultiplyAdd) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    // Add, Mul and Fma are not results but positions in p.Words, which can be read once the
    // program has run.
    struct Slot {
        float A, B;
        uint32_t Add, Mul, Fma;
    };
    std::vector<Slot> slots;
    for (float a : kEdges) {
        for (float b : kEdges) slots.push_back({a, b, 0, 0, 0});
    }
    for (Slot& s : slots) {
        const uint32_t a = p.Input(Bits(s.A));
        const uint32_t b = p.Input(Bits(s.B));
        s.Add = p.Result();
        s.Mul = p.Result();
        s.Fma = p.Result();
        p.Op(p.LoadWord(2, a));
        p.Op(p.LoadWord(3, b));
        p.Op(Word(Id::FaddR, Rd(4) | Ra(2) | Rb(3)));
        p.Op(Word(Id::FmulR, Rd(5) | Ra(2) | Rb(3)));
        // Rc(2) reuses a as the addend, so this computes a * b + a; std::fma below gives the
        // expected value with a single rounding.
        p.Op(Word(Id::FfmaR, Rd(6) | Ra(2) | Rb(3) | Rc(2)));
        p.Op(p.StoreWord(4, s.Add));
        p.Op(p.StoreWord(5, s.Mul));
        p.Op(p.StoreWord(6, s.Fma));
    }
    // Nothing after a failed run would be meaningful, so the test stops here instead of reporting
    // every slot.
    ASSERT_TRUE(p.Run());
    for (const Slot& s : slots) {
        EXPECT_TRUE(SameFloat(p.Words[s.Add], s.A + s.B)) << s.A << " + " << s.B;
        EXPECT_TRUE(SameFloat(p.Words[s.Mul], s.A * s.B)) << s.A << " * " << s.B;
        EXPECT_TRUE(SameFloat(p.Words[s.Fma], std::fma(s.A, s.B, s.A))) << s.A << " * " << s.B << " + " << s.A;
    }
}


// Clamps to the range 0 to 1 and turns NaN into 0. In the test below a = b = infinity makes |a| +
// -b a NaN, which has to be stored as 0.
float Saturate(float v) { return std::isnan(v) ? 0.0f : std::fmin(std::fmax(v, 0.0f), 1.0f); }

// Tries the operand modifiers and the places a second operand can come from. In the FaddR word bit
// 46 takes the absolute value of a, bit 45 negates b and bit 50 saturates; in the FfmaR word bits
// 48 and 49 negate the product and the addend.
TEST(FloatInstructionsExecution, SinglePrecisionModifiersAndOperandForms) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    // The index equals the offset given to Cbuf below, so that field counts 32-bit words, not
    // bytes.
    p.ConstantWords[8] = Bits(-0.75f);
    struct Slot {
        float A, B;
        uint32_t AbsNegSat = 0, Imm = 0, Cbuf = 0, Imm32 = 0, Scaled = 0, FmaNegSat = 0;
    };
    std::vector<Slot> slots;
    const float values[] = {0.0f, -0.0f, 0.25f, -0.75f, 2.0f, 1.0e-40f, std::numeric_limits<float>::infinity()};
    for (float a : values) {
        for (float b : values) {
            Slot s{a, b};
            p.Load(2, Bits(a));
            p.Load(3, Bits(b));
            // |a| + -b, saturated.
            p.Op(Word(Id::FaddR, Rd(4) | Ra(2) | Rb(3) | Bit(46) | Bit(45) | Bit(50)));
            s.AbsNegSat = p.Store(4);
            // a + 1.5 (the immediate's top 20 bits), -a * -0.75 from the constant buffer.
            p.Op(Word(Id::FaddI, Rd(5) | Ra(2) | Imm20(Bits(1.5f) >> 12)));
            s.Imm = p.Store(5);
            p.Op(Word(Id::FmulC, Rd(6) | Ra(2) | Cbuf(GuestProgram::kDescriptorSlot, 8) | Bit(48)));
            s.Cbuf = p.Store(6);
            // 0.1f is 0x3DCCCCCD; a 20-bit immediate would drop its low 12 bits, so an exact 0.1f
            // needs the 32-bit form. 1.5f is 0x3FC00000 and loses nothing in the short one.
            p.Op(Word(Id::Fadd32i, Rd(7) | Ra(2) | Imm32(Bits(0.1f))));
            s.Imm32 = p.Store(7);
            // (a * 8) * b.
            p.Op(Word(Id::FmulR, Rd(8) | Ra(2) | Rb(3) | At(41, 4)));
            s.Scaled = p.Store(8);
            // a * -b + -a, saturated.
            p.Op(Word(Id::FfmaR, Rd(9) | Ra(2) | Rb(3) | Rc(2) | Bit(48) | Bit(49) | Bit(50)));
            s.FmaNegSat = p.Store(9);
            slots.push_back(s);
        }
    }
    ASSERT_TRUE(p.Run());
    for (const Slot& s : slots) {
        SCOPED_TRACE(::testing::Message() << s.A << ", " << s.B);
        EXPECT_TRUE(SameFloat(p.Words[s.AbsNegSat], Saturate(std::fabs(s.A) + -s.B)));
        EXPECT_TRUE(SameFloat(p.Words[s.Imm], s.A + 1.5f));
        // The negated operand and the negative constant cancel, signs of zero included: a = 2
        // gives 1.5 and a = -0.0 gives -0.0.
        EXPECT_TRUE(SameFloat(p.Words[s.Cbuf], s.A * 0.75f));
        EXPECT_TRUE(SameFloat(p.Words[s.Imm32], s.A + 0.1f));
        // The scale must apply before the multiplication. With a = 1e-40 and b = 0.25, multiplying
        // first would already round the tiny product, and scaling afterwards would enlarge that
        // error.
        EXPECT_TRUE(SameFloat(p.Words[s.Scaled], (s.A * 8.0f) * s.B));
        EXPECT_TRUE(SameFloat(p.Words[s.FmaNegSat], Saturate(std::fma(s.A, -s.B, -s.A))));
    }
}

uint64_t DoubleBits(double value) { return std::bit_cast<uint64_t>(value); }

// 1.0e-310 is a denormal double, and 1.0e300 times itself overflows to infinity.
const double kDoubleEdges[] = {0.0, -0.0, 1.5, -2.25, 1.0e-310, 1.0e300, std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};

::testing::AssertionResult SameDouble(const std::vector<uint32_t>& words, uint32_t low, double expected) {
    // The low word comes first in the buffer and the high word right after it, the order
    // StoreDouble writes them in.
    const uint64_t actual = words[low] | static_cast<uint64_t>(words[low + 1]) << 32;
    if (std::isnan(expected) && std::isnan(std::bit_cast<double>(actual))) return ::testing::AssertionSuccess();
    if (actual == DoubleBits(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << std::bit_cast<double>(actual) << " instead of "
                                         << expected;
}

// A double in the register pair `reg`, `reg + 1` (`reg` even).
void LoadDouble(GuestProgram& p, uint32_t reg, double value) {
    // The low half goes into the even register and the high half into the next one.
    p.Load(reg, static_cast<uint32_t>(DoubleBits(value)));
    p.Load(reg + 1, static_cast<uint32_t>(DoubleBits(value) >> 32));
}
// Returns only the position of the low word. SameDouble looks for the high word at the next
// position, so no other store may come between these two.
uint32_t StoreDouble(GuestProgram& p, uint32_t reg) {
    const uint32_t low = p.Store(reg);
    p.Store(reg + 1);
    return low;
}

// Each double takes two registers, which is why operands and destinations are numbered in steps of
// two; an odd step would overwrite half of a neighbour.
TEST(FloatInstructionsExecution, DoublePrecisionArithmeticAndMinimumMaximum) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    struct Slot {
        double A, B;
        uint32_t Add = 0, Mul = 0, Fma = 0, AbsNegAdd = 0, Min = 0, Max = 0, Imm = 0;
    };
    std::vector<Slot> slots;
    for (double a : kDoubleEdges) {
        for (double b : kDoubleEdges) {
            Slot s{a, b};
            LoadDouble(p, 2, a);
            LoadDouble(p, 4, b);
            p.Op(Word(Id::DaddR, Rd(6) | Ra(2) | Rb(4)));
            s.Add = StoreDouble(p, 6);
            p.Op(Word(Id::DmulR, Rd(8) | Ra(2) | Rb(4)));
            s.Mul = StoreDouble(p, 8);
            p.Op(Word(Id::DfmaR, Rd(10) | Ra(2) | Rb(4) | Rc(2)));
            s.Fma = StoreDouble(p, 10);
            // -|a| + |b|
            p.Op(Word(Id::DaddR, Rd(12) | Ra(2) | Rb(4) | Bit(46) | Bit(48) | Bit(49)));
            s.AbsNegAdd = StoreDouble(p, 12);
            // Predicate PT selects the minimum, its inverse the maximum.
            p.Op(Word(Id::DmnmxR, Rd(14) | Ra(2) | Rb(4) | At(39, 7)));
            s.Min = StoreDouble(p, 14);
            // Bit 42 inverts the predicate, so the same always-true predicate now selects the
            // maximum.
            p.Op(Word(Id::DmnmxR, Rd(16) | Ra(2) | Rb(4) | At(39, 7) | Bit(42)));
            s.Max = StoreDouble(p, 16);
            // a * 2.5: the immediate is the top 20 bits of the double.
            p.Op(Word(Id::DmulI, Rd(18) | Ra(2) | Imm20(static_cast<uint32_t>(DoubleBits(2.5) >> 44))));
            s.Imm = StoreDouble(p, 18);
            slots.push_back(s);
        }
    }
    ASSERT_TRUE(p.Run());
    for (const Slot& s : slots) {
        SCOPED_TRACE(::testing::Message() << s.A << ", " << s.B);
        EXPECT_TRUE(SameDouble(p.Words, s.Add, s.A + s.B));
        EXPECT_TRUE(SameDouble(p.Words, s.Mul, s.A * s.B));
        // Vulkan lets the host round the double product before the addition.
        EXPECT_TRUE(SameDouble(p.Words, s.Fma, std::fma(s.A, s.B, s.A)) ||
                    SameDouble(p.Words, s.Fma, s.A * s.B + s.A));
        // Bits 46 and 48 of the DaddR word make the first operand -|a|, bit 49 makes the second
        // |b|. With a = 1.5 and b = -2.25 the sum is 0.75.
        EXPECT_TRUE(SameDouble(p.Words, s.AbsNegAdd, -std::fabs(s.A) + std::fabs(s.B)));
        // 2.5 is 0x4004000000000000 as a double, so its top 20 bits, 0x40040, hold the value
        // without loss.
        EXPECT_TRUE(SameDouble(p.Words, s.Imm, s.A * 2.5));
        // Which operand a NaN or a pair of zeros gives is the host's choice.
        if (std::isnan(s.A) || std::isnan(s.B) || (s.A == 0 && s.B == 0)) continue;
        // A single zero still gets here: for 0.0 and -2.25 the minimum is -2.25 and the maximum
        // 0.0.
        EXPECT_TRUE(SameDouble(p.Words, s.Min, std::fmin(s.A, s.B)));
        EXPECT_TRUE(SameDouble(p.Words, s.Max, std::fmax(s.A, s.B)));
    }
}

// IEEE half-precision bits of small exactly representable values.
constexpr uint16_t kHalfOne = 0x3C00, kHalfTwo = 0x4000, kHalfOneAndHalf = 0x3E00, kHalfMinusThree = 0xC200,
                   kHalfQuarter = 0x3400, kHalfZero = 0x0000, kHalfInf = 0x7C00;

TEST(FloatInstructionsExecution, PackedHalfArithmeticAndComparisons) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    // The first lane lies in bits 0-15 and the second in bits 16-31. Value pairs in the comments
    // of this test are written in that order.
    auto pack = [](uint16_t low, uint16_t high) { return static_cast<uint32_t>(low) | static_cast<uint32_t>(high) << 16; };
    p.Load(2, pack(kHalfOneAndHalf, kHalfMinusThree));   // (1.5, -3)
    p.Load(3, pack(kHalfQuarter, kHalfTwo));             // (0.25, 2)
    p.Load(4, pack(kHalfOne, kHalfInf));                 // (1, inf)
    p.Load(5, pack(0x1234, 0xABCD));                     // an old destination value
    p.Op(Word(Id::Hadd2R, Rd(6) | Ra(2) | Rb(3)));
    const uint32_t add = p.Store(6);
    p.Op(Word(Id::Hmul2R, Rd(7) | Ra(2) | Rb(3)));
    const uint32_t mul = p.Store(7);
    // Lane by lane this is 1.5 * 0.25 + 1 = 1.375 and -3 * 2 + infinity = infinity.
    p.Op(Word(Id::Hfma2R, Rd(8) | Ra(2) | Rb(3) | Rc(4)));
    const uint32_t fma = p.Store(8);
    // |a| + |b| saturated: (1, 1).
    p.Op(Word(Id::Hadd2R, Rd(9) | Ra(2) | Rb(3) | Bit(44) | Bit(30) | Bit(32)));
    const uint32_t sat = p.Store(9);
    // The high half of the sum into the old destination's high half (MrgH1).
    p.Op(Word(Id::Hadd2R, Rd(5) | Ra(2) | Rb(3) | At(49, 3)));
    const uint32_t merged = p.Store(5);
    // H1H1 swizzle of a times the 32-bit immediate (2, 0.25).
    p.Op(Word(Id::Hmul232i, Rd(10) | Ra(2) | Imm32(pack(kHalfTwo, kHalfQuarter)) | At(53, 3)));
    const uint32_t imm = p.Store(10);
    // a < b lane by lane: (false, true) as 0/0xFFFF and as half 0/1.0.
    p.Op(Word(Id::Hset2R, Rd(11) | Ra(2) | Rb(3) | At(35, 1) | At(39, 7)));
    const uint32_t setMask = p.Store(11);
    p.Op(Word(Id::Hset2R, Rd(12) | Ra(2) | Rb(3) | At(35, 1) | At(39, 7) | Bit(49)));
    const uint32_t setValue = p.Store(12);
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(p.Words[add], pack(0x3F00, 0xBC00));                     // (1.75, -1)
    EXPECT_EQ(p.Words[mul], pack(0x3600, 0xC600));                     // (0.375, -6)
    EXPECT_EQ(p.Words[fma], pack(0x3D80, kHalfInf));                   // (1.375, inf)
    // Without saturation the lanes would hold 1.5 + 0.25 = 1.75 and 3 + 2 = 5; both clamp to 1.
    EXPECT_EQ(p.Words[sat], pack(kHalfOne, kHalfOne));
    // Register 5 is both the old value and the destination. Its low half 0x1234 survives, while
    // 0xABCD gives way to 0xBC00, the -1 from the high lane of the sum.
    EXPECT_EQ(p.Words[merged], pack(0x1234, 0xBC00));
    // The swizzle feeds -3 from the high half into both lanes, so the products are -3 * 2 and -3 *
    // 0.25.
    EXPECT_EQ(p.Words[imm], pack(0xC600, 0xBA00));                     // (-6, -0.75)
    // 1.5 < 0.25 is false and leaves the low half zero; -3 < 2 is true and fills the high half.
    EXPECT_EQ(p.Words[setMask], 0xFFFF0000u);
    EXPECT_EQ(p.Words[setValue], pack(kHalfZero, kHalfOne));
}

// The meaning of comparison `comp` (1-14) of a with b: the ordered forms are false, the unordered
// ones true, when either operand is a NaN.
bool Compare(int comp, float a, float b) {
    // Codes 7 and 8 ask only whether the operands can be ordered, so they are answered before any
    // value is compared. Their low three bits, 7 and 0, have no case in the second switch.
    const bool unordered = std::isnan(a) || std::isnan(b);
    switch (comp) {
        case 7: return !unordered;
        case 8: return unordered;
        default: break;
    }
    bool ordered = false;
    // The low three bits form a set of accepted outcomes: 1 less, 2 equal, 4 greater. Thus 3 is
    // less or equal and 5 is less or greater. With a NaN each of these comparisons is false in
    // C++, which is what the ordered forms need.
    switch (comp & 7) {
        case 1: ordered = a < b; break;
        case 2: ordered = a == b; break;
        case 3: ordered = a <= b; break;
        case 4: ordered = a > b; break;
        case 5: ordered = a < b || a > b; break;
        case 6: ordered = a >= b; break;
    }
    // Bit 3 adds unordered to the accepted outcomes. Code 13 is 8 + 5, so NaN against 1 holds,
    // while 1 against 1 does not.
    return (comp & 8) != 0 ? ordered || unordered : ordered;
}

// Runs all 14 comparison codes on 64 operand pairs, 896 cases in one program, and observes each
// through a mask, a float, a select and a predicate.
TEST(FloatInstructionsExecution, ComparisonsSelectsAndPredicates) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    const float values[] = {0.0f, -0.0f, 1.0f, -2.5f, 1.0e-40f, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    struct Slot {
        float A, B;
        int Comp;
        uint32_t Set = 0, Value = 0, Select = 0, Predicate = 0;
    };
    std::vector<Slot> slots;
    // Registers 20 and 21 are loaded once and serve every iteration as the constants 1.0 and 2.0,
    // so the code emitted in the loops must not write them.
    p.Load(20, Bits(1.0f));
    p.Load(21, Bits(2.0f));
    for (float a : values) {
        for (float b : values) {
            p.Load(2, Bits(a));
            p.Load(3, Bits(b));
            for (int comp = 1; comp <= 14; comp++) {
                Slot s{a, b, comp};
                // Register: -1 or 0 (no predicate combination).
                p.Op(Word(Id::FsetR, Rd(4) | Ra(2) | Rb(3) | At(48, comp) | At(39, 7) | At(45, 3)));
                s.Set = p.Store(4);
                // Register: 1.0 or 0.0.
                p.Op(Word(Id::FsetR, Rd(5) | Ra(2) | Rb(3) | At(48, comp) | At(39, 7) | At(45, 3) | Bit(52)));
                s.Value = p.Store(5);
                // a when b compared with zero holds, else 1.0.
                p.Op(Word(Id::FcmpR, Rd(6) | Ra(2) | Rb(20) | Rc(3) | At(48, comp)));
                s.Select = p.Store(6);
                // P1 = the comparison, P2 its inverse (each ANDed with PT); min(1, 2) when P1,
                // else max: the predicate as 1.0 or 2.0.
                p.Op(Word(Id::FsetpR, At(3, 1) | At(0, 2) | Ra(2) | Rb(3) | At(48, comp) | At(39, 7)));
                // A predicate cannot be stored to the buffer as a register can, so it steers this
                // minimum or maximum of 1.0 and 2.0 and the number is stored instead.
                p.Op(Word(Id::FmnmxR, Rd(7) | Ra(20) | Rb(21) | At(39, 1)));
                s.Predicate = p.Store(7);
                slots.push_back(s);
            }
        }
    }
    ASSERT_TRUE(p.Run());
    for (const Slot& s : slots) {
        SCOPED_TRACE(::testing::Message() << s.A << " comparison " << s.Comp << " " << s.B);
        const bool holds = Compare(s.Comp, s.A, s.B);
        EXPECT_EQ(p.Words[s.Set], holds ? 0xFFFFFFFFu : 0u);
        EXPECT_EQ(p.Words[s.Value], holds ? Bits(1.0f) : 0u);
        // Here b is the left operand and zero the right. With b = -2.5 and code 1 the result is a;
        // with b = 1.0 it is 1.0. As a may be NaN, SameFloat does the comparing.
        EXPECT_TRUE(SameFloat(p.Words[s.Select], Compare(s.Comp, s.B, 0.0f) ? s.A : 1.0f));
        EXPECT_EQ(p.Words[s.Predicate], Bits(holds ? 1.0f : 2.0f));
    }
}

TEST(FloatInstructionsExecution, FloatToFloatConversionsAndRounding) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    // 2.5, 1.5 and -0.5 are ties and show rounding to even. 0.49999997 must round to 0, whereas
    // adding 0.5 in single precision and taking the floor would give 1.
    const float values[] = {2.5f, -2.5f, 1.5f, -0.5f, 0.49999997f, 1.0e10f, -0.0f, 1.0e-40f,
                            std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    struct Slot {
        float A;
        uint32_t Round = 0, Floor = 0, Ceil = 0, Trunc = 0, ToDouble = 0, RoundTrip = 0;
    };
    std::vector<Slot> slots;
    for (float a : values) {
        Slot s{a};
        p.Load(2, Bits(a));
        // The mode is split over two fields: its low two bits go to bit 39 and up, and its third
        // bit, set for 4 to 7, goes to bit 42. The low bits choose nearest, floor, ceiling and
        // truncation in that order.
        for (uint32_t mode = 4; mode <= 7; mode++) {
            p.Op(Word(Id::F2fR, Rd(3) | Rb(2) | Formats(2, 2) | At(39, mode & 3) | At(42, 1)));
            const uint32_t word = p.Store(3);
            (mode == 4 ? s.Round : mode == 5 ? s.Floor : mode == 6 ? s.Ceil : s.Trunc) = word;
        }
        p.Op(Word(Id::F2fR, Rd(4) | Rb(2) | Formats(2, 3)));
        s.ToDouble = StoreDouble(p, 4);
        // Reads back the double that the previous conversion left in registers 4 and 5. Every
        // single fits a double exactly, so the trip must return the original value, denormals
        // included.
        p.Op(Word(Id::F2fR, Rd(6) | Rb(4) | Formats(3, 2)));
        s.RoundTrip = p.Store(6);
        slots.push_back(s);
    }
    // Halves: the high half of (1.0, -2.5) to single and double precision, single 1.5 to a half,
    // and double 0.25 to a half (the high half of the destination is zero).
    p.Load(8, 0xC1003C00u);
    // Bit 41 selects the high half of the source, 0xC100 or -2.5; if it were ignored, the 1.0 in
    // the low half would come out.
    p.Op(Word(Id::F2fR, Rd(9) | Rb(8) | Formats(1, 2) | Bit(41)));
    const uint32_t halfToSingle = p.Store(9);
    p.Op(Word(Id::F2fR, Rd(10) | Rb(8) | Formats(1, 3) | Bit(41)));
    const uint32_t halfToDouble = StoreDouble(p, 10);
    p.Load(12, Bits(1.5f));
    p.Op(Word(Id::F2fR, Rd(13) | Rb(12) | Formats(2, 1)));
    const uint32_t singleToHalf = p.Store(13);
    LoadDouble(p, 14, 0.25);
    p.Op(Word(Id::F2fR, Rd(16) | Rb(14) | Formats(3, 1)));
    const uint32_t doubleToHalf = p.Store(16);
    // Double 1e300 to single precision overflows to infinity.
    LoadDouble(p, 18, 1.0e300);
    p.Op(Word(Id::F2fR, Rd(17) | Rb(18) | Formats(3, 2)));
    const uint32_t overflow = p.Store(17);
    ASSERT_TRUE(p.Run());
    for (const Slot& s : slots) {
        SCOPED_TRACE(::testing::Message() << s.A);
        // nearbyint follows the host's rounding mode, by default nearest with ties to even: 2.5
        // gives 2, 1.5 gives 2 and -0.5 gives -0.0, whose sign is compared too.
        EXPECT_TRUE(SameFloat(p.Words[s.Round], std::nearbyint(s.A)));
        EXPECT_TRUE(SameFloat(p.Words[s.Floor], std::floor(s.A)));
        EXPECT_TRUE(SameFloat(p.Words[s.Ceil], std::ceil(s.A)));
        EXPECT_TRUE(SameFloat(p.Words[s.Trunc], std::trunc(s.A)));
        EXPECT_TRUE(SameDouble(p.Words, s.ToDouble, static_cast<double>(s.A)));
        EXPECT_TRUE(SameFloat(p.Words[s.RoundTrip], s.A));
    }
    EXPECT_EQ(p.Words[halfToSingle], Bits(-2.5f));
    EXPECT_TRUE(SameDouble(p.Words, halfToDouble, -2.5));
    // Comparing the full word also checks that the upper 16 bits are zero.
    EXPECT_EQ(p.Words[singleToHalf], 0x3E00u);
    EXPECT_EQ(p.Words[doubleToHalf], 0x3400u);
    EXPECT_EQ(p.Words[overflow], Bits(std::numeric_limits<float>::infinity()));
}

// Whether the device rounds double halves to even, asked with a module compiled from GLSL, in which
// the translator plays no part. Mesa's CPU driver on some processors rounds a double -3.5 to -3;
// there a guest program's double tie cannot be told from a translator fault.
bool DeviceRoundsDoubleTiesToEven() {
    Glslang glslang;
    std::string messages;
    const std::vector<uint8_t> module = glslang.Compile(R"(#version 450
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer Values { double v[]; };
void main() { v[0] = roundEven(v[0]); v[1] = roundEven(v[1]); }
)", ShaderStage::Compute, messages);
    // A module that does not compile, or does not run further down, fails the calling test as well
    // as returning false, so it is not mistaken for a device that rounds differently.
    if (module.empty()) {
        ADD_FAILURE() << messages;
        return false;
    }
    // The two ties need opposite directions: -3.5 goes away from zero to -4 and 2.5 goes toward
    // zero to 2. Truncating or rounding ties away from zero gets one of them wrong.
    const double in[2] = {-3.5, 2.5};
    std::map<int, std::vector<uint32_t>> buffers;
    // Two doubles take four 32-bit words.
    buffers[0].resize(4);
    std::memcpy(buffers[0].data(), in, sizeof in);
    std::string error;
    if (!VulkanCompute::Shared().RunBindings(module, 1, buffers, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    double out[2];
    // The shader writes its results over its inputs, so they are read from the same buffer.
    std::memcpy(out, buffers[0].data(), sizeof out);
    return out[0] == -4.0 && out[1] == 2.0;
}

TEST(FloatInstructionsExecution, ConversionsBetweenFloatsAndIntegers) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    struct Check {
        const char* What;
        uint32_t Word;
        uint32_t Expected;
    };
    std::vector<Check> checks;
    // Emits one conversion and records its expected word. Registers 2 and 3 are reused by each
    // call, which works because the result is stored before the next value is loaded.
    auto f2i = [&](const char* what, float value, uint32_t dstFmt, uint32_t round, uint32_t expected) {
        p.Load(2, Bits(value));
        p.Op(Word(Id::F2iR, Rd(3) | Rb(2) | Formats(2, dstFmt) | At(39, round)));
        checks.push_back({what, p.Store(3), expected});
    };
    // Integer destinations: 1 U16, 2 U32, 5 S16, 6 S32; rounding 0 nearest even, 1 floor, 2 ceiling, 3 truncation.
    f2i("1.9 to S32 trunc", 1.9f, 6, 3, 1);
    // Negative results fill the whole register with sign bits, so the expected values are written
    // as 32-bit integers even for the 16-bit destinations below.
    f2i("-1.9 to S32 trunc", -1.9f, 6, 3, static_cast<uint32_t>(-1));
    f2i("-1.9 to S32 floor", -1.9f, 6, 1, static_cast<uint32_t>(-2));
    f2i("2.5 to S32 round", 2.5f, 6, 0, 2);
    f2i("-0.0 to S32 ceil", -0.0f, 6, 2, 0);
    // The largest single below 2^31, namely 2^31 - 128, so it must pass through unclamped.
    f2i("2147483520 to S32", 2147483520.0f, 6, 3, 2147483520u);
    f2i("-1.5 to U32 trunc", -1.5f, 2, 3, 0);
    f2i("3e9 to U32", 3.0e9f, 2, 3, 3000000000u);
    // Values outside the destination's range are clamped, not wrapped: 40000 stops at 32767, and
    // wrapping would give -25536.
    f2i("40000 to S16", 40000.0f, 5, 3, 32767);
    f2i("-40000 to S16", -40000.0f, 5, 3, static_cast<uint32_t>(-32768));
    f2i("70000 to U16", 70000.0f, 1, 3, 65535);
    f2i("-3 to U16", -3.0f, 1, 3, 0);
    // Double sources.
    LoadDouble(p, 4, -3.5);
    p.Op(Word(Id::F2iR, Rd(6) | Rb(4) | Formats(3, 6)));
    // The conversion is emitted in either case; only storing and checking its result depend on the
    // device.
    if (DeviceRoundsDoubleTiesToEven()) {
        checks.push_back({"-3.5 (double) to S32 round", p.Store(6), static_cast<uint32_t>(-4)});
    } else {
        std::printf("note: this device does not round double ties to even; the double tie is not checked\n");
    }
    // No tie, since -4 is plainly the nearest integer to -3.625, so this covers rounding of
    // doubles on devices where the tie above is not checked.
    LoadDouble(p, 8, -3.625);
    p.Op(Word(Id::F2iR, Rd(10) | Rb(8) | Formats(3, 6)));
    checks.push_back({"-3.625 (double) to S32 round", p.Store(10), static_cast<uint32_t>(-4)});
    LoadDouble(p, 8, 2.75);
    p.Op(Word(Id::F2iR, Rd(10) | Rb(8) | Formats(3, 6) | At(39, 1)));
    checks.push_back({"2.75 (double) to S32 floor", p.Store(10), 2});
    // Registers 4 and 5 still hold -3.5, which is why the conversions in between use other
    // registers. Truncation gives -3 and the unsigned destination clamps it to 0.
    p.Op(Word(Id::F2iR, Rd(7) | Rb(4) | Formats(3, 2) | At(39, 3)));
    checks.push_back({"-3.5 (double) to U32", p.Store(7), 0});

    // The same scheme for integer sources, with a single-precision result. byteSelect names the
    // lowest byte of the part to convert, so 2 picks the upper half of a 16-bit source.
    auto i2f = [&](const char* what, uint32_t value, uint32_t srcFmt, uint32_t byteSelect, bool negate, float expected) {
        p.Load(2, value);
        p.Op(Word(Id::I2fR, Rd(3) | Rb(2) | Formats(srcFmt, 2) | At(41, byteSelect) | (negate ? Bit(45) : 0)));
        checks.push_back({what, p.Store(3), Bits(expected)});
    };
    // Integer sources: 0 U8, 1 U16, 2 U32, 4 S8, 5 S16, 6 S32.
    i2f("INT_MIN from S32", 0x80000000u, 6, 0, false, -2147483648.0f);
    // 4294967295 does not fit a single's 24-bit precision and rounds up to 2^32. The same bits
    // read as signed are exactly -1.
    i2f("all ones from U32", 0xFFFFFFFFu, 2, 0, false, 4294967296.0f);
    i2f("all ones from S32", 0xFFFFFFFFu, 6, 0, false, -1.0f);
    // Byte 3 of 0x80FF0000 is 0x80, which is -128 once sign-extended.
    i2f("top byte from S8", 0x80FF0000u, 4, 3, false, -128.0f);
    i2f("upper half from U16", 0xABCD1234u, 1, 2, false, 43981.0f);
    // Negated whole before the byte is taken: -(0x00000100) = 0xFFFFFF00, byte 1 is 0xFF.
    i2f("negated, byte 1 from S8", 0x100u, 4, 1, true, -1.0f);
    p.Load(2, 0x80000000u);
    p.Op(Word(Id::I2fR, Rd(8) | Rb(2) | Formats(6, 3)));
    // A double fills two words, so this result cannot go into checks and is compared separately at
    // the end.
    const uint32_t toDouble = StoreDouble(p, 8);
    p.Load(2, 3);
    p.Op(Word(Id::I2fR, Rd(10) | Rb(2) | Formats(6, 1)));
    checks.push_back({"3 to a half", p.Store(10), 0x4200u});

    // Integer to integer; flags adds modifier bits to the word: 50 saturates, 49 takes the
    // absolute value and 45 negates.
    auto i2i = [&](const char* what, uint32_t value, uint32_t srcFmt, uint32_t dstFmt, uint32_t byteSelect,
                   uint64_t flags, uint32_t expected) {
        p.Load(2, value);
        p.Op(Word(Id::I2iR, Rd(3) | Rb(2) | Formats(srcFmt, dstFmt) | At(41, byteSelect) | flags));
        checks.push_back({what, p.Store(3), expected});
    };
    i2i("300 S32 to U8 sat", 300, 6, 0, 0, Bit(50), 255);
    // An unsigned clamp: -5 is a large unsigned value.
    i2i("-5 S32 to U8 sat", static_cast<uint32_t>(-5), 6, 0, 0, Bit(50), 255);
    i2i("-300 S32 to S8 sat", static_cast<uint32_t>(-300), 6, 4, 0, Bit(50), static_cast<uint32_t>(-128));
    // Without saturation a narrow destination does not cut the value: 300 stays 300 rather than
    // becoming 44, its low byte.
    i2i("300 S32 to U8", 300, 6, 0, 0, 0, 300);
    // The upper half 0x8000 is negative as a signed 16-bit value, so its sign fills the top of the
    // result.
    i2i("high half S16 to S32", 0x80001234u, 5, 6, 2, 0, 0xFFFF8000u);
    // 0xF6 is -10 as a signed byte; the sign has to be extended before the absolute value is
    // taken, or 246 would come out.
    i2i("abs of byte 0 S8", 0x000000F6u, 4, 6, 0, Bit(49), 10);
    // The positive counterpart of the smallest 32-bit integer does not fit, so the negation wraps
    // back to the same bits.
    i2i("neg of INT_MIN", 0x80000000u, 6, 6, 0, Bit(45), 0x80000000u);
    ASSERT_TRUE(p.Run());
    for (const Check& c : checks) EXPECT_EQ(p.Words[c.Word], c.Expected) << c.What;
    EXPECT_TRUE(SameDouble(p.Words, toDouble, -2147483648.0));
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
