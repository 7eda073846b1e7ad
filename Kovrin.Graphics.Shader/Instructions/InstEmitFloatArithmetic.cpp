// Single, double and packed-half floating-point add, multiply and fused multiply-add. Operands
// are built left to right into locals before use, so that the IR order never depends on the
// order in which C++ evaluates arguments.

#include <string>

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitFloatHelper.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Kovrin.Graphics.Shader/Translation/TranslatorContext.h"

namespace Kovrin::Graphics::Shader::Instructions {

using namespace Decoders;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using E = Translation::EmitterContextInsts;
using H = InstEmitHelper;
using F = InstEmitFloatHelper;
using Context = Translation::EmitterContext;
using Pair = InstEmitHelper::Pair;

namespace {

// Packed halves have no type of their own here: they are unpacked into single-precision lanes and
// computed as FP32.
constexpr Instruction FP32 = Instruction::FP32;
constexpr Instruction FP64 = Instruction::FP64;

Operand* Reg(uint32_t index) { return H::GetRegisterSource(index); }

// Writes `result` to `rd` (a register pair for FP64) and, when `writeCC`, Z and N from it.
void WriteResult(Context& context, Operand* result, uint32_t rd, bool writeCC, Instruction fpType) {
    // The flag selects the register-pair write. The flags below are taken from the same operand
    // that is stored, so after saturation they describe the clamped value.
    H::SetDest(context, result, rd, fpType == FP64);
    InstEmitAluHelper::SetFPZnFlags(context, result, writeCC, fpType);
}

// FADD and DADD: |a| and -a, |b| and -b as flagged, the sum, saturated when `sat`.
void EmitFadd(Context& context, Instruction fpType, Operand* a, Operand* b, uint32_t rd, bool absA, bool negA,
              bool absB, bool negB, bool sat, bool writeCC) {
    // The modifiers act on the operands before the sum, so a subtraction is an add with `negB`
    // set: 5 and 3 give 5 + (-3) = 2.
    a = F::AbsNeg(context, a, absA, negA, fpType);
    b = F::AbsNeg(context, b, absB, negB, fpType);
    Operand* result = E::FPAdd(context, a, b, fpType);
    // Saturation clamps to the range 0 to 1. A sum of 1.25 is stored as 1.0, and a sum of -0.5
    // becomes 0, so with `writeCC` the flags report zero and not negative.
    if (sat) result = E::FPSaturate(context, result, fpType);
    WriteResult(context, result, rd, writeCC, fpType);
}

// FFMA and DFMA: a * b + c; `negA` negates the product through b.
void EmitFfma(Context& context, Instruction fpType, Operand* a, Operand* b, Operand* c, uint32_t rd, bool negA,
              bool negC, bool sat, bool writeCC) {
    // Negating one factor is enough, as a * (-b) equals -(a * b): a = 2, b = 3, c = 1 with `negA`
    // gives 2 * (-3) + 1 = -5.
    if (negA) b = E::FPNegate(context, b, fpType);
    if (negC) c = E::FPNegate(context, c, fpType);
    // A fused operation rounds once. Splitting it into a multiply and an add would round twice and
    // could change the low bits of the result.
    Operand* result = E::FPFusedMultiplyAdd(context, a, b, c, fpType);
    if (sat) result = E::FPSaturate(context, result, fpType);
    WriteResult(context, result, rd, writeCC, fpType);
}

// The factor of a multiply scale; 1.0 (with a report to the host's log) for the value that names
// no scale.
float ScaleFactor(Context& context, MultiplyScale scale) {
    // EmitFmul does not call this for NoScale, so that value never reaches the default case and is
    // not logged as invalid.
    switch (scale) {
        case MultiplyScale::D2: return 0.5f;
        case MultiplyScale::D4: return 0.25f;
        case MultiplyScale::D8: return 0.125f;
        case MultiplyScale::M8: return 8.0f;
        case MultiplyScale::M4: return 4.0f;
        case MultiplyScale::M2: return 2.0f;
        default: break;
    }
    // An unknown scale is reported by its number, and the translation goes on: the caller then
    // multiplies by 1.0, which leaves the value as it was.
    context.TranslatorContext->GpuAccessor.Log("Invalid FP multiply scale \"" +
                                               std::to_string(static_cast<int32_t>(scale)) + "\".");
    return 1.0f;
}

// FMUL and DMUL: a (scaled) times b (negated when `negB`), saturated when `sat`.
void EmitFmul(Context& context, Instruction fpType, MultiplyScale scale, Operand* a, Operand* b, uint32_t rd,
              bool negB, bool sat, bool writeCC) {
    if (negB) b = E::FPNegate(context, b, fpType);
    // Skipping NoScale saves a multiply by one.
    if (scale != MultiplyScale::NoScale) {
        Operand* factor = OperandHelper::MakeFloatConstant(ScaleFactor(context, scale));
        // The factor is made as a single-precision constant and must match the type of the
        // multiply. The widening is exact, since the factors are powers of two.
        if (fpType == FP64) factor = E::FP32ConvertToFP64(context, factor);
        // The scale goes on `a` and not on the product, which can keep a large result in range:
        // with D8, 2^100 * 2^28 is computed as 2^97 * 2^28 = 2^125, whereas the unscaled product
        // 2^128 would overflow single precision.
        a = E::FPMultiply(context, a, factor, fpType);
    }
    Operand* result = E::FPMultiply(context, a, b, fpType);
    if (sat) result = E::FPSaturate(context, result, fpType);
    WriteResult(context, result, rd, writeCC, fpType);
}

// HADD2 and HMUL2: lane by lane in single precision, packed by `ofmt` into `rd`.
void EmitHadd2Hmul2(Context& context, OFmt ofmt, const Pair& a, const Pair& b, bool isAdd, uint32_t rd, bool sat) {
    // Both lanes start as null and are filled by the loop before the pair is packed.
    Pair result{};
    for (int i = 0; i < 2; i++) {
        // The lanes never mix: (1, 2) and (3, 4) give (4, 6) when added and (3, 8) when
        // multiplied.
        result[i] = isAdd ? E::FPAdd(context, a[i], b[i], FP32) : E::FPMultiply(context, a[i], b[i], FP32);
        // Each lane is clamped on its own and before packing, so the clamp works on the
        // single-precision value.
        if (sat) result[i] = E::FPSaturate(context, result[i], FP32);
    }
    // Packing receives `rd` as well as the pair. The copy is appended after it, so whatever the
    // packing reads from `rd` is the register's old value.
    E::Copy(context, Reg(rd), H::GetHalfPacked(context, ofmt, result, rd));
}

// HFMA2: a * b + c lane by lane, packed by `ofmt` into `rd`.
void EmitHfma2(Context& context, OFmt ofmt, const Pair& a, const Pair& b, const Pair& c, uint32_t rd, bool sat) {
    Pair result{};
    for (int i = 0; i < 2; i++) {
        // Each lane is one fused operation in single precision; narrowing to half, where the
        // output format asks for it, comes only with the packing below.
        result[i] = E::FPFusedMultiplyAdd(context, a[i], b[i], c[i], FP32);
        if (sat) result[i] = E::FPSaturate(context, result[i], FP32);
    }
    E::Copy(context, Reg(rd), H::GetHalfPacked(context, ofmt, result, rd));
}

// A half pair from register `index` by `swizzle`, then |x| and -x as flagged.
Pair HalfRegister(Context& context, uint32_t index, HalfSwizzle swizzle, bool abs, bool neg) {
    // The modifiers work on the unpacked lanes and not on the register word, so the register keeps
    // its value and the swizzle is settled before any sign changes.
    Pair pair = H::GetHalfUnpacked(context, Reg(index), swizzle);
    return H::FPAbsNeg(context, pair, abs, neg);
}

// The constant-buffer word as a single-precision value in both lanes, then |x| and -x as flagged.
Pair HalfCbuf(Context& context, uint32_t slot, uint32_t offset, bool abs, bool neg) {
    // The F32 swizzle reads the word as one number: 0x3F800000 gives (1.0, 1.0), not two separate
    // halves.
    Pair pair = H::GetHalfUnpacked(context, H::GetCbufSource(slot, offset), HalfSwizzle::F32);
    return H::FPAbsNeg(context, pair, abs, neg);
}

}  // namespace

// Single-precision add.

void InstEmit::FaddR(Context& context) {
    const InstFaddR op = context.GetOp<InstFaddR>();
    // The single-precision operand getters take no context and so append nothing to it, which is
    // why they can stand inside the call; the double forms below need locals.
    EmitFadd(context, FP32, Reg(op.SrcA()), Reg(op.SrcB()), op.Dest(), op.AbsA(), op.NegA(), op.AbsB(), op.NegB(),
             op.Sat(), op.WriteCC());
}

void InstEmit::FaddI(Context& context) {
    const InstFaddI op = context.GetOp<InstFaddI>();
    // The 20 bits are part of a floating-point number, so they go through the float getter.
    // GetImm20Source, which the integer instructions use, would make an integer of them.
    EmitFadd(context, FP32, Reg(op.SrcA()), H::GetFloatImm20Source(op.Imm20()), op.Dest(), op.AbsA(), op.NegA(),
             op.AbsB(), op.NegB(), op.Sat(), op.WriteCC());
}

void InstEmit::FaddC(Context& context) {
    const InstFaddC op = context.GetOp<InstFaddC>();
    EmitFadd(context, FP32, Reg(op.SrcA()), H::GetCbufSource(op.CbufSlot(), op.CbufOffset()), op.Dest(), op.AbsA(),
             op.NegA(), op.AbsB(), op.NegB(), op.Sat(), op.WriteCC());
}

void InstEmit::Fadd32i(Context& context) {
    const InstFadd32i op = context.GetOp<InstFadd32i>();
    // The immediate is a full 32-bit word and needs no widening. Saturation is fixed to off for
    // this form.
    EmitFadd(context, FP32, Reg(op.SrcA()), H::GetImm32Source(op.Imm32()), op.Dest(), op.AbsA(), op.NegA(),
             op.AbsB(), op.NegB(), false, op.WriteCC());
}

// Single-precision fused multiply-add.

void InstEmit::FfmaR(Context& context) {
    const InstFfmaR op = context.GetOp<InstFfmaR>();
    // One flag covers the sign of the product, so there is no separate flag for B; EmitFfma
    // applies `NegA` to B.
    EmitFfma(context, FP32, Reg(op.SrcA()), Reg(op.SrcB()), Reg(op.SrcC()), op.Dest(), op.NegA(), op.NegC(),
             op.Sat(), op.WriteCC());
}

void InstEmit::FfmaI(Context& context) {
    const InstFfmaI op = context.GetOp<InstFfmaI>();
    EmitFfma(context, FP32, Reg(op.SrcA()), H::GetFloatImm20Source(op.Imm20()), Reg(op.SrcC()), op.Dest(),
             op.NegA(), op.NegC(), op.Sat(), op.WriteCC());
}

void InstEmit::FfmaC(Context& context) {
    const InstFfmaC op = context.GetOp<InstFfmaC>();
    // The constant buffer is a factor here and the C register the addend: A = 2, buffer word 10
    // and C = 3 give 2 * 10 + 3 = 23.
    EmitFfma(context, FP32, Reg(op.SrcA()), H::GetCbufSource(op.CbufSlot(), op.CbufOffset()), Reg(op.SrcC()),
             op.Dest(), op.NegA(), op.NegC(), op.Sat(), op.WriteCC());
}

void InstEmit::FfmaRc(Context& context) {
    const InstFfmaRc op = context.GetOp<InstFfmaRc>();
    // The roles are exchanged compared with FfmaC: the C register becomes the second factor and
    // the constant buffer the addend. A = 2, C = 3 and buffer word 10 give 2 * 3 + 10 = 16.
    EmitFfma(context, FP32, Reg(op.SrcA()), Reg(op.SrcC()), H::GetCbufSource(op.CbufSlot(), op.CbufOffset()),
             op.Dest(), op.NegA(), op.NegC(), op.Sat(), op.WriteCC());
}

void InstEmit::Ffma32i(Context& context) {
    const InstFfma32i op = context.GetOp<InstFfma32i>();
    // The destination doubles as the addend, so the instruction accumulates: Dest = 5, A = 2 and
    // an immediate of 3 leave 11. The old value is read before the final copy replaces it.
    EmitFfma(context, FP32, Reg(op.SrcA()), H::GetImm32Source(op.Imm32()), Reg(op.Dest()), op.Dest(), op.NegA(),
             op.NegC(), op.Sat(), op.WriteCC());
}

// Single-precision multiply.

void InstEmit::FmulR(Context& context) {
    const InstFmulR op = context.GetOp<InstFmulR>();
    // `NegA` is handed over as `negB`; the sign of the product is the same whichever factor
    // carries it.
    EmitFmul(context, FP32, op.Scale(), Reg(op.SrcA()), Reg(op.SrcB()), op.Dest(), op.NegA(), op.Sat(),
             op.WriteCC());
}

void InstEmit::FmulI(Context& context) {
    const InstFmulI op = context.GetOp<InstFmulI>();
    // The scale applies to the register operand and the negation to the immediate, so a = 3, an
    // immediate of 4, D2 and `NegA` give 1.5 * (-4) = -6.
    EmitFmul(context, FP32, op.Scale(), Reg(op.SrcA()), H::GetFloatImm20Source(op.Imm20()), op.Dest(), op.NegA(),
             op.Sat(), op.WriteCC());
}

void InstEmit::FmulC(Context& context) {
    const InstFmulC op = context.GetOp<InstFmulC>();
    EmitFmul(context, FP32, op.Scale(), Reg(op.SrcA()), H::GetCbufSource(op.CbufSlot(), op.CbufOffset()),
             op.Dest(), op.NegA(), op.Sat(), op.WriteCC());
}

void InstEmit::Fmul32i(Context& context) {
    const InstFmul32i op = context.GetOp<InstFmul32i>();
    // Scale and negation are fixed to none here; a negative factor is expressed by the sign of the
    // immediate itself.
    EmitFmul(context, FP32, MultiplyScale::NoScale, Reg(op.SrcA()), H::GetImm32Source(op.Imm32()), op.Dest(),
             false, op.Sat(), op.WriteCC());
}

// Double-precision add.

void InstEmit::DaddR(Context& context) {
    const InstDaddR op = context.GetOp<InstDaddR>();
    // GetDoubleRegister takes the context and may append operations to it, so A is finished before
    // B is started. Moving both into the call would leave their order to the compiler.
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    Operand* b = F::GetDoubleRegister(context, op.SrcB());
    // None of the double-precision forms saturates; each passes false. The result goes to a
    // register pair.
    EmitFadd(context, FP64, a, b, op.Dest(), op.AbsA(), op.NegA(), op.AbsB(), op.NegB(), false, op.WriteCC());
}

void InstEmit::DaddI(Context& context) {
    const InstDaddI op = context.GetOp<InstDaddI>();
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    // A double needs its own widening of the 20 bits; the getter for single-precision immediates
    // would give an operand of the wrong width.
    Operand* b = F::GetDoubleImm20(context, op.Imm20());
    EmitFadd(context, FP64, a, b, op.Dest(), op.AbsA(), op.NegA(), op.AbsB(), op.NegB(), false, op.WriteCC());
}

void InstEmit::DaddC(Context& context) {
    const InstDaddC op = context.GetOp<InstDaddC>();
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    Operand* b = F::GetDoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitFadd(context, FP64, a, b, op.Dest(), op.AbsA(), op.NegA(), op.AbsB(), op.NegB(), false, op.WriteCC());
}

// Double-precision fused multiply-add.

void InstEmit::DfmaR(Context& context) {
    const InstDfmaR op = context.GetOp<InstDfmaR>();
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    Operand* b = F::GetDoubleRegister(context, op.SrcB());
    // C is built last although it is only the addend, which keeps the operands in the order A, B,
    // C for each DFMA form.
    Operand* c = F::GetDoubleRegister(context, op.SrcC());
    EmitFfma(context, FP64, a, b, c, op.Dest(), op.NegA(), op.NegC(), false, op.WriteCC());
}

void InstEmit::DfmaI(Context& context) {
    const InstDfmaI op = context.GetOp<InstDfmaI>();
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    Operand* b = F::GetDoubleImm20(context, op.Imm20());
    Operand* c = F::GetDoubleRegister(context, op.SrcC());
    // EmitFfma negates B for `NegA`, so the sign also reaches an immediate factor: A = 2,
    // immediate 0.5 and C = 4 give -1 + 4 = 3.
    EmitFfma(context, FP64, a, b, c, op.Dest(), op.NegA(), op.NegC(), false, op.WriteCC());
}

void InstEmit::DfmaC(Context& context) {
    const InstDfmaC op = context.GetOp<InstDfmaC>();
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    Operand* b = F::GetDoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    Operand* c = F::GetDoubleRegister(context, op.SrcC());
    EmitFfma(context, FP64, a, b, c, op.Dest(), op.NegA(), op.NegC(), false, op.WriteCC());
}

void InstEmit::DfmaRc(Context& context) {
    const InstDfmaRc op = context.GetOp<InstDfmaRc>();
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    // As in FfmaRc, the C register is the second factor and the constant buffer the addend. The
    // local names follow the roles in a * b + c and not the names of the instruction's fields.
    Operand* b = F::GetDoubleRegister(context, op.SrcC());
    Operand* c = F::GetDoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitFfma(context, FP64, a, b, c, op.Dest(), op.NegA(), op.NegC(), false, op.WriteCC());
}

// Double-precision multiply.

void InstEmit::DmulR(Context& context) {
    const InstDmulR op = context.GetOp<InstDmulR>();
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    Operand* b = F::GetDoubleRegister(context, op.SrcB());
    // With no scale, A enters the product just as it was read, and `NegA` again lands on B.
    EmitFmul(context, FP64, MultiplyScale::NoScale, a, b, op.Dest(), op.NegA(), false, op.WriteCC());
}

void InstEmit::DmulI(Context& context) {
    const InstDmulI op = context.GetOp<InstDmulI>();
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    Operand* b = F::GetDoubleImm20(context, op.Imm20());
    EmitFmul(context, FP64, MultiplyScale::NoScale, a, b, op.Dest(), op.NegA(), false, op.WriteCC());
}

void InstEmit::DmulC(Context& context) {
    const InstDmulC op = context.GetOp<InstDmulC>();
    Operand* a = F::GetDoubleRegister(context, op.SrcA());
    Operand* b = F::GetDoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitFmul(context, FP64, MultiplyScale::NoScale, a, b, op.Dest(), op.NegA(), false, op.WriteCC());
}

// Packed half add.

void InstEmit::Hadd2R(Context& context) {
    const InstHadd2R op = context.GetOp<InstHadd2R>();
    // Each source has its own swizzle and modifiers, so one register can serve as both operands
    // with different lanes or signs.
    const Pair a = HalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    const Pair b = HalfRegister(context, op.SrcB(), op.BSwizzle(), op.AbsB(), op.NegB());
    EmitHadd2Hmul2(context, op.OFmt(), a, b, true, op.Dest(), op.Sat());
}

void InstEmit::Hadd2I(Context& context) {
    const InstHadd2I op = context.GetOp<InstHadd2I>();
    const Pair a = HalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    // The two lanes come from separate immediates and get no modifiers here; any sign has to be
    // part of the immediates.
    const Pair b = H::GetHalfSrc(op.BimmH0(), op.BimmH1());
    EmitHadd2Hmul2(context, op.OFmt(), a, b, true, op.Dest(), op.Sat());
}

void InstEmit::Hadd2C(Context& context) {
    const InstHadd2C op = context.GetOp<InstHadd2C>();
    const Pair a = HalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    // The buffer word supplies the same single-precision value to both lanes, so there is no
    // swizzle for B.
    const Pair b = HalfCbuf(context, op.CbufSlot(), op.CbufOffset(), op.AbsB(), op.NegB());
    EmitHadd2Hmul2(context, op.OFmt(), a, b, true, op.Dest(), op.Sat());
}

void InstEmit::Hadd232i(Context& context) {
    const InstHadd232i op = context.GetOp<InstHadd232i>();
    const Pair a = HalfRegister(context, op.SrcA(), op.ASwizzle(), false, op.NegA());
    // A single 32-bit word supplies both lanes, which leaves A with a negation flag but no
    // absolute value.
    const Pair b = H::GetHalfSrc(op.Imm32());
    // The output format is fixed to F16 for this form and not read from the instruction.
    EmitHadd2Hmul2(context, OFmt::F16, a, b, true, op.Dest(), op.Sat());
}

// Packed half multiply. Negating either factor negates the product, so the forms without a
// negation of A give the one negation flag they have to B.

void InstEmit::Hmul2R(Context& context) {
    const InstHmul2R op = context.GetOp<InstHmul2R>();
    const Pair a = HalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), false);
    const Pair b = HalfRegister(context, op.SrcB(), op.BSwizzle(), op.AbsB(), op.NegB());
    EmitHadd2Hmul2(context, op.OFmt(), a, b, false, op.Dest(), op.Sat());
}

