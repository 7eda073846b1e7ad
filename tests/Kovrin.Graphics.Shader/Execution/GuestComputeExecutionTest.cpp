// Guest compute programs written as instruction words, translated by the whole translator (decode,
// emit, optimise, rewrite global accesses into storage buffers, structure, generate) and run on
// the CPU Vulkan driver over a model of guest memory. The guest finds its buffers through 64-bit
// addresses in constant buffer 1, as a game's compute program does. Every program is translated
// twice, once to SPIR-V and once to GLSL compiled by glslangValidator, and both modules must leave
// the buffers the guest code means.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Translation/Translator.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/Glsl/GlslTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"
#include "tests/Kovrin.Graphics.Shader/Translation/GuestWords.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using Translation::TargetLanguage;

constexpr uint32_t kThreads = 64;  // the accessor's local size
constexpr int kDescriptorSlot = 1;
// Guest buffers: base address and the word of constant buffer 1 that holds its descriptor.
constexpr uint64_t kBufferBase = 0x2'0000'0000ull;
constexpr uint64_t kBufferStride = 0x1000;
constexpr int kDescriptorWords[] = {4, 8, 12, 16};
constexpr int kSpecialThreadIdX = 33;
constexpr int kAtomicAdd = 0, kAtomicMin = 1, kAtomicMax = 2, kAtomicAnd = 5, kAtomicOr = 6, kAtomicXor = 7;
constexpr int kAtomicU32 = 0, kAtomicS32 = 1;

// Instruction words of the integer forms the programs compute addresses with.
uint64_t IaddR(int dest, int a, int b) { return Word(InstEmitterId::IaddR, At(0, dest) | At(8, a) | At(20, b)); }
uint64_t Iadd32i(int dest, int a, uint32_t imm) {
    return Word(InstEmitterId::Iadd32i, At(0, dest) | At(8, a) | At(20, imm));
}
// dest = (a << shift) + b.
uint64_t IscaddR(int dest, int a, int b, int shift) {
    return Word(InstEmitterId::IscaddR, At(0, dest) | At(8, a) | At(20, b) | At(39, shift));
}
uint64_t BarSync() { return Word(InstEmitterId::Bar, At(32, 0)); }
uint64_t Lds(int dest, int address, int32_t offset, int size = B32) {
    return LocalShared(InstEmitterId::Lds, dest, address, offset, size);
}
uint64_t Sts(int value, int address, int32_t offset, int size = B32) {
    return LocalShared(InstEmitterId::Sts, value, address, offset, size);
}
uint64_t Ldl(int dest, int address, int32_t offset, int size = B32) {
    return LocalShared(InstEmitterId::Ldl, dest, address, offset, size);
}
uint64_t Stl(int value, int address, int32_t offset, int size = B32) {
    return LocalShared(InstEmitterId::Stl, value, address, offset, size);
}

// A host with shared memory for the compute programs.
class ComputeHost : public FakeGpuAccessor {
public:
    int QueryComputeSharedMemorySize() override { return 1024; }
};

// One guest program: its words, the initial contents of its buffers (up to four), and the
// buffers it must leave.
struct GuestCase {
    const char* Name;
    std::vector<uint64_t> Ops;
    std::vector<std::vector<uint32_t>> Buffers;
    std::vector<std::vector<uint32_t>> Expected;
    // Constant buffer 1 beyond the descriptors: word index to value.
    std::vector<std::pair<int, uint32_t>> ConstantWords = {};
};

// The module of `ops` for `language` (GLSL compiled by glslangValidator), with the translation's
// resource report in `info`; empty with `failure` filled when a step refuses.
std::vector<uint8_t> Translate(const std::vector<uint64_t>& ops, TargetLanguage language, ShaderProgramInfo& info,
                               std::string& failure) {
    ComputeHost host;
    host.Code = Program(ops);
    const Translation::TranslationOptions options{language, Translation::HostApi::Vulkan,
                                                  Translation::TranslationFlags::Compute};
    Kovrin::Common::Arena arena;
    Kovrin::Common::ArenaScope scope(arena);
    ShaderProgram program;
    try {
        program = Translation::Translator::DecodeShader(0, host, options)->Translate();
    } catch (const std::exception& error) {
        failure = std::string("translation failed: ") + error.what();
        return {};
    }
    info = program.Info;
    if (language == TargetLanguage::Spirv) {
        const ::testing::AssertionResult valid = IsValidModule(program.ModuleBytes);
        if (!valid) failure = valid.message();
        return valid ? program.ModuleBytes : std::vector<uint8_t>{};
    }
    Glslang glslang;
    std::string messages;
    std::vector<uint8_t> module = glslang.Compile(program.Code, ShaderStage::Compute, messages);
    if (module.empty()) failure = messages + "\n" + program.Code;
    return module;
}

