/*
 * Pins the numeric value of each listed enumerator of the instruction field enums. The checks are
 * static_asserts inside one test, so a changed number stops the build of this file instead of
 * failing at run time. Gaps in a numbering are as much a part of the contract as the values, since
 * inserting a member without an explicit number would shift those after it.
 */
#include "Kovrin.Graphics.Shader/Decoders/InstFieldEnums.h"

#include <gtest/gtest.h>

using namespace Kovrin::Graphics::Shader::Decoders;

namespace {

// The cast is needed because a scoped enum does not compare with an int by itself; constexpr lets
// the result stand in a static_assert.
template <class E>
constexpr int V(E e) { return static_cast<int>(e); }

}  // namespace

TEST(InstFieldEnums, MemberValues) {
    // The numbering jumps from Exch at 8 to Safeadd at 10, so Safeadd cannot simply follow its
    // neighbour.
    static_assert(V(AtomOp::Add) == 0 && V(AtomOp::Min) == 1 && V(AtomOp::Max) == 2 && V(AtomOp::Inc) == 3 &&
                  V(AtomOp::Dec) == 4 && V(AtomOp::And) == 5 && V(AtomOp::Or) == 6 && V(AtomOp::Xor) == 7 &&
                  V(AtomOp::Exch) == 8 && V(AtomOp::Safeadd) == 10);
    // S64 stands at 5, after the float sizes, and not beside U64 at 2.
    static_assert(V(AtomSize::U32) == 0 && V(AtomSize::S32) == 1 && V(AtomSize::U64) == 2 &&
                  V(AtomSize::F32FtzRn) == 3 && V(AtomSize::F16x2FtzRn) == 4 && V(AtomSize::S64) == 5);
    static_assert(V(BarOp::Sync) == 0 && V(BarOp::Arv) == 1 && V(BarOp::Red) == 2 && V(BarOp::Scan) == 3 &&
                  V(BarOp::SyncAll) == 4);
    static_assert(V(DstFmt::F16) == 1 && V(DstFmt::F32) == 2 && V(DstFmt::F64) == 3);
    // The values combine as bits: Lt 1, Eq 2 and Gt 4, so Le is 1 + 2 = 3 and Ne is 1 + 4 = 5.
    // Adding 8 accepts unordered operands too: Lt 1 becomes Ltu 9, and Num 7 becomes T 15.
    static_assert(V(FComp::F) == 0 && V(FComp::Lt) == 1 && V(FComp::Eq) == 2 && V(FComp::Le) == 3 &&
                  V(FComp::Gt) == 4 && V(FComp::Ne) == 5 && V(FComp::Ge) == 6 && V(FComp::Num) == 7 &&
                  V(FComp::Nan) == 8 && V(FComp::Ltu) == 9 && V(FComp::Equ) == 10 && V(FComp::Leu) == 11 &&
                  V(FComp::Gtu) == 12 && V(FComp::Neu) == 13 && V(FComp::Geu) == 14 && V(FComp::T) == 15);
    static_assert(V(HalfSelect::B32) == 0 && V(HalfSelect::H0) == 1 && V(HalfSelect::H1) == 2);
    static_assert(V(HalfSwizzle::F16) == 0 && V(HalfSwizzle::F32) == 1 && V(HalfSwizzle::H0H0) == 2 &&
                  V(HalfSwizzle::H1H1) == 3);
    // Same low three bits as FComp, but 7 is T here, where FComp has Num, so the two enums cannot
    // be swapped by a cast.
    static_assert(V(IComp::F) == 0 && V(IComp::Lt) == 1 && V(IComp::Eq) == 2 && V(IComp::Le) == 3 &&
                  V(IComp::Gt) == 4 && V(IComp::Ne) == 5 && V(IComp::Ge) == 6 && V(IComp::T) == 7);
    // A signed format is its unsigned one plus 4: U16 is 1 and S16 is 5.
    static_assert(V(IDstFmt::U16) == 1 && V(IDstFmt::U32) == 2 && V(IDstFmt::U64) == 3 && V(IDstFmt::S16) == 5 &&
                  V(IDstFmt::S32) == 6 && V(IDstFmt::S64) == 7);
    static_assert(V(ISrcDstFmt::U8) == 0 && V(ISrcDstFmt::U16) == 1 && V(ISrcDstFmt::U32) == 2 &&
                  V(ISrcDstFmt::S8) == 4 && V(ISrcDstFmt::S16) == 5 && V(ISrcDstFmt::S32) == 6);
    // Signedness is the low bit here, unlike in the two enums above: U16 is 2 and S16 is 3.
    static_assert(V(LsSize2::U8) == 0 && V(LsSize2::S8) == 1 && V(LsSize2::U16) == 2 && V(LsSize2::S16) == 3 &&
                  V(LsSize2::B32) == 4 && V(LsSize2::B64) == 5 && V(LsSize2::B128) == 6);
    static_assert(V(MufuOp::Cos) == 0 && V(MufuOp::Sin) == 1 && V(MufuOp::Ex2) == 2 && V(MufuOp::Lg2) == 3 &&
                  V(MufuOp::Rcp) == 4 && V(MufuOp::Rsq) == 5 && V(MufuOp::Rcp64h) == 6 && V(MufuOp::Rsq64h) == 7 &&
                  V(MufuOp::Sqrt) == 8);
    // The D members rise from D2 to D8, while the M members run downward from M8 at 4 to M2 at 6.
    static_assert(V(MultiplyScale::NoScale) == 0 && V(MultiplyScale::D2) == 1 && V(MultiplyScale::D4) == 2 &&
                  V(MultiplyScale::D8) == 3 && V(MultiplyScale::M8) == 4 && V(MultiplyScale::M4) == 5 &&
                  V(MultiplyScale::M2) == 6);
    static_assert(V(OFmt::F16) == 0 && V(OFmt::F32) == 1 && V(OFmt::MrgH0) == 2 && V(OFmt::MrgH1) == 3);
    static_assert(V(OutType::Emit) == 1 && V(OutType::Cut) == 2 && V(OutType::EmitThenCut) == 3);
    // The low bit marks the array variant: _2d is 2 and Array2d is 3.
    static_assert(V(TexDim::_1d) == 0 && V(TexDim::Array1d) == 1 && V(TexDim::_2d) == 2 && V(TexDim::Array2d) == 3 &&
                  V(TexDim::_3d) == 4 && V(TexDim::Array3d) == 5 && V(TexDim::Cube) == 6 && V(TexDim::ArrayCube) == 7);
    static_assert(V(TexQuery::TexHeaderDimension) == 1 && V(TexQuery::TexHeaderTextureType) == 2 &&
                  V(TexQuery::TexHeaderSamplerPos) == 5 && V(TexQuery::TexSamplerFilter) == 16 &&
                  V(TexQuery::TexSamplerLod) == 18 && V(TexQuery::TexSamplerWrap) == 20 &&
                  V(TexQuery::TexSamplerBorderColor) == 22);
    static_assert(V(VoteMode::All) == 0 && V(VoteMode::Any) == 1 && V(VoteMode::Eq) == 2);
    // Cbcc at 4 needs a third bit; XmadCop2 ends at 3 and fits in two.
    static_assert(V(XmadCop::Cfull) == 0 && V(XmadCop::Clo) == 1 && V(XmadCop::Chi) == 2 && V(XmadCop::Csfu) == 3 &&
                  V(XmadCop::Cbcc) == 4);
    static_assert(V(XmadCop2::Cfull) == 0 && V(XmadCop2::Clo) == 1 && V(XmadCop2::Chi) == 2 && V(XmadCop2::Csfu) == 3);
    SUCCEED();
}
