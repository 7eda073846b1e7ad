// Guest vertex and fragment program pairs, some with tessellation or geometry programs between them,
// translated by the real shadecast program, in batch and serve mode, and drawn on the CPU Vulkan
// driver into 32-bit colour targets (and depth) with their buffers and output map bound from the
// resource reports as a host reads them. Every pair is drawn again from the GLSL back end's texts of
// the same jobs, compiled by glslangValidator. Points sit at pixel centres; triangles stay inside the
// viewport. Every target must hold what the guest code means, through both back ends.

#include "ShadecastJobs.h"
#include "tests/Kovrin.Graphics.Shader/Decoders/OperandFields.h"
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"
#include "tests/Kovrin.Graphics.Shader/Translation/GuestCallPrograms.h"
#include "tests/Kovrin.Graphics.Shader/Translation/GuestWords.h"
#include "tests/Kovrin.Graphics.Shader/Translation/TextureWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

namespace TvshXlateTests {
namespace {

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;
using Id = InstEmitterId;
using Texel = std::array<uint32_t, 4>;

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }
float FloatOf(uint32_t bits) { return std::bit_cast<float>(bits); }

constexpr uint32_t kClear = 0xFFFF0000u;  // a NaN no program writes
constexpr Texel kCleared{kClear, kClear, kClear, kClear};
constexpr int kPT = 7;

// --- Guest code ---

// ALD (of vertex R`vertex` in the stages whose inputs are per vertex) and AST through a register
// address (`srcA`) of `words` words.
uint64_t AldAt(int dest, int srcA, int words, uint32_t vertex = RZ) {
    return Word(Id::Ald, Rd(dest) | Ra(srcA) | At(39, vertex) | At(47, words - 1));
}
uint64_t AstAt(int first, int srcA, int words) {
    return Word(Id::Ast, Rd(first) | Ra(srcA) | At(39, RZ) | At(47, words - 1));
}
// IPA of the word whose address register `srcA` holds.
uint64_t IpaAt(int dest, int srcA) { return Word(Id::Ipa, Rd(dest) | Ra(srcA) | At(20, RZ) | Bit(38)); }
// P0 = R`a` < `value` (floats; the immediate holds the upper 20 bits of `value`).
uint64_t FsetpLess(int a, float value) {
    return Word(Id::FsetpI, At(3, 0) | At(0, kPT) | Ra(a) | Imm20(Bits(value) >> 12) | At(48, 1) | At(39, kPT));
}

// Per-patch ALD and AST (immediate offsets from 0x000: the tessellation levels, then per-patch
// attribute n at 0x018 + 16n).
uint64_t AldPatch(int dest, int offset, int words) { return Ald(dest, offset, words) | Bit(31); }
uint64_t AstPatch(int first, int offset, int words) { return Ast(first, offset, words) | Bit(31); }
// Float arithmetic on registers: d = a * b, d = a * b + c, d = a + b.
uint64_t Fmul(int d, int a, int b) { return Word(Id::FmulR, Rd(d) | Ra(a) | Rb(b)); }
uint64_t Ffma(int d, int a, int b, int c) { return Word(Id::FfmaR, Rd(d) | Ra(a) | Rb(b) | Rc(c)); }
uint64_t Fadd(int d, int a, int b) { return Word(Id::FaddR, Rd(d) | Ra(a) | Rb(b)); }

// A graphics stage's code: its program header, then what `build` emits.
std::vector<uint8_t> Code(const HeaderFields& header, const std::function<void(GuestAssembler&)>& build) {
    GuestAssembler a;
    build(a);
    std::vector<uint8_t> bytes = Header(header);
    const std::vector<uint8_t> code = a.Bytes();
    bytes.insert(bytes.end(), code.begin(), code.end());
    return bytes;
}
std::vector<uint8_t> Code(const HeaderFields& header, const std::vector<uint64_t>& ops) {
    return Code(header, [&](GuestAssembler& a) {
        for (uint64_t op : ops) a.Emit(op);
    });
}

// The start of every vertex program: attribute 0 into R0-R3 and out as the position.
void EmitPosition(GuestAssembler& a) {
    a.Emit(Ald(0, 0x80, 4));
    a.Emit(Ast(0, 0x70, 4));
}
std::vector<uint8_t> Vertex(const std::vector<uint64_t>& ops) {
    return Code(StageHeader(ShaderStage::Vertex), [&](GuestAssembler& a) {
        EmitPosition(a);
        for (uint64_t op : ops) a.Emit(op);
        a.Emit(Exit());
    });
}

// A fragment header writing the components of `omap`, with `imap0` the input map of user
// attributes 0-3 (a byte each; 0x55 flat, 0xAA perspective, 0xFF linear in every component).
HeaderFields FragmentHeader(uint32_t omap, uint32_t imap0 = 0) {
    HeaderFields h = StageHeader(ShaderStage::Fragment, omap);
    h.Imap0 = imap0;
    return h;
}

// IPA of the four words at `offset` into R`dest`-R`dest + 3`.
void EmitIpa4(std::vector<uint64_t>& ops, int dest, int offset) {
    for (int c = 0; c < 4; c++) ops.push_back(Ipa(dest + c, offset + 4 * c));
}
std::vector<uint8_t> Fragment(const HeaderFields& header, std::vector<uint64_t> ops) {
    ops.push_back(Exit());
    return Code(header, ops);
}

// --- Draw set-up ---

// Attribute a's value at vertex i: distinct, exact floats.
Texel AttributeValue(int a, uint32_t i) {
    Texel t;
    for (uint32_t c = 0; c < 4; c++) t[c] = Bits(static_cast<float>(100 * a + 10 * i + c) + 0.5f);
    return t;
}

// Points at `pixels`, each vertex i also carrying `AttributeValue(a, i)` in every attribute a from
// 1 to `attributes` - 1.
void Points(DrawJob& job, const std::vector<std::array<uint32_t, 2>>& pixels, int attributes = 4) {
    job.Topology = Primitives::PointList;
    job.VertexCount = static_cast<uint32_t>(pixels.size());
    job.Attributes = {{0, ComponentType::Float, {}}};
    for (const auto& pixel : pixels) job.Attributes[0].Values.push_back(job.PixelCentre(pixel[0], pixel[1]));
    for (int a = 1; a < attributes; a++) {
        VertexAttribute attribute{a, ComponentType::Float, {}};
        for (uint32_t i = 0; i < job.VertexCount; i++) attribute.Values.push_back(AttributeValue(a, i));
        job.Attributes.push_back(attribute);
    }
}

// Two triangles whose corners are the viewport's: every pixel is covered once. Attribute 1 holds
// each corner's position.
void Quad(DrawJob& job) {
    job.Topology = Primitives::TriangleList;
    job.VertexCount = 6;
    const float corners[][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    job.Attributes = {{0, ComponentType::Float, {}}, {1, ComponentType::Float, {}}};
    for (const auto& corner : corners) {
        const Texel position{Bits(corner[0]), Bits(corner[1]), Bits(0.5f), Bits(1.0f)};
        job.Attributes[0].Values.push_back(position);
        job.Attributes[1].Values.push_back(position);
    }
}

// Float colour targets at `locations`, cleared to kCleared.
void FloatTargets(DrawJob& job, const std::vector<int>& locations) {
    for (int location : locations) job.Targets.push_back({location, ComponentType::Float, kCleared, {}});
}

// The index of the point drawn at pixel (x, y), if any.
std::optional<uint32_t> PointAt(const std::vector<std::array<uint32_t, 2>>& pixels, uint32_t x, uint32_t y) {
    for (uint32_t i = 0; i < pixels.size(); i++) {
        if (pixels[i][0] == x && pixels[i][1] == y) return i;
    }
    return std::nullopt;
}

const std::vector<std::array<uint32_t, 2>> kPoints = {{0, 0}, {3, 1}, {1, 2}, {2, 3}};

// kPoints with attributes 1-3, drawn into float targets 0 and 1.
void PointsToTwoTargets(DrawJob& job) {
    Points(job, kPoints);
    FloatTargets(job, {0, 1});
}

// A program between the vertex and the fragment program: its job's "stage" word ("tcs", "tes" or
// "gs"), its code and its job members besides the stage.
struct MiddleStage {
    std::string Stage;
    std::vector<uint8_t> Code;
    std::string Members;
};

// One pair: the two programs and their job members, the draw's set-up, and the texel that target
// `t` (an index into the job's targets) must hold at pixel (x, y).
struct PairCase {
    std::string Key;
    std::vector<uint8_t> VertexCode;
    std::vector<uint8_t> FragmentCode;
    std::string VertexMembers;
    std::string FragmentMembers;
    std::function<void(DrawJob&)> Prepare;
    std::function<Texel(size_t t, uint32_t x, uint32_t y)> Expected;
    // The depth that pixel (x, y) must hold, for a job with a depth target.
    std::function<float(uint32_t x, uint32_t y)> ExpectedDepth = {};
    // How far an interpolated float may lie from the expected one; 0: the bits must match.
    float Tolerance = 0.0f;
    // The textures both reports name, by handle.
    std::map<int, GuestTexture> Textures = {};
    // The programs between the two, in pipeline order.
    std::vector<MiddleStage> Middle = {};
};

// A fragment program that copies user attribute 1 (flat) into target 0.
std::vector<uint8_t> FlatAttributeOneToTarget0() {
    std::vector<uint64_t> ops;
    EmitIpa4(ops, 0, 0x90);
    return Fragment(FragmentHeader(0xF, 0x55 << 8), ops);
}

// Target 0 at the points holds `value(i)` for point i, the clear value elsewhere.
std::function<Texel(size_t, uint32_t, uint32_t)> AtPoints(std::function<Texel(uint32_t)> value) {
    return [value](size_t, uint32_t x, uint32_t y) {
        const auto point = PointAt(kPoints, x, y);
        return point ? value(*point) : kCleared;
    };
}

// --- The cases ---

// The stages' inputs and outputs.
std::vector<PairCase> StageCases() {
    std::vector<PairCase> cases;
    // A generic attribute through a user output, read flat.
    cases.push_back({"io-attribute", Vertex({Ald(4, 0x90, 4), Ast(4, 0x90, 4)}), FlatAttributeOneToTarget0(), "", "",
                     [](DrawJob& job) {
                         Points(job, kPoints);
                         FloatTargets(job, {0});
                     },
                     AtPoints([](uint32_t i) { return AttributeValue(1, i); })});
    // Interpolation across two triangles: an attribute that is the position itself reads, at each
    // pixel, that pixel's centre, perspective-correct (all w are 1) and linear alike; the fragment
    // position is the centre in pixels.
    for (const auto& [name, imap] : {std::pair{"perspective", 0xAAu}, std::pair{"linear", 0xFFu}}) {
        std::vector<uint64_t> ops = {Ipa(0, 0x90), Ipa(1, 0x94), Ipa(2, 0x70), Ipa(3, 0x74)};
        cases.push_back({std::string("io-interpolation-") + name, Vertex({Ald(4, 0x90, 4), Ast(4, 0x90, 4)}),
                         Fragment(FragmentHeader(0xF, imap << 8), ops), "", "",
                         [](DrawJob& job) {
                             Quad(job);
                             FloatTargets(job, {0});
                         },
                         [](size_t, uint32_t x, uint32_t y) {
                             DrawJob geometry;
                             const Texel centre = geometry.PixelCentre(x, y);
                             return Texel{centre[0], centre[1], Bits(x + 0.5f), Bits(y + 0.5f)};
                         },
                         {},
                         1e-5f});
    }
    // Vertex and instance ids and a signed integer attribute, to an unsigned integer target; the
    // second instance draws over the first.
    cases.push_back({"io-ids", Vertex({Ald(4, 0x2FC), Ald(5, 0x2F8), Ald(6, 0x90), Mov32i(7, 0), Ast(4, 0x90, 4)}),
                     FlatAttributeOneToTarget0(), R"(, "attr": {"1": "sint"})", R"(, "fout": {"0": "uint"})",
                     [](DrawJob& job) {
                         Points(job, kPoints, 1);
                         VertexAttribute integers{1, ComponentType::Sint, {}};
                         for (uint32_t i = 0; i < job.VertexCount; i++) integers.Values.push_back({0u - 7 * i, 0, 0, 0});
                         job.Attributes.push_back(integers);
                         job.InstanceCount = 2;
                         job.Targets = {{0, ComponentType::Uint, {9, 9, 9, 9}, {}}};
                     },
                     [](size_t, uint32_t x, uint32_t y) {
                         const auto point = PointAt(kPoints, x, y);
                         return point ? Texel{*point, 1, 0u - 7 * *point, 0} : Texel{9, 9, 9, 9};
                     }});
    // A constant buffer read in both stages (slot 3, one binding in both reports).
    {
        std::vector<uint64_t> fragment;
        EmitIpa4(fragment, 0, 0x90);
        for (int c = 0; c < 4; c++) fragment.push_back(MovC(4 + c, 3, 8 + c));
        cases.push_back({"io-constant-buffers",
                         Vertex({MovC(4, 3, 4), MovC(5, 3, 5), MovC(6, 3, 6), MovC(7, 3, 7), Ast(4, 0x90, 4)}),
                         Fragment(FragmentHeader(0xFF, 0x55 << 8), fragment), "", "",
                         [](DrawJob& job) {
                             Points(job, kPoints, 1);
                             FloatTargets(job, {0, 1});
                             job.ConstantBufferWords[3] = std::vector<uint32_t>(12);
                             for (uint32_t w = 4; w < 12; w++) job.ConstantBufferWords[3][w] = Bits(w * 1.5f);
                         },
                         [](size_t t, uint32_t x, uint32_t y) {
                             if (!PointAt(kPoints, x, y)) return kCleared;
                             const uint32_t first = t == 0 ? 4 : 8;
                             return Texel{Bits(first * 1.5f), Bits((first + 1) * 1.5f), Bits((first + 2) * 1.5f),
                                          Bits((first + 3) * 1.5f)};
                         }});
    }
    // Render targets 0 and 2 (their registers packed: R0-R3, R4-R7), and target 1 untouched; the
    // depth written from the register after the colours' and the one after it (R9).
    {
        HeaderFields header = FragmentHeader(0xF0F);
        header.OmapDepth = true;
        std::vector<uint64_t> ops;
        for (int r = 0; r < 8; r++) ops.push_back(Mov32i(r, Bits(0.125f * (r + 1))));
        ops.push_back(Mov32i(9, Bits(0.25f)));
        cases.push_back({"io-gapped-targets-and-depth", Vertex({}), Fragment(header, ops), "", "",
                         [](DrawJob& job) {
                             Points(job, kPoints, 1);
                             FloatTargets(job, {0, 1, 2});
                             job.Depth = true;
                         },
                         [](size_t t, uint32_t x, uint32_t y) {
                             if (!PointAt(kPoints, x, y) || t == 1) return kCleared;
                             const float first = t == 0 ? 0.125f : 0.625f;
                             return Texel{Bits(first), Bits(first + 0.125f), Bits(first + 0.25f), Bits(first + 0.375f)};
                         },
                         [](uint32_t x, uint32_t y) { return PointAt(kPoints, x, y) ? 0.25f : 1.0f; }});
    }
    return cases;
}

// ALD and AST of 2, 3 and 4 words through a register address (0x90, user attribute 1): word i
// reaches component i. The unloaded registers hold 0; the unstored components keep the value the
// program starts its outputs with (0, 0, 0, 1). A load into its own address register (R8) still
// reads every word from the address it started with.
std::vector<PairCase> RegisterAddressCases() {
    std::vector<PairCase> cases;
    auto expected = [](int words, bool stored) {
        return AtPoints([words, stored](uint32_t i) {
            Texel value = AttributeValue(1, i);
            for (int c = words; c < 4; c++) value[c] = stored && c == 3 ? Bits(1.0f) : 0;
            return value;
        });
    };
    auto prepare = [](DrawJob& job) {
        Points(job, kPoints, 16);  // an indexed load reads user attributes 0-15
        FloatTargets(job, {0});
    };
    for (int words = 2; words <= 4; words++) {
        cases.push_back({"ald-register-" + std::to_string(words),
                         Vertex({Mov32i(4, 0), Mov32i(5, 0), Mov32i(6, 0), Mov32i(7, 0), Mov32i(8, 0x90),
                                 AldAt(4, 8, words), Ast(4, 0x90, 4)}),
                         FlatAttributeOneToTarget0(), "", "", prepare, expected(words, false)});
        cases.push_back({"ast-register-" + std::to_string(words),
                         Vertex({Ald(4, 0x90, 4), Mov32i(8, 0x90), AstAt(4, 8, words)}), FlatAttributeOneToTarget0(),
                         "", "", prepare, expected(words, true)});
        // Their twins at the constant address.
        cases.push_back({"ald-register-" + std::to_string(words) + "-constant",
                         Vertex({Mov32i(4, 0), Mov32i(5, 0), Mov32i(6, 0), Mov32i(7, 0), Ald(4, 0x90, words),
                                 Ast(4, 0x90, 4)}),
                         FlatAttributeOneToTarget0(), "", "", prepare, expected(words, false)});
        cases.push_back({"ast-register-" + std::to_string(words) + "-constant",
                         Vertex({Ald(4, 0x90, 4), Ast(4, 0x90, words)}), FlatAttributeOneToTarget0(), "", "", prepare,
                         expected(words, true)});
    }
    cases.push_back({"ald-register-into-its-address",
                     Vertex({Mov32i(8, 0x90), AldAt(7, 8, 4), Ast(7, 0x90, 4)}), FlatAttributeOneToTarget0(), "", "",
                     prepare, expected(4, false)});
    cases.push_back({"ald-register-into-its-address-constant", Vertex({Ald(7, 0x90, 4), Ast(7, 0x90, 4)}),
                     FlatAttributeOneToTarget0(), "", "", prepare, expected(4, false)});
    return cases;
}

// The front diffuse colour (0x280) written by the vertex program beside user attributes, and read
// by the fragment program beside them: each reaches its own target.
std::vector<PairCase> FrontColourCases() {
    std::vector<PairCase> cases;
    {
        std::vector<uint64_t> fragment;
        EmitIpa4(fragment, 0, 0x80);
        EmitIpa4(fragment, 4, 0x280);
        cases.push_back({"front-colour-beside-attribute-0",
                         Vertex({Ald(4, 0x90, 4), Ast(4, 0x80, 4), Ald(8, 0xA0, 4), Ast(8, 0x280, 4)}),
                         Fragment(FragmentHeader(0xFF, 0x55), fragment), "", "",
                         PointsToTwoTargets,
                         [](size_t t, uint32_t x, uint32_t y) {
                             const auto point = PointAt(kPoints, x, y);
                             return point ? AttributeValue(t == 0 ? 1 : 2, *point) : kCleared;
                         }});
    }
    {
        std::vector<uint64_t> fragment;
        EmitIpa4(fragment, 0, 0x80);
        EmitIpa4(fragment, 4, 0x90);
        EmitIpa4(fragment, 8, 0x280);
        cases.push_back({"front-colour-beside-attributes-0-and-1",
                         Vertex({Ald(4, 0x90, 4), Ast(4, 0x80, 4), Ald(4, 0xB0, 4), Ast(4, 0x90, 4), Ald(8, 0xA0, 4),
                                 Ast(8, 0x280, 4)}),
                         Fragment(FragmentHeader(0xFFF, 0x5555), fragment), "", "",
                         [](DrawJob& job) {
                             Points(job, kPoints);
                             FloatTargets(job, {0, 1, 2});
                         },
                         [](size_t t, uint32_t x, uint32_t y) {
                             const auto point = PointAt(kPoints, x, y);
                             const int attribute[] = {1, 3, 2};
                             return point ? AttributeValue(attribute[t], *point) : kCleared;
                         }});
    }
    // Beside user attributes indexed through a register: a vertex program storing user attribute 1
    // through a register and the colour at its own offset, a fragment program reading user
    // attribute 1 through registers and the colour at its own offset, and the two together.
    {
        std::vector<uint64_t> indexed;
        for (int c = 0; c < 4; c++) {
            indexed.push_back(Mov32i(8 + c, 0x90 + 4 * c));
            indexed.push_back(IpaAt(c, 8 + c));
        }
        EmitIpa4(indexed, 4, 0x280);
        std::vector<uint64_t> plain;
        EmitIpa4(plain, 0, 0x90);
        EmitIpa4(plain, 4, 0x280);
        auto expected = [](size_t t, uint32_t x, uint32_t y) {
            const auto point = PointAt(kPoints, x, y);
            return point ? AttributeValue(t == 0 ? 1 : 2, *point) : kCleared;
        };
        auto prepare = PointsToTwoTargets;
        cases.push_back({"front-colour-beside-indexed-stores",
                         Vertex({Ald(4, 0x90, 4), Mov32i(8, 0x90), AstAt(4, 8, 4), Ald(12, 0xA0, 4), Ast(12, 0x280, 4)}),
                         Fragment(FragmentHeader(0xFF, 0x55 << 8), plain), "", "", prepare, expected});
        cases.push_back({"front-colour-beside-indexed-loads",
                         Vertex({Ald(4, 0x90, 4), Ast(4, 0x90, 4), Ald(12, 0xA0, 4), Ast(12, 0x280, 4)}),
                         Fragment(FragmentHeader(0xFF, 0x55 << 8), indexed), "", "", prepare, expected});
        cases.push_back({"front-colour-beside-indexed-stores-and-loads",
                         Vertex({Ald(4, 0x90, 4), Mov32i(8, 0x90), AstAt(4, 8, 4), Ald(12, 0xA0, 4), Ast(12, 0x280, 4)}),
                         Fragment(FragmentHeader(0xFF, 0x55 << 8), indexed), "", "", prepare, expected});
        // A geometry program between them reading user attribute 1 through a register and the colour
        // at its own offset: its inputs (one array up to the colour's location) take the locations
        // of the vertex program's outputs, each translated without the other.
        HeaderFields header = StageHeader(ShaderStage::Geometry);
        const std::vector<uint64_t> geometry = {Mov32i(8, 0),     Ald(0, 0x70, 4, 8), Mov32i(9, 0x90),
                                                AldAt(4, 9, 4),   Ald(12, 0x280, 4, 8), Ast(0, 0x70, 4),
                                                Ast(4, 0x90, 4),  Ast(12, 0x280, 4),  Out(1), Out(2), Exit()};
        cases.push_back({"front-colour-through-indexed-geometry-inputs",
                         Vertex({Ald(4, 0x90, 4), Mov32i(8, 0x90), AstAt(4, 8, 4), Ald(12, 0xA0, 4), Ast(12, 0x280, 4)}),
                         Fragment(FragmentHeader(0xFF, 0x55 << 8), plain), "", "", prepare, expected, {}, 0.0f, {},
                         {{"gs", Code(header, geometry), R"(, "topology": "points")"}}});
    }
    return cases;
}

// --- Tessellation and geometry programs ---

constexpr float kPatchValue[4] = {100, 200, 300, 400};

// A control program of three output vertices: each invocation copies its vertex's position and user
// attribute 1 (into per-vertex output `vertexOutput`, through a register address when `indexed`),
// sets every tessellation level to 1 and writes kPatchValue into per-patch attribute `patch`.
std::vector<uint8_t> ControlProgram(int vertexOutput, bool indexed = false, int patch = 0) {
    HeaderFields header = StageHeader(ShaderStage::TessellationControl);
    header.ThreadsPerInputPrimitive = 3;
    std::vector<uint64_t> ops = {S2r(8, 17), Ald(0, 0x70, 4, 8), Ast(0, 0x70, 4), Ald(4, 0x90, 4, 8),
                                 Mov32i(9, static_cast<uint32_t>(0x80 + 16 * vertexOutput)),
                                 indexed ? AstAt(4, 9, 4) : Ast(4, 0x80 + 16 * vertexOutput, 4)};
    for (int c = 0; c < 4; c++) ops.push_back(Mov32i(12 + c, Bits(1.0f)));
    ops.push_back(AstPatch(12, 0x000, 4));
    ops.push_back(AstPatch(12, 0x010, 2));
    for (int c = 0; c < 4; c++) ops.push_back(Mov32i(16 + c, Bits(kPatchValue[c])));
    ops.push_back(AstPatch(16, 0x018 + 16 * patch, 4));
    ops.push_back(Exit());
    return Code(header, ops);
}

// An evaluation program over the triangle of the patch's three control points (the position at
// tessellation coordinate (u, v) is u P0 + v P1 + (1 - u - v) P2): it writes control point 0's
// per-vertex attribute `vertexInput` (read through a register address when `indexed`) plus per-patch
// attribute 0 into user attribute 0.
// The position part of it, with R9 = 0 (control point 0).
std::vector<uint64_t> EvaluationPosition() {
    std::vector<uint64_t> ops = {Mov32i(9, 0), Mov32i(10, 1), Mov32i(11, 2), Ald(0, 0x2F0, 2),
                                 Mov32i(3, Bits(-1.0f)), Mov32i(2, Bits(1.0f)), Ffma(2, 0, 3, 2), Ffma(2, 1, 3, 2),
                                 Ald(12, 0x70, 4, 9), Ald(16, 0x70, 4, 10), Ald(20, 0x70, 4, 11)};
    for (int c = 0; c < 4; c++) {
        ops.push_back(Fmul(24 + c, 12 + c, 0));
        ops.push_back(Ffma(24 + c, 16 + c, 1, 24 + c));
        ops.push_back(Ffma(24 + c, 20 + c, 2, 24 + c));
    }
    ops.push_back(Ast(24, 0x70, 4));
    return ops;
}
std::vector<uint8_t> EvaluationProgram(int vertexInput, bool indexed = false) {
    std::vector<uint64_t> ops = EvaluationPosition();
    ops.push_back(Mov32i(8, static_cast<uint32_t>(0x80 + 16 * vertexInput)));
    ops.push_back(indexed ? AldAt(4, 8, 4) : Ald(4, 0x80 + 16 * vertexInput, 4, 9));
    ops.push_back(AldPatch(28, 0x018, 4));
    for (int c = 0; c < 4; c++) ops.push_back(Fadd(4 + c, 4 + c, 28 + c));
    ops.push_back(Ast(4, 0x80, 4));
    ops.push_back(Exit());
    return Code(StageHeader(ShaderStage::TessellationEvaluation), ops);
}

// A geometry program over `topology` (a job's "topology" word) of `vertices` vertices emitting
// `outputTopology` (the header's code): each vertex's position and user attribute 0 go out as they
// came, with the constant (5, 6, 7, 8) in user attribute 2, one EMIT per vertex, then a CUT. Its
// header asks for `invocations` invocations per primitive.
MiddleStage GeometryProgram(const char* topology, int vertices, int outputTopology, int invocations = 1) {
    HeaderFields header = StageHeader(ShaderStage::Geometry);
    header.OutputTopology = outputTopology;
    header.MaxOutputVertices = vertices;
    header.ThreadsPerInputPrimitive = invocations;
    std::vector<uint64_t> ops;
    for (int v = 0; v < vertices; v++) {
        ops.insert(ops.end(), {Mov32i(8, static_cast<uint32_t>(v)), Ald(0, 0x70, 4, 8), Ast(0, 0x70, 4),
                               Ald(4, 0x80, 4, 8), Ast(4, 0x80, 4)});
        for (int c = 0; c < 4; c++) ops.push_back(Mov32i(12 + c, Bits(5.0f + static_cast<float>(c))));
        ops.push_back(Ast(12, 0xA0, 4));
        ops.push_back(Out(1));
    }
    ops.push_back(Out(2));
    ops.push_back(Exit());
    return {"gs", Code(header, ops), std::string(R"(, "topology": ")") + topology + "\""};
}

// A fragment program copying user attribute `attributes[t]` (flat, 0-3) into target t.
std::vector<uint8_t> FlatAttributesToTargets(const std::vector<int>& attributes) {
    std::vector<uint64_t> ops;
    uint32_t omap = 0, imap = 0;
    for (size_t t = 0; t < attributes.size(); t++) {
        EmitIpa4(ops, static_cast<int>(4 * t), 0x80 + 16 * attributes[t]);
        omap |= 0xFu << (4 * t);
        imap |= 0x55u << (8 * attributes[t]);
    }
    return Fragment(FragmentHeader(omap, imap), ops);
}

// The quad's two triangles as two patches of three control points, every vertex carrying
// `AttributeValue(1, 0)` in attribute 1, and float targets 0 to `targets` - 1.
void QuadPatches(DrawJob& job, int targets) {
    Quad(job);
    job.Topology = Primitives::PatchList;
    job.PatchControlPoints = 3;
    for (Texel& value : job.Attributes[1].Values) value = AttributeValue(1, 0);
    for (int t = 0; t < targets; t++) FloatTargets(job, {t});
}

// What an evaluation program gives every pixel of the quad patches: control point 0's attribute
// plus the patch's value.
Texel PatchSum() {
    Texel sum = AttributeValue(1, 0);
    for (int c = 0; c < 4; c++) sum[c] = Bits(FloatOf(sum[c]) + kPatchValue[c]);
    return sum;
}

const Texel kGeometryConstant{Bits(5.0f), Bits(6.0f), Bits(7.0f), Bits(8.0f)};

// Tessellation and geometry programs between a vertex and a fragment program.
std::vector<PairCase> MiddleStageCases() {
    std::vector<PairCase> cases;
    // Points through a geometry program: user attribute 0 (the vertex program's attribute 1) as it
    // came, and the geometry program's constant; a header of no invocations runs one per
    // primitive, as a header of one does.
    for (const int invocations : {1, 0}) {
        cases.push_back({invocations == 1 ? "geometry-points" : "geometry-points-no-invocations",
                         Vertex({Ald(4, 0x90, 4), Ast(4, 0x80, 4)}), FlatAttributesToTargets({0, 2}), "", "",
                         [](DrawJob& job) {
                             Points(job, kPoints);
                             FloatTargets(job, {0, 1});
                         },
                         [](size_t t, uint32_t x, uint32_t y) {
                             const auto point = PointAt(kPoints, x, y);
                             return !point ? kCleared : t == 0 ? AttributeValue(1, *point) : kGeometryConstant;
                         },
                         {}, 0.0f, {}, {GeometryProgram("points", 1, 1, invocations)}});
    }
    // The same points as the ends of two lines, each line emitted as its two end points.
    cases.push_back({"geometry-lines-to-points", Vertex({Ald(4, 0x90, 4), Ast(4, 0x80, 4)}),
                     FlatAttributesToTargets({0, 2}), "", "",
                     [](DrawJob& job) {
                         Points(job, kPoints);
                         job.Topology = Primitives::LineList;
                         FloatTargets(job, {0, 1});
                     },
                     [](size_t t, uint32_t x, uint32_t y) {
                         const auto point = PointAt(kPoints, x, y);
                         return !point ? kCleared : t == 0 ? AttributeValue(1, *point) : kGeometryConstant;
                     },
                     {}, 0.0f, {}, {GeometryProgram("lines", 2, 1)}});
    // A passthrough geometry program (no code of its own) hands on user attribute 0, which the vertex
    // program writes, with each vertex: points read flat, and the quad's triangles (the header's
    // output topology a triangle strip) read the pixel's centre, perspective-correct.
    HeaderFields passthrough = StageHeader(ShaderStage::Geometry);
    passthrough.Passthrough = true;
    const std::vector<uint8_t> passthroughCode = Code(passthrough, {Exit()});
    const std::vector<uint8_t> passthroughIndexedCode =
        Code(passthrough, {Mov32i(8, 0x80), AldAt(4, 8, 4), Ast(4, 0xB0, 4), Exit()});
    passthrough.OutputTopology = 7;
    const std::vector<uint8_t> passthroughTrianglesCode = Code(passthrough, {Exit()});
    cases.push_back({"geometry-passthrough-points", Vertex({Ald(4, 0x90, 4), Ast(4, 0x80, 4)}),
                     FlatAttributesToTargets({0}), "", "",
                     [](DrawJob& job) {
                         Points(job, kPoints);
                         FloatTargets(job, {0});
                     },
                     AtPoints([](uint32_t i) { return AttributeValue(1, i); }), {}, 0.0f, {},
                     {{"gs", passthroughCode, R"(, "topology": "points")"}}});
    // The same when the geometry program reads its inputs through a register (one array, which
    // then holds every attribute handed on) and writes user attribute 3 itself.
    cases.push_back({"geometry-passthrough-indexed-inputs", Vertex({Ald(4, 0x90, 4), Ast(4, 0x80, 4)}),
                     FlatAttributesToTargets({0}), "", "",
                     [](DrawJob& job) {
                         Points(job, kPoints);
                         FloatTargets(job, {0});
                     },
                     AtPoints([](uint32_t i) { return AttributeValue(1, i); }), {}, 0.0f, {},
                     {{"gs", passthroughIndexedCode, R"(, "topology": "points")"}}});
    // A passthrough geometry program storing the constant (5, 6, 7, 8) into user attribute 5 through
    // a register address, between a vertex program writing attributes 0 and 5: attribute 0 is
    // handed on with each vertex, attribute 5 holds what the geometry program wrote. With two
    // EXITs, point 0 (primitive 0) ends at the first, before the store, and hands attribute 5 on.
    for (const bool twoExits : {false, true}) {
        HeaderFields header = StageHeader(ShaderStage::Geometry);
        header.Passthrough = true;
        std::vector<uint64_t> ops;
        if (twoExits) {
            ops.insert(ops.end(), {Ald(10, 0x60), GuestCalls::IsetpU32(0, 10, 0, GuestCalls::Eq), Exit(Guard(0))});
        }
        for (int c = 0; c < 4; c++) ops.push_back(Mov32i(12 + c, kGeometryConstant[c]));
        ops.insert(ops.end(), {Mov32i(8, 0x80 + 16 * 5), AstAt(12, 8, 4), Exit()});
        std::vector<uint64_t> fragment;
        EmitIpa4(fragment, 0, 0x80);
        EmitIpa4(fragment, 4, 0x80 + 16 * 5);
        cases.push_back({twoExits ? "geometry-passthrough-indexed-store-two-exits" : "geometry-passthrough-indexed-store",
                         Vertex({Ald(4, 0x90, 4), Ast(4, 0x80, 4), Ald(8, 0xA0, 4), Ast(8, 0x80 + 16 * 5, 4)}),
                         Fragment(FragmentHeader(0xFF, 0x55), fragment), "", "",
                         PointsToTwoTargets,
                         [twoExits](size_t t, uint32_t x, uint32_t y) {
                             const auto point = PointAt(kPoints, x, y);
                             if (!point) return kCleared;
                             if (t == 0) return AttributeValue(1, *point);
                             return twoExits && *point == 0 ? AttributeValue(2, *point) : kGeometryConstant;
                         },
                         {}, 0.0f, {}, {{"gs", Code(header, ops), R"(, "topology": "points")"}}});
    }
    cases.push_back({"geometry-passthrough-triangles", Vertex({Ald(4, 0x90, 4), Ast(4, 0x80, 4)}),
                     Fragment(FragmentHeader(0xF, 0xAA), {Ipa(0, 0x80), Ipa(1, 0x84), Ipa(2, 0x88), Ipa(3, 0x8C)}),
                     "", "",
                     [](DrawJob& job) {
                         Quad(job);
                         FloatTargets(job, {0});
                     },
                     [](size_t, uint32_t x, uint32_t y) {
                         const Texel centre = DrawJob().PixelCentre(x, y);
                         return Texel{centre[0], centre[1], Bits(0.5f), Bits(1.0f)};
                     },
                     {}, 1e-5f, {}, {{"gs", passthroughTrianglesCode, R"(, "topology": "triangles")"}}});
    // Two patches covering the viewport, each vertex's output at location 1 and the per-patch
    // attribute at their own locations; then the same through a geometry program on triangles.
    auto patches = [](bool geometry) {
        std::vector<MiddleStage> middle = {{"tcs", ControlProgram(1), ""}, {"tes", EvaluationProgram(1), ""}};
        if (geometry) middle.push_back(GeometryProgram("triangles", 3, 7));
        return middle;
    };
    for (bool geometry : {false, true}) {
        cases.push_back({geometry ? "tessellation-then-geometry" : "tessellation", Vertex({Ald(4, 0x90, 4), Ast(4, 0x90, 4)}),
                         FlatAttributesToTargets(geometry ? std::vector<int>{0, 2} : std::vector<int>{0}), "", "",
                         [geometry](DrawJob& job) { QuadPatches(job, geometry ? 2 : 1); },
                         [](size_t t, uint32_t, uint32_t) { return t == 0 ? PatchSum() : kGeometryConstant; }, {}, 0.0f,
                         {}, patches(geometry)});
    }
    return cases;
}

// A control program writing per-vertex output 0 and per-patch attribute 0, and an evaluation program
// reading both: each keeps its own value; also when both programs reach their per-vertex
// attributes through a register (one array), beside the per-patch attribute.
std::vector<PairCase> SharedIndexPatchCases() {
    std::vector<PairCase> cases;
    for (bool indexed : {false, true}) {
        cases.push_back({indexed ? "tessellation-indexed-vertex-and-patch-attribute-0"
                                 : "tessellation-vertex-and-patch-attribute-0",
                         Vertex({Ald(4, 0x90, 4), Ast(4, 0x90, 4)}), FlatAttributesToTargets({0}), "", "",
                         [](DrawJob& job) { QuadPatches(job, 1); },
                         [](size_t, uint32_t, uint32_t) { return PatchSum(); }, {}, 0.0f, {},
                         {{"tcs", ControlProgram(0, indexed), ""}, {"tes", EvaluationProgram(0, indexed), ""}}});
    }
    // Per-patch attribute 20 (at location 11) read by an evaluation program whose load through a
    // register address is never used: the program reaches no per-vertex user attribute, so none
    // takes location 11 beside it.
    std::vector<uint64_t> evaluation = EvaluationPosition();
    evaluation.insert(evaluation.end(), {Mov32i(8, 0x90), AldAt(32, 8, 4), AldPatch(4, 0x018 + 16 * 20, 4),
                                         Ast(4, 0x80, 4), Exit()});
    cases.push_back({"tessellation-patch-attribute-20-beside-unused-indexed-load",
                     Vertex({Ald(4, 0x90, 4), Ast(4, 0x90, 4)}), FlatAttributesToTargets({0}), "", "",
                     [](DrawJob& job) { QuadPatches(job, 1); },
                     [](size_t, uint32_t, uint32_t) {
                         return Texel{Bits(kPatchValue[0]), Bits(kPatchValue[1]), Bits(kPatchValue[2]),
                                      Bits(kPatchValue[3])};
                     },
                     {}, 0.0f, {},
                     {{"tcs", ControlProgram(1, false, 20), ""},
                      {"tes", Code(StageHeader(ShaderStage::TessellationEvaluation), evaluation), ""}}});
    return cases;
}

// --- Register addresses past the locations a program names ---

// Constant buffer 3 of these cases: word w holds the address of user attribute word w (0x80 + 4w,
// for the 128 words of user attributes 0-31), and words 128 on the addresses outside the user
// attributes in kOutsideAddresses. The programs load their register addresses from there, so that
// no optimisation sees them as constants.
constexpr int kAddressSlot = 3;
constexpr uint32_t kOutsideAddresses[] = {0x300, 0x070, 0x07C, 0x060, 0x280, 0x3FC};
constexpr int kOutsideWords = 128;
// The locations (kOutsideAddresses from 32 on) that the cases' stores and loads outside the user
// attributes go through; 24 lies past the 16 of a program that names none beyond them.
constexpr int kOutsideLocations[] = {24, 32, 33, 34, 35, 36, 37};
constexpr int kOutsideLoadLocations[] = {32, 34, 24, 36};  // one per word loaded

void AddressTable(DrawJob& job) {
    std::vector<uint32_t>& words = job.ConstantBufferWords[kAddressSlot];
    for (uint32_t w = 0; w < 128; w++) words.push_back(0x80 + 4 * w);
    for (uint32_t address : kOutsideAddresses) words.push_back(address);
}

// The address of user attribute `location` (or, for a location of 32 or more, of
// kOutsideAddresses[location - 32]) into R`reg`, from the address table.
uint64_t AddressOf(int reg, int location, int component = 0) {
    return MovC(reg, kAddressSlot, location < 32 ? 4 * location + component : kOutsideWords + location - 32);
}

// How a case reaches a user attribute: through a register address loaded from the address table
// (known only at run time), through one that MOV32I loads (a constant the translator folds), or at
// the constant address itself (the twin of the two others).
enum class Addressing { RunTime, Folded, Constant };

// The key suffix of a case reaching its attributes in `addressing`: a register case and its twin
// differ by it alone.
std::string Suffix(Addressing addressing) {
    return addressing == Addressing::RunTime ? "" : addressing == Addressing::Folded ? "-folded" : "-constant";
}

// The address of word `component` of user attribute `location` (or, for a location of 32 or
// more, kOutsideAddresses[location - 32]) into R`reg`, as `addressing` has it.
uint64_t AddressInto(Addressing addressing, int reg, int location, int component = 0) {
    if (addressing == Addressing::RunTime) return AddressOf(reg, location, component);
    const uint32_t address = location < 32 ? static_cast<uint32_t>(0x80 + 16 * location + 4 * component)
                                           : kOutsideAddresses[location - 32];
    return Mov32i(reg, address);
}

// `words` words of R`first` on stored at user attribute `location`: through register R`reg`
// holding its address, or at the constant address.
std::vector<uint64_t> StoreWords(Addressing addressing, int first, int location, int words, int reg = 30) {
    if (addressing == Addressing::Constant) return {Ast(first, 0x80 + 16 * location, words)};
    return {AddressInto(addressing, reg, location), AstAt(first, reg, words)};
}

// Four words of R`first` on stored at user attribute `location`: through register R`reg` holding
// its address from the address table (`viaRegister`), else at the constant address.
std::vector<uint64_t> StoreAttribute(bool viaRegister, int first, int location, int reg = 30) {
    return StoreWords(viaRegister ? Addressing::RunTime : Addressing::Constant, first, location, 4, reg);
}
// Four words of user attribute `location` (of vertex R`vertex` in the stages whose inputs are per
// vertex) into R`dest` on, in the same ways.
std::vector<uint64_t> LoadWords(Addressing addressing, int dest, int location, uint32_t vertex = RZ, int reg = 30) {
    if (addressing == Addressing::Constant) return {Ald(dest, 0x80 + 16 * location, 4, vertex)};
    return {AddressInto(addressing, reg, location), AldAt(dest, reg, 4, vertex)};
}
std::vector<uint64_t> LoadAttribute(bool viaRegister, int dest, int location, uint32_t vertex = RZ, int reg = 30) {
    return LoadWords(viaRegister ? Addressing::RunTime : Addressing::Constant, dest, location, vertex, reg);
}

std::vector<uint64_t> Joined(std::initializer_list<std::vector<uint64_t>> parts) {
    std::vector<uint64_t> ops;
    for (const std::vector<uint64_t>& part : parts) ops.insert(ops.end(), part.begin(), part.end());
    return ops;
}

// What the fragment program of these cases reads into target t: user attribute `Location` (flat),
// through a register address when `ViaRegister`; kFrontColour: the front diffuse colour.
struct FragmentRead {
    int Location;
    bool ViaRegister = false;
    // Through a register address that MOV32I loads (one the translator folds) rather than one from
    // the address table.
    bool Folded = false;
};
constexpr int kFrontColour = -1;
constexpr int kOutside = -2;  // through a register, each word from one of kOutsideLoadLocations

std::vector<uint8_t> FragmentReading(const std::vector<FragmentRead>& reads) {
    std::vector<uint64_t> ops;
    uint32_t omap = 0;
    for (size_t t = 0; t < reads.size(); t++) {
        const int dest = static_cast<int>(4 * t);
        omap |= 0xFu << (4 * t);
        const FragmentRead& read = reads[t];
        for (int c = 0; c < 4; c++) {
            if (read.Location == kFrontColour) {
                ops.push_back(Ipa(dest + c, 0x280 + 4 * c));
            } else if (!read.ViaRegister) {
                ops.push_back(Ipa(dest + c, 0x80 + 16 * read.Location + 4 * c));
            } else {
                const int location = read.Location == kOutside ? kOutsideLoadLocations[c] : read.Location;
                const Addressing addressing = read.Folded ? Addressing::Folded : Addressing::RunTime;
                ops.insert(ops.end(), {AddressInto(addressing, 30, location, location < 32 ? c : 0), IpaAt(dest + c, 30)});
            }
        }
    }
    std::vector<uint8_t> code = Fragment(FragmentHeader(omap), ops);
    for (const FragmentRead& read : reads) {
        if (read.Location >= 0 && read.Location < 32) code[24 + read.Location] = 0x55;  // the input map: flat
    }
    return code;
}

// What the four loads through kOutsideLoadLocations read: what an attribute never written reads
// in the component that each address selects, 1.0 in the fourth (the position's w at 0x7C) and 0
// in the others.
Texel UnreachedLoads() {
    Texel texel{};
    for (int c = 0; c < 4; c++) {
        const int location = kOutsideLoadLocations[c];
        const uint32_t address = location < 32 ? 0x80 + 16 * location + 4 * c : kOutsideAddresses[location - 32];
        texel[c] = ((address - 0x80) >> 2 & 3) == 3 ? Bits(1.0f) : 0;
    }
    return texel;
}

// The points with vertex attributes 1 to `attributes` - 1, the address table and float targets 0
// and 1.
std::function<void(DrawJob&)> AddressedPoints(int attributes = 4) {
    return [attributes](DrawJob& job) {
        Points(job, kPoints, attributes);
        AddressTable(job);
        FloatTargets(job, {0, 1});
    };
}
// Target t at point i holds AttributeValue(attributes[t], i), or UnreachedLoads() where
// attributes[t] is negative.
std::function<Texel(size_t, uint32_t, uint32_t)> PointValues(std::vector<int> attributes) {
    return [attributes](size_t t, uint32_t x, uint32_t y) {
        const auto point = PointAt(kPoints, x, y);
        if (!point) return kCleared;
        return attributes[t] < 0 ? UnreachedLoads() : AttributeValue(attributes[t], *point);
    };
}

// A geometry program over points passing on the position, then `ops`, one EMIT and a CUT; R8
// holds the vertex index 0.
MiddleStage PointGeometry(const std::vector<uint64_t>& ops, bool passthrough = false) {
    HeaderFields header = StageHeader(ShaderStage::Geometry);
    header.Passthrough = passthrough;
    std::vector<uint64_t> all;
    if (!passthrough) all = {Mov32i(8, 0), Ald(0, 0x70, 4, 8), Ast(0, 0x70, 4)};
    all.insert(all.end(), ops.begin(), ops.end());
    if (!passthrough) all.insert(all.end(), {Out(1), Out(2)});
    all.push_back(Exit());
    return {"gs", Code(header, all), R"(, "topology": "points")"};
}

// A control program of three output vertices copying its vertex's position, setting every
// tessellation level to 1, then `ops` (R8 holds the invocation's vertex); an evaluation program
// passing control point 0's user attributes 1 and 2 on to user attributes 1 and 2.
MiddleStage ControlStage(const std::vector<uint64_t>& ops) {
    HeaderFields header = StageHeader(ShaderStage::TessellationControl);
    header.ThreadsPerInputPrimitive = 3;
    std::vector<uint64_t> all = {S2r(8, 17), Ald(0, 0x70, 4, 8), Ast(0, 0x70, 4)};
    for (int c = 0; c < 4; c++) all.push_back(Mov32i(12 + c, Bits(1.0f)));
    all.insert(all.end(), {AstPatch(12, 0x000, 4), AstPatch(12, 0x010, 2)});
    all.insert(all.end(), ops.begin(), ops.end());
    all.push_back(Exit());
    return {"tcs", Code(header, all), ""};
}
MiddleStage EvaluationStage(const std::vector<uint64_t>& ops) {
    std::vector<uint64_t> all = EvaluationPosition();
    all.insert(all.end(), ops.begin(), ops.end());
    all.push_back(Exit());
    return {"tes", Code(StageHeader(ShaderStage::TessellationEvaluation), all), ""};
}
MiddleStage PassOnOneAndTwo() {
    return EvaluationStage({Ald(4, 0x90, 4, 9), Ast(4, 0x90, 4), Ald(28, 0xA0, 4, 9), Ast(28, 0xA0, 4)});
}

// The quad's two triangles as two patches of three control points, every vertex carrying
// AttributeValue(a, 0) in attributes 1 and 2, with the address table and float targets 0 and 1.
void AddressedPatches(DrawJob& job) {
    Quad(job);
    job.Topology = Primitives::PatchList;
    job.PatchControlPoints = 3;
    for (Texel& value : job.Attributes[1].Values) value = AttributeValue(1, 0);
    job.Attributes.push_back({2, ComponentType::Float, std::vector<Texel>(job.VertexCount, AttributeValue(2, 0))});
    AddressTable(job);
    FloatTargets(job, {0, 1});
}
std::function<Texel(size_t, uint32_t, uint32_t)> PatchValues(std::vector<int> attributes) {
    return [attributes](size_t t, uint32_t, uint32_t) { return AttributeValue(attributes[t], 0); };
}

// Stores and loads through a register address of a user attribute past the highest one the program
// names (user attribute 17, or the front colour, which travels in user attribute 17), in each stage
// that has them: each reaches the attribute it names, and each case's twin with constant addresses
// (key ending "-constant") draws the same.
std::vector<PairCase> RegisterReachCases() {
    std::vector<PairCase> cases;
    for (const bool r : {true, false}) {
        const std::string suffix = r ? "" : "-constant";
        const std::vector<FragmentRead> read17And20 = {{17}, {20}};
        const std::vector<FragmentRead> readOneAndTwo = {{1}, {2}};
        const std::vector<uint64_t> oneAndTwoOut = {Ald(4, 0x90, 4), Ast(4, 0x90, 4), Ald(8, 0xA0, 4), Ast(8, 0xA0, 4)};
        const std::vector<uint64_t> oneAndTwoTo17And20 = {Ald(4, 0x90, 4), Ast(4, 0x80 + 16 * 17, 4), Ald(8, 0xA0, 4),
                                                          Ast(8, 0x80 + 16 * 20, 4)};
        cases.push_back({"reach-vertex-store-past-17" + suffix,
                         Vertex(Joined({{Ald(4, 0x90, 4), Ast(4, 0x80 + 16 * 17, 4), Ald(8, 0xA0, 4)},
                                        StoreAttribute(r, 8, 20)})),
                         FragmentReading(read17And20), "", "", AddressedPoints(), PointValues({1, 2})});
        cases.push_back({"reach-vertex-store-beside-colour" + suffix,
                         Vertex(Joined({{Ald(4, 0x90, 4), Ast(4, 0x280, 4), Ald(8, 0xA0, 4)},
                                        StoreAttribute(r, 8, 20)})),
                         FragmentReading({{kFrontColour}, {20}}), "", "", AddressedPoints(), PointValues({1, 2})});
        cases.push_back({"reach-vertex-load-past-17" + suffix,
                         Vertex(Joined({{Ald(4, 0x80 + 16 * 17, 4), Ast(4, 0x90, 4)}, LoadAttribute(r, 8, 20),
                                        {Ast(8, 0xA0, 4)}})),
                         FragmentReading(readOneAndTwo), "", "", AddressedPoints(21), PointValues({17, 20})});
        cases.push_back({"reach-control-store-past-17" + suffix, Vertex(oneAndTwoOut),
                         FragmentReading(readOneAndTwo), "", "", AddressedPatches, PatchValues({1, 2}), {}, 0.0f, {},
                         {ControlStage(Joined({{Ald(4, 0x90, 4, 8), Ast(4, 0x80 + 16 * 17, 4), Ald(16, 0xA0, 4, 8)},
                                               StoreAttribute(r, 16, 20)})),
                          EvaluationStage({Ald(4, 0x80 + 16 * 17, 4, 9), Ast(4, 0x90, 4), Ald(28, 0x80 + 16 * 20, 4, 9),
                                           Ast(28, 0xA0, 4)})}});
        cases.push_back({"reach-control-load-past-17" + suffix, Vertex(oneAndTwoTo17And20),
                         FragmentReading(readOneAndTwo), "", "", AddressedPatches, PatchValues({1, 2}), {}, 0.0f, {},
                         {ControlStage(Joined({{Ald(4, 0x80 + 16 * 17, 4, 8), Ast(4, 0x90, 4)},
                                               LoadAttribute(r, 16, 20, 8), {Ast(16, 0xA0, 4)}})),
                          PassOnOneAndTwo()}});
        cases.push_back({"reach-geometry-store-past-17" + suffix, Vertex(oneAndTwoOut), FragmentReading(read17And20),
                         "", "", AddressedPoints(), PointValues({1, 2}), {}, 0.0f, {},
                         {PointGeometry(Joined({{Ald(4, 0x90, 4, 8), Ast(4, 0x80 + 16 * 17, 4), Ald(12, 0xA0, 4, 8)},
                                                StoreAttribute(r, 12, 20)}))}});
        cases.push_back({"reach-geometry-load-past-17" + suffix, Vertex(oneAndTwoTo17And20),
                         FragmentReading(readOneAndTwo), "", "", AddressedPoints(), PointValues({1, 2}), {}, 0.0f, {},
                         {PointGeometry(Joined({{Ald(4, 0x80 + 16 * 17, 4, 8), Ast(4, 0x90, 4)},
                                                LoadAttribute(r, 12, 20, 8), {Ast(12, 0xA0, 4)}}))}});
        cases.push_back({"reach-fragment-load-past-17" + suffix, Vertex(oneAndTwoTo17And20),
                         FragmentReading({{17}, {20, r}}), "", "", AddressedPoints(), PointValues({1, 2})});
        cases.push_back({"reach-fragment-load-past-20" + suffix,
                         Vertex({Ald(4, 0x90, 4), Ast(4, 0x80 + 16 * 20, 4), Ald(8, 0xA0, 4),
                                 Ast(8, 0x80 + 16 * 25, 4)}),
                         FragmentReading({{20}, {25, r}}), "", "", AddressedPoints(), PointValues({1, 2})});
    }
    return cases;
}

// Stores and loads through register addresses outside the user attributes (texture coordinate 0,
// the position's x and w, the primitive id, the front colour, the front-facing flag), and past the
// 16 user attributes of a program that names none beyond them (24): in each stage every such store
// writes nothing and every such load reads what an attribute never written reads, beside the user
// attributes the program names.

// R12-R15 stored through each of kOutsideLocations.
std::vector<uint64_t> OutsideStores() {
    std::vector<uint64_t> ops;
    for (const int location : kOutsideLocations) {
        const std::vector<uint64_t> store = StoreAttribute(true, 12, location);
        ops.insert(ops.end(), store.begin(), store.end());
    }
    return ops;
}
// R16-R19, each loaded through one of kOutsideLoadLocations (of vertex R`vertex`; word c of a user
// attribute's, as the fragment program reads them), then stored into user attribute 2.
std::vector<uint64_t> OutsideLoadsToTwo(uint32_t vertex = RZ) {
    std::vector<uint64_t> ops;
    for (int c = 0; c < 4; c++) {
        const int location = kOutsideLoadLocations[c];
        ops.insert(ops.end(), {AddressOf(30, location, location < 32 ? c : 0), AldAt(16 + c, 30, 1, vertex)});
    }
    ops.push_back(Ast(16, 0xA0, 4));
    return ops;
}

std::vector<PairCase> OutsideAddressCases() {
    const int fifteen = 0x80 + 16 * 15;
    const std::vector<uint64_t> oneAndFifteen = {Ald(4, 0x90, 4), Ast(4, 0x90, 4), Ald(8, 0xB0, 4), Ast(8, fifteen, 4)};
    // The same, of vertex R8, in a program whose inputs are per vertex.
    const std::vector<uint64_t> oneAndFifteenOfVertex = {Ald(4, 0x90, 4, 8), Ast(4, 0x90, 4), Ald(20, fifteen, 4, 8),
                                                         Ast(20, fifteen, 4)};
    std::vector<uint64_t> constants;
    for (int c = 0; c < 4; c++) constants.push_back(Mov32i(12 + c, Bits(9.0f + static_cast<float>(c))));
    auto threeTargets = [](std::function<void(DrawJob&)> prepare) {
        return [prepare](DrawJob& job) {
            prepare(job);
            FloatTargets(job, {2});
        };
    };
    // Targets 0 and 1 of the patches hold user attributes 1 and 2 of a vertex, target 2 what the
    // loads outside the user attributes read.
    auto patchOneTwoUnreached = [](size_t t, uint32_t, uint32_t) {
        return t == 2 ? UnreachedLoads() : AttributeValue(static_cast<int>(t) + 1, 0);
    };
    std::vector<PairCase> cases;
    cases.push_back({"outside-vertex-stores", Vertex(Joined({oneAndFifteen, constants, OutsideStores()})),
                     FragmentReading({{1}, {15}}), "", "", AddressedPoints(), PointValues({1, 3})});
    cases.push_back({"outside-vertex-loads", Vertex(Joined({{Ald(4, 0x90, 4), Ast(4, 0x90, 4)}, OutsideLoadsToTwo()})),
                     FragmentReading({{1}, {2}}), "", "", AddressedPoints(16), PointValues({1, -1})});
    cases.push_back({"outside-fragment-loads", Vertex(oneAndFifteen), FragmentReading({{kOutside, true}, {15}}), "",
                     "", AddressedPoints(), PointValues({-1, 3})});
    cases.push_back({"outside-geometry-stores-and-loads", Vertex(oneAndFifteen), FragmentReading({{1}, {15}, {2}}), "",
                     "", threeTargets(AddressedPoints()), PointValues({1, 3, -1}), {}, 0.0f, {},
                     {PointGeometry(
                         Joined({oneAndFifteenOfVertex, constants, OutsideStores(), OutsideLoadsToTwo(8)}))}});
    // A passthrough geometry program: every attribute is handed on (texture coordinate 0's location
    // has user attribute 8's low five bits).
    cases.push_back({"outside-geometry-passthrough-stores",
                     Vertex({Ald(4, 0x90, 4), Ast(4, 0x90, 4), Ald(8, 0xB0, 4), Ast(8, 0x80 + 16 * 8, 4)}),
                     FragmentReading({{1}, {8}}), "", "", AddressedPoints(), PointValues({1, 3}), {}, 0.0f, {},
                     {PointGeometry(Joined({constants, OutsideStores()}), true)}});
    cases.push_back({"outside-control-stores-and-loads",
                     Vertex({Ald(4, 0x90, 4), Ast(4, 0x90, 4), Ald(8, 0xA0, 4), Ast(8, fifteen, 4)}),
                     FragmentReading({{1}, {2}, {3}}), "", "", threeTargets(AddressedPatches),
                     patchOneTwoUnreached,
                     {}, 0.0f, {},
                     {ControlStage(Joined({oneAndFifteenOfVertex, constants, OutsideStores(), OutsideLoadsToTwo(8)})),
                      EvaluationStage({Ald(4, 0x90, 4, 9), Ast(4, 0x90, 4), Ald(28, fifteen, 4, 9), Ast(28, 0xA0, 4),
                                       Ald(32, 0xA0, 4, 9), Ast(32, 0xB0, 4)})}});
    // The evaluation program hands user attributes 1 and 15 of control point 0 on and stores and
    // loads through the same addresses; its loads go to user attribute 2.
    cases.push_back({"outside-evaluation-stores-and-loads",
                     Vertex({Ald(4, 0x90, 4), Ast(4, 0x90, 4), Ald(8, 0xA0, 4), Ast(8, fifteen, 4)}),
                     FragmentReading({{1}, {15}, {2}}), "", "", threeTargets(AddressedPatches),
                     patchOneTwoUnreached,
                     {}, 0.0f, {},
                     {ControlStage(oneAndFifteenOfVertex),
                      EvaluationStage(Joined({{Ald(4, 0x90, 4, 9), Ast(4, 0x90, 4), Ald(28, fifteen, 4, 9),
                                               Ast(28, fifteen, 4)},
                                              constants, OutsideStores(), OutsideLoadsToTwo(9)}))}});
    return cases;
}

// --- Register addresses the translator knows ---

// User attribute 20 reached through a register address that MOV32I loads, which the translator
// folds to a constant location, with the other side naming 20 or reaching it the same way: a
// vertex program's store, a fragment program's IPA, a geometry program's store and a control
// program's store (its evaluation program hands 20 on as user attribute 2). Neither program names
// any other of 16-31. Beside them the same with location 5, and with 20 beside a named 17. Each
// reaches the attribute it names, as its twin with constant addresses ("-constant") does.
std::vector<PairCase> FoldedAddressCases() {
    std::vector<PairCase> cases;
    for (const Addressing a : {Addressing::Folded, Addressing::Constant}) {
        const std::string suffix = Suffix(a);
        const bool r = a != Addressing::Constant;
        const std::vector<uint64_t> oneOut = {Ald(4, 0x90, 4), Ast(4, 0x90, 4)};
        const std::vector<uint64_t> twoTo20 = {Ald(8, 0xA0, 4), Ast(8, 0x80 + 16 * 20, 4)};
        const std::vector<uint8_t> storing20 = Vertex(Joined({oneOut, {Ald(8, 0xA0, 4)}, StoreWords(a, 8, 20, 4)}));
        cases.push_back({"folded-vertex-store-20" + suffix, storing20, FragmentReading({{1}, {20}}), "", "",
                         AddressedPoints(), PointValues({1, 2})});
        cases.push_back({"folded-fragment-ipa-20" + suffix, Vertex(Joined({oneOut, twoTo20})),
                         FragmentReading({{1}, {20, r, true}}), "", "", AddressedPoints(), PointValues({1, 2})});
        cases.push_back({"folded-vertex-store-and-fragment-ipa-20" + suffix, storing20,
                         FragmentReading({{1}, {20, r, true}}), "", "", AddressedPoints(), PointValues({1, 2})});
        cases.push_back({"folded-vertex-store-5" + suffix,
                         Vertex(Joined({oneOut, {Ald(8, 0xA0, 4)}, StoreWords(a, 8, 5, 4)})),
                         FragmentReading({{1}, {5, r, true}}), "", "", AddressedPoints(), PointValues({1, 2})});
        cases.push_back({"folded-vertex-store-20-beside-17" + suffix,
                         Vertex(Joined({{Ald(4, 0x90, 4), Ast(4, 0x80 + 16 * 17, 4), Ald(8, 0xA0, 4)},
                                        StoreWords(a, 8, 20, 4)})),
                         FragmentReading({{17}, {20}}), "", "", AddressedPoints(), PointValues({1, 2})});
        const std::vector<uint64_t> oneAndTwoOut = {Ald(4, 0x90, 4), Ast(4, 0x90, 4), Ald(8, 0xA0, 4), Ast(8, 0xA0, 4)};
        cases.push_back({"folded-geometry-store-20" + suffix, Vertex(oneAndTwoOut), FragmentReading({{1}, {20}}), "",
                         "", AddressedPoints(), PointValues({1, 2}), {}, 0.0f, {},
                         {PointGeometry(Joined({{Ald(4, 0x90, 4, 8), Ast(4, 0x90, 4), Ald(12, 0xA0, 4, 8)},
                                                StoreWords(a, 12, 20, 4)}))}});
        cases.push_back({"folded-control-store-20" + suffix, Vertex(oneAndTwoOut), FragmentReading({{1}, {2}}), "", "",
                         AddressedPatches, PatchValues({1, 2}), {}, 0.0f, {},
                         {ControlStage(Joined({{Ald(4, 0x90, 4, 8), Ast(4, 0x90, 4), Ald(16, 0xA0, 4, 8)},
                                               StoreWords(a, 16, 20, 4)})),
                          EvaluationStage({Ald(4, 0x90, 4, 9), Ast(4, 0x90, 4), Ald(28, 0x80 + 16 * 20, 4, 9),
                                           Ast(28, 0xA0, 4)})}});
    }
    return cases;
}

// A vertex program storing only word x of a user attribute (22 beside a named 17, or 5) through a
// register address, from the address table or folded, and the fragment program reading it by
// name: the words not stored hold what every output starts with, (x, 0, 0, 1), as beside a store
// at the constant address.
std::vector<PairCase> PartialStoreCases() {
    std::vector<PairCase> cases;
    auto partial = [](int attribute) {
        return [attribute](size_t t, uint32_t x, uint32_t y) {
            const auto point = PointAt(kPoints, x, y);
            if (!point) return kCleared;
            if (t == 0) return AttributeValue(1, *point);
            return Texel{AttributeValue(attribute, *point)[0], 0, 0, Bits(1.0f)};
        };
    };
    for (const Addressing a : {Addressing::RunTime, Addressing::Folded, Addressing::Constant}) {
        cases.push_back({"partial-store-22-beside-17" + Suffix(a),
                         Vertex(Joined({{Ald(4, 0x90, 4), Ast(4, 0x80 + 16 * 17, 4), Ald(8, 0xA0, 4)},
                                        StoreWords(a, 8, 22, 1)})),
                         FragmentReading({{17}, {22}}), "", "", AddressedPoints(), partial(2)});
        cases.push_back({"partial-store-5" + Suffix(a),
                         Vertex(Joined({{Ald(4, 0x90, 4), Ast(4, 0x90, 4), Ald(8, 0xA0, 4)}, StoreWords(a, 8, 5, 1)})),
                         FragmentReading({{1}, {5}}), "", "", AddressedPoints(), partial(2)});
    }
    return cases;
}

// A vertex program storing through register addresses that MOV32I loads outside the user
// attributes (texture coordinate 0, the position), and loading through them: as through such
// addresses from the address table, every store writes nothing and every load reads what an
// attribute never written reads, 1.0 in the fourth component (the position's w at 0x7C) and 0 in
// the others (the texture coordinate's x, the position's y and z).
std::vector<PairCase> FoldedOutsideCases() {
    constexpr uint32_t kLoaded[] = {0x300, 0x074, 0x078, 0x07C};  // word c into R16 + c
    std::vector<uint64_t> ops = {Ald(4, 0x90, 4), Ast(4, 0x90, 4), Ald(8, 0xB0, 4), Ast(8, 0x80 + 16 * 15, 4)};
    for (int c = 0; c < 4; c++) ops.push_back(Mov32i(12 + c, Bits(9.0f + static_cast<float>(c))));
    for (const uint32_t address : {0x300u, 0x070u}) ops.insert(ops.end(), {Mov32i(30, address), AstAt(12, 30, 4)});
    for (int c = 0; c < 4; c++) ops.insert(ops.end(), {Mov32i(30, kLoaded[c]), AldAt(16 + c, 30, 1)});
    ops.push_back(Ast(16, 0xA0, 4));
    const Texel unreached{0, 0, 0, Bits(1.0f)};
    return {{"folded-outside-vertex-stores-and-loads", Vertex(ops), FragmentReading({{1}, {15}, {2}}), "", "",
             [](DrawJob& job) {
                 AddressedPoints()(job);
                 FloatTargets(job, {2});
             },
             [unreached](size_t t, uint32_t x, uint32_t y) {
                 const auto point = PointAt(kPoints, x, y);
                 if (!point) return kCleared;
                 return t == 2 ? unreached : AttributeValue(t == 0 ? 1 : 3, *point);
             }}};
}

// A control program writing per-vertex user attribute 17 by name and 20 through a register address
// from the address table beside `patches` per-patch attributes (locations 31 down, per-patch
// attribute p holding (p + 1) (1, 2, 3, 4)), and an evaluation program reading 17 by name and 20
// the same way and adding the per-patch attributes up: user attributes 1 and 2 hand 17 and 20 on,
// user attribute 3 the sum. Beside each, its twin with constant addresses.
std::vector<PairCase> PatchesBesideRegisterArrayCases() {
    std::vector<PairCase> cases;
    for (const int patches : {1, 2, 3, 6}) {
        for (const bool r : {true, false}) {
            std::vector<uint64_t> control = {Ald(4, 0x90, 4, 8), Ast(4, 0x80 + 16 * 17, 4), Ald(16, 0xA0, 4, 8)};
            const std::vector<uint64_t> store = StoreAttribute(r, 16, 20);
            control.insert(control.end(), store.begin(), store.end());
            for (int p = 0; p < patches; p++) {
                for (int c = 0; c < 4; c++) control.push_back(Mov32i(20 + c, Bits(static_cast<float>((p + 1) * (c + 1)))));
                control.push_back(AstPatch(20, 0x018 + 16 * p, 4));
            }
            std::vector<uint64_t> evaluation = Joined({{Ald(4, 0x80 + 16 * 17, 4, 9), Ast(4, 0x90, 4)},
                                                       LoadAttribute(r, 28, 20, 9), {Ast(28, 0xA0, 4)},
                                                       {AldPatch(32, 0x018, 4)}});
            for (int p = 1; p < patches; p++) {
                evaluation.push_back(AldPatch(36, 0x018 + 16 * p, 4));
                for (int c = 0; c < 4; c++) evaluation.push_back(Fadd(32 + c, 32 + c, 36 + c));
            }
            evaluation.push_back(Ast(32, 0xB0, 4));
            const float sum = static_cast<float>(patches * (patches + 1) / 2);
            cases.push_back({"patches-" + std::to_string(patches) + "-beside-register-array" + (r ? "" : "-constant"),
                             Vertex({Ald(4, 0x90, 4), Ast(4, 0x90, 4), Ald(8, 0xA0, 4), Ast(8, 0xA0, 4)}),
                             FragmentReading({{1}, {2}, {3}}), "", "",
                             [](DrawJob& job) {
                                 AddressedPatches(job);
                                 FloatTargets(job, {2});
                             },
                             [sum](size_t t, uint32_t, uint32_t) {
                                 if (t < 2) return AttributeValue(static_cast<int>(t) + 1, 0);
                                 return Texel{Bits(sum), Bits(2 * sum), Bits(3 * sum), Bits(4 * sum)};
                             },
                             {}, 0.0f, {}, {ControlStage(control), EvaluationStage(evaluation)}});
        }
    }
    return cases;
}

// --- Samples whose offsets come from registers ---

// A texture of `size` x `size` texels with every level down to 1 x 1, each
// texel (level + 1, x + 1, y + 1, 1000 + 100 level + 10 y + x) as floats, sampled nearest (also
// between levels) and clamped to the edge.
GuestTexture LevelledTexture(uint32_t size) {
    uint32_t levels = 1;
    while ((size >> (levels - 1)) > 1) levels++;
    GuestTexture texture =
        GuestTexture::Image(SamplerType::Texture2D, TextureFormat::R32G32B32A32Float, size, size, 1, 1, levels);
    texture.Bytes.resize(texture.TotalBytes());
    for (uint32_t level = 0; level < levels; level++) {
        const uint32_t side = texture.LevelSize(level)[0];
        for (uint32_t y = 0; y < side; y++) {
            for (uint32_t x = 0; x < side; x++) {
                const float texel[4] = {static_cast<float>(level + 1), static_cast<float>(x + 1),
                                        static_cast<float>(y + 1), static_cast<float>(1000 + 100 * level + 10 * y + x)};
                std::memcpy(&texture.Bytes[texture.TexelOffset(level, 0, x, y)], texel, sizeof texel);
            }
        }
    }
    return texture;
}
// Texel (x, y) of `level`, each coordinate clamped to the level's edge.
Texel TexelAt(const GuestTexture& texture, uint32_t level, int x, int y) {
    const int last = static_cast<int>(texture.LevelSize(level)[0]) - 1;
    Texel texel;
    std::memcpy(texel.data(),
                &texture.Bytes[texture.TexelOffset(level, 0, static_cast<uint32_t>(std::clamp(x, 0, last)),
                                                   static_cast<uint32_t>(std::clamp(y, 0, last)))],
                sizeof texel);
    return texel;
}

// The quad over the 4x4 targets with attribute 1 the texture coordinate (0, 0) at the top left to
// (1, 1) at the bottom right: each pixel samples at its centre, ((x + 0.5) / 4, (y + 0.5) / 4), and
// moves one pixel by a quarter of the texture along each axis.
void TexturedQuad(DrawJob& job) {
    Quad(job);
    for (Texel& corner : job.Attributes[1].Values) {
        corner = {Bits((FloatOf(corner[0]) + 1) / 2), Bits((FloatOf(corner[1]) + 1) / 2), 0, Bits(1.0f)};
    }
    FloatTargets(job, {0});
}

constexpr int kTextureHandle = 8;  // slot 0 of the job's "tex"
constexpr int kOffsetSlot = 3;     // the constant buffer of the offsets, bias and derivatives
const std::string kTextureMember = R"(, "tex": {"0": "2d"})";

// Offsets (x, y) as 4-bit fields from bit `shift` on, the bias and the derivatives d/dx and d/dy
// (in texture coordinates) in constant buffer 3: words 0, 1 and 2-5.
std::vector<uint32_t> SampleWords(int x, int y, int shift, float bias, float derivative) {
    return {((static_cast<uint32_t>(x) & 0xF) | (static_cast<uint32_t>(y) & 0xF) << 4) << shift, Bits(bias),
            Bits(derivative), 0, 0, Bits(derivative)};
}

// TEX with a bias, TEX at the pixel's own level and TXD with its own derivatives, in a fragment
// program, and TXD in a vertex program, each with an offset from a constant buffer: the offset
// moves by texels of the level the sample reads (the nearest to its level of detail).
std::vector<PairCase> OffsetSampleCases() {
    std::vector<PairCase> cases;
    const GuestTexture sixteen = LevelledTexture(16);
    const GuestTexture twelve = LevelledTexture(12);
    const GuestTexture twentyFour = LevelledTexture(24);
    const uint32_t perspectiveOne = 0xAA << 8;
    auto fragment = [&](std::vector<uint64_t> load, uint64_t sample) {
        std::vector<uint64_t> ops = {Ipa(0, 0x90), Ipa(1, 0x94)};
        ops.insert(ops.end(), load.begin(), load.end());
        ops.push_back(sample);
        return Fragment(FragmentHeader(0xF, perspectiveOne), ops);
    };
    const TexFields sampleFields{.Dest = 0, .SrcA = 0, .SrcB = 4, .Dim = 2, .Tid = kTextureHandle};
    // 16x16 texels on 4x4 pixels: level of detail 2; a bias of 1 reads level 3 (2x2), where the
    // pixel's texel is (x / 2, y / 2), and the offset (1, 0) moves it by one texel of that level.
    cases.push_back({"texture-bias-offset", Vertex({Ald(4, 0x90, 4), Ast(4, 0x90, 4)}),
                     fragment({MovC(4, kOffsetSlot, 1), MovC(5, kOffsetSlot, 0)}, Tex(sampleFields, 2, false, true)),
                     "", kTextureMember,
                     [](DrawJob& job) {
                         TexturedQuad(job);
                         job.ConstantBufferWords[kOffsetSlot] = SampleWords(1, 0, 0, 1.0f, 0.0f);
                     },
                     [sixteen](size_t, uint32_t x, uint32_t y) {
                         return TexelAt(sixteen, 3, static_cast<int>(x / 2) + 1, static_cast<int>(y / 2));
                     },
                     {}, 0.0f, {{kTextureHandle, sixteen}}});
    // 24x24 texels on 4x4 pixels: level of detail log2(6) = 2.58; a bias of -1 gives 1.58, whose
    // nearest level is 2 (6x6, not 1), where the pixel's texel is ((x + 0.5) 3/2, (y + 0.5) 3/2);
    // the offset is (1, -1).
    cases.push_back({"texture-negative-bias-offset", Vertex({Ald(4, 0x90, 4), Ast(4, 0x90, 4)}),
                     fragment({MovC(4, kOffsetSlot, 1), MovC(5, kOffsetSlot, 0)}, Tex(sampleFields, 2, false, true)),
                     "", kTextureMember,
                     [](DrawJob& job) {
                         TexturedQuad(job);
                         job.ConstantBufferWords[kOffsetSlot] = SampleWords(1, -1, 0, -1.0f, 0.0f);
                     },
                     [twentyFour](size_t, uint32_t x, uint32_t y) {
                         return TexelAt(twentyFour, 2, static_cast<int>((x * 2 + 1) * 3 / 4) + 1,
                                        static_cast<int>((y * 2 + 1) * 3 / 4) - 1);
                     },
                     {}, 0.0f, {{kTextureHandle, twentyFour}}});
    // 16x16 texels with derivatives of half the texture per pixel (level of detail 3, level 3)
    // where the pixel's own give level 2; the offset (0, 1) sits in bits 16-23 of the register after
    // the coordinates.
    cases.push_back({"texture-derivatives-offset", Vertex({Ald(4, 0x90, 4), Ast(4, 0x90, 4)}),
                     fragment({MovC(2, kOffsetSlot, 0), MovC(4, kOffsetSlot, 2), MovC(5, kOffsetSlot, 3),
                               MovC(6, kOffsetSlot, 4), MovC(7, kOffsetSlot, 5)},
                              Txd(sampleFields, true)),
                     "", kTextureMember,
                     [](DrawJob& job) {
                         TexturedQuad(job);
                         job.ConstantBufferWords[kOffsetSlot] = SampleWords(0, 1, 16, 0.0f, 0.5f);
                     },
                     [sixteen](size_t, uint32_t x, uint32_t y) {
                         return TexelAt(sixteen, 3, static_cast<int>(x / 2), static_cast<int>(y / 2) + 1);
                     },
                     {}, 0.0f, {{kTextureHandle, sixteen}}});
    // 12x12 texels on 4x4 pixels: level of detail log2(3) = 1.58, so the nearest level is 2 (3x3,
    // not 1), where the pixel's texel is ((x + 0.5) 3/4, (y + 0.5) 3/4); the offset is (1, -1).
    cases.push_back({"texture-implicit-level-offset", Vertex({Ald(4, 0x90, 4), Ast(4, 0x90, 4)}),
                     fragment({MovC(4, kOffsetSlot, 0)}, Tex(sampleFields, 0, false, true)), "", kTextureMember,
                     [](DrawJob& job) {
                         TexturedQuad(job);
                         job.ConstantBufferWords[kOffsetSlot] = SampleWords(1, -1, 0, 0.0f, 0.0f);
                     },
                     [twelve](size_t, uint32_t x, uint32_t y) {
                         return TexelAt(twelve, 2, static_cast<int>((x * 4 + 2) * 3 / 16) + 1,
                                        static_cast<int>((y * 4 + 2) * 3 / 16) - 1);
                     },
                     {}, 0.0f, {{kTextureHandle, twelve}}});
    // TXD in a vertex program: derivatives of a quarter of the texture pick level 2 (4x4); point i
    // samples the centre of texel (1 + i mod 2, 1 + i / 2) there, moved by (1, -1), and passes the
    // texel on in attribute 1.
    {
        const std::vector<uint64_t> ops = {Ald(4, 0x90, 2),         MovC(6, kOffsetSlot, 0), MovC(8, kOffsetSlot, 2),
                                           MovC(9, kOffsetSlot, 3), MovC(10, kOffsetSlot, 4), MovC(11, kOffsetSlot, 5),
                                           Txd({.Dest = 12, .SrcA = 4, .SrcB = 8, .Dim = 2, .Tid = kTextureHandle}, true),
                                           Ast(12, 0x90, 4)};
        cases.push_back({"vertex-texture-derivatives-offset", Vertex(ops), FlatAttributeOneToTarget0(), kTextureMember,
                         "",
                         [](DrawJob& job) {
                             Points(job, kPoints, 1);
                             VertexAttribute coordinates{1, ComponentType::Float, {}};
                             for (uint32_t i = 0; i < job.VertexCount; i++) {
                                 coordinates.Values.push_back(
                                     {Bits((1.5f + static_cast<float>(i % 2)) / 4), Bits((1.5f + static_cast<float>(i / 2)) / 4), 0, 0});
                             }
                             job.Attributes.push_back(coordinates);
                             FloatTargets(job, {0});
                             job.ConstantBufferWords[kOffsetSlot] = SampleWords(1, -1, 16, 0.0f, 0.25f);
                         },
                         AtPoints([sixteen](uint32_t i) {
                             return TexelAt(sixteen, 2, 2 + static_cast<int>(i % 2), static_cast<int>(i / 2));
                         }),
                         {}, 0.0f, {{kTextureHandle, sixteen}}});
    }
    return cases;
}

// EXIT in a fragment program's subroutine ends the invocation there, writing the colours the
// registers hold at that point. The main program sets colour A (0.1, 0.2, 0.3, 0.4), P0 when the
// pixel's x is below 2, calls, then sets colour B (0.9, ...); the subroutine changes A's green to
// 0.5 before it exits.
std::vector<PairCase> FragmentExitCases() {
    using Body = std::function<void(GuestAssembler&)>;
    const Texel a{Bits(0.1f), Bits(0.2f), Bits(0.3f), Bits(0.4f)};
    const Texel b{Bits(0.9f), Bits(0.8f), Bits(0.7f), Bits(0.6f)};
    auto program = [a, b](const Body& subroutines) {
        return Code(FragmentHeader(0xF), [&](GuestAssembler& code) {
            GuestAssembler::Label sub = code.NewLabel();
            for (int c = 0; c < 4; c++) code.Emit(Mov32i(c, a[c]));
            code.Emit(Ipa(8, 0x70));
            code.Emit(FsetpLess(8, 2.0f));
            code.Cal(sub);
            for (int c = 0; c < 4; c++) code.Emit(Mov32i(c, b[c]));
            code.Emit(Exit());
            code.Bind(sub);
            subroutines(code);
        });
    };
    const Texel exited{a[0], Bits(0.5f), a[2], a[3]};
    const Texel finished = b;
    auto prepare = [](DrawJob& job) {
        Quad(job);
        FloatTargets(job, {0});
    };
    std::vector<PairCase> cases;
    cases.push_back({"fragment-exit-in-subroutine", Vertex({}), program([](GuestAssembler& a) {
                         a.Emit(Mov32i(1, Bits(0.5f)));
                         a.Emit(Exit());
                     }),
                     "", "", prepare, [exited](size_t, uint32_t, uint32_t) { return exited; }});
    cases.push_back({"fragment-predicated-exit-in-subroutine", Vertex({}), program([](GuestAssembler& a) {
                         a.Emit(Mov32i(1, Bits(0.5f)));
                         a.Emit(Exit(Guard(0)));
                         a.Emit(Ret());
                     }),
                     "", "", prepare,
                     [=](size_t, uint32_t x, uint32_t) { return x < 2 ? exited : finished; }});
    cases.push_back({"fragment-predicated-exit-two-calls-deep", Vertex({}), program([](GuestAssembler& a) {
                         GuestAssembler::Label inner = a.NewLabel();
                         a.Cal(inner);
                         a.Emit(Mov32i(2, Bits(0.25f)));
                         a.Emit(Ret());
                         a.Bind(inner);
                         a.Emit(Mov32i(1, Bits(0.5f)));
                         a.Emit(Exit(Guard(0)));
                         a.Emit(Ret());
                     }),
                     "", "", prepare,
                     [=](size_t, uint32_t x, uint32_t) { return x < 2 ? exited : finished; }});
    return cases;
}

// A vertex program that writes point size 3 and then calls a subroutine: its point covers the 3 x 3
// pixels around the centre it names.
std::vector<PairCase> PointSizeCases() {
    const std::vector<uint8_t> vertex = Code(StageHeader(ShaderStage::Vertex), [](GuestAssembler& a) {
        GuestAssembler::Label sub = a.NewLabel();
        EmitPosition(a);
        a.Emit(Mov32i(9, Bits(3.0f)));
        a.Emit(Ast(9, 0x6C));
        a.Cal(sub);
        a.Emit(Exit());
        a.Bind(sub);
        a.Emit(Mov32i(10, 1));
        a.Emit(Ret());
    });
    const Texel white{Bits(1.0f), Bits(1.0f), Bits(1.0f), Bits(1.0f)};
    return {{"point-size-then-call", vertex,
             Fragment(FragmentHeader(0xF), {Mov32i(0, white[0]), Mov32i(1, white[1]), Mov32i(2, white[2]),
                                            Mov32i(3, white[3])}),
             "", "",
             [](DrawJob& job) {
                 job.Width = job.Height = 8;
                 job.Topology = Primitives::PointList;
                 job.VertexCount = 1;
                 job.Attributes = {{0, ComponentType::Float, {job.PixelCentre(3, 4)}}};
                 FloatTargets(job, {0});
             },
             [white](size_t, uint32_t x, uint32_t y) {
                 return x >= 2 && x <= 4 && y >= 3 && y <= 5 ? white : kCleared;
             }}};
}

std::vector<std::vector<PairCase>> AllCases() {
    return {StageCases(), RegisterAddressCases(), FrontColourCases(), FragmentExitCases(), PointSizeCases(),
            OffsetSampleCases(), MiddleStageCases(), SharedIndexPatchCases(), RegisterReachCases(),
            OutsideAddressCases(), FoldedAddressCases(), PartialStoreCases(), FoldedOutsideCases(),
            PatchesBesideRegisterArrayCases()};
}

// The outputs of a module's entry point as a host counts them against its device limits: the
// components of every output variable the entry point lists (built-ins included; a user attribute's
// location counts its four), and the highest location a user output takes (-1 when none).
struct OutputInterface {
    uint32_t Components = 0;
    int HighestLocation = -1;
};

OutputInterface ReadOutputInterface(const std::vector<uint8_t>& module) {
    enum : uint32_t {
        OpEntryPoint = 15, OpTypeBool = 20, OpTypeInt = 21, OpTypeFloat = 22, OpTypeVector = 23, OpTypeArray = 28,
        OpTypeStruct = 30, OpTypePointer = 32, OpConstant = 43, OpVariable = 59, OpDecorate = 71,
        DecorationLocation = 30, StorageClassOutput = 3,
    };
    std::vector<uint32_t> words(module.size() / 4);
    std::memcpy(words.data(), module.data(), words.size() * 4);
    std::map<uint32_t, uint32_t> components, locations;  // by type id: per element, and the locations it takes
    std::map<uint32_t, uint32_t> constants, pointees, variables, variableLocation;
    std::vector<uint32_t> interface;
    for (size_t at = 5; at < words.size();) {
        const uint32_t opcode = words[at] & 0xFFFF;
        const uint32_t count = words[at] >> 16;
        if (count == 0 || at + count > words.size()) break;
        const uint32_t* w = &words[at];
        switch (opcode) {
            case OpEntryPoint: {
                size_t name = 3;
                while (name < count && (w[name] >> 24) != 0) name++;  // the name's last word ends in a 0 byte
                interface.assign(w + name + 1, w + count);
                break;
            }
            case OpTypeBool:
            case OpTypeInt:
            case OpTypeFloat: components[w[1]] = 1, locations[w[1]] = 1; break;
            case OpTypeVector: components[w[1]] = components[w[2]] * w[3], locations[w[1]] = 1; break;
            case OpTypeArray:
                components[w[1]] = components[w[2]] * constants[w[3]];
                locations[w[1]] = locations[w[2]] * constants[w[3]];
                break;
            case OpTypeStruct:
                components[w[1]] = 0;
                for (uint32_t m = 2; m < count; m++) components[w[1]] += components[w[m]];
                break;
            case OpTypePointer: pointees[w[1]] = w[3]; break;
            case OpConstant: constants[w[2]] = w[3]; break;
            case OpVariable:
                if (w[3] == StorageClassOutput) variables[w[2]] = pointees[w[1]];
                break;
            case OpDecorate:
                if (w[2] == DecorationLocation) variableLocation[w[1]] = w[3];
                break;
            default: break;
        }
        at += count;
    }
    OutputInterface result;
    for (uint32_t id : interface) {
        const auto variable = variables.find(id);
        if (variable == variables.end()) continue;
        result.Components += components[variable->second];
        if (const auto location = variableLocation.find(id); location != variableLocation.end()) {
            const int last = static_cast<int>(location->second + locations[variable->second]) - 1;
            result.HighestLocation = std::max(result.HighestLocation, last);
        }
    }
    return result;
}

// The key of the twin with constant addresses of the case keyed `key` (reaching its attributes
// through register addresses, from the address table or folded).
std::string TwinKey(std::string key) {
    const std::string folded = Suffix(Addressing::Folded);
    if (key.size() > folded.size() && key.ends_with(folded)) key.resize(key.size() - folded.size());
    return key + Suffix(Addressing::Constant);
}

class ShadecastGraphics : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder();
        tried_ = new std::set<std::string>();
        translated_ = new std::map<std::string, Translated>();
        glslFailures_ = new std::map<std::string, std::string>();
        translatedGlsl_ = new std::map<std::string, Translated>();
    }

