// The instruction and operand type tables: every row, and the rules around them.

#include <gtest/gtest.h>

#include <string>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/InstructionInfo.h"
#include "Kovrin.Graphics.Shader/StructuredIr/OperandInfo.h"

namespace Kovrin::Graphics::Shader::StructuredIr {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandType;
using Translation::AggregateType;

// Turns a type into text so that the row test can compare with the strings in kRows and a failure
// shows names rather than numbers. A value outside the listed cases comes out as a question mark
// and its number, which matches no row, so an unexpected type fails the comparison instead of
// passing unseen.
std::string TypeText(AggregateType type) {
    switch (type) {
        case AggregateType::Invalid: return "Invalid";
        case AggregateType::Void: return "Void";
        case AggregateType::Bool: return "Bool";
        case AggregateType::FP32: return "FP32";
        case AggregateType::FP64: return "FP64";
        case AggregateType::S32: return "S32";
        case AggregateType::U32: return "U32";
        case AggregateType::Vector4: return "Vector4";
        default: return "?" + std::to_string(static_cast<uint32_t>(type));
    }
}

// Holds one expected row as text. In the table, Dest and Sources are either both null or both set.
// The text "Invalid" is a real entry and not a gap: it marks a type that depends on the float bits
// of the instruction, as FloatBitsDecideInvalidEntries shows with Add. Each row carries its own
// Value, so the test looks rows up by that number and not by position.
struct Row {
    int Value;
    const char* Name;
    const char* Dest;     // null: the instruction has no row
    const char* Sources;  // null: no source list; "": an empty one
};

// Value, name, destination type and source types of every instruction.
constexpr Row kRows[] = {
        {0, "", nullptr, nullptr},
        {1, "Absolute", "Invalid", "Invalid"},
        {2, "Add", "Invalid", "Invalid, Invalid"},
        {3, "AtomicAdd", "U32", "S32, S32, U32"},
        {4, "AtomicAnd", "U32", "S32, S32, U32"},
        {5, "AtomicCompareAndSwap", "U32", "S32, S32, U32, U32"},
        {6, "AtomicMinS32", "S32", "S32, S32, S32"},
        {7, "AtomicMinU32", "U32", "S32, S32, U32"},
        {8, "AtomicMaxS32", "S32", "S32, S32, S32"},
        {9, "AtomicMaxU32", "U32", "S32, S32, U32"},
        {10, "AtomicOr", "U32", "S32, S32, U32"},
        {11, "AtomicSwap", "U32", "S32, S32, U32"},
        {12, "AtomicXor", "U32", "S32, S32, U32"},
        {13, "Ballot", "U32", "Bool"},
        {14, "Barrier", nullptr, nullptr},
        {15, "BitCount", "S32", "S32"},
        {16, "BitfieldExtractS32", "S32", "S32, S32, S32"},
        {17, "BitfieldExtractU32", "U32", "U32, S32, S32"},
        {18, "BitfieldInsert", "S32", "S32, S32, S32, S32"},
        {19, "BitfieldReverse", "S32", "S32"},
        {20, "BitwiseAnd", "S32", "S32, S32"},
        {21, "BitwiseExclusiveOr", "S32", "S32, S32"},
        {22, "BitwiseNot", "S32", "S32"},
        {23, "BitwiseOr", "S32", "S32, S32"},
        {24, "Branch", nullptr, nullptr},
        {25, "BranchIfFalse", "Void", "Bool"},
        {26, "BranchIfTrue", "Void", "Bool"},
        {27, "Call", "Invalid", ""},
        {28, "Ceiling", "Invalid", "Invalid, Invalid"},
        {29, "Clamp", "Invalid", "Invalid, Invalid, Invalid"},
        {30, "ClampU32", "U32", "U32, U32, U32"},
        {31, "Comment", nullptr, nullptr},
        {32, "CompareEqual", "Bool", "Invalid, Invalid"},
        {33, "CompareGreater", "Bool", "Invalid, Invalid"},
        {34, "CompareGreaterOrEqual", "Bool", "Invalid, Invalid"},
        {35, "CompareGreaterOrEqualU32", "Bool", "U32, U32"},
        {36, "CompareGreaterU32", "Bool", "U32, U32"},
        {37, "CompareLess", "Bool", "Invalid, Invalid"},
        {38, "CompareLessOrEqual", "Bool", "Invalid, Invalid"},
        {39, "CompareLessOrEqualU32", "Bool", "U32, U32"},
        {40, "CompareLessU32", "Bool", "U32, U32"},
        {41, "CompareNotEqual", "Bool", "Invalid, Invalid"},
        {42, "ConditionalSelect", "Invalid", "Bool, Invalid, Invalid"},
        {43, "ConvertFP32ToFP64", "FP64", "FP32"},
        {44, "ConvertFP64ToFP32", "FP32", "FP64"},
        {45, "ConvertFP32ToS32", "S32", "FP32"},
        {46, "ConvertFP32ToU32", "U32", "FP32"},
        {47, "ConvertFP64ToS32", "S32", "FP64"},
        {48, "ConvertFP64ToU32", "U32", "FP64"},
        {49, "ConvertS32ToFP32", "FP32", "S32"},
        {50, "ConvertS32ToFP64", "FP64", "S32"},
        {51, "ConvertU32ToFP32", "FP32", "U32"},
        {52, "ConvertU32ToFP64", "FP64", "U32"},
        {53, "Copy", nullptr, nullptr},
        {54, "Cosine", "Invalid", "Invalid"},
        {55, "Ddx", "FP32", "FP32"},
        {56, "Ddy", "FP32", "FP32"},
        {57, "Discard", nullptr, nullptr},
        {58, "Divide", "Invalid", "Invalid, Invalid"},
        {59, "EmitVertex", nullptr, nullptr},
        {60, "EndPrimitive", nullptr, nullptr},
        {61, "ExponentB2", "Invalid", "Invalid"},
        {62, "FSIBegin", nullptr, nullptr},
        {63, "FSIEnd", nullptr, nullptr},
        {64, "FindLSB", "S32", "S32"},
        {65, "FindMSBS32", "S32", "S32"},
        {66, "FindMSBU32", "S32", "U32"},
        {67, "Floor", "Invalid", "Invalid"},
        {68, "FusedMultiplyAdd", "Invalid", "Invalid, Invalid, Invalid"},
        {69, "GroupMemoryBarrier", nullptr, nullptr},
        {70, "ImageLoad", "FP32", ""},
        {71, "ImageStore", "Void", ""},
        {72, "ImageAtomic", "S32", ""},
        {73, "IsNan", "Bool", "Invalid"},
        {74, "Load", "FP32", ""},
        {75, "Lod", "FP32", ""},
        {76, "LogarithmB2", "Invalid", "Invalid"},
        {77, "LogicalAnd", "Bool", "Bool, Bool"},
        {78, "LogicalExclusiveOr", "Bool", "Bool, Bool"},
        {79, "LogicalNot", "Bool", "Bool"},
        {80, "LogicalOr", "Bool", "Bool, Bool"},
        {81, "LoopBreak", nullptr, nullptr},
        {82, "LoopContinue", nullptr, nullptr},
        {83, "MarkLabel", nullptr, nullptr},
        {84, "Maximum", "Invalid", "Invalid, Invalid"},
        {85, "MaximumU32", "U32", "U32, U32"},
        {86, "MemoryBarrier", nullptr, nullptr},
        {87, "Minimum", "Invalid", "Invalid, Invalid"},
        {88, "MinimumU32", "U32", "U32, U32"},
        {89, "Modulo", "Invalid", "Invalid, Invalid"},
        {90, "Multiply", "Invalid", "Invalid, Invalid"},
        {91, "MultiplyHighS32", "S32", "S32, S32"},
        {92, "MultiplyHighU32", "U32", "U32, U32"},
        {93, "Negate", "Invalid", "Invalid"},
        {94, "PackDouble2x32", "FP64", "U32, U32"},
        {95, "PackHalf2x16", "U32", "FP32, FP32"},
        {96, "ReciprocalSquareRoot", "Invalid", "Invalid"},
        {97, "Return", "Void", "U32"},
        {98, "Round", "Invalid", "Invalid"},
        {99, "ShiftLeft", "S32", "S32, S32"},
        {100, "ShiftRightS32", "S32", "S32, S32"},
        {101, "ShiftRightU32", "U32", "U32, S32"},
        {102, "Shuffle", "FP32", "FP32, U32"},
        {103, "ShuffleDown", "FP32", "FP32, U32"},
        {104, "ShuffleUp", "FP32", "FP32, U32"},
        {105, "ShuffleXor", "FP32", "FP32, U32"},
        {106, "Sine", "Invalid", "Invalid"},
        {107, "SquareRoot", "Invalid", "Invalid"},
        {108, "Store", "Void", ""},
        {109, "Subtract", "Invalid", "Invalid, Invalid"},
        {110, "SwizzleAdd", "FP32", "FP32, FP32, S32"},
        {111, "TextureSample", "FP32", ""},
        {112, "TextureQuerySamples", "S32", "S32"},
        {113, "TextureQuerySize", "S32", "S32, S32"},
        {114, "Truncate", "Invalid", "Invalid"},
        {115, "UnpackDouble2x32", "U32", "FP64"},
        {116, "UnpackHalf2x16", "FP32", "U32"},
        {117, "VectorExtract", "Invalid", "Vector4, S32"},
        {118, "VoteAll", "Bool", "Bool"},
        {119, "VoteAllEqual", "Bool", "Bool"},
        {120, "VoteAny", "Bool", "Bool"},
};

// Walks kRows and compares name, destination type, presence of a row and source list with what
// GetRow and GetName return. It reads the raw table, so Invalid is expected as it stands here; the
// resolving of Invalid is left to the tests of GetDestVarType and GetSrcVarType.
TEST(InstructionInfoTest, EveryRowOfTheTable) {
    // The rows run from 0 to 120, so Count has to be 121. An instruction added without a row here
    // stops the test at once, before the loop can give a partial result.
    ASSERT_EQ(std::size(kRows), static_cast<size_t>(Instruction::Count));
    for (const Row& row : kRows) {
        // Names the row in each failure message, since the checks below share the same lines for
        // the whole table.
        SCOPED_TRACE(row.Name);
        auto inst = static_cast<Instruction>(row.Value);
        // The name of value 0 is not compared, but its table entry still is: it must have no row,
        // like Barrier.
        if (row.Value != 0) {
            EXPECT_EQ(IntermediateRepresentation::GetName(inst), row.Name);
        }
        const InstructionInfo::InstInfo& info = InstructionInfo::GetRow(inst);
        // A null Dest expects Invalid, so GetRow has to return a usable entry even for an
        // instruction without a row.
        EXPECT_EQ(TypeText(info.DestType), row.Dest != nullptr ? row.Dest : "Invalid");
        // HasRow follows the source list. Call has an empty list and must report a row, while
        // Barrier has null and must not.
        EXPECT_EQ(info.HasRow(), row.Sources != nullptr);
        std::string sources;
        for (AggregateType type : info.Sources()) {
            // The separator is added only when there is text before it, so AtomicAdd gives "S32,
            // S32, U32" with no comma at either end.
            sources += (sources.empty() ? "" : ", ") + TypeText(type);
        }
        // Null and empty source lists both expect empty text here; the HasRow check above is what
        // tells them apart.
        EXPECT_EQ(sources, row.Sources != nullptr ? row.Sources : "");
    }
}

// Invalid in the table is resolved from the float bits combined with the instruction: FP32 or FP64
// when that bit is set, S32 when neither is. Entries with a fixed type ignore the bits.
TEST(InstructionInfoTest, FloatBitsDecideInvalidEntries) {
    EXPECT_EQ(InstructionInfo::GetDestVarType(Instruction::Add), AggregateType::S32);
    EXPECT_EQ(InstructionInfo::GetDestVarType(Instruction::Add | Instruction::FP32), AggregateType::FP32);
    EXPECT_EQ(InstructionInfo::GetDestVarType(Instruction::Add | Instruction::FP64), AggregateType::FP64);
    // CompareLess has Invalid sources and a Bool destination. With the FP32 bit, source 1 becomes
    // FP32, while the destination on the next line stays Bool.
    EXPECT_EQ(InstructionInfo::GetSrcVarType(Instruction::CompareLess | Instruction::FP32, 1), AggregateType::FP32);
    EXPECT_EQ(InstructionInfo::GetDestVarType(Instruction::CompareLess | Instruction::FP32), AggregateType::Bool);
    // No row: Invalid, resolved to S32.
    EXPECT_EQ(InstructionInfo::GetDestVarType(Instruction::Barrier), AggregateType::S32);
}

// GetSrcVarType does not simply index the source list. Some instructions are answered by a rule
// first, which matters where the list is empty or says something else; the others fall through to
// the table.
TEST(InstructionInfoTest, SourceTypeRulesBeforeTheTable) {
    // The table lists U32 for source 3 of this instruction, yet the answer is S32, so the rule has
    // to be applied before the table is read.
    EXPECT_EQ(InstructionInfo::GetSrcVarType(Instruction::AtomicCompareAndSwap, 3), AggregateType::S32);
    // ShiftRightU32 mixes its types: the shifted value is U32 and the shift count is S32, so the
    // index has to be respected.
    EXPECT_EQ(InstructionInfo::GetSrcVarType(Instruction::ShiftRightU32, 0), AggregateType::U32);
    EXPECT_EQ(InstructionInfo::GetSrcVarType(Instruction::ShiftRightU32, 1), AggregateType::S32);
    EXPECT_EQ(InstructionInfo::GetSrcVarType(Instruction::VectorExtract, 0), AggregateType::Vector4);
    // Load and Call have empty source lists. Indices 7 and 3 would be out of range in the table,
    // but the answer is S32 for both.
    EXPECT_EQ(InstructionInfo::GetSrcVarType(Instruction::Load, 7), AggregateType::S32);
    EXPECT_EQ(InstructionInfo::GetSrcVarType(Instruction::Call, 3), AggregateType::S32);
    // Texture and image sources give FP32, also with an empty list. For ImageAtomic this differs
    // from its S32 destination.
    EXPECT_EQ(InstructionInfo::GetSrcVarType(Instruction::TextureSample, 5), AggregateType::FP32);
    EXPECT_EQ(InstructionInfo::GetSrcVarType(Instruction::ImageAtomic, 0), AggregateType::FP32);
    // BitwiseNot has one source and no special rule, so index 1 reaches the table and is out of
    // range. The failure is an exception, not a default type.
    EXPECT_THROW(InstructionInfo::GetSrcVarType(Instruction::BitwiseNot, 1), std::out_of_range);
}

// These are the five instructions whose table row has a Void destination. Asking for their
// destination type throws, whereas a missing row, as with Barrier, resolves to S32.
TEST(InstructionInfoTest, VoidDestinationFails) {
    for (Instruction inst : {Instruction::BranchIfFalse, Instruction::BranchIfTrue, Instruction::ImageStore,
                             Instruction::Return, Instruction::Store}) {
        try {
            InstructionInfo::GetDestVarType(inst);
            // Reached only when nothing was thrown. ADD_FAILURE records the instruction and lets
            // the loop go on to the next one, where FAIL would leave the test.
            ADD_FAILURE() << IntermediateRepresentation::GetName(inst);
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.message(), "Invalid operand for instruction \"" + IntermediateRepresentation::GetName(inst) + "\".");
        }
    }
}

