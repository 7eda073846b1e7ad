// Guest vertex and geometry programs translated by the whole translator into compute programs,
// run on the CPU Vulkan driver. The vertex program runs one invocation per vertex and instance
// over an index buffer and vertex buffers bound as buffer textures; the geometry program one per
// primitive and instance over the vertex stage's output and a topology remap buffer texture. The
// output buffers they write are compared with what the guest code means.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <cstdint>
#include <string>
#include <utility>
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
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }
constexpr uint32_t kUnwritten = 0xDEADBEEF;

// Position: attribute 0. Output 0: attribute 1, which has two components (the third reads 0, the
// fourth 1.0). Output 1: the instance id, the vertex id, attribute 0.x + attribute 1.x + word 0
// of constant buffer 1, and the vertex id plus the instance id. Outputs 2 and 3: attributes 2 (two
// unsigned integer components, so that the fourth reads the integer 1) and 3 (signed 10-10-10-2,
// normalised). Clip distance 0 (the only one written): attribute 0.y.
std::vector<uint64_t> VertexProgram() {
    return {Ald(0, 0x80, 4),  Ald(4, 0x90, 4),   Ald(8, 0x2F8, 2),  MovC(12, 1, 0),   FaddR(10, 0, 4),
            FaddR(10, 10, 12), IaddR(11, 9, 8),   Ald(13, 0xA0, 4), Ald(17, 0xB0, 4), Ast(0, 0x70, 4),
            Ast(4, 0x80, 4),  Ast(8, 0x90, 4),   Ast(13, 0xA0, 4), Ast(17, 0xB0, 4), Ast(1, 0x2C0),
            Exit()};
}

ShaderProgram TranslateAsCompute(const std::vector<uint8_t>& code, std::string& failure,
                                 const GpuGraphicsState& state = {}) {
    FakeGpuAccessor host;
    host.Code = code;
    host.GraphicsState = state;
    // The host hands the guest's resources bindings past the constant buffers reserved for the
    // stage run as compute (the support buffer and the vertex-info buffer, in set 0).
    host.NextBinding = Translation::ResourceReservations(false, true).ReservedCbufCount;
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

// One draw: the index buffer, the vertex buffers of attributes 0 (four components per vertex), 1
// (two components per instance), 2 (two integer components per vertex) and 3 (one packed word per
// vertex), and the draw's counts and bases.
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
    uint32_t Offset0 = 2, Stride0 = 6, Offset1 = 1, Stride1 = 3, Offset2 = 0, Stride2 = 2, Offset3 = 4;
    std::vector<float> Attribute0;
    std::vector<float> Attribute1;
    std::vector<uint32_t> Attribute2;
    // Fields x, y, z of 10 bits and w of 2 bits, from bit 0 up.
    std::vector<uint32_t> Attribute3;
    float PointSize = 3.5f;
    float Constant = 0.75f;

    Draw() {
        // Room for every vertex an index could name, even with the base vertex counted twice.
        for (uint32_t e = 0; e < Offset0 + 32 * Stride0; e++) Attribute0.push_back(100.0f + 0.25f * e);
        for (uint32_t e = 0; e < Offset1 + 8 * Stride1; e++) Attribute1.push_back(-1.5f * e);
        for (uint32_t e = 0; e < Offset2 + 32 * Stride2; e++) Attribute2.push_back(0x80000000u + e * 0x01010101u);
        // Both signs and both ends of each field: -1 and -512 (x), 511 (y), any (z), all four w.
        for (uint32_t e = 0; e < Offset3 + 32; e++) {
            Attribute3.push_back((e % 2 == 0 ? 0x3FFu : 0x200u) | 0x1FFu << 10 | (e * 37 & 0x3FF) << 20 | e << 30);
        }
    }
};

constexpr uint32_t kWordsPerVertex = 22;  // position, point size, clip distance 0, outputs 0 to 3

// Field `bits` wide at `shift` of `word`, sign-extended and scaled by 1 / 2^(bits - 1).
float SignedNormalised(uint32_t word, int shift, int bits) {
    const auto field = static_cast<int32_t>(word << (32 - shift - bits)) >> (32 - bits);
    return static_cast<float>(field) / static_cast<float>(1 << (bits - 1));
}

