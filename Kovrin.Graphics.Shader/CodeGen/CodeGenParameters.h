#pragma once

#include <cstdint>

#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Kovrin.Graphics.Shader/Translation/AttributeUsage.h"
#include "Kovrin.Graphics.Shader/Translation/HostCapabilities.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Kovrin::Graphics::Shader::CodeGen {

// What a back end needs besides the structured program. The record refers to objects of the
// translation, which outlive the back end's call; the back ends only read them.
struct CodeGenParameters {
    const Translation::AttributeUsage& AttributeUsage;
    const Translation::ShaderDefinitions& Definitions;
    const StructuredIr::ShaderProperties& Properties;
    const Translation::HostCapabilities& HostCapabilities;
    // The host, kept for its log; neither back end calls it.
    IGpuAccessor* Logger = nullptr;
    // 1: resources carry their own descriptor sets, and the tessellation winding is inverted.
    int32_t HostApi = 1;
};

}  // namespace Kovrin::Graphics::Shader::CodeGen