// Translates and runs `c` for `language`; gives the buffers the dispatch left.
std::vector<std::vector<uint32_t>> Run(const GuestCase& c, TargetLanguage language) {
    ShaderProgramInfo info;
    std::string failure;
    const std::vector<uint8_t> module = Translate(c.Ops, language, info, failure);
    EXPECT_FALSE(module.empty()) << c.Name << ": " << failure;
    if (module.empty()) return {};
    ComputeJob job;
    job.Module = module;
    job.ConstantBuffers = info.CBuffers;
    job.StorageBuffers = info.SBuffers;
    for (size_t i = 0; i < c.Buffers.size(); i++) {
        job.Memory.push_back({kBufferBase + i * kBufferStride, c.Buffers[i]});
    }
    for (size_t i = 0; i < c.Buffers.size(); i++) {
        job.SetDescriptor(kDescriptorSlot, kDescriptorWords[i], job.Memory[i]);
    }
    std::vector<uint32_t>& constants = job.ConstantBufferWords[kDescriptorSlot];
    for (const auto& [word, value] : c.ConstantWords) {
        if (constants.size() <= static_cast<size_t>(word)) constants.resize(word + 1);
        constants[word] = value;
    }
    std::string error;
    EXPECT_TRUE(VulkanCompute::Shared().Run(job, error)) << c.Name << ": " << error;
    std::vector<std::vector<uint32_t>> buffers;
    for (const GuestBuffer& buffer : job.Memory) buffers.push_back(buffer.Words);
    return buffers;
}

void Check(const GuestCase& c) {
    for (const TargetLanguage language : {TargetLanguage::Spirv, TargetLanguage::Glsl}) {
        const char* target = language == TargetLanguage::Spirv ? "SPIR-V" : "GLSL";
        const std::vector<std::vector<uint32_t>> buffers = Run(c, language);
        if (buffers.empty()) continue;
        for (size_t i = 0; i < c.Expected.size(); i++) {
            EXPECT_EQ(buffers[i], c.Expected[i]) << c.Name << " (" << target << "), buffer " << i;
        }
    }
}

std::vector<uint32_t> Values(size_t count, const std::function<uint32_t(uint32_t)>& value) {
    std::vector<uint32_t> words(count);
    for (uint32_t i = 0; i < count; i++) words[i] = value(i);
    return words;
}

// Source words with both signs, large and small magnitudes.
uint32_t SourceWord(uint32_t i) { return (i * 0x9E3779B9u) ^ (i << 7); }

std::vector<uint32_t> Filled(size_t count, uint32_t value = 0xDEADBEEF) { return std::vector<uint32_t>(count, value); }

// Common prologue: R0 = thread x, R1 = 4x, R2/R3/R13 = base (low word) of buffers 0/1/2.
std::vector<uint64_t> Prologue(std::vector<uint64_t> body) {
    std::vector<uint64_t> ops = {S2r(0, kSpecialThreadIdX), IscaddR(1, 0, RZ, 2), MovC(2, kDescriptorSlot, 4),
                                 MovC(3, kDescriptorSlot, 8), MovC(13, kDescriptorSlot, 12)};
    ops.insert(ops.end(), body.begin(), body.end());
    ops.push_back(Exit());
    return ops;
}

