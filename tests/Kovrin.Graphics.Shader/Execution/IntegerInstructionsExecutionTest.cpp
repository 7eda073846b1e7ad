// Guest compute programs of integer, bit-field, shift, logic and video instructions, translated
// whole, checked by spirv-val and run on the CPU Vulkan driver: each program loads its operands
// from a guest buffer, applies the instructions and stores the results, and the buffer must come
// back holding what the instructions mean, computed here in C++.

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <map>

#include "tests/Kovrin.Graphics.Shader/Execution/GuestBufferProgram.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using Id = InstEmitterId;

// A guest program whose every stored word records what it must hold.
class IntegerProgram : public GuestBufferProgram {
public:
    // Stores register `reg` into a new result word and records what it must hold.
    void Store(uint32_t reg, uint32_t expected, std::string what) {
        Expected[GuestBufferProgram::Store(reg)] = {expected, std::move(what)};
    }

    // Translates, validates, runs and compares every stored word with its expected value.
    void RunAndCheck() {
        ASSERT_TRUE(Run());
        for (const auto& [index, expected] : Expected) {
            EXPECT_EQ(Words[index], expected.first)
                << expected.second << std::hex << " (0x" << Words[index] << " instead of 0x" << expected.first << ")";
        }
    }

private:
    std::map<size_t, std::pair<uint32_t, std::string>> Expected;
};

const uint32_t kEdges[] = {0u, 1u, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0x0001FFFFu, 0xFFFF8000u, 0x12345678u};

// Loads every pair (a, b) of edge values into R2 and R3 in turn, each followed by what `pair`
// adds for it.
template <typename Pair>
void EachEdgePair(IntegerProgram& p, Pair pair) {
    for (uint32_t a : kEdges) {
        for (uint32_t b : kEdges) {
            p.Load(2, a);
            p.Load(3, b);
            pair(a, b);
        }
    }
}

std::string Hex(uint32_t a, uint32_t b) {
    char text[40];
    std::snprintf(text, sizeof text, "0x%x, 0x%x", a, b);
    return text;
}

TEST(IntegerInstructionsExecution, AdditionsCarriesAndMultiplies) {
    FW_REQUIRE_VULKAN();
    IntegerProgram p;
    EachEdgePair(p, [&](uint32_t a, uint32_t b) {
        // A 64-bit add of (a, b) + (b, a): IADD.CC carries into IADD.X.
        p.Op(Word(Id::IaddR, Rd(4) | Ra(2) | Rb(3) | Bit(47)));
        p.Op(Word(Id::IaddR, Rd(5) | Ra(3) | Rb(2) | Bit(43)));
        const uint64_t sum = ((uint64_t(b) << 32) | a) + ((uint64_t(a) << 32) | b);
        p.Store(4, uint32_t(sum), "add low " + Hex(a, b));
        p.Store(5, uint32_t(sum >> 32), "add high " + Hex(a, b));
        // a - b.
        p.Op(Word(Id::IaddR, Rd(6) | Ra(2) | Rb(3) | At(48, 1)));
        p.Store(6, a - b, "sub " + Hex(a, b));
        // High words of the signed, unsigned and signed-by-unsigned products.
        p.Op(Word(Id::ImulR, Rd(7) | Ra(2) | Rb(3) | Bit(39) | Bit(40) | Bit(41)));
        p.Store(7, uint32_t(uint64_t(int64_t(int32_t(a)) * int64_t(int32_t(b))) >> 32), "mul.hi s " + Hex(a, b));
        p.Op(Word(Id::ImulR, Rd(8) | Ra(2) | Rb(3) | Bit(39)));
        p.Store(8, uint32_t((uint64_t(a) * b) >> 32), "mul.hi u " + Hex(a, b));
        p.Op(Word(Id::ImulR, Rd(9) | Ra(2) | Rb(3) | Bit(39) | Bit(40)));
        const __int128 mixed = __int128(int32_t(a)) * __int128(uint64_t(b));
        p.Store(9, uint32_t(uint64_t(mixed >> 32)), "mul.hi s*u " + Hex(a, b));
        // a * b + a, low word.
        p.Op(Word(Id::ImadR, Rd(10) | Ra(2) | Rb(3) | Rc(2)));
        p.Store(10, a * b + a, "mad " + Hex(a, b));
        // (a << 3) + b and the high word of (b:a) << 5 plus b.
        p.Op(Word(Id::IscaddR, Rd(11) | Ra(2) | Rb(3) | At(39, 3)));
        p.Store(11, (a << 3) + b, "iscadd " + Hex(a, b));
        p.Op(Word(Id::LeaHiR, Rd(12) | Ra(2) | Rb(3) | Rc(3) | At(28, 5)));
        p.Store(12, uint32_t((((uint64_t(b) << 32) | a) << 5) >> 32) + b, "lea.hi " + Hex(a, b));
    });
    p.RunAndCheck();
}

