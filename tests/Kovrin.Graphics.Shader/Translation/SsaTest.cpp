// Renaming guest registers into SSA form.

#include <gtest/gtest.h>

#include <string>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IrDump.h"
#include "Kovrin.Graphics.Shader/IrTestSupport.h"
#include "Kovrin.Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Kovrin.Graphics.Shader/Translation/Dominance.h"
#include "Kovrin.Graphics.Shader/Translation/RegisterUsage.h"
#include "Kovrin.Graphics.Shader/Translation/Ssa.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using Translation::ControlFlowGraph;
using Translation::Dominance;
using Translation::Ssa;

// Each test fills the builder with register operations and compares the renamed program as text.
// In the dumps, locals (%n) and labels (Ln) are numbered by first appearance, so a phi can name a
// higher number that is defined further down, and a change in one block can renumber the ones
// after it.
class SsaTest : public ::testing::Test {
protected:
    // Builds the graph of the builder's list, renames it and gives its dump.
    std::string Rename() {
        // The order is fixed: dominators are computed on the finished graph, and renaming follows
        // them when it looks for the write that reaches a read. The dump is taken before the graph
        // goes out of scope.
        ControlFlowGraph cfg = ControlFlowGraph::Create(b.Ops());
        Dominance::FindDominators(cfg);
        Ssa::Rename(cfg.Blocks);
        return IR::IrDump::Blocks(cfg.Blocks);
    }

    // Googletest creates a new fixture per test, so the list starts empty and nothing carries over
    // between tests.
    IrTestBuilder b;
};

TEST_F(SsaTest, RegisterKeys) {
    struct Case {
        Register reg;
        int key;
    };
    // The three register types share one run of keys: general registers first, predicates from
    // 255, flags from 262. Predicate 6 is 255 + 6 = 261 and flag 3 is 262 + 3 = 265. The cases sit
    // on both sides of each border, where an offset wrong by one would show.
    const Case cases[] = {
        {Register(0, RegisterType::Gpr), 0},
        {Register(254, RegisterType::Gpr), 254},
        {Register(0, RegisterType::Predicate), 255},
        {Register(6, RegisterType::Predicate), 261},
        {Register(0, RegisterType::Flag), 262},
        {Register(3, RegisterType::Flag), 265},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ssa::GetKeyFromRegister(c.reg), c.key);
        // The mapping must also work backwards, giving the same type and index.
        EXPECT_EQ(Ssa::GetRegisterFromKey(c.key), c.reg);
    }
    // Flag 4 would get key 266, one past the last, and must be refused rather than index outside a
    // table of registers.
    EXPECT_THROW(Ssa::GetKeyFromRegister(Register(4, RegisterType::Flag)), std::out_of_range);
}

TEST_F(SsaTest, StraightLineReadsTheLatestWrite) {
    b.Op(Instruction::Copy, b.R(0), {b.Const(1)});
    b.Op(Instruction::Copy, b.R(1), {b.R(0)});
    // Sources are renamed before the dest becomes the current value of r0. In the other order the
    // Add would name its own result, %2, instead of %0.
    b.Op(Instruction::Add, b.R(0), {b.R(0), b.Const(2)});  // reads the older value
    b.Op(Instruction::Copy, b.R(2), {b.R(0)});
    b.Return();
    EXPECT_EQ(Rename(),
              "B0 preds()\n"
              "  %0 = Copy 1\n"
              "  %1 = Copy %0\n"
              "  %2 = Add %0, 2\n"
              "  %3 = Copy %2\n"
              "  Return\n");
}

TEST_F(SsaTest, ReadBeforeAnyWriteIsUndefined) {
    // The lookup leaves the only block without finding a write, and the entry has no predecessor
    // to continue in, so the source becomes undef and no phi is made.
    b.Op(Instruction::Copy, b.R(0), {b.R(1)});
    b.Return();
    EXPECT_EQ(Rename(),
              "B0 preds()\n"
              "  %0 = Copy undef\n"
              "  Return\n");
}

