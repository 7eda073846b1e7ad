/*
 * Answers what type each destination and source of an IR instruction has, from a constant table
 * with one row per instruction value. GetRow strips the type bits and fetches the row;
 * GetDestVarType and GetSrcVarType pick a type from it and pass it to GetFinalVarType, which turns
 * the "decided by the type bit" marker into FP32, FP64 or S32. A few instructions whose source
 * list depends on the call site have no source types in their row, so GetSrcVarType answers for
 * them before it reads the table. Nothing here changes at run time.
 */
#include "Kovrin.Graphics.Shader/StructuredIr/InstructionInfo.h"

#include <stdexcept>
#include <string>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionExtensions;
using Translation::AggregateType;

namespace {

using T = AggregateType;
// Invalid is also the default DestType of a row, so an instruction built with None() still
// resolves a destination type: GetDestVarType gives S32 for it when no type bit is set, and does
// not fail.
constexpr T X = T::Invalid;  // decided by the operation's type bit
constexpr T B = T::Bool;
constexpr T F32 = T::FP32;
constexpr T F64 = T::FP64;
constexpr T S = T::S32;
constexpr T U = T::U32;
// Marks an instruction without a result. GetFinalVarType raises on it, so ask for the destination
// type of such an instruction only after checking that the operation has a destination.
constexpr T V = T::Void;
constexpr T V4 = T::Vector4;  // a vector of four elements of the decided type

using Row = InstructionInfo::InstInfo;

// Differs from R(dest) in SrcCount: -1 here, 0 there. Sources() is empty for both, but HasRow() is
// false only for this one.
constexpr Row None() { return Row{}; }
constexpr Row R(T dest) { return Row{dest, 0, {}}; }
// In these overloads the count must match the number of types listed, since Sources() exposes just
// the first SrcCount slots and IsUnary compares the count. Slots past it are zero-initialised and
// are not read through Sources().
constexpr Row R(T dest, T a) { return Row{dest, 1, {a}}; }
constexpr Row R(T dest, T a, T b) { return Row{dest, 2, {a, b}}; }
constexpr Row R(T dest, T a, T b, T c) { return Row{dest, 3, {a, b, c}}; }
constexpr Row R(T dest, T a, T b, T c, T d) { return Row{dest, 4, {a, b, c, d}}; }

// By instruction value; "None()" rows have no entry at all.
constexpr std::array<Row, static_cast<size_t>(Instruction::Count)> kRows = {
    None(),                   // 0
    R(X, X),                  // Absolute
    R(X, X, X),               // Add
    R(U, S, S, U),            // AtomicAdd
    R(U, S, S, U),            // AtomicAnd
    R(U, S, S, U, U),         // AtomicCompareAndSwap
    R(S, S, S, S),            // AtomicMinS32
    R(U, S, S, U),            // AtomicMinU32
    R(S, S, S, S),            // AtomicMaxS32
    R(U, S, S, U),            // AtomicMaxU32
    R(U, S, S, U),            // AtomicOr
    R(U, S, S, U),            // AtomicSwap
    R(U, S, S, U),            // AtomicXor
    R(U, B),                  // Ballot
    None(),                   // Barrier
    R(S, S),                  // BitCount
    R(S, S, S, S),            // BitfieldExtractS32
    R(U, U, S, S),            // BitfieldExtractU32
    R(S, S, S, S, S),         // BitfieldInsert
    R(S, S),                  // BitfieldReverse
    R(S, S, S),               // BitwiseAnd
    R(S, S, S),               // BitwiseExclusiveOr
    R(S, S),                  // BitwiseNot
    R(S, S, S),               // BitwiseOr
    None(),                   // Branch
    R(V, B),                  // BranchIfFalse
    R(V, B),                  // BranchIfTrue
    R(X),                     // Call
    R(X, X, X),               // Ceiling (two source types: not unary)
    R(X, X, X, X),            // Clamp
    R(U, U, U, U),            // ClampU32
    None(),                   // Comment
    R(B, X, X),               // CompareEqual
    R(B, X, X),               // CompareGreater
    R(B, X, X),               // CompareGreaterOrEqual
    R(B, U, U),               // CompareGreaterOrEqualU32
    R(B, U, U),               // CompareGreaterU32
    R(B, X, X),               // CompareLess
    R(B, X, X),               // CompareLessOrEqual
    R(B, U, U),               // CompareLessOrEqualU32
    R(B, U, U),               // CompareLessU32
    R(B, X, X),               // CompareNotEqual
    R(X, B, X, X),            // ConditionalSelect
    R(F64, F32),              // ConvertFP32ToFP64
    R(F32, F64),              // ConvertFP64ToFP32
    R(S, F32),                // ConvertFP32ToS32
    R(U, F32),                // ConvertFP32ToU32
    R(S, F64),                // ConvertFP64ToS32
    R(U, F64),                // ConvertFP64ToU32
    R(F32, S),                // ConvertS32ToFP32
    R(F64, S),                // ConvertS32ToFP64
    R(F32, U),                // ConvertU32ToFP32
    R(F64, U),                // ConvertU32ToFP64
    None(),                   // Copy
    R(X, X),                  // Cosine
    R(F32, F32),              // Ddx
    R(F32, F32),              // Ddy
    None(),                   // Discard
    R(X, X, X),               // Divide
    None(),                   // EmitVertex
    None(),                   // EndPrimitive
    R(X, X),                  // ExponentB2
    None(),                   // FSIBegin
    None(),                   // FSIEnd
    R(S, S),                  // FindLSB
    R(S, S),                  // FindMSBS32
    R(S, U),                  // FindMSBU32
    R(X, X),                  // Floor
    R(X, X, X, X),            // FusedMultiplyAdd
    None(),                   // GroupMemoryBarrier
    R(F32),                   // ImageLoad
    R(V),                     // ImageStore
    R(S),                     // ImageAtomic
    R(B, X),                  // IsNan
    R(F32),                   // Load
    R(F32),                   // Lod
    R(X, X),                  // LogarithmB2
    R(B, B, B),               // LogicalAnd
    R(B, B, B),               // LogicalExclusiveOr
    R(B, B),                  // LogicalNot
    R(B, B, B),               // LogicalOr
    None(),                   // LoopBreak
    None(),                   // LoopContinue
    None(),                   // MarkLabel
    R(X, X, X),               // Maximum
    R(U, U, U),               // MaximumU32
    None(),                   // MemoryBarrier
    R(X, X, X),               // Minimum
    R(U, U, U),               // MinimumU32
    R(X, X, X),               // Modulo
    R(X, X, X),               // Multiply
    R(S, S, S),               // MultiplyHighS32
    R(U, U, U),               // MultiplyHighU32
    R(X, X),                  // Negate
    R(F64, U, U),             // PackDouble2x32
    R(U, F32, F32),           // PackHalf2x16
    R(X, X),                  // ReciprocalSquareRoot
    R(V, U),                  // Return
    R(X, X),                  // Round
    R(S, S, S),               // ShiftLeft
    R(S, S, S),               // ShiftRightS32
    R(U, U, S),               // ShiftRightU32
    R(F32, F32, U),           // Shuffle
    R(F32, F32, U),           // ShuffleDown
    R(F32, F32, U),           // ShuffleUp
    R(F32, F32, U),           // ShuffleXor
    R(X, X),                  // Sine
    R(X, X),                  // SquareRoot
    R(V),                     // Store
    R(X, X, X),               // Subtract
    R(F32, F32, F32, S),      // SwizzleAdd
    R(F32),                   // TextureSample
    R(S, S),                  // TextureQuerySamples
    R(S, S, S),               // TextureQuerySize
    R(X, X),                  // Truncate
    R(U, F64),                // UnpackDouble2x32
    R(F32, U),                // UnpackHalf2x16
    R(X, V4, S),              // VectorExtract
    R(B, B),                  // VoteAll
    R(B, B),                  // VoteAllEqual
    R(B, B),                  // VoteAny
};

}  // namespace

