// The head of GLSL texts: version and extensions by stage and host, resources, stage layouts,
// attributes, transform feedback layouts and helper sources; and the generator's layout of
// functions and scopes.

#include <gtest/gtest.h>

#include <string>

#include "Kovrin.Common/EmbeddedResources.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Declarations.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/GlslGenerator.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/Glsl/GlslTestSupport.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using CodeGen::Glsl::CodeGenContext;
using CodeGen::Glsl::Declarations;
using CodeGen::Glsl::GlslGenerator;
using IR::IoVariable;
using IR::StorageKind;
using StructuredIr::IoDefinition;
using StructuredIr::ProgramHelperMask;
using Translation::AggregateType;

// Holds the inputs of a declaration run, fresh for each test. Within a test the members keep their
// values from one Declare call to the next, so a host flag or hostApi switched once stays switched
// for the checks below it, and moving a check can change what it tests.
class GlslDeclarationsTest : public ::testing::Test {
protected:
    // The declarations of `info` for `definitions` on the fixture's host, with LF line ends.
    std::string Declare(const Translation::ShaderDefinitions& definitions) {
        // The context is new for each call, so the result holds no text from an earlier one.
        const CodeGen::CodeGenParameters parameters{usage, definitions, properties, host, &accessor, hostApi};
        CodeGenContext context(info, parameters);
        Declarations::Declare(context, info);
        return Lines(context.Code());
    }
    // Compute definitions are built from three local sizes, 1 by 1 by 1 here, which is the
    // local_size line the resource test expects; the other stages go through GraphicsDefinitions.
    std::string Declare(ShaderStage stage) {
        return Declare(stage == ShaderStage::Compute ? Translation::ShaderDefinitions(stage, 1, 1, 1)
                                                     : GraphicsDefinitions(stage));
    }

    // Records one input or output in `info`, where it stays for later Declare calls of the same
    // test.
    void Use(StorageKind kind, IoVariable variable, int location = 0, int component = 0) {
        info.IoDefinitions.Add(IoDefinition{kind, variable, location, component});
    }

    // Must stand before `usage`, which is given its address: members are initialised in the order
    // of their declaration.
    FakeGpuAccessor accessor;
    Translation::AttributeUsage usage{&accessor};
    StructuredIr::ShaderProperties properties;
    Translation::HostCapabilities host;
    StructuredIr::StructuredProgramInfo info;
    // With 1 the tests expect `#version 460 core` and layouts that name a set; with 0 they expect
    // `#version 450 core` and layouts with the binding alone.
    int hostApi = 1;
};

