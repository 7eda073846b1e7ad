// The guest's image instructions: SUATOM (atomic with result), SURED (atomic without result), SULD
// (load) and SUST (store), bound (the 13-bit handle) or bindless (the handle in register SrcC),
// moving either the components a mask selects or data of a given size, optionally byte-addressed.

#include <bit>
#include <vector>

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitTextureHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"
#include "Kovrin.Graphics.Shader/Translation/TranslatorContext.h"

namespace Kovrin::Graphics::Shader::Instructions {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::TextureFlags;
using E = Translation::EmitterContextInsts;
using T = InstEmitTextureHelper;

namespace {

// Doubles as the upper bound for destinations: a load into this register is dropped, and a run of
// loaded components stops before it.
constexpr uint32_t RegisterZero = T::RegisterZero;

Operand* Const(int32_t value) { return OperandHelper::MakeConstant(value); }

Operand* Gpr(uint32_t index) { return InstEmitHelper::GetRegisterSource(index); }

// The sampler type of a surface dimension; None (6 and 7) emits nothing.
SamplerType ConvertSamplerType(uint32_t dimensions) {
    switch (dimensions) {
        case 0: return SamplerType::Texture1D;
        case 1: return SamplerType::TextureBuffer;
        case 2: return SamplerType::Texture1D | SamplerType::Array;
        case 3: return SamplerType::Texture2D;
        case 4: return SamplerType::Texture2D | SamplerType::Array;
        case 5: return SamplerType::Texture3D;
        default: return SamplerType::None;
    }
}

// Code 0 and codes above 8 all mean Add. Compare-and-swap has no code here; EmitSuatom sets its
// flag directly.
TextureFlags GetAtomicOpFlags(uint32_t op) {
    switch (op) {
        case 1: return TextureFlags::Minimum;
        case 2: return TextureFlags::Maximum;
        case 3: return TextureFlags::Increment;
        case 4: return TextureFlags::Decrement;
        case 5: return TextureFlags::BitwiseAnd;
        case 6: return TextureFlags::BitwiseOr;
        case 7: return TextureFlags::BitwiseXor;
        case 8: return TextureFlags::Swap;
        default: return TextureFlags::Add;
    }
}

// Atomic sizes: the format (sizes 6 and 7 ask the host, or are Unknown when bindless) and the
// log2 of the element size in bytes.
TextureFormat GetAtomicFormat(InstEmit::Context& context, uint32_t size, bool isBindless, int handle) {
    switch (size) {
        case 0: return TextureFormat::R32Uint;
        case 1: return TextureFormat::R32Sint;
        case 2: return TextureFormat::R32G32Uint;
        case 3: return TextureFormat::R32Float;
        case 4: return TextureFormat::R16G16Float;
        case 5: return TextureFormat::R32G32Uint;
        default:
            // A bindless handle is known only when the shader runs, so there is no texture whose
            // format could be asked for here.
            return isBindless ? TextureFormat::Unknown
                              : StructuredIr::ShaderProperties::GetTextureFormatAtomic(
                                    context.TranslatorContext->GpuAccessor, handle, -1);
    }
}
// The 8-byte sizes are 2, 5 and 7; the others are 4 bytes. Used to turn a byte address into an
// element index.
int GetAtomicSizeLog2(uint32_t size) { return size == 2 || size == 5 || size == 7 ? 3 : 2; }

// Load and store sizes: format, component count and log2 of the element size in bytes.
TextureFormat GetSizedFormat(uint32_t size) {
    static constexpr TextureFormat kFormats[] = {TextureFormat::R8Uint,  TextureFormat::R8Sint,
                                                 TextureFormat::R16Uint, TextureFormat::R16Sint,
                                                 TextureFormat::R32Uint, TextureFormat::R32G32Uint,
                                                 TextureFormat::R32G32B32A32Uint, TextureFormat::R32G32B32A32Uint};
    // The AND keeps the index inside the table. Sizes 6 and 7 share one four-component format.
    return kFormats[size & 7];
}
// Counts 32-bit registers: sizes 0-4 use one, even where the image element is a byte or half-word.
int GetComponents(uint32_t size) { return size == 5 ? 2 : size >= 6 ? 4 : 1; }
int GetSizedSizeLog2(uint32_t size) {
    // Matches the formats above: size 3 is 2 bytes (shift 1), size 5 is 8 bytes (shift 3), sizes 6
    // and 7 are 16 bytes (shift 4).
    static constexpr int kShifts[] = {0, 0, 1, 1, 2, 3, 4, 4};
    return kShifts[size & 7];
}

// The handle (bindless), the coordinates (a 1D surface widened to 2D) and the array index, from
// the A cursor; with `byteShift` >= 0 the first coordinate turns from bytes into elements.
// `type` comes back widened.
std::vector<Operand*> Coordinates(InstEmit::Context& context, T::RegisterCursor& a, SamplerType& type,
                                  bool isBindless, uint32_t handleRegister, int byteShift) {
    // The order is fixed: handle, coordinates, the 0 of a widened 1D surface, then the array
    // index. Callers append their data after these, so nothing may be added behind the array index
    // here.
    std::vector<Operand*> sources;
    if (isBindless) sources.push_back(E::Copy(context, Gpr(handleRegister)));
    // Taken before the widening below changes `type`. Counted afterwards, a 1D surface would
    // consume a second register from the cursor, and the array index would come from the wrong
    // one. A 1D array thus gives x, 0, layer.
    const int coordsCount = SamplerTypeExtensions::get_Dimensions(type);
    for (int i = 0; i < coordsCount; i++) sources.push_back(a.Read());
    if (T::WidenTexture1D(type)) sources.push_back(Const(0));
    if (T::Has(type, SamplerType::Array)) sources.push_back(a.Read());
    if (byteShift >= 0) {
        // A bindless handle occupies place 0, which moves the first coordinate to place 1.
        const size_t x = isBindless ? 1 : 0;
        // The shift is arithmetic so that a negative byte offset stays negative: -8 with a shift
        // of 2 becomes -2, and 24 with a shift of 3 becomes 3. Only x is in bytes; the other
        // coordinates are left as they are.
        sources[x] = E::ShiftRightS32(context, sources[x], Const(byteShift));
    }
    return sources;
}

// Whether the host can run an image atomic of `format` doing the operation in `flags`: the
// two-word and half-pair formats of sizes 2, 4 and 5 have no image atomics, and R32Float only the
// exchange (the others are integer operations); a module with any of them does not validate.
// Unknown (a bindless image) is left to the later stages.
bool IsAtomicSupported(TextureFormat format, TextureFlags flags) {
    switch (format) {
        case TextureFormat::R32G32Uint:
        case TextureFormat::R16G16Float: return false;
        // Compare-and-swap on R32Float is refused as well, since its flag is not Swap.
        case TextureFormat::R32Float: return (flags & TextureFlags::AtomicMask) == TextureFlags::Swap;
        default: return true;
    }
}

void LogUnsupportedAtomic(InstEmit::Context& context, TextureFormat format) {
    context.TranslatorContext->GpuAccessor.Log("Unsupported image atomic on format " + TextureFormatExtensions::Name(format) +
                                               ".");
}

// A bound image gets its binding from the resource manager. A bindless one gets an empty pair, as
// its handle travels in the first source operand instead. `type` must already be widened, so
// Coordinates has to run first.
SetBindingPair ImageBinding(InstEmit::Context& context, Instruction inst, SamplerType type, TextureFormat format,
                            TextureFlags flags, bool isBindless, int handle) {
    if (isBindless) return SetBindingPair{};
    return context.ResourceManager->GetTextureOrImageBinding(inst, type, format, flags, -1, handle);
}

// Common path of the SUATOM forms: resolve the surface type, gather the sources, pick format and
// operation, refuse what the host cannot run, then emit the atomic and copy the old value to
// `dest`. `handle` is used only when bound and `handleRegister` only when bindless.
void EmitSuatom(InstEmit::Context& context, uint32_t dimensions, uint32_t atomicOp, uint32_t size, int handle,
                uint32_t handleRegister, bool isBindless, bool isCompareAndSwap, bool byteAddress, uint32_t srcA,
                uint32_t srcB, uint32_t dest) {
    SamplerType type = ConvertSamplerType(dimensions);
    // Leaves before any register is read or written, so `dest` keeps its old value in this case.
    if (type == SamplerType::None) return;
    // Two separate cursors: one walks the coordinate registers from `srcA`, the other the data
    // registers from `srcB`.
    T::RegisterCursor a(context, srcA);
    T::RegisterCursor b(context, srcB);
    std::vector<Operand*> sources =
        Coordinates(context, a, type, isBindless, handleRegister, byteAddress ? GetAtomicSizeLog2(size) : -1);
    const TextureFormat format = GetAtomicFormat(context, size, isBindless, handle);
    // The comparison value comes from the first register at `srcB` and the new value from the next
    // one; swapping these reads would swap their roles.
    if (isCompareAndSwap) sources.push_back(b.Read());
    sources.push_back(b.Read());

    // For a compare-and-swap `atomicOp` is ignored, and its callers pass 0.
    TextureFlags flags = isCompareAndSwap ? TextureFlags::CAS : GetAtomicOpFlags(atomicOp);
    // Tested before the binding is requested, so a refused atomic does not ask the resource
    // manager for an image it will not use.
    if (!IsAtomicSupported(format, flags)) {
        // Refused like an unsupported memory atomic: the destination reads 0.
        LogUnsupportedAtomic(context, format);
        E::Copy(context, Gpr(dest), Const(0));
        return;
    }
    const SetBindingPair binding = ImageBinding(context, Instruction::ImageAtomic, type, format, flags, isBindless,
                                                handle);
    // Added only after the support check and the binding, both of which work with the plain
    // operation flags; the emitted instruction needs the bit to know that its first source is a
    // handle.
    if (isBindless) flags |= TextureFlags::Bindless;
    Operand* old = E::ImageAtomic(context, type, format, flags, binding, sources);
    E::Copy(context, Gpr(dest), old);
}

// The same path as EmitSuatom without compare-and-swap and without a destination. `value` is the
// number of the register holding the operand, not the operand itself.
void EmitSured(InstEmit::Context& context, uint32_t dimensions, uint32_t atomicOp, uint32_t size, int handle,
               uint32_t handleRegister, bool isBindless, bool byteAddress, uint32_t srcA, uint32_t value) {
    SamplerType type = ConvertSamplerType(dimensions);
    if (type == SamplerType::None) return;
    T::RegisterCursor a(context, srcA);
    T::RegisterCursor b(context, value);
    std::vector<Operand*> sources =
        Coordinates(context, a, type, isBindless, handleRegister, byteAddress ? GetAtomicSizeLog2(size) : -1);
    const TextureFormat format = GetAtomicFormat(context, size, isBindless, handle);
    sources.push_back(b.Read());

    // Only three bits are kept, so the exchange (8) cannot be reached here: codes run from 0, Add,
    // to 7, BitwiseXor.
    TextureFlags flags = GetAtomicOpFlags(atomicOp & 7);
    // No register waits for a result, so a refused operation is logged and otherwise dropped. As
    // Swap never occurs here, every R32Float reduction ends this way.
    if (!IsAtomicSupported(format, flags)) {
        LogUnsupportedAtomic(context, format);
        return;
    }
    const SetBindingPair binding = ImageBinding(context, Instruction::ImageAtomic, type, format, flags, isBindless,
                                                handle);
    if (isBindless) flags |= TextureFlags::Bindless;
    E::ImageAtomic(context, type, format, flags, binding, sources);
}

// `value` cut to the byte or half-word of sized access `size` (0-3), extended with zeros or its sign.
Operand* NarrowedToSize(InstEmit::Context& context, Operand* value, uint32_t size) {
    // Sizes 0 and 1 are bytes, 2 and 3 half-words; the even ones are unsigned and the odd ones
    // signed. 0x1FF becomes 0xFF for size 0, and 0xFF becomes -1 for size 1.
    const int bits = size < 2 ? 8 : 16;
    return size % 2 == 0 ? InstEmitHelper::ZeroExtendTo32(context, value, bits)
                         : E::BitfieldExtractS32(context, value, Const(0), Const(bits));
}

// `size` < 0: the component form with mask `rgba`; else the sized form.
void EmitSuld(InstEmit::Context& context, uint32_t cacheOp, uint32_t dimensions, int size, uint32_t rgba,
              int handle, uint32_t handleRegister, bool isBindless, bool byteAddress, uint32_t srcA, uint32_t dest) {
    // A load has no effect besides its destination, so one into the zero register needs no code.
    // The atomics have no such shortcut, because they still change the image.
    if (dest == RegisterZero) return;
    SamplerType type = ConvertSamplerType(dimensions);
    if (type == SamplerType::None) return;
    const bool isSized = size >= 0;
    // Meaningful only when `isSized` holds; for the component form it is -1 turned into a huge
    // number, so each use is guarded by that test.
    const auto usize = static_cast<uint32_t>(size);
    T::RegisterCursor a(context, srcA);
    // Byte addressing applies to sized accesses only, because the component form has no element
    // size to divide by.
    std::vector<Operand*> sources = Coordinates(context, a, type, isBindless, handleRegister,
                                                isSized && byteAddress ? GetSizedSizeLog2(usize) : -1);

    TextureFlags flags = isBindless ? TextureFlags::Bindless : TextureFlags::None;
    if (cacheOp == 1) flags |= TextureFlags::Coherent;

    // Loaded components go to consecutive registers without gaps: a mask of 0b1010 needs two,
    // `dest` for y and `dest` + 1 for w.
    int componentCount = isSized ? GetComponents(usize) : std::popcount(rgba & 15);
    std::vector<Operand*> dests;
    // Stops short of the zero register: a four-component load whose `dest` is the register just
    // before it gets a single destination.
    for (int i = 0; i < componentCount && dest + static_cast<uint32_t>(i) < RegisterZero; i++) {
        dests.push_back(Gpr(dest + static_cast<uint32_t>(i)));
    }
    TextureFormat format;
    if (isSized) {
        format = GetSizedFormat(usize);
    } else {
        format = isBindless ? TextureFormat::Unknown
                            : StructuredIr::ShaderProperties::GetTextureFormat(context.TranslatorContext->GpuAccessor,
                                                                               handle, -1);
    }
    const SetBindingPair binding = ImageBinding(context, Instruction::ImageLoad, type, format, flags, isBindless,
                                                handle);
    // A sized load takes its components from x on: 1, 2 or 4 of them give the masks 1, 3 or 15.
    // The component form passes the instruction's own mask.
    const int index = isSized ? (1 << componentCount) - 1 : static_cast<int>(rgba);
    E::ImageLoad(context, type, format, flags, binding, index, dests, sources);

    // Sizes 0-3 load one component, so only `dest` has to be narrowed. This must follow the load,
    // as it reads back the register the load has just written.
    if (isSized && usize < 4) E::Copy(context, Gpr(dest), NarrowedToSize(context, Gpr(dest), usize));
}

// `size` < 0: the component form with mask `rgba`; else the sized form. The data registers start
// at `data` and hold only the components stored, consecutively. The store writes its values from x
// on, so each selected register goes at its own component's place, with 0 in the gaps below the
// last selected one (the components after the data are written 0 as well).
void EmitSust(InstEmit::Context& context, uint32_t cacheOp, uint32_t dimensions, int size, uint32_t rgba,
              int handle, uint32_t handleRegister, bool isBindless, bool byteAddress, uint32_t srcA, uint32_t data) {
    SamplerType type = ConvertSamplerType(dimensions);
    if (type == SamplerType::None) return;
    const bool isSized = size >= 0;
    const auto usize = static_cast<uint32_t>(size);
    T::RegisterCursor a(context, srcA);
    T::RegisterCursor d(context, data);
    std::vector<Operand*> sources = Coordinates(context, a, type, isBindless, handleRegister,
                                                isSized && byteAddress ? GetSizedSizeLog2(usize) : -1);

    TextureFlags flags = isBindless ? TextureFlags::Bindless : TextureFlags::None;
    TextureFormat format;
    if (isSized) {
        // A sized store reads one, two or four consecutive data registers, and they fill the
        // components from x on with no gaps.
        for (int i = 0; i < GetComponents(usize); i++) sources.push_back(d.Read());
        // The image holds only the low bits: the value must be one the narrow format can represent.
        if (usize < 4) sources.back() = NarrowedToSize(context, sources.back(), usize);
        format = GetSizedFormat(usize);
    } else {
        // One past the highest selected component, so nothing is pushed beyond it: mask 0b0010
        // gives 2, and an empty mask gives 0 and adds no data.
        const int last = std::bit_width(rgba & 15u);
        for (int bit = 0; bit < last; bit++) {
            // The cursor advances only for selected components. Mask 0b1001 with data in R4 and R5
            // pushes R4, 0, 0, R5.
            sources.push_back((rgba & (1u << bit)) != 0 ? d.Read() : Const(0));
        }
        format = isBindless ? TextureFormat::Unknown
                            : StructuredIr::ShaderProperties::GetTextureFormat(context.TranslatorContext->GpuAccessor,
                                                                               handle, -1);
    }
    if (cacheOp == 1) flags |= TextureFlags::Coherent;
    // Requested once `type` has been widened and all flags are set, so the binding and the store
    // describe the image in the same way.
    const SetBindingPair binding = ImageBinding(context, Instruction::ImageStore, type, format, flags, isBindless,
                                                handle);
    E::ImageStore(context, type, format, flags, binding, sources);
}

}  // namespace

// The bindless forms take the handle register from SrcC and pass 0 for the unused bound handle;
// the bound forms do the reverse with TidB.
void InstEmit::SuatomB(Context& context) {
    const auto op = context.GetOp<Decoders::InstSuatomB>();
    EmitSuatom(context, op.Dim(), op.AtomicOp(), op.Size(), 0, op.SrcC(), true, false, op.Ba(), op.SrcA(), op.SrcB(),
               op.Dest());
}

void InstEmit::Suatom(Context& context) {
    const auto op = context.GetOp<Decoders::InstSuatom>();
    EmitSuatom(context, op.Dim(), op.AtomicOp(), op.Size(), static_cast<int>(op.TidB()), 0, false, false, op.Ba(),
               op.SrcA(), op.SrcB(), op.Dest());
}

// Passes the same arguments as SuatomB; only the record that decodes the fields differs.
void InstEmit::SuatomB2(Context& context) {
    const auto op = context.GetOp<Decoders::InstSuatomB2>();
    EmitSuatom(context, op.Dim(), op.AtomicOp(), op.Size(), 0, op.SrcC(), true, false, op.Ba(), op.SrcA(), op.SrcB(),
               op.Dest());
}

void InstEmit::SuatomCasB(Context& context) {
    const auto op = context.GetOp<Decoders::InstSuatomCasB>();
    // The operation code is a placeholder 0, since the compare-and-swap argument decides the
    // operation.
    EmitSuatom(context, op.Dim(), 0, op.Size(), 0, op.SrcC(), true, true, op.Ba(), op.SrcA(), op.SrcB(), op.Dest());
}

void InstEmit::SuatomCas(Context& context) {
    const auto op = context.GetOp<Decoders::InstSuatomCas>();
    EmitSuatom(context, op.Dim(), 0, op.Size(), static_cast<int>(op.TidB()), 0, false, true, op.Ba(), op.SrcA(),
               op.SrcB(), op.Dest());
}

void InstEmit::SuldDB(Context& context) {
    const auto op = context.GetOp<Decoders::InstSuldDB>();
    // The D forms pass a real size and an empty component mask, which selects the sized path; only
    // they carry the byte-address bit.
    EmitSuld(context, op.CacheOp(), op.Dim(), static_cast<int>(op.Size()), 0, 0, op.SrcC(), true, op.Ba(), op.SrcA(),
             op.Dest());
}

void InstEmit::SuldD(Context& context) {
    const auto op = context.GetOp<Decoders::InstSuldD>();
    EmitSuld(context, op.CacheOp(), op.Dim(), static_cast<int>(op.Size()), 0, static_cast<int>(op.TidB()), 0, false,
             op.Ba(), op.SrcA(), op.Dest());
}

void InstEmit::SuldB(Context& context) {
    const auto op = context.GetOp<Decoders::InstSuldB>();
    // Size -1 selects the component path with the Rgba mask, where byte addressing is off.
    EmitSuld(context, op.CacheOp(), op.Dim(), -1, op.Rgba(), 0, op.SrcC(), true, false, op.SrcA(), op.Dest());
}

void InstEmit::Suld(Context& context) {
    const auto op = context.GetOp<Decoders::InstSuld>();
    EmitSuld(context, op.CacheOp(), op.Dim(), -1, op.Rgba(), static_cast<int>(op.TidB()), 0, false, false, op.SrcA(),
             op.Dest());
}

void InstEmit::SuredB(Context& context) {
    const auto op = context.GetOp<Decoders::InstSuredB>();
    // The instruction's Dest field names the register that supplies the operand here; nothing is
    // written to it.
    EmitSured(context, op.Dim(), op.AtomicOp(), op.Size(), 0, op.SrcC(), true, op.Ba(), op.SrcA(), op.Dest());
}

void InstEmit::Sured(Context& context) {
    const auto op = context.GetOp<Decoders::InstSured>();
    EmitSured(context, op.Dim(), op.AtomicOp(), op.Size(), static_cast<int>(op.TidB()), 0, false, op.Ba(), op.SrcA(),
              op.Dest());
}

void InstEmit::SustDB(Context& context) {
    const auto op = context.GetOp<Decoders::InstSustDB>();
    // For the stores, Dest is the first data register to read, not a destination.
    EmitSust(context, op.CacheOp(), op.Dim(), static_cast<int>(op.Size()), 0, 0, op.SrcC(), true, op.Ba(), op.SrcA(),
             op.Dest());
}

void InstEmit::SustD(Context& context) {
    const auto op = context.GetOp<Decoders::InstSustD>();
    EmitSust(context, op.CacheOp(), op.Dim(), static_cast<int>(op.Size()), 0, static_cast<int>(op.TidB()), 0, false,
             op.Ba(), op.SrcA(), op.Dest());
}

void InstEmit::SustB(Context& context) {
    const auto op = context.GetOp<Decoders::InstSustB>();
    EmitSust(context, op.CacheOp(), op.Dim(), -1, op.Rgba(), 0, op.SrcC(), true, false, op.SrcA(), op.Dest());
}

void InstEmit::Sust(Context& context) {
    const auto op = context.GetOp<Decoders::InstSust>();
    // Combines the component path (size -1) with the bound handle, so the format is asked from the
    // host by handle.
    EmitSust(context, op.CacheOp(), op.Dim(), -1, op.Rgba(), static_cast<int>(op.TidB()), 0, false, false, op.SrcA(),
             op.Dest());
}

}  // namespace Kovrin::Graphics::Shader::Instructions