TEST(IntegerInstructionsExecution, XmadHalvesBuildA32BitMultiply) {
    FW_REQUIRE_VULKAN();
    IntegerProgram p;
    EachEdgePair(p, [&](uint32_t a, uint32_t b) {
        // The guest's 32-bit multiply: XMAD t = a.lo * b.lo; XMAD.MRG u = a.lo * b.hi;
        // XMAD.PSL.CBCC d = a.hi * u.hi << 16 + t (+ u << 16).
        p.Op(Word(Id::XmadR, Rd(4) | Ra(2) | Rb(3) | Rc(255)));
        p.Op(Word(Id::XmadR, Rd(5) | Ra(2) | Rb(3) | Rc(255) | Bit(35) | Bit(37)));
        p.Op(Word(Id::XmadR, Rd(6) | Ra(2) | Rb(5) | Rc(4) | Bit(53) | Bit(35) | Bit(36) | At(50, 4)));
        p.Store(6, a * b, "xmad multiply " + Hex(a, b));
        // Signed halves: a.hi (signed) * b.lo (signed) + the high half of a.
        p.Op(Word(Id::XmadR, Rd(7) | Ra(2) | Rb(3) | Rc(2) | Bit(53) | Bit(48) | Bit(49) | At(50, 2)));
        p.Store(7, uint32_t(int32_t(int16_t(a >> 16)) * int32_t(int16_t(b))) + (a >> 16), "xmad signed chi " + Hex(a, b));
    });
    p.RunAndCheck();
}

TEST(IntegerInstructionsExecution, EveryLop3TruthTable) {
    FW_REQUIRE_VULKAN();
    IntegerProgram p;
    // With first 0xF0, second 0xCC and third 0xAA in every byte the result is the table itself.
    p.Load(2, 0xF0F0F0F0u);
    p.Load(3, 0xCCCCCCCCu);
    p.Load(4, 0xAAAAAAAAu);
    for (uint32_t table = 0; table < 256; table++) {
        p.Op(Word(Id::Lop3R, Rd(5) | Ra(2) | Rb(3) | Rc(4) | At(28, table) | At(48, 7)));
        p.Store(5, table * 0x01010101u, "lop3 table " + std::to_string(table));
    }
    p.RunAndCheck();
}

uint32_t Shl(uint32_t a, uint32_t n) { return n < 32 ? a << n : 0; }
uint32_t Shr(uint32_t a, uint32_t n) { return n < 32 ? a >> n : 0; }
uint32_t Sar(uint32_t a, uint32_t n) { return uint32_t(int32_t(a) >> (n < 32 ? n : 31)); }

