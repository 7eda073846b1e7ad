#pragma once

#include <cstdint>

namespace Kovrin::Graphics::Shader {

// Topology of the primitives drawn, as a geometry stage receives them.
enum class InputTopology : std::uint8_t {
    Points = 0,
    Lines = 1,
    LinesAdjacency = 2,
    Triangles = 3,
    TrianglesAdjacency = 4,
};

struct InputTopologyExtensions {
    // "points", "lines", "lines_adjacency", "triangles", "triangles_adjacency"; others "points".
    static const char* get_GlslString(InputTopology topology);
    // 1, 2, 4, 3, 6 for the five members; others 1.
    static int get_InputVertexCount(InputTopology topology);
    // 1 for points, 2 for both line kinds, 3 for both triangle kinds; others 1.
    static int get_InputVertexCountNoAdjacency(InputTopology topology);
};

}  // namespace Kovrin::Graphics::Shader
