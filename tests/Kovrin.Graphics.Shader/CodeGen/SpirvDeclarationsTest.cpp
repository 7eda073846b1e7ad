// The declarations of generated modules: each stage's inputs, outputs, built-ins, gl_PerVertex
// blocks, capabilities and execution modes, and the resources (constant and storage buffers,
// local and shared memory, images). Every complete module passes spirv-val.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Kovrin.Graphics.Shader/CodeGen/Spirv/Declarations.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstDump.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/IrPrograms.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/SpirvTestSupport.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::IoVariable;
using IR::StorageKind;
using StructuredIr::AstDump;

// This is a plain substring test: "Location 1" is also found in "Location 10". A needle that must
// match a whole number ends in a newline.
bool Has(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// Every needle occurs in `text`.
void ExpectContains(const std::string& text, std::initializer_list<const char*> needles) {
    // A missing needle does not stop the loop, so one run reports all that are absent. The order
    // in which they occur is not checked.
    for (const char* needle : needles) {
        EXPECT_TRUE(Has(text, needle)) << "no " << needle << " in\n" << text;
    }
}

// The lines of `text` that contain `needle`.
std::vector<std::string> LinesWith(const std::string& text, const std::string& needle) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        // Without a final newline, find gives npos and the minimum turns that into the end of the
        // text. For "a\nb" the lines end at 1 and 3, and start then becomes 4, past the size,
        // which ends the loop. A trailing newline adds no empty line.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (Has(line, needle)) {
            lines.push_back(line);
        }
        start = end + 1;
    }
    return lines;
}

// Word `index` (from 0) of a disassembly line, split at blanks.
std::string Word(const std::string& line, size_t index) {
    std::vector<std::string> words;
    // Disassembly lines are indented to align their ids, so leading blanks are skipped, and below
    // any run of blanks counts as one separator. In "   %16 = OpVariable %15 Uniform" word 0 is
    // %16, word 1 is the equals sign and word 3 is %15.
    size_t start = line.find_first_not_of(' ');
    while (start != std::string::npos) {
        const size_t end = std::min(line.find(' ', start), line.size());
        words.push_back(line.substr(start, end - start));
        // After the last word end equals the line's size, so this search gives npos and the loop
        // stops.
        start = line.find_first_not_of(' ', end);
    }
    // A line with too few words gives an empty string instead of an access out of range.
    return index < words.size() ? words[index] : std::string();
}

// A shader of one stage whose module is generated, validated and disassembled.
class StageProgram : public IrProgram {
public:
    using IrProgram::IrProgram;

    // This appends the return itself, so it is called once per program, after the last load or
    // store. An invalid module is reported but still disassembled, and the caller's own checks go
    // on to run.
    std::string Module() {
        b().Return();
        const auto module = h.Generate();
        EXPECT_TRUE(IsValidModule(module)) << AstDump::Program(h.Info);
        return Disassembly(module);
    }
};

TEST(SpirvStageDeclarationsTest, VertexShaderWritesPositionThroughItsPerVertexBlock) {
    StageProgram p(GraphicsDefinitions(ShaderStage::Vertex));
    IrPrograms::VertexPositionAndAttributes(p);
    const std::string text = p.Module();
    EXPECT_TRUE(Has(text, "OpCapability DrawParameters"));
    EXPECT_TRUE(Has(text, "OpEntryPoint Vertex"));
    // Position and PointSize are members of the output block only.
    for (const char* builtIn : {"BuiltIn Position", "BuiltIn PointSize"}) {
        // A built-in held in a variable of its own would be decorated by OpDecorate. Exactly one
        // line, and that one an OpMemberDecorate, shows that the block member is the only
        // declaration. The size is asserted first because the next line indexes the result.
        const auto lines = LinesWith(text, builtIn);
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_TRUE(Has(lines[0], "OpMemberDecorate")) << lines[0];
    }
    // A vertex shader has no earlier stage to read vertices from, so there is no input block.
    EXPECT_FALSE(Has(text, "\"gl_in\""));
    EXPECT_TRUE(Has(text, "BuiltIn VertexIndex"));
    EXPECT_TRUE(Has(text, "Location 1"));
    // This vertex module needs no execution mode, unlike the fragment, geometry, tessellation and
    // compute modules below.
    EXPECT_FALSE(Has(text, "OpExecutionMode"));
}