// The mask removes the FP32 and FP64 bits, so Add and Add with the FP32 bit share a row. The table
// is indexed by the numeric value of the enum, so its rows must stay in enum order; at() raises
// std::out_of_range for a value past the last row.
const InstructionInfo::InstInfo& InstructionInfo::GetRow(Instruction inst) {
    return kRows.at(static_cast<size_t>(inst & Instruction::Mask));
}

// The unmasked instruction goes on to GetFinalVarType because the row has lost the type bits:
// Absolute with the FP64 bit finds X in the row and comes out as FP64, while CompareLess gives
// Bool whatever its bits.
AggregateType InstructionInfo::GetDestVarType(Instruction inst) {
    return GetFinalVarType(GetRow(inst).DestType, inst);
}

AggregateType InstructionInfo::GetSrcVarType(Instruction inst, int index) {
    // These must be settled before the row is read: their rows list no sources, so the lookup
    // below would raise for every index. The answer is the same at each index, which lets
    // GetSources in StructuredProgram.cpp type the extra destinations of a Call by an index past
    // its inputs.
    switch (inst) {
        case Instruction::Call:
        case Instruction::Load:
        case Instruction::Store: return AggregateType::S32;
        case Instruction::ImageLoad:
        case Instruction::ImageStore:
        case Instruction::ImageAtomic:
        case Instruction::Lod:
        case Instruction::TextureSample: return AggregateType::FP32;
        default: break;
    }
    // Overrides the rows of the atomics: AtomicAdd lists U32 for its third source, yet index 2
    // gives S32 here. The index is not checked on this path.
    if (InstructionExtensions::IsAtomic(inst)) {
        return AggregateType::S32;
    }
    std::span<const AggregateType> sources = GetRow(inst).Sources();
    // The sign is tested first because a negative index converted to size_t would become a huge
    // number. For an instruction built with None() the span is empty, so even index 0 raises.
    if (index < 0 || static_cast<size_t>(index) >= sources.size()) {
        throw std::out_of_range("Index " + std::to_string(index) + " was outside the bounds of the array.");
    }
    // For ConditionalSelect with the FP32 bit, index 0 gives Bool, as its row fixes it, and index
    // 1 gives FP32, as its row leaves it to the bit.
    return GetFinalVarType(sources[index], inst);
}

