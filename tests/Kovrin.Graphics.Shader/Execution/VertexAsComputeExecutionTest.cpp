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
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/SupportBuffer.h"
#include "Kovrin.Graphics.Shader/Translation/Translator.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/SpirvTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"
#include "tests/Kovrin.Graphics.Shader/Translation/GuestCallPrograms.h"
#include "tests/Kovrin.Graphics.Shader/Translation/GuestWords.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

uint64_t FaddR(int dest, int a, int b) { return Word(InstEmitterId::FaddR, At(0, dest) | At(8, a) | At(20, b)); }
uint64_t IaddR(int dest, int a, int b) { return Word(InstEmitterId::IaddR, At(0, dest) | At(8, a) | At(20, b)); }
// ALD and AST with the attribute address in register `srcA` (and, for ALD, the vertex in `srcB`).
uint64_t AldAt(int dest, int srcA, int words = 1, uint32_t srcB = RZ) {
    return Word(InstEmitterId::Ald, At(0, dest) | At(8, srcA) | At(39, srcB) | At(47, words - 1));
}
uint64_t AstAt(int first, int srcA, int words = 1) {
    return Word(InstEmitterId::Ast, At(0, first) | At(8, srcA) | At(39, RZ) | At(47, words - 1));
}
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

// A host of one translation: the code, its graphics state, and bindings handed out past the
// constant buffers reserved for the stage run as compute (the support buffer and the vertex-info
// buffer, in set 0).
struct Host : FakeGpuAccessor {
    Host(const std::vector<uint8_t>& code, const GpuGraphicsState& state) {
        Code = code;
        GraphicsState = state;
        NextBinding = Translation::ResourceReservations(false, true).ReservedCbufCount;
    }
};

std::unique_ptr<Translation::TranslatorContext> Decode(Host& host) {
    const Translation::TranslationOptions options{Translation::TargetLanguage::Spirv, Translation::HostApi::Vulkan,
                                                  Translation::TranslationFlags::None};
    return Translation::Translator::DecodeShader(0, host, options);
}

ShaderProgram TranslateAsCompute(const std::vector<uint8_t>& code, std::string& failure,
                                 const GpuGraphicsState& state = {}) {
    Host host(code, state);
    Kovrin::Common::Arena arena;
    Kovrin::Common::ArenaScope scope(arena);
    try {
        return Decode(host)->Translate(true);
    } catch (const std::exception& error) {
        failure = std::string("translation failed: ") + error.what();
        return {};
    }
}

