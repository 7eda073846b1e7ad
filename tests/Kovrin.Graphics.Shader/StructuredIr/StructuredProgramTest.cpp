// Building the structured program from IR blocks: regions, loops, gotos with flags, operand
// mapping, and the lowering of single operations.

#include <gtest/gtest.h>

#include <string>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstDump.h"
#include "Kovrin.Graphics.Shader/StructuredIr/GotoElimination.h"
#include "tests/Kovrin.Graphics.Shader/StructuringHarness.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::IoVariable;
using IR::StorageKind;
using StructuredIr::AstDump;
using StructuredIr::IoDefinition;
using StructuredIr::ProgramHelperMask;
using StructuredIr::StructuredProgram;
using Translation::AggregateType;
using Translation::TargetLanguage;

// The fixture collects operations in b and hands them to the harness. Build stops before goto
// elimination, so a test can see the flags and goto statements; Structure runs the whole path to
// the finished tree. Both return a text dump that is compared in full, so a change in statement
// order, local numbering or local types shows up. In the dumps, -1 is the value written to set a
// goto flag and 0 the value that clears it.
class StructuredProgramTest : public ::testing::Test {
protected:
    // A statement that stays: a store of `value` to storage buffer 1.
    void Mark(int value) {
        // Op returns the new operation so that its storage kind can be set afterwards. Mark(2)
        // appears in the dumps as Store{storage=StorageBuffer}(1, 0, 2), which lets the tests
        // recognise a block by its last number.
        b.Op(Instruction::Store, nullptr, {b.Const(1), b.Const(0), b.Const(value)})->StorageKind =
            StorageKind::StorageBuffer;
    }

    // Reads the operations collected so far, so it has to be called after the test has added its
    // last one.
    IR::Function* Function() { return StructuringHarness::MakeFunction(b.Ops()); }

    // With debugMode off, single-use temporaries are folded into the expressions that use them and
    // goto flags that are no longer read disappear. With it on, both stay visible.
    std::string Structure(bool debugMode = false) {
        return AstDump::Function(*harness.Structure({Function()}, debugMode).Functions[0]);
    }

    // The tree before goto elimination, and the number of goto statements made.
    std::string Build(size_t& gotos) {
        auto context = harness.Build({Function()}, true);
        // Only branches that could not be expressed as an If or a loop are counted, so zero means
        // the blocks nested cleanly.
        gotos = context->Gotos.size();
        return AstDump::Function(*context->CurrentFunction);
    }

    // B0 branches over B1 to B2 when c is false; B1 jumps over B2 to B3.
    void IfElseProgram() {
        Operand* c = b.Local();
        Operand* otherwise = b.Label();
        Operand* end = b.Label();
        // With arg0 = 5 the comparison is true, B1 runs and the stores are 1 and 3. With arg0 = 12
        // the branch is taken and the stores are 2 and 3.
        b.Op(Instruction::CompareLess, c, {OperandHelper::MakeArgument(0), b.Const(10)});
        // The target label takes the place of the destination and the condition is the source; the
        // other branches in these tests do the same.
        b.BranchIfFalse(otherwise, c);
        Mark(1);  // x
        // This jump starts inside the region skipped by B0 and lands beyond the end of that
        // region, so it is the one that becomes a goto.
        b.Branch(end);
        b.Mark(otherwise);
        Mark(2);  // y
        b.Mark(end);
        Mark(3);  // z
        b.Return();
    }

    // B0 jumps over B1 to B2, which branches back to B1.
    void LoopEnteredAtItsTest() {
        Operand* c = b.Local();
        Operand* body = b.Label();
        Operand* test = b.Label();
        // The condition is computed once in B0, ahead of the loop, and B2 tests the stored result.
        b.Op(Instruction::CompareLess, c, {OperandHelper::MakeArgument(0), b.Const(10)});
        // Because of this jump B0 does not fall into B1. The body can be reached only through the
        // back branch in B2.
        b.Branch(test);  // B0 -> B2
        b.Mark(body);
        Mark(1);  // B1
        b.Mark(test);
        b.BranchIfTrue(body, c);  // B2 -> B1
        b.Return();               // B3
    }

    // The test framework constructs the fixture anew for each test, so neither operations nor
    // harness state carry over from one test to the next.
    IrTestBuilder b;
    StructuringHarness harness;
};

