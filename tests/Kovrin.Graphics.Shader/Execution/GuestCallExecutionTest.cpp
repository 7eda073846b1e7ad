// Guest programs with subroutine calls, and long dependency chains, translated by the whole
// translator and run on the CPU Vulkan driver. Each program is translated to SPIR-V and to GLSL
// (compiled by glslangValidator), and both modules must leave the destination buffer the guest
// code means.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/SupportBuffer.h"
#include "Kovrin.Graphics.Shader/Translation/Translator.h"
#include "tests/Kovrin.Graphics.Shader/AddressSanitized.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/Glsl/GlslTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"
#include "tests/Kovrin.Graphics.Shader/SmallStack.h"
#include "tests/Kovrin.Graphics.Shader/Translation/GuestCallPrograms.h"
#include "tests/Kovrin.Graphics.Shader/Translation/NestingPrograms.h"
#include "tests/Spv.Generator/SpirvTools.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using namespace GuestCalls;
using Translation::TargetLanguage;

constexpr uint64_t kSourceAddress = 0x2'0000'0000ull;
constexpr uint64_t kDestinationAddress = 0x2'0000'1000ull;
// The stack that whole translations must fit in; an address-sanitizer build's frames are several
// times larger.
constexpr size_t kSmallStackBytes = kAddressSanitized ? 1024 * 1024 : 128 * 1024;

// A host with shared memory for the compute programs.
class ComputeHost : public FakeGpuAccessor {
public:
    int QueryComputeSharedMemorySize() override { return 1024; }
};

const char* Name(TargetLanguage language) { return language == TargetLanguage::Spirv ? "SPIR-V" : "GLSL"; }

// Translates `code` as a compute program (folding on unless `debug`) and gives its module for
// `language` (GLSL compiled by glslangValidator) checked by spirv-val unless not to `validate`,
// with the resource report in `info`; empty with `failure` filled when a step refuses.
std::vector<uint8_t> TranslateCompute(const std::vector<uint8_t>& code, TargetLanguage language, bool debug,
                                      ShaderProgramInfo& info, std::string& failure, bool validate = true) {
    ComputeHost host;
    host.Code = code;
    Translation::TranslationFlags flags = Translation::TranslationFlags::Compute;
    if (debug) flags = flags | Translation::TranslationFlags::DebugMode;
    const Translation::TranslationOptions options{language, Translation::HostApi::Vulkan, flags};
    ShaderProgram program;
    try {
        Kovrin::Common::Arena arena;
        Kovrin::Common::ArenaScope scope(arena);
        program = Translation::Translator::DecodeShader(0, host, options)->Translate();
    } catch (const std::exception& error) {
        failure = std::string("translation failed: ") + error.what();
        return {};
    }
    info = program.Info;
    std::vector<uint8_t> module = program.ModuleBytes;
    if (language == TargetLanguage::Glsl) {
        Glslang glslang;
        std::string messages;
        module = glslang.Compile(program.Code, ShaderStage::Compute, messages);
        if (module.empty()) {
            failure = messages;
            return {};
        }
    }
    if (!validate) return module;
    const ::testing::AssertionResult valid = IsValidModule(module);
    if (!valid) {
        failure = valid.message();
        return {};
    }
    return module;
}

// Runs `module` over the source words and a destination of `destinationWords` unwritten words;
// gives back the destination.
std::vector<uint32_t> Dispatch(const std::vector<uint8_t>& module, const ShaderProgramInfo& info,
                               const std::vector<uint32_t>& source, uint32_t destinationWords) {
    ComputeJob job;
    job.Module = module;
    job.ConstantBuffers = info.CBuffers;
    job.StorageBuffers = info.SBuffers;
    job.Memory = {{kSourceAddress, source}, {kDestinationAddress, std::vector<uint32_t>(destinationWords, kUnwritten)}};
    job.SetDescriptor(kDescriptorSlot, kSourceDescriptorWord, job.Memory[0]);
    job.SetDescriptor(kDescriptorSlot, kDestinationDescriptorWord, job.Memory[1]);
    std::string error;
    EXPECT_TRUE(VulkanCompute::Shared().Run(job, error)) << error;
    return job.Memory[1].Words;
}