// The whole module of a vertex shader that writes a constant position, as text: no input block,
// the output block with its built-in members, and the stores through it.
TEST(SpirvStageDeclarationsTest, ConstantPositionVertexShaderText) {
    StageProgram p(GraphicsDefinitions(ShaderStage::Vertex));
    // The constant after the variable selects the component: 0 is x and 3 is w. Only these two are
    // written, so y and z get no store in the expected text.
    p.Store(StorageKind::Output, {p.V(IoVariable::Position), p.C(0), p.F(0.5f)});
    p.Store(StorageKind::Output, {p.V(IoVariable::Position), p.C(3), p.F(1.0f)});
    // Both access chains start from the block variable %18 with index %23, which is 0 and selects
    // gl_Position; the second index is the component, %23 for x and %27, which is 3, for w. The
    // constant 0 is declared once and serves both purposes. The entry point lists %18 but not the
    // uniform buffer %12, because before SPIR-V 1.4 only input and output variables belong to the
    // interface.
    EXPECT_EQ(p.Module(),
              "               OpCapability Shader\n"
              "               OpCapability GroupNonUniformBallot\n"
              "               OpCapability GroupNonUniformShuffle\n"
              "               OpCapability GroupNonUniformVote\n"
              "               OpCapability ImageBuffer\n"
              "               OpCapability ImageGatherExtended\n"
              "               OpCapability ImageQuery\n"
              "               OpCapability SampledBuffer\n"
              "               OpCapability Float64\n"
              "               OpCapability DrawParameters\n"
              "               OpMemoryModel Logical GLSL450\n"
              "               OpEntryPoint Vertex %21 \"main\" %18\n"
              "               OpName %12 \"support_buffer\"\n"
              "               OpName %16 \"gl_PerVertex\"\n"
              "               OpMemberName %16 0 \"gl_Position\"\n"
              "               OpMemberName %16 1 \"gl_PointSize\"\n"
              "               OpMemberName %16 2 \"gl_ClipDistance\"\n"
              "               OpMemberName %16 3 \"gl_CullDistance\"\n"
              "               OpDecorate %3 ArrayStride 16\n"
              "               OpDecorate %8 ArrayStride 16\n"
              "               OpDecorate %10 Block\n"
              "               OpMemberDecorate %10 0 Offset 0\n"
              "               OpMemberDecorate %10 1 Offset 16\n"
              "               OpMemberDecorate %10 2 Offset 144\n"
              "               OpMemberDecorate %10 3 Offset 160\n"
              "               OpMemberDecorate %10 4 Offset 176\n"
              "               OpMemberDecorate %10 5 Offset 192\n"
              "               OpMemberDecorate %10 6 Offset 1360\n"
              "               OpMemberDecorate %10 7 Offset 1376\n"
              "               OpMemberDecorate %10 8 Offset 1392\n"
              "               OpDecorate %12 DescriptorSet 0\n"
              "               OpDecorate %12 Binding 0\n"
              "               OpDecorate %16 Block\n"
              "               OpMemberDecorate %16 0 Invariant\n"
              "               OpMemberDecorate %16 0 BuiltIn Position\n"
              "               OpMemberDecorate %16 1 BuiltIn PointSize\n"
              "               OpMemberDecorate %16 2 BuiltIn ClipDistance\n"
              "               OpMemberDecorate %16 3 BuiltIn CullDistance\n"
              "          %1 = OpTypeInt 32 0\n"
              "          %2 = OpConstant %1 8\n"
              "          %3 = OpTypeArray %1 %2\n"
              "          %4 = OpTypeFloat 32\n"
              "          %5 = OpTypeVector %4 4\n"
              "          %6 = OpTypeInt 32 1\n"
              "          %7 = OpConstant %1 73\n"
              "          %8 = OpTypeArray %4 %7\n"
              "          %9 = OpTypeVector %6 4\n"
              "         %10 = OpTypeStruct %1 %3 %5 %5 %6 %8 %9 %6 %4\n"
              "         %11 = OpTypePointer Uniform %10\n"
              "         %12 = OpVariable %11 Uniform\n"
              "         %13 = OpTypeArray %4 %2\n"
              "         %14 = OpConstant %1 1\n"
              "         %15 = OpTypeArray %4 %14\n"
              "         %16 = OpTypeStruct %5 %4 %13 %15\n"
              "         %17 = OpTypePointer Output %16\n"
              "         %18 = OpVariable %17 Output\n"
              "         %19 = OpTypeVoid\n"
              "         %20 = OpTypeFunction %19\n"
              "         %23 = OpConstant %6 0\n"
              "         %24 = OpTypePointer Output %4\n"
              "         %26 = OpConstant %4 0.5\n"
              "         %27 = OpConstant %6 3\n"
              "         %29 = OpConstant %4 1\n"
              "         %21 = OpFunction %19 None %20\n"
              "         %22 = OpLabel\n"
              "         %25 = OpAccessChain %24 %18 %23 %23\n"
              "               OpStore %25 %26\n"
              "         %28 = OpAccessChain %24 %18 %23 %27\n"
              "               OpStore %28 %29\n"
              "               OpReturn\n"
              "               OpFunctionEnd\n");
}

