// The multifunction unit (MUFU: cosine, sine, base-2 exponent and logarithm, reciprocal, reciprocal
// square root, square root, and the FP64 reciprocals of a high word) and the range reduction RRO,
// which the host's functions do not need: it moves its operand unchanged.

#include <string>

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitIntegerHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Kovrin.Graphics.Shader/Translation/TranslatorContext.h"

namespace Kovrin::Graphics::Shader::Instructions {

using Decoders::MufuOp;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using E = Translation::EmitterContextInsts;
using H = InstEmitHelper;
using I = InstEmitIntegerHelper;

namespace {

using Context = InstEmit::Context;

// The order matters when both flags are set: 3 becomes -3, the negated absolute value. Negating
// first would let the absolute value remove the sign again.
Operand* AbsNeg(Context& context, Operand* x, bool abs, bool neg) {
    if (abs) x = E::FPAbsolute(context, x, Instruction::FP32);
    if (neg) x = E::FPNegate(context, x, Instruction::FP32);
    return x;
}

// `x` by `operation`, or nullptr for an operation outside the table.
Operand* EmitMufuOp(Context& context, MufuOp operation, Operand* x) {
    switch (operation) {
        case MufuOp::Cos: return E::FPCosine(context, x);
        case MufuOp::Sin: return E::FPSine(context, x);
        case MufuOp::Ex2: return E::FPExponentB2(context, x);
        case MufuOp::Lg2: return E::FPLogarithmB2(context, x);
        // Written as a division because the reciprocal is simply 1.0 / x.
        case MufuOp::Rcp: return E::FPDivide(context, OperandHelper::MakeFloatConstant(1.0f), x, Instruction::FP32);
        case MufuOp::Rsq: return E::FPReciprocalSquareRoot(context, x, Instruction::FP32);
        case MufuOp::Rcp64h: {
            // `x` is the high word of a double whose low word is 0.
            Operand* d = E::PackDouble2x32(context, I::Const(0), x);
            Operand* one = E::PackDouble2x32(context, 1.0);
            // Component 1 is the high word of the quotient, the only part returned. An input of
            // 0x40000000 is the double 2.0, and its reciprocal 0.5 gives 0x3FE00000.
            return E::UnpackDouble2x32(context, E::FPDivide(context, one, d, Instruction::FP64), 1);
        }
        case MufuOp::Rsq64h: {
            Operand* d = E::PackDouble2x32(context, I::Const(0), x);
            // Uses the same packing as the reciprocal above: 0x40100000 is 4.0, whose reciprocal
            // square root 0.5 gives 0x3FE00000.
            return E::UnpackDouble2x32(context, E::FPReciprocalSquareRoot(context, d, Instruction::FP64), 1);
        }
        case MufuOp::Sqrt: return E::FPSquareRoot(context, x);
    }
    return nullptr;
}

// Shared by the three RRO forms, which differ only in where the operand comes from. The caller
// fetches `b`, and `op` supplies the destination and the absolute and negate flags.
template <typename Op>
void EmitRro(Context& context, const Op& op, Operand* b) {
    E::Copy(context, H::GetRegisterSource(op.Dest()), AbsNeg(context, b, op.AbsB(), op.NegB()));
}

}  // namespace

void InstEmit::Mufu(Context& context) {
    const auto op = context.GetOp<Decoders::InstMufu>();
    // The modifiers apply to the input, before the function is evaluated.
    Operand* x = AbsNeg(context, H::GetRegisterSource(op.SrcA()), op.AbsA(), op.NegA());
    Operand* result = EmitMufuOp(context, op.MufuOp(), x);
    if (result == nullptr) {
        context.TranslatorContext->GpuAccessor.Log("Invalid MUFU operation \"" +
                                                    std::to_string(static_cast<int>(op.MufuOp())) + "\".");
        // An unknown operation still writes the destination: it passes on the input with its
        // modifiers applied, so the steps below have a valid operand.
        result = x;
    }
    // Saturation comes last and acts on the function's result: the reciprocal of 0.5 is 2.0, which
    // is stored as 1.0.
    if (op.Sat()) result = E::FPSaturate(context, result, Instruction::FP32);
    E::Copy(context, H::GetRegisterSource(op.Dest()), result);
}

void InstEmit::RroR(Context& context) {
    const auto op = context.GetOp<Decoders::InstRroR>();
    EmitRro(context, op, H::GetRegisterSource(op.SrcB()));
}

// The 20-bit immediate is turned into a float operand by the helper, so the modifiers then work on
// it as they do on a register.
void InstEmit::RroI(Context& context) {
    const auto op = context.GetOp<Decoders::InstRroI>();
    EmitRro(context, op, H::GetFloatImm20Source(op.Imm20()));
}

void InstEmit::RroC(Context& context) {
    const auto op = context.GetOp<Decoders::InstRroC>();
    EmitRro(context, op, I::Cbuf(op));
}

}  // namespace Kovrin::Graphics::Shader::Instructions
