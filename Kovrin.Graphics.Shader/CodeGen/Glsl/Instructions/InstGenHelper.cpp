/*
 * Holds the table that tells how each instruction prints, and decides when a nested operand needs
 * parentheses. The rows are listed in readable order and spread at compile time into an array
 * indexed by opcode, so a lookup is a single access. InstGen reads the name, form and arity from a
 * row, while NeedsParenthesis compares the precedence of two rows. A lower precedence number binds
 * tighter, from 1 for multiplication to 12 for the select.
 */
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGenHelper.h"

#include <array>

#include "Kovrin.Graphics.Shader/EnumNames.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandType;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::IAstNode;
using Kovrin::Common::HasFlag;

namespace {

// One slot per opcode, so the array grows by itself when an instruction is added before Count.
constexpr int kRows = static_cast<int>(Instruction::Count);

// Pairs an opcode with its printing data, so the list need not follow the order of the
// enumeration.
struct Row {
    Instruction Inst;
    // Special rows leave the name empty because SpecialForm builds their whole text. Precedence is
    // given only for operators with two or three operands. Names starting with Helper_ are not
    // GLSL built-ins, so the shader must contain those functions.
    InstInfo Info;
};

// Every instruction that prints; the rest (branches, labels, copies, comments) stay empty.
constexpr Row kRowList[] = {
    {Instruction::AtomicAdd, {"atomicAdd", InstType::AtomicBinary}},
    {Instruction::AtomicAnd, {"atomicAnd", InstType::AtomicBinary}},
    {Instruction::AtomicCompareAndSwap, {"atomicCompSwap", InstType::AtomicTernary}},
    {Instruction::AtomicMaxS32, {"atomicMax", InstType::AtomicBinary}},
    {Instruction::AtomicMaxU32, {"atomicMax", InstType::AtomicBinary}},
    {Instruction::AtomicMinS32, {"atomicMin", InstType::AtomicBinary}},
    {Instruction::AtomicMinU32, {"atomicMin", InstType::AtomicBinary}},
    {Instruction::AtomicOr, {"atomicOr", InstType::AtomicBinary}},
    {Instruction::AtomicSwap, {"atomicExchange", InstType::AtomicBinary}},
    {Instruction::AtomicXor, {"atomicXor", InstType::AtomicBinary}},
    {Instruction::Absolute, {"abs", InstType::CallUnary}},
    {Instruction::Add, {"+", InstType::OpBinaryCom, 2}},
    {Instruction::Ballot, {"", InstType::Special}},
    {Instruction::Barrier, {"barrier", InstType::CallNullary}},
    {Instruction::BitCount, {"bitCount", InstType::CallUnary}},
    {Instruction::BitfieldExtractS32, {"bitfieldExtract", InstType::CallTernary}},
    {Instruction::BitfieldExtractU32, {"bitfieldExtract", InstType::CallTernary}},
    {Instruction::BitfieldInsert, {"bitfieldInsert", InstType::CallQuaternary}},
    {Instruction::BitfieldReverse, {"bitfieldReverse", InstType::CallUnary}},
    {Instruction::BitwiseAnd, {"&", InstType::OpBinaryCom, 6}},
    {Instruction::BitwiseExclusiveOr, {"^", InstType::OpBinaryCom, 7}},
    {Instruction::BitwiseNot, {"~", InstType::OpUnary}},
    {Instruction::BitwiseOr, {"|", InstType::OpBinaryCom, 8}},
    {Instruction::Call, {"", InstType::Special}},
    {Instruction::Ceiling, {"ceil", InstType::CallUnary}},
    {Instruction::Clamp, {"clamp", InstType::CallTernary}},
    {Instruction::ClampU32, {"clamp", InstType::CallTernary}},
    {Instruction::CompareEqual, {"==", InstType::OpBinaryCom, 5}},
    {Instruction::CompareGreater, {">", InstType::OpBinary, 4}},
    {Instruction::CompareGreaterOrEqual, {">=", InstType::OpBinary, 4}},
    {Instruction::CompareGreaterOrEqualU32, {">=", InstType::OpBinary, 4}},
    {Instruction::CompareGreaterU32, {">", InstType::OpBinary, 4}},
    {Instruction::CompareLess, {"<", InstType::OpBinary, 4}},
    {Instruction::CompareLessOrEqual, {"<=", InstType::OpBinary, 4}},
    {Instruction::CompareLessOrEqualU32, {"<=", InstType::OpBinary, 4}},
    {Instruction::CompareLessU32, {"<", InstType::OpBinary, 4}},
    {Instruction::CompareNotEqual, {"!=", InstType::OpBinaryCom, 5}},
    {Instruction::ConditionalSelect, {"?:", InstType::OpTernary, 12}},
    {Instruction::ConvertFP32ToFP64, {"double", InstType::CallUnary}},
    {Instruction::ConvertFP64ToFP32, {"float", InstType::CallUnary}},
    {Instruction::ConvertFP32ToS32, {"int", InstType::CallUnary}},
    {Instruction::ConvertFP32ToU32, {"uint", InstType::CallUnary}},
    {Instruction::ConvertFP64ToS32, {"int", InstType::CallUnary}},
    {Instruction::ConvertFP64ToU32, {"uint", InstType::CallUnary}},
    {Instruction::ConvertS32ToFP32, {"float", InstType::CallUnary}},
    {Instruction::ConvertS32ToFP64, {"double", InstType::CallUnary}},
    {Instruction::ConvertU32ToFP32, {"float", InstType::CallUnary}},
    {Instruction::ConvertU32ToFP64, {"double", InstType::CallUnary}},
    {Instruction::Cosine, {"cos", InstType::CallUnary}},
    {Instruction::Ddx, {"dFdx", InstType::CallUnary}},
    {Instruction::Ddy, {"dFdy", InstType::CallUnary}},
    {Instruction::Discard, {"discard", InstType::OpNullary}},
    {Instruction::Divide, {"/", InstType::OpBinary, 1}},
    {Instruction::EmitVertex, {"EmitVertex", InstType::CallNullary}},
    {Instruction::EndPrimitive, {"EndPrimitive", InstType::CallNullary}},
    {Instruction::ExponentB2, {"exp2", InstType::CallUnary}},
    {Instruction::FSIBegin, {"", InstType::Special}},
    {Instruction::FSIEnd, {"", InstType::Special}},
    {Instruction::FindLSB, {"findLSB", InstType::CallUnary}},
    {Instruction::FindMSBS32, {"findMSB", InstType::CallUnary}},
    {Instruction::FindMSBU32, {"findMSB", InstType::CallUnary}},
    {Instruction::Floor, {"floor", InstType::CallUnary}},
    {Instruction::FusedMultiplyAdd, {"fma", InstType::CallTernary}},
    {Instruction::GroupMemoryBarrier, {"groupMemoryBarrier", InstType::CallNullary}},
    {Instruction::ImageLoad, {"", InstType::Special}},
    {Instruction::ImageStore, {"", InstType::Special}},
    {Instruction::ImageAtomic, {"", InstType::Special}},
    {Instruction::IsNan, {"isnan", InstType::CallUnary}},
    {Instruction::Load, {"", InstType::Special}},
    {Instruction::Lod, {"", InstType::Special}},
    {Instruction::LogarithmB2, {"log2", InstType::CallUnary}},
    {Instruction::LogicalAnd, {"&&", InstType::OpBinaryCom, 9}},
    {Instruction::LogicalExclusiveOr, {"^^", InstType::OpBinaryCom, 10}},
    {Instruction::LogicalNot, {"!", InstType::OpUnary}},
    {Instruction::LogicalOr, {"||", InstType::OpBinaryCom, 11}},
    {Instruction::LoopBreak, {"break", InstType::OpNullary}},
    {Instruction::LoopContinue, {"continue", InstType::OpNullary}},
    {Instruction::Maximum, {"max", InstType::CallBinary}},
    {Instruction::MaximumU32, {"max", InstType::CallBinary}},
    {Instruction::MemoryBarrier, {"memoryBarrier", InstType::CallNullary}},
    {Instruction::Minimum, {"min", InstType::CallBinary}},
    {Instruction::MinimumU32, {"min", InstType::CallBinary}},
    {Instruction::Modulo, {"mod", InstType::CallBinary}},
    {Instruction::Multiply, {"*", InstType::OpBinaryCom, 1}},
    {Instruction::MultiplyHighS32, {"Helper_MultiplyHighS32", InstType::CallBinary}},
    {Instruction::MultiplyHighU32, {"Helper_MultiplyHighU32", InstType::CallBinary}},
    {Instruction::Negate, {"", InstType::Special}},
    {Instruction::PackDouble2x32, {"", InstType::Special}},
    {Instruction::PackHalf2x16, {"", InstType::Special}},
    {Instruction::ReciprocalSquareRoot, {"inversesqrt", InstType::CallUnary}},
    {Instruction::Return, {"return", InstType::OpNullary}},
    {Instruction::Round, {"roundEven", InstType::CallUnary}},
    {Instruction::ShiftLeft, {"<<", InstType::OpBinary, 3}},
    {Instruction::ShiftRightS32, {">>", InstType::OpBinary, 3}},
    {Instruction::ShiftRightU32, {">>", InstType::OpBinary, 3}},
    {Instruction::Shuffle, {"", InstType::Special}},
    {Instruction::ShuffleDown, {"subgroupShuffleDown", InstType::CallBinary}},
    {Instruction::ShuffleUp, {"subgroupShuffleUp", InstType::CallBinary}},
    {Instruction::ShuffleXor, {"subgroupShuffleXor", InstType::CallBinary}},
    {Instruction::Sine, {"sin", InstType::CallUnary}},
    {Instruction::SquareRoot, {"sqrt", InstType::CallUnary}},
    {Instruction::Store, {"", InstType::Special}},
    {Instruction::Subtract, {"-", InstType::OpBinary, 2}},
    {Instruction::SwizzleAdd, {"Helper_SwizzleAdd", InstType::CallTernary}},
    {Instruction::TextureSample, {"", InstType::Special}},
    {Instruction::TextureQuerySamples, {"", InstType::Special}},
    {Instruction::TextureQuerySize, {"", InstType::Special}},
    {Instruction::Truncate, {"trunc", InstType::CallUnary}},
    {Instruction::UnpackDouble2x32, {"", InstType::Special}},
    {Instruction::UnpackHalf2x16, {"", InstType::Special}},
    {Instruction::VectorExtract, {"", InstType::Special}},
    {Instruction::VoteAll, {"allInvocationsARB", InstType::CallUnary}},
    {Instruction::VoteAllEqual, {"allInvocationsEqualARB", InstType::CallUnary}},
    {Instruction::VoteAny, {"anyInvocationARB", InstType::CallUnary}},
};
// Adding or removing a row means changing this number too. Only rows are counted: two rows for one
// instruction would pass, and the later one would win in BuildTable.
static_assert(std::size(kRowList) == 114);

// Runs during compilation, so a row whose opcode lies outside the array stops the build instead of
// writing out of bounds at run time.
constexpr std::array<InstInfo, kRows> BuildTable() {
    // Value-initialised, so opcodes without a row keep a default InstInfo.
    std::array<InstInfo, kRows> table{};
    for (const Row& row : kRowList) {
        table[static_cast<size_t>(row.Inst)] = row.Info;
    }
    return table;
}

constexpr std::array<InstInfo, kRows> kTable = BuildTable();

// Looks at the type bits only, so it works for any opcode and is true for either float width.
bool IsFloat(Instruction inst) { return (inst & (Instruction::FP32 | Instruction::FP64)) != Instruction{}; }

}  // namespace

