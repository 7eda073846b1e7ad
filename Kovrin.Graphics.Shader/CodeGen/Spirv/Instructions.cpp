/*
 * Turns one operation of the structured program into SPIR-V instructions and returns the resulting
 * value with its type. Generate strips the type bits from the instruction and uses the rest as an
 * index into a table of function pointers built at compile time. A slot holds either a generator
 * from InstructionRows.h or one made here by a macro, which binds a Module method to a generic
 * shape. The shape chooses between float and integer form where the row has both, fetches the
 * operands in the type the emitter expects, and calls it.
 */
#include "Kovrin.Graphics.Shader/CodeGen/Spirv/Instructions.h"

#include <array>

#include "Kovrin.Graphics.Shader/CodeGen/Spirv/InstructionRows.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"

namespace Kovrin::Graphics::Shader::CodeGen::Spirv {

using IntermediateRepresentation::Instruction;
using Rows::Generator;
using Spv::Generator::Module;
using StructuredIr::AstOperation;
using Translation::AggregateType;

namespace {

// Module operations as emitters, by operand count.
using Emitter1 = SpvInstruction* (Module::*)(SpvInstruction*, SpvInstruction*);
using Emitter2 = SpvInstruction* (Module::*)(SpvInstruction*, SpvInstruction*, SpvInstruction*);
using Emitter3 = SpvInstruction* (Module::*)(SpvInstruction*, SpvInstruction*, SpvInstruction*, SpvInstruction*);
using Emitter4 = SpvInstruction* (Module::*)(SpvInstruction*, SpvInstruction*, SpvInstruction*, SpvInstruction*,
                                             SpvInstruction*);

// The float width an operation's type bits select: FP64 before FP32; Invalid for the integer form.
AggregateType FloatType(const AstOperation* operation) {
    // The type bits are flags beside the opcode, so they are tested singly. With neither set the
    // operation is an integer one, and Invalid tells SelectForm so.
    if ((operation->Inst & Instruction::FP64) != Instruction(0)) {
        return AggregateType::FP64;
    }
    if ((operation->Inst & Instruction::FP32) != Instruction(0)) {
        return AggregateType::FP32;
    }
    return AggregateType::Invalid;
}

// The type a by-bits shape works in, and the emitter for it; an integer form that a row lacks
// fails with the instruction's name.
template <class Emitter>
AggregateType SelectForm(const AstOperation* operation, Emitter floatEmitter, Emitter intEmitter, Emitter& chosen) {
    // The result is only ever FP64, FP32 or S32, which is why the shapes can test for a float with
    // `type != S32`. The type bits do not distinguish signedness: integer forms work in S32, and
    // unsigned variants are instructions of their own.
    const AggregateType floatType = FloatType(operation);
    if (floatType != AggregateType::Invalid) {
        chosen = floatEmitter;
        return floatType;
    }
    // A row without an integer form passes nullptr. Throwing here stops a null member pointer from
    // being called and names the instruction at fault.
    if (intEmitter == nullptr) {
        throw NotImplementedException(IntermediateRepresentation::GetName(operation->Inst));
    }
    chosen = intEmitter;
    return AggregateType::S32;
}

// Float results of binary and ternary arithmetic keep their exact IEEE rounding unless the host
// allows reduced precision and the operation does not insist on precision.
void DecoratePrecision(CodeGenContext& context, const AstOperation* operation, SpvInstruction* result) {
    // The decoration is left out in just one case: the host accepts reduced precision and the
    // operation is not marked ForcePrecise. NoContraction forbids merging the result into a
    // combined operation, such as a multiply and a following add into one fused step with a single
    // rounding.
    if (!context.HostCapabilities.ReducedPrecision || operation->ForcePrecise) {
        context.Decorate(result, Spv::Decoration::NoContraction);
    }
}

// For operations whose operand and result have the same type. The type is an argument, so the
// shapes can pass the one they selected and the typed rows a fixed one.
OperationResult Unary(CodeGenContext& context, AstOperation* operation, AggregateType type, Emitter1 emitter) {
    SpvInstruction* resultType = context.GetType(type);
    SpvInstruction* source = context.Get(type, operation->GetSource(0));
    // The emitter is a pointer to a Module member applied to the context, which works because the
    // context is itself a Module; the instruction goes into the module being built.
    return {(context.*emitter)(resultType, source), type};
}

// Result and operand types are separate because comparisons take numbers and give Bool; arithmetic
// passes the same type twice.
OperationResult Binary(CodeGenContext& context, AstOperation* operation, AggregateType resultAggregate,
                       AggregateType sourceType, Emitter2 emitter) {
    SpvInstruction* resultType = context.GetType(resultAggregate);
    // Each operand is fetched in its own statement on purpose. C++ does not fix the order in which
    // call arguments are evaluated, so fetching them inside the emitter call could change the
    // order of the Get calls from one compiler to another.
    SpvInstruction* a = context.Get(sourceType, operation->GetSource(0));
    SpvInstruction* b = context.Get(sourceType, operation->GetSource(1));
    return {(context.*emitter)(resultType, a, b), resultAggregate};
}

// All three operands are fetched in the result's type. Operations that mix types, such as the
// signed bitfield extract, need their own function.
OperationResult Ternary(CodeGenContext& context, AstOperation* operation, AggregateType type, Emitter3 emitter) {
    SpvInstruction* resultType = context.GetType(type);
    SpvInstruction* a = context.Get(type, operation->GetSource(0));
    SpvInstruction* b = context.Get(type, operation->GetSource(1));
    SpvInstruction* c = context.Get(type, operation->GetSource(2));
    return {(context.*emitter)(resultType, a, b, c), type};
}

// --- Generic shapes ---

OperationResult GenerateUnary(CodeGenContext& context, AstOperation* operation, Emitter1 floatEmitter,
                              Emitter1 intEmitter) {
    Emitter1 emitter = nullptr;
    const AggregateType type = SelectForm(operation, floatEmitter, intEmitter, emitter);
    // Unlike the binary and ternary shapes, this one adds no precision decoration, even for float
    // results.
    return Unary(context, operation, type, emitter);
}

OperationResult GenerateBinary(CodeGenContext& context, AstOperation* operation, Emitter2 floatEmitter,
                               Emitter2 intEmitter) {
    Emitter2 emitter = nullptr;
    const AggregateType type = SelectForm(operation, floatEmitter, intEmitter, emitter);
    const OperationResult result = Binary(context, operation, type, type, emitter);
    // Reached only with FP32, FP64 or S32, so this means "is a float". Integer results have no
    // rounding to protect.
    if (type != AggregateType::S32) {
        DecoratePrecision(context, operation, result.Value);
    }
    return result;
}

OperationResult GenerateTernary(CodeGenContext& context, AstOperation* operation, Emitter3 floatEmitter,
                                Emitter3 intEmitter) {
    Emitter3 emitter = nullptr;
    const AggregateType type = SelectForm(operation, floatEmitter, intEmitter, emitter);
    const OperationResult result = Ternary(context, operation, type, emitter);
    // The same rule as for binary results; it also covers FusedMultiplyAdd and the float form of
    // Clamp.
    if (type != AggregateType::S32) {
        DecoratePrecision(context, operation, result.Value);
    }
    return result;
}

OperationResult GenerateCompare(CodeGenContext& context, AstOperation* operation, Emitter2 floatEmitter,
                                Emitter2 intEmitter) {
    Emitter2 emitter = nullptr;
    const AggregateType type = SelectForm(operation, floatEmitter, intEmitter, emitter);
    // The selected type applies to the operands only; the result is Bool, so there is no rounding
    // to protect and no precision decoration.
    return Binary(context, operation, AggregateType::Bool, type, emitter);
}

// Only the base is signed, since the sign of the result comes from the top bit of the extracted
// field; offset and count are plain unsigned numbers. Extracting 4 bits at offset 4 from 0xF0
// gives -1 here, while the unsigned row gives 15.
OperationResult GenerateBitfieldExtractS32(CodeGenContext& context, AstOperation* operation, Emitter3 emitter) {
    SpvInstruction* resultType = context.TypeS32();
    SpvInstruction* base = context.Get(AggregateType::S32, operation->GetSource(0));
    SpvInstruction* offset = context.Get(AggregateType::U32, operation->GetSource(1));
    SpvInstruction* count = context.Get(AggregateType::U32, operation->GetSource(2));
    return {(context.*emitter)(resultType, base, offset, count), AggregateType::S32};
}

// Replaces `count` bits of the base, starting at `offset`, with the low bits of the insert value:
// base 0, insert 0xAB, offset 8 and count 8 give 0xAB00. The sources must stay in the order base,
// insert, offset, count.
OperationResult GenerateBitfieldInsert(CodeGenContext& context, AstOperation* operation, Emitter4 emitter) {
    SpvInstruction* resultType = context.TypeU32();
    SpvInstruction* base = context.Get(AggregateType::U32, operation->GetSource(0));
    SpvInstruction* insert = context.Get(AggregateType::U32, operation->GetSource(1));
    SpvInstruction* offset = context.Get(AggregateType::U32, operation->GetSource(2));
    SpvInstruction* count = context.Get(AggregateType::U32, operation->GetSource(3));
    return {(context.*emitter)(resultType, base, insert, offset, count), AggregateType::U32};
}

// --- Rows through the generic shapes ---

#define FW_UNARY(Name, Float, Int) \
    OperationResult Generate##Name(CodeGenContext& c, AstOperation* o) { return GenerateUnary(c, o, Float, Int); }
// For rows with one fixed type. The type bits of the instruction are ignored, so SelectForm and
// its exception are not involved.
#define FW_UNARY_TYPED(Name, Type, Emitter) \
    OperationResult Generate##Name(CodeGenContext& c, AstOperation* o) { return Unary(c, o, AggregateType::Type, Emitter); }
// Goes through GenerateBinary, so float results get the precision decoration; a nullptr integer
// form makes the row float-only.
#define FW_BINARY(Name, Float, Int) \
    OperationResult Generate##Name(CodeGenContext& c, AstOperation* o) { return GenerateBinary(c, o, Float, Int); }
// Calls Binary directly, which skips both the form selection and the precision decoration. That
// suits its rows, which work on S32, U32 or Bool.
#define FW_BINARY_TYPED(Name, Type, Emitter)                          \
    OperationResult Generate##Name(CodeGenContext& c, AstOperation* o) { \
        return Binary(c, o, AggregateType::Type, AggregateType::Type, Emitter); \
    }
// The three-operand counterpart of FW_BINARY, with the same treatment of precision and of a
// missing integer form.
#define FW_TERNARY(Name, Float, Int) \
    OperationResult Generate##Name(CodeGenContext& c, AstOperation* o) { return GenerateTernary(c, o, Float, Int); }
// Fixes operands and result to U32, for rows where the unsigned reading changes the outcome.
#define FW_TERNARY_U32(Name, Emitter) \
    OperationResult Generate##Name(CodeGenContext& c, AstOperation* o) { return Ternary(c, o, AggregateType::U32, Emitter); }
// Integer operands are compared as signed values here; the unsigned orderings use the macro below.
#define FW_COMPARE(Name, Float, Int) \
    OperationResult Generate##Name(CodeGenContext& c, AstOperation* o) { return GenerateCompare(c, o, Float, Int); }
// Unsigned orderings need their own rows: 0xFFFFFFFF > 1 is true unsigned but false signed, where
// the left side is -1. Equality has no such row, as equal bits are equal under either reading.
#define FW_COMPARE_U32(Name, Emitter)                                 \
    OperationResult Generate##Name(CodeGenContext& c, AstOperation* o) { \
        return Binary(c, o, AggregateType::Bool, AggregateType::U32, Emitter); \
    }

