#pragma once

#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/Translation/FeatureFlags.h"
#include "Kovrin.Graphics.Shader/Translation/TargetLanguage.h"
#include "Kovrin.Graphics.Shader/Translation/TransformContext.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

// Shared memory is an array of 32-bit words: 8- and 16-bit stores to it become calls of helpers
// that insert the small value into its word with a compare-and-swap loop. Compute programs with
// shared memory only.
class SharedStoreSmallIntCas {
public:
    static bool IsEnabled(IGpuAccessor& accessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    // Replaces an 8- or 16-bit shared store by a helper call; gives back the call's node.
    static IntermediateRepresentation::INode* RunPass(TransformContext context, IntermediateRepresentation::INode* node);
};

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
