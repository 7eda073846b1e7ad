/*
 * Turns each builder call into one IR operation, or two extra ones for a 64-bit saturate, and
 * appends it to the context in call order, so the order of calls is the order of the generated
 * code. Value builders make a fresh local, use it as the dest and return it, which lets a caller
 * feed it straight into the next builder. Stores, branches and the image and texture builders that
 * are handed their dests make no local. Small helpers hold the shared steps, and macros stamp out
 * the builders that differ only in instruction and operand count. No state is kept between calls
 * outside the context.
 */
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"

#include <bit>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"

namespace Kovrin::Graphics::Shader::Translation {

using IntermediateRepresentation::Operation;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::TextureOperation;
using Operand = EmitterContextInsts::Operand;
using Instruction = EmitterContextInsts::Instruction;
using StorageKind = EmitterContextInsts::StorageKind;
using TextureFlags = EmitterContextInsts::TextureFlags;
using OperandSpan = EmitterContextInsts::OperandSpan;
using Ctx = EmitterContext;

namespace {

// Joins a float type to a base instruction by OR, so one enumerator serves several types: Add with
// FP32 is a float add, while bare Add is what IAdd emits. The OR can only set bits, so `inst` must
// come in without a float type of its own.
Instruction With(Instruction inst, Instruction fpType) {
    return static_cast<Instruction>(static_cast<int32_t>(inst) | static_cast<int32_t>(fpType));
}

// Steps of every value builder: a fresh local, the operation with it as dest, appended.
Operand* Emit(Ctx& c, Instruction inst, OperandSpan sources) {
    Operand* result = OperandHelper::MakeLocal();
    c.Append(Operation::New(inst, result, sources));
    return result;
}

// Like Emit, but the operation also carries the storage kind it works on. Loads and atomics come
// through here, so their operands address something within that kind.
Operand* EmitKind(Ctx& c, Instruction inst, StorageKind kind, OperandSpan sources) {
    Operand* result = OperandHelper::MakeLocal();
    c.Append(Operation::New(inst, kind, result, sources));
    return result;
}

// A store yields no value, so there is no dest and nothing to return. The value to write is the
// last source, after the binding and the indices; callers must keep that order, because nothing
// here tells the operands apart.
void EmitStore(Ctx& c, StorageKind kind, OperandSpan sources) {
    // This form of New is given the sources alone, so the instruction and the storage kind have to
    // be filled in before the operation is appended.
    Operation* operation = Operation::New(sources);
    operation->Inst = Instruction::Store;
    operation->StorageKind = kind;
    c.Append(operation);
}

// Wraps a number known at translation time, such as a binding, an id or a mask, so that it can
// stand among the source operands. Float constants go through it as their raw bits.
Operand* Const(int value) { return OperandHelper::MakeConstant(value); }

// Splits the set and binding pair into the two separate arguments TextureOperation takes. It only
// makes the operation: the caller still has to append it, and has to supply the dests, which may
// be an empty list.
TextureOperation* MakeTexture(Instruction inst, SamplerType type, TextureFormat format, TextureFlags flags,
                              SetBindingPair setAndBinding, int index, OperandSpan dests, OperandSpan sources) {
    return TextureOperation::New(inst, type, format, flags, setAndBinding.SetIndex, setAndBinding.Binding, index,
                                 dests, sources);
}

// The three-operand shuffles give two results from one operation. The braces evaluate left to
// right, so the pair comes back in dest order: first dest 0, then dest 1.
std::pair<Operand*, Operand*> EmitShuffle(Ctx& c, Instruction inst, Operand* value, Operand* index, Operand* mask) {
    return c.Add(inst, {OperandHelper::MakeLocal(), OperandHelper::MakeLocal()}, {value, index, mask});
}

}  // namespace

// Each name gets two overloads: one addressed by e0 and e1 alone, and one that puts a constant
// binding in front of them. In both the value is the last source. The enumerator must have the
// same name as the builder, since the macro uses `Name` for both.
#define KOVRIN_ATOMIC_BUILDERS(Name)                                                                      \
    Operand* EmitterContextInsts::Name(Ctx& c, StorageKind kind, Operand* e0, Operand* e1, Operand* value) { \
        return EmitKind(c, Instruction::Name, kind, {e0, e1, value});                                    \
    }                                                                                                     \
    Operand* EmitterContextInsts::Name(Ctx& c, StorageKind kind, int binding, Operand* e0, Operand* e1,   \
                                       Operand* value) {                                                  \
        return EmitKind(c, Instruction::Name, kind, {Const(binding), e0, e1, value});                    \
    }

// A new line here also needs both overloads declared in the class. Compare-and-swap is written out
// below because it takes one operand more, the value to compare with.
KOVRIN_ATOMIC_BUILDERS(AtomicAdd)
KOVRIN_ATOMIC_BUILDERS(AtomicAnd)
KOVRIN_ATOMIC_BUILDERS(AtomicMaxS32)
KOVRIN_ATOMIC_BUILDERS(AtomicMaxU32)
KOVRIN_ATOMIC_BUILDERS(AtomicMinS32)
KOVRIN_ATOMIC_BUILDERS(AtomicMinU32)
KOVRIN_ATOMIC_BUILDERS(AtomicOr)
KOVRIN_ATOMIC_BUILDERS(AtomicSwap)
KOVRIN_ATOMIC_BUILDERS(AtomicXor)
#undef KOVRIN_ATOMIC_BUILDERS

Operand* EmitterContextInsts::AtomicCompareAndSwap(Ctx& c, StorageKind kind, int binding, Operand* e0,
                                                   Operand* compare, Operand* value) {
    // Sources run binding, address, compare, value. The last two must not change places: the
    // compare operand is tested against memory, and the value is what gets written on a match.
    return EmitKind(c, Instruction::AtomicCompareAndSwap, kind, {Const(binding), e0, compare, value});
}

// The same with a second address operand, so compare and value move one place back, to sources 3
// and 4. The two overloads are told apart by argument count alone.
Operand* EmitterContextInsts::AtomicCompareAndSwap(Ctx& c, StorageKind kind, int binding, Operand* e0, Operand* e1,
                                                   Operand* compare, Operand* value) {
    return EmitKind(c, Instruction::AtomicCompareAndSwap, kind, {Const(binding), e0, e1, compare, value});
}

// The index is a plain number stored in the operation itself, not a source operand, so it has to
// be known at translation time.
Operand* EmitterContextInsts::Ballot(Ctx& c, Operand* a, int index) {
    Operand* result = OperandHelper::MakeLocal();
    c.Append(Operation::New(Instruction::Ballot, index, {result}, {a}));
    return result;
}

// Builders whose only difference is the instruction and the operand count.
#define KOVRIN_UNARY(Name, Inst) \
    Operand* EmitterContextInsts::Name(Ctx& c, Operand* a) { return Emit(c, Instruction::Inst, {a}); }
// Operand order is kept as passed, which matters for the builders that don't commute: ISubtract(a,
// b) emits Subtract with a first, and the shifts take the value before the shift amount.
#define KOVRIN_BINARY(Name, Inst) \
    Operand* EmitterContextInsts::Name(Ctx& c, Operand* a, Operand* b) { return Emit(c, Instruction::Inst, {a, b}); }
// The third operand is called `d` because `c` is already the context.
#define KOVRIN_TERNARY(Name, Inst)                                                \
    Operand* EmitterContextInsts::Name(Ctx& c, Operand* a, Operand* b, Operand* d) { \
        return Emit(c, Instruction::Inst, {a, b, d});                             \
    }
// The caller picks the float type, and With adds it to the instruction. The operands themselves
// aren't converted, so they must already hold values of that type.
#define KOVRIN_FP_UNARY(Name, Inst)                                                   \
    Operand* EmitterContextInsts::Name(Ctx& c, Operand* a, Instruction fpType) {     \
        return Emit(c, With(Instruction::Inst, fpType), {a});                        \
    }
// For the comparisons the float type describes the two operands being compared, which is what sets
// FPCompareLess apart from ICompareLess: both start from CompareLess.
#define KOVRIN_FP_BINARY(Name, Inst)                                                          \
    Operand* EmitterContextInsts::Name(Ctx& c, Operand* a, Operand* b, Instruction fpType) { \
        return Emit(c, With(Instruction::Inst, fpType), {a, b});                             \
    }
// These have no type parameter and are fixed to FP32. A 64-bit operand has to be converted first,
// for example with FP64ConvertToFP32.
#define KOVRIN_FP32_UNARY(Name, Inst)                                \
    Operand* EmitterContextInsts::Name(Ctx& c, Operand* a) {         \
        return Emit(c, With(Instruction::Inst, Instruction::FP32), {a}); \
    }

// The builder name and the enumerator often differ, and the enumerator decides the meaning. Signed
// integer forms use the bare name that the float forms also build on, while unsigned ones have
// their own: IMaximumS32 emits Maximum, IMaximumU32 emits MaximumU32, and FPMaximum emits Maximum
// with a float type. Taking the wrong builder still compiles but reads the same bits differently.
// With 0xFFFFFFFF and 1, the signed maximum is 1 and the unsigned one 0xFFFFFFFF.
KOVRIN_UNARY(BitCount, BitCount)
KOVRIN_TERNARY(BitfieldExtractS32, BitfieldExtractS32)
KOVRIN_TERNARY(BitfieldExtractU32, BitfieldExtractU32)
KOVRIN_UNARY(BitfieldReverse, BitfieldReverse)
KOVRIN_BINARY(BitwiseAnd, BitwiseAnd)
KOVRIN_BINARY(BitwiseExclusiveOr, BitwiseExclusiveOr)
KOVRIN_UNARY(BitwiseNot, BitwiseNot)
KOVRIN_BINARY(BitwiseOr, BitwiseOr)
KOVRIN_TERNARY(ConditionalSelect, ConditionalSelect)
KOVRIN_UNARY(Copy, Copy)
KOVRIN_UNARY(FindLSB, FindLSB)
KOVRIN_UNARY(FindMSBS32, FindMSBS32)
KOVRIN_UNARY(FindMSBU32, FindMSBU32)
KOVRIN_UNARY(FP32ConvertToFP64, ConvertFP32ToFP64)
KOVRIN_UNARY(FP64ConvertToFP32, ConvertFP64ToFP32)
KOVRIN_UNARY(FP32ConvertToS32, ConvertFP32ToS32)
KOVRIN_UNARY(FP32ConvertToU32, ConvertFP32ToU32)
KOVRIN_UNARY(FP64ConvertToS32, ConvertFP64ToS32)
KOVRIN_UNARY(FP64ConvertToU32, ConvertFP64ToU32)
KOVRIN_FP_UNARY(FPAbsolute, Absolute)
KOVRIN_FP_UNARY(FPCeiling, Ceiling)
KOVRIN_FP_UNARY(FPFloor, Floor)
KOVRIN_FP_UNARY(FPNegate, Negate)
KOVRIN_FP_UNARY(FPReciprocalSquareRoot, ReciprocalSquareRoot)
KOVRIN_FP_UNARY(FPRound, Round)
KOVRIN_FP_UNARY(FPTruncate, Truncate)
KOVRIN_FP_BINARY(FPAdd, Add)
KOVRIN_FP_BINARY(FPCompareEqual, CompareEqual)
KOVRIN_FP_BINARY(FPCompareLess, CompareLess)
KOVRIN_FP_BINARY(FPDivide, Divide)
KOVRIN_FP_BINARY(FPMaximum, Maximum)
KOVRIN_FP_BINARY(FPMinimum, Minimum)
KOVRIN_FP_BINARY(FPModulo, Modulo)
KOVRIN_FP_BINARY(FPMultiply, Multiply)
KOVRIN_FP_BINARY(FPSubtract, Subtract)
KOVRIN_FP32_UNARY(FPCosine, Cosine)
KOVRIN_FP32_UNARY(FPExponentB2, ExponentB2)
KOVRIN_FP32_UNARY(FPLogarithmB2, LogarithmB2)
KOVRIN_FP32_UNARY(FPSine, Sine)
KOVRIN_FP32_UNARY(FPSquareRoot, SquareRoot)
KOVRIN_UNARY(IAbsolute, Absolute)
KOVRIN_UNARY(INegate, Negate)
KOVRIN_BINARY(IAdd, Add)
KOVRIN_BINARY(IMultiply, Multiply)
KOVRIN_BINARY(ISubtract, Subtract)
KOVRIN_TERNARY(IClampS32, Clamp)
KOVRIN_TERNARY(IClampU32, ClampU32)
KOVRIN_BINARY(ICompareEqual, CompareEqual)
KOVRIN_BINARY(ICompareGreater, CompareGreater)
KOVRIN_BINARY(ICompareGreaterOrEqual, CompareGreaterOrEqual)
KOVRIN_BINARY(ICompareGreaterOrEqualUnsigned, CompareGreaterOrEqualU32)
KOVRIN_BINARY(ICompareGreaterUnsigned, CompareGreaterU32)
KOVRIN_BINARY(ICompareLess, CompareLess)
KOVRIN_BINARY(ICompareLessOrEqualUnsigned, CompareLessOrEqualU32)
KOVRIN_BINARY(ICompareLessUnsigned, CompareLessU32)
KOVRIN_BINARY(ICompareNotEqual, CompareNotEqual)
KOVRIN_UNARY(IConvertS32ToFP32, ConvertS32ToFP32)
KOVRIN_UNARY(IConvertS32ToFP64, ConvertS32ToFP64)
KOVRIN_UNARY(IConvertU32ToFP32, ConvertU32ToFP32)
KOVRIN_UNARY(IConvertU32ToFP64, ConvertU32ToFP64)
KOVRIN_BINARY(IMaximumS32, Maximum)
KOVRIN_BINARY(IMaximumU32, MaximumU32)
KOVRIN_BINARY(IMinimumS32, Minimum)
KOVRIN_BINARY(IMinimumU32, MinimumU32)
KOVRIN_BINARY(MultiplyHighS32, MultiplyHighS32)
KOVRIN_BINARY(MultiplyHighU32, MultiplyHighU32)
KOVRIN_BINARY(PackHalf2x16, PackHalf2x16)
KOVRIN_BINARY(ShiftLeft, ShiftLeft)
KOVRIN_BINARY(ShiftRightS32, ShiftRightS32)
KOVRIN_BINARY(ShiftRightU32, ShiftRightU32)
KOVRIN_BINARY(Shuffle, Shuffle)
KOVRIN_UNARY(VoteAll, VoteAll)
KOVRIN_UNARY(VoteAllEqual, VoteAllEqual)
KOVRIN_UNARY(VoteAny, VoteAny)
#undef KOVRIN_UNARY
#undef KOVRIN_BINARY
#undef KOVRIN_TERNARY
#undef KOVRIN_FP_UNARY
#undef KOVRIN_FP_BINARY
#undef KOVRIN_FP32_UNARY

Operand* EmitterContextInsts::BitfieldInsert(Ctx& c, Operand* a, Operand* b, Operand* d, Operand* e) {
    // Written out by hand because it is the one plain builder here with four sources; they pass
    // through in the order given.
    return Emit(c, Instruction::BitfieldInsert, {a, b, d, e});
}

// The label goes in the dest position and the condition is the only source. What comes back is the
// label that was passed in, not a new value. When the condition is true, control falls through to
// the next operation appended.
Operand* EmitterContextInsts::BranchIfFalse(Ctx& c, Operand* label, Operand* condition) {
    c.Append(Operation::New(Instruction::BranchIfFalse, label, {condition}));
    return label;
}

Operand* EmitterContextInsts::BranchIfTrue(Ctx& c, Operand* label, Operand* condition) {
    c.Append(Operation::New(Instruction::BranchIfTrue, label, {condition}));
    return label;
}

// Writes to an operand the caller already has, unlike the one-operand Copy, which makes a new
// local for the result.
void EmitterContextInsts::Copy(Ctx& c, Operand* dest, Operand* source) {
    // A constant can't be assigned, so a copy into one is dropped without a trace. Callers can
    // therefore pass whatever dest they have without testing it first.
    if (dest->Type == IntermediateRepresentation::OperandType::Constant) return;
    c.Append(Operation::New(Instruction::Copy, dest, {source}));
}

// Joins the multiply and the add in one operation, with the sources in the order a, b, d: the
// product is a * b, and d is added to it.
Operand* EmitterContextInsts::FPFusedMultiplyAdd(Ctx& c, Operand* a, Operand* b, Operand* d, Instruction fpType) {
    return Emit(c, With(Instruction::FusedMultiplyAdd, fpType), {a, b, d});
}

// Clamps to the range 0 to 1. The bounds must have the same type as the value, which is why the
// 64-bit case takes a path of its own.
Operand* EmitterContextInsts::FPSaturate(Ctx& c, Operand* a, Instruction fpType) {
    // The test is for exactly FP64; any other type gets the 32-bit bounds below.
    if (fpType == Instruction::FP64) {
        // A constant operand holds 32 bits, so each double bound is built by an operation of its
        // own. Both are appended before the clamp that reads them, so this path adds three
        // operations instead of one.
        Operand* zero = PackDouble2x32(c, 0.0);
        Operand* one = PackDouble2x32(c, 1.0);
        return Emit(c, With(Instruction::Clamp, Instruction::FP64), {a, zero, one});
    }
    // The bounds are given as raw float bits: 0 is 0.0f and 0x3F800000 is 1.0f. An integer 1 here
    // would be read as a tiny denormal and clamp nearly everything to zero.
    return Emit(c, With(Instruction::Clamp, fpType), {a, Const(0), Const(0x3F800000)});
}

// The mask becomes a constant third source, and the instruction is emitted without a float type,
// unlike the other FP builders that take two operands.
Operand* EmitterContextInsts::FPSwizzleAdd(Ctx& c, Operand* a, Operand* b, int mask) {
    return Emit(c, Instruction::SwizzleAdd, {a, b, Const(mask)});
}

Operand* EmitterContextInsts::ImageAtomic(Ctx& c, SamplerType type, TextureFormat format, TextureFlags flags,
                                          SetBindingPair setAndBinding, OperandSpan sources) {
    // An image atomic yields one value, so it makes its own local, where ImageLoad writes to the
    // dests its caller passes.
    Operand* result = OperandHelper::MakeLocal();
    c.Append(MakeTexture(Instruction::ImageAtomic, type, format, flags, setAndBinding, 0, {result}, sources));
    return result;
}

void EmitterContextInsts::ImageLoad(Ctx& c, SamplerType type, TextureFormat format, TextureFlags flags,
                                    SetBindingPair setAndBinding, int index, OperandSpan dests, OperandSpan sources) {
    c.Append(MakeTexture(Instruction::ImageLoad, type, format, flags, setAndBinding, index, dests, sources));
}

void EmitterContextInsts::ImageStore(Ctx& c, SamplerType type, TextureFormat format, TextureFlags flags,
                                     SetBindingPair setAndBinding, OperandSpan sources) {
    // The dest list is empty: the texels to write travel among `sources` together with the
    // coordinates, in the order the caller set.
    c.Append(MakeTexture(Instruction::ImageStore, type, format, flags, setAndBinding, 0, {}, sources));
}

Operand* EmitterContextInsts::IsNan(Ctx& c, Operand* a, Instruction fpType) {
    return Emit(c, With(Instruction::IsNan, fpType), {a});
}

// The form without an id: both address operands come from the caller, and no constant is put in
// front. The overloads below all begin with the id as a constant, followed by zero to three index
// operands.
Operand* EmitterContextInsts::Load(Ctx& c, StorageKind kind, Operand* e0, Operand* e1) {
    return EmitKind(c, Instruction::Load, kind, {e0, e1});
}

Operand* EmitterContextInsts::Load(Ctx& c, StorageKind kind, int id) {
    return EmitKind(c, Instruction::Load, kind, {Const(id)});
}

Operand* EmitterContextInsts::Load(Ctx& c, StorageKind kind, int id, Operand* e0) {
    return EmitKind(c, Instruction::Load, kind, {Const(id), e0});
}

Operand* EmitterContextInsts::Load(Ctx& c, StorageKind kind, int id, Operand* e0, Operand* e1) {
    return EmitKind(c, Instruction::Load, kind, {Const(id), e0, e1});
}

Operand* EmitterContextInsts::Load(Ctx& c, StorageKind kind, int id, Operand* e0, Operand* e1, Operand* e2) {
    return EmitKind(c, Instruction::Load, kind, {Const(id), e0, e1, e2});
}

// Lod, TextureSample and the two queries take no format from the caller and pass Unknown; only the
// image builders are given one.
Operand* EmitterContextInsts::Lod(Ctx& c, SamplerType type, TextureFlags flags, SetBindingPair setAndBinding,
                                  int index, OperandSpan sources) {
    Operand* result = OperandHelper::MakeLocal();
    c.Append(MakeTexture(Instruction::Lod, type, TextureFormat::Unknown, flags, setAndBinding, index, {result},
                         sources));
    return result;
}

Operand* EmitterContextInsts::PackDouble2x32(Ctx& c, double value) {
    // Takes the bit pattern of the double, not its numeric value, so that it can be cut into two
    // words. For 1.0 the bits are 0x3FF0000000000000, which gives low word 0 and high word
    // 0x3FF00000.
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    // The low word comes first. The cast to uint32_t drops the upper half, and the cast to int32_t
    // then keeps the bits even when the top one is set: the high word of -2.0, 0xC0000000, is
    // passed as a negative int.
    return Emit(c, Instruction::PackDouble2x32,
                {Const(static_cast<int32_t>(static_cast<uint32_t>(bits))), Const(static_cast<int32_t>(bits >> 32))});
}

Operand* EmitterContextInsts::PackDouble2x32(Ctx& c, Operand* low, Operand* high) {
    return Emit(c, Instruction::PackDouble2x32, {low, high});
}

// Returns a value from a function, as the operation's only source. It has no dest, so the
// instruction is set by hand as in EmitStore. An exit without a value uses AppendBare of the
// context instead.
void EmitterContextInsts::Return(Ctx& c, Operand* value) {
    Operation* operation = Operation::New({value});
    operation->Inst = Instruction::Return;
    c.Append(operation);
}

// Shares its name and instruction with the two-operand Shuffle from the table above. That one has
// no mask and returns a single local; this one adds the mask and returns a pair.
std::pair<Operand*, Operand*> EmitterContextInsts::Shuffle(Ctx& c, Operand* value, Operand* index, Operand* mask) {
    return EmitShuffle(c, Instruction::Shuffle, value, index, mask);
}

std::pair<Operand*, Operand*> EmitterContextInsts::ShuffleDown(Ctx& c, Operand* value, Operand* index,
                                                                 Operand* mask) {
    return EmitShuffle(c, Instruction::ShuffleDown, value, index, mask);
}

std::pair<Operand*, Operand*> EmitterContextInsts::ShuffleUp(Ctx& c, Operand* value, Operand* index, Operand* mask) {
    return EmitShuffle(c, Instruction::ShuffleUp, value, index, mask);
}

std::pair<Operand*, Operand*> EmitterContextInsts::ShuffleXor(Ctx& c, Operand* value, Operand* index, Operand* mask) {
    return EmitShuffle(c, Instruction::ShuffleXor, value, index, mask);
}

// The value is the last argument of each Store overload, so adding an index shifts it: with three
// operands after the id, the third is the value and not e2.
void EmitterContextInsts::Store(Ctx& c, StorageKind kind, int id, Operand* value) {
    EmitStore(c, kind, {Const(id), value});
}

void EmitterContextInsts::Store(Ctx& c, StorageKind kind, int id, Operand* e0, Operand* value) {
    EmitStore(c, kind, {Const(id), e0, value});
}

void EmitterContextInsts::Store(Ctx& c, StorageKind kind, int id, Operand* e0, Operand* e1, Operand* value) {
    EmitStore(c, kind, {Const(id), e0, e1, value});
}

void EmitterContextInsts::Store(Ctx& c, StorageKind kind, int id, Operand* e0, Operand* e1, Operand* e2,
                                Operand* value) {
    EmitStore(c, kind, {Const(id), e0, e1, e2, value});
}

// For callers whose number of indices is known only at run time, where the fixed overloads don't
// fit. It emits the same Store with the same layout: id, array index if there is one, indices,
// value.
void EmitterContextInsts::StoreIndexed(Ctx& c, StorageKind kind, int id, Operand* arrayIndex, OperandSpan indices,
                                       Operand* value) {
    std::vector<Operand*> sources{Const(id)};
    // A null array index is left out altogether rather than passed on, so the later sources move
    // up. With id 3 and indices x, y the sources are 3, x, y, value; with an array index i they
    // are 3, i, x, y, value.
    if (arrayIndex != nullptr) sources.push_back(arrayIndex);
    sources.insert(sources.end(), indices.begin(), indices.end());
    sources.push_back(value);
    EmitStore(c, kind, sources);
}

// The caller makes the dests, so one sample can fill several of them and nothing is returned.
void EmitterContextInsts::TextureSample(Ctx& c, SamplerType type, TextureFlags flags, SetBindingPair setAndBinding,
                                        int index, OperandSpan dests, OperandSpan sources) {
    c.Append(MakeTexture(Instruction::TextureSample, type, TextureFormat::Unknown, flags, setAndBinding, index, dests,
                         sources));
}

Operand* EmitterContextInsts::TextureQuerySamples(Ctx& c, SamplerType type, TextureFlags flags,
                                                  SetBindingPair setAndBinding, OperandSpan sources) {
    Operand* result = OperandHelper::MakeLocal();
    // The index is fixed at 0 here, while TextureQuerySize lets its caller choose it.
    c.Append(MakeTexture(Instruction::TextureQuerySamples, type, TextureFormat::Unknown, flags, setAndBinding, 0,
                         {result}, sources));
    return result;
}

Operand* EmitterContextInsts::TextureQuerySize(Ctx& c, SamplerType type, TextureFlags flags,
                                               SetBindingPair setAndBinding, int index, OperandSpan sources) {
    Operand* result = OperandHelper::MakeLocal();
    c.Append(MakeTexture(Instruction::TextureQuerySize, type, TextureFormat::Unknown, flags, setAndBinding, index,
                         {result}, sources));
    return result;
}

// Gives one 32-bit word of a double for each call, chosen by `index`, which is stored in the
// operation. Getting both words takes two calls and two operations.
Operand* EmitterContextInsts::UnpackDouble2x32(Ctx& c, Operand* a, int index) {
    Operand* result = OperandHelper::MakeLocal();
    c.Append(Operation::New(Instruction::UnpackDouble2x32, index, {result}, {a}));
    return result;
}

Operand* EmitterContextInsts::UnpackHalf2x16(Ctx& c, Operand* a, int index) {
    Operand* result = OperandHelper::MakeLocal();
    c.Append(Operation::New(Instruction::UnpackHalf2x16, index, {result}, {a}));
    return result;
}

}  // namespace Kovrin::Graphics::Shader::Translation
