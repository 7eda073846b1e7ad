#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Kovrin::Graphics::Shader::Translation {

// The blocks of one function and a post-order of the blocks reachable from the entry.
//
// `Blocks` holds the kept blocks in operation-list order; Blocks[0] is the entry and every
// block's Index is its position. `PostOrder` holds the blocks the walk from the entry reaches
// (the entry last). `PostOrderIndex`[block Index] is the block's position in PostOrder, 0 for a
// block the walk does not reach (a cycle of blocks that only branch among themselves).
class ControlFlowGraph {
public:
    // Keeps `blocks` and computes the post-order: depth first with an explicit stack, the
    // fall-through successor explored before the jump target.
    explicit ControlFlowGraph(std::vector<IntermediateRepresentation::BasicBlock*> blocks);

    // Cuts a flat operation list into blocks (a block starts at each MarkLabel and after each
    // branch), links fall-through and jump successors through the labels, and removes blocks
    // without predecessors (repeatedly; never the entry). MarkLabel operations go into no block.
    // When a branch targets the first block, an empty entry block that falls through into it
    // is put first, so the entry never has predecessors.
    // An empty list raises std::out_of_range; a branch to a label that the list never marks
    // raises InvalidOperationException.
    static ControlFlowGraph Create(std::span<IntermediateRepresentation::Operation* const> operations);

    // True for an Operation whose instruction is Branch, Discard or Return.
    static bool EndsWithUnconditionalInst(const IntermediateRepresentation::INode* node);

    std::vector<IntermediateRepresentation::BasicBlock*> Blocks;
    std::vector<IntermediateRepresentation::BasicBlock*> PostOrder;
    std::vector<int32_t> PostOrderIndex;
};

}  // namespace Kovrin::Graphics::Shader::Translation
