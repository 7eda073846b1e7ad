/*
 * Encodes an IR operation and its floating-point width in one 32-bit value and turns operation
 * codes back into text. The operation sits in the low 16 bits and the type bits above them, so
 * code that compares, ranges over or names an operation first masks with Mask. GetName indexes a
 * table by the bare operation number, which ties the order of that table to the numbering of the
 * enum. The predicates in InstructionExtensions rely on the numbering too, because they test some
 * groups as ranges.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Kovrin.Common/EnumFlags.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

// An IR operation code. Floating-point forms carry exactly one of the type bits FP32 or FP64
// over the operation; integer forms none. Value 0 names no operation.
enum class Instruction : int32_t {
    Absolute = 1,
    Add = 2,
    // AtomicAdd (3) to AtomicXor (12) must stay contiguous, with nothing else between them:
    // InstructionExtensions::IsAtomic tests only the two ends. ImageAtomic lies outside this run
    // and is not matched there.
    AtomicAdd = 3,
    AtomicAnd = 4,
    AtomicCompareAndSwap = 5,
    AtomicMinS32 = 6,
    AtomicMinU32 = 7,
    AtomicMaxS32 = 8,
    AtomicMaxU32 = 9,
    AtomicOr = 10,
    AtomicSwap = 11,
    AtomicXor = 12,
    Ballot = 13,
    Barrier = 14,
    BitCount = 15,
    BitfieldExtractS32 = 16,
    BitfieldExtractU32 = 17,
    BitfieldInsert = 18,
    BitfieldReverse = 19,
    BitwiseAnd = 20,
    BitwiseExclusiveOr = 21,
    BitwiseNot = 22,
    BitwiseOr = 23,
    Branch = 24,
    BranchIfFalse = 25,
    BranchIfTrue = 26,
    Call = 27,
    Ceiling = 28,
    Clamp = 29,
    ClampU32 = 30,
    Comment = 31,
    // CompareEqual (32) to CompareNotEqual (41) form the range that
    // InstructionExtensions::IsComparison tests by its ends, signed and U32 forms alike. A
    // comparison numbered outside it would not be recognised.
    CompareEqual = 32,
    CompareGreater = 33,
    CompareGreaterOrEqual = 34,
    CompareGreaterOrEqualU32 = 35,
    CompareGreaterU32 = 36,
    CompareLess = 37,
    CompareLessOrEqual = 38,
    CompareLessOrEqualU32 = 39,
    CompareLessU32 = 40,
    CompareNotEqual = 41,
    ConditionalSelect = 42,
    ConvertFP32ToFP64 = 43,
    ConvertFP64ToFP32 = 44,
    ConvertFP32ToS32 = 45,
    ConvertFP32ToU32 = 46,
    ConvertFP64ToS32 = 47,
    ConvertFP64ToU32 = 48,
    ConvertS32ToFP32 = 49,
    ConvertS32ToFP64 = 50,
    ConvertU32ToFP32 = 51,
    ConvertU32ToFP64 = 52,
    Copy = 53,
    Cosine = 54,
    Ddx = 55,
    Ddy = 56,
    Discard = 57,
    Divide = 58,
    EmitVertex = 59,
    EndPrimitive = 60,
    ExponentB2 = 61,
    FSIBegin = 62,
    FSIEnd = 63,
    FindLSB = 64,
    FindMSBS32 = 65,
    FindMSBU32 = 66,
    Floor = 67,
    FusedMultiplyAdd = 68,
    GroupMemoryBarrier = 69,
    ImageLoad = 70,
    ImageStore = 71,
    ImageAtomic = 72,
    IsNan = 73,
    Load = 74,
    Lod = 75,
    LogarithmB2 = 76,
    LogicalAnd = 77,
    LogicalExclusiveOr = 78,
    LogicalNot = 79,
    LogicalOr = 80,
    LoopBreak = 81,
    LoopContinue = 82,
    MarkLabel = 83,
    Maximum = 84,
    MaximumU32 = 85,
    MemoryBarrier = 86,
    Minimum = 87,
    MinimumU32 = 88,
    Modulo = 89,
    Multiply = 90,
    MultiplyHighS32 = 91,
    MultiplyHighU32 = 92,
    Negate = 93,
    PackDouble2x32 = 94,
    PackHalf2x16 = 95,
    ReciprocalSquareRoot = 96,
    Return = 97,
    Round = 98,
    ShiftLeft = 99,
    ShiftRightS32 = 100,
    ShiftRightU32 = 101,
    Shuffle = 102,
    ShuffleDown = 103,
    ShuffleUp = 104,
    ShuffleXor = 105,
    Sine = 106,
    SquareRoot = 107,
    Store = 108,
    Subtract = 109,
    SwizzleAdd = 110,
    TextureSample = 111,
    TextureQuerySamples = 112,
    TextureQuerySize = 113,
    Truncate = 114,
    UnpackDouble2x32 = 115,
    UnpackHalf2x16 = 116,
    VectorExtract = 117,
    VoteAll = 118,
    VoteAllEqual = 119,
    VoteAny = 120,
    // One past the last operation, and equal to the length of kInstructionNames (entries 0 to
    // 120). A new operation placed before it needs this value raised and a name added at the same
    // position in the table.
    Count = 121,

    // Type bits ORed into a floating-point operation; Mask selects the operation.
    FP32 = 0x10000,
    // Lies above the operation bits, so adding it never changes the operation: Add | FP64 is
    // 0x20002, and masking gives 2 again.
    FP64 = 0x20000,
    // Covers the 16 operation bits and leaves out both type bits. An operation code must stay at
    // or below 0xFFFF to survive the masking.
    Mask = 0xFFFF,
};

namespace Detail {
// Indexed directly by operation number, so an entry's position is its meaning: "Add" is at index 2
// because Add = 2. The empty string at index 0 keeps the later entries aligned and marks the value
// that names no operation.
inline constexpr std::string_view kInstructionNames[] = {
        "", "Absolute", "Add", "AtomicAdd", "AtomicAnd", "AtomicCompareAndSwap",
        "AtomicMinS32", "AtomicMinU32", "AtomicMaxS32", "AtomicMaxU32", "AtomicOr", "AtomicSwap",
        "AtomicXor", "Ballot", "Barrier", "BitCount", "BitfieldExtractS32", "BitfieldExtractU32",
        "BitfieldInsert", "BitfieldReverse", "BitwiseAnd", "BitwiseExclusiveOr", "BitwiseNot", "BitwiseOr",
        "Branch", "BranchIfFalse", "BranchIfTrue", "Call", "Ceiling", "Clamp",
        "ClampU32", "Comment", "CompareEqual", "CompareGreater", "CompareGreaterOrEqual", "CompareGreaterOrEqualU32",
        "CompareGreaterU32", "CompareLess", "CompareLessOrEqual", "CompareLessOrEqualU32", "CompareLessU32", "CompareNotEqual",
        "ConditionalSelect", "ConvertFP32ToFP64", "ConvertFP64ToFP32", "ConvertFP32ToS32", "ConvertFP32ToU32", "ConvertFP64ToS32",
        "ConvertFP64ToU32", "ConvertS32ToFP32", "ConvertS32ToFP64", "ConvertU32ToFP32", "ConvertU32ToFP64", "Copy",
        "Cosine", "Ddx", "Ddy", "Discard", "Divide", "EmitVertex",
        "EndPrimitive", "ExponentB2", "FSIBegin", "FSIEnd", "FindLSB", "FindMSBS32",
        "FindMSBU32", "Floor", "FusedMultiplyAdd", "GroupMemoryBarrier", "ImageLoad", "ImageStore",
        "ImageAtomic", "IsNan", "Load", "Lod", "LogarithmB2", "LogicalAnd",
        "LogicalExclusiveOr", "LogicalNot", "LogicalOr", "LoopBreak", "LoopContinue", "MarkLabel",
        "Maximum", "MaximumU32", "MemoryBarrier", "Minimum", "MinimumU32", "Modulo",
        "Multiply", "MultiplyHighS32", "MultiplyHighU32", "Negate", "PackDouble2x32", "PackHalf2x16",
        "ReciprocalSquareRoot", "Return", "Round", "ShiftLeft", "ShiftRightS32", "ShiftRightU32",
        "Shuffle", "ShuffleDown", "ShuffleUp", "ShuffleXor", "Sine", "SquareRoot",
        "Store", "Subtract", "SwizzleAdd", "TextureSample", "TextureQuerySamples", "TextureQuerySize",
        "Truncate", "UnpackDouble2x32", "UnpackHalf2x16", "VectorExtract", "VoteAll", "VoteAllEqual",
        "VoteAny"};
}  // namespace Detail

// The member name of `value`, or its decimal number when no member has that value.
inline std::string GetName(Instruction value) {
    // Signed, so a negative value is caught by the lower bound below and ends up printed as a
    // negative decimal.
    auto v = static_cast<int32_t>(value);
    // The bounds are checked before the table is read. Value 0 is in range but has an empty name,
    // so it goes on to the switch and comes out as "0".
    if (v >= 0 && v < static_cast<int32_t>(std::size(Detail::kInstructionNames)) &&
        !Detail::kInstructionNames[v].empty()) {
        return std::string(Detail::kInstructionNames[v]);
    }
    // Members without a table entry. A combined value matches no case: Add | FP32 is 0x10002 and
    // gives "65538", which is why IrDump::InstructionText masks first and appends the type itself.
    switch (value) {
        case Instruction::Count: return "Count";
        case Instruction::FP32: return "FP32";
        case Instruction::FP64: return "FP64";
        case Instruction::Mask: return "Mask";
        default: return std::to_string(v);
    }
}

// A scoped enum has no bitwise operators of its own; expressions such as inst & Instruction::Mask
// depend on this line.
KOVRIN_ENUM_FLAGS(Instruction)

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
