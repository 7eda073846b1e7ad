#pragma once

// Guest programs that only some stages, program headers or code layouts allow, as shadecast jobs:
// each either translates into a module the host accepts or fails with the error given here. The
// program's tests run them through shadecast, the library's tests through both back ends.

#include "tests/Kovrin.Graphics.Shader/Translation/GuestWords.h"
#include "tests/Kovrin.Graphics.Shader/Translation/TextureWords.h"

#include <string>
#include <vector>

namespace Kovrin::Graphics::Shader::Testing {

struct StageRuleJob {
    std::string Key;
    ShaderStage Stage;
    std::vector<uint8_t> Code;
    std::string Members;  // the job's members besides "key" and "code"
    std::string Failure;  // the job's error text; empty when it translates
};

namespace StageRules {

constexpr uint32_t One = 0x3F800000;

// Attribute store and load whose address is register `srcA` (immediate offset 0).
inline uint64_t AstAt(int first, int srcA, int words = 1) {
    return Word(InstEmitterId::Ast, At(0, first) | At(8, srcA) | At(39, RZ) | At(47, words - 1));
}
inline uint64_t AldAt(int dest, int srcA, bool output, int words = 1, uint32_t vertex = RZ) {
    return Word(InstEmitterId::Ald,
                At(0, dest) | At(8, srcA) | At(32, output ? 1 : 0) | At(39, vertex) | At(47, words - 1));
}
// A branch-like op of `form` whose target lies `displacement` bytes from the word after it.
inline uint64_t Relative(InstEmitterId form, int32_t displacement, uint64_t fields = 0, uint64_t guard = Always) {
    return Word(form, fields | At(20, static_cast<uint32_t>(displacement) & 0xFFFFFF), guard);
}

inline const char* StageName(ShaderStage stage) {
    switch (stage) {
        case ShaderStage::Vertex: return "vs";
        case ShaderStage::TessellationControl: return "tcs";
        case ShaderStage::TessellationEvaluation: return "tes";
        case ShaderStage::Geometry: return "gs";
        case ShaderStage::Fragment: return "fs";
        default: return "cs";
    }
}

// A job of `stage` running `ops`: a compute program without header, a graphics program whose header
// gives `threads` invocations per input primitive (the output vertices of a control program).
inline StageRuleJob Job(std::string key, ShaderStage stage, const std::vector<uint64_t>& ops, std::string failure = "",
                        int threads = -1) {
    std::string members = std::string(R"("stage": ")") + StageName(stage) + "\"";
    if (stage == ShaderStage::Compute) {
        return {std::move(key), stage, Program(ops), members + R"(, "local": [1, 1])", std::move(failure)};
    }
    HeaderFields h = StageHeader(stage, stage == ShaderStage::Fragment ? 0xF : 0);
    h.ThreadsPerInputPrimitive = threads >= 0 ? threads : stage == ShaderStage::TessellationControl ? 4 : 1;
    return {std::move(key), stage, Program(ops, Header(h)), members, std::move(failure)};
}

constexpr ShaderStage kPreFragmentStages[] = {ShaderStage::Vertex, ShaderStage::TessellationControl,
                                              ShaderStage::TessellationEvaluation, ShaderStage::Geometry};
constexpr ShaderStage kEveryStage[] = {ShaderStage::Compute, ShaderStage::Vertex, ShaderStage::TessellationControl,
                                       ShaderStage::TessellationEvaluation, ShaderStage::Geometry, ShaderStage::Fragment};

}  // namespace StageRules

// A control program writes its invocation's user outputs and reads them back.
inline std::vector<StageRuleJob> TessellationControlOutputJobs() {
    using namespace StageRules;
    const ShaderStage tcs = ShaderStage::TessellationControl;
    return {
        Job("tcs-store", tcs, {Mov32i(0, One), Ast(0, 0x80, 4), Exit()}),
        Job("tcs-store-two", tcs, {Mov32i(0, One), Ast(0, 0x90, 2), Ast(0, 0xA8, 2), Exit()}, "", 3),
        Job("tcs-read-back", tcs, {Ald(0, 0x80, 4, RZ, true), Ast(0, 0x90, 4), Exit()}),
        Job("tcs-read-back-word", tcs, {Mov32i(0, One), Ast(0, 0x84), Ald(1, 0x84, 1, RZ, true), Ast(1, 0x88), Exit()},
            "", 2),
    };
}

// User outputs addressed by a register (so every output is indexed at run time) in each stage that
// has them, and inputs so addressed; R1 holds the address.
inline std::vector<StageRuleJob> RegisterIndexedOutputJobs() {
    using namespace StageRules;
    std::vector<StageRuleJob> jobs;
    for (ShaderStage stage : kPreFragmentStages) {
        const std::string name = StageName(stage);
        // User attribute 1, component 2.
        jobs.push_back(Job(name + "-indexed-store", stage, {Mov32i(1, 0x98), Mov32i(0, One), AstAt(0, 1), Exit()}));
        jobs.push_back(Job(name + "-indexed-store-four", stage,
                           {Mov32i(1, 0x90), Mov32i(0, One), AstAt(0, 1, 4), Ast(0, 0xA0, 4), Exit()}));
        // Read back through the register what was stored through it.
        jobs.push_back(Job(name + "-indexed-read-back", stage,
                           {Mov32i(1, 0x90), Mov32i(0, One), AstAt(0, 1), AldAt(2, 1, true), Ast(2, 0x80), Exit()}));
    }
    // Compute programs have no attributes, fragment programs no outputs that an address reaches.
    const std::string store = "InvalidOperationException: AST at 0x18: only vertex, tessellation and geometry programs store outputs through a register.";
    const std::string readBack = "InvalidOperationException: ALD at 0x18: only vertex, tessellation and geometry programs read outputs back through a register.";
    for (ShaderStage stage : {ShaderStage::Compute, ShaderStage::Fragment}) {
        const std::string name = StageName(stage);
        jobs.push_back(Job(name + "-indexed-store", stage, {Mov32i(1, 0x98), Mov32i(0, One), AstAt(0, 1), Exit()}, store));
        jobs.push_back(Job(name + "-indexed-read-back", stage, {Mov32i(1, 0x90), Mov32i(0, One), AldAt(2, 1, true), Exit()},
                           readBack));
    }
    jobs.push_back(Job("cs-indexed-load", ShaderStage::Compute, {Mov32i(1, 0x98), Mov32i(3, 0), AldAt(0, 1, false), Exit()},
                       "InvalidOperationException: ALD at 0x18: a compute program has no attributes to read."));
    jobs.push_back(Job("fs-indexed-load", ShaderStage::Fragment, {Mov32i(1, 0x98), Mov32i(3, 0), AldAt(0, 1, false), Exit()}));
    // Inputs addressed by a register, of vertex R3 where inputs are read per vertex.
    for (ShaderStage stage : kPreFragmentStages) {
        jobs.push_back(Job(std::string(StageName(stage)) + "-indexed-load", stage,
                           {Mov32i(1, 0x98), Mov32i(3, 0), AldAt(0, 1, false, 4, 3), Ast(0, 0x80, 4), Exit()}));
    }
    return jobs;
}

// Compact texture instructions whose first destination is RZ and whose second is a register, and
// ones that write no component.
inline std::vector<StageRuleJob> CompactTextureJobs() {
    using namespace StageRules;
    const std::pair<const char*, uint64_t> ops[] = {
        {"texs", Texs(InstEmitterId::Texs, RZ, 0, 4, 5, 1, 0, 8)},
        {"texs-yzw", Texs(InstEmitterId::Texs, RZ, 2, 4, 5, 1, 3, 8)},
        {"texs-f16", Texs(InstEmitterId::TexsF16, RZ, 0, 4, 5, 1, 4, 8)},
        {"tlds", Texs(InstEmitterId::Tlds, RZ, 0, 4, 5, 2, 0, 8)},
        {"tld4s", Tld4s(InstEmitterId::Tld4s, RZ, 0, 4, 5, 1, false, false, 8)},
        {"tld4s-f16", Tld4s(InstEmitterId::Tld4sF16, RZ, 2, 4, 5, 0, false, false, 8)},
        // Write masks 5 to 7 with a second destination select no component at all.
        {"texs-no-component", Texs(InstEmitterId::Texs, 0, 2, 4, 5, 1, 5, 8)},
        {"texs-f16-no-component", Texs(InstEmitterId::TexsF16, RZ, 2, 4, 5, 0, 7, 8)},
    };
    std::vector<StageRuleJob> jobs;
    for (const auto& [key, op] : ops) {
        // The written registers are output colours, so that no pass drops the sample.
        StageRuleJob job = Job(key, ShaderStage::Fragment, {op, Exit()});
        job.Members += R"(, "tex": {"0": "2d"})";
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// One texture (or image) handle read by two instructions of a fragment program: the first writes
// output colour components x and y, the second z and w, so that no pass drops either. Reads of one
// handle as two kinds of texture fail the job; a 1D read (read as 2D) and a size query agree with
// a 2D or 3D read.
inline std::vector<StageRuleJob> SharedTextureJobs() {
    using namespace StageRules;
    const ShaderStage fs = ShaderStage::Fragment;
    auto tex = [](int dest, int dim) { return TexFields{.Dest = dest, .SrcA = 4, .SrcB = 6, .Dim = dim, .WMask = 3}; };
    auto tlds = [](int dest, int target) { return Texs(InstEmitterId::Tlds, dest, RZ, 4, 6, target, 4); };
    auto suld = [](int dest, int dim) { return Surface(InstEmitterId::Suld, {.Dest = dest, .SrcA = 4, .Dim = dim}, 3); };
    auto both = [](const std::string& first, const std::string& second, const char* what = "Texture") {
        return "InvalidOperationException: " + std::string(what) + " with handle 0x1 is accessed as " + first +
               " and as " + second + ".";
    };
    return {
        // TLDS target 7 fetches from a 3D texture, target 2 from a 2D one.
        Job("tlds-3d-then-2d", fs, {tlds(0, 7), tlds(2, 2), Exit()}, both("Texture3D", "Texture2D")),
        Job("tlds-2d-then-3d", fs, {tlds(0, 2), tlds(2, 7), Exit()}, both("Texture2D", "Texture3D")),
        Job("tex-2d-then-3d", fs, {Tex(tex(0, 2)), Tex(tex(2, 4)), Exit()}, both("Texture2D", "Texture3D")),
        Job("tex-3d-then-2d", fs, {Tex(tex(0, 4)), Tex(tex(2, 2)), Exit()}, both("Texture3D", "Texture2D")),
        Job("tex-2d-then-array", fs, {Tex(tex(0, 2)), Tex(tex(2, 3)), Exit()}, both("Texture2D", "Texture2D, Array")),
        Job("tex-2d-then-cube", fs, {Tex(tex(0, 2)), Tex(tex(2, 6)), Exit()}, both("Texture2D", "TextureCube")),
        Job("tld-2d-then-ms", fs, {Tld(tex(0, 2), true), Tld(tex(2, 2), false, true), Exit()},
            both("Texture2D", "Texture2D, Multisample")),
        // A level-of-detail query reads coordinates as well.
        Job("tex-2d-then-tmml-3d", fs, {Tex(tex(0, 2)), Tmml(tex(2, 4)), Exit()}, both("Texture2D", "Texture3D")),
        Job("tmml-3d-then-tex-2d", fs, {Tmml(tex(0, 4)), Tex(tex(2, 2)), Exit()}, both("Texture3D", "Texture2D")),
        Job("suld-2d-then-3d", fs, {suld(0, 3), suld(2, 5), Exit()}, both("Texture2D", "Texture3D", "Image")),
        Job("tex-1d-then-2d", fs, {Tex(tex(0, 0)), Tex(tex(2, 2)), Exit()}),
        // The host answers Texture2D for the size query's texture.
        Job("tex-3d-then-txq", fs, {Tex(tex(0, 4)), Txq(tex(2, 2), 1), Exit()}),
        Job("txq-then-tex-3d", fs, {Txq(tex(0, 2), 1), Tex(tex(2, 4)), Exit()}),
    };
}

inline std::vector<StageRuleJob> TessellationHeaderJobs() {
    using namespace StageRules;
    const std::string none =
        "ArgumentOutOfRangeException: The program header of a tessellation control program gives it no output vertices.";
    const ShaderStage tcs = ShaderStage::TessellationControl;
    return {
        Job("tcs-no-vertices", tcs, {Exit()}, none, 0),
        Job("tcs-no-vertices-writes", tcs, {Mov32i(0, One), Ast(0, 0x80), Exit()}, none, 0),
        Job("tcs-one-vertex", tcs, {Mov32i(0, One), Ast(0, 0x80), Exit()}, "", 1),
    };
}

// OUT (emit, cut, guarded emit) and KIL (plain and guarded) in every stage; each op is the first of
// its program, at 0x8. An OUT that neither emits nor cuts does nothing anywhere.
inline std::vector<StageRuleJob> StageBoundJobs() {
    using namespace StageRules;
    const std::string out = "InvalidOperationException: OUT at 0x8: only a geometry program can emit vertices or end primitives.";
    const std::string kil = "InvalidOperationException: KIL at 0x8: only a fragment program can discard.";
    std::vector<StageRuleJob> jobs;
    for (ShaderStage stage : kEveryStage) {
        const std::string name = StageName(stage);
        const std::string outFailure = stage == ShaderStage::Geometry ? "" : out;
        const std::string kilFailure = stage == ShaderStage::Fragment ? "" : kil;
        jobs.push_back(Job(name + "-emit", stage, {Out(1), Exit()}, outFailure));
        jobs.push_back(Job(name + "-cut", stage, {Out(2), Exit()}, outFailure));
        jobs.push_back(Job(name + "-emit-guarded", stage, {Word(InstEmitterId::OutI, At(39, 3), Guard(1)), Exit()}, outFailure));
        jobs.push_back(Job(name + "-out-nothing", stage, {Out(0), Exit()}));
        jobs.push_back(Job(name + "-kil", stage, {Kil(), Exit()}, kilFailure));
        jobs.push_back(Job(name + "-kil-guarded", stage, {Kil(Guard(2)), Exit()}, kilFailure));
        // Thread and block ids (packed, x, z, block y) are a compute program's; the invocation id
        // is a control or geometry program's. The lane id is every stage's.
        const std::string ids = "InvalidOperationException: S2R at 0x8: only a compute program has thread and block ids.";
        for (int reg : {32, 33, 35, 38}) {
            jobs.push_back(Job(name + "-s2r-" + std::to_string(reg), stage, {S2r(0, reg), Exit()},
                               stage == ShaderStage::Compute ? "" : ids));
        }
        const bool invocation = stage == ShaderStage::TessellationControl || stage == ShaderStage::Geometry;
        jobs.push_back(Job(name + "-s2r-invocation", stage, {S2r(0, 17), Exit()},
                           invocation ? "" : "InvalidOperationException: S2R at 0x8: only tessellation-control and geometry programs have an invocation id."));
        jobs.push_back(Job(name + "-s2r-lane", stage, {S2r(0, 0), Exit()}));
    }
    return jobs;
}

// Attribute words that a stage reads or writes in its own way, or not at all: interpolation where
// inputs are read per vertex fails; a word the host lacks in a stage reads 0 and is not stored.
inline std::vector<StageRuleJob> StageAttributeJobs() {
    using namespace StageRules;
    const std::string perVertex = "InvalidOperationException: IPA at 0x8: tessellation and geometry programs read this input per vertex.";
    std::vector<StageRuleJob> jobs;
    for (ShaderStage stage : {ShaderStage::TessellationControl, ShaderStage::TessellationEvaluation, ShaderStage::Geometry}) {
        const std::string name = StageName(stage);
        jobs.push_back(Job(name + "-ipa-user", stage, {Ipa(0, 0x80), Ast(0, 0x80), Exit()}, perVertex));
        jobs.push_back(Job(name + "-ipa-position", stage, {Ipa(0, 0x70), Ast(0, 0x80), Exit()}, perVertex));
        jobs.push_back(Job(name + "-ipa-indexed", stage,
                           {Mov32i(1, 0x80), Word(InstEmitterId::Ipa, At(0, 0) | At(8, 1) | At(20, RZ) | At(38, 1)),
                            Ast(0, 0x80), Exit()},
                           // The IPA is the second op here.
                           "InvalidOperationException: IPA at 0x10: tessellation and geometry programs read this input per vertex."));
    }
    // A compute program has no attributes; a vertex program reads an input as it is, with nothing
    // to interpolate, also through a register.
    jobs.push_back(Job("cs-ipa-user", ShaderStage::Compute, {Ipa(0, 0x80), Exit()},
                       "InvalidOperationException: IPA at 0x8: a compute program has no attributes to read."));
    jobs.push_back(Job("vs-ipa-indexed", ShaderStage::Vertex,
                       {Mov32i(1, 0x80), Word(InstEmitterId::Ipa, At(0, 0) | At(8, 1) | At(20, RZ) | At(38, 1)),
                        Ast(0, 0x80), Exit()}));
    // Words that no vertex indexes still interpolate (read as they are).
    jobs.push_back(Job("gs-ipa-primitive-id", ShaderStage::Geometry, {Ipa(0, 0x60), Ast(0, 0x80), Exit()}));
    jobs.push_back(Job("tes-ipa-coordinate", ShaderStage::TessellationEvaluation, {Ipa(0, 0x2F0), Ast(0, 0x80), Exit()}));
    jobs.push_back(Job("vs-ipa-user", ShaderStage::Vertex, {Ipa(0, 0x80), Ast(0, 0x80), Exit()}));
    // A vertex program's instance and vertex ids, through IPA as through ALD.
    jobs.push_back(Job("vs-ipa-instance-id", ShaderStage::Vertex, {Ipa(0, 0x2F8), Ast(0, 0x80), Exit()}));
    jobs.push_back(Job("vs-ipa-vertex-id", ShaderStage::Vertex, {Ipa(0, 0x2FC), Ast(0, 0x80), Exit()}));
    // Four words from the fog coordinate: the last two are the tessellation coordinate, which no
    // vertex indexes.
    jobs.push_back(Job("tes-ald-fog-to-coordinate", ShaderStage::TessellationEvaluation,
                       {Ald(0, 0x2E8, 4, 0), Ast(0, 0x80, 4), Exit()}));
    // No layer or viewport index in a control program, no viewport mask input in a fragment program.
    for (int offset : {0x64, 0x68}) {
        jobs.push_back(Job("tcs-store-" + std::to_string(offset), ShaderStage::TessellationControl,
                           {Mov32i(0, 1), Ast(0, offset), Exit()}));
        jobs.push_back(Job("tcs-read-back-" + std::to_string(offset), ShaderStage::TessellationControl,
                           {Ald(0, offset, 1, RZ, true), Ast(0, 0x80), Exit()}));
    }
    jobs.push_back(Job("fs-ald-viewport-mask", ShaderStage::Fragment, {Ald(0, 0x3A0), Exit()}));
    jobs.push_back(Job("fs-ipa-viewport-mask", ShaderStage::Fragment, {Ipa(0, 0x3A0), Exit()}));
    return jobs;
}

// Branch, push and call targets outside the code. Each op sits at 0x8, so its target is 0x10 plus
// its displacement; the code is a control word and two ops, 24 bytes.
inline std::vector<StageRuleJob> OutsideTargetJobs() {
    using namespace StageRules;
    auto outside = [](const std::string& address) {
        return "ArgumentOutOfRangeException: The code address " + address + " lies outside the shader's 24 bytes of code.";
    };
    const ShaderStage cs = ShaderStage::Compute;
    const std::string minus8 = outside("0xFFFFFFFFFFFFFFF8");
    return {
        Job("bra-before", cs, {Relative(InstEmitterId::Bra, -24, CcAlways), Exit()}, minus8),
        Job("bra-before-guarded", cs, {Relative(InstEmitterId::Bra, -24, CcAlways, Guard(0)), Exit()}, minus8),
        Job("bra-far-before", cs, {Relative(InstEmitterId::Bra, -32, CcAlways), Exit()}, outside("0xFFFFFFFFFFFFFFF0")),
        Job("ssy-before", cs, {Relative(InstEmitterId::Ssy, -24), Exit()}, minus8),
        Job("pbk-before", cs, {Relative(InstEmitterId::Pbk, -24), Exit()}, minus8),
        Job("pcnt-before", cs, {Relative(InstEmitterId::Pcnt, -24), Exit()}, minus8),
        Job("cal-before", cs, {Relative(InstEmitterId::Cal, -24, At(6, 1)), Exit()}, minus8),
        Job("bra-past-end", cs, {Relative(InstEmitterId::Bra, 0x100, CcAlways), Exit()}, outside("0x110")),
        Job("ssy-past-end", cs, {Relative(InstEmitterId::Ssy, 0x100), Exit()}, outside("0x110")),
        // Graphics code addresses count from the end of the program header.
        Job("vertex-bra-before", ShaderStage::Vertex, {Relative(InstEmitterId::Bra, -24, CcAlways), Exit()}, minus8),
        Job("geometry-cal-before", ShaderStage::Geometry, {Relative(InstEmitterId::Cal, -24, At(6, 1)), Exit()}, minus8),
        // The first word of the code is inside it.
        Job("bra-to-start", cs, {Exit(Guard(0)), Relative(InstEmitterId::Bra, -16, CcAlways)}),
    };
}

}  // namespace Kovrin::Graphics::Shader::Testing
