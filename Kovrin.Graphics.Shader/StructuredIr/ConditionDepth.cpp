/*
 * Walks the blocks of the current function and passes each condition to a ConditionShaper of its
 * own, which works from the leaves up. Shape drives the work with an explicit stack, so a very
 * deep condition does not exhaust the call stack. RunOperands flattens a long run for Balance,
 * Rebuild handles the other logical operations, and both end in Cut, which may move a part out
 * into a temporary. Bound then installs the result if it differs from the old condition.
 */
#include "Kovrin.Graphics.Shader/StructuredIr/ConditionDepth.h"

#include <algorithm>
#include <span>
#include <unordered_map>
#include <vector>

#include "Kovrin.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::Instruction;
using Translation::AggregateType;

namespace {

// A logical operation of a condition: its value and its operands' are Bool.
AstOperation* LogicalOperation(IAstNode* node) {
    AstOperation* operation = As<AstOperation>(node);
    // An operation with outputs is left alone as a leaf, since the copies made here register every
    // source as an input.
    if (operation == nullptr || operation->SourcesCount() != operation->InputsCount()) {
        return nullptr;
    }
    switch (operation->Inst) {
        case Instruction::LogicalAnd:
        case Instruction::LogicalOr:
        case Instruction::LogicalExclusiveOr:
        case Instruction::LogicalNot: return operation;
        default: return nullptr;
    }
}

// Only two-operand links count, because RunOperands takes exactly sources 0 and 1.
bool IsRunLink(IAstNode* node, Instruction inst) {
    AstOperation* operation = LogicalOperation(node);
    return operation != nullptr && operation->Inst == inst && operation->SourcesCount() == 2;
}

// The operands of the run of `head`'s operation (or, and) below `head`, left to right.
std::vector<IAstNode*> RunOperands(AstOperation* head) {
    std::vector<IAstNode*> operands;
    std::vector<IAstNode*> stack{head};
    while (!stack.empty()) {
        IAstNode* node = stack.back();
        stack.pop_back();
        if (IsRunLink(node, head->Inst)) {
            AstOperation* link = As<AstOperation>(node);
            // The right side is pushed first so that the left is popped first. Both (a || b) || c
            // and a || (b || c) give a, b, c, while (a && b) || c gives two operands, the And
            // being one of them.
            stack.push_back(link->GetSource(1));
            stack.push_back(link->GetSource(0));
        } else {
            operands.push_back(node);
        }
    }
    return operands;
}

// A shaped node and the number of logical operations nested in it.
struct Shaped {
    IAstNode* Node;
    // 0 for anything that is not a logical operation, including a temporary that replaced a tall
    // part.
    int Height;
};

// Serves a single block. Its remembered results must not be used for another, since a temporary in
// them is assigned just before this block.
class ConditionShaper {
public:
    ConditionShaper(StructuredProgramContext& context, AstBlock* block)
        : context_(context), block_(block), canCut_(block->Type == AstBlockType::If) {}

