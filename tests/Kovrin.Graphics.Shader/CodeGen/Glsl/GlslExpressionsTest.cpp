// Expression text: the instruction table's operator and call forms, the parenthesis rule, the
// negation, reinterpret casts, the types of nodes, and the special forms, on trees written
// directly.

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGen.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGenHelper.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGenMemory.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGenSpecials.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/TypeConversion.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/Glsl/GlslTestSupport.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using CodeGen::Glsl::CodeGenContext;
using CodeGen::Glsl::OperandManager;
using CodeGen::Glsl::TypeConversion;
using CodeGen::Glsl::Instructions::InstGen;
using CodeGen::Glsl::Instructions::InstGenHelper;
using CodeGen::Glsl::Instructions::InstGenMemory;
using CodeGen::Glsl::Instructions::InstType;
using IR::IoVariable;
using IR::StorageKind;
using IR::TextureFlags;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::AstTextureOperation;
using StructuredIr::IAstNode;
using Translation::AggregateType;

// Builds small expression trees by hand and compares the GLSL text printed for them, and in places
// the node type, with exact strings. A fixture makes operands and operations, and its text helper
// rebuilds the code generation context before each print, so a change to the harness shows in the
// next string. Locals are named by the order of their creation, which ties the expected strings to
// the order of the declarations in a test. A derived fixture first registers textures with the
// resource manager, because their printed names come from those bindings.
class GlslExpressionTest : public ::testing::Test {
protected:
    // The printed function takes an FP32 and then an S32, so argument 0 meets a float consumer as
    // it is and argument 1 needs a cast. The S32 return type lets an S32 local be returned without
    // one.
    explicit GlslExpressionTest(Translation::ShaderDefinitions definitions =
                                    Translation::ShaderDefinitions(ShaderStage::Compute, 32, 1, 1))
        : h(std::move(definitions)),
          function(StructuredIr::AstBlock::New(StructuredIr::AstBlockType::Main), "fun1", AggregateType::S32,
                   {AggregateType::FP32, AggregateType::S32}, {AggregateType::U32}) {}

    // A fresh context over the harness as it stands, printing `function`.
    CodeGenContext& Context() {
        // The parameters are replaced before the context that is built from them. A reference
        // returned by an earlier call dies here, so don't hold one across a call to Text or
        // Context.
        parameters = std::make_unique<CodeGen::CodeGenParameters>(CodeGen::CodeGenParameters{
            h.Structuring.Usage, h.Structuring.Definitions, h.Structuring.Resources.Properties, h.Host,
            &h.Structuring.Accessor, h.HostApi});
        context = std::make_unique<CodeGenContext>(h.Info, *parameters);
        context->CurrentFunction = &function;
        // A new context knows no locals, so the pending ones are declared again in creation order.
        // The check holds the declared name to the one predicted in Local; a local made after this
        // loop is unknown to the returned context.
        for (auto& [name, local] : pending) {
            EXPECT_EQ(context->OperandManager.DeclareLocal(local), name);
        }
        return *context;
    }

    // Locals named temp_0, temp_1, ... in the order made.
    AstOperand* Local(AggregateType type) {
        AstOperand* local = AstOperand::New();
        local->Type = IR::OperandType::LocalVariable;
        local->VarType = type;
        // The size is read before the element is added, so the first local becomes temp_0 and the
        // second temp_1. Inserting a local into a test renumbers those after it.
        pending.emplace_back("temp_" + std::to_string(pending.size()), local);
        return local;
    }
    static AstOperand* Const(int value) { return AstOperand::NewConstant(value); }
    // A constant carries just 32 bits, and the consumer decides how they read: 1.0f is stored as
    // 0x3F800000 and prints as 1.0 for an FP32 consumer but as 0x3F800000 for an S32 one.
    static AstOperand* Float(float value) { return AstOperand::NewConstant(std::bit_cast<int>(value)); }
    // Sets the index alone and relies on the operand type that New leaves in place, which prints
    // as an argument.
    static AstOperand* Argument(int index) {
        AstOperand* argument = AstOperand::New();
        argument->Value = index;
        return argument;
    }
    // The source count is taken from the list, so the two can't disagree. Memory instructions must
    // pass their storage kind, since it decides how the leading sources are read.
    static AstOperation* Op(Instruction inst, std::vector<IAstNode*> sources, StorageKind kind = StorageKind::None) {
        return AstOperation::New(inst, kind, false, sources, static_cast<int>(sources.size()));
    }

    std::string Text(IAstNode* node) { return InstGen::GetText(Context(), node); }

