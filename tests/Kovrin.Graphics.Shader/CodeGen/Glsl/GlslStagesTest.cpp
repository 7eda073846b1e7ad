// The declarations and bodies of every stage: inputs, outputs, built-ins, per-vertex and
// per-patch attributes, stage layouts and resources, the programs the SPIR-V back end's tests
// build. Every text compiles with glslangValidator for Vulkan 1.1 and passes spirv-val.

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstDump.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/Glsl/GlslTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/IrPrograms.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::IoVariable;
using IR::StorageKind;
using StructuredIr::AstDump;

// The text from the line that starts with `from` on, with LF line ends.
std::string From(const std::string& text, const std::string& from) {
    // Cuts at the first occurrence. When the start is missing, the result is a short note followed
    // by the whole text, so the failed comparison shows what was generated instead of substr
    // throwing on npos.
    const size_t at = text.find(from);
    return at == std::string::npos ? "(no " + from + ")\n" + Lines(text) : Lines(text.substr(at));
}

TEST(GlslStagesTest, VertexShaderText) {
    GlslProgram p(GraphicsDefinitions(ShaderStage::Vertex));
    IrPrograms::VertexPositionAndAttributes(p);
    const std::string text = p.Text();
    // The extension block is compared exactly, order included. The first six lines are the version
    // and the extensions that compute texts also start with; the last three are the ones this
    // stage adds.
    EXPECT_EQ(Lines(text.substr(0, text.find("#pragma"))),
              "#version 460 core\n"
              "#extension GL_ARB_gpu_shader_int64 : enable\n"
              "#extension GL_ARB_shader_ballot : enable\n"
              "#extension GL_ARB_shader_group_vote : enable\n"
              "#extension GL_EXT_shader_image_load_formatted : enable\n"
              "#extension GL_EXT_texture_shadow_lod : enable\n"
              "#extension GL_ARB_shader_draw_parameters : enable\n"
              "#extension GL_ARB_shader_viewport_layer_array : enable\n"
              "#extension GL_NV_viewport_array2 : enable\n");
    // temp_0 is used for several outputs, so the attribute is read once into a local, while
    // gl_VertexIndex has a single use and prints inline. That index is an integer going into a
    // float vector, so its bits are carried over by intBitsToFloat and not converted to a float
    // value.
    EXPECT_EQ(From(text, "layout (location"),
              "layout (location = 0) in vec4 in_attr0;\n"
              "\n"
              "layout (location = 1) out vec4 out_attr1;\n"
              "\n"
              "\n"
              "void main()\n"
              "{\n"
              "    precise float temp_0;\n"
              "    temp_0 = in_attr0.x;\n"
              "    gl_Position.x = temp_0;\n"
              "    gl_Position.y = temp_0;\n"
              "    gl_Position.z = temp_0;\n"
              "    gl_Position.w = 1.0;\n"
              "    gl_PointSize = 2.0;\n"
              "    out_attr1.x = temp_0;\n"
              "    out_attr1.y = intBitsToFloat(gl_VertexIndex);\n"
              "    return;\n"
              "}\n");
}

TEST(GlslStagesTest, FragmentShaderText) {
    GlslProgram p(GraphicsDefinitions(ShaderStage::Fragment));
    IrPrograms::FragmentColorAndDepth(p);
    const std::string text = p.Text();
    EXPECT_TRUE(Has(text, "#extension GL_ARB_fragment_shader_interlock : enable\r\n"));
    // The vertex text declares this extension; a fragment text must not.
    EXPECT_FALSE(Has(text, "GL_ARB_shader_viewport_layer_array"));
    // Inputs and outputs number their locations separately, so both vectors can sit at location 0.
    // gl_FragCoord is declared again to give it the upper left origin, the one that Vulkan
    // requires.
    EXPECT_EQ(From(text, "layout (location"),
              "layout (location = 0) in vec4 in_attr0;\n"
              "\n"
              "layout (location = 0) out vec4 out_attr0;\n"
              "\n"
              "layout (origin_upper_left) in vec4 gl_FragCoord;\n"
              "\n"
              "\n"
              "void main()\n"
              "{\n"
              "    precise float temp_0;\n"
              "    temp_0 = in_attr0.x;\n"
              "    out_attr0.x = temp_0;\n"
              "    out_attr0.y = temp_0;\n"
              "    out_attr0.z = temp_0;\n"
              "    out_attr0.w = temp_0;\n"
              "    gl_FragDepth = gl_FragCoord.z;\n"
              "    return;\n"
              "}\n");
}

