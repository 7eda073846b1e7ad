// Texture and image jobs through the real shadecast program: the resource report of each job
// (bindings in order of first use, types, formats, handles, usage flags, the slots the job was asked
// about) and the resource names in the module, compared with their texts.

#include "ChildProcess.h"
#include "TempFolder.h"
#include "tests/Kovrin.Graphics.Shader/Translation/TextureWords.h"
#include "tests/Spv.Generator/SpirvTools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace TvshXlateTests {
namespace {

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;

const std::string kShadecast = FW_BIN_DIR "/shadecast";

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The report's lines end in CR LF; the texts below are written with LF.
std::string WithoutCr(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != '\r') out += c;
    }
    return out;
}

// The report lines of one bound texture or image, up to its closing brace.
std::string Entry(int binding, int type, const std::string& format, int handle, int flags) {
    return "    {\n      \"binding\": " + std::to_string(binding) + ",\n      \"type\": " + std::to_string(type) +
           ",\n      \"format\": \"" + format + "\",\n      \"cbuf_slot\": -1,\n      \"handle\": " +
           std::to_string(handle) + ",\n      \"array\": 1,\n      \"separate\": false,\n      \"flags\": " +
           std::to_string(flags) + "\n";
}

// A JSON array of report lines at the entries' depth: `items` each closed by the caller's text
// (`close`), separated by commas.
std::string Array(const std::vector<std::string>& items, const std::string& close) {
    if (items.empty()) return "[]";
    std::string text = "[\n";
    for (size_t i = 0; i < items.size(); i++) text += items[i] + close + (i + 1 < items.size() ? ",\n" : "\n");
    return text + "  ]";
}

std::vector<std::string> Slots(const std::vector<int>& slots) {
    std::vector<std::string> items;
    for (int slot : slots) items.push_back("    " + std::to_string(slot));
    return items;
}

// The whole report of a job without buffers or notes: its textures and images (each from Entry),
// the output map and the texture and image slots it was asked about.
std::string Report(const std::string& key, const std::string& stage, const std::vector<std::string>& textures,
                   const std::vector<std::string>& images, int fragOutMap, const std::vector<int>& texQueried,
                   const std::vector<int>& imgQueried) {
    return "{\n  \"key\": \"" + key + "\",\n  \"stage\": \"" + stage +
           "\",\n  \"notes\": [],\n  \"cbufs\": [],\n  \"sbufs\": [],\n  \"textures\": " + Array(textures, "    }") +
           ",\n  \"images\": " + Array(images, "    }") + ",\n  \"uses_frag_coord\": false,\n  \"frag_out_map\": " +
           std::to_string(fragOutMap) + ",\n  \"tex_queried\": " + Array(Slots(texQueried), "") +
           ",\n  \"img_queried\": " + Array(Slots(imgQueried), "") + "\n}";
}

struct ReportJob {
    std::string Key;
    std::vector<uint8_t> Code;
    std::string Members;
    std::string Report;
    std::vector<std::string> Names;  // resource names the module declares
};

