#pragma once

// Runs the translator over guest programs written as words in a test: the flat IR of the entry
// function as text, or the whole SPIR-V module checked by spirv-val.

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IrDump.h"
#include "Kovrin.Graphics.Shader/Translation/Translator.h"
#include "tests/Kovrin.Graphics.Shader/Translation/GuestWords.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"
#include "tests/Spv.Generator/SpirvTools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Kovrin::Graphics::Shader::Testing {

class TranslationHarness : public ::testing::Test {
protected:
    FakeGpuAccessor Host;
    Translation::TranslationOptions Options{Translation::TargetLanguage::Spirv, Translation::HostApi::Vulkan,
                                            Translation::TranslationFlags::None};

    // `ops` after `header` (none for compute), as the accessor's code.
    void SetCode(const std::vector<uint64_t>& ops, const std::vector<uint8_t>& header) {
        Host.Code = Program(ops, header);
        if (header.empty()) Options.Flags |= Translation::TranslationFlags::Compute;
    }

    // The code of `a` after `header` (none for compute), as the accessor's code.
    void SetCode(const GuestAssembler& a, const std::vector<uint8_t>& header) {
        Host.Code = header;
        const std::vector<uint8_t> code = a.Bytes();
        Host.Code.insert(Host.Code.end(), code.begin(), code.end());
        if (header.empty()) Options.Flags |= Translation::TranslationFlags::Compute;
    }

    // The flat IR of every emitted function, one dump per function.
    std::vector<std::string> EmitText(const std::vector<uint64_t>& ops, const std::vector<uint8_t>& header = {}) {
        SetCode(ops, header);
        return EmitCode();
    }
    // The same for the accessor's code as it stands.
    std::vector<std::string> EmitCode() {
        Kovrin::Common::Arena arena;
        Kovrin::Common::ArenaScope scope(arena);
        auto context = Translation::Translator::DecodeShader(0, Host, Options);
        Translation::ResourceManager resources(context->Definitions.Stage, Host, context->GetResourceReservations());
        auto code = Translation::Translator::EmitShader(*context, resources, context->Program, false, true);
        std::vector<std::string> texts;
        for (const auto& operations : code) texts.push_back(IntermediateRepresentation::IrDump::Operations(operations));
        return texts;
    }

    // The entry function's IR between the label of its first block and the final return.
    std::string EntryBody(const std::vector<uint64_t>& ops) {
        std::string text = EmitText(ops)[0];
        const std::string start = "MarkLabel L0\n";
        const std::string end = "Return\n";
        if (text.starts_with(start)) text = text.substr(start.size());
        if (text.ends_with(end)) text.resize(text.size() - end.size());
        return text;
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