// Translates, validates and runs `c` for both languages, and compares the destination buffer
// with the model's.
void Check(const ComputeCase& c, bool debug = false) {
    const std::vector<uint32_t> source = SourceWords();
    for (const TargetLanguage language : {TargetLanguage::Spirv, TargetLanguage::Glsl}) {
        SCOPED_TRACE(c.Key + " (" + Name(language) + (debug ? ", debug)" : ")"));
        ShaderProgramInfo info;
        std::string failure;
        const std::vector<uint8_t> module = TranslateCompute(c.Code, language, debug, info, failure);
        ASSERT_FALSE(module.empty()) << failure;
        EXPECT_EQ(Dispatch(module, info, source, c.DestinationWords), c.Expected(source));
    }
}

TEST(GuestCallExecution, SubroutinesSeeAndLeaveTheCallersRegistersAndPredicates) {
    FW_REQUIRE_VULKAN();
    for (const ComputeCase& c : ComputeCallCases()) {
        Check(c);
        Check(c, true);
    }
}

// A vertex program with a call gives a module that spirv-val accepts, and GLSL that
// glslangValidator compiles into one.
TEST(GuestCallExecution, VertexProgramWithACallTranslates) {
    for (const TargetLanguage language : {TargetLanguage::Spirv, TargetLanguage::Glsl}) {
        SCOPED_TRACE(Name(language));
        FakeGpuAccessor host;
        host.Code = VertexWithCall();
        const Translation::TranslationOptions options{language, Translation::HostApi::Vulkan,
                                                      Translation::TranslationFlags::None};
        ShaderProgram program;
        {
            Kovrin::Common::Arena arena;
            Kovrin::Common::ArenaScope scope(arena);
            ASSERT_NO_THROW(program = Translation::Translator::DecodeShader(0, host, options)->Translate());
        }
        if (language == TargetLanguage::Spirv) {
            EXPECT_TRUE(IsValidModule(program.ModuleBytes));
        } else {
            EXPECT_TRUE(IsValidGlsl(program.Code, ShaderStage::Vertex));
        }
    }
}