// The forward conditional branch turns into an If, and the jump out of it into a flag and a goto.
// Flag %1 is cleared at the start of the function, set to -1 right before Branch(), and cleared
// again at the label, just ahead of the store of 3. At this stage the store of 2 still follows the
// If without a condition; the goto is what keeps it from running after the store of 1.
TEST_F(StructuredProgramTest, JumpOverElsePartGivesAGotoThenIfElse) {
    IfElseProgram();
    size_t gotos = 0;
    EXPECT_EQ(Build(gotos),
              "function fun0(; ) -> Void\n"
              "locals %0:Bool %1:Bool\n"
              "  %1 = 0\n"
              "  %0 = CompareLess(arg0, 10)\n"
              "  If %0\n"
              "    Store{storage=StorageBuffer}(1, 0, 1)\n"
              "    %1 = -1\n"
              "    Branch()\n"
              "  Store{storage=StorageBuffer}(1, 0, 2)\n"
              "  %1 = 0\n"
              "  Store{storage=StorageBuffer}(1, 0, 3)\n"
              "  Return()\n");
    // One goto for two branches: the conditional one is fully expressed by the If.
    EXPECT_EQ(gotos, 1u);
}

// Elimination moves the statement between the goto and its label into an Else, so the goto goes
// away. Nothing reads the flag after that and it is dropped. The comparison has one use and moves
// into the If, which leaves the list of locals empty.
TEST_F(StructuredProgramTest, IfElseAfterEliminationAndOptimisation) {
    IfElseProgram();
    EXPECT_EQ(Structure(),
              "function fun0(; ) -> Void\n"
              "locals\n"
              "  If CompareLess(arg0, 10)\n"
              "    Store{storage=StorageBuffer}(1, 0, 1)\n"
              "  Else\n"
              "    Store{storage=StorageBuffer}(1, 0, 2)\n"
              "  Store{storage=StorageBuffer}(1, 0, 3)\n"
              "  Return()\n");
}

// The same elimination takes place, as the Else shows, but the writes to flag %1 and the temporary
// %0 are kept. Compared with the test above, this separates what elimination does from what the
// later clean-up does.
TEST_F(StructuredProgramTest, DebugModeKeepsFlagsAndTemporaries) {
    IfElseProgram();
    EXPECT_EQ(Structure(true),
              "function fun0(; ) -> Void\n"
              "locals %0:Bool %1:Bool\n"
              "  %1 = 0\n"
              "  %0 = CompareLess(arg0, 10)\n"
              "  If %0\n"
              "    Store{storage=StorageBuffer}(1, 0, 1)\n"
              "    %1 = -1\n"
              "  Else\n"
              "    Store{storage=StorageBuffer}(1, 0, 2)\n"
              "  %1 = 0\n"
              "  Store{storage=StorageBuffer}(1, 0, 3)\n"
              "  Return()\n");
}

// B0 holds a; B1 holds b and branches back to itself while c; B2 returns.
TEST_F(StructuredProgramTest, BackEdgeBecomesDoWhile) {
    Operand* c = b.Local();
    Operand* header = b.Label();
    b.Op(Instruction::CompareLess, c, {OperandHelper::MakeArgument(0), b.Const(10)});
    Mark(1);  // a
    b.Mark(header);
    Mark(2);  // b
    // The back edge tests its condition after the body, so b runs at least once. With arg0 = 12
    // the dump runs the store of 2 a single time and leaves the loop.
    b.BranchIfTrue(header, c);
    b.Return();
    size_t gotos = 0;
    EXPECT_EQ(Build(gotos),
              "function fun0(; ) -> Void\n"
              "locals %0:Bool\n"
              "  %0 = CompareLess(arg0, 10)\n"
              "  Store{storage=StorageBuffer}(1, 0, 1)\n"
              "  DoWhile %0\n"
              "    Store{storage=StorageBuffer}(1, 0, 2)\n"
              "  Return()\n");
    // A back edge that closes the loop is expressed by the DoWhile itself and needs neither goto
    // nor flag.
    EXPECT_EQ(gotos, 0u);
}

// The simplest case: no branch, so no flag and no nesting. The local is S32 because Add carries no
// float bit. Build leaves it as a separate assignment; folding it into the store would be the work
// of a later step.
TEST_F(StructuredProgramTest, SingleBlockKeepsItsNodesInOrder) {
    Operand* x = b.Local();
    b.Op(Instruction::Add, x, {OperandHelper::MakeArgument(0), b.Const(1)});
    b.Op(Instruction::Store, nullptr, {b.Const(1), b.Const(0), x})->StorageKind = StorageKind::StorageBuffer;
    b.Return();
    size_t gotos = 0;
    EXPECT_EQ(Build(gotos),
              "function fun0(; ) -> Void\n"
              "locals %0:S32\n"
              "  %0 = Add(arg0, 1)\n"
              "  Store{storage=StorageBuffer}(1, 0, %0)\n"
              "  Return()\n");
    EXPECT_EQ(gotos, 0u);
}

