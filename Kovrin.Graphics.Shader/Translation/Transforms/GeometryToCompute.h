#pragma once

#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/Translation/FeatureFlags.h"
#include "Kovrin.Graphics.Shader/Translation/TargetLanguage.h"
#include "Kovrin.Graphics.Shader/Translation/TransformContext.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

// A geometry program run as a compute program: invocation (x, y, z) plays invocation z of the
// geometry program for input primitive x of instance y. Input vertices are read from the vertex
// stage's output buffer, outputs become words of the local vertex data, and EmitVertex and
// EndPrimitive append to the output vertex and index buffers (strips separated by restart
// indices). Other stages are left as they are.
class GeometryToCompute {
public:
    static bool IsEnabled(IGpuAccessor& accessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    // Gives back the last operation inserted, or `node` when nothing changed.
    static IntermediateRepresentation::INode* RunPass(TransformContext context, IntermediateRepresentation::INode* node);
};

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
