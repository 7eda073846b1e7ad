// Integer comparisons (ICMP, ISET, ISETP), the minimum or maximum chosen by a predicate (IMNMX), and
// the comparison and addition-flag routines that the other integer families share.

#include <string>

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitIntegerHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Kovrin::Graphics::Shader::Instructions {

using Decoders::IComp;
using Decoders::Register;
using Decoders::RegisterType;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::Operation;
using E = Translation::EmitterContextInsts;
using H = InstEmitHelper;
using A = InstEmitAluHelper;
using I = InstEmitIntegerHelper;

namespace {

// The condition is printed as its number, because a value that gets here matched no named case of
// the switch that rejected it.
std::string UnexpectedCondition(IComp condition) {
    return "Unexpected condition \"" + std::to_string(static_cast<int>(condition)) + "\".";
}

// One comparison operation of `a` and `b` with a new local result.
Operand* Compare(InstEmit::Context& context, Instruction inst, Operand* a, Operand* b) {
    // A fresh local keeps the source registers intact until the caller copies the final result, so
    // an instruction may name one register as both source and destination.
    Operand* result = OperandHelper::MakeLocal();
    context.Append(Operation::New(inst, result, {a, b}));
    return result;
}

// Signedness changes the answer for words with the top bit set: 0xFFFFFFFF is less than 1 when
// signed (-1), but not when unsigned.
Operand* Less(InstEmit::Context& context, Operand* a, Operand* b, bool isSigned) {
    return Compare(context, isSigned ? Instruction::CompareLess : Instruction::CompareLessU32, a, b);
}

Operand* Greater(InstEmit::Context& context, Operand* a, Operand* b, bool isSigned) {
    return Compare(context, isSigned ? Instruction::CompareGreater : Instruction::CompareGreaterU32, a, b);
}

// There is no unsigned variant because equality depends only on the bits.
Operand* Equal(InstEmit::Context& context, Operand* a, Operand* b) {
    return Compare(context, Instruction::CompareEqual, a, b);
}

}  // namespace

Operand* InstEmitIntegerHelper::Flag(int index) { return OperandHelper::Register(Register(index, RegisterType::Flag)); }

Operand* InstEmitIntegerHelper::Predicate(uint32_t index) {
    return OperandHelper::Register(Register(static_cast<int32_t>(index), RegisterType::Predicate));
}

Operand* InstEmitIntegerHelper::Const(int32_t value) { return OperandHelper::MakeConstant(value); }

// Maps each condition to one comparison operation. F and T become the constants 0 and -1, so true
// is a word with all bits set and callers can combine results with bitwise AND, OR and NOT as if
// they were logic values. `isSigned` matters only to the four ordering conditions.
Operand* InstEmitIntegerHelper::GetIntComparison(Context& context, IComp condition, Operand* a, Operand* b,
                                                 bool isSigned) {
    switch (condition) {
        case IComp::F: return Const(0);
        case IComp::T: return Const(-1);
        case IComp::Lt: return Less(context, a, b, isSigned);
        case IComp::Eq: return Equal(context, a, b);
        case IComp::Le:
            return Compare(context, isSigned ? Instruction::CompareLessOrEqual : Instruction::CompareLessOrEqualU32, a,
                           b);
        case IComp::Gt: return Greater(context, a, b, isSigned);
        case IComp::Ne: return Compare(context, Instruction::CompareNotEqual, a, b);
        case IComp::Ge:
            return Compare(context,
                           isSigned ? Instruction::CompareGreaterOrEqual : Instruction::CompareGreaterOrEqualU32, a, b);
    }
    throw InvalidOperationException(UnexpectedCondition(condition));
}

// The upper words decide unless they are equal; then the flags of the lower words break the tie. Z
// means the lower words were equal, and C means their subtraction did not borrow, so the lower `a`
// was at least the lower `b`. The instructions that set these flags must therefore come first.
// `less` or `greater` and `equal` are separate statements to fix the order in which their
// operations are appended.
Operand* InstEmitIntegerHelper::GetIntComparisonExtended(Context& context, IComp condition, Operand* a, Operand* b,
                                                         bool isSigned) {
    switch (condition) {
        case IComp::F: return Const(0);
        case IComp::T: return Const(-1);
        case IComp::Lt: {
            Operand* less = Less(context, a, b, isSigned);
            Operand* equal = Equal(context, a, b);
            // For 0x1_00000000 against 0x1_00000001 the upper words are equal and 0 - 1 borrows,
            // so C is clear and the result is true.
            return E::BitwiseOr(context, less, E::BitwiseAnd(context, equal, E::BitwiseNot(context, Flag(2))));
        }
        case IComp::Eq: return E::BitwiseAnd(context, Equal(context, a, b), Flag(0));
        case IComp::Le: {
            Operand* less = Less(context, a, b, isSigned);
            Operand* equal = Equal(context, a, b);
            // Z has to be tested as well as C: equal lower words do not borrow, so C alone would
            // report "not less" and miss the "or equal" half.
            Operand* zOrNotC = E::BitwiseOr(context, Flag(0), E::BitwiseNot(context, Flag(2)));
            return E::BitwiseOr(context, less, E::BitwiseAnd(context, equal, zOrNotC));
        }
        case IComp::Gt: {
            Operand* greater = Greater(context, a, b, isSigned);
            Operand* equal = Equal(context, a, b);
            // C alone would also accept equal lower words, so Z must be clear for a strict
            // "greater".
            Operand* notZAndC = E::BitwiseAnd(context, E::BitwiseNot(context, Flag(0)), Flag(2));
            return E::BitwiseOr(context, greater, E::BitwiseAnd(context, equal, notZAndC));
        }
        case IComp::Ne: {
            Operand* notEqual = Compare(context, Instruction::CompareNotEqual, a, b);
            return E::BitwiseOr(context, notEqual, E::BitwiseNot(context, Flag(0)));
        }
        case IComp::Ge: {
            Operand* greater = Greater(context, a, b, isSigned);
            Operand* equal = Equal(context, a, b);
            return E::BitwiseOr(context, greater, E::BitwiseAnd(context, equal, Flag(2)));
        }
    }
    // This throws ArgumentException where GetIntComparison throws InvalidOperationException; a
    // handler for one type is not written for the other.
    throw ArgumentException(UnexpectedCondition(condition));
}

// Derives the flags from the finished sum instead of from the addition itself. `a` and `b` are
// read again here, so they must still hold the addends: call this before a destination register
// that is also an addend gets overwritten.
void InstEmitIntegerHelper::SetIaddFlags(Context& context, Operand* result, Operand* a, Operand* b, bool write,
                                         bool extended) {
    if (!write) return;

    // C: the sum wrapped; with a carry in, a sum equal to `a` wrapped exactly when the old C was set.
    Operand* carry = E::ICompareLessUnsigned(context, result, a);
    // Without a carry in, 0xFFFFFFFF + 1 gives 0, which is below `a`, so C is set. With one, `a` +
    // 0xFFFFFFFF + 1 gives `a` again, which the "less" test misses; if the old C was clear, the
    // same equality only means that `b` was 0.
    if (extended) {
        Operand* same = E::BitwiseAnd(context, E::ICompareEqual(context, result, a), Flag(2));
        carry = E::BitwiseOr(context, same, carry);
    }
    // The old C is consumed just above, so this write must not move ahead of that read.
    E::Copy(context, Flag(2), carry);

    // V: both addends have one sign and the result the other.
    Operand* resultDiffers = E::BitwiseExclusiveOr(context, result, a);
    // Only bit 31 counts, and the signed test against 0 extracts it. For 0x7FFFFFFF + 1 =
    // 0x80000000, `result` ^ `a` is 0xFFFFFFFF and ~(`a` ^ `b`) is 0x80000001; their AND is
    // negative, so V is set.
    Operand* addendsAgree = E::BitwiseNot(context, E::BitwiseExclusiveOr(context, a, b));
    Operand* overflow = E::ICompareLess(context, E::BitwiseAnd(context, resultDiffers, addendsAgree), Const(0));
    E::Copy(context, Flag(3), overflow);

    A::SetZnFlags(context, result, true, extended);
}

namespace {

// Selects `a` when `c` meets the condition against zero, otherwise `b`. With an unsigned compare,
// Lt is never true and Ge is always true, since no unsigned word is below 0. No flags are written.
// The operands arrive already built because the forms differ in which of them comes from the
// constant buffer.
void EmitIcmp(InstEmit::Context& context, IComp condition, Operand* a, Operand* b, Operand* c, uint32_t rd,
              bool isSigned) {
    Operand* cmp = I::GetIntComparison(context, condition, c, I::Const(0), isSigned);
    Operand* result = E::ConditionalSelect(context, cmp, a, b);
    E::Copy(context, H::GetRegisterSource(rd), result);
}

Operand* Comparison(InstEmit::Context& context, IComp condition, Operand* a, Operand* b, bool isSigned,
                    bool extended) {
    return extended ? I::GetIntComparisonExtended(context, condition, a, b, isSigned)
                    : I::GetIntComparison(context, condition, a, b, isSigned);
}

template <typename Op>
void EmitIset(InstEmit::Context& context, const Op& op, Operand* b) {
    Operand* a = H::GetRegisterSource(op.SrcA());
    Operand* condition = Comparison(context, op.IComp(), a, b, op.Signed(), op.X());
    Operand* predicate = H::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    Operand* combined = A::GetPredLogicalOp(context, op.LogicalOp(), condition, predicate);
    Operand* dest = H::GetRegisterSource(op.Dest());
    // Without BVal the destination receives the logic value itself, -1 or 0, and the integer flag
    // routine describes that word.
    if (!op.BVal()) {
        E::Copy(context, dest, combined);
        A::SetZnFlags(context, combined, op.WriteCC(), op.X());
        return;
    }
    // Integer 0 can stand beside 1.0f because +0.0 has the same all-zero bits.
    Operand* value = E::ConditionalSelect(context, combined, OperandHelper::MakeFloatConstant(1.0f), I::Const(0));
    E::Copy(context, dest, value);
    if (op.WriteCC()) {
        // The value is a float here, so the flags come from floating-point compares. It is either
        // 1.0 or 0, so Z is set exactly for a false result and N always ends up clear.
        E::Copy(context, I::Flag(0), E::FPCompareEqual(context, value, I::Const(0), Instruction::FP32));
        E::Copy(context, I::Flag(1), E::FPCompareLess(context, value, I::Const(0), Instruction::FP32));
    }
}

// Evaluates the comparison as EmitIset does, but the outcome goes only to predicates: no general
// register or condition flag is written here.
template <typename Op>
void EmitIsetp(InstEmit::Context& context, const Op& op, Operand* b) {
    Operand* a = H::GetRegisterSource(op.SrcA());
    Operand* condition = Comparison(context, op.IComp(), a, b, op.Signed(), op.X());
    // A bitwise NOT serves as the logical inverse because true is -1 and false is 0; a true value
    // of 1 would become -2, which is still non-zero.
    Operand* inverse = E::BitwiseNot(context, condition);
    Operand* predicate = H::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    A::SetPredicatePair(context, op.LogicalOp(), condition, inverse, predicate, op.DestPred(), op.DestPredInv());
}

// Both candidates are computed and the predicate picks one, so no branch is needed: true gives the
// minimum, false the maximum.
template <typename Op>
void EmitImnmx(InstEmit::Context& context, const Op& op, Operand* b) {
    Operand* a = H::GetRegisterSource(op.SrcA());
    Operand* predicate = H::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    // For 0xFFFFFFFF and 1 the signed minimum is 0xFFFFFFFF (-1), while the unsigned minimum is 1.
    Operand* minimum = op.Signed() ? E::IMinimumS32(context, a, b) : E::IMinimumU32(context, a, b);
    Operand* maximum = op.Signed() ? E::IMaximumS32(context, a, b) : E::IMaximumU32(context, a, b);
    Operand* result = E::ConditionalSelect(context, predicate, minimum, maximum);
    E::Copy(context, H::GetRegisterSource(op.Dest()), result);
    // The extended argument is fixed to false, unlike in EmitIset, which passes the X field on.
    A::SetZnFlags(context, result, op.WriteCC(), false);
}

}  // namespace

void InstEmit::IcmpR(Context& context) {
    const auto op = context.GetOp<Decoders::InstIcmpR>();
    EmitIcmp(context, op.IComp(), H::GetRegisterSource(op.SrcA()), H::GetRegisterSource(op.SrcB()),
             H::GetRegisterSource(op.SrcC()), op.Dest(), op.Signed());
}

void InstEmit::IcmpI(Context& context) {
    const auto op = context.GetOp<Decoders::InstIcmpI>();
    EmitIcmp(context, op.IComp(), H::GetRegisterSource(op.SrcA()), H::GetImm20Source(op.Imm20()),
             H::GetRegisterSource(op.SrcC()), op.Dest(), op.Signed());
}

void InstEmit::IcmpC(Context& context) {
    const auto op = context.GetOp<Decoders::InstIcmpC>();
    EmitIcmp(context, op.IComp(), H::GetRegisterSource(op.SrcA()), I::Cbuf(op), H::GetRegisterSource(op.SrcC()),
             op.Dest(), op.Signed());
}

void InstEmit::IcmpRc(Context& context) {
    const auto op = context.GetOp<Decoders::InstIcmpRc>();
    // Here the register SrcC supplies the value chosen when the test fails, and the constant
    // buffer supplies the value tested against zero; IcmpC has these two the other way round.
    EmitIcmp(context, op.IComp(), H::GetRegisterSource(op.SrcA()), H::GetRegisterSource(op.SrcC()), I::Cbuf(op),
             op.Dest(), op.Signed());
}

void InstEmit::IsetR(Context& context) {
    const auto op = context.GetOp<Decoders::InstIsetR>();
    EmitIset(context, op, H::GetRegisterSource(op.SrcB()));
}

void InstEmit::IsetI(Context& context) {
    const auto op = context.GetOp<Decoders::InstIsetI>();
    EmitIset(context, op, H::GetImm20Source(op.Imm20()));
}

void InstEmit::IsetC(Context& context) {
    const auto op = context.GetOp<Decoders::InstIsetC>();
    EmitIset(context, op, I::Cbuf(op));
}

void InstEmit::IsetpR(Context& context) {
    const auto op = context.GetOp<Decoders::InstIsetpR>();
    EmitIsetp(context, op, H::GetRegisterSource(op.SrcB()));
}

void InstEmit::IsetpI(Context& context) {
    const auto op = context.GetOp<Decoders::InstIsetpI>();
    EmitIsetp(context, op, H::GetImm20Source(op.Imm20()));
}

void InstEmit::IsetpC(Context& context) {
    const auto op = context.GetOp<Decoders::InstIsetpC>();
    EmitIsetp(context, op, I::Cbuf(op));
}

void InstEmit::ImnmxR(Context& context) {
    const auto op = context.GetOp<Decoders::InstImnmxR>();
    EmitImnmx(context, op, H::GetRegisterSource(op.SrcB()));
}

void InstEmit::ImnmxI(Context& context) {
    const auto op = context.GetOp<Decoders::InstImnmxI>();
    EmitImnmx(context, op, H::GetImm20Source(op.Imm20()));
}

void InstEmit::ImnmxC(Context& context) {
    const auto op = context.GetOp<Decoders::InstImnmxC>();
    EmitImnmx(context, op, I::Cbuf(op));
}

}  // namespace Kovrin::Graphics::Shader::Instructions
