#pragma once

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/Translation/TransformContext.h"

#include <typeinfo>

namespace Kovrin::Graphics::Shader::Translation::Transforms {

// The transforms, run by the driver in this order.
class DrawParametersReplace;
class ForcePreciseEnable;
class VectorComponentSelect;
class TexturePass;
class SharedStoreSmallIntCas;
class SharedAtomicSignedCas;
class ShufflePass;
class VertexToCompute;
class GeometryToCompute;

struct TransformPasses {
    // Calls `visit.template operator()<T>()` for each transform T, in the order in which every
    // function of every translation runs them (RunAll).
    template <typename Visit>
    static void ForEachInOrder(Visit&& visit) {
        visit.template operator()<DrawParametersReplace>();
        visit.template operator()<ForcePreciseEnable>();
        visit.template operator()<VectorComponentSelect>();
        visit.template operator()<TexturePass>();
        visit.template operator()<SharedStoreSmallIntCas>();
        visit.template operator()<SharedAtomicSignedCas>();
        visit.template operator()<ShufflePass>();
        visit.template operator()<VertexToCompute>();
        visit.template operator()<GeometryToCompute>();
    }

    // Runs transform T over every operation of the function when T is enabled for it. T offers
    //   static bool IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags used);
    //   static INode* RunPass(TransformContext context, INode* node);
    // `RunPass` may rewrite the node's operation, insert operations around it or replace it, and
    // gives the node after which the walk goes on: nodes it inserted before that one are not seen by
    // the same transform, nodes after it are. Phi nodes are never handed to a transform.
    template <typename T>
    static void RunPass(TransformContext& context) {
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

    // Runs every transform on the function, in the order of ForEachInOrder. Defined in the one
    // file that includes every transform's header.
    static void RunAll(TransformContext& context);

    // When set, RunAll tells it the type of each transform it is about to run (enabled or not),
    // so that a caller can see the order in which a whole translation runs them.
    static inline thread_local void (*Observer)(const std::type_info& transform) = nullptr;
};

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