TEST_F(SsaTest, IfElseJoinGetsOnePhi) {
    Operand* otherwise = b.Label();
    Operand* end = b.Label();
    // p0 has no write in this program, so the condition prints as undef; the test needs only the
    // two edges.
    b.BranchIfTrue(otherwise, b.P(0));             // B0
    b.Op(Instruction::Copy, b.R(0), {b.Const(1)});  // B1
    b.Branch(end);
    b.Mark(otherwise);                              // B2
    b.Op(Instruction::Copy, b.R(0), {b.Const(2)});
    b.Mark(end);                                    // B3
    b.Op(Instruction::Copy, b.R(1), {b.R(0)});
    // This second read must reuse the phi that the first one caused, so both copies name %2 and B3
    // holds a single phi.
    b.Op(Instruction::Copy, b.R(2), {b.R(0)});
    b.Return();
    EXPECT_EQ(Rename(),
              "B0 preds() next(B1) branch(B2)\n"
              "  BranchIfTrue L0, undef\n"
              "B1 preds(B0) branch(B3)\n"
              "  %0 = Copy 1\n"
              "  Branch L1\n"
              "B2 preds(B0) next(B3)\n"
              "  %1 = Copy 2\n"
              "B3 preds(B1 B2)\n"
              "  %2 = Phi [B1: %0], [B2: %1]\n"
              "  %3 = Copy %2\n"
              "  %4 = Copy %2\n"
              "  Return\n");
}

TEST_F(SsaTest, ValueWrittenInOneArmMeetsTheDominatingWrite) {
    Operand* end = b.Label();
    b.Op(Instruction::Copy, b.R(0), {b.Const(7)});  // B0
    // r5 is written once and not read, so it appears as %1 but must not get a phi at the join.
    b.Op(Instruction::Copy, b.R(5), {b.Const(8)});
    b.BranchIfTrue(end, b.P(0));
    // B1 overrides r0 on the fall-through path only. The branch goes straight from B0 to B2, so
    // the phi takes %0 from B0 itself and %2 from B1.
    b.Op(Instruction::Copy, b.R(0), {b.Const(1)});  // B1
    b.Mark(end);                                    // B2
    b.Op(Instruction::Copy, b.R(1), {b.R(0)});
    b.Return();
    EXPECT_EQ(Rename(),
              "B0 preds() next(B1) branch(B2)\n"
              "  %0 = Copy 7\n"
              "  %1 = Copy 8\n"
              "  BranchIfTrue L0, undef\n"
              "B1 preds(B0) next(B2)\n"
              "  %2 = Copy 1\n"
              "B2 preds(B0 B1)\n"
              "  %3 = Phi [B0: %0], [B1: %2]\n"
              "  %4 = Copy %3\n"
              "  Return\n");
}

TEST_F(SsaTest, ValueWrittenInOneArmOnlyIsUndefinedOnTheOtherPath) {
    Operand* end = b.Label();
    // B0 has no write of r0 here, yet the phi is still needed because B1's write reaches the join.
    // The edge from B0 carries undef instead of being left out.
    b.BranchIfTrue(end, b.P(0));                    // B0
    b.Op(Instruction::Copy, b.R(0), {b.Const(1)});  // B1
    b.Mark(end);                                    // B2
    b.Op(Instruction::Copy, b.R(1), {b.R(0)});
    b.Return();
    EXPECT_EQ(Rename(),
              "B0 preds() next(B1) branch(B2)\n"
              "  BranchIfTrue L0, undef\n"
              "B1 preds(B0) next(B2)\n"
              "  %0 = Copy 1\n"
              "B2 preds(B0 B1)\n"
              "  %1 = Phi [B0: undef], [B1: %0]\n"
              "  %2 = Copy %1\n"
              "  Return\n");
}

TEST_F(SsaTest, LoopCounterGetsAPhiAtTheHeader) {
    Operand* header = b.Label();
    b.Op(Instruction::Copy, b.R(0), {b.Const(0)});  // B0
    b.Mark(header);                                 // B1
    // This read sees 0 on the first round and the previous sum afterwards, so the phi %1 names %2,
    // which is defined below it. The phi has to exist before its sources are looked up, or the
    // search around the back edge would not end.
    b.Op(Instruction::Add, b.R(0), {b.R(0), b.Const(1)});
    // p1 is also written on every round, but its read in the branch comes after this write in the
    // same block, so it takes %3 directly and needs no phi.
    b.Op(Instruction::CompareLess, b.P(1), {b.R(0), b.Const(10)});
    b.BranchIfTrue(header, b.P(1));
    // The exit block has one predecessor and needs no phi. It gets the incremented %2, not the phi
    // %1 that the round began with.
    b.Op(Instruction::Copy, b.R(2), {b.R(0)});      // B2
    b.Return();
    EXPECT_EQ(Rename(),
              "B0 preds() next(B1)\n"
              "  %0 = Copy 0\n"
              "B1 preds(B0 B1) next(B2) branch(B1)\n"
              "  %1 = Phi [B0: %0], [B1: %2]\n"
              "  %2 = Add %1, 1\n"
              "  %3 = CompareLess %2, 10\n"
              "  BranchIfTrue L0, %3\n"
              "B2 preds(B1)\n"
              "  %4 = Copy %2\n"
              "  Return\n");
}