TEST(GlslStagesTest, GeometryShaderText) {
    // The layout lines come from these definitions: a triangle as input, and a strip of at most
    // three vertices as output. The unsized in_attr0[] gets its length of 3 from the triangles
    // layout, which is why that line has to stand before the attribute.
    GlslProgram p(IrPrograms::GeometryTriangleDefinitions());
    IrPrograms::GeometryTrianglePassthrough(p);
    std::string expected =
        "layout (invocations = 1, triangles) in;\n"
        "layout (triangle_strip, max_vertices = 3) out;\n"
        "\n"
        "layout (location = 0) in vec4 in_attr0[];\n"
        "\n"
        "layout (location = 0) out vec4 out_attr0;\n"
        "\n"
        "\n"
        "void main()\n"
        "{\n";
    // Builds the expected body one vertex at a time: four position lines, one attribute line, then
    // EmitVertex. Outputs are undefined after EmitVertex, so a passthrough has to write them all
    // again for each vertex, 15 assignments in total.
    for (const char* vertex : {"0", "1", "2"}) {
        for (const char* component : {"x", "y", "z", "w"}) {
            expected += std::string("    gl_Position.") + component + " = gl_in[" + vertex + "].gl_Position." + component +
                        ";\n";
        }
        expected += std::string("    out_attr0.x = in_attr0[") + vertex + "].x;\n    EmitVertex();\n";
    }
    // The strip is closed once, after the third vertex.
    expected += "    EndPrimitive();\n    return;\n}\n";
    EXPECT_EQ(From(p.Text(), "layout (invocations"), expected);
}

// Per-vertex outputs are written at the invocation's own vertex, whatever value the IR computed
// for the index; other vertices' inputs are read at the index given.
TEST(GlslStagesTest, TessellationControlShaderText) {
    // The last argument is the number of output vertices and comes back as "vertices = 4".
    GlslProgram p(GraphicsDefinitions(ShaderStage::TessellationControl, JobGraphicsState(), 4));
    IrPrograms::TessellationControlOutputs(p);
    const std::string text = p.Text();
    EXPECT_FALSE(Has(text, "GL_NV_viewport_array2"));
    // GLSL refuses a per-vertex output in this stage that is indexed by anything but
    // gl_InvocationID itself. Inputs have no such rule, so they keep the computed index, the float
    // local turned back into an int. The tessellation levels belong to the patch and have no
    // vertex index.
    EXPECT_EQ(From(text, "layout (vertices"),
              "layout (vertices = 4) out;\n"
              "\n"
              "layout (location = 0) in vec4 in_attr0[];\n"
              "\n"
              "layout (location = 0) out vec4 out_attr0[];\n"
              "\n"
              "\n"
              "void main()\n"
              "{\n"
              "    precise float temp_0;\n"
              "    temp_0 = intBitsToFloat(gl_InvocationID);\n"
              "    gl_out[gl_InvocationID].gl_Position.x = gl_in[floatBitsToInt(temp_0)].gl_Position.x;\n"
              "    out_attr0[gl_InvocationID].x = in_attr0[floatBitsToInt(temp_0)].x;\n"
              "    gl_TessLevelOuter[0] = 1.0;\n"
              "    gl_TessLevelInner[0] = 1.0;\n"
              "    return;\n"
              "}\n");
}

// The host's winding is the guest's, inverted.
TEST(GlslStagesTest, TessellationEvaluationShaderText) {
    for (const bool clockwise : {false, true}) {
        GpuGraphicsState state = JobGraphicsState();
        state.TessellationClockwise = clockwise;
        GlslProgram p(GraphicsDefinitions(ShaderStage::TessellationEvaluation, state));
        IrPrograms::TessellationEvaluationPosition(p);
        // With clockwise set the expected word is ccw, without it cw; the rest of the text is the
        // same in both rounds. The position is read from gl_in[0], a constant vertex, and no
        // attribute declarations stand between the layout line and main.
        EXPECT_EQ(From(p.Text(), "layout (triangles"),
                  std::string("layout (triangles, equal_spacing, ") + (clockwise ? "ccw" : "cw") +
                      ") in;\n"
                      "\n"
                      "\n"
                      "void main()\n"
                      "{\n"
                      "    gl_Position.x = gl_TessCoord.x;\n"
                      "    gl_Position.y = gl_in[0].gl_Position.y;\n"
                      "    return;\n"
                      "}\n");
    }
}

