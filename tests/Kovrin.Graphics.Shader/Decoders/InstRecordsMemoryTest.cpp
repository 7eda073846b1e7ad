// Memory records: loads, stores and atomics with their signed and unsigned offsets.
#include "InstRecordsTestSupport.h"

using namespace InstRecordsTestSupport;

TEST(InstRecordsMemory, LdgSignedOffsetAndSize) {
    // The offset is 24 bits at 20-43, where 0xFFFFF0 means 0x1000000 - 16 with the sign removed. E
    // and CacheMode follow from bit 45, so they also show that the offset stops in time.
    const uint64_t word = Top(0b1110111011010'1) | At(0, 1) | At(8, 2) | At(20, 0xFFFFF0) | At(45, 1) | At(46, 2) |
                          At(49, 1);
    const auto r = Decode<InstLdg>(word, InstEmitterId::Ldg);
    EXPECT_EQ(r.Dest(), 1u);
    EXPECT_EQ(r.SrcA(), 2u);
    EXPECT_EQ(r.Offset(), -16);
    EXPECT_TRUE(r.E());
    EXPECT_EQ(r.CacheMode(), 2u);
    EXPECT_EQ(r.Size(), LsSize2::B128);  // bits 48-50 = 110, bit 50 from the index
    // The two neighbouring patterns 0x7FFFFF and 0x800000 are the largest and smallest offsets,
    // which pins the sign to bit 43.
    EXPECT_EQ(InstLdg{At(20, 0x7FFFFF)}.Offset(), 8388607);
    EXPECT_EQ(InstLdg{At(20, 0x800000)}.Offset(), -8388608);
}

TEST(InstRecordsMemory, AtomAndAtomsOffsetsAreSignedAtTheirWidths) {
    // The offset is 20 bits at 28-47, so 0xFFFFC is -4. Size straddles the border of Top: bit 49
    // comes from At, and bits 50-51 come from Top as 10.
    const uint64_t atom = Top(0b11101101'101010) | At(0, 4) | At(8, 5) | At(20, 6) | At(28, 0xFFFFC) | At(48, 1) |
                          At(49, 1);
    const auto a = Decode<InstAtom>(atom, InstEmitterId::Atom);
    EXPECT_EQ(a.Dest(), 4u);
    EXPECT_EQ(a.SrcA(), 5u);
    EXPECT_EQ(a.SrcB(), 6u);
    EXPECT_EQ(a.Offset(), -4);
    EXPECT_TRUE(a.E());
    EXPECT_EQ(a.Size(), AtomSize::S64);  // bits 49-51 = 101
    EXPECT_EQ(a.Op(), AtomOp::Safeadd);  // bits 52-55 = 1010
    EXPECT_EQ(InstAtom{At(28, 0x7FFFF)}.Offset(), 524287);
    EXPECT_EQ(InstAtom{At(28, 0x80000)}.Offset(), -524288);

    // The offset's upper two bits are 50 and 51, which Top leaves zero and At fills. The operation
    // starts right above at bit 52, where 1000 is Exch.
    const uint64_t atoms = Top(0b11101100'100000) | At(28, 2) | At(30, 0x3FFFFF);
    const auto s = Decode<InstAtoms>(atoms, InstEmitterId::Atoms);
    EXPECT_EQ(s.Size(), 2u);
    EXPECT_EQ(s.Offset(), -1);  // 22 bits, 30-51
    EXPECT_EQ(s.Op(), AtomOp::Exch);
    EXPECT_EQ(InstAtoms{At(30, 0x1FFFFF)}.Offset(), 0x1FFFFF);
}

TEST(InstRecordsMemory, LdcRedAndSharedStore) {
    const uint64_t ldc = Top(0b1110111110010'0) | At(20, 0xFFFC) | At(36, 17) | At(44, 1) | At(48, 3);
    const auto c = Decode<InstLdc>(ldc, InstEmitterId::Ldc);
    EXPECT_EQ(c.Offset(), -4);  // 16 bits, 20-35
    EXPECT_EQ(c.CbufSlot(), 17u);
    EXPECT_EQ(c.AddressMode(), 1u);
    EXPECT_EQ(c.Size(), LsSize2::S16);

    // Red's offset is unsigned.
    const uint64_t red = Top(0b1110101111111'0) | At(0, 8) | At(8, 9) | At(20, 2) | At(23, 7) | At(28, 0xFFFFC) |
                         At(48, 1);
    const auto r = Decode<InstRed>(red, InstEmitterId::Red);
    EXPECT_EQ(r.Dest(), 8u);
    EXPECT_EQ(r.SrcA(), 9u);
    EXPECT_EQ(r.Size(), AtomSize::U64);
    EXPECT_EQ(r.Op(), AtomOp::Xor);
    EXPECT_EQ(r.Offset(), 0xFFFFCu);
    EXPECT_TRUE(r.E());

    // Size has no At term: the last digit of Top is bit 50, so bits 48-50 are 100, B32.
    const auto sts = Decode<InstSts>(Top(0b1110111101011'1) | At(20, 0xFFFFF8), InstEmitterId::Sts);
    EXPECT_EQ(sts.Offset(), -8);
    EXPECT_EQ(sts.Size(), LsSize2::B32);
}