// A loop back to the function's first instruction: the value read at the head is undefined on
// the first round and the incremented value afterwards.
TEST_F(SsaTest, LoopAtTheStartOfTheFunction) {
    // The graph puts an empty B0 ahead of the loop block, which gives the function start an edge
    // of its own to carry undef. The back edge is listed first among B1's predecessors, and the
    // phi sources keep that order.
    Operand* top = b.Label();
    b.Mark(top);
    b.Op(Instruction::Add, b.R(0), {b.R(0), b.Const(1)});
    b.BranchIfTrue(top, b.P(0));
    b.Return();
    EXPECT_EQ(Rename(),
              "B0 preds() next(B1)\n"
              "B1 preds(B1 B0) next(B2) branch(B1)\n"
              "  %0 = Phi [B1: %1], [B0: undef]\n"
              "  %1 = Add %0, 1\n"
              "  BranchIfTrue L0, undef\n"
              "B2 preds(B1)\n"
              "  Return\n");
}

TEST_F(SsaTest, PredicatesAndFlagsTakePartLikeGeneralRegisters) {
    Operand* end = b.Label();
    // p3 is written only in B0, which dominates the join, so both the branch and the last copy
    // read %0 without a phi. Flag 2 is written again in B1 and does get one.
    b.Op(Instruction::CompareEqual, b.P(3), {b.Const(1), b.Const(1)});  // B0
    b.Op(Instruction::Copy, b.Flag(2), {b.Const(0)});
    b.BranchIfTrue(end, b.P(3));
    b.Op(Instruction::Copy, b.Flag(2), {b.Const(1)});                   // B1
    b.Mark(end);                                                        // B2
    b.Op(Instruction::Copy, b.R(0), {b.Flag(2)});
    b.Op(Instruction::Copy, b.R(1), {b.P(3)});
    b.Return();
    EXPECT_EQ(Rename(),
              "B0 preds() next(B1) branch(B2)\n"
              "  %0 = CompareEqual 1, 1\n"
              "  %1 = Copy 0\n"
              "  BranchIfTrue L0, %0\n"
              "B1 preds(B0) next(B2)\n"
              "  %2 = Copy 1\n"
              "B2 preds(B0 B1)\n"
              "  %3 = Phi [B0: %1], [B1: %2]\n"
              "  %4 = Copy %3\n"
              "  %5 = Copy %0\n"
              "  Return\n");
}

TEST_F(SsaTest, PhiMarkWithoutAReadMakesNoPhi) {
    Operand* end = b.Label();
    b.BranchIfTrue(end, b.P(0));
    // This write makes the join a place for a phi of r0, as in the test where one arm writes, but
    // here no read follows. Phis are created when a read asks for them, so none may appear in the
    // dump.
    b.Op(Instruction::Copy, b.R(0), {b.Const(1)});
    b.Mark(end);
    b.Return();
    std::string dump = Rename();
    EXPECT_EQ(dump.find("Phi"), std::string::npos) << dump;
}

// The driver's order for a caller: guest calls get their register arguments, then renaming
// turns them into the reaching values and fresh locals.
TEST_F(SsaTest, CallArgumentsAreRenamed) {
    b.Op(Instruction::Copy, b.R(2), {b.Const(5)});
    // The call starts with just the constant 1, the index of the called function; its register
    // operands are added later by FixupCalls.
    Operation* call = Operation::New({b.Const(1)});
    call->Inst = Instruction::Call;
    b.Op(Instruction::Copy, b.R(5), {b.R(4)});
    b.Return();
    ControlFlowGraph cfg = ControlFlowGraph::Create(b.Ops());
    // The call has to sit after the write of r2 and before the read of r4, so that it takes the
    // first value and supplies the second.
    cfg.Blocks[0]->Nodes.AddAfter(cfg.Blocks[0]->Nodes.First(), call);
    // As the dump shows, the first list becomes extra sources of the call (r2, renamed to %0) and
    // the second extra dests (r4, renamed to %1).
    Translation::RegisterUsage::FunctionRegisterUsage callee{{Register(2, RegisterType::Gpr)},
                                                             {Register(4, RegisterType::Gpr)}};
    // Entry 0 is empty and entry 1 is the callee, matching the call's constant. Picking the wrong
    // entry would add no registers at all.
    std::vector<Translation::RegisterUsage::FunctionRegisterUsage> usages{{}, callee};
    // This must run before renaming, which replaces the register operands it adds. Without them r4
    // would have no write, and the copy into r5 would read undef.
    Translation::RegisterUsage::FixupCalls(cfg.Blocks, usages);
    Dominance::FindDominators(cfg);
    Ssa::Rename(cfg.Blocks);
    // The `_` stands in the call's first dest place; the register result %1 comes after it.
    EXPECT_EQ(IR::IrDump::Blocks(cfg.Blocks),
              "B0 preds()\n"
              "  %0 = Copy 5\n"
              "  _, %1 = Call 1, %0\n"
              "  %2 = Copy %1\n"
              "  Return\n");
}

