// The guest's texture instructions that take a dimension: sampling (TEX), fetching (TLD),
// gathering (TLD4), level-of-detail queries (TMML), sampling with explicit derivatives (TXD) and
// header queries (TXQ), each bound (by the 13-bit handle) or bindless (the handle in a register).
//
// Every routine reads its operands through two register cursors, A from SrcA and B from SrcB, and
// appends the sources in the one order the back ends read: handle, coordinates (a 1D texture
// widened to 2D), array index, depth reference, explicit level, offsets, bias, sample index.

#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitTextureHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"
#include "Kovrin.Graphics.Shader/Translation/TranslatorContext.h"

namespace Kovrin::Graphics::Shader::Instructions {

using Decoders::TexDim;
using Decoders::TexQuery;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::TextureFlags;
using E = Translation::EmitterContextInsts;
using T = InstEmitTextureHelper;

namespace {

// Turns decoded texture instructions into intermediate operations. The InstEmit entry points at
// the end unpack a record and pass plain values to one worker per instruction family. A worker
// first leaves early for an RZ destination, and outside TXQ it zeroes the results of unsupported
// combinations; then it reads registers through the cursors and builds one flat source list. Two
// orders matter and often differ: the order of Read calls decides which register holds an operand,
// and the order of push_back decides where the back end finds it. Samples, fetches, gathers and
// derivative samples end in EmitTextureSample, which resolves the binding, while TMML and TXQ
// resolve their own and emit one operation per component.
constexpr uint32_t RegisterZero = T::RegisterZero;

Operand* Const(int32_t value) { return OperandHelper::MakeConstant(value); }

Operand* Gpr(uint32_t index) { return InstEmitHelper::GetRegisterSource(index); }

// Relies on the numbering of TexDim, where bit 0 marks the array forms. ConvertSamplerType picks
// the same forms by name, so the two must stay in agreement if the enum changes.
bool IsArray(TexDim dimensions) { return (static_cast<int32_t>(dimensions) & 1) != 0; }

// One destination per set bit of `writeMask`, registers `dest` upward, stopping before RZ.
std::vector<Operand*> MaskedDestinations(uint32_t writeMask, uint32_t dest) {
    std::vector<Operand*> dests;
    for (int bit = 0; bit < 4; bit++) {
        if ((writeMask & (1u << bit)) == 0) continue;
        // The register follows the number of destinations so far, not the bit position, so results
        // are packed without gaps: mask 0b1010 with dest 5 gives y in R5 and w in R6.
        const uint32_t reg = dest + static_cast<uint32_t>(dests.size());
        // A run that starts at RZ - 1 with mask 0b0111 yields a single destination; going on would
        // name RZ or an index past it.
        if (reg >= RegisterZero) break;
        dests.push_back(Gpr(reg));
    }
    return dests;
}

// `count` signed offsets of `size` bits from `packed`, the i-th at bit `first` + stride * i.
void AppendOffsets(InstEmit::Context& context, std::vector<Operand*>& sources, Operand* packed, int count,
                   int first, int stride, int size) {
    for (int i = 0; i < count; i++) {
        // The extraction sign-extends, and the x offset comes first. With first 0, stride 4 and
        // size 4, a packed value of 0xF3 gives 3 for i = 0 and -1 for i = 1.
        sources.push_back(E::BitfieldExtractS32(context, packed, Const(first + stride * i), Const(size)));
    }
}

// Combinations that no guest texture can take (a depth compare of a 3D texture: no depth format
// has three dimensions; a fetch from a cube, which is read by direction only; a gather from a 3D
// texture; a 3D texture with layers or samples, which no host image view has either) have no host
// instruction either. Like an unsupported image atomic, they are logged and every destination
// reads 0; nothing is read or bound.
void EmitUnsupportedCombination(InstEmit::Context& context, const std::string& what, uint32_t writeMask,
                                uint32_t dest) {
    context.TranslatorContext->GpuAccessor.Log("Unsupported texture access: " + what + ".");
    // Uses the same register list as a supported access would, so exactly the registers the guest
    // expects to be written get a defined value and its neighbours stay untouched.
    for (Operand* destination : MaskedDestinations(writeMask, dest)) E::Copy(context, destination, Const(0));
}

// Strips the array flag, so that a 3D array compares equal to Texture3D in the checks that use
// this. A dimension outside the enum throws here, through ConvertSamplerType.
SamplerType BaseType(TexDim dimensions) { return T::ConvertSamplerType(dimensions) & SamplerType::Mask; }

// The access of a 3D texture with layers (or samples) that no host image can take, as the log
// names it; empty for every other access.
std::string Unboundable3D(TexDim dimensions, bool isMultisample) {
    if (BaseType(dimensions) != SamplerType::Texture3D) return "";
    // Tested before the multisample case, so a 3D texture with both layers and samples is logged
    // as an array.
    if (IsArray(dimensions)) return "access to a 3D array texture";
    return isMultisample ? "fetch from a multisample 3D texture" : "";
}

std::string QueryName(TexQuery query) {
    switch (query) {
        case TexQuery::TexHeaderDimension: return "TexHeaderDimension";
        case TexQuery::TexHeaderTextureType: return "TexHeaderTextureType";
        case TexQuery::TexHeaderSamplerPos: return "TexHeaderSamplerPos";
        case TexQuery::TexSamplerFilter: return "TexSamplerFilter";
        case TexQuery::TexSamplerLod: return "TexSamplerLod";
        case TexQuery::TexSamplerWrap: return "TexSamplerWrap";
        case TexQuery::TexSamplerBorderColor: return "TexSamplerBorderColor";
    }
    // A value with no name in the switch is logged as its number.
    return std::to_string(static_cast<int32_t>(query));
}

// TEX and TLD. `lodMode` 0-7: 1 explicit level 0, 3 and 7 explicit level, 2 and 6 bias; 4 and 5
// read a level register that nothing uses.
void EmitTex(InstEmit::Context& context, TextureFlags flags, TexDim dimensions, uint32_t lodMode, int handle,
             uint32_t writeMask, uint32_t srcA, uint32_t srcB, uint32_t dest, bool isMultisample,
             bool hasDepthCompare, bool hasOffset) {
    // With RZ as the destination there is no result to keep, so the whole instruction is dropped
    // before a register is read or a binding requested.
    if (dest == RegisterZero) return;
    if (hasDepthCompare && BaseType(dimensions) == SamplerType::Texture3D) {
        EmitUnsupportedCombination(context, "depth compare of a 3D texture", writeMask, dest);
        return;
    }
    // IntCoords is what tells TLD from TEX in this shared routine; a TEX of a cube passes this
    // check and is sampled as usual.
    if (T::Has(flags, TextureFlags::IntCoords) && BaseType(dimensions) == SamplerType::TextureCube) {
        EmitUnsupportedCombination(context, "fetch from a cube texture", writeMask, dest);
        return;
    }
    if (const std::string what = Unboundable3D(dimensions, isMultisample); !what.empty()) {
        EmitUnsupportedCombination(context, what, writeMask, dest);
        return;
    }
    // Each Read takes the next register of its range, so adding, removing or moving one shifts the
    // register of every later operand from that cursor.
    T::RegisterCursor a(context, srcA);
    T::RegisterCursor b(context, srcB);
    std::vector<Operand*> sources;

    SamplerType type = T::ConvertSamplerType(dimensions);
    // The array index is the first A register but goes after the coordinates in the sources, so it
    // is held back here. For a 2D array with SrcA 4, the index is R4, x is R5 and y is R6, and the
    // sources get R5, R6, R4.
    Operand* arrayIndex = T::Has(type, SamplerType::Array) ? a.Read() : nullptr;
    const bool isBindless = T::Has(flags, TextureFlags::Bindless);
    // The handle is both the first B register and the first source. A bound access skips this
    // read, so its level, offsets and other B operands start one register lower.
    if (isBindless) sources.push_back(b.Read());

    // A plain 1D fetch may read a buffer texture.
    if (type == SamplerType::Texture1D && (flags & ~TextureFlags::Bindless) == TextureFlags::IntCoords &&
        !isMultisample && !hasDepthCompare && !hasOffset && lodMode <= 1) {
        // The handle of a bindless fetch is known only when the shader runs, so no type can be
        // queried for it here, and a plain 1D fetch is taken as a buffer read. The test
        // short-circuits, which keeps the placeholder handle 0 of the bindless forms out of the
        // query.
        if (isBindless ||
            context.TranslatorContext->GpuAccessor.QuerySamplerType(handle, -1) == SamplerType::TextureBuffer) {
            // Must come before the coordinates are counted and the type is widened: a buffer keeps
            // its single coordinate, and further down it gets no explicit level.
            type = SamplerType::TextureBuffer;
        }
    }

    // Counted before widening, so only the coordinates the guest supplies are read from A. The y
    // that widening adds is a constant and takes no register.
    const int coordsCount = SamplerTypeExtensions::get_Dimensions(type);
    for (int i = 0; i < coordsCount; i++) sources.push_back(a.Read());
    const bool widened = T::WidenTexture1D(type);
    if (widened) sources.push_back(Const(0));
    if (arrayIndex != nullptr) sources.push_back(arrayIndex);

    // B is read in the order level or bias, offsets, depth reference, sample index, whatever the
    // source order. With lodMode 3, a depth compare, offsets and SrcB 8 in the bound form, R8 is
    // the level, R9 the offsets and R10 the reference, while the sources receive the reference,
    // the level, then the offsets.
    Operand* lod = lodMode > 1 ? b.Read() : Const(0);
    // Read here but unpacked only after the reference and level are pushed, because its register
    // lies before that of the depth reference.
    Operand* packedOffsets = hasOffset ? b.Read() : nullptr;

    if (hasDepthCompare) {
        sources.push_back(b.Read());
        type |= SamplerType::Shadow;
    }
    // Mode 1 pushes the constant 0 and has used no register. A multisample or buffer fetch takes
    // no level, but in mode 3 its level register has still been read above, which keeps the sample
    // index at the right place in B.
    if ((lodMode == 1 || lodMode == 3 || lodMode == 7) && !isMultisample && type != SamplerType::TextureBuffer) {
        sources.push_back(lod);
        flags |= TextureFlags::LodLevel;
    }
    if (hasOffset) {
        // Each offset is a 4-bit signed field, so it ranges from -8 to 7. The count is again the
        // guest's, and a widened texture gets a zero y offset to match its zero y coordinate.
        AppendOffsets(context, sources, packedOffsets, coordsCount, 0, 4, 4);
        if (widened) sources.push_back(Const(0));
        flags |= TextureFlags::Offset;
    }
    // The bias shares the operand read for the level but goes after the offsets, whereas an
    // explicit level goes before them. That is why the two have separate branches.
    if (lodMode == 2 || lodMode == 6) {
        sources.push_back(lod);
        flags |= TextureFlags::LodBias;
    }
    if (isMultisample) {
        // The sample index is the last operand, both in B and in the sources.
        sources.push_back(b.Read());
        type |= SamplerType::Multisample;
    }

    const std::vector<Operand*> dests = MaskedDestinations(writeMask, dest);
    // By now `type` and `flags` must be final, with widening, Shadow, Multisample and the offset
    // and level flags applied, because the binding is looked up by them.
    T::EmitTextureSample(context, type, flags, handle, static_cast<int>(writeMask), dests, sources);
}

// TLD4: gather of component `component`, with one offset (mode 1), four offsets (mode 2) or
// none (0 and 3), and an optional depth reference instead of the component.
void EmitTld4(InstEmit::Context& context, TextureFlags flags, TexDim dimensions, uint32_t component,
              uint32_t offsetMode, bool hasDepthCompare, int handle, uint32_t writeMask, uint32_t srcA,
              uint32_t srcB, uint32_t dest) {
    if (dest == RegisterZero) return;
    // This covers 3D arrays too, since BaseType ignores the array flag, so the separate
    // Unboundable3D check is not needed here.
    if (BaseType(dimensions) == SamplerType::Texture3D) {
        EmitUnsupportedCombination(context, "gather from a 3D texture", writeMask, dest);
        return;
    }
    T::RegisterCursor a(context, srcA);
    T::RegisterCursor b(context, srcB);
    std::vector<Operand*> sources;

    Operand* arrayIndex = IsArray(dimensions) ? a.Read() : nullptr;
    SamplerType type = T::ConvertSamplerType(dimensions);
    if (T::Has(flags, TextureFlags::Bindless)) sources.push_back(b.Read());

    const int coordsCount = SamplerTypeExtensions::get_Dimensions(type);
    for (int i = 0; i < coordsCount; i++) sources.push_back(a.Read());
    const bool widened = T::WidenTexture1D(type);
    if (widened) sources.push_back(Const(0));
    if (arrayIndex != nullptr) sources.push_back(arrayIndex);

    // Mode 3 counts as no offsets, so it reads no offset register and the depth reference follows
    // directly.
    const bool hasOffsets = offsetMode == 1 || offsetMode == 2;
    Operand* offsetRegs[2] = {nullptr, nullptr};
    if (hasOffsets) offsetRegs[0] = b.Read();
    // The second register is read in mode 2 even when the fields of the first suffice, as for a 1D
    // texture; skipping it would take the depth reference from the wrong register.
    if (offsetMode == 2) offsetRegs[1] = b.Read();

    if (hasDepthCompare) {
        sources.push_back(b.Read());
        type |= SamplerType::Shadow;
    }
    if (hasOffsets) {
        const int perTexel = offsetMode == 2 ? 4 : 1;
        for (int i = 0; i < perTexel * coordsCount; i++) {
            // Offsets are 6-bit signed fields (-32 to 31) set 8 bits apart, four to a register. A
            // 2D gather in mode 2 has eight: i = 3 is bit 24 of the first register and i = 5 is
            // bit 8 of the second, so x and y alternate for one texel after another.
            Operand* packed = offsetRegs[(i / 4) % 2];
            sources.push_back(E::BitfieldExtractS32(context, packed, Const((i % 4) * 8), Const(6)));
        }
        if (widened) {
            for (int i = 0; i < perTexel; i++) sources.push_back(Const(0));
        }
        flags |= offsetMode == 2 ? TextureFlags::Offsets : TextureFlags::Offset;
    }
    // The component goes last, after any offsets. A depth-compared gather returns comparison
    // results, so it has no component to choose and the operand is left out.
    if (!hasDepthCompare) sources.push_back(Const(static_cast<int32_t>(component)));

    const std::vector<Operand*> dests = MaskedDestinations(writeMask, dest);
    T::EmitTextureSample(context, type, flags, handle, static_cast<int>(writeMask), dests, sources);
}

// TMML: x and y of the level of detail as fixed-point numbers with 8 fraction bits (x is the
// host's component 1, y its component 0); z and w have no source and read 0.
void EmitTmml(InstEmit::Context& context, TexDim dimensions, int handle, bool isBindless, uint32_t writeMask,
              uint32_t srcA, uint32_t srcB, uint32_t dest) {
    if (dest == RegisterZero) return;
    if (const std::string what = Unboundable3D(dimensions, false); !what.empty()) {
        EmitUnsupportedCombination(context, what, writeMask, dest);
        return;
    }
    // The gradients are implied by the coordinates, so B supplies nothing but the bindless handle.
    T::RegisterCursor a(context, srcA);
    T::RegisterCursor b(context, srcB);
    std::vector<Operand*> sources;
    TextureFlags flags = TextureFlags::None;
    if (isBindless) {
        sources.push_back(b.Read());
        flags = TextureFlags::Bindless;
    }

    SamplerType type = T::ConvertSamplerType(dimensions);
    Operand* arrayIndex = IsArray(dimensions) ? a.Read() : nullptr;
    const int coordsCount = SamplerTypeExtensions::get_Dimensions(type);
    for (int i = 0; i < coordsCount; i++) sources.push_back(a.Read());
    if (T::WidenTexture1D(type)) sources.push_back(Const(0));
    if (arrayIndex != nullptr) sources.push_back(arrayIndex);

    // Stays default for a bindless access, which finds its texture through the handle in the
    // sources. It is resolved once, after widening has settled the type, and shared by both
    // components.
    SetBindingPair binding{};
    if (!isBindless) {
        binding = context.ResourceManager->GetTextureOrImageBinding(Instruction::Lod, type, TextureFormat::Unknown,
                                                                    flags, -1, handle);
    }

    uint32_t reg = dest;
    // The shift ends the loop once no higher mask bit is left; the `continue` below skips gaps
    // without using up a register.
    for (int i = 0; i < 4 && (writeMask >> i) != 0; i++) {
        if ((writeMask & (1u << i)) == 0) continue;
        if (reg >= RegisterZero) break;
        Operand* destination = Gpr(reg++);
        if (i < 2) {
            // The exclusive-or swaps the two components: i = 0 asks for host component 1 and i = 1
            // for component 0.
            Operand* level = E::Lod(context, type, flags, binding, i ^ 1, sources);
            // Scaling by 256 before the conversion to an integer keeps 8 fraction bits: a level of
            // 2.5 becomes 640.
            Operand* scaled = E::FPMultiply(context, level, OperandHelper::MakeFloatConstant(256.0f), Instruction::FP32);
            E::Copy(context, destination, E::FP32ConvertToS32(context, scaled));
        } else {
            context.Append(IntermediateRepresentation::CommentNode::New("Unsupported component z or w found"));
            // The component still takes its register, so the packing of the results stays the same
            // as if it had a source.
            E::Copy(context, destination, Const(0));
        }
    }
}

// TXD: the handle (bindless) and the coordinates from A, then one packed A register with the
// array index in its low half and 4-bit offsets from bit 16; the derivatives from B.
void EmitTxd(InstEmit::Context& context, TextureFlags flags, TexDim dimensions, int handle, uint32_t writeMask,
             uint32_t srcA, uint32_t srcB, uint32_t dest, bool hasOffset) {
    if (dest == RegisterZero) return;
    if (const std::string what = Unboundable3D(dimensions, false); !what.empty()) {
        EmitUnsupportedCombination(context, what, writeMask, dest);
        return;
    }
    T::RegisterCursor a(context, srcA);
    T::RegisterCursor b(context, srcB);
    std::vector<Operand*> sources;
    // Unlike in TEX, the handle comes from A, since B holds only derivatives here.
    if (T::Has(flags, TextureFlags::Bindless)) sources.push_back(a.Read());

    SamplerType type = T::ConvertSamplerType(dimensions);
    const int coordsCount = SamplerTypeExtensions::get_Dimensions(type);
    for (int i = 0; i < coordsCount; i++) sources.push_back(a.Read());
    const bool widened = T::WidenTexture1D(type);
    if (widened) sources.push_back(Const(0));

    // Read even when neither half is needed. It is the last A operand, so the extra read shifts
    // nothing.
    Operand* packed = a.Read();
    // The mask drops the offset bits: 0x00210003 gives layer 3, and its offsets are 1 for x and 2
    // for y.
    if (IsArray(dimensions)) sources.push_back(E::BitwiseAnd(context, packed, Const(0xFFFF)));

    // There are two derivatives per guest coordinate. A widened texture needs a zero y part after
    // each, so a 1D access gives the first derivative, 0, the second derivative, 0.
    for (int i = 0; i < 2 * coordsCount; i++) {
        sources.push_back(b.Read());
        if (widened) sources.push_back(Const(0));
    }
    if (hasOffset) {
        AppendOffsets(context, sources, packed, coordsCount, 16, 4, 4);
        if (widened) sources.push_back(Const(0));
        flags |= TextureFlags::Offset;
    }

    const std::vector<Operand*> dests = MaskedDestinations(writeMask, dest);
    T::EmitTextureSample(context, type, flags, handle, static_cast<int>(writeMask), dests, sources);
}

// TXQ: the size of a level (query 1), one operation per component, or the sample count (query
// 2, written only for bit 2 of the mask, after the registers that bits 0 and 1 would take).
void EmitTxq(InstEmit::Context& context, TexQuery query, int handle, bool isBindless, uint32_t writeMask,
             uint32_t srcA, uint32_t dest) {
    if (dest == RegisterZero) return;
    T::RegisterCursor a(context, srcA);
    std::vector<Operand*> sources;
    if (isBindless) sources.push_back(a.Read());
    // The level is read for every query, the sample count included, and it follows the handle when
    // there is one.
    sources.push_back(a.Read());

    SamplerType type;
    TextureFlags flags;
    if (isBindless) {
        // The instruction carries no dimension and a bindless texture can't be queried at
        // translation, so the type is inferred from what is asked: a sample count implies 2D
        // multisample, a requested z implies 3D, and the rest is taken as 2D.
        type = query == TexQuery::TexHeaderTextureType ? SamplerType::Texture2D | SamplerType::Multisample
               : (writeMask & 4) != 0                    ? SamplerType::Texture3D
                                                         : SamplerType::Texture2D;
        flags = TextureFlags::Bindless;
    } else {
        type = context.TranslatorContext->GpuAccessor.QuerySamplerType(handle, -1);
        flags = TextureFlags::None;
    }

    // A lambda, so that a binding is requested only by the two supported queries; an unsupported
    // one leaves no texture bound for nothing.
    auto binding = [&](Instruction inst) {
        if (isBindless) return SetBindingPair{};
        return context.ResourceManager->GetTextureOrImageBinding(inst, type, TextureFormat::Unknown, flags, -1,
                                                                 handle);
    };

    switch (query) {
        case TexQuery::TexHeaderDimension: {
            const SetBindingPair pair = binding(Instruction::TextureQuerySize);
            uint32_t reg = dest;
            for (int i = 0; i < 4 && (writeMask >> i) != 0; i++) {
                if ((writeMask & (1u << i)) == 0) continue;
                if (reg >= RegisterZero) break;
                // Sources and binding are shared by all the components; only the index `i`
                // changes, and it is the mask bit, not the count of registers written.
                E::Copy(context, Gpr(reg++), E::TextureQuerySize(context, type, flags, pair, i, sources));
            }
            break;
        }
        case TexQuery::TexHeaderTextureType: {
            const SetBindingPair pair = binding(Instruction::TextureQuerySamples);
            if ((writeMask & 4) == 0) break;
            uint32_t reg = dest;
            // Steps over the registers that x and y would take without writing them: with dest 5,
            // mask 0b0111 puts the count in R7 and mask 0b0100 puts it in R5. The guards stop at
            // RZ, and then nothing is written.
            if ((writeMask & 1) != 0 && reg < RegisterZero) reg++;
            if ((writeMask & 2) != 0 && reg < RegisterZero) reg++;
            if (reg < RegisterZero) {
                E::Copy(context, Gpr(reg), E::TextureQuerySamples(context, type, flags, pair, sources));
            }
            break;
        }
        default:
            // Only the log entry is produced. The destination registers keep their earlier values,
            // unlike in EmitUnsupportedCombination, which zeroes them.
            context.TranslatorContext->GpuAccessor.Log("Invalid or unsupported query type \"" + QueryName(query) + "\".");
            break;
    }
}

}  // namespace

Operand* InstEmitTextureHelper::RegisterCursor::Read() {
    // Reading RZ itself moves the index past it, so a range that starts at or runs into RZ gives
    // zeros from there on instead of naming registers that don't exist.
    if (index_ > RegisterZero) return Const(0);
    // The copy gives the caller a value taken at this point. TMML and TXQ need that: they write
    // one destination between operations that share the same sources, and the destination may be
    // one of the registers just read.
    return E::Copy(context_, Gpr(index_++));
}

SamplerType InstEmitTextureHelper::ConvertSamplerType(TexDim dimensions) {
    switch (dimensions) {
        case TexDim::_1d: return SamplerType::Texture1D;
        case TexDim::Array1d: return SamplerType::Texture1D | SamplerType::Array;
        case TexDim::_2d: return SamplerType::Texture2D;
        case TexDim::Array2d: return SamplerType::Texture2D | SamplerType::Array;
        case TexDim::_3d: return SamplerType::Texture3D;
        case TexDim::Array3d: return SamplerType::Texture3D | SamplerType::Array;
        case TexDim::Cube: return SamplerType::TextureCube;
        case TexDim::ArrayCube: return SamplerType::TextureCube | SamplerType::Array;
    }
    throw ArgumentException("Invalid texture dimensions \"" + std::to_string(static_cast<int32_t>(dimensions)) +
                            "\".");
}

void InstEmitTextureHelper::EmitTextureSample(Context& context, SamplerType type, TextureFlags flags, int handle,
                                              int componentMask, std::span<Operand* const> dests,
                                              std::span<Operand* const> sources) {
    SetBindingPair binding{};
    if (!Has(flags, TextureFlags::Bindless)) {
        // Samples, fetches, gathers and derivative samples all ask under TextureSample; the flags
        // carry the difference. For a bindless access the pair stays default and `handle` is
        // ignored.
        binding = context.ResourceManager->GetTextureOrImageBinding(Instruction::TextureSample, type,
                                                                    TextureFormat::Unknown, flags, -1, handle);
    }
    E::TextureSample(context, type, flags, binding, componentMask, dests, sources);
}

// Changes `type` in place and keeps its other flags, so a 1D array becomes a 2D array. On true the
// caller owes a zero y for the coordinate and for each offset or derivative it adds; a buffer
// texture returns false and stays one-dimensional.
bool InstEmitTextureHelper::WidenTexture1D(SamplerType& type) {
    if ((type & SamplerType::Mask) != SamplerType::Texture1D) return false;
    type = (type & ~SamplerType::Mask) | SamplerType::Texture2D;
    return true;
}

void InstEmit::Tex(Context& context) {
    const auto op = context.GetOp<Decoders::InstTex>();
    EmitTex(context, TextureFlags::None, op.Dim(), op.LodMode(), static_cast<int>(op.TidB()), op.WMask(), op.SrcA(),
            op.SrcB(), op.Dest(), false, op.Dc(), op.Aoffi());
}

void InstEmit::TexB(Context& context) {
    const auto op = context.GetOp<Decoders::InstTexB>();
    // The handle argument 0 is a placeholder: with the Bindless flag set, the handle comes from a
    // register.
    EmitTex(context, TextureFlags::Bindless, op.Dim(), op.LodMode(), 0, op.WMask(), op.SrcA(), op.SrcB(), op.Dest(),
            false, op.Dc(), op.Aoffib());
}

void InstEmit::Tld(Context& context) {
    const auto op = context.GetOp<Decoders::InstTld>();
    // The one-bit level switch is mapped to TEX's modes: 3 reads a level from B, and 1 uses level
    // 0 without reading a register. A fetch has no depth compare, so that argument is fixed to
    // false.
    EmitTex(context, TextureFlags::IntCoords, op.Dim(), op.Lod() ? 3 : 1, static_cast<int>(op.TidB()), op.WMask(),
            op.SrcA(), op.SrcB(), op.Dest(), op.Ms(), false, op.Toff());
}

void InstEmit::TldB(Context& context) {
    const auto op = context.GetOp<Decoders::InstTldB>();
    EmitTex(context, TextureFlags::IntCoords | TextureFlags::Bindless, op.Dim(), op.Lod() ? 3 : 1, 0, op.WMask(),
            op.SrcA(), op.SrcB(), op.Dest(), op.Ms(), false, op.Toff());
}

void InstEmit::Tld4(Context& context) {
    const auto op = context.GetOp<Decoders::InstTld4>();
    EmitTld4(context, TextureFlags::Gather, op.Dim(), op.TexComp(), op.OffsetMode(), op.Dc(),
             static_cast<int>(op.TidB()), op.WMask(), op.SrcA(), op.SrcB(), op.Dest());
}

void InstEmit::Tld4B(Context& context) {
    const auto op = context.GetOp<Decoders::InstTld4B>();
    EmitTld4(context, TextureFlags::Gather | TextureFlags::Bindless, op.Dim(), op.TexComp(), op.OffsetMode(), op.Dc(),
             0, op.WMask(), op.SrcA(), op.SrcB(), op.Dest());
}

void InstEmit::Tmml(Context& context) {
    const auto op = context.GetOp<Decoders::InstTmml>();
    EmitTmml(context, op.Dim(), static_cast<int>(op.TidB()), false, op.WMask(), op.SrcA(), op.SrcB(), op.Dest());
}

void InstEmit::TmmlB(Context& context) {
    const auto op = context.GetOp<Decoders::InstTmmlB>();
    EmitTmml(context, op.Dim(), 0, true, op.WMask(), op.SrcA(), op.SrcB(), op.Dest());
}

void InstEmit::Txd(Context& context) {
    const auto op = context.GetOp<Decoders::InstTxd>();
    // The Derivatives flag marks the extra operands in the source list; the level then follows
    // from them, so no level or bias is passed.
    EmitTxd(context, TextureFlags::Derivatives, op.Dim(), static_cast<int>(op.TidB()), op.WMask(), op.SrcA(),
            op.SrcB(), op.Dest(), op.Toff());
}

void InstEmit::TxdB(Context& context) {
    const auto op = context.GetOp<Decoders::InstTxdB>();
    EmitTxd(context, TextureFlags::Derivatives | TextureFlags::Bindless, op.Dim(), 0, op.WMask(), op.SrcA(),
            op.SrcB(), op.Dest(), op.Toff());
}

void InstEmit::Txq(Context& context) {
    const auto op = context.GetOp<Decoders::InstTxq>();
    EmitTxq(context, op.Query(), static_cast<int>(op.TidB()), false, op.WMask(), op.SrcA(), op.Dest());
}

void InstEmit::TxqB(Context& context) {
    const auto op = context.GetOp<Decoders::InstTxqB>();
    EmitTxq(context, op.Query(), 0, true, op.WMask(), op.SrcA(), op.Dest());
}

}  // namespace Kovrin::Graphics::Shader::Instructions
