// Selection by predicate (SEL), predicate logic (PSET, PSETP) and the moves between a register and
// the predicates or condition flags (R2P, P2R).

#include <utility>

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitIntegerHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Kovrin::Graphics::Shader::Instructions {

using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using E = Translation::EmitterContextInsts;
using H = InstEmitHelper;
using A = InstEmitAluHelper;
using I = InstEmitIntegerHelper;

namespace {

using Context = InstEmit::Context;

// The three SEL forms share this: the caller builds only the second choice `b`, while the
// predicate, register A and the destination come from the decoded op. A true predicate (after its
// inversion, if asked) picks A, a false one picks `b`. Both choices are plain operands, so no
// branch is emitted.
template <typename Op>
void EmitSel(Context& context, const Op& op, Operand* b) {
    Operand* predicate = H::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    Operand* result = E::ConditionalSelect(context, predicate, H::GetRegisterSource(op.SrcA()), b);
    E::Copy(context, H::GetRegisterSource(op.Dest()), result);
}

// P0-P6, or the flags Z, N, C, V with `ccpr`.
Operand* PredicateOrFlag(uint32_t index, bool ccpr) {
    // The loops below keep `index` within 0-3 for flags and 0-6 for predicates.
    return ccpr ? I::Flag(static_cast<int>(index)) : I::Predicate(index);
}

// Each predicate (flag) whose mask bit is set takes bit `byteSelect` * 8 + i of `value`; the others
// keep their value.
void EmitR2p(Context& context, Operand* value, Operand* mask, uint32_t byteSelect, bool ccpr) {
    const uint32_t count = ccpr ? 4 : 7;
    // The loop runs while translating, so it emits one test and one select for each predicate or
    // flag; nothing loops in the host shader.
    for (uint32_t i = 0; i < count; i++) {
        Operand* dest = PredicateOrFlag(i, ccpr);
        // The mask can come from a register or constant buffer, so whether a predicate is selected
        // is tested by emitted code instead of being decided here.
        Operand* selected =
            E::ICompareNotEqual(context, E::BitwiseAnd(context, mask, I::Const(1 << i)), I::Const(0));
        // With `byteSelect` 1 and i 2 this is bit 10, 0x400. `byteSelect` must stay within 0-3,
        // since 4 would shift a 32-bit one by its full width or more.
        const int32_t bitMask = static_cast<int32_t>(1u << (byteSelect * 8 + i));
        Operand* bit = E::ICompareNotEqual(context, E::BitwiseAnd(context, value, I::Const(bitMask)), I::Const(0));
        // The copy is unconditional: an unselected predicate is given its own current value, which
        // stands in for a conditional write.
        E::Copy(context, dest, E::ConditionalSelect(context, selected, bit, dest));
    }
}

// The selected byte of `value` takes the predicate (flag) bits that the low 8 bits of `mask` select;
// every other bit keeps `value`'s.
void EmitP2r(Context& context, Operand* value, uint32_t rd, Operand* mask, uint32_t byteSelect, bool ccpr) {
    // Without this cut, a mask such as 0x1FF would spill into the byte above the selected one once
    // it is shifted into place.
    Operand* mask8 = E::BitwiseAnd(context, mask, I::Const(0xFF));
    Operand* inserted = I::Const(0);
    const uint32_t count = ccpr ? 4 : 7;
    // Only bits 0-6 (0-3 for flags) of the byte are ever gathered. A mask that also selects the
    // bits above them therefore clears those in the result: mask 0xFF with `ccpr` writes 0 to the
    // byte's bits 4-7.
    for (uint32_t i = 0; i < count; i++) {
        const int32_t bit = static_cast<int32_t>(1u << (i + byteSelect * 8));
        Operand* bitValue = E::ConditionalSelect(context, PredicateOrFlag(i, ccpr), I::Const(bit), I::Const(0));
        inserted = E::BitwiseOr(context, inserted, bitValue);
    }
    // Moves the mask to the byte that the gathered bits already sit in: 0x0F with `byteSelect` 2
    // becomes 0x000F0000.
    Operand* m = E::ShiftLeft(context, mask8, I::Const(static_cast<int32_t>(byteSelect * 8)));
    // Example: value 0xFFFFFFFF, mask 0x05, `byteSelect` 1, P0 true and P2 false. `m` is 0x500,
    // `kept` is 0xFFFFFAFF, the inserted part is 0x100, and the result is 0xFFFFFBFF.
    Operand* kept = E::BitwiseAnd(context, value, E::BitwiseNot(context, m));
    Operand* result = E::BitwiseOr(context, kept, E::BitwiseAnd(context, inserted, m));
    E::Copy(context, H::GetRegisterSource(rd), result);
}

// The two source predicates of PSET and PSETP, each inverted when asked.
template <typename Op>
std::pair<Operand*, Operand*> PredicatePair(Context& context, const Op& op) {
    // Src2Pred fills the first place and Src1Pred the second; PSET and PSETP both pass the pair on
    // in this order.
    Operand* a = H::GetPredicate(context, op.Src2Pred(), op.Src2PredInv());
    Operand* b = H::GetPredicate(context, op.Src1Pred(), op.Src1PredInv());
    return {a, b};
}

}  // namespace

void InstEmit::SelR(Context& context) {
    const auto op = context.GetOp<Decoders::InstSelR>();
    EmitSel(context, op, H::GetRegisterSource(op.SrcB()));
}

void InstEmit::SelI(Context& context) {
    const auto op = context.GetOp<Decoders::InstSelI>();
    EmitSel(context, op, H::GetImm20Source(op.Imm20()));
}

void InstEmit::SelC(Context& context) {
    const auto op = context.GetOp<Decoders::InstSelC>();
    EmitSel(context, op, I::Cbuf(op));
}

void InstEmit::Pset(Context& context) {
    const auto op = context.GetOp<Decoders::InstPset>();
    auto [a, b] = PredicatePair(context, op);
    Operand* c = H::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    // The operations nest to the left: (a opAB b) op c, where the two operators are separate
    // fields of the instruction.
    Operand* result = A::GetPredLogicalOp(context, op.LogicalOpAB(), a, b);
    result = A::GetPredLogicalOp(context, op.LogicalOp(), result, c);
    // With BVal the register receives a float, 1.0 or 0.0 (whose bits are the integer constant 0);
    // without it, the boolean result itself is copied.
    if (op.BVal()) {
        result = E::ConditionalSelect(context, result, OperandHelper::MakeFloatConstant(1.0f), I::Const(0));
    }
    E::Copy(context, H::GetRegisterSource(op.Dest()), result);
}

void InstEmit::Psetp(Context& context) {
    const auto op = context.GetOp<Decoders::InstPsetp>();
    auto [a, b] = PredicatePair(context, op);
    Operand* result = A::GetPredLogicalOp(context, op.LogicalOpAB(), a, b);
    // The inverse is taken from the combined a and b, before c comes in. The helper receives both
    // values along with c and the second operator, so c must not be folded into `result`
    // beforehand.
    Operand* inverse = E::BitwiseNot(context, result);
    Operand* c = H::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    A::SetPredicatePair(context, op.LogicalOp(), result, inverse, c, op.DestPred(), op.DestPredInv());
}

void InstEmit::R2pR(Context& context) {
    const auto op = context.GetOp<Decoders::InstR2pR>();
    // In the R2P forms SrcA holds the bits to unpack, and only the source of the mask differs.
    EmitR2p(context, H::GetRegisterSource(op.SrcA()), H::GetRegisterSource(op.SrcB()), op.ByteSelect(), op.Ccpr());
}

void InstEmit::R2pI(Context& context) {
    const auto op = context.GetOp<Decoders::InstR2pI>();
    EmitR2p(context, H::GetRegisterSource(op.SrcA()), H::GetImm20Source(op.Imm20()), op.ByteSelect(), op.Ccpr());
}

void InstEmit::R2pC(Context& context) {
    const auto op = context.GetOp<Decoders::InstR2pC>();
    EmitR2p(context, H::GetRegisterSource(op.SrcA()), I::Cbuf(op), op.ByteSelect(), op.Ccpr());
}

void InstEmit::P2rR(Context& context) {
    const auto op = context.GetOp<Decoders::InstP2rR>();
    // SrcA supplies the bits that survive and Dest receives the merged word, so the two may be
    // different registers and SrcA then stays unchanged.
    EmitP2r(context, H::GetRegisterSource(op.SrcA()), op.Dest(), H::GetRegisterSource(op.SrcB()), op.ByteSelect(),
            op.Ccpr());
}

void InstEmit::P2rI(Context& context) {
    const auto op = context.GetOp<Decoders::InstP2rI>();
    EmitP2r(context, H::GetRegisterSource(op.SrcA()), op.Dest(), H::GetImm20Source(op.Imm20()), op.ByteSelect(),
            op.Ccpr());
}

void InstEmit::P2rC(Context& context) {
    const auto op = context.GetOp<Decoders::InstP2rC>();
    EmitP2r(context, H::GetRegisterSource(op.SrcA()), op.Dest(), I::Cbuf(op), op.ByteSelect(), op.Ccpr());
}

}  // namespace Kovrin::Graphics::Shader::Instructions
