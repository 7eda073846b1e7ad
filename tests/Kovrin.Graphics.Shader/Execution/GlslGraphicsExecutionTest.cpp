// Guest vertex and fragment programs translated whole through both back ends (the GLSL text
// compiled by glslangValidator, both modules checked by spirv-val), drawn on the CPU Vulkan driver
// and compared with each other and with what the guest code means: an input that a fragment
// program reads through a register address is interpolated as its own header says, and a
// level-of-detail query outside a fragment program answers level 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Translation/Translator.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/Glsl/GlslTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/SpirvTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/Decoders/OperandFields.h"
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"
#include "tests/Kovrin.Graphics.Shader/Translation/TextureWords.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using Id = InstEmitterId;
using Texel = std::array<uint32_t, 4>;
using Translation::TargetLanguage;

constexpr TargetLanguage kLanguages[] = {TargetLanguage::Spirv, TargetLanguage::Glsl};
constexpr uint32_t kClear = 0xFFFF0000u;  // a NaN no program writes

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }
float FloatOf(uint32_t bits) { return std::bit_cast<float>(bits); }
const char* NameOf(TargetLanguage language) { return language == TargetLanguage::Spirv ? "SPIR-V" : "GLSL"; }

// IPA of the input at the byte address in R`srcA` (IDX), multiplied by R`srcB` (MUL).
uint64_t IpaIndexedMultiplied(int dest, int srcA, int srcB) {
    return Word(Id::Ipa, Rd(dest) | Ra(srcA) | At(20, srcB) | Bit(38) | At(54, 1));
}
constexpr uint32_t kMufuRcp = 4;

// The program of one stage: its header and `ops`, EXIT appended.
std::vector<uint8_t> StageCode(const HeaderFields& header, std::vector<uint64_t> ops) {
    ops.push_back(Exit());
    return Program(ops, Header(header));
}

// Every vertex program starts with attribute 0 into R0-R3 and out as the position.
std::vector<uint8_t> VertexCode(const std::vector<uint64_t>& ops) {
    std::vector<uint64_t> all = {Ald(0, 0x80, 4), Ast(0, 0x70, 4)};
    all.insert(all.end(), ops.begin(), ops.end());
    return StageCode(StageHeader(ShaderStage::Vertex), all);
}

// A fragment program writing target 0, whose user attributes 0-3 have the input map bytes of
// `imap0` (a byte each from the lowest; 0x55 flat, 0xAA perspective, 0xFF screen-linear in every
// component).
std::vector<uint8_t> FragmentCode(uint32_t imap0, const std::vector<uint64_t>& ops) {
    HeaderFields header = StageHeader(ShaderStage::Fragment, 0xF);
    header.Imap0 = imap0;
    return StageCode(header, ops);
}
constexpr uint32_t kFlat = 0x55, kPerspective = 0xAA, kScreenLinear = 0xFF;
// The input map byte `type` for user attribute `attribute` (0-3).
constexpr uint32_t Imap(int attribute, uint32_t type) { return type << (8 * attribute); }

// Translates one stage's `code` for `language` (GLSL compiled for Vulkan) into `program`, with
// `program.ModuleBytes` checked by spirv-val.
::testing::AssertionResult Translate(const std::vector<uint8_t>& code, TargetLanguage language,
                                     ShaderProgram& program) {
    FakeGpuAccessor host;
    host.Code = code;
    host.GraphicsState.OriginUpperLeft = true;  // as every Vulkan host has it
    const Translation::TranslationOptions options{language, Translation::HostApi::Vulkan,
                                                  Translation::TranslationFlags::None};
    {
        Kovrin::Common::Arena arena;
        Kovrin::Common::ArenaScope scope(arena);
        program = Translation::Translator::DecodeShader(0, host, options)->Translate();
    }
    if (language == TargetLanguage::Glsl) {
        Glslang glslang;
        std::string messages;
        program.ModuleBytes = glslang.Compile(program.Code, program.Info.Stage, messages);
        if (program.ModuleBytes.empty()) return ::testing::AssertionFailure() << messages << "\n" << program.Code;
    }
    return IsValidModule(program.ModuleBytes);
}

// A draw of a vertex and a fragment program into one float target: `Prepare` gives the vertices
// (and may change the job's size), `Textures` what either stage samples, by handle.
struct PairDraw {
    std::vector<uint8_t> Vertex, Fragment;
    std::function<void(DrawJob&)> Prepare;
    std::map<int, GuestTexture> Textures = {};
    // The words of constant buffer 1, which either stage may read.
    std::vector<uint32_t> ConstantBuffer1 = {};
};

