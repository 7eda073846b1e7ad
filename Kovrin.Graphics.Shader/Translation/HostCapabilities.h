#pragma once

namespace Kovrin::Graphics::Shader::Translation {

// What the host GPU supports, as the back ends see it. The translation driver fills
// `ReducedPrecision` and `SupportsShaderFloat64` from the accessor, and `SupportsShaderBallot`
// from the host's subgroup size; this program fixes the others at the values given here.
struct HostCapabilities {
    // When false, arithmetic results get the SPIR-V NoContraction decoration.
    bool ReducedPrecision = false;
    // Fragment-shader-interlock begin and end are emitted, with the pixel-interlock execution mode.
    bool SupportsFragmentShaderInterlock = true;
    // GLSL only: fragment shader ordering extension.
    bool SupportsFragmentShaderOrdering = false;
    // Passthrough geometry shaders use the passthrough form.
    bool SupportsGeometryShaderPassthrough = false;
    // GLSL only: ballot extension forms (64-bit ballots and lane masks), for subgroups of up to
    // 64 invocations; else the KHR subgroup forms.
    bool SupportsShaderBallot = true;
    // Every barrier is emitted as a control barrier.
    bool SupportsShaderBarrierDivergence = true;
    // 64-bit float capability and instructions.
    bool SupportsShaderFloat64 = true;
    // Non-uniform resource indices are decorated.
    bool SupportsNonUniformDecoration = false;
    // GLSL only: shadow lookups with level of detail on arrays and cubes.
    bool SupportsTextureShadowLod = true;
    // GLSL only: viewport mask extension.
    bool SupportsViewportMask = true;
};

}  // namespace Kovrin::Graphics::Shader::Translation