TEST(SpirvStageDeclarationsTest, VertexShaderWritingLayerUsesTheViewportLayerExtension) {
    StageProgram p(GraphicsDefinitions(ShaderStage::Vertex));
    p.Store(StorageKind::Output, {p.V(IoVariable::Layer), p.C(1)});
    const std::string text = p.Module();
    // Both lines are needed: the capability is defined by the extension, so a module that declares
    // it without the OpExtension does not validate.
    EXPECT_TRUE(Has(text, "OpExtension \"SPV_EXT_shader_viewport_index_layer\""));
    EXPECT_TRUE(Has(text, "OpCapability ShaderViewportIndexLayerEXT"));
}

TEST(SpirvStageDeclarationsTest, FragmentShaderInterpolatesAndWritesColorAndDepth) {
    StageProgram p(GraphicsDefinitions(ShaderStage::Fragment));
    IrPrograms::FragmentColorAndDepth(p);
    const std::string text = p.Module();
    // Vulkan requires OriginUpperLeft of fragment entry points, and DepthReplacing of those that
    // write FragDepth.
    ExpectContains(text, {"OpEntryPoint Fragment",
                          "OriginUpperLeft",
                          "DepthReplacing",
                          "BuiltIn FragCoord",
                          "BuiltIn FragDepth"});
    EXPECT_FALSE(Has(text, "Flat"));  // perspective-correct input, float built-ins
    EXPECT_FALSE(Has(text, "OpCapability Geometry"));
    EXPECT_FALSE(Has(text, "gl_PerVertex"));
}

TEST(SpirvStageDeclarationsTest, FragmentShaderReadingPrimitiveIdNeedsGeometry) {
    StageProgram p(GraphicsDefinitions(ShaderStage::Fragment));
    // PrimitiveId is a built-in of the geometry stage as well, and in a fragment shader SPIR-V
    // ties it to a capability such as Geometry, even though no geometry shader is involved.
    Operand* id = p.Load(StorageKind::Input, {p.V(IoVariable::PrimitiveId)});
    // Storing the loaded id as a colour component gives the load a use; the value itself does not
    // matter to the test.
    p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(0), p.C(0), id});
    const std::string text = p.Module();
    EXPECT_TRUE(Has(text, "OpCapability Geometry"));
    // Vulkan does not allow integer fragment inputs to be interpolated, so they must be decorated
    // Flat.
    EXPECT_TRUE(Has(text, "Flat"));  // an integer built-in input
}

// With dual-source blending, colour outputs 0 and 1 are the two sources of location 0.
TEST(SpirvStageDeclarationsTest, DualSourceBlendColorsShareLocationZero) {
    // The flag is set before the definitions are built from the state, as the program is
    // constructed from those definitions.
    GpuGraphicsState state = JobGraphicsState();
    state.DualSourceBlendEnable = true;
    StageProgram p(GraphicsDefinitions(ShaderStage::Fragment, state));
    // Three outputs are written. Numbers 0 and 1 fall on location 0 and are told apart by Index 0
    // and Index 1, while number 2 keeps its own location. This gives two lines with location 0 and
    // one with location 2.
    for (int location = 0; location < 3; ++location) {
        p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(location), p.C(0), p.F(0.5f)});
    }
    const std::string text = p.Module();
    EXPECT_EQ(LinesWith(text, "Location 0").size(), 2u) << text;
    EXPECT_EQ(LinesWith(text, "Location 2").size(), 1u) << text;
    ExpectContains(text, {"Index 0", "Index 1"});
}