TEST(IntegerInstructionsExecution, ShiftsAtAndBeyondTheWidth) {
    FW_REQUIRE_VULKAN();
    IntegerProgram p;
    const uint32_t amounts[] = {0, 1, 16, 31, 32, 33, 40, 63, 64, 0xFFFFFFFFu};
    const uint32_t values[] = {0x80000001u, 0x7FFFFFFFu, 0x12345678u};
    for (uint32_t a : values) {
        for (uint32_t n : amounts) {
            p.Load(2, a);
            p.Load(3, n);
            p.Load(4, ~a);
            p.Op(Word(Id::ShlR, Rd(5) | Ra(2) | Rb(3)));
            p.Store(5, Shl(a, n), "shl " + Hex(a, n));
            p.Op(Word(Id::ShlR, Rd(6) | Ra(2) | Rb(3) | Bit(39)));
            p.Store(6, a << (n & 31), "shl.w " + Hex(a, n));
            p.Op(Word(Id::ShrR, Rd(7) | Ra(2) | Rb(3)));
            p.Store(7, Shr(a, n), "shr.u32 " + Hex(a, n));
            p.Op(Word(Id::ShrR, Rd(8) | Ra(2) | Rb(3) | Bit(48)));
            p.Store(8, Sar(a, n), "shr.s32 " + Hex(a, n));
            // 64-bit funnel shifts of (~a : a): left keeps the high word, right the low word.
            const uint64_t pair = (uint64_t(~a) << 32) | a;
            p.Op(Word(Id::ShfLR, Rd(9) | Ra(2) | Rb(3) | Rc(4) | At(37, 2)));
            p.Store(9, n < 64 ? uint32_t((pair << n) >> 32) : 0, "shf.l.u64 " + Hex(a, n));
            p.Op(Word(Id::ShfRR, Rd(10) | Ra(2) | Rb(3) | Rc(4) | At(37, 3)));
            p.Store(10, n < 64 ? uint32_t(uint64_t(int64_t(pair) >> n)) : 0, "shf.r.s64 " + Hex(a, n));
            p.Op(Word(Id::ShfRR, Rd(11) | Ra(2) | Rb(3) | Rc(4) | Bit(50)));
            p.Store(11, uint32_t(pair >> (n & 31)), "shf.r.w32 " + Hex(a, n));
        }
    }
    p.RunAndCheck();
}

TEST(IntegerInstructionsExecution, BitFieldsCountsAndComparisons) {
    FW_REQUIRE_VULKAN();
    IntegerProgram p;
    for (uint32_t a : kEdges) {
        p.Load(2, a);
        // 8 bits from bit 4, unsigned and signed; the low 16 bits of a into bits 16-31 of ~a.
        p.Op(Word(Id::BfeI, Rd(3) | Ra(2) | Imm20(0x0804)));
        p.Store(3, (a >> 4) & 0xFF, "bfe.u32 " + Hex(a, 0));
        p.Op(Word(Id::BfeI, Rd(4) | Ra(2) | Imm20(0x0804) | Bit(48)));
        p.Store(4, uint32_t(int32_t(a << 20) >> 24), "bfe.s32 " + Hex(a, 0));
        p.Op(Word(Id::LopR, Rd(5) | Ra(2) | Rb(2) | At(41, 3) | Bit(40) | At(48, 7)));
        p.Op(Word(Id::BfiI, Rd(6) | Ra(2) | Imm20(0x1010) | Rc(5)));
        p.Store(6, (a << 16) | (~a & 0xFFFF), "bfi " + Hex(a, 0));
        p.Op(Word(Id::FloR, Rd(7) | Rb(2)));
        p.Store(7, a == 0 ? 0xFFFFFFFFu : 31 - std::countl_zero(a), "flo.u32 " + Hex(a, 0));
        p.Op(Word(Id::FloR, Rd(8) | Rb(2) | Bit(41)));
        p.Store(8, a == 0 ? 0xFFFFFFFFu : uint32_t(std::countl_zero(a)), "flo.sh " + Hex(a, 0));
        p.Op(Word(Id::PopcR, Rd(9) | Rb(2) | Bit(40)));
        p.Store(9, 32 - std::popcount(a), "popc ~a " + Hex(a, 0));
        for (uint32_t b : kEdges) {
            p.Load(10, b);
            // Signed less-than into P0 (and its inverse into P1), then SEL and ICMP.
            p.Op(Word(Id::IsetpR, At(3, 0) | At(0, 1) | Ra(2) | Rb(10) | At(49, 1) | Bit(48) | At(39, 7)));
            p.Op(Word(Id::SelR, Rd(11) | Ra(2) | Rb(10) | At(39, 0)));
            p.Store(11, int32_t(a) < int32_t(b) ? a : b, "isetp.lt + sel " + Hex(a, b));
            p.Op(Word(Id::IsetR, Rd(12) | Ra(2) | Rb(10) | At(49, 6) | At(39, 7)));
            p.Store(12, a >= b ? 0xFFFFFFFFu : 0u, "iset.ge.u32 " + Hex(a, b));
            p.Op(Word(Id::IcmpR, Rd(13) | Ra(2) | Rb(10) | Rc(10) | At(49, 1) | Bit(48)));
            p.Store(13, int32_t(b) < 0 ? a : b, "icmp.lt " + Hex(a, b));
            p.Op(Word(Id::ImnmxR, Rd(14) | Ra(2) | Rb(10) | At(39, 7) | Bit(42)));
            p.Store(14, a > b ? a : b, "imnmx.u32 max " + Hex(a, b));
        }
    }
    p.RunAndCheck();
}

