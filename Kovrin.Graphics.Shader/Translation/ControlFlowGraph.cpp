#include "Kovrin.Graphics.Shader/Translation/ControlFlowGraph.h"

#include <stdexcept>

#include "Kovrin.Common/OrderedMap.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"

namespace Kovrin::Graphics::Shader::Translation {

using namespace IntermediateRepresentation;

ControlFlowGraph::ControlFlowGraph(std::vector<BasicBlock*> blocks) : Blocks(std::move(blocks)) {
    PostOrderIndex.assign(Blocks.size(), 0);
    PostOrder.reserve(Blocks.size());
    if (Blocks.empty()) {
        return;
    }
    std::vector<bool> visited(Blocks.size(), false);
    std::vector<BasicBlock*> stack;
    visited[Blocks[0]->Index] = true;
    stack.push_back(Blocks[0]);
    while (!stack.empty()) {
        BasicBlock* block = stack.back();
        stack.pop_back();
        BasicBlock* next = block->Next();
        BasicBlock* branch = block->Branch();
        if (next != nullptr && !visited[next->Index]) {
            visited[next->Index] = true;
            stack.push_back(block);
            stack.push_back(next);
        } else if (branch != nullptr && !visited[branch->Index]) {
            visited[branch->Index] = true;
            stack.push_back(block);
            stack.push_back(branch);
        } else {
            PostOrderIndex[block->Index] = static_cast<int32_t>(PostOrder.size());
            PostOrder.push_back(block);
        }
    }
}

bool ControlFlowGraph::EndsWithUnconditionalInst(const INode* node) {
    const Operation* op = As<Operation>(node);
    return op != nullptr && (op->Inst == Instruction::Branch || op->Inst == Instruction::Discard ||
                             op->Inst == Instruction::Return);
}

namespace {

bool IsBranch(Instruction inst) {
    return inst == Instruction::Branch || inst == Instruction::BranchIfFalse ||
           inst == Instruction::BranchIfTrue;
}

// The list being cut into blocks: the blocks made so far and the current block.
struct BlockCutter {
    std::vector<BasicBlock*> Blocks;
    BasicBlock* Current = nullptr;

    // Appends `block` with the next index and makes it current, linking the old current block
    // to it when that one does not end unconditionally (an empty block does not).
    void Enter(BasicBlock* block) {
        block->Index = static_cast<int32_t>(Blocks.size());
        Blocks.push_back(block);
        if (Current != nullptr &&
            !ControlFlowGraph::EndsWithUnconditionalInst(Current->GetLastOp())) {
            Current->SetNext(block);
        }
        Current = block;
    }
};

// Removes every block other than the entry that has, or comes to have, no predecessors, and
// renumbers the rest. Gives the same blocks and predecessor lists as sweeping the list again and
// again until a sweep removes nothing: unlinking a block removes only that block's own entries
// from its successors' lists, so the order of removal changes nothing that remains.
void RemoveUnreachable(std::vector<BasicBlock*>& blocks) {
    std::vector<bool> removed(blocks.size(), false);
    std::vector<BasicBlock*> pending;
    for (size_t i = 1; i < blocks.size(); i++) {
        if (blocks[i]->Predecessors.empty()) {
            pending.push_back(blocks[i]);
        }
    }
    auto drop = [&](BasicBlock* successor) {
        if (successor != nullptr && successor->Index != 0 && !removed[successor->Index] &&
            successor->Predecessors.empty()) {
            pending.push_back(successor);
        }
    };
    while (!pending.empty()) {
        BasicBlock* block = pending.back();
        pending.pop_back();
        if (removed[block->Index]) {
            continue;
        }
        removed[block->Index] = true;
        BasicBlock* next = block->Next();
        BasicBlock* branch = block->Branch();
        block->SetNext(nullptr);
        block->SetBranch(nullptr);
        drop(next);
        drop(branch);
    }
    size_t kept = 0;
    for (size_t i = 0; i < blocks.size(); i++) {
        if (!removed[i]) {
            blocks[kept] = blocks[i];
            blocks[kept]->Index = static_cast<int32_t>(kept);
            kept++;
        }
    }
    blocks.resize(kept);
}

// When code branches back to the first block, puts an empty block before it as the entry.
// The function's start is then an edge like any other: a value written later and read at the
// loop's head meets the start's value in a phi (the dominance frontiers never place a phi in
// the entry itself), and the argument copies of register usage go into a block that runs once.
void EnsureEntryWithoutPredecessors(std::vector<BasicBlock*>& blocks) {
    if (blocks[0]->Predecessors.empty()) {
        return;
    }
    BasicBlock* start = BasicBlock::New();
    start->SetNext(blocks[0]);
    blocks.insert(blocks.begin(), start);
    for (size_t i = 0; i < blocks.size(); i++) {
        blocks[i]->Index = static_cast<int32_t>(i);
    }
}

}  // namespace

ControlFlowGraph ControlFlowGraph::Create(std::span<Operation* const> operations) {
    Kovrin::Common::OrderedMap<const Operand*, BasicBlock*> labels;
    BlockCutter cutter;
    bool needsNewBlock = true;

    auto labelBlock = [&labels](const Operand* label) {
        BasicBlock*& block = labels.GetOrAdd(label);
        if (block == nullptr) {
            block = BasicBlock::New();
            block->Index = -1;  // not yet in the list
        }
        return block;
    };

    for (Operation* op : operations) {
        if (op->Inst == Instruction::MarkLabel) {
            cutter.Enter(labelBlock(op->Dest()));
        } else {
            if (needsNewBlock) {
                cutter.Enter(BasicBlock::New());
            }
            cutter.Current->Nodes.AddLast(op);
        }
        needsNewBlock = IsBranch(op->Inst);
        if (needsNewBlock) {
            cutter.Current->SetBranch(labelBlock(op->Dest()));
        }
    }

    if (cutter.Blocks.empty()) {
        throw std::out_of_range("Index was outside the bounds of the array.");
    }
    for (const auto& entry : labels) {
        if (entry.Value->Index < 0) {
            throw InvalidOperationException("A branch targets a label that is never marked.");
        }
    }

    RemoveUnreachable(cutter.Blocks);
    EnsureEntryWithoutPredecessors(cutter.Blocks);
    return ControlFlowGraph(std::move(cutter.Blocks));
}

}  // namespace Kovrin::Graphics::Shader::Translation
