/*
 * Gives each texture trait its own bit, so that one value can carry several of them together.
 */
#pragma once

#include "Kovrin.Common/EnumFlags.h"

#include <cstdint>

namespace Kovrin::Graphics::Shader {

enum class TextureUsageFlags : std::int32_t {
    None = 0,
    ResScaleUnsupported = 1 << 0,
    NeedsScaleValue = 1 << 1,
    ImageStore = 1 << 2,
    ImageCoherent = 1 << 3,
};
KOVRIN_ENUM_FLAGS(TextureUsageFlags)

}  // namespace Kovrin::Graphics::Shader