    // Translates the programs of `cases` not translated yet, by shadecast and through the GLSL back
    // end: each test process translates only the tables its tests draw.
    static void Translate(const std::vector<PairCase>& cases) {
        std::vector<GuestJob> jobs;
        for (const PairCase& c : cases) {
            if (!tried_->insert(c.Key).second) continue;
            jobs.push_back({c.Key + "-vs", c.VertexCode, R"(, "stage": "vs", "debug": false)" + c.VertexMembers});
            for (const MiddleStage& stage : c.Middle) {
                jobs.push_back({c.Key + "-" + stage.Stage, stage.Code,
                                R"(, "stage": ")" + stage.Stage + R"(", "debug": false)" + stage.Members});
            }
            jobs.push_back({c.Key + "-fs", c.FragmentCode, R"(, "stage": "fs", "debug": false)" + c.FragmentMembers});
        }
        if (jobs.empty()) return;
        translated_->merge(TranslateJobs(*folder_, jobs));
        translatedGlsl_->merge(TranslateJobsToGlsl(jobs, *glslFailures_));
    }
    static void TearDownTestSuite() {
        delete glslFailures_;
        delete translatedGlsl_;
        delete translated_;
        delete tried_;
        delete folder_;
    }

    // The job's modules and reports of `c`'s stages from `translated`, in pipeline order; false,
    // with a failure saying why from `failures` when it knows, when a stage was not translated.
    static bool Modules(const PairCase& c, const std::map<std::string, Translated>& translated,
                        const std::map<std::string, std::string>& failures, DrawJob& job,
                        std::vector<std::string>& reports) {
        std::vector<std::string> stages{"vs"};
        for (const MiddleStage& stage : c.Middle) stages.push_back(stage.Stage);
        stages.push_back("fs");
        for (const std::string& stage : stages) {
            const auto found = translated.find(c.Key + "-" + stage);
            if (found == translated.end()) {
                const auto failure = failures.find(c.Key + "-" + stage);
                ADD_FAILURE() << c.Key << "-" << stage << " not translated"
                              << (failure == failures.end() ? "" : ": " + failure->second);
                return false;
            }
            reports.push_back(found->second.Report);
            std::vector<uint8_t>& module = stage == "vs"    ? job.VertexModule
                                           : stage == "tcs" ? job.TessControlModule
                                           : stage == "tes" ? job.TessEvaluationModule
                                           : stage == "gs"  ? job.GeometryModule
                                                            : job.FragmentModule;
            module = found->second.Module;
        }
        return true;
    }

