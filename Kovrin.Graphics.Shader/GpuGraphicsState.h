#pragma once

#include "Kovrin.Graphics.Shader/AlphaTestOp.h"
#include "Kovrin.Graphics.Shader/AttributeType.h"
#include "Kovrin.Graphics.Shader/InputTopology.h"
#include "Kovrin.Graphics.Shader/TessPatchType.h"
#include "Kovrin.Graphics.Shader/TessSpacing.h"

#include <array>

namespace Kovrin::Graphics::Shader {

// The host's fixed-function graphics state that a translation depends on.
struct GpuGraphicsState {
    // Fragment tests run before the fragment shader.
    bool ForceEarlyFragmentTests = false;
    // Topology of the primitives drawn, as a geometry stage receives them.
    InputTopology Topology = InputTopology::Points;
    bool TessellationClockwise = false;
    TessPatchType TessellationPatchType = TessPatchType::Isolines;
    TessSpacing TessellationSpacing = TessSpacing::EqualSpacing;
    bool AlphaToCoverageEnable = false;
    // Alpha-to-coverage is emulated by a dithered discard.
    bool AlphaToCoverageDitherEnable = false;
    // Vertex positions arrive in window coordinates; the shader converts them with the support
    // buffer's "viewport_inverse".
    bool ViewportTransformDisable = false;
    AlphaTestOp AlphaTestCompare = AlphaTestOp::Always;
    float AlphaTestReference = 0.0f;
    // Type of each vertex attribute 0-31.
    std::array<AttributeType, 32> AttributeTypes{};
    // Type of each fragment colour output 0-7.
    std::array<AttributeType, 8> FragmentOutputTypes{};
    bool DualSourceBlendEnable = false;
    // The host flips Y.
    bool YNegateEnabled = false;
    // Fragment coordinates have their origin at the upper left.
    bool OriginUpperLeft = false;
    // The primitive id the shader reads is halved.
    bool HalvePrimitiveId = false;
};

}  // namespace Kovrin::Graphics::Shader
