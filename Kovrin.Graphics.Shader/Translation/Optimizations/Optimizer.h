#pragma once

#include "Kovrin.Graphics.Shader/Translation/TransformContext.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

// Simplifies one function's blocks in place (after SSA construction, before the transforms).
struct Optimizer {
    // The passes are not part of this program yet: the function is left as it is.
    static void RunPass(TransformContext& context) { (void)context; }
};

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
