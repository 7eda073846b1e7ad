// Guest programs whose control flow nests far past what a module allows, through the real
// shadecast program in batch and serve mode, on a main thread of a small stack and under a limit
// on its address space of half a gigabyte: every such job is refused by name within seconds,
// naming a depth past the limit that the program certainly reaches, writes nothing, and a serve
// session goes on with the next request.

#include "ChildProcess.h"
#include "TempFolder.h"
#include "tests/Kovrin.Graphics.Shader/AddressSanitized.h"
#include "tests/Kovrin.Graphics.Shader/Translation/NestingPrograms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace TvshXlateTests {
namespace {

using namespace Kovrin::Graphics::Shader::Testing;

const std::string kShadecast = FW_BIN_DIR "/shadecast";
// The stack limit, in KiB; an address-sanitizer build's frames are several times larger.
constexpr int kStackKiB = kAddressSanitized ? 1024 : 128;
// The address space a job may take; an address-sanitizer build reserves a huge shadow at start,
// so it runs without.
constexpr std::uint64_t kMemoryLimit = kAddressSanitized ? 0 : 512ull << 20;
// Only a hang meets it: before these programs were refused early, each took about a minute (one
// of them several) and gigabytes.
constexpr auto kHangBound = std::chrono::seconds(90);

struct DeepJob {
    GuestCalls::ComputeCase Program;
    int Depth;  // how deep its control flow nests
};

std::vector<DeepJob> DeepJobs() {
    return {{GuestCalls::NestedLoops(10000), 10001},
            {GuestCalls::NestedIfElse(10000), 10000},
            {GuestCalls::BranchesToOneBlock(100000), 100000}};
}

std::string JobText(const std::string& key) {
    return R"({"key": ")" + key + R"(", "code": ")" + key + R"(.bin", "stage": "cs", "local": [64, 1]})";
}

// Checks that `failure` refuses a function nested `depth` levels deep by name: the depth named is
// past the limit and no more than the program's.
void ExpectRefusal(const std::string& failure, int depth) {
    const std::string prefix = "InvalidOperationException: The control flow of fun0 is nested at least ";
    const std::string suffix = " levels deep; at most 1023 are allowed.";
    ASSERT_TRUE(failure.starts_with(prefix) && failure.ends_with(suffix) &&
                failure.size() > prefix.size() + suffix.size())
        << failure;
    const int bound = std::stoi(failure.substr(prefix.size()));
    EXPECT_GT(bound, 1024) << failure;
    EXPECT_LE(bound, depth) << failure;
}

class ShadecastDeepNesting : public ::testing::Test {
protected:
    void SetUp() override {
        jobs_ = DeepJobs();
        for (const DeepJob& job : jobs_) {
            Folder.Write(job.Program.Key + ".bin", std::string(job.Program.Code.begin(), job.Program.Code.end()));
        }
        const GuestCalls::ComputeCase small = GuestCalls::CallsThatWriteNoRegisters();
        Folder.Write(small.Key + ".bin", std::string(small.Code.begin(), small.Code.end()));
        smallKey_ = small.Key;
    }

    // shadecast with `args` under the stack and memory limits, and how long it ran.
    RunResult Run(const std::string& args, const std::string& input, std::chrono::steady_clock::duration& took) {
        const std::string command = "ulimit -s " + std::to_string(kStackKiB) + " && exec '" + kShadecast + "' " + args;
        ChildOptions options;
        options.Unset = {"ZNSH_STACK"};
        options.WorkingFolder = Folder.Path.string();
        options.MemoryLimit = kMemoryLimit;
        const auto start = std::chrono::steady_clock::now();
        RunResult result = RunProgram("/bin/sh", {"-c", command}, input, options);
        took = std::chrono::steady_clock::now() - start;
        return result;
    }

    void ExpectNothingWritten(const std::string& out) {
        for (const DeepJob& job : jobs_) {
            EXPECT_FALSE(std::filesystem::exists(Folder.Path / out / (job.Program.Key + ".spv"))) << job.Program.Key;
            EXPECT_FALSE(std::filesystem::exists(Folder.Path / out / (job.Program.Key + ".res.json")))
                << job.Program.Key;
        }
    }

    std::vector<DeepJob> jobs_;
    std::string smallKey_;
    TempFolder Folder;
};

TEST_F(ShadecastDeepNesting, BatchRefusesEachJobByName) {
    std::string list;
    for (const DeepJob& job : jobs_) list += (list.empty() ? "[" : ",\n") + JobText(job.Program.Key);
    Folder.Write("jobs.json", list + "]");

    std::chrono::steady_clock::duration took{};
    const RunResult r = Run("jobs.json out", "", took);
    EXPECT_LT(took, kHangBound);
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    EXPECT_EQ(r.Out, "翻译 0 成功，3 失败\n");
    size_t at = 0;
    for (const DeepJob& job : jobs_) {
        SCOPED_TRACE(job.Program.Key);
        const std::string head = "【红】" + job.Program.Key + "：";
        const size_t end = r.Err.find('\n', at);
        ASSERT_NE(end, std::string::npos) << r.Err;
        const std::string line = r.Err.substr(at, end - at);
        ASSERT_TRUE(line.starts_with(head)) << line;
        ExpectRefusal(line.substr(head.size()), job.Depth);
        at = end + 1;
    }
    EXPECT_EQ(at, r.Err.size()) << r.Err;
    ExpectNothingWritten("out");
}

TEST_F(ShadecastDeepNesting, ServeRefusesEachJobByNameAndGoesOn) {
    std::string input;
    for (const DeepJob& job : jobs_) {
        input += R"({"job": )" + JobText(job.Program.Key) + R"(, "out": "served"})" "\n";
        input += R"({"job": )" + JobText(smallKey_) + R"(, "out": "served"})" "\n";
    }
    std::chrono::steady_clock::duration took{};
    const RunResult r = Run("--serve", input, took);
    EXPECT_LT(took, kHangBound);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Err, "");
    size_t at = 0;
    for (const DeepJob& job : jobs_) {
        SCOPED_TRACE(job.Program.Key);
        const std::string head = "fail " + job.Program.Key + " ";
        size_t end = r.Out.find('\n', at);
        ASSERT_NE(end, std::string::npos) << r.Out;
        const std::string line = r.Out.substr(at, end - at);
        ASSERT_TRUE(line.starts_with(head)) << line;
        ExpectRefusal(line.substr(head.size()), job.Depth);
        at = end + 1;
        end = r.Out.find('\n', at);
        ASSERT_NE(end, std::string::npos) << r.Out;
        EXPECT_EQ(r.Out.substr(at, end - at), "ok " + smallKey_);
        at = end + 1;
    }
    EXPECT_EQ(at, r.Out.size()) << r.Out;
    ExpectNothingWritten("served");
    EXPECT_TRUE(std::filesystem::exists(Folder.Path / "served" / (smallKey_ + ".spv")));
}

}  // namespace
}  // namespace TvshXlateTests
