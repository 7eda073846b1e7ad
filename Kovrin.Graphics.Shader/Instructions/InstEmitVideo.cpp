// Video instructions on selected bytes, half-words or whole words: multiply-add with a 64-bit
// intermediate (VMAD), minimum or maximum with a second operation (VMNMX) and comparison into two
// predicates (VSETP). None of them writes the condition flags.

#include <cstdint>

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

// Bit 3 of a select marks its operand as signed.
bool IsSignedSelect(uint32_t select) { return (select & 8) != 0; }

// Operand B: a selected part of register `SrcB`, or the 16-bit immediate extended by the select's
// signedness.
template <typename Op>
Operand* VideoB(Context& context, const Op& op) {
    // Only the register form honours the whole select; the immediate form uses just bit 3 of it.
    if (op.BVideo()) return A::Extend(context, H::GetRegisterSource(op.SrcB()), op.BSelect());
    const uint32_t imm = op.Imm16();
    // Immediate 0xFFFF becomes -1 under a signed select and 65535 under an unsigned one.
    const int32_t value = IsSignedSelect(op.BSelect()) ? static_cast<int16_t>(imm) : static_cast<int32_t>(imm & 0xFFFF);
    return I::Const(value);
}

// (low, high) plus the 32-bit `addend`, the carry of the low word going into the high word.
void AddToLong(Context& context, Operand*& low, Operand*& high, Operand* addend) {
    // `low` and `high` are references, so the caller's pair is replaced. The low word has to be
    // added first, because that call fills in `carry`: low 0xFFFFFFFF plus 1 gives 0 and adds 1 to
    // `high`.
    Operand* carry = nullptr;
    low = A::AddWithCarry(context, low, addend, carry);
    high = E::IAdd(context, high, carry);
}

}  // namespace

// Builds the product as a (low, high) pair, then applies the add mode, the right shift and the
// saturation in that order. Both words must stay in step until the end, since the shift pulls bits
// down from `high` and the saturation detects overflow from it.
void InstEmit::Vmad(Context& context) {
    const auto op = context.GetOp<Decoders::InstVmad>();
    const bool aSigned = IsSignedSelect(op.ASelect());
    const bool bSigned = IsSignedSelect(op.BSelect());
    const uint32_t addMode = op.AddMode();

    Operand* a = A::Extend(context, H::GetRegisterSource(op.SrcA()), op.ASelect());
    Operand* c = H::GetRegisterSource(op.SrcC());
    // Mode 1 subtracts C from the product, mode 2 subtracts the product from C, and mode 3 adds C
    // and one more.
    if (addMode == 1) c = E::INegate(context, c);
    Operand* b = VideoB(context, op);

    // The low 32 bits of a product are the same for signed and unsigned operands, so only the high
    // word needs the cases below.
    Operand* low = E::IMultiply(context, a, b);
    Operand* high = nullptr;
    if (aSigned == bSigned) {
        high = aSigned ? E::MultiplyHighS32(context, a, b) : E::MultiplyHighU32(context, a, b);
    } else {
        // The unsigned high product corrected by the sign of the signed operand.
        Operand* signedOperand = aSigned ? a : b;
        Operand* unsignedOperand = aSigned ? b : a;
        // The arithmetic shift yields -1 for a negative signed operand and 0 otherwise, so the
        // correction is minus the unsigned operand or nothing. For a = -1 signed and b = 2
        // unsigned, the unsigned high word is 1 and the correction -2, giving high -1 with low
        // 0xFFFFFFFE, which is -2.
        Operand* correction =
            E::IMultiply(context, unsignedOperand, E::ShiftRightS32(context, signedOperand, I::Const(31)));
        high = E::IAdd(context, correction, E::MultiplyHighU32(context, a, b));
    }

    // The product is negated before C is added, so C keeps its own sign.
    if (addMode == 2) {
        auto negated = A::NegateLong(context, low, high);
        low = negated[0];
        high = negated[1];
    }
    AddToLong(context, low, high, c);
    if (addMode == 3) AddToLong(context, low, high, I::Const(1));

    // Decides between arithmetic and logical shift of the high word, and between the two
    // saturation ranges.
    const bool signedResult = op.ASelect() == 14 || op.BSelect() == 14 || addMode == 1 || addMode == 2;
    const uint32_t resultShift = op.ResultShift();
    if (resultShift == 1 || resultShift == 2) {
        const int32_t k = resultShift == 1 ? 7 : 15;
        Operand* lowPart = E::ShiftRightU32(context, low, I::Const(k));
        // The low k bits of `high` move into the top of `low`. With k = 7, high 1 and low 0 (2^32)
        // give low 1 << 25, which is 2^25.
        low = E::BitwiseOr(context, lowPart, E::ShiftLeft(context, high, I::Const(32 - k)));
        high = signedResult ? E::ShiftRightS32(context, high, I::Const(k)) : E::ShiftRightU32(context, high, I::Const(k));
    }

    if (op.Sat()) {
        Operand* sign = E::ShiftRightS32(context, high, I::Const(31));
        if (signedResult) {
            // A signed pair fits in 32 bits only if `high` repeats the sign of `low`. High 0 with
            // low 0x80000000 does not: the sign of `low` gives -1, so the value is clamped to
            // INT32_MAX.
            Operand* overflow = E::ICompareNotEqual(context, high, E::ShiftRightS32(context, low, I::Const(31)));
            Operand* limit = E::ConditionalSelect(context, sign, I::Const(INT32_MIN), I::Const(INT32_MAX));
            low = E::ConditionalSelect(context, overflow, limit, low);
        } else {
            Operand* overflow = E::ICompareNotEqual(context, high, I::Const(0));
            // The inverted sign is the limit itself: 0xFFFFFFFF when `high` has bit 31 clear, 0
            // when it is set.
            low = E::ConditionalSelect(context, overflow, E::BitwiseNot(context, sign), low);
        }
    }
    E::Copy(context, H::GetRegisterSource(op.Dest()), low);
}

