#pragma once

#include "Kovrin.Graphics.Shader/StructuredIr/StructureType.h"

namespace Kovrin::Graphics::Shader {

// The driver-defined uniform buffer "support_buffer" (binding 0 of set 0). Every field and every
// array element occupies 16 bytes.
struct SupportBuffer {
    static constexpr int FieldSize = 16;
    static constexpr int RequiredSize = 1408;

    static constexpr int AlphaTestOffset = 0;            // "alpha_test", U32
    static constexpr int IsBgraOffset = 16;              // "is_bgra", U32 array of 8
    static constexpr int ViewportInverseOffset = 144;    // "viewport_inverse", Vector4 of FP32
    static constexpr int ViewportSizeOffset = 160;       // "viewport_size", Vector4 of FP32
    static constexpr int FragmentRenderScaleCountOffset = 176;  // "frag_scale_count", S32
    static constexpr int RenderScaleOffset = 192;        // "render_scale", FP32 array of 73
    static constexpr int TfeOffsetOffset = 1360;         // "tfe_offset", Vector4 of S32
    static constexpr int TfeVertexCountOffset = 1376;    // "tfe_vertex_count", S32
    static constexpr int PointSizeOffset = 1392;         // "point_size", FP32
    // The second "render_scale" element.
    static constexpr int RenderScaleSecondElementOffset = 208;

    static constexpr int FragmentIsBgraCount = 8;
    static constexpr int RenderScaleMaxCount = 73;

    // The fields above in order.
    static StructuredIr::StructureType GetStructureType();
};

// The uniform buffer "vb_info", used only when vertex or geometry shaders run as compute. Every
// field and array element occupies 16 bytes.
struct VertexInfoBuffer {
    static constexpr int RequiredSize = 1056;

    static constexpr int VertexCountsOffset = 0;     // "vertex_counts", Vector4 of U32
    static constexpr int GeometryCountsOffset = 16;  // "geometry_counts", Vector4 of U32
    static constexpr int VertexStridesOffset = 32;   // "vertex_strides", Vector4 of U32 array of 32
    static constexpr int VertexOffsetsOffset = 544;  // "vertex_offsets", Vector4 of U32 array of 32

    static StructuredIr::StructureType GetStructureType();
};

}  // namespace Kovrin::Graphics::Shader
