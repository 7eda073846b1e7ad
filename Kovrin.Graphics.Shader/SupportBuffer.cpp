/*
 * Describes the field layout of two uniform buffers as structure types, in the order that the
 * offset constants of the header assume. Nothing here checks one against the other, so a field
 * moved, added or resized needs its offsets and RequiredSize changed as well.
 */
#include "Kovrin.Graphics.Shader/SupportBuffer.h"

namespace Kovrin::Graphics::Shader {

using StructuredIr::StructureField;
using StructuredIr::StructureType;
using Translation::AggregateType;

StructureType SupportBuffer::GetStructureType() {
    // With 16 bytes per element, "is_bgra" runs from 16 to 16 + 8 * 16 = 144, and "render_scale"
    // from 192 to 192 + 73 * 16 = 1360, where the next field starts.
    return StructureType{{
        StructureField{AggregateType::U32, "alpha_test", 1},
        StructureField{AggregateType::Array | AggregateType::U32, "is_bgra", FragmentIsBgraCount},
        StructureField{AggregateType::Vector4 | AggregateType::FP32, "viewport_inverse", 1},
        StructureField{AggregateType::Vector4 | AggregateType::FP32, "viewport_size", 1},
        StructureField{AggregateType::S32, "frag_scale_count", 1},
        StructureField{AggregateType::Array | AggregateType::FP32, "render_scale", RenderScaleMaxCount},
        StructureField{AggregateType::Vector4 | AggregateType::S32, "tfe_offset", 1},
        StructureField{AggregateType::S32, "tfe_vertex_count", 1},
        StructureField{AggregateType::FP32, "point_size", 1},
    }};
}

StructureType VertexInfoBuffer::GetStructureType() {
    // The two arrays of 32 take 512 bytes each: 32 + 512 = 544 is the start of "vertex_offsets",
    // and 544 + 512 = 1056 is RequiredSize.
    return StructureType{{
        StructureField{AggregateType::Vector4 | AggregateType::U32, "vertex_counts", 1},
        StructureField{AggregateType::Vector4 | AggregateType::U32, "geometry_counts", 1},
        StructureField{AggregateType::Array | AggregateType::Vector4 | AggregateType::U32, "vertex_strides", 32},
        StructureField{AggregateType::Array | AggregateType::Vector4 | AggregateType::U32, "vertex_offsets", 32},
    }};
}

}  // namespace Kovrin::Graphics::Shader
