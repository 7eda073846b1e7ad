/*
 * Holds the fixed facts of one shader translation and derives from them the types, locations and
 * transform feedback grouping of its inputs and outputs. The graphics constructor copies its
 * arguments, adjusts the geometry values, then builds the transform feedback map, which relies on
 * the fields already being set. The later queries only read that state, so their answers change
 * when the dynamic indexing flags or other public fields are changed. Table lookups are bounds
 * checked and throw rather than read past the end.
 */
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/Instructions/AttributeMap.h"

namespace Kovrin::Graphics::Shader::Translation {

using IntermediateRepresentation::IoVariable;
using Kovrin::Common::HasFlag;

namespace {

// `location` as an index of a table of `count` entries; anything else raises
// IndexOutOfRangeException naming `what`.
int CheckedIndex(int location, std::size_t count, const char* what) {
    if (location < 0 || static_cast<std::size_t>(location) >= count) {
        throw IndexOutOfRangeException(std::string(what) + " location " + std::to_string(location) +
                                       " is outside 0 to " + std::to_string(count - 1) + ".");
    }
    return location;
}

}  // namespace

std::string ShaderDefinitions::TransformFeedbackVariable::ToString() const {
    return IntermediateRepresentation::GetName(IoVariable) + "." + std::to_string(Location) + "." +
           std::to_string(Component);
}

ShaderDefinitions::ShaderDefinitions(ShaderStage stage, int computeLocalSizeX, int computeLocalSizeY,
                                     int computeLocalSizeZ)
    : ComputeLocalSizeX(computeLocalSizeX),
      ComputeLocalSizeY(computeLocalSizeY),
      ComputeLocalSizeZ(computeLocalSizeZ),
      Stage(stage),
      PreFragmentStage(stage != ShaderStage::Fragment) {}

ShaderDefinitions::ShaderDefinitions(ShaderStage stage, const GpuGraphicsState& graphicsState, bool gpPassthrough,
                                     int threadsPerInputPrimitive, Shader::OutputTopology outputTopology,
                                     int maxOutputVertices, const std::array<ImapPixelType, 32>& imapTypes,
                                     int omapTargets, bool omapSampleMask, bool omapDepth,
                                     bool supportsScaledVertexFormats, std::uint64_t transformFeedbackVecMap,
                                     std::span<const TransformFeedbackOutput> transformFeedbackOutputs)
    : ImapTypes(imapTypes),
      ThreadsPerInputPrimitive(threadsPerInputPrimitive),
      OutputTopology(outputTopology),
      MaxOutputVertices(maxOutputVertices),
      OmapTargets(omapTargets),
      Stage(stage),
      GpPassthrough(stage == ShaderStage::Geometry && gpPassthrough),
      PreFragmentStage(stage != ShaderStage::Fragment),
      OmapSampleMask(omapSampleMask),
      OmapDepth(omapDepth),
      SupportsScaledVertexFormats(supportsScaledVertexFormats),
      GraphicsState(graphicsState) {
    // Replaces the count passed in, so the geometry index buffer stride computed later also
    // follows the input topology.
    if (GpPassthrough) {
        MaxOutputVertices = InputTopologyExtensions::get_InputVertexCountNoAdjacency(graphicsState.Topology);
    }
    // A geometry header of no invocations runs one per primitive: no host runs none.
    if (stage == ShaderStage::Geometry && ThreadsPerInputPrimitive < 1) {
        ThreadsPerInputPrimitive = 1;
    }
    // The flag and the copied outputs must be in place before the map is filled, because the fill
    // calls HasTransformFeedbackOutputs and GetTransformFeedbackOutputComponents, which read them.
    if (!transformFeedbackOutputs.empty()) {
        TransformFeedbackEnabled = true;
        TransformFeedbackOutputs.assign(transformFeedbackOutputs.begin(), transformFeedbackOutputs.end());
        FillTransformFeedbackMap(transformFeedbackVecMap);
    }
}

// A mask bit stands for a 16-byte slot of the attribute space, not for a user attribute number.
// Slot 8, component 1 is table entry 33 and byte offset 132, which lies in user attribute 0, since
// user attributes start at entry 32.
void ShaderDefinitions::FillTransformFeedbackMap(std::uint64_t locationMask) {
    for (int l = 0; l < 64; l++) {
        if ((locationMask >> l & 1) == 0) continue;
        for (int c = 0; c < 4; c++) {
            const int i = 4 * l + c;
            // Checked before the Valid test, so a set bit l needs a table of at least 4 * l + 4
            // entries even when some of them are invalid.
            if (static_cast<std::size_t>(i) >= TransformFeedbackOutputs.size()) {
                throw IndexOutOfRangeException("Transform feedback output " + std::to_string(i) + " does not exist.");
            }
            const TransformFeedbackOutput& output = TransformFeedbackOutputs[i];
            if (!output.Valid) continue;
            int location = 0;
            const IoVariable variable = Instructions::AttributeMap::GetIoVariable(*this, 4 * i, location);
            // Components written together as a vector share the key of component 0; a component
            // written alone keeps its own. If only x and y are contiguous, both use component 0,
            // while z and w use 2 and 3. Built-in variables use component 0 throughout.
            const bool perComponent = variable == IoVariable::UserDefined && HasTransformFeedbackOutputs(true) &&
                                      GetTransformFeedbackOutputComponents(location, c) == 1;
            TransformFeedbackOutputsByVariable.Set(TransformFeedbackVariable{variable, location, perComponent ? c : 0},
                                                   output);
        }
    }
}

bool ShaderDefinitions::HasTransformFeedbackOutputs() const {
    return TransformFeedbackEnabled && (PreFragmentStage || Stage == ShaderStage::Fragment);
}

bool ShaderDefinitions::HasTransformFeedbackOutputs(bool isOutput) const {
    return TransformFeedbackEnabled && (isOutput ? PreFragmentStage : Stage == ShaderStage::Fragment);
}

// A dynamically indexed side is typed as one array over its locations by GetUserDefinedType, so it
// has no separate variable per location. The two methods must agree on this condition.
bool ShaderDefinitions::HasPerLocationInputOrOutput(IoVariable ioVariable, bool isOutput, bool isPerPatch) const {
    if (ioVariable == IoVariable::UserDefined) {
        return isPerPatch || !(isOutput ? DynamicOutputIndexing : DynamicInputIndexing);
    }
    return ioVariable == IoVariable::FragmentOutputColor;
}

// Location 1 covers entries 36 to 39. If all are valid with offsets 0, 4, 8 and 16, the run is
// three long: components 0 to 2 give 3, and component 3 gives 1. Runs are measured from component
// 0 only, so a contiguous pair in z and w alone is still treated as two scalars.
int ShaderDefinitions::GetTransformFeedbackOutputComponents(int location, int component) const {
    const int index = 32 + 4 * location;
    auto output = [&](int i) -> const TransformFeedbackOutput& {
        if (i < 0 || static_cast<std::size_t>(i) >= TransformFeedbackOutputs.size()) {
            throw IndexOutOfRangeException("Transform feedback output " + std::to_string(i) + " does not exist.");
        }
        return TransformFeedbackOutputs[i];
    };
    int count = 1;
    // The count test comes first so that the entry after the attribute's fourth component is never
    // read; it belongs to the next attribute or lies past the table.
    while (count < 4 && output(index + count - 1).Valid && output(index + count).Valid &&
           output(index + count).Offset == output(index + count - 1).Offset + 4) {
        count++;
    }
    return component < count ? count : 1;
}

AggregateType ShaderDefinitions::GetFragmentOutputColorType(int location) const {
    const auto& types = GraphicsState.FragmentOutputTypes;
    AttributeType type = types[CheckedIndex(location, types.size(), "Fragment output")];
    return AggregateType::Vector4 | AttributeTypeExtensions::get_Aggregate(type);
}

// The array case is decided first, so a dynamically indexed vertex input is read as FP32 whatever
// its attribute type. Only vertex inputs that are not indexed that way take their element type
// from the graphics state.
AggregateType ShaderDefinitions::GetUserDefinedType(int location, bool isOutput, bool isPerPatch) const {
    if (!isPerPatch && (isOutput ? DynamicOutputIndexing : DynamicInputIndexing)) {
        return AggregateType::Array | AggregateType::Vector4 | AggregateType::FP32;
    }
    if (Stage != ShaderStage::Vertex || isOutput) {
        return AggregateType::Vector4 | AggregateType::FP32;
    }
    return AggregateType::Vector4 |
           AttributeTypeExtensions::AsAggregate(VertexAttributeType(location), SupportsScaledVertexFormats);
}

AttributeType ShaderDefinitions::VertexAttributeType(int location) const {
    const auto& types = GraphicsState.AttributeTypes;
    return types[CheckedIndex(location, types.size(), "Vertex attribute")];
}

bool ShaderDefinitions::IsAttributeSint(int location) const {
    // The packed flags are masked off before comparing, so a packed signed integer attribute
    // counts as Sint too; a plain comparison would miss it.
    return (VertexAttributeType(location) & ~AttributeType::AnyPacked) == AttributeType::Sint;
}

bool ShaderDefinitions::IsAttributePacked(int location) const {
    return HasFlag(VertexAttributeType(location), AttributeType::Packed);
}

bool ShaderDefinitions::IsAttributePackedRgb10A2Signed(int location) const {
    return HasFlag(VertexAttributeType(location), AttributeType::PackedRgb10A2Signed);
}

// Leaves room for one extra index per strip at the shortest useful strip length: two vertices for
// lines, three for triangles, one otherwise. Integer division drops a partial strip: 5 line
// vertices give 7, 6 triangle vertices give 8, and 4 points give 8.
int ShaderDefinitions::GetGeometryOutputIndexBufferStridePerInstance() const {
    const int n = MaxOutputVertices;
    switch (OutputTopology) {
        case Shader::OutputTopology::LineStrip: return n + n / 2;
        case Shader::OutputTopology::TriangleStrip: return n + n / 3;
        default: return n * 2;
    }
}

}  // namespace Kovrin::Graphics::Shader::Translation
