/*
 * Answers questions about operands, loads and branch conditions in the IR, and unlinks nodes from
 * their block. The condition queries build on each other: operand equality decides whether two
 * conditions are the same, that decides whether two blocks are entered under the same condition,
 * and FindLastOperation uses the answer to pick one value out of a phi. Apart from DeleteNode, the
 * functions change nothing.
 */
#include "Kovrin.Graphics.Shader/Translation/Optimizations/Utils.h"

#include <stdexcept>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/NodeList.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/PhiNode.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

using namespace IntermediateRepresentation;

bool Utils::IsSameOperand(const Operand* x, const Operand* y) {
    if (x == nullptr || y == nullptr) {
        return x == y;
    }
    if (x->Type != y->Type || x->Value != y->Value) {
        return false;
    }
    // Two different locals can agree in Type and Value and still be different variables, so for
    // them only the same object counts.
    return x == y || x->Type == OperandType::Constant || x->Type == OperandType::ConstantBuffer;
}

bool Utils::AreAllSourcesEqual(const Operation* x, const Operation* y) {
    if (x->SourcesCount() != y->SourcesCount()) {
        return false;
    }
    for (int i = 0; i < x->SourcesCount(); i++) {
        if (!IsSameOperand(x->GetSource(i), y->GetSource(i))) {
            return false;
        }
    }
    return true;
}

bool Utils::AreAllSourcesTheSameOperand(const INode* node) {
    const Operand* first = node->GetSource(0);
    for (int i = 1; i < node->SourcesCount(); i++) {
        if (!IsSameOperand(first, node->GetSource(i))) {
            return false;
        }
    }
    return true;
}

bool Utils::IsInputLoad(const INode* node) {
    const Operation* op = As<Operation>(node);
    return op != nullptr && op->Inst == Instruction::Load && op->StorageKind == StorageKind::Input;
}

bool Utils::IsInputLoad(const INode* node, IoVariable ioVariable, int32_t elemIndex) {
    // The source count is tested before the sources are fetched, and a load with further index
    // operands is rejected.
    if (!IsInputLoad(node) || node->SourcesCount() != 2) {
        return false;
    }
    const Operand* variable = node->GetSource(0);
    const Operand* element = node->GetSource(1);
    return variable != nullptr && variable->Type == OperandType::Constant &&
           variable->Value == static_cast<int32_t>(ioVariable) && element != nullptr &&
           element->Type == OperandType::Constant && element->Value == elemIndex;
}

Operation* Utils::FindBranchSource(const BasicBlock* block) {
    for (BasicBlock* predecessor : block->Predecessors) {
        Operation* last = As<Operation>(predecessor->GetLastOp());
        // Only the fall-through edge counts. A block reached as the branch target is entered under
        // the opposite condition and is not reported for that predecessor.
        if (last != nullptr &&
            (last->Inst == Instruction::BranchIfFalse || last->Inst == Instruction::BranchIfTrue) &&
            predecessor->Next() == block) {
            return last;
        }
    }
    return nullptr;
}

bool Utils::IsSameCondition(const Operand* x, const Operand* y) {
    if (x == y) {
        return true;
    }
    const Operation* xOp = x != nullptr ? As<Operation>(x->DefiningNode) : nullptr;
    const Operation* yOp = y != nullptr ? As<Operation>(y->DefiningNode) : nullptr;
    // The comparison goes one operation deep. Two separate compares of the same local with the
    // constant 3 match, even if each has its own constant object; sources that are different
    // locals do not, even if they were computed alike.
    return xOp != nullptr && yOp != nullptr && xOp->Inst == yOp->Inst && AreAllSourcesEqual(xOp, yOp);
}

bool Utils::BlockConditionsMatch(const BasicBlock* currentBlock, const BasicBlock* sourceBlock) {
    const Operation* currentBranch = FindBranchSource(currentBlock);
    const Operation* sourceBranch = FindBranchSource(sourceBlock);
    // The branch kinds must agree as well: falling through BranchIfTrue means the condition was
    // false, falling through BranchIfFalse means it was true.
    return currentBranch != nullptr && sourceBranch != nullptr && currentBranch->Inst == sourceBranch->Inst &&
           IsSameCondition(currentBranch->GetSource(0), sourceBranch->GetSource(0));
}

// `source` must not be null. Phi sources are tried from last to first, so the last matching one
// wins.
Operand* Utils::FindLastOperation(Operand* source, const BasicBlock* block, bool recurse) {
    const PhiNode* phi = As<PhiNode>(source->DefiningNode);
    if (phi == nullptr) {
        return source;
    }
    int undefinedCount = 0;
    for (size_t i = phi->Sources.size(); i-- > 0;) {
        const PhiNode::PhiSource& phiSource = phi->Sources[i];
        if (BlockConditionsMatch(block, phiSource.Block)) {
            return phiSource.Operand;
        }
        if (recurse && As<PhiNode>(phiSource.Operand->DefiningNode) != nullptr) {
            Operand* inner = FindLastOperation(phiSource.Operand, block, false);
            // The nested call returns its argument when it cannot decide; only a different operand
            // counts as an answer, otherwise the search goes on with the next source.
            if (inner != phiSource.Operand) {
                return inner;
            }
        } else if (phiSource.Operand->Type == OperandType::Undefined) {
            undefinedCount++;
        }
    }
    // With no matching condition, a phi with a single defined source can still be resolved: of
    // three sources, two Undefined give 2 == 3 - 1, and the third is returned. If all are
    // Undefined the counts differ and `source` is kept.
    if (undefinedCount == static_cast<int>(phi->Sources.size()) - 1) {
        for (size_t i = phi->Sources.size(); i-- > 0;) {
            if (phi->Sources[i].Operand->Type != OperandType::Undefined) {
                return phi->Sources[i].Operand;
            }
        }
    }
    return source;
}

// `node` must be linked in a list, because it is removed through List().
void Utils::DeleteNode(INode* node, Operation* operation) {
    node->List()->Remove(node);
    for (int i = 0; i < operation->SourcesCount(); i++) {
        operation->SetSource(i, nullptr);
    }
    operation->SetDest(nullptr);
}

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
