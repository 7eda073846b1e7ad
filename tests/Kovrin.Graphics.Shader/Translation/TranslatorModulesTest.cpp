/*
 * Carries guest programs all the way to SPIR-V modules, for the graphics stages and compute. The
 * first part is a table: an entry's state function adjusts the host state, Module translates the
 * program, and the disassembly is searched for the entry's texts. The second part hooks
 * TransformPasses::Observer during a translation and checks the recorded order of the transforms.
 * The hook and its log outlive a single job, so both are reset around each one.
 */
#include "tests/Kovrin.Graphics.Shader/Translation/TranslationHarness.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/DrawParametersReplace.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/ForcePreciseEnable.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/GeometryToCompute.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/SharedAtomicSignedCas.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/SharedStoreSmallIntCas.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/ShufflePass.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/TexturePass.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/TransformPasses.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/VectorComponentSelect.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/VertexToCompute.h"

#include <functional>
#include <typeinfo>

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;
using Translation::TranslationFlags;

namespace {

// One guest program of a stage, with the host state it runs under.
struct ModuleCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* Name;
    std::vector<uint64_t> Ops;
    HeaderFields Header;  // Stage Compute: no header
    // An entry that leaves this out gets the function that does nothing; one that writes {} here
    // to reach Holds gets an empty std::function instead.
    std::function<void(GpuGraphicsState&)> State = [](GpuGraphicsState&) {};
    // Text the disassembly must hold.
    std::vector<std::string> Holds = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a failing entry
// instead of the struct's raw bytes.
void PrintTo(const ModuleCase& c, std::ostream* out) { *out << c.Name; }

class Modules : public TranslationHarness, public ::testing::WithParamInterface<ModuleCase> {};

TEST_P(Modules, ValidateWithEveryPrologueAndEpilogue) {
    const ModuleCase& c = GetParam();
    Host.GraphicsState.OriginUpperLeft = true;  // as every Vulkan host has it
    // Calling the empty function of an entry written with {} would throw std::bad_function_call.
    if (c.State) c.State(Host.GraphicsState);
    const bool compute = c.Header.Stage == ShaderStage::Compute;
    if (compute) {
        // Added to the flags already set, not put in their place.
        Options.Flags |= TranslationFlags::DebugMode;
    }
    const std::vector<uint8_t> module = Module(c.Ops, compute ? std::vector<uint8_t>{} : Header(c.Header));
    const std::string text = Disassemble(module);
    for (const std::string& needle : c.Holds) EXPECT_NE(text.find(needle), std::string::npos) << needle << "\n" << text;
}

// With target 0 written in full, R0 to R3 hold colour and depth is read from R5, with R4 passed
// over; that is why FragmentDepth puts its 0.5 into R5.
HeaderFields Depth() {
    HeaderFields h = StageHeader(ShaderStage::Fragment, 0xF);
    h.OmapDepth = true;
    return h;
}

HeaderFields Passthrough() {
    HeaderFields h = StageHeader(ShaderStage::Geometry);
    h.Passthrough = true;
    return h;
}

// Topology 7 comes out as OutputTriangleStrip. The entry using this header has two Out operations,
// which fits the limit of three vertices.
HeaderFields GeometryStrip() {
    HeaderFields h = StageHeader(ShaderStage::Geometry);
    h.OutputTopology = 7;
    h.MaxOutputVertices = 3;
    return h;
}

// A tessellation control program runs once per output vertex, which is why a thread count gives
// the size of the patch.
HeaderFields TessControl() {
    HeaderFields h = StageHeader(ShaderStage::TessellationControl);
    h.ThreadsPerInputPrimitive = 3;  // output vertices of the patch
    return h;
}

HeaderFields Perspective() {
    HeaderFields h = StageHeader(ShaderStage::Fragment, 0xF);
    // Two bits per component: 0xAA is 10 10 10 10 in binary, the same mode 2 for all four
    // components.
    h.Imap0 = 0xAA;  // attribute 0 interpolated with perspective
    return h;
}

// Fields go in the order name, ops, header, state, expected texts. Bit 31 or-ed into an Ast or Ald
// word makes its address a per-patch one, so 0x38 names per-patch attribute 2. The text Fma shows
// that the viewport fix's multiply-add reached the module. An entry without texts still has to go
// through translation and disassembly.
const ModuleCase kCases[] = {
    {"VertexAttributesToPosition", {Ald(0, 0x80, 4), Ast(0, 0x70, 4), Exit()}, StageHeader(ShaderStage::Vertex),
     {}, {"BuiltIn PointSize", "BuiltIn Position", "Location 0"}},
    {"VertexUserOutputsAndPointSize", {Ald(0, 0x80, 4), Ast(0, 0x70, 4), Ast(0, 0x90, 2), Ast(0, 0x6C), Exit()},
     StageHeader(ShaderStage::Vertex)},
    {"VertexViewportFix", {Ald(0, 0x80, 4), Ast(0, 0x70, 4), Exit()}, StageHeader(ShaderStage::Vertex),
     [](GpuGraphicsState& s) { s.ViewportTransformDisable = true; }, {"Fma"}},
    {"VertexIds", {Ald(0, 0x2F8), Ald(1, 0x2FC), Ast(0, 0x80, 2), Exit()}, StageHeader(ShaderStage::Vertex),
     {}, {"BuiltIn InstanceIndex", "BuiltIn VertexIndex"}},
    {"FragmentConstants", {Ipa(4, 0x80), Mov32i(0, 0x3F800000), Mov32i(1, 0), Mov32i(2, 0), Mov32i(3, 0x3F800000), Exit()},
     // The interpolated value in R4 is never used, so the optimiser drops its read.
     Perspective(), {}, {"OpEntryPoint Fragment", "OpStore"}},
    {"FragmentDepth", {Mov32i(0, 0), Mov32i(1, 0), Mov32i(2, 0), Mov32i(3, 0), Mov32i(5, 0x3F000000), Exit()}, Depth(),
     {}, {"BuiltIn FragDepth", "DepthReplacing"}},
    {"FragmentAlphaTest", {Ipa(3, 0x80), Exit()}, StageHeader(ShaderStage::Fragment, 0xF),
     [](GpuGraphicsState& s) {
         // R3 comes from an interpolated input, so the compare cannot be worked out in advance and
         // the discard, OpKill, has to remain.
         s.AlphaTestCompare = AlphaTestOp::GreaterOrEqual;
         s.AlphaTestReference = 0.25f;
     },
     {"OpKill"}},
    {"FragmentAlphaTestNever", {Ipa(3, 0x80), Exit()}, StageHeader(ShaderStage::Fragment, 0xF),
     [](GpuGraphicsState& s) { s.AlphaTestCompare = AlphaTestOp::Never; }, {"OpKill"}},
    {"FragmentKillThenExit", {Kil(), Exit()}, StageHeader(ShaderStage::Fragment, 0xF)},
    {"FragmentPositionAndFixedFunctionInputs", {Ipa(0, 0x70), Ipa(1, 0x74), Ipa(2, 0x300), Ipa(3, 0x2AC), Exit()},
     StageHeader(ShaderStage::Fragment, 0xF), [](GpuGraphicsState& s) { s.YNegateEnabled = true; }},
    {"TessellationControlPosition", {Mov32i(3, 0x3F800000), Ast(0, 0x70, 4), Exit()}, TessControl()},
    // Per-patch attribute 2 travels at location 29 on both sides, beside per-vertex attribute 0.
    {"TessellationControlPerPatchAttribute",
     {Mov32i(3, 0x3F800000), Ast(0, 0x80, 4), Ast(0, 0x38, 4) | 1ull << 31, Exit()}, TessControl(), {},
     {"Patch", "Location 29", "Location 0"}},
    {"TessellationControlPerPatchBesideIndexedOutputs",
     {Mov32i(3, 0x3F800000), Mov32i(8, 0x90), Word(InstEmitterId::Ast, At(0, 0) | At(8, 8) | At(39, RZ) | At(47, 3)),
      Ast(0, 0x38, 4) | 1ull << 31, Exit()},
     TessControl(), {}, {"Patch", "Location 29", "Location 0"}},
    {"TessellationEvaluationPerPatchAttribute",
     {Ald(0, 0x38, 4) | 1ull << 31, Ald(4, 0x80, 4, 8), Ast(0, 0x80, 4), Ast(4, 0x90, 4), Exit()},
     StageHeader(ShaderStage::TessellationEvaluation), {}, {"Patch", "Location 29", "Location 0"}},
    {"TessellationEvaluationWithViewportFix", {Ald(0, 0x2F0, 3), Mov32i(3, 0x3F800000), Ast(0, 0x70, 4), Exit()},
     StageHeader(ShaderStage::TessellationEvaluation), [](GpuGraphicsState& s) { s.ViewportTransformDisable = true; },
     {"BuiltIn TessCoord", "Fma"}},
    {"GeometryPassthrough", {Exit()}, Passthrough(), {}, {"OpEmitVertex", "OpEndPrimitive"}},
    {"GeometryPassthroughLinesAdjacency", {Exit()}, Passthrough(),
     [](GpuGraphicsState& s) { s.Topology = InputTopology::LinesAdjacency; }, {"InputLinesAdjacency"}},
    {"GeometryEmitsAStrip", {Mov32i(3, 0x3F800000), Ast(0, 0x70, 4), Out(1), Ast(0, 0x70, 4), Out(3), Exit()},
     GeometryStrip(), [](GpuGraphicsState& s) { s.ViewportTransformDisable = true; },
     {"OutputTriangleStrip", "OpEmitVertex", "OpEndPrimitive"}},
    {"ComputeThreadIds", {S2r(0, 33), S2r(1, 34), S2r(2, 35), S2r(3, 37), S2r(4, 0), S2r(5, 32), Exit()},
     // Thread ids read into registers that nothing uses are removed by the optimiser.
     StageHeader(ShaderStage::Compute), {}, {"OpEntryPoint GLCompute", "OpExecutionMode"}},
    {"ComputeUntranslatedAndGuarded",
     {Word(InstEmitterId::PrmtR, At(0, 1) | At(8, 2) | At(20, 3) | At(39, 4)), MovR(1, 2, Guard(0)), Nop(), Exit(Guard(1)), Mov32i(0, 1), Exit()},
     StageHeader(ShaderStage::Compute)},
};

INSTANTIATE_TEST_SUITE_P(Translator, Modules, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ModuleCase>& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// Type names in the order the observer saw them. At namespace scope, so the observer's lambda can
// reach it without a capture.
std::vector<std::string> g_transformsRun;

class TransformDriverOnAJob : public TranslationHarness {};

// A whole translation runs the nine transforms on each function, always in one order.
TEST_F(TransformDriverOnAJob, EveryFunctionRunsTheNineTransformsInTheirOrder) {
    using namespace Translation::Transforms;
    // The text of type_info::name() is up to the compiler, so the expected names are taken from
    // the types themselves and not spelled out.
    const std::vector<std::string> nine = {
        typeid(DrawParametersReplace).name(), typeid(ForcePreciseEnable).name(), typeid(VectorComponentSelect).name(),
        typeid(TexturePass).name(),           typeid(SharedStoreSmallIntCas).name(), typeid(SharedAtomicSignedCas).name(),
        typeid(ShufflePass).name(),           typeid(VertexToCompute).name(),      typeid(GeometryToCompute).name()};
    struct Job {
        const char* Name;
        std::vector<uint64_t> Ops;
        std::vector<uint8_t> Header;
    };
    const Job jobs[] = {
        {"compute", {MovI(0, 1), Exit()}, {}},
        {"vertex", {Ald(0, 0x80, 4), Ast(0, 0x70, 4), Exit()}, Header(StageHeader(ShaderStage::Vertex))},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.Name);
        g_transformsRun.clear();
        TransformPasses::Observer = [](const std::type_info& t) { g_transformsRun.push_back(t.name()); };
        Module(job.Ops, job.Header);
        // Left in place, the observer would go on recording translations made by later tests in
        // this process.
        TransformPasses::Observer = nullptr;
        // 0 is a multiple of nine, so with nothing recorded the next check would pass and the loop
        // would compare nothing.
        ASSERT_FALSE(g_transformsRun.empty());
        ASSERT_EQ(g_transformsRun.size() % nine.size(), 0u);
        // Each function appends one run of nine: entry 9 is the second function's first transform
        // and is compared with nine[0].
        for (size_t i = 0; i < g_transformsRun.size(); i++) EXPECT_EQ(g_transformsRun[i], nine[i % nine.size()]) << i;
    }
}

}  // namespace
