// Guest compute programs of floating-point arithmetic, comparison and conversion instructions,
// translated whole, checked by spirv-val and run on the CPU Vulkan driver: each program loads
// its operands from a guest buffer, applies one instruction to them and stores the result, and
// the buffer must come back holding what the instruction means, computed here in C++.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Translation/Translator.h"
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"
#include "tests/Kovrin.Graphics.Shader/Translation/GuestWords.h"
#include "tests/Spv.Generator/SpirvTools.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using Id = InstEmitterId;

// The guest buffer's address and the constant-buffer words of its descriptor.
constexpr uint64_t kBufferAddress = 0x2'0000'0000ull;
constexpr int kDescriptorSlot = 1;
constexpr int kDescriptorWord = 4;
// Registers: R0/R1 hold the buffer address; operands are loaded from R2 up.
constexpr uint32_t kAddress = 0;

uint64_t Rd(uint32_t r) { return At(0, r); }
uint64_t Ra(uint32_t r) { return At(8, r); }
uint64_t Rb(uint32_t r) { return At(20, r); }
uint64_t Rc(uint32_t r) { return At(39, r); }
uint64_t Bit(int bit) { return At(bit, 1); }
uint64_t Formats(uint32_t src, uint32_t dst) {
    return At(10, src & 3) | At(13, (src >> 2) & 1) | At(8, dst & 3) | At(12, (dst >> 2) & 1);
}

// A 32-bit load or store of word `word` of the guest buffer (64-bit address in R0/R1).
uint64_t LoadWord(uint32_t dest, uint32_t word) {
    return Word(Id::Ldg, At(0, dest) | At(8, kAddress) | At(20, word * 4) | At(45, 1) | At(48, 4));
}
uint64_t StoreWord(uint32_t src, uint32_t word) {
    return Word(Id::Stg, At(0, src) | At(8, kAddress) | At(20, word * 4) | At(45, 1) | At(48, 4));
}

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }
float Float(uint32_t bits) { return std::bit_cast<float>(bits); }

// A guest program over one buffer: words [0, inputs) are operands, the results follow them.
class GuestProgram {
public:
    std::vector<uint32_t> Words;
    std::vector<uint64_t> Ops{Word(Id::MovC, At(0, 0) | At(20, kDescriptorWord) | At(34, kDescriptorSlot)),
                              Word(Id::MovC, At(0, 1) | At(20, kDescriptorWord + 1) | At(34, kDescriptorSlot))};

    // Appends input word `value`; gives back its word index.
    uint32_t Input(uint32_t value) {
        Words.push_back(value);
        return static_cast<uint32_t>(Words.size() - 1);
    }
    // Reserves a result word (filled with a marker); gives back its index.
    uint32_t Result() { return Input(0xDEADBEEFu); }

    void Op(uint64_t word) { Ops.push_back(word); }

    // Translates, validates and runs the program; `Words` then holds the buffer after the run.
    ::testing::AssertionResult Run() {
        Ops.push_back(Exit());
        FakeGpuAccessor host;
        host.Code = Program(Ops);
        Translation::TranslationOptions options{Translation::TargetLanguage::Spirv, Translation::HostApi::Vulkan,
                                                Translation::TranslationFlags::Compute};
        ShaderProgram program;
        {
            Kovrin::Common::Arena arena;
            Kovrin::Common::ArenaScope scope(arena);
            program = Translation::Translator::DecodeShader(0, host, options)->Translate();
        }
        SpvTest::SpirvTools tools;
        std::string messages;
        if (!tools.Ready()) return ::testing::AssertionFailure() << "no spirv-val";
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
        std::string error;
        if (!VulkanCompute::Shared().Run(job, error)) return ::testing::AssertionFailure() << error;
        Words = job.Memory[0].Words;
        return ::testing::AssertionSuccess();
    }
};

// Single-precision edge values: zeros, ones, a denormal, the largest finite, infinities, NaN.
const float kEdges[] = {0.0f, -0.0f, 1.0f, -2.5f, 3.0e-39f, -1.0e-40f, 3.0e38f,
                        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()};

// Bits equal, or both NaN (a NaN's payload is not part of the result).
::testing::AssertionResult SameFloat(uint32_t actual, float expected) {
    if (std::isnan(expected) && std::isnan(Float(actual))) return ::testing::AssertionSuccess();
    if (actual == Bits(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << Float(actual) << " (0x" << std::hex << actual
                                         << ") instead of " << expected << " (0x" << Bits(expected) << ")";
}

TEST(FloatInstructionsExecution, SinglePrecisionAddMultiplyAndFusedMultiplyAdd) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    struct Slot {
        float A, B;
        uint32_t Add, Mul, Fma;
    };
    std::vector<Slot> slots;
    for (float a : kEdges) {
        for (float b : kEdges) slots.push_back({a, b, 0, 0, 0});
    }
    for (Slot& s : slots) {
        const uint32_t a = p.Input(Bits(s.A));
        const uint32_t b = p.Input(Bits(s.B));
        s.Add = p.Result();
        s.Mul = p.Result();
        s.Fma = p.Result();
        p.Op(LoadWord(2, a));
        p.Op(LoadWord(3, b));
        p.Op(Word(Id::FaddR, Rd(4) | Ra(2) | Rb(3)));
        p.Op(Word(Id::FmulR, Rd(5) | Ra(2) | Rb(3)));
        p.Op(Word(Id::FfmaR, Rd(6) | Ra(2) | Rb(3) | Rc(2)));
        p.Op(StoreWord(4, s.Add));
        p.Op(StoreWord(5, s.Mul));
        p.Op(StoreWord(6, s.Fma));
    }
    ASSERT_TRUE(p.Run());
    for (const Slot& s : slots) {
        EXPECT_TRUE(SameFloat(p.Words[s.Add], s.A + s.B)) << s.A << " + " << s.B;
        EXPECT_TRUE(SameFloat(p.Words[s.Mul], s.A * s.B)) << s.A << " * " << s.B;
        EXPECT_TRUE(SameFloat(p.Words[s.Fma], std::fma(s.A, s.B, s.A))) << s.A << " * " << s.B << " + " << s.A;
    }
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