std::string InstTypeName(InstType type) {
    // The numbers are the enumerator values written out, so a change to InstType must be repeated
    // here. Combined forms have entries of their own: 770 is 512 for an operator, 256 for
    // commutative and 2 for the arity, and 3075 is 2048 + 1024 + 3.
    static constexpr EnumName kNames[] = {
        {256, "Commutative"},    {512, "OpNullary"},     {513, "OpUnary"},       {514, "OpBinary"},
        {515, "OpTernary"},      {770, "OpBinaryCom"},   {1024, "CallNullary"},  {1025, "CallUnary"},
        {1026, "CallBinary"},    {1027, "CallTernary"},  {1028, "CallQuaternary"}, {2048, "Atomic"},
        {3075, "AtomicBinary"},  {3076, "AtomicTernary"}, {4096, "Special"},     {255, "ArityMask"},
    };
    return EnumValueName(static_cast<uint32_t>(type), kNames);
}

const InstInfo& InstGenHelper::GetInstructionInfo(Instruction inst) {
    // Static because the function returns a reference, which must stay valid after the call.
    static const InstInfo kEmpty{};
    // The type bits are masked off first, so the FP32 and FP64 variants of an instruction share
    // one row. Left in, they would spoil the index.
    const auto index = static_cast<size_t>(inst & Instruction::Mask);
    // An opcode past the end gets the empty row, so callers receive a valid reference for every
    // input.
    return index < kTable.size() ? kTable[index] : kEmpty;
}