TEST(GlslStagesTest, BuiltInsOfEachStageCompile) {
    {
        // Each block has its own program, because the stage is fixed by the definitions a program
        // is made with. In a store the variable comes first, then the indices if it has any, and
        // the value is last: ClipDistance takes index 1 and value 0.5, while Layer takes the value
        // alone.
        GlslProgram p(GraphicsDefinitions(ShaderStage::Vertex));
        p.Store(StorageKind::Output, {p.V(IoVariable::Layer), p.C(1)});
        Operand* instance = p.Load(StorageKind::Input, {p.V(IoVariable::InstanceIndex)});
        Operand* base = p.Load(StorageKind::Input, {p.V(IoVariable::BaseVertex)});
        Operand* sum = p.b().Local();
        p.b().Op(Instruction::Add, sum, {instance, base});
        p.Store(StorageKind::Output, {p.V(IoVariable::ViewportIndex), sum});
        p.Store(StorageKind::Output, {p.V(IoVariable::ClipDistance), p.C(1), p.F(0.5f)});
        const std::string text = p.Text();
        EXPECT_TRUE(Has(text, "gl_Layer = 1;"));
        EXPECT_TRUE(Has(text, "gl_ClipDistance[1] = 0.5;"));
    }
    {
        // Four inputs go to the four components of one colour output, so each load has a use and
        // must be printed. The integers among them keep their bits through intBitsToFloat.
        GlslProgram p(GraphicsDefinitions(ShaderStage::Fragment));
        Operand* id = p.Load(StorageKind::Input, {p.V(IoVariable::PrimitiveId)});
        Operand* index = p.Load(StorageKind::Input, {p.V(IoVariable::ViewportIndex)});
        Operand* distance = p.Load(StorageKind::Input, {p.V(IoVariable::ClipDistance), p.C(1)});
        Operand* facing = p.Load(StorageKind::Input, {p.V(IoVariable::FrontFacing)});
        p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(0), p.C(0), id});
        p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(0), p.C(1), index});
        p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(0), p.C(2), distance});
        p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(0), p.C(3), facing});
        const std::string text = p.Text();
        EXPECT_TRUE(Has(text, "out_attr0.x = intBitsToFloat(gl_PrimitiveID);"));
        // A GLSL bool has no bit pattern to reinterpret, so it becomes an integer first: true is
        // -1, with all bits set, and false is 0. That integer is then moved into the float output
        // bit for bit.
        EXPECT_TRUE(Has(text, "out_attr0.w = intBitsToFloat((gl_FrontFacing ? -1 : 0));")) << text;
    }
    {
        // Two invocations, and a point list of at most one vertex, which are the numbers the first
        // check below looks for in the layout lines.
        GlslProgram p(WithTopology(ShaderStage::Geometry, InputTopology::Points, 2, OutputTopology::PointList, 1));
        Operand* id = p.Load(StorageKind::Input, {p.V(IoVariable::PrimitiveId)});
        // One IR variable has two GLSL names in a geometry shader: the input is gl_PrimitiveIDIn,
        // the output gl_PrimitiveID. The direction of the access decides which one is printed.
        p.Store(StorageKind::Output, {p.V(IoVariable::PrimitiveId), id});
        p.Store(StorageKind::Output, {p.V(IoVariable::ViewportIndex), p.C(1)});
        // Unlike the viewport index, the mask is an array, so the store carries an element index
        // before its value. The value 3 sets bits 0 and 1.
        p.Store(StorageKind::Output, {p.V(IoVariable::ViewportMask), p.C(0), p.C(3)});
        p.b().Op(Instruction::EmitVertex, nullptr);
        const std::string text = p.Text();
        EXPECT_TRUE(Has(text, "layout (invocations = 2, points) in;\r\nlayout (points, max_vertices = 1) out;\r\n"));
        EXPECT_TRUE(Has(text, "gl_PrimitiveID = gl_PrimitiveIDIn;"));
        EXPECT_TRUE(Has(text, "gl_ViewportMask[0] = 3;"));
    }
}

