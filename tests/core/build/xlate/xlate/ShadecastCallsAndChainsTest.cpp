// Guest programs with subroutine calls, long chains of dependent instructions and many branches
// into one block through the real shadecast program, in batch and serve mode, on a main thread of
// a small stack: every job is translated, and every module passes spirv-val.

#include "ChildProcess.h"
#include "TempFolder.h"
#include "tests/Kovrin.Graphics.Shader/AddressSanitized.h"
#include "tests/Kovrin.Graphics.Shader/Translation/GuestCallPrograms.h"
#include "tests/Spv.Generator/SpirvTools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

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
};

std::vector<Job> Jobs() {
    std::vector<Job> jobs;
    for (const GuestCalls::ComputeCase& c : GuestCalls::ComputeCallCases()) {
        jobs.push_back({c.Key, c.Code, R"("stage": "cs", "local": [64, 1], "debug": false)"});
        jobs.push_back({c.Key + "-debug", c.Code, R"("stage": "cs", "local": [64, 1])"});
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

    // Every job left a module that spirv-val accepts in `out`.
    void ExpectValidModules(const std::string& out) {
        SpvTest::SpirvTools tools;
        ASSERT_TRUE(tools.Ready());
        for (const Job& job : jobs_) {
            const std::string spv = ReadFile(Folder.Path / out / (job.Key + ".spv"));
            std::string messages;
            EXPECT_FALSE(spv.empty()) << job.Key;
            if (!job.Validate) continue;
            EXPECT_TRUE(tools.Validate(std::vector<uint8_t>(spv.begin(), spv.end()), messages)) << job.Key << ": " << messages;
        }
    }

    std::vector<Job> jobs_;
    TempFolder Folder;
};

TEST_F(ShadecastCallsAndChains, BatchTranslatesEveryJob) {
    const RunResult r = RunWithSmallStack("jobs.json out");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "翻译 " + std::to_string(jobs_.size()) + " 成功，0 失败\n");
    EXPECT_EQ(r.Err, "");
    ExpectValidModules("out");
}

TEST_F(ShadecastCallsAndChains, ServeModeAnswersEveryJob) {
    std::string input;
    std::string expected;
    for (const Job& job : jobs_) {
        input += R"({"job": )" + JobText(job) + R"(, "out": "served"})" "\n";
        expected += "ok " + job.Key + "\n";
    }
    const RunResult r = RunWithSmallStack("--serve", input);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, expected);
    EXPECT_EQ(r.Err, "");
    ExpectValidModules("served");
}

}  // namespace
}  // namespace TvshXlateTests
