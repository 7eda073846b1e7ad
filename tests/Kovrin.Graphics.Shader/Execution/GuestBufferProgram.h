#pragma once

// Guest compute programs of machine code over one guest buffer of 32-bit words, for the tests
// that run instructions: the program loads its operands from the buffer, applies instructions
// and stores the results after them; it is translated whole (to SPIR-V, or to GLSL that
// glslangValidator compiles), checked by spirv-val and run on the CPU Vulkan driver, and the
// buffer comes back for the test to compare with what the instructions mean.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Translation/Translator.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/Glsl/GlslTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/Decoders/OperandFields.h"
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"
#include "tests/Kovrin.Graphics.Shader/Translation/GuestWords.h"
#include "tests/Spv.Generator/SpirvTools.h"

namespace Kovrin::Graphics::Shader::Testing {

// A guest program over one buffer: words [0, inputs) are operands, the results follow them.
// Registers R0/R1 hold the buffer's 64-bit address, read from its descriptor in constant buffer
// `kDescriptorSlot`; operands go in R2 up.
class GuestBufferProgram {
public:
    static constexpr uint64_t kBufferAddress = 0x2'0000'0000ull;
    static constexpr int kDescriptorSlot = 1;
    static constexpr int kDescriptorWord = 4;
    static constexpr uint32_t kAddress = 0;

    // A 32-bit load or store of word `word` of the buffer.
    static uint64_t LoadWord(uint32_t dest, uint32_t word) { return Ldg(dest, kAddress, word * 4, B32, true); }
    static uint64_t StoreWord(uint32_t src, uint32_t word) { return Stg(src, kAddress, word * 4, B32, true); }

    std::vector<uint32_t> Words;
    std::vector<uint64_t> Ops{MovC(0, kDescriptorSlot, kDescriptorWord), MovC(1, kDescriptorSlot, kDescriptorWord + 1)};
    // Words of constant buffer `kDescriptorSlot` past the descriptor, by word offset.
    std::map<int, uint32_t> ConstantWords;
    // The host the program is translated for (its code is set by `Run`).
    FakeGpuAccessor Host;

    // Appends input word `value`; gives back its word index.
    uint32_t Input(uint32_t value) {
        Words.push_back(value);
        return static_cast<uint32_t>(Words.size() - 1);
    }
    // Reserves a result word (filled with a marker); gives back its index.
    uint32_t Result() { return Input(0xDEADBEEFu); }

    void Op(uint64_t word) { Ops.push_back(word); }
    // Loads input `value` into register `reg`.
    void Load(uint32_t reg, uint32_t value) { Op(LoadWord(reg, Input(value))); }
    // Stores register `reg` into a new result word; gives back its index.
    uint32_t Store(uint32_t reg) {
        const uint32_t word = Result();
        Op(StoreWord(reg, word));
        return word;
    }

    // Translates the program (EXIT appended) for `language`, validates it (GLSL compiled by
    // glslangValidator) and runs it; `Words` then holds the buffer after the run.
    ::testing::AssertionResult Run(Translation::TargetLanguage language = Translation::TargetLanguage::Spirv) {
        std::vector<uint64_t> ops = Ops;
        ops.push_back(Exit());
        Host.Code = Program(ops);
        Translation::TranslationOptions options{language, Translation::HostApi::Vulkan,
                                                Translation::TranslationFlags::Compute};
        ShaderProgram program;
        {
            Kovrin::Common::Arena arena;
            Kovrin::Common::ArenaScope scope(arena);
            program = Translation::Translator::DecodeShader(0, Host, options)->Translate();
        }
        SpvTest::SpirvTools tools;
        std::string messages;
        if (!tools.Ready()) return ::testing::AssertionFailure() << "no spirv-val";
        if (language == Translation::TargetLanguage::Glsl) {
            Glslang glslang;
            program.ModuleBytes = glslang.Compile(program.Code, ShaderStage::Compute, messages);
            if (program.ModuleBytes.empty()) return ::testing::AssertionFailure() << messages << "\n" << program.Code;
        }
        if (!tools.Validate(program.ModuleBytes, messages)) {
            std::string text;
            return ::testing::AssertionFailure() << messages << "\n" << tools.Disassemble(program.ModuleBytes, text);
        }
        ComputeJob job;
        job.Module = program.ModuleBytes;
        job.ConstantBuffers = program.Info.CBuffers;
        job.StorageBuffers = program.Info.SBuffers;
        job.Memory = {{kBufferAddress, Words}};
        job.SetDescriptor(kDescriptorSlot, kDescriptorWord, job.Memory[0]);
        std::vector<uint32_t>& cb = job.ConstantBufferWords[kDescriptorSlot];
        for (const auto& [offset, value] : ConstantWords) {
            if (cb.size() <= static_cast<size_t>(offset)) cb.resize(offset + 1);
            cb[offset] = value;
        }
        std::string error;
        if (!VulkanCompute::Shared().Run(job, error)) return ::testing::AssertionFailure() << error;
        Words = job.Memory[0].Words;
        return ::testing::AssertionSuccess();
    }
};

}  // namespace Kovrin::Graphics::Shader::Testing
