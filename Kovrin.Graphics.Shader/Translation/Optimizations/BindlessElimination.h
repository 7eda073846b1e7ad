#pragma once

#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

// Gives every bindless texture and image operation of a block a host binding. A handle traced to
// fixed constant-buffer words gets the binding of the texture those words name; a handle read at
// run time from an input or a storage buffer indexes 32-entry texture and sampler arrays; an
// access whose handle cannot be placed is removed, and its results read as 0.
//
// Texture identities handed to the resource manager (cbufSlot, handle): a whole handle word is
// (slot, word offset); a handle joined from a texture and a sampler word is
// (texture slot | (sampler slot + 1) << 16, texture offset | sampler offset << 14 | kind << 28)
// with kind 1 (masked halves) or 2 (sampler half shifted left by 20); a constant sampler index s
// is (texture slot | 1 << 16, texture offset | s << 14 | 3 << 28); the run-time arrays are
// (0, 0x40000000).
class BindlessElimination {
public:
    static void RunPass(IntermediateRepresentation::BasicBlock* block, ResourceManager& resourceManager,
                        IGpuAccessor& gpuAccessor);

    // Both operands read the same constant-buffer word.
    static bool AreBothEqualConstantBuffers(const IntermediateRepresentation::Operand* x,
                                            const IntermediateRepresentation::Operand* y);
    // Two locals joined by a phi count as one handle when both are a BitwiseOr of the same two
    // constant-buffer words.
    static bool IsSameOperand(const IntermediateRepresentation::Operand* x,
                              const IntermediateRepresentation::Operand* y);

private:
    static bool TryConvertBindless(IntermediateRepresentation::BasicBlock* block, ResourceManager& resourceManager,
                                   IGpuAccessor& gpuAccessor, IntermediateRepresentation::TextureOperation* texOp);
    static bool GenerateBindlessAccess(IntermediateRepresentation::BasicBlock* block,
                                       ResourceManager& resourceManager, IGpuAccessor& gpuAccessor,
                                       IntermediateRepresentation::TextureOperation* texOp,
                                       IntermediateRepresentation::INode* node);
    static bool IsBindlessAccessAllowed(const IntermediateRepresentation::Operand* operand);
    static bool TryGetOperation(IntermediateRepresentation::INode* node,
                                IntermediateRepresentation::Operation*& operation);
    // The word holding the handle half that `mask` selects out of `andOp`, or null.
    static IntermediateRepresentation::Operand* GetSourceForMaskedHandle(
        const IntermediateRepresentation::Operation* andOp, int32_t mask);
    static void SetHandle(ResourceManager& resourceManager, IGpuAccessor& gpuAccessor,
                          IntermediateRepresentation::TextureOperation* texOp, int32_t handle, int32_t cbufSlot,
                          bool querySamplerType, bool isImage);
};

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
