// Texture and surface records, bound and bindless.
#include "InstRecordsTestSupport.h"

using namespace InstRecordsTestSupport;

TEST(InstRecordsTexture, TexHandleMaskAndModes) {
    // Read from the left, Top gives the 5-bit prefix, a clear bit, 101 for LodMode at bits 55-57,
    // 1 for Aoffi at bit 54, three zeros, and 1 for Dc at bit 50. Bit 35 lies between WMask and
    // TidB and is set so that a field reaching into it would fail.
    const uint64_t word = Top(0b11000'0'101'1'000'1) | At(0, 0x10) | At(8, 0x20) | At(20, 0x30) | At(28, 3) |
                          At(31, 0xF) | At(35, 1) | At(36, 0x1ABC);
    const auto r = Decode<InstTex>(word, InstEmitterId::Tex);
    EXPECT_EQ(r.Dest(), 0x10u);
    EXPECT_EQ(r.SrcA(), 0x20u);
    EXPECT_EQ(r.SrcB(), 0x30u);
    EXPECT_EQ(r.Dim(), TexDim::Array2d);
    EXPECT_EQ(r.WMask(), 0xFu);
    EXPECT_EQ(r.TidB(), 0x1ABCu);  // bit 35 is not part of it
    EXPECT_TRUE(r.Dc());
    EXPECT_TRUE(r.Aoffi());
    EXPECT_EQ(r.LodMode(), 5u);
}

TEST(InstRecordsTexture, CompactAndGatherForms) {
    // Target and WMask come from Top: 1100 at bits 53-56 and 101 at bits 50-52. WMask has three
    // bits here, not the four of Tex, and bits 28-35 hold a second destination register instead of
    // Dim and the mask.
    const uint64_t texs = Top(0b1101100'1100'101) | At(28, 0x42) | At(36, 3);
    const auto s = Decode<InstTexs>(texs, InstEmitterId::Texs);
    EXPECT_EQ(s.Dest2(), 0x42u);
    EXPECT_EQ(s.TidB(), 3u);
    EXPECT_EQ(s.WMask(), 5u);
    EXPECT_EQ(s.Target(), 0xCu);

    // OffsetMode and TexComp are 2 bits each, at 36-37 and 38-39, in the space that TidB takes in
    // the bound Tex form.
    const uint64_t tld4b = Top(0b1101111011'0011) | At(28, 6) | At(31, 1) | At(36, 2) | At(38, 3);
    const auto g = Decode<InstTld4B>(tld4b, InstEmitterId::Tld4B);
    EXPECT_EQ(g.Dim(), TexDim::Cube);
    EXPECT_EQ(g.WMask(), 1u);
    EXPECT_EQ(g.OffsetMode(), 2u);
    EXPECT_EQ(g.TexComp(), 3u);
    EXPECT_TRUE(g.Dc());

    // Bit 35, which no field of Tex above claims, is Toff in this form. Ms and Lod come from the
    // two lone ones in the last six digits of Top.
    const uint64_t tld = Top(0b11011100'100001) | At(28, 2) | At(35, 1);
    const auto l = Decode<InstTld>(tld, InstEmitterId::Tld);
    EXPECT_EQ(l.Dim(), TexDim::_2d);
    EXPECT_TRUE(l.Toff());
    EXPECT_TRUE(l.Ms());
    EXPECT_TRUE(l.Lod());

    // Aoffib and LodMode sit at bits 36 and 37-39, against 54 and 55-57 in Tex.
    const auto b = Decode<InstTexB>(Top(0b1101111010'0001) | At(36, 1) | At(37, 7), InstEmitterId::TexB);
    EXPECT_TRUE(b.Aoffib());
    EXPECT_EQ(b.LodMode(), 7u);
    EXPECT_TRUE(b.Dc());
}

TEST(InstRecordsTexture, TxqQuery) {
    // Query is 6 bits at 22-27. Bits 20-21 are set below it as a guard: a read starting at bit 20
    // would not give 22.
    const uint64_t word = Top(0b1101111101001'0) | At(20, 3) | At(22, 22) | At(31, 9) | At(36, 0x1FFF);
    const auto q = Decode<InstTxq>(word, InstEmitterId::Txq);
    EXPECT_EQ(q.Query(), TexQuery::TexSamplerBorderColor);
    EXPECT_EQ(q.WMask(), 9u);
    EXPECT_EQ(q.TidB(), 0x1FFFu);
    const auto qb = Decode<InstTxqB>(Top(0b1101111101010'0) | At(22, 1), InstEmitterId::TxqB);
    EXPECT_EQ(qb.Query(), TexQuery::TexHeaderDimension);
}

TEST(InstRecordsSurface, AtomicLoadStoreAndReductionFields) {
    // The fields touch each other from bit 28 up: Ba, then four bits of AtomicOp, three of Dim and
    // thirteen of TidB. Alternating patterns such as 0xA and 5 expose a shifted boundary.
    const uint64_t suatom = Top(0b11101010'1'0'0110) | At(28, 1) | At(29, 0xA) | At(33, 5) | At(36, 0x155);
    const auto a = Decode<InstSuatom>(suatom, InstEmitterId::Suatom);
    EXPECT_TRUE(a.Ba());
    EXPECT_EQ(a.AtomicOp(), 0xAu);
    EXPECT_EQ(a.Dim(), 5u);
    EXPECT_EQ(a.TidB(), 0x155u);
    EXPECT_EQ(a.Size(), 3u);  // bits 51-53 = 011

    // Size ends at bit 22 and Ba is bit 23, so a four-bit size would read 12 instead of 4.
    const uint64_t suld = Top(0b1110101100010'0) | At(20, 4) | At(23, 1) | At(24, 3) | At(33, 2) | At(39, 0x77);
    const auto l = Decode<InstSuldDB>(suld, InstEmitterId::SuldDB);
    EXPECT_EQ(l.Size(), 4u);
    EXPECT_TRUE(l.Ba());
    EXPECT_EQ(l.CacheOp(), 3u);
    EXPECT_EQ(l.Dim(), 2u);
    EXPECT_EQ(l.SrcC(), 0x77u);

    // Rgba uses all of bits 20-23, where SuldDB has Size and Ba. TidB 0x1000 sets only its top
    // bit, 48, which proves the full 13-bit width.
    const auto s = Decode<InstSust>(Top(0b1110101100101'0) | At(20, 0xB) | At(24, 1) | At(33, 1) | At(36, 0x1000),
                                    InstEmitterId::Sust);
    EXPECT_EQ(s.Rgba(), 0xBu);
    EXPECT_EQ(s.CacheOp(), 1u);
    EXPECT_EQ(s.Dim(), 1u);
    EXPECT_EQ(s.TidB(), 0x1000u);

    const auto r = Decode<InstSuredB>(Top(0b1110101101010'0) | At(20, 1) | At(24, 7), InstEmitterId::SuredB);
    EXPECT_EQ(r.Size(), 1u);
    EXPECT_FALSE(r.Ba());
    EXPECT_EQ(r.AtomicOp(), 7u);

    // Size is at bits 36-38 here, not at 51-53 as in Suatom, and SrcC starts directly above it at
    // 39.
    const auto cas = Decode<InstSuatomCasB>(Top(0b1110101011010'0) | At(28, 1) | At(33, 7) | At(36, 6) | At(39, 9),
                                            InstEmitterId::SuatomCasB);
    EXPECT_TRUE(cas.Ba());
    EXPECT_EQ(cas.Dim(), 7u);
    EXPECT_EQ(cas.Size(), 6u);
    EXPECT_EQ(cas.SrcC(), 9u);
}
