// Shader definitions: what they answer per stage about inputs, outputs and geometry, and the
// texture formats of the shader properties.

#include <gtest/gtest.h>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Kovrin.Graphics.Shader/FakeGpuAccessor.h"

namespace Kovrin::Graphics::Shader::Translation {
namespace {

using IntermediateRepresentation::IoVariable;

// Lets a test name just the arguments it varies. Designated initializers must follow the order of
// declaration, so reordering these fields breaks the calls below.
struct GraphicsArgs {
    ShaderStage Stage = ShaderStage::Vertex;
    GpuGraphicsState State{};
    bool Passthrough = false;
    OutputTopology Topology = OutputTopology::PointList;
    int MaxOutputVertices = 0;
    bool ScaledFormats = true;
};

// The final 0 and empty list are the transform feedback locations and outputs, so definitions made
// here start with transform feedback off. Tests that need it set the fields afterwards or call the
// constructor themselves.
ShaderDefinitions Make(const GraphicsArgs& a) {
    return ShaderDefinitions(a.Stage, a.State, a.Passthrough, 1, a.Topology, a.MaxOutputVertices, {}, 0, false, false,
                             a.ScaledFormats, 0, {});
}

constexpr AggregateType kVec4F = AggregateType::Vector4 | AggregateType::FP32;

TEST(ShaderDefinitionsTest, PreFragmentStagePerStage) {
    for (ShaderStage stage : {ShaderStage::Vertex, ShaderStage::TessellationControl, ShaderStage::TessellationEvaluation,
                              ShaderStage::Geometry}) {
        // The stage number is streamed so that a failure inside the loop shows which stage it was.
        EXPECT_TRUE(Make({.Stage = stage}).PreFragmentStage) << static_cast<int>(stage);
    }
    EXPECT_FALSE(Make({.Stage = ShaderStage::Fragment}).PreFragmentStage);

    // Compute has its own constructor, which takes the local sizes in place of graphics state. It
    // counts as a pre-fragment stage too, so PreFragmentStage alone doesn't mean a graphics stage.
    ShaderDefinitions compute(ShaderStage::Compute, 8, 4, 2);
    EXPECT_EQ(compute.Stage, ShaderStage::Compute);
    EXPECT_EQ(compute.ComputeLocalSizeX, 8);
    EXPECT_EQ(compute.ComputeLocalSizeY, 4);
    EXPECT_EQ(compute.ComputeLocalSizeZ, 2);
    EXPECT_TRUE(compute.PreFragmentStage);
    EXPECT_FALSE(compute.TransformFeedbackEnabled);
}

TEST(ShaderDefinitionsTest, PassthroughOnlyForGeometryAndItsVertexCount) {
    GpuGraphicsState state;
    state.Topology = InputTopology::TrianglesAdjacency;
    ShaderDefinitions geometry = Make({.Stage = ShaderStage::Geometry, .State = state, .Passthrough = true,
                                       .MaxOutputVertices = 100});
    EXPECT_TRUE(geometry.GpPassthrough);
    // With passthrough the count comes from the input topology and the 100 passed in is dropped. A
    // triangle with adjacency yields 3, its own corners without the adjacent vertices.
    EXPECT_EQ(geometry.MaxOutputVertices, 3);
    EXPECT_EQ(geometry.InputTopology(), InputTopology::TrianglesAdjacency);

    ShaderDefinitions vertex = Make({.Stage = ShaderStage::Vertex, .State = state, .Passthrough = true,
                                     .MaxOutputVertices = 100});
    // Outside the geometry stage the passthrough request is ignored, and the vertex count passed
    // in therefore stays.
    EXPECT_FALSE(vertex.GpPassthrough);
    EXPECT_EQ(vertex.MaxOutputVertices, 100);

    ShaderDefinitions plain = Make({.Stage = ShaderStage::Geometry, .State = state, .MaxOutputVertices = 100});
    EXPECT_EQ(plain.MaxOutputVertices, 100);
}

TEST(ShaderDefinitionsTest, GeometryIndexBufferStride) {
    EXPECT_EQ(Make({.Topology = OutputTopology::LineStrip, .MaxOutputVertices = 4})
                  .GetGeometryOutputIndexBufferStridePerInstance(), 6);
    EXPECT_EQ(Make({.Topology = OutputTopology::TriangleStrip, .MaxOutputVertices = 4})
                  .GetGeometryOutputIndexBufferStridePerInstance(), 5);
    EXPECT_EQ(Make({.Topology = OutputTopology::PointList, .MaxOutputVertices = 4})
                  .GetGeometryOutputIndexBufferStridePerInstance(), 8);
}

// The second argument of GetUserDefinedType selects outputs (true) or inputs (false). The
// attribute types matter just for vertex inputs; outputs and the fragment stage's inputs stay FP32
// vectors.
TEST(ShaderDefinitionsTest, UserDefinedTypes) {
    GpuGraphicsState state;
    state.AttributeTypes[0] = AttributeType::Uscaled;
    state.AttributeTypes[1] = AttributeType::Sint;
    // The Packed flag shares the value with the base type and has to be masked off before the type
    // is chosen; this one must still give U32.
    state.AttributeTypes[2] = AttributeType::Uint | AttributeType::Packed;
    state.AttributeTypes[3] = AttributeType::Sscaled;

    ShaderDefinitions vertex = Make({.Stage = ShaderStage::Vertex, .State = state});
    // Uscaled reads as float because Make passes ScaledFormats as true by default. The unscaled
    // case below gets the integer type from the same state.
    EXPECT_EQ(vertex.GetUserDefinedType(0, false), kVec4F);
    EXPECT_EQ(vertex.GetUserDefinedType(1, false), AggregateType::Vector4 | AggregateType::S32);
    EXPECT_EQ(vertex.GetUserDefinedType(2, false), AggregateType::Vector4 | AggregateType::U32);
    EXPECT_EQ(vertex.GetUserDefinedType(31, false), kVec4F);
    EXPECT_EQ(vertex.GetUserDefinedType(1, true), kVec4F);
    // There are 32 locations, 0 to 31, and an index outside them throws on either side.
    EXPECT_THROW(vertex.GetUserDefinedType(32, false), IndexOutOfRangeException);
    EXPECT_THROW(vertex.GetUserDefinedType(-1, false), IndexOutOfRangeException);

    ShaderDefinitions unscaled = Make({.Stage = ShaderStage::Vertex, .State = state, .ScaledFormats = false});
    // Without scaled formats the values arrive as integers of matching sign: Uscaled as U32,
    // Sscaled as S32.
    EXPECT_EQ(unscaled.GetUserDefinedType(0, false), AggregateType::Vector4 | AggregateType::U32);
    EXPECT_EQ(unscaled.GetUserDefinedType(3, false), AggregateType::Vector4 | AggregateType::S32);

    // Other stages read FP32 vectors whatever the vertex attributes are.
    ShaderDefinitions fragment = Make({.Stage = ShaderStage::Fragment, .State = state});
    EXPECT_EQ(fragment.GetUserDefinedType(1, false), kVec4F);

    // Each indexing flag affects its own direction: outputs become an array here while input 1
    // keeps its S32 type.
    vertex.DynamicOutputIndexing = true;
    EXPECT_EQ(vertex.GetUserDefinedType(1, true), AggregateType::Array | kVec4F);
    EXPECT_EQ(vertex.GetUserDefinedType(1, false), AggregateType::Vector4 | AggregateType::S32);
    vertex.DynamicInputIndexing = true;
    // Location 40 would throw without dynamic indexing. With it the type is that of the whole
    // array, and the location is no longer looked up.
    EXPECT_EQ(vertex.GetUserDefinedType(40, false), AggregateType::Array | kVec4F);
}

TEST(ShaderDefinitionsTest, VertexAttributeAndFragmentOutputFacts) {
    GpuGraphicsState state;
    // Base type and packing flags are combined in one value, so each query has to test its own
    // part. Attribute 4 is both Sint and Packed, while attribute 5 shows that PackedRgb10A2Signed
    // doesn't count as Packed.
    state.AttributeTypes[4] = AttributeType::Sint | AttributeType::Packed;
    state.AttributeTypes[5] = AttributeType::Float | AttributeType::PackedRgb10A2Signed;
    state.FragmentOutputTypes[2] = AttributeType::Uint;
    state.FragmentOutputTypes[3] = AttributeType::Sscaled;
    ShaderDefinitions d = Make({.Stage = ShaderStage::Fragment, .State = state});

    EXPECT_TRUE(d.IsAttributeSint(4));
    EXPECT_TRUE(d.IsAttributePacked(4));
    EXPECT_FALSE(d.IsAttributePackedRgb10A2Signed(4));
    EXPECT_FALSE(d.IsAttributeSint(5));
    EXPECT_FALSE(d.IsAttributePacked(5));
    EXPECT_TRUE(d.IsAttributePackedRgb10A2Signed(5));
    EXPECT_THROW(d.IsAttributeSint(32), IndexOutOfRangeException);

    EXPECT_EQ(d.GetFragmentOutputColorType(0), kVec4F);
    EXPECT_EQ(d.GetFragmentOutputColorType(2), AggregateType::Vector4 | AggregateType::U32);
    // A scaled type is refused for a fragment output, even with ScaledFormats on, whereas a vertex
    // attribute of that type gets a vector type.
    EXPECT_THROW(d.GetFragmentOutputColorType(3), ArgumentException);
    // Fragment outputs have 8 slots, 0 to 7, against 32 for attributes.
    EXPECT_THROW(d.GetFragmentOutputColorType(8), IndexOutOfRangeException);
}

TEST(ShaderDefinitionsTest, PerLocationVariablesAndTransformFeedbackAnswers) {
    ShaderDefinitions d = Make({.Stage = ShaderStage::Vertex});
    EXPECT_TRUE(d.HasPerLocationInputOrOutput(IoVariable::UserDefined, true));
    EXPECT_TRUE(d.HasPerLocationInputOrOutput(IoVariable::FragmentOutputColor, false));
    EXPECT_FALSE(d.HasPerLocationInputOrOutput(IoVariable::Position, true));
    // Dynamic indexing turns user attributes into one array, so they stop being per location, but
    // only in the direction indexed: inputs change, outputs don't.
    d.DynamicInputIndexing = true;
    EXPECT_FALSE(d.HasPerLocationInputOrOutput(IoVariable::UserDefined, false));
    EXPECT_TRUE(d.HasPerLocationInputOrOutput(IoVariable::UserDefined, true));

    // Never enabled in this program.
    EXPECT_FALSE(d.TransformFeedbackEnabled);
    EXPECT_FALSE(d.HasTransformFeedbackOutputs());
    EXPECT_FALSE(d.HasTransformFeedbackOutputs(true));

    // Once enabled, the answer depends on stage and direction: the vertex stage says yes for
    // outputs, the fragment stage for inputs. Without an argument the vertex stage answers as it
    // does for true.
    d.TransformFeedbackEnabled = true;
    EXPECT_TRUE(d.HasTransformFeedbackOutputs());
    EXPECT_TRUE(d.HasTransformFeedbackOutputs(true));
    EXPECT_FALSE(d.HasTransformFeedbackOutputs(false));
    ShaderDefinitions f = Make({.Stage = ShaderStage::Fragment});
    f.TransformFeedbackEnabled = true;
    EXPECT_TRUE(f.HasTransformFeedbackOutputs(false));
    EXPECT_FALSE(f.HasTransformFeedbackOutputs(true));
}

TEST(ShaderDefinitionsTest, TransformFeedbackComponentsCountContiguousValidOutputs) {
    ShaderDefinitions d = Make({.Stage = ShaderStage::Vertex});
    // User attributes start at output 32 with four entries each, so location 1 component 0 is 32 +
    // 1 * 4 = 36. With 128 entries the last location is 23.
    d.TransformFeedbackOutputs.resize(128);
    // Location 0 (outputs 32-35): three contiguous components, the fourth a gap away.
    d.TransformFeedbackOutputs[32] = {true, 0, 0, 16};
    d.TransformFeedbackOutputs[33] = {true, 0, 4, 16};
    d.TransformFeedbackOutputs[34] = {true, 0, 8, 16};
    // Contiguous would be offset 12, 4 bytes after component 2; 20 breaks the run.
    d.TransformFeedbackOutputs[35] = {true, 0, 20, 16};
    // Location 1: a single valid component.
    d.TransformFeedbackOutputs[36] = {true, 0, 32, 16};

    EXPECT_EQ(d.GetTransformFeedbackOutputComponents(0, 0), 3);
    // The count is of the whole run that contains the component, not of what follows it: component
    // 2 still gives 3.
    EXPECT_EQ(d.GetTransformFeedbackOutputComponents(0, 2), 3);
    EXPECT_EQ(d.GetTransformFeedbackOutputComponents(0, 3), 1);
    EXPECT_EQ(d.GetTransformFeedbackOutputComponents(1, 0), 1);
    // Location 30 would start at 32 + 30 * 4 = 152, past the 128 entries.
    EXPECT_THROW(d.GetTransformFeedbackOutputComponents(30, 0), IndexOutOfRangeException);

    // Bit 8 of the locations stands for outputs 32 to 35, which an array of 4 doesn't have, so the
    // constructor throws.
    TransformFeedbackOutput outputs[4] = {};
    EXPECT_THROW(ShaderDefinitions(ShaderStage::Vertex, {}, false, 1, OutputTopology::PointList, 0, {}, 0, false,
                                   false, true, 1 << 8, outputs),
                 IndexOutOfRangeException);
}

TEST(ShaderDefinitionsTest, TransformFeedbackOutputsAreKeyedByTheirVariables) {
    using Variable = ShaderDefinitions::TransformFeedbackVariable;
    std::vector<TransformFeedbackOutput> outputs(128);
    // Position x (output 28), user attribute 0 as a vector of two (32, 33) and user attribute 1's
    // component 2 alone (38).
    outputs[28] = {true, 0, 0, 64};
    outputs[32] = {true, 0, 16, 64};
    outputs[33] = {true, 0, 20, 64};
    outputs[38] = {true, 1, 8, 16};
    // Each bit covers four outputs: bit 7 is 28 to 31, bit 8 is 32 to 35 and bit 9 is 36 to 39.
    // Output 38 is thus component 2 of user attribute 1.
    const uint64_t locations = 1u << 7 | 1u << 8 | 1u << 9;
    ShaderDefinitions d(ShaderStage::Vertex, {}, false, 1, OutputTopology::PointList, 0, {}, 0, false, false, true,
                        locations, outputs);
    EXPECT_TRUE(d.TransformFeedbackEnabled);
    EXPECT_TRUE(d.HasTransformFeedbackOutputs(true));
    std::vector<std::string> keys;
    for (const auto& entry : d.TransformFeedbackOutputsByVariable) {
        keys.push_back(entry.Key.ToString() + "=" + std::to_string(entry.Value.Offset));
    }
    // The two contiguous components of user attribute 0 share one entry under component 0, with
    // the offset 20 of the second. Component 1 has no key of its own, hence the failed lookup
    // below.
    EXPECT_EQ(keys, (std::vector<std::string>{"Position.0.0=0", "UserDefined.0.0=20", "UserDefined.1.2=8"}));
    EXPECT_EQ(d.TransformFeedbackOutputsByVariable.Find(Variable{IoVariable::UserDefined, 0, 1}), nullptr);

    // A fragment stage writes no outputs: its words map to no variable.
    ShaderDefinitions fragment(ShaderStage::Fragment, {}, false, 1, OutputTopology::PointList, 0, {}, 0, false, false,
                               true, 1u << 8, outputs);
    // Outputs 32 and 33 fall on the same invalid key, leaving one entry. ASSERT stops the test
    // here if the count differs, because the next line dereferences begin().
    ASSERT_EQ(fragment.TransformFeedbackOutputsByVariable.Count(), 1);
    EXPECT_EQ(fragment.TransformFeedbackOutputsByVariable.begin()->Key.ToString(), "Invalid.0.0");
}

TEST(ShaderDefinitionsTest, TransformFeedbackVariableIdentity) {
    using Variable = ShaderDefinitions::TransformFeedbackVariable;
    Variable v{IoVariable::UserDefined, 3, 1};
    EXPECT_EQ(v.ToString(), "UserDefined.3.1");
    // Variable, location and component take a byte each from the lowest up: 37 + 768 + 65536 =
    // 66341. Unlike IoDefinition there is no storage kind, which shifts the other fields down.
    EXPECT_EQ(v.GetHashCode(), 37 | 3 << 8 | 1 << 16);
    EXPECT_EQ(v, (Variable{IoVariable::UserDefined, 3, 1}));
    EXPECT_NE(v, (Variable{IoVariable::UserDefined, 3, 2}));
}

TEST(ShaderPropertiesTest, TextureFormats) {
    FakeGpuAccessor accessor;
    // The keys pair the texture number, as seen in the log text below, with a second number that
    // the calls pass along.
    accessor.ImageFormats[{5, 2}] = TextureFormat::R8G8B8A8Unorm;
    accessor.ImageFormats[{6, 2}] = TextureFormat::R32Uint;
    accessor.SamplerFormats[{5, 2}] = TextureFormat::R8G8B8A8Unorm;

    using StructuredIr::ShaderProperties;
    // Unknown is the answer although a format is set for this texture, and it isn't logged as an
    // error.
    EXPECT_EQ(ShaderProperties::GetTextureFormat(accessor, 5, 2), TextureFormat::Unknown);
    EXPECT_EQ(ShaderProperties::GetTextureFormatAtomic(accessor, 6, 2), TextureFormat::R32Uint);
    EXPECT_TRUE(accessor.LogLines.empty());
    // Atomics keep R32Uint as it is, but R8G8B8A8Unorm is replaced by R32Sint with a log line. The
    // log was checked to be empty just before, so that line must come from this call.
    EXPECT_EQ(ShaderProperties::GetTextureFormatAtomic(accessor, 5, 2), TextureFormat::R32Sint);
    ASSERT_EQ(accessor.LogLines.size(), 1u);
    EXPECT_EQ(accessor.LogLines[0], "Unsupported format for texture 5: R8G8B8A8Unorm.");
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Translation
