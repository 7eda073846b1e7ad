#pragma once

#include <cstdint>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/NodeList.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

// A basic block: phis first, then operations; a control-flow operation, when present, is last.
//
// `Next` is the fall-through successor and `Branch` the jump successor; setting either goes
// through AddSuccessor so that `Predecessors` (one entry per incoming edge, in the order the
// edges were made) stays in step. `ImmediateDominator` (the entry's is itself) is filled by the
// dominance computation.
class BasicBlock {
public:
    BasicBlock() = default;
    explicit BasicBlock(int32_t index) : Index(index) {}
    BasicBlock(const BasicBlock&) = delete;
    BasicBlock& operator=(const BasicBlock&) = delete;

    static BasicBlock* New();
    static BasicBlock* New(int32_t index);

    int32_t Index = 0;
    NodeList Nodes;
    std::vector<BasicBlock*> Predecessors;
    BasicBlock* ImmediateDominator = nullptr;

    BasicBlock* Next() const { return next_; }
    BasicBlock* Branch() const { return branch_; }
    void SetNext(BasicBlock* block);
    void SetBranch(BasicBlock* block);

    // Removes this block's first entry from `oldBlock`'s predecessors (when not null) and
    // appends it to `newBlock`'s (when not null).
    void AddSuccessor(BasicBlock* oldBlock, BasicBlock* newBlock);

    // The last node, or null for an empty block.
    INode* GetLastOp() const { return Nodes.Last(); }

    // Appends `node`, but before a final control-flow operation.
    void Append(INode* node);

    // Branch, BranchIfFalse, BranchIfTrue, Discard or Return (compared as whole values).
    static bool IsControlFlowInst(Instruction inst);

private:
    BasicBlock* next_ = nullptr;
    BasicBlock* branch_ = nullptr;
};

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