    // Draws each pair of `cases` from both back ends' modules, bound from their reports, and
    // compares every target and the depth.
    static void DrawAll(const std::vector<PairCase>& cases) {
        Translate(cases);
        for (const PairCase& c : cases) {
            {
                SCOPED_TRACE(c.Key + " through SPIR-V");
                Draw(c, *translated_, {});
            }
            SCOPED_TRACE(c.Key + " through GLSL");
            Draw(c, *translatedGlsl_, *glslFailures_);
        }
    }

    // The texels of every target, in the job's order, drawn by Draw.
    using Drawn = std::vector<std::vector<Texel>>;

    // Also gives the targets drawn to `drawn`, when not null (left empty when nothing was drawn).
    static void Draw(const PairCase& c, const std::map<std::string, Translated>& translated,
                     const std::map<std::string, std::string>& failures,
                     VulkanCompute& device = VulkanCompute::Shared(), Drawn* drawn = nullptr) {
        DrawJob job;
        std::vector<std::string> reports;
        if (!Modules(c, translated, failures, job, reports)) return;
        std::string error;
        if (!job.BindReports(reports, error)) {
            ADD_FAILURE() << error;
            return;
        }
        std::map<int, int> textures;
        for (const auto& [handle, texture] : c.Textures) {
            textures[handle] = static_cast<int>(job.Textures.size());
            job.Textures.push_back(texture);
        }
        for (const std::string& report : reports) {
            if (!job.BindReportTextures(report, textures, {}, error)) {
                ADD_FAILURE() << error;
                return;
            }
        }
        c.Prepare(job);
        if (!device.Draw(job, error)) {
            ADD_FAILURE() << error;
            return;
        }
        if (drawn != nullptr) {
            for (const auto& target : job.Targets) drawn->push_back(target.Texels);
        }
        for (size_t t = 0; t < job.Targets.size(); t++) {
            int wrong = 0;
            for (uint32_t y = 0; y < job.Height; y++) {
                for (uint32_t x = 0; x < job.Width; x++) {
                    const Texel expected = c.Expected(t, x, y);
                    const Texel& texel = job.Targets[t].Texels[y * job.Width + x];
                    if (Matches(texel, expected, c.Tolerance) || wrong++ >= 4) continue;  // the first few
                    ADD_FAILURE() << "target " << job.Targets[t].Location << " at (" << x << ", " << y << ") holds "
                                  << Show(texel) << " instead of " << Show(expected);
                }
            }
        }
        if (!c.ExpectedDepth) return;
        for (uint32_t y = 0; y < job.Height; y++) {
            for (uint32_t x = 0; x < job.Width; x++) {
                EXPECT_EQ(job.Depths[y * job.Width + x], c.ExpectedDepth(x, y)) << "depth at " << x << ", " << y;
            }
        }
    }