// In a two-form row the float emitter comes first and the signed integer emitter second. Both have
// the same pointer type, so swapping them would compile without complaint and emit the wrong
// opcode.
FW_UNARY(Absolute, &Module::GlslFAbs, &Module::GlslSAbs)
FW_BINARY(Add, &Module::FAdd, &Module::IAdd)
FW_UNARY_TYPED(BitCount, S32, &Module::BitCount)
OperationResult GenerateBitfieldExtractS32(CodeGenContext& c, AstOperation* o) {
    // The three-argument call picks the overload above, so this is not recursion. The two-argument
    // version exists because the table needs the common generator signature.
    return GenerateBitfieldExtractS32(c, o, &Module::BitFieldSExtract);
}
// The unsigned extract can use the uniform ternary shape because base, offset and count are all
// U32; the field is filled with zeros, not with its sign.
FW_TERNARY_U32(BitfieldExtractU32, &Module::BitFieldUExtract)
OperationResult GenerateBitfieldInsert(CodeGenContext& c, AstOperation* o) {
    return GenerateBitfieldInsert(c, o, &Module::BitFieldInsert);
}
// Some mappings are not obvious. LogicalExclusiveOr uses LogicalNotEqual, which has the same truth
// table for Bool. Round goes to the nearest even number on a tie, so 2.5 becomes 2 and 3.5 becomes
// 4. Float comparisons use the ordered forms, which give false when an operand is NaN.
// ShiftRightU32 may work in S32 because the opcode, not the type, decides the fill: -8 shifted by
// 1 is 0x7FFFFFFC logically and -4 arithmetically.
FW_UNARY_TYPED(BitfieldReverse, S32, &Module::BitReverse)
FW_BINARY_TYPED(BitwiseAnd, S32, &Module::BitwiseAnd)
FW_BINARY_TYPED(BitwiseExclusiveOr, S32, &Module::BitwiseXor)
FW_UNARY_TYPED(BitwiseNot, S32, &Module::Not)
FW_BINARY_TYPED(BitwiseOr, S32, &Module::BitwiseOr)
FW_UNARY(Ceiling, &Module::GlslCeil, nullptr)
FW_TERNARY(Clamp, &Module::GlslFClamp, &Module::GlslSClamp)
FW_TERNARY_U32(ClampU32, &Module::GlslUClamp)
FW_COMPARE(CompareEqual, &Module::FOrdEqual, &Module::IEqual)
FW_COMPARE(CompareGreater, &Module::FOrdGreaterThan, &Module::SGreaterThan)
FW_COMPARE(CompareGreaterOrEqual, &Module::FOrdGreaterThanEqual, &Module::SGreaterThanEqual)
FW_COMPARE_U32(CompareGreaterOrEqualU32, &Module::UGreaterThanEqual)
FW_COMPARE_U32(CompareGreaterU32, &Module::UGreaterThan)
FW_COMPARE(CompareLess, &Module::FOrdLessThan, &Module::SLessThan)
FW_COMPARE(CompareLessOrEqual, &Module::FOrdLessThanEqual, &Module::SLessThanEqual)
FW_COMPARE_U32(CompareLessOrEqualU32, &Module::ULessThanEqual)
FW_COMPARE_U32(CompareLessU32, &Module::ULessThan)
FW_COMPARE(CompareNotEqual, &Module::FOrdNotEqual, &Module::INotEqual)
FW_UNARY(Cosine, &Module::GlslCos, nullptr)
FW_UNARY_TYPED(Ddx, FP32, &Module::DPdx)
FW_UNARY_TYPED(Ddy, FP32, &Module::DPdy)
FW_BINARY(Divide, &Module::FDiv, &Module::SDiv)
FW_UNARY(ExponentB2, &Module::GlslExp2, nullptr)
FW_UNARY(Floor, &Module::GlslFloor, nullptr)
FW_TERNARY(FusedMultiplyAdd, &Module::GlslFma, nullptr)
FW_UNARY(LogarithmB2, &Module::GlslLog2, nullptr)
FW_BINARY_TYPED(LogicalAnd, Bool, &Module::LogicalAnd)
FW_BINARY_TYPED(LogicalExclusiveOr, Bool, &Module::LogicalNotEqual)
FW_UNARY_TYPED(LogicalNot, Bool, &Module::LogicalNot)
FW_BINARY_TYPED(LogicalOr, Bool, &Module::LogicalOr)
FW_BINARY(Maximum, &Module::GlslFMax, &Module::GlslSMax)
FW_BINARY_TYPED(MaximumU32, U32, &Module::GlslUMax)
FW_BINARY(Minimum, &Module::GlslFMin, &Module::GlslSMin)
FW_BINARY_TYPED(MinimumU32, U32, &Module::GlslUMin)
FW_BINARY(Modulo, &Module::FMod, nullptr)
FW_BINARY(Multiply, &Module::FMul, &Module::IMul)
FW_UNARY(Negate, &Module::FNegate, &Module::SNegate)
FW_UNARY(ReciprocalSquareRoot, &Module::GlslInverseSqrt, nullptr)
FW_UNARY(Round, &Module::GlslRoundEven, nullptr)
FW_BINARY_TYPED(ShiftLeft, S32, &Module::ShiftLeftLogical)
FW_BINARY_TYPED(ShiftRightS32, S32, &Module::ShiftRightArithmetic)
FW_BINARY_TYPED(ShiftRightU32, S32, &Module::ShiftRightLogical)
FW_UNARY(Sine, &Module::GlslSin, nullptr)
FW_UNARY(SquareRoot, &Module::GlslSqrt, nullptr)
FW_BINARY(Subtract, &Module::FSub, &Module::ISub)
FW_UNARY(Truncate, &Module::GlslTrunc, nullptr)

