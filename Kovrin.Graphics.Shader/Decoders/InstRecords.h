// Generated tables of the guest instruction set (instruction records).
// Transcribed mechanically from the instruction set's encoding tables, one entry per table line;
// an entry changes only together with those tables.
#pragma once

#include "Kovrin.Graphics.Shader/Decoders/InstFieldEnums.h"
#include "Kovrin.Graphics.Shader/Decoders/InstFields.h"

#include <cstdint>

namespace Kovrin::Graphics::Shader::Decoders {

// One record per operand form: a view of one 64-bit instruction word (`InstFaddR{word}`).
// Unsigned fields read as uint32_t, `signed` fields are sign-extended from their width, one-bit
// flags read as bool, and enum fields pass any value through, member or not. Fields made of
// two pieces (`Imm20`: bits 20-38 and bit 56 as bit 19) are assembled but never sign-extended.
// Every record has the guard predicate `Pred` (7 = PT) and its inversion `PredInv`.

// Row 1.
struct InstAl2p {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm11() const { return InstFields::Bits<20, 30>(RawWord); }
};

// Row 2.
struct InstAld {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm11() const { return InstFields::Bits<20, 30>(RawWord); }
    constexpr bool P() const { return InstFields::Flag<31>(RawWord); }
    constexpr bool O() const { return InstFields::Flag<32>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr uint32_t Size() const { return InstFields::Bits<47, 48>(RawWord); }
};

// Row 3.
struct InstAst {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm11() const { return InstFields::Bits<20, 30>(RawWord); }
    constexpr bool P() const { return InstFields::Flag<31>(RawWord); }
    constexpr uint32_t Size() const { return InstFields::Bits<47, 48>(RawWord); }
};

// Row 4.
struct InstAtom {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr int32_t Offset() const { return InstFields::SignedBits<28, 47>(RawWord); }
    constexpr bool E() const { return InstFields::Flag<48>(RawWord); }
    constexpr Decoders::AtomSize Size() const { return static_cast<Decoders::AtomSize>(InstFields::Bits<49, 51>(RawWord)); }
    constexpr Decoders::AtomOp Op() const { return static_cast<Decoders::AtomOp>(InstFields::Bits<52, 55>(RawWord)); }
};

// Row 5.
struct InstAtomCas {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 6.
struct InstAtoms {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t Size() const { return InstFields::Bits<28, 29>(RawWord); }
    constexpr int32_t Offset() const { return InstFields::SignedBits<30, 51>(RawWord); }
    constexpr Decoders::AtomOp Op() const { return static_cast<Decoders::AtomOp>(InstFields::Bits<52, 55>(RawWord)); }
};

// Row 7.
struct InstAtomsCas {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 8.
struct InstB2r {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 9.
struct InstBar {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr Decoders::BarOp BarOp() const { return static_cast<Decoders::BarOp>(InstFields::Bits<32, 34>(RawWord)); }
};

// Row 10.
struct InstBfeR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool Brev() const { return InstFields::Flag<40>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
};

// Row 11.
struct InstBfeI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr bool Brev() const { return InstFields::Flag<40>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
};

// Row 12.
struct InstBfeC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr bool Brev() const { return InstFields::Flag<40>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
};

// Row 13.
struct InstBfiR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
};

// Row 14.
struct InstBfiI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
};

// Row 15.
struct InstBfiC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
};

// Row 16.
struct InstBfiRc {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
};

// Row 17.
struct InstBpt {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 18.
struct InstBra {
    uint64_t RawWord;

    constexpr uint32_t Condition() const { return InstFields::Bits<0, 4>(RawWord); }
    constexpr bool Bit5() const { return InstFields::Flag<5>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 19.
struct InstBrk {
    uint64_t RawWord;

    constexpr uint32_t Condition() const { return InstFields::Bits<0, 4>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 20.
struct InstBrx {
    uint64_t RawWord;

    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 21.
struct InstCal {
    uint64_t RawWord;

    constexpr bool Bit5() const { return InstFields::Flag<5>(RawWord); }
    constexpr bool Bit6() const { return InstFields::Flag<6>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 22.
struct InstCctl {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 23.
struct InstCctll {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Rows 24, 25.
struct InstCctlt {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 26.
struct InstCont {
    uint64_t RawWord;

    constexpr uint32_t Condition() const { return InstFields::Bits<0, 4>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 27.
struct InstCset {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t Condition() const { return InstFields::Bits<8, 12>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool BVal() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
};

// Row 28.
struct InstCsetp {
    uint64_t RawWord;

    constexpr uint32_t DestPredInv() const { return InstFields::Bits<0, 2>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<3, 5>(RawWord); }
    constexpr uint32_t Condition() const { return InstFields::Bits<8, 12>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
};

// Row 29.
struct InstCs2r {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 30.
struct InstDaddR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
};

// Row 31.
struct InstDaddI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
};

// Row 32.
struct InstDaddC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
};

// Row 33.
struct InstDepbar {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 34.
struct InstDfmaR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool NegC() const { return InstFields::Flag<49>(RawWord); }
};

// Row 35.
struct InstDfmaI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool NegC() const { return InstFields::Flag<49>(RawWord); }
};

// Row 36.
struct InstDfmaC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool NegC() const { return InstFields::Flag<49>(RawWord); }
};

// Row 37.
struct InstDfmaRc {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool NegC() const { return InstFields::Flag<49>(RawWord); }
};

// Row 38.
struct InstDmnmxR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
};

// Row 39.
struct InstDmnmxI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
};

// Row 40.
struct InstDmnmxC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
};

// Row 41.
struct InstDmulR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
};

// Row 42.
struct InstDmulI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
};

// Row 43.
struct InstDmulC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
};

// Row 44.
struct InstDsetR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<48, 51>(RawWord)); }
    constexpr bool BVal() const { return InstFields::Flag<52>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<53>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<54>(RawWord); }
};

// Row 45.
struct InstDsetI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<48, 51>(RawWord)); }
    constexpr bool BVal() const { return InstFields::Flag<52>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<53>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<54>(RawWord); }
};

// Row 46.
struct InstDsetC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<48, 51>(RawWord)); }
    constexpr bool BVal() const { return InstFields::Flag<52>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<53>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<54>(RawWord); }
};

// Row 47.
struct InstDsetpR {
    uint64_t RawWord;

    constexpr uint32_t DestPredInv() const { return InstFields::Bits<0, 2>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<3, 5>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<6>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<48, 51>(RawWord)); }
};

// Row 48.
struct InstDsetpI {
    uint64_t RawWord;

    constexpr uint32_t DestPredInv() const { return InstFields::Bits<0, 2>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<3, 5>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<6>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<48, 51>(RawWord)); }
};

// Row 49.
struct InstDsetpC {
    uint64_t RawWord;

    constexpr uint32_t DestPredInv() const { return InstFields::Bits<0, 2>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<3, 5>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<6>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<48, 51>(RawWord)); }
};

// Row 50.
struct InstExit {
    uint64_t RawWord;

