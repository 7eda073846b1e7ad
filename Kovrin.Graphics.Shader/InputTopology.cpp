/*
 * Answers three questions about a primitive topology from one table, with a single row lookup
 * behind all the getters. The enum value is the row index, so the rows must stay in the order of
 * the enum's members.
 */
#include "Kovrin.Graphics.Shader/InputTopology.h"

#include <iterator>

namespace Kovrin::Graphics::Shader {

namespace {

struct TopologyRow {
    const char* Glsl;
    int VertexCount;
    int VertexCountNoAdjacency;
};

constexpr TopologyRow kRows[] = {
    {"points", 1, 1},
    {"lines", 2, 2},
    {"lines_adjacency", 4, 2},
    {"triangles", 3, 3},
    {"triangles_adjacency", 6, 3},
};

// The index is unsigned, so one comparison guards the table: TrianglesAdjacency (4) takes the last
// row, and 5 or more falls back to the points row.
const TopologyRow& Row(InputTopology topology) {
    auto index = static_cast<std::size_t>(topology);
    return index < std::size(kRows) ? kRows[index] : kRows[0];
}

}  // namespace

const char* InputTopologyExtensions::get_GlslString(InputTopology topology) { return Row(topology).Glsl; }

int InputTopologyExtensions::get_InputVertexCount(InputTopology topology) { return Row(topology).VertexCount; }

int InputTopologyExtensions::get_InputVertexCountNoAdjacency(InputTopology topology) {
    return Row(topology).VertexCountNoAdjacency;
}

}  // namespace Kovrin::Graphics::Shader