// Starts from the default host and changes one or two flags at a time. The negative checks matter
// as much as the positive ones: an extension printed for every stage would still pass the latter.
TEST_F(GlslDeclarationsTest, ExtensionsByStageAndHost) {
    const std::string vertex = Declare(ShaderStage::Vertex);
    EXPECT_TRUE(Has(vertex, "#extension GL_ARB_shader_draw_parameters : enable\n"
                            "#extension GL_ARB_shader_viewport_layer_array : enable\n"));
    const std::string geometry = Declare(ShaderStage::Geometry);
    EXPECT_FALSE(Has(geometry, "draw_parameters"));
    EXPECT_TRUE(Has(geometry, "GL_ARB_shader_viewport_layer_array"));
    const std::string compute = Declare(ShaderStage::Compute);
    EXPECT_TRUE(Has(compute, "#extension GL_ARB_compute_shader : enable\n"));
    EXPECT_FALSE(Has(compute, "viewport_layer_array"));
    // Ordering is now on and interlock has not been switched off, and only the interlock extension
    // is expected. The ordering extension is the fallback and appears once interlock is off.
    host.SupportsFragmentShaderOrdering = true;
    const std::string fragment = Declare(ShaderStage::Fragment);
    EXPECT_TRUE(Has(fragment, "GL_ARB_fragment_shader_interlock"));
    EXPECT_FALSE(Has(fragment, "GL_INTEL_fragment_shader_ordering"));
    host.SupportsFragmentShaderInterlock = false;
    EXPECT_TRUE(Has(Declare(ShaderStage::Fragment), "#extension GL_INTEL_fragment_shader_ordering : enable\n"));

    host.SupportsShaderBallot = false;
    host.SupportsViewportMask = false;
    const std::string khr = Declare(ShaderStage::Compute);
    EXPECT_EQ(khr.substr(0, khr.find("#pragma")),
              "#version 460 core\n"
              "#extension GL_ARB_gpu_shader_int64 : enable\n"
              "#extension GL_KHR_shader_subgroup_basic : enable\n"
              "#extension GL_KHR_shader_subgroup_ballot : enable\n"
              "#extension GL_KHR_shader_subgroup_shuffle : enable\n"
              "#extension GL_ARB_shader_group_vote : enable\n"
              "#extension GL_EXT_shader_image_load_formatted : enable\n"
              "#extension GL_EXT_texture_shadow_lod : enable\n"
              "#extension GL_ARB_compute_shader : enable\n");

    // The passthrough extension follows the definitions and the host, whatever the stage.
    host.SupportsGeometryShaderPassthrough = true;
    // One invocation, a triangle strip and 3 vertices are given along with the passthrough flag,
    // so the text below shows which of them are still printed.
    Translation::ShaderDefinitions passthrough =
        GraphicsDefinitions(ShaderStage::Geometry, JobGraphicsState(), 1, OutputTopology::TriangleStrip, 3, true);
    const std::string text = Declare(passthrough);
    EXPECT_TRUE(Has(text, "#extension GL_NV_geometry_shader_passthrough : enable\n"));
    EXPECT_TRUE(Has(text, "layout (invocations = 1, points) in;\n"
                          "layout (passthrough) in gl_PerVertex\n"
                          "{\n"
                          "    vec4 gl_Position;\n"
                          "    float gl_PointSize;\n"
                          "    float gl_ClipDistance[];\n"
                          "};\n"
                          "\n"));
    // The definitions say 3 vertices, yet a passthrough shader gets no output layout with a vertex
    // count; the gl_PerVertex block stands in its place.
    EXPECT_FALSE(Has(text, "max_vertices"));
}