// Translates both stages for `language`, binds their buffers and textures and draws; `texels`
// then holds target 0 row by row.
::testing::AssertionResult Draw(const PairDraw& pair, TargetLanguage language, std::vector<Texel>& texels) {
    ShaderProgram vertex, fragment;
    if (auto valid = Translate(pair.Vertex, language, vertex); !valid) return valid << "(vertex program)";
    if (auto valid = Translate(pair.Fragment, language, fragment); !valid) return valid << "(fragment program)";
    DrawJob job;
    job.VertexModule = vertex.ModuleBytes;
    job.FragmentModule = fragment.ModuleBytes;
    job.FragmentOutputMap = static_cast<uint32_t>(fragment.Info.FragmentOutputMap);
    for (const ShaderProgram* stage : {&vertex, &fragment}) {
        for (const BufferDescriptor& buffer : stage->Info.CBuffers) {
            const bool bound = std::any_of(job.ConstantBuffers.begin(), job.ConstantBuffers.end(),
                                           [&](const BufferDescriptor& b) { return b.Binding == buffer.Binding; });
            if (!bound) job.ConstantBuffers.push_back(buffer);
        }
        for (const TextureDescriptor& descriptor : stage->Info.Textures) {
            const auto found = pair.Textures.find(descriptor.HandleIndex);
            if (found == pair.Textures.end()) {
                return ::testing::AssertionFailure() << "no texture for handle " << descriptor.HandleIndex;
            }
            job.BindTexture(descriptor, false, static_cast<int>(job.Textures.size()));
            job.Textures.push_back(found->second);
        }
    }
    job.Targets = {{0, ComponentType::Float, {kClear, kClear, kClear, kClear}, {}}};
    pair.Prepare(job);
    job.ConstantBufferWords[1] = pair.ConstantBuffer1;
    std::string error;
    if (!VulkanCompute::Shared().Draw(job, error)) return ::testing::AssertionFailure() << error;
    texels = job.Targets[0].Texels;
    return ::testing::AssertionSuccess();
}

// Whether `actual` is `expected` (bits) or, when both are floats, within `tolerance` of it.
bool Near(uint32_t actual, uint32_t expected, float tolerance) {
    return actual == expected || std::fabs(FloatOf(actual) - FloatOf(expected)) <= tolerance;
}

// Draws `pair` through both back ends: every texel of target 0 must be near `expected` (x, y) in
// each, and the two must be as near each other.
void ExpectDrawn(const PairDraw& pair, const std::function<Texel(uint32_t, uint32_t)>& expected, float tolerance) {
    std::map<TargetLanguage, std::vector<Texel>> drawn;
    for (const TargetLanguage language : kLanguages) {
        SCOPED_TRACE(NameOf(language));
        ASSERT_TRUE(Draw(pair, language, drawn[language]));
        const std::vector<Texel>& texels = drawn[language];
        const uint32_t width = DrawJob{}.Width;
        int wrong = 0;
        for (size_t i = 0; i < texels.size() && wrong < 4; i++) {
            const auto x = static_cast<uint32_t>(i % width), y = static_cast<uint32_t>(i / width);
            const Texel value = expected(x, y);
            for (size_t c = 0; c < 4; c++) {
                if (Near(texels[i][c], value[c], tolerance)) continue;
                ADD_FAILURE() << "(" << x << ", " << y << ") component " << c << ": " << FloatOf(texels[i][c])
                              << " instead of " << FloatOf(value[c]);
                wrong++;
            }
        }
    }
    const std::vector<Texel>& spirv = drawn[TargetLanguage::Spirv];
    const std::vector<Texel>& glsl = drawn[TargetLanguage::Glsl];
    ASSERT_EQ(spirv.size(), glsl.size());
    for (size_t i = 0; i < spirv.size(); i++) {
        for (size_t c = 0; c < 4; c++) {
            EXPECT_TRUE(Near(glsl[i][c], spirv[i][c], tolerance))
                << "texel " << i << " component " << c << ": GLSL " << FloatOf(glsl[i][c]) << ", SPIR-V "
                << FloatOf(spirv[i][c]);
        }
    }
}