// The vertex program with a call, run as a compute program over three vertices (indices 0, 1, 2;
// attribute 0 four floats a vertex): each vertex's position must be (2x, 2y, z, 2x + 2y) of its
// attribute. The vertex-info buffer and the vertex output buffer are bound where the stage run as
// compute expects them.
TEST(GuestCallExecution, VertexProgramWithACallRunsAsCompute) {
    FW_REQUIRE_VULKAN();
    constexpr uint32_t kVertices = 3;
    constexpr int kVertexInfoSlot = 20, kOutputDescriptorSlot = 21;
    const Translation::ResourceReservations reservations(false, true);
    FakeGpuAccessor host;
    host.Code = VertexWithCall();
    host.NextBinding = reservations.ReservedCbufCount;
    const Translation::TranslationOptions options{TargetLanguage::Spirv, Translation::HostApi::Vulkan,
                                                  Translation::TranslationFlags::None};
    ShaderProgram program;
    {
        Kovrin::Common::Arena arena;
        Kovrin::Common::ArenaScope scope(arena);
        ASSERT_NO_THROW(program = Translation::Translator::DecodeShader(0, host, options)->Translate(true));
    }
    ASSERT_TRUE(IsValidModule(program.ModuleBytes));

    std::vector<float> attribute;
    for (uint32_t e = 0; e < 4 * kVertices; e++) attribute.push_back(1.5f + 0.25f * e);
    const std::vector<uint32_t> indices{0, 1, 2};
    // Room for the vertices' records, and a record's worth of words behind them.
    constexpr uint32_t kOutputWords = 64;
    ComputeJob job;
    job.Module = program.ModuleBytes;
    job.ConstantBuffers.push_back({0, reservations.VbInfoBinding, kVertexInfoSlot, 0, 0, 0});
    std::vector<uint32_t>& info = job.ConstantBufferWords[kVertexInfoSlot];
    info.resize(VertexInfoBuffer::RequiredSize / 4);
    const uint32_t counts[8] = {kVertices, 1, 0, 0, 0, 0, 0, 0};  // one instance, first index 0
    std::copy(std::begin(counts), std::end(counts), info.begin() + VertexInfoBuffer::VertexCountsOffset / 4);
    info[VertexInfoBuffer::VertexStridesOffset / 4] = 4;
    for (uint32_t c = 1; c < 4; c++) info[VertexInfoBuffer::VertexStridesOffset / 4 + c] = 1;
    job.Memory.push_back({uint64_t{1} << 32, std::vector<uint32_t>(kOutputWords, kUnwritten)});
    job.SetDescriptor(kOutputDescriptorSlot, 0, job.Memory[0]);
    job.StorageBuffers.push_back({1, reservations.VertexOutputBinding, 0, kOutputDescriptorSlot, 0, 1});
    job.ConstantBuffers.insert(job.ConstantBuffers.end(), program.Info.CBuffers.begin(), program.Info.CBuffers.end());
    GuestTexture indexTexels = GuestTexture::TexelBuffer(TextureFormat::R32Uint, kVertices);
    indexTexels.Bytes.resize(4 * kVertices);
    std::memcpy(indexTexels.Bytes.data(), indices.data(), indexTexels.Bytes.size());
    GuestTexture attributeTexels = GuestTexture::TexelBuffer(TextureFormat::R32Float, 4 * kVertices);
    attributeTexels.Bytes.resize(4 * attribute.size());
    std::memcpy(attributeTexels.Bytes.data(), attribute.data(), attributeTexels.Bytes.size());
    job.Textures = {indexTexels, attributeTexels};
    job.TextureBindings.push_back({2, reservations.IbDataBinding, DescriptorKind::UniformTexelBuffer, {0}});
    job.TextureBindings.push_back({2, reservations.VbDataBaseBinding, DescriptorKind::UniformTexelBuffer, {1}});
    std::string error;
    ASSERT_TRUE(VulkanCompute::Shared().Run(job, error)) << error;

    const std::vector<uint32_t>& words = job.Memory[0].Words;
    // A vertex's record: its position (four words), then its point size.
    constexpr uint32_t stride = 5;
    for (uint32_t v = 0; v < kVertices; v++) {
        const float* a = &attribute[4 * v];
        const float x = a[0] + a[0], y = a[1] + a[1];
        const std::vector<uint32_t> expected{std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(y),
                                             std::bit_cast<uint32_t>(a[2]), std::bit_cast<uint32_t>(x + y)};
        EXPECT_EQ(std::vector<uint32_t>(words.begin() + v * stride, words.begin() + v * stride + 4), expected)
            << "vertex " << v;
    }
    EXPECT_EQ(std::vector<uint32_t>(words.begin() + kVertices * stride, words.end()),
              std::vector<uint32_t>(kOutputWords - kVertices * stride, kUnwritten));
}

// TranslateCompute, run on a thread of `kSmallStackBytes`; empty with `failure` filled when a step
// refuses or the thread could not run.
std::vector<uint8_t> TranslateOnSmallStack(const std::vector<uint8_t>& code, TargetLanguage language,
                                           ShaderProgramInfo& info, std::string& failure, bool debug = false,
                                           bool validate = true) {
    failure = "the small-stack thread did not run";
    std::vector<uint8_t> module;
    if (!RunOnSmallStack(kSmallStackBytes, [&] {
            failure.clear();
            module = TranslateCompute(code, language, debug, info, failure, validate);
        })) {
        return {};
    }
    return module;
}