// A fragment shader that indexes its user inputs at run time reads them through one private
// array, filled from the used locations (a null vector elsewhere) at the start of main.
TEST(SpirvStageDeclarationsTest, DynamicallyIndexedFragmentInputs) {
    Translation::ShaderDefinitions definitions = GraphicsDefinitions(ShaderStage::Fragment);
    definitions.DynamicInputIndexing = true;
    // All locations first get the default type, which marks them as unused, and then 1 and 4 are
    // set. The two get different interpolation so that both decorations can be looked for.
    definitions.ImapTypes.fill(Translation::ImapPixelType());
    definitions.ImapTypes[1] = Translation::ImapPixelType(0x01);  // flat
    definitions.ImapTypes[4] = Translation::ImapPixelType(0x03);  // no perspective
    StageProgram p(std::move(definitions));
    // The index comes from an input, so its value is unknown when the module is generated. A
    // constant here would name one location and would not exercise the run-time path.
    Operand* index = p.Load(StorageKind::Input, {p.V(IoVariable::PrimitiveId)});
    Operand* value = p.Load(StorageKind::Input, {p.V(IoVariable::UserDefined), index, p.C(2)});
    p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(0), p.C(0), value});
    const std::string text = p.Module();
    ExpectContains(text, {"Private", "Location 1", "Location 4", "Flat", "NoPerspective", "OpConstantNull"});
    // The newline limits the match to location 2 itself, so that 20 and above would not count.
    // Location 2 is unused and must have no input variable.
    EXPECT_FALSE(Has(text, "Location 2\n")) << text;
    // The shader's own code stores once, to the colour output; the other stores fill the private
    // array. Two used locations alone would not need this many, so the count also covers the null
    // vectors written for unused ones.
    EXPECT_GE(LinesWith(text, "OpStore").size(), 16u) << text;
}

// Reading ViewportIndex in a fragment shader, or writing it in a geometry shader, needs the
// MultiViewport capability.
TEST(SpirvStageDeclarationsTest, ViewportIndexNeedsMultiViewport) {
    {
        // Each case sits in a scope of its own, so its program is destroyed before the next one is
        // built.
        StageProgram p(GraphicsDefinitions(ShaderStage::Fragment));
        Operand* index = p.Load(StorageKind::Input, {p.V(IoVariable::ViewportIndex)});
        p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(0), p.C(0), index});
        EXPECT_TRUE(Has(p.Module(), "OpCapability MultiViewport"));
    }
    {
        StageProgram p(GraphicsDefinitions(ShaderStage::Geometry, JobGraphicsState(), 1, OutputTopology::PointList, 1));
        p.Store(StorageKind::Output, {p.V(IoVariable::ViewportIndex), p.C(1)});
        // Geometry outputs take effect when a vertex is emitted, so the emit follows the write of
        // the index.
        p.b().Op(Instruction::EmitVertex, nullptr);
        EXPECT_TRUE(Has(p.Module(), "OpCapability MultiViewport"));
    }
    {
        // This is the counter-check: a fragment shader that leaves ViewportIndex alone must not
        // ask for the capability, which would otherwise be demanded of devices without need.
        StageProgram p(GraphicsDefinitions(ShaderStage::Fragment));
        p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(0), p.C(0), p.F(1.0f)});
        EXPECT_FALSE(Has(p.Module(), "MultiViewport"));
    }
}

// Stages without a gl_PerVertex block on that side read Position, PointSize and ClipDistance
// through variables of their own.
TEST(SpirvStageDeclarationsTest, FragmentClipDistanceInputIsItsOwnVariable) {
    StageProgram p(GraphicsDefinitions(ShaderStage::Fragment));
    // The constant 1 picks one element of the clip distance array, not a vector component.
    Operand* distance = p.Load(StorageKind::Input, {p.V(IoVariable::ClipDistance), p.C(1)});
    p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(0), p.C(0), distance});
    const std::string text = p.Module();
    EXPECT_TRUE(Has(text, "BuiltIn ClipDistance"));
    EXPECT_FALSE(Has(text, "gl_PerVertex"));
}