    SpirvHarness h;
    StructuredIr::StructuredFunction function;
    // Holds the locals with their expected names for redeclaration in each new context. The
    // pointers are not deleted here.
    std::vector<std::pair<std::string, AstOperand*>> pending;
    std::unique_ptr<CodeGen::CodeGenParameters> parameters;
    // Declared after the parameters and so destroyed before them, which keeps the context from
    // outliving what it was built from.
    std::unique_ptr<CodeGenContext> context;
};

TEST_F(GlslExpressionTest, TableHasEveryPrintingInstruction) {
    int filled = 0;
    // Walks the plain instruction values below Count. An entry whose type equals the default
    // InstType counts as empty.
    for (int i = 0; i < static_cast<int>(Instruction::Count); i++) {
        filled += InstGenHelper::GetInstructionInfo(static_cast<Instruction>(i)).Type != InstType{} ? 1 : 0;
    }
    // The total changes when an instruction gains or loses its table entry, so it has to be
    // updated along with the table.
    EXPECT_EQ(filled, 114);
    // The FP32 flag is combined into the instruction value, and the lookup must still find the
    // entry for Add.
    EXPECT_EQ(InstGenHelper::GetInstructionInfo(Instruction::Add | Instruction::FP32).Precedence, 2);
    // These have no expression text of their own. Naming them catches an entry filled by mistake,
    // which the total could miss if another entry were lost at the same time.
    for (Instruction empty : {Instruction::Branch, Instruction::BranchIfFalse, Instruction::BranchIfTrue,
                              Instruction::Comment, Instruction::Copy, Instruction::MarkLabel}) {
        EXPECT_EQ(InstGenHelper::GetInstructionInfo(empty).Type, InstType{}) << IR::GetName(empty);
    }
}

// Parentheses by precedence and side. Float operands of the same strength on the right keep
// their parentheses, so that the printed order is the IR's.
TEST_F(GlslExpressionTest, ParenthesisRule) {
    // The integers become temp_0 to temp_2 and the floats temp_3 to temp_5, which is how to read
    // the strings below.
    AstOperand* a = Local(AggregateType::S32);
    AstOperand* b = Local(AggregateType::S32);
    AstOperand* c = Local(AggregateType::S32);
    AstOperand* x = Local(AggregateType::FP32);
    AstOperand* y = Local(AggregateType::FP32);
    AstOperand* z = Local(AggregateType::FP32);
    // The flag makes the float add a different instruction value from the integer add, so the two
    // don't count as the same operator when they are nested.
    const Instruction fadd = Instruction::Add | Instruction::FP32;
    const Instruction fmul = Instruction::Multiply | Instruction::FP32;
    const Instruction fsub = Instruction::Subtract | Instruction::FP32;
    struct Case {
        IAstNode* Node;
        const char* Text;
    };
    // A nested integer add on the right needs no parentheses, as regrouping can't change a
    // wrapping sum, but a subtraction there does: 5 - (3 - 1) is 3, while 5 - 3 - 1 is 1. On the
    // left the same strength needs none. A negative constant is wrapped under a unary operator but
    // not after a binary one, and call arguments such as those of max are separated by commas
    // already.
    const Case cases[] = {
        {Op(Instruction::Add, {a, Op(Instruction::Add, {b, c})}), "temp_0 + temp_1 + temp_2"},
        {Op(Instruction::Subtract, {a, Op(Instruction::Subtract, {b, c})}), "temp_0 - (temp_1 - temp_2)"},
        {Op(Instruction::Subtract, {Op(Instruction::Subtract, {a, b}), c}), "temp_0 - temp_1 - temp_2"},
        {Op(Instruction::Multiply, {Op(Instruction::Add, {a, b}), c}), "(temp_0 + temp_1) * temp_2"},
        {Op(Instruction::Add, {a, Op(Instruction::Multiply, {b, c})}), "temp_0 + temp_1 * temp_2"},
        {Op(Instruction::Add, {a, Op(Instruction::Subtract, {b, c})}), "temp_0 + (temp_1 - temp_2)"},
        {Op(Instruction::BitwiseNot, {Op(Instruction::BitwiseAnd, {a, b})}), "~(temp_0 & temp_1)"},
        {Op(Instruction::BitwiseNot, {Const(-1)}), "~(-1)"},
        {Op(Instruction::Subtract, {a, Const(-1)}), "temp_0 - -1"},
        {Op(Instruction::ConditionalSelect,
            {Op(Instruction::CompareLess, {a, b}), a,
             Op(Instruction::ConditionalSelect, {Op(Instruction::CompareLess, {b, c}), b, c})}),
         "temp_0 < temp_1 ? temp_0 : (temp_1 < temp_2 ? temp_1 : temp_2)"},
        {Op(Instruction::Maximum, {Op(Instruction::Add, {a, b}), c}), "max(temp_0 + temp_1, temp_2)"},
        // A float add inside an integer add is a different instruction.
        {Op(Instruction::Add, {a, Op(fadd, {x, y})}), "temp_0 + (floatBitsToInt(temp_3 + temp_4))"},
        {Op(fadd, {x, Op(fadd, {y, z})}), "temp_3 + (temp_4 + temp_5)"},
        {Op(fadd, {Op(fadd, {x, y}), z}), "temp_3 + temp_4 + temp_5"},
        {Op(fmul, {x, Op(fmul, {y, z})}), "temp_3 * (temp_4 * temp_5)"},
        {Op(fsub, {x, Op(fadd, {y, z})}), "temp_3 - (temp_4 + temp_5)"},
    };
    // Each print declares the six locals again, so the names stay the same whatever cases ran
    // before.
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.Node), c.Text);
    }
}