AggregateType InstructionInfo::GetFinalVarType(AggregateType type, Instruction inst) {
    if (type == AggregateType::Invalid) {
        // FP32 is tested first, so it wins if both bits are set. An instruction with neither bit
        // counts as an integer operation and gives S32.
        if ((inst & Instruction::FP32) != static_cast<Instruction>(0)) {
            return AggregateType::FP32;
        }
        if ((inst & Instruction::FP64) != static_cast<Instruction>(0)) {
            return AggregateType::FP64;
        }
        return AggregateType::S32;
    }
    // Reached through GetDestVarType for instructions such as Store, Return or BranchIfTrue. Any
    // other type, the bare Vector4 of VectorExtract included, is returned unchanged below, without
    // an element type added.
    if (type == AggregateType::Void) {
        throw ArgumentException("Invalid operand for instruction \"" + IntermediateRepresentation::GetName(inst) +
                                "\".");
    }
    return type;
}

// Copy needs its own answer because it has no row and its SrcCount of -1 would make it not unary.
// The rest follows the table: Negate and BranchIfTrue have one source and are unary, Load lists
// none and Ceiling lists two, so they are not.
bool InstructionInfo::IsUnary(Instruction inst) {
    if (inst == Instruction::Copy) {
        return true;
    }
    if (inst == Instruction::TextureSample) {
        return false;
    }
    return GetRow(inst).SrcCount == 1;
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
