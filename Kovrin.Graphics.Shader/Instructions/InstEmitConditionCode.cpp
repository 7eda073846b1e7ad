/*
 * Turns a 5-bit condition code into IR that tests the condition flags, and emits CSET and CSETP on
 * top of it. GetCondition builds a boolean operand in which 0 is false and -1 is true, so bitwise
 * operations serve as logical ones. Both instructions then combine that boolean with a source
 * predicate; CSET writes the outcome to a register and CSETP to predicates. The flags are read as
 * they stand at this point of the program, so the instruction that sets them must have been
 * translated before.
 */
#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Kovrin::Graphics::Shader::Instructions {

using Decoders::Register;
using Decoders::RegisterType;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using E = Translation::EmitterContextInsts;

Operand* InstEmit::GetCondition(Context& context, uint32_t cond, int defaultCond) {
    // The indices 0 to 3 stand for Z, N, C and V and must agree with the code that writes the
    // flags.
    auto flag = [](int index) { return OperandHelper::Register(Register(index, RegisterType::Flag)); };
    auto z = [&] { return flag(0); };
    auto n = [&] { return flag(1); };
    auto c = [&] { return flag(2); };
    auto v = [&] { return flag(3); };
    auto notOf = [&](Operand* a) { return E::BitwiseNot(context, a); };
    auto andOf = [&](Operand* a, Operand* b) { return E::BitwiseAnd(context, a, b); };
    auto orOf = [&](Operand* a, Operand* b) { return E::BitwiseOr(context, a, b); };
    auto xorOf = [&](Operand* a, Operand* b) { return E::BitwiseExclusiveOr(context, a, b); };

    // Each line evaluates left operand first, so the operations are appended in reading order.
    switch (cond & 0x1F) {
        case 0: return OperandHelper::MakeConstant(0);
        // The local fixes the order, as C++ may evaluate call arguments in either order. With N
        // true and Z and V false the result is -1; with V true as well it is 0.
        case 1: { Operand* l = andOf(n(), notOf(z())); return xorOf(l, v()); }
        case 2: { Operand* l = notOf(n()); return andOf(l, z()); }
        case 3: { Operand* l = n(); return xorOf(l, orOf(z(), v())); }
        // With N and V both true and Z false, the XOR gives 0, the OR gives 0 and the NOT gives
        // -1.
        case 4: { Operand* l = xorOf(n(), v()); return notOf(orOf(l, z())); }
        case 5: return notOf(z());
        case 6: return notOf(xorOf(n(), v()));
        case 7: return notOf(andOf(n(), z()));
        case 8: return andOf(n(), z());
        case 9: return xorOf(n(), v());
        case 10: return z();
        case 11: { Operand* l = xorOf(n(), v()); return orOf(l, z()); }
        case 12: { Operand* l = notOf(n()); return xorOf(l, orOf(v(), z())); }
        case 13: { Operand* l = n(); return orOf(l, notOf(z())); }
        case 14: { Operand* l = orOf(notOf(n()), z()); return xorOf(l, v()); }
        case 15: return OperandHelper::MakeConstant(-1);
        case 16: return notOf(v());
        case 17: return notOf(c());
        case 18: return notOf(n());
        case 19: { Operand* l = z(); return orOf(l, notOf(c())); }
        case 20: { Operand* l = c(); return andOf(l, notOf(z())); }
        case 21: return n();
        case 22: return c();
        case 23: return v();
        case 30: return orOf(n(), z());
        case 31: return notOf(orOf(n(), z()));
        // Codes 24 to 29 end here; both callers below pass -1, which makes them true.
        default: return OperandHelper::MakeConstant(defaultCond);
    }
}

void InstEmit::Cset(Context& context) {
    const auto op = context.GetOp<Decoders::InstCset>();
    Operand* condition = GetCondition(context, op.Condition(), -1);
    Operand* predicate = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    Operand* result = InstEmitAluHelper::GetPredLogicalOp(context, op.LogicalOp(), condition, predicate);
    // Without BVal the register receives the mask itself, -1 or 0; with it, true becomes 1.0f, and
    // false stays 0, which is also the bit pattern of 0.0f.
    if (op.BVal()) {
        result = E::ConditionalSelect(context, result, OperandHelper::MakeFloatConstant(1.0f),
                                      OperandHelper::MakeConstant(0));
    }
    E::Copy(context, InstEmitHelper::GetRegisterSource(op.Dest()), result);
}

void InstEmit::Csetp(Context& context) {
    const auto op = context.GetOp<Decoders::InstCsetp>();
    Operand* condition = GetCondition(context, op.Condition(), -1);
    // A bitwise NOT is a logical one only because true is -1: a true value of 1 would become -2,
    // which is still nonzero.
    Operand* inverse = E::BitwiseNot(context, condition);
    Operand* predicate = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    InstEmitAluHelper::SetPredicatePair(context, op.LogicalOp(), condition, inverse, predicate, op.DestPred(),
                                        op.DestPredInv());
}

}  // namespace Kovrin::Graphics::Shader::Instructions