// The negation flips the sign of the whole operand: "-(x)", never "0.0 - x", which keeps +0.0
// positive and, without parentheses, subtracts only the first term of a sum.
TEST_F(GlslExpressionTest, NegateFlipsTheWholeOperand) {
    // The floats are temp_0 and temp_1 and the integer is temp_2.
    AstOperand* x = Local(AggregateType::FP32);
    AstOperand* y = Local(AggregateType::FP32);
    AstOperand* a = Local(AggregateType::S32);
    const Instruction fadd = Instruction::Add | Instruction::FP32;
    const Instruction fneg = Instruction::Negate | Instruction::FP32;
    // Without the parentheses the minus would bind to temp_0 alone: for 1 and 2 the result would
    // be 1 instead of -3.
    EXPECT_EQ(Text(Op(fneg, {Op(fadd, {x, y})})), "-(temp_0 + temp_1)");
    EXPECT_EQ(Text(Op(fneg, {x})), "-(temp_0)");
    EXPECT_EQ(Text(Op(fneg, {Float(0.0f)})), "-(0.0)");
    EXPECT_EQ(Text(Op(Instruction::Negate, {Op(Instruction::Subtract, {a, Const(3)})})), "-(temp_2 - 3)");
    // The space between the two minus signs matters, because "--" would be read as the decrement
    // operator.
    EXPECT_EQ(Text(Op(Instruction::Subtract, {a, Op(Instruction::Negate, {a})})), "temp_2 - -(temp_2)");
}

// Operands meet their consumers' types: floats and integers through bit casts, S32 and U32
// through constructors, booleans through comparisons and selections; constants print directly.
TEST_F(GlslExpressionTest, ReinterpretCasts) {
    // The locals are temp_0 for the float, temp_1 for S32, temp_2 for U32 and temp_3 for the
    // boolean.
    AstOperand* f = Local(AggregateType::FP32);
    AstOperand* s = Local(AggregateType::S32);
    AstOperand* u = Local(AggregateType::U32);
    AstOperand* b = Local(AggregateType::Bool);
    // Taken after the four locals exist, so that they are declared in it. The reference stays
    // valid because nothing below builds another context.
    CodeGenContext& context = Context();
    struct Case {
        IAstNode* Node;
        AggregateType Wanted;
        const char* Text;
    };
    // True is all bits set, so a boolean becomes -1 or 0xFFFFFFFFu, not 1. A float is tested
    // through its bits, so -0.0, which is 0x80000000, counts as true although it compares equal to
    // 0.0. The sum needs no inner parentheses before != because + binds tighter, while & binds
    // looser and gets them. A comparison is already boolean and passes through unchanged.
    const Case cases[] = {
        {f, AggregateType::S32, "floatBitsToInt(temp_0)"},
        {f, AggregateType::U32, "floatBitsToUint(temp_0)"},
        {f, AggregateType::Bool, "(floatBitsToInt(temp_0) != 0)"},
        {s, AggregateType::FP32, "intBitsToFloat(temp_1)"},
        {u, AggregateType::FP32, "uintBitsToFloat(temp_2)"},
        {b, AggregateType::FP32, "intBitsToFloat((temp_3 ? -1 : 0))"},
        {b, AggregateType::U32, "(temp_3 ? 0xFFFFFFFFu : 0u)"},
        {s, AggregateType::U32, "uint(temp_1)"},
        {u, AggregateType::S32, "int(temp_2)"},
        {Op(Instruction::Add, {s, s}), AggregateType::Bool, "(temp_1 + temp_1 != 0)"},
        {Op(Instruction::BitwiseAnd, {s, s}), AggregateType::Bool, "((temp_1 & temp_1) != 0)"},
        {Op(Instruction::CompareEqual, {s, s}), AggregateType::Bool, "temp_1 == temp_1"},
        {Op(Instruction::CompareEqual, {s, s}), AggregateType::S32, "(temp_1 == temp_1 ? -1 : 0)"},
        {Op(Instruction::LogicalOr, {b, b}), AggregateType::S32, "(temp_3 || temp_3 ? -1 : 0)"},
        {Float(1.0f), AggregateType::S32, "0x3F800000"},
        {Float(1.0f), AggregateType::FP32, "1.0"},
        {Const(-1), AggregateType::U32, "0xFFFFFFFFu"},
        {Const(1), AggregateType::Bool, "true"},
        // A NaN constant has no float literal: its integer bits are converted.
        {Const(0x7FC00000), AggregateType::FP32, "intBitsToFloat(0x7FC00000)"},
        {Const(std::bit_cast<int>(-std::numeric_limits<float>::infinity())), AggregateType::FP32,
         "intBitsToFloat(0xFF800000)"},
    };
    // The source type is asked of the node itself, so these cases test the type lookup together
    // with the cast.
    for (const Case& c : cases) {
        EXPECT_EQ(TypeConversion::ReinterpretCast(context, c.Node, OperandManager::GetNodeDestType(context, c.Node),
                                                  c.Wanted),
                  c.Text);
    }
    // This overload takes finished text and both types, so the failure depends on the type pair
    // alone. ADD_FAILURE reports the case where nothing is thrown.
    try {
        TypeConversion::ReinterpretCast("x", f, AggregateType::FP32, AggregateType::FP64);
        ADD_FAILURE();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Invalid reinterpret cast from \"FP32\" to \"FP64\".");
    }
}