    static bool Matches(const Texel& texel, const Texel& expected, float tolerance) {
        if (tolerance == 0.0f) return texel == expected;
        for (size_t c = 0; c < 4; c++) {
            if (!(std::fabs(FloatOf(texel[c]) - FloatOf(expected[c])) <= tolerance)) return false;
        }
        return true;
    }

    static std::string Show(const Texel& texel) {
        std::string text = "(";
        for (size_t c = 0; c < 4; c++) {
            char word[48];
            std::snprintf(word, sizeof word, "%s0x%08X = %g", c == 0 ? "" : ", ", texel[c],
                          static_cast<double>(FloatOf(texel[c])));
            text += word;
        }
        return text + ")";
    }

    void SetUp() override {
        if (!VulkanCompute::Shared().Available()) GTEST_SKIP() << VulkanCompute::Shared().Unavailable();
    }

    static TempFolder* folder_;
    static std::set<std::string>* tried_;  // keys of the cases whose programs were translated
    static std::map<std::string, Translated>* translated_;
    static std::map<std::string, Translated>* translatedGlsl_;
    static std::map<std::string, std::string>* glslFailures_;
};

TempFolder* ShadecastGraphics::folder_ = nullptr;
std::set<std::string>* ShadecastGraphics::tried_ = nullptr;
std::map<std::string, Translated>* ShadecastGraphics::translated_ = nullptr;
std::map<std::string, Translated>* ShadecastGraphics::translatedGlsl_ = nullptr;
std::map<std::string, std::string>* ShadecastGraphics::glslFailures_ = nullptr;
const std::map<std::string, std::string> kNoFailures;