// Fills each kind of resource once and compares the whole block, so the order between the kinds is
// pinned too: constant buffers, storage buffers, local and shared memory, textures, images.
TEST_F(GlslDeclarationsTest, ResourcesWithAndWithoutSets) {
    // The two buffers differ in the first number after their fields, 0 here and 1 below, and are
    // expected as std140 and std430. A field length of 0 prints as an unsized array, as in `uint
    // data[]`.
    properties.ConstantBuffers.Set(
        3, {"cb", {{{AggregateType::Array | AggregateType::Vector4 | AggregateType::FP32, "data", 4096}}}, 0, 0, 3});
    properties.StorageBuffers.Set(
        4, {"sb", {{{AggregateType::Array | AggregateType::U32, "data", 0}, {AggregateType::FP32, "x", 0}}}, 1, 0, 4});
    properties.LocalMemories.Set(0, {"local_memory", AggregateType::Array | AggregateType::U32, 16});
    properties.SharedMemories.Set(0, {"shared_memory", AggregateType::Array | AggregateType::U32, 0});
    // The lengths used below cover the forms an array suffix takes: 300 prints as [0x12C] (256 +
    // 32 + 12), 16 as [16], 0 as [] and 1 as no suffix at all. A separate texture prints as
    // `texture2DArray` where a combined one would be a sampler type.
    auto texture = [](int binding, int length, bool separate, SamplerType type) {
        TextureDefinition definition;
        definition.Set = 2;
        definition.Binding = binding;
        definition.ArrayLength = length;
        definition.Separate = separate;
        definition.Name = "t" + std::to_string(binding);
        definition.Type = type;
        return definition;
    };
    properties.Textures.Set({2, 5}, texture(5, 300, false, SamplerType::Texture2D));
    properties.Textures.Set({2, 6}, texture(6, 16, true, SamplerType::Texture2D | SamplerType::Array));
    properties.Textures.Set({2, 7}, texture(7, 0, false, SamplerType::TextureCube | SamplerType::Shadow));
    TextureDefinition image = texture(8, 1, false, SamplerType::Texture2D);
    image.Name = "i8";
    properties.Images.Set({2, 8}, image);
    // The same object is changed and stored again under binding 9. The text expected for i8 shows
    // none of these changes, so the entry stored first must not follow them. The format gives i9
    // both the r32ui qualifier and the `uimage2D` type, and the flag adds `coherent`.
    image.Binding = 9;
    image.Name = "i9";
    image.Format = TextureFormat::R32Uint;
    image.Flags = TextureUsageFlags::ImageCoherent;
    properties.Images.Set({2, 9}, image);

    const std::string expected =
        "layout (set = 0, binding = 3, std140) uniform _cb\n"
        "{\n"
        "    precise vec4 data[4096];\n"
        "} cb;\n"
        "\n"
        "layout (set = 0, binding = 4, std430) buffer _sb\n"
        "{\n"
        "    uint data[];\n"
        "    precise float x;\n"
        "} sb;\n"
        "\n"
        "uint local_memory[16];\n"
        "shared uint shared_memory[];\n"
        "layout (binding = 5, set = 2) uniform sampler2D t5[0x12C];\n"
        "layout (binding = 6, set = 2) uniform texture2DArray t6[16];\n"
        "layout (binding = 7, set = 2) uniform samplerCubeShadow t7[];\n"
        "layout (binding = 8, set = 2) uniform image2D i8;\n"
        "layout (binding = 9, set = 2, r32ui) uniform coherent uimage2D i9;\n"
        "layout (local_size_x = 1, local_size_y = 1, local_size_z = 1) in;\n";
    const std::string text = Declare(ShaderStage::Compute);
    // Cuts off the head and compares all the rest up to the end of the text. If the first buffer
    // is not found, substr throws and the test fails there.
    EXPECT_EQ(text.substr(text.find("layout (set = 0, binding = 3")), expected + "\n");

    // Two switches at once: hostApi 0 removes each `set =`, including set 2 of the textures and
    // images, and ReducedPrecision removes each `precise`. Bindings stay as they were.
    hostApi = 0;
    host.ReducedPrecision = true;
    const std::string plain = Declare(ShaderStage::Compute);
    EXPECT_TRUE(plain.starts_with("#version 450 core\n"));
    EXPECT_TRUE(Has(plain, "layout (binding = 3, std140) uniform _cb\n{\n    vec4 data[4096];\n} cb;\n"));
    EXPECT_TRUE(Has(plain, "layout (binding = 5) uniform sampler2D t5[0x12C];\n"));
    EXPECT_TRUE(Has(plain, "layout (binding = 9, r32ui) uniform coherent uimage2D i9;\n"));
    EXPECT_FALSE(Has(plain, "set ="));
    EXPECT_FALSE(Has(plain, "precise"));
}