// Covers the leaves of a tree first, then operators, calls and helper functions, and last two
// nodes that can't be printed. The casts of the arguments show that each form states the types it
// consumes.
TEST_F(GlslExpressionTest, OperandsAndFunctionForms) {
    AstOperand* undefined = AstOperand::New();
    undefined->Type = IR::OperandType::Undefined;
    AstOperand* local = Local(AggregateType::S32);
    EXPECT_EQ(Text(Argument(2)), "a2");
    EXPECT_EQ(Text(undefined), "undef");
    // Integers beyond 256 in magnitude print in hexadecimal, and 300 is 0x12C.
    EXPECT_EQ(Text(Const(300)), "0x12C");
    // Arguments have the types of the function being printed.
    EXPECT_EQ(Text(Op(Instruction::Add | Instruction::FP32, {Argument(0), Argument(1)})),
              "a0 + intBitsToFloat(a1)");
    EXPECT_EQ(Text(Op(Instruction::Return, {local})), "return temp_0");
    // A return without sources prints the bare keyword, with no trailing space.
    EXPECT_EQ(Text(Op(Instruction::Return, {})), "return");
    EXPECT_EQ(Text(Op(Instruction::Barrier, {})), "barrier()");
    EXPECT_EQ(Text(Op(Instruction::BitfieldInsert, {local, local, Const(1), Const(2)})),
              "bitfieldInsert(temp_0, temp_0, 1, 2)");
    // The constants print as float literals because the FP32 form consumes floats. 0.1f needs nine
    // digits to be read back as the same bits.
    EXPECT_EQ(Text(Op(Instruction::FusedMultiplyAdd | Instruction::FP32, {Float(0.5f), Float(2.0f), Float(0.1f)})),
              "fma(0.5, 2.0, 0.100000001)");
    // The helper consumes unsigned operands, so the S32 local is converted twice, once for each
    // argument.
    EXPECT_EQ(Text(Op(Instruction::MultiplyHighU32, {local, local})),
              "Helper_MultiplyHighU32(uint(temp_0), uint(temp_0))");
    // Float "not equal" is ordered (false with a NaN), which != is not; the integer form stays !=.
    EXPECT_EQ(Text(Op(Instruction::CompareNotEqual | Instruction::FP32, {Float(0.5f), local})),
              "Helper_OrderedNotEqual(0.5, intBitsToFloat(temp_0))");
    EXPECT_EQ(Text(Op(Instruction::CompareNotEqual, {local, Const(1)})), "temp_0 != 1");
    // A comment never reaches the expression printer.
    try {
        Text(Op(Instruction::Comment, {}));
        ADD_FAILURE();
    } catch (const InvalidOperationException& e) {
        // The 0 is the default type of an empty table entry, which Comment has.
        EXPECT_STREQ(e.what(), "Unexpected instruction type \"0\".");
    }
    // A block is neither an operand nor an operation, so it is refused by its node class, with a
    // different exception from that of an empty table entry.
    try {
        Text(StructuredIr::AstBlock::New(StructuredIr::AstBlockType::If, Const(1)));
        ADD_FAILURE();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Invalid node type \"AstBlock\".");
    }
}