// The vertex output buffer the draw must leave: vertex x of instance n at (n * count + x) * 22, and
// one vertex's worth of untouched words behind the last.
std::vector<uint32_t> Expected(const Draw& d) {
    std::vector<uint32_t> words((d.InstanceCount * d.VertexCount + 1) * kWordsPerVertex, kUnwritten);
    for (uint32_t n = 0; n < d.InstanceCount; n++) {
        for (uint32_t x = 0; x < d.VertexCount; x++) {
            const uint32_t vertex = d.BaseVertex + d.Indices[d.FirstIndex + x];
            const uint32_t instance = d.BaseInstance + n;
            const float* a0 = &d.Attribute0[d.Offset0 + vertex * d.Stride0];
            const float* a1 = &d.Attribute1[d.Offset1 + instance * d.Stride1];
            const uint32_t* a2 = &d.Attribute2[d.Offset2 + vertex * d.Stride2];
            const uint32_t a3 = d.Attribute3[d.Offset3 + vertex];
            uint32_t* out = &words[(n * d.VertexCount + x) * kWordsPerVertex];
            const uint32_t values[kWordsPerVertex] = {
                Bits(a0[0]), Bits(a0[1]), Bits(a0[2]), Bits(a0[3]), Bits(d.PointSize), Bits(a0[1]),
                Bits(a1[0]), Bits(a1[1]), Bits(0.0f), Bits(1.0f),
                n, vertex, Bits(a0[0] + a1[0] + d.Constant), vertex + n,
                a2[0], a2[1], 0, 1,
                Bits(SignedNormalised(a3, 0, 10)), Bits(SignedNormalised(a3, 10, 10)),
                Bits(SignedNormalised(a3, 20, 10)), Bits(SignedNormalised(a3, 30, 2))};
            std::copy(std::begin(values), std::end(values), out);
        }
    }
    return words;
}

// A texel buffer of 32-bit `values` (floats or unsigned integers).
template <typename T>
GuestTexture Texels(TextureFormat format, const std::vector<T>& values) {
    static_assert(sizeof(T) == 4);
    GuestTexture texels = GuestTexture::TexelBuffer(format, static_cast<uint32_t>(values.size()));
    texels.Bytes.resize(values.size() * 4);
    std::memcpy(texels.Bytes.data(), values.data(), texels.Bytes.size());
    return texels;
}

// Stand-in constant buffer slots, which no guest program here uses: the vertex-info buffer's
// contents, and the descriptors of the output buffers.
constexpr int kVertexInfoSlot = 20, kDescriptorSlot = 21;
constexpr int kPointSizeWord = 1392 / 4;  // in the support buffer

// A job for `module` with the vertex-info buffer of `counts` (vertex counts, then geometry counts)
// and `outputs` (binding, words), the storage buffers of the stage run as compute, which live in
// set 1, filled with unwritten words. Its buffer textures are bound in set 2.
ComputeJob StageJob(const std::vector<uint8_t>& module, const std::array<uint32_t, 8>& counts,
                    const std::vector<std::pair<int, size_t>>& outputs) {
    const Translation::ResourceReservations reservations(false, true);
    ComputeJob job;
    job.Module = module;
    job.ConstantBuffers.push_back({0, reservations.VbInfoBinding, kVertexInfoSlot, 0, 0, 0});
    std::vector<uint32_t>& info = job.ConstantBufferWords[kVertexInfoSlot];
    info.resize(VertexInfoBuffer::RequiredSize / 4);
    std::copy(counts.begin(), counts.end(), info.begin() + VertexInfoBuffer::VertexCountsOffset / 4);
    for (const auto& output : outputs) {
        job.Memory.push_back(
            {static_cast<uint64_t>(job.Memory.size() + 1) << 32, std::vector<uint32_t>(output.second, kUnwritten)});
    }
    for (size_t i = 0; i < outputs.size(); i++) {
        const int word = static_cast<int>(4 * i);
        job.SetDescriptor(kDescriptorSlot, word, job.Memory[i]);
        job.StorageBuffers.push_back({1, outputs[i].first, 0, kDescriptorSlot, static_cast<uint16_t>(4 * word), 1});
    }
    return job;
}