// Checks the layout lines that come from the definitions alone, without any resources. 1024 is
// expected in hexadecimal as 0x400 while the small counts stay decimal.
TEST_F(GlslDeclarationsTest, StageLayouts) {
    EXPECT_TRUE(Has(Declare(Translation::ShaderDefinitions(ShaderStage::Compute, 1024, 1, 1)),
                    "layout (local_size_x = 0x400, local_size_y = 1, local_size_z = 1) in;\n\n"));
    EXPECT_TRUE(Has(Declare(GraphicsDefinitions(ShaderStage::TessellationControl, JobGraphicsState(), 3)),
                    "layout (vertices = 3) out;\n\n"));
    GpuGraphicsState state = JobGraphicsState();
    state.TessellationClockwise = true;
    state.TessellationPatchType = TessPatchType::Quads;
    state.TessellationSpacing = TessSpacing::FractionalOddSpacing;
    // The state says clockwise, but with hostApi 1 the text must say `ccw`; the same state gives
    // `cw` once hostApi is 0. Both checks are needed to notice a winding that no longer depends on
    // the host API.
    EXPECT_TRUE(Has(Declare(GraphicsDefinitions(ShaderStage::TessellationEvaluation, state)),
                    "layout (quads, fractional_odd_spacing, ccw) in;\n\n"));
    hostApi = 0;
    EXPECT_TRUE(Has(Declare(GraphicsDefinitions(ShaderStage::TessellationEvaluation, state)),
                    "layout (quads, fractional_odd_spacing, cw) in;\n\n"));
    // The changed state and hostApi 0 carry on from above. The numbers 4 and 16 end up as the
    // invocations of the input layout and max_vertices of the output layout.
    state.Topology = InputTopology::LinesAdjacency;
    EXPECT_TRUE(Has(Declare(GraphicsDefinitions(ShaderStage::Geometry, state, 4, OutputTopology::LineStrip, 16)),
                    "layout (invocations = 4, lines_adjacency) in;\nlayout (line_strip, max_vertices = 16) out;\n\n"));
    state.ForceEarlyFragmentTests = true;
    // ends_with pins the order: early tests first, then the gl_FragCoord origin as the last
    // declaration of a fragment text.
    EXPECT_TRUE(Declare(GraphicsDefinitions(ShaderStage::Fragment, state))
                    .ends_with("layout (early_fragment_tests) in;\n\n"
                               "layout (origin_upper_left) in vec4 gl_FragCoord;\n\n"));
}

// Locations are added as 3, 0 and 1, 0 but expected in rising order, so the text does not depend
// on the order of use. Position is a built-in and must add no line of its own. Only output 0 of
// the vertex stage is expected to be `invariant`.
TEST_F(GlslDeclarationsTest, InputAndOutputAttributes) {
    Use(StorageKind::Input, IoVariable::UserDefined, 3);
    Use(StorageKind::Input, IoVariable::UserDefined, 0);
    Use(StorageKind::Input, IoVariable::Position);
    Use(StorageKind::Output, IoVariable::UserDefined, 1);
    Use(StorageKind::Output, IoVariable::UserDefined, 0);
    host.ReducedPrecision = true;
    EXPECT_TRUE(Has(Declare(ShaderStage::Vertex),
                    "layout (location = 0) in vec4 in_attr0;\n"
                    "layout (location = 3) in vec4 in_attr3;\n"
                    "\n"
                    "layout (location = 0) invariant out vec4 out_attr0;\n"
                    "layout (location = 1) out vec4 out_attr1;\n"
                    "\n"));

    // Interpolation by the input map; passthrough by the attribute usage and the host.
    std::array<Translation::ImapPixelType, 32> imap{};
    // A 1 in the lowest two bits is expected to give `flat`. For location 3 the lowest two bits
    // are 0 and the next two hold 3 (0x0C in all), and `noperspective` is expected for the whole
    // vec4, so a lone non-zero component decides.
    imap[0] = Translation::ImapPixelType(0x01);
    imap[3] = Translation::ImapPixelType(0x03 << 2);
    // Built with the full constructor because the input map has to be passed in.
    Translation::ShaderDefinitions fragment(ShaderStage::Fragment, JobGraphicsState(), false, 1,
                                            OutputTopology::PointList, 0, imap, 0xF, false, false, false, 0, {});
    EXPECT_TRUE(Has(Declare(fragment), "layout (location = 0) flat in vec4 in_attr0;\n"
                                       "layout (location = 3) noperspective in vec4 in_attr3;\n\n"));
    // Bit 3 marks location 3, so only in_attr3 gets the passthrough qualifier. Geometry inputs
    // carry `[]`, having one element per vertex of the primitive. Here the attribute mask and the
    // host decide; the definitions are not the passthrough ones used in the extensions test.
    usage.PassthroughAttributes = 1u << 3;
    host.SupportsGeometryShaderPassthrough = true;
    EXPECT_TRUE(Has(Declare(ShaderStage::Geometry), "layout (location = 0) in vec4 in_attr0[];\n"
                                                    "layout (passthrough, location = 3) in vec4 in_attr3[];\n\n"));
    // Control-stage outputs are arrays as well, and output 0 has no `invariant` here although
    // ReducedPrecision is still on.
    EXPECT_TRUE(Has(Declare(ShaderStage::TessellationControl), "layout (location = 0) out vec4 out_attr0[];\n"));
}