// The leading sources name the memory and the rest are the operands of the atomic. A storage
// buffer takes a binding, a field and an element before them; shared memory takes its key and an
// element.
TEST_F(GlslExpressionTest, AtomicsOnStorageBuffersAndSharedMemory) {
    int storage = 0;
    // An assertion, since the cases below use the returned binding as their first source and mean
    // nothing without it.
    ASSERT_TRUE(h.Structuring.Resources.TryGetStorageBufferBinding(0, 0, true, storage));
    // The shared memory is registered before its key is read, so that the key names a declared
    // memory when the swap is printed.
    h.Structuring.Resources.SetCurrentSharedMemory(64, true);
    const int shared = h.Structuring.Resources.SharedMemoryKey;
    AstOperand* value = Local(AggregateType::S32);
    // Binding 0 with field 0 and element 3 becomes cp_s0.data[3]. The signed minimum takes the S32
    // value as it is, while the unsigned one after it wraps the same value in uint().
    EXPECT_EQ(Text(Op(Instruction::AtomicMinS32, {Const(storage), Const(0), Const(3), value},
                      StorageKind::StorageBuffer)),
              "atomicMin(cp_s0.data[3], temp_0)");
    EXPECT_EQ(Text(Op(Instruction::AtomicMinU32, {Const(storage), Const(0), Const(3), value},
                      StorageKind::StorageBuffer)),
              "atomicMin(cp_s0.data[3], uint(temp_0))");
    // With no field source, the second source is already the element index. The comparand comes
    // before the new value, and both print as unsigned.
    EXPECT_EQ(Text(Op(Instruction::AtomicCompareAndSwap, {Const(shared), value, Const(1), Const(2)},
                      StorageKind::SharedMemory)),
              "atomicCompSwap(shared_memory[temp_0], 1u, 2u)");
    // The result is U32 although the value operand is S32, so a signed reader has to convert it.
    EXPECT_EQ(OperandManager::GetNodeDestType(
                  Context(), Op(Instruction::AtomicAdd, {Const(storage), Const(0), Const(3), value},
                                StorageKind::StorageBuffer)),
              AggregateType::U32);
    // The first source selects the output variable, which must be known while printing, so a local
    // there is refused.
    try {
        Text(Op(Instruction::Load, {value, Const(0)}, StorageKind::Output));
        ADD_FAILURE();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "First input of Load with Output storage must be a constant operand.");
    }
}

TEST_F(GlslExpressionTest, SubgroupAndPackingForms) {
    AstOperand* b = Local(AggregateType::Bool);
    AstOperand* f = Local(AggregateType::FP32);
    AstOperand* u = Local(AggregateType::U32);
    // The index picks a component of the result: 1 selects y, the second 32-bit word of the 64-bit
    // ballot.
    AstOperation* ballot = Op(Instruction::Ballot, {b});
    ballot->Index = 1;
    EXPECT_EQ(Text(ballot), "unpackUint2x32(ballotARB(temp_0)).y");
    // The ballot form reads one lane for all: it serves only a constant lane.
    EXPECT_EQ(Text(Op(Instruction::Shuffle, {f, Const(5), Const(31)})), "readInvocationARB(temp_1, 5u)");
    // With a lane that is not constant the call changes to subgroupShuffle. The third source, 31,
    // appears in neither text.
    EXPECT_EQ(Text(Op(Instruction::Shuffle, {f, u, Const(31)})), "subgroupShuffle(temp_1, temp_2)");
    EXPECT_EQ(Text(Op(Instruction::PackHalf2x16, {f, f})), "packHalf2x16(vec2(temp_1, temp_1))");
    // Index 1 is the half stored in the upper 16 bits of the packed word.
    AstOperation* unpack = Op(Instruction::UnpackHalf2x16, {u});
    unpack->Index = 1;
    EXPECT_EQ(Text(unpack), "unpackHalf2x16(temp_2).y");
    EXPECT_EQ(Text(Op(Instruction::VoteAll, {b})), "allInvocationsARB(temp_0)");
    // GetExpression returns an optional, because this instruction may have no text on some hosts.
    // Here the host supports the interlock, so there is a value to read.
    EXPECT_EQ(*InstGen::GetExpression(Context(), Op(Instruction::FSIBegin, {})), "beginInvocationInterlockARB()");

    // Takes effect in the next print, which builds a new context. The same ballot node then prints
    // in its other form, where y is again the second 32-bit word.
    h.Host.SupportsShaderBallot = false;
    EXPECT_EQ(Text(ballot), "subgroupBallot(temp_0).y");
    EXPECT_EQ(Text(Op(Instruction::Shuffle, {f, u, Const(31)})), "subgroupShuffle(temp_1, temp_2)");
    EXPECT_EQ(Text(Op(Instruction::Load, {Const(static_cast<int>(IoVariable::SubgroupLtMask)), Const(0)},
                      StorageKind::Input)),
              "gl_SubgroupLtMask.x");

    // The ordering extension serves as the second choice when the interlock is absent. It has a
    // begin call but no end call, so the end gives no expression.
    h.Host.SupportsFragmentShaderInterlock = false;
    h.Host.SupportsFragmentShaderOrdering = true;
    EXPECT_EQ(*InstGen::GetExpression(Context(), Op(Instruction::FSIBegin, {})), "beginFragmentShaderOrderingINTEL()");
    EXPECT_FALSE(InstGen::GetExpression(Context(), Op(Instruction::FSIEnd, {})).has_value());
    // With neither extension the begin has no expression either, which a caller must accept as
    // nothing to print.
    h.Host.SupportsFragmentShaderOrdering = false;
    EXPECT_FALSE(InstGen::GetExpression(Context(), Op(Instruction::FSIBegin, {})).has_value());
}