    // The shaped copy of `root` (`root` itself when nothing changes). Iterative: a frame per
    // logical operation being shaped, holding its operands (a run's operands for a long run).
    IAstNode* Shape(IAstNode* root) {
        // Done fills up in step with Operands; when both have the same size, the operation itself
        // can be made.
        struct Frame {
            AstOperation* Operation;
            bool Run;
            std::vector<IAstNode*> Operands;
            std::vector<Shaped> Done;
        };
        std::vector<Frame> stack;
        Shaped result{};
        IAstNode* next = root;
        for (;;) {
            // A set `next` means going down to that node; null means going on with the frame on
            // top of the stack.
            if (next != nullptr) {
                AstOperation* operation = LogicalOperation(next);
                // A node reached twice is shaped once, so both places share the result and any
                // temporary is assigned only once.
                if (auto known = shaped_.find(next); known != shaped_.end()) {
                    result = known->second;
                } else if (operation == nullptr) {
                    result = {next, 0};
                } else {
                    Frame frame{operation, false, {}, {}};
                    if (operation->Inst == Instruction::LogicalOr || operation->Inst == Instruction::LogicalAnd) {
                        std::vector<IAstNode*> operands = RunOperands(operation);
                        // A run of 16 operands is shaped link by link. One of 17 is rebuilt: a
                        // chain nests 16 deep, while halving into 8 and 9 and so on gives a height
                        // of 5.
                        if (static_cast<int>(operands.size()) > ConditionDepth::kShortRun) {
                            frame.Run = true;
                            frame.Operands = std::move(operands);
                        }
                    }
                    if (!frame.Run) {
                        for (int i = 0; i < operation->SourcesCount(); i++) {
                            frame.Operands.push_back(operation->GetSource(i));
                        }
                    }
                    stack.push_back(std::move(frame));
                    next = nullptr;
                    continue;
                }
                next = nullptr;
            } else {
                if (stack.empty()) {
                    return result.Node;
                }
                Frame& frame = stack.back();
                if (frame.Done.size() < frame.Operands.size()) {
                    // The number of finished operands is also the index of the next one, so they
                    // are shaped left to right.
                    next = frame.Operands[frame.Done.size()];
                    continue;
                }
                result = frame.Run ? Balance(frame.Operation->Inst, frame.Done) : Rebuild(frame.Operation, frame.Done);
                shaped_[frame.Operation] = result;
                stack.pop_back();
            }
            if (stack.empty()) {
                return result.Node;
            }
            stack.back().Done.push_back(result);
        }
    }

private:
    // `operation` over its shaped operands: itself when none changed, else a copy.
    Shaped Rebuild(AstOperation* operation, std::span<const Shaped> operands) {
        // Stays true only if each operand came back as the very same node. An unchanged condition
        // thus returns its own root, and Bound leaves the block alone.
        bool same = true;
        int height = 0;
        std::vector<IAstNode*> sources;
        for (int i = 0; i < static_cast<int>(operands.size()); i++) {
            same = same && operands[i].Node == operation->GetSource(i);
            height = std::max(height, operands[i].Height);
            sources.push_back(operands[i].Node);
        }
        IAstNode* node = same ? operation : AstOperation::New(operation->Inst, sources);
        return Cut({node, height + 1});
    }

    // A balanced tree of `inst` over `operands`, in their order (at least two).
    Shaped Balance(Instruction inst, std::span<const Shaped> operands) {
        // Ends the recursion. Since each step halves the operands, its depth grows only with the
        // logarithm of the run's length.
        if (operands.size() == 1) {
            return operands[0];
        }
        const size_t half = operands.size() / 2;
        // Left before right, so that temporaries cut from the two halves are assigned in operand
        // order.
        const Shaped left = Balance(inst, operands.first(half));
        const Shaped right = Balance(inst, operands.subspan(half));
        IAstNode* sources[] = {left.Node, right.Node};
        return Cut({AstOperation::New(inst, sources), std::max(left.Height, right.Height) + 1});
    }

    // In an If's condition, `part` when it is low enough; else a temporary assigned `part`
    // right before the If.
    Shaped Cut(Shaped part) {
        // A chain of 100 alternating Ands and Ors, too short in each run to be balanced, is cut at
        // height 64. The temporary counts as 0, so the remaining 36 levels give height 36. If the
        // top itself reaches 64, the condition becomes just the temporary.
        if (!canCut_ || part.Height < ConditionDepth::kMaxLogicalHeight) {
            return part;
        }
        AstOperand* temp = context_.NewTemp(AggregateType::Bool);
        // Each assignment goes directly before the block, hence after the ones added earlier.
        // Inner parts are finished first, so a temporary is assigned before another one reads it.
        block_->Parent()->AddBefore(block_, AstAssignment::New(temp, part.Node));
        return {temp, 0};
    }

    StructuredProgramContext& context_;
    AstBlock* block_;
    bool canCut_;
    std::unordered_map<const IAstNode*, Shaped> shaped_;
};

}  // namespace

void ConditionDepth::Bound(StructuredProgramContext& context) {
    std::vector<AstBlock*> blocks{context.CurrentFunction->MainBlock};
    while (!blocks.empty()) {
        AstBlock* block = blocks.back();
        blocks.pop_back();
        // The children are collected before any of them is shaped. Cut inserts statements into the
        // parent's list, and by then the loop over that list has ended.
        for (IAstNode* child : *block) {
            if (AstBlock* inner = As<AstBlock>(child)) {
                blocks.push_back(inner);
            }
        }
        // Cut needs the parent to insert into, so a block without one is skipped along with those
        // that have no condition.
        if (block->Condition() == nullptr || block->Parent() == nullptr) {
            continue;
        }
        IAstNode* shaped = ConditionShaper(context, block).Shape(block->Condition());
        if (shaped != block->Condition()) {
            block->SetCondition(shaped);
        }
    }
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
