#pragma once

#include <vector>

#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/Translation/FeatureFlags.h"
#include "Kovrin.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"
#include "Kovrin.Graphics.Shader/Translation/TransformContext.h"
#include "Kovrin.Graphics.Shader/Translation/TranslationOptions.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

// Rewrites texture and image operations for what the host does differently from the guest:
// integer texel coordinates and texture sizes of 2D textures follow the host's render scale
// (through the TexelFetchScale and TextureSizeUnscale helpers), coordinates of textures the host
// does not sample normalised are divided by the texture size, and offsets that are not constants
// (which the host does not accept) are folded into the coordinates; a gather with four offset
// sets becomes one gather per returned component.
//
// Every step takes the node holding the operation and gives the node the walk continues after.
class TexturePass {
public:
    static bool IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags) { return true; }
    static IntermediateRepresentation::INode* RunPass(TransformContext context, IntermediateRepresentation::INode* node);

private:
    using INode = IntermediateRepresentation::INode;
    using Operand = IntermediateRepresentation::Operand;
    using TextureOperation = IntermediateRepresentation::TextureOperation;

    static INode* InsertTexelFetchScale(HelperFunctionManager& hfm, INode* node, ResourceManager& resourceManager,
                                        ShaderStage stage);
    static INode* InsertTextureSizeUnscale(HelperFunctionManager& hfm, INode* node, ResourceManager& resourceManager,
                                           ShaderStage stage);
    static INode* InsertCoordNormalization(HelperFunctionManager* hfm, INode* node, ResourceManager& resourceManager,
                                           IGpuAccessor& gpuAccessor, ShaderStage stage);
    static INode* InsertCoordGatherBias(INode* node, ResourceManager& resourceManager, IGpuAccessor& gpuAccessor);
    static INode* InsertConstOffsets(INode* node, ResourceManager& resourceManager, IGpuAccessor& gpuAccessor,
                                     ShaderStage stage);

    // `count` sizes of level 0 of the sampled texture, queried before `node`.
    static std::vector<Operand*> InsertTextureBaseSize(INode* node, const TextureOperation* texOp, Operand* handle,
                                                       int count);
    // What picks the level a sample reads: a level it names (explicit, or a bias outside fragment
    // shaders), else its derivatives (2 x coordinate count sources: x, then y), else in a fragment
    // shader the level of detail of `LevelSources` (handle and coordinates) moved by `Bias`; with
    // none of these, level 0.
    struct SampledLevel {
        Operand* Named = nullptr;
        std::vector<Operand*> Derivatives;
        std::vector<Operand*> LevelSources;
        Operand* Bias = nullptr;
    };
    // `count` sizes of the level the sample will read.
    static std::vector<Operand*> InsertTextureLod(INode* node, const TextureOperation* texOp, const SampledLevel& sampled,
                                                  Operand* handle, int count, ShaderStage stage);
    // The level of detail that `derivatives` give on level 0 of the texture: log2 of the longer
    // derivative measured in texels.
    static Operand* InsertDerivativesLod(INode* node, const TextureOperation* texOp,
                                         const std::vector<Operand*>& derivatives, Operand* handle, int count);
    // The level a sampler that takes the nearest level reads at level of detail `lod`, within the
    // texture's levels (an integer).
    static Operand* InsertNearestLevel(INode* node, const TextureOperation* texOp, Operand* lod, Operand* handle);
    static Operand* GenerateI2f(INode* node, Operand* value);
    static Operand* GenerateF2i(INode* node, Operand* value);
};

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
