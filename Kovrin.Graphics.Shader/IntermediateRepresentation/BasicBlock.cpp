/*
 * Keeps the edges between blocks and the order of nodes within a block consistent. Both setters
 * update the predecessor lists of the old and new successor before storing the pointer, since the
 * old value is needed to undo its edge. Blocks come from the current arena.
 */
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"

#include <algorithm>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

BasicBlock* BasicBlock::New() { return Kovrin::Common::Arena::Current().New<BasicBlock>(); }

BasicBlock* BasicBlock::New(int32_t index) {
    return Kovrin::Common::Arena::Current().New<BasicBlock>(index);
}

void BasicBlock::SetNext(BasicBlock* block) {
    AddSuccessor(next_, block);
    next_ = block;
}

void BasicBlock::SetBranch(BasicBlock* block) {
    AddSuccessor(branch_, block);
    branch_ = block;
}

void BasicBlock::AddSuccessor(BasicBlock* oldBlock, BasicBlock* newBlock) {
    if (oldBlock != nullptr) {
        auto& preds = oldBlock->Predecessors;
        // Erases one entry only: if `Next` and `Branch` lead to the same block, it lists this one
        // twice and the other edge must survive.
        auto it = std::find(preds.begin(), preds.end(), this);
        if (it != preds.end()) {
            preds.erase(it);
        }
    }
    if (newBlock != nullptr) {
        newBlock->Predecessors.push_back(this);
    }
}

void BasicBlock::Append(INode* node) {
    const Operation* last = As<Operation>(Nodes.Last());
    if (last != nullptr && IsControlFlowInst(last->Inst)) {
        // A node placed after the jump or return would never be reached.
        Nodes.AddBefore(Nodes.Last(), node);
    } else {
        Nodes.AddLast(node);
    }
}

bool BasicBlock::IsControlFlowInst(Instruction inst) {
    switch (inst) {
        case Instruction::Branch:
        case Instruction::BranchIfFalse:
        case Instruction::BranchIfTrue:
        case Instruction::Discard:
        case Instruction::Return: return true;
        default: return false;
    }
}

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
