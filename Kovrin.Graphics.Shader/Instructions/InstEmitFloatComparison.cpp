// Floating-point comparisons into registers and predicates, the compare-with-zero select, packed
// half comparisons, and minimum/maximum. IR booleans are -1 (true) and 0 (false).

#include <string>

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitFloatHelper.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Kovrin::Graphics::Shader::Instructions {

using namespace Decoders;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::Operation;
using E = Translation::EmitterContextInsts;
using H = InstEmitHelper;
using A = InstEmitAluHelper;
using F = InstEmitFloatHelper;
using Context = Translation::EmitterContext;
using Pair = InstEmitHelper::Pair;

namespace {

// FP32 and FP64 are type bits that get ORed into an opcode by With, not operations of their own.
// The shared emitters below take one as `fpType` or choose one from `isFP64`, and the operands
// they are given must already have that type.
constexpr Instruction FP32 = Instruction::FP32;
constexpr Instruction FP64 = Instruction::FP64;

// The same operand form serves as a source and as the destination of a Copy. The shared emitters
// therefore finish their calculations before they write `rd`, since `rd` may be the same register
// as a source.
Operand* Reg(uint32_t index) { return H::GetRegisterSource(index); }
// The value is a raw 32-bit integer. -1 has all bits set, and 0 has the same bits as the
// single-precision 0.0, so Const(0) is also used below as a float zero.
Operand* Const(int32_t value) { return OperandHelper::MakeConstant(value); }

// The OR only works while the opcode and the type bits do not overlap, so `inst` must be a bare
// opcode that carries no type yet.
Instruction With(Instruction inst, Instruction fpType) {
    return static_cast<Instruction>(static_cast<int32_t>(inst) | static_cast<int32_t>(fpType));
}

// a OR NaN(a) OR NaN(b): `comparison` also holds when either operand is a NaN.
Operand* OrUnordered(Context& context, Operand* comparison, Operand* a, Operand* b, Instruction fpType) {
    // IR booleans are all ones or all zeros, so a bitwise OR acts as a logical OR and the result
    // is again -1 or 0.
    Operand* result = E::BitwiseOr(context, comparison, E::IsNan(context, a, fpType));
    return E::BitwiseOr(context, result, E::IsNan(context, b, fpType));
}

// The IR boolean of `a` compared with `b` by `comparison` (`fpType` FP32 or FP64).
Operand* GetFPComparison(Context& context, FComp comparison, Operand* a, Operand* b, Instruction fpType) {
    // The number behind the enumerator is needed because its bits pick the opcode: the low three
    // select the relation and bit 3 adds the unordered case.
    const int32_t value = static_cast<int32_t>(comparison);
    switch (comparison) {
        // The two constant outcomes emit no operation and ignore the operands, so a NaN has no
        // effect on them.
        case FComp::F: return Const(0);
        case FComp::T: return Const(-1);
        case FComp::Num:
        // These two only ask whether a NaN is present, so no relational compare is emitted. With a
        // = NaN and b = 1.0, `either` is -1: Nan yields -1 and Num yields 0.
        case FComp::Nan: {
            Operand* nanA = E::IsNan(context, a, fpType);
            Operand* nanB = E::IsNan(context, b, fpType);
            Operand* either = E::BitwiseOr(context, nanA, nanB);
            // The bitwise NOT is a valid logical NOT here because it maps -1 to 0 and 0 to -1.
            return comparison == FComp::Num ? E::BitwiseNot(context, either) : either;
        }
        default: break;
    }
    Instruction inst;
    // Within the mask, 1 stands for less, 2 for equal and 4 for greater, and the other cases are
    // sums of these: 3 = 1 + 2 is less or equal, 5 = 1 + 4 is not equal, 6 = 4 + 2 is greater or
    // equal.
    switch (value & 7) {
        case 1: inst = Instruction::CompareLess; break;
        case 2: inst = Instruction::CompareEqual; break;
        case 3: inst = Instruction::CompareLessOrEqual; break;
        case 4: inst = Instruction::CompareGreater; break;
        case 5: inst = Instruction::CompareNotEqual; break;
        case 6: inst = Instruction::CompareGreaterOrEqual; break;
        // Masked values 0 and 7 name no relation. One that was not taken by the first switch stops
        // the translation here, so `inst` is never used unassigned.
        default: throw ArgumentException("Unexpected condition \"" + std::to_string(value) + "\".");
    }
    Operand* result = OperandHelper::MakeLocal();
    // The opcode and its type travel as one value, so the same code compares singles and doubles.
    // The outcome goes to a fresh local, which leaves the guest registers untouched.
    context.Append(Operation::New(With(inst, fpType), result, {a, b}));
    // Bit 3 makes the relation also hold for NaN operands. Value 9 is 8 + 1, less or unordered:
    // for a = NaN and b = 1.0 the compare gives 0, the NaN test gives -1, and the OR gives -1.
    // Value 1 gives 0 for the same operands.
    return (value & 8) != 0 ? OrUnordered(context, result, a, b, fpType) : result;
}

// FSET and DSET: the comparison combined with the source predicate, written as -1/0 or (with
// `bval`) as the single-precision 1.0/0.0.
void EmitFset(Context& context, FComp comparison, uint32_t logicalOp, Operand* a, Operand* b, uint32_t srcPred,
              bool srcPredInv, uint32_t rd, bool absA, bool absB, bool negA, bool negB, bool bval, bool writeCC,
              bool isFP64) {
    const Instruction fpType = isFP64 ? FP64 : FP32;
    // The modifiers must be applied before the compare. With both flags set the operand becomes
    // -|a|, because the absolute value is taken first: -2.5 becomes 2.5, then -2.5.
    a = F::AbsNeg(context, a, absA, negA, fpType);
    b = F::AbsNeg(context, b, absB, negB, fpType);
    Operand* compared = GetFPComparison(context, comparison, a, b, fpType);
    Operand* predicate = H::GetPredicate(context, srcPred, srcPredInv);
    // The predicate is combined while the comparison is still a -1/0 mask. Converting to 1.0 first
    // would break the bitwise logic.
    Operand* result = A::GetPredLogicalOp(context, logicalOp, compared, predicate);
    if (!bval) {
        E::Copy(context, Reg(rd), result);
        // The integer form of the flag helper is used because the result is a mask. Read as a
        // single, the bits of -1 would be a NaN.
        A::SetZnFlags(context, result, writeCC);
        return;
    }
    // The select tests the combined result, so the predicate also decides between 1.0 and 0.0. The
    // integer 0 stands for 0.0 because the bits are the same.
    Operand* value = E::ConditionalSelect(context, result, OperandHelper::MakeFloatConstant(1.0f), Const(0));
    E::Copy(context, Reg(rd), value);
    // FP32 holds for DSET too: only the inputs are doubles, while the value written and tested
    // here is a single.
    A::SetFPZnFlags(context, value, writeCC, FP32);
}

// FSETP and DSETP: the comparison and its inverse, each combined with the source predicate.
void EmitFsetp(Context& context, FComp comparison, uint32_t logicalOp, Operand* a, Operand* b, uint32_t srcPred,
               bool srcPredInv, uint32_t destPred, uint32_t destPredInv, bool absA, bool absB, bool negA, bool negB,
               bool isFP64) {
    const Instruction fpType = isFP64 ? FP64 : FP32;
    a = F::AbsNeg(context, a, absA, negA, fpType);
    b = F::AbsNeg(context, b, absB, negB, fpType);
    Operand* compared = GetFPComparison(context, comparison, a, b, fpType);
    // The inverse is taken from the comparison alone, before the predicate comes in. If the two
    // are combined by AND and the predicate is false, both destinations become false, so they are
    // not always opposites. A NaN operand that makes the comparison false makes this inverse true.
    Operand* inverse = E::BitwiseNot(context, compared);
    Operand* predicate = H::GetPredicate(context, srcPred, srcPredInv);
    A::SetPredicatePair(context, logicalOp, compared, inverse, predicate, destPred, destPredInv);
}

// FCMP: a when c compared with zero holds, else b.
void EmitFcmp(Context& context, FComp comparison, Operand* a, Operand* b, Operand* c, uint32_t rd) {
    // Const(0) is read as the single 0.0. A NaN in `c` fails an ordered relation such as less,
    // which selects `b`, but meets its unordered variant, which selects `a`.
    Operand* compared = GetFPComparison(context, comparison, c, Const(0), FP32);
    // For example, with the greater relation, c = 2.5 copies `a` to `rd` and c = -1.0 copies `b`.
    E::Copy(context, Reg(rd), E::ConditionalSelect(context, compared, a, b));
}

// HSET2: each lane compared and combined with the source predicate; each half of `rd` becomes
// the half-precision 1.0/0 (`bval`) or 0xFFFF/0.
void EmitHset2(Context& context, FComp comparison, uint32_t logicalOp, const Pair& a, const Pair& b,
               uint32_t srcPred, bool srcPredInv, uint32_t rd, bool bval) {
    // The lanes are compared as singles. Any absolute value or negation was applied when the pairs
    // were built, which is why this function takes no such flags.
    Operand* low = GetFPComparison(context, comparison, a[0], b[0], FP32);
    Operand* high = GetFPComparison(context, comparison, a[1], b[1], FP32);
    // One predicate serves both lanes, and it is combined with each of them separately.
    Operand* predicate = H::GetPredicate(context, srcPred, srcPredInv);
    low = A::GetPredLogicalOp(context, logicalOp, low, predicate);
    high = A::GetPredLogicalOp(context, logicalOp, high, predicate);
    if (bval) {
        // The lanes are selected as singles and converted to halves by the pack, which puts its
        // first argument in the low 16 bits. Low true and high false give 0x00003C00, as 0x3C00 is
        // the half-precision 1.0.
        Operand* one = OperandHelper::MakeFloatConstant(1.0f);
        low = E::ConditionalSelect(context, low, one, Const(0));
        high = E::ConditionalSelect(context, high, one, Const(0));
        E::Copy(context, Reg(rd), E::PackHalf2x16(context, low, high));
        return;
    }
    // The low mask must be cut to 16 bits, or a true low lane would also fill the upper half. The
    // high lane needs no mask, since the shift drops its upper bits: -1 becomes 0xFFFF0000. Low
    // true and high false give 0x0000FFFF.
    Operand* lowBits = E::BitwiseAnd(context, low, Const(0xFFFF));
    Operand* highBits = E::ShiftLeft(context, high, Const(16));
    E::Copy(context, Reg(rd), E::BitwiseOr(context, lowBits, highBits));
}

// HSETP2: the low lane to `destPred` and the high lane to `destPredInv`; with `hAnd`, both
// lanes ANDed to `destPred` and the inverse of that to `destPredInv`.
void EmitHsetp2(Context& context, FComp comparison, uint32_t logicalOp, const Pair& a, const Pair& b,
                uint32_t srcPred, bool srcPredInv, uint32_t destPred, uint32_t destPredInv, bool hAnd) {
    Operand* low = GetFPComparison(context, comparison, a[0], b[0], FP32);
    Operand* high = GetFPComparison(context, comparison, a[1], b[1], FP32);
    // The order matters: `high` is derived from the `low` just replaced. With low = -1 and high =
    // 0, the AND gives low = 0 and then high = -1. The source predicate is applied only
    // afterwards, to both values.
    if (hAnd) {
        low = E::BitwiseAnd(context, low, high);
        high = E::BitwiseNot(context, low);
    }
    Operand* predicate = H::GetPredicate(context, srcPred, srcPredInv);
    A::SetPredicatePair(context, logicalOp, low, high, predicate, destPred, destPredInv);
}

// FMNMX and DMNMX: the minimum when `predicate` holds, else the maximum.
void EmitFmnmx(Context& context, Operand* predicate, Operand* a, Operand* b, uint32_t rd, bool absA, bool negA,
               bool absB, bool negB, bool writeCC, Instruction fpType) {
    // As in the comparisons, the modifiers come first, so the minimum and maximum are taken over
    // the modified values and the result carries them too.
    a = F::AbsNeg(context, a, absA, negA, fpType);
    b = F::AbsNeg(context, b, absB, negB, fpType);
    // Both values are always computed, because the predicate is an operand known only when the
    // shader runs.
    Operand* minimum = E::FPMinimum(context, a, b, fpType);
    Operand* maximum = E::FPMaximum(context, a, b, fpType);
    if (fpType == FP32) {
        // With a = 2.0 and b = 5.0, a true predicate writes 2.0 and a false one writes 5.0. The
        // flags below come from this selected value, not from a new read of `rd`.
        Operand* result = E::ConditionalSelect(context, predicate, minimum, maximum);
        E::Copy(context, Reg(rd), result);
        A::SetFPZnFlags(context, result, writeCC, fpType);
        return;
    }
    // A double is selected word by word: an untyped select becomes a select of 32-bit integers or
    // floats in the back ends, never of doubles.
    Operand* minimumLow = E::UnpackDouble2x32(context, minimum, 0);
    Operand* maximumLow = E::UnpackDouble2x32(context, maximum, 0);
    Operand* low = E::ConditionalSelect(context, predicate, minimumLow, maximumLow);
    // Index 1 is the high word. It is selected by the same predicate as the low word, so both
    // halves come from the same double.
    Operand* minimumHigh = E::UnpackDouble2x32(context, minimum, 1);
    Operand* maximumHigh = E::UnpackDouble2x32(context, maximum, 1);
    Operand* high = E::ConditionalSelect(context, predicate, minimumHigh, maximumHigh);
    // Both words are ready before either is written, so a destination pair that overlaps a source
    // pair does not disturb the result. With `rd` = 4 the low word goes to register 4 and the high
    // word to register 5.
    E::Copy(context, Reg(rd), low);
    E::Copy(context, Reg(rd | 1), high);
    // Testing the flag here avoids emitting a pack that nothing would use. The double is rebuilt
    // from the two selected words because the flags depend on the whole 64-bit value.
    if (writeCC) {
        A::SetFPZnFlags(context, E::PackDouble2x32(context, low, high), true, FP64);
    }
}


// The immediate lanes take no context, swizzle or sign flags, unlike the register and
// constant-buffer pairs.
Pair HalfImm(uint32_t h0, uint32_t h1) { return H::GetHalfSrc(h0, h1); }

}  // namespace

// FSET and DSET.

void InstEmit::FsetR(Context& context) {
    // The pattern repeated below is to read the fields of the instruction record, build the
    // operands for that form, and leave the rest to a shared emitter. The final `false` selects
    // single precision.
    const InstFsetR op = context.GetOp<InstFsetR>();
    EmitFset(context, op.FComp(), op.LogicalOp(), Reg(op.SrcA()), Reg(op.SrcB()), op.SrcPred(), op.SrcPredInv(),
             op.Dest(), op.AbsA(), op.AbsB(), op.NegA(), op.NegB(), op.BVal(), op.WriteCC(), false);
}

// The immediate takes the place of register B and still passes through the B modifiers in
// EmitFset.
void InstEmit::FsetI(Context& context) {
    const InstFsetI op = context.GetOp<InstFsetI>();
    EmitFset(context, op.FComp(), op.LogicalOp(), Reg(op.SrcA()), H::GetFloatImm20Source(op.Imm20()), op.SrcPred(),
             op.SrcPredInv(), op.Dest(), op.AbsA(), op.AbsB(), op.NegA(), op.NegB(), op.BVal(), op.WriteCC(), false);
}

// Operand B is a single word of a constant buffer, chosen by slot and offset.
void InstEmit::FsetC(Context& context) {
    const InstFsetC op = context.GetOp<InstFsetC>();
    EmitFset(context, op.FComp(), op.LogicalOp(), Reg(op.SrcA()), H::GetCbufSource(op.CbufSlot(), op.CbufOffset()),
             op.SrcPred(), op.SrcPredInv(), op.Dest(), op.AbsA(), op.AbsB(), op.NegA(), op.NegB(), op.BVal(),
             op.WriteCC(), false);
}

// The doubles are packed from their register pairs first, because EmitFset applies modifiers and
// compares on whole values. SrcA = 4 reads registers 4 and 5, yet the result fills only the single
// register `rd`.
void InstEmit::DsetR(Context& context) {
    const InstDsetR op = context.GetOp<InstDsetR>();
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    Operand* b = F::GetDoubleRegister(context, op.SrcB());
    EmitFset(context, op.FComp(), op.LogicalOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Dest(), op.AbsA(),
             op.AbsB(), op.NegA(), op.NegB(), op.BVal(), op.WriteCC(), true);
}

// The immediate holds only the top 20 bits of the double, so its low word is 0. For example,
// 0x3FF00 gives the high word 0x3FF00000, which is 1.0.
void InstEmit::DsetI(Context& context) {
    const InstDsetI op = context.GetOp<InstDsetI>();
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    Operand* b = F::GetDoubleImm20(context, op.Imm20());
    EmitFset(context, op.FComp(), op.LogicalOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Dest(), op.AbsA(),
             op.AbsB(), op.NegA(), op.NegB(), op.BVal(), op.WriteCC(), true);
}

// Operand B takes two consecutive buffer words, the low word at the given offset and the high word
// right after it.
void InstEmit::DsetC(Context& context) {
    const InstDsetC op = context.GetOp<InstDsetC>();
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    Operand* b = F::GetDoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitFset(context, op.FComp(), op.LogicalOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Dest(), op.AbsA(),
             op.AbsB(), op.NegA(), op.NegB(), op.BVal(), op.WriteCC(), true);
}

// FSETP and DSETP.

void InstEmit::FsetpR(Context& context) {
    // The results go to two predicates instead of a register, so this form passes neither a `bval`
    // nor a condition-code flag.
    const InstFsetpR op = context.GetOp<InstFsetpR>();
    EmitFsetp(context, op.FComp(), op.LogicalOp(), Reg(op.SrcA()), Reg(op.SrcB()), op.SrcPred(), op.SrcPredInv(),
              op.DestPred(), op.DestPredInv(), op.AbsA(), op.AbsB(), op.NegA(), op.NegB(), false);
}

// For a single, the 20 bits are the top of the only word: 0x3F800 stands for 0x3F800000, which is
// 1.0.
void InstEmit::FsetpI(Context& context) {
    const InstFsetpI op = context.GetOp<InstFsetpI>();
    EmitFsetp(context, op.FComp(), op.LogicalOp(), Reg(op.SrcA()), H::GetFloatImm20Source(op.Imm20()), op.SrcPred(),
              op.SrcPredInv(), op.DestPred(), op.DestPredInv(), op.AbsA(), op.AbsB(), op.NegA(), op.NegB(), false);
}

void InstEmit::FsetpC(Context& context) {
    const InstFsetpC op = context.GetOp<InstFsetpC>();
    EmitFsetp(context, op.FComp(), op.LogicalOp(), Reg(op.SrcA()), H::GetCbufSource(op.CbufSlot(), op.CbufOffset()),
              op.SrcPred(), op.SrcPredInv(), op.DestPred(), op.DestPredInv(), op.AbsA(), op.AbsB(), op.NegA(),
              op.NegB(), false);
}

// `true` must go together with packed doubles: it makes the modifiers, the compare and the NaN
// tests all use FP64.
void InstEmit::DsetpR(Context& context) {
    const InstDsetpR op = context.GetOp<InstDsetpR>();
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    Operand* b = F::GetDoubleRegister(context, op.SrcB());
    EmitFsetp(context, op.FComp(), op.LogicalOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.DestPred(),
              op.DestPredInv(), op.AbsA(), op.AbsB(), op.NegA(), op.NegB(), true);
}

void InstEmit::DsetpI(Context& context) {
    const InstDsetpI op = context.GetOp<InstDsetpI>();
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    Operand* b = F::GetDoubleImm20(context, op.Imm20());
    EmitFsetp(context, op.FComp(), op.LogicalOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.DestPred(),
              op.DestPredInv(), op.AbsA(), op.AbsB(), op.NegA(), op.NegB(), true);
}

// The buffer double is assembled before the call, so EmitFsetp handles it exactly like a register
// pair.
void InstEmit::DsetpC(Context& context) {
    const InstDsetpC op = context.GetOp<InstDsetpC>();
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    Operand* b = F::GetDoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitFsetp(context, op.FComp(), op.LogicalOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.DestPred(),
              op.DestPredInv(), op.AbsA(), op.AbsB(), op.NegA(), op.NegB(), true);
}

// FCMP.

void InstEmit::FcmpR(Context& context) {
    // Register C is the value tested against zero, while A and B are only the two candidates for
    // the result.
    const InstFcmpR op = context.GetOp<InstFcmpR>();
    EmitFcmp(context, op.FComp(), Reg(op.SrcA()), Reg(op.SrcB()), Reg(op.SrcC()), op.Dest());
}

// The immediate is the value written when the test fails; it takes no part in the comparison.
void InstEmit::FcmpI(Context& context) {
    const InstFcmpI op = context.GetOp<InstFcmpI>();
    EmitFcmp(context, op.FComp(), Reg(op.SrcA()), H::GetFloatImm20Source(op.Imm20()), Reg(op.SrcC()), op.Dest());
}

// The buffer word is the fallback value here, and register C is still the one tested.
void InstEmit::FcmpC(Context& context) {
    const InstFcmpC op = context.GetOp<InstFcmpC>();
    EmitFcmp(context, op.FComp(), Reg(op.SrcA()), H::GetCbufSource(op.CbufSlot(), op.CbufOffset()), Reg(op.SrcC()),
             op.Dest());
}

// The roles differ from the other constant-buffer form: the buffer word is tested against zero and
// register C becomes the fallback. Swapping the last two operands would change the meaning.
void InstEmit::FcmpRc(Context& context) {
    const InstFcmpRc op = context.GetOp<InstFcmpRc>();
    EmitFcmp(context, op.FComp(), Reg(op.SrcA()), Reg(op.SrcC()), H::GetCbufSource(op.CbufSlot(), op.CbufOffset()),
             op.Dest());
}

// HSET2 and HSETP2.

void InstEmit::Hset2R(Context& context) {
    // Each operand has its own swizzle and sign flags, and they are used up while the pairs are
    // built, because EmitHset2 accepts finished lanes only.
    const InstHset2R op = context.GetOp<InstHset2R>();
    const Pair a = F::GetHalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    const Pair b = F::GetHalfRegister(context, op.SrcB(), op.BSwizzle(), op.AbsB(), op.NegB());
    EmitHset2(context, op.FComp(), op.LogicalOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Dest(), op.Bval());
}

// The instruction carries two separate immediates, one for each lane, so the lanes of A can be
// compared with different values.
void InstEmit::Hset2I(Context& context) {
    const InstHset2I op = context.GetOp<InstHset2I>();
    const Pair a = F::GetHalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    const Pair b = HalfImm(op.BimmH0(), op.BimmH1());
    EmitHset2(context, op.FComp(), op.LogicalOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Dest(), op.Bval());
}

// The buffer word is read as one single-precision value for both lanes, so both halves of A are
// compared with the same number.
void InstEmit::Hset2C(Context& context) {
    const InstHset2C op = context.GetOp<InstHset2C>();
    const Pair a = F::GetHalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    const Pair b = F::GetHalfCbuf(context, op.CbufSlot(), op.CbufOffset(), false, op.NegB());
    EmitHset2(context, op.FComp(), op.LogicalOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Dest(), op.Bval());
}

// The pairs are built as for HSET2; only the destination differs, two predicates whose meaning
// depends on `HAnd`.
void InstEmit::Hsetp2R(Context& context) {
    const InstHsetp2R op = context.GetOp<InstHsetp2R>();
    const Pair a = F::GetHalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    const Pair b = F::GetHalfRegister(context, op.SrcB(), op.BSwizzle(), op.AbsB(), op.NegB());
    EmitHsetp2(context, op.FComp(), op.LogicalOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.DestPred(),
               op.DestPredInv(), op.HAnd());
}

// With `HAnd` set, the first predicate tells whether both lanes match their own immediates,
// subject to the source predicate.
void InstEmit::Hsetp2I(Context& context) {
    const InstHsetp2I op = context.GetOp<InstHsetp2I>();
    const Pair a = F::GetHalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    const Pair b = HalfImm(op.BimmH0(), op.BimmH1());
    EmitHsetp2(context, op.FComp(), op.LogicalOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.DestPred(),
               op.DestPredInv(), op.HAnd());
}

// Both lanes of B hold the same single-precision buffer value, so with `HAnd` this tests both
// halves of A against one number.
void InstEmit::Hsetp2C(Context& context) {
    const InstHsetp2C op = context.GetOp<InstHsetp2C>();
    const Pair a = F::GetHalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    const Pair b = F::GetHalfCbuf(context, op.CbufSlot(), op.CbufOffset(), op.AbsB(), op.NegB());
    EmitHsetp2(context, op.FComp(), op.LogicalOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.DestPred(),
               op.DestPredInv(), op.HAnd());
}

// FMNMX and DMNMX: the source predicate is read before the operands are built.

void InstEmit::FmnmxR(Context& context) {
    // The predicate arrives in EmitFmnmx already inverted if requested, so true means minimum
    // there whatever the instruction's inversion flag was.
    const InstFmnmxR op = context.GetOp<InstFmnmxR>();
    Operand* p = H::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    EmitFmnmx(context, p, Reg(op.SrcA()), Reg(op.SrcB()), op.Dest(), op.AbsA(), op.NegA(), op.AbsB(), op.NegB(),
              op.WriteCC(), FP32);
}

// EmitFmnmx takes its flags in the order absA, negA, absB, negB, unlike EmitFset and EmitFsetp,
// which take both abs flags first. All four are bools, so the compiler would not notice a mix-up.
void InstEmit::FmnmxI(Context& context) {
    const InstFmnmxI op = context.GetOp<InstFmnmxI>();
    Operand* p = H::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    EmitFmnmx(context, p, Reg(op.SrcA()), H::GetFloatImm20Source(op.Imm20()), op.Dest(), op.AbsA(), op.NegA(),
              op.AbsB(), op.NegB(), op.WriteCC(), FP32);
}

void InstEmit::FmnmxC(Context& context) {
    const InstFmnmxC op = context.GetOp<InstFmnmxC>();
    Operand* p = H::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    EmitFmnmx(context, p, Reg(op.SrcA()), H::GetCbufSource(op.CbufSlot(), op.CbufOffset()), op.Dest(), op.AbsA(),
              op.NegA(), op.AbsB(), op.NegB(), op.WriteCC(), FP32);
}

// Unlike DSET, the result is itself a double, so `Dest` names a register pair and EmitFmnmx takes
// its word-by-word path.
void InstEmit::DmnmxR(Context& context) {
    const InstDmnmxR op = context.GetOp<InstDmnmxR>();
    Operand* p = H::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    Operand* b = F::GetDoubleRegister(context, op.SrcB());
    EmitFmnmx(context, p, a, b, op.Dest(), op.AbsA(), op.NegA(), op.AbsB(), op.NegB(), op.WriteCC(), FP64);
}

// The immediate is widened to a full double before the call, so the B modifiers act on all 64
// bits.
void InstEmit::DmnmxI(Context& context) {
    const InstDmnmxI op = context.GetOp<InstDmnmxI>();
    Operand* p = H::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    Operand* b = F::GetDoubleImm20(context, op.Imm20());
    EmitFmnmx(context, p, a, b, op.Dest(), op.AbsA(), op.NegA(), op.AbsB(), op.NegB(), op.WriteCC(), FP64);
}

// FP64 must match the packed operands, since EmitFmnmx uses it both for the arithmetic and to
// decide how many registers to write.
void InstEmit::DmnmxC(Context& context) {
    const InstDmnmxC op = context.GetOp<InstDmnmxC>();
    Operand* p = H::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    Operand* b = F::GetDoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitFmnmx(context, p, a, b, op.Dest(), op.AbsA(), op.NegA(), op.AbsB(), op.NegB(), op.WriteCC(), FP64);
}

}  // namespace Kovrin::Graphics::Shader::Instructions
