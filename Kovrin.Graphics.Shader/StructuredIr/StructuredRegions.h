#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// The if and do-while regions that the structured program builder opens over the blocks of one
// function, entered in index order. A region covers the blocks from the one after its opening
// branch (an if) or from its header (a do-while) up to, not including, its end index; regions
// nest, so the open ones form a stack. The builder opens one AST block per region and keeps the
// blocks it works in beside this stack; DeepestNesting runs the same decisions over a graph
// without building anything.
class StructuredRegions {
public:
    // No region open; both end indices are `blockCount`.
    explicit StructuredRegions(int blockCount);

    // What the builder makes of `blocks` (a function's blocks in index order) before goto
    // elimination: the deepest its regions nest (the number of nested AST blocks) and the number
    // of gotos.
    struct Survey {
        int DeepestNesting = 0;
        int64_t Gotos = 0;
    };
    static Survey Take(std::span<IntermediateRepresentation::BasicBlock* const> blocks);

    // Take(blocks).DeepestNesting.
    static int DeepestNesting(std::span<IntermediateRepresentation::BasicBlock* const> blocks);

    // Steps to `block`: closes the regions that end at its index and gives how many.
    int Enter(const IntermediateRepresentation::BasicBlock* block);

    // The back edges into `block`, taken from the highest predecessor down: the first, when it
    // lies inside the innermost open region, opens a do-while up to it and is given back (null
    // otherwise); `label` is set when another back edge, or the first one outside the region,
    // must reach the block through a goto.
    const IntermediateRepresentation::BasicBlock* OpenLoop(const IntermediateRepresentation::BasicBlock* block,
                                                           bool& label);

    enum class BranchKind { None, If, Goto };
    // What the branch of `block` makes: an if region up to its target when the target lies
    // ahead inside the innermost open region (or at its end, before the end of the innermost
    // loop); nothing without a branch or for the back edge that closes a do-while; else a goto.
    BranchKind OpenIf(const IntermediateRepresentation::BasicBlock* block);

    // The number of open regions.
    int Depth() const { return static_cast<int>(regions_.size()); }

private:
    struct Region {
        int EndIndex;
        int LoopEndIndex;
    };

    void Open(int endIndex, bool loop);

    int endIndex_;
    int loopEndIndex_;
    // The end indices that the open regions replaced, innermost last.
    std::vector<Region> regions_;
    // The blocks whose branch closes a do-while.
    std::vector<bool> loopEndBlocks_;
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