TEST(GuestComputeExecution, CopyAndScatter) {
    FW_REQUIRE_VULKAN();
    const std::vector<uint32_t> source = Values(kThreads, SourceWord);
    Check({"copy a buffer",
           Prologue({IaddR(4, 2, 1), IaddR(5, 3, 1), Ldg(6, 4, 0, B32), Stg(6, 5, 0, B32)}),
           {source, Filled(kThreads)},
           {source, source}});

    // Word 2x + 1 of the destination gets source word x; the even words stay.
    std::vector<uint32_t> scattered = Filled(2 * kThreads);
    for (uint32_t x = 0; x < kThreads; x++) scattered[2 * x + 1] = source[x];
    Check({"scatter with a stride",
           Prologue({IaddR(4, 2, 1), IscaddR(5, 0, 3, 3), Ldg(6, 4, 0, B32), Stg(6, 5, 4, B32)}),
           {source, Filled(2 * kThreads)},
           {source, scattered}});
}

TEST(GuestComputeExecution, AtomicsOnStorage) {
    FW_REQUIRE_VULKAN();
    const std::vector<uint32_t> source = Values(kThreads, SourceWord);
    std::vector<uint32_t> expected = {0, 0, 0, 0x7FFFFFFF, 0, 0xFFFFFFFFu, 0};
    for (uint32_t x = 0; x < kThreads; x++) {
        const uint32_t v = source[x];
        expected[0] += v;
        expected[1] += x;
        expected[2] = std::max(expected[2], v);
        expected[3] = static_cast<uint32_t>(std::min(static_cast<int32_t>(expected[3]), static_cast<int32_t>(v)));
        expected[4] ^= v;
        expected[5] &= v;
        expected[6] |= v;
    }
    Check({"sum, count, max, signed min, xor, and, or into one buffer",
           Prologue({IaddR(4, 2, 1), Ldg(6, 4, 0, B32),
                     Atom(7, 3, 6, 0, kAtomicU32, kAtomicAdd, false),
                     Red(0, 3, 4, kAtomicU32, kAtomicAdd, false),
                     Atom(8, 3, 6, 8, kAtomicU32, kAtomicMax, false),
                     Atom(8, 3, 6, 12, kAtomicS32, kAtomicMin, false),
                     Atom(8, 3, 6, 16, kAtomicU32, kAtomicXor, false),
                     Iadd32i(10, 6, 0), Atom(8, 3, 10, 20, kAtomicU32, kAtomicAnd, false),
                     Atom(8, 3, 6, 24, kAtomicU32, kAtomicOr, false)}),
           {source, {0, 0, 0, 0x7FFFFFFF, 0, 0xFFFFFFFFu, 0}},
           {source, expected}});
}

// Shared memory: each invocation stores its word at 4x and reads its neighbour's after a barrier;
// a shared atomic sums every word into one that invocations then all read.
TEST(GuestComputeExecution, SharedMemoryAndItsAtomics) {
    FW_REQUIRE_VULKAN();
    const std::vector<uint32_t> source = Values(kThreads, SourceWord);
    uint32_t total = 0;
    for (uint32_t v : source) total += v;
    std::vector<uint32_t> neighbours(kThreads);
    for (uint32_t x = 0; x < kThreads; x++) neighbours[x] = x + 1 < kThreads ? source[x + 1] : 777u;
    Check({"shared memory neighbours and sum",
           Prologue({IaddR(4, 2, 1), Ldg(6, 4, 0, B32), Sts(6, 1, 0), Mov32i(7, 777), Sts(7, RZ, 4 * kThreads),
                     Sts(RZ, RZ, 4 * kThreads + 4), BarSync(),
                     Atoms(8, RZ, 6, kThreads + 1, kAtomicU32, kAtomicAdd), BarSync(),
                     Lds(9, 1, 4), Lds(10, RZ, 4 * kThreads + 4),
                     IaddR(5, 3, 1), Stg(9, 5, 0, B32), IaddR(12, 13, 1), Stg(10, 12, 0, B32)}),
           {source, Filled(kThreads), Filled(kThreads)},
           {source, neighbours, Filled(kThreads, total)}});
}

