/*
 * Declares the calls through which translation code writes IR. The struct has no fields, so the
 * context given as first argument holds the state a call changes, and the order of the calls is
 * the order of the operations. Data flows through the returned operands: the result of one builder
 * is passed as a source to a later one. Operations with one result return it, the shuffles that
 * also report validity return a pair, and image loads and texture samples fill a span the caller
 * supplies. Two templates let an enum stand where the loads and stores want an int id.
 */
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Kovrin.Graphics.Shader/SamplerType.h"
#include "Kovrin.Graphics.Shader/SetBindingPair.h"
#include "Kovrin.Graphics.Shader/TextureFormat.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContext.h"

namespace Kovrin::Graphics::Shader::Translation {

// One builder per IR operation. Each appends one operation to the context (three for an FP64
// FPSaturate) and gives back its fresh local result; none looks at its operands, folds or reuses
// anything. `kind` is the operation's storage kind; `id` becomes a constant put first among the
// sources (an IoVariable, a binding or a memory key); `fpType` (FP32 or FP64) is ORed into the
// instruction.
struct EmitterContextInsts {
    using Operand = IntermediateRepresentation::Operand;
    using Instruction = IntermediateRepresentation::Instruction;
    using StorageKind = IntermediateRepresentation::StorageKind;
    using TextureFlags = IntermediateRepresentation::TextureFlags;
    using OperandSpan = IntermediateRepresentation::OperandSpan;
    using Ctx = EmitterContext;

    // Atomics on memory of `kind`: the old memory value.
    static Operand* AtomicAdd(Ctx& c, StorageKind kind, Operand* e0, Operand* e1, Operand* value);
    // The forms without a binding put no constant ahead of e0 in the sources.
    static Operand* AtomicAnd(Ctx& c, StorageKind kind, Operand* e0, Operand* e1, Operand* value);
    static Operand* AtomicMaxS32(Ctx& c, StorageKind kind, Operand* e0, Operand* e1, Operand* value);
    // Signedness changes the outcome: with 1 in memory and 0xFFFFFFFF as value, the S32 maximum
    // keeps 1 (the value reads as -1) and the U32 maximum stores 0xFFFFFFFF.
    static Operand* AtomicMaxU32(Ctx& c, StorageKind kind, Operand* e0, Operand* e1, Operand* value);
    static Operand* AtomicMinS32(Ctx& c, StorageKind kind, Operand* e0, Operand* e1, Operand* value);
    static Operand* AtomicMinU32(Ctx& c, StorageKind kind, Operand* e0, Operand* e1, Operand* value);
    static Operand* AtomicOr(Ctx& c, StorageKind kind, Operand* e0, Operand* e1, Operand* value);
    static Operand* AtomicSwap(Ctx& c, StorageKind kind, Operand* e0, Operand* e1, Operand* value);
    static Operand* AtomicXor(Ctx& c, StorageKind kind, Operand* e0, Operand* e1, Operand* value);
    // The extra int makes six arguments against five, which is how the compiler tells the bound
    // forms from the ones above.
    static Operand* AtomicAdd(Ctx& c, StorageKind kind, int binding, Operand* e0, Operand* e1, Operand* value);
    static Operand* AtomicAnd(Ctx& c, StorageKind kind, int binding, Operand* e0, Operand* e1, Operand* value);
    static Operand* AtomicMaxS32(Ctx& c, StorageKind kind, int binding, Operand* e0, Operand* e1, Operand* value);
    static Operand* AtomicMaxU32(Ctx& c, StorageKind kind, int binding, Operand* e0, Operand* e1, Operand* value);
    static Operand* AtomicMinS32(Ctx& c, StorageKind kind, int binding, Operand* e0, Operand* e1, Operand* value);
    static Operand* AtomicMinU32(Ctx& c, StorageKind kind, int binding, Operand* e0, Operand* e1, Operand* value);
    static Operand* AtomicOr(Ctx& c, StorageKind kind, int binding, Operand* e0, Operand* e1, Operand* value);
    static Operand* AtomicSwap(Ctx& c, StorageKind kind, int binding, Operand* e0, Operand* e1, Operand* value);
    static Operand* AtomicXor(Ctx& c, StorageKind kind, int binding, Operand* e0, Operand* e1, Operand* value);
    // Memory changes only if it equals `compare`. Both operands have the same type, so passing
    // them in the wrong order still compiles.
    static Operand* AtomicCompareAndSwap(Ctx& c, StorageKind kind, int binding, Operand* e0, Operand* compare,
                                         Operand* value);
    // Seven arguments select the form with a second index; with six, the fifth is taken as
    // `compare` and not as e1.
    static Operand* AtomicCompareAndSwap(Ctx& c, StorageKind kind, int binding, Operand* e0, Operand* e1,
                                         Operand* compare, Operand* value);