TEST(SpirvStageDeclarationsTest, ComputeShaderReadsThreadIdsAndUsesItsMemories) {
    StageProgram p(Translation::ShaderDefinitions(ShaderStage::Compute, 8, 4, 2));
    // ComputeMemories can fail fatally, but an ASSERT inside it returns only from that function.
    // This wrapper stops the test too, so that a half-built program is not generated.
    ASSERT_NO_FATAL_FAILURE(IrPrograms::ComputeMemories(p));
    const std::string text = p.Module();
    // Workgroup is the storage class of memory shared by a work group, and Private that of memory
    // owned by one invocation. The two block decorations set constant buffers (Block) apart from
    // storage buffers (BufferBlock).
    ExpectContains(text, {"LocalSize 8 4 2",
                          "BuiltIn LocalInvocationId",
                          "BuiltIn WorkgroupId",
                          "Workgroup",
                          "Private",
                          "OpAtomicIAdd",
                          "\"cp_c3\"",
                          "Block",
                          "BufferBlock"});
}

TEST(SpirvStageDeclarationsTest, GeometryPassthroughOfATriangle) {
    StageProgram p(IrPrograms::GeometryTriangleDefinitions());
    IrPrograms::GeometryTrianglePassthrough(p);
    const std::string text = p.Module();
    // A geometry entry point must state its input primitive, its output primitive and its maximum
    // vertex count. These come from the definitions, while the two emit instructions come from the
    // program's body.
    ExpectContains(text, {"OpCapability Geometry",
                          "\"gl_in\"",
                          "Triangles",
                          "Invocations 1",
                          "OutputTriangleStrip",
                          "OutputVertices 3",
                          "OpEmitVertex",
                          "OpEndPrimitive"});
}

// A geometry program header of no invocations runs one invocation per primitive (Vulkan refuses
// a count of 0).
TEST(SpirvStageDeclarationsTest, GeometryHeaderOfNoInvocationsRunsOne) {
    // The third argument is the invocation count, here 0. The body is the same passthrough as in
    // the test above, so the header is what this test is about.
    StageProgram p(WithTopology(ShaderStage::Geometry, InputTopology::Triangles, 0, OutputTopology::TriangleStrip, 3));
    IrPrograms::GeometryTrianglePassthrough(p);
    const std::string text = p.Module();
    EXPECT_TRUE(Has(text, "Invocations 1")) << text;
    EXPECT_FALSE(Has(text, "Invocations 0")) << text;
}

TEST(SpirvStageDeclarationsTest, TessellationControlWritesPerVertexAndPerPatchOutputs) {
    // The last argument is the number of output vertices per patch, which comes back below as
    // OutputVertices 4.
    StageProgram p(GraphicsDefinitions(ShaderStage::TessellationControl, JobGraphicsState(), 4));
    IrPrograms::TessellationControlOutputs(p);
    const std::string text = p.Module();
    // Tessellation levels belong to the patch and not to one of its vertices, so Vulkan requires
    // the Patch decoration on them.
    ExpectContains(text, {"OpCapability Tessellation",
                          "OutputVertices 4",
                          "BuiltIn TessLevelOuter",
                          "Patch"});
}

TEST(SpirvStageDeclarationsTest, TessellationEvaluationModesAndWinding) {
    // Both windings are tried, since a generator that ignored the flag would pass with one of
    // them.
    for (const bool clockwise : {false, true}) {
        GpuGraphicsState state = JobGraphicsState();
        state.TessellationClockwise = clockwise;
        StageProgram p(GraphicsDefinitions(ShaderStage::TessellationEvaluation, state));
        IrPrograms::TessellationEvaluationPosition(p);
        const std::string text = p.Module();
        ExpectContains(text, {"OpEntryPoint TessellationEvaluation",
                              "Triangles",
                              "SpacingEqual"});
        // The host's winding is the guest's, inverted.
        EXPECT_TRUE(Has(text, clockwise ? "VertexOrderCcw" : "VertexOrderCw")) << clockwise;
    }
}

