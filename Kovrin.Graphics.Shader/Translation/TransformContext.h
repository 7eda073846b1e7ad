#pragma once

#include <span>

#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/Translation/FeatureFlags.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Kovrin.Graphics.Shader/Translation/TargetLanguage.h"
#include "Kovrin.Graphics.Shader/Translation/TranslationOptions.h"

namespace Kovrin::Graphics::Shader::Translation {

class HelperFunctionManager;

// What the optimiser and every transform get for one function: its blocks and the translation's
// shared state. `UsedFeatures` refers to the translation's flags, which passes may add to.
struct TransformContext {
    // The translation's generated helper functions; null while the program has no generator.
    HelperFunctionManager* Hfm = nullptr;
    std::span<IntermediateRepresentation::BasicBlock* const> Blocks;
    const ShaderDefinitions& Definitions;
    Translation::ResourceManager& ResourceManager;
    IGpuAccessor& GpuAccessor;
    FeatureFlags& UsedFeatures;
    Translation::HostApi HostApi = Translation::HostApi::Vulkan;
    Translation::TargetLanguage TargetLanguage = Translation::TargetLanguage::Spirv;
    ShaderStage Stage = ShaderStage::Compute;
};

}  // namespace Kovrin::Graphics::Shader::Translation
