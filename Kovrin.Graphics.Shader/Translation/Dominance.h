#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/Translation/ControlFlowGraph.h"

namespace Kovrin::Graphics::Shader::Translation {

// Immediate dominators, stored in the blocks.
//
// Blocks that the walk from the entry does not reach (cycles of blocks that only branch among
// themselves) keep a null ImmediateDominator.
struct Dominance {
    // Sets ImmediateDominator of every block the entry reaches, the blocks of cfg.PostOrder (the
    // entry's is itself), in time about linear in the graph. Other blocks' dominators are not
    // cleared first.
    static void FindDominators(const ControlFlowGraph& cfg);
};

// Iterated dominance frontiers of sets of blocks, found over the dominator tree and the join
// edges (Sreedhar and Gao) without making any block's frontier: a block's frontier can hold a
// large part of the graph (a chain of branches that each jump into a chain of joins gives
// frontiers of quadratic total size), while one query here costs about the blocks and edges it
// walks, never more than the graph.
//
// The frontier of a block x is the set of blocks y with two or more predecessors such that x
// dominates a predecessor of y that the entry reaches, and x does not strictly dominate y; the
// entry is never in its own frontier. Blocks the entry does not reach have an empty frontier and
// are in none.
class IteratedFrontiers {
public:
    // `blocks`: a graph's Blocks (blocks[i]->Index == i) after Dominance::FindDominators.
    explicit IteratedFrontiers(std::span<IntermediateRepresentation::BasicBlock* const> blocks);

    // Sets `frontier` to the indices of the blocks in the closure of the frontiers of the blocks
    // `defs` (indices): the frontier of the set, and the frontier of that, and so on, in no
    // particular order.
    void Find(std::span<const int32_t> defs, std::vector<int32_t>& frontier);

private:
    // Marks of the current query by block: a block is marked when its mark equals the query's
    // number.
    bool Mark(std::vector<uint32_t>& marks, int32_t block) {
        if (marks[static_cast<size_t>(block)] == query_) return false;
        marks[static_cast<size_t>(block)] = query_;
        return true;
    }

    int32_t entry_ = 0;
    // Whether the entry is a join (two or more predecessors), the only block for which that is
    // not decided by the dominator tree alone.
    bool entryJoins_ = false;
    // By block: depth in the dominator tree (the entry's is 0; -1 for unreached blocks).
    std::vector<int32_t> level_;
    // By block: the dominator tree's children and the join edges out of it (edges to blocks that
    // it does not immediately dominate), each list at [first[b], first[b + 1]).
    std::vector<int32_t> childFirst_, children_;
    std::vector<int32_t> joinFirst_, joins_;
    // Scratch of the queries.
    uint32_t query_ = 0;
    std::vector<uint32_t> inFrontier_, queued_, walked_;
    std::vector<std::pair<int32_t, int32_t>> roots_;  // (level, block), a heap
    std::vector<int32_t> walk_;
};

}  // namespace Kovrin::Graphics::Shader::Translation
