/*
 * Classifies instructions by first stripping the type bits with Op and then comparing the bare
 * operation, either with the two ends of a numeric range or with a short list. The range tests
 * hold only while the enum keeps those groups contiguous.
 */
#pragma once

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

// Predicates on the operation part of an instruction (the type bits are ignored).
struct InstructionExtensions {
    static constexpr Instruction Op(Instruction inst) { return inst & Instruction::Mask; }

    // Inclusive range 3 to 12. ImageAtomic (72) is not part of it; IsImage and IsImageStore cover
    // that one.
    static constexpr bool IsAtomic(Instruction inst) {
        return Op(inst) >= Instruction::AtomicAdd && Op(inst) <= Instruction::AtomicXor;
    }
    // CompareLess | FP32 is 0x10025; Op gives 37, which lies within 32 to 41, so the result is
    // true. Without Op the type bit would push it past the upper end.
    static constexpr bool IsComparison(Instruction inst) {
        return Op(inst) >= Instruction::CompareEqual && Op(inst) <= Instruction::CompareNotEqual;
    }
    static constexpr bool IsTextureQuery(Instruction inst) {
        Instruction op = Op(inst);
        return op == Instruction::Lod || op == Instruction::TextureQuerySamples ||
               op == Instruction::TextureQuerySize;
    }
    static constexpr bool IsImage(Instruction inst) {
        Instruction op = Op(inst);
        return op == Instruction::ImageLoad || op == Instruction::ImageStore ||
               op == Instruction::ImageAtomic;
    }
    // ImageStore and ImageAtomic: both write the image.
    static constexpr bool IsImageStore(Instruction inst) {
        Instruction op = Op(inst);
        return op == Instruction::ImageStore || op == Instruction::ImageAtomic;
    }
};

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
