// Whole translations through the real shadecast program: one small program of every stage, in batch
// and serve mode, with the modules checked by spirv-val and the reports compared with their texts.

#include "ChildProcess.h"
#include "TempFolder.h"
#include "tests/Kovrin.Graphics.Shader/Translation/GuestWords.h"
#include "tests/Spv.Generator/SpirvTools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace TvshXlateTests {
namespace {

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;

// Six small programs are built in memory, each paired with the exact report it should give. The
// fixture writes their code and a batch list into a fresh folder before each test, and Batch runs
// that list and returns the output files as a map from name to content. One test checks these
// files against the expected reports and the validator. The other compares whole maps, so that
// repeated runs, changed locale settings and serve mode must agree byte for byte.
const std::string kShadecast = FW_BIN_DIR "/shadecast";

// Fields not set here keep the defaults of HeaderFields. The output map comes back in the report:
// 0xF here is the 15 expected as frag_out_map.
HeaderFields Stage(ShaderStage stage, uint32_t omap = 0) {
    HeaderFields h;
    h.Stage = stage;
    h.OmapTargets = omap;
    return h;
}

// The register goes in at bit 0, the offset at bit 20 and the slot at bit 34, so MovC(1, 1, 1)
// sets the lowest bit of all three fields.
uint64_t MovC(int dest, int slot, int offset) {
    return Word(InstEmitterId::MovC, At(0, dest) | At(20, offset) | At(34, slot));
}

struct JobCase {
    std::string Key;
    std::vector<uint8_t> Code;
    // Raw JSON pasted after a comma, so it may not be empty or start with a comma of its own.
    std::string Extra;  // further job members
    std::string Report;
};

// Stage and cbufs are inserted as raw JSON, so a stage must bring its own quotes, as in "\"vs\"".
// The other lists are fixed as empty, which limits this helper to programs that use no storage
// buffers, textures or images and cause no notes.
std::string Report(const std::string& key, const std::string& stage, const std::string& cbufs, bool fragCoord,
                   int fragOutMap) {
    std::string text = "{\n  \"key\": \"" + key + "\",\n  \"stage\": " + stage + ",\n  \"notes\": [],\n  \"cbufs\": " + cbufs +
           ",\n  \"sbufs\": [],\n  \"textures\": [],\n  \"images\": [],\n  \"uses_frag_coord\": " +
           (fragCoord ? "true" : "false") + ",\n  \"frag_out_map\": " + std::to_string(fragOutMap) +
           ",\n  \"tex_queried\": [],\n  \"img_queried\": []\n}";
    // The report's lines end in CR LF.
    std::string crlf;
    // This runs over the finished text, so line ends inside cbufs are converted too and callers
    // pass plain LF. Nothing follows the closing brace.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

std::vector<JobCase> Jobs() {
    HeaderFields depth = Stage(ShaderStage::Fragment, 0xF);
    // The depth output does not show in frag_out_map: the report of this job still expects 15, the
    // same as for the plain fragment job.
    depth.OmapDepth = true;
    HeaderFields passthrough = Stage(ShaderStage::Geometry);
    passthrough.Passthrough = true;
    HeaderFields strip = Stage(ShaderStage::Geometry);
    strip.OutputTopology = 7;
    strip.MaxOutputVertices = 4;
    HeaderFields perspective = Stage(ShaderStage::Fragment, 0xF);
    perspective.Imap0 = 0xAA;
    // The order counts, because serve mode must answer in it. Compute is the one program built
    // without a header.
    return {
        {"vertex", Program({Ald(0, 0x80, 4), Ast(0, 0x70, 4), Ast(0, 0x6C), Exit()}, Header(Stage(ShaderStage::Vertex))),
         R"("stage": "vs", "attr": {"0": "float"})", Report("vertex", "\"vs\"", "[]", false, 0)},
        {"fragment",
         Program({Ipa(4, 0x80), Mov32i(0, 0x3F800000), Mov32i(1, 0), Mov32i(2, 0x3F000000), Mov32i(3, 0x3F800000), Exit()},
                 Header(perspective)),
         R"("stage": "fs")", Report("fragment", "\"fs\"", "[]", false, 15)},
        {"fragment-depth",
         Program({MovC(0, 1, 0), MovC(1, 1, 1), Mov32i(2, 0), Mov32i(3, 0x3F800000), Mov32i(5, 0x3F000000), Exit()},
                 Header(depth)),
         R"("stage": "fs", "c1": "00000000")",
         Report("fragment-depth", "\"fs\"", "[\n    {\n      \"binding\": 1,\n      \"slot\": 1\n    }\n  ]", false, 15)},
        {"compute", Program({S2r(0, 33), S2r(1, 34), S2r(2, 37), S2r(3, 32), Exit()}), R"("stage": "cs", "local": [8, 4])",
         Report("compute", "\"cs\"", "[]", false, 0)},
        {"geometry-passthrough", Program({Exit()}, Header(passthrough)), R"("stage": "gs", "topology": "points")",
         Report("geometry-passthrough", "\"gs\"", "[]", false, 0)},
        {"geometry-strip",
         Program({Mov32i(3, 0x3F800000), Ast(0, 0x70, 4), Out(1), Ast(0, 0x70, 4), Out(3), Exit()}, Header(strip)),
         R"("stage": "gs")", Report("geometry-strip", "\"gs\"", "[]", false, 0)},
    };
}

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps the CR LF of reports and the bytes of modules as they were written.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ShadecastTranslation : public ::testing::Test {
protected:
    void SetUp() override {
        jobs_ = Jobs();
        std::string list = "[";
        for (const JobCase& job : jobs_) {
            Folder.Write(job.Key + ".bin", std::string(job.Code.begin(), job.Code.end()));
            // The list starts as "[", so a size above 1 means that a job is already in it and a
            // comma is due.
            list += (list.size() > 1 ? ",\n" : "") + JobText(job);
        }
        Folder.Write("jobs.json", list + "]");
    }

    // Both the batch list and the serve requests use this text, so a difference between their
    // outputs cannot come from the job descriptions.
    static std::string JobText(const JobCase& job) {
        return R"({"key": ")" + job.Key + R"(", "code": ")" + job.Key + R"(.bin", )" + job.Extra + "}";
    }

    // Runs the batch into `out` under `environment`; gives back every output file by name.
    std::map<std::string, std::string> Batch(const std::string& out, std::vector<std::string> environment = {}) {
        // The name `out` is relative to the child's working folder, which is why Outputs looks for
        // it below Folder.Path.
        RunResult r = RunProgram(kShadecast, {"jobs.json", out}, "",
                                 ChildOptions{std::move(environment), {"ZNSH_STACK"}, Folder.Path.string()});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Out, "翻译 " + std::to_string(jobs_.size()) + " 成功，0 失败\n");
        EXPECT_EQ(r.Err, "");
        return Outputs(out);
    }

    std::map<std::string, std::string> Outputs(const std::string& out) const {
        std::map<std::string, std::string> files;
        // Only the top level is listed, and the map sorts by name, so the order in which the file
        // system returns entries cannot affect a comparison.
        for (const auto& entry : std::filesystem::directory_iterator(Folder.Path / out)) {
            files[entry.path().filename().string()] = ReadFile(entry.path());
        }
        return files;
    }

    std::vector<JobCase> jobs_;
    TempFolder Folder;
};

TEST_F(ShadecastTranslation, EveryStageGivesAValidModuleAndItsReport) {
    std::map<std::string, std::string> files = Batch("out");
    // Each job leaves a module and a report, so six jobs make 12 files. A stray extra file fails
    // here too.
    ASSERT_EQ(files.size(), 2 * jobs_.size());
    SpvTest::SpirvTools tools;
    ASSERT_TRUE(tools.Ready());
    for (const JobCase& job : jobs_) {
        // A missing name makes operator[] add an empty string, which then fails the comparison
        // instead of crashing.
        EXPECT_EQ(files[job.Key + ".res.json"], job.Report) << job.Key;
        const std::string& spv = files[job.Key + ".spv"];
        std::string messages;
        EXPECT_TRUE(tools.Validate(std::vector<uint8_t>(spv.begin(), spv.end()), messages)) << job.Key << ": " << messages;
    }
}

TEST_F(ShadecastTranslation, ServeModeAnotherRunAndAnotherLocaleGiveTheSameBytes) {
    // Every run gets its own output folder, so no run can pass by finding the files of an earlier
    // one. The maps hold bare file names, which keeps them comparable across folders.
    const std::map<std::string, std::string> first = Batch("first");
    EXPECT_EQ(Batch("second"), first);
    // German number formatting uses a decimal comma, so text that followed such a locale would
    // differ from the first run.
    EXPECT_EQ(Batch("locale", {"LC_ALL=C.UTF-8", "LANG=de_DE.UTF-8", "LC_NUMERIC=de_DE.UTF-8"}), first);

    std::string input;
    std::string expected;
    for (const JobCase& job : jobs_) {
        input += R"({"job": )" + JobText(job) + R"(, "out": "served"})" "\n";
        // Answers are compared as one string, which fixes their order and rules out any extra
        // output.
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