TEST(IntegerInstructionsExecution, VideoMultiplyAddAndMinimum) {
    FW_REQUIRE_VULKAN();
    IntegerProgram p;
    EachEdgePair(p, [&](uint32_t a, uint32_t b) {
        // Byte 1 of a times half 0 of b (unsigned) plus a.
        p.Op(Word(Id::Vmad, Rd(4) | Ra(2) | Rb(3) | Rc(2) | At(36, 1) | At(28, 4) | Bit(50)));
        p.Store(4, ((a >> 8) & 0xFF) * (b & 0xFFFF) + a, "vmad " + Hex(a, b));
        // Unsigned whole-register product plus 1, saturated to 32 bits: a 64-bit value with its
        // top bit set counts as negative and saturates to 0.
        p.Op(Word(Id::Vmad, Rd(5) | Ra(2) | Rb(3) | Rc(255) | At(36, 6) | At(28, 6) | Bit(50) | At(53, 3) | Bit(55)));
        const uint64_t product = uint64_t(a) * b + 1;
        const uint32_t saturated = (product >> 63) != 0 ? 0u : product > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(product);
        p.Store(5, saturated, "vmad.sat " + Hex(a, b));
        // Signed half 1 of a against signed half 1 of b, minimum, into the low half of b.
        p.Op(Word(Id::Vmnmx, Rd(6) | Ra(2) | Rb(3) | Rc(3) | At(36, 5) | Bit(48) | At(28, 5) | Bit(49) | Bit(50) | At(51, 1)));
        const int32_t ha = int16_t(a >> 16), hb = int16_t(b >> 16);
        p.Store(6, (b & 0xFFFF0000u) | (uint32_t(ha < hb ? ha : hb) & 0xFFFF), "vmnmx " + Hex(a, b));
    });
    p.RunAndCheck();
}

TEST(IntegerInstructionsExecution, PredicatesFlagsAndTheirRegisterForms) {
    FW_REQUIRE_VULKAN();
    IntegerProgram p;
    EachEdgePair(p, [&](uint32_t a, uint32_t b) {
        // P0-P6 from bits 8-14 of a, then back into byte 2 of b.
        p.Op(Word(Id::R2pI, Ra(2) | Imm20(0x7F) | At(41, 1)));
        p.Op(Word(Id::P2rI, Rd(4) | Ra(3) | Imm20(0xFF) | At(41, 2)));
        p.Store(4, (b & 0xFF00FFFFu) | (((a >> 8) & 0x7F) << 16), "r2p/p2r " + Hex(a, b));
        // P2 = P0 xor P1, P3 its inverse; PSET with BVal writes (P2 and PT) and P0 as 1.0 or 0.
        p.Op(Word(Id::Psetp, At(3, 2) | At(0, 3) | At(12, 0) | At(29, 1) | At(24, 2) | At(39, 7)));
        p.Op(Word(Id::Pset, Rd(5) | At(12, 2) | At(29, 7) | At(24, 0) | At(39, 0) | At(45, 0) | Bit(44)));
        const bool p0 = (a >> 8) & 1, p1 = (a >> 9) & 1;
        p.Store(5, (p0 != p1) && p0 ? 0x3F800000u : 0u, "psetp/pset " + Hex(a, b));
        // The flags of a + b: C through CSET, and Z, N, C through P2R.CC.
        p.Op(Word(Id::IaddR, Rd(RZ) | Ra(2) | Rb(3) | Bit(47)));
        p.Op(Word(Id::Cset, Rd(6) | At(8, 22) | At(39, 7)));
        p.Store(6, uint64_t(a) + b > 0xFFFFFFFFull ? 0xFFFFFFFFu : 0u, "cset carry " + Hex(a, b));
        p.Op(Word(Id::P2rI, Rd(7) | Ra(RZ) | Imm20(0x7) | Bit(40)));
        const uint32_t sum = a + b;
        const uint32_t flags = (sum == 0 ? 1u : 0u) | (int32_t(sum) < 0 ? 2u : 0u) |
                               (uint64_t(a) + b > 0xFFFFFFFFull ? 4u : 0u);
        p.Store(7, flags, "p2r flags " + Hex(a, b));
    });
    p.RunAndCheck();
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