    constexpr uint32_t Condition() const { return InstFields::Bits<0, 4>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 51.
struct InstF2fR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr Decoders::DstFmt DstFmt() const { return static_cast<Decoders::DstFmt>(InstFields::Bits<8, 9>(RawWord)); }
    constexpr Decoders::DstFmt SrcFmt() const { return static_cast<Decoders::DstFmt>(InstFields::Bits<10, 11>(RawWord)); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t RoundMode() const { return InstFields::Bits<39, 40>(RawWord) | (InstFields::Bits<42, 42>(RawWord) << 2); }
    constexpr bool Sh() const { return InstFields::Flag<41>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<50>(RawWord); }
};

// Row 52.
struct InstF2fI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr Decoders::DstFmt DstFmt() const { return static_cast<Decoders::DstFmt>(InstFields::Bits<8, 9>(RawWord)); }
    constexpr Decoders::DstFmt SrcFmt() const { return static_cast<Decoders::DstFmt>(InstFields::Bits<10, 11>(RawWord)); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t RoundMode() const { return InstFields::Bits<39, 40>(RawWord) | (InstFields::Bits<42, 42>(RawWord) << 2); }
    constexpr bool Sh() const { return InstFields::Flag<41>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<50>(RawWord); }
};

// Row 53.
struct InstF2fC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr Decoders::DstFmt DstFmt() const { return static_cast<Decoders::DstFmt>(InstFields::Bits<8, 9>(RawWord)); }
    constexpr Decoders::DstFmt SrcFmt() const { return static_cast<Decoders::DstFmt>(InstFields::Bits<10, 11>(RawWord)); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t RoundMode() const { return InstFields::Bits<39, 40>(RawWord) | (InstFields::Bits<42, 42>(RawWord) << 2); }
    constexpr bool Sh() const { return InstFields::Flag<41>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<50>(RawWord); }
};

// Row 54.
struct InstF2iR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr Decoders::IDstFmt IDstFmt() const { return static_cast<Decoders::IDstFmt>(InstFields::Bits<8, 9>(RawWord) | (InstFields::Bits<12, 12>(RawWord) << 2)); }
    constexpr Decoders::DstFmt SrcFmt() const { return static_cast<Decoders::DstFmt>(InstFields::Bits<10, 11>(RawWord)); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t IRoundMode() const { return InstFields::Bits<39, 40>(RawWord); }
    constexpr bool Sh() const { return InstFields::Flag<41>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
};

// Row 55.
struct InstF2iI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr Decoders::IDstFmt IDstFmt() const { return static_cast<Decoders::IDstFmt>(InstFields::Bits<8, 9>(RawWord) | (InstFields::Bits<12, 12>(RawWord) << 2)); }
    constexpr Decoders::DstFmt SrcFmt() const { return static_cast<Decoders::DstFmt>(InstFields::Bits<10, 11>(RawWord)); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t IRoundMode() const { return InstFields::Bits<39, 40>(RawWord); }
    constexpr bool Sh() const { return InstFields::Flag<41>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
};

// Row 56.
struct InstF2iC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr Decoders::IDstFmt IDstFmt() const { return static_cast<Decoders::IDstFmt>(InstFields::Bits<8, 9>(RawWord) | (InstFields::Bits<12, 12>(RawWord) << 2)); }
    constexpr Decoders::DstFmt SrcFmt() const { return static_cast<Decoders::DstFmt>(InstFields::Bits<10, 11>(RawWord)); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t IRoundMode() const { return InstFields::Bits<39, 40>(RawWord); }
    constexpr bool Sh() const { return InstFields::Flag<41>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
};

// Row 57.
struct InstFaddR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<50>(RawWord); }
};

// Row 58.
struct InstFaddI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<50>(RawWord); }
};

// Row 59.
struct InstFaddC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<50>(RawWord); }
};

// Row 60.
struct InstFadd32i {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm32() const { return InstFields::Bits<20, 51>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<52>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<53>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<54>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<56>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<57>(RawWord); }
};

// Row 61.
struct InstFchkR {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 62.
struct InstFchkI {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 63.
struct InstFchkC {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 64.
struct InstFcmpR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<48, 51>(RawWord)); }
};

// Row 65.
struct InstFcmpI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<48, 51>(RawWord)); }
};

// Row 66.
struct InstFcmpC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<48, 51>(RawWord)); }
};

// Row 67.
struct InstFcmpRc {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<48, 51>(RawWord)); }
};

// Row 68.
struct InstFfmaR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool NegC() const { return InstFields::Flag<49>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<50>(RawWord); }
};

// Row 69.
struct InstFfmaI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool NegC() const { return InstFields::Flag<49>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<50>(RawWord); }
};

// Row 70.
struct InstFfmaC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool NegC() const { return InstFields::Flag<49>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<50>(RawWord); }
};

// Row 71.
struct InstFfmaRc {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool NegC() const { return InstFields::Flag<49>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<50>(RawWord); }
};

// Row 72.
struct InstFfma32i {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm32() const { return InstFields::Bits<20, 51>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<52>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<55>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<56>(RawWord); }
    constexpr bool NegC() const { return InstFields::Flag<57>(RawWord); }
};

// Row 73.
struct InstFloR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<40>(RawWord); }
    constexpr bool Sh() const { return InstFields::Flag<41>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
};

// Row 74.
struct InstFloI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr bool NegB() const { return InstFields::Flag<40>(RawWord); }
    constexpr bool Sh() const { return InstFields::Flag<41>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
};

// Row 75.
struct InstFloC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<40>(RawWord); }
    constexpr bool Sh() const { return InstFields::Flag<41>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
};

// Row 76.
struct InstFmnmxR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
};

// Row 77.
struct InstFmnmxI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
};

// Row 78.
struct InstFmnmxC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
};

// Row 79.
struct InstFmulR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr Decoders::MultiplyScale Scale() const { return static_cast<Decoders::MultiplyScale>(InstFields::Bits<41, 43>(RawWord)); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<50>(RawWord); }
};

// Row 80.
struct InstFmulI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr Decoders::MultiplyScale Scale() const { return static_cast<Decoders::MultiplyScale>(InstFields::Bits<41, 43>(RawWord)); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<50>(RawWord); }
};

// Row 81.
struct InstFmulC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr Decoders::MultiplyScale Scale() const { return static_cast<Decoders::MultiplyScale>(InstFields::Bits<41, 43>(RawWord)); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<50>(RawWord); }
};

// Row 82.
struct InstFmul32i {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm32() const { return InstFields::Bits<20, 51>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<52>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<55>(RawWord); }
};

// Row 83.
struct InstFsetR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<48, 51>(RawWord)); }
    constexpr bool BVal() const { return InstFields::Flag<52>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<53>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<54>(RawWord); }
};

// Row 84.
struct InstFsetI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<48, 51>(RawWord)); }
    constexpr bool BVal() const { return InstFields::Flag<52>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<53>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<54>(RawWord); }
};

// Row 85.
struct InstFsetC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<48, 51>(RawWord)); }
    constexpr bool BVal() const { return InstFields::Flag<52>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<53>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<54>(RawWord); }
};

// Row 86.
struct InstFsetpR {
    uint64_t RawWord;

    constexpr uint32_t DestPredInv() const { return InstFields::Bits<0, 2>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<3, 5>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<6>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<48, 51>(RawWord)); }
};

// Row 87.
struct InstFsetpI {
    uint64_t RawWord;

    constexpr uint32_t DestPredInv() const { return InstFields::Bits<0, 2>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<3, 5>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<6>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<48, 51>(RawWord)); }
};

// Row 88.
struct InstFsetpC {
    uint64_t RawWord;

    constexpr uint32_t DestPredInv() const { return InstFields::Bits<0, 2>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<3, 5>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<6>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<48, 51>(RawWord)); }
};

// Row 89.
struct InstFswzadd {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t SwizzleMask() const { return InstFields::Bits<28, 35>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
};

// Row 90.
struct InstGetcrsptr {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 91.
struct InstGetlmembase {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 92.
struct InstHadd2R {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr Decoders::HalfSwizzle BSwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<28, 29>(RawWord)); }
    constexpr bool AbsB() const { return InstFields::Flag<30>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<31>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<32>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<44>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<47, 48>(RawWord)); }
    constexpr Decoders::OFmt OFmt() const { return static_cast<Decoders::OFmt>(InstFields::Bits<49, 50>(RawWord)); }
};

// Row 93.
struct InstHadd2I {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t BimmH0() const { return InstFields::Bits<20, 29>(RawWord); }
    constexpr uint32_t BimmH1() const { return InstFields::Bits<30, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 9); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<44>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<47, 48>(RawWord)); }
    constexpr Decoders::OFmt OFmt() const { return static_cast<Decoders::OFmt>(InstFields::Bits<49, 50>(RawWord)); }
    constexpr bool Sat() const { return InstFields::Flag<52>(RawWord); }
};

// Row 94.
struct InstHadd2C {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<44>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<47, 48>(RawWord)); }
    constexpr Decoders::OFmt OFmt() const { return static_cast<Decoders::OFmt>(InstFields::Bits<49, 50>(RawWord)); }
    constexpr bool Sat() const { return InstFields::Flag<52>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<54>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<56>(RawWord); }
};

// Row 95.
struct InstHadd232i {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm32() const { return InstFields::Bits<20, 51>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<52>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<53, 54>(RawWord)); }
    constexpr bool NegA() const { return InstFields::Flag<56>(RawWord); }
};

// Row 96.
struct InstHfma2R {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr Decoders::HalfSwizzle BSwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<28, 29>(RawWord)); }
    constexpr bool NegC() const { return InstFields::Flag<30>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<31>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<32>(RawWord); }
    constexpr Decoders::HalfSwizzle CSwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<35, 36>(RawWord)); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<47, 48>(RawWord)); }
    constexpr Decoders::OFmt OFmt() const { return static_cast<Decoders::OFmt>(InstFields::Bits<49, 50>(RawWord)); }
};