// Attributes indexed at run time in tessellation and geometry stages are arrays of attribute
// arrays, one per vertex; a bare attribute array is refused there. A fragment program reads them
// from a private array (its inputs, each with its own interpolation, are below).
TEST(GlslStagesTest, DynamicallyIndexedAttributesOfPerVertexStages) {
    // One row of the table: the stage, whether its outputs or its inputs are indexed at run time,
    // and the declaration that the text must then hold.
    struct Case {
        ShaderStage Stage;
        bool Output;
        const char* Line;
    };
    // The empty brackets in the first four rows are the vertex dimension. Vertex outputs and
    // fragment inputs have none, and the fragment row is a plain array with no layout or direction
    // in front.
    for (const Case c : {Case{ShaderStage::TessellationControl, false, "layout (location = 0) in vec4 in_attr[][16];"},
                         Case{ShaderStage::TessellationEvaluation, false, "layout (location = 0) in vec4 in_attr[][16];"},
                         Case{ShaderStage::Geometry, false, "layout (location = 0) in vec4 in_attr[][16];"},
                         Case{ShaderStage::TessellationControl, true, "layout (location = 0) out vec4 out_attr[][16];"},
                         Case{ShaderStage::Vertex, true, "layout (location = 0) out vec4 out_attr[16];"},
                         Case{ShaderStage::Fragment, false, "vec4 in_attr[16];"}}) {
        // The geometry stage needs a topology for its layout lines, so it is set up separately.
        // The 3 passed for the other stages is the patch size, which matters to tessellation
        // control.
        Translation::ShaderDefinitions definitions =
            c.Stage == ShaderStage::Geometry
                ? WithTopology(c.Stage, InputTopology::Triangles, 1, OutputTopology::PointList, 1)
                : GraphicsDefinitions(c.Stage, JobGraphicsState(), 3);
        (c.Output ? definitions.DynamicOutputIndexing : definitions.DynamicInputIndexing) = true;
        // The definitions are moved into the program, so the indexing flag must be set before this
        // point.
        GlslProgram p(std::move(definitions));
        // The index has to be a value that is unknown while the text is generated; a constant
        // could be resolved to one attribute. Each stage uses an integer input that it really has.
        const IoVariable indexVariable = c.Stage == ShaderStage::TessellationControl ? IoVariable::InvocationId
                                         : c.Stage == ShaderStage::Vertex            ? IoVariable::VertexIndex
                                                                                     : IoVariable::PrimitiveId;
        Operand* index = p.Load(StorageKind::Input, {p.V(indexVariable)});
        // Decides the shape of the operands below. The tessellation and geometry stages put a
        // vertex index in front of the attribute index, the other two do not.
        const bool perVertex = c.Stage != ShaderStage::Vertex && c.Stage != ShaderStage::Fragment;
        if (c.Output) {
            if (perVertex) {
                // The operands are vertex, attribute, component and value. The same loaded index
                // is used for vertex and attribute, and it is the invocation id, the vertex that
                // this stage may write.
                p.Store(StorageKind::Output, {p.V(IoVariable::UserDefined), index, index, p.C(1), p.F(1.0f)});
            } else {
                p.Store(StorageKind::Output, {p.V(IoVariable::UserDefined), index, p.C(1), p.F(1.0f)});
                p.Store(StorageKind::Output, {p.V(IoVariable::Position), p.C(0), p.F(1.0f)});
            }
        } else {
            // Reads component 2 of the attribute chosen at run time, in per-vertex stages from
            // vertex 1. The branches that follow store it in an output the stage has, so that the
            // load is not without a use.
            Operand* value = perVertex
                                 ? p.Load(StorageKind::Input, {p.V(IoVariable::UserDefined), p.C(1), index, p.C(2)})
                                 : p.Load(StorageKind::Input, {p.V(IoVariable::UserDefined), index, p.C(2)});
            if (c.Stage == ShaderStage::Fragment) {
                p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(0), p.C(0), value});
            } else if (c.Stage == ShaderStage::TessellationControl) {
                // Tessellation levels are stored per patch, so this store needs no vertex index,
                // unlike an ordinary output of the stage.
                p.Store(StorageKind::OutputPerPatch, {p.V(IoVariable::TessellationLevelOuter), p.C(0), value});
            } else {
                p.Store(StorageKind::Output, {p.V(IoVariable::Position), p.C(0), value});
                if (c.Stage == ShaderStage::Geometry) {
                    p.b().Op(Instruction::EmitVertex, nullptr);
                }
            }
        }
        const std::string text = p.Text();
        // The line break added to the needle ties the match to the end of the line, so a
        // declaration with something more after the brackets does not pass.
        EXPECT_TRUE(Has(text, std::string(c.Line) + "\r\n")) << c.Line << "\n" << text;
    }
}

