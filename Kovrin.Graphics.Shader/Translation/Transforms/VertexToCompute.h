#pragma once

#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/Translation/FeatureFlags.h"
#include "Kovrin.Graphics.Shader/Translation/TargetLanguage.h"
#include "Kovrin.Graphics.Shader/Translation/TransformContext.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

// A vertex program run as a compute program: invocation (x, y) plays vertex x of instance y.
// Vertex inputs become reads of the vertex-info buffer, of the vertex indices the prologue keeps
// in local memory and of the vertex buffers bound as buffer textures; outputs become words of the
// local vertex data that the epilogue copies out. Other stages are left as they are.
//
// The prologue stores the vertex-rate index with the base vertex already added, so a vertex index
// read is that word alone.
class VertexToCompute {
public:
    static bool IsEnabled(IGpuAccessor& accessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    // Gives back the last operation inserted for a built-in read or an output access, the fetch
    // (or the selection after it) for an attribute read, and `node` when nothing changed.
    static IntermediateRepresentation::INode* RunPass(TransformContext context, IntermediateRepresentation::INode* node);
};

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
