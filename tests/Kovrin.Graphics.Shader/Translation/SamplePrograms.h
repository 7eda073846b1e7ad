#pragma once

// Small guest programs of every stage as shadecast jobs: the set that the program's tests check
// and the translation benchmark times.

#include "tests/Kovrin.Graphics.Shader/Translation/GuestWords.h"

#include <string>
#include <vector>

namespace Kovrin::Graphics::Shader::Testing {

struct SampleJob {
    std::string Key;
    std::vector<uint8_t> Code;
    std::string Members;  // the job's members besides "key" and "code"
};

// Vertex (attributes to position and point size), fragment (interpolation, constants into R0-R3;
// with depth and a constant buffer read), compute (thread ids), geometry (passthrough, and a
// strip of emitted vertices). The compute job is at index 3.
inline std::vector<SampleJob> SampleJobs() {
    HeaderFields depth = StageHeader(ShaderStage::Fragment, 0xF);
    depth.OmapDepth = true;
    HeaderFields passthrough = StageHeader(ShaderStage::Geometry);
    passthrough.Passthrough = true;
    HeaderFields strip = StageHeader(ShaderStage::Geometry);
    strip.OutputTopology = 7;
    strip.MaxOutputVertices = 4;
    HeaderFields perspective = StageHeader(ShaderStage::Fragment, 0xF);
    perspective.Imap0 = 0xAA;
    return {
        {"vertex", Program({Ald(0, 0x80, 4), Ast(0, 0x70, 4), Ast(0, 0x6C), Exit()}, Header(StageHeader(ShaderStage::Vertex))),
         R"("stage": "vs", "attr": {"0": "float"})"},
        {"fragment",
         Program({Ipa(4, 0x80), Mov32i(0, 0x3F800000), Mov32i(1, 0), Mov32i(2, 0x3F000000), Mov32i(3, 0x3F800000), Exit()},
                 Header(perspective)),
         R"("stage": "fs")"},
        {"fragment-depth",
         Program({MovC(0, 1, 0), MovC(1, 1, 1), Mov32i(2, 0), Mov32i(3, 0x3F800000), Mov32i(5, 0x3F000000), Exit()},
                 Header(depth)),
         R"("stage": "fs", "c1": "00000000")"},
        {"compute", Program({S2r(0, 33), S2r(1, 34), S2r(2, 37), S2r(3, 32), Exit()}), R"("stage": "cs", "local": [8, 4])"},
        {"geometry-passthrough", Program({Exit()}, Header(passthrough)), R"("stage": "gs", "topology": "points")"},
        {"geometry-strip",
         Program({Mov32i(3, 0x3F800000), Ast(0, 0x70, 4), Out(1), Ast(0, 0x70, 4), Out(3), Exit()}, Header(strip)),
         R"("stage": "gs")"},
    };
}

// The job object of `job`; a `round` of 0 or more gives the key a suffix of its own.
inline std::string SampleJobText(const SampleJob& job, int round = -1) {
    const std::string key = round < 0 ? job.Key : job.Key + "_" + std::to_string(round);
    return R"({"key": ")" + key + R"(", "code": ")" + job.Key + R"(.bin", )" + job.Members + "}";
}

}  // namespace Kovrin::Graphics::Shader::Testing