    // `index`: which 32-bit word of the host's ballot mask.
    static Operand* Ballot(Ctx& c, Operand* a, int index);

    static Operand* BitCount(Ctx& c, Operand* a);
    // The letter c is taken by the context, so operands run a, b, d, e. S32 copies the field's top
    // bit upwards and U32 fills with zeros: a 4-bit field of 0xF gives -1 or 15.
    static Operand* BitfieldExtractS32(Ctx& c, Operand* a, Operand* b, Operand* d);
    static Operand* BitfieldExtractU32(Ctx& c, Operand* a, Operand* b, Operand* d);
    static Operand* BitfieldInsert(Ctx& c, Operand* a, Operand* b, Operand* d, Operand* e);
    static Operand* BitfieldReverse(Ctx& c, Operand* a);
    static Operand* BitwiseAnd(Ctx& c, Operand* a, Operand* b);
    static Operand* BitwiseExclusiveOr(Ctx& c, Operand* a, Operand* b);
    static Operand* BitwiseNot(Ctx& c, Operand* a);
    static Operand* BitwiseOr(Ctx& c, Operand* a, Operand* b);

    // The label goes in the dest slot and is given back.
    static Operand* BranchIfFalse(Ctx& c, Operand* label, Operand* condition);
    // The label comes before the condition. Both are Operand*, so swapping them is not caught at
    // compile time.
    static Operand* BranchIfTrue(Ctx& c, Operand* label, Operand* condition);

    // Picks between values and does not skip work: whatever computes the two choices was appended
    // earlier and runs for either outcome.
    static Operand* ConditionalSelect(Ctx& c, Operand* a, Operand* b, Operand* d);

    // The result is a new local, so it keeps the value `source` has at this point even if `source`
    // is written later.
    static Operand* Copy(Ctx& c, Operand* source);
    // Copy into `dest`; nothing for a Constant dest (a write to RZ or PT).
    static void Copy(Ctx& c, Operand* dest, Operand* source);

    static Operand* FindLSB(Ctx& c, Operand* a);
    static Operand* FindMSBS32(Ctx& c, Operand* a);
    static Operand* FindMSBU32(Ctx& c, Operand* a);

    // The conversions fix both types by name and take no fpType, so a caller that holds the type
    // in a variable must choose between the FP32 and FP64 forms itself.
    static Operand* FP32ConvertToFP64(Ctx& c, Operand* a);
    static Operand* FP64ConvertToFP32(Ctx& c, Operand* a);
    static Operand* FP32ConvertToS32(Ctx& c, Operand* a);
    static Operand* FP32ConvertToU32(Ctx& c, Operand* a);
    static Operand* FP64ConvertToS32(Ctx& c, Operand* a);
    static Operand* FP64ConvertToU32(Ctx& c, Operand* a);

    // fpType must agree with the type `a` was built with. Operands are not inspected, so an FP64
    // value passed with FP32 goes unnoticed here.
    static Operand* FPAbsolute(Ctx& c, Operand* a, Instruction fpType);
    static Operand* FPCeiling(Ctx& c, Operand* a, Instruction fpType);
    static Operand* FPFloor(Ctx& c, Operand* a, Instruction fpType);
    static Operand* FPNegate(Ctx& c, Operand* a, Instruction fpType);
    static Operand* FPReciprocalSquareRoot(Ctx& c, Operand* a, Instruction fpType);
    static Operand* FPRound(Ctx& c, Operand* a, Instruction fpType);
    static Operand* FPTruncate(Ctx& c, Operand* a, Instruction fpType);

