// Cutting operation lists into blocks, post-order, dominators and dominance frontiers.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IrDump.h"
#include "Kovrin.Graphics.Shader/IrTestSupport.h"
#include "Kovrin.Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Kovrin.Graphics.Shader/Translation/Dominance.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::BasicBlock;
using Translation::ControlFlowGraph;
using Translation::Dominance;
using Translation::IteratedFrontiers;

// Turns block pointers into their indices, so that a failed comparison prints readable numbers.
std::vector<int> Indices(const std::vector<BasicBlock*>& blocks) {
    std::vector<int> indices;
    for (const BasicBlock* block : blocks) {
        indices.push_back(block->Index);
    }
    return indices;
}

// The iterated dominance frontier of the blocks `defs`, in index order.
std::vector<int> Frontier(const ControlFlowGraph& cfg, std::vector<int32_t> defs) {
    std::vector<int32_t> frontier;
    IteratedFrontiers(cfg.Blocks).Find(defs, frontier);
    // Sorted so that the expectations do not depend on the order in which Find reaches the blocks.
    std::sort(frontier.begin(), frontier.end());
    return {frontier.begin(), frontier.end()};
}

// Dominators are found here because the frontiers are worked out from them; tests that look only
// at the block structure call Create directly.
ControlFlowGraph Analyse(const IrTestBuilder& b) {
    ControlFlowGraph cfg = ControlFlowGraph::Create(b.Ops());
    Dominance::FindDominators(cfg);
    return cfg;
}

class ControlFlowGraphTest : public ::testing::Test {
protected:
    // An ordinary operation writing general register `n`.
    Operation* Plain(int n) { return b.Op(Instruction::Copy, b.R(n), {b.Const(n)}); }

    IrTestBuilder b;
};

