/*
 * Decides, from block indices, branches and predecessor lists alone, where if and do-while regions
 * begin and end. For each block Enter runs first to close what ended, then OpenLoop, then OpenIf,
 * as Take shows; OpenIf reads the loop-end marks that OpenLoop set at this block or an earlier
 * one. endIndex_ and loopEndIndex_ hold the current bounds, and regions_ holds the bounds to
 * restore on closing.
 */
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredRegions.h"

#include <algorithm>

namespace Kovrin::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::BasicBlock;

StructuredRegions::StructuredRegions(int blockCount)
    : endIndex_(blockCount), loopEndIndex_(blockCount), loopEndBlocks_(static_cast<size_t>(blockCount), false) {}

StructuredRegions::Survey StructuredRegions::Take(std::span<BasicBlock* const> blocks) {
    StructuredRegions regions(static_cast<int>(blocks.size()));
    Survey survey;
    for (const BasicBlock* block : blocks) {
        regions.Enter(block);
        bool label = false;
        regions.OpenLoop(block, label);
        survey.DeepestNesting = std::max(survey.DeepestNesting, regions.Depth());
        if (regions.OpenIf(block) == BranchKind::Goto) survey.Gotos++;
        survey.DeepestNesting = std::max(survey.DeepestNesting, regions.Depth());
    }
    return survey;
}

int StructuredRegions::DeepestNesting(std::span<BasicBlock* const> blocks) { return Take(blocks).DeepestNesting; }

// Several regions can end at one index, so this loops: two nested ifs that both end at 6 give 2
// when block 6 is entered.
int StructuredRegions::Enter(const BasicBlock* block) {
    int closed = 0;
    while (endIndex_ == block->Index && !regions_.empty()) {
        endIndex_ = regions_.back().EndIndex;
        loopEndIndex_ = regions_.back().LoopEndIndex;
        regions_.pop_back();
        closed++;
    }
    return closed;
}

const BasicBlock* StructuredRegions::OpenLoop(const BasicBlock* block, bool& label) {
    // The highest predecessor at or after the block, and whether there is another (a block that
    // both falls and branches to it counts twice).
    const BasicBlock* highest = nullptr;
    int backEdges = 0;
    for (const BasicBlock* predecessor : block->Predecessors) {
        if (predecessor->Index < block->Index) continue;
        backEdges++;
        if (highest == nullptr || predecessor->Index > highest->Index) highest = predecessor;
    }
    label = false;
    if (highest == nullptr) return nullptr;
    // A loop up to this predecessor would cross the end of the enclosing region, so the back edges
    // are left to gotos and the header needs a label.
    if (highest->Index >= endIndex_) {
        label = true;
        return nullptr;
    }
    // End indices are exclusive: a header at 2 with its highest back edge from block 5 gives a
    // region that ends at 6.
    Open(highest->Index + 1, true);
    loopEndBlocks_[static_cast<size_t>(highest->Index)] = true;
    label = backEdges > 1;
    return highest;
}

StructuredRegions::BranchKind StructuredRegions::OpenIf(const BasicBlock* block) {
    const BasicBlock* target = block->Branch();
    if (target == nullptr) return BranchKind::None;
    // Inside an if ending at 5 and a loop ending at 8, a branch from 3 to 5 nests as an if; were
    // the loop to end at 5 too, it would be a goto.
    const bool inRegion =
        target->Index < endIndex_ || (target->Index == endIndex_ && target->Index < loopEndIndex_);
    if (inRegion && block->Index < target->Index) {
        Open(target->Index, false);
        return BranchKind::If;
    }
    return loopEndBlocks_[static_cast<size_t>(block->Index)] ? BranchKind::None : BranchKind::Goto;
}

void StructuredRegions::Open(int endIndex, bool loop) {
    // The old bounds are saved before they are overwritten; an if leaves loopEndIndex_ alone, so
    // nested branches still see the loop's end.
    regions_.push_back({endIndex_, loopEndIndex_});
    endIndex_ = endIndex;
    if (loop) loopEndIndex_ = endIndex;
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
