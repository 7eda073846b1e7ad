// One guest program per control-flow instruction kind and per barrier kind, translated by the real
// shadecast in every stage that allows it; each module must pass spirv-val and keep the instruction
// that carries the guest's meaning. Barriers a stage cannot hold fail the job with their named error.

#include "ChildProcess.h"
#include "TempFolder.h"
#include "tests/Kovrin.Graphics.Shader/Translation/GuestWords.h"
#include "tests/Kovrin.Graphics.Shader/Translation/BarrierWords.h"
#include "tests/Spv.Generator/SpirvTools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace TvshXlateTests {
namespace {

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;

const std::string kShadecast = FW_BIN_DIR "/shadecast";

constexpr ShaderStage kAllStages[] = {ShaderStage::Compute,
                                      ShaderStage::Vertex,
                                      ShaderStage::TessellationControl,
                                      ShaderStage::TessellationEvaluation,
                                      ShaderStage::Geometry,
                                      ShaderStage::Fragment};

const char* StageKey(ShaderStage stage) {
    switch (stage) {
        case ShaderStage::Compute: return "cs";
        case ShaderStage::Vertex: return "vs";
        case ShaderStage::TessellationControl: return "tcs";
        case ShaderStage::TessellationEvaluation: return "tes";
        case ShaderStage::Geometry: return "gs";
        default: return "fs";
    }
}

// The code file of `a` for `stage`: a program header for graphics stages (a tessellation-control
// program writes three vertices), none for compute.
std::string CodeFile(ShaderStage stage, const GuestAssembler& a) {
    std::vector<uint8_t> bytes;
    if (stage != ShaderStage::Compute) {
        HeaderFields h = StageHeader(stage, stage == ShaderStage::Fragment ? 0xF : 0);
        if (stage == ShaderStage::TessellationControl) h.MaxOutputVertices = 3;
        bytes = Header(h);
    }
    const std::vector<uint8_t> code = a.Bytes();
    bytes.insert(bytes.end(), code.begin(), code.end());
    return {bytes.begin(), bytes.end()};
}

// One program of the table: how it is built, the stages it runs in, the constant buffer 1 words it
// reads (as the job's hex text) and a disassembly line part that must appear in its module.
struct ProgramRow {
    const char* Name;
    std::function<void(GuestAssembler&)> Build;
    std::vector<ShaderStage> Stages;
    const char* Expected = "";
    const char* Cb1 = "";
};

const std::vector<ShaderStage> kEveryStage(std::begin(kAllStages), std::end(kAllStages));

const std::vector<ProgramRow>& Rows() {
    static const std::vector<ProgramRow> rows = {
        {"CalRet",
         [](GuestAssembler& a) {
             auto function = a.NewLabel();
             a.Cal(function);
             a.Emit(Exit());
             a.Bind(function);
             a.Emit(Mov32i(0, 1));
             a.Emit(Ret());
         },
         kEveryStage, "OpFunctionCall"},
        {"SsySync",
         [](GuestAssembler& a) {
             auto merge = a.NewLabel();
             auto other = a.NewLabel();
             a.Ssy(merge);
             a.Bra(other, Guard(0));
             a.Emit(Mov32i(0, 1));
             a.Emit(Sync());
             a.Bind(other);
             a.Emit(Mov32i(0, 2));
             a.Emit(Sync());
             a.Bind(merge);
             a.Emit(Exit());
         },
         kEveryStage, "OpSelectionMerge"},
        {"PbkBrk",
         [](GuestAssembler& a) {
             auto after = a.NewLabel();
             auto top = a.NewLabel();
             a.Pbk(after);
             a.Bind(top);
             a.Emit(Mov32i(0, 1));
             a.Emit(Brk(Guard(0)));
             a.Bra(top);
             a.Bind(after);
             a.Emit(Exit());
         },
         kEveryStage, "OpLoopMerge"},
        {"PcntCont",
         [](GuestAssembler& a) {
             auto next = a.NewLabel();
             auto top = a.NewLabel();
             a.Bind(top);
             a.Pcnt(next);
             a.Emit(Mov32i(0, 1));
             a.Emit(Cont(Guard(0)));
             a.Emit(Mov32i(0, 2));
             a.Emit(Cont());
             a.Bind(next);
             a.Bra(top, Guard(1));
             a.Emit(Exit());
         },
         kEveryStage, "OpLoopMerge"},
        {"Brx",
         [](GuestAssembler& a) {
             // The table in constant buffer 1 holds two entries: the op after BRX (0x30) and 0x48.
             a.Emit(ImnmxI(1, 0, 1));
             a.Emit(ShlI(2, 1, 2));
             a.Emit(Ldc(3, 2, 1, 0));
             a.Emit(Brx(3));
             a.Emit(Mov32i(0, 1));
             a.Emit(Exit());
             a.Emit(Mov32i(0, 2));
             a.Emit(Exit());
         },
         kEveryStage, "OpSelectionMerge", "0000000018000000"},
        {"Kil", [](GuestAssembler& a) {
             a.Emit(Kil(Guard(0)));
             a.Emit(Exit());
         },
         {ShaderStage::Fragment}, "OpKill"},
        {"Exit",
         [](GuestAssembler& a) {
             a.Emit(Exit(Guard(0)));
             a.Emit(Mov32i(0, 1));
             a.Emit(Exit());
         },
         kEveryStage, "OpReturn"},
        {"PredicatedBra",
         [](GuestAssembler& a) {
             auto skip = a.NewLabel();
             a.Bra(skip, Guard(0, true));
             a.Emit(Mov32i(0, 1));
             a.Bind(skip);
             a.Emit(Exit());
         },
         kEveryStage, "OpBranchConditional"},
        // A tessellation-control barrier waits for the patch's invocations, with no memory scope
        // of its own: Workgroup execution, Invocation memory scope, no semantics.
        {"BarSync", [](GuestAssembler& a) {
             a.Emit(Bar(0));
             a.Emit(Exit());
         },
         {ShaderStage::Compute, ShaderStage::TessellationControl}, "OpControlBarrier"},
        {"BarArv", [](GuestAssembler& a) {
             a.Emit(Bar(1));
             a.Emit(Exit());
         },
         {ShaderStage::Compute, ShaderStage::TessellationControl}},
        {"MembarCta", [](GuestAssembler& a) {
             a.Emit(Membar(0));
             a.Emit(Exit());
         },
         kEveryStage, "OpMemoryBarrier"},
        {"MembarGl", [](GuestAssembler& a) {
             a.Emit(Membar(1));
             a.Emit(Exit());
         },
         kEveryStage, "OpMemoryBarrier"},
        {"MembarSys", [](GuestAssembler& a) {
             a.Emit(Membar(2));
             a.Emit(Exit());
         },
         kEveryStage, "OpMemoryBarrier"},
        {"Depbar", [](GuestAssembler& a) {
             a.Emit(Depbar());
             a.Emit(Exit());
         },
         kEveryStage},
    };
    return rows;
}

struct StageCase {
    const ProgramRow* Row;
    ShaderStage Stage;
};

void PrintTo(const StageCase& c, std::ostream* os) { *os << c.Row->Name << " in " << StageKey(c.Stage); }

std::vector<StageCase> StageCases() {
    std::vector<StageCase> cases;
    for (const ProgramRow& row : Rows()) {
        for (ShaderStage stage : row.Stages) cases.push_back({&row, stage});
    }
    return cases;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Translates the program that `build` makes for `stage` in serve mode under `key`; gives back the
// answer line, and the module in `module` when the job succeeded.
std::string Translate(const TempFolder& folder, const std::string& key, ShaderStage stage,
                      const std::function<void(GuestAssembler&)>& build, const std::string& cb1,
                      std::vector<uint8_t>& module) {
    GuestAssembler a;
    build(a);
    folder.Write(key + ".bin", CodeFile(stage, a));
    std::string job = R"({"key": ")" + key + R"(", "code": ")" + key + R"(.bin", "stage": ")" + StageKey(stage) + "\"";
    if (stage == ShaderStage::Compute) job += R"(, "local": [32, 1])";
    if (!cb1.empty()) job += R"(, "c1": ")" + cb1 + "\"";
    job += "}";
    RunResult r = RunProgram(kShadecast, {"--serve"}, R"({"job": )" + job + R"(, "out": "out"})" "\n",
                             ChildOptions{{}, {"ZNSH_STACK"}, folder.Path.string()});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    const std::string spv = ReadFile(folder.Path / "out" / (key + ".spv"));
    module.assign(spv.begin(), spv.end());
    return r.Out;
}