    static Operand* FPAdd(Ctx& c, Operand* a, Operand* b, Instruction fpType);
    static Operand* FPCompareEqual(Ctx& c, Operand* a, Operand* b, Instruction fpType);
    // For a > b, swap the operands. Inverting this result to get a >= b differs when an operand is
    // NaN: less is false then, so its inverse is true.
    static Operand* FPCompareLess(Ctx& c, Operand* a, Operand* b, Instruction fpType);
    static Operand* FPDivide(Ctx& c, Operand* a, Operand* b, Instruction fpType);
    static Operand* FPMaximum(Ctx& c, Operand* a, Operand* b, Instruction fpType);
    static Operand* FPMinimum(Ctx& c, Operand* a, Operand* b, Instruction fpType);
    static Operand* FPModulo(Ctx& c, Operand* a, Operand* b, Instruction fpType);
    static Operand* FPMultiply(Ctx& c, Operand* a, Operand* b, Instruction fpType);
    static Operand* FPSubtract(Ctx& c, Operand* a, Operand* b, Instruction fpType);
    // Product and sum are one operation here, while FPMultiply followed by FPAdd appends two and
    // may round twice.
    static Operand* FPFusedMultiplyAdd(Ctx& c, Operand* a, Operand* b, Operand* d, Instruction fpType);

    // Always FP32.
    static Operand* FPCosine(Ctx& c, Operand* a);
    // No type can be passed, so an FP64 value has to go through FP64ConvertToFP32 first.
    static Operand* FPExponentB2(Ctx& c, Operand* a);
    static Operand* FPLogarithmB2(Ctx& c, Operand* a);
    static Operand* FPSine(Ctx& c, Operand* a);
    // FPReciprocalSquareRoot takes a type, this one does not.
    static Operand* FPSquareRoot(Ctx& c, Operand* a);

    // Clamp to 0..1: for exactly FP64 the bounds are two PackDouble2x32 appended first.
    static Operand* FPSaturate(Ctx& c, Operand* a, Instruction fpType);
    // `mask` is a plain int, so it must be known at translation time and cannot be a value
    // computed by the shader.
    static Operand* FPSwizzleAdd(Ctx& c, Operand* a, Operand* b, int mask);

    static Operand* IAbsolute(Ctx& c, Operand* a);
    static Operand* INegate(Ctx& c, Operand* a);
    // One form serves signed and unsigned, because two's complement gives the same low bits:
    // 0xFFFFFFFF + 2 is 1, just as -1 + 2 is.
    static Operand* IAdd(Ctx& c, Operand* a, Operand* b);
    static Operand* IMultiply(Ctx& c, Operand* a, Operand* b);
    static Operand* ISubtract(Ctx& c, Operand* a, Operand* b);
    // The bounds are read with the same signedness as the value: 0xFFFFFFFF clamped to 0..10 gives
    // 0 here and 10 in the U32 form.
    static Operand* IClampS32(Ctx& c, Operand* a, Operand* min, Operand* max);
    static Operand* IClampU32(Ctx& c, Operand* a, Operand* min, Operand* max);

    static Operand* ICompareEqual(Ctx& c, Operand* a, Operand* b);
    // Ordered compares without Unsigned in the name are signed: 0x80000000 is less than 1 here,
    // but greater than 1 for ICompareGreaterUnsigned.
    static Operand* ICompareGreater(Ctx& c, Operand* a, Operand* b);
    static Operand* ICompareGreaterOrEqual(Ctx& c, Operand* a, Operand* b);
    static Operand* ICompareGreaterOrEqualUnsigned(Ctx& c, Operand* a, Operand* b);
    static Operand* ICompareGreaterUnsigned(Ctx& c, Operand* a, Operand* b);
    // There is no signed less-or-equal builder; a <= b is written as ICompareGreaterOrEqual with
    // the operands swapped.
    static Operand* ICompareLess(Ctx& c, Operand* a, Operand* b);
    static Operand* ICompareLessOrEqualUnsigned(Ctx& c, Operand* a, Operand* b);
    static Operand* ICompareLessUnsigned(Ctx& c, Operand* a, Operand* b);
    static Operand* ICompareNotEqual(Ctx& c, Operand* a, Operand* b);