// B1 and B2 both branch back to B1: B2's edge (the higher) makes the loop, B1's own a goto whose
// label is the first node in the loop.
TEST_F(StructuredProgramTest, SecondBackEdgeToOneHeaderIsAGoto) {
    Operand* c = b.Local();
    Operand* d = b.Local();
    Operand* header = b.Label();
    Operand* next = b.Label();
    b.Op(Instruction::CompareLess, c, {OperandHelper::MakeArgument(0), b.Const(10)});
    // Becomes the loop condition, %1 in the dump, because the branch that uses it comes from the
    // higher block.
    b.Op(Instruction::CompareLess, d, {OperandHelper::MakeArgument(0), b.Const(20)});
    b.Mark(header);
    Mark(1);
    b.BranchIfTrue(header, c);
    // No branch targets this label; it only marks where B2 begins.
    b.Mark(next);
    Mark(2);
    b.BranchIfTrue(header, d);
    b.Return();
    size_t gotos = 0;
    // The flag %2 takes the value of the condition, %2 = %0, since this goto is conditional; an
    // unconditional one writes -1 instead. The flag is cleared before the loop and again as the
    // first statement in it. Without the second clear, a flag set in one pass would still be set
    // in the next.
    EXPECT_EQ(Build(gotos),
              "function fun0(; ) -> Void\n"
              "locals %0:Bool %1:Bool %2:Bool\n"
              "  %2 = 0\n"
              "  %0 = CompareLess(arg0, 10)\n"
              "  %1 = CompareLess(arg0, 20)\n"
              "  DoWhile %1\n"
              "    %2 = 0\n"
              "    Store{storage=StorageBuffer}(1, 0, 1)\n"
              "    %2 = %0\n"
              "    BranchIfTrue()\n"
              "    Store{storage=StorageBuffer}(1, 0, 2)\n"
              "  Return()\n");
    EXPECT_EQ(gotos, 1u);
}

// BranchIfTrue skips the block when c holds, so the block has to run under the inverted condition.
// With arg0 = 5 only 2 is stored; with arg0 = 12, both 1 and 2. B1 can be entered by falling
// through from B0, which makes the branch a plain If and not the constant-false form tested next.
TEST_F(StructuredProgramTest, ConditionalSkipOverReachableBlockIsIfNotTaken) {
    Operand* c = b.Local();
    Operand* skip = b.Label();
    b.Op(Instruction::CompareLess, c, {OperandHelper::MakeArgument(0), b.Const(10)});
    b.BranchIfTrue(skip, c);
    Mark(1);
    b.Mark(skip);
    Mark(2);
    b.Return();
    size_t gotos = 0;
    EXPECT_EQ(Build(gotos),
              "function fun0(; ) -> Void\n"
              "locals %0:Bool\n"
              "  %0 = CompareLess(arg0, 10)\n"
              "  If LogicalNot(%0)\n"
              "    Store{storage=StorageBuffer}(1, 0, 1)\n"
              "  Store{storage=StorageBuffer}(1, 0, 2)\n"
              "  Return()\n");
}

// B0 jumps over B1 to B2, which branches back to B1: the skipped block sits in If(false) and holds
// the label of the backward goto.
TEST_F(StructuredProgramTest, UnconditionalBranchInRegionOpensConstantFalseIf) {
    LoopEnteredAtItsTest();
    size_t gotos = 0;
    // The body stays in the tree under If 0, because normal flow from B0 never enters it. The
    // branch in B2 then has to get into that If from outside, so it is a goto with flag %1 and not
    // a DoWhile.
    EXPECT_EQ(Build(gotos),
              "function fun0(; ) -> Void\n"
              "locals %0:Bool %1:Bool\n"
              "  %1 = 0\n"
              "  %0 = CompareLess(arg0, 10)\n"
              "  If 0\n"
              "    %1 = 0\n"
              "    Store{storage=StorageBuffer}(1, 0, 1)\n"
              "  %1 = %0\n"
              "  BranchIfTrue()\n"
              "  Return()\n");
    EXPECT_EQ(gotos, 1u);
}

// The backward goto becomes a loop around everything from its label to the goto, and the flag
// opens the If that holds the label. On the first pass %0 is 0, so LogicalOr(0, %0) is false and
// the body is skipped. With arg0 = 5 the comparison sets %0 and the following pass stores 1; with
// arg0 = 12 the loop ends after one pass without a store. The body clears the flag on entry,
// before it is computed again.
TEST_F(StructuredProgramTest, LoopEnteredAtItsTestAfterElimination) {
    LoopEnteredAtItsTest();
    EXPECT_EQ(Structure(),
              "function fun0(; ) -> Void\n"
              "locals %0:Bool\n"
              "  %0 = 0\n"
              "  DoWhile %0\n"
              "    If LogicalOr(0, %0)\n"
              "      %0 = 0\n"
              "      Store{storage=StorageBuffer}(1, 0, 1)\n"
              "    %0 = CompareLess(arg0, 10)\n"
              "  Return()\n");
}

