#pragma once

#include "Kovrin.Graphics.Shader/SamplerType.h"
#include "Kovrin.Graphics.Shader/TextureFormat.h"
#include "Kovrin.Graphics.Shader/TextureUsageFlags.h"

#include <cstdint>

namespace Kovrin::Graphics::Shader {

// A texture, sampler or image of a translated program.
struct TextureDescriptor {
    std::int32_t Set = 0;
    std::int32_t Binding = 0;
    SamplerType Type = SamplerType::None;
    TextureFormat Format = TextureFormat::Unknown;
    // Constant buffer slot of the handle.
    std::int32_t CbufSlot = 0;
    std::int32_t HandleIndex = 0;
    // 1 for a single resource.
    std::int32_t ArrayLength = 1;
    // The texture and its sampler come from separate handles.
    bool Separate = false;
    TextureUsageFlags Flags = TextureUsageFlags::None;
};

}  // namespace Kovrin::Graphics::Shader