// A local memory array of four words written with constant offsets and read at an index loaded
// from a buffer.
TEST(GuestComputeExecution, LocalMemoryArrays) {
    FW_REQUIRE_VULKAN();
    const std::vector<uint32_t> source = Values(kThreads, SourceWord);
    const std::vector<uint32_t> indexes = Values(kThreads, [](uint32_t x) { return (x * 7) % 4; });
    std::vector<uint32_t> expected(kThreads);
    for (uint32_t x = 0; x < kThreads; x++) expected[x] = source[x] + 3 * indexes[x];
    Check({"local array indexed at run time",
           Prologue({IaddR(4, 2, 1), Ldg(6, 4, 0, B32), Stl(6, RZ, 0), Iadd32i(7, 6, 3), Stl(7, RZ, 4),
                     Iadd32i(8, 6, 6), Stl(8, RZ, 8), Iadd32i(9, 6, 9), Stl(9, RZ, 12), IaddR(12, 13, 1),
                     Ldg(10, 12, 0, B32), IscaddR(11, 10, RZ, 2), Ldl(14, 11, 0), IaddR(5, 3, 1),
                     Stg(14, 5, 0, B32)}),
           {source, Filled(kThreads), indexes},
           {source, expected, indexes}});
}

// 64-bit loads and stores move word pairs; byte and half-word loads extend by their sign or with
// zeros; byte and half-word stores leave the rest of their word.
TEST(GuestComputeExecution, WideAndNarrowAccesses) {
    FW_REQUIRE_VULKAN();
    const std::vector<uint32_t> source = Values(2 * kThreads, SourceWord);
    auto byteOf = [&](uint32_t i) { return static_cast<uint8_t>(source[i / 4] >> (8 * (i % 4))); };
    auto halfOf = [&](uint32_t i) { return static_cast<uint16_t>(source[i / 2] >> (16 * (i % 2))); };
    Check({"64-bit copy",
           Prologue({IscaddR(1, 0, RZ, 3), IaddR(4, 2, 1), IaddR(5, 3, 1), Ldg(6, 4, 0, B64), Stg(6, 5, 0, B64)}),
           {source, Filled(2 * kThreads)},
           {source, source}});

    std::vector<uint32_t> signedBytes(kThreads), unsignedHalves(kThreads), signedHalves(kThreads);
    for (uint32_t x = 0; x < kThreads; x++) {
        signedBytes[x] = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byteOf(x + 1))));
        unsignedHalves[x] = halfOf(x);
        signedHalves[x] = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(halfOf(x + 64))));
    }
    Check({"byte and half-word loads",
           Prologue({IaddR(4, 2, 0), Ldg(6, 4, 1, S8), IaddR(5, 3, 1), Stg(6, 5, 0, B32),
                     IscaddR(7, 0, 2, 1), Ldg(8, 7, 0, U16), IaddR(9, 13, 1), Stg(8, 9, 0, B32),
                     Ldg(10, 7, 128, S16), MovC(11, kDescriptorSlot, 16), IaddR(12, 11, 1), Stg(10, 12, 0, B32)}),
           {source, Filled(kThreads), Filled(kThreads), Filled(kThreads)},
           {source, signedBytes, unsignedHalves, signedHalves}});

    // Byte x of buffer 1 gets x; half-word x of buffer 2 gets 0x8000 + x, in words that hold other
    // values before.
    std::vector<uint32_t> bytes = Filled(kThreads), halves = Filled(kThreads);
    for (uint32_t x = 0; x < kThreads; x++) {
        bytes[x / 4] = (bytes[x / 4] & ~(0xFFu << (8 * (x % 4)))) | (x << (8 * (x % 4)));
        halves[x / 2] = (halves[x / 2] & ~(0xFFFFu << (16 * (x % 2)))) | ((0x8000u + x) << (16 * (x % 2)));
    }
    Check({"byte and half-word stores",
           Prologue({IaddR(5, 3, 0), Stg(0, 5, 0, U8), Iadd32i(6, 0, 0x8000), IscaddR(7, 0, 13, 1),
                     Stg(6, 7, 0, S16)}),
           {source, Filled(kThreads), Filled(kThreads)},
           {source, bytes, halves}});
}