// Row 97.
struct InstHfma2I {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t BimmH0() const { return InstFields::Bits<20, 29>(RawWord); }
    constexpr uint32_t BimmH1() const { return InstFields::Bits<30, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 9); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<47, 48>(RawWord)); }
    constexpr Decoders::OFmt OFmt() const { return static_cast<Decoders::OFmt>(InstFields::Bits<49, 50>(RawWord)); }
    constexpr bool NegC() const { return InstFields::Flag<51>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<52>(RawWord); }
    constexpr Decoders::HalfSwizzle CSwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<53, 54>(RawWord)); }
};

// Row 98.
struct InstHfma2C {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<47, 48>(RawWord)); }
    constexpr Decoders::OFmt OFmt() const { return static_cast<Decoders::OFmt>(InstFields::Bits<49, 50>(RawWord)); }
    constexpr bool NegC() const { return InstFields::Flag<51>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<52>(RawWord); }
    constexpr Decoders::HalfSwizzle CSwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<53, 54>(RawWord)); }
    constexpr bool NegA() const { return InstFields::Flag<56>(RawWord); }
};

// Row 99.
struct InstHfma2Rc {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<47, 48>(RawWord)); }
    constexpr Decoders::OFmt OFmt() const { return static_cast<Decoders::OFmt>(InstFields::Bits<49, 50>(RawWord)); }
    constexpr bool NegC() const { return InstFields::Flag<51>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<52>(RawWord); }
    constexpr Decoders::HalfSwizzle CSwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<53, 54>(RawWord)); }
    constexpr bool NegA() const { return InstFields::Flag<56>(RawWord); }
};

// Row 100.
struct InstHfma232i {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm32() const { return InstFields::Bits<20, 51>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<47, 48>(RawWord)); }
    constexpr bool NegC() const { return InstFields::Flag<51>(RawWord); }
};

// Row 101.
struct InstHmul2R {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr Decoders::HalfSwizzle BSwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<28, 29>(RawWord)); }
    constexpr bool AbsB() const { return InstFields::Flag<30>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<31>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<32>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<44>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<47, 48>(RawWord)); }
    constexpr Decoders::OFmt OFmt() const { return static_cast<Decoders::OFmt>(InstFields::Bits<49, 50>(RawWord)); }
};

// Row 102.
struct InstHmul2I {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t BimmH0() const { return InstFields::Bits<20, 29>(RawWord); }
    constexpr uint32_t BimmH1() const { return InstFields::Bits<30, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 9); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<44>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<47, 48>(RawWord)); }
    constexpr Decoders::OFmt OFmt() const { return static_cast<Decoders::OFmt>(InstFields::Bits<49, 50>(RawWord)); }
    constexpr bool Sat() const { return InstFields::Flag<52>(RawWord); }
};

// Row 103.
struct InstHmul2C {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<44>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<47, 48>(RawWord)); }
    constexpr Decoders::OFmt OFmt() const { return static_cast<Decoders::OFmt>(InstFields::Bits<49, 50>(RawWord)); }
    constexpr bool Sat() const { return InstFields::Flag<52>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<54>(RawWord); }
};

// Row 104.
struct InstHmul232i {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm32() const { return InstFields::Bits<20, 51>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<52>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<53, 54>(RawWord)); }
};

// Row 105.
struct InstHset2R {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr Decoders::HalfSwizzle BSwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<28, 29>(RawWord)); }
    constexpr bool AbsB() const { return InstFields::Flag<30>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<31>(RawWord); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<35, 38>(RawWord)); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<47, 48>(RawWord)); }
    constexpr bool Bval() const { return InstFields::Flag<49>(RawWord); }
};

// Row 106.
struct InstHset2I {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t BimmH0() const { return InstFields::Bits<20, 29>(RawWord); }
    constexpr uint32_t BimmH1() const { return InstFields::Bits<30, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 9); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<47, 48>(RawWord)); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<49, 52>(RawWord)); }
    constexpr bool Bval() const { return InstFields::Flag<53>(RawWord); }
};

// Row 107.
struct InstHset2C {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<47, 48>(RawWord)); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<49, 52>(RawWord)); }
    constexpr bool Bval() const { return InstFields::Flag<53>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<56>(RawWord); }
};

// Row 108.
struct InstHsetp2R {
    uint64_t RawWord;

    constexpr uint32_t DestPredInv() const { return InstFields::Bits<0, 2>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<3, 5>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr Decoders::HalfSwizzle BSwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<28, 29>(RawWord)); }
    constexpr bool AbsB() const { return InstFields::Flag<30>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<31>(RawWord); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<35, 38>(RawWord)); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<47, 48>(RawWord)); }
    constexpr bool HAnd() const { return InstFields::Flag<49>(RawWord); }
};

// Row 109.
struct InstHsetp2I {
    uint64_t RawWord;

    constexpr uint32_t DestPredInv() const { return InstFields::Bits<0, 2>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<3, 5>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t BimmH0() const { return InstFields::Bits<20, 29>(RawWord); }
    constexpr uint32_t BimmH1() const { return InstFields::Bits<30, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 9); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<47, 48>(RawWord)); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<49, 52>(RawWord)); }
    constexpr bool HAnd() const { return InstFields::Flag<53>(RawWord); }
};

// Row 110.
struct InstHsetp2C {
    uint64_t RawWord;

    constexpr uint32_t DestPredInv() const { return InstFields::Bits<0, 2>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<3, 5>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool AbsA() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr Decoders::HalfSwizzle ASwizzle() const { return static_cast<Decoders::HalfSwizzle>(InstFields::Bits<47, 48>(RawWord)); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>(InstFields::Bits<49, 52>(RawWord)); }
    constexpr bool HAnd() const { return InstFields::Flag<53>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<54>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<56>(RawWord); }
};

// Row 111.
struct InstI2fR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr Decoders::DstFmt DstFmt() const { return static_cast<Decoders::DstFmt>(InstFields::Bits<8, 9>(RawWord)); }
    constexpr uint32_t ISrcFmt() const { return InstFields::Bits<10, 11>(RawWord) | (InstFields::Bits<13, 13>(RawWord) << 2); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t ByteSelect() const { return InstFields::Bits<41, 42>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
};

// Row 112.
struct InstI2fI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr Decoders::DstFmt DstFmt() const { return static_cast<Decoders::DstFmt>(InstFields::Bits<8, 9>(RawWord)); }
    constexpr uint32_t ISrcFmt() const { return InstFields::Bits<10, 11>(RawWord) | (InstFields::Bits<13, 13>(RawWord) << 2); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t ByteSelect() const { return InstFields::Bits<41, 42>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
};

// Row 113.
struct InstI2fC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr Decoders::DstFmt DstFmt() const { return static_cast<Decoders::DstFmt>(InstFields::Bits<8, 9>(RawWord)); }
    constexpr uint32_t ISrcFmt() const { return InstFields::Bits<10, 11>(RawWord) | (InstFields::Bits<13, 13>(RawWord) << 2); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t ByteSelect() const { return InstFields::Bits<41, 42>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
};

// Row 114.
struct InstI2iR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr Decoders::IDstFmt IDstFmt() const { return static_cast<Decoders::IDstFmt>(InstFields::Bits<8, 9>(RawWord) | (InstFields::Bits<12, 12>(RawWord) << 2)); }
    constexpr uint32_t ISrcFmt() const { return InstFields::Bits<10, 11>(RawWord) | (InstFields::Bits<13, 13>(RawWord) << 2); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t ByteSelect() const { return InstFields::Bits<41, 42>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<50>(RawWord); }
};

// Row 115.
struct InstI2iI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr Decoders::IDstFmt IDstFmt() const { return static_cast<Decoders::IDstFmt>(InstFields::Bits<8, 9>(RawWord) | (InstFields::Bits<12, 12>(RawWord) << 2)); }
    constexpr uint32_t ISrcFmt() const { return InstFields::Bits<10, 11>(RawWord) | (InstFields::Bits<13, 13>(RawWord) << 2); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t ByteSelect() const { return InstFields::Bits<41, 42>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<50>(RawWord); }
};

// Row 116.
struct InstI2iC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr Decoders::IDstFmt IDstFmt() const { return static_cast<Decoders::IDstFmt>(InstFields::Bits<8, 9>(RawWord) | (InstFields::Bits<12, 12>(RawWord) << 2)); }
    constexpr uint32_t ISrcFmt() const { return InstFields::Bits<10, 11>(RawWord) | (InstFields::Bits<13, 13>(RawWord) << 2); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t ByteSelect() const { return InstFields::Bits<41, 42>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<50>(RawWord); }
};

// Row 117.
struct InstIaddR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool X() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr uint32_t AddMode() const { return InstFields::Bits<48, 49>(RawWord); }
};

// Row 118.
struct InstIaddI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr bool X() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr uint32_t AddMode() const { return InstFields::Bits<48, 49>(RawWord); }
};

// Row 119.
struct InstIaddC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr bool X() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr uint32_t AddMode() const { return InstFields::Bits<48, 49>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<50>(RawWord); }
};

// Row 120.
struct InstIadd32i {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm32() const { return InstFields::Bits<20, 51>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<52>(RawWord); }
    constexpr bool X() const { return InstFields::Flag<53>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<54>(RawWord); }
    constexpr uint32_t AddMode() const { return InstFields::Bits<55, 56>(RawWord); }
};

// Row 121.
struct InstIadd3R {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t CPart() const { return InstFields::Bits<31, 32>(RawWord); }
    constexpr uint32_t BPart() const { return InstFields::Bits<33, 34>(RawWord); }
    constexpr uint32_t APart() const { return InstFields::Bits<35, 36>(RawWord); }
    constexpr uint32_t ShiftMode() const { return InstFields::Bits<37, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool NegC() const { return InstFields::Flag<49>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<50>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<51>(RawWord); }
};

// Row 122.
struct InstIadd3I {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool NegC() const { return InstFields::Flag<49>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<50>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<51>(RawWord); }
};

// Row 123.
struct InstIadd3C {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool NegC() const { return InstFields::Flag<49>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<50>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<51>(RawWord); }
};

// Row 124.
struct InstIcmpR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
    constexpr Decoders::IComp IComp() const { return static_cast<Decoders::IComp>(InstFields::Bits<49, 51>(RawWord)); }
};

// Row 125.
struct InstIcmpI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
    constexpr Decoders::IComp IComp() const { return static_cast<Decoders::IComp>(InstFields::Bits<49, 51>(RawWord)); }
};

