// Whole translations through the real shadecast program: one small program of every stage, in batch
// and serve mode, with the modules checked by spirv-val and the reports compared with their texts.

#include "ChildProcess.h"
#include "TempFolder.h"
#include "tests/Kovrin.Graphics.Shader/Translation/SamplePrograms.h"
#include "tests/Spv.Generator/SpirvTools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace TvshXlateTests {
namespace {

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;

const std::string kShadecast = FW_BIN_DIR "/shadecast";

std::string Report(const std::string& key, const std::string& stage, const std::string& cbufs, bool fragCoord,
                   int fragOutMap) {
    std::string text = "{\n  \"key\": \"" + key + "\",\n  \"stage\": " + stage + ",\n  \"notes\": [],\n  \"cbufs\": " + cbufs +
           ",\n  \"sbufs\": [],\n  \"textures\": [],\n  \"images\": [],\n  \"uses_frag_coord\": " +
           (fragCoord ? "true" : "false") + ",\n  \"frag_out_map\": " + std::to_string(fragOutMap) +
           ",\n  \"tex_queried\": [],\n  \"img_queried\": []\n}";
    // The report's lines end in CR LF.
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

// The report text of each sample job, by key.
std::map<std::string, std::string> Reports() {
    return {
        {"vertex", Report("vertex", "\"vs\"", "[]", false, 0)},
        {"fragment", Report("fragment", "\"fs\"", "[]", false, 15)},
        {"fragment-depth",
         Report("fragment-depth", "\"fs\"", "[\n    {\n      \"binding\": 1,\n      \"slot\": 1\n    }\n  ]", false, 15)},
        {"compute", Report("compute", "\"cs\"", "[]", false, 0)},
        {"geometry-passthrough", Report("geometry-passthrough", "\"gs\"", "[]", false, 0)},
        {"geometry-strip", Report("geometry-strip", "\"gs\"", "[]", false, 0)},
    };
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ShadecastTranslation : public ::testing::Test {
protected:
    void SetUp() override {
        jobs_ = SampleJobs();
        std::string list = "[";
        for (const SampleJob& job : jobs_) {
            Folder.Write(job.Key + ".bin", std::string(job.Code.begin(), job.Code.end()));
            list += (list.size() > 1 ? ",\n" : "") + JobText(job);
        }
        Folder.Write("jobs.json", list + "]");
    }

    static std::string JobText(const SampleJob& job) { return SampleJobText(job); }

    // Runs the batch into `out` under `environment`; gives back every output file by name.
    std::map<std::string, std::string> Batch(const std::string& out, std::vector<std::string> environment = {}) {
        RunResult r = RunProgram(kShadecast, {"jobs.json", out}, "",
                                 ChildOptions{std::move(environment), {"ZNSH_STACK"}, Folder.Path.string()});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Out, "翻译 " + std::to_string(jobs_.size()) + " 成功，0 失败\n");
        EXPECT_EQ(r.Err, "");
        return Outputs(out);
    }

    std::map<std::string, std::string> Outputs(const std::string& out) const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(Folder.Path / out)) {
            files[entry.path().filename().string()] = ReadFile(entry.path());
        }
        return files;
    }

    std::vector<SampleJob> jobs_;
    TempFolder Folder;
};

TEST_F(ShadecastTranslation, EveryStageGivesAValidModuleAndItsReport) {
    std::map<std::string, std::string> files = Batch("out");
    ASSERT_EQ(files.size(), 2 * jobs_.size());
    SpvTest::SpirvTools tools;
    ASSERT_TRUE(tools.Ready());
    const std::map<std::string, std::string> reports = Reports();
    for (const SampleJob& job : jobs_) {
        EXPECT_EQ(files[job.Key + ".res.json"], reports.at(job.Key)) << job.Key;
        const std::string& spv = files[job.Key + ".spv"];
        std::string messages;
        EXPECT_TRUE(tools.Validate(std::vector<uint8_t>(spv.begin(), spv.end()), messages)) << job.Key << ": " << messages;
    }
}

TEST_F(ShadecastTranslation, ServeModeAnotherRunAndAnotherLocaleGiveTheSameBytes) {
    const std::map<std::string, std::string> first = Batch("first");
    EXPECT_EQ(Batch("second"), first);
    EXPECT_EQ(Batch("locale", {"LC_ALL=C.UTF-8", "LANG=de_DE.UTF-8", "LC_NUMERIC=de_DE.UTF-8"}), first);

    std::string input;
    std::string expected;
    for (const SampleJob& job : jobs_) {
        input += R"({"job": )" + JobText(job) + R"(, "out": "served"})" "\n";
        expected += "ok " + job.Key + "\n";
    }
    RunResult served = RunProgram(kShadecast, {"--serve"}, input, ChildOptions{{}, {"ZNSH_STACK"}, Folder.Path.string()});
    EXPECT_EQ(served.ExitCode, 0);
    EXPECT_EQ(served.Out, expected);
    EXPECT_EQ(served.Err, "");
    EXPECT_EQ(Outputs("served"), first);
}

}  // namespace
}  // namespace TvshXlateTests
