#pragma once

#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kovrin::Graphics::Shader {

enum class TextureFormat : std::int32_t {
    Unknown = 0,
    R8Unorm,
    R8Snorm,
    R8Uint,
    R8Sint,
    R16Float,
    R16Unorm,
    R16Snorm,
    R16Uint,
    R16Sint,
    R32Float,
    R32Uint,
    R32Sint,
    R8G8Unorm,
    R8G8Snorm,
    R8G8Uint,
    R8G8Sint,
    R16G16Float,
    R16G16Unorm,
    R16G16Snorm,
    R16G16Uint,
    R16G16Sint,
    R32G32Float,
    R32G32Uint,
    R32G32Sint,
    R8G8B8A8Unorm,
    R8G8B8A8Snorm,
    R8G8B8A8Uint,
    R8G8B8A8Sint,
    R16G16B16A16Float,
    R16G16B16A16Unorm,
    R16G16B16A16Snorm,
    R16G16B16A16Uint,
    R16G16B16A16Sint,
    R32G32B32A32Float,
    R32G32B32A32Uint,
    R32G32B32A32Sint,
    R10G10B10A2Unorm,
    R10G10B10A2Uint,
    R11G11B10Float,
};

struct TextureFormatExtensions {
    // The GLSL image format word ("rgba8", "r32ui"); empty for Unknown and any other value.
    static std::string_view ToGlslFormat(TextureFormat format);
    // U32 for the formats ending in "Uint", S32 for those ending in "Sint", else FP32.
    static Translation::AggregateType GetComponentType(TextureFormat format);

    // The member name ("R8G8B8A8Unorm"), else the value in decimal.
    static std::string Name(TextureFormat format);
    // A member name in any letter case, or a member's value in decimal (an optional sign, blanks
    // around it allowed); nothing for any other text.
    static std::optional<TextureFormat> Parse(std::string_view text);
};

}  // namespace Kovrin::Graphics::Shader