TEST_F(ShadecastGraphics, StageInputsAndOutputsReachTheTargets) { DrawAll(StageCases()); }

TEST_F(ShadecastGraphics, TessellationAndGeometryProgramsPassAttributesOn) { DrawAll(MiddleStageCases()); }

TEST_F(ShadecastGraphics, PerPatchAndPerVertexAttributesOfOneIndexKeepTheirOwnValues) {
    DrawAll(SharedIndexPatchCases());
}

TEST_F(ShadecastGraphics, RegisterAddressedLoadsAndStoresReachEveryWord) { DrawAll(RegisterAddressCases()); }

TEST_F(ShadecastGraphics, FrontDiffuseColourReachesTheFragmentProgramBesideUserAttributes) {
    DrawAll(FrontColourCases());
}

// A vertex program storing user attributes through a register address beside the front colour
// (user attribute 17) declares them as one array as far as a register address reaches beside it
// (locations 0-25), not as far as one could reach: with the position and its other built-ins it
// stays within the 128 output components every common device has, and it draws right (above).
TEST_F(ShadecastGraphics, IndexedOutputsBesideTheFrontColourDeclareNoMoreThanTheyReach) {
    Translate(FrontColourCases());
    for (const auto& [language, translated] : {std::pair{"SPIR-V", translated_}, std::pair{"GLSL", translatedGlsl_}}) {
        for (const char* key : {"front-colour-beside-indexed-stores-vs", "front-colour-beside-indexed-stores-and-loads-vs"}) {
            SCOPED_TRACE(std::string(key) + " through " + language);
            const auto found = translated->find(key);
            ASSERT_NE(found, translated->end());
            const OutputInterface outputs = ReadOutputInterface(found->second.Module);
            EXPECT_EQ(outputs.HighestLocation, 25);
            EXPECT_LE(outputs.Components, 128u);
        }
    }
}

