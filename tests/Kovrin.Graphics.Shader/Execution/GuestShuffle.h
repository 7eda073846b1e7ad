#pragma once

// What the guest's warp shuffle (SHFL) gives each lane, for the tests that run shuffles.

#include <cstdint>
#include <functional>
#include <utility>

namespace Kovrin::Graphics::Shader::Testing {

enum ShuffleMode : uint32_t { Idx = 0, Up = 1, Down = 2, Bfly = 3 };

// The guest's shuffle of `values` (one per lane of a 32-lane warp) for lane `lane`: the source
// lane from the index, delta or lane mask `b`, within the segment and clamp of `c` (segment mask
// in bits 8-12, clamp in bits 0-4). Gives the value and whether the source lane was in range.
inline std::pair<uint32_t, bool> Shuffle(ShuffleMode mode, const std::function<uint32_t(uint32_t)>& values,
                                         uint32_t lane, uint32_t b, uint32_t c) {
    const uint32_t segmentMask = (c >> 8) & 0x1F;
    const uint32_t minLane = lane & segmentMask;
    const uint32_t maxLane = minLane | (c & 0x1F & ~segmentMask);
    int32_t source = 0;
    bool valid = false;
    switch (mode) {
        case Idx:
            source = static_cast<int32_t>(minLane | (b & 0x1F & ~segmentMask));
            valid = source <= static_cast<int32_t>(maxLane);
            break;
        case Up:
            source = static_cast<int32_t>(lane) - static_cast<int32_t>(b & 0x1F);
            valid = source >= static_cast<int32_t>(minLane);
            break;
        case Down:
            source = static_cast<int32_t>(lane + (b & 0x1F));
            valid = source <= static_cast<int32_t>(maxLane);
            break;
        case Bfly:
            source = static_cast<int32_t>(lane ^ (b & 0x1F));
            valid = source <= static_cast<int32_t>(maxLane);
            break;
    }
    return {valid ? values(static_cast<uint32_t>(source)) : values(lane), valid};
}

// The mask operand of a shuffle over segments of `width` lanes (a power of two) clamped at `clamp`.
inline uint32_t SegmentMask(uint32_t width, uint32_t clamp) { return (32 - width) << 8 | clamp; }

}  // namespace Kovrin::Graphics::Shader::Testing