// Works in three steps: the minimum or maximum of A and B, an optional clamp to the destination's
// range, then the second operation with C.
void InstEmit::Vmnmx(Context& context) {
    const auto op = context.GetOp<Decoders::InstVmnmx>();
    const bool aSigned = IsSignedSelect(op.ASelect());
    const bool bSigned = IsSignedSelect(op.BSelect());

    Operand* a = A::Extend(context, H::GetRegisterSource(op.SrcA()), op.ASelect());
    Operand* b = VideoB(context, op);
    Operand* c = H::GetRegisterSource(op.SrcC());

    Operand* result = nullptr;
    bool signedResult = false;
    if (aSigned == bSigned) {
        // `Mn` set selects the maximum, clear the minimum.
        if (op.Mn()) {
            result = aSigned ? E::IMaximumS32(context, a, b) : E::IMaximumU32(context, a, b);
        } else {
            result = aSigned ? E::IMinimumS32(context, a, b) : E::IMinimumU32(context, a, b);
        }
        signedResult = aSigned;
    } else {
        // An unsigned operand with bit 31 set is the result itself.
        Operand* first = op.Mn() ? E::IMaximumU32(context, a, b) : E::IMinimumS32(context, a, b);
        Operand* unsignedOperand = aSigned ? b : a;
        result = E::ConditionalSelect(context, E::ICompareLess(context, unsignedOperand, I::Const(0)),
                                      unsignedOperand, first);
        signedResult = !op.Mn();
    }

    // Clamps only when the signedness of the result and of the destination differ. An unsigned
    // 0x80000000 for a signed destination becomes 0x7FFFFFFF, and a signed -5 for an unsigned one
    // becomes 0.
    if (op.Sat()) {
        if (op.DFormat() && !signedResult) {
            result = E::IMinimumU32(context, result, I::Const(INT32_MAX));
        } else if (!op.DFormat() && signedResult) {
            result = E::IMaximumS32(context, result, I::Const(0));
        }
    }

    // Cases 0 to 3 keep C and replace one half-word or byte of it with the low bits of the result.
    // With C = 0x11223344 and result 0xAA, case 3 gives 0x11AA3344.
    switch (op.PostOp()) {
        case 0: result = E::BitfieldInsert(context, c, result, I::Const(16), I::Const(16)); break;
        case 1: result = E::BitfieldInsert(context, c, result, I::Const(0), I::Const(16)); break;
        case 2: result = E::BitfieldInsert(context, c, result, I::Const(0), I::Const(8)); break;
        case 3: result = E::BitfieldInsert(context, c, result, I::Const(16), I::Const(8)); break;
        case 4: result = E::IAdd(context, result, c); break;
        case 5:
            // From here on the signedness is the destination's, not that of A and B.
            result = op.DFormat() ? E::IMinimumS32(context, result, c) : E::IMinimumU32(context, result, c);
            break;
        case 6:
            result = op.DFormat() ? E::IMaximumS32(context, result, c) : E::IMaximumU32(context, result, c);
            break;
        // Other values write the result unchanged and ignore C.
        default: break;
    }
    E::Copy(context, H::GetRegisterSource(op.Dest()), result);
}

void InstEmit::Vsetp(Context& context) {
    const auto op = context.GetOp<Decoders::InstVsetp>();
    const bool aSigned = IsSignedSelect(op.ASelect());
    const bool bSigned = IsSignedSelect(op.BSelect());
    const auto condition = static_cast<Decoders::IComp>(op.VComp() & 7);

    Operand* a = A::Extend(context, H::GetRegisterSource(op.SrcA()), op.ASelect());
    Operand* b = VideoB(context, op);

    auto isWhole = [](uint32_t select) { return select == 6 || select == 14; };
    Operand* result = nullptr;
    if (aSigned != bSigned && (isWhole(op.ASelect()) || isWhole(op.BSelect()))) {
        result = I::Const(0);
    } else if (aSigned != bSigned) {
        // Neither operand is a whole word here, so both extended values fit in a signed 32-bit
        // integer and a signed comparison is exact: an unsigned byte 255 is greater than a signed
        // -1.
        result = I::GetIntComparison(context, condition, a, b, true);
    } else {
        result = I::GetIntComparison(context, condition, a, b, aSigned);
    }

    // Relies on booleans being -1 or 0, which a bitwise NOT swaps.
    Operand* inverse = E::BitwiseNot(context, result);
    Operand* predicate = H::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    A::SetPredicatePair(context, op.LogicalOp(), result, inverse, predicate, op.DestPred(), op.DestPredInv());
}

}  // namespace Kovrin::Graphics::Shader::Instructions