// IsUnary goes by the number of listed sources, which must be exactly one. Copy is the exception
// here: it has no row and still counts as unary. An empty list, as for TextureSample, does not.
TEST(InstructionInfoTest, UnaryFollowsTheSourceCount) {
    EXPECT_TRUE(InstructionInfo::IsUnary(Instruction::Copy));
    EXPECT_TRUE(InstructionInfo::IsUnary(Instruction::LogicalNot));
    EXPECT_TRUE(InstructionInfo::IsUnary(Instruction::Floor | Instruction::FP32));
    // Floor has one source in the table and Ceiling has two, so these similar instructions give
    // different answers.
    EXPECT_FALSE(InstructionInfo::IsUnary(Instruction::Ceiling | Instruction::FP32));
    EXPECT_FALSE(InstructionInfo::IsUnary(Instruction::BitwiseAnd));
    EXPECT_FALSE(InstructionInfo::IsUnary(Instruction::TextureSample));
    EXPECT_FALSE(InstructionInfo::IsUnary(Instruction::Barrier));
}

TEST(OperandInfoTest, TypesOfOperands) {
    Kovrin::Common::Arena arena;
    // Opened before the first operand is made and alive until the test ends. The operands come
    // from New and are not deleted here.
    Kovrin::Common::ArenaScope scope(arena);
    AstOperand* local = AstOperand::New();
    local->Type = OperandType::LocalVariable;
    // A local variable answers with the type stored in the operand itself, so VarType has to be
    // set before the query.
    local->VarType = AggregateType::Bool;
    EXPECT_EQ(OperandInfo::GetVarType(local), AggregateType::Bool);
    AstOperand* constant = AstOperand::NewConstant(0x3F800000);
    EXPECT_EQ(OperandInfo::GetVarType(constant), AggregateType::S32);
    for (OperandType type : {OperandType::Argument, OperandType::Constant, OperandType::Undefined}) {
        EXPECT_EQ(OperandInfo::GetVarType(type), AggregateType::S32);
    }
    // The overload that takes only an operand type has no operand to look into. LocalVariable
    // therefore throws here, although the local above gave Bool.
    for (OperandType type : {OperandType::ConstantBuffer, OperandType::Label, OperandType::LocalVariable,
                             OperandType::Register}) {
        try {
            OperandInfo::GetVarType(type);
            ADD_FAILURE() << IntermediateRepresentation::GetName(type);
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.message(), "Invalid operand type \"" + IntermediateRepresentation::GetName(type) + "\".");
        }
    }
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::StructuredIr
