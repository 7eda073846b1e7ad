// Shifts: the funnel shift over a register pair (SHF) and the 32-bit shifts (SHL, SHR). An amount
// at or beyond the width gives 0 (or the sign of A for an arithmetic right shift) unless `M` wraps
// the amount to the width.

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitIntegerHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Kovrin::Graphics::Shader::Instructions {

using IntermediateRepresentation::Operand;
using E = Translation::EmitterContextInsts;
using H = InstEmitHelper;
using A = InstEmitAluHelper;
using I = InstEmitIntegerHelper;

namespace {

using Context = InstEmit::Context;

// The bits of `word` that a funnel shift by `amount` (0-31) moves into the other word: `word`
// shifted by 32 - `amount` the other way, taken as two shifts (by 1, then by 31 - `amount`) so that
// an amount of 0 moves nothing instead of shifting by the full width, which the host leaves
// undefined.
Operand* CrossWord(Context& context, Operand* word, Operand* amount, bool left) {
    // For an amount of 8 the rest is 23, so the word moves by 1 + 23 = 24 bits in total. An amount
    // above 31 makes the rest negative and the value meaningless; EmitShf then selects another
    // result in its place.
    Operand* rest = E::ISubtract(context, I::Const(31), amount);
    if (left) return E::ShiftLeft(context, E::ShiftLeft(context, word, I::Const(1)), rest);
    return E::ShiftRightU32(context, E::ShiftRightU32(context, word, I::Const(1)), rest);
}

// A is the low word, C the high word, B the amount; only the selected 32-bit word is written.
void EmitShf(Context& context, uint32_t shiftWidth, Operand* a, Operand* b, Operand* c, uint32_t rd, bool mask,
             bool left, bool writeCC) {
    // Widths 2 and 3 both shift the full 64-bit pair; they differ only in a right shift, where 3
    // fills with the sign of C.
    const bool wide = shiftWidth == 2 || shiftWidth == 3;
    const int32_t width = wide ? 64 : 32;
    // Both widths are powers of two, so the AND is a modulo: 70 becomes 6 at width 64.
    if (mask) b = E::BitwiseAnd(context, b, I::Const(width - 1));

    Operand* result = nullptr;
    if (left) {
        // A left shift keeps the high word of the pair. With C = 1, A = 0xAB000000 and an amount
        // of 8, C gives 0x100, the top byte of A gives 0xAB, and the result is 0x1AB.
        Operand* high = E::ShiftLeft(context, c, b);
        result = E::BitwiseOr(context, high, CrossWord(context, a, b, false));
        if (wide) {
            // From 32 on nothing of C is left in the high word and A alone supplies it: an amount
            // of 40 gives A << 8.
            Operand* beyond = E::ICompareGreaterOrEqualUnsigned(context, b, I::Const(32));
            result = E::ConditionalSelect(context, beyond,
                                          E::ShiftLeft(context, a, E::ISubtract(context, b, I::Const(32))), result);
        }
    } else {
        // A right shift keeps the low word: A moves down and the low bits of C fill the space it
        // leaves at the top.
        Operand* low = E::ShiftRightU32(context, a, b);
        result = E::BitwiseOr(context, low, CrossWord(context, c, b, true));
        if (wide) {
            // Below 32 this difference wraps to a huge amount, but the select further down then
            // ignores the shift that uses it.
            Operand* amount = E::ISubtract(context, b, I::Const(32));
            // The sign matters only from 32 on. For smaller amounts the bits entering the low word
            // are real bits of C, so signed and unsigned shifts agree.
            Operand* shiftedHigh = shiftWidth == 3 ? E::ShiftRightS32(context, c, amount)
                                                   : E::ShiftRightU32(context, c, amount);
            Operand* beyond = E::ICompareGreaterOrEqualUnsigned(context, b, I::Const(32));
            result = E::ConditionalSelect(context, beyond, shiftedHigh, result);
        }
    }
    // The comparison is unsigned, so a negative amount counts as out of range too. A masked amount
    // is below the width already and needs no test.
    if (!mask) {
        Operand* inRange = E::ICompareLessUnsigned(context, b, I::Const(width));
        result = E::ConditionalSelect(context, inRange, result, I::Const(0));
    }
    E::Copy(context, H::GetRegisterSource(rd), result);
    // The flags are taken from the final result, after any replacement by 0 for an amount out of
    // range.
    A::SetZnFlags(context, result, writeCC, false);
}

// Gathers the fields the SHF forms have in common, leaving the source of the amount and the
// direction to the caller.
template <typename Op>
void EmitShfForm(Context& context, const Op& op, Operand* b, bool left) {
    EmitShf(context, op.ShiftWidth(), H::GetRegisterSource(op.SrcA()), b, H::GetRegisterSource(op.SrcC()), op.Dest(),
            op.M(), left, op.WriteCC());
}

void EmitShl(Context& context, Operand* a, Operand* b, uint32_t rd, bool mask) {
    // The mask is applied before the shift, so 33 shifts by 1; without it, 33 gives 0.
    if (mask) b = E::BitwiseAnd(context, b, I::Const(31));
    Operand* result = E::ShiftLeft(context, a, b);
    if (!mask) {
        Operand* inRange = E::ICompareLessUnsigned(context, b, I::Const(32));
        result = E::ConditionalSelect(context, inRange, result, I::Const(0));
    }
    E::Copy(context, H::GetRegisterSource(rd), result);
}

void EmitShr(Context& context, Operand* a, Operand* b, uint32_t rd, bool mask, bool bitReverse, bool isSigned) {
    // The reversal must come before everything else: the shift and the sign fill both work on the
    // reversed value, whose sign is bit 0 of the original register.
    if (bitReverse) a = E::BitfieldReverse(context, a);
    if (mask) b = E::BitwiseAnd(context, b, I::Const(31));
    Operand* result = isSigned ? E::ShiftRightS32(context, a, b) : E::ShiftRightU32(context, a, b);
    if (!mask) {
        Operand* inRange = E::ICompareLessUnsigned(context, b, I::Const(32));
        // Shifting by 31 spreads the sign over the whole word: A = 0x80000000 with an unmasked
        // amount of 40 gives 0xFFFFFFFF, and a non-negative A gives 0.
        Operand* fill = isSigned ? E::ShiftRightS32(context, a, I::Const(31)) : I::Const(0);
        result = E::ConditionalSelect(context, inRange, result, fill);
    }
    E::Copy(context, H::GetRegisterSource(rd), result);
}

template <typename Op>
void EmitShrForm(Context& context, const Op& op, Operand* b) {
    EmitShr(context, H::GetRegisterSource(op.SrcA()), b, op.Dest(), op.M(), op.Brev(), op.Signed());
}

}  // namespace

void InstEmit::ShfLR(Context& context) {
    const auto op = context.GetOp<Decoders::InstShfLR>();
    EmitShfForm(context, op, H::GetRegisterSource(op.SrcB()), true);
}

void InstEmit::ShfRR(Context& context) {
    const auto op = context.GetOp<Decoders::InstShfRR>();
    EmitShfForm(context, op, H::GetRegisterSource(op.SrcB()), false);
}

void InstEmit::ShfLI(Context& context) {
    const auto op = context.GetOp<Decoders::InstShfLI>();
    // The immediate amount passes through the same masking and range check as a register one: 40
    // at the 32-bit width gives 0, or a shift by 8 when `M` is set.
    EmitShfForm(context, op, I::Const(static_cast<int32_t>(op.Imm6())), true);
}

void InstEmit::ShfRI(Context& context) {
    const auto op = context.GetOp<Decoders::InstShfRI>();
    EmitShfForm(context, op, I::Const(static_cast<int32_t>(op.Imm6())), false);
}

void InstEmit::ShlR(Context& context) {
    const auto op = context.GetOp<Decoders::InstShlR>();
    EmitShl(context, H::GetRegisterSource(op.SrcA()), H::GetRegisterSource(op.SrcB()), op.Dest(), op.M());
}

void InstEmit::ShlI(Context& context) {
    const auto op = context.GetOp<Decoders::InstShlI>();
    EmitShl(context, H::GetRegisterSource(op.SrcA()), H::GetImm20Source(op.Imm20()), op.Dest(), op.M());
}

void InstEmit::ShlC(Context& context) {
    const auto op = context.GetOp<Decoders::InstShlC>();
    EmitShl(context, H::GetRegisterSource(op.SrcA()), I::Cbuf(op), op.Dest(), op.M());
}

void InstEmit::ShrR(Context& context) {
    const auto op = context.GetOp<Decoders::InstShrR>();
    EmitShrForm(context, op, H::GetRegisterSource(op.SrcB()));
}

void InstEmit::ShrI(Context& context) {
    const auto op = context.GetOp<Decoders::InstShrI>();
    EmitShrForm(context, op, H::GetImm20Source(op.Imm20()));
}

void InstEmit::ShrC(Context& context) {
    const auto op = context.GetOp<Decoders::InstShrC>();
    EmitShrForm(context, op, I::Cbuf(op));
}

}  // namespace Kovrin::Graphics::Shader::Instructions
