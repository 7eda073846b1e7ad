// The guest's loads, stores and atomics: global memory (byte addresses of up to 40 bits in two
// words), local and shared memory (addressed by 32-bit word in the IR, so sub-word accesses become
// bit-field extraction and insertion), and constant buffers (arrays of four-word vectors).

#include <string>

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Kovrin.Graphics.Shader/Translation/TranslatorContext.h"

namespace Kovrin::Graphics::Shader::Instructions {

using Decoders::AtomOp;
using Decoders::AtomSize;
using Decoders::LsSize2;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;
using E = Translation::EmitterContextInsts;
using H = InstEmitHelper;

namespace {

// Index 255 marks the end of the usable registers. As an address register it has no high partner,
// and a multi-word load stops on reaching it, so register 254 is the last one such a load can
// write.
constexpr uint32_t RegisterZero = 255;

Operand* Const(int32_t value) { return OperandHelper::MakeConstant(value); }

void Log(InstEmit::Context& context, const std::string& message) {
    context.TranslatorContext->GpuAccessor.Log(message);
}

std::string SizeName(LsSize2 size) {
    // Each name sits at the numeric value of its enumerator, so the order of this table matters. A
    // value outside it is printed as a number, which lets callers report an unknown size without
    // reading past the array.
    static const char* const kNames[] = {"U8", "S8", "U16", "S16", "B32", "B64", "B128"};
    const auto value = static_cast<int32_t>(size);
    return value >= 0 && value < 7 ? kNames[value] : std::to_string(value);
}

std::string AtomSizeName(AtomSize size) {
    static const char* const kNames[] = {"U32", "S32", "U64", "F32FtzRn", "F16x2FtzRn", "S64"};
    const auto value = static_cast<int32_t>(size);
    return value >= 0 && value < 6 ? kNames[value] : std::to_string(value);
}

std::string AtomOpName(AtomOp op) {
    // The entry "9" stands for a value that has no name here and keeps Safeadd at index 10.
    static const char* const kNames[] = {"Add", "Min", "Max", "Inc", "Dec", "And", "Or", "Xor", "Exch", "9", "Safeadd"};
    const auto value = static_cast<int32_t>(op);
    return value >= 0 && value < 11 ? kNames[value] : std::to_string(value);
}

// Relies on the enumerator order: U8, S8, U16 and S16 come before B32, so one comparison finds the
// sub-word sizes.
bool IsSmallSize(LsSize2 size) { return static_cast<int32_t>(size) < static_cast<int32_t>(LsSize2::B32); }

// Words moved by one access: 2 for B64, 4 for B128 (and the value 7), else 1.
int GetVectorCount(LsSize2 size) {
    switch (static_cast<int32_t>(size)) {
        case 5: return 2;
        case 6:
        case 7: return 4;
        default: return 1;
    }
}

StorageKind GetStorageKind(LsSize2 size) {
    switch (size) {
        // For global memory the storage kind itself carries the width and sign of a sub-word
        // access. That is why EmitLdg and EmitStg do no bit-field work, unlike the local and
        // shared paths. Whole-word sizes share the plain kind and differ only in how many words
        // are moved.
        case LsSize2::U8: return StorageKind::GlobalMemoryU8;
        case LsSize2::S8: return StorageKind::GlobalMemoryS8;
        case LsSize2::U16: return StorageKind::GlobalMemoryU16;
        case LsSize2::S16: return StorageKind::GlobalMemoryS16;
        default: return StorageKind::GlobalMemory;
    }
}

// The (low, high) words of register `ra` (and `ra` + 1 when extended) plus `offset`, with the carry.
std::pair<Operand*, Operand*> Get40BitsAddress(InstEmit::Context& context, uint32_t ra, bool extended,
                                               int32_t offset) {
    Operand* low = H::GetRegisterSource(ra);
    // Without the extended flag the address is a single register and its high word is 0. The zero
    // register has no partner either, because the index after it would be 256.
    Operand* high = extended && ra != RegisterZero ? H::GetRegisterSource(ra + 1) : Const(0);
    low = E::IAdd(context, low, Const(offset));
    if (extended) {
        // The addition wraps at 32 bits, and a wrapped sum is smaller than the offset that was
        // added. For example, 0xFFFFFFF0 + 0x20 gives 0x10, which is below 0x20, so 1 is carried
        // into the high word; 0x100 + 0x20 gives 0x120 and carries nothing.
        Operand* carried = E::ICompareLessUnsigned(context, low, Const(offset));
        high = E::IAdd(context, high, E::ConditionalSelect(context, carried, Const(1), Const(0)));
    }
    return {low, high};
}

// The small value at bit `bit` of `word`, extended to 32 bits.
Operand* ExtractSmallInt(InstEmit::Context& context, LsSize2 size, Operand* bit, Operand* word) {
    // Moving the value down to bit 0 first lets the cases below differ only in width and sign.
    // With word 0x11228344 and bit 8 the shift gives 0x112283, so U8 yields 0x83 and S8 yields
    // 0xFFFFFF83.
    Operand* value = E::ShiftRightU32(context, word, bit);
    switch (size) {
        case LsSize2::U8: return H::ZeroExtendTo32(context, value, 8);
        case LsSize2::S8: return E::BitfieldExtractS32(context, value, Const(0), Const(8));
        case LsSize2::U16: return H::ZeroExtendTo32(context, value, 16);
        case LsSize2::S16: return E::BitfieldExtractS32(context, value, Const(0), Const(16));
        default: return value;
    }
}

// `word` with the small `value` inserted at bit `bit`.
Operand* InsertSmallInt(InstEmit::Context& context, LsSize2 size, Operand* bit, Operand* word, Operand* value) {
    // Signed and unsigned sizes share a case because the sign has no effect on the bits stored.
    // Inserting the byte 0xAB at bit 16 of 0x11223344 gives 0x11AB3344. For a whole-word size the
    // old word is ignored and `value` replaces it.
    switch (size) {
        case LsSize2::U8:
        case LsSize2::S8:
            return E::BitfieldInsert(context, word, E::BitwiseAnd(context, value, Const(0xFF)), bit, Const(8));
        case LsSize2::U16:
        case LsSize2::S16:
            return E::BitfieldInsert(context, word, E::BitwiseAnd(context, value, Const(0xFFFF)), bit, Const(16));
        default: return value;
    }
}

// The word `word` of constant buffer `slot`; a slot computed at run time reads 0.
Operand* EmitLoadConstant(InstEmit::Context& context, Operand* slot, Operand* word) {
    // Constant buffers are indexed by vector and then by component, so word 6 is component 2 of
    // vector 1.
    Operand* vector = E::ShiftRightU32(context, word, Const(2));
    Operand* component = E::BitwiseAnd(context, word, Const(3));
    if (slot->Type != IntermediateRepresentation::OperandType::Constant) return Const(0);
    // The binding is looked up while the shader is being translated, so the slot number has to be
    // known by then.
    const int binding = context.ResourceManager->GetConstantBufferBinding(slot->Value);
    return E::Load(context, StorageKind::ConstantBuffer, binding, Const(0), vector, component);
}

// Emits one atomic operation and returns its result operand. The meaning of `e0` and `e1` depends
// on the storage kind: Atom and Red pass the low and high address words for global memory, while
// Atoms passes the shared memory key and a word index. An operation or type that is not handled is
// logged and gives the constant 0, with no atomic emitted.
Operand* EmitAtomicOp(InstEmit::Context& context, StorageKind kind, AtomOp op, AtomSize type, Operand* e0,
                      Operand* e1, Operand* value) {
    using Builder = Operand* (*)(InstEmit::Context&, StorageKind, Operand*, Operand*, Operand*);
    Builder builder = nullptr;
    // Only minimum and maximum depend on the sign: 0xFFFFFFFF is the largest unsigned value but is
    // -1 when signed. The other operations use the same builder for both types.
    const bool signedForm = type == AtomSize::S32;
    switch (op) {
        case AtomOp::Add: builder = &E::AtomicAdd; break;
        case AtomOp::Min: builder = signedForm ? Builder(&E::AtomicMinS32) : Builder(&E::AtomicMinU32); break;
        case AtomOp::Max: builder = signedForm ? Builder(&E::AtomicMaxS32) : Builder(&E::AtomicMaxU32); break;
        case AtomOp::And: builder = &E::AtomicAnd; break;
        case AtomOp::Or: builder = &E::AtomicOr; break;
        case AtomOp::Xor: builder = &E::AtomicXor; break;
        case AtomOp::Exch: builder = &E::AtomicSwap; break;
        default: Log(context, "Invalid atomic operation: " + AtomOpName(op) + "."); return Const(0);
    }
    // Only the two 32-bit integer types get past this point; 64-bit and floating-point types are
    // logged, even when the operation itself is known.
    if (type != AtomSize::U32 && type != AtomSize::S32) {
        Log(context, "Invalid reduction type: " + AtomSizeName(type) + ".");
        return Const(0);
    }
    return builder(context, kind, e0, e1, value);
}

// Loads `count` words into consecutive registers starting at `rd`. The address helper supplies
// only the high word; the low word is computed again for each element from the saved base.
void EmitLdg(InstEmit::Context& context, LsSize2 size, uint32_t ra, uint32_t rd, int32_t offset, bool extended) {
    const int count = GetVectorCount(size);
    const StorageKind kind = GetStorageKind(size);
    Operand* high = Get40BitsAddress(context, ra, extended, offset).second;
    // The base is copied before the loop because a destination may be the address register itself.
    // With `ra` and `rd` both 4 and a B64 load, the first pass overwrites register 4, yet the
    // second address still needs its old value.
    Operand* base = E::Copy(context, H::GetRegisterSource(ra));
    for (int i = 0; i < count && rd + i != RegisterZero; i++) {
        Operand* address = E::IAdd(context, base, Const(offset + 4 * i));
        E::Copy(context, H::GetRegisterSource(rd + i), E::Load(context, kind, address, high));
    }
}

void EmitStg(InstEmit::Context& context, LsSize2 size, uint32_t ra, uint32_t rd, int32_t offset, bool extended) {
    if (static_cast<int32_t>(size) > 6) {
        Log(context, "Invalid store size: " + SizeName(size) + ".");
        return;
    }
    const int count = GetVectorCount(size);
    const StorageKind kind = GetStorageKind(size);
    Operand* high = Get40BitsAddress(context, ra, extended, offset).second;
    Operand* base = E::Copy(context, H::GetRegisterSource(ra));
    for (int i = 0; i < count; i++) {
        // When `rd` is the zero register, each word of the store uses it again instead of running
        // on to indices 256 and above.
        Operand* value = H::GetRegisterSource(rd + i < RegisterZero ? rd + i : rd);
        Operand* address = E::IAdd(context, base, Const(offset + 4 * i));
        // A store yields no result, hence the null destination. Its sources are the low address,
        // the high address and then the value.
        context.Append(Operation::New(Instruction::Store, kind, nullptr, {address, high, value}));
    }
}

// The byte, word and bit of element `i`: three operations, in that order.
struct Element {
    Operand* Byte;
    Operand* Word;
    Operand* Bit;
};

// Splits a byte address into the word index that the IR uses and the bit position inside that
// word. With base 0x100, offset 7 and element 0, the byte is 0x107, the word is 0x41 and the bit
// is 24.
Element ElementAddress(InstEmit::Context& context, Operand* base, int32_t offset, int i) {
    Operand* byte = E::IAdd(context, base, Const(offset + 4 * i));
    Operand* word = E::ShiftRightU32(context, byte, Const(2));
    Operand* bit = E::ShiftLeft(context, E::BitwiseAnd(context, byte, Const(3)), Const(3));
    return {byte, word, bit};
}

// Expects local or shared memory: a kind other than LocalMemory gets the shared key.
int MemoryKey(InstEmit::Context& context, StorageKind kind) {
    return kind == StorageKind::LocalMemory ? context.ResourceManager->LocalMemoryKey
                                            : context.ResourceManager->SharedMemoryKey;
}

// Unlike GetVectorCount, this returns 1 for the size value 7, but EmitLoad and EmitStore reject
// that value before they ask for a count.
int LocalSharedCount(LsSize2 size) {
    return size == LsSize2::B64 ? 2 : size == LsSize2::B128 ? 4 : 1;
}

// Common body of Ldl and Lds. Memory is read a whole word at a time, and a sub-word size is then
// cut out of that word. An invalid size is logged and leaves the destination registers as they
// were.
void EmitLoad(InstEmit::Context& context, StorageKind kind, LsSize2 size, Operand* address, uint32_t rd,
              int32_t offset) {
    if (static_cast<int32_t>(size) > 6) {
        Log(context, "Invalid load size: " + SizeName(size) + ".");
        return;
    }
    const int key = MemoryKey(context, kind);
    // Copied first, since a multi-word load may overwrite the register that holds its own address.
    Operand* base = E::Copy(context, address);
    const int count = LocalSharedCount(size);
    for (int i = 0; i < count && rd + i != RegisterZero; i++) {
        const Element element = ElementAddress(context, base, offset, i);
        Operand* value = E::Load(context, kind, key, element.Word);
        if (IsSmallSize(size)) value = ExtractSmallInt(context, size, element.Bit, value);
        E::Copy(context, H::GetRegisterSource(rd + i), value);
    }
}

// Common body of Stl and Sts. Whole words are written the same way for both kinds, but sub-word
// values take different routes: local memory merges them into the existing word, while shared
// memory uses narrower storage kinds.
void EmitStore(InstEmit::Context& context, StorageKind kind, LsSize2 size, Operand* address, uint32_t rd,
               int32_t offset) {
    if (static_cast<int32_t>(size) > 6) {
        Log(context, "Invalid store size: " + SizeName(size) + ".");
        return;
    }
    const int key = MemoryKey(context, kind);
    Operand* base = E::Copy(context, address);
    const int count = LocalSharedCount(size);
    for (int i = 0; i < count; i++) {
        Operand* value = H::GetRegisterSource(rd + i < RegisterZero ? rd + i : rd);
        const Element element = ElementAddress(context, base, offset, i);
        // Local memory is written by whole words, so the old word is loaded and the small value
        // placed in it. Storing the value directly would destroy the neighbouring bytes.
        if (kind == StorageKind::LocalMemory && IsSmallSize(size)) {
            // A read-modify-write of the whole word.
            Operand* word = E::Load(context, kind, key, element.Word);
            value = InsertSmallInt(context, size, element.Bit, word, value);
            E::Store(context, kind, key, element.Word, value);
        } else if (kind == StorageKind::SharedMemory && (size == LsSize2::U8 || size == LsSize2::S8)) {
            // The 8-bit and 16-bit shared kinds are addressed by byte, not by word, so no merge is
            // needed here and `Bit` goes unused.
            E::Store(context, StorageKind::SharedMemory8, key, element.Byte, value);
        } else if (kind == StorageKind::SharedMemory && (size == LsSize2::U16 || size == LsSize2::S16)) {
            E::Store(context, StorageKind::SharedMemory16, key, element.Byte, value);
        } else {
            E::Store(context, kind, key, element.Word, value);
        }
    }
}

// Shared memory only exists in the compute stage.
bool IsComputeStage(InstEmit::Context& context, const char* instruction) {
    const ShaderStage stage = context.Definitions().Stage;
    if (stage == ShaderStage::Compute) return true;
    static const char* const kStages[] = {"Compute", "Vertex", "TessellationControl", "TessellationEvaluation",
                                          "Geometry", "Fragment"};
    // The stage value indexes the table, so the names must follow the order of the enumeration. A
    // value past the end is logged as a number.
    const auto index = static_cast<size_t>(stage);
    Log(context, std::string(instruction) + " instruction is not valid on \"" +
                     (index < std::size(kStages) ? kStages[index] : std::to_string(index)) + "\" stage.");
    return false;
}

}  // namespace

// Atomic on global memory. The destination is written even when EmitAtomicOp rejects the
// operation, and it then receives 0.
void InstEmit::Atom(Context& context) {
    const Decoders::InstAtom op = context.GetOp<Decoders::InstAtom>();
    const auto [low, high] = Get40BitsAddress(context, op.SrcA(), op.E(), op.Offset());
    Operand* result = EmitAtomicOp(context, StorageKind::GlobalMemory, op.Op(), op.Size(), low, high,
                                   H::GetRegisterSource(op.SrcB()));
    E::Copy(context, H::GetRegisterSource(op.Dest()), result);
}

void InstEmit::Atoms(Context& context) {
    if (!IsComputeStage(context, "Atoms")) return;
    const Decoders::InstAtoms op = context.GetOp<Decoders::InstAtoms>();
    static const AtomSize kSizes[] = {AtomSize::U32, AtomSize::S32, AtomSize::U64, AtomSize::S64};
    // The register holds a byte address, but the offset is added after the shift and so counts
    // words. A register value of 0x20 with offset 3 addresses word 8 + 3 = 11.
    Operand* word = E::ShiftRightU32(context, H::GetRegisterSource(op.SrcA()), Const(2));
    Operand* index = E::IAdd(context, word, Const(op.Offset()));
    // The mask keeps the index within the four entries. The two 64-bit entries can be selected,
    // but EmitAtomicOp logs them and returns 0.
    Operand* result = EmitAtomicOp(context, StorageKind::SharedMemory, op.Op(), kSizes[op.Size() & 3],
                                   Const(context.ResourceManager->SharedMemoryKey), index,
                                   H::GetRegisterSource(op.SrcB()));
    E::Copy(context, H::GetRegisterSource(op.Dest()), result);
}

// The form of Atom that returns nothing: the `Dest` field names the register holding the input
// value, and the operation's result is dropped.
void InstEmit::Red(Context& context) {
    const Decoders::InstRed op = context.GetOp<Decoders::InstRed>();
    const auto [low, high] = Get40BitsAddress(context, op.SrcA(), op.E(), static_cast<int32_t>(op.Offset()));
    EmitAtomicOp(context, StorageKind::GlobalMemory, op.Op(), op.Size(), low, high, H::GetRegisterSource(op.Dest()));
}

// Loads one or two words, or part of a word, from a constant buffer. B128 and larger size values
// are logged and leave the destination unchanged.
void InstEmit::Ldc(Context& context) {
    const Decoders::InstLdc op = context.GetOp<Decoders::InstLdc>();
    if (static_cast<int32_t>(op.Size()) > 5) {
        Log(context, "Invalid LDC size: " + SizeName(op.Size()) + ".");
        return;
    }
    Operand* slot = Const(static_cast<int32_t>(op.CbufSlot()));
    Operand* address = H::GetRegisterSource(op.SrcA());
    // Only modes 2 and 3 split the register. A register value of 0x00020010 with slot 1 gives slot
    // 3 and address 0x10. The slot has to be computed first, because the mask then removes the
    // upper half from `address`.
    if (op.AddressMode() == 2 || op.AddressMode() == 3) {
        // The upper half of the register selects the buffer relative to the slot.
        slot = E::IAdd(context, slot, E::BitfieldExtractU32(context, address, Const(16), Const(16)));
        address = E::BitwiseAnd(context, address, Const(0xFFFF));
    }
    Operand* byte = E::IAdd(context, address, Const(op.Offset()));
    Operand* word = E::ShiftRightU32(context, byte, Const(2));
    const int count = op.Size() == LsSize2::B64 ? 2 : 1;
    for (int i = 0; i < count && op.Dest() + i != RegisterZero; i++) {
        // Adding to the word index, not to the component, lets a B64 load cross a vector boundary:
        // words 3 and 4 are component 3 of vector 0 and component 0 of vector 1.
        Operand* value = EmitLoadConstant(context, slot, E::IAdd(context, word, Const(i)));
        if (IsSmallSize(op.Size())) {
            Operand* bit = E::ShiftLeft(context, E::BitwiseAnd(context, byte, Const(3)), Const(3));
            value = ExtractSmallInt(context, op.Size(), bit, value);
        }
        E::Copy(context, H::GetRegisterSource(op.Dest() + i), value);
    }
}

void InstEmit::Ldg(Context& context) {
    const Decoders::InstLdg op = context.GetOp<Decoders::InstLdg>();
    EmitLdg(context, op.Size(), op.SrcA(), op.Dest(), op.Offset(), op.E());
}

// In a store the `Dest` field names the first register to read from, not one to write.
void InstEmit::Stg(Context& context) {
    const Decoders::InstStg op = context.GetOp<Decoders::InstStg>();
    EmitStg(context, op.Size(), op.SrcA(), op.Dest(), op.Offset(), op.E());
}

void InstEmit::Ldl(Context& context) {
    const Decoders::InstLdl op = context.GetOp<Decoders::InstLdl>();
    EmitLoad(context, StorageKind::LocalMemory, op.Size(), H::GetRegisterSource(op.SrcA()), op.Dest(), op.Offset());
}

void InstEmit::Stl(Context& context) {
    const Decoders::InstStl op = context.GetOp<Decoders::InstStl>();
    EmitStore(context, StorageKind::LocalMemory, op.Size(), H::GetRegisterSource(op.SrcA()), op.Dest(), op.Offset());
}

void InstEmit::Lds(Context& context) {
    // Checked before anything is emitted, so outside the compute stage the load leaves no
    // operations behind and its destination keeps its value.
    if (!IsComputeStage(context, "Lds")) return;
    const Decoders::InstLds op = context.GetOp<Decoders::InstLds>();
    EmitLoad(context, StorageKind::SharedMemory, op.Size(), H::GetRegisterSource(op.SrcA()), op.Dest(), op.Offset());
}

void InstEmit::Sts(Context& context) {
    if (!IsComputeStage(context, "Sts")) return;
    const Decoders::InstSts op = context.GetOp<Decoders::InstSts>();
    EmitStore(context, StorageKind::SharedMemory, op.Size(), H::GetRegisterSource(op.SrcA()), op.Dest(), op.Offset());
}

}  // namespace Kovrin::Graphics::Shader::Instructions
