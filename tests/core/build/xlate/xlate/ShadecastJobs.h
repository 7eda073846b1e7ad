#pragma once

// Guest programs translated by the real shadecast program for the tests that run or draw its
// modules: all jobs of a test go through one batch run and one serve session, which must agree.

#include "ChildProcess.h"
#include "TempFolder.h"
#include "tests/Spv.Generator/SpirvTools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace TvshXlateTests {

inline const std::string kShadecastProgram = FW_BIN_DIR "/shadecast";

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One job: its key, its code file's bytes and the job's members besides "key" and "code" (a
// leading comma and the members, or nothing).
struct GuestJob {
    std::string Key;
    std::vector<std::uint8_t> Code;
    std::string Members;
};

struct Translated {
    std::vector<std::uint8_t> Module;
    std::string Report;
};

// Translates `jobs` in `folder`, once in batch mode (into "batch") and once in serve mode (into
// "served"). Every job must succeed, both modes must write the same files, and spirv-val must
// accept every module; failures are recorded and the job's translation is then left out.
inline std::map<std::string, Translated> TranslateJobs(const TempFolder& folder, const std::vector<GuestJob>& jobs) {
    std::string list, requests, answers;
    for (const GuestJob& job : jobs) {
        folder.Write(job.Key + ".bin", std::string(job.Code.begin(), job.Code.end()));
        const std::string text = R"({"key": ")" + job.Key + R"(", "code": ")" + job.Key + R"(.bin")" + job.Members + "}";
        list += (list.empty() ? "[" : ",\n") + text;
        requests += R"({"job": )" + text + R"(, "out": "served"})" "\n";
        answers += "ok " + job.Key + "\n";
    }
    folder.Write("jobs.json", list + "]");
    const ChildOptions options{{}, {"ZNSH_STACK"}, folder.Path.string()};
    const RunResult batch = RunProgram(kShadecastProgram, {"jobs.json", "batch"}, "", options);
    EXPECT_EQ(batch.ExitCode, 0) << batch.Err;
    EXPECT_EQ(batch.Out, "翻译 " + std::to_string(jobs.size()) + " 成功，0 失败\n") << batch.Err;
    const RunResult served = RunProgram(kShadecastProgram, {"--serve"}, requests, options);
    EXPECT_EQ(served.Out, answers) << served.Err;

    SpvTest::SpirvTools tools;
    EXPECT_TRUE(tools.Ready());
    std::map<std::string, Translated> translated;
    for (const GuestJob& job : jobs) {
        const std::string module = ReadWholeFile(folder.Path / "batch" / (job.Key + ".spv"));
        const std::string report = ReadWholeFile(folder.Path / "batch" / (job.Key + ".res.json"));
        EXPECT_EQ(ReadWholeFile(folder.Path / "served" / (job.Key + ".spv")), module) << job.Key;
        EXPECT_EQ(ReadWholeFile(folder.Path / "served" / (job.Key + ".res.json")), report) << job.Key;
        Translated t{{module.begin(), module.end()}, report};
        std::string messages;
        if (module.empty() || !tools.Validate(t.Module, messages)) {
            ADD_FAILURE() << job.Key << ": no valid module: " << messages;
            continue;
        }
        translated[job.Key] = std::move(t);
    }
    return translated;
}

}  // namespace TvshXlateTests
