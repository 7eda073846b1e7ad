#pragma once

#include <cstdint>

namespace Kovrin::Graphics::Shader {

// Output topology of a geometry shader, as the program header encodes it.
enum class OutputTopology : std::int32_t {
    PointList = 1,
    LineStrip = 6,
    TriangleStrip = 7,
};

struct OutputTopologyExtensions {
    // "line_strip", "triangle_strip", else "points".
    static const char* get_GlslString(OutputTopology topology) {
        switch (topology) {
            case OutputTopology::LineStrip: return "line_strip";
            case OutputTopology::TriangleStrip: return "triangle_strip";
            default: return "points";
        }
    }
};

}  // namespace Kovrin::Graphics::Shader
