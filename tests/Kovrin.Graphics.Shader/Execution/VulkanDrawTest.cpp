// The draws of the execution harness, with GLSL written by hand: points land on the pixels whose
// centres they name, attributes and constant buffers bound from hand-written reports reach both
// stages, components the report's output map leaves out keep their clear value, triangles on the
// viewport's edges cover every pixel once with their interpolated values and depth, tessellation
// and geometry stages run between the two over points, lines and patches, and jobs the harness
// cannot draw fail with a sentence.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "tests/Kovrin.Graphics.Shader/CodeGen/Glsl/GlslTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

// Draws small jobs on the shared Vulkan device and compares the read-back texels with values
// worked out on the CPU. Compile and PairOf turn the GLSL strings into a DrawJob's modules, Report
// supplies the JSON that names its constant buffer and output map, and each drawing test then
// fills in attributes and targets before calling Draw. Attribute values, clear colours and texels
// all travel as raw 32-bit words, which is why floats are converted to and from their bit patterns
// throughout. The last test binds textures from a report without drawing.
std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }
std::uint32_t Bits(int value) { return Bits(static_cast<float>(value)); }
float FloatOf(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// A failed compile is recorded with the compiler's messages but does not stop the test; the caller
// gets the empty module back and has to check for it if it wants to stop there.
std::vector<std::uint8_t> Compile(const char* source, ShaderStage stage) {
    Glslang glslang;
    std::string messages;
    std::vector<std::uint8_t> module = glslang.Compile(source, stage, messages);
    EXPECT_FALSE(module.empty()) << messages;
    return module;
}

// A draw of the two GLSL stages, compiled; a stage that does not compile stays empty.
DrawJob PairOf(const char* vertex, const char* fragment) {
    // The members not set here keep the defaults of DrawJob, among them the target size: the tests
    // below count on 4 by 4 pixels, as their 16 texels and the index y * 4 + x show.
    DrawJob job;
    job.VertexModule = Compile(vertex, ShaderStage::Vertex);
    job.FragmentModule = Compile(fragment, ShaderStage::Fragment);
    return job;
}

// A report of constant buffer slot 3 at binding 1 with the output map `map`.
std::string Report(const std::string& map) {
    // `map` is pasted in without quotes, so it has to be the text of a JSON number, such as "0" or
    // "3847".
    return R"({"key": "k", "stage": null, "notes": [], "cbufs": [{"binding": 1, "slot": 3}], "sbufs": [],
               "textures": [], "images": [], "uses_frag_coord": false, "frag_out_map": )" +
           map + R"(, "tex_queried": [], "img_queried": []})";
}

constexpr const char* kPointVertex = R"(#version 450
layout(location = 0) in vec4 position;
layout(location = 3) in ivec4 value;
layout(location = 0) flat out ivec4 passed;
layout(set = 0, binding = 1) uniform Cb { vec4 data[4096]; } cb;
void main() {
    gl_Position = position;
    gl_PointSize = 1.0;
    passed = value + ivec4(cb.data[1]);
}
)";

// Reads the same constant buffer as the vertex stage but another element, so both stages need the
// binding. The conversion to unsigned drops the half of the pixel centre: 2.5 becomes 2, which
// makes the first two components the pixel's own coordinates.
constexpr const char* kPointFragment = R"(#version 450
layout(location = 0) flat in ivec4 passed;
layout(location = 0) out vec4 colour;
layout(location = 2) out uvec4 bits;
layout(set = 0, binding = 1) uniform Cb { vec4 data[4096]; } cb;
void main() {
    colour = vec4(passed) * 0.5 + cb.data[2];
    bits = uvec4(gl_FragCoord.xy, passed.xy);
}
)";

