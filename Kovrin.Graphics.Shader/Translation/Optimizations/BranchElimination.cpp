/*
 * Removes a block's branch when the code it would otherwise fall into does nothing but jump to the
 * same destination. RunPass handles one block: it looks past empty blocks, compares the two jumps
 * and makes sure that the target's phis receive equal values on both paths before it clears the
 * edge. MayRemoveAny is a cheaper test over all blocks that looks only at their edges, so a true
 * result does not promise a removal.
 */
#include "Kovrin.Graphics.Shader/Translation/Optimizations/BranchElimination.h"

#include <vector>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/Utils.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

using namespace IntermediateRepresentation;

namespace {

// The operand that `phi` takes when entered from `from`: the source recorded for `from` or, as
// SSA records the block where the reaching definition was found, for its nearest dominator that
// has one. Null when none does.
const Operand* SourceForEdge(const PhiNode* phi, const BasicBlock* from) {
    for (const BasicBlock* block = from; block != nullptr;) {
        for (const PhiNode::PhiSource& source : phi->Sources) {
            if (source.Block == block) {
                return source.Operand;
            }
        }
        const BasicBlock* dominator = block->ImmediateDominator;
        // A root block may name itself as its dominator; treating that as the end keeps the loop
        // from running forever.
        block = dominator == block ? nullptr : dominator;
    }
    return nullptr;
}

}  // namespace

bool BranchElimination::RunPass(BasicBlock* block) {
    BasicBlock* target = block->Branch();
    if (target == nullptr) {
        return false;
    }
    const Operation* branchOp = As<Operation>(block->GetLastOp());
    BasicBlock* nextBlock = Next(block);
    // IsRedundantBranch also rejects a null next block, so it must run before PhisAgree.
    if (branchOp == nullptr || !IsRedundantBranch(branchOp, nextBlock) || !PhisAgree(target, block, nextBlock)) {
        return false;
    }
    block->SetBranch(nullptr);
    return true;
}

bool BranchElimination::MayRemoveAny(std::span<BasicBlock* const> blocks) {
    // The last block of each block's fall-through run; fall-through edges lead to higher indices.
    std::vector<const BasicBlock*> runEnd(blocks.size());
    // Going backwards means the entry of the fall-through successor is already filled in. This
    // relies on each block's Index being its position in `blocks`.
    for (size_t i = blocks.size(); i-- > 0;) {
        const BasicBlock* next = blocks[i]->Next();
        runEnd[i] = next != nullptr ? runEnd[static_cast<size_t>(next->Index)] : blocks[i];
    }
    for (const BasicBlock* block : blocks) {
        const BasicBlock* next = block->Next();
        if (block->Branch() != nullptr && next != nullptr &&
            runEnd[static_cast<size_t>(next->Index)]->Branch() == block->Branch()) {
            return true;
        }
    }
    return false;
}

bool BranchElimination::IsRedundantBranch(const Operation* current, const BasicBlock* nextBlock) {
    if (nextBlock == nullptr) {
        return false;
    }
    // The jump has to be the very first node; any work before it would be run additionally once
    // the branch is gone.
    const Operation* first = As<Operation>(nextBlock->Nodes.First());
    return first != nullptr && first->Inst == Instruction::Branch && first->Dest() == current->Dest();
}

bool BranchElimination::PhisAgree(const BasicBlock* target, const BasicBlock* from, const BasicBlock* other) {
    for (const INode* node : target->Nodes) {
        const PhiNode* phi = As<PhiNode>(node);
        if (phi == nullptr) {
            // Phis stand at the head of a block, so the first other node ends the check.
            break;
        }
        const Operand* jumped = SourceForEdge(phi, from);
        const Operand* fallen = SourceForEdge(phi, other);
        // A path without a known value counts as a disagreement, which keeps the branch.
        if (jumped == nullptr || fallen == nullptr || !Utils::IsSameOperand(jumped, fallen)) {
            return false;
        }
    }
    return true;
}

BasicBlock* BranchElimination::Next(BasicBlock* block) {
    BasicBlock* next = block->Next();
    // Empty blocks have no effect and are passed over, but one with a branch edge lacks the
    // operation that performs it, so it is reported as an error.
    while (next != nullptr && next->Nodes.Empty()) {
        if (next->Branch() != nullptr) {
            throw InvalidOperationException("Found a bogus empty block that \"ends with a branch\".");
        }
        next = next->Next();
    }
    return next;
}

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