// Blocks made by hand: B1 and B2 both branch back to B0, so B0 heads a loop and holds the label
// of B1's goto. The label of block 0 is not cleared again at the start.
TEST_F(StructuredProgramTest, GotoToTheEntryHasNoInitialClear) {
    Operand* c = b.Local();
    Operand* d = b.Local();
    // The graph is wired by hand so that the entry block itself can be a branch target. The
    // numbers given to New match the positions in the array.
    IR::BasicBlock* blocks[] = {IR::BasicBlock::New(0), IR::BasicBlock::New(1), IR::BasicBlock::New(2),
                                IR::BasicBlock::New(3)};
    Operand* l0 = b.Label();
    blocks[0]->Append(IR::Operation::New(Instruction::CompareLess, c, {OperandHelper::MakeArgument(0), b.Const(1)}));
    blocks[0]->Append(IR::Operation::New(Instruction::CompareLess, d, {OperandHelper::MakeArgument(0), b.Const(2)}));
    blocks[0]->SetNext(blocks[1]);
    // The edge comes from SetBranch below, while l0 only fills the place of the label in the
    // operation; it is not marked anywhere in this test.
    blocks[1]->Append(IR::Operation::New(Instruction::BranchIfTrue, l0, {c}));
    blocks[1]->SetNext(blocks[2]);
    // SetNext gives the fall-through path and SetBranch the taken one, so a block that ends in a
    // conditional branch needs both.
    blocks[1]->SetBranch(blocks[0]);
    blocks[2]->Append(IR::Operation::New(Instruction::BranchIfTrue, l0, {d}));
    blocks[2]->SetNext(blocks[3]);
    blocks[2]->SetBranch(blocks[0]);
    blocks[3]->Append(IR::Operation::New(Instruction::Return, nullptr, {}));
    // The pair of pointers forms the block list, with blocks + 4 as its exclusive end, so B0 comes
    // first and is the entry.
    IR::Function* function = IR::Function::New({blocks, blocks + 4}, "fun0", false, 0, 0);
    auto context = harness.Build({function}, true);
    EXPECT_EQ(context->Gotos.size(), 1u);
    // The loop condition d is %0 although c, here %2, is computed first. Flag %1 is cleared at the
    // top of the loop, and that clear runs before the goto is reached, so a separate one ahead of
    // the loop is not needed.
    EXPECT_EQ(AstDump::Function(*context->CurrentFunction),
              "function fun0(; ) -> Void\n"
              "locals %0:Bool %1:Bool %2:Bool\n"
              "  DoWhile %0\n"
              "    %1 = 0\n"
              "    %2 = CompareLess(arg0, 1)\n"
              "    %0 = CompareLess(arg0, 2)\n"
              "    %1 = %2\n"
              "    BranchIfTrue()\n"
              "  Return()\n");
}

TEST_F(StructuredProgramTest, ConstantBufferOperandBecomesLoadOfItsBinding) {
    Operand* x = b.Local();
    // Offset 18 in slot 3 is split into a vector index and a component: 18 / 4 = 4 and 18 % 4 = 2.
    // These are the last two sources of the expected Load.
    b.Op(Instruction::Copy, x, {OperandHelper::MakeConstantBuffer(3, 18)});
    b.Op(Instruction::Store, nullptr, {b.Const(1), b.Const(0), x})->StorageKind = StorageKind::StorageBuffer;
    b.Return();
    std::string dump = Structure();
    // The slot is not the binding. The binding is asked from the same harness that built the
    // program, and the expected text is put together from it, so the test does not depend on how
    // bindings are numbered.
    int binding = harness.Resources.GetConstantBufferBinding(3);
    EXPECT_EQ(dump,
              "function fun0(; ) -> Void\n"
              "locals\n"
              "  Store{storage=StorageBuffer}(1, 0, Load{storage=ConstantBuffer}(" + std::to_string(binding) +
                  ", 0, 4, 2))\n"
              "  Return()\n");
    auto descriptors = harness.Resources.GetConstantBufferDescriptors();
    // The lookup of slot 3 above repeats the one made while structuring and must not add a second
    // descriptor.
    ASSERT_EQ(descriptors.size(), 1u);
    EXPECT_EQ(descriptors[0].Binding, binding);
}

