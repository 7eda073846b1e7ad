#pragma once

#include <span>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

// Drops a branch that the code falling through would take anyway: the block jumps to L, and the
// first following block that has operations begins with an unconditional branch to L.
struct BranchElimination {
    using BasicBlock = IntermediateRepresentation::BasicBlock;
    using Operation = IntermediateRepresentation::Operation;

    // When the block's branch is redundant, unlinks the jump edge (the block leaves its target's
    // predecessors) and gives true; the caller then removes the branch operation. The branch is
    // kept when a phi of the target takes different values over the two edges: the jump and the
    // fall-through path would then give different values. An empty block with a jump target met
    // on the way raises InvalidOperationException.
    static bool RunPass(BasicBlock* block);

    // Whether RunPass may ever remove a branch of `blocks`, a function's graph as it is built. A
    // conservative test on edges only: some block falls through and branches to a block L, and
    // the first block after it along fall-through edges that does not fall through branches to
    // L as well (the blocks in between might all lose their operations). Fall-through edges
    // never change after the graph is built, and branch edges are only removed here, so when
    // this gives false the graph keeps its edges up to structuring.
    static bool MayRemoveAny(std::span<BasicBlock* const> blocks);

private:
    static bool IsRedundantBranch(const Operation* current, const BasicBlock* nextBlock);
    static bool PhisAgree(const BasicBlock* target, const BasicBlock* from, const BasicBlock* other);
    // The first block after `block` along fall-through edges that has operations, or null.
    static BasicBlock* Next(BasicBlock* block);
};

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