void InstEmit::Hmul2I(Context& context) {
    const InstHmul2I op = context.GetOp<InstHmul2I>();
    // B is an immediate that passes through no modifier step, so the negation stays on A here.
    const Pair a = HalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    const Pair b = H::GetHalfSrc(op.BimmH0(), op.BimmH1());
    EmitHadd2Hmul2(context, op.OFmt(), a, b, false, op.Dest(), op.Sat());
}

void InstEmit::Hmul2C(Context& context) {
    const InstHmul2C op = context.GetOp<InstHmul2C>();
    const Pair a = HalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), false);
    // `NegA` is applied to the buffer value: a lane with a = 2 and b = 3 gives 2 * (-3) = -6, the
    // same as negating A.
    const Pair b = HalfCbuf(context, op.CbufSlot(), op.CbufOffset(), op.AbsB(), op.NegA());
    EmitHadd2Hmul2(context, op.OFmt(), a, b, false, op.Dest(), op.Sat());
}

void InstEmit::Hmul232i(Context& context) {
    const InstHmul232i op = context.GetOp<InstHmul232i>();
    // Neither modifier applies to A; the sign of the product can be set only through the
    // immediate.
    const Pair a = HalfRegister(context, op.SrcA(), op.ASwizzle(), false, false);
    const Pair b = H::GetHalfSrc(op.Imm32());
    EmitHadd2Hmul2(context, OFmt::F16, a, b, false, op.Dest(), op.Sat());
}

