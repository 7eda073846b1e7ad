#pragma once

#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/Translation/FeatureFlags.h"
#include "Kovrin.Graphics.Shader/Translation/TargetLanguage.h"
#include "Kovrin.Graphics.Shader/Translation/TransformContext.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

// Targets other than SPIR-V have no signed minimum and maximum atomics on shared memory: they
// become calls of helpers built on a compare-and-swap loop, which give back the old value.
class SharedAtomicSignedCas {
public:
    static bool IsEnabled(IGpuAccessor& accessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    // Replaces a signed shared minimum or maximum atomic by a helper call; gives back the call's node.
    static IntermediateRepresentation::INode* RunPass(TransformContext context, IntermediateRepresentation::INode* node);
};

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