// Chains of dependent instructions far longer than any expression the back ends should nest,
// translated with folding on a thread of a small stack, give modules that validate in both
// languages.
TEST(GuestCallExecution, LongDependencyChainsTranslateOnASmallStack) {
    for (const uint32_t length : {50000u, 200000u}) {
        const ComputeCase c = DependencyChain(length);
        for (const TargetLanguage language : {TargetLanguage::Spirv, TargetLanguage::Glsl}) {
            SCOPED_TRACE(c.Key + " (" + Name(language) + ")");
            ShaderProgramInfo info;
            std::string failure;
            const std::vector<uint8_t> module = TranslateOnSmallStack(c.Code, language, info, failure);
            EXPECT_FALSE(module.empty()) << failure;
        }
    }
}

// Many branches into one block make a condition with a link per branch; it is translated on a
// thread of a small stack, validates in both languages and computes what the guest code means.
TEST(GuestCallExecution, ManyBranchesIntoOneBlockTranslateOnASmallStack) {
    FW_REQUIRE_VULKAN();
    const ComputeCase c = BranchesIntoOneBlock(300);
    const std::vector<uint32_t> source = SourceWords();
    for (const TargetLanguage language : {TargetLanguage::Spirv, TargetLanguage::Glsl}) {
        SCOPED_TRACE(c.Key + " (" + Name(language) + ")");
        ShaderProgramInfo info;
        std::string failure;
        const std::vector<uint8_t> module = TranslateOnSmallStack(c.Code, language, info, failure);
        ASSERT_FALSE(module.empty()) << failure;
        EXPECT_EQ(Dispatch(module, info, source, c.DestinationWords), c.Expected(source));
    }
}

// In both languages, with and without debug mode, each guest level of nesting is one level of
// structured control flow in the module: spirv-val accepts the module of 24 levels when it allows
// 24 and refuses it when it allows 23. The modules compute what the guest code means.
TEST(GuestCallExecution, ModulesNestAsDeepAsTheGuestControlFlow) {
    FW_REQUIRE_VULKAN();
    constexpr int kLevels = 24;
    const std::vector<uint32_t> source = SourceWords();
    SpvTest::SpirvTools tools;
    ASSERT_TRUE(tools.Ready());
    for (const auto& [c, runs] : NestingPrograms(kLevels)) {
        for (const TargetLanguage language : {TargetLanguage::Spirv, TargetLanguage::Glsl}) {
            for (const bool debug : {false, true}) {
                SCOPED_TRACE(c.Key + " (" + Name(language) + (debug ? ", debug)" : ")"));
                ShaderProgramInfo info;
                std::string failure, messages;
                const std::vector<uint8_t> module = TranslateCompute(c.Code, language, debug, info, failure);
                ASSERT_FALSE(module.empty()) << failure;
                EXPECT_TRUE(tools.Validate(module, messages, kLevels)) << messages;
                EXPECT_FALSE(tools.Validate(module, messages, kLevels - 1));
                EXPECT_NE(messages.find("Maximum Control Flow nesting depth exceeded."), std::string::npos) << messages;
                ASSERT_TRUE(runs);
                EXPECT_EQ(Dispatch(module, info, source, c.DestinationWords), c.Expected(source));
            }
        }
    }
}