// A fragment program that indexes its inputs at run time declares each used location as an input
// of its own with its own interpolation, and main starts by copying them into the private array
// that the indexed loads read (a zero vector at unused locations).
TEST(GlslStagesTest, DynamicallyIndexedFragmentInputsKeepTheirInterpolation) {
    Translation::ShaderDefinitions definitions = GraphicsDefinitions(ShaderStage::Fragment);
    definitions.DynamicInputIndexing = true;
    // Starts from 16 unused locations. Only 1, 2 and 4 are then given a type, which leaves gaps at
    // 0, 3 and from 5 on, and the checks below cover both cases.
    definitions.ImapTypes.fill(Translation::ImapPixelType());
    definitions.ImapTypes[1] = Translation::ImapPixelType(0x01);  // flat
    definitions.ImapTypes[2] = Translation::ImapPixelType(0x02);  // perspective
    definitions.ImapTypes[4] = Translation::ImapPixelType(0x03);  // no perspective
    GlslProgram p(std::move(definitions));
    Operand* index = p.Load(StorageKind::Input, {p.V(IoVariable::PrimitiveId)});
    Operand* value = p.Load(StorageKind::Input, {p.V(IoVariable::UserDefined), index, p.C(2)});
    p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(0), p.C(0), value});
    const std::string text = Lines(p.Text());
    // An array has one interpolation for all its elements, so the three used locations are
    // separate inputs. Perspective is the default in GLSL and prints no qualifier, flat and
    // noperspective are written out. The array itself has no layout because it is an ordinary
    // global.
    EXPECT_TRUE(Has(text, "layout (location = 1) flat in vec4 in_attr1;\n"
                          "layout (location = 2) in vec4 in_attr2;\n"
                          "layout (location = 4) noperspective in vec4 in_attr4;\n"
                          "vec4 in_attr[16];\n\n"))
        << text;
    EXPECT_TRUE(Has(text, "void main()\n{\n"));
    // The copies run in order of location, and the gaps at 0, 3 and 5 get zero vectors. An index
    // that lands on an unused location therefore reads zeros and not an unset element.
    EXPECT_TRUE(Has(text, "    in_attr[0] = vec4(0.0);\n    in_attr[1] = in_attr1;\n    in_attr[2] = in_attr2;\n"
                          "    in_attr[3] = vec4(0.0);\n    in_attr[4] = in_attr4;\n    in_attr[5] = vec4(0.0);\n"))
        << text;
    // The last element: filling goes to the end of the array and does not stop after location 4,
    // the highest one in use.
    EXPECT_TRUE(Has(text, "    in_attr[15] = vec4(0.0);\n")) << text;
    // The indexed load itself goes to the private array. Component 2 prints as .z.
    EXPECT_TRUE(Has(text, "in_attr[gl_PrimitiveID].z")) << text;
}

// A geometry program header of no invocations runs one invocation per primitive (GLSL refuses a
// count of 0).
TEST(GlslStagesTest, GeometryHeaderOfNoInvocationsRunsOne) {
    GlslProgram p(WithTopology(ShaderStage::Geometry, InputTopology::Points, 0, OutputTopology::PointList, 1));
    p.Store(StorageKind::Output, {p.V(IoVariable::Position), p.C(0), p.F(1.0f)});
    p.b().Op(Instruction::EmitVertex, nullptr);
    // Only the count is raised from 0 to 1; the input topology on the same line is still the one
    // given.
    EXPECT_TRUE(Has(p.Text(), "layout (invocations = 1, points) in;\r\n"));
}

TEST(GlslStagesTest, PerPatchAttributesCarryTheirLocations) {
    GlslProgram p(GraphicsDefinitions(ShaderStage::TessellationEvaluation));
    // Patch inputs have no vertex dimension, so the operands are the attribute and the component.
    // Attribute 2 appears in both the location and the name patch_attr_2, and component 1 becomes
    // .y.
    Operand* value = p.Load(StorageKind::InputPerPatch, {p.V(IoVariable::UserDefined), p.C(2), p.C(1)});
    p.Store(StorageKind::Output, {p.V(IoVariable::Position), p.C(0), value});
    const std::string text = p.Text();
    EXPECT_TRUE(Has(text, "layout (location = 2) patch in vec4 patch_attr_2;\r\n\r\n")) << text;
    EXPECT_TRUE(Has(text, "gl_Position.x = patch_attr_2.y;")) << text;
}

