// A guest vertex program translated by the whole translator into a compute program (one
// invocation per vertex and instance), run on the CPU Vulkan driver over an index buffer and
// vertex buffers bound as buffer textures; the vertex output buffer it writes is compared with
// what the guest code means for each vertex of each instance.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/SupportBuffer.h"
#include "Kovrin.Graphics.Shader/Translation/Translator.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/SpirvTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"
#include "tests/Kovrin.Graphics.Shader/Translation/GuestWords.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

uint64_t FaddR(int dest, int a, int b) { return Word(InstEmitterId::FaddR, At(0, dest) | At(8, a) | At(20, b)); }
uint64_t IaddR(int dest, int a, int b) { return Word(InstEmitterId::IaddR, At(0, dest) | At(8, a) | At(20, b)); }

// Position: attribute 0. Output 0: attribute 1, which has two components (the third reads 0, the
// fourth 1.0). Output 1: the instance id, the vertex id, attribute 0.x + attribute 1.x, and the
// vertex id plus the instance id.
std::vector<uint64_t> VertexProgram() {
    return {Ald(0, 0x80, 4), Ald(4, 0x90, 4), Ald(8, 0x2F8, 2), FaddR(10, 0, 4), IaddR(11, 9, 8),
            Ast(0, 0x70, 4), Ast(4, 0x80, 4), Ast(8, 0x90, 4), Exit()};
}

ShaderProgram TranslateAsCompute(const std::vector<uint64_t>& ops, std::string& failure) {
    FakeGpuAccessor host;
    host.Code = Program(ops, Header(StageHeader(ShaderStage::Vertex)));
    const Translation::TranslationOptions options{Translation::TargetLanguage::Spirv, Translation::HostApi::Vulkan,
                                                  Translation::TranslationFlags::None};
    Kovrin::Common::Arena arena;
    Kovrin::Common::ArenaScope scope(arena);
    try {
        return Translation::Translator::DecodeShader(0, host, options)->Translate(true);
    } catch (const std::exception& error) {
        failure = std::string("translation failed: ") + error.what();
        return {};
    }
}

// One draw: the index buffer, the vertex buffers of attributes 0 (four components per vertex) and
// 1 (two components per instance), and the draw's counts and bases.
struct Draw {
    uint32_t VertexCount = 5;
    uint32_t InstanceCount = 3;
    uint32_t BaseVertex = 7;
    uint32_t BaseInstance = 2;
    uint32_t FirstIndex = 3;
    // Indices before the first one and after the last one point at other vertices.
    std::vector<uint32_t> Indices{1, 3, 5, 4, 0, 9, 2, 4, 6, 8};
    // Attribute 0: four components from element 2 on, 6 elements per vertex; attribute 1: two
    // components from element 1 on, 3 elements per instance.
    uint32_t Offset0 = 2, Stride0 = 6, Offset1 = 1, Stride1 = 3;
    std::vector<float> Attribute0;
    std::vector<float> Attribute1;
    float PointSize = 3.5f;

    Draw() {
        // Room for every vertex an index could name, even with the base vertex counted twice.
        for (uint32_t e = 0; e < Offset0 + 32 * Stride0; e++) Attribute0.push_back(100.0f + 0.25f * e);
        for (uint32_t e = 0; e < Offset1 + 8 * Stride1; e++) Attribute1.push_back(-1.5f * e);
    }
};

constexpr uint32_t kWordsPerVertex = 13;  // position, point size, outputs 0 and 1
constexpr uint32_t kUnwritten = 0xDEADBEEF;

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// The vertex output buffer the draw must leave: vertex x of instance n at (n * count + x) * 13, and
// one vertex's worth of untouched words behind the last.
std::vector<uint32_t> Expected(const Draw& d) {
    std::vector<uint32_t> words((d.InstanceCount * d.VertexCount + 1) * kWordsPerVertex, kUnwritten);
    for (uint32_t n = 0; n < d.InstanceCount; n++) {
        for (uint32_t x = 0; x < d.VertexCount; x++) {
            const uint32_t vertex = d.BaseVertex + d.Indices[d.FirstIndex + x];
            const uint32_t instance = d.BaseInstance + n;
            const float* a0 = &d.Attribute0[d.Offset0 + vertex * d.Stride0];
            const float* a1 = &d.Attribute1[d.Offset1 + instance * d.Stride1];
            uint32_t* out = &words[(n * d.VertexCount + x) * kWordsPerVertex];
            const uint32_t values[kWordsPerVertex] = {
                Bits(a0[0]), Bits(a0[1]), Bits(a0[2]), Bits(a0[3]), Bits(d.PointSize),
                Bits(a1[0]), Bits(a1[1]), Bits(0.0f), Bits(1.0f),
                n, vertex, Bits(a0[0] + a1[0]), vertex + n};
            std::copy(std::begin(values), std::end(values), out);
        }
    }
    return words;
}