// Control flow nested as deep as a module allows, and one level deeper: on a thread of a small
// stack, in both languages, with and without debug mode, the first translates (its GLSL
// compiles) and, where the CPU driver can run it, computes what the guest code means; the second
// fails by name. (spirv-val takes minutes over a module nested 1023 levels deep; the test above
// shows that the modules nest exactly as deep as the guest code.)
TEST(GuestCallExecution, ControlFlowNestedPastTheModuleLimitFailsByName) {
    FW_REQUIRE_VULKAN();
    const std::vector<uint32_t> source = SourceWords();
    for (const int depth : {1023, 1024}) {
        for (const auto& [c, runs] : NestingPrograms(depth)) {
            for (const TargetLanguage language : {TargetLanguage::Spirv, TargetLanguage::Glsl}) {
                for (const bool debug : {false, true}) {
                    SCOPED_TRACE(c.Key + " (" + Name(language) + (debug ? ", debug)" : ")"));
                    ShaderProgramInfo info;
                    std::string failure;
                    const std::vector<uint8_t> module =
                        TranslateOnSmallStack(c.Code, language, info, failure, debug, false);
                    if (depth > 1023) {
                        EXPECT_TRUE(module.empty());
                        EXPECT_EQ(failure, "translation failed: The control flow of fun0 is nested " +
                                               std::to_string(depth) + " levels deep; at most 1023 are allowed.");
                        continue;
                    }
                    ASSERT_FALSE(module.empty()) << failure;
                    if (runs && !debug) {
                        EXPECT_EQ(Dispatch(module, info, source, c.DestinationWords), c.Expected(source));
                    }
                }
            }
        }
    }
}

// Control flow nested ten thousand levels deep, in each shape, is refused on a thread of a small
// stack in both languages, with and without debug mode, before the work that grows with its
// depth: the failure names a depth past the limit that the program certainly reaches ("at least"
// that deep; the exact depth is not worked out). Branches that each jump into one run of blocks
// nest only as goto elimination guards each run inside the next, and are refused on the way.
TEST(GuestCallExecution, ControlFlowNestedFarPastTheModuleLimitIsRefusedEarly) {
    const std::vector<std::pair<ComputeCase, int>> cases{{NestedLoops(10000), 10001},
                                                         {NestedIfElse(10000), 10000},
                                                         {BranchesToOneBlock(10000), 10000},
                                                         {BranchesIntoOneBlock(3000), 3000}};
    for (const auto& [c, depth] : cases) {
        for (const TargetLanguage language : {TargetLanguage::Spirv, TargetLanguage::Glsl}) {
            for (const bool debug : {false, true}) {
                SCOPED_TRACE(c.Key + " (" + Name(language) + (debug ? ", debug)" : ")"));
                ShaderProgramInfo info;
                std::string failure;
                EXPECT_TRUE(TranslateOnSmallStack(c.Code, language, info, failure, debug, false).empty());
                const std::string prefix = "translation failed: The control flow of fun0 is nested at least ";
                const std::string suffix = " levels deep; at most 1023 are allowed.";
                ASSERT_EQ(failure.rfind(prefix, 0), 0u) << failure;
                ASSERT_GT(failure.size(), prefix.size() + suffix.size()) << failure;
                ASSERT_EQ(failure.substr(failure.size() - suffix.size()), suffix) << failure;
                const int bound = std::stoi(failure.substr(prefix.size()));
                EXPECT_GT(bound, 1024);
                EXPECT_LE(bound, depth);
            }
        }
    }
}

// Runs of SSYs in one block, each joining at the block after the join of the next, translate in
// both languages into modules that compute what the guest code means.
TEST(GuestCallExecution, RunsOfPushesInOneBlockComputeTheGuestValue) {
    FW_REQUIRE_VULKAN();
    const std::vector<uint32_t> source = SourceWords();
    for (const uint32_t count : {1u, 2u, 64u, 1000u}) {
        const ComputeCase c = PushesInOneBlock(count);
        for (const TargetLanguage language : {TargetLanguage::Spirv, TargetLanguage::Glsl}) {
            SCOPED_TRACE(c.Key + " (" + Name(language) + ")");
            ShaderProgramInfo info;
            std::string failure;
            const std::vector<uint8_t> module = TranslateCompute(c.Code, language, count % 2 == 0, info, failure);
            ASSERT_FALSE(module.empty()) << failure;
            EXPECT_EQ(Dispatch(module, info, source, c.DestinationWords), c.Expected(source));
        }
    }
}

// A chain long enough to be cut into many folded pieces computes what the guest code means.
TEST(GuestCallExecution, ChainCutIntoPiecesComputesTheGuestValue) {
    FW_REQUIRE_VULKAN();
    Check(DependencyChain(1000));
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