// Each drawn pixel must hold the sums worked out below and every other pixel its clear value, in
// both targets.
TEST(VulkanDraw, PointsAtPixelCentresReachTheTargetsTheOutputMapNames) {
    FW_REQUIRE_VULKAN();
    DrawJob job = PairOf(kPointVertex, kPointFragment);
    ASSERT_FALSE(job.VertexModule.empty() || job.FragmentModule.empty());
    std::string error;
    // Target 0 without its alpha, target 2 whole: 0x7 | 0xF << 8.
    ASSERT_TRUE(job.BindReports({Report("0"), Report(std::to_string(0xF07))}, error)) << error;
    EXPECT_EQ(job.FragmentOutputMap, 0xF07u);
    ASSERT_EQ(job.ConstantBuffers.size(), 1u);  // both stages' claim on binding 1, kept once
    // Twelve words are three vec4s: words 4 to 7 are data[1], read by the vertex stage, and words
    // 8 to 11 are data[2], read by the fragment stage. The key 3 is the slot from the report, not
    // the binding.
    job.ConstantBufferWords[3] = std::vector<std::uint32_t>(12, 0);
    for (int c = 0; c < 4; c++) {
        job.ConstantBufferWords[3][4 + c] = Bits(static_cast<float>(10 * (c + 1)));  // added in the vertex stage
        job.ConstantBufferWords[3][8 + c] = Bits(0.25f);
    }
    // Two of the points have different x and y, so exchanged axes or an image turned upside down
    // would put them on the wrong pixels.
    const std::uint32_t points[][2] = {{0, 0}, {3, 1}, {2, 3}};
    VertexAttribute position{0, ComponentType::Float, {}}, value{3, ComponentType::Sint, {}};
    for (std::uint32_t i = 0; i < 3; i++) {
        position.Values.push_back(job.PixelCentre(points[i][0], points[i][1]));
        // Plain integers, not float bit patterns, because the attribute is declared Sint: point i
        // carries i times (1, 2, 3, 4).
        value.Values.push_back({i, 2 * i, 3 * i, 4 * i});
    }
    job.Attributes = {position, value};
    job.VertexCount = 3;
    // As a float this pattern is a NaN, which the shader's sums cannot give, so a kept clear value
    // is unmistakable. It also means the texels have to be compared as words, since a NaN does not
    // equal itself.
    const std::uint32_t clear = 0xFFFF0000u;
    // The second entry is at location 2, so its texels are found under index 1 of the list.
    // Location 1 stays a gap.
    job.Targets = {{0, ComponentType::Float, {clear, clear, clear, clear}, {}},
                   {2, ComponentType::Uint, {7, 7, 7, 7}, {}}};
    ASSERT_TRUE(VulkanCompute::Shared().Draw(job, error)) << error;

    ASSERT_EQ(job.Targets[0].Texels.size(), 16u);
    for (std::uint32_t y = 0; y < 4; y++) {
        for (std::uint32_t x = 0; x < 4; x++) {
            SCOPED_TRACE("pixel " + std::to_string(x) + ", " + std::to_string(y));
            std::array<std::uint32_t, 4> colour{clear, clear, clear, clear}, bits{7, 7, 7, 7};
            for (std::uint32_t i = 0; i < 3; i++) {
                if (points[i][0] != x || points[i][1] != y) continue;
                // For point 1 and the blue component, c is 2: the attribute gives 3, the constant
                // buffer adds 30, half of 33 is 16.5, and 0.25 makes 16.75. These values are exact
                // in binary, so equality can be asked for. The loop stops before alpha, which the
                // output map leaves out and which must keep the clear pattern.
                for (std::uint32_t c = 0; c < 3; c++) colour[c] = Bits(0.5f * static_cast<float>(i * (c + 1) + 10 * (c + 1)) + 0.25f);
                // The pixel's coordinates and the first two integers after the vertex stage's
                // addition. Point 2 at pixel (2, 3) gives {2, 3, 12, 24}.
                bits = {x, y, i + 10, 2 * i + 20};
            }
            EXPECT_EQ(job.Targets[0].Texels[y * 4 + x], colour);
            EXPECT_EQ(job.Targets[1].Texels[y * 4 + x], bits);
        }
    }
}

// With w at 1 the passed position is also the place on the viewport, so the interpolated value at
// a pixel should be that pixel's centre.
constexpr const char* kQuadVertex = R"(#version 450
layout(location = 0) in vec4 position;
layout(location = 0) noperspective out vec2 place;
void main() {
    gl_Position = position;
    place = position.xy;
}
)";

// Blue records the facing as 1 or -1, which lets the test check the winding through the same
// target as the interpolation.
constexpr const char* kQuadFragment = R"(#version 450
layout(location = 0) noperspective in vec2 place;
layout(location = 0) out vec4 colour;
void main() { colour = vec4(place, gl_FrontFacing ? 1.0 : -1.0, 0.0); }
)";

