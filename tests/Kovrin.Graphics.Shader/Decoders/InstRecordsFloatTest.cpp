// Floating-point records: plain, immediate, constant-buffer and 32-bit immediate forms.
#include "InstRecordsTestSupport.h"

using namespace InstRecordsTestSupport;

// Bits 45 to 50 are set and cleared as 1, 0, 1, 0, 1, 1, and the flag checks run in that order
// from NegB to Sat. A flag read one bit off would mostly hit the opposite value.
TEST(InstRecordsFloat, FaddRModifiersAndGuard) {
    // Bits 28-38 are not FaddR fields: they must not leak into any field.
    const uint64_t word = Top(0b0101110001011'1) | At(0, 3) | At(8, 0x11) | At(16, 2) | At(19, 1) | At(20, 0x2A) |
                          At(28, 0x7FF) | At(45, 1) | At(47, 1) | At(49, 1);
    const auto r = Decode<InstFaddR>(word, InstEmitterId::FaddR);
    EXPECT_EQ(r.Dest(), 3u);
    EXPECT_EQ(r.SrcA(), 0x11u);
    EXPECT_EQ(r.Pred(), 2u);
    EXPECT_TRUE(r.PredInv());
    EXPECT_EQ(r.SrcB(), 0x2Au);
    EXPECT_TRUE(r.NegB());
    EXPECT_FALSE(r.AbsA());
    EXPECT_TRUE(r.WriteCC());
    EXPECT_FALSE(r.NegA());
    EXPECT_TRUE(r.AbsB());
    EXPECT_TRUE(r.Sat());  // bit 50 is also the lowest index bit: still FaddR
}

// The immediate has 19 bits at 20-38 and takes its top bit from bit 56: 0x12345 + 0x80000 =
// 0x92345.
TEST(InstRecordsFloat, FfmaIImmediateTakesBit56AsBit19) {
    // SrcC is 0x80, so bit 46 is set while WriteCC at bit 47 is clear; the pair fixes the upper
    // edge of the register field. Sat comes from the last digit of Top, bit 50.
    const uint64_t word = Top(0b0011001'1'1'00001) | At(0, 0xFF) | At(8, 4) | At(16, 7) | At(20, 0x12345) |
                          At(39, 0x80) | At(48, 1);
    const auto r = Decode<InstFfmaI>(word, InstEmitterId::FfmaI);
    EXPECT_EQ(r.Dest(), 0xFFu);
    EXPECT_EQ(r.SrcA(), 4u);
    EXPECT_EQ(r.Pred(), 7u);
    EXPECT_FALSE(r.PredInv());
    EXPECT_EQ(r.Imm20(), 0x92345u);  // not sign-extended by the record
    EXPECT_EQ(r.SrcC(), 0x80u);
    EXPECT_FALSE(r.WriteCC());
    EXPECT_TRUE(r.NegA());
    EXPECT_FALSE(r.NegC());
    EXPECT_TRUE(r.Sat());
}

// A 32-bit immediate fills bits 20-51, which covers the places where FaddR keeps its modifiers, so
// this form has its flags above bit 51.
TEST(InstRecordsFloat, Fadd32iImmediateAndHighFlags) {
    const uint64_t word = Top(0b000010'00000000) | At(0, 9) | At(8, 10) | At(20, 0xBF800000) | At(53, 1) |
                          At(55, 1) | At(56, 1);
    const auto r = Decode<InstFadd32i>(word, InstEmitterId::Fadd32i);
    EXPECT_EQ(r.Dest(), 9u);
    EXPECT_EQ(r.SrcA(), 10u);
    // 0xBF800000 is the bit pattern of -1.0f. The record returns the raw bits and leaves the
    // conversion to float to its user.
    EXPECT_EQ(r.Imm32(), 0xBF800000u);
    EXPECT_FALSE(r.WriteCC());
    EXPECT_TRUE(r.NegB());
    EXPECT_FALSE(r.AbsA());
    EXPECT_TRUE(r.NegA());
    EXPECT_FALSE(r.AbsB());
}

TEST(InstRecordsFloat, FsetpCConstantBufferAndComparison) {
    // Adjacent fields get clearly different values: the 14-bit offset is all ones right below slot
    // 17 at bits 34-38. The comparison takes bits 48-51, so 13 (1101) also sets bits 50 and 51,
    // which Top leaves at zero.
    const uint64_t word = Top(0b010010111011'00) | At(0, 5) | At(3, 2) | At(6, 1) | At(8, 0x21) | At(20, 0x3FFF) |
                          At(34, 17) | At(39, 6) | At(42, 1) | At(44, 1) | At(45, 2) | At(48, 13);
    const auto r = Decode<InstFsetpC>(word, InstEmitterId::FsetpC);
    // The two destination predicates are 3 bits each, DestPredInv at bits 0-2 and DestPred at 3-5,
    // so the low six bits read 5 + 2 * 8.
    EXPECT_EQ(r.DestPredInv(), 5u);
    EXPECT_EQ(r.DestPred(), 2u);
    EXPECT_TRUE(r.NegB());
    EXPECT_FALSE(r.AbsA());
    EXPECT_EQ(r.SrcA(), 0x21u);
    EXPECT_EQ(r.CbufOffset(), 0x3FFFu);
    EXPECT_EQ(r.CbufSlot(), 17u);
    EXPECT_EQ(r.SrcPred(), 6u);
    EXPECT_TRUE(r.SrcPredInv());
    EXPECT_FALSE(r.NegA());
    EXPECT_TRUE(r.AbsB());
    EXPECT_EQ(r.LogicalOp(), 2u);
    EXPECT_FALSE(r.WriteCC());
    EXPECT_EQ(r.FComp(), FComp::Neu);
}

TEST(InstRecordsFloat, HalfPrecisionSplitImmediateAndMovedFields) {
    // The two halves of the immediate are 10 bits each, but the second has only nine bits at
    // 30-38. Bit 56 supplies the rest: 0x1AB + 0x200 = 0x3AB.
    const uint64_t hadd2 = Top(0b0111101'1'0'00000) | At(0, 1) | At(8, 2) | At(20, 0x155) | At(30, 0x1AB) |
                           At(43, 1) | At(47, 3) | At(49, 2) | At(52, 1);
    const auto h = Decode<InstHadd2I>(hadd2, InstEmitterId::Hadd2I);
    EXPECT_EQ(h.BimmH0(), 0x155u);
    EXPECT_EQ(h.BimmH1(), 0x3ABu);  // bits 30-38 with bit 56 as bit 9
    EXPECT_TRUE(h.NegA());
    EXPECT_FALSE(h.AbsA());
    EXPECT_EQ(h.ASwizzle(), HalfSwizzle::H1H1);
    EXPECT_EQ(h.OFmt(), OFmt::MrgH0);
    EXPECT_TRUE(h.Sat());

    // The same fields sit elsewhere in other forms of one instruction.
    const auto r = Decode<InstHset2R>(Top(0b0101110100011'0) | At(35, 12) | At(49, 1), InstEmitterId::Hset2R);
    EXPECT_EQ(r.FComp(), FComp::Gtu);
    EXPECT_TRUE(r.Bval());
    // The register form compares at bits 35-38 with Bval at 49. Here the comparison itself starts
    // at bit 49 and Bval moves to 53, so one shared accessor could not serve both forms.
    const auto i = Decode<InstHset2I>(Top(0b0111110'0'0'00000) | At(49, 12) | At(53, 1), InstEmitterId::Hset2I);
    EXPECT_EQ(i.FComp(), FComp::Gtu);
    EXPECT_TRUE(i.Bval());
    // The swizzle is at bits 53-54 here, against 47-48 in Hadd2I, because the 32-bit immediate
    // takes the lower place.
    const auto a = Decode<InstHadd232i>(Top(0b0010110'0000000) | At(53, 2), InstEmitterId::Hadd232i);
    EXPECT_EQ(a.ASwizzle(), HalfSwizzle::H0H0);
}

TEST(InstRecordsFloat, ConversionsWithSplitFormats) {
    // IDstFmt: bits 8-9 as 0-1 and bit 12 as bit 2; S32 is 6.
    const uint64_t f2i = Top(0b0101110010110'0) | At(0, 4) | At(8, 0b10) | At(10, 3) | At(12, 1) | At(20, 0x33) |
                         At(39, 2) | At(41, 1) | At(45, 1);
    const auto r = Decode<InstF2iR>(f2i, InstEmitterId::F2iR);
    EXPECT_EQ(r.Dest(), 4u);
    EXPECT_EQ(r.IDstFmt(), IDstFmt::S32);
    EXPECT_EQ(r.SrcFmt(), DstFmt::F64);
    EXPECT_EQ(r.SrcB(), 0x33u);
    EXPECT_EQ(r.IRoundMode(), 2u);
    EXPECT_TRUE(r.Sh());
    EXPECT_TRUE(r.NegB());
    EXPECT_FALSE(r.AbsB());
    // A value without a member reaches the emitter unchanged.
    EXPECT_EQ(static_cast<int>(InstF2iR{Top(0b0101110010110'0) | At(12, 1)}.IDstFmt()), 4);
    // These records are built directly from a word, without the table check in Decode, because
    // only the field extraction matters here.
    EXPECT_EQ(static_cast<int>(InstF2iR{Top(0b0101110010110'0)}.IDstFmt()), 0);

    // RoundMode: bits 39-40 as 0-1 and bit 42 as bit 2, skipping Sh at bit 41.
    const auto f2f = Decode<InstF2fR>(Top(0b0101110010101'1) | At(8, 1) | At(10, 2) | At(39, 1) | At(42, 1),
                                      InstEmitterId::F2fR);
    EXPECT_EQ(f2f.DstFmt(), DstFmt::F16);
    EXPECT_EQ(f2f.SrcFmt(), DstFmt::F32);
    EXPECT_EQ(f2f.RoundMode(), 5u);
    EXPECT_FALSE(f2f.Sh());
    EXPECT_TRUE(f2f.Sat());
    // Only bit 41 is set. If it were taken as the third rounding bit, the mode would read 4
    // instead of 0.
    const auto f2fSh = InstF2fR{Top(0b0101110010101'0) | At(41, 1)};
    EXPECT_EQ(f2fSh.RoundMode(), 0u);
    EXPECT_TRUE(f2fSh.Sh());
}

TEST(InstRecordsFloat, MultifunctionAndScale) {
    // The last digit of Top is bit 50, which Sat reads, so the word still decodes as Mufu with
    // that bit set.
    const auto m = Decode<InstMufu>(Top(0b0101000010000'1) | At(0, 1) | At(8, 2) | At(20, 5) | At(46, 1),
                                    InstEmitterId::Mufu);
    EXPECT_EQ(m.MufuOp(), MufuOp::Rsq);
    EXPECT_TRUE(m.AbsA());
    EXPECT_FALSE(m.NegA());
    EXPECT_TRUE(m.Sat());
    // Scale is a 3-bit field at bits 41-43, and its value 6 stands for M2.
    const auto f = Decode<InstFmulR>(Top(0b0101110001101'0) | At(41, 6) | At(48, 1), InstEmitterId::FmulR);
    EXPECT_EQ(f.Scale(), MultiplyScale::M2);
    EXPECT_TRUE(f.NegA());
    EXPECT_FALSE(f.WriteCC());
}