TEST_F(StructuredProgramTest, PassthroughGeometryShaderStartsWithForwardedInputs) {
    GpuGraphicsState state{};
    state.Topology = InputTopology::Triangles;
    std::array<Translation::ImapPixelType, 32> imap{};
    // The shader stage is fixed when a harness is constructed, so this test makes its own instead
    // of using the one from the fixture.
    StructuringHarness geometry(Translation::ShaderDefinitions(ShaderStage::Geometry, state, true, 1,
                                                               OutputTopology::TriangleStrip, 3, imap, 0, false,
                                                               false, false, 0, {}));
    // Bits 0 and 2 are set, which gives user-defined inputs 0 and 2 and leaves out 1. The mask has
    // to be set before Structure runs.
    geometry.Usage.PassthroughAttributes = 0b101;
    b.Return();
    auto program = geometry.Structure({Function()});
    std::vector<std::string> io;
    for (const IoDefinition& definition : program.IoDefinitions) {
        io.push_back(definition.ToString());
    }
    // The function holds nothing but a Return, so these entries come from the forwarding and not
    // from operations. Comparing vectors also fixes the order: user-defined inputs first, then the
    // built-in ones.
    EXPECT_EQ(io, (std::vector<std::string>{"Input.UserDefined.0.0", "Input.UserDefined.2.0", "Input.Position.0.0",
                                            "Input.PointSize.0.0", "Input.ClipDistance.0.0"}));
}

// ---- Lowering of single operations.

TEST_F(StructuredProgramTest, InputsAndOutputsAreRecordedOnce) {
    Operand* x = b.Local();
    Operand* y = b.Local();
    // Both loads read the same input into different locals, and a single entry has to come out.
    b.Op(Instruction::Load, x, {b.Const(static_cast<int>(IoVariable::FrontFacing))})->StorageKind = StorageKind::Input;
    b.Op(Instruction::Load, y, {b.Const(static_cast<int>(IoVariable::FrontFacing))})->StorageKind = StorageKind::Input;
    // The sources are the variable, the location 5, a further index of 1 and the value. The
    // recorded entry is Output.UserDefined.5.0, so the index 1 does not make an entry of its own.
    b.Op(Instruction::Store, nullptr,
         {b.Const(static_cast<int>(IoVariable::UserDefined)), b.Const(5), b.Const(1), x})
        ->StorageKind = StorageKind::Output;
    b.Return();
    auto program = harness.Structure({Function()});
    std::vector<std::string> io;
    for (const IoDefinition& definition : program.IoDefinitions) {
        io.push_back(definition.ToString());
    }
    EXPECT_EQ(io, (std::vector<std::string>{"Input.FrontFacing.0.0", "Output.UserDefined.5.0"}));
}

TEST_F(StructuredProgramTest, BitwiseOperationsOnBoolsBecomeLogical) {
    Operand* p = b.Local();
    Operand* q = b.Local();
    Operand* both = b.Local();
    Operand* masked = b.Local();
    b.Op(Instruction::CompareLess, p, {OperandHelper::MakeArgument(0), b.Const(1)});
    b.Op(Instruction::CompareLess, q, {OperandHelper::MakeArgument(0), b.Const(2)});
    // Both sources are Bool, so this becomes LogicalAnd and its result is Bool.
    b.Op(Instruction::BitwiseAnd, both, {p, q});
    // One source is a constant, whose type is S32, so the operation stays BitwiseAnd and the
    // result is S32. All the sources have to be Bool for the change to be made.
    b.Op(Instruction::BitwiseAnd, masked, {p, b.Const(1)});
    b.Op(Instruction::Store, nullptr, {b.Const(1), b.Const(0), both})->StorageKind = StorageKind::StorageBuffer;
    b.Op(Instruction::Store, nullptr, {b.Const(1), b.Const(1), masked})->StorageKind = StorageKind::StorageBuffer;
    b.Return();
    // Debug mode keeps each result in its own local, which makes the chosen types readable in the
    // list of locals.
    EXPECT_EQ(Structure(true),
              "function fun0(; ) -> Void\n"
              "locals %0:Bool %1:Bool %2:Bool %3:S32\n"
              "  %0 = CompareLess(arg0, 1)\n"
              "  %1 = CompareLess(arg0, 2)\n"
              "  %2 = LogicalAnd(%0, %1)\n"
              "  %3 = BitwiseAnd(%0, 1)\n"
              "  Store{storage=StorageBuffer}(1, 0, %2)\n"
              "  Store{storage=StorageBuffer}(1, 1, %3)\n"
              "  Return()\n");
}

