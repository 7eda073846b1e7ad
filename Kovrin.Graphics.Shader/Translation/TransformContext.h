#pragma once

#include <cstdint>
#include <span>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/Translation/FeatureFlags.h"
#include "Kovrin.Graphics.Shader/Translation/TargetLanguage.h"

namespace Kovrin::Graphics::Shader {
class IGpuAccessor;
}

namespace Kovrin::Graphics::Shader::Translation {

class HelperFunctionManager;
class ResourceManager;
class ShaderDefinitions;

// What the optimiser and every transform pass get for one IR function. The translation driver
// builds one per function and hands it on by value; a pass never replaces a field. It changes
// the IR in `Blocks`, adds features to `UsedFeatures` (which the caller then sees), and goes
// through the resource manager and the helper function manager for everything else.
//
// `HelperFunctionManager` is null until helper functions are generated; passes that need one
// must be given a context that has it.
struct TransformContext {
    Translation::HelperFunctionManager* HelperFunctionManager;
    std::span<IntermediateRepresentation::BasicBlock* const> Blocks;
    const ShaderDefinitions& Definitions;
    Translation::ResourceManager& ResourceManager;
    IGpuAccessor& GpuAccessor;
    FeatureFlags& UsedFeatures;
    int32_t HostApi;
    Translation::TargetLanguage TargetLanguage;
    ShaderStage Stage;
};

}  // namespace Kovrin::Graphics::Shader::Translation
