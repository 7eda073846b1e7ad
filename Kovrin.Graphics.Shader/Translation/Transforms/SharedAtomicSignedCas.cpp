/*
 * Turns signed minimum and maximum atomics on shared memory into helper calls. RunPass picks the
 * helper from the instruction, drops out for other storage, then asks the function manager for the
 * helper's id and swaps the operation for a call. IsEnabled decides from stage, target and used
 * features.
 */
#include "Kovrin.Graphics.Shader/Translation/Transforms/SharedAtomicSignedCas.h"

#include "Kovrin.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/TransformSupport.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;

bool SharedAtomicSignedCas::IsEnabled(IGpuAccessor&, ShaderStage stage, TargetLanguage targetLanguage,
                                      FeatureFlags usedFeatures) {
    return targetLanguage != TargetLanguage::Spirv && stage == ShaderStage::Compute &&
           Kovrin::Common::HasFlag(usedFeatures, FeatureFlags::SharedMemory);
}

// The node must be an Operation, since the cast result is used without a check. Nodes that do not
// match come back unchanged.
INode* SharedAtomicSignedCas::RunPass(TransformContext context, INode* node) {
    Operation* operation = As<Operation>(node);
    HelperFunctionName name;
    switch (operation->Inst) {
        case Instruction::AtomicMaxS32: name = HelperFunctionName::SharedAtomicMaxS32; break;
        case Instruction::AtomicMinS32: name = HelperFunctionName::SharedAtomicMinS32; break;
        default: return node;
    }
    // The same two instructions can address other storage, which this pass leaves as it is.
    if (operation->StorageKind != StorageKind::SharedMemory) return node;
    // Sources: memory id, word offset, value; the call's value is the old memory word, as the
    // atomic's was.
    const int32_t functionId =
        context.HelperFunctionManager->GetOrCreateFunctionId(name, operation->GetSource(0)->Value);
    // The memory id went into choosing the helper, so the call passes just offset and value.
    return TransformSupport::ReplaceWithCall(node, operation, functionId, operation->Dest(),
                                             {operation->GetSource(1), operation->GetSource(2)});
}

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