// A constant index becomes a component letter and a variable one becomes a subscript. Both read
// one element, so the node type drops the vector part and keeps FP32.
TEST_F(GlslExpressionTest, VectorExtractAndNodeTypes) {
    AstOperand* v = Local(AggregateType::Vector4 | AggregateType::FP32);
    AstOperand* i = Local(AggregateType::S32);
    AstOperation* constant = Op(Instruction::VectorExtract, {v, Const(2)});
    EXPECT_EQ(Text(constant), "temp_0.z");
    EXPECT_EQ(Text(Op(Instruction::VectorExtract, {v, i})), "temp_0[temp_1]");
    EXPECT_EQ(OperandManager::GetNodeDestType(Context(), constant), AggregateType::FP32);
    // Four components allow the constants 0 to 3; index 4 has no letter and throws.
    EXPECT_THROW(Text(Op(Instruction::VectorExtract, {v, Const(4)})), IndexOutOfRangeException);
}

// A texture registered through the resource manager, sampled with each coordinate form. A handle
// is read as one kind of texture: 2D ones (shadow or not) have handle 0x10, 2D arrays 0x11, cube
// arrays 0x12, 1D ones 0x13.
class GlslTextureTest : public GlslExpressionTest {
protected:
    static int HandleOf(SamplerType type) {
        // Drops flags such as Shadow, so a shadow 2D texture and a plain one both reach 0x10.
        // Kinds not matched below, a plain cube among them, also get 0x10.
        const SamplerType kind = type & (SamplerType::Mask | SamplerType::Array);
        if (kind == (SamplerType::Texture2D | SamplerType::Array)) return 0x11;
        if (kind == (SamplerType::TextureCube | SamplerType::Array)) return 0x12;
        if (kind == SamplerType::Texture1D) return 0x13;
        return 0x10;
    }

    // Registers the texture before building the operation, as the printed name is found through
    // the binding. Slot 2 and handle 0x10 show up as cp_t_cb2_10. The mask has one bit for each
    // component wanted, so the default 0xF prints .xyzw.
    AstTextureOperation* Sample(SamplerType type, TextureFlags flags, std::vector<IAstNode*> sources, int mask = 0xF,
                                int arrayLength = 1, bool separateSampler = false) {
        auto& resources = h.Structuring.Resources;
        const SetBindingPair texture = resources.GetTextureOrImageBinding(Instruction::TextureSample, type,
                                                                          TextureFormat::Unknown, flags, 2,
                                                                          HandleOf(type), arrayLength);
        // A pair of -1 means that there is no separate sampler, and the texture prints as a
        // combined one.
        SetBindingPair sampler{-1, -1};
        if (separateSampler) {
            sampler = resources.GetTextureOrImageBinding(Instruction::TextureSample, SamplerType::None,
                                                         TextureFormat::Unknown, flags, 2, 0x20, 1, true);
        }
        return AstTextureOperation::New(Instruction::TextureSample, type, TextureFormat::Unknown, flags,
                                        texture.SetIndex, texture.Binding, sampler.SetIndex, sampler.Binding, mask,
                                        sources);
    }
};