// With dual-source blending, outputs 0 and 1 are the two sources of one colour, so they share
// location 0 and differ by index.
TEST_F(GlslDeclarationsTest, DualSourceBlendOutputs) {
    GpuGraphicsState state = JobGraphicsState();
    state.DualSourceBlendEnable = true;
    const std::string pair = "layout (location = 0, index = 0) out vec4 out_attr0;\n"
                             "layout (location = 0, index = 1) out vec4 out_attr1;\n";
    // No output has been used yet and the pair is expected all the same, directly followed by the
    // gl_FragCoord layout.
    EXPECT_TRUE(Has(Declare(GraphicsDefinitions(ShaderStage::Fragment, state)), pair + "layout (origin"));
    Use(StorageKind::Output, IoVariable::FragmentOutputColor, 1);
    Use(StorageKind::Output, IoVariable::FragmentOutputColor, 0);
    // Using outputs 0 and 1 must leave the text as it was: they are already declared as the pair,
    // and a second declaration of either name would not compile.
    EXPECT_TRUE(Has(Declare(GraphicsDefinitions(ShaderStage::Fragment, state)), pair + "layout (origin"));
    Use(StorageKind::Output, IoVariable::FragmentOutputColor, 2);
    // Output 2 is outside the pair and keeps its own location. It follows the pair, and an empty
    // line now ends the list.
    EXPECT_TRUE(Has(Declare(GraphicsDefinitions(ShaderStage::Fragment, state)),
                    pair + "layout (location = 2) out vec4 out_attr2;\n\nlayout (origin"));
}

TEST_F(GlslDeclarationsTest, PerPatchAttributes) {
    Use(StorageKind::OutputPerPatch, IoVariable::UserDefined, 5);
    Use(StorageKind::OutputPerPatch, IoVariable::UserDefined, 1);
    usage.PerPatchLocations.emplace();
    // Maps attribute 5 to location 0. The name keeps the attribute's number, giving patch_attr_5
    // at location 0, while attribute 1 has no entry and keeps location 1.
    usage.PerPatchLocations->Set(5, 0);
    EXPECT_TRUE(Has(Declare(GraphicsDefinitions(ShaderStage::TessellationControl, JobGraphicsState(), 3)),
                    "layout (location = 0) patch out vec4 patch_attr_5;\n"
                    "layout (location = 1) patch out vec4 patch_attr_1;\n\n"));
}