// Runs `module` over the draw; gives the vertex output buffer.
std::vector<uint32_t> RunDraw(const ShaderProgram& program, const Draw& d, std::string& error) {
    const Translation::ResourceReservations reservations(false, true);
    // The first index is the w component of the geometry counts.
    ComputeJob job = StageJob(program.ModuleBytes,
                              {d.VertexCount, d.InstanceCount, d.BaseVertex, d.BaseInstance, 0, 0, 0, d.FirstIndex},
                              {{reservations.VertexOutputBinding, Expected(d).size()}});
    std::vector<uint32_t>& info = job.ConstantBufferWords[kVertexInfoSlot];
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
    attribute(2, d.Offset2, d.Stride2, 2, false);
    attribute(3, d.Offset3, 1, 4, false);
    job.SupportBufferWords[kPointSizeWord] = Bits(d.PointSize);
    job.ConstantBuffers.insert(job.ConstantBuffers.end(), program.Info.CBuffers.begin(), program.Info.CBuffers.end());
    job.ConstantBufferWords[1] = {Bits(d.Constant)};
    // The packed attribute's view gives its four fields as unsigned integers.
    constexpr int kA2B10G10R10UintPack32 = 68;
    GuestTexture packed = Texels(TextureFormat::R32Uint, d.Attribute3);
    packed.RawFormat = kA2B10G10R10UintPack32;
    job.Textures = {Texels(TextureFormat::R32Uint, d.Indices), Texels(TextureFormat::R32Float, d.Attribute0),
                    Texels(TextureFormat::R32Float, d.Attribute1), Texels(TextureFormat::R32Uint, d.Attribute2),
                    packed};
    job.TextureBindings.push_back({2, reservations.IbDataBinding, DescriptorKind::UniformTexelBuffer, {0}});
    for (int location = 0; location < 4; location++) {
        job.TextureBindings.push_back(
            {2, reservations.VbDataBaseBinding + location, DescriptorKind::UniformTexelBuffer, {location + 1}});
    }
    if (!VulkanCompute::Shared().Run(job, error)) return {};
    return job.Memory[0].Words;
}