// A vertex program and the geometry program that reads its vertices, both translated as compute:
// the geometry program takes the vertex program's output layout.
std::pair<ShaderProgram, ShaderProgram> TranslateChainAsCompute(const std::vector<uint8_t>& vertexCode,
                                                                const GpuGraphicsState& vertexState,
                                                                const std::vector<uint8_t>& geometryCode,
                                                                const GpuGraphicsState& geometryState,
                                                                std::string& failure) {
    Host vertexHost(vertexCode, vertexState);
    Host geometryHost(geometryCode, geometryState);
    Kovrin::Common::Arena arena;
    Kovrin::Common::ArenaScope scope(arena);
    try {
        const std::unique_ptr<Translation::TranslatorContext> vertex = Decode(vertexHost);
        const std::unique_ptr<Translation::TranslatorContext> geometry = Decode(geometryHost);
        geometry->TakeVertexOutputLayout(*vertex);
        ShaderProgram vertexProgram = vertex->Translate(true);
        return {std::move(vertexProgram), geometry->Translate(true)};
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

// A vertex buffer as a host binds it for a vertex program run as compute: its texels, and what
// the vertex-info buffer says of the attribute at `Location`: its first element, its stride in
// elements, its components and whether it advances per instance.
struct VertexBuffer {
    int Location = 0;
    GuestTexture Texels;
    uint32_t Offset = 0, Stride = 4, Components = 4;
    bool PerInstance = false;
};

// What a host hands a vertex program run as compute for one draw.
struct VertexDraw {
    uint32_t VertexCount = 1, InstanceCount = 1, BaseVertex = 0, BaseInstance = 0, FirstIndex = 0;
    std::vector<uint32_t> Indices;
    std::vector<VertexBuffer> Buffers;
    float PointSize = 3.5f;
    // Guest constant buffer 1, when the program reads it.
    std::vector<uint32_t> Constants;
};

// Runs `program` over the draw, with room for one vertex of `wordsPerVertex` words behind the last;
// gives the vertex output buffer.
std::vector<uint32_t> RunVertexStage(const ShaderProgram& program, const VertexDraw& d, uint32_t wordsPerVertex,
                                     std::string& error) {
    const Translation::ResourceReservations reservations(false, true);
    // The first index is the w component of the geometry counts.
    ComputeJob job = StageJob(program.ModuleBytes,
                              {d.VertexCount, d.InstanceCount, d.BaseVertex, d.BaseInstance, 0, 0, 0, d.FirstIndex},
                              {{reservations.VertexOutputBinding, (d.InstanceCount * d.VertexCount + 1) * wordsPerVertex}});
    std::vector<uint32_t>& info = job.ConstantBufferWords[kVertexInfoSlot];
    job.Textures = {Texels(TextureFormat::R32Uint, d.Indices)};
    job.TextureBindings.push_back({2, reservations.IbDataBinding, DescriptorKind::UniformTexelBuffer, {0}});
    for (const VertexBuffer& buffer : d.Buffers) {
        uint32_t* strides = &info[VertexInfoBuffer::VertexStridesOffset / 4 + 4 * buffer.Location];
        strides[0] = buffer.Stride;
        for (uint32_t c = 1; c < 4; c++) strides[c] = c < buffer.Components ? 1 : 0;
        uint32_t* offsets = &info[VertexInfoBuffer::VertexOffsetsOffset / 4 + 4 * buffer.Location];
        offsets[0] = buffer.Offset;
        offsets[1] = buffer.PerInstance ? 1 : 0;
        job.TextureBindings.push_back({2, reservations.VbDataBaseBinding + buffer.Location,
                                       DescriptorKind::UniformTexelBuffer, {static_cast<int>(job.Textures.size())}});
        job.Textures.push_back(buffer.Texels);
    }
    job.SupportBufferWords[kPointSizeWord] = Bits(d.PointSize);
    job.ConstantBuffers.insert(job.ConstantBuffers.end(), program.Info.CBuffers.begin(), program.Info.CBuffers.end());
    if (!d.Constants.empty()) job.ConstantBufferWords[1] = d.Constants;
    if (!VulkanCompute::Shared().Run(job, error)) return {};
    return job.Memory[0].Words;
}

// The draw's vertex buffers as a host describes them.
VertexDraw Described(const Draw& d) {
    VertexDraw draw;
    draw.VertexCount = d.VertexCount;
    draw.InstanceCount = d.InstanceCount;
    draw.BaseVertex = d.BaseVertex;
    draw.BaseInstance = d.BaseInstance;
    draw.FirstIndex = d.FirstIndex;
    draw.Indices = d.Indices;
    draw.PointSize = d.PointSize;
    draw.Constants = {Bits(d.Constant)};
    // The packed attribute's view gives its four fields as unsigned integers.
    constexpr int kA2B10G10R10UintPack32 = 68;
    GuestTexture packed = Texels(TextureFormat::R32Uint, d.Attribute3);
    packed.RawFormat = kA2B10G10R10UintPack32;
    draw.Buffers = {{0, Texels(TextureFormat::R32Float, d.Attribute0), d.Offset0, d.Stride0, 4, false},
                    {1, Texels(TextureFormat::R32Float, d.Attribute1), d.Offset1, d.Stride1, 2, true},
                    {2, Texels(TextureFormat::R32Uint, d.Attribute2), d.Offset2, d.Stride2, 2, false},
                    {3, std::move(packed), d.Offset3, 1, 4, false}};
    return draw;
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
    const std::vector<uint32_t> words = RunVertexStage(program, Described(draw), kWordsPerVertex, failure);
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

// What a host hands a geometry program run as compute: the vertex stage's output buffer, its
// vertices per instance, the instances, the primitives per instance and the topology remap buffer
// (each primitive's input vertices), and the sizes of the output buffers by the program's header.
struct GeometryDraw {
    std::vector<uint32_t> VertexWords;
    uint32_t VertexCount = 6, InstanceCount = 2, PrimitiveCount = 2;
    std::vector<uint32_t> Remap{0, 1, 2, 5, 2, 4};
    uint32_t OutputWords = 9;
    // A triangle strip of at most 4 vertices: 4 + 4 / 3 index slots.
    uint32_t MaxVertices = 4, IndexStride = 5;
    std::vector<uint32_t> Constants;

    // The sizes a host gives the output buffers of `program`, which writes triangle strips.
    void SizeFor(const ShaderProgram& program) {
        MaxVertices = static_cast<uint32_t>(program.Info.GeometryMaxOutputVertices);
        IndexStride = MaxVertices + MaxVertices / 3;
    }

    // Output slots are counted by instance × vertex count + primitive; room for every one of them.
    uint32_t PrimitiveSlots() const { return InstanceCount * VertexCount; }
};

// The geometry program's output buffers, and the vertex buffer it read.
struct GeometryOutput {
    std::vector<uint32_t> Vertices, Indices, Input;
};

GeometryOutput RunGeometryStage(const ShaderProgram& program, const GeometryDraw& d, std::string& error) {
    const Translation::ResourceReservations reservations(false, true);
    ComputeJob job = StageJob(program.ModuleBytes, {d.VertexCount, d.InstanceCount, 0, 0, d.PrimitiveCount, 0, 0, 0},
                              {{reservations.VertexOutputBinding, d.VertexWords.size()},
                               {reservations.GeometryVbOutputBinding, d.PrimitiveSlots() * d.MaxVertices * d.OutputWords},
                               {reservations.GeometryIbOutputBinding, d.PrimitiveSlots() * d.IndexStride}});
    job.Memory[0].Words = d.VertexWords;
    job.Textures = {Texels(TextureFormat::R32Uint, d.Remap)};
    job.TextureBindings = {{2, reservations.TrbDataBinding, DescriptorKind::UniformTexelBuffer, {0}}};
    job.ConstantBuffers.insert(job.ConstantBuffers.end(), program.Info.CBuffers.begin(), program.Info.CBuffers.end());
    if (!d.Constants.empty()) job.ConstantBufferWords[1] = d.Constants;
    if (!VulkanCompute::Shared().Run(job, error)) return {};
    return {job.Memory[1].Words, job.Memory[2].Words, job.Memory[0].Words};
}

// The output buffers of a program that emits input vertices 0, 1 and 2 of each primitive as one
// strip: `vertex` (instance, primitive within it, input vertex number) gives each output vertex's
// words. Slots past the strip's end hold restart indices, unused vertex slots stay unwritten.
template <typename VertexWords>
GeometryOutput ExpectedStrips(const GeometryDraw& d, VertexWords vertex) {
    GeometryOutput expected;
    expected.Vertices.assign(d.PrimitiveSlots() * d.MaxVertices * d.OutputWords, kUnwritten);
    expected.Indices.assign(d.PrimitiveSlots() * d.IndexStride, kUnwritten);
    expected.Input = d.VertexWords;
    for (uint32_t n = 0; n < d.InstanceCount; n++) {
        for (uint32_t x = 0; x < d.PrimitiveCount; x++) {
            const uint32_t slot = n * d.VertexCount + x;
            for (uint32_t v = 0; v < 3; v++) {
                const uint32_t output = slot * d.MaxVertices + v;
                const std::vector<uint32_t> words = vertex(n, x, d.Remap[3 * x + v]);
                EXPECT_EQ(words.size(), d.OutputWords);
                std::copy(words.begin(), words.end(), expected.Vertices.begin() + output * d.OutputWords);
                expected.Indices[slot * d.IndexStride + v] = output;
            }
            for (uint32_t i = 3; i < d.IndexStride; i++) expected.Indices[slot * d.IndexStride + i] = 0xFFFFFFFF;
        }
    }
    return expected;
}

void ExpectGeometryOutput(const GeometryOutput& actual, const GeometryOutput& expected) {
    EXPECT_EQ(actual.Vertices, expected.Vertices);
    EXPECT_EQ(actual.Indices, expected.Indices);
    EXPECT_EQ(actual.Input, expected.Input);
}

// Words of the vertex stage's output as the geometry program reads them when nothing says what the
// vertex program writes: every user attribute assumed, so 5 + 32 * 4 words a vertex (position,
// point size, then four words per attribute), each word a float of its own.
constexpr uint32_t kAssumedInputWords = 133;
std::vector<uint32_t> AssumedVertexWords(const GeometryDraw& d) {
    std::vector<uint32_t> words(d.InstanceCount * d.VertexCount * kAssumedInputWords);
    for (size_t i = 0; i < words.size(); i++) words[i] = Bits(0.5f * static_cast<float>(i));
    return words;
}

// The header of a geometry program writing a triangle strip of at most 4 vertices, and the
// graphics state of a draw of triangles.
HeaderFields StripHeader(bool passthrough = false) {
    HeaderFields header = StageHeader(ShaderStage::Geometry);
    header.OutputTopology = 7;  // triangle strip
    header.MaxOutputVertices = 4;
    header.Passthrough = passthrough;
    return header;
}
GpuGraphicsState TrianglesState() {
    GpuGraphicsState state{};
    state.Topology = InputTopology::Triangles;
    return state;
}

// A translated geometry program over triangles: a triangle strip of at most 4 vertices; `failure`
// also says why its module is not valid.
ShaderProgram TranslateGeometry(const std::vector<uint64_t>& ops, std::string& failure, bool passthrough = false) {
    ShaderProgram program = TranslateAsCompute(Program(ops, Header(StripHeader(passthrough))), failure, TrianglesState());
    if (failure.empty()) {
        const ::testing::AssertionResult valid = IsValidModule(program.ModuleBytes);
        if (!valid) failure = std::string("the module is not valid: ") + valid.message();
    }
    return program;
}

// Translates and runs the geometry program (`call`: with its calls) and compares its output buffers.
void CheckGeometryProgram(bool call) {
    std::string failure;
    const ShaderProgram program = TranslateAsCompute(GeometryProgram(StripHeader(), call), failure, TrianglesState());
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_TRUE(IsValidModule(program.ModuleBytes));

    GeometryDraw draw;
    draw.VertexWords = AssumedVertexWords(draw);
    const GeometryOutput output = RunGeometryStage(program, draw, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    // The primitive id counts the primitives of each instance from 0, as the host counts them.
    ExpectGeometryOutput(output, ExpectedStrips(draw, [&](uint32_t n, uint32_t x, uint32_t vertex) {
                             const uint32_t* in = &draw.VertexWords[(n * draw.VertexCount + vertex) * kAssumedInputWords];
                             return std::vector<uint32_t>{in[0], in[1], in[2], in[3], Bits(2.0f), in[5], in[6], in[7], x};
                         }));
}

TEST(VertexAsComputeExecution, GeometryProgramAppendsItsStripsToTheOutputBuffers) {
    FW_REQUIRE_VULKAN();
    for (const bool call : {false, true}) {
        SCOPED_TRACE(call ? "with calls" : "without calls");
        CheckGeometryProgram(call);
    }
}

// Words of each vertex of a vertex output; none where the program leaves the word undefined.
using VertexWords = std::vector<std::optional<uint32_t>>;

// Compares `words`, vertex by vertex, with what `expected` (instance, vertex number) gives; the
// vertex behind the last must stay unwritten.
template <typename Expected>
void ExpectVertexOutput(const std::vector<uint32_t>& words, const VertexDraw& d, uint32_t wordsPerVertex,
                        Expected expected) {
    ASSERT_EQ(words.size(), (d.InstanceCount * d.VertexCount + 1) * wordsPerVertex);
    for (uint32_t n = 0; n < d.InstanceCount; n++) {
        for (uint32_t x = 0; x < d.VertexCount; x++) {
            const VertexWords vertex = expected(n, x);
            ASSERT_EQ(vertex.size(), wordsPerVertex);
            const size_t at = (n * d.VertexCount + x) * wordsPerVertex;
            for (uint32_t w = 0; w < wordsPerVertex; w++) {
                if (vertex[w]) {
                    EXPECT_EQ(words[at + w], *vertex[w]) << "instance " << n << ", vertex " << x << ", word " << w;
                }
            }
        }
    }
    const size_t behind = d.InstanceCount * d.VertexCount * wordsPerVertex;
    EXPECT_EQ(std::vector<uint32_t>(words.begin() + behind, words.end()),
              std::vector<uint32_t>(wordsPerVertex, kUnwritten));
}

// Four vertices of two instances through an index buffer; attribute 0 has four float components
// per vertex: element 4 * vertex + c holds 10 + vertex + c / 4.
VertexDraw FourVertices() {
    VertexDraw d;
    d.VertexCount = 4;
    d.InstanceCount = 2;
    d.Indices = {2, 0, 3, 1};
    std::vector<float> attribute0;
    for (uint32_t e = 0; e < 16; e++) attribute0.push_back(10.0f + static_cast<float>(e) / 4.0f);
    d.Buffers = {{0, Texels(TextureFormat::R32Float, attribute0)}};
    return d;
}

float FourVerticesAttribute0(const VertexDraw& d, uint32_t x, uint32_t c) {
    return 10.0f + static_cast<float>(4 * d.Indices[x] + c) / 4.0f;
}

TEST(VertexAsComputeExecution, FixedFunctionOutputsReachTheUserAttributesTheyTravelIn) {
    FW_REQUIRE_VULKAN();
    // Each program writes the position (attribute 0) and fixed-function outputs from attribute 0
    // and R4 = its x + y. The output holds, after the position and the point size, four words per
    // user attribute written, in ascending order: fog travels in 16 (in its third word), the front
    // colour in 17, texture coordinate 1 in 22.
    struct Case {
        const char* Name;
        std::vector<uint64_t> Stores;
        uint32_t Words;
        // Per output word: the component of attribute 0, 4 for R4, -1 for a word left undefined.
        std::vector<int> Sources;
    };
    const Case cases[] = {
        {"front colour", {Ast(1, 0x280, 4)}, 9, {1, 2, 3, 4}},
        {"fog and texture coordinate 1", {Ast(4, 0x2E8), Ast(0, 0x310, 4)}, 13, {-1, -1, 4, -1, 0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint64_t> ops{Ald(0, 0x80, 4), FaddR(4, 0, 1), Ast(0, 0x70, 4)};
        ops.insert(ops.end(), c.Stores.begin(), c.Stores.end());
        ops.push_back(Exit());
        std::string failure;
        const ShaderProgram program =
            TranslateAsCompute(Program(ops, Header(StageHeader(ShaderStage::Vertex))), failure);
        ASSERT_TRUE(failure.empty()) << failure;
        ASSERT_TRUE(IsValidModule(program.ModuleBytes));
        const VertexDraw draw = FourVertices();
        const std::vector<uint32_t> words = RunVertexStage(program, draw, c.Words, failure);
        ASSERT_TRUE(failure.empty()) << failure;
        ExpectVertexOutput(words, draw, c.Words, [&](uint32_t, uint32_t x) {
            auto a = [&](int component) { return Bits(FourVerticesAttribute0(draw, x, component)); };
            const uint32_t r4 = Bits(FourVerticesAttribute0(draw, x, 0) + FourVerticesAttribute0(draw, x, 1));
            VertexWords vertex{a(0), a(1), a(2), a(3), Bits(draw.PointSize)};
            for (int source : c.Sources) {
                vertex.push_back(source < 0 ? std::nullopt : std::optional<uint32_t>(source == 4 ? r4 : a(source)));
            }
            return vertex;
        });
    }
}

TEST(VertexAsComputeExecution, RegisterAddressedWordsAreTheAttributeAndOutputTheAddressNames) {
    FW_REQUIRE_VULKAN();
    // Attribute 0 (unsigned integers) gives each vertex two attribute addresses: R0 the one to read
    // a word at, R1 the output to store it to. An indexed read reaches user attributes 0-15, an
    // indexed store every user attribute of the vertex data, so the program reads attributes 0-15
    // and writes user attributes 0-31 (the position and every output start as (0, 0, 0, 1)). Attributes 1-15 hold floats: component c of attribute l of vertex v
    // is 100 l + 4 v + c + 0.25.
    const std::vector<uint64_t> ops{Ald(0, 0x80, 2), AldAt(2, 0), AstAt(2, 1), Exit()};
    GpuGraphicsState state{};
    state.AttributeTypes[0] = AttributeType::Uint;
    std::string failure;
    const ShaderProgram program =
        TranslateAsCompute(Program(ops, Header(StageHeader(ShaderStage::Vertex))), failure, state);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_TRUE(IsValidModule(program.ModuleBytes));

    struct Word {
        uint32_t Location, Component;
        uint32_t Address() const { return 0x80 + 16 * Location + 4 * Component; }
    };
    VertexDraw draw;
    draw.VertexCount = 6;
    draw.Indices = {0, 1, 2, 3, 4, 5};
    std::vector<Word> loads, stores;
    std::vector<uint32_t> addresses;
    for (uint32_t v = 0; v < draw.VertexCount; v++) {
        // Vertex 5 reads its own attribute 0, the store address.
        loads.push_back({(3 * v + 1) % 16, v % 4});
        stores.push_back({(5 * v + 2) % 16, (v + 3) % 4});
        addresses.insert(addresses.end(), {loads[v].Address(), stores[v].Address(), 7, 9});
    }
    draw.Buffers.push_back({0, Texels(TextureFormat::R32Uint, addresses)});
    auto value = [](uint32_t location, uint32_t v, uint32_t c) { return 100.0f * location + 4.0f * v + c + 0.25f; };
    for (uint32_t l = 1; l < 16; l++) {
        std::vector<float> words;
        for (uint32_t v = 0; v < draw.VertexCount; v++) {
            for (uint32_t c = 0; c < 4; c++) words.push_back(value(l, v, c));
        }
        draw.Buffers.push_back({static_cast<int>(l), Texels(TextureFormat::R32Float, words)});
    }
    constexpr uint32_t kWords = 5 + 32 * 4;
    const std::vector<uint32_t> words = RunVertexStage(program, draw, kWords, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    ExpectVertexOutput(words, draw, kWords, [&](uint32_t, uint32_t v) {
        VertexWords vertex{0, 0, 0, Bits(1.0f), Bits(draw.PointSize)};
        for (uint32_t l = 0; l < 32; l++) vertex.insert(vertex.end(), {0, 0, 0, Bits(1.0f)});
        const Word load = loads[v];
        const uint32_t read = load.Location == 0 ? addresses[4 * v + load.Component]
                                                 : Bits(value(load.Location, v, load.Component));
        vertex[5 + 4 * stores[v].Location + stores[v].Component] = read;
        return vertex;
    });
}

TEST(VertexAsComputeExecution, GeometryRegisterAddressedLoadsReadTheAttributeOfTheVertexInRegisters) {
    FW_REQUIRE_VULKAN();
    // Three vertices: input vertex 1's attribute 0 through an address the program holds as a
    // constant, vertex 2's attribute 0 and vertex 0's attribute 1 through addresses read from
    // constant buffer 1. Each is emitted with that vertex's position.
    std::vector<uint64_t> ops{Mov32i(20, 0),    Mov32i(21, 1),    Mov32i(22, 2), Mov32i(23, 0x80),
                              MovC(24, 1, 0),   MovC(25, 1, 1),   Mov32i(8, Bits(2.0f))};
    const std::pair<int, int> reads[] = {{21, 23}, {22, 24}, {20, 25}};  // vertex register, address register
    for (const auto& [vertex, address] : reads) {
        ops.insert(ops.end(), {Ald(0, 0x70, 4, vertex), AldAt(4, address, 4, vertex), Ast(0, 0x70, 4), Ast(8, 0x6C),
                               Ast(4, 0x80, 4), Out(1)});
    }
    ops.insert(ops.end(), {Out(2), Exit()});
    std::string failure;
    const ShaderProgram program = TranslateGeometry(ops, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_TRUE(IsValidModule(program.ModuleBytes));

    GeometryDraw draw;
    draw.VertexWords = AssumedVertexWords(draw);
    draw.Constants = {0x80, 0x90};
    // The strip's vertices in order are input vertices 1, 2 and 0: remap them so that the expected
    // strip reads input vertex k in place k.
    const std::vector<uint32_t> remap = draw.Remap;
    const GeometryOutput output = RunGeometryStage(program, draw, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    GeometryDraw emitted = draw;
    for (uint32_t x = 0; x < draw.PrimitiveCount; x++) {
        for (uint32_t k = 0; k < 3; k++) emitted.Remap[3 * x + k] = remap[3 * x + (k + 1) % 3];
    }
    ExpectGeometryOutput(output, ExpectedStrips(emitted, [&](uint32_t n, uint32_t x, uint32_t vertex) {
                             const uint32_t* in = &draw.VertexWords[(n * draw.VertexCount + vertex) * kAssumedInputWords];
                             // The third vertex emitted (input vertex 0) carries attribute 1.
                             const uint32_t* attribute = vertex == remap[3 * x] ? in + 9 : in + 5;
                             return std::vector<uint32_t>{in[0], in[1], in[2], in[3], Bits(2.0f),
                                                          attribute[0], attribute[1], attribute[2], attribute[3]};
                         }));
}

// Six vertices of two instances (identity indices): attribute 0 per vertex, element e holding
// 1 + e / 2, and attribute 1 per instance, element e holding -100 - 2e; four components each.
struct ChainDraw {
    VertexDraw Draw;
    std::vector<float> Attribute0, Attribute1;

    explicit ChainDraw(const GeometryDraw& geometry) {
        Draw.VertexCount = geometry.VertexCount;
        Draw.InstanceCount = geometry.InstanceCount;
        for (uint32_t i = 0; i < Draw.VertexCount; i++) Draw.Indices.push_back(i);
        for (uint32_t e = 0; e < 4 * Draw.VertexCount; e++) Attribute0.push_back(1.0f + 0.5f * e);
        for (uint32_t e = 0; e < 4 * Draw.InstanceCount; e++) Attribute1.push_back(-100.0f - 2.0f * e);
        Draw.Buffers = {{0, Texels(TextureFormat::R32Float, Attribute0)},
                        {1, Texels(TextureFormat::R32Float, Attribute1), 0, 4, 4, true}};
    }

    // The first words of a vertex the passthrough programs below emit for input vertex `vertex` of
    // instance `n`: its position (attribute 0), the point size 2 and attribute 1.
    std::vector<uint32_t> PositionSizeAndAttribute1(uint32_t n, uint32_t vertex) const {
        const float* a0 = &Attribute0[4 * vertex];
        const float* a1 = &Attribute1[4 * n];
        return {Bits(a0[0]), Bits(a0[1]), Bits(a0[2]), Bits(a0[3]), Bits(2.0f),
                Bits(a1[0]), Bits(a1[1]), Bits(a1[2]), Bits(a1[3])};
    }

    // Translates the vertex program `vertexOps`, whose vertices are `vertexWords` words, and the
    // triangle strip geometry program `geometryOps` (`passthrough` or not) as a chain; runs the
    // vertex program over the draw, then the geometry program over the vertices it wrote (which
    // become `geometry`'s, whose output buffers take the program's sizes).
    GeometryOutput Run(const std::vector<uint64_t>& vertexOps, uint32_t vertexWords,
                       const std::vector<uint64_t>& geometryOps, bool passthrough, GeometryDraw& geometry,
                       std::string& error) const {
        const auto [vertexProgram, geometryProgram] =
            TranslateChainAsCompute(Program(vertexOps, Header(StageHeader(ShaderStage::Vertex))), {},
                                    Program(geometryOps, Header(StripHeader(passthrough))), TrianglesState(), error);
        if (!error.empty()) return {};
        if (!IsValidModule(vertexProgram.ModuleBytes) || !IsValidModule(geometryProgram.ModuleBytes)) {
            error = "a module is not valid";
            return {};
        }
        geometry.SizeFor(geometryProgram);
        geometry.VertexWords = RunVertexStage(vertexProgram, Draw, vertexWords, error);
        if (!error.empty()) return {};
        geometry.VertexWords.resize(Draw.InstanceCount * Draw.VertexCount * vertexWords);
        return RunGeometryStage(geometryProgram, geometry, error);
    }
};

TEST(VertexAsComputeExecution, VertexAndGeometryProgramsChainedAsComputeAgreeOnTheVertexData) {
    FW_REQUIRE_VULKAN();
    // The vertex program: position = attribute 0 (per vertex), clip distance 0 = its y, output 1 =
    // attribute 1 (per instance), front colour = (a1.y, a1.z, a1.w, a0.x + a1.x). Its vertices are
    // the position, the point size, clip distance 0, user attribute 1 and user attribute 17 (the
    // front colour's): 14 words, not the 133 a geometry program assumes without knowing it.
    const std::vector<uint64_t> vertexOps{Ald(0, 0x80, 4), Ald(4, 0x90, 4),  FaddR(8, 0, 4),   Ast(0, 0x70, 4),
                                          Ast(1, 0x2C0),   Ast(4, 0x90, 4),  Ast(5, 0x280, 4), Exit()};
    // The geometry program emits each input vertex's position, point size 2, output 0 = the
    // vertex's output 1, and the vertex's front colour.
    std::vector<uint64_t> geometryOps{Mov32i(20, 0), Mov32i(21, 1), Mov32i(22, 2), Mov32i(12, Bits(2.0f))};
    for (int v = 0; v < 3; v++) {
        geometryOps.insert(geometryOps.end(),
                           {Ald(0, 0x70, 4, 20 + v), Ald(4, 0x90, 4, 20 + v), Ald(8, 0x280, 4, 20 + v), Ast(0, 0x70, 4),
                            Ast(12, 0x6C), Ast(4, 0x80, 4), Ast(8, 0x280, 4), Out(1)});
    }
    geometryOps.insert(geometryOps.end(), {Out(2), Exit()});
    std::string failure;
    GeometryDraw geometry;
    geometry.OutputWords = 13;  // position, point size, output 0, user attribute 17
    const ChainDraw chain(geometry);
    const GeometryOutput output = chain.Run(vertexOps, 14, geometryOps, false, geometry, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    ExpectGeometryOutput(output, ExpectedStrips(geometry, [&](uint32_t n, uint32_t, uint32_t vertex) {
                             const float* a0 = &chain.Attribute0[4 * vertex];
                             const float* a1 = &chain.Attribute1[4 * n];
                             return std::vector<uint32_t>{Bits(a0[0]), Bits(a0[1]), Bits(a0[2]), Bits(a0[3]), Bits(2.0f),
                                                          Bits(a1[0]), Bits(a1[1]), Bits(a1[2]), Bits(a1[3]),
                                                          Bits(a1[1]), Bits(a1[2]), Bits(a1[3]), Bits(a0[0] + a1[0])};
                         }));
}

TEST(VertexAsComputeExecution, PassthroughGeometryProgramsHandOnEveryUserAttributeOfTheVertexData) {
    FW_REQUIRE_VULKAN();
    // The passthrough program writes the point size 2, x = 7.5 of user attribute 3 (which then
    // starts as (0, 0, 0, 1)) and the front colour (2, 7.5, 2, 7.5), which travels in user
    // attribute 17; its epilogue emits each input vertex with its position and the user attributes
    // of the vertex data, save the two it writes itself.
    const std::vector<uint64_t> geometryOps{Mov32i(8, Bits(2.0f)), Mov32i(9, Bits(7.5f)), MovR(10, 8), MovR(11, 9),
                                            Ast(8, 0x6C),          Ast(9, 0xB0),          Ast(8, 0x280, 4), Exit()};
    const std::vector<uint32_t> own{Bits(7.5f), 0, 0, Bits(1.0f)};
    const std::vector<uint32_t> ownColour{Bits(2.0f), Bits(7.5f), Bits(2.0f), Bits(7.5f)};
    std::string failure;
    {
        SCOPED_TRACE("after a vertex program assumed to write every user attribute");
        const ShaderProgram program = TranslateGeometry(geometryOps, failure, true);
        ASSERT_TRUE(failure.empty()) << failure;
        ASSERT_TRUE(IsValidModule(program.ModuleBytes));
        GeometryDraw draw;
        draw.SizeFor(program);  // a passthrough program emits the 3 vertices of its triangle
        draw.OutputWords = kAssumedInputWords;
        draw.VertexWords = AssumedVertexWords(draw);
        const GeometryOutput output = RunGeometryStage(program, draw, failure);
        ASSERT_TRUE(failure.empty()) << failure;
        ExpectGeometryOutput(output, ExpectedStrips(draw, [&](uint32_t n, uint32_t, uint32_t vertex) {
                                 const uint32_t* in = &draw.VertexWords[(n * draw.VertexCount + vertex) * kAssumedInputWords];
                                 std::vector<uint32_t> words(in, in + kAssumedInputWords);
                                 words[4] = Bits(2.0f);
                                 std::copy(own.begin(), own.end(), words.begin() + 5 + 4 * 3);
                                 std::copy(ownColour.begin(), ownColour.end(), words.begin() + 5 + 4 * 17);
                                 return words;
                             }));
    }
    {
        // The vertex program writes the position (attribute 0), user attribute 1 (attribute 1) and
        // a front colour of its own (attribute 0 again). The passthrough program's vertices hold the
        // position, the point size and user attributes 1, 3 and 17.
        SCOPED_TRACE("chained after its vertex program");
        const std::vector<uint64_t> vertexOps{Ald(0, 0x80, 4), Ald(4, 0x90, 4), Ast(0, 0x70, 4), Ast(4, 0x90, 4),
                                              Ast(0, 0x280, 4), Exit()};
        GeometryDraw geometry;
        geometry.OutputWords = 17;
        const ChainDraw chain(geometry);
        // The vertex program's vertices: position, point size, user attributes 1 and 17.
        const GeometryOutput output = chain.Run(vertexOps, 13, geometryOps, true, geometry, failure);
        ASSERT_TRUE(failure.empty()) << failure;
        ExpectGeometryOutput(output, ExpectedStrips(geometry, [&](uint32_t n, uint32_t, uint32_t vertex) {
                                 std::vector<uint32_t> words = chain.PositionSizeAndAttribute1(n, vertex);
                                 words.insert(words.end(), own.begin(), own.end());
                                 words.insert(words.end(), ownColour.begin(), ownColour.end());
                                 return words;
                             }));
    }
}

TEST(VertexAsComputeExecution, PassthroughGeometryProgramStoringThroughARegisterHandsOnWhatItDoesNotWrite) {
    FW_REQUIRE_VULKAN();
    // The vertex program writes the position (attribute 0), user attribute 0 (attribute 1) and user
    // attribute 5 (attribute 0 again): 13 words a vertex. The passthrough program writes the point
    // size 2 and (5, 6, 7, 8) into user attribute 5 through a register address, which may reach
    // any user attribute: its vertices hold all 32 (133 words), user attribute 0 handed on from
    // each input vertex, 5 its own, the others as every output starts, (0, 0, 0, 1).
    const std::vector<uint64_t> vertexOps{Ald(0, 0x80, 4), Ald(4, 0x90, 4), Ast(0, 0x70, 4), Ast(4, 0x80, 4),
                                          Ast(0, 0xD0, 4), Exit()};
    const std::vector<uint64_t> geometryOps{Mov32i(8, Bits(2.0f)), Ast(8, 0x6C),          Mov32i(12, Bits(5.0f)),
                                            Mov32i(13, Bits(6.0f)), Mov32i(14, Bits(7.0f)), Mov32i(15, Bits(8.0f)),
                                            Mov32i(9, 0xD0),        AstAt(12, 9, 4),        Exit()};
    std::string failure;
    GeometryDraw geometry;
    geometry.OutputWords = 5 + 32 * 4;
    const ChainDraw chain(geometry);
    const GeometryOutput output = chain.Run(vertexOps, 13, geometryOps, true, geometry, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    ExpectGeometryOutput(output, ExpectedStrips(geometry, [&](uint32_t n, uint32_t, uint32_t vertex) {
                             std::vector<uint32_t> words = chain.PositionSizeAndAttribute1(n, vertex);
                             for (int a = 1; a < 32; a++) {
                                 if (a == 5) {
                                     words.insert(words.end(), {Bits(5.0f), Bits(6.0f), Bits(7.0f), Bits(8.0f)});
                                 } else {
                                     words.insert(words.end(), {0, 0, 0, Bits(1.0f)});
                                 }
                             }
                             return words;
                         }));
}

// User attributes 0-31 as a program run as compute leaves them, four words each: every one starts
// as an output never written, (0, 0, 0, 1); a store through a register address writes the words
// of user attributes it reaches (0x80 to 0x27F) and nothing else.
struct UserAttributeWords {
    static constexpr uint32_t kFirst = 0x80, kEnd = 0x280;
    std::vector<uint32_t> Words;

    UserAttributeWords() {
        for (int a = 0; a < 32; a++) Words.insert(Words.end(), {0, 0, 0, Bits(1.0f)});
    }
    void Store(uint32_t address, const std::vector<uint32_t>& values) {
        for (uint32_t i = 0; i < values.size(); i++) {
            const uint32_t at = address + 4 * i;
            if (at >= kFirst && at < kEnd) Words[(at - kFirst) / 4] = values[i];
        }
    }
    // The four words from `address` on: an address outside the user attributes reads what a
    // component never written reads, 1.0 in fourth place, else 0.
    std::vector<uint32_t> Read(uint32_t address) const {
        std::vector<uint32_t> words;
        for (uint32_t i = 0; i < 4; i++) {
            const uint32_t at = address + 4 * i;
            const bool fourth = ((at - kFirst) >> 2 & 3) == 3;
            words.push_back(at >= kFirst && at < kEnd ? Words[(at - kFirst) / 4] : fourth ? Bits(1.0f) : 0);
        }
        return words;
    }
};

constexpr uint32_t kUserAttribute20 = 0x80 + 16 * 20;

// Puts the attribute address `address` into register `reg`: a constant, which the translator folds
// into the access, or (`runTime`) word 0 of constant buffer 1, which then holds it.
uint64_t LoadAddress(int reg, uint32_t address, bool runTime) { return runTime ? MovC(reg, 1, 0) : Mov32i(reg, address); }

// A vertex program and a geometry program chained as compute, each case on its own: the vertex
// program writes the position and user attribute 0 from attribute 0 and, through the register
// address `Store` (when there is one), attribute 1's four words. Its vertices hold the position,
// the point size and user attribute 0 (9 words), and every user attribute (133 words) when it
// stores through a register: the vertex data has no location limit. The geometry program emits
// each input vertex's position, point size 2, output 0 = user attribute `Named` read by name,
// output 1 = the four words from the register address `Read` on. Both addresses are constants or
// (`runTime`) read from constant buffer 1.
struct ChainedRegisterCase {
    const char* Name;
    std::optional<uint32_t> Store;
    int Named;
    uint32_t Read;
};

void CheckChainedRegisterCase(const ChainedRegisterCase& c, bool runTime) {
    std::vector<uint64_t> vertexOps{Ald(0, 0x80, 4), Ald(4, 0x90, 4), Ast(0, 0x70, 4), Ast(0, 0x80, 4)};
    if (c.Store) vertexOps.insert(vertexOps.end(), {LoadAddress(9, *c.Store, runTime), AstAt(4, 9, 4)});
    vertexOps.push_back(Exit());
    std::vector<uint64_t> geometryOps{Mov32i(20, 0), Mov32i(21, 1), Mov32i(22, 2), LoadAddress(23, c.Read, runTime),
                                      Mov32i(12, Bits(2.0f))};
    for (int v = 0; v < 3; v++) {
        geometryOps.insert(geometryOps.end(), {Ald(0, 0x70, 4, 20 + v), Ald(4, 0x80 + 16 * c.Named, 4, 20 + v),
                                               AldAt(8, 23, 4, 20 + v), Ast(0, 0x70, 4), Ast(12, 0x6C), Ast(4, 0x80, 4),
                                               Ast(8, 0x90, 4), Out(1)});
    }
    geometryOps.insert(geometryOps.end(), {Out(2), Exit()});
    std::string failure;
    GeometryDraw geometry;
    geometry.OutputWords = 13;  // position, point size, outputs 0 and 1
    geometry.Constants = {c.Read};
    ChainDraw chain(geometry);
    if (c.Store) chain.Draw.Constants = {*c.Store};
    const GeometryOutput output = chain.Run(vertexOps, c.Store ? 133 : 9, geometryOps, false, geometry, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    ExpectGeometryOutput(output, ExpectedStrips(geometry, [&](uint32_t n, uint32_t, uint32_t vertex) {
                             std::vector<uint32_t> a0, a1;
                             for (int i = 0; i < 4; i++) {
                                 a0.push_back(Bits(chain.Attribute0[4 * vertex + i]));
                                 a1.push_back(Bits(chain.Attribute1[4 * n + i]));
                             }
                             UserAttributeWords written;
                             written.Store(0x80, a0);
                             if (c.Store) written.Store(*c.Store, a1);
                             std::vector<uint32_t> words = a0;
                             words.push_back(Bits(2.0f));
                             const std::vector<uint32_t> named = written.Read(0x80 + 16 * c.Named);
                             const std::vector<uint32_t> read = written.Read(c.Read);
                             words.insert(words.end(), named.begin(), named.end());
                             words.insert(words.end(), read.begin(), read.end());
                             return words;
                         }));
}

TEST(VertexAsComputeExecution, ChainedVertexRegisterStoresReachEveryUserAttributeAndNoOther) {
    FW_REQUIRE_VULKAN();
    const ChainedRegisterCase cases[] = {
        {"attribute 20 stored through a register", kUserAttribute20, 20, kUserAttribute20},
        {"attribute 20 never stored", std::nullopt, 20, kUserAttribute20},
        {"a store across the end of attribute 31", 0x274, 31, 0x27C},
        {"a store below the user attributes", 0x70, 0, 0x70},
        {"a store past the user attributes", 0x280, 0, 0x80},
    };
    for (const bool runTime : {false, true}) {
        SCOPED_TRACE(runTime ? "addresses read at run time" : "constant addresses");
        for (const ChainedRegisterCase& c : cases) {
            SCOPED_TRACE(c.Name);
            CheckChainedRegisterCase(c, runTime);
        }
    }
}

// A geometry program that emits each input vertex's position with point size 2 and (5, 6, 7, 8)
// stored through the register address `address` (a constant or, `runTime`, read from constant
// buffer 1): its vertices hold the position, the point size and every user attribute (133 words).
void CheckGeometryRegisterStore(uint32_t address, bool runTime) {
    const std::vector<uint32_t> stored{Bits(5.0f), Bits(6.0f), Bits(7.0f), Bits(8.0f)};
    std::vector<uint64_t> ops{Mov32i(20, 0), Mov32i(21, 1), Mov32i(22, 2), Mov32i(8, Bits(2.0f)),
                              LoadAddress(9, address, runTime)};
    for (int i = 0; i < 4; i++) ops.push_back(Mov32i(12 + i, stored[i]));
    for (int v = 0; v < 3; v++) {
        ops.insert(ops.end(), {Ald(0, 0x70, 4, 20 + v), Ast(0, 0x70, 4), Ast(8, 0x6C), AstAt(12, 9, 4), Out(1)});
    }
    ops.insert(ops.end(), {Out(2), Exit()});
    std::string failure;
    const ShaderProgram program = TranslateGeometry(ops, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    GeometryDraw draw;
    draw.OutputWords = 133;
    draw.VertexWords = AssumedVertexWords(draw);
    draw.Constants = {address};
    const GeometryOutput output = RunGeometryStage(program, draw, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    UserAttributeWords written;
    written.Store(address, stored);
    ExpectGeometryOutput(output, ExpectedStrips(draw, [&](uint32_t n, uint32_t, uint32_t vertex) {
                             const uint32_t* in = &draw.VertexWords[(n * draw.VertexCount + vertex) * kAssumedInputWords];
                             std::vector<uint32_t> words{in[0], in[1], in[2], in[3], Bits(2.0f)};
                             words.insert(words.end(), written.Words.begin(), written.Words.end());
                             return words;
                         }));
}

TEST(VertexAsComputeExecution, GeometryRegisterStoresReachEveryUserAttributeAndNoOther) {
    FW_REQUIRE_VULKAN();
    const std::pair<const char*, uint32_t> cases[] = {
        {"attribute 20", kUserAttribute20},
        {"across the end of attribute 31", 0x274},
        {"below the user attributes", 0x70},
        {"past the user attributes", 0x280},
    };
    for (const bool runTime : {false, true}) {
        SCOPED_TRACE(runTime ? "address read at run time" : "constant address");
        for (const auto& [name, address] : cases) {
            SCOPED_TRACE(name);
            CheckGeometryRegisterStore(address, runTime);
        }
    }
}

TEST(VertexAsComputeExecution, PassthroughGeometryProgramWithTwoExitsHandsOnAtEach) {
    FW_REQUIRE_VULKAN();
    // After a vertex program assumed to write every user attribute, the passthrough program writes
    // the point size 2; primitive 0 then ends at the first EXIT, handing on every user attribute of
    // its vertices, while the others store (5, 6, 7, 8) into user attribute 5 through a register
    // address before the second, handing on the other 31.
    const std::vector<uint64_t> ops{Ald(10, 0x60),          GuestCalls::IsetpU32(0, 10, 0, GuestCalls::Eq),
                                    Mov32i(8, Bits(2.0f)),  Ast(8, 0x6C),
                                    Exit(Guard(0)),         Mov32i(12, Bits(5.0f)),
                                    Mov32i(13, Bits(6.0f)), Mov32i(14, Bits(7.0f)),
                                    Mov32i(15, Bits(8.0f)), Mov32i(9, 0xD0),
                                    AstAt(12, 9, 4),        Exit()};
    std::string failure;
    const ShaderProgram program = TranslateGeometry(ops, failure, true);
    ASSERT_TRUE(failure.empty()) << failure;
    GeometryDraw draw;
    draw.SizeFor(program);
    draw.OutputWords = kAssumedInputWords;
    draw.VertexWords = AssumedVertexWords(draw);
    const GeometryOutput output = RunGeometryStage(program, draw, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    ExpectGeometryOutput(output, ExpectedStrips(draw, [&](uint32_t n, uint32_t x, uint32_t vertex) {
                             const uint32_t* in = &draw.VertexWords[(n * draw.VertexCount + vertex) * kAssumedInputWords];
                             std::vector<uint32_t> words(in, in + kAssumedInputWords);
                             words[4] = Bits(2.0f);
                             if (x != 0) {
                                 const uint32_t own[] = {Bits(5.0f), Bits(6.0f), Bits(7.0f), Bits(8.0f)};
                                 std::copy(std::begin(own), std::end(own), words.begin() + 5 + 4 * 5);
                             }
                             return words;
                         }));
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