// A lookup that comes back around a loop finds the phi being built, and a block whose phi an
// earlier lookup made gets a second, equivalent one when its own read asks.
TEST_F(SsaTest, NestedLoopsChainPhisThroughTheirHeaders) {
    Operand* outer = b.Label();
    Operand* inner = b.Label();
    b.Op(Instruction::Copy, b.R(0), {b.Const(0)});                    // B0
    // Two marks in a row give two blocks: B1 is empty and only receives the outer back edge, while
    // B2 does the work. B1's phi exists because B2's phi looks up the value that arrives from B1.
    b.Mark(outer);                                                    // B1
    b.Mark(inner);                                                    // B2
    b.Op(Instruction::Add, b.R(0), {b.R(0), b.Const(1)});
    b.BranchIfTrue(inner, b.P(0));
    // B3 does not write r0, so the lookup for this edge climbs to B2. The phi in B1 therefore
    // lists its second source under B2, where the value was found, although the predecessor is B3.
    // Code that matches sources to edges has to walk up the dominators and not compare
    // predecessors.
    b.BranchIfTrue(outer, b.P(1));                                    // B3
    b.Op(Instruction::Copy, b.R(1), {b.R(0)});                        // B4
    b.Return();
    EXPECT_EQ(Rename(),
              "B0 preds() next(B1)\n"
              "  %0 = Copy 0\n"
              "B1 preds(B0 B3) next(B2)\n"
              "  %1 = Phi [B0: %0], [B2: %2]\n"
              "B2 preds(B1 B2) next(B3) branch(B2)\n"
              "  %3 = Phi [B1: %1], [B2: %2]\n"
              "  %2 = Add %3, 1\n"
              "  BranchIfTrue L0, undef\n"
              "B3 preds(B2) next(B4) branch(B1)\n"
              "  BranchIfTrue L1, undef\n"
              "B4 preds(B3)\n"
              "  %4 = Copy %2\n"
              "  Return\n");
}

// Blocks that the entry never reaches have no immediate dominator; lookups that walk into them
// end there instead of failing.
TEST_F(SsaTest, UnreachableCycleDoesNotBreakRenaming) {
    Operand* join = b.Label();
    Operand* loop = b.Label();
    b.Op(Instruction::Copy, b.R(0), {b.Const(0)});  // B0
    b.BranchIfTrue(join, b.P(0));
    b.Op(Instruction::Copy, b.R(0), {b.Const(1)});  // B1
    // This unconditional branch cuts B2 off: B1 does not fall through into it, and the only branch
    // to `loop` is inside B2.
    b.Branch(join);
    b.Mark(loop);                                   // B2: reached only from itself
    // r3 is not written anywhere. The search ends in B2 with undef and makes no phi, although B2
    // is its own predecessor.
    b.Op(Instruction::Copy, b.R(2), {b.R(3)});
    b.BranchIfTrue(loop, b.P(1));
    // B2 still falls through into the join, so B3 has three predecessors. The phi keeps a source
    // for each of them, with undef for the unreachable one.
    b.Mark(join);                                   // B3
    b.Op(Instruction::Copy, b.R(1), {b.R(0)});
    b.Return();
    EXPECT_EQ(Rename(),
              "B0 preds() next(B1) branch(B3)\n"
              "  %0 = Copy 0\n"
              "  BranchIfTrue L0, undef\n"
              "B1 preds(B0) branch(B3)\n"
              "  %1 = Copy 1\n"
              "  Branch L0\n"
              "B2 preds(B2) next(B3) branch(B2)\n"
              "  %2 = Copy undef\n"
              "  BranchIfTrue L1, undef\n"
              "B3 preds(B0 B1 B2)\n"
              "  %3 = Phi [B0: %0], [B1: %1], [B2: undef]\n"
              "  %4 = Copy %3\n"
              "  Return\n");
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