// Transform feedback: components recorded alone get their own float outputs, leading runs a
// vector; the position gets its own gl_PerVertex block.
TEST_F(GlslDeclarationsTest, TransformFeedbackLayouts) {
    for (const ShaderStage stage : {ShaderStage::Vertex, ShaderStage::TessellationControl}) {
        Translation::ShaderDefinitions definitions = GraphicsDefinitions(stage, JobGraphicsState(), 3);
        definitions.TransformFeedbackEnabled = true;
        // Entries from 32 on are user attributes with four components each, so 48 entries cover
        // locations 0 to 3. Index 41 (32 + 4 * 2 + 1) is component y of location 2, and 44 to 46
        // are x, y and z of location 3.
        definitions.TransformFeedbackOutputs.resize(32 + 4 * 4);
        // Entry 28 belongs to the position. Recording this first component is enough to get the
        // block with the whole vec4. The three numbers are printed as buffer, offset and stride.
        definitions.TransformFeedbackOutputs[28] = {true, 0, 0, 16};
        definitions.TransformFeedbackOutputs[32 + 4 * 2 + 1] = {true, 1, 8, 32};
        for (int c = 0; c < 3; c++) {
            // Offsets 0, 4 and 8 in the same buffer follow on from each other, so the three floats
            // become one vec3 at offset 0 with a stride of 12 bytes. The fourth component is not
            // recorded, hence no vec4.
            definitions.TransformFeedbackOutputs[32 + 4 * 3 + c] = {true, 2, 4 * c, 12};
        }
        // Drops the definitions added for the stage before; the two Use calls then fill an `info`
        // that starts empty for each stage.
        info = {};
        Use(StorageKind::Output, IoVariable::UserDefined, 2, 1);
        Use(StorageKind::Output, IoVariable::UserDefined, 3, 0);
        const std::string text = Declare(definitions);
        const std::string suffix = stage == ShaderStage::TessellationControl ? "[]" : "";
        EXPECT_TRUE(Has(text, "layout (location = 2, component = 1, xfb_buffer = 1, xfb_offset = 8, xfb_stride = 32) "
                              "out float out_attr2" + suffix + "_y;\n"
                              "layout (location = 3, xfb_buffer = 2, xfb_offset = 0, xfb_stride = 12) out vec3 "
                              "out_attr3" + suffix + ";\n\n"))
            << text;
        // Both stages redeclare the block, but only the control stage names an instance,
        // `gl_out[]`, as it writes one position per control point.
        EXPECT_TRUE(Has(text, "layout (xfb_buffer = 0, xfb_offset = 0, xfb_stride = 16) out gl_PerVertex\n"
                              "{\n"
                              "    vec4 gl_Position;\n"
                              "}" + std::string(stage == ShaderStage::TessellationControl ? " gl_out[];" : ";") +
                              "\n"))
            << text;
    }
}

// Helper sources in mask order, each followed by an empty line, their inner lines ending in a bare
// line feed, the subgroup invocation named for the host.
TEST_F(GlslDeclarationsTest, HelperSources) {
    // FSI is set as well, but the text must end with exactly the three sources below, with nothing
    // for FSI between or after them.
    info.HelperFunctionsMask = ProgramHelperMask::SwizzleAdd | ProgramHelperMask::MultiplyHighU32 |
                               ProgramHelperMask::MultiplyHighS32 | ProgramHelperMask::FSI;
    Translation::ShaderDefinitions definitions = GraphicsDefinitions(ShaderStage::Fragment);
    const CodeGen::CodeGenParameters fragment{usage, definitions, properties, host, &accessor, hostApi};
    // Works on the context directly and not through Declare, whose result has its line ends
    // unified; the mix of bare line feeds and CRLF checked here would be lost.
    CodeGenContext context(info, fragment);
    Declarations::Declare(context, info);
    const std::string& code = context.Code();
    const std::string s32 =
        "int Helper_MultiplyHighS32(int x, int y)\n{\n    int msb;\n    int lsb;\n    imulExtended(x, y, msb, lsb);\n"
        "    return msb;\n}\r\n\r\n";
    const std::string u32 =
        "uint Helper_MultiplyHighU32(uint x, uint y)\n{\n    uint msb;\n    uint lsb;\n"
        "    umulExtended(x, y, msb, lsb);\n    return msb;\n}\r\n\r\n";
    // The mask holds two bits per invocation of a quad. For invocation 2 and mask 0x20 the shift
    // is 4 and the index 2, so the factors are 1.0 and -1.0 and the result is x - y.
    const std::string swizzle =
        "float Helper_SwizzleAdd(float x, float y, int mask)\n{\n    vec4 xLut = vec4(1.0, -1.0, 1.0, 0.0);\n"
        "    vec4 yLut = vec4(1.0, 1.0, -1.0, 1.0);\n"
        "    int lutIdx = (mask >> (int(gl_SubGroupInvocationARB & 3u) * 2)) & 3;\n"
        "    return x * xLut[lutIdx] + y * yLut[lutIdx];\n}\r\n\r\n";
    EXPECT_TRUE(code.ends_with(s32 + u32 + swizzle)) << code;

    // The parameters built above are used again, so this check passes only if they see the host
    // flag as it stands now.
    host.SupportsShaderBallot = false;
    info.HelperFunctionsMask = ProgramHelperMask::SwizzleAdd;
    CodeGenContext khr(info, fragment);
    Declarations::Declare(khr, info);
    EXPECT_TRUE(Has(khr.Code(), "(int(gl_SubgroupInvocationID & 3u) * 2)"));
}