TEST_F(GlslTextureTest, SampleForms) {
    // The names run from temp_0 to temp_4 in the order x, y, z, layer, ref.
    AstOperand* x = Local(AggregateType::FP32);
    AstOperand* y = Local(AggregateType::FP32);
    AstOperand* z = Local(AggregateType::FP32);
    AstOperand* layer = Local(AggregateType::S32);
    AstOperand* ref = Local(AggregateType::FP32);
    EXPECT_EQ(Text(Sample(SamplerType::Texture2D, TextureFlags::None, {x, y})),
              "texture(cp_t_cb2_10, vec2(temp_0, temp_1)).xyzw");
    // The layer is an integer in the IR but a float coordinate in GLSL, so it is converted by
    // value with float(), not by bits. Coordinates, layer and reference just fill the vec4, and
    // the scalar result of a comparison takes no swizzle.
    EXPECT_EQ(Text(Sample(SamplerType::Texture2D | SamplerType::Array | SamplerType::Shadow, TextureFlags::None,
                          {x, y, layer, ref}, 0x1)),
              "texture(cp_t_cb2_11, vec4(temp_0, temp_1, float(temp_3), temp_4))");
    // The cube coordinates and the layer use up the vec4, so the reference moves to an argument of
    // its own.
    EXPECT_EQ(Text(Sample(SamplerType::TextureCube | SamplerType::Array | SamplerType::Shadow, TextureFlags::None,
                          {x, y, z, layer, ref}, 0x1)),
              "texture(cp_t_cb2_12, vec4(temp_0, temp_1, temp_2, float(temp_3)), temp_4)");
    // The shadow form for 1D takes a vec3 whose middle component is unused; 0.0 fills it so that
    // the reference lands in the third.
    EXPECT_EQ(Text(Sample(SamplerType::Texture1D | SamplerType::Shadow, TextureFlags::None, {x, ref}, 0x1)),
              "texture(cp_t_cb2_13, vec3(temp_0, 0.0, temp_4))");
    // A comparison asked for in several components fills each of them.
    EXPECT_EQ(Text(Sample(SamplerType::Texture2D | SamplerType::Shadow, TextureFlags::None, {x, y, ref}, 0b0101)),
              "vec2(texture(cp_t_cb2_10, vec3(temp_0, temp_1, temp_4)))");
    // A gather returns four texels even when comparing, so here the mask does print a swizzle, and
    // the reference stands apart from the coordinates.
    EXPECT_EQ(Text(Sample(SamplerType::Texture2D | SamplerType::Shadow, TextureFlags::Gather, {x, y, ref}, 0x1)),
              "textureGather(cp_t_cb2_10, vec2(temp_0, temp_1), temp_4).x");
    // Integer coordinates select texelFetch, whose level is an integer too. Mask 0x3 keeps the two
    // lowest components.
    EXPECT_EQ(Text(Sample(SamplerType::Texture2D, TextureFlags::IntCoords | TextureFlags::LodLevel,
                          {layer, layer, Const(0)}, 0x3)),
              "texelFetch(cp_t_cb2_10, ivec2(temp_3, temp_3), 0).xy");
    // After the two coordinates the eight constants are taken in pairs, one for each gathered
    // texel, and the final 0 is the component to gather.
    EXPECT_EQ(Text(Sample(SamplerType::Texture2D, TextureFlags::Offsets | TextureFlags::Gather,
                          {x, y, Const(1), Const(2), Const(3), Const(4), Const(5), Const(6), Const(7), Const(8),
                           Const(0)})),
              "textureGatherOffsets(cp_t_cb2_10, vec2(temp_0, temp_1), ivec2[4](ivec2(1, 2), ivec2(3, 4), "
              "ivec2(5, 6), ivec2(7, 8)), 0).xyzw");
    // The sources are read in a fixed order: coordinates, the two derivative vectors, then the
    // offset.
    EXPECT_EQ(Text(Sample(SamplerType::Texture2D, TextureFlags::Derivatives | TextureFlags::Offset,
                          {x, y, x, y, x, y, Const(-1), Const(1)})),
              "textureGradOffset(cp_t_cb2_10, vec2(temp_0, temp_1), vec2(temp_0, temp_1), vec2(temp_0, temp_1), "
              "ivec2(-1, 1)).xyzw");
}