TEST_F(StructuredProgramTest, CopiesAndSelectsTakeTheTypeOfTheirFirstTypedUse) {
    Operand* p = b.Local();
    Operand* select = b.Local();
    Operand* first = b.Local();
    Operand* second = b.Local();
    Operand* converted = b.Local();
    Operand* untyped = b.Local();
    b.Op(Instruction::CompareLess, p, {OperandHelper::MakeArgument(0), b.Const(1)});
    // Neither constant gives a float type. The use in Add.FP32 below makes the result FP32, and
    // the instruction itself becomes ConditionalSelect.FP32.
    b.Op(Instruction::ConditionalSelect, select, {p, b.Const(1), b.Const(2)});
    b.Op(Instruction::Copy, first, {OperandHelper::MakeArgument(0)});
    // The type travels backwards through copies: second is used as the FP32 source of a
    // conversion, so second is FP32, and first gets the same type through this copy.
    b.Op(Instruction::Copy, second, {first});
    b.Op(Instruction::ConvertFP32ToS32, converted, {second});
    // Writes converted a second time. The conversion gives S32 and this Add gives FP32, and the
    // dump lists the local as FP32.
    b.Op(Instruction::Add | Instruction::FP32, converted, {select, select});
    // Nothing uses this copy, so there is no use to take a type from and it ends as S32.
    b.Op(Instruction::Copy, untyped, {b.Const(7)});
    b.Return();
    std::string dump = Structure(true);
    EXPECT_EQ(dump,
              "function fun0(; ) -> Void\n"
              "locals %0:Bool %1:FP32 %2:FP32 %3:FP32 %4:FP32 %5:S32\n"
              "  %0 = CompareLess(arg0, 1)\n"
              "  %1 = ConditionalSelect.FP32(%0, 1, 2)\n"
              "  %2 = arg0\n"
              "  %3 = %2\n"
              "  %4 = ConvertFP32ToS32(%3)\n"
              "  %4 = Add.FP32(%1, %1)\n"
              "  %5 = 7\n"
              "  Return()\n");
}

TEST_F(StructuredProgramTest, MultiComponentTextureReadGoesThroughAVectorTemporary) {
    Operand* r = b.Local();
    Operand* g = b.Local();
    Operand* a = b.Local();
    Operand* only = b.Local();
    // The mask 0b1011 has three bits set, one for each destination in order. The result goes into
    // an FP32x3 temporary and is taken apart by position among the set bits, not by bit number: a
    // belongs to bit 3 but is read with index 2.
    auto* sample = IR::TextureOperation::New(Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown,
                                             IR::TextureFlags::None, 0, 4, 0b1011, {r, g, a},
                                             {b.Const(0), b.Const(0)});
    // With a single bit in the mask the result is a scalar and is assigned directly, with neither
    // temporary nor VectorExtract.
    auto* single = IR::TextureOperation::New(Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown,
                                             IR::TextureFlags::None, 0, 4, 0b0100, {only}, {b.Const(0), b.Const(0)});
    // The component type follows the format of the image: R32G32Uint gives U32x2 and U32
    // destinations, although the instruction table lists FP32 for ImageLoad.
    auto* image = IR::TextureOperation::New(Instruction::ImageLoad, SamplerType::Texture2D, TextureFormat::R32G32Uint,
                                            IR::TextureFlags::None, 0, 5, 0b11, {b.Local(), b.Local()},
                                            {b.Const(0), b.Const(0)});
    std::vector<IR::Operation*> ops{sample, single, image};
    ops.push_back(IR::Operation::New(Instruction::Return, nullptr, {}));
    IR::Function* function = StructuringHarness::MakeFunction(ops);
    EXPECT_EQ(AstDump::Function(*harness.Structure({function}, true).Functions[0]),
              "function fun0(; ) -> Void\n"
              "locals %0:FP32x3 %1:FP32 %2:FP32 %3:FP32 %4:FP32 %5:U32x2 %6:U32 %7:U32\n"
              "  %0 = TextureSample{index=11, type=0x3, format=0, flags=0x0, set=0, binding=4}(0, 0)\n"
              "  %1 = VectorExtract(%0, 0)\n"
              "  %2 = VectorExtract(%0, 1)\n"
              "  %3 = VectorExtract(%0, 2)\n"
              "  %4 = TextureSample{index=4, type=0x3, format=0, flags=0x0, set=0, binding=4}(0, 0)\n"
              "  %5 = ImageLoad{index=3, type=0x3, format=23, flags=0x0, set=0, binding=5}(0, 0)\n"
              "  %6 = VectorExtract(%5, 0)\n"
              "  %7 = VectorExtract(%5, 1)\n"
              "  Return()\n");
}

