// Field widths: a word of all ones reads every field at its largest value (-1 for signed ones).
#include "InstRecordsTestSupport.h"

using namespace InstRecordsTestSupport;

namespace {
// With all 64 bits set, a field's value depends only on its width and signedness, not on its
// position.
constexpr uint64_t kOnes = ~uint64_t{0};
}

// Records are built directly, without Decode, since this word is not meant to match a particular
// form. An n-bit unsigned field must read 2^n - 1: TidB has 13 bits, so 0x1FFF. Positions are
// covered by the tests that set single fields.
TEST(InstRecordsWidth, AllOnesGivesEachFieldItsWidth) {
    const InstTex tex{kOnes};
    EXPECT_EQ(tex.Dest(), 0xFFu);
    // The cast compares the raw number, so the check needs no named member for 7.
    EXPECT_EQ(static_cast<int>(tex.Dim()), 7);
    EXPECT_EQ(tex.WMask(), 0xFu);
    EXPECT_EQ(tex.TidB(), 0x1FFFu);
    EXPECT_EQ(tex.LodMode(), 7u);
    EXPECT_EQ(tex.Pred(), 7u);

    EXPECT_EQ(InstIaddI{kOnes}.Imm20(), 0xFFFFFu);
    EXPECT_EQ(InstIaddI{kOnes}.AddMode(), 3u);
    EXPECT_EQ(InstFadd32i{kOnes}.Imm32(), 0xFFFFFFFFu);
    EXPECT_EQ(InstMovC{kOnes}.CbufOffset(), 0x3FFFu);
    EXPECT_EQ(InstMovC{kOnes}.CbufSlot(), 0x1Fu);
    EXPECT_EQ(InstHadd2I{kOnes}.BimmH0(), 0x3FFu);
    // Nine bits at 30-38 and bit 56 still make ten, as wide as BimmH0.
    EXPECT_EQ(InstHadd2I{kOnes}.BimmH1(), 0x3FFu);
    EXPECT_EQ(InstF2iR{kOnes}.IDstFmt(), IDstFmt::S64);
    EXPECT_EQ(InstI2fR{kOnes}.ISrcFmt(), 7u);
    EXPECT_EQ(InstF2fR{kOnes}.RoundMode(), 7u);
    EXPECT_EQ(InstVmad{kOnes}.BSelect(), 0xFu);
    EXPECT_EQ(InstVmad{kOnes}.ASelect(), 0xFu);
    EXPECT_EQ(InstVmad{kOnes}.Imm16(), 0xFFFFu);
    EXPECT_EQ(InstVsetp{kOnes}.VComp(), 7u);
    EXPECT_EQ(InstIscadd32i{kOnes}.Shift(), 0x1Fu);
    EXPECT_EQ(InstShfl{kOnes}.Imm13(), 0x1FFFu);
    // Six ones need not match a named query, so the expected value is made by a cast.
    EXPECT_EQ(InstTxq{kOnes}.Query(), static_cast<TexQuery>(0x3F));
    EXPECT_EQ(InstLop3I{kOnes}.TruthTable(), 0xFFu);
    EXPECT_EQ(InstIpa{kOnes}.Imm10(), 0x3FFu);
    EXPECT_EQ(InstSuatom{kOnes}.TidB(), 0x1FFFu);
    EXPECT_EQ(InstSuatom{kOnes}.AtomicOp(), 0xFu);
    // Atom's offset below has the same 20 bits but reads -1, because it is sign-extended.
    EXPECT_EQ(InstRed{kOnes}.Offset(), 0xFFFFFu);  // unsigned
    EXPECT_EQ(InstLdc{kOnes}.Offset(), -1);
    EXPECT_EQ(InstLdg{kOnes}.Offset(), -1);
    EXPECT_EQ(InstAtom{kOnes}.Offset(), -1);
    EXPECT_EQ(InstAtoms{kOnes}.Offset(), -1);
    EXPECT_EQ(InstAtom{kOnes}.Op(), static_cast<AtomOp>(15));
    EXPECT_TRUE(InstFaddR{kOnes}.Sat());

    // The opposite end: with no bit set, registers, flags and the guard read as zero, so no
    // accessor adds a constant or inverts its bit.
    const InstFaddR zero{0};
    EXPECT_EQ(zero.Dest(), 0u);
    EXPECT_FALSE(zero.Sat());
    EXPECT_EQ(zero.Pred(), 0u);
}
