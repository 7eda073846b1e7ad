#pragma once

#include "Kovrin.Graphics.Shader/Translation/TargetLanguage.h"
#include "Kovrin.Graphics.Shader/Translation/TranslationFlags.h"

#include <cstdint>

namespace Kovrin::Graphics::Shader::Translation {

// How resources are bound on the host.
enum class HostApi : std::int32_t {
    OpenGl = 0,  // OpenGL-style binding
    Vulkan = 1,  // Vulkan-style binding: every resource carries its descriptor set
};

struct TranslationOptions {
    Translation::TargetLanguage TargetLanguage = Translation::TargetLanguage::Spirv;
    Translation::HostApi HostApi = Translation::HostApi::Vulkan;
    TranslationFlags Flags = TranslationFlags::None;
};

}  // namespace Kovrin::Graphics::Shader::Translation
