#pragma once

#include "Kovrin.Common/OrderedMap.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Kovrin.Graphics.Shader/StructuredIr/IoDefinition.h"
#include "Kovrin.Graphics.Shader/Translation/IoUsage.h"

#include <cstdint>

namespace Kovrin::Graphics::Shader {
class IGpuAccessor;
}

namespace Kovrin::Graphics::Shader::Translation {

// Fixed bindings of the buffers and textures that running a vertex or geometry stage as compute,
// and transform feedback emulation, declare for themselves; and the IO offset map, which gives
// every scalar component of the per-vertex inputs and outputs a word offset in the vertex data.
// One per translation, made before the resource manager.
class ResourceReservations {
public:
    // Counts start at one constant buffer (the support buffer) and nothing else. Transform
    // feedback emulation reserves storage buffers 0-3 ("tfe_data"); the vertex-as-compute
    // reservations add constant buffer "vb_info", the next three storage buffers ("vertex_output",
    // "geometry_vb_output", "geometry_ib_output") and textures 0-33 ("ib_data", "trb_data", 32
    // "vb_data"). Without them every binding field stays 0.
    ResourceReservations(bool isTransformFeedbackEmulated, bool vertexAsCompute);

    Kovrin::Common::OrderedMap<StructuredIr::IoDefinition, std::int32_t, StructuredIr::IoDefinition::Hash> IoOffsetMap;

    std::int32_t VbInfoBinding = 0;
    std::int32_t VertexOutputBinding = 0;
    std::int32_t GeometryVbOutputBinding = 0;
    std::int32_t GeometryIbOutputBinding = 0;
    std::int32_t IbDataBinding = 0;
    std::int32_t TrbDataBinding = 0;

    std::int32_t ReservedCbufCount = 0;
    std::int32_t ReservedSbufCount = 0;
    std::int32_t ReservedTextureCount = 0;
    std::int32_t ReservedImageCount = 0;

    std::int32_t InputWordsPerVertex = 0;
    std::int32_t OutputWordsPerVertex = 0;

    std::int32_t TfeDataBaseBinding = 0;
    std::int32_t VbDataBaseBinding = 0;

    // Adds one entry of `storageKind` per scalar component that `usage` says exists, with offsets
    // counting from 0: Position 0-3, PointSize, each clip distance of the mask (lowest first),
    // Layer, ViewportIndex and ViewportMask when used, then four per user attribute of the mask
    // (lowest first). Gives back the number of entries added. A key already present raises
    // ArgumentException.
    int FillIoOffsetMap(IGpuAccessor& gpuAccessor, IntermediateRepresentation::StorageKind storageKind,
                        const IoUsage& usage);

    bool TryGetIoOffset(const StructuredIr::IoDefinition& key, int& offset) const {
        return IoOffsetMap.TryGetValue(key, offset);
    }

    // ClipDistance and Position: the variables whose offset lookups carry a component index.
    static bool IsVectorOrArrayVariable(IntermediateRepresentation::IoVariable variable) {
        return variable == IntermediateRepresentation::IoVariable::ClipDistance ||
               variable == IntermediateRepresentation::IoVariable::Position;
    }
};

}  // namespace Kovrin::Graphics::Shader::Translation