TEST_F(GlslTextureTest, ArraysSeparateSamplersAndQueries) {
    AstOperand* x = Local(AggregateType::FP32);
    AstOperand* y = Local(AggregateType::FP32);
    AstOperand* index = Local(AggregateType::S32);
    // For an array of 4 textures the first source is the array index, ahead of the coordinates, so
    // temp_2 becomes the subscript.
    const std::string text =
        Text(Sample(SamplerType::Texture2D, TextureFlags::None, {index, x, y}, 0x1, 4, true));
    // The text is checked up to its first comma and again from its end, which leaves the sampler's
    // printed name open.
    EXPECT_EQ(text.substr(0, text.find(',')), "texture(sampler2D(cp_t2d_cb2_10[temp_2]");
    EXPECT_TRUE(text.ends_with(", vec2(temp_0, temp_1)).x")) << text;

    auto* size = static_cast<AstTextureOperation*>(Sample(SamplerType::Texture2D, TextureFlags::None, {Const(0)}, 0));
    // The node is built as a sample, so that its binding is registered, and then turned into a
    // query. Index 1 asks for the second size component at level 0.
    size->Inst = Instruction::TextureQuerySize;
    size->Index = 1;
    EXPECT_EQ(Text(size), "textureSize(cp_t_cb2_10, 0).g");
    // Index 3 is past the size components and means the number of levels, which is another
    // function and takes no level argument.
    size->Index = 3;
    EXPECT_EQ(Text(size), "textureQueryLevels(cp_t_cb2_10)");
}

TEST_F(GlslTextureTest, ImageForms) {
    auto& resources = h.Structuring.Resources;
    // The format is part of the printed name: R32Uint gives the suffix r32ui.
    const SetBindingPair image = resources.GetTextureOrImageBinding(
        Instruction::ImageAtomic, SamplerType::Texture2D, TextureFormat::R32Uint, TextureFlags::None, 2, 0x30);
    AstOperand* x = Local(AggregateType::S32);
    // The operations share one image and differ in instruction, flags, sources and mask.
    auto make = [&](Instruction inst, TextureFlags flags, std::vector<IAstNode*> sources, int mask = 0) {
        return AstTextureOperation::New(inst, SamplerType::Texture2D, TextureFormat::R32Uint, flags, image.SetIndex,
                                        image.Binding, -1, -1, mask, sources);
    };
    // A decrement has no value source, so the printer supplies 0xFFFFFFFF, which is -1 modulo
    // 2^32: 5 becomes 4. The unsigned old value is wrapped in int().
    EXPECT_EQ(Text(make(Instruction::ImageAtomic, TextureFlags::Decrement, {x, x})),
              "int(imageAtomicAdd(cp_i_cb2_30_r32ui, ivec2(temp_0, temp_0), 0xFFFFFFFFu))");
    EXPECT_EQ(Text(make(Instruction::ImageAtomic, TextureFlags::CAS, {x, x, Const(1), Const(2)})),
              "int(imageAtomicCompSwap(cp_i_cb2_30_r32ui, ivec2(temp_0, temp_0), 1u, 2u))");
    // A store takes a four-component vector, so the components without a source are filled with
    // 0u.
    EXPECT_EQ(Text(make(Instruction::ImageStore, TextureFlags::None, {x, x, Const(7)})),
              "imageStore(cp_i_cb2_30_r32ui, ivec2(temp_0, temp_0), uvec4(7u, 0u, 0u, 0u))");
    // Mask 0x5 sets bits 0 and 2, which gives x and z and, in the type check that follows, a
    // vector of two.
    EXPECT_EQ(Text(make(Instruction::ImageLoad, TextureFlags::None, {x, x}, 0x5)),
              "imageLoad(cp_i_cb2_30_r32ui, ivec2(temp_0, temp_0)).xz");
    EXPECT_EQ(OperandManager::GetNodeDestType(Context(), make(Instruction::ImageLoad, TextureFlags::None, {x, x}, 0x5)),
              AggregateType::Vector2 | AggregateType::U32);
}

// The old value of an exchange on a float image stays a float, as its value type says, so that a
// reader reinterprets its bits; int() around it would convert its value.
TEST_F(GlslTextureTest, FloatImageExchangeKeepsItsOldValueAFloat) {
    auto& resources = h.Structuring.Resources;
    const SetBindingPair image = resources.GetTextureOrImageBinding(
        Instruction::ImageAtomic, SamplerType::Texture2D, TextureFormat::R32Float, TextureFlags::Swap, 2, 0x30);
    AstOperand* x = Local(AggregateType::S32);
    AstOperand* value = Local(AggregateType::FP32);
    const std::vector<IAstNode*> sources = {x, x, value};
    auto* exchange = AstTextureOperation::New(Instruction::ImageAtomic, SamplerType::Texture2D,
                                              TextureFormat::R32Float, TextureFlags::Swap, image.SetIndex,
                                              image.Binding, -1, -1, 0, sources);
    // The FP32 value goes in without a cast. For an old value of 1.0, int() would give 1, while a
    // reader of the bits expects 0x3F800000.
    EXPECT_EQ(Text(exchange), "imageAtomicExchange(cp_i_cb2_30_r32f, ivec2(temp_0, temp_0), temp_1)");
    EXPECT_EQ(OperandManager::GetNodeDestType(Context(), exchange), AggregateType::FP32);
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
