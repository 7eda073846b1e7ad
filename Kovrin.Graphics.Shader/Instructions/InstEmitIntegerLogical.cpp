// Two-input logic (LOP, LOP32I) and three-input logic by truth table (LOP3).

#include <utility>

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitIntegerHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Kovrin::Graphics::Shader::Instructions {

using IntermediateRepresentation::Operand;
using E = Translation::EmitterContextInsts;
using H = InstEmitHelper;
using A = InstEmitAluHelper;
using I = InstEmitIntegerHelper;

// An entry can be checked by putting 0xF0, 0xCC and 0xAA in place of `a`, `b` and `c`: for 0xE0,
// 0xF0 & (0xCC | 0xAA) = 0xF0 & 0xEE = 0xE0. A nullptr return has appended nothing, which lets
// GetFromTruthTable probe one table after another. The named left operands are needed because C++
// does not fix the order in which function arguments are evaluated.
Operand* Lop3Expression::GetExpr(Context& context, int table, Operand* a, Operand* b, Operand* c) {
    auto andOf = [&](Operand* x, Operand* y) { return E::BitwiseAnd(context, x, y); };
    auto orOf = [&](Operand* x, Operand* y) { return E::BitwiseOr(context, x, y); };
    auto xorOf = [&](Operand* x, Operand* y) { return E::BitwiseExclusiveOr(context, x, y); };

    // Each case names its left operand first so that operations are appended in reading order.
    switch (table) {
        case 0x00: return I::Const(0);
        // True when exactly one input is set: table bits 1, 2 and 4.
        case 0x16: { Operand* l = orOf(a, b); return xorOf(l, orOf(c, andOf(a, b))); }
        case 0x1A: { Operand* l = xorOf(a, c); return andOf(l, orOf(E::BitwiseNot(context, b), c)); }
        case 0x1E: return xorOf(a, orOf(b, c));
        case 0x3C: return xorOf(a, b);
        case 0x60: return andOf(a, xorOf(b, c));
        case 0x78: return xorOf(a, andOf(b, c));
        case 0x7E: { Operand* l = xorOf(a, b); return orOf(l, xorOf(a, c)); }
        case 0x80: return andOf(a, andOf(b, c));
        case 0x96: return xorOf(a, xorOf(b, c));
        case 0xC0: return andOf(a, b);
        // A bitwise select: `b` where `a` is set, `c` elsewhere.
        case 0xCA: { Operand* l = andOf(a, b); return orOf(l, andOf(E::BitwiseNot(context, a), c)); }
        case 0xE0: return andOf(a, orOf(b, c));
        case 0xE8: { Operand* l = orOf(a, b); return andOf(l, orOf(c, andOf(a, b))); }
        // Gives back the input operand itself, not a new local, so the result may be a source
        // register.
        case 0xF0: return a;
        case 0xF6: return orOf(a, xorOf(b, c));
        case 0xF8: return orOf(a, andOf(b, c));
        case 0xFC: return orOf(a, b);
        case 0xFE: return orOf(a, orOf(b, c));
        case 0xFF: return I::Const(-1);
        default: return nullptr;
    }
}

// The parameters run from bit 7 down to bit 0, while the array is indexed by bit number, hence the
// reversed list. With the arguments 7, 6, 3, 2, 5, 4, 1, 0, table 0xCC (bits 7, 6, 3, 2) becomes
// 0xF0 (bits 7, 6, 5, 4).
int Lop3Expression::PermuteTable(int table, int p7, int p6, int p5, int p4, int p3, int p2, int p1, int p0) {
    const int positions[8] = {p0, p1, p2, p3, p4, p5, p6, p7};
    int result = 0;
    for (int bit = 0; bit < 8; bit++) {
        if ((table >> bit) & 1) result |= 1 << positions[bit];
    }
    return result;
}

// Searches for a rearrangement of the inputs that turns the table into one GetExpr knows. The six
// bits of `attempt` switch three swaps and three inversions on or off, and each change to an
// operand is matched by a permutation of `t`, so `t` applied to `x`, `y`, `z` stays the requested
// function. Table 0xCC, which is just `b`, matches at attempt 1: the swap gives 0xF0 and `x` is
// then `b`.
Operand* Lop3Expression::GetFromTruthTable(Context& context, Operand* a, Operand* b, Operand* c, int table) {
    for (int attempt = 0; attempt < 64; attempt++) {
        Operand* x = a;
        Operand* y = b;
        Operand* z = c;
        int t = table & 0xFF;
        // The steps must keep this order, since each permutation refers to the positions left by
        // the steps before it. Swaps sit in the low bits because they only exchange pointers;
        // inversions, which need an operation, start at attempt 8.
        if (attempt & 1) {
            std::swap(x, y);
            t = PermuteTable(t, 7, 6, 3, 2, 5, 4, 1, 0);
        }
        if (attempt & 2) {
            std::swap(x, z);
            t = PermuteTable(t, 7, 3, 5, 1, 6, 2, 4, 0);
        }
        if (attempt & 4) {
            std::swap(y, z);
            t = PermuteTable(t, 7, 5, 6, 4, 3, 1, 2, 0);
        }
        // Inverting `x` exchanges the upper and lower halves of the table. Table 0x0C (not `a`,
        // and `b`) finds no match in attempts 0 to 7 and becomes 0xC0 here, giving the AND of
        // inverted `a` with `b`.
        if (attempt & 8) {
            x = E::BitwiseNot(context, x);
            t = PermuteTable(t, 3, 2, 1, 0, 7, 6, 5, 4);
        }
        if (attempt & 16) {
            y = E::BitwiseNot(context, y);
            t = PermuteTable(t, 5, 4, 7, 6, 1, 0, 3, 2);
        }
        if (attempt & 32) {
            z = E::BitwiseNot(context, z);
            t = PermuteTable(t, 6, 7, 4, 5, 2, 3, 0, 1);
        }
        if (Operand* expr = GetExpr(context, t, x, y, z)) return expr;
        // A known complement costs one final NOT: table 0x0F has the complement 0xF0, so the
        // result is NOT `a`. The mask drops the high bits that ~ sets in an int.
        if (Operand* expr = GetExpr(context, ~t & 0xFF, x, y, z)) return E::BitwiseNot(context, expr);
    }
    // Unreachable: the twenty known tables cover all 256 under the transformations above.
    return I::Const(0);
}

namespace {

// The predicate written from a logic result by `operation` (0 false, 1 true, 2 zero, 3 non-zero);
// predicate 7 receives nothing.
void EmitLopPredWrite(InstEmit::Context& context, Operand* result, uint32_t operation, uint32_t predicate) {
    if (predicate == 7) return;
    Operand* value = nullptr;
    switch (operation & 3) {
        case 0: value = I::Const(0); break;
        case 1: value = I::Const(-1); break;
        case 2: value = E::ICompareEqual(context, result, I::Const(0)); break;
        default: value = E::ICompareNotEqual(context, result, I::Const(0)); break;
    }
    E::Copy(context, I::Predicate(predicate), value);
}

// The inversions come first, so the operation, the predicate test and the flags all see the
// inverted inputs.
void EmitLop(InstEmit::Context& context, uint32_t bitwiseOp, uint32_t predOp, Operand* a, Operand* b, uint32_t rd,
             uint32_t destPred, bool negA, bool negB, bool extended, bool writeCC) {
    if (negA) a = E::BitwiseNot(context, a);
    if (negB) b = E::BitwiseNot(context, b);
    Operand* result = b;
    switch (bitwiseOp & 3) {
        case 0: result = E::BitwiseAnd(context, a, b); break;
        case 1: result = E::BitwiseOr(context, a, b); break;
        case 2: result = E::BitwiseExclusiveOr(context, a, b); break;
        // Operation 3 passes `b` through and ignores `a`; with negB set, it yields NOT `b`.
        default: break;
    }
    EmitLopPredWrite(context, result, predOp, destPred);
    E::Copy(context, H::GetRegisterSource(rd), result);
    A::SetZnFlags(context, result, writeCC, extended);
}

template <typename Op>
void EmitLopForm(InstEmit::Context& context, const Op& op, Operand* b) {
    EmitLop(context, op.BitwiseOp(), op.PredOp(), H::GetRegisterSource(op.SrcA()), b, op.Dest(), op.DestPred(),
            op.NegA(), op.NegB(), op.X(), op.WriteCC());
}

// The argument order is part of the table's meaning: srcA weighs 4 in the table index, `b` weighs
// 2 and srcC weighs 1. Exchanging two of them without permuting the table would compute another
// function.
void EmitLop3(InstEmit::Context& context, Operand* b, uint32_t srcA, uint32_t srcC, uint32_t table, uint32_t rd,
              bool writeCC, bool extended, uint32_t predOp, uint32_t destPred) {
    Operand* result = Lop3Expression::GetFromTruthTable(context, H::GetRegisterSource(srcA), b,
                                                        H::GetRegisterSource(srcC), static_cast<int>(table));
    EmitLopPredWrite(context, result, predOp, destPred);
    E::Copy(context, H::GetRegisterSource(rd), result);
    A::SetZnFlags(context, result, writeCC, extended);
}

}  // namespace

void InstEmit::LopR(Context& context) {
    const auto op = context.GetOp<Decoders::InstLopR>();
    EmitLopForm(context, op, H::GetRegisterSource(op.SrcB()));
}

void InstEmit::LopI(Context& context) {
    const auto op = context.GetOp<Decoders::InstLopI>();
    EmitLopForm(context, op, H::GetImm20Source(op.Imm20()));
}

void InstEmit::LopC(Context& context) {
    const auto op = context.GetOp<Decoders::InstLopC>();
    EmitLopForm(context, op, I::Cbuf(op));
}

void InstEmit::Lop32i(Context& context) {
    const auto op = context.GetOp<Decoders::InstLop32i>();
    // Destination predicate 7 makes EmitLopPredWrite return at once, so the 0 passed as its
    // operation has no effect; with any other predicate it would write false.
    EmitLop(context, op.BitwiseOp(), 0, H::GetRegisterSource(op.SrcA()), H::GetImm32Source(op.Imm32()), op.Dest(), 7,
            op.NegA(), op.NegB(), op.X(), op.WriteCC());
}

void InstEmit::Lop3R(Context& context) {
    const auto op = context.GetOp<Decoders::InstLop3R>();
    EmitLop3(context, H::GetRegisterSource(op.SrcB()), op.SrcA(), op.SrcC(), op.TruthTable(), op.Dest(), op.WriteCC(),
             op.X(), op.PredOp(), op.DestPred());
}

void InstEmit::Lop3I(Context& context) {
    const auto op = context.GetOp<Decoders::InstLop3I>();
    EmitLop3(context, H::GetImm20Source(op.Imm20()), op.SrcA(), op.SrcC(), op.TruthTable(), op.Dest(), op.WriteCC(),
             false, 0, 7);
}

void InstEmit::Lop3C(Context& context) {
    const auto op = context.GetOp<Decoders::InstLop3C>();
    EmitLop3(context, I::Cbuf(op), op.SrcA(), op.SrcC(), op.TruthTable(),
             op.Dest(), op.WriteCC(), false, 0, 7);
}

}  // namespace Kovrin::Graphics::Shader::Instructions