#undef FW_UNARY
#undef FW_UNARY_TYPED
#undef FW_BINARY
#undef FW_BINARY_TYPED
#undef FW_TERNARY
#undef FW_TERNARY_U32
#undef FW_COMPARE
#undef FW_COMPARE_U32

constexpr size_t kTableSize = static_cast<size_t>(Instruction::Count);

// Slots without a generator: no instruction (0), the branches, Copy and MarkLabel, which the
// structured program never holds; and the rows of texture and image access, which this back end
// does not generate yet. Both kinds fail with the instruction's name.
constexpr std::array<Generator, kTableSize> MakeTable() {
    // The empty braces set every slot to nullptr, and Generate takes a null slot as "no
    // generator". Without them the entries not set below would be indeterminate.
    std::array<Generator, kTableSize> table{};
    // The opcode's number is the slot index, so the order of the calls below does not matter, but
    // a second call for the same instruction would silently replace the first. An instruction
    // added to the enumeration without a line here compiles and then fails when it is first
    // generated.
    auto set = [&table](Instruction inst, Generator generator) { table[static_cast<size_t>(inst)] = generator; };
    set(Instruction::Absolute, GenerateAbsolute);
    set(Instruction::Add, GenerateAdd);
    set(Instruction::AtomicAdd, Rows::GenerateAtomicAdd);
    set(Instruction::AtomicAnd, Rows::GenerateAtomicAnd);
    set(Instruction::AtomicCompareAndSwap, Rows::GenerateAtomicCompareAndSwap);
    set(Instruction::AtomicMaxS32, Rows::GenerateAtomicMaxS32);
    set(Instruction::AtomicMaxU32, Rows::GenerateAtomicMaxU32);
    set(Instruction::AtomicMinS32, Rows::GenerateAtomicMinS32);
    set(Instruction::AtomicMinU32, Rows::GenerateAtomicMinU32);
    set(Instruction::AtomicOr, Rows::GenerateAtomicOr);
    set(Instruction::AtomicSwap, Rows::GenerateAtomicSwap);
    set(Instruction::AtomicXor, Rows::GenerateAtomicXor);
    set(Instruction::Ballot, Rows::GenerateBallot);
    set(Instruction::Barrier, Rows::GenerateBarrier);
    set(Instruction::BitCount, GenerateBitCount);
    set(Instruction::BitfieldExtractS32, GenerateBitfieldExtractS32);
    set(Instruction::BitfieldExtractU32, GenerateBitfieldExtractU32);
    set(Instruction::BitfieldInsert, GenerateBitfieldInsert);
    set(Instruction::BitfieldReverse, GenerateBitfieldReverse);
    set(Instruction::BitwiseAnd, GenerateBitwiseAnd);
    set(Instruction::BitwiseExclusiveOr, GenerateBitwiseExclusiveOr);
    set(Instruction::BitwiseNot, GenerateBitwiseNot);
    set(Instruction::BitwiseOr, GenerateBitwiseOr);
    set(Instruction::Call, Rows::GenerateCall);
    set(Instruction::Ceiling, GenerateCeiling);
    set(Instruction::Clamp, GenerateClamp);
    set(Instruction::ClampU32, GenerateClampU32);
    set(Instruction::Comment, Rows::GenerateComment);
    set(Instruction::CompareEqual, GenerateCompareEqual);
    set(Instruction::CompareGreater, GenerateCompareGreater);
    set(Instruction::CompareGreaterOrEqual, GenerateCompareGreaterOrEqual);
    set(Instruction::CompareGreaterOrEqualU32, GenerateCompareGreaterOrEqualU32);
    set(Instruction::CompareGreaterU32, GenerateCompareGreaterU32);
    set(Instruction::CompareLess, GenerateCompareLess);
    set(Instruction::CompareLessOrEqual, GenerateCompareLessOrEqual);
    set(Instruction::CompareLessOrEqualU32, GenerateCompareLessOrEqualU32);
    set(Instruction::CompareLessU32, GenerateCompareLessU32);
    set(Instruction::CompareNotEqual, GenerateCompareNotEqual);
    set(Instruction::ConditionalSelect, Rows::GenerateConditionalSelect);
    set(Instruction::ConvertFP32ToFP64, Rows::GenerateConvertFP32ToFP64);
    set(Instruction::ConvertFP32ToS32, Rows::GenerateConvertFP32ToS32);
    set(Instruction::ConvertFP32ToU32, Rows::GenerateConvertFP32ToU32);
    set(Instruction::ConvertFP64ToFP32, Rows::GenerateConvertFP64ToFP32);
    set(Instruction::ConvertFP64ToS32, Rows::GenerateConvertFP64ToS32);
    set(Instruction::ConvertFP64ToU32, Rows::GenerateConvertFP64ToU32);
    set(Instruction::ConvertS32ToFP32, Rows::GenerateConvertS32ToFP32);
    set(Instruction::ConvertS32ToFP64, Rows::GenerateConvertS32ToFP64);
    set(Instruction::ConvertU32ToFP32, Rows::GenerateConvertU32ToFP32);
    set(Instruction::ConvertU32ToFP64, Rows::GenerateConvertU32ToFP64);
    set(Instruction::Cosine, GenerateCosine);
    set(Instruction::Ddx, GenerateDdx);
    set(Instruction::Ddy, GenerateDdy);
    set(Instruction::Discard, Rows::GenerateDiscard);
    set(Instruction::Divide, GenerateDivide);
    set(Instruction::EmitVertex, Rows::GenerateEmitVertex);
    set(Instruction::EndPrimitive, Rows::GenerateEndPrimitive);
    set(Instruction::ExponentB2, GenerateExponentB2);
    set(Instruction::FSIBegin, Rows::GenerateFSIBegin);
    set(Instruction::FSIEnd, Rows::GenerateFSIEnd);
    set(Instruction::FindLSB, Rows::GenerateFindLSB);
    set(Instruction::FindMSBS32, Rows::GenerateFindMSBS32);
    set(Instruction::FindMSBU32, Rows::GenerateFindMSBU32);
    set(Instruction::Floor, GenerateFloor);
    set(Instruction::FusedMultiplyAdd, GenerateFusedMultiplyAdd);
    set(Instruction::GroupMemoryBarrier, Rows::GenerateGroupMemoryBarrier);
    set(Instruction::IsNan, Rows::GenerateIsNan);
    set(Instruction::Load, Rows::GenerateLoad);
    set(Instruction::LogarithmB2, GenerateLogarithmB2);
    set(Instruction::LogicalAnd, GenerateLogicalAnd);
    set(Instruction::LogicalExclusiveOr, GenerateLogicalExclusiveOr);
    set(Instruction::LogicalNot, GenerateLogicalNot);
    set(Instruction::LogicalOr, GenerateLogicalOr);
    set(Instruction::LoopBreak, Rows::GenerateLoopBreak);
    set(Instruction::LoopContinue, Rows::GenerateLoopContinue);
    set(Instruction::Maximum, GenerateMaximum);
    set(Instruction::MaximumU32, GenerateMaximumU32);
    set(Instruction::MemoryBarrier, Rows::GenerateMemoryBarrier);
    set(Instruction::Minimum, GenerateMinimum);
    set(Instruction::MinimumU32, GenerateMinimumU32);
    set(Instruction::Modulo, GenerateModulo);
    set(Instruction::Multiply, GenerateMultiply);
    set(Instruction::MultiplyHighS32, Rows::GenerateMultiplyHighS32);
    set(Instruction::MultiplyHighU32, Rows::GenerateMultiplyHighU32);
    set(Instruction::Negate, GenerateNegate);
    set(Instruction::PackDouble2x32, Rows::GeneratePackDouble2x32);
    set(Instruction::PackHalf2x16, Rows::GeneratePackHalf2x16);
    set(Instruction::ReciprocalSquareRoot, GenerateReciprocalSquareRoot);
    set(Instruction::Return, Rows::GenerateReturn);
    set(Instruction::Round, GenerateRound);
    set(Instruction::ShiftLeft, GenerateShiftLeft);
    set(Instruction::ShiftRightS32, GenerateShiftRightS32);
    set(Instruction::ShiftRightU32, GenerateShiftRightU32);
    set(Instruction::Shuffle, Rows::GenerateShuffle);
    set(Instruction::ShuffleDown, Rows::GenerateShuffleDown);
    set(Instruction::ShuffleUp, Rows::GenerateShuffleUp);
    set(Instruction::ShuffleXor, Rows::GenerateShuffleXor);
    set(Instruction::Sine, GenerateSine);
    set(Instruction::SquareRoot, GenerateSquareRoot);
    set(Instruction::Store, Rows::GenerateStore);
    set(Instruction::Subtract, GenerateSubtract);
    set(Instruction::SwizzleAdd, Rows::GenerateSwizzleAdd);
    set(Instruction::Truncate, GenerateTruncate);
    set(Instruction::UnpackDouble2x32, Rows::GenerateUnpackDouble2x32);
    set(Instruction::UnpackHalf2x16, Rows::GenerateUnpackHalf2x16);
    set(Instruction::VectorExtract, Rows::GenerateVectorExtract);
    set(Instruction::VoteAll, Rows::GenerateVoteAll);
    set(Instruction::VoteAllEqual, Rows::GenerateVoteAllEqual);
    set(Instruction::VoteAny, Rows::GenerateVoteAny);
    return table;
}

// Being constexpr, the table is complete before any code runs and does not depend on the order of
// static initialisation. An index outside the array in MakeTable would fail to compile.
constexpr std::array<Generator, kTableSize> kGenerators = MakeTable();

}  // namespace

OperationResult Instructions::Generate(CodeGenContext& context, AstOperation* operation) {
    // The mask drops the FP32 and FP64 bits, so Add has one slot for all its types; the shape
    // reads those bits again from the unmasked instruction.
    const auto index = static_cast<size_t>(operation->Inst & Instruction::Mask);
    // The array's index operator does no range check of its own, so a masked value at or above
    // Instruction::Count has to be caught before the lookup.
    if (index >= kGenerators.size()) {
        throw IndexOutOfRangeException("Index was outside the bounds of the array.");
    }
    const Generator generator = kGenerators[index];
    // The same exception type as for a missing integer form in SelectForm: here the whole row is
    // absent, there only one form of it.
    if (generator == nullptr) {
        throw NotImplementedException(IntermediateRepresentation::GetName(operation->Inst));
    }
    return generator(context, operation);
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Spirv