TEST_F(ShadecastGraphics, RegisterAddressesReachTheUserAttributeTheyName) { DrawAll(RegisterReachCases()); }

TEST_F(ShadecastGraphics, RegisterAddressesOutsideTheUserAttributesTouchNone) {
    DrawAll(OutsideAddressCases());
    DrawAll(FoldedOutsideCases());
}

TEST_F(ShadecastGraphics, RegisterAddressesTheTranslatorFoldsReachTheAttributeTheyName) {
    DrawAll(FoldedAddressCases());
}

TEST_F(ShadecastGraphics, PartialRegisterStoresLeaveTheRestOfTheAttributeAsOutputsStart) {
    DrawAll(PartialStoreCases());
}

TEST_F(ShadecastGraphics, PerPatchAttributesBesideARegisterAddressedArrayKeepTheirValues) {
    DrawAll(PatchesBesideRegisterArrayCases());
}

// Every case of every table that reaches user attributes through register addresses and has a
// twin with constant addresses draws, through each back end, exactly what its twin draws: a
// register address reaches what the same address written as a constant reaches.
TEST_F(ShadecastGraphics, RegisterAddressShapesDrawAsTheirConstantAddressTwins) {
    struct Language {
        const char* Name;
        const std::map<std::string, Translated>* Modules;
        const std::map<std::string, std::string>* Failures;
    };
    int compared = 0;
    for (const std::vector<PairCase>& table : AllCases()) {
        Translate(table);
        for (const PairCase& c : table) {
            if (c.Key.ends_with(Suffix(Addressing::Constant))) continue;
            const auto twin = std::find_if(table.begin(), table.end(),
                                           [&](const PairCase& t) { return t.Key == TwinKey(c.Key); });
            if (twin == table.end()) continue;
            for (const Language& language : {Language{"SPIR-V", translated_, &kNoFailures},
                                             Language{"GLSL", translatedGlsl_, glslFailures_}}) {
                SCOPED_TRACE(c.Key + " beside " + twin->Key + " through " + language.Name);
                Drawn drawn, drawnTwin;
                Draw(c, *language.Modules, *language.Failures, VulkanCompute::Shared(), &drawn);
                Draw(*twin, *language.Modules, *language.Failures, VulkanCompute::Shared(), &drawnTwin);
                EXPECT_FALSE(drawn.empty());
                EXPECT_TRUE(drawn == drawnTwin);
                compared++;
            }
        }
    }
    EXPECT_GE(compared, 2 * 30);  // every shape of the tables above, through both back ends
}

