#pragma once

#include <cstdint>

#include "Kovrin.Graphics.Shader/Decoders/Register.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Kovrin::Graphics::Shader::Instructions {

// Floating-point operand forms shared by the arithmetic, comparison and conversion emitters. A
// double lives in the register pair (n, n | 1); its immediate is the top 20 bits of the high word.
struct InstEmitFloatHelper {
    using Context = Translation::EmitterContext;
    using Operand = IntermediateRepresentation::Operand;
    using Instruction = IntermediateRepresentation::Instruction;
    using E = Translation::EmitterContextInsts;

    // The double in registers `index` (low word) and `index | 1` (high word; the same register
    // when `index` is odd).
    static Operand* GetDoubleRegister(Context& context, uint32_t index) {
        return E::PackDouble2x32(context, InstEmitHelper::GetRegisterSource(index),
                                 InstEmitHelper::GetRegisterSource(index | 1));
    }

    // The double whose high word is `high` and whose low word is 0.
    static Operand* GetDoubleImm(Context& context, Operand* high) {
        return E::PackDouble2x32(context, IntermediateRepresentation::OperandHelper::MakeConstant(0), high);
    }

    // A double I form's immediate: the top 20 bits of the high word, the low word 0.
    static Operand* GetDoubleImm20(Context& context, uint32_t imm20) {
        return GetDoubleImm(context, InstEmitHelper::GetFloatImm20Source(imm20));
    }

    // The double in words `offset` and `offset + 1` of constant buffer `slot`.
    static Operand* GetDoubleCbuf(Context& context, uint32_t slot, uint32_t offset) {
        return E::PackDouble2x32(context, InstEmitHelper::GetCbufSource(slot, offset),
                                 InstEmitHelper::GetCbufSource(slot, offset + 1));
    }

    // The absolute value of `value` when `abs`, then its negation when `neg` (`fpType` FP32 or FP64).
    static Operand* AbsNeg(Context& context, Operand* value, bool abs, bool neg, Instruction fpType) {
        if (abs) value = E::FPAbsolute(context, value, fpType);
        if (neg) value = E::FPNegate(context, value, fpType);
        return value;
    }

    // The half pair of register `index` by `swizzle`, then |x| and -x (FP32) as flagged.
    static InstEmitHelper::Pair GetHalfRegister(Context& context, uint32_t index, Decoders::HalfSwizzle swizzle,
                                                bool abs, bool neg) {
        InstEmitHelper::Pair pair =
            InstEmitHelper::GetHalfUnpacked(context, InstEmitHelper::GetRegisterSource(index), swizzle);
        return InstEmitHelper::FPAbsNeg(context, pair, abs, neg);
    }

    // A constant-buffer word as a single-precision value in both lanes, then |x| and -x as flagged.
    static InstEmitHelper::Pair GetHalfCbuf(Context& context, uint32_t slot, uint32_t offset, bool abs, bool neg) {
        InstEmitHelper::Pair pair = InstEmitHelper::GetHalfUnpacked(context, InstEmitHelper::GetCbufSource(slot, offset),
                                                                    Decoders::HalfSwizzle::F32);
        return InstEmitHelper::FPAbsNeg(context, pair, abs, neg);
    }
};

}  // namespace Kovrin::Graphics::Shader::Instructions