// Row 126.
struct InstIcmpC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
    constexpr Decoders::IComp IComp() const { return static_cast<Decoders::IComp>(InstFields::Bits<49, 51>(RawWord)); }
};

// Row 127.
struct InstIcmpRc {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
    constexpr Decoders::IComp IComp() const { return static_cast<Decoders::IComp>(InstFields::Bits<49, 51>(RawWord)); }
};

// Row 128.
struct InstIde {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 129.
struct InstIdpR {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 130.
struct InstIdpC {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 131.
struct InstImadR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool ASigned() const { return InstFields::Flag<48>(RawWord); }
    constexpr uint32_t AddMode() const { return InstFields::Bits<51, 52>(RawWord); }
    constexpr bool BSigned() const { return InstFields::Flag<53>(RawWord); }
    constexpr bool Hilo() const { return InstFields::Flag<54>(RawWord); }
};

// Row 132.
struct InstImadI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool ASigned() const { return InstFields::Flag<48>(RawWord); }
    constexpr uint32_t AddMode() const { return InstFields::Bits<51, 52>(RawWord); }
    constexpr bool BSigned() const { return InstFields::Flag<53>(RawWord); }
    constexpr bool Hilo() const { return InstFields::Flag<54>(RawWord); }
};

// Row 133.
struct InstImadC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool ASigned() const { return InstFields::Flag<48>(RawWord); }
    constexpr uint32_t AddMode() const { return InstFields::Bits<51, 52>(RawWord); }
    constexpr bool BSigned() const { return InstFields::Flag<53>(RawWord); }
    constexpr bool Hilo() const { return InstFields::Flag<54>(RawWord); }
};

// Row 134.
struct InstImadRc {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool ASigned() const { return InstFields::Flag<48>(RawWord); }
    constexpr uint32_t AddMode() const { return InstFields::Bits<51, 52>(RawWord); }
    constexpr bool BSigned() const { return InstFields::Flag<53>(RawWord); }
    constexpr bool Hilo() const { return InstFields::Flag<54>(RawWord); }
};

// Row 135.
struct InstImad32i {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm32() const { return InstFields::Bits<20, 51>(RawWord); }
    constexpr bool Hilo() const { return InstFields::Flag<53>(RawWord); }
    constexpr bool ASigned() const { return InstFields::Flag<54>(RawWord); }
    constexpr uint32_t AddMode() const { return InstFields::Bits<55, 56>(RawWord); }
    constexpr bool BSigned() const { return InstFields::Flag<57>(RawWord); }
};

// Row 136.
struct InstImadspR {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 137.
struct InstImadspI {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 138.
struct InstImadspC {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 139.
struct InstImadspRc {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 140.
struct InstImnmxR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
};

// Row 141.
struct InstImnmxI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
};

// Row 142.
struct InstImnmxC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
};

// Row 143.
struct InstImulR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool Hilo() const { return InstFields::Flag<39>(RawWord); }
    constexpr bool ASigned() const { return InstFields::Flag<40>(RawWord); }
    constexpr bool BSigned() const { return InstFields::Flag<41>(RawWord); }
};

// Row 144.
struct InstImulI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr bool Hilo() const { return InstFields::Flag<39>(RawWord); }
    constexpr bool ASigned() const { return InstFields::Flag<40>(RawWord); }
    constexpr bool BSigned() const { return InstFields::Flag<41>(RawWord); }
};

// Row 145.
struct InstImulC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr bool Hilo() const { return InstFields::Flag<39>(RawWord); }
    constexpr bool ASigned() const { return InstFields::Flag<40>(RawWord); }
    constexpr bool BSigned() const { return InstFields::Flag<41>(RawWord); }
};

// Row 146.
struct InstImul32i {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm32() const { return InstFields::Bits<20, 51>(RawWord); }
    constexpr bool Hilo() const { return InstFields::Flag<53>(RawWord); }
    constexpr bool ASigned() const { return InstFields::Flag<54>(RawWord); }
    constexpr bool BSigned() const { return InstFields::Flag<55>(RawWord); }
};

// Row 147.
struct InstIpa {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t Imm10() const { return InstFields::Bits<28, 37>(RawWord); }
    constexpr bool Idx() const { return InstFields::Flag<38>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<51>(RawWord); }
    constexpr uint32_t IpaOp() const { return InstFields::Bits<54, 55>(RawWord); }
};

// Row 148.
struct InstIsberd {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 149.
struct InstIscaddR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t Shift() const { return InstFields::Bits<39, 43>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr uint32_t AddMode() const { return InstFields::Bits<48, 49>(RawWord); }
};

// Row 150.
struct InstIscaddI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t Shift() const { return InstFields::Bits<39, 43>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr uint32_t AddMode() const { return InstFields::Bits<48, 49>(RawWord); }
};

// Row 151.
struct InstIscaddC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t Shift() const { return InstFields::Bits<39, 43>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr uint32_t AddMode() const { return InstFields::Bits<48, 49>(RawWord); }
};

// Row 152.
struct InstIscadd32i {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm32() const { return InstFields::Bits<20, 51>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<52>(RawWord); }
    constexpr uint32_t Shift() const { return InstFields::Bits<53, 57>(RawWord); }
};

// Row 153.
struct InstIsetR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool X() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool BVal() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
    constexpr Decoders::IComp IComp() const { return static_cast<Decoders::IComp>(InstFields::Bits<49, 51>(RawWord)); }
};

// Row 154.
struct InstIsetI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool X() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool BVal() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
    constexpr Decoders::IComp IComp() const { return static_cast<Decoders::IComp>(InstFields::Bits<49, 51>(RawWord)); }
};

// Row 155.
struct InstIsetC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool X() const { return InstFields::Flag<43>(RawWord); }
    constexpr bool BVal() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
    constexpr Decoders::IComp IComp() const { return static_cast<Decoders::IComp>(InstFields::Bits<49, 51>(RawWord)); }
};

// Row 156.
struct InstIsetpR {
    uint64_t RawWord;