std::vector<ReportJob> Jobs() {
    const std::vector<uint8_t> fragment = Header(StageHeader(ShaderStage::Fragment, 0xF));
    return {
        {"textures",
         // Samples of handle 8 (slot 0), handle 10 (slot 1, integer texels), handle 12 (slot 2, 3D)
         // and handle 8 again.
         Program({Texs(InstEmitterId::Texs, 0, RZ, 4, 5, 1, 0, 8), Texs(InstEmitterId::Texs, 1, RZ, 6, 7, 1, 0, 10),
                  Texs(InstEmitterId::Texs, 2, RZ, 4, 5, 10, 0, 12), Texs(InstEmitterId::Texs, 3, RZ, 4, 5, 1, 0, 8),
                  Exit()},
                 fragment),
         R"("stage": "fs", "tex": {"0": "2d", "1": "2d_uint", "2": "3d"})",
         Report("textures", "fs", {Entry(1, 3, "Unknown", 8, 0), Entry(2, 3, "R32Uint", 10, 0), Entry(3, 4, "Unknown", 12, 0)},
                {}, 15, {0, 1, 2}, {}),
         {"fp_t_tcb_8", "fp_t_tcb_A", "fp_t_tcb_C"}},
        {"fetches",
         // Fetches of handle 8 (slot 0, a buffer), handle 10 (slot 1, integer texels, level 0) and
         // handle 12 (slot 2, multisampled, sample index R9), then a gather of handle 14 (slot 3).
         Program({Texs(InstEmitterId::Tlds, 0, RZ, 4, 5, 0, 0, 8), Texs(InstEmitterId::Tlds, 1, RZ, 6, 7, 2, 0, 10),
                  Tld({.Dest = 2, .SrcA = 4, .SrcB = 9, .Dim = 2, .WMask = 1, .Tid = 12}, false, true),
                  Tld4s(InstEmitterId::Tld4s, 3, RZ, 4, 5, 0, false, false, 14), Exit()},
                 fragment),
         R"("stage": "fs", "tex": {"0": "buffer", "1": "2d_uint", "2": "2dms", "3": "2d"})",
         Report("fetches", "fs", {Entry(1, 2, "Unknown", 8, 3), Entry(2, 3, "R32Uint", 10, 2), Entry(3, 515, "Unknown", 12, 2),
                 Entry(4, 3, "Unknown", 14, 0)},
                {}, 15, {0, 1, 2, 3}, {}),
         {"fp_t_tcb_8", "fp_t_tcb_A", "fp_t_tcb_C", "fp_t_tcb_E"}},
        {"images",
         // A 32-bit store to handle 8, a 32-bit load of handle 10, an atomic add of the host's format
         // on handle 12 (slot 2) and a masked load of handle 8, whose unknown format makes it a
         // resource of its own.
         Program({Surface(InstEmitterId::SustD, {.Dest = 8, .SrcA = 4, .Tid = 8}, 4),
                  Surface(InstEmitterId::SuldD, {.Dest = 0, .SrcA = 4, .Tid = 10}, 4),
                  Suatom(InstEmitterId::Suatom, {.Dest = 1, .SrcA = 4, .SrcB = 9, .Tid = 12}, 6),
                  Surface(InstEmitterId::Suld, {.Dest = 2, .SrcA = 4, .Tid = 8}, 1), Exit()}),
         R"("stage": "cs", "local": [1, 1], "img": {"2": {"type": "2d", "fmt": "R32Sint"}})",
         Report("images", "cs", {},
                {Entry(1, 3, "R32Uint", 8, 7), Entry(2, 3, "R32Uint", 10, 2), Entry(3, 3, "R32Sint", 12, 7),
                 Entry(4, 3, "Unknown", 8, 2)},
                0, {}, {2}),
         {"cp_i_tcb_8_r32ui", "cp_i_tcb_A_r32ui", "cp_i_tcb_C_r32i", "cp_i_tcb_8_"}},
    };
}

TEST(ShadecastResourceReport, TextureAndImageJobsReportTheirResources) {
    TempFolder folder;
    const std::vector<ReportJob> jobs = Jobs();
    std::string list = "[";
    for (const ReportJob& job : jobs) {
        folder.Write(job.Key + ".bin", std::string(job.Code.begin(), job.Code.end()));
        list += std::string(list.size() > 1 ? ",\n" : "") + R"({"key": ")" + job.Key + R"(", "code": ")" + job.Key + R"(.bin", )" +
                job.Members + "}";
    }
    folder.Write("jobs.json", list + "]");
    RunResult r = RunProgram(kShadecast, {"jobs.json", "out"}, "", ChildOptions{{}, {"ZNSH_STACK"}, folder.Path.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;

    SpvTest::SpirvTools tools;
    ASSERT_TRUE(tools.Ready());
    for (const ReportJob& job : jobs) {
        EXPECT_EQ(WithoutCr(ReadFile(folder.Path / "out" / (job.Key + ".res.json"))), job.Report) << job.Key;
        const std::string spv = ReadFile(folder.Path / "out" / (job.Key + ".spv"));
        const std::vector<uint8_t> module(spv.begin(), spv.end());
        std::string messages;
        EXPECT_TRUE(tools.Validate(module, messages)) << job.Key << ": " << messages;
        const std::string text = tools.Disassemble(module, messages);
        for (const std::string& name : job.Names) {
            EXPECT_NE(text.find("\"" + name + "\""), std::string::npos) << job.Key << " names no " << name;
        }
    }
}

}  // namespace
}  // namespace TvshXlateTests