// Drawn on a device under the Khronos validation layer, the programs that reach user attributes
// through a register address draw without a message about their location limits wherever the same
// programs with constant addresses do.
TEST_F(ShadecastGraphics, RegisterAddressedAttributesKeepTheLocationLimitsOfConstantAddresses) {
    VulkanCompute& validated = VulkanCompute::Validated();
    ASSERT_TRUE(validated.Available()) << validated.Unavailable();
    std::vector<PairCase> cases = RegisterReachCases();
    for (std::vector<PairCase> more : {FoldedAddressCases(), PartialStoreCases(), PatchesBesideRegisterArrayCases()}) {
        cases.insert(cases.end(), more.begin(), more.end());
    }
    Translate(cases);
    auto limitMessages = [&](const PairCase& c, const std::map<std::string, Translated>& translated,
                             const std::map<std::string, std::string>& failures) {
        validated.TakeMessages();
        Draw(c, translated, failures, validated);
        std::vector<std::string> found;
        for (const std::string& message : validated.TakeMessages()) {
            if (message.find("Location-06272") != std::string::npos) found.push_back(message);
        }
        return found;
    };
    struct Language {
        const char* Name;
        const std::map<std::string, Translated>* Modules;
        const std::map<std::string, std::string>* Failures;
    };
    for (const Language& language : {Language{"SPIR-V", translated_, &kNoFailures},
                                     Language{"GLSL", translatedGlsl_, glslFailures_}}) {
        for (const PairCase& c : cases) {
            if (c.Key.ends_with(Suffix(Addressing::Constant))) continue;
            const auto twin = std::find_if(cases.begin(), cases.end(),
                                           [&](const PairCase& t) { return t.Key == TwinKey(c.Key); });
            if (twin == cases.end()) continue;
            SCOPED_TRACE(c.Key + " through " + language.Name);
            if (!limitMessages(*twin, *language.Modules, *language.Failures).empty()) continue;
            for (const std::string& message : limitMessages(c, *language.Modules, *language.Failures)) {
                ADD_FAILURE() << message;
            }
        }
    }
}

