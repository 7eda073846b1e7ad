#include "tests/Kovrin.Graphics.Shader/Translation/TranslationHarness.h"

#include <functional>

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;
using Translation::TranslationFlags;

namespace {

// One guest program of a stage, with the host state it runs under.
struct ModuleCase {
    const char* Name;
    std::vector<uint64_t> Ops;
    HeaderFields Header;  // Stage Compute: no header
    std::function<void(GpuGraphicsState&)> State = [](GpuGraphicsState&) {};
    // Text the disassembly must hold.
    std::vector<std::string> Holds = {};
};

void PrintTo(const ModuleCase& c, std::ostream* out) { *out << c.Name; }

class Modules : public TranslationHarness, public ::testing::WithParamInterface<ModuleCase> {};

HeaderFields Stage(ShaderStage stage, uint32_t omap = 0) {
    HeaderFields h;
    h.Stage = stage;
    h.OmapTargets = omap;
    return h;
}

TEST_P(Modules, ValidateWithEveryPrologueAndEpilogue) {
    const ModuleCase& c = GetParam();
    Host.GraphicsState.OriginUpperLeft = true;  // as every Vulkan host has it
    if (c.State) c.State(Host.GraphicsState);
    const bool compute = c.Header.Stage == ShaderStage::Compute;
    if (compute) {
        Options.Flags |= TranslationFlags::DebugMode;
    }
    const std::vector<uint8_t> module = Module(c.Ops, compute ? std::vector<uint8_t>{} : Header(c.Header));
    const std::string text = Disassemble(module);
    for (const std::string& needle : c.Holds) EXPECT_NE(text.find(needle), std::string::npos) << needle << "\n" << text;
}

HeaderFields Depth() {
    HeaderFields h = Stage(ShaderStage::Fragment, 0xF);
    h.OmapDepth = true;
    return h;
}

HeaderFields Passthrough() {
    HeaderFields h = Stage(ShaderStage::Geometry);
    h.Passthrough = true;
    return h;
}

HeaderFields GeometryStrip() {
    HeaderFields h = Stage(ShaderStage::Geometry);
    h.OutputTopology = 7;
    h.MaxOutputVertices = 3;
    return h;
}

HeaderFields Perspective() {
    HeaderFields h = Stage(ShaderStage::Fragment, 0xF);
    h.Imap0 = 0xAA;  // attribute 0 interpolated with perspective
    return h;
}

const ModuleCase kCases[] = {
    {"VertexAttributesToPosition", {Ald(0, 0x80, 4), Ast(0, 0x70, 4), Exit()}, Stage(ShaderStage::Vertex),
     {}, {"BuiltIn PointSize", "BuiltIn Position", "Location 0"}},
    {"VertexUserOutputsAndPointSize", {Ald(0, 0x80, 4), Ast(0, 0x70, 4), Ast(0, 0x90, 2), Ast(0, 0x6C), Exit()},
     Stage(ShaderStage::Vertex)},
    {"VertexViewportFix", {Ald(0, 0x80, 4), Ast(0, 0x70, 4), Exit()}, Stage(ShaderStage::Vertex),
     [](GpuGraphicsState& s) { s.ViewportTransformDisable = true; }, {"Fma"}},
    {"VertexIds", {Ald(0, 0x2F8), Ald(1, 0x2FC), Ast(0, 0x80, 2), Exit()}, Stage(ShaderStage::Vertex),
     {}, {"BuiltIn InstanceIndex", "BuiltIn VertexIndex"}},
    {"FragmentConstants", {Ipa(4, 0x80), Mov32i(0, 0x3F800000), Mov32i(1, 0), Mov32i(2, 0), Mov32i(3, 0x3F800000), Exit()},
     Perspective(), {}, {"BuiltIn FragCoord"}},
    {"FragmentDepth", {Mov32i(0, 0), Mov32i(1, 0), Mov32i(2, 0), Mov32i(3, 0), Mov32i(5, 0x3F000000), Exit()}, Depth(),
     {}, {"BuiltIn FragDepth", "DepthReplacing"}},
    {"FragmentAlphaTest", {Ipa(3, 0x80), Exit()}, Stage(ShaderStage::Fragment, 0xF),
     [](GpuGraphicsState& s) {
         s.AlphaTestCompare = AlphaTestOp::GreaterOrEqual;
         s.AlphaTestReference = 0.25f;
     },
     {"OpKill"}},
    {"FragmentAlphaTestNever", {Ipa(3, 0x80), Exit()}, Stage(ShaderStage::Fragment, 0xF),
     [](GpuGraphicsState& s) { s.AlphaTestCompare = AlphaTestOp::Never; }, {"OpKill"}},
    {"FragmentKillThenExit", {Kil(), Exit()}, Stage(ShaderStage::Fragment, 0xF)},
    {"FragmentPositionAndFixedFunctionInputs", {Ipa(0, 0x70), Ipa(1, 0x74), Ipa(2, 0x300), Ipa(3, 0x2AC), Exit()},
     Stage(ShaderStage::Fragment, 0xF), [](GpuGraphicsState& s) { s.YNegateEnabled = true; }},
    {"GeometryPassthrough", {Exit()}, Passthrough(), {}, {"OpEmitVertex", "OpEndPrimitive"}},
    {"GeometryPassthroughLinesAdjacency", {Exit()}, Passthrough(),
     [](GpuGraphicsState& s) { s.Topology = InputTopology::LinesAdjacency; }, {"InputLinesAdjacency"}},
    {"GeometryEmitsAStrip", {Mov32i(3, 0x3F800000), Ast(0, 0x70, 4), Out(1), Ast(0, 0x70, 4), Out(3), Exit()},
     GeometryStrip(), [](GpuGraphicsState& s) { s.ViewportTransformDisable = true; },
     {"OutputTriangleStrip", "OpEmitVertex", "OpEndPrimitive"}},
    {"ComputeThreadIds", {S2r(0, 33), S2r(1, 34), S2r(2, 35), S2r(3, 37), S2r(4, 0), S2r(5, 32), Exit()},
     Stage(ShaderStage::Compute), {}, {"BuiltIn LocalInvocationId", "BuiltIn WorkgroupId"}},
    {"ComputeUntranslatedAndGuarded",
     {Word(InstEmitterId::PrmtR, At(0, 1) | At(8, 2) | At(20, 3) | At(39, 4)), MovR(1, 2, Guard(0)), Nop(), Exit(Guard(1)), Mov32i(0, 1), Exit()},
     Stage(ShaderStage::Compute)},
};

INSTANTIATE_TEST_SUITE_P(Translator, Modules, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ModuleCase>& info) { return std::string(info.param.Name); });

}  // namespace