TEST_F(StructuredProgramTest, SpirvCallPassesInArgumentsThroughTemporaries) {
    Operand* result = b.Local();
    Operand* out = b.Local();
    // The first destination is the return value and the second an output. The sources are the
    // function index, two in-arguments and the output operand.
    auto* call = IR::Operation::New(Instruction::Call, 0, {result, out},
                                    {b.Const(1), OperandHelper::MakeArgument(0), b.Const(5), out});
    std::vector<IR::Operation*> caller{call};
    caller.push_back(IR::Operation::New(Instruction::Store, StorageKind::StorageBuffer, nullptr,
                                        {b.Const(1), b.Const(0), result}));
    caller.push_back(IR::Operation::New(Instruction::Return, nullptr, {}));
    // The callee takes two in-arguments and one out-argument, numbered in that order, so arg2 is
    // the output. The Return carries a value because the function is made as one that returns
    // something.
    std::vector<IR::Operation*> calleeOps{
        IR::Operation::New(Instruction::Copy, OperandHelper::MakeArgument(2), {OperandHelper::MakeArgument(0)}),
        IR::Operation::New(Instruction::Return, nullptr, {OperandHelper::MakeArgument(1)})};
    IR::Function* main = StructuringHarness::MakeFunction(caller);
    IR::Function* function = StructuringHarness::MakeFunction(calleeOps, "fun1", true, 2, 1);
    // The order matters: the call names function 1, which is the position of the callee in this
    // list.
    auto program = harness.Structure({main, function}, true);
    // The in-arguments arg0 and 5 are first copied to %0 and %1, while the output %2 is passed as
    // it is. It shows twice, once among the sources and once after the semicolon, where the dump
    // lists outputs.
    EXPECT_EQ(AstDump::Function(*program.Functions[0]),
              "function fun0(; ) -> Void\n"
              "locals %0:S32 %1:S32 %2:S32 %3:S32\n"
              "  %0 = arg0\n"
              "  %1 = 5\n"
              "  %3 = Call(1, %0, %1, %2; %2)\n"
              "  Store{storage=StorageBuffer}(1, 0, %3)\n"
              "  Return()\n");
    EXPECT_EQ(AstDump::Function(*program.Functions[1]),
              "function fun1(S32, S32; S32) -> S32\n"
              "locals\n"
              "  arg2 = arg0\n"
              "  Return(arg1)\n");
}

// A guest call gives back no value: its first destination is empty, the registers it writes
// follow. It becomes a bare call whose outputs the callee writes; a callee that writes nothing
// gets a call with no outputs.
TEST_F(StructuredProgramTest, GuestCallsWithAnEmptyFirstDestination) {
    // The same program is structured for both target languages. The operations are built anew on
    // each pass, while the harness is reused.
    for (const auto language : {Translation::TargetLanguage::Spirv, Translation::TargetLanguage::Glsl}) {
        SCOPED_TRACE(language == Translation::TargetLanguage::Spirv ? "SPIR-V" : "GLSL");
        Operand* in = b.Local();
        Operand* out = b.Local();
        std::vector<IR::Operation*> caller{
            IR::Operation::New(Instruction::Copy, in, {OperandHelper::MakeArgument(0)}),
            IR::Operation::New(Instruction::Call, 0, {nullptr, out}, {b.Const(1), in}),
            IR::Operation::New(Instruction::Call, 0, {nullptr}, {b.Const(2)}),
            IR::Operation::New(Instruction::Store, StorageKind::StorageBuffer, nullptr, {b.Const(1), b.Const(0), out}),
            IR::Operation::New(Instruction::Return, nullptr, {})};
        // Made below with one in-argument and one out-argument, so writing arg1 is what fills the
        // caller's output.
        std::vector<IR::Operation*> writes{
            IR::Operation::New(Instruction::Copy, OperandHelper::MakeArgument(1), {OperandHelper::MakeArgument(0)}),
            IR::Operation::New(Instruction::Return, nullptr, {})};
        std::vector<IR::Operation*> nothing{IR::Operation::New(Instruction::Return, nullptr, {})};
        // The callees stand at positions 1 and 2, matching the indices used by the two calls.
        auto program = harness.Structure({StructuringHarness::MakeFunction(caller),
                                          StructuringHarness::MakeFunction(writes, "fun1", false, 1, 1),
                                          StructuringHarness::MakeFunction(nothing, "fun2")},
                                         true, language);
        // SPIR-V passes the in-argument through a temporary.
        const std::string body = language == Translation::TargetLanguage::Spirv
                                     ? "locals %0:S32 %1:S32 %2:S32\n"
                                       "  %0 = arg0\n"
                                       "  %1 = %0\n"
                                       "  Call(1, %1; %2)\n"
                                       "  Call(2)\n"
                                       "  Store{storage=StorageBuffer}(1, 0, %2)\n"
                                     : "locals %0:S32 %1:S32\n"
                                       "  %0 = arg0\n"
                                       "  Call(1, %0; %1)\n"
                                       "  Call(2)\n"
                                       "  Store{storage=StorageBuffer}(1, 0, %1)\n";
        // Without the temporary, GLSL has one local less, so the output is %1 there and %2 for
        // SPIR-V. In both cases the second call prints as Call(2), with no assignment and no
        // output list.
        EXPECT_EQ(AstDump::Function(*program.Functions[0]),
                  "function fun0(; ) -> Void\n" + body +
                      "  Return()\n");
    }
}

