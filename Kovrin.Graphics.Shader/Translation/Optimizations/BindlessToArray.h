#pragma once

#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

// Turns bindless texture operations whose handle is read from a constant buffer at a computed
// position into accesses of a texture array bound to that buffer's handle table, indexed by the
// position. Operations of any other shape are left for BindlessElimination.
class BindlessToArray {
public:
    // Handle tables of 64-bit entries: a handle at vector v, element e of the buffer of slot s
    // becomes element min(2v + e / 2, length - 1) of an array of 1024 entries for slot 3, else 32.
    // A sampler word or-ed into the handle from another constant-buffer word names the array's
    // sampler (identity kind 1).
    static void RunPass(IntermediateRepresentation::BasicBlock* block, ResourceManager& resourceManager,
                        IGpuAccessor& gpuAccessor);

    // The OpenGL-style table in constant-buffer slot 2: a handle read at the byte address
    // (x + C) >> 2 >> 2 becomes element x >> 3 of a 4-entry array identified by (2, C / 4).
    static void RunPassOgl(IntermediateRepresentation::BasicBlock* block, ResourceManager& resourceManager);
};

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