// Storage images of unknown format: stores need StorageImageWriteWithoutFormat, reads
// StorageImageReadWithoutFormat; images of known format need neither.
TEST(SpirvResourceDeclarationsTest, UnknownFormatImagesGetTheirCapabilities) {
    // A case says which kinds of access the image gets; the format decides whether those accesses
    // need a capability.
    struct Case {
        TextureFormat Format;
        bool Stored;
        bool Read;
    };
    // The first three cases cover a store, a load and both on an unknown format. The last repeats
    // both accesses with a known format, where neither capability may appear.
    for (const Case c : {Case{TextureFormat::Unknown, true, false}, Case{TextureFormat::Unknown, false, true},
                         Case{TextureFormat::Unknown, true, true}, Case{TextureFormat::R32Uint, true, true}}) {
        SpirvHarness h(Translation::ShaderDefinitions(ShaderStage::Compute, 1, 1, 1));
        auto& resources = h.Structuring.Resources;
        const IR::TextureFlags flags = IR::TextureFlags::None;
        SetBindingPair image{};
        // When a case has both accesses, the binding is requested twice with the same arguments
        // apart from the instruction, and the second result replaces the first.
        if (c.Read) {
            image = resources.GetTextureOrImageBinding(Instruction::ImageLoad, SamplerType::Texture2D, c.Format, flags,
                                                       2, 0x10);
        }
        if (c.Stored) {
            image = resources.GetTextureOrImageBinding(Instruction::ImageStore, SamplerType::Texture2D, c.Format, flags,
                                                       2, 0x10);
        }
        // The tree is written by hand. It gets a node for the load but none for the store, so in
        // the store-only case the body is empty and the write capability has to follow from the
        // binding requested above.
        auto* main = StructuredIr::AstBlock::New(StructuredIr::AstBlockType::Main);
        StructuredIr::StructuredFunction function(main, "fun0", Translation::AggregateType::Void, {}, {});
        if (c.Read) {
            main->Add(StructuredIr::AstTextureOperation::New(Instruction::ImageLoad, SamplerType::Texture2D, c.Format,
                                                             flags, image.SetIndex, image.Binding, 0, 0, 1, {}));
        }
        // The list keeps a pointer to a local object, which has to outlive the code generation
        // context below.
        h.Info.Functions.push_back(&function);
        const CodeGen::CodeGenParameters parameters{h.Structuring.Usage, h.Structuring.Definitions,
                                                    resources.Properties, h.Host, &h.Structuring.Accessor, 1};
        std::vector<uint8_t> bytes;
        {
            // Only the declarations are made here, not a complete program, so this module is
            // disassembled without being passed to the validator.
            CodeGen::Spirv::CodeGenContext context(h.Info, parameters, nullptr, nullptr);
            CodeGen::Spirv::Declarations::DeclareAll(context, h.Info);
            // The bytes are declared outside this scope, so they remain after the context has been
            // destroyed.
            bytes = context.Generate();
        }
        const std::string text = Disassembly(bytes);
        const bool unknown = c.Format == TextureFormat::Unknown;
        // Comparing truth values checks presence and absence in one go: an unknown format that is
        // only stored expects the write capability and no read capability, and R32Uint expects
        // neither.
        EXPECT_EQ(Has(text, "StorageImageWriteWithoutFormat"), unknown && c.Stored) << text;
        EXPECT_EQ(Has(text, "StorageImageReadWithoutFormat"), unknown && c.Read) << text;
    }
}

