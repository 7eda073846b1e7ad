#pragma once

// Runs the translator over guest programs written as words in a test: the flat IR of the entry
// function as text, or the whole SPIR-V module checked by spirv-val.

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IrDump.h"
#include "Kovrin.Graphics.Shader/Translation/Translator.h"
#include "tests/Kovrin.Graphics.Shader/Decoders/GuestAssembler.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"
#include "tests/Spv.Generator/SpirvTools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Kovrin::Graphics::Shader::Testing {

// Words of guest instructions used by the translator's tests (fields as the instruction records
// name them).
constexpr uint32_t RZ = 255;
inline uint64_t Ald(int dest, int offset, int words = 1, uint32_t srcB = RZ, bool output = false) {
    return Word(InstEmitterId::Ald, At(0, dest) | At(8, RZ) | At(20, offset) | At(32, output ? 1 : 0) |
                                        At(39, srcB) | At(47, words - 1));
}
inline uint64_t Ast(int first, int offset, int words = 1) {
    return Word(InstEmitterId::Ast, At(0, first) | At(8, RZ) | At(20, offset) | At(39, RZ) | At(47, words - 1));
}
inline uint64_t Ipa(int dest, int offset, int ipaOp = 0, uint32_t srcB = RZ) {
    return Word(InstEmitterId::Ipa, At(0, dest) | At(8, RZ) | At(20, srcB) | At(28, offset) | At(54, ipaOp));
}
inline uint64_t S2r(int dest, int specialReg) { return Word(InstEmitterId::S2r, At(0, dest) | At(20, specialReg)); }
inline uint64_t MovR(int dest, int src, uint64_t guard = Always) {
    return Word(InstEmitterId::MovR, At(0, dest) | At(20, src), guard);
}
inline uint64_t MovI(int dest, uint32_t imm20) {
    return Word(InstEmitterId::MovI, At(0, dest) | At(20, imm20 & 0x7FFFF) | At(56, imm20 >> 19));
}
inline uint64_t Out(int type) { return Word(InstEmitterId::OutI, At(39, type)); }
inline uint64_t Kil(uint64_t guard = Always) { return Word(InstEmitterId::Kil, CcAlways, guard); }

// The 80-byte program header of a graphics stage.
struct HeaderFields {
    ShaderStage Stage = ShaderStage::Vertex;
    uint32_t OmapTargets = 0;
    bool OmapDepth = false;
    bool Passthrough = false;
    int OutputTopology = 1;
    int MaxOutputVertices = 1;
    int ThreadsPerInputPrimitive = 1;
    uint32_t Imap0 = 0;  // input map of user attributes 0-3
    int LocalMemoryLow = 0;
};

inline std::vector<uint8_t> Header(const HeaderFields& h) {
    uint32_t words[20] = {};
    words[0] = static_cast<uint32_t>(h.Stage) << 10 | (h.Passthrough ? 1u << 24 : 0);
    words[1] = static_cast<uint32_t>(h.LocalMemoryLow);
    words[2] = static_cast<uint32_t>(h.ThreadsPerInputPrimitive) << 24;
    words[3] = static_cast<uint32_t>(h.OutputTopology) << 24;
    words[4] = static_cast<uint32_t>(h.MaxOutputVertices);
    words[6] = h.Imap0;
    words[18] = h.OmapTargets;
    words[19] = h.OmapDepth ? 2 : 0;
    std::vector<uint8_t> bytes;
    for (uint32_t word : words) {
        for (int b = 0; b < 4; b++) bytes.push_back(static_cast<uint8_t>(word >> (8 * b)));
    }
    return bytes;
}

class TranslationHarness : public ::testing::Test {
protected:
    FakeGpuAccessor Host;
    Translation::TranslationOptions Options{Translation::TargetLanguage::Spirv, Translation::HostApi::Vulkan,
                                            Translation::TranslationFlags::None};

    // `ops` after `header` (none for compute), as the accessor's code.
    void SetCode(const std::vector<uint64_t>& ops, const std::vector<uint8_t>& header) {
        GuestAssembler a;
        for (uint64_t op : ops) a.Emit(op);
        Host.Code = header;
        std::vector<uint8_t> code = a.Bytes();
        Host.Code.insert(Host.Code.end(), code.begin(), code.end());
        if (header.empty()) Options.Flags |= Translation::TranslationFlags::Compute;
    }

    // The flat IR of every emitted function, one dump per function.
    std::vector<std::string> EmitText(const std::vector<uint64_t>& ops, const std::vector<uint8_t>& header = {}) {
        SetCode(ops, header);
        Kovrin::Common::Arena arena;
        Kovrin::Common::ArenaScope scope(arena);
        auto context = Translation::Translator::DecodeShader(0, Host, Options);
        Translation::ResourceManager resources(context->Definitions.Stage, Host, context->GetResourceReservations());
        auto code = Translation::Translator::EmitShader(*context, resources, context->Program, false, true);
        std::vector<std::string> texts;
        for (const auto& operations : code) texts.push_back(IntermediateRepresentation::IrDump::Operations(operations));
        return texts;
    }

    // The module of the program; checked by spirv-val.
    std::vector<uint8_t> Module(const std::vector<uint64_t>& ops, const std::vector<uint8_t>& header = {}) {
        SetCode(ops, header);
        Kovrin::Common::Arena arena;
        Kovrin::Common::ArenaScope scope(arena);
        auto context = Translation::Translator::DecodeShader(0, Host, Options);
        std::vector<uint8_t> module = context->Translate().ModuleBytes;
        ExpectValid(module);
        return module;
    }

    static void ExpectValid(const std::vector<uint8_t>& module) {
        SpvTest::SpirvTools tools;
        ASSERT_TRUE(tools.Ready());
        std::string messages;
        const bool valid = tools.Validate(module, messages);
        std::string text;
        if (!valid) text = tools.Disassemble(module, text);
        EXPECT_TRUE(valid) << messages << "\n" << text;
    }

    static std::string Disassemble(const std::vector<uint8_t>& module) {
        SpvTest::SpirvTools tools;
        std::string messages;
        return tools.Disassemble(module, messages);
    }
};

}  // namespace Kovrin::Graphics::Shader::Testing