    static Operand* IConvertS32ToFP32(Ctx& c, Operand* a);
    static Operand* IConvertS32ToFP64(Ctx& c, Operand* a);
    // FP32 holds 24 significant bits, so 0xFFFFFFFF becomes 4294967296.0, while FP64 represents
    // each 32-bit integer exactly.
    static Operand* IConvertU32ToFP32(Ctx& c, Operand* a);
    static Operand* IConvertU32ToFP64(Ctx& c, Operand* a);

    static Operand* IMaximumS32(Ctx& c, Operand* a, Operand* b);
    static Operand* IMaximumU32(Ctx& c, Operand* a, Operand* b);
    static Operand* IMinimumS32(Ctx& c, Operand* a, Operand* b);
    static Operand* IMinimumU32(Ctx& c, Operand* a, Operand* b);

    static Operand* ImageAtomic(Ctx& c, SamplerType type, TextureFormat format, TextureFlags flags,
                                SetBindingPair setAndBinding, OperandSpan sources);
    // `index`: the component mask; the results go to `dests`.
    static void ImageLoad(Ctx& c, SamplerType type, TextureFormat format, TextureFlags flags,
                          SetBindingPair setAndBinding, int index, OperandSpan dests, OperandSpan sources);
    // With neither dests nor a value parameter, the data to write has to be part of `sources`.
    static void ImageStore(Ctx& c, SamplerType type, TextureFormat format, TextureFlags flags,
                           SetBindingPair setAndBinding, OperandSpan sources);

    // fpType describes how `a` is read; the result is a truth value and not a number of that type.
    static Operand* IsNan(Ctx& c, Operand* a, Instruction fpType);

    // A global load: the two halves of the address as they are.
    static Operand* Load(Ctx& c, StorageKind kind, Operand* e0, Operand* e1);
    static Operand* Load(Ctx& c, StorageKind kind, int id);
    // Has as many arguments as the global load, and the third one decides. A literal 0 picks this
    // overload, since int matches exactly while a null pointer needs a conversion.
    static Operand* Load(Ctx& c, StorageKind kind, int id, Operand* e0);
    static Operand* Load(Ctx& c, StorageKind kind, int id, Operand* e0, Operand* e1);
    static Operand* Load(Ctx& c, StorageKind kind, int id, Operand* e0, Operand* e1, Operand* e2);
    // A scoped enum does not convert to int by itself, so this form casts it and forwards to the
    // int overloads. The constraint keeps the inner call, whose id is an int, from selecting this
    // template again. More than three indices do not compile.
    template <typename Id>
        requires std::is_enum_v<Id>
    static Operand* Load(Ctx& c, StorageKind kind, Id id, auto... indices) {
        return Load(c, kind, static_cast<int>(id), indices...);
    }

    // `index`: the component wanted.
    static Operand* Lod(Ctx& c, SamplerType type, TextureFlags flags, SetBindingPair setAndBinding, int index,
                        OperandSpan sources);

    // The upper 32 bits of the 64-bit product, where signedness matters, unlike in IMultiply: for
    // 0xFFFFFFFF times 2 the S32 form gives 0xFFFFFFFF and the U32 form gives 1.
    static Operand* MultiplyHighS32(Ctx& c, Operand* a, Operand* b);
    static Operand* MultiplyHighU32(Ctx& c, Operand* a, Operand* b);

