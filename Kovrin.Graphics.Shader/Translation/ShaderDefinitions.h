#pragma once

#include "Kovrin.Common/OrderedMap.h"
#include "Kovrin.Graphics.Shader/GpuGraphicsState.h"
#include "Kovrin.Graphics.Shader/OutputTopology.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"
#include "Kovrin.Graphics.Shader/Translation/ImapPixelType.h"
#include "Kovrin.Graphics.Shader/Translation/TransformFeedbackOutput.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Kovrin::Graphics::Shader::Translation {

// Everything fixed about the shader being translated: its stage, the program header's facts, the
// host's graphics state and the compute sizes; answers the questions about inputs and outputs that
// the emitters, the IO handling and the back ends ask. One object per translation.
class ShaderDefinitions {
public:
    // Key of the transform feedback map: one component of an output variable.
    struct TransformFeedbackVariable {
        IntermediateRepresentation::IoVariable IoVariable = IntermediateRepresentation::IoVariable::Invalid;
        std::int32_t Location = 0;
        std::int32_t Component = 0;

        friend bool operator==(const TransformFeedbackVariable&, const TransformFeedbackVariable&) = default;

        // IoVariable | Location << 8 | Component << 16.
        std::int32_t GetHashCode() const {
            return static_cast<std::int32_t>(IoVariable) | Location << 8 | Component << 16;
        }
        // "UserDefined.3.1".
        std::string ToString() const;

        struct Hash {
            std::size_t operator()(const TransformFeedbackVariable& v) const noexcept {
                return static_cast<std::uint32_t>(v.GetHashCode());
            }
        };
    };

    // Compute definitions: the stage `Compute` and the three local sizes; every other field keeps
    // its empty value (no input map, zero graphics state).
    ShaderDefinitions(ShaderStage stage, int computeLocalSizeX, int computeLocalSizeY, int computeLocalSizeZ);

    // Graphics definitions. `gpPassthrough` counts only for a Geometry stage; a passthrough
    // geometry shader's `MaxOutputVertices` is the input vertex count without adjacency of the
    // state's topology. Transform feedback is enabled when `transformFeedbackOutputs` is not
    // empty; the outputs of the locations set in `transformFeedbackVecMap` are then keyed by the
    // variable, location and component of their attribute offset (IndexOutOfRangeException when a
    // location's outputs lie past the table).
    ShaderDefinitions(ShaderStage stage, const GpuGraphicsState& graphicsState, bool gpPassthrough,
                      int threadsPerInputPrimitive, Shader::OutputTopology outputTopology, int maxOutputVertices,
                      const std::array<ImapPixelType, 32>& imapTypes, int omapTargets, bool omapSampleMask,
                      bool omapDepth, bool supportsScaledVertexFormats,
                      std::uint64_t transformFeedbackVecMap,
                      std::span<const TransformFeedbackOutput> transformFeedbackOutputs);

    std::array<ImapPixelType, 32> ImapTypes{};
    std::vector<TransformFeedbackOutput> TransformFeedbackOutputs;  // empty: none
    Kovrin::Common::OrderedMap<TransformFeedbackVariable, TransformFeedbackOutput, TransformFeedbackVariable::Hash>
        TransformFeedbackOutputsByVariable;

    int ComputeLocalSizeX = 0;
    int ComputeLocalSizeY = 0;
    int ComputeLocalSizeZ = 0;

    // A tessellation control program's output vertices; a geometry program's invocations per
    // primitive (at least 1).
    int ThreadsPerInputPrimitive = 0;
    Shader::OutputTopology OutputTopology = Shader::OutputTopology::PointList;
    int MaxOutputVertices = 0;
    int OmapTargets = 0;

    ShaderStage Stage = ShaderStage::Compute;
    bool GpPassthrough = false;
    // The stage comes before Fragment (Compute included).
    bool PreFragmentStage = false;
    // User attributes of that side are indexed by a run-time value; set by the decoder.
    bool DynamicInputIndexing = false;
    bool DynamicOutputIndexing = false;
    bool OmapSampleMask = false;
    bool OmapDepth = false;
    bool SupportsScaledVertexFormats = false;
    bool TransformFeedbackEnabled = false;

    GpuGraphicsState GraphicsState{};

    Shader::InputTopology InputTopology() const { return GraphicsState.Topology; }

    // Enabled, and the outputs (pre-fragment stages) or inputs (Fragment) carry it.
    bool HasTransformFeedbackOutputs() const;
    bool HasTransformFeedbackOutputs(bool isOutput) const;

    // UserDefined: per-patch attributes (only immediate offsets reach them) always, the others
    // unless that side is indexed dynamically; FragmentOutputColor: always.
    bool HasPerLocationInputOrOutput(IntermediateRepresentation::IoVariable ioVariable, bool isOutput,
                                     bool isPerPatch = false) const;

    // How many leading components (1-4) of user attribute `location` transform feedback writes as
    // one vector: `n` when `component` < n, else 1. Needs the outputs; an index past them raises
    // IndexOutOfRangeException.
    int GetTransformFeedbackOutputComponents(int location, int component) const;

    // Vector4 of colour target `location`'s base type (0-7, else IndexOutOfRangeException).
    AggregateType GetFragmentOutputColorType(int location) const;
    // Array | Vector4 | FP32 for a dynamically indexed side (per-patch attributes excepted); Vector4
    // of the vertex attribute's type for a Vertex input (location 0-31, else
    // IndexOutOfRangeException); else Vector4 | FP32.
    AggregateType GetUserDefinedType(int location, bool isOutput, bool isPerPatch = false) const;

    // About vertex attribute `location` (0-31, else IndexOutOfRangeException).
    bool IsAttributeSint(int location) const;
    bool IsAttributePacked(int location) const;
    bool IsAttributePackedRgb10A2Signed(int location) const;

    // n + n / 2 for LineStrip, n + n / 3 for TriangleStrip, else 2n, with n = MaxOutputVertices.
    int GetGeometryOutputIndexBufferStridePerInstance() const;

private:
    AttributeType VertexAttributeType(int location) const;
    void FillTransformFeedbackMap(std::uint64_t locationMask);
};

}  // namespace Kovrin::Graphics::Shader::Translation
