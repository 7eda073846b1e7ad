#pragma once

#include "Kovrin.Graphics.Shader/Translation/TransformContext.h"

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
    // Runs transform T over every operation of the function when T is enabled for it. The
    // transforms are not part of this program yet: the function is left as it is.
    template <typename T>
    static void RunPass(TransformContext& context) {
        (void)context;
    }
};

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