// Decides from the tree whether the operand's text would be regrouped by GLSL once it stands
// beside the parent's operator. The checks run from the cheapest exemption to the default of
// adding parentheses, so an unforeseen combination gets a redundant pair rather than a changed
// meaning.
bool InstGenHelper::NeedsParenthesis(const IAstNode* node, Instruction parentInst, const InstInfo& parentInfo,
                                     bool isLhs) {
    const AstOperation* operation = StructuredIr::As<AstOperation>(node);
    if (operation == nullptr) {
        // Constants and variables are single tokens, except that a negative constant brings its
        // own sign. Under a unary operator it is wrapped, giving "~(-5)"; between binary operators
        // the blanks already keep the signs apart, as in "a - -5".
        return IsNegativeConst(node) && parentInfo.Type == InstType::OpUnary;
    }
    // Arguments are separated by commas, so nothing inside one can join with its neighbour.
    if (HasFlag(parentInfo.Type, InstType::Call) || HasFlag(parentInfo.Type, InstType::Special)) {
        return false;
    }
    const InstInfo& info = GetInstructionInfo(operation->Inst);
    // The child's text is a call or another form treated as one unit, such as "-(x)" from Negate,
    // so the parent's operator cannot split it.
    if (HasFlag(info.Type, InstType::Call) || HasFlag(info.Type, InstType::Special)) {
        return false;
    }
    // The child binds tighter and groups correctly by itself: in "a * b + c" the product has 1 and
    // the sum 2. The reverse, a sum under a product, goes on and ends as "(a + b) * c".
    if (info.Precedence < parentInfo.Precedence) {
        return false;
    }
    // Binary operators of equal precedence group from the left, so (a - b) - c can print as "a - b
    // - c". On the right side the pair must stay, because a - (b - c) has a different value.
    if (info.Precedence == parentInfo.Precedence && isLhs) {
        return false;
    }
    // For integers a + (b + c) prints as "a + b + c", since wrapping addition gives the same sum
    // in either grouping. Float addition rounds after each step, so there the parentheses stay to
    // keep the order of evaluation. The instructions must match exactly: a - (b + c) does not
    // qualify although both have precedence 2.
    if (parentInst == operation->Inst && info.Type == InstType::OpBinaryCom && !IsFloat(parentInst)) {
        return false;
    }
    return true;
}

bool InstGenHelper::IsNegativeConst(const IAstNode* node) {
    const AstOperand* operand = StructuredIr::As<AstOperand>(node);
    // The operand type is tested before the value, because only for a constant is Value the number
    // that gets printed. Zero counts as non-negative.
    return operand != nullptr && operand->Type == OperandType::Constant && operand->Value < 0;
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions
