/*
 * Tests the sources of one vertex-stage operation for certain constant-buffer words and records a
 * hit in the translation's feature flags.
 */
#include "Kovrin.Graphics.Shader/Translation/Transforms/DrawParametersReplace.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::INode;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;

bool DrawParametersReplace::IsEnabled(IGpuAccessor&, ShaderStage stage, TargetLanguage, FeatureFlags) {
    return stage == ShaderStage::Vertex;
}

INode* DrawParametersReplace::RunPass(TransformContext context, INode* node) {
    if (HasConstantBufferDrawParameters(As<Operation>(node))) {
        // UsedFeatures is a reference, so the flag outlives this by-value context.
        context.UsedFeatures = context.UsedFeatures | FeatureFlags::DrawParameters;
    }
    return node;
}

bool DrawParametersReplace::HasConstantBufferDrawParameters(const Operation* operation) {
    for (const Operand* source : operation->Sources()) {
        if (source == nullptr || source->Type != OperandType::ConstantBuffer) continue;
        // The operand packs the slot in its top 5 bits and the word offset in the low 27. For
        // example, 0x190 is slot 0, word 400 and matches, while 0x08000190 is slot 1, word 400 and
        // doesn't.
        const uint32_t value = static_cast<uint32_t>(source->Value);
        const uint32_t slot = value >> 27;
        const uint32_t offset = value & 0x7FFFFFF;
        if (slot == 0 && offset >= 400 && offset <= 402) return true;
    }
    return false;
}

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
