#pragma once

#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/Translation/FeatureFlags.h"
#include "Kovrin.Graphics.Shader/Translation/TargetLanguage.h"
#include "Kovrin.Graphics.Shader/Translation/TransformContext.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

// Hosts of reduced precision compute 1 / (x + c) from an addition that fast-math may have
// fused or reordered; marking the addition precise keeps the guest's rounding of x + c, which
// programs rely on when they form the reciprocal of a biased value. Runs on fragment programs
// when the accessor reports reduced host precision.
class ForcePreciseEnable {
public:
    static bool IsEnabled(IGpuAccessor& accessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    // Marks the addition that an FP32 1.0 / (x + constant) divides by; gives back `node`.
    static IntermediateRepresentation::INode* RunPass(TransformContext context, IntermediateRepresentation::INode* node);
};

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