// Buffer addresses that reach the access through shared or local memory, and constant-buffer
// words read at a computed offset.
TEST(GuestComputeExecution, AddressesThroughMemoryAndComputedConstantReads) {
    FW_REQUIRE_VULKAN();
    const std::vector<uint32_t> source = Values(kThreads, SourceWord);
    // Each invocation spills its source address to its own shared word and its destination address
    // to local memory, and accesses the buffers through the reloaded values (the second load one
    // word further on, through a constant offset).
    std::vector<uint32_t> shifted(kThreads);
    for (uint32_t x = 0; x < kThreads; x++) shifted[x] = x + 1 < kThreads ? source[x + 1] : 0x5555u;
    std::vector<uint32_t> padded = source;
    padded.push_back(0x5555u);
    Check({"addresses kept in shared and local memory",
           Prologue({IaddR(4, 2, 1), Sts(4, 1, 0), IaddR(8, 3, 1), Stl(8, RZ, 16), Lds(5, 1, 0), Ldg(6, 5, 0, B32),
                     Ldg(9, 5, 4, B32), Ldl(7, RZ, 16), Stg(6, 7, 0, B32), IaddR(10, 13, 1), Stl(10, RZ, 20),
                     Ldl(11, RZ, 20), Stg(9, 11, 0, B32)}),
           {padded, Filled(kThreads), Filled(kThreads)},
           {padded, source, shifted}});

    std::vector<std::pair<int, uint32_t>> constants;
    std::vector<uint32_t> expected(kThreads);
    for (uint32_t x = 0; x < kThreads; x++) {
        constants.emplace_back(64 + static_cast<int>(x), 0xC0000000u + x * 3);
        expected[x] = 0xC0000000u + x * 3;
    }
    Check({"constant buffer words at 256 + 4x",
           Prologue({Ldc(7, 1, kDescriptorSlot, 256), IaddR(5, 3, 1), Stg(7, 5, 0, B32)}),
           {source, Filled(kThreads)},
           {source, expected},
           constants});
}

// FSET "not equal" (.NE) is ordered: false when either side is NaN; .NEU adds the NaN case. Both
// back ends give the same answer, for values read at run time and for constants that the
// translator folds (R10 = NaN, R11 = 1.0).
TEST(GuestComputeExecution, FloatNotEqualIsOrderedInBothBackEnds) {
    FW_REQUIRE_VULKAN();
    constexpr uint32_t kNaN = 0x7FC00000u, kOne = 0x3F800000u, kTwo = 0x40000000u, kInfinity = 0x7F800000u;
    constexpr int kNe = 5, kNeu = 13;
    // FSET of registers `a` and `b` into `dest`: -1 when comparison `comp` holds, else 0.
    auto fset = [](int dest, int a, int b, int comp) {
        return Word(InstEmitterId::FsetR, At(0, dest) | At(8, a) | At(20, b) | At(48, comp) | At(39, 7) | At(45, 3));
    };
    const std::pair<uint32_t, uint32_t> pairs[] = {
        {kNaN, kOne}, {kOne, kNaN}, {kNaN, kNaN}, {kOne, kOne}, {kOne, kTwo},
        {0, 0x80000000u}, {kInfinity, kInfinity}, {kInfinity | 0x80000000u, kInfinity}};
    std::vector<uint32_t> operands(2 * kThreads);
    std::vector<uint32_t> expected(4 * kThreads);
    for (uint32_t x = 0; x < kThreads; x++) {
        const auto [a, b] = pairs[x % std::size(pairs)];
        operands[2 * x] = a;
        operands[2 * x + 1] = b;
        const float fa = std::bit_cast<float>(a), fb = std::bit_cast<float>(b);
        const bool unordered = std::isnan(fa) || std::isnan(fb);
        const bool ordered = fa < fb || fa > fb;
        expected[4 * x] = ordered ? 0xFFFFFFFFu : 0;
        expected[4 * x + 1] = ordered || unordered ? 0xFFFFFFFFu : 0;
        expected[4 * x + 2] = 0;  // NaN .NE 1.0
        expected[4 * x + 3] = 0;  // NaN .NE NaN
    }
    Check({"ordered and unordered not-equal with NaN operands",
           Prologue({IscaddR(4, 0, 2, 3), Ldg(6, 4, 0, B32), Ldg(7, 4, 4, B32), fset(8, 6, 7, kNe),
                     fset(9, 6, 7, kNeu), Mov32i(10, kNaN), Mov32i(11, kOne), fset(12, 10, 11, kNe),
                     fset(14, 10, 10, kNe), IscaddR(5, 0, 3, 4), Stg(8, 5, 0, B32), Stg(9, 5, 4, B32),
                     Stg(12, 5, 8, B32), Stg(14, 5, 12, B32)}),
           {operands, Filled(4 * kThreads)},
           {operands, expected}});
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