class ShadecastStagePrograms : public ::testing::TestWithParam<StageCase> {};

TEST_P(ShadecastStagePrograms, GivesAValidModule) {
    const StageCase& c = GetParam();
    TempFolder folder;
    const std::string key = std::string(c.Row->Name) + "-" + StageKey(c.Stage);
    std::vector<uint8_t> module;
    ASSERT_EQ(Translate(folder, key, c.Stage, c.Row->Build, c.Row->Cb1, module), "ok " + key + "\n");
    SpvTest::SpirvTools tools;
    ASSERT_TRUE(tools.Ready());
    std::string messages;
    EXPECT_TRUE(tools.Validate(module, messages)) << key << ": " << messages;
    const std::string text = tools.Disassemble(module, messages);
    EXPECT_NE(text.find(c.Row->Expected), std::string::npos) << key << ": no " << c.Row->Expected << " in\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Rows, ShadecastStagePrograms, ::testing::ValuesIn(StageCases()),
                         [](const ::testing::TestParamInfo<StageCase>& info) {
                             return std::string(info.param.Row->Name) + "_" + StageKey(info.param.Stage);
                         });

// What the barriers become where the stage gives them a meaning of its own: the patch barrier of a
// tessellation-control program, and a group-level memory barrier outside compute programs widened
// to the device (Vulkan names no workgroup there).
TEST(ShadecastStageBarriers, EachStageGetsTheBarrierItCanHold) {
    struct Case {
        ShaderStage Stage;
        uint64_t Word;
        const char* Expected;
    };
    // Constants by value: execution and memory scope, then semantics.
    const Case cases[] = {
        {ShaderStage::Compute, Bar(0), "OpControlBarrier %uint_2 %uint_2 %uint_264"},
        {ShaderStage::TessellationControl, Bar(0), "OpControlBarrier %uint_2 %uint_4 %uint_0"},
        {ShaderStage::Compute, Membar(0), "OpMemoryBarrier %uint_2 %uint_3400"},
        {ShaderStage::Fragment, Membar(0), "OpMemoryBarrier %uint_1 %uint_3400"},
        {ShaderStage::TessellationControl, Membar(0), "OpMemoryBarrier %uint_1 %uint_3400"},
        {ShaderStage::Vertex, Membar(2), "OpMemoryBarrier %uint_1 %uint_3400"},
    };
    TempFolder folder;
    SpvTest::SpirvTools tools;
    ASSERT_TRUE(tools.Ready());
    int index = 0;
    for (const Case& c : cases) {
        const std::string key = "barrier" + std::to_string(index++);
        std::vector<uint8_t> module;
        const auto build = [&c](GuestAssembler& a) {
            a.Emit(c.Word);
            a.Emit(Exit());
        };
        ASSERT_EQ(Translate(folder, key, c.Stage, build, "", module), "ok " + key + "\n");
        // spirv-dis without --raw-id names constants by type and value.
        std::string text;
        ASSERT_EQ(tools.Run("spirv-dis --no-color " + tools.Quote(folder.Path / "out" / (key + ".spv")), text), 0);
        EXPECT_NE(text.find(c.Expected), std::string::npos) << key << ": no " << c.Expected << " in\n" << text;
    }
}

// A thread barrier in a stage without a group of threads to wait for fails the job by name.
TEST(ShadecastStageBarriers, BarSyncOutsideComputeAndTessellationControlFailsTheJob) {
    TempFolder folder;
    for (ShaderStage stage : {ShaderStage::Vertex, ShaderStage::TessellationEvaluation, ShaderStage::Geometry,
                              ShaderStage::Fragment}) {
        const std::string key = std::string("bar-") + StageKey(stage);
        std::vector<uint8_t> module;
        const auto build = [](GuestAssembler& a) {
            a.Emit(Bar(0));
            a.Emit(Exit());
        };
        EXPECT_EQ(Translate(folder, key, stage, build, "", module),
                  "fail " + key +
                      " InvalidOperationException: BAR.SYNC is only valid in compute and tessellation-control "
                      "programs.\n");
        EXPECT_TRUE(module.empty()) << key;
    }
}

}  // namespace
}  // namespace TvshXlateTests
