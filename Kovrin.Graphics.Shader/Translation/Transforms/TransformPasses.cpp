/*
 * Carries one function through the transforms by instantiating RunPass for each type that
 * ForEachInOrder names. The header only forward-declares those types, so the includes here supply
 * the complete classes whose static IsEnabled and RunPass the template calls; a transform added to
 * the list needs its header included here as well.
 */
#include "Kovrin.Graphics.Shader/Translation/Transforms/TransformPasses.h"

#include "Kovrin.Graphics.Shader/Translation/Transforms/DrawParametersReplace.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/ForcePreciseEnable.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/GeometryToCompute.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/SharedAtomicSignedCas.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/SharedStoreSmallIntCas.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/ShufflePass.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/TexturePass.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/VectorComponentSelect.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/VertexToCompute.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

void TransformPasses::RunAll(TransformContext& context) {
    ForEachInOrder([&]<typename T>() {
        if (Observer != nullptr) Observer(typeid(T));
        RunPass<T>(context);
    });
}

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