TEST_F(ShadecastGraphics, ExitInAFragmentSubroutineWritesTheColoursWhereItStands) { DrawAll(FragmentExitCases()); }

TEST_F(ShadecastGraphics, PointSizeWrittenBeforeACallHolds) { DrawAll(PointSizeCases()); }

// A program that uses the user attribute a fixed-function attribute travels in cannot hold both:
// its job fails by name.
TEST_F(ShadecastGraphics, ProgramUsingTheColoursUserAttributeIsRefused) {
    const std::vector<uint8_t> code = Vertex({Ald(4, 0x90, 4), Ast(4, 0x190, 4), Ast(4, 0x280, 4)});
    folder_->Write("colour-clash.bin", std::string(code.begin(), code.end()));
    const RunResult served = RunProgram(
        kShadecastProgram, {"--serve"},
        R"({"job": {"key": "colour-clash", "code": "colour-clash.bin", "stage": "vs"}, "out": "refused"})" "\n",
        ChildOptions{{}, {"ZNSH_STACK"}, folder_->Path.string()});
    EXPECT_EQ(served.Out,
              "fail colour-clash InvalidOperationException: The fixed-function attribute at offset 0x280 travels in "
              "user attribute 17, which the program writes itself.\n");
}

// Per-patch attribute n takes location 31 - n: an evaluation program that also reads a per-vertex
// user attribute at that location cannot hold both, and its job fails by name; beside it, the job
// is translated.
TEST_F(ShadecastGraphics, PerPatchAttributeOnAPerVertexAttributesLocationIsRefused) {
    struct Case {
        const char* Key;
        std::vector<uint64_t> Ops;
        int PerPatch;            // the per-patch attribute read
        const char* Refusal;     // what follows the key in the answer; null: translated
    };
    // Inputs indexed through a register beside texture coordinate 9 (user attribute 30): one array
    // over locations 0-30.
    const std::vector<uint64_t> indexed = {Mov32i(9, 0), Mov32i(8, 0x90), AldAt(0, 8, 4), Ald(12, 0x390, 4, 9),
                                           Fadd(0, 0, 12)};
    const Case cases[] = {
        // Per-vertex user attribute 31 by its own location.
        {"patch-clash", {Mov32i(9, 0), Ald(0, 0x80 + 16 * 31, 4, 9)}, 0,
         " InvalidOperationException: Per-patch attribute 0 takes location 31, which a per-vertex user attribute of "
         "the program also takes.\n"},
        {"patch-clash-indexed", indexed, 1,
         " InvalidOperationException: Per-patch attribute 1 takes location 30, which a per-vertex user attribute of "
         "the program also takes.\n"},
        {"patch-beside-indexed", indexed, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        std::vector<uint64_t> ops = c.Ops;
        ops.insert(ops.end(), {AldPatch(4, 0x018 + 16 * c.PerPatch, 4), Fadd(0, 0, 4), Ast(0, 0x80, 4), Exit()});
        const std::vector<uint8_t> code = Code(StageHeader(ShaderStage::TessellationEvaluation), ops);
        folder_->Write(std::string(c.Key) + ".bin", std::string(code.begin(), code.end()));
        const RunResult served = RunProgram(kShadecastProgram, {"--serve"},
                                            std::string(R"({"job": {"key": ")") + c.Key + R"(", "code": ")" + c.Key +
                                                R"(.bin", "stage": "tes"}, "out": "refused"})" "\n",
                                            ChildOptions{{}, {"ZNSH_STACK"}, folder_->Path.string()});
        EXPECT_EQ(served.Out, c.Refusal ? std::string("fail ") + c.Key + c.Refusal : std::string("ok ") + c.Key + "\n");
    }
}

TEST_F(ShadecastGraphics, VariableOffsetsMoveByTexelsOfTheSampledLevel) { DrawAll(OffsetSampleCases()); }

}  // namespace
}  // namespace TvshXlateTests