// A quad over the whole viewport, corner k at NDC `kCorners`[k], drawn as triangles (0, 1, 2)
// and (0, 2, 3): corner 0 provokes both.
constexpr std::array<std::array<float, 2>, 4> kCorners{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
constexpr std::array<std::array<int, 3>, 2> kTriangles{{{0, 1, 2}, {0, 2, 3}}};
using CornerW = std::array<float, 4>;

// User attribute 1 at corner k.
std::array<float, 4> CornerValue(int k) {
    return {1.0f + static_cast<float>(k), 10.0f * static_cast<float>(k * k), -3.0f * static_cast<float>(k), 0.25f};
}

// The quad with w `w`[k] at corner k (its clip position the NDC one times w), carrying
// `CornerValue` in user attribute 1.
std::function<void(DrawJob&)> Quad(const CornerW& w) {
    return [w](DrawJob& job) {
        job.Topology = Primitives::TriangleList;
        job.VertexCount = 6;
        VertexAttribute position{0, ComponentType::Float, {}}, value{1, ComponentType::Float, {}};
        for (const auto& triangle : kTriangles) {
            for (const int k : triangle) {
                const auto corner = static_cast<size_t>(k);
                position.Values.push_back({Bits(kCorners[corner][0] * w[corner]), Bits(kCorners[corner][1] * w[corner]),
                                           0, Bits(w[corner])});
                const std::array<float, 4> v = CornerValue(k);
                value.Values.push_back({Bits(v[0]), Bits(v[1]), Bits(v[2]), Bits(v[3])});
            }
        }
        job.Attributes = {position, value};
    };
}

// User attribute 1 interpolated with perspective at the centre of pixel (x, y): the screen-space
// barycentric weights of the triangle holding the centre, each divided by its corner's w and
// normalised. With every w 1 it is the screen-linear interpolation of the same corners.
Texel PerspectiveValue(const CornerW& w, uint32_t x, uint32_t y) {
    const Texel centre = DrawJob{}.PixelCentre(x, y);
    const double px = FloatOf(centre[0]), py = FloatOf(centre[1]);
    for (const auto& triangle : kTriangles) {
        const auto& a = kCorners[static_cast<size_t>(triangle[0])];
        const auto& b = kCorners[static_cast<size_t>(triangle[1])];
        const auto& c = kCorners[static_cast<size_t>(triangle[2])];
        const double area = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
        const double wb = ((px - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (py - a[1])) / area;
        const double wc = ((b[0] - a[0]) * (py - a[1]) - (px - a[0]) * (b[1] - a[1])) / area;
        const double weights[3] = {1.0 - wb - wc, wb, wc};
        if (std::min({weights[0], weights[1], weights[2]}) < -1e-9) continue;
        std::array<double, 4> sum{};
        double norm = 0;
        for (size_t i = 0; i < 3; i++) {
            const int k = triangle[i];
            const double weight = weights[i] / w[static_cast<size_t>(k)];
            const std::array<float, 4> v = CornerValue(k);
            for (size_t comp = 0; comp < 4; comp++) sum[comp] += weight * v[comp];
            norm += weight;
        }
        Texel value;
        for (size_t comp = 0; comp < 4; comp++) value[comp] = Bits(static_cast<float>(sum[comp] / norm));
        return value;
    }
    return {};
}

// A fragment program reading user attribute 1 through register addresses (IPA with IDX), each
// component multiplied by R8 when `multiplied`, after R8 = the reciprocal of the position's
// interpolated w, as a guest corrects a perspective input.
std::vector<uint64_t> IndexedReads(bool multiplied) {
    std::vector<uint64_t> ops = {Ipa(8, 0x7C), Word(Id::Mufu, Rd(8) | Ra(8) | At(20, kMufuRcp))};
    for (int c = 0; c < 4; c++) {
        ops.push_back(Mov32i(9 + c, 0x90 + 4 * static_cast<uint32_t>(c)));
        ops.push_back(multiplied ? IpaIndexedMultiplied(c, 9 + c, 8)
                                 : Word(Id::Ipa, Rd(c) | Ra(9 + c) | At(20, RZ) | Bit(38)));
    }
    return ops;
}

// IPA through the address in R`srcA`, not multiplied: how a guest reads a flat or screen-linear
// input.
uint64_t IpaIndexed(int dest, int srcA) { return Word(Id::Ipa, Rd(dest) | Ra(srcA) | At(20, RZ) | Bit(38)); }

// A fragment program that reads its inputs through register addresses gets each input
// interpolated as its own header entry says, once, through both back ends: a perspective input
// corrected as the guest corrects it is the input interpolated with perspective over corners of
// different w; a flat input is the provoking corner's value everywhere; a screen-linear input is
// interpolated without perspective. Each read applies what a read at a constant address of the
// location it reaches applies, also when the address is known only at run time (read from a
// constant buffer) and the program reads inputs of all three kinds.
TEST(GlslGraphicsExecution, IndexedFragmentInputsKeepTheirOwnInterpolation) {
    FW_REQUIRE_VULKAN();
    const CornerW varied{1.0f, 2.0f, 4.0f, 0.5f}, one{1.0f, 1.0f, 1.0f, 1.0f};
    const std::array<float, 4> provoking = CornerValue(0);
    const Texel flat{Bits(provoking[0]), Bits(provoking[1]), Bits(provoking[2]), Bits(provoking[3])};
    const std::vector<uint8_t> vertex = VertexCode({Ald(4, 0x90, 4), Ast(4, 0x90, 4)});
    {
        SCOPED_TRACE("perspective");
        ExpectDrawn({vertex, FragmentCode(Imap(1, kPerspective), IndexedReads(true)), Quad(varied)},
                    [&](uint32_t x, uint32_t y) { return PerspectiveValue(varied, x, y); }, 1e-3f);
    }
    {
        SCOPED_TRACE("flat");
        ExpectDrawn({vertex, FragmentCode(Imap(1, kFlat), IndexedReads(false)), Quad(one)},
                    [&](uint32_t, uint32_t) { return flat; }, 0.0f);
    }
    {
        // The vertex program hands the corner's value on in user attributes 1 (flat), 2
        // (screen-linear) and 3 (perspective); target 0 gets attribute 1's x, attribute 2's x and
        // y, and attribute 3's z corrected by the pixel's w, each through an address read from
        // constant buffer 1.
        SCOPED_TRACE("flat, screen-linear and perspective, addresses at run time");
        const std::vector<uint8_t> three =
            VertexCode({Ald(4, 0x90, 4), Ast(4, 0x90, 4), Ast(4, 0xA0, 4), Ast(4, 0xB0, 4)});
        std::vector<uint64_t> reads = {Ipa(8, 0x7C), Word(Id::Mufu, Rd(8) | Ra(8) | At(20, kMufuRcp))};
        for (int c = 0; c < 4; c++) reads.push_back(MovC(9 + c, 1, c));  // word c
        for (int c = 0; c < 3; c++) reads.push_back(IpaIndexed(c, 9 + c));
        reads.push_back(IpaIndexedMultiplied(3, 12, 8));
        PairDraw pair{three,
                      FragmentCode(Imap(1, kFlat) | Imap(2, kScreenLinear) | Imap(3, kPerspective), reads),
                      Quad(varied)};
        pair.ConstantBuffer1 = {0x90, 0xA0, 0xA4, 0xB8};
        ExpectDrawn(
            pair,
            [&](uint32_t x, uint32_t y) {
                const Texel linear = PerspectiveValue(one, x, y), perspective = PerspectiveValue(varied, x, y);
                return Texel{flat[0], linear[0], linear[1], perspective[2]};
            },
            1e-3f);
    }
}

// TMML in a vertex program: without derivatives every sample uses level 0, and the query answers
// 0 in both words it writes; the registers after them keep what they held.
TEST(GlslGraphicsExecution, LevelOfDetailQueryOfAVertexProgramAnswersLevelZero) {
    FW_REQUIRE_VULKAN();
    const std::vector<uint64_t> vertex = {Mov32i(4, 0x1234), Mov32i(5, 0x5678), Mov32i(6, Bits(0.5f)),
                                          Mov32i(7, Bits(0.75f)), Tmml({.Dest = 4, .SrcA = 0, .WMask = 3}),
                                          Ast(4, 0x90, 4)};
    std::vector<uint64_t> fragment;
    for (int c = 0; c < 4; c++) fragment.push_back(Ipa(c, 0x90 + 4 * c));
    PairDraw pair{VertexCode(vertex), FragmentCode(Imap(1, kFlat), fragment), [](DrawJob& job) {
                      job.Topology = Primitives::PointList;
                      job.VertexCount = 2;
                      job.Attributes = {{0, ComponentType::Float, {job.PixelCentre(1, 2), job.PixelCentre(3, 0)}}};
                  }};
    GuestTexture texture = GuestTexture::Image(SamplerType::Texture2D, TextureFormat::R32G32B32A32Float, 8, 8, 1, 1, 4);
    texture.Bytes.resize(texture.TotalBytes());
    pair.Textures = {{1, texture}};
    ExpectDrawn(
        pair,
        [](uint32_t x, uint32_t y) {
            const bool point = (x == 1 && y == 2) || (x == 3 && y == 0);
            return point ? Texel{0, 0, Bits(0.5f), Bits(0.75f)} : Texel{kClear, kClear, kClear, kClear};
        },
        0.0f);
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
