// The instruction table: the rows made of generic shapes, the precision rule, the dispatch's
// failures, and the operand fetch (constants, undefined values, conversions between types).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/SpirvTestSupport.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::IAstNode;
using Translation::AggregateType;

// Checks the SPIR-V back end by building tiny statement trees, generating a module from each and
// searching its disassembly for the expected text. The row tests are table driven: a case names an
// instruction, its source count and its result type, and GenerateRow turns it into a
// one-assignment program, validates the module and returns the text. Other tests build their trees
// by hand to control block placement, host capabilities or operand types, and these have to be set
// before Generate is called. The operand fetch tests skip the trees and ask a code generation
// context directly for constants, so their expected text depends on the order of the calls.
bool Has(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// Counts matches that do not overlap, because the search resumes after the whole needle: "aa" is
// found twice in "aaaa". The needle must not be empty, since the position would then never advance
// and the loop would not end.
size_t Count(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

// The bit pattern is kept as an integer because tree constants carry raw bits. Read as FP32 it is
// 1.0, read as S32 it is 1065353216.
constexpr int kOne = 0x3F800000;  // 1.0f

struct RowCase {
    Instruction Inst;
    // Must stay between 0 and 4, because GenerateRow indexes its four constants with it.
    int Sources;
    // The type of the local that receives the value. Comparisons use Bool here whatever type their
    // operands have.
    AggregateType Result;
    // Matched as a plain substring. Adding an id, as in "OpFAdd %4", also pins the result type,
    // because the type id is the first operand after the opcode.
    const char* Emits;  // text of the emitted instruction in the disassembly
};

// `local` = the operation over constant sources 1.0f, 2, 3, 4 (each read as the row needs).
std::string GenerateRow(const RowCase& row, std::string* failure = nullptr) {
    // A new program for each call keeps the ids of one row independent of the others, which the
    // rows that name an id such as %4 rely on.
    TreeProgram tree;
    static constexpr int kValues[] = {kOne, 2, 3, 4};
    std::vector<IAstNode*> sources;
    // Takes the first row.Sources values in order, so a three-source row such as Clamp gets kOne,
    // 2 and 3, and only a four-source row reaches the 4.
    for (int i = 0; i < row.Sources; ++i) {
        sources.push_back(TreeProgram::Constant(kValues[i]));
    }
    AstOperand* local = tree.Local(row.Result);
    tree.Main->Add(TreeProgram::Assign(local, AstOperation::New(row.Inst, sources)));
    const auto module = tree.Generate();
    const ::testing::AssertionResult valid = IsValidModule(module);
    // The message is written only when validation fails, so a caller that passes in an empty
    // string can treat a string that is still empty as success.
    if (!valid && failure != nullptr) {
        *failure = valid.message();
    }
    // Returned for an invalid module too, so that the caller can still print the text next to the
    // validator's message.
    return Disassembly(module);
}

// A row has to pass two checks: the module validates, which catches operands of the wrong type,
// and the expected instruction appears, which catches a valid module made with the wrong opcode.
TEST(SpirvInstructionRowsTest, GenericRowsEmitTheirInstruction) {
    using I = Instruction;
    constexpr AggregateType FP32 = AggregateType::FP32;
    constexpr AggregateType FP64 = AggregateType::FP64;
    constexpr AggregateType S32 = AggregateType::S32;
    constexpr AggregateType U32 = AggregateType::U32;
    constexpr AggregateType Bool = AggregateType::Bool;
    // The FP32 or FP64 flag picks the float form of an instruction, and no flag means the integer
    // form: Add alone expects OpIAdd, Add with FP32 expects OpFAdd. The row carrying both flags
    // expects a double result. Names without the Op prefix, such as FAbs, belong to the GLSL
    // extended instruction set and appear as operands of OpExtInst.
    const RowCase rows[] = {
        {I::Absolute | I::FP32, 1, FP32, "FAbs"},
        {I::Absolute, 1, S32, "SAbs"},
        {I::Add | I::FP32, 2, FP32, "OpFAdd %4"},
        {I::Add | I::FP64, 2, FP64, "OpFAdd"},
        {I::Add | I::FP64 | I::FP32, 2, FP64, "OpFAdd"},
        {I::Add, 2, S32, "OpIAdd"},
        {I::BitCount, 1, S32, "OpBitCount"},
        {I::BitfieldExtractS32, 3, S32, "OpBitFieldSExtract"},
        {I::BitfieldExtractU32, 3, U32, "OpBitFieldUExtract"},
        {I::BitfieldInsert, 4, U32, "OpBitFieldInsert"},
        {I::BitfieldReverse, 1, S32, "OpBitReverse"},
        {I::BitwiseAnd, 2, S32, "OpBitwiseAnd"},
        {I::BitwiseExclusiveOr, 2, S32, "OpBitwiseXor"},
        {I::BitwiseNot, 1, S32, "OpNot"},
        {I::BitwiseOr, 2, S32, "OpBitwiseOr"},
        {I::Ceiling | I::FP32, 1, FP32, "Ceil"},
        {I::Clamp | I::FP32, 3, FP32, "FClamp"},
        {I::Clamp, 3, S32, "SClamp"},
        {I::ClampU32, 3, U32, "UClamp"},
        {I::CompareEqual | I::FP32, 2, Bool, "OpFOrdEqual"},
        {I::CompareEqual, 2, Bool, "OpIEqual"},
        {I::CompareGreater, 2, Bool, "OpSGreaterThan"},
        {I::CompareGreaterOrEqual | I::FP64, 2, Bool, "OpFOrdGreaterThanEqual"},
        {I::CompareGreaterOrEqualU32, 2, Bool, "OpUGreaterThanEqual"},
        {I::CompareGreaterU32, 2, Bool, "OpUGreaterThan"},
        {I::CompareLess | I::FP32, 2, Bool, "OpFOrdLessThan"},
        {I::CompareLessOrEqual, 2, Bool, "OpSLessThanEqual"},
        {I::CompareLessOrEqualU32, 2, Bool, "OpULessThanEqual"},
        {I::CompareLessU32, 2, Bool, "OpULessThan"},
        {I::CompareNotEqual | I::FP32, 2, Bool, "OpFOrdNotEqual"},
        {I::CompareNotEqual, 2, Bool, "OpINotEqual"},
        {I::Cosine | I::FP32, 1, FP32, "Cos"},
        {I::Ddx | I::FP32, 1, FP32, "OpDPdx"},
        {I::Ddy | I::FP32, 1, FP32, "OpDPdy"},
        {I::Divide | I::FP32, 2, FP32, "OpFDiv"},
        {I::Divide, 2, S32, "OpSDiv"},
        {I::ExponentB2 | I::FP32, 1, FP32, "Exp2"},
        {I::Floor | I::FP64, 1, FP64, "Floor"},
        {I::FusedMultiplyAdd | I::FP32, 3, FP32, "Fma"},
        {I::LogarithmB2 | I::FP32, 1, FP32, "Log2"},
        {I::LogicalAnd, 2, Bool, "OpLogicalAnd"},
        {I::LogicalExclusiveOr, 2, Bool, "OpLogicalNotEqual"},
        {I::LogicalNot, 1, Bool, "OpLogicalNot"},
        {I::LogicalOr, 2, Bool, "OpLogicalOr"},
        {I::Maximum | I::FP32, 2, FP32, "FMax"},
        {I::Maximum, 2, S32, "SMax"},
        {I::MaximumU32, 2, U32, "UMax"},
        {I::Minimum | I::FP32, 2, FP32, "FMin"},
        {I::Minimum, 2, S32, "SMin"},
        {I::MinimumU32, 2, U32, "UMin"},
        {I::Modulo | I::FP32, 2, FP32, "OpFMod"},
        {I::Multiply | I::FP32, 2, FP32, "OpFMul"},
        {I::Multiply, 2, S32, "OpIMul"},
        {I::Negate | I::FP32, 1, FP32, "OpFNegate"},
        {I::Negate, 1, S32, "OpSNegate"},
        {I::ReciprocalSquareRoot | I::FP32, 1, FP32, "InverseSqrt"},
        {I::Round | I::FP32, 1, FP32, "RoundEven"},
        {I::ShiftLeft, 2, S32, "OpShiftLeftLogical"},
        {I::ShiftRightS32, 2, S32, "OpShiftRightArithmetic"},
        {I::ShiftRightU32, 2, S32, "OpShiftRightLogical %6"},  // S32 result, as all shifts
        {I::Sine | I::FP32, 1, FP32, "Sin"},
        {I::SquareRoot | I::FP32, 1, FP32, "Sqrt"},
        {I::Subtract | I::FP32, 2, FP32, "OpFSub"},
        {I::Subtract, 2, S32, "OpISub"},
        {I::Truncate | I::FP32, 1, FP32, "Trunc"},
    };
    // EXPECT rather than ASSERT lets the loop go on after a bad row, so one run reports all the
    // rows that fail.
    for (const RowCase& row : rows) {
        std::string failure;
        const std::string text = GenerateRow(row, &failure);
        // The loop gives no hint of which row failed, so the instruction's name is put in front of
        // both messages.
        const std::string name = IR::GetName(row.Inst);
        EXPECT_TRUE(failure.empty()) << name << "\n" << failure;
        EXPECT_TRUE(Has(text, row.Emits)) << name << "\n" << text;
    }
}

// The rows outside the generic shapes that compute a value: selection, the NaN test,
// conversions, bit scans, high multiplications, packing, votes, ballots and shuffles.
TEST(SpirvInstructionRowsTest, ValueRowsEmitTheirInstructions) {
    using I = Instruction;
    constexpr AggregateType FP32 = AggregateType::FP32;
    constexpr AggregateType FP64 = AggregateType::FP64;
    constexpr AggregateType S32 = AggregateType::S32;
    constexpr AggregateType U32 = AggregateType::U32;
    constexpr AggregateType Bool = AggregateType::Bool;
    // Several of these instructions return more than the scalar local can hold: the extended
    // multiplications give a structure with the low and high halves, the unpack instructions a
    // vector of two and the ballot a vector of four. Such a row validates only if one member is
    // extracted before the store.
    const RowCase rows[] = {
        {I::ConditionalSelect, 3, S32, "OpSelect"},
        {I::ConditionalSelect | I::FP32, 3, FP32, "OpSelect"},
        {I::ConditionalSelect | I::FP64, 3, FP64, "OpSelect"},
        {I::IsNan | I::FP32, 1, Bool, "OpIsNan"},
        {I::IsNan | I::FP64, 1, Bool, "OpIsNan"},
        {I::ConvertFP32ToFP64, 1, FP64, "OpFConvert"},
        {I::ConvertFP64ToFP32, 1, FP32, "OpFConvert"},
        {I::ConvertFP32ToS32, 1, S32, "OpConvertFToS"},
        {I::ConvertFP32ToU32, 1, U32, "OpConvertFToU"},
        {I::ConvertFP64ToS32, 1, S32, "OpConvertFToS"},
        {I::ConvertFP64ToU32, 1, U32, "OpConvertFToU"},
        {I::ConvertS32ToFP32, 1, FP32, "OpConvertSToF"},
        {I::ConvertS32ToFP64, 1, FP64, "OpConvertSToF"},
        {I::ConvertU32ToFP32, 1, FP32, "OpConvertUToF"},
        {I::ConvertU32ToFP64, 1, FP64, "OpConvertUToF"},
        {I::FindLSB, 1, U32, "FindILsb"},
        {I::FindMSBS32, 1, U32, "FindSMsb"},
        {I::FindMSBU32, 1, U32, "FindUMsb"},
        {I::MultiplyHighS32, 2, S32, "OpSMulExtended"},
        {I::MultiplyHighU32, 2, U32, "OpUMulExtended"},
        {I::PackDouble2x32, 2, FP64, "PackDouble2x32"},
        {I::PackHalf2x16, 2, U32, "PackHalf2x16"},
        {I::UnpackDouble2x32, 1, U32, "UnpackDouble2x32"},
        {I::UnpackHalf2x16, 1, FP32, "UnpackHalf2x16"},
        {I::Ballot, 1, U32, "OpGroupNonUniformBallot"},
        {I::VoteAll, 1, Bool, "OpGroupNonUniformAll"},
        {I::VoteAllEqual, 1, Bool, "OpGroupNonUniformAllEqual"},
        {I::VoteAny, 1, Bool, "OpGroupNonUniformAny"},
        {I::Shuffle, 2, FP32, "OpGroupNonUniformShuffle"},
        {I::ShuffleDown, 2, FP32, "OpGroupNonUniformShuffleDown"},
        {I::ShuffleUp, 2, FP32, "OpGroupNonUniformShuffleUp"},
        {I::ShuffleXor, 2, FP32, "OpGroupNonUniformShuffleXor"},
    };
    // The validity check matters most for the conversions here, whose source and result types
    // differ: the opcode could be right while an operand was fetched in the wrong type.
    for (const RowCase& row : rows) {
        std::string failure;
        const std::string text = GenerateRow(row, &failure);
        const std::string name = IR::GetName(row.Inst);
        EXPECT_TRUE(failure.empty()) << name << "\n" << failure;
        EXPECT_TRUE(Has(text, row.Emits)) << name << "\n" << text;
    }
}

// A constant component index is a literal of OpCompositeExtract; a computed one is read at run time.
TEST(SpirvInstructionRowsTest, VectorExtractByConstantAndComputedIndex) {
    TreeProgram tree;
    // Never assigned, because only its type matters: the test looks at how a component is
    // addressed, not at its value.
    AstOperand* vector = tree.Local(AggregateType::FP32 | AggregateType::Vector4);
    AstOperand* index = tree.Local(AggregateType::S32);
    // Storing the index in a local first is what makes it a computed one. Passing the constant 2
    // straight to the extract would take the literal path instead.
    tree.Main->Add(TreeProgram::Assign(index, TreeProgram::Constant(2)));
    // Index 3 is the last component of a four-component vector.
    tree.Main->Add(TreeProgram::Assign(tree.Local(AggregateType::FP32),
                                       TreeProgram::Op(Instruction::VectorExtract, {vector, TreeProgram::Constant(3)})));
    tree.Main->Add(
        TreeProgram::Assign(tree.Local(AggregateType::FP32), TreeProgram::Op(Instruction::VectorExtract, {vector, index})));
    const auto module = tree.Generate();
    EXPECT_TRUE(IsValidModule(module));
    const std::string text = Disassembly(module);
    EXPECT_TRUE(Has(text, "OpCompositeExtract")) << text;
    // Exactly one, for the index held in the local. A count of two would mean that the constant
    // index had also gone through the run-time path.
    EXPECT_EQ(Count(text, "OpVectorExtractDynamic"), 1u) << text;
}

// The quad swizzle-add reads the lane's two-bit field of the mask and looks both factors up.
TEST(SpirvInstructionRowsTest, SwizzleAddLooksUpFactorsByLane) {
    TreeProgram tree;
    // OR-ed in so that helper bits already present stay set, and done before Generate, which
    // builds the module from this state.
    tree.H.Info.HelperFunctionsMask = tree.H.Info.HelperFunctionsMask | StructuredIr::ProgramHelperMask::SwizzleAdd;
    // The mask 0x20 is 10 00 00 in binary. With two bits for each lane, counted from the lowest,
    // lane 2 selects entry 2 and lanes 0, 1 and 3 select entry 0.
    tree.Main->Add(TreeProgram::Assign(
        tree.Local(AggregateType::FP32),
        TreeProgram::Op(Instruction::SwizzleAdd, {TreeProgram::Constant(kOne), TreeProgram::Constant(kOne),
                                                  TreeProgram::Constant(0x20)})));
    const auto module = tree.Generate();
    EXPECT_TRUE(IsValidModule(module));
    const std::string text = Disassembly(module);
    EXPECT_TRUE(Has(text, "BuiltIn SubgroupLocalInvocationId")) << text;
    // The newline ends the match right after the number, so a constant that merely begins with -1
    // does not count.
    EXPECT_TRUE(Has(text, "OpConstant %4 -1\n")) << text;
    // One constant table for each of the two factors, and below one run-time lookup into each
    // table.
    EXPECT_EQ(Count(text, "OpConstantComposite"), 2u) << text;
    EXPECT_EQ(Count(text, "OpVectorExtractDynamic"), 2u) << text;
}

// Without host support for barriers in divergent code, only a barrier that every invocation
// reaches is kept: at the top of the entry function, before any return.
TEST(SpirvInstructionRowsTest, BarrierPlacement) {
    using StructuredIr::AstBlock;
    using StructuredIr::AstBlockType;
    struct Case {
        const char* Name;
        // Copied to the host capability that permits barriers in code which not all invocations
        // reach.
        bool Divergence;
        bool InIf;
        // Puts a conditional return in front of the barrier, which itself stays at the top level
        // of the function.
        bool AfterReturn;
        bool Emitted;
    };
    // The first three cases share a host without divergence support and vary only the position.
    // The last repeats the second position with support turned on, which shows that the host flag
    // alone brings the barrier back.
    const Case cases[] = {
        {"top level", false, false, false, true},
        {"inside if", false, true, false, false},
        {"after a return", false, false, true, false},
        {"inside if, host allows divergence", true, true, false, true},
    };
    for (const Case& c : cases) {
        TreeProgram tree(Translation::ShaderDefinitions(ShaderStage::Compute, 64, 1, 1));
        tree.H.Host.SupportsShaderBarrierDivergence = c.Divergence;
        // The block that will receive the barrier: the main block, unless the case moves it into
        // an if.
        AstBlock* where = tree.Main;
        if (c.InIf) {
            where = TreeProgram::Block(AstBlockType::If);
            // The if block joins the tree while still empty. That works because blocks are handled
            // by pointer, so the barrier added later lands in the same block.
            tree.Main->Add(where);
        }
        if (c.AfterReturn) {
            // The return sits inside an if, so the statements after it can still run, but no
            // longer for certain in every invocation.
            AstBlock* early = TreeProgram::Block(AstBlockType::If);
            early->Add(TreeProgram::Op(Instruction::Return));
            tree.Main->Add(early);
        }
        where->Add(TreeProgram::Op(Instruction::Barrier));
        // Both memory barriers go in the main block in all cases, even after the early return.
        // Unlike the control barrier they make no invocation wait for another, so their position
        // does not matter.
        tree.Main->Add(TreeProgram::Op(Instruction::MemoryBarrier));
        tree.Main->Add(TreeProgram::Op(Instruction::GroupMemoryBarrier));
        const auto module = tree.Generate();
        EXPECT_TRUE(IsValidModule(module)) << c.Name;
        const std::string text = Disassembly(module);
        // Compared with the expected flag instead of just tested for presence, so the cases that
        // drop the barrier also prove its absence.
        EXPECT_EQ(Has(text, "OpControlBarrier"), c.Emitted) << c.Name << "\n" << text;
        // 264 is 8 + 256, the two semantics bits named at the end of the line. The space and
        // newline around the number keep it from matching inside a longer one.
        EXPECT_EQ(Has(text, " 264\n"), c.Emitted) << c.Name;  // AcquireRelease | WorkgroupMemory
        // OpControlBarrier does not contain this text, so the count stays at two whether or not
        // the control barrier was emitted.
        EXPECT_EQ(Count(text, "OpMemoryBarrier"), 2u) << c.Name;
        EXPECT_TRUE(Has(text, " 3400\n")) << c.Name;
    }
}

// Float binary and ternary results keep exact rounding (NoContraction) unless the host allows
// reduced precision and the operation does not insist; unary and integer forms are never marked.
TEST(SpirvInstructionRowsTest, PrecisionDecoration) {
    struct Case {
        Instruction Inst;
        int Sources;
        AggregateType Result;
        // A property of the host, which applies to the whole module.
        bool ReducedPrecision;
        // A property of the single operation, which overrides the host's permission.
        bool ForcePrecise;
        bool Decorated;
    };
    // The three multiplications walk through the rule: no reduced precision gives the decoration,
    // reduced precision removes it, and forcing brings it back. The last two rows force precision
    // on a unary and an integer operation and still expect no decoration.
    const Case cases[] = {
        {Instruction::Multiply | Instruction::FP32, 2, AggregateType::FP32, false, false, true},
        {Instruction::Multiply | Instruction::FP32, 2, AggregateType::FP32, true, false, false},
        {Instruction::Multiply | Instruction::FP32, 2, AggregateType::FP32, true, true, true},
        {Instruction::FusedMultiplyAdd | Instruction::FP32, 3, AggregateType::FP32, false, false, true},
        {Instruction::Negate | Instruction::FP32, 1, AggregateType::FP32, false, true, false},
        {Instruction::Add, 2, AggregateType::S32, false, true, false},
    };
    for (const Case& c : cases) {
        TreeProgram tree;
        tree.H.Host.ReducedPrecision = c.ReducedPrecision;
        std::vector<IAstNode*> sources;
        for (int i = 0; i < c.Sources; ++i) {
            sources.push_back(TreeProgram::Constant(kOne));
        }
        // The longer form of New is needed because it accepts the precise flag. The last argument
        // matches the number of sources pushed above.
        AstOperation* operation = AstOperation::New(c.Inst, IR::StorageKind::None, c.ForcePrecise, sources, c.Sources);
        tree.Main->Add(TreeProgram::Assign(tree.Local(c.Result), operation));
        const auto module = tree.Generate();
        EXPECT_TRUE(IsValidModule(module));
        // The search covers the whole module, so a program holds just one operation under test;
        // with two, the decoration could not be traced to either.
        EXPECT_EQ(Has(Disassembly(module), "NoContraction"), c.Decorated)
            << IR::GetName(c.Inst) << " reduced " << c.ReducedPrecision << " precise " << c.ForcePrecise;
    }
}

// Slots without a generator fail with the instruction's name; an index past the table fails as such.
TEST(SpirvInstructionRowsTest, DispatchFailures) {
    // The text is compared with the whole exception message, so it must be the exact instruction
    // name.
    const std::pair<Instruction, const char*> missing[] = {
        {Instruction::Copy, "Copy"},
        {Instruction::Branch, "Branch"},
        {Instruction::MarkLabel, "MarkLabel"},
        {Instruction::TextureSample, "TextureSample"},
        {Instruction::TextureQuerySize, "TextureQuerySize"},
    };
    for (const auto& [inst, name] : missing) {
        TreeProgram tree;
        tree.Main->Add(TreeProgram::Op(inst, {TreeProgram::Constant(1)}));
        try {
            tree.Generate();
            // Reached only if Generate returns normally. ADD_FAILURE does not stop the test, so
            // the remaining instructions are still tried.
            ADD_FAILURE() << name << " generated";
        } catch (const NotImplementedException& failure) {
            EXPECT_EQ(failure.message(), name);
        }
    }
    // A float-only row given as an integer operation.
    TreeProgram tree;
    // Floor without an FP32 or FP64 flag asks for the integer form, which has no generator.
    tree.Main->Add(TreeProgram::Op(Instruction::Floor, {TreeProgram::Constant(1)}));
    EXPECT_THROW(tree.Generate(), NotImplementedException);

    TreeProgram past;
    // The enumeration's end value serves as the first index outside the table, so it fails with a
    // different exception from an empty slot inside it.
    past.Main->Add(TreeProgram::Op(Instruction::Count));
    EXPECT_THROW(past.Generate(), IndexOutOfRangeException);

    // A statement read as a value.
    TreeProgram statement;
    // Comment yields no value, so assigning it to a local has nothing to store. The error is
    // raised while the module is generated, not while the tree is built.
    statement.Main->Add(TreeProgram::Assign(statement.Local(AggregateType::S32), TreeProgram::Op(Instruction::Comment)));
    EXPECT_THROW(statement.Generate(), InvalidOperationException);
}

// The operand fetch on a bare context: constants are read in the wanted type without conversion,
// undefined values of vector type are null constants, and booleans convert to -1 and 0.
class SpirvOperandFetchTest : public ::testing::Test {
protected:
    // Passes the same parts of the harness that SpirvHarness::GenerateStructured does, with 1 as
    // its default host API, but builds the context itself so that single fetches can be called.
    SpirvOperandFetchTest()
        : parameters{harness.Structuring.Usage, harness.Structuring.Definitions,
                     harness.Structuring.Resources.Properties, harness.Host, &harness.Structuring.Accessor, 1},
          context(harness.Info, parameters, nullptr, nullptr) {}

    // Finishes the context's module, so it comes after all the fetches of a test. No function is
    // generated, and the text holds just the memory model and what the fetches declared.
    std::string Text() { return Disassembly(context.Generate()); }

    // Must be declared before parameters and context: members are initialised in declaration
    // order, and each of the two is built from the ones above it.
    SpirvHarness harness;
    CodeGen::CodeGenParameters parameters;
    CodeGen::Spirv::CodeGenContext context;
};

// The same bits give three numbers: 1 as FP32, 1065353216 as S32 and 1 as FP64, where the bits are
// taken as a float and then widened. For Bool any non-zero value counts as true, so 5 gives
// OpConstantTrue and 0 gives OpConstantFalse.
TEST_F(SpirvOperandFetchTest, ConstantsAreReadInTheWantedType) {
    AstOperand* one = TreeProgram::Constant(kOne);
    context.Get(AggregateType::FP32, one);
    context.Get(AggregateType::S32, one);
    context.Get(AggregateType::FP64, one);
    context.Get(AggregateType::Bool, TreeProgram::Constant(5));
    context.Get(AggregateType::Bool, TreeProgram::Constant(0));
    // A scalar constant cannot be fetched as a vector. The expected text below contains no vector
    // type, so the rejected call must also leave nothing behind in the module.
    EXPECT_THROW(context.Get(AggregateType::Vector4 | AggregateType::FP32, one), ArgumentException);
    // Ids are handed out in call order, a type just before its first constant, so reordering the
    // fetches above renumbers this text.
    EXPECT_EQ(Text(),
              "               OpMemoryModel Logical Simple\n"
              "          %1 = OpTypeFloat 32\n"
              "          %2 = OpConstant %1 1\n"
              "          %3 = OpTypeInt 32 1\n"
              "          %4 = OpConstant %3 1065353216\n"
              "          %5 = OpTypeFloat 64\n"
              "          %6 = OpConstant %5 1\n"
              "          %7 = OpTypeBool\n"
              "          %8 = OpConstantTrue %7\n"
              "          %9 = OpConstantFalse %7\n");
}

TEST_F(SpirvOperandFetchTest, UndefinedVectorIsANullConstant) {
    context.GetUndefined(AggregateType::Vector4 | AggregateType::FP32);
    context.GetUndefined(AggregateType::Vector2 | AggregateType::U32);
    // The scalar case for contrast: it becomes an ordinary constant 0, while the two vectors
    // become OpConstantNull.
    context.GetUndefined(AggregateType::S32);
    // U32 and S32 are separate types here, OpTypeInt 32 0 and OpTypeInt 32 1, so the signed fetch
    // declares %7 instead of reusing %4.
    EXPECT_EQ(Text(),
              "               OpMemoryModel Logical Simple\n"
              "          %1 = OpTypeFloat 32\n"
              "          %2 = OpTypeVector %1 4\n"
              "          %3 = OpConstantNull %2\n"
              "          %4 = OpTypeInt 32 0\n"
              "          %5 = OpTypeVector %4 2\n"
              "          %6 = OpConstantNull %5\n"
              "          %7 = OpTypeInt 32 1\n"
              "          %8 = OpConstant %7 0\n");
}

// An undefined vector assigned to a vector local gives a valid module.
TEST(SpirvUndefinedValueTest, VectorLocalFromUndefinedValidates) {
    TreeProgram tree;
    tree.Main->Add(
        TreeProgram::Assign(tree.Local(AggregateType::Vector4 | AggregateType::FP32), TreeProgram::Undefined()));
    // Covers the scalar path in the same module, so both forms of an undefined value pass through
    // the validator.
    tree.Main->Add(TreeProgram::Assign(tree.Local(AggregateType::FP32), TreeProgram::Undefined()));
    const auto module = tree.Generate();
    EXPECT_TRUE(IsValidModule(module));
    EXPECT_TRUE(Has(Disassembly(module), "OpConstantNull"));
}

// Booleans stored as integers become -1 or 0; integers read as booleans compare with 0.
TEST(SpirvConversionTest, BooleanConversionsValidate) {
    TreeProgram tree;
    AstOperand* flag = tree.Local(AggregateType::Bool);
    AstOperand* word = tree.Local(AggregateType::U32);
    AstOperand* real = tree.Local(AggregateType::FP32);
    tree.Main->Add(TreeProgram::Assign(flag, TreeProgram::Constant(1)));
    // Bool to U32: this assignment is the source of the OpSelect expected below, which picks -1 or
    // 0.
    tree.Main->Add(TreeProgram::Assign(word, flag));
    tree.Main->Add(TreeProgram::Assign(real, TreeProgram::Constant(kOne)));
    // Float to Bool: the expected OpINotEqual shows that the comparison with 0 is made on
    // integers, not with a float compare.
    tree.Main->Add(TreeProgram::Assign(flag, real));
    const auto module = tree.Generate();
    EXPECT_TRUE(IsValidModule(module));
    const std::string text = Disassembly(module);
    EXPECT_TRUE(Has(text, "OpSelect")) << text;
    EXPECT_TRUE(Has(text, "OpINotEqual")) << text;
    // The disassembler prints -1 only for a signed type, so the value is selected as a signed
    // integer even though the local receiving it is U32.
    EXPECT_TRUE(Has(text, "OpConstant %6 -1")) << text;
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
