/*
 * Turns 8- and 16-bit stores to shared memory into helper calls. RunPass reads the width from the
 * storage kind, confirms that the operation is a store, gets the helper for that memory id and
 * replaces the node.
 */
#include "Kovrin.Graphics.Shader/Translation/Transforms/SharedStoreSmallIntCas.h"

#include "Kovrin.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/TransformSupport.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;

// The target language plays no part here, so SPIR-V output gets the helpers too.
bool SharedStoreSmallIntCas::IsEnabled(IGpuAccessor&, ShaderStage stage, TargetLanguage, FeatureFlags usedFeatures) {
    return stage == ShaderStage::Compute && Kovrin::Common::HasFlag(usedFeatures, FeatureFlags::SharedMemory);
}

INode* SharedStoreSmallIntCas::RunPass(TransformContext context, INode* node) {
    Operation* operation = As<Operation>(node);
    HelperFunctionName name;
    switch (operation->StorageKind) {
        case StorageKind::SharedMemory8: name = HelperFunctionName::SharedStore8; break;
        case StorageKind::SharedMemory16: name = HelperFunctionName::SharedStore16; break;
        default: return node;
    }
    // The storage kind alone is not enough: another instruction on the same small storage kind
    // must pass through unchanged.
    if (operation->Inst != Instruction::Store) return node;
    // Sources: memory id, byte offset, value.
    const int32_t functionId =
        context.HelperFunctionManager->GetOrCreateFunctionId(name, operation->GetSource(0)->Value);
    // A store yields no value, hence the null destination; the memory id is already settled by the
    // choice of helper.
    return TransformSupport::ReplaceWithCall(node, operation, functionId, nullptr,
                                             {operation->GetSource(1), operation->GetSource(2)});
}

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