GuestTexture FloatTexels(const std::vector<float>& values) {
    GuestTexture texels = GuestTexture::TexelBuffer(TextureFormat::R32Float, static_cast<uint32_t>(values.size()));
    texels.Bytes.resize(values.size() * 4);
    std::memcpy(texels.Bytes.data(), values.data(), texels.Bytes.size());
    return texels;
}

// Runs `module` over the draw; gives the vertex output buffer.
std::vector<uint32_t> RunDraw(const std::vector<uint8_t>& module, const Draw& d, std::string& error) {
    const Translation::ResourceReservations reservations(false, true);
    ComputeJob job;
    job.Module = module;
    // The storage buffers of a stage run as compute are in set 1, its buffer textures in set 2.
    constexpr int kVertexInfoSlot = 1, kDescriptorSlot = 2;
    job.ConstantBuffers.push_back({0, reservations.VbInfoBinding, kVertexInfoSlot, 0, 0, 0});
    std::vector<uint32_t>& info = job.ConstantBufferWords[kVertexInfoSlot];
    info.resize(VertexInfoBuffer::RequiredSize / 4);
    const uint32_t counts[] = {d.VertexCount, d.InstanceCount, d.BaseVertex, d.BaseInstance};
    std::copy(std::begin(counts), std::end(counts), info.begin() + VertexInfoBuffer::VertexCountsOffset / 4);
    info[VertexInfoBuffer::GeometryCountsOffset / 4 + 3] = d.FirstIndex;
    const auto attribute = [&](int location, uint32_t offset, uint32_t stride, uint32_t components, bool perInstance) {
        uint32_t* strides = &info[VertexInfoBuffer::VertexStridesOffset / 4 + 4 * location];
        strides[0] = stride;
        for (uint32_t c = 1; c < 4; c++) strides[c] = c < components ? 1 : 0;
        uint32_t* offsets = &info[VertexInfoBuffer::VertexOffsetsOffset / 4 + 4 * location];
        offsets[0] = offset;
        offsets[1] = perInstance ? 1 : 0;
    };
    attribute(0, d.Offset0, d.Stride0, 4, false);
    attribute(1, d.Offset1, d.Stride1, 2, true);
    std::memcpy(&job.SupportBufferWords[SupportBuffer::RequiredSize / 4 - 4], &d.PointSize, 4);

    job.Memory.push_back({0x1'0000'0000ull, std::vector<uint32_t>(Expected(d).size(), kUnwritten)});
    job.SetDescriptor(kDescriptorSlot, 0, job.Memory[0]);
    job.StorageBuffers.push_back({1, reservations.VertexOutputBinding, 0, kDescriptorSlot, 0, 1});

    GuestTexture indices = GuestTexture::TexelBuffer(TextureFormat::R32Uint, static_cast<uint32_t>(d.Indices.size()));
    indices.Bytes.resize(d.Indices.size() * 4);
    std::memcpy(indices.Bytes.data(), d.Indices.data(), indices.Bytes.size());
    job.Textures = {indices, FloatTexels(d.Attribute0), FloatTexels(d.Attribute1)};
    job.TextureBindings = {{2, reservations.IbDataBinding, DescriptorKind::UniformTexelBuffer, {0}},
                           {2, reservations.VbDataBaseBinding, DescriptorKind::UniformTexelBuffer, {1}},
                           {2, reservations.VbDataBaseBinding + 1, DescriptorKind::UniformTexelBuffer, {2}}};
    if (!VulkanCompute::Shared().Run(job, error)) return {};
    return job.Memory[0].Words;
}

TEST(VertexAsComputeExecution, VerticesOfEachInstanceComeFromTheIndexedVertexAndTheInstance) {
    FW_REQUIRE_VULKAN();
    std::string failure;
    const ShaderProgram program = TranslateAsCompute(VertexProgram(), failure);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_TRUE(IsValidModule(program.ModuleBytes));
    const Draw draw;
    const std::vector<uint32_t> words = RunDraw(program.ModuleBytes, draw, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    const std::vector<uint32_t> expected = Expected(draw);
    ASSERT_EQ(words.size(), expected.size());
    for (size_t at = 0; at < words.size(); at += kWordsPerVertex) {
        const size_t vertex = at / kWordsPerVertex;
        EXPECT_EQ(std::vector<uint32_t>(words.begin() + at, words.begin() + at + kWordsPerVertex),
                  std::vector<uint32_t>(expected.begin() + at, expected.begin() + at + kWordsPerVertex))
            << "instance " << vertex / draw.VertexCount << ", vertex " << vertex % draw.VertexCount;
    }
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