// Packed half fused multiply-add: A is never negated; `NegA` negates B.

void InstEmit::Hfma2R(Context& context) {
    const InstHfma2R op = context.GetOp<InstHfma2R>();
    const Pair a = HalfRegister(context, op.SrcA(), op.ASwizzle(), false, false);
    // Only B changes sign, in both lanes, before the fused operation: a = 2, b = 3 and c = 10 give
    // -6 + 10 = 4 in a lane.
    const Pair b = HalfRegister(context, op.SrcB(), op.BSwizzle(), false, op.NegA());
    const Pair c = HalfRegister(context, op.SrcC(), op.CSwizzle(), false, op.NegC());
    EmitHfma2(context, op.OFmt(), a, b, c, op.Dest(), op.Sat());
}

void InstEmit::Hfma2I(Context& context) {
    const InstHfma2I op = context.GetOp<InstHfma2I>();
    const Pair a = HalfRegister(context, op.SrcA(), op.ASwizzle(), false, false);
    // No negation flag is applied to the product in this form, only to C; the immediates carry
    // their own signs.
    const Pair b = H::GetHalfSrc(op.BimmH0(), op.BimmH1());
    const Pair c = HalfRegister(context, op.SrcC(), op.CSwizzle(), false, op.NegC());
    EmitHfma2(context, op.OFmt(), a, b, c, op.Dest(), op.Sat());
}