// The edge shared by the two triangles runs through the centres of four pixels, such as pixel (0,
// 3) at (-0.75, 0.75). The rasteriser's tie rule gives each of them to one triangle, and a gap
// would show as a wrong texel.
TEST(VulkanDraw, TrianglesOnTheViewportEdgesCoverEveryPixelOnce) {
    FW_REQUIRE_VULKAN();
    DrawJob job = PairOf(kQuadVertex, kQuadFragment);
    ASSERT_FALSE(job.VertexModule.empty() || job.FragmentModule.empty());
    job.Topology = Primitives::TriangleList;
    // Counter-clockwise on the screen (y down): the front faces.
    const float corners[][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    VertexAttribute position{0, ComponentType::Float, {}};
    // A z of 0.5 with w of 1 arrives unchanged as depth 0.5. It passes the "less" test only while
    // the job's default DepthClear is greater than 0.5.
    for (const auto& corner : corners) position.Values.push_back({Bits(corner[0]), Bits(corner[1]), Bits(0.5f), Bits(1.0f)});
    job.Attributes = {position};
    job.VertexCount = 6;
    // No report is bound here, so the output map stays at its default, which has to let red, green
    // and blue of location 0 through for the checks below to hold.
    job.Targets = {{0, ComponentType::Float, {}, {}}};
    job.Depth = true;
    std::string error;
    ASSERT_TRUE(VulkanCompute::Shared().Draw(job, error)) << error;
    for (std::uint32_t y = 0; y < 4; y++) {
        for (std::uint32_t x = 0; x < 4; x++) {
            SCOPED_TRACE("pixel " + std::to_string(x) + ", " + std::to_string(y));
            const auto& texel = job.Targets[0].Texels[y * 4 + x];
            const auto centre = job.PixelCentre(x, y);
            // Interpolation may round, hence the tolerance. Pixel (0, 0) should give about (-0.75,
            // -0.75).
            EXPECT_NEAR(FloatOf(texel[0]), FloatOf(centre[0]), 1e-5);
            EXPECT_NEAR(FloatOf(texel[1]), FloatOf(centre[1]), 1e-5);
            // Facing and depth are compared exactly: the one is a constant from the shader, the
            // other is 0.5 at all the corners.
            EXPECT_EQ(FloatOf(texel[2]), 1.0f);
            EXPECT_EQ(job.Depths[y * 4 + x], 0.5f);
        }
    }
}

// Stages between the vertex and the fragment stage. The vertex stage hands attribute 1 on; each
// later stage adds its own mark to it: the control stage doubles it into a per-patch value, the
// evaluation stage adds that to its vertex's, the geometry stage adds (10, 0, 0, 0) and makes a quad
// over the viewport of a point or a line.
constexpr const char* kPassVertex = R"(#version 450
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 value;
layout(location = 0) out vec4 passed;
void main() {
    gl_Position = position;
    gl_PointSize = 1.0;
    passed = value;
}
)";

// The flat input takes the value of a single vertex. It does not matter which one, since the cases
// below give all the vertices of a primitive the same value.
constexpr const char* kPassFragment = R"(#version 450
layout(location = 0) flat in vec4 passed;
layout(location = 0) out vec4 colour;
void main() { colour = passed; }
)";

// Each of the three invocations writes the same per-patch value, so their order does not matter.
// With all levels at 1.0 a patch comes out as one undivided triangle.
constexpr const char* kControl = R"(#version 450
layout(vertices = 3) out;
layout(location = 0) in vec4 passed[];
layout(location = 0) out vec4 controlled[];
layout(location = 1) patch out vec4 doubled;
void main() {
    gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
    controlled[gl_InvocationID] = passed[gl_InvocationID];
    doubled = passed[0] * 2.0;
    gl_TessLevelOuter[0] = gl_TessLevelOuter[1] = gl_TessLevelOuter[2] = 1.0;
    gl_TessLevelInner[0] = 1.0;
}
)";

// The three weights add up to 1, so the corners of the patch are reproduced and the triangle keeps
// its place. The value becomes the first vertex's plus twice itself, three times the attribute in
// all.
constexpr const char* kEvaluation = R"(#version 450
layout(triangles, equal_spacing, ccw) in;
layout(location = 0) in vec4 controlled[];
layout(location = 1) patch in vec4 doubled;
layout(location = 0) out vec4 passed;
void main() {
    gl_Position = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position +
                  gl_TessCoord.z * gl_in[2].gl_Position;
    passed = controlled[0] + doubled;
}
)";

// A quad over the viewport for each primitive of `input`, carrying the first vertex's value.
std::string QuadGeometry(const char* input) {
    // `input` completes the layout qualifier, which also sets how many vertices passed[] holds.
    // The strip visits (-1, -1), (1, -1), (-1, 1) and (1, 1), whose two triangles together fill
    // the viewport.
    return std::string(R"(#version 450
layout()") + input + R"() in;
layout(triangle_strip, max_vertices = 4) out;
layout(location = 0) in vec4 passed[];
layout(location = 0) out vec4 marked;
void main() {
    for (int i = 0; i < 4; i++) {
        gl_Position = vec4(i % 2 == 0 ? -1.0 : 1.0, i < 2 ? -1.0 : 1.0, 0.5, 1.0);
        marked = passed[0] + vec4(10.0, 0.0, 0.0, 0.0);
        EmitVertex();
    }
    EndPrimitive();
}
)";
}

