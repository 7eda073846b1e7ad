#pragma once

#include <span>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/Translation/ControlFlowGraph.h"

namespace Kovrin::Graphics::Shader::Translation {

// Immediate dominators (the iterative algorithm of Cooper, Harvey and Kennedy over the reverse
// post-order) and dominance frontiers, stored in the blocks.
//
// Blocks that the walk from the entry does not reach (cycles of blocks that only branch among
// themselves) keep a null ImmediateDominator. The frontier computation leaves them out: such a
// block gets no frontier entries and is in no frontier, and an edge from such a block adds
// nothing. For graphs whose blocks are all reachable this changes nothing.
struct Dominance {
    // Sets ImmediateDominator of every block in cfg.PostOrder (the entry's is itself). Other
    // blocks' dominators are not cleared first.
    static void FindDominators(const ControlFlowGraph& cfg);

    // Fills DominanceFrontiers (in insertion order); call after FindDominators with the graph's
    // Blocks.
    static void FindDominanceFrontiers(std::span<IntermediateRepresentation::BasicBlock* const> blocks);
};

}  // namespace Kovrin::Graphics::Shader::Translation
