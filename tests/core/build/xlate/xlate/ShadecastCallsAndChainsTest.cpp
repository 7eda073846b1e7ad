// Guest programs with subroutine calls, long chains of dependent instructions, many branches into
// one block and control flow nested as deep as a module allows and one level deeper, through the
// real shadecast program, in batch and serve mode, on a main thread of a small stack: every job is
// translated into a module that passes spirv-val, or fails by name and writes nothing. The
// modules of the call programs and of the deepest nesting run on the CPU Vulkan driver with their
// buffers bound from the resource report, and must leave what the guest code means.

#include "ChildProcess.h"
#include "TempFolder.h"
#include "tests/Kovrin.Graphics.Shader/AddressSanitized.h"
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"
#include "tests/Kovrin.Graphics.Shader/Translation/GuestCallPrograms.h"
#include "tests/Kovrin.Graphics.Shader/Translation/NestingPrograms.h"
#include "tests/Spv.Generator/SpirvTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

namespace TvshXlateTests {
namespace {

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;

const std::string kShadecast = FW_BIN_DIR "/shadecast";
// The stack limit, in KiB, that the program runs under; an address-sanitizer build's frames are
// several times larger.
constexpr int kStackKiB = kAddressSanitized ? 1024 : 128;

struct Job {
    std::string Key;
    std::vector<uint8_t> Code;
    std::string Members;  // besides "key" and "code"
    // Whether spirv-val checks the module here. The module of a thousand branches into one block
    // is large (every nested block tests a long condition) and takes the validator minutes; the
    // execution tests validate and run the same program with fewer branches.
    bool Validate = true;
    // The error text of a job that must fail; empty for one that must translate.
    std::string Failure = {};
    // The program and its model, for a job whose module is run.
    std::optional<GuestCalls::ComputeCase> Run = {};
};

// The error text of a program whose control flow nests `depth` levels deep.
std::string NestingFailure(int depth) {
    return "InvalidOperationException: The control flow of fun0 is nested " + std::to_string(depth) +
           " levels deep; at most 1023 are allowed.";
}

std::vector<Job> Jobs() {
    std::vector<Job> jobs;
    for (const GuestCalls::ComputeCase& c : GuestCalls::ComputeCallCases()) {
        jobs.push_back({c.Key, c.Code, R"("stage": "cs", "local": [64, 1], "debug": false)", true, "", c});
        jobs.push_back({c.Key + "-debug", c.Code, R"("stage": "cs", "local": [64, 1])", true, "", c});
    }
    // Control flow nested as deep as a module allows, and one level deeper, debug off and on. The
    // validator takes minutes over a module nested 1023 levels deep; the execution tests show
    // that the modules nest as deep as the guest code.
    for (const int depth : {1023, 1024}) {
        for (const auto& [c, runs] : GuestCalls::NestingPrograms(depth)) {
            const std::string failure = depth > 1023 ? NestingFailure(depth) : "";
            std::optional<GuestCalls::ComputeCase> run;
            if (failure.empty() && runs) run = c;
            jobs.push_back({c.Key, c.Code, R"("stage": "cs", "local": [64, 1], "debug": false)", false, failure, run});
            jobs.push_back({c.Key + "-debug", c.Code, R"("stage": "cs", "local": [64, 1])", false, failure});
        }
    }
    jobs.push_back({"vertex-call", GuestCalls::VertexWithCall(), R"("stage": "vs", "attr": {"0": "float"}, "debug": false)"});
    for (uint32_t length : {50000u, 200000u}) {
        const GuestCalls::ComputeCase chain = GuestCalls::DependencyChain(length);
        jobs.push_back({chain.Key, chain.Code, R"("stage": "cs", "local": [64, 1], "debug": false)"});
    }
    const GuestCalls::ComputeCase branches = GuestCalls::BranchesIntoOneBlock(1000);
    jobs.push_back({branches.Key, branches.Code, R"("stage": "cs", "local": [64, 1], "debug": false)", false});
    const GuestCalls::ComputeCase debugChain = GuestCalls::DependencyChain(100000);
    jobs.push_back({debugChain.Key + "-debug", debugChain.Code, R"("stage": "cs", "local": [64, 1], "debug": true)"});
    return jobs;
}

std::string JobText(const Job& job) {
    return R"({"key": ")" + job.Key + R"(", "code": ")" + job.Key + R"(.bin", )" + job.Members + "}";
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ShadecastCallsAndChains : public ::testing::Test {
protected:
    void SetUp() override {
        jobs_ = Jobs();
        std::string list = "[";
        for (const Job& job : jobs_) {
            Folder.Write(job.Key + ".bin", std::string(job.Code.begin(), job.Code.end()));
            list += (list.size() > 1 ? ",\n" : "") + JobText(job);
        }
        Folder.Write("jobs.json", list + "]");
    }

    // shadecast with `args`, through a shell that first lowers the stack limit.
    RunResult RunWithSmallStack(const std::string& args, const std::string& input = "") {
        const std::string command = "ulimit -s " + std::to_string(kStackKiB) + " && exec '" + kShadecast + "' " + args;
        ChildOptions options;
        options.Unset = {"ZNSH_STACK"};
        options.WorkingFolder = Folder.Path.string();
        return RunProgram("/bin/sh", {"-c", command}, input, options);
    }

    // The jobs that must fail.
    size_t Failures() const {
        return static_cast<size_t>(std::count_if(jobs_.begin(), jobs_.end(), [](const Job& j) { return !j.Failure.empty(); }));
    }

    // Every job that must translate left a module that spirv-val accepts in `out`, and every job
    // that must fail left nothing there.
    void ExpectValidModules(const std::string& out) {
        SpvTest::SpirvTools tools;
        ASSERT_TRUE(tools.Ready());
        for (const Job& job : jobs_) {
            if (!job.Failure.empty()) {
                EXPECT_FALSE(std::filesystem::exists(Folder.Path / out / (job.Key + ".spv"))) << job.Key;
                EXPECT_FALSE(std::filesystem::exists(Folder.Path / out / (job.Key + ".res.json"))) << job.Key;
                continue;
            }
            const std::string spv = ReadFile(Folder.Path / out / (job.Key + ".spv"));
            std::string messages;
            EXPECT_FALSE(spv.empty()) << job.Key;
            if (!job.Validate) continue;
            EXPECT_TRUE(tools.Validate(std::vector<uint8_t>(spv.begin(), spv.end()), messages)) << job.Key << ": " << messages;
        }
    }

    // Runs the module of every job that has a model from `out` over the model's source words,
    // its buffers bound from the job's resource report (the source and destination addresses set
    // in constant buffer 1), and compares the destination words with the model's.
    void ExpectGuestValues(const std::string& out) {
        using namespace Kovrin::Graphics::Shader::Testing;
        if (!VulkanCompute::Shared().Available()) return;
        const std::vector<uint32_t> source = GuestCalls::SourceWords();
        for (const Job& job : jobs_) {
            if (!job.Run) continue;
            SCOPED_TRACE(job.Key);
            const std::string spv = ReadFile(Folder.Path / out / (job.Key + ".spv"));
            const std::string report = ReadFile(Folder.Path / out / (job.Key + ".res.json"));
            ComputeJob run;
            run.Module.assign(spv.begin(), spv.end());
            std::string error;
            if (!run.BindReportBuffers(report, error)) {
                ADD_FAILURE() << error << "\n" << report;
                continue;
            }
            run.Memory = {{0x2'0000'0000ull, source},
                          {0x2'0000'1000ull, std::vector<uint32_t>(job.Run->DestinationWords, GuestCalls::kUnwritten)}};
            run.SetDescriptor(GuestCalls::kDescriptorSlot, GuestCalls::kSourceDescriptorWord, run.Memory[0]);
            run.SetDescriptor(GuestCalls::kDescriptorSlot, GuestCalls::kDestinationDescriptorWord, run.Memory[1]);
            if (!VulkanCompute::Shared().Run(run, error)) {
                ADD_FAILURE() << error;
                continue;
            }
            EXPECT_EQ(run.Memory[1].Words, job.Run->Expected(source));
        }
    }

    std::vector<Job> jobs_;
    TempFolder Folder;
};

TEST_F(ShadecastCallsAndChains, BatchTranslatesEveryJobOrFailsItByName) {
    const RunResult r = RunWithSmallStack("jobs.json out");
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    EXPECT_EQ(r.Out, "翻译 " + std::to_string(jobs_.size() - Failures()) + " 成功，" + std::to_string(Failures()) +
                         " 失败\n");
    std::string failures;
    for (const Job& job : jobs_) {
        if (!job.Failure.empty()) failures += "【红】" + job.Key + "：" + job.Failure + "\n";
    }
    EXPECT_EQ(r.Err, failures);
    ExpectValidModules("out");
    ExpectGuestValues("out");
}

TEST_F(ShadecastCallsAndChains, ServeModeAnswersEveryJob) {
    std::string input;
    std::string expected;
    for (const Job& job : jobs_) {
        input += R"({"job": )" + JobText(job) + R"(, "out": "served"})" "\n";
        expected += (job.Failure.empty() ? "ok " + job.Key : "fail " + job.Key + " " + job.Failure) + "\n";
    }
    const RunResult r = RunWithSmallStack("--serve", input);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, expected);
    EXPECT_EQ(r.Err, "");
    ExpectValidModules("served");
    ExpectGuestValues("served");
}

}  // namespace
}  // namespace TvshXlateTests
