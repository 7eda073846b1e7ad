/*
 * Replaces the guest's four shuffle forms by calls of emulation helpers. RunPass maps the
 * instruction to a helper name, tells guest from host shuffles by operand counts, and gets a
 * function for that name and the host's subgroup size. The call then takes over the operation's
 * result.
 */
#include "Kovrin.Graphics.Shader/Translation/Transforms/ShufflePass.h"

#include "Kovrin.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/TransformSupport.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::Operation;

bool ShufflePass::IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags usedFeatures) {
    return Kovrin::Common::HasFlag(usedFeatures, FeatureFlags::Shuffle);
}

INode* ShufflePass::RunPass(TransformContext context, INode* node) {
    Operation* operation = As<Operation>(node);
    HelperFunctionName name;
    // The instruction cannot tell a guest shuffle from a host one, so a match here still has to
    // pass the operand count test below.
    switch (operation->Inst) {
        case Instruction::Shuffle: name = HelperFunctionName::Shuffle; break;
        case Instruction::ShuffleDown: name = HelperFunctionName::ShuffleDown; break;
        case Instruction::ShuffleUp: name = HelperFunctionName::ShuffleUp; break;
        case Instruction::ShuffleXor: name = HelperFunctionName::ShuffleXor; break;
        default: return node;
    }
    // The host's plain shuffle (two sources, one destination) stays.
    if (operation->SourcesCount() != 3 || operation->DestsCount() != 2) return node;
    const int32_t functionId = context.HelperFunctionManager->GetOrCreateShuffleFunctionId(
        name, context.GpuAccessor.QueryHostSubgroupSize());
    // Both destinations are read before SetDest changes them: result becomes the call's
    // destination, while valid moves to its fourth argument.
    Operand* result = operation->GetDest(0);
    Operand* valid = operation->GetDest(1);
    operation->SetDest(nullptr);
    // Sources: value, index (or delta, or lane mask), clamp and segment mask; the valid flag is
    // the helper's out-argument.
    return TransformSupport::ReplaceWithCall(
        node, operation, functionId, result,
        {operation->GetSource(0), operation->GetSource(1), operation->GetSource(2), valid});
}

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