// Textures sampled and fetched, an image loaded, stored and updated atomically, a size query:
// the resource declarations and calls compile.
TEST(GlslStagesTest, TexturesAndImagesCompile) {
    GlslProgram p(GraphicsDefinitions(ShaderStage::Fragment));
    auto& resources = p.h.Structuring.Resources;
    // Registers the texture and returns the set and binding that the operations below must name,
    // so it has to come before they are built. The support buffer holds binding 0, so the texture
    // gets 1 and the image 2. The last two arguments reappear in the name, the second one in hex:
    // 2 and 0x10 give fp_t_cb2_10.
    const SetBindingPair texture = resources.GetTextureOrImageBinding(
        Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown, IR::TextureFlags::None, 2, 0x10);
    // Registered as an image because of the instruction. The format becomes the r32ui qualifier
    // and also the ending of the name.
    const SetBindingPair image = resources.GetTextureOrImageBinding(
        Instruction::ImageAtomic, SamplerType::Texture2D, TextureFormat::R32Uint, IR::TextureFlags::None, 2, 0x20);
    Operand* u = p.Load(StorageKind::Input, {p.V(IoVariable::UserDefined), p.C(0), p.C(0)});
    Operand* v = p.Load(StorageKind::Input, {p.V(IoVariable::UserDefined), p.C(0), p.C(1)});
    Operand* colour[2] = {p.b().Local(), p.b().Local()};
    // How many of the builder's operations are already in ops. It must be kept up to date on each
    // append, or operations would be copied twice or left out.
    size_t taken = 0;
    // The texture operations go between the builder's operations before and after them.
    std::vector<IR::Operation*> ops;
    // Keeps program order across two sources: first it copies what the builder has gained since
    // the last call, then it adds the texture operation. If the builder has gained nothing, as
    // between the fetch and the size query, the copied range is empty.
    auto append = [&](IR::Operation* operation) {
        const auto& built = p.b().Ops();
        ops.insert(ops.end(), built.begin() + static_cast<std::ptrdiff_t>(taken), built.end());
        taken = built.size();
        ops.push_back(operation);
    };
    Operand* sampleSources[] = {u, v};
    // The component mask and the destinations must agree: 0x3 has two bits set for the two entries
    // of colour, and the fetch below has one bit for its single result.
    append(IR::TextureOperation::New(Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown,
                                     IR::TextureFlags::None, texture.SetIndex, texture.Binding, 0x3, colour,
                                     sampleSources));
    Operand* x = p.b().Local();
    // Fetches and image accesses take integer coordinates, so the float attribute is converted
    // once and reused by the fetch, the atomic and the store.
    p.b().Op(Instruction::ConvertFP32ToS32 | Instruction::FP32, x, {u});
    Operand* fetched[1] = {p.b().Local()};
    // Two coordinates and then the level, in that order. Integer coordinates together with an
    // explicit level are what turn the sample into texelFetch.
    Operand* fetchSources[] = {x, x, p.C(0)};
    append(IR::TextureOperation::New(Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown,
                                     IR::TextureFlags::IntCoords | IR::TextureFlags::LodLevel, texture.SetIndex,
                                     texture.Binding, 0x8, fetched, fetchSources));
    Operand* size[1] = {p.b().Local()};
    Operand* sizeSources[] = {p.C(0)};
    append(IR::TextureOperation::New(Instruction::TextureQuerySize, SamplerType::Texture2D, TextureFormat::Unknown,
                                     IR::TextureFlags::None, texture.SetIndex, texture.Binding, 0, size, sizeSources));
    Operand* old[1] = {p.b().Local()};
    // The queried size serves as the second coordinate, which gives the query a use. The Add flag
    // picks imageAtomicAdd, and since the image is unsigned the returned old value is wrapped in
    // int().
    Operand* atomicSources[] = {x, size[0], p.C(1)};
    append(IR::TextureOperation::New(Instruction::ImageAtomic, SamplerType::Texture2D, TextureFormat::R32Uint,
                                     IR::TextureFlags::Add, image.SetIndex, image.Binding, 0, old, atomicSources));
    // Stores that old value back. A store has no result, so its list of destinations is empty.
    Operand* storeSources[] = {x, x, old[0]};
    append(IR::TextureOperation::New(Instruction::ImageStore, SamplerType::Texture2D, TextureFormat::R32Uint,
                                     IR::TextureFlags::None, image.SetIndex, image.Binding, 0, {}, storeSources));
    p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(0), p.C(0), colour[0]});
    p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(0), p.C(1), colour[1]});
    p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(0), p.C(2), fetched[0]});
    p.b().Return();
    // Copies what the builder gained after the last append, the colour stores and the return.
    // Without this the function would have no outputs and no end.
    ops.insert(ops.end(), p.b().Ops().begin() + static_cast<std::ptrdiff_t>(taken), p.b().Ops().end());
    // The full sequence exists only in ops, not in the builder, so the function is made from that
    // list and the text generated and checked here instead of through p.Text().
    const std::string text = GenerateGlsl(p.h, {StructuringHarness::MakeFunction(ops)});
    EXPECT_TRUE(IsValidGlsl(text, ShaderStage::Fragment)) << AstDump::Program(p.h.Info);
    EXPECT_TRUE(Has(text, "layout (binding = 1, set = 0) uniform sampler2D fp_t_cb2_10;\r\n")) << text;
    EXPECT_TRUE(Has(text, "layout (binding = 2, set = 0, r32ui) uniform uimage2D fp_i_cb2_20_r32ui;\r\n")) << text;
    // This and the next two needles stop after the opening parenthesis of the coordinates. They
    // fix the function, the resource and the coordinate type, but not how the coordinates
    // themselves are printed.
    EXPECT_TRUE(Has(text, "= texture(fp_t_cb2_10, vec2(")) << text;
    EXPECT_TRUE(Has(text, "texelFetch(fp_t_cb2_10, ivec2(")) << text;
    EXPECT_TRUE(Has(text, "int(imageAtomicAdd(fp_i_cb2_20_r32ui, ivec2(")) << text;
}