    // The low and high words of `value`'s bits as two constants.
    static Operand* PackDouble2x32(Ctx& c, double value);
    // The low word comes first: 1.0 is low 0 and high 0x3FF00000.
    static Operand* PackDouble2x32(Ctx& c, Operand* low, Operand* high);
    // Both values are narrowed to 16-bit floats, so unpacking need not give the exact inputs back.
    static Operand* PackHalf2x16(Ctx& c, Operand* a, Operand* b);

    static void Return(Ctx& c, Operand* value);

    // Shift counts are not limited here. A caller whose count can reach 32 or more must handle
    // that case with operations of its own.
    static Operand* ShiftLeft(Ctx& c, Operand* value, Operand* shift);
    // S32 repeats the sign bit and U32 shifts in zeros: 0x80000000 shifted by 4 gives 0xF8000000
    // or 0x08000000.
    static Operand* ShiftRightS32(Ctx& c, Operand* value, Operand* shift);
    static Operand* ShiftRightU32(Ctx& c, Operand* value, Operand* shift);

    // This form has no validity result, so it returns a plain operand; adding a mask selects the
    // pair form.
    static Operand* Shuffle(Ctx& c, Operand* value, Operand* index);
    // (result, valid): one operation with two dests.
    static std::pair<Operand*, Operand*> Shuffle(Ctx& c, Operand* value, Operand* index, Operand* mask);
    static std::pair<Operand*, Operand*> ShuffleDown(Ctx& c, Operand* value, Operand* index, Operand* mask);
    static std::pair<Operand*, Operand*> ShuffleUp(Ctx& c, Operand* value, Operand* index, Operand* mask);
    static std::pair<Operand*, Operand*> ShuffleXor(Ctx& c, Operand* value, Operand* index, Operand* mask);

    // In each Store the value is the last argument, after the indices. An index and the value have
    // the same type, so mixing them up compiles.
    static void Store(Ctx& c, StorageKind kind, int id, Operand* value);
    static void Store(Ctx& c, StorageKind kind, int id, Operand* e0, Operand* value);
    static void Store(Ctx& c, StorageKind kind, int id, Operand* e0, Operand* e1, Operand* value);
    static void Store(Ctx& c, StorageKind kind, int id, Operand* e0, Operand* e1, Operand* e2, Operand* value);
    // With an optional array index: a null one is left out of the sources.
    static void StoreIndexed(Ctx& c, StorageKind kind, int id, Operand* arrayIndex, OperandSpan indices,
                             Operand* value);
    // Casts the enum id like the Load template. The pack holds the indices and then the value, so
    // it takes one to four operands.
    template <typename Id>
        requires std::is_enum_v<Id>
    static void Store(Ctx& c, StorageKind kind, Id id, auto... operands) {
        Store(c, kind, static_cast<int>(id), operands...);
    }

    // `index`: the component mask; the results go to `dests`.
    static void TextureSample(Ctx& c, SamplerType type, TextureFlags flags, SetBindingPair setAndBinding, int index,
                              OperandSpan dests, OperandSpan sources);
    static Operand* TextureQuerySamples(Ctx& c, SamplerType type, TextureFlags flags, SetBindingPair setAndBinding,
                                        OperandSpan sources);
    // `index`: the size component wanted.
    static Operand* TextureQuerySize(Ctx& c, SamplerType type, TextureFlags flags, SetBindingPair setAndBinding,
                                     int index, OperandSpan sources);

    // `index`: 0 the low word or half, 1 the high one.
    static Operand* UnpackDouble2x32(Ctx& c, Operand* a, int index);
    // For 0x3C000000, index 0 gives 0.0 and index 1 gives 1.0, as 0x3C00 is 1.0 in half precision.
    static Operand* UnpackHalf2x16(Ctx& c, Operand* a, int index);

    static Operand* VoteAll(Ctx& c, Operand* a);
    // Asks whether the votes agree, not whether they are true: if each vote is false, this is true
    // while VoteAll and VoteAny are false.
    static Operand* VoteAllEqual(Ctx& c, Operand* a);
    static Operand* VoteAny(Ctx& c, Operand* a);
};

}  // namespace Kovrin::Graphics::Shader::Translation
