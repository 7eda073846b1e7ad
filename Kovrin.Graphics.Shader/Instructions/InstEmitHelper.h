#pragma once

#include <array>
#include <cstdint>

#include "Kovrin.Graphics.Shader/Decoders/InstFieldEnums.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContext.h"

namespace Kovrin::Graphics::Shader::Instructions {

// Operand forms and results shared by the emitters. Every routine appends its operations in the
// order its description names them and gives back the operand with the result.
struct InstEmitHelper {
    using Context = Translation::EmitterContext;
    using Operand = IntermediateRepresentation::Operand;
    using Pair = std::array<Operand*, 2>;

    // General register `index` (RZ reads the constant 0).
    static Operand* GetRegisterSource(uint32_t index);
    // An integer I form's 20-bit immediate, sign-extended from bit 19.
    static Operand* GetImm20Source(uint32_t imm20);
    // An FP32 I form's immediate: the top 20 bits of the float.
    static Operand* GetFloatImm20Source(uint32_t imm20);
    static Operand* GetImm32Source(uint32_t imm32);
    // The constant-buffer operand of slot `slot`, 32-bit word `offset`.
    static Operand* GetCbufSource(uint32_t slot, uint32_t offset);

    // Two FP32 constants from two 10-bit immediates, each the top 10 bits of a half.
    static Pair GetHalfSrc(uint32_t h0, uint32_t h1);
    // Two FP32 constants from the halves of a 32-bit immediate (low half first).
    static Pair GetHalfSrc(uint32_t imm32);
    // Absolute value, then negation, element by element (FP32); changes `operands` and gives it back.
    static Pair& FPAbsNeg(Context& context, Pair& operands, bool abs, bool neg);
    // The two halves of `src` as FP32 by `swizzle`; ArgumentException for a value outside 0-3.
    static Pair GetHalfUnpacked(Context& context, Operand* src, Decoders::HalfSwizzle swizzle);
    // The 32-bit result of a half pair for register `rd`; ArgumentException for a value outside 0-3.
    static Operand* GetHalfPacked(Context& context, Decoders::OFmt format, const Pair& results, uint32_t rd);
    // Predicate `index` (PT reads true), inverted when `isNot`.
    static Operand* GetPredicate(Context& context, uint32_t index, bool isNot);
    // Writes `value` to register `rd`; a double goes to rd (low word) and rd | 1 (high word).
    static void SetDest(Context& context, Operand* value, uint32_t rd, bool isFP64);
    // The low `size` bits (1-32) of `value`.
    static Operand* ZeroExtendTo32(Context& context, Operand* value, int size);
};

// Integer limits, predicate logic, byte and half selection, condition flags and 64-bit helpers.
struct InstEmitAluHelper {
    using Context = Translation::EmitterContext;
    using Operand = IntermediateRepresentation::Operand;

    // Limits of a destination format; ArgumentException for a 64-bit or unknown format.
    static int32_t GetIntMin(Decoders::IDstFmt type);
    static int32_t GetIntMax(Decoders::IDstFmt type);
    static int32_t GetIntMin(Decoders::ISrcDstFmt type);
    static int32_t GetIntMax(Decoders::ISrcDstFmt type);

    // AND, OR or XOR of two predicates by `logicOp` 0-2; any other value gives `a` unchanged.
    static Operand* GetPredLogicalOp(Context& context, uint32_t logicOp, Operand* a, Operand* b);
    // The two predicate results of a compare: predicate `destPred` = `first` combined with
    // `predicate` by `logicOp`, then predicate `destPredInv` = `second` combined the same way. Both
    // values are built before either write, so a source predicate that is also `destPred` gives
    // both results the value it had before the instruction.
    static void SetPredicatePair(Context& context, uint32_t logicOp, Operand* first, Operand* second,
                                 Operand* predicate, uint32_t destPred, uint32_t destPredInv);
    // The byte or half of `src` that `select` names (zero- or sign-extended); 6, 7, 14 and 15 give
    // `src` itself.
    static Operand* Extend(Context& context, Operand* src, uint32_t select);
    // Z and N from an integer result, when `setCC`; `extended` ANDs Z with its old value.
    static void SetZnFlags(Context& context, Operand* dest, bool setCC, bool extended = false);
    // Z and N from a floating-point result of type `fpType`, when `setCC`.
    static void SetFPZnFlags(Context& context, Operand* dest, bool setCC,
                             IntermediateRepresentation::Instruction fpType = IntermediateRepresentation::Instruction::FP32);
    // The two's complement of a 64-bit pair: (new low, new high).
    static std::array<Operand*, 2> NegateLong(Context& context, Operand* low, Operand* high);
    // a + b, with `carryOut` 1 when the 32-bit sum wrapped, else 0.
    static Operand* AddWithCarry(Context& context, Operand* a, Operand* b, Operand*& carryOut);
};

}  // namespace Kovrin::Graphics::Shader::Instructions
