#pragma once

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

// Small IR queries and edits shared by the optimiser passes and the transforms.
struct Utils {
    using BasicBlock = IntermediateRepresentation::BasicBlock;
    using INode = IntermediateRepresentation::INode;
    using IoVariable = IntermediateRepresentation::IoVariable;
    using Operand = IntermediateRepresentation::Operand;
    using Operation = IntermediateRepresentation::Operation;

    // Same Type and Value, and either the same object or a Constant or ConstantBuffer (which
    // stand for their value, however many objects hold it).
    static bool IsSameOperand(const Operand* x, const Operand* y);

    // Same source count and IsSameOperand at every position.
    static bool AreAllSourcesEqual(const Operation* x, const Operation* y);

    // Every source IsSameOperand with source 0; true with a single source. `node` must have at
    // least one source (std::out_of_range otherwise).
    static bool AreAllSourcesTheSameOperand(const INode* node);

    // A Load of storage kind Input.
    static bool IsInputLoad(const INode* node);
    // A Load of Input with exactly the two constant sources `ioVariable` and `elemIndex`.
    static bool IsInputLoad(const INode* node, IoVariable ioVariable, int32_t elemIndex);

    // The conditional branch of a predecessor that falls through (Next) into `block`, the first
    // one in predecessor order; null when there is none.
    static Operation* FindBranchSource(const BasicBlock* block);

    // The same object, or two values made by the same instruction from equal sources.
    static bool IsSameCondition(const Operand* x, const Operand* y);

    // Both blocks are entered by falling through the same kind of conditional branch on the
    // same condition.
    static bool BlockConditionsMatch(const BasicBlock* currentBlock, const BasicBlock* sourceBlock);

    // Looks through the phi that assigns `source` (one level of nested phis when `recurse`) for
    // the value that reaches `block` under the same branch condition; `source` itself when no
    // single value can be told.
    static Operand* FindLastOperation(Operand* source, const BasicBlock* block, bool recurse = true);

    // Unlinks `node` (which holds `operation`) from its block's list, sets every source of the
    // operation to null (so the operation leaves the use sets of its former sources) and clears
    // its destinations.
    static void DeleteNode(INode* node, Operation* operation);
};

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
