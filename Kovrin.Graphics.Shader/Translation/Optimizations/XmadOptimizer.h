#pragma once

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

// Finds the 16-bit multiply-add sequences that the guest's XMAD steps make of a 32-bit product
// (a * b, or a * b with b a 16-bit constant, each with an optional addend c) and replaces each by
// one Multiply (and an Add of c). The old steps become dead and the optimiser's sweeps remove
// them.
//
// Shapes, each read through the operand's assigning operation: lo(v) is v & 0xFFFF, hi(v) is
// v >> 16 (logical), shl16(v) is v << 16; a copy chain is a run of Copy and Add(x, 0).
struct XmadOptimizer {
    using BasicBlock = IntermediateRepresentation::BasicBlock;
    using Instruction = IntermediateRepresentation::Instruction;
    using Operand = IntermediateRepresentation::Operand;
    using Operation = IntermediateRepresentation::Operation;

    static void RunPass(BasicBlock* block);

    // On an Add R = x + y: y = lowProduct(+c) + shl16(merge), x = shl16(hi(a) * hi(merge)) where
    // merge = lo(lo(a) * hi(b)) | shl16(b).
    static bool TryMatchXmad32x32Pattern(const Operation* operation, Operand*& a, Operand*& b, Operand*& addend);
    // On an Add R = x + y: y = lowProduct(+c), x = shl16(hi(a) * lo(b')), b' with b's value and
    // b a constant in 0..0xFFFF.
    static bool TryMatchXmad32x16Pattern(const Operation* operation, Operand*& a, Operand*& b, Operand*& addend);
    // lo(a) * lo(b), optionally under an Add whose source 1 is the addend.
    static bool TryMatchLowTimesLow(const Operation* operation, Operand*& a, Operand*& b, Operand*& addend);

    static Operand* GetMasked16Source(const Operand* operand);
    static Operand* GetShifted16Source(const Operand* operand, Instruction shift);
    static Operand* GetCopySource(Operand* operand);
    static bool IsCopy(const Operation* operation);
};

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