    constexpr uint32_t DestPredInv() const { return InstFields::Bits<0, 2>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<3, 5>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool X() const { return InstFields::Flag<43>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
    constexpr Decoders::IComp IComp() const { return static_cast<Decoders::IComp>(InstFields::Bits<49, 51>(RawWord)); }
};

// Row 157.
struct InstIsetpI {
    uint64_t RawWord;

    constexpr uint32_t DestPredInv() const { return InstFields::Bits<0, 2>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<3, 5>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool X() const { return InstFields::Flag<43>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
    constexpr Decoders::IComp IComp() const { return static_cast<Decoders::IComp>(InstFields::Bits<49, 51>(RawWord)); }
};

// Row 158.
struct InstIsetpC {
    uint64_t RawWord;

    constexpr uint32_t DestPredInv() const { return InstFields::Bits<0, 2>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<3, 5>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool X() const { return InstFields::Flag<43>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
    constexpr Decoders::IComp IComp() const { return static_cast<Decoders::IComp>(InstFields::Bits<49, 51>(RawWord)); }
};

// Row 159.
struct InstJcal {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 160.
struct InstJmp {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 161.
struct InstJmx {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 162.
struct InstKil {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 163.
struct InstLd {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 164.
struct InstLdc {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr int32_t Offset() const { return InstFields::SignedBits<20, 35>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<36, 40>(RawWord); }
    constexpr uint32_t AddressMode() const { return InstFields::Bits<44, 45>(RawWord); }
    constexpr Decoders::LsSize2 Size() const { return static_cast<Decoders::LsSize2>(InstFields::Bits<48, 50>(RawWord)); }
};

// Row 165.
struct InstLdg {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr int32_t Offset() const { return InstFields::SignedBits<20, 43>(RawWord); }
    constexpr bool E() const { return InstFields::Flag<45>(RawWord); }
    constexpr uint32_t CacheMode() const { return InstFields::Bits<46, 47>(RawWord); }
    constexpr Decoders::LsSize2 Size() const { return static_cast<Decoders::LsSize2>(InstFields::Bits<48, 50>(RawWord)); }
};

// Row 166.
struct InstLdl {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr int32_t Offset() const { return InstFields::SignedBits<20, 43>(RawWord); }
    constexpr Decoders::LsSize2 Size() const { return static_cast<Decoders::LsSize2>(InstFields::Bits<48, 50>(RawWord)); }
};

// Row 167.
struct InstLds {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr int32_t Offset() const { return InstFields::SignedBits<20, 43>(RawWord); }
    constexpr Decoders::LsSize2 Size() const { return static_cast<Decoders::LsSize2>(InstFields::Bits<48, 50>(RawWord)); }
};

// Row 168.
struct InstLeaR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t Shift() const { return InstFields::Bits<39, 43>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<45>(RawWord); }
};

// Row 169.
struct InstLeaI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t Shift() const { return InstFields::Bits<39, 43>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<45>(RawWord); }
};

// Row 170.
struct InstLeaC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t Shift() const { return InstFields::Bits<39, 43>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<45>(RawWord); }
};

// Row 171.
struct InstLeaHiR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t Shift() const { return InstFields::Bits<28, 32>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<37>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
};

// Row 172.
struct InstLeaHiC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr uint32_t Shift() const { return InstFields::Bits<51, 55>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<56>(RawWord); }
};

// Row 173.
struct InstLepc {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 174.
struct InstLongjmp {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 175.
struct InstLopR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<39>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<40>(RawWord); }
    constexpr uint32_t BitwiseOp() const { return InstFields::Bits<41, 42>(RawWord); }
    constexpr bool X() const { return InstFields::Flag<43>(RawWord); }
    constexpr uint32_t PredOp() const { return InstFields::Bits<44, 45>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<48, 50>(RawWord); }
};

// Row 176.
struct InstLopI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr bool NegA() const { return InstFields::Flag<39>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<40>(RawWord); }
    constexpr uint32_t BitwiseOp() const { return InstFields::Bits<41, 42>(RawWord); }
    constexpr bool X() const { return InstFields::Flag<43>(RawWord); }
    constexpr uint32_t PredOp() const { return InstFields::Bits<44, 45>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<48, 50>(RawWord); }
};

// Row 177.
struct InstLopC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<39>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<40>(RawWord); }
    constexpr uint32_t BitwiseOp() const { return InstFields::Bits<41, 42>(RawWord); }
    constexpr bool X() const { return InstFields::Flag<43>(RawWord); }
    constexpr uint32_t PredOp() const { return InstFields::Bits<44, 45>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<48, 50>(RawWord); }
};

// Row 178.
struct InstLop3R {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t TruthTable() const { return InstFields::Bits<28, 35>(RawWord); }
    constexpr uint32_t PredOp() const { return InstFields::Bits<36, 37>(RawWord); }
    constexpr bool X() const { return InstFields::Flag<38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<48, 50>(RawWord); }
};

// Row 179.
struct InstLop3I {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr uint32_t TruthTable() const { return InstFields::Bits<48, 55>(RawWord); }
};

// Row 180.
struct InstLop3C {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr uint32_t TruthTable() const { return InstFields::Bits<48, 55>(RawWord); }
};

// Row 181.
struct InstLop32i {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm32() const { return InstFields::Bits<20, 51>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<52>(RawWord); }
    constexpr uint32_t BitwiseOp() const { return InstFields::Bits<53, 54>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<55>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<56>(RawWord); }
    constexpr bool X() const { return InstFields::Flag<57>(RawWord); }
};

// Row 182.
struct InstMembar {
    uint64_t RawWord;

    constexpr uint32_t Level() const { return InstFields::Bits<8, 9>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 183.
struct InstMovR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
};

// Row 184.
struct InstMovI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
};

// Row 185.
struct InstMovC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
};

// Row 186.
struct InstMov32i {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm32() const { return InstFields::Bits<20, 51>(RawWord); }
};

// Row 187.
struct InstMufu {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr Decoders::MufuOp MufuOp() const { return static_cast<Decoders::MufuOp>(InstFields::Bits<20, 23>(RawWord)); }
    constexpr bool AbsA() const { return InstFields::Flag<46>(RawWord); }
    constexpr bool NegA() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<50>(RawWord); }
};

// Row 188.
struct InstNop {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 189.
struct InstOutR {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr Decoders::OutType OutType() const { return static_cast<Decoders::OutType>(InstFields::Bits<39, 40>(RawWord)); }
};

// Row 190.
struct InstOutI {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr Decoders::OutType OutType() const { return static_cast<Decoders::OutType>(InstFields::Bits<39, 40>(RawWord)); }
};

// Row 191.
struct InstOutC {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr Decoders::OutType OutType() const { return static_cast<Decoders::OutType>(InstFields::Bits<39, 40>(RawWord)); }
};

// Row 192.
struct InstP2rR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool Ccpr() const { return InstFields::Flag<40>(RawWord); }
    constexpr uint32_t ByteSelect() const { return InstFields::Bits<41, 42>(RawWord); }
};

// Row 193.
struct InstP2rI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr bool Ccpr() const { return InstFields::Flag<40>(RawWord); }
    constexpr uint32_t ByteSelect() const { return InstFields::Bits<41, 42>(RawWord); }
};

// Row 194.
struct InstP2rC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr bool Ccpr() const { return InstFields::Flag<40>(RawWord); }
    constexpr uint32_t ByteSelect() const { return InstFields::Bits<41, 42>(RawWord); }
};

// Row 195.
struct InstPbk {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 196.
struct InstPcnt {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 197.
struct InstPexit {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 198.
struct InstPixld {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 199.
struct InstPlongjmp {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 200.
struct InstPopcR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<40>(RawWord); }
};

// Row 201.
struct InstPopcI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr bool NegB() const { return InstFields::Flag<40>(RawWord); }
};

// Row 202.
struct InstPopcC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<40>(RawWord); }
};