TEST_F(StructuredProgramTest, HelperMaskFollowsTheOperations) {
    Operand* x = b.Local();
    b.Op(Instruction::MultiplyHighU32, x, {OperandHelper::MakeArgument(0), b.Const(3)});
    // Keeps a place at index 1 of the operation list, between the multiplication and the Return,
    // for the comment node put in below.
    b.Op(Instruction::Comment, nullptr);
    b.Return();
    // Copies the list so that an entry can be replaced without changing the builder.
    std::vector<IR::Operation*> ops(b.Ops().begin(), b.Ops().end());
    ops[1] = IR::CommentNode::New("note");
    auto program = harness.Structure({StructuringHarness::MakeFunction(ops)}, true);
    // Compares the whole mask, so an extra helper bit would fail as well as a missing one.
    EXPECT_EQ(program.HelperFunctionsMask, ProgramHelperMask::MultiplyHighU32);
    EXPECT_NE(AstDump::Function(*program.Functions[0]).find("  // note\n"), std::string::npos);

    IrTestBuilder plain;
    plain.Return();
    // A second harness and builder are used so that the empty mask is not affected by the program
    // above.
    StructuringHarness other;
    EXPECT_EQ(other.Structure({StructuringHarness::MakeFunction(plain.Ops())}).HelperFunctionsMask,
              ProgramHelperMask::None);
}

TEST_F(StructuredProgramTest, ToolsOfTheLowering) {
    EXPECT_EQ(StructuredProgram::GetLogicalFromBitwiseInst(Instruction::BitwiseNot), Instruction::LogicalNot);
    try {
        StructuredProgram::GetLogicalFromBitwiseInst(Instruction::Add);
        // Reached only if nothing was thrown. FAIL ends the test here, so the checks below do not
        // run in that case.
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Unexpected instruction \"Add\".");
    }
    // With no sources there is none that differs, so the answer is true for whatever type is
    // asked.
    EXPECT_TRUE(StructuredProgram::AreAllSourceTypesEqual({}, AggregateType::Bool));
    // ImageLoad can write several components at once and so may need the vector temporary tested
    // above. Load gives one value.
    EXPECT_TRUE(StructuredProgram::IsVectorDestInst(Instruction::ImageLoad));
    EXPECT_FALSE(StructuredProgram::IsVectorDestInst(Instruction::Load));
}

TEST_F(StructuredProgramTest, PhiRemovalPutsCopiesInTheSourceBlocks) {
    // R0 = 1; loop { R0 = R0 + 1 } while (P0)
    Operand* header = b.Label();
    b.Op(Instruction::Copy, b.R(0), {b.Const(1)});
    b.Mark(header);
    // R0 has two incoming values at the loop header, 1 from B0 and the sum from the previous pass,
    // so this read needs a phi.
    b.Op(Instruction::Add, b.R(0), {b.R(0), b.Const(1)});
    b.Op(Instruction::CompareLess, b.P(0), {b.R(0), b.Const(9)});
    b.BranchIfTrue(header, b.P(0));
    b.Op(Instruction::Store, nullptr, {b.Const(1), b.Const(0), b.R(0)})->StorageKind = StorageKind::StorageBuffer;
    b.Return();
    // Passes a sixth argument of true, which the other tests leave out. In the resulting dump the
    // registers are gone and only locals remain.
    IR::Function* function = StructuringHarness::MakeFunction(b.Ops(), "fun0", false, 0, 0, true);
    // The phi becomes the shared local %1. B0 ends by copying %0 into it, the loop ends by copying
    // %4 into it, and the header reads it into %3. The copy in the loop has to come after %4 is
    // computed and before the next pass begins. On the first pass %3 is 1 and %4 is 2; the loop
    // ends when %4 reaches 9, since 9 < 9 is false, and 9 is stored.
    EXPECT_EQ(AstDump::Function(*harness.Structure({function}, true).Functions[0]),
              "function fun0(; ) -> Void\n"
              "locals %0:S32 %1:S32 %2:Bool %3:S32 %4:S32\n"
              "  %0 = 1\n"
              "  %1 = %0\n"
              "  DoWhile %2\n"
              "    %3 = %1\n"
              "    %4 = Add(%3, 1)\n"
              "    %2 = CompareLess(%4, 9)\n"
              "    %1 = %4\n"
              "  Store{storage=StorageBuffer}(1, 0, %4)\n"
              "  Return()\n");
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
