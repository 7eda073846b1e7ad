// Integer, logic, shift and video records.
#include "InstRecordsTestSupport.h"

using namespace InstRecordsTestSupport;

// The record returns the plain 20-bit number, so each user must choose how to widen it.
TEST(InstRecordsInteger, IaddIImm20IsUnsignedUntilTheEmitterExtendsIt) {
    // Bit 56 set, bits 20-38 clear: 0x80000, which an integer emitter reads as -524288.
    const uint64_t word = Top(0b0011100'1'00010'0) | At(0, 2) | At(8, 3) | At(43, 1) | At(48, 2);
    const auto r = Decode<InstIaddI>(word, InstEmitterId::IaddI);
    EXPECT_EQ(r.Imm20(), 0x80000u);
    // The shift left by 12 moves bit 19 into the sign bit, and the arithmetic shift back copies it
    // down: 0x80000 becomes 0x80000000, then -524288.
    EXPECT_EQ(SignExtend20(r.Imm20()), -524288);
    EXPECT_TRUE(r.X());
    EXPECT_FALSE(r.WriteCC());
    EXPECT_EQ(r.AddMode(), 2u);
    const auto all = InstIaddI{Top(0b0011100'1'00010'0) | At(20, 0x7FFFF)};
    EXPECT_EQ(all.Imm20(), 0xFFFFFu);
    EXPECT_EQ(SignExtend20(all.Imm20()), -1);
    // With bit 56 clear the same 19 low bits give the largest positive value, 524287. The word has
    // no opcode, which a record built directly does not mind.
    EXPECT_EQ(SignExtend20(InstIaddI{At(20, 0x7FFFF)}.Imm20()), 0x7FFFF);
}

TEST(InstRecordsInteger, Iadd3PartsAndNegations) {
    // The three part selectors are 2 bits each, at 31-32, 33-34 and 35-36, in the order C, B, A.
    // They get 1, 2 and 3 so that a swap is caught. The negations follow the same order at bits
    // 49, 50 and 51, the last two coming from the final 10 in Top.
    const uint64_t word = Top(0b010111001100'10) | At(0, 7) | At(8, 8) | At(20, 9) | At(31, 1) | At(33, 2) |
                          At(35, 3) | At(37, 1) | At(39, 0xFE) | At(49, 1);
    const auto r = Decode<InstIadd3R>(word, InstEmitterId::Iadd3R);
    EXPECT_EQ(r.Dest(), 7u);
    EXPECT_EQ(r.SrcA(), 8u);
    EXPECT_EQ(r.SrcB(), 9u);
    EXPECT_EQ(r.CPart(), 1u);
    EXPECT_EQ(r.BPart(), 2u);
    EXPECT_EQ(r.APart(), 3u);
    EXPECT_EQ(r.ShiftMode(), 1u);
    EXPECT_EQ(r.SrcC(), 0xFEu);
    EXPECT_TRUE(r.NegC());
    EXPECT_FALSE(r.NegB());
    EXPECT_TRUE(r.NegA());
}

TEST(InstRecordsInteger, XmadFormsPlaceTheirSwitchesDifferently) {
    // From bit 50 up, Top sets 010, then 1011: Cop is 10 at bits 51-50, HiloB 0 at 52, HiloA 1 at
    // 53, X 1 at 54, Psl 0 at 55 and Mrg 1 at 56.
    const uint64_t c = Top(0b0100111'1011'010) | At(20, 0x100) | At(34, 3) | At(39, 5) | At(47, 1) | At(48, 1);
    const auto xc = Decode<InstXmadC>(c, InstEmitterId::XmadC);
    EXPECT_EQ(xc.CbufOffset(), 0x100u);
    EXPECT_EQ(xc.CbufSlot(), 3u);
    EXPECT_EQ(xc.SrcC(), 5u);
    EXPECT_TRUE(xc.WriteCC());
    EXPECT_TRUE(xc.ASigned());
    EXPECT_FALSE(xc.BSigned());
    // This form has only two bits for Cop, since bit 52 is HiloB here; hence the separate type
    // XmadCop2.
    EXPECT_EQ(xc.Cop(), XmadCop2::Chi);  // bit 51 set, bit 50 clear
    EXPECT_FALSE(xc.HiloB());
    EXPECT_TRUE(xc.HiloA());
    EXPECT_TRUE(xc.X());
    EXPECT_FALSE(xc.Psl());
    EXPECT_TRUE(xc.Mrg());

    // Without a constant-buffer address, the register form has bits 35-38 free for HiloB, Psl, Mrg
    // and X. That leaves bit 52 to Cop, which grows to three bits: 100 is 4, Cbcc.
    const uint64_t r = Top(0b0101101100'1100) | At(35, 1) | At(37, 1) | At(49, 1);
    const auto xr = Decode<InstXmadR>(r, InstEmitterId::XmadR);
    EXPECT_EQ(xr.Cop(), XmadCop::Cbcc);  // bit 52 set, bits 50-51 clear
    EXPECT_TRUE(xr.HiloA());
    EXPECT_TRUE(xr.HiloB());
    EXPECT_FALSE(xr.Psl());
    EXPECT_TRUE(xr.Mrg());
    EXPECT_FALSE(xr.X());
    EXPECT_FALSE(xr.ASigned());
    EXPECT_TRUE(xr.BSigned());

    // The immediate is 16 bits at 20-35, unlike the 20-bit one in IaddI, and bit 56 is set here
    // without changing it.
    const auto xi = Decode<InstXmadI>(Top(0b0011011'1'00'0000) | At(20, 0xBEEF), InstEmitterId::XmadI);
    EXPECT_EQ(xi.Imm16(), 0xBEEFu);
}

TEST(InstRecordsInteger, LogicAndComparisons) {
    // DestPred is 3 bits at 48-50: 3 from At plus 4 from the last digit of Top makes 7.
    const auto lop3 = Decode<InstLop3R>(Top(0b0101101111100'1) | At(28, 0x96) | At(36, 2) | At(38, 1) | At(48, 3),
                                        InstEmitterId::Lop3R);
    EXPECT_EQ(lop3.TruthTable(), 0x96u);
    EXPECT_EQ(lop3.PredOp(), 2u);
    EXPECT_TRUE(lop3.X());
    EXPECT_EQ(lop3.DestPred(), 7u);
    // No At term is needed: the final 111100 of Top lands on bits 55-50 and bits 48-49 are zero,
    // so the table reads 11110000.
    const auto lop3i = Decode<InstLop3I>(Top(0b001111'00'111100), InstEmitterId::Lop3I);
    EXPECT_EQ(lop3i.TruthTable(), 0xF0u);  // bits 48-55; 50-55 are index bits

    const auto isetp = Decode<InstIsetpI>(Top(0b0011011'0'0110'11) | At(43, 1) | At(45, 3) | At(48, 1),
                                          InstEmitterId::IsetpI);
    EXPECT_EQ(isetp.IComp(), IComp::Ge);  // bits 49-51 = 110
    EXPECT_TRUE(isetp.Signed());
    EXPECT_TRUE(isetp.X());
    EXPECT_EQ(isetp.LogicalOp(), 3u);

    // At(48, 5) also sets bit 50, inside the range of Top, and the word must still decode as LopR.
    const auto lop = Decode<InstLopR>(Top(0b0101110001000'0) | At(39, 1) | At(41, 3) | At(44, 2) | At(48, 5),
                                      InstEmitterId::LopR);
    EXPECT_TRUE(lop.NegA());
    EXPECT_FALSE(lop.NegB());
    EXPECT_EQ(lop.BitwiseOp(), 3u);
    EXPECT_EQ(lop.PredOp(), 2u);
    EXPECT_EQ(lop.DestPred(), 5u);
}

TEST(InstRecordsInteger, ConversionShiftAndLeaFields) {
    // ISrcFmt: bits 10-11 as 0-1 and bit 13 as bit 2; S16 is 5. IDstFmt U16 is 1.
    const auto i2i = Decode<InstI2iR>(Top(0b0101110011100'0) | At(8, 1) | At(10, 1) | At(13, 1) | At(41, 3),
                                      InstEmitterId::I2iR);
    EXPECT_EQ(i2i.IDstFmt(), IDstFmt::U16);
    EXPECT_EQ(i2i.ISrcFmt(), 5u);
    EXPECT_EQ(i2i.ByteSelect(), 3u);

    // A seven-bit read would give 0x7F, so the set bit 26 fixes the upper edge of the shift count.
    const auto shf = Decode<InstShfLI>(Top(0b0011011'0'11111'0) | At(20, 0x3F) | At(26, 1) | At(37, 2),
                                       InstEmitterId::ShfLI);
    EXPECT_EQ(shf.Imm6(), 0x3Fu);  // bit 26 is not part of it
    EXPECT_EQ(shf.ShiftWidth(), 2u);
    EXPECT_FALSE(shf.M());

    // Immediate and register readings share the same bits, and BImm and CImm tell which one
    // applies. 0xE5 is 11100101, whose low five bits are 5. Likewise Imm13 covers bits 34-46 and
    // SrcC only the top eight, 39-46, hence 0x1ABC >> 5 = 0xD5.
    const auto shfl = Decode<InstShfl>(Top(0b1110111100010'1) | At(20, 0xE5) | At(28, 1) | At(30, 2) |
                                           At(34, 0x1ABC),
                                       InstEmitterId::Shfl);
    EXPECT_EQ(shfl.Imm5(), 0x05u);  // bits 20-24 of the same bits as SrcB
    EXPECT_EQ(shfl.SrcB(), 0xE5u);
    EXPECT_TRUE(shfl.BImm());
    EXPECT_FALSE(shfl.CImm());
    EXPECT_EQ(shfl.ShuffleMode(), 2u);
    EXPECT_EQ(shfl.Imm13(), 0x1ABCu);
    EXPECT_EQ(shfl.SrcC(), 0x1ABCu >> 5);
    EXPECT_EQ(shfl.DestPred(), 4u);  // bits 48-50: bit 50 from the index

    // The buffer address occupies bits 20-38, so the shift count and NegA sit up in the range of
    // Top.
    const auto leaHi = Decode<InstLeaHiC>(Top(0b000110'0'1'01101'0) | At(20, 4) | At(34, 1),
                                          InstEmitterId::LeaHiC);
    EXPECT_EQ(leaHi.Shift(), 0b01101u);  // bits 51-55
    EXPECT_TRUE(leaHi.NegA());           // bit 56
    EXPECT_EQ(leaHi.CbufOffset(), 4u);
    EXPECT_EQ(leaHi.CbufSlot(), 1u);
}

TEST(InstRecordsInteger, VideoSelectorsAreSplit) {
    // BSelect: bits 28-30 and bit 49 as bit 3; ASelect: bits 36-38 and bit 48 as bit 3.
    const uint64_t vmad = Top(0b01011111'011101) | At(20, 0x1234) | At(36, 5) | At(48, 1) | At(49, 1);
    const auto v = Decode<InstVmad>(vmad, InstEmitterId::Vmad);
    EXPECT_EQ(v.Imm16(), 0x1234u);
    EXPECT_EQ(v.SrcB(), 0x34u);
    // Bits 28-30 are bits 8-10 of the immediate, so 0x1234 puts 010 there, and bit 49 adds 8. The
    // selector and the immediate overlap, and changing one constant changes both checks.
    EXPECT_EQ(v.BSelect(), 0b1010u);  // bits 28-30 hold 2 (from 0x1234)
    EXPECT_EQ(v.ASelect(), 0b1101u);
    EXPECT_TRUE(v.BVideo());
    EXPECT_EQ(v.ResultShift(), 2u);
    EXPECT_EQ(v.AddMode(), 3u);
    EXPECT_FALSE(v.Sat());

    // VComp: bits 43-44 and bit 47 as bit 2.
    const auto s = Decode<InstVsetp>(Top(0b0101000011110'0) | At(43, 2) | At(45, 1) | At(47, 1),
                                     InstEmitterId::Vsetp);
    // 2 from bits 43-44 plus 4 from bit 47 is 6. LogicalOp lies in the gap at bits 45-46, and its
    // 1 must not leak in.
    EXPECT_EQ(s.VComp(), 6u);
    EXPECT_EQ(s.LogicalOp(), 1u);
}
