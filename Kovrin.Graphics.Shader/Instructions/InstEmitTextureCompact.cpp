// The compact texture instructions TEXS (sample), TLDS (fetch) and TLD4S (gather): the texture's
// dimension, level mode and depth compare packed into one small target number, coordinates from
// the A and B register ranges, and up to four components written to two register pairs, Dest (x,
// y) and Dest2 (z, w), or packed as half pairs by the F16 forms.

#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitTextureHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Kovrin.Graphics.Shader/Translation/TranslatorContext.h"

namespace Kovrin::Graphics::Shader::Instructions {

using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::TextureFlags;
using E = Translation::EmitterContextInsts;
using T = InstEmitTextureHelper;

namespace {

constexpr uint32_t RegisterZero = T::RegisterZero;

enum class TexsType { Texs = 0, Tlds = 1, Tld4s = 2 };

// The component mask by (Dest2 is RZ ? 0 : 1, write mask); bit 0 is x.
constexpr int TexsComponentMasks[2][8] = {
    {1, 2, 4, 8, 3, 9, 10, 12},
    {7, 11, 13, 14, 15, 0, 0, 0},
};

// The write mask of TLD4S: x and y alone when Dest2 is RZ, all four otherwise.
constexpr uint32_t GatherWriteMask = 4;

Operand* Const(int32_t value) { return OperandHelper::MakeConstant(value); }

Operand* Gpr(uint32_t index) { return InstEmitHelper::GetRegisterSource(index); }

// The sampler type, flags and sources of one compact form; Type None when the target has none
// (nothing is then emitted, no register read).
struct Layout {
    SamplerType Type = SamplerType::None;
    TextureFlags Flags = TextureFlags::None;
    std::vector<Operand*> Sources;
};

// The TEXS targets: `A0, B0` are the first reads of the two cursors.
Layout TexsLayout(InstEmit::Context& context, uint32_t target, uint32_t srcA, uint32_t srcB) {
    T::RegisterCursor a(context, srcA);
    T::RegisterCursor b(context, srcB);
    Layout l;
    auto add = [&l](Operand* operand) { l.Sources.push_back(operand); };
    switch (target) {
        case 0:
            l = {SamplerType::Texture2D, TextureFlags::LodLevel, {}};
            add(a.Read()); add(Const(0)); add(Const(0));
            break;
        case 1:
            l = {SamplerType::Texture2D, TextureFlags::None, {}};
            add(a.Read()); add(b.Read());
            break;
        case 2:
            l = {SamplerType::Texture2D, TextureFlags::LodLevel, {}};
            add(a.Read()); add(b.Read()); add(Const(0));
            break;
        case 3:
            l = {SamplerType::Texture2D, TextureFlags::LodLevel, {}};
            add(a.Read()); add(a.Read()); add(b.Read());
            break;
        case 4:
            l = {SamplerType::Texture2D | SamplerType::Shadow, TextureFlags::None, {}};
            add(a.Read()); add(a.Read()); add(b.Read());
            break;
        case 5:
            l = {SamplerType::Texture2D | SamplerType::Shadow, TextureFlags::LodLevel, {}};
            add(a.Read()); add(a.Read()); add(b.Read()); add(b.Read());
            break;
        case 6:
            l = {SamplerType::Texture2D | SamplerType::Shadow, TextureFlags::LodLevel, {}};
            add(a.Read()); add(a.Read()); add(b.Read()); add(Const(0));
            break;
        case 7:
        case 8:
        case 9: {
            l.Type = SamplerType::Texture2D | SamplerType::Array;
            if (target == 9) l.Type |= SamplerType::Shadow;
            l.Flags = target == 7 ? TextureFlags::None : TextureFlags::LodLevel;
            Operand* index = a.Read();
            add(a.Read()); add(b.Read()); add(index);
            if (target == 9) add(b.Read());
            if (target != 7) add(Const(0));
            break;
        }
        case 10:
        case 11:
            l = {SamplerType::Texture3D, target == 11 ? TextureFlags::LodLevel : TextureFlags::None, {}};
            add(a.Read()); add(a.Read()); add(b.Read());
            if (target == 11) add(Const(0));
            break;
        case 12:
            l = {SamplerType::TextureCube, TextureFlags::None, {}};
            add(a.Read()); add(a.Read()); add(b.Read());
            break;
        case 13:
            l = {SamplerType::TextureCube, TextureFlags::LodLevel, {}};
            add(a.Read()); add(a.Read()); add(b.Read()); add(b.Read());
            break;
        default: break;
    }
    return l;
}

// `count` signed offsets of `size` bits from one B read, the i-th at bit stride * i.
void AddTextureOffset(InstEmit::Context& context, Layout& l, T::RegisterCursor& b, int count, int stride, int size) {
    Operand* packed = b.Read();
    for (int i = 0; i < count; i++) {
        l.Sources.push_back(E::BitfieldExtractS32(context, packed, Const(stride * i), Const(size)));
    }
}

// The TLDS targets; every one fetches with integer coordinates.
Layout TldsLayout(InstEmit::Context& context, uint32_t target, int handle, uint32_t srcA, uint32_t srcB) {
    T::RegisterCursor a(context, srcA);
    T::RegisterCursor b(context, srcB);
    Layout l;
    auto add = [&l](Operand* operand) { l.Sources.push_back(operand); };
    switch (target) {
        case 0:
            if (context.TranslatorContext->GpuAccessor.QuerySamplerType(handle, -1) == SamplerType::TextureBuffer) {
                l = {SamplerType::TextureBuffer, TextureFlags::None, {}};
                add(a.Read());
            } else {
                l = {SamplerType::Texture2D, TextureFlags::LodLevel, {}};
                add(a.Read()); add(Const(0)); add(Const(0));
            }
            break;
        case 1:
            l = {SamplerType::Texture2D, TextureFlags::LodLevel, {}};
            add(a.Read()); add(Const(0)); add(b.Read());
            break;
        case 2:
            l = {SamplerType::Texture2D, TextureFlags::LodLevel, {}};
            add(a.Read()); add(b.Read()); add(Const(0));
            break;
        case 4:
            l = {SamplerType::Texture2D, TextureFlags::LodLevel | TextureFlags::Offset, {}};
            add(a.Read()); add(a.Read()); add(Const(0));
            AddTextureOffset(context, l, b, 2, 4, 4);
            break;
        case 5:
            l = {SamplerType::Texture2D, TextureFlags::LodLevel, {}};
            add(a.Read()); add(a.Read()); add(b.Read());
            break;
        case 6:
            // The sample index takes the place of the level, which a multisample fetch has not.
            l = {SamplerType::Texture2D | SamplerType::Multisample, TextureFlags::LodLevel, {}};
            add(a.Read()); add(a.Read()); add(b.Read());
            break;
        case 7:
            l = {SamplerType::Texture3D, TextureFlags::LodLevel, {}};
            add(a.Read()); add(a.Read()); add(b.Read()); add(Const(0));
            break;
        case 8: {
            l = {SamplerType::Texture2D | SamplerType::Array, TextureFlags::LodLevel, {}};
            Operand* index = a.Read();
            add(b.Read()); add(b.Read()); add(index); add(Const(0));
            break;
        }
        case 12:
            l = {SamplerType::Texture2D, TextureFlags::LodLevel | TextureFlags::Offset, {}};
            add(a.Read()); add(a.Read()); add(b.Read());
            AddTextureOffset(context, l, b, 2, 4, 4);
            break;
        default: break;
    }
    l.Flags |= TextureFlags::IntCoords;
    return l;
}

// TLD4S: a 2D gather of `component`, or a depth-compared one; the reference comes before the
// offsets in the sources although it is read after them.
Layout Tld4sLayout(InstEmit::Context& context, uint32_t component, bool hasDepthCompare, bool hasOffset,
                   uint32_t srcA, uint32_t srcB) {
    T::RegisterCursor a(context, srcA);
    T::RegisterCursor b(context, srcB);
    Layout l{SamplerType::Texture2D, TextureFlags::Gather, {}};
    l.Sources.push_back(a.Read());
    l.Sources.push_back(hasDepthCompare || hasOffset ? a.Read() : b.Read());
    const size_t afterCoordinates = l.Sources.size();
    if (hasOffset) {
        AddTextureOffset(context, l, b, 2, 8, 6);
        l.Flags |= TextureFlags::Offset;
    }
    if (hasDepthCompare) {
        l.Sources.insert(l.Sources.begin() + static_cast<std::ptrdiff_t>(afterCoordinates), b.Read());
        l.Type |= SamplerType::Shadow;
    } else {
        l.Sources.push_back(Const(static_cast<int32_t>(component)));
    }
    return l;
}

// A target without a sampler type emits nothing and reads no register.
bool HasTexsTarget(uint32_t target) { return target < 14; }
bool HasTldsTarget(uint32_t target) {
    return target <= 8 ? target != 3 : target == 12;
}

void EmitTexs(InstEmit::Context& context, TexsType kind, int handle, uint32_t writeMask, uint32_t target,
              uint32_t component, bool hasDepthCompare, bool hasOffset, uint32_t srcA, uint32_t srcB, uint32_t dest,
              uint32_t dest2, bool isF16) {
    if (dest == RegisterZero && dest2 == RegisterZero) return;

    Layout l;
    switch (kind) {
        case TexsType::Texs:
            if (!HasTexsTarget(target)) return;
            l = TexsLayout(context, target, srcA, srcB);
            break;
        case TexsType::Tlds:
            if (!HasTldsTarget(target)) return;
            l = TldsLayout(context, target, handle, srcA, srcB);
            break;
        case TexsType::Tld4s:
            l = Tld4sLayout(context, component, hasDepthCompare, hasOffset, srcA, srcB);
            break;
        default:
            throw ArgumentException("Invalid TEXS type \"" + std::to_string(static_cast<int>(kind)) + "\".");
    }

    const int componentMask = TexsComponentMasks[dest2 == RegisterZero ? 0 : 1][writeMask & 7];
    std::vector<Operand*> dests;
    Operand* pairs[2][2] = {{Const(0), Const(0)}, {Const(0), Const(0)}};
    for (int bit = 0; bit < 4; bit++) {
        if ((componentMask & (1 << bit)) == 0) continue;
        const int i = static_cast<int>(dests.size());
        if (isF16) {
            Operand* local = OperandHelper::MakeLocal();
            pairs[i / 2][i % 2] = local;
            dests.push_back(local);
        } else {
            const uint32_t base = i < 2 ? dest : dest2;
            dests.push_back(Gpr(base < RegisterZero ? base + static_cast<uint32_t>(i % 2) : RegisterZero));
        }
    }

    T::EmitTextureSample(context, l.Type, l.Flags, handle, componentMask, dests, l.Sources);

    if (isF16) {
        E::Copy(context, Gpr(dest), E::PackHalf2x16(context, pairs[0][0], pairs[0][1]));
        E::Copy(context, Gpr(dest2), E::PackHalf2x16(context, pairs[1][0], pairs[1][1]));
    }
}

template <typename Record>
void EmitTexsForm(InstEmit::Context& context, TexsType kind, bool isF16) {
    const auto op = context.GetOp<Record>();
    EmitTexs(context, kind, static_cast<int>(op.TidB()), op.WMask(), op.Target(), 0, false, false, op.SrcA(),
             op.SrcB(), op.Dest(), op.Dest2(), isF16);
}

// Both gather forms keep the depth-compare and offset switches at the same bits (the half form's
// record leaves them out, so they are read through the full form's).
void EmitTld4sForm(InstEmit::Context& context, bool isF16) {
    const auto op = context.GetOp<Decoders::InstTld4s>();
    EmitTexs(context, TexsType::Tld4s, static_cast<int>(op.TidB()), GatherWriteMask, 0, op.TexComp(), op.Dc(),
             op.Aoffi(), op.SrcA(), op.SrcB(), op.Dest(), op.Dest2(), isF16);
}

}  // namespace

void InstEmit::Texs(Context& context) { EmitTexsForm<Decoders::InstTexs>(context, TexsType::Texs, false); }
void InstEmit::TexsF16(Context& context) { EmitTexsForm<Decoders::InstTexsF16>(context, TexsType::Texs, true); }
void InstEmit::Tlds(Context& context) { EmitTexsForm<Decoders::InstTlds>(context, TexsType::Tlds, false); }
void InstEmit::TldsF16(Context& context) { EmitTexsForm<Decoders::InstTldsF16>(context, TexsType::Tlds, true); }
void InstEmit::Tld4s(Context& context) { EmitTld4sForm(context, false); }
void InstEmit::Tld4sF16(Context& context) { EmitTld4sForm(context, true); }

}  // namespace Kovrin::Graphics::Shader::Instructions
