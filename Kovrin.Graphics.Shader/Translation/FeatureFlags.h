#pragma once

#include "Kovrin.Common/EnumFlags.h"

#include <cstdint>

namespace Kovrin::Graphics::Shader::Translation {

// Features a translated program uses; the decoder, the emitters and the passes add them.
enum class FeatureFlags : std::int32_t {
    None = 0,
    FragCoordXY = 1 << 1,
    Bindless = 1 << 2,
    InstanceId = 1 << 3,
    DrawParameters = 1 << 4,
    RtLayer = 1 << 5,
    Shuffle = 1 << 6,
    ViewportIndex = 1 << 7,
    ViewportMask = 1 << 8,
    FixedFuncAttr = 1 << 9,
    LocalMemory = 1 << 10,
    SharedMemory = 1 << 11,
    Store = 1 << 12,
    VtgAsCompute = 1 << 13,
};
KOVRIN_ENUM_FLAGS(FeatureFlags)

}  // namespace Kovrin::Graphics::Shader::Translation