// The attribute is (1, 2, 3, 4) throughout, so the expected colour tells which stages ran:
// tessellation triples it to (3, 6, 9, 12), and a geometry stage adds 10 to the first component,
// giving 11 without tessellation and 13 after it.
TEST(VulkanDraw, TessellationAndGeometryStagesRunBetweenTheVertexAndFragmentStages) {
    FW_REQUIRE_VULKAN();
    const std::string pointQuads = QuadGeometry("points"), lineQuads = QuadGeometry("lines"),
                      triangleQuads = QuadGeometry("triangles");
    struct Case {
        // Geometry points to one of the strings above, or is null when the case has no geometry
        // stage. Expected is in plain floats and is turned into words before the comparison.
        const char* Name;
        Primitives Topology;
        std::uint32_t Vertices;
        bool Tessellated;
        const std::string* Geometry;
        std::array<float, 4> Expected;
    };
    const Case cases[] = {
        {"points through a geometry stage", Primitives::PointList, 1, false, &pointQuads, {11, 2, 3, 4}},
        {"lines through a geometry stage", Primitives::LineList, 2, false, &lineQuads, {11, 2, 3, 4}},
        {"patches tessellated", Primitives::PatchList, 6, true, nullptr, {3, 6, 9, 12}},
        {"patches tessellated, then a geometry stage", Primitives::PatchList, 6, true, &triangleQuads, {13, 6, 9, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DrawJob job = PairOf(kPassVertex, kPassFragment);
        if (c.Tessellated) {
            job.TessControlModule = Compile(kControl, ShaderStage::TessellationControl);
            job.TessEvaluationModule = Compile(kEvaluation, ShaderStage::TessellationEvaluation);
        }
        // The geometry shader's input has to match what reaches it: the job's own points or lines,
        // or the triangles that the evaluation stage puts out for patches.
        if (c.Geometry != nullptr) job.GeometryModule = Compile(c.Geometry->c_str(), ShaderStage::Geometry);
        job.Topology = c.Topology;
        job.VertexCount = c.Vertices;
        // The two triangles of the viewport's corners, counter-clockwise on the screen; a point or a
        // line takes the first corners.
        const float corners[][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        VertexAttribute position{0, ComponentType::Float, {}}, value{1, ComponentType::Float, {}};
        // Six vertices make two patches of three, one for each half of the viewport, with
        // PatchControlPoints left at its default. The single point and the line lie on the
        // viewport's border, so only the quad from the geometry stage can fill all the pixels.
        for (std::uint32_t i = 0; i < c.Vertices; i++) {
            position.Values.push_back({Bits(corners[i][0]), Bits(corners[i][1]), Bits(0.5f), Bits(1.0f)});
            value.Values.push_back({Bits(1), Bits(2), Bits(3), Bits(4)});
        }
        job.Attributes = {position, value};
        job.Targets = {{0, ComponentType::Float, {}, {}}};
        std::string error;
        ASSERT_TRUE(VulkanCompute::Shared().Draw(job, error)) << error;
        // Small whole numbers are exact as floats, so the texels can be compared word for word.
        const std::array<std::uint32_t, 4> expected{Bits(c.Expected[0]), Bits(c.Expected[1]), Bits(c.Expected[2]),
                                                    Bits(c.Expected[3])};
        for (std::uint32_t pixel = 0; pixel < 16; pixel++) {
            EXPECT_EQ(job.Targets[0].Texels[pixel], expected) << "pixel " << pixel % 4 << ", " << pixel / 4;
        }
    }
}

// Compares whole sentences, so a job that is refused for some other reason than the intended one
// fails the test as well.
TEST(VulkanDraw, RefusesJobsItCannotDrawWithASentence) {
    FW_REQUIRE_VULKAN();
    std::string error;
    // Both reports claim binding 1, but for slots 3 and 4. In the first test both stages name slot
    // 3 there, and that is accepted as one buffer.
    DrawJob clash;
    EXPECT_FALSE(clash.BindReports({Report("0"), R"({"cbufs": [{"binding": 1, "slot": 4}], "sbufs": [],
                                                   "frag_out_map": 15})"},
                                   error));
    EXPECT_EQ(error, "binding 1 of the report's \"cbufs\" is bound to another resource already");
    // The first report on its own was fine, yet nothing of it is kept when the second one clashes.
    EXPECT_TRUE(clash.ConstantBuffers.empty());

    struct Case {
        const char* Name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*Break)(DrawJob&);
        const char* Error;
    };
    // Four of the cases are stopped by CheckJob. The job without a fragment module passes it,
    // because only the tessellation modules are checked for presence there, and is refused when
    // MakePipeline hands the empty module to MakeShader.
    const Case cases[] = {
        {"too few values", [](DrawJob& job) { job.VertexCount = 4; }, "vertex attribute 0 holds 3 values for 4 vertices"},
        {"one location twice", [](DrawJob& job) { job.Targets.push_back(job.Targets[0]); },
         "colour target location 0 is outside 0-7 or taken twice"},
        {"no module", [](DrawJob& job) { job.FragmentModule.clear(); },
         "the fragment module is not a whole number of SPIR-V words"},
        {"a patch list without tessellation", [](DrawJob& job) { job.Topology = Primitives::PatchList; },
         "a patch list needs both tessellation modules, and they need a patch list"},
        {"a control stage alone",
         [](DrawJob& job) {
             // The topology is set too, so that the mismatch between modules and topology does not
             // apply and the missing evaluation module alone is what gets refused. The vertex
             // module only serves as something that is not empty; it is turned down before any
             // shader is made from it.
             job.Topology = Primitives::PatchList;
             job.TessControlModule = job.VertexModule;
         },
         "a patch list needs both tessellation modules, and they need a patch list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DrawJob job = PairOf(kQuadVertex, kQuadFragment);
        // Three zero values for three vertices and one target form a job that passes CheckJob, so
        // each refusal comes from what Break changes.
        job.Attributes = {{0, ComponentType::Float, std::vector<std::array<std::uint32_t, 4>>(3)}};
        job.VertexCount = 3;
        job.Targets = {{0, ComponentType::Float, {}, {}}};
        c.Break(job);
        EXPECT_FALSE(VulkanCompute::Shared().Draw(job, error));
        // `error` is shared by the cases, so a match also shows that each refusal replaces the
        // sentence left by the one before.
        EXPECT_EQ(error, c.Error);
    }
}

// Needs no Vulkan device, since it only reads reports and fills in bindings. The texture and the
// image use the same handle 8 on purpose: each kind has to be looked up in its own map.
TEST(VulkanDraw, TexturesAndImagesAreBoundByTheReportsHandles) {
    const std::string report = R"({"cbufs": [], "sbufs": [], "textures": [
        {"binding": 2, "type": 3, "format": "Unknown", "cbuf_slot": 0, "handle": 8, "array": 1, "separate": false, "flags": 0}],
        "images": [{"binding": 3, "type": 3, "format": "R32Float", "cbuf_slot": 0, "handle": 8, "array": 1, "separate": false, "flags": 2}]})";
    DrawJob job;
    std::string error;
    // The first map is for textures and the second for images, from handle to element: handle 8
    // means element 1 as a texture and element 0 as an image. The bindings come out with the
    // textures first.
    ASSERT_TRUE(job.BindReportTextures(report, {{8, 1}}, {{8, 0}}, error)) << error;
    ASSERT_EQ(job.TextureBindings.size(), 2u);
    EXPECT_EQ(job.TextureBindings[0].Binding, 2);
    EXPECT_EQ(job.TextureBindings[0].Kind, DescriptorKind::CombinedImageSampler);
    EXPECT_EQ(job.TextureBindings[0].Elements, std::vector<int>{1});
    EXPECT_EQ(job.TextureBindings[1].Binding, 3);
    EXPECT_EQ(job.TextureBindings[1].Kind, DescriptorKind::StorageImage);
    EXPECT_EQ(job.TextureBindings[1].Elements, std::vector<int>{0});
    std::vector<TextureDescriptor> images;
    // Called with true, the reader returns the report's image entry and not its texture entry,
    // hence one descriptor with the image's format.
    ASSERT_TRUE(GuestResources::ReadReportTextures(report, true, images, error)) << error;
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].Format, TextureFormat::R32Float);

    DrawJob unmapped;
    // The image's handle is mapped but the texture's is not. The whole call fails, and no binding
    // is left behind in the job.
    EXPECT_FALSE(unmapped.BindReportTextures(report, {}, {{8, 0}}, error));
    EXPECT_EQ(error, "texture binding 2: no texture for handle 8");
    EXPECT_TRUE(unmapped.TextureBindings.empty());
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