TEST(GlslStagesTest, ComputeShaderReadsThreadIdsAndUsesItsMemories) {
    // Three different sizes, so that two swapped dimensions would show in the local_size line.
    GlslProgram p(Translation::ShaderDefinitions(ShaderStage::Compute, 8, 4, 2));
    // A fatal assertion inside a helper returns from the helper alone. The macro passes it on and
    // ends this test too, before an incomplete program is printed.
    ASSERT_NO_FATAL_FAILURE(IrPrograms::ComputeMemories(p));
    // The uniform buffer is printed before the storage buffer although its binding is higher. Its
    // 4096 vectors of 16 bytes make 64 KiB. The buffers and memories hold uint words, so the
    // operands of the signed sum are turned into ints and the result back into uint for atomicAdd.
    // The old value goes into temp_1, a uint, and is stored without conversion.
    EXPECT_EQ(From(p.Text(), "layout (set = 0, binding = 2"),
              "layout (set = 0, binding = 2, std140) uniform _cp_c3\n"
              "{\n"
              "    precise vec4 data[4096];\n"
              "} cp_c3;\n"
              "\n"
              "layout (set = 0, binding = 1, std430) buffer _cp_s0\n"
              "{\n"
              "    uint data[];\n"
              "} cp_s0;\n"
              "\n"
              "uint local_memory[16];\n"
              "shared uint shared_memory[64];\n"
              "layout (local_size_x = 8, local_size_y = 4, local_size_z = 2) in;\n"
              "\n"
              "\n"
              "void main()\n"
              "{\n"
              "    precise float temp_0;\n"
              "    uint temp_1;\n"
              "    temp_0 = uintBitsToFloat(gl_LocalInvocationID.x);\n"
              "    shared_memory[floatBitsToInt(temp_0)] = gl_WorkGroupID.y;\n"
              "    local_memory[1] = shared_memory[0];\n"
              "    temp_1 = atomicAdd(cp_s0.data[floatBitsToInt(temp_0)], uint(int(local_memory[1]) + "
              "floatBitsToInt(cp_c3.data[2].y)));\n"
              "    cp_s0.data[0] = temp_1;\n"
              "    return;\n"
              "}\n");
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
