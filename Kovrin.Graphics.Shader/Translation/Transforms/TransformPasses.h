#pragma once

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/Translation/TransformContext.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

// Runs one transform over every operation of a function. A transform T offers
//   static bool IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags used);
//   static INode* RunPass(TransformContext context, INode* node);
// `RunPass` may rewrite the node's operation, insert operations around it or replace it, and
// gives the node after which the walk goes on: nodes it inserted before that one are not seen by
// the same transform, nodes after it are. Phi nodes are never handed to a transform.
struct TransformPasses {
    template <typename T>
    static void RunPass(const TransformContext& context) {
        if (!T::IsEnabled(context.GpuAccessor, context.Stage, context.TargetLanguage, context.UsedFeatures)) {
            return;
        }
        for (IntermediateRepresentation::BasicBlock* block : context.Blocks) {
            for (IntermediateRepresentation::INode* node = block->Nodes.First(); node != nullptr;
                 node = node->ListNext()) {
                if (IntermediateRepresentation::Operation::Is(node)) {
                    node = T::RunPass(context, node);
                }
            }
        }
    }
};

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
