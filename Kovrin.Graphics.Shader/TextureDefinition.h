#pragma once

#include "Kovrin.Graphics.Shader/SamplerType.h"
#include "Kovrin.Graphics.Shader/TextureFormat.h"
#include "Kovrin.Graphics.Shader/TextureUsageFlags.h"

#include <cstdint>
#include <string>

namespace Kovrin::Graphics::Shader {

// A texture, separate sampler or image as the back ends declare it.
struct TextureDefinition {
    std::int32_t Set = 0;
    std::int32_t Binding = 0;
    // 1 for a single resource.
    std::int32_t ArrayLength = 1;
    bool Separate = false;
    std::string Name;
    SamplerType Type = SamplerType::None;
    TextureFormat Format = TextureFormat::Unknown;
    TextureUsageFlags Flags = TextureUsageFlags::None;
};

}  // namespace Kovrin::Graphics::Shader