// Reads the helper sources straight from the embedded resources, so a wrong path or a changed text
// shows up here apart from any generator logic.
TEST(GlslHelperResourcesTest, PathsResolveToTheCompiledSources) {
    using Kovrin::Common::EmbeddedResources;
    const auto text = EmbeddedResources::ReadAllText("Kovrin.Graphics.Shader/CodeGen/Glsl/HelperFunctions/SwizzleAdd.glsl");
    ASSERT_TRUE(text.has_value());
    // Three characters fewer than the 262 that HelperSources expects with
    // gl_SubGroupInvocationARB, because that name is put in only when the source is printed.
    EXPECT_EQ(text->size(), 259u);
    // 120 is the length of the signed helper up to its closing brace, with bare line feeds and no
    // line end after the brace. The unsigned one below has 125, as `int` becomes `uint` in five
    // places. Any edit to a helper, line ends included, has to update these numbers.
    EXPECT_EQ(EmbeddedResources::ReadAllText("Kovrin.Graphics.Shader/CodeGen/Glsl/HelperFunctions/MultiplyHighS32.glsl")
                  ->size(),
              120u);
    EXPECT_EQ(EmbeddedResources::ReadAllText("Kovrin.Graphics.Shader/CodeGen/Glsl/HelperFunctions/MultiplyHighU32.glsl")
                  ->size(),
              125u);
    // The first part of the path names the library and the rest is the path inside it. An unknown
    // file, checked last, gives an empty result and no exception.
    auto [library, file] = EmbeddedResources::ResolveManifestPath("Kovrin.Graphics.Shader/CodeGen/Glsl/x.glsl");
    EXPECT_EQ(library->Name, "Kovrin.Graphics.Shader");
    EXPECT_EQ(file, "CodeGen/Glsl/x.glsl");
    EXPECT_FALSE(EmbeddedResources::ReadAllText("Kovrin.Graphics.Shader/CodeGen/Glsl/HelperFunctions/None.glsl"));
}

