#pragma once

#include "Kovrin.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/DoubleToFloat.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/GlobalToStorage.h"
#include "Kovrin.Graphics.Shader/Translation/TransformContext.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

// Simplifies one function's blocks in place (after SSA construction, before the transforms).
struct Optimizer {
    // Of the passes, only the rewrite of global memory into storage buffers and the lowering of
    // doubles (for hosts without 64-bit floats) are part of this program yet.
    static void RunPass(TransformContext& context) {
        GlobalToStorage::RunPass(*context.Hfm, context.Blocks, context.ResourceManager, context.GpuAccessor,
                                 context.TargetLanguage);
        if (!context.GpuAccessor.QueryHostSupportsShaderFloat64()) {
            for (IntermediateRepresentation::BasicBlock* block : context.Blocks) {
                DoubleToFloat::RunPass(*context.Hfm, block);
            }
        }
    }
};

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
