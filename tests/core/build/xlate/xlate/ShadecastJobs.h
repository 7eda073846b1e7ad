#pragma once

// Guest programs translated by the real shadecast program for the tests that run or draw its
// modules: all jobs of a test go through one batch run and one serve session, which must agree.
// The same jobs can also be translated through the GLSL back end in this process, with the
// program's own accessor and report, and compiled by glslangValidator into the modules a draw takes.

#include "ChildProcess.h"
#include "TempFolder.h"
#include "core/build/xlate/xlate/Accessor.h"
#include "core/build/xlate/xlate/JobValues.h"
#include "core/build/xlate/xlate/ResourceReport.h"
#include "core/build/xlate/xlate/RunTranslator.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/Glsl/GlslTestSupport.h"
#include "tests/Spv.Generator/SpirvTools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <exception>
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

// The stage of a job's "stage" word ("vs", "tcs", "tes", "gs", "fs"; anything else compute).
inline Kovrin::Graphics::Shader::ShaderStage StageOfWord(const std::string& word) {
    using Kovrin::Graphics::Shader::ShaderStage;
    if (word == "vs") return ShaderStage::Vertex;
    if (word == "tcs") return ShaderStage::TessellationControl;
    if (word == "tes") return ShaderStage::TessellationEvaluation;
    if (word == "gs") return ShaderStage::Geometry;
    if (word == "fs") return ShaderStage::Fragment;
    return ShaderStage::Compute;
}

// Translates the graphics `jobs` through the GLSL back end as shadecast translates them to SPIR-V
// (its accessor over the job's members, its debug flag, its resource report) and compiles each text
// with glslangValidator for Vulkan 1.1; spirv-val must accept the module. A job whose translation
// fails or whose text does not compile is left out, and why goes into `failures` by key (so that
// the test drawing it fails, not the whole suite).
inline std::map<std::string, Translated> TranslateJobsToGlsl(const std::vector<GuestJob>& jobs,
                                                             std::map<std::string, std::string>& failures) {
    using namespace Kovrin::Graphics::Shader;
    Kovrin::Graphics::Shader::Testing::Glslang glslang;
    SpvTest::SpirvTools tools;
    std::map<std::string, Translated> translated;
    for (const GuestJob& job : jobs) {
        const TvshXlate::Json members = TvshXlate::ParseJson(R"({"key": ")" + job.Key + "\"" + job.Members + "}");
        const std::optional<std::string> stage = TvshXlate::ReadString(members, "stage");
        TvshXlate::Accessor accessor(job.Code, members);
        const Translation::TranslationOptions options{
            Translation::TargetLanguage::Glsl, Translation::HostApi::Vulkan,
            TvshXlate::ReadBool(members, "debug").value_or(true) ? Translation::TranslationFlags::DebugMode
                                                                 : Translation::TranslationFlags::None};
        ShaderProgram program;
        try {
            program = TvshXlate::RunTranslator(accessor, options);
        } catch (const std::exception& e) {
            failures[job.Key] = std::string("the GLSL translation fails: ") + e.what();
            continue;
        }
        std::string messages;
        Translated t{glslang.Compile(program.Code, StageOfWord(stage.value_or("")), messages),
                     TvshXlate::ResourceReport::Build(job.Key, stage, accessor, program.Info).ToText()};
        if (t.Module.empty()) {
            failures[job.Key] = "glslangValidator refuses the GLSL text: " + messages + "\n" + program.Code;
            continue;
        }
        if (!tools.Validate(t.Module, messages)) {
            failures[job.Key] = "no valid module from the GLSL text: " + messages + "\n" + program.Code;
            continue;
        }
        translated[job.Key] = std::move(t);
    }
    return translated;
}

}  // namespace TvshXlateTests
