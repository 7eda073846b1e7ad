// Integer arithmetic: additions (IADD, IADD3, ISCADD, LEA), multiplies (IMAD, IMUL) and the
// 16-by-16-bit multiply-add XMAD from which the guest builds 32-bit multiplies.

#include <string>

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitIntegerHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Kovrin.Graphics.Shader/Translation/TranslatorContext.h"

namespace Kovrin::Graphics::Shader::Instructions {

using Decoders::XmadCop;
using Decoders::XmadCop2;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandType;
using E = Translation::EmitterContextInsts;
using H = InstEmitHelper;
using A = InstEmitAluHelper;
using I = InstEmitIntegerHelper;

namespace {

using Context = InstEmit::Context;

Operand* Reg(uint32_t index) { return H::GetRegisterSource(index); }

// The carry flag as an addend (0 or 1).
Operand* CarryIn(Context& context) { return E::BitwiseAnd(context, I::Flag(2), I::Const(1)); }

// Shared by all the IADD forms, which differ only in where B comes from. Mode 2 negates A and mode
// 1 negates B: with A = 5 and B = 3, mode 2 gives -2 and mode 1 gives 2.
void EmitIadd(Context& context, Operand* a, Operand* b, uint32_t rd, uint32_t addMode, bool extended,
              bool writeCC) {
    if (addMode == 2) {
        a = E::INegate(context, a);
    } else if (addMode == 1) {
        b = E::INegate(context, b);
    }
    Operand* result = E::IAdd(context, a, b);
    // The carry flag is read here, before the flag update below can replace it. This is how the
    // upper word of a multi-word addition picks up the carry of the lower word.
    if (extended) result = E::IAdd(context, result, CarryIn(context));
    // Runs before the copy, because A or B may be the destination register itself; after the copy
    // they would read the new value. It receives the operands as negated above, so the flags
    // describe the addition that was really done.
    I::SetIaddFlags(context, result, a, b, writeCC, extended);
    E::Copy(context, Reg(rd), result);
}

// IADD3's part selector: the whole operand, its low half or its high half.
Operand* Iadd3Part(Context& context, Operand* operand, uint32_t part) {
    switch (part) {
        case 0: return operand;
        // Both half selections are zero-extended: from 0x00050003, part 1 gives 3 and part 2 gives
        // 5.
        case 1: return E::BitwiseAnd(context, operand, I::Const(0xFFFF));
        case 2: return E::ShiftRightU32(context, operand, I::Const(16));
        default:
            // An unknown selector is logged and the whole operand is used, so translation goes on.
            context.TranslatorContext->GpuAccessor.Log("Iadd3 has invalid component selection " +
                                                        std::to_string(part) + ".");
            return operand;
    }
}

// The defaults mean whole operands, no shift and no negation. The callers fill this by position,
// so the order of the fields must match their initialiser lists.
struct Iadd3Switches {
    uint32_t shiftMode = 0;
    uint32_t aPart = 0;
    uint32_t bPart = 0;
    uint32_t cPart = 0;
    bool negA = false;
    bool negB = false;
    bool negC = false;
};

void EmitIadd3(Context& context, Operand* a, Operand* b, Operand* c, uint32_t rd, const Iadd3Switches& s) {
    // The part is chosen before the sign is applied: 0x00050003 with part 1 and negation gives -3,
    // not the low half of the negated word.
    a = Iadd3Part(context, a, s.aPart);
    if (s.negA) a = E::INegate(context, a);
    b = Iadd3Part(context, b, s.bPart);
    if (s.negB) b = E::INegate(context, b);
    c = Iadd3Part(context, c, s.cPart);
    if (s.negC) c = E::INegate(context, c);
    Operand* sum = E::IAdd(context, a, b);
    // The shift acts on A + B alone, and C is added afterwards. With A = 0x00030000 and B =
    // 0x00020000, mode 1 turns the sum into 5 before C joins it. The sum is 32 bits wide, so a
    // carry out of bit 31 is lost before the right shift.
    if (s.shiftMode == 1) {
        sum = E::ShiftRightU32(context, sum, I::Const(16));
    } else if (s.shiftMode == 2) {
        sum = E::ShiftLeft(context, sum, I::Const(16));
    }
    E::Copy(context, Reg(rd), E::IAdd(context, sum, c));
}

// Recognises only a constant known while translating, not a register that holds zero at run time.
bool IsConstantZero(const Operand* operand) { return operand->Type == OperandType::Constant && operand->Value == 0; }

void EmitImad(Context& context, Operand* a, Operand* b, Operand* c, uint32_t rd, uint32_t addMode, bool aSigned,
              bool bSigned, bool high) {
    // In the low-word form, mode 2 negates the whole product by negating one factor, giving C - A
    // * B, and mode 1 gives A * B - C.
    if (addMode == 2) {
        b = E::INegate(context, b);
    } else if (addMode == 1) {
        c = E::INegate(context, c);
    }
    Operand* product = nullptr;
    // The low 32 bits of a product are the same for signed and unsigned factors, so the sign
    // switches matter only for the high word.
    if (!high) {
        product = E::IMultiply(context, a, b);
    } else if (aSigned && bSigned) {
        product = E::MultiplyHighS32(context, a, b);
    } else if (!aSigned && !bSigned) {
        product = E::MultiplyHighU32(context, a, b);
    } else {
        // The unsigned high product, less the unsigned operand when the signed one is negative.
        Operand* signedOperand = aSigned ? a : b;
        Operand* unsignedOperand = aSigned ? b : a;
        // The arithmetic shift gives -1 for a negative signed operand and 0 otherwise, so the
        // correction is minus the unsigned operand or nothing. For -2 times 3, the unsigned high
        // word of 0xFFFFFFFE * 3 is 2, and 2 - 3 = -1 is the high word of -6.
        Operand* correction = E::IMultiply(context, unsignedOperand, E::ShiftRightS32(context, signedOperand, I::Const(31)));
        product = E::IAdd(context, correction, E::MultiplyHighU32(context, a, b));
    }
    // The IMUL forms pass a constant zero as C, and this drops the addition for them.
    Operand* result = IsConstantZero(c) ? product : E::IAdd(context, product, c);
    E::Copy(context, Reg(rd), result);
}

// Works with any IMAD record that offers these accessors. B and C are passed in because their
// source differs from form to form.
template <typename Op>
void EmitImadForm(Context& context, const Op& op, Operand* b, Operand* c) {
    EmitImad(context, Reg(op.SrcA()), b, c, op.Dest(), op.AddMode(), op.ASigned(), op.BSigned(), op.Hilo());
}

// A multiply is a multiply-add with a zero addend and add mode 0, so both families share one
// emitter.
template <typename Op>
void EmitImulForm(Context& context, const Op& op, Operand* b) {
    EmitImad(context, Reg(op.SrcA()), b, I::Const(0), op.Dest(), 0, op.ASigned(), op.BSigned(), op.Hilo());
}

void EmitIscadd(Context& context, Operand* a, Operand* b, uint32_t rd, uint32_t shift, uint32_t addMode,
                bool writeCC) {
    // The shift comes before the negation. With A = 3, shift 2, B = 20 and mode 2, the result is
    // -12 + 20 = 8.
    Operand* shifted = E::ShiftLeft(context, a, I::Const(static_cast<int32_t>(shift)));
    if (addMode == 2) {
        shifted = E::INegate(context, shifted);
    } else if (addMode == 1) {
        b = E::INegate(context, b);
    }
    Operand* result = E::IAdd(context, shifted, b);
    // The first addend is the shifted and possibly negated value, not the raw A. The flags are
    // worked out before the copy because B may be the destination register.
    I::SetIaddFlags(context, result, shifted, b, writeCC, false);
    E::Copy(context, Reg(rd), result);
}

void EmitLea(Context& context, Operand* a, Operand* b, uint32_t rd, bool negA, uint32_t shift) {
    // Scales an index and adds a base: A = 5 with shift 3 and B = 0x100 gives 0x128. The condition
    // flags are left alone.
    Operand* shifted = E::ShiftLeft(context, a, I::Const(static_cast<int32_t>(shift)));
    if (negA) shifted = E::INegate(context, shifted);
    E::Copy(context, Reg(rd), E::IAdd(context, shifted, b));
}

// The high word of (C:A) << shift, negated as a 64-bit value when `negA`, plus B.
void EmitLeaHi(Context& context, Operand* a, Operand* b, Operand* c, uint32_t rd, bool negA, uint32_t shift) {
    const int32_t amount = static_cast<int32_t>(shift);
    Operand* low = E::ShiftLeft(context, a, I::Const(amount));
    // These are the bits of A that cross into the high word. Shift 0 is handled apart because it
    // would need a shift by 32, beyond the range of a 32-bit shift; nothing crosses in that case.
    Operand* carried = shift != 0 ? E::ShiftRightU32(context, a, I::Const(32 - amount)) : I::Const(0);
    // OR is enough, since the carried bits fill only the low places that the shift of C leaves
    // empty. With A = 0x80000001, C = 1 and shift 4, it is 8 | 0x10 = 0x18.
    Operand* high = E::BitwiseOr(context, carried, E::ShiftLeft(context, c, I::Const(amount)));
    if (negA) {
        Operand* carry = nullptr;
        // Only the carry is wanted, so the sum is dropped. Inverting the low word and adding one
        // wraps only when that word is 0. A high word of 0x18 therefore becomes -0x18 if the low
        // word is 0, and -0x19 otherwise.
        A::AddWithCarry(context, E::BitwiseNot(context, low), I::Const(1), carry);
        high = E::IAdd(context, E::BitwiseNot(context, high), carry);
    }
    E::Copy(context, Reg(rd), E::IAdd(context, high, b));
}

// A 16-bit half of `operand` (the high one when `high`), sign- or zero-extended.
Operand* Extend16To32(Context& context, Operand* operand, bool high, bool isSigned) {
    // For 0xFFFE0003 the high half is -2 when signed and 0xFFFE when not; the low half is 3 either
    // way. The arithmetic shift both moves and extends the high half, so that case needs no field
    // extraction.
    if (high && isSigned) return E::ShiftRightS32(context, operand, I::Const(16));
    if (isSigned) return E::BitfieldExtractS32(context, operand, I::Const(0), I::Const(16));
    if (high) return E::ShiftRightU32(context, operand, I::Const(16));
    return E::BitwiseAnd(context, operand, I::Const(0xFFFF));
}

// Holds what the XMAD forms have in common once decoded. A form without one of these switches
// leaves it false, which turns the matching step of EmitXmad off.
struct XmadSwitches {
    bool aSigned = false;
    bool bSigned = false;
    bool highA = false;
    bool highB = false;
    bool productShiftLeft = false;
    bool merge = false;
    bool extended = false;
    bool writeCC = false;
};

void EmitXmad(Context& context, XmadCop mode, Operand* srcA, Operand* srcB, Operand* srcC, uint32_t rd,
              const XmadSwitches& s) {
    Operand* a = Extend16To32(context, srcA, s.highA, s.aSigned);
    Operand* b = Extend16To32(context, srcB, s.highB, s.bSigned);
    // Both factors were widened from 16 bits, so the 32-bit product is exact: even 0xFFFF * 0xFFFF
    // = 0xFFFE0001 fits.
    Operand* product = E::IMultiply(context, a, b);
    // Moves the product into the upper half before C is added, as a cross product of a 32-bit
    // multiply needs: 2 * 3 becomes 0x00060000. The upper 16 bits of the product are lost.
    if (s.productShiftLeft) product = E::ShiftLeft(context, product, I::Const(16));

    Operand* c = srcC;
    switch (mode) {
        case XmadCop::Cfull: break;
        // The halves of C are zero-extended even when A and B are signed.
        case XmadCop::Clo: c = Extend16To32(context, srcC, false, false); break;
        case XmadCop::Chi: c = Extend16To32(context, srcC, true, false); break;
        case XmadCop::Csfu: {
            // Takes 0x10000 off C for each factor that is negative after widening. With A = -1 and
            // B = 3, C drops by 0x10000; with both negative, by 0x20000. An unsigned factor has a
            // clear bit 31 after widening and changes nothing.
            Operand* signA = E::ShiftLeft(context, E::ShiftRightU32(context, a, I::Const(31)), I::Const(16));
            Operand* signB = E::ShiftLeft(context, E::ShiftRightU32(context, b, I::Const(31)), I::Const(16));
            c = E::ISubtract(context, srcC, E::IAdd(context, signA, signB));
            break;
        }
        // Uses the whole B source, not the half chosen for the multiply. The shift keeps just its
        // low 16 bits, whichever half was multiplied.
        case XmadCop::Cbcc: c = E::IAdd(context, srcC, E::ShiftLeft(context, srcB, I::Const(16))); break;
        default:
            // An unknown mode is logged and leaves the destination and the flags unwritten.
            context.TranslatorContext->GpuAccessor.Log("Invalid XMAD mode \"" +
                                                        std::to_string(static_cast<int>(mode)) + "\".");
            return;
    }

    Operand* result = E::IAdd(context, product, c);
    if (s.extended) result = E::IAdd(context, result, CarryIn(context));
    // Must come before the merge, so that the flags describe the full sum and not the combined
    // word, and before the copy, because C may be the destination register.
    I::SetIaddFlags(context, result, product, c, s.writeCC, s.extended);
    if (s.merge) {
        // Keeps the low half of the sum and puts the low half of B above it: a sum of 0x12345678
        // with B = 0xAAAABBBB gives 0xBBBB5678.
        Operand* low = E::BitwiseAnd(context, result, I::Const(0xFFFF));
        result = E::BitwiseOr(context, low, E::ShiftLeft(context, srcB, I::Const(16)));
    }
    E::Copy(context, Reg(rd), result);
}

void EmitXmad(Context& context, XmadCop2 mode, Operand* srcA, Operand* srcB, Operand* srcC, uint32_t rd,
              const XmadSwitches& s) {
    const int value = static_cast<int>(mode);
    // The cast below relies on both enums giving the values 0 to 3 the same meaning. The range
    // check keeps a larger value from selecting a mode that only XmadCop has.
    if (value < 0 || value > 3) {
        context.TranslatorContext->GpuAccessor.Log("Invalid XMAD mode \"" + std::to_string(value) + "\".");
        return;
    }
    EmitXmad(context, static_cast<XmadCop>(value), srcA, srcB, srcC, rd, s);
}

// The last three switches are parameters because they are not read from the record in every form:
// XmadI has a fixed B half, and XmadRc passes no shift and no merge.
template <typename Op>
XmadSwitches XmadSwitchesOf(const Op& op, bool highB, bool productShiftLeft, bool merge) {
    XmadSwitches s;
    s.aSigned = op.ASigned();
    s.bSigned = op.BSigned();
    s.highA = op.HiloA();
    s.highB = highB;
    s.productShiftLeft = productShiftLeft;
    s.merge = merge;
    s.extended = op.X();
    s.writeCC = op.WriteCC();
    return s;
}

}  // namespace

void InstEmit::IaddR(Context& context) {
    const auto op = context.GetOp<Decoders::InstIaddR>();
    EmitIadd(context, Reg(op.SrcA()), Reg(op.SrcB()), op.Dest(), op.AddMode(), op.X(), op.WriteCC());
}

void InstEmit::IaddI(Context& context) {
    const auto op = context.GetOp<Decoders::InstIaddI>();
    // The immediate is sign-extended from 20 bits, so a field of 0xFFFFF adds -1.
    EmitIadd(context, Reg(op.SrcA()), H::GetImm20Source(op.Imm20()), op.Dest(), op.AddMode(), op.X(), op.WriteCC());
}

void InstEmit::IaddC(Context& context) {
    const auto op = context.GetOp<Decoders::InstIaddC>();
    EmitIadd(context, Reg(op.SrcA()), I::Cbuf(op), op.Dest(), op.AddMode(), op.X(), op.WriteCC());
}

void InstEmit::Iadd32i(Context& context) {
    const auto op = context.GetOp<Decoders::InstIadd32i>();
    EmitIadd(context, Reg(op.SrcA()), H::GetImm32Source(op.Imm32()), op.Dest(), op.AddMode(), op.X(), op.WriteCC());
}

void InstEmit::Iadd3R(Context& context) {
    const auto op = context.GetOp<Decoders::InstIadd3R>();
    // Only this form reads the part selectors and the shift mode; the immediate and
    // constant-buffer forms pass zeros for them.
    Iadd3Switches s{op.ShiftMode(), op.APart(), op.BPart(), op.CPart(), op.NegA(), op.NegB(), op.NegC()};
    EmitIadd3(context, Reg(op.SrcA()), Reg(op.SrcB()), Reg(op.SrcC()), op.Dest(), s);
}

void InstEmit::Iadd3I(Context& context) {
    const auto op = context.GetOp<Decoders::InstIadd3I>();
    Iadd3Switches s{0, 0, 0, 0, op.NegA(), op.NegB(), op.NegC()};
    EmitIadd3(context, Reg(op.SrcA()), H::GetImm20Source(op.Imm20()), Reg(op.SrcC()), op.Dest(), s);
}

void InstEmit::Iadd3C(Context& context) {
    const auto op = context.GetOp<Decoders::InstIadd3C>();
    Iadd3Switches s{0, 0, 0, 0, op.NegA(), op.NegB(), op.NegC()};
    EmitIadd3(context, Reg(op.SrcA()), I::Cbuf(op), Reg(op.SrcC()), op.Dest(), s);
}

void InstEmit::ImadR(Context& context) {
    const auto op = context.GetOp<Decoders::InstImadR>();
    EmitImadForm(context, op, Reg(op.SrcB()), Reg(op.SrcC()));
}

void InstEmit::ImadI(Context& context) {
    const auto op = context.GetOp<Decoders::InstImadI>();
    EmitImadForm(context, op, H::GetImm20Source(op.Imm20()), Reg(op.SrcC()));
}

void InstEmit::ImadC(Context& context) {
    const auto op = context.GetOp<Decoders::InstImadC>();
    EmitImadForm(context, op, I::Cbuf(op), Reg(op.SrcC()));
}

void InstEmit::ImadRc(Context& context) {
    const auto op = context.GetOp<Decoders::InstImadRc>();
    // The sources trade places here: register C is the second factor and the constant buffer is
    // the addend.
    EmitImadForm(context, op, Reg(op.SrcC()), I::Cbuf(op));
}

void InstEmit::Imad32i(Context& context) {
    const auto op = context.GetOp<Decoders::InstImad32i>();
    // The destination register is also the addend, so the result is A * immediate + old rd.
    // EmitImad writes the register last, after the old value has been used.
    EmitImadForm(context, op, H::GetImm32Source(op.Imm32()), Reg(op.Dest()));
}

void InstEmit::ImulR(Context& context) {
    const auto op = context.GetOp<Decoders::InstImulR>();
    EmitImulForm(context, op, Reg(op.SrcB()));
}

void InstEmit::ImulI(Context& context) {
    const auto op = context.GetOp<Decoders::InstImulI>();
    EmitImulForm(context, op, H::GetImm20Source(op.Imm20()));
}

void InstEmit::ImulC(Context& context) {
    const auto op = context.GetOp<Decoders::InstImulC>();
    EmitImulForm(context, op, I::Cbuf(op));
}

void InstEmit::Imul32i(Context& context) {
    const auto op = context.GetOp<Decoders::InstImul32i>();
    EmitImulForm(context, op, H::GetImm32Source(op.Imm32()));
}

void InstEmit::IscaddR(Context& context) {
    const auto op = context.GetOp<Decoders::InstIscaddR>();
    EmitIscadd(context, Reg(op.SrcA()), Reg(op.SrcB()), op.Dest(), op.Shift(), op.AddMode(), op.WriteCC());
}

void InstEmit::IscaddI(Context& context) {
    const auto op = context.GetOp<Decoders::InstIscaddI>();
    EmitIscadd(context, Reg(op.SrcA()), H::GetImm20Source(op.Imm20()), op.Dest(), op.Shift(), op.AddMode(),
               op.WriteCC());
}

void InstEmit::IscaddC(Context& context) {
    const auto op = context.GetOp<Decoders::InstIscaddC>();
    EmitIscadd(context, Reg(op.SrcA()), I::Cbuf(op), op.Dest(), op.Shift(), op.AddMode(), op.WriteCC());
}

void InstEmit::Iscadd32i(Context& context) {
    const auto op = context.GetOp<Decoders::InstIscadd32i>();
    // The 32-bit form has no add mode: the shifted A plus the immediate.
    EmitIscadd(context, Reg(op.SrcA()), H::GetImm32Source(op.Imm32()), op.Dest(), op.Shift(), 0, op.WriteCC());
}

void InstEmit::LeaR(Context& context) {
    const auto op = context.GetOp<Decoders::InstLeaR>();
    // Unlike ISCADD, only A can be negated, and this happens after the shift.
    EmitLea(context, Reg(op.SrcA()), Reg(op.SrcB()), op.Dest(), op.NegA(), op.Shift());
}

void InstEmit::LeaI(Context& context) {
    const auto op = context.GetOp<Decoders::InstLeaI>();
    EmitLea(context, Reg(op.SrcA()), H::GetImm20Source(op.Imm20()), op.Dest(), op.NegA(), op.Shift());
}

void InstEmit::LeaC(Context& context) {
    const auto op = context.GetOp<Decoders::InstLeaC>();
    EmitLea(context, Reg(op.SrcA()), I::Cbuf(op), op.Dest(), op.NegA(), op.Shift());
}

void InstEmit::LeaHiR(Context& context) {
    const auto op = context.GetOp<Decoders::InstLeaHiR>();
    // C supplies the upper word of the 64-bit value whose lower word is A; B is added to the high
    // word of the shifted result.
    EmitLeaHi(context, Reg(op.SrcA()), Reg(op.SrcB()), Reg(op.SrcC()), op.Dest(), op.NegA(), op.Shift());
}

void InstEmit::LeaHiC(Context& context) {
    const auto op = context.GetOp<Decoders::InstLeaHiC>();
    EmitLeaHi(context, Reg(op.SrcA()), I::Cbuf(op), Reg(op.SrcC()), op.Dest(), op.NegA(), op.Shift());
}

void InstEmit::XmadR(Context& context) {
    const auto op = context.GetOp<Decoders::InstXmadR>();
    // The type of the record's Cop field selects the EmitXmad overload: XmadCop goes straight to
    // the emitter, and XmadCop2 passes the range check first.
    EmitXmad(context, op.Cop(), Reg(op.SrcA()), Reg(op.SrcB()), Reg(op.SrcC()), op.Dest(),
             XmadSwitchesOf(op, op.HiloB(), op.Psl(), op.Mrg()));
}

void InstEmit::XmadI(Context& context) {
    const auto op = context.GetOp<Decoders::InstXmadI>();
    // The immediate sits in the low half of the constant, so the high half of B is never chosen.
    // Whether its bit 15 counts as a sign is still decided by the B sign switch.
    EmitXmad(context, op.Cop(), Reg(op.SrcA()), I::Const(static_cast<int32_t>(op.Imm16())), Reg(op.SrcC()),
             op.Dest(), XmadSwitchesOf(op, false, op.Psl(), op.Mrg()));
}

void InstEmit::XmadC(Context& context) {
    const auto op = context.GetOp<Decoders::InstXmadC>();
    EmitXmad(context, op.Cop(), Reg(op.SrcA()), I::Cbuf(op), Reg(op.SrcC()), op.Dest(),
             XmadSwitchesOf(op, op.HiloB(), op.Psl(), op.Mrg()));
}

void InstEmit::XmadRc(Context& context) {
    const auto op = context.GetOp<Decoders::InstXmadRc>();
    // As in ImadRc, register C is the second factor and the constant buffer is the addend. The B
    // half switch therefore applies to register C.
    EmitXmad(context, op.Cop(), Reg(op.SrcA()), Reg(op.SrcC()), I::Cbuf(op), op.Dest(),
             XmadSwitchesOf(op, op.HiloB(), false, false));
}

}  // namespace Kovrin::Graphics::Shader::Instructions