// A block ends after a branch and a new one starts at a marked label. The conditional branch gives
// B0 two successors, with next as the fall-through and branch as the target.
TEST_F(ControlFlowGraphTest, ConditionalBranchMakesThreeBlocks) {
    Operand* l = b.Label();
    Plain(0);
    b.BranchIfTrue(l, b.P(0));
    Plain(1);
    b.Mark(l);
    Plain(2);
    ControlFlowGraph cfg = ControlFlowGraph::Create(b.Ops());
    EXPECT_EQ(IR::IrDump::Blocks(cfg.Blocks),
              "B0 preds() next(B1) branch(B2)\n"
              "  R0 = Copy 0\n"
              "  BranchIfTrue L0, P0\n"
              "B1 preds(B0) next(B2)\n"
              "  R1 = Copy 1\n"
              "B2 preds(B0 B1)\n"
              "  R2 = Copy 2\n");
    // A block is listed after its successors, so the entry comes last. PostOrderIndex is the
    // inverse map, from block index to position: block 0 is at position 2.
    EXPECT_EQ(Indices(cfg.PostOrder), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(cfg.PostOrderIndex, (std::vector<int32_t>{2, 1, 0}));
}

// Nothing falls through an unconditional branch, so the block holding R1 has no predecessor and is
// dropped. The label's block is then renumbered from 2 to 1.
TEST_F(ControlFlowGraphTest, BlockAfterUnconditionalBranchIsRemoved) {
    Operand* l = b.Label();
    Plain(0);
    b.Branch(l);
    Plain(1);
    b.Mark(l);
    Plain(2);
    ControlFlowGraph cfg = ControlFlowGraph::Create(b.Ops());
    EXPECT_EQ(IR::IrDump::Blocks(cfg.Blocks),
              "B0 preds() branch(B1)\n"
              "  R0 = Copy 0\n"
              "  Branch L0\n"
              "B1 preds(B0)\n"
              "  R2 = Copy 2\n");
}

// The second and third dead blocks each have a predecessor until the one before them goes, so
// removal has to carry on down the chain.
TEST_F(ControlFlowGraphTest, UnreachableChainDisappearsEntirely) {
    Operand* l = b.Label();
    Plain(0);
    b.Branch(l);
    Plain(1);
    b.Mark(b.Label());
    Plain(2);
    b.Mark(b.Label());
    Plain(3);
    b.Mark(l);
    Plain(4);
    ControlFlowGraph cfg = ControlFlowGraph::Create(b.Ops());
    ASSERT_EQ(cfg.Blocks.size(), 2u);
    // The last dead block fell through into this one, so removing it must also take it out of the
    // predecessor list.
    EXPECT_EQ(cfg.Blocks[1]->Predecessors, (std::vector<BasicBlock*>{cfg.Blocks[0]}));
    EXPECT_EQ(Indices(cfg.Blocks), (std::vector<int>{0, 1}));
}

// A label starts a block even when no branch names it and when the block before it is still empty.
// The empty block is kept, with its edges.
TEST_F(ControlFlowGraphTest, ConsecutiveLabelsMakeAnEmptyFallThroughBlock) {
    Plain(0);
    b.Mark(b.Label());
    b.Mark(b.Label());
    Plain(1);
    ControlFlowGraph cfg = ControlFlowGraph::Create(b.Ops());
    EXPECT_EQ(IR::IrDump::Blocks(cfg.Blocks),
              "B0 preds() next(B1)\n"
              "  R0 = Copy 0\n"
              "B1 preds(B0) next(B2)\n"
              "B2 preds(B1)\n"
              "  R1 = Copy 1\n");
}

// Return does not cut the list the way a branch does, so an operation after it with no label
// between them lands in the same block.
TEST_F(ControlFlowGraphTest, OperationsAfterReturnStayInItsBlock) {
    Plain(0);
    b.Return();
    Plain(1);
    ControlFlowGraph cfg = ControlFlowGraph::Create(b.Ops());
    EXPECT_EQ(IR::IrDump::Blocks(cfg.Blocks),
              "B0 preds()\n"
              "  R0 = Copy 0\n"
              "  Return\n"
              "  R1 = Copy 1\n");
}

TEST_F(ControlFlowGraphTest, LoopHeaderIsInTheFrontierOfTheLoopBody) {
    Operand* header = b.Label();
    Operand* latch = b.Label();
    Plain(0);                       // B0
    b.Mark(header);                 // B1
    Plain(1);
    b.BranchIfFalse(latch, b.P(0));
    Plain(2);                       // B2
    b.Mark(latch);                  // B3
    Plain(3);
    b.BranchIfTrue(header, b.P(1));
    b.Return();                     // B4
    ControlFlowGraph cfg = Analyse(b);
    ASSERT_EQ(cfg.Blocks.size(), 5u);
    const auto& blk = cfg.Blocks;
    // The back edge from the latch gives the header its second predecessor, which is what puts it
    // in a frontier at all.
    EXPECT_EQ(blk[1]->Predecessors, (std::vector<BasicBlock*>{blk[0], blk[3]}));
    EXPECT_EQ(blk[3]->Predecessors, (std::vector<BasicBlock*>{blk[1], blk[2]}));

    std::vector<int> idoms;
    for (const BasicBlock* block : blk) {
        idoms.push_back(block->ImmediateDominator->Index);
    }
    // The entry is its own immediate dominator. B3 is reached from both B1 and B2, so its
    // dominator is B1, where the two paths part.
    EXPECT_EQ(idoms, (std::vector<int>{0, 0, 1, 1, 3}));
    EXPECT_EQ(Frontier(cfg, {0}), std::vector<int>{});
    // B1 dominates the latch B3 but does not strictly dominate itself, so the back edge puts it in
    // its own frontier.
    EXPECT_EQ(Frontier(cfg, {1}), std::vector<int>{1});
    EXPECT_EQ(Frontier(cfg, {2}), (std::vector<int>{1, 3}));  // the join, then the join's frontier
    EXPECT_EQ(Frontier(cfg, {3}), std::vector<int>{1});
    EXPECT_EQ(Frontier(cfg, {4}), std::vector<int>{});
    // Several definitions give the union of their frontiers without duplicates; B0 and B4 add
    // nothing here.
    EXPECT_EQ(Frontier(cfg, {0, 2, 4}), (std::vector<int>{1, 3}));
}

TEST_F(ControlFlowGraphTest, SingleBlockDominatesItself) {
    Plain(0);
    b.Return();
    ControlFlowGraph cfg = Analyse(b);
    ASSERT_EQ(cfg.Blocks.size(), 1u);
    // The entry points to itself rather than to null; null is what an unreachable block has.
    EXPECT_EQ(cfg.Blocks[0]->ImmediateDominator, cfg.Blocks[0]);
    EXPECT_EQ(Frontier(cfg, {0}), std::vector<int>{});
}

// A branch back to the first block: an empty entry block is put before it, so the function's
// start is an ordinary edge into the loop head.
TEST_F(ControlFlowGraphTest, LoopToTheFirstBlockGetsAnEmptyEntry) {
    Operand* top = b.Label();
    b.Mark(top);
    Plain(0);
    b.BranchIfTrue(top, b.P(0));
    b.Return();
    ControlFlowGraph cfg = Analyse(b);
    EXPECT_EQ(IR::IrDump::Blocks(cfg.Blocks),
              "B0 preds() next(B1)\n"
              "B1 preds(B1 B0) next(B2) branch(B1)\n"
              "  R0 = Copy 0\n"
              "  BranchIfTrue L0, P0\n"
              "B2 preds(B1)\n"
              "  Return\n");
    // The back edge existed before the entry was put in front, which is why B0 comes second in
    // B1's predecessors above.
    EXPECT_EQ(cfg.Blocks[1]->ImmediateDominator, cfg.Blocks[0]);
    // With B0 in front, the loop head has two incoming edges and joins its own frontier, which an
    // entry block never does.
    EXPECT_EQ(Frontier(cfg, {1}), std::vector<int>{1});
    EXPECT_EQ(Frontier(cfg, {0}), std::vector<int>{});
}

// An entry with predecessors (which Create never makes, but a graph built by hand may have) is
// in the frontier of the blocks below it that reach it, never in its own.
TEST_F(ControlFlowGraphTest, EntryIsNeverInItsOwnFrontier) {
    std::vector<BasicBlock*> blocks{BasicBlock::New(0), BasicBlock::New(1), BasicBlock::New(2), BasicBlock::New(3)};
    // Edges are 0 to 1 and 2, 1 back to 0, and 2 back to 0 or on to 3, so the entry has two
    // predecessors and no block lies in front of it.
    blocks[0]->SetNext(blocks[1]);
    blocks[0]->SetBranch(blocks[2]);
    blocks[1]->SetNext(blocks[0]);
    blocks[2]->SetNext(blocks[0]);
    blocks[2]->SetBranch(blocks[3]);
    ControlFlowGraph cfg(blocks);
    Dominance::FindDominators(cfg);
    // SetNext and SetBranch record the predecessor on the target as well, so a hand-made graph
    // needs no separate step for it.
    ASSERT_EQ(blocks[0]->Predecessors.size(), 2u);
    EXPECT_EQ(Frontier(cfg, {0}), std::vector<int>{});
    EXPECT_EQ(Frontier(cfg, {1}), std::vector<int>{0});
    // Block 0 appears because of the edge from 2, even though it is itself one of the defining
    // blocks.
    EXPECT_EQ(Frontier(cfg, {0, 2}), std::vector<int>{0});
    EXPECT_EQ(Frontier(cfg, {3}), std::vector<int>{});
}

// A cycle of blocks that the entry never reaches: kept by the clean-up, not reached by the
// walk, without a dominator; its edge into reachable code must not break the frontiers.
TEST_F(ControlFlowGraphTest, UnreachableCycleGetsNoDominatorAndNoFrontier) {
    Operand* join = b.Label();
    Operand* loop = b.Label();
    Plain(0);                      // B0
    b.BranchIfTrue(join, b.P(0));
    Plain(1);                      // B1
    b.Branch(join);
    b.Mark(loop);                  // B2: only reached from itself
    Plain(2);
    b.BranchIfTrue(loop, b.P(1));  // ...and falls through into the join
    b.Mark(join);                  // B3
    b.Return();
    ControlFlowGraph cfg = Analyse(b);
    ASSERT_EQ(cfg.Blocks.size(), 4u);
    const auto& blk = cfg.Blocks;
    // B2 has itself as a predecessor, so a clean-up that looks for blocks without predecessors
    // keeps it, yet no path from the entry gives it a dominator.
    EXPECT_EQ(blk[2]->ImmediateDominator, nullptr);
    // Only B0 and B1 count when the dominator of the join is found. B2 stays in its predecessor
    // list, as the count of three shows, but is passed over.
    EXPECT_EQ(blk[3]->ImmediateDominator, blk[0]);
    EXPECT_EQ(blk[3]->Predecessors.size(), 3u);
    EXPECT_EQ(Indices(cfg.PostOrder), (std::vector<int>{3, 1, 0}));
    EXPECT_EQ(Frontier(cfg, {1}), std::vector<int>{3});
    // A definition in a block without a dominator contributes no frontier, even though the block
    // has an edge into the join.
    EXPECT_EQ(Frontier(cfg, {2}), std::vector<int>{});
}

TEST_F(ControlFlowGraphTest, MalformedListsFail) {
    // An empty list has no first block to start from and fails differently from a branch whose
    // label is never marked.
    EXPECT_THROW(ControlFlowGraph::Create({}), std::out_of_range);
    b.Branch(b.Label());
    EXPECT_THROW(ControlFlowGraph::Create(b.Ops()), InvalidOperationException);
}

// Only an operation that stops control from falling through counts: a conditional branch does not,
// and null is accepted and gives false.
TEST_F(ControlFlowGraphTest, EndsWithUnconditionalInst) {
    EXPECT_TRUE(ControlFlowGraph::EndsWithUnconditionalInst(b.Return()));
    EXPECT_TRUE(ControlFlowGraph::EndsWithUnconditionalInst(b.Op(Instruction::Discard, nullptr)));
    EXPECT_TRUE(ControlFlowGraph::EndsWithUnconditionalInst(b.Branch(b.Label())));
    EXPECT_FALSE(ControlFlowGraph::EndsWithUnconditionalInst(b.BranchIfTrue(b.Label(), b.P(0))));
    EXPECT_FALSE(ControlFlowGraph::EndsWithUnconditionalInst(nullptr));
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
