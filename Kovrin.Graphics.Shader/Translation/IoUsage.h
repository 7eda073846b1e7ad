#pragma once

#include <cstdint>

#include "Kovrin.Graphics.Shader/Translation/FeatureFlags.h"

namespace Kovrin::Graphics::Shader::Translation {

// The optional per-vertex data a program writes: features, clip distances (bit d: distance d
// written) and user attributes (bit u: attribute u used).
struct IoUsage {
    FeatureFlags Features = FeatureFlags::None;
    uint8_t ClipDistanceMask = 0;
    uint32_t UserAttributeMask = 0;

    bool UsesRtLayer() const { return Kovrin::Common::HasFlag(Features, FeatureFlags::RtLayer); }
    bool UsesViewportIndex() const {
        return Kovrin::Common::HasFlag(Features, FeatureFlags::ViewportIndex);
    }
    bool UsesViewportMask() const {
        return Kovrin::Common::HasFlag(Features, FeatureFlags::ViewportMask);
    }

    // The field-by-field OR of both.
    IoUsage Combine(const IoUsage& other) const {
        return {Features | other.Features,
                static_cast<uint8_t>(ClipDistanceMask | other.ClipDistanceMask),
                UserAttributeMask | other.UserAttributeMask};
    }
};

}  // namespace Kovrin::Graphics::Shader::Translation