void InstEmit::Hfma2C(Context& context) {
    const InstHfma2C op = context.GetOp<InstHfma2C>();
    const Pair a = HalfRegister(context, op.SrcA(), op.ASwizzle(), false, false);
    // The negated buffer value is the same in both lanes, so the lanes of the product differ only
    // through A's swizzle.
    const Pair b = HalfCbuf(context, op.CbufSlot(), op.CbufOffset(), false, op.NegA());
    const Pair c = HalfRegister(context, op.SrcC(), op.CSwizzle(), false, op.NegC());
    EmitHfma2(context, op.OFmt(), a, b, c, op.Dest(), op.Sat());
}

void InstEmit::Hfma2Rc(Context& context) {
    const InstHfma2Rc op = context.GetOp<InstHfma2Rc>();
    const Pair a = HalfRegister(context, op.SrcA(), op.ASwizzle(), false, false);
    // The C register is the second factor here, so it takes C's swizzle but the sign of the
    // product.
    const Pair b = HalfRegister(context, op.SrcC(), op.CSwizzle(), false, op.NegA());
    // The addend comes from the constant buffer, and both lanes add the same value.
    const Pair c = HalfCbuf(context, op.CbufSlot(), op.CbufOffset(), false, op.NegC());
    EmitHfma2(context, op.OFmt(), a, b, c, op.Dest(), op.Sat());
}

void InstEmit::Hfma232i(Context& context) {
    const InstHfma232i op = context.GetOp<InstHfma232i>();
    const Pair a = HalfRegister(context, op.SrcA(), op.ASwizzle(), false, false);
    const Pair b = H::GetHalfSrc(op.Imm32());
    // The destination's old contents are the addend, read as two halves; this pair must be built
    // before the result is copied over the register.
    const Pair c = HalfRegister(context, op.Dest(), HalfSwizzle::F16, false, op.NegC());
    // F16 output matches the way the addend was read, so repeated instructions can accumulate in
    // both halves. Saturation is fixed to off.
    EmitHfma2(context, OFmt::F16, a, b, c, op.Dest(), false);
}

}  // namespace Kovrin::Graphics::Shader::Instructions