// Row 203.
struct InstPret {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 204.
struct InstPrmtR {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 205.
struct InstPrmtI {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 206.
struct InstPrmtC {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 207.
struct InstPrmtRc {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 208.
struct InstPset {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t Src2Pred() const { return InstFields::Bits<12, 14>(RawWord); }
    constexpr bool Src2PredInv() const { return InstFields::Flag<15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t LogicalOpAB() const { return InstFields::Bits<24, 25>(RawWord); }
    constexpr uint32_t Src1Pred() const { return InstFields::Bits<29, 31>(RawWord); }
    constexpr bool Src1PredInv() const { return InstFields::Flag<32>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr bool BVal() const { return InstFields::Flag<44>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
};

// Row 209.
struct InstPsetp {
    uint64_t RawWord;

    constexpr uint32_t DestPredInv() const { return InstFields::Bits<0, 2>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<3, 5>(RawWord); }
    constexpr uint32_t Src2Pred() const { return InstFields::Bits<12, 14>(RawWord); }
    constexpr bool Src2PredInv() const { return InstFields::Flag<15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t LogicalOpAB() const { return InstFields::Bits<24, 25>(RawWord); }
    constexpr uint32_t Src1Pred() const { return InstFields::Bits<29, 31>(RawWord); }
    constexpr bool Src1PredInv() const { return InstFields::Flag<32>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
};

// Row 210.
struct InstR2b {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 211.
struct InstR2pR {
    uint64_t RawWord;

    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool Ccpr() const { return InstFields::Flag<40>(RawWord); }
    constexpr uint32_t ByteSelect() const { return InstFields::Bits<41, 42>(RawWord); }
};

// Row 212.
struct InstR2pI {
    uint64_t RawWord;

    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr bool Ccpr() const { return InstFields::Flag<40>(RawWord); }
    constexpr uint32_t ByteSelect() const { return InstFields::Bits<41, 42>(RawWord); }
};

// Row 213.
struct InstR2pC {
    uint64_t RawWord;

    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr bool Ccpr() const { return InstFields::Flag<40>(RawWord); }
    constexpr uint32_t ByteSelect() const { return InstFields::Bits<41, 42>(RawWord); }
};

// Row 214.
struct InstRam {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 215.
struct InstRed {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr Decoders::AtomSize Size() const { return static_cast<Decoders::AtomSize>(InstFields::Bits<20, 22>(RawWord)); }
    constexpr Decoders::AtomOp Op() const { return static_cast<Decoders::AtomOp>(InstFields::Bits<23, 25>(RawWord)); }
    constexpr uint32_t Offset() const { return InstFields::Bits<28, 47>(RawWord); }
    constexpr bool E() const { return InstFields::Flag<48>(RawWord); }
};

// Row 216.
struct InstRet {
    uint64_t RawWord;

    constexpr uint32_t Condition() const { return InstFields::Bits<0, 4>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 217.
struct InstRroR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
};

// Row 218.
struct InstRroI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
};

// Row 219.
struct InstRroC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr bool NegB() const { return InstFields::Flag<45>(RawWord); }
    constexpr bool AbsB() const { return InstFields::Flag<49>(RawWord); }
};

// Row 220.
struct InstRtt {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 221.
struct InstS2r {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SpecialReg() const { return InstFields::Bits<20, 27>(RawWord); }
};

// Row 222.
struct InstSam {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 223.
struct InstSelR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
};

// Row 224.
struct InstSelI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
};

// Row 225.
struct InstSelC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
};

// Row 226.
struct InstSetcrsptr {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 227.
struct InstSetlmembase {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 228.
struct InstShfLR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t ShiftWidth() const { return InstFields::Bits<37, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool M() const { return InstFields::Flag<50>(RawWord); }
};

// Row 229.
struct InstShfRR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t ShiftWidth() const { return InstFields::Bits<37, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool M() const { return InstFields::Flag<50>(RawWord); }
};

// Row 230.
struct InstShfLI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm6() const { return InstFields::Bits<20, 25>(RawWord); }
    constexpr uint32_t ShiftWidth() const { return InstFields::Bits<37, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool M() const { return InstFields::Flag<50>(RawWord); }
};

// Row 231.
struct InstShfRI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm6() const { return InstFields::Bits<20, 25>(RawWord); }
    constexpr uint32_t ShiftWidth() const { return InstFields::Bits<37, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool M() const { return InstFields::Flag<50>(RawWord); }
};

// Row 232.
struct InstShfl {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm5() const { return InstFields::Bits<20, 24>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool BImm() const { return InstFields::Flag<28>(RawWord); }
    constexpr bool CImm() const { return InstFields::Flag<29>(RawWord); }
    constexpr uint32_t ShuffleMode() const { return InstFields::Bits<30, 31>(RawWord); }
    constexpr uint32_t Imm13() const { return InstFields::Bits<34, 46>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<48, 50>(RawWord); }
};

// Row 233.
struct InstShlR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool M() const { return InstFields::Flag<39>(RawWord); }
};

// Row 234.
struct InstShlI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr bool M() const { return InstFields::Flag<39>(RawWord); }
};

// Row 235.
struct InstShlC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr bool M() const { return InstFields::Flag<39>(RawWord); }
};

// Row 236.
struct InstShrR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool M() const { return InstFields::Flag<39>(RawWord); }
    constexpr bool Brev() const { return InstFields::Flag<40>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
};

// Row 237.
struct InstShrI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm20() const { return InstFields::Bits<20, 38>(RawWord) | (InstFields::Bits<56, 56>(RawWord) << 19); }
    constexpr bool M() const { return InstFields::Flag<39>(RawWord); }
    constexpr bool Brev() const { return InstFields::Flag<40>(RawWord); }
    constexpr uint32_t XMode() const { return InstFields::Bits<43, 44>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
};

// Row 238.
struct InstShrC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr bool M() const { return InstFields::Flag<39>(RawWord); }
    constexpr bool Brev() const { return InstFields::Flag<40>(RawWord); }
    constexpr bool Signed() const { return InstFields::Flag<48>(RawWord); }
};

// Row 239.
struct InstSsy {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 240.
struct InstSt {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 241.
struct InstStg {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr int32_t Offset() const { return InstFields::SignedBits<20, 43>(RawWord); }
    constexpr bool E() const { return InstFields::Flag<45>(RawWord); }
    constexpr Decoders::LsSize2 Size() const { return static_cast<Decoders::LsSize2>(InstFields::Bits<48, 50>(RawWord)); }
};

// Row 242.
struct InstStl {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr int32_t Offset() const { return InstFields::SignedBits<20, 43>(RawWord); }
    constexpr Decoders::LsSize2 Size() const { return static_cast<Decoders::LsSize2>(InstFields::Bits<48, 50>(RawWord)); }
};

// Row 243.
struct InstStp {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 244.
struct InstSts {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr int32_t Offset() const { return InstFields::SignedBits<20, 43>(RawWord); }
    constexpr Decoders::LsSize2 Size() const { return static_cast<Decoders::LsSize2>(InstFields::Bits<48, 50>(RawWord)); }
};

// Row 245.
struct InstSuatomB {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool Ba() const { return InstFields::Flag<28>(RawWord); }
    constexpr uint32_t AtomicOp() const { return InstFields::Bits<29, 32>(RawWord); }
    constexpr uint32_t Dim() const { return InstFields::Bits<33, 35>(RawWord); }
    constexpr uint32_t Size() const { return InstFields::Bits<36, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
};

// Row 246.
struct InstSuatom {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool Ba() const { return InstFields::Flag<28>(RawWord); }
    constexpr uint32_t AtomicOp() const { return InstFields::Bits<29, 32>(RawWord); }
    constexpr uint32_t Dim() const { return InstFields::Bits<33, 35>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
    constexpr uint32_t Size() const { return InstFields::Bits<51, 53>(RawWord); }
};

// Row 247.
struct InstSuatomB2 {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool Ba() const { return InstFields::Flag<28>(RawWord); }
    constexpr uint32_t AtomicOp() const { return InstFields::Bits<29, 32>(RawWord); }
    constexpr uint32_t Dim() const { return InstFields::Bits<33, 35>(RawWord); }
    constexpr uint32_t Size() const { return InstFields::Bits<36, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
};

// Row 248.
struct InstSuatomCasB {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool Ba() const { return InstFields::Flag<28>(RawWord); }
    constexpr uint32_t Dim() const { return InstFields::Bits<33, 35>(RawWord); }
    constexpr uint32_t Size() const { return InstFields::Bits<36, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
};

// Row 249.
struct InstSuatomCas {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool Ba() const { return InstFields::Flag<28>(RawWord); }
    constexpr uint32_t Dim() const { return InstFields::Bits<33, 35>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
    constexpr uint32_t Size() const { return InstFields::Bits<51, 53>(RawWord); }
};

// Row 250.
struct InstSuldDB {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Size() const { return InstFields::Bits<20, 22>(RawWord); }
    constexpr bool Ba() const { return InstFields::Flag<23>(RawWord); }
    constexpr uint32_t CacheOp() const { return InstFields::Bits<24, 25>(RawWord); }
    constexpr uint32_t Dim() const { return InstFields::Bits<33, 35>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
};

// Row 251.
struct InstSuldD {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Size() const { return InstFields::Bits<20, 22>(RawWord); }
    constexpr bool Ba() const { return InstFields::Flag<23>(RawWord); }
    constexpr uint32_t CacheOp() const { return InstFields::Bits<24, 25>(RawWord); }
    constexpr uint32_t Dim() const { return InstFields::Bits<33, 35>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
};

// Row 252.
struct InstSuldB {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Rgba() const { return InstFields::Bits<20, 23>(RawWord); }
    constexpr uint32_t CacheOp() const { return InstFields::Bits<24, 25>(RawWord); }
    constexpr uint32_t Dim() const { return InstFields::Bits<33, 35>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
};

// Row 253.
struct InstSuld {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Rgba() const { return InstFields::Bits<20, 23>(RawWord); }
    constexpr uint32_t CacheOp() const { return InstFields::Bits<24, 25>(RawWord); }
    constexpr uint32_t Dim() const { return InstFields::Bits<33, 35>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
};

// Row 254.
struct InstSuredB {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Size() const { return InstFields::Bits<20, 22>(RawWord); }
    constexpr bool Ba() const { return InstFields::Flag<23>(RawWord); }
    constexpr uint32_t AtomicOp() const { return InstFields::Bits<24, 26>(RawWord); }
    constexpr uint32_t Dim() const { return InstFields::Bits<33, 35>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
};

// Row 255.
struct InstSured {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Size() const { return InstFields::Bits<20, 22>(RawWord); }
    constexpr bool Ba() const { return InstFields::Flag<23>(RawWord); }
    constexpr uint32_t AtomicOp() const { return InstFields::Bits<24, 26>(RawWord); }
    constexpr uint32_t Dim() const { return InstFields::Bits<33, 35>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
};

// Row 256.
struct InstSustDB {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Size() const { return InstFields::Bits<20, 22>(RawWord); }
    constexpr bool Ba() const { return InstFields::Flag<23>(RawWord); }
    constexpr uint32_t CacheOp() const { return InstFields::Bits<24, 25>(RawWord); }
    constexpr uint32_t Dim() const { return InstFields::Bits<33, 35>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
};

// Row 257.
struct InstSustD {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Size() const { return InstFields::Bits<20, 22>(RawWord); }
    constexpr bool Ba() const { return InstFields::Flag<23>(RawWord); }
    constexpr uint32_t CacheOp() const { return InstFields::Bits<24, 25>(RawWord); }
    constexpr uint32_t Dim() const { return InstFields::Bits<33, 35>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
};

// Row 258.
struct InstSustB {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Rgba() const { return InstFields::Bits<20, 23>(RawWord); }
    constexpr uint32_t CacheOp() const { return InstFields::Bits<24, 25>(RawWord); }
    constexpr uint32_t Dim() const { return InstFields::Bits<33, 35>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
};

// Row 259.
struct InstSust {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Rgba() const { return InstFields::Bits<20, 23>(RawWord); }
    constexpr uint32_t CacheOp() const { return InstFields::Bits<24, 25>(RawWord); }
    constexpr uint32_t Dim() const { return InstFields::Bits<33, 35>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
};

// Row 260.
struct InstSync {
    uint64_t RawWord;

    constexpr uint32_t Condition() const { return InstFields::Bits<0, 4>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 261.
struct InstTex {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr Decoders::TexDim Dim() const { return static_cast<Decoders::TexDim>(InstFields::Bits<28, 30>(RawWord)); }
    constexpr uint32_t WMask() const { return InstFields::Bits<31, 34>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
    constexpr bool Dc() const { return InstFields::Flag<50>(RawWord); }
    constexpr bool Aoffi() const { return InstFields::Flag<54>(RawWord); }
    constexpr uint32_t LodMode() const { return InstFields::Bits<55, 57>(RawWord); }
};

// Row 262.
struct InstTexB {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr Decoders::TexDim Dim() const { return static_cast<Decoders::TexDim>(InstFields::Bits<28, 30>(RawWord)); }
    constexpr uint32_t WMask() const { return InstFields::Bits<31, 34>(RawWord); }
    constexpr bool Aoffib() const { return InstFields::Flag<36>(RawWord); }
    constexpr uint32_t LodMode() const { return InstFields::Bits<37, 39>(RawWord); }
    constexpr bool Dc() const { return InstFields::Flag<50>(RawWord); }
};

// Row 263.
struct InstTexs {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t Dest2() const { return InstFields::Bits<28, 35>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
    constexpr uint32_t WMask() const { return InstFields::Bits<50, 52>(RawWord); }
    constexpr uint32_t Target() const { return InstFields::Bits<53, 56>(RawWord); }
};

// Row 264.
struct InstTexsF16 {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t Dest2() const { return InstFields::Bits<28, 35>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
    constexpr uint32_t WMask() const { return InstFields::Bits<50, 52>(RawWord); }
    constexpr uint32_t Target() const { return InstFields::Bits<53, 56>(RawWord); }
};

// Row 265.
struct InstTld {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr Decoders::TexDim Dim() const { return static_cast<Decoders::TexDim>(InstFields::Bits<28, 30>(RawWord)); }
    constexpr uint32_t WMask() const { return InstFields::Bits<31, 34>(RawWord); }
    constexpr bool Toff() const { return InstFields::Flag<35>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
    constexpr bool Ms() const { return InstFields::Flag<50>(RawWord); }
    constexpr bool Lod() const { return InstFields::Flag<55>(RawWord); }
};

// Row 266.
struct InstTldB {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr Decoders::TexDim Dim() const { return static_cast<Decoders::TexDim>(InstFields::Bits<28, 30>(RawWord)); }
    constexpr uint32_t WMask() const { return InstFields::Bits<31, 34>(RawWord); }
    constexpr bool Toff() const { return InstFields::Flag<35>(RawWord); }
    constexpr bool Ms() const { return InstFields::Flag<50>(RawWord); }
    constexpr bool Lod() const { return InstFields::Flag<55>(RawWord); }
};

// Row 267.
struct InstTlds {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t Dest2() const { return InstFields::Bits<28, 35>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
    constexpr uint32_t WMask() const { return InstFields::Bits<50, 52>(RawWord); }
    constexpr uint32_t Target() const { return InstFields::Bits<53, 56>(RawWord); }
};

// Row 268.
struct InstTldsF16 {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t Dest2() const { return InstFields::Bits<28, 35>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
    constexpr uint32_t WMask() const { return InstFields::Bits<50, 52>(RawWord); }
    constexpr uint32_t Target() const { return InstFields::Bits<53, 56>(RawWord); }
};

// Row 269.
struct InstTld4 {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr Decoders::TexDim Dim() const { return static_cast<Decoders::TexDim>(InstFields::Bits<28, 30>(RawWord)); }
    constexpr uint32_t WMask() const { return InstFields::Bits<31, 34>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
    constexpr bool Dc() const { return InstFields::Flag<50>(RawWord); }
    constexpr uint32_t OffsetMode() const { return InstFields::Bits<54, 55>(RawWord); }
    constexpr uint32_t TexComp() const { return InstFields::Bits<56, 57>(RawWord); }
};

// Row 270.
struct InstTld4B {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr Decoders::TexDim Dim() const { return static_cast<Decoders::TexDim>(InstFields::Bits<28, 30>(RawWord)); }
    constexpr uint32_t WMask() const { return InstFields::Bits<31, 34>(RawWord); }
    constexpr uint32_t OffsetMode() const { return InstFields::Bits<36, 37>(RawWord); }
    constexpr uint32_t TexComp() const { return InstFields::Bits<38, 39>(RawWord); }
    constexpr bool Dc() const { return InstFields::Flag<50>(RawWord); }
};

// Row 271.
struct InstTld4s {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t Dest2() const { return InstFields::Bits<28, 35>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
    constexpr bool Dc() const { return InstFields::Flag<50>(RawWord); }
    constexpr bool Aoffi() const { return InstFields::Flag<51>(RawWord); }
    constexpr uint32_t TexComp() const { return InstFields::Bits<52, 53>(RawWord); }
};

// Row 272.
struct InstTld4sF16 {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t Dest2() const { return InstFields::Bits<28, 35>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
    constexpr uint32_t TexComp() const { return InstFields::Bits<52, 53>(RawWord); }
};

// Row 273.
struct InstTmml {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr Decoders::TexDim Dim() const { return static_cast<Decoders::TexDim>(InstFields::Bits<28, 30>(RawWord)); }
    constexpr uint32_t WMask() const { return InstFields::Bits<31, 34>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
};

// Row 274.
struct InstTmmlB {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr Decoders::TexDim Dim() const { return static_cast<Decoders::TexDim>(InstFields::Bits<28, 30>(RawWord)); }
    constexpr uint32_t WMask() const { return InstFields::Bits<31, 34>(RawWord); }
};

// Row 275.
struct InstTxa {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 276.
struct InstTxd {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr Decoders::TexDim Dim() const { return static_cast<Decoders::TexDim>(InstFields::Bits<28, 30>(RawWord)); }
    constexpr uint32_t WMask() const { return InstFields::Bits<31, 34>(RawWord); }
    constexpr bool Toff() const { return InstFields::Flag<35>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
};

// Row 277.
struct InstTxdB {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr Decoders::TexDim Dim() const { return static_cast<Decoders::TexDim>(InstFields::Bits<28, 30>(RawWord)); }
    constexpr uint32_t WMask() const { return InstFields::Bits<31, 34>(RawWord); }
    constexpr bool Toff() const { return InstFields::Flag<35>(RawWord); }
};

// Row 278.
struct InstTxq {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr Decoders::TexQuery Query() const { return static_cast<Decoders::TexQuery>(InstFields::Bits<22, 27>(RawWord)); }
    constexpr uint32_t WMask() const { return InstFields::Bits<31, 34>(RawWord); }
    constexpr uint32_t TidB() const { return InstFields::Bits<36, 48>(RawWord); }
};

// Row 279.
struct InstTxqB {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr Decoders::TexQuery Query() const { return static_cast<Decoders::TexQuery>(InstFields::Bits<22, 27>(RawWord)); }
    constexpr uint32_t WMask() const { return InstFields::Bits<31, 34>(RawWord); }
};

// Row 280.
struct InstVabsdiff {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 281.
struct InstVabsdiff4 {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 282.
struct InstVadd {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 283.
struct InstVmad {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm16() const { return InstFields::Bits<20, 35>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t BSelect() const { return InstFields::Bits<28, 30>(RawWord) | (InstFields::Bits<49, 49>(RawWord) << 3); }
    constexpr uint32_t ASelect() const { return InstFields::Bits<36, 38>(RawWord) | (InstFields::Bits<48, 48>(RawWord) << 3); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool BVideo() const { return InstFields::Flag<50>(RawWord); }
    constexpr uint32_t ResultShift() const { return InstFields::Bits<51, 52>(RawWord); }
    constexpr uint32_t AddMode() const { return InstFields::Bits<53, 54>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<55>(RawWord); }
};

// Row 284.
struct InstVmnmx {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm16() const { return InstFields::Bits<20, 35>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t BSelect() const { return InstFields::Bits<28, 30>(RawWord) | (InstFields::Bits<49, 49>(RawWord) << 3); }
    constexpr uint32_t ASelect() const { return InstFields::Bits<36, 38>(RawWord) | (InstFields::Bits<48, 48>(RawWord) << 3); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool BVideo() const { return InstFields::Flag<50>(RawWord); }
    constexpr uint32_t PostOp() const { return InstFields::Bits<51, 53>(RawWord); }
    constexpr bool DFormat() const { return InstFields::Flag<54>(RawWord); }
    constexpr bool Sat() const { return InstFields::Flag<55>(RawWord); }
    constexpr bool Mn() const { return InstFields::Flag<56>(RawWord); }
};

// Row 285.
struct InstVote {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<45, 47>(RawWord); }
    constexpr Decoders::VoteMode VoteMode() const { return static_cast<Decoders::VoteMode>(InstFields::Bits<48, 49>(RawWord)); }
};

// Row 286.
struct InstVotevtg {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 287.
struct InstVset {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 288.
struct InstVsetp {
    uint64_t RawWord;

    constexpr uint32_t DestPredInv() const { return InstFields::Bits<0, 2>(RawWord); }
    constexpr uint32_t DestPred() const { return InstFields::Bits<3, 5>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm16() const { return InstFields::Bits<20, 35>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr uint32_t BSelect() const { return InstFields::Bits<28, 30>(RawWord) | (InstFields::Bits<49, 49>(RawWord) << 3); }
    constexpr uint32_t ASelect() const { return InstFields::Bits<36, 38>(RawWord) | (InstFields::Bits<48, 48>(RawWord) << 3); }
    constexpr uint32_t SrcPred() const { return InstFields::Bits<39, 41>(RawWord); }
    constexpr bool SrcPredInv() const { return InstFields::Flag<42>(RawWord); }
    constexpr uint32_t VComp() const { return InstFields::Bits<43, 44>(RawWord) | (InstFields::Bits<47, 47>(RawWord) << 2); }
    constexpr uint32_t LogicalOp() const { return InstFields::Bits<45, 46>(RawWord); }
    constexpr bool BVideo() const { return InstFields::Flag<50>(RawWord); }
};

// Row 289.
struct InstVshl {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 290.
struct InstVshr {
    uint64_t RawWord;

    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
};

// Row 291.
struct InstXmadR {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t SrcB() const { return InstFields::Bits<20, 27>(RawWord); }
    constexpr bool HiloB() const { return InstFields::Flag<35>(RawWord); }
    constexpr bool Psl() const { return InstFields::Flag<36>(RawWord); }
    constexpr bool Mrg() const { return InstFields::Flag<37>(RawWord); }
    constexpr bool X() const { return InstFields::Flag<38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool ASigned() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool BSigned() const { return InstFields::Flag<49>(RawWord); }
    constexpr Decoders::XmadCop Cop() const { return static_cast<Decoders::XmadCop>(InstFields::Bits<50, 52>(RawWord)); }
    constexpr bool HiloA() const { return InstFields::Flag<53>(RawWord); }
};

// Row 292.
struct InstXmadI {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t Imm16() const { return InstFields::Bits<20, 35>(RawWord); }
    constexpr bool Psl() const { return InstFields::Flag<36>(RawWord); }
    constexpr bool Mrg() const { return InstFields::Flag<37>(RawWord); }
    constexpr bool X() const { return InstFields::Flag<38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool ASigned() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool BSigned() const { return InstFields::Flag<49>(RawWord); }
    constexpr Decoders::XmadCop Cop() const { return static_cast<Decoders::XmadCop>(InstFields::Bits<50, 52>(RawWord)); }
    constexpr bool HiloA() const { return InstFields::Flag<53>(RawWord); }
};

// Row 293.
struct InstXmadC {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool ASigned() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool BSigned() const { return InstFields::Flag<49>(RawWord); }
    constexpr Decoders::XmadCop2 Cop() const { return static_cast<Decoders::XmadCop2>(InstFields::Bits<50, 51>(RawWord)); }
    constexpr bool HiloB() const { return InstFields::Flag<52>(RawWord); }
    constexpr bool HiloA() const { return InstFields::Flag<53>(RawWord); }
    constexpr bool X() const { return InstFields::Flag<54>(RawWord); }
    constexpr bool Psl() const { return InstFields::Flag<55>(RawWord); }
    constexpr bool Mrg() const { return InstFields::Flag<56>(RawWord); }
};

// Row 294.
struct InstXmadRc {
    uint64_t RawWord;

    constexpr uint32_t Dest() const { return InstFields::Bits<0, 7>(RawWord); }
    constexpr uint32_t SrcA() const { return InstFields::Bits<8, 15>(RawWord); }
    constexpr uint32_t Pred() const { return InstFields::Bits<16, 18>(RawWord); }
    constexpr bool PredInv() const { return InstFields::Flag<19>(RawWord); }
    constexpr uint32_t CbufOffset() const { return InstFields::Bits<20, 33>(RawWord); }
    constexpr uint32_t CbufSlot() const { return InstFields::Bits<34, 38>(RawWord); }
    constexpr uint32_t SrcC() const { return InstFields::Bits<39, 46>(RawWord); }
    constexpr bool WriteCC() const { return InstFields::Flag<47>(RawWord); }
    constexpr bool ASigned() const { return InstFields::Flag<48>(RawWord); }
    constexpr bool BSigned() const { return InstFields::Flag<49>(RawWord); }
    constexpr Decoders::XmadCop2 Cop() const { return static_cast<Decoders::XmadCop2>(InstFields::Bits<50, 51>(RawWord)); }
    constexpr bool HiloB() const { return InstFields::Flag<52>(RawWord); }
    constexpr bool HiloA() const { return InstFields::Flag<53>(RawWord); }
    constexpr bool X() const { return InstFields::Flag<54>(RawWord); }
};

}  // namespace Kovrin::Graphics::Shader::Decoders