TEST(VertexAsComputeExecution, VerticesOfEachInstanceComeFromTheIndexedVertexAndTheInstance) {
    FW_REQUIRE_VULKAN();
    std::string failure;
    GpuGraphicsState state{};
    state.AttributeTypes[2] = AttributeType::Uint;
    state.AttributeTypes[3] = AttributeType::Float | AttributeType::Packed | AttributeType::PackedRgb10A2Signed;
    const ShaderProgram program =
        TranslateAsCompute(Program(VertexProgram(), Header(StageHeader(ShaderStage::Vertex))), failure, state);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_TRUE(IsValidModule(program.ModuleBytes));
    const Draw draw;
    const std::vector<uint32_t> words = RunDraw(program, draw, failure);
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

// A geometry program over triangles, run as compute over what a vertex stage run as compute
// wrote: for each input vertex it emits the vertex's position, a point size and output 0 = the
// first three components of the vertex's output 0 and the primitive id, then ends the strip. With
// `call`, it calls a subroutine that does nothing after each vertex, which must not restart the
// count of the vertices emitted.
std::vector<uint8_t> GeometryProgram(const HeaderFields& header, bool call) {
    GuestAssembler a;
    GuestAssembler::Label nothing = a.NewLabel();
    for (uint64_t op : {Mov32i(20, 0), Mov32i(21, 1), Mov32i(22, 2), Mov32i(8, Bits(2.0f)), Ald(12, 0x60)}) a.Emit(op);
    for (int v = 0; v < 3; v++) {
        for (uint64_t op : {Ald(0, 0x70, 4, 20 + v), Ald(4, 0x80, 3, 20 + v), MovR(7, 12), Ast(0, 0x70, 4),
                            Ast(8, 0x6C), Ast(4, 0x80, 4), Out(1)}) {
            a.Emit(op);
        }
        if (call) a.Cal(nothing);
    }
    a.Emit(Out(2));
    a.Emit(Exit());
    if (call) {
        a.Bind(nothing);
        a.Emit(Nop());
        a.Emit(Ret());
    }
    std::vector<uint8_t> bytes = Header(header);
    const std::vector<uint8_t> code = a.Bytes();
    bytes.insert(bytes.end(), code.begin(), code.end());
    return bytes;
}

// Translates and runs the geometry program (`call`: with its calls) and compares its output buffers.
void CheckGeometryProgram(bool call) {
    HeaderFields header = StageHeader(ShaderStage::Geometry);
    header.OutputTopology = 7;  // triangle strip
    header.MaxOutputVertices = 4;
    GpuGraphicsState state{};
    state.Topology = InputTopology::Triangles;
    std::string failure;
    const ShaderProgram program = TranslateAsCompute(GeometryProgram(header, call), failure, state);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_TRUE(IsValidModule(program.ModuleBytes));

    // The vertex stage's words: every user attribute is assumed written, so 5 + 32 * 4 words a
    // vertex (position, point size, then four words per attribute).
    constexpr uint32_t kInputWords = 133, kOutputWords = 9;
    constexpr uint32_t kVertices = 6, kInstances = 2, kPrimitives = 2;
    constexpr uint32_t kMaxVertices = 4, kIndexStride = 4 + 4 / 3;
    const std::vector<uint32_t> remap = {0, 1, 2, 5, 2, 4};
    std::vector<float> vertexWords(kInstances * kVertices * kInputWords);
    for (size_t i = 0; i < vertexWords.size(); i++) vertexWords[i] = 0.5f * static_cast<float>(i);

    const Translation::ResourceReservations reservations(false, true);
    // Primitive ids reach instance * vertex count + primitive; room for every one of them.
    constexpr uint32_t kPrimitiveIds = kInstances * kVertices;
    ComputeJob job = StageJob(program.ModuleBytes, {kVertices, kInstances, 0, 0, kPrimitives, 0, 0, 0},
                              {{reservations.VertexOutputBinding, vertexWords.size()},
                               {reservations.GeometryVbOutputBinding, kPrimitiveIds * kMaxVertices * kOutputWords},
                               {reservations.GeometryIbOutputBinding, kPrimitiveIds * kIndexStride}});
    std::memcpy(job.Memory[0].Words.data(), vertexWords.data(), vertexWords.size() * 4);
    job.Textures = {Texels(TextureFormat::R32Uint, remap)};
    job.TextureBindings = {{2, reservations.TrbDataBinding, DescriptorKind::UniformTexelBuffer, {0}}};
    ASSERT_TRUE(VulkanCompute::Shared().Run(job, failure)) << failure;

    std::vector<uint32_t> vertices(job.Memory[1].Words.size(), kUnwritten);
    std::vector<uint32_t> indices(job.Memory[2].Words.size(), kUnwritten);
    for (uint32_t n = 0; n < kInstances; n++) {
        for (uint32_t x = 0; x < kPrimitives; x++) {
            const uint32_t primitive = n * kVertices + x;
            for (uint32_t v = 0; v < 3; v++) {
                const uint32_t output = primitive * kMaxVertices + v;
                const float* in = &vertexWords[(n * kVertices + remap[3 * x + v]) * kInputWords];
                const uint32_t words[kOutputWords] = {Bits(in[0]), Bits(in[1]), Bits(in[2]), Bits(in[3]), Bits(2.0f),
                                                      Bits(in[5]), Bits(in[6]), Bits(in[7]), primitive};
                std::copy(std::begin(words), std::end(words), vertices.begin() + output * kOutputWords);
                indices[primitive * kIndexStride + v] = output;
            }
            // The strip's end, then the slots the program left, are restart indices.
            for (uint32_t slot = 3; slot < kIndexStride; slot++) indices[primitive * kIndexStride + slot] = 0xFFFFFFFF;
        }
    }
    EXPECT_EQ(job.Memory[1].Words, vertices);
    EXPECT_EQ(job.Memory[2].Words, indices);
    EXPECT_EQ(job.Memory[0].Words, std::vector<uint32_t>(reinterpret_cast<const uint32_t*>(vertexWords.data()),
                                                         reinterpret_cast<const uint32_t*>(vertexWords.data()) +
                                                             vertexWords.size()));
}

TEST(VertexAsComputeExecution, GeometryProgramAppendsItsStripsToTheOutputBuffers) {
    FW_REQUIRE_VULKAN();
    for (const bool call : {false, true}) {
        SCOPED_TRACE(call ? "with calls" : "without calls");
        CheckGeometryProgram(call);
    }
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
