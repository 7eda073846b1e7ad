// Flow-control, attribute, predicate and warp records.
#include "InstRecordsTestSupport.h"

using namespace InstRecordsTestSupport;

// Each word is assembled from an opcode in Top plus field values in At, checked against the decode
// table by Decode, and then read back field by field. Cal, Sync, Brk and Exit follow the branch
// because they share its low condition and flag bits.
TEST(InstRecordsFlow, BranchConditionGuardAndTarget) {
    // The target offset takes 24 bits from bit 20, and 0xFFFFE8 is -24 in that width.
    const uint64_t bra = Top(0b111000100100'00) | At(0, 15) | At(5, 1) | At(16, 3) | At(19, 1) | At(20, 0xFFFFE8);
    const auto r = Decode<InstBra>(bra, InstEmitterId::Bra);
    EXPECT_EQ(r.Condition(), 15u);
    EXPECT_TRUE(r.Bit5());
    EXPECT_EQ(r.Pred(), 3u);
    EXPECT_TRUE(r.PredInv());
    // The offset counts from the next 8-byte instruction, so 0x48 + 8 - 24 gives 0x38. GetOp gets
    // the real address here, while Decode passes 0 because the fields don't depend on it.
    EXPECT_EQ(InstTable::GetOp(0x48, bra).GetAbsoluteAddress(), 0x38u);

    // Only bit 6 is set, so a record that mixed up the two neighbouring flags would fail both
    // checks.
    const auto cal = Decode<InstCal>(Top(0b111000100110'00) | At(6, 1), InstEmitterId::Cal);
    EXPECT_FALSE(cal.Bit5());
    EXPECT_TRUE(cal.Bit6());
    // The condition is five bits wide, so 0x1F fills it while bit 5 stays clear.
    const auto sync = Decode<InstSync>(Top(0b1111000011111'0) | At(0, 0x1F) | At(16, 7), InstEmitterId::Sync);
    EXPECT_EQ(sync.Condition(), 31u);
    EXPECT_EQ(sync.Pred(), 7u);
    EXPECT_FALSE(sync.PredInv());
    // A six-bit condition would read 34 here, 2 plus 32 from bit 5.
    const auto brk = Decode<InstBrk>(Top(0b111000110100'00) | At(0, 2) | At(5, 1), InstEmitterId::Brk);
    EXPECT_EQ(brk.Condition(), 2u);  // bit 5 is not part of it
    EXPECT_EQ(Decode<InstExit>(Top(0b111000110000'00) | At(0, 15), InstEmitterId::Exit).Condition(), 15u);

    // A record with no fields of its own still has the guard predicate.
    const auto nop = Decode<InstNop>(Top(0b0101000010110'0) | At(16, 5) | At(19, 1), InstEmitterId::Nop);
    EXPECT_EQ(nop.Pred(), 5u);
    EXPECT_TRUE(nop.PredInv());
}

TEST(InstRecordsAttribute, LoadStoreInterpolateAndOutput) {
    // Imm11 covers bits 20-30. 0x47C has its top bit set, right below P at bit 31, so a field one
    // bit too wide or too narrow changes one of the checks.
    const uint64_t ald = Top(0b1110111111011'0) | At(0, 1) | At(8, 2) | At(20, 0x47C) | At(31, 1) | At(39, 0xFF) |
                         At(47, 3);
    const auto l = Decode<InstAld>(ald, InstEmitterId::Ald);
    EXPECT_EQ(l.Dest(), 1u);
    EXPECT_EQ(l.SrcA(), 2u);
    EXPECT_EQ(l.Imm11(), 0x47Cu);
    EXPECT_TRUE(l.P());
    EXPECT_FALSE(l.O());
    EXPECT_EQ(l.SrcB(), 0xFFu);
    EXPECT_EQ(l.Size(), 3u);

    // The store keeps the load's layout: bits 0-7 are still read through Dest, and the size stays
    // at bits 47-48.
    const auto s = Decode<InstAst>(Top(0b1110111111110'0) | At(0, 3) | At(8, 4) | At(20, 0x80) | At(47, 1),
                                   InstEmitterId::Ast);
    EXPECT_EQ(s.Dest(), 3u);
    EXPECT_EQ(s.SrcA(), 4u);
    EXPECT_EQ(s.Imm11(), 0x80u);
    EXPECT_FALSE(s.P());
    EXPECT_EQ(s.Size(), 1u);

    // IpaOp and Sat have no At term because they lie in the range Top fills: bits 54-55 are 10,
    // giving 2, and bit 51 is Sat.
    const uint64_t ipa = Top(0b11100000'100010) | At(20, 0xFF) | At(28, 0x2AA) | At(38, 1);
    const auto i = Decode<InstIpa>(ipa, InstEmitterId::Ipa);
    EXPECT_EQ(i.SrcB(), 0xFFu);
    EXPECT_EQ(i.Imm10(), 0x2AAu);
    EXPECT_TRUE(i.Idx());
    EXPECT_TRUE(i.Sat());
    EXPECT_EQ(i.IpaOp(), 2u);

    EXPECT_EQ(Decode<InstOutR>(Top(0b1111101111100'0) | At(39, 3), InstEmitterId::OutR).OutType(),
              OutType::EmitThenCut);
    // All 11 immediate bits and bit 31 are set; a twelfth bit would turn 0x7FF into 0xFFF.
    EXPECT_EQ(Decode<InstAl2p>(Top(0b1110111110100'0) | At(20, 0x7FF) | At(31, 1), InstEmitterId::Al2p).Imm11(),
              0x7FFu);
}

TEST(InstRecordsControl, PredicatesBarrierVoteAndSpecialRegisters) {
    // Three source predicates are each followed by their inversion bit: 12-14 with 15, 29-31 with
    // 32, and 39-41 with 42. The values 6, 5 and 1 differ, so swapped accessors show up, and only
    // the middle one is left uninverted.
    const uint64_t pset = Top(0b0101000010001'0) | At(12, 6) | At(15, 1) | At(24, 2) | At(29, 5) | At(39, 1) |
                          At(42, 1) | At(44, 1) | At(45, 3);
    const auto p = Decode<InstPset>(pset, InstEmitterId::Pset);
    EXPECT_EQ(p.Src2Pred(), 6u);
    EXPECT_TRUE(p.Src2PredInv());
    EXPECT_EQ(p.LogicalOpAB(), 2u);
    EXPECT_EQ(p.Src1Pred(), 5u);
    EXPECT_FALSE(p.Src1PredInv());
    EXPECT_EQ(p.SrcPred(), 1u);
    EXPECT_TRUE(p.SrcPredInv());
    EXPECT_TRUE(p.BVal());
    EXPECT_EQ(p.LogicalOp(), 3u);

    EXPECT_EQ(Decode<InstBar>(Top(0b1111000010101'0) | At(32, 4), InstEmitterId::Bar).BarOp(), BarOp::SyncAll);
    const auto v = Decode<InstVote>(Top(0b0101000011011'0) | At(39, 2) | At(45, 3) | At(48, 2), InstEmitterId::Vote);
    EXPECT_EQ(v.SrcPred(), 2u);
    EXPECT_EQ(v.DestPred(), 3u);
    EXPECT_EQ(v.VoteMode(), VoteMode::Eq);
    EXPECT_EQ(Decode<InstS2r>(Top(0b1111000011001'0) | At(20, 0x21), InstEmitterId::S2r).SpecialReg(), 0x21u);
    EXPECT_EQ(Decode<InstMembar>(Top(0b1110111110011'0) | At(8, 2), InstEmitterId::Membar).Level(), 2u);
    // Cset holds its condition from bit 8, not bit 0 as the flow records do.
    const auto cset = Decode<InstCset>(Top(0b0101000010011'0) | At(8, 0x1C), InstEmitterId::Cset);
    EXPECT_EQ(cset.Condition(), 0x1Cu);
}
