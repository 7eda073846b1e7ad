#pragma once

#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/Translation/FeatureFlags.h"
#include "Kovrin.Graphics.Shader/Translation/TargetLanguage.h"
#include "Kovrin.Graphics.Shader/Translation/TransformContext.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

// Marks vertex programs that read the draw parameters the host places in words 400 to 402 of
// constant buffer 0 (base vertex, base instance, draw index): the used features gain
// DrawParameters. Nothing is rewritten.
class DrawParametersReplace {
public:
    static bool IsEnabled(IGpuAccessor& accessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    // Gives back `node` unchanged.
    static IntermediateRepresentation::INode* RunPass(TransformContext context, IntermediateRepresentation::INode* node);
    // Whether a source of `operation` is a constant-buffer operand naming slot 0, words 400-402.
    static bool HasConstantBufferDrawParameters(const IntermediateRepresentation::Operation* operation);
};

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