TEST(GlslGeneratorLayoutTest, ScopesFunctionsAndFailures) {
    SpirvHarness h;
    auto* main = StructuredIr::AstBlock::New(StructuredIr::AstBlockType::Main);
    StructuredIr::StructuredFunction entry(main, "fun0", AggregateType::Void, {}, {});
    const CodeGen::CodeGenParameters parameters{h.Structuring.Usage, h.Structuring.Definitions,
                                                h.Structuring.Resources.Properties, h.Host, &h.Structuring.Accessor,
                                                h.HostApi};
    // An empty program has no entry function.
    EXPECT_THROW(GlslGenerator::Generate(h.Info, parameters), ArgumentOutOfRangeException);

    h.Info.Functions.push_back(&entry);
    const std::string text = GlslGenerator::Generate(h.Info, parameters);
    // Function 0 is named fun0 but must be printed as `void main()`. Two empty lines part it from
    // the last declaration.
    EXPECT_TRUE(text.ends_with("in;\r\n\r\n\r\nvoid main()\r\n{\r\n}\r\n")) << text;
    // Helper sources contain bare line feeds, so this holds only for a program that prints none of
    // them.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        ASSERT_EQ(text[at - 1], '\r') << "line feed without carriage return at " << at;
    }
    EXPECT_TRUE(IsValidGlsl(text, ShaderStage::Compute));

    CodeGenContext context(h.Info, parameters);
    // Leaving a scope at level 0 must write nothing and keep the level at 0. The two scopes opened
    // next therefore start at the left margin, which the exact text below relies on.
    context.LeaveScope();
    EXPECT_EQ(context.Level(), 0);
    EXPECT_TRUE(context.Code().empty());
    context.EnterScope();
    context.EnterScope();
    context.AppendLine("x;");
    // Closes the inner scope with a suffix after the brace, going from level 2 to 1. The outer
    // scope stays open, and the empty line that follows gets no indentation.
    context.LeaveScope(" name;");
    context.AppendLine();
    EXPECT_EQ(context.Code(), "{\r\n    {\r\n        x;\r\n    } name;\r\n\r\n");
    // The program has one function, index 0, so 1 is the first index out of range.
    EXPECT_THROW(context.GetFunction(1), ArgumentOutOfRangeException);

    // A block type the printer has no form for.
    main->Add(StructuredIr::AstBlock::New(StructuredIr::AstBlockType::While, StructuredIr::AstOperand::NewConstant(1)));
    // Caught by hand and not with EXPECT_THROW because the message is checked too. ADD_FAILURE is
    // reached when nothing is thrown.
    try {
        GlslGenerator::Generate(h.Info, parameters);
        ADD_FAILURE();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Found unexpected block type \"While\".");
    }
}

// Checks type names with and without the precision qualifier. Only the FP32 rows differ between
// the two columns; doubles, integers and booleans are never `precise`.
TEST(GlslTypeNamesTest, EveryTypeOfTheTable) {
    SpirvHarness h;
    const CodeGen::CodeGenParameters parameters{h.Structuring.Usage, h.Structuring.Definitions,
                                                h.Structuring.Resources.Properties, h.Host, &h.Structuring.Accessor,
                                                h.HostApi};
    CodeGenContext context(h.Info, parameters);
    struct Case {
        AggregateType Type;
        const char* Precise;
        const char* Plain;
    };
    const AggregateType v2 = AggregateType::Vector2, v3 = AggregateType::Vector3, v4 = AggregateType::Vector4;
    for (const Case c : {Case{AggregateType::Void, "void", "void"}, Case{AggregateType::Bool, "bool", "bool"},
                         Case{AggregateType::FP32, "precise float", "float"},
                         Case{AggregateType::FP64, "double", "double"}, Case{AggregateType::S32, "int", "int"},
                         Case{AggregateType::U32, "uint", "uint"}, Case{v2 | AggregateType::Bool, "bvec2", "bvec2"},
                         Case{v3 | AggregateType::FP32, "precise vec3", "vec3"},
                         Case{v4 | AggregateType::FP64, "dvec4", "dvec4"}, Case{v2 | AggregateType::S32, "ivec2", "ivec2"},
                         Case{v4 | AggregateType::U32, "uvec4", "uvec4"}}) {
        EXPECT_EQ(Declarations::GetVarTypeName(context, c.Type), c.Precise);
        // The third argument turns the qualifier off for a single request, whatever the host's
        // precision setting.
        EXPECT_EQ(Declarations::GetVarTypeName(context, c.Type, false), c.Plain);
    }
    // Arrays have no name of their own here, so the flag makes the type invalid even though FP32
    // alone is fine. The message lists the flags that are set.
    try {
        Declarations::GetVarTypeName(context, AggregateType::Array | AggregateType::FP32);
        ADD_FAILURE();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Invalid variable type \"Array, FP32\".");
    }
    EXPECT_THROW(Declarations::GetVarTypeName(context, AggregateType::Invalid), ArgumentException);
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