// Buffer members start at offsets aligned to their type: a vector never straddles its alignment
// under std430 rules, and an array's stride is a multiple of its element's alignment. Each buffer
// is declared alone in a compute module that spirv-val checks.
TEST(SpirvResourceDeclarationsTest, BufferMembersAreAlignedToTheirType) {
    using Translation::AggregateType;
    // One buffer and the decorations expected for it. Layout 1 stands for std430 and 0 for std140,
    // as the case names show, and Storage chooses between a storage and a constant buffer.
    struct Case {
        const char* Name;
        int32_t Layout;
        bool Storage;
        std::vector<StructuredIr::StructureField> Fields;
        // The text %BLOCK stands for the id of the buffer's structure, which is known only once
        // the module has been generated.
        std::vector<const char*> Expected;  // lines of the disassembly
    };
    // Types are combined from flags: an element type, a vector size and, in some fields below, the
    // array flag.
    const AggregateType vec2 = AggregateType::FP32 | AggregateType::Vector2;
    const AggregateType vec3 = AggregateType::FP32 | AggregateType::Vector3;
    const AggregateType vec4 = AggregateType::FP32 | AggregateType::Vector4;
    // A field's last number is its length: 1 for a single value, 0 for an array of run-time size.
    // Offsets are rounded up to the alignment. After a float that ends at 4, a vec4 starts at 16,
    // while a vec2 or a double starts at 8. That vec2 ends at 16, where the next float follows
    // directly. A vec3 is 12 bytes long but aligned to 16, so its array has a stride of 16; the
    // uint array keeps a stride of 4.
    const Case cases[] = {
        {"std430 float, vec4", 1, true, {{AggregateType::FP32, "a", 1}, {vec4, "b", 1}},
         {"OpMemberDecorate %BLOCK 0 Offset 0", "OpMemberDecorate %BLOCK 1 Offset 16"}},
        {"std430 float, vec2, float", 1, true,
         {{AggregateType::FP32, "a", 1}, {vec2, "b", 1}, {AggregateType::FP32, "c", 1}},
         {"OpMemberDecorate %BLOCK 1 Offset 8", "OpMemberDecorate %BLOCK 2 Offset 16"}},
        {"std430 float, double", 1, true, {{AggregateType::FP32, "a", 1}, {AggregateType::FP64, "b", 1}},
         {"OpMemberDecorate %BLOCK 1 Offset 8"}},
        {"std430 float, vec3[3]", 1, true, {{AggregateType::FP32, "a", 1}, {AggregateType::Array | vec3, "b", 3}},
         {"OpMemberDecorate %BLOCK 1 Offset 16", "ArrayStride 16"}},
        {"std430 uint[]", 1, true, {{AggregateType::Array | AggregateType::U32, "a", 0}},
         {"OpMemberDecorate %BLOCK 0 Offset 0", "ArrayStride 4"}},
        {"std140 float, vec4", 0, false, {{AggregateType::FP32, "a", 1}, {vec4, "b", 1}},
         {"OpMemberDecorate %BLOCK 1 Offset 16"}},
        {"std140 vec4[4096]", 0, false, {{AggregateType::Array | vec4, "a", 4096}},
         {"OpMemberDecorate %BLOCK 0 Offset 0", "ArrayStride 16"}},
    };
    for (const Case& c : cases) {
        TreeProgram tree(Translation::ShaderDefinitions(ShaderStage::Compute, 1, 1, 1));
        StructuredIr::BufferDefinition buffer;
        buffer.Name = "buffer";
        buffer.Layout = c.Layout;
        // The support buffer is at binding 0, so the number 3 identifies this buffer's variable in
        // the disassembly.
        buffer.Binding = 3;
        buffer.Type.Fields = c.Fields;
        // The buffer is registered directly with the resource properties and the tree is left
        // empty, so its declaration does not depend on code that uses it.
        auto& properties = tree.H.Structuring.Resources.Properties;
        (c.Storage ? properties.StorageBuffers : properties.ConstantBuffers).Set(buffer.Binding, buffer);
        const auto module = tree.Generate();
        EXPECT_TRUE(IsValidModule(module)) << c.Name;
        std::string text = Disassembly(module);
        // The buffer's structure: binding 3's variable, its pointer type, the pointee.
        const std::string variable = Word(LinesWith(text, "Binding 3")[0], 1);
        // The structure is found by following ids. If the decoration names %16, the line "%16 =
        // OpVariable %15 Uniform" gives the pointer type as word 3, and "%15 = OpTypePointer
        // Uniform %14" gives the structure as word 4. The percent sign is part of each id, so %1
        // cannot match within %11.
        const std::string pointer = Word(LinesWith(text, variable + " = OpVariable")[0], 3);
        const std::string id = Word(LinesWith(text, pointer + " = OpTypePointer")[0], 4);
        for (const char* expected : c.Expected) {
            std::string line = expected;
            // The placeholder is six characters long and is replaced once. Expectations without
            // it, such as the array strides, are looked up as they stand.
            if (const size_t at = line.find("%BLOCK"); at != std::string::npos) line.replace(at, 6, id);
            // The newline makes the number match in full, so that an expected offset of 1 would
            // not be satisfied by 16.
            EXPECT_TRUE(Has(text, line + "\n")) << c.Name << ": no " << line << " in\n" << text;
        }
    }
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
