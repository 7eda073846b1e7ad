/*
 * Makes one forward pass over the statements of the current function and moves the source of an
 * assignment into the nodes that read its destination. Because the pass goes forward, a source
 * already holds what earlier folds put into it when its own turn comes, so chains collapse step by
 * step. Two helpers can veto a move: FoldFence, for writes that could run in between, and
 * FoldedHeights, for nesting depth and frozen readers. Both are told of each fold right after it,
 * since later decisions rest on the reads and heights it changed. Removing empty blocks comes
 * last, because deleting assignments can empty a block.
 */
#include "Kovrin.Graphics.Shader/StructuredIr/AstOptimizer.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlockVisitor.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Kovrin.Graphics.Shader/StructuredIr/FoldFence.h"
#include "Kovrin.Graphics.Shader/StructuredIr/InstructionInfo.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionExtensions;

namespace {

// Compares the whole Inst value, without passing it through InstructionExtensions::Op as
// HasSideEffects does.
bool IsCall(const IAstNode* node) {
    const AstOperation* operation = As<AstOperation>(node);
    return operation != nullptr && operation->Inst == Instruction::Call;
}

// Looks at direct readers only: a call that takes t + 1 is not a reader of t, the addition is. One
// call among the readers keeps the assignment for all of them.
bool AnyCallReads(const AstOperand* operand) {
    for (const IAstNode* use : operand->Uses) {
        if (IsCall(use)) {
            return true;
        }
    }
    return false;
}

// The heights of the expressions that folding builds. A folded expression is frozen: nothing is
// folded into an operation that already sits inside one (that happens only when a reader comes
// before the assignment in the tree), so a height, once known, stays true.
class FoldedHeights {
public:
    // 0 for an operand; for an operation one more than its tallest source. Iterative: the
    // unfrozen part of an expression is what the structuring made (a few levels), the frozen
    // part is remembered.
    int Height(const IAstNode* expression) {
        std::vector<std::pair<const AstOperation*, int>> stack;  // operation, next source
        // Heights found during this call only. They are not kept, because an operation that is not
        // frozen may still have something folded into it and grow.
        std::unordered_map<const IAstNode*, int> fresh;
        // Gives false only for an operation whose sources have not been measured yet. Operands
        // need no entry, as they have height 0.
        auto known = [&](const IAstNode* node, int& height) {
            if (As<AstOperation>(node) == nullptr) {
                height = 0;
                return true;
            }
            auto found = heights_.find(node);
            if (found == heights_.end()) {
                found = fresh.find(node);
                if (found == fresh.end()) {
                    return false;
                }
            }
            height = found->second;
            return true;
        };
        int height = 0;
        if (known(expression, height)) {
            return height;
        }
        stack.emplace_back(As<AstOperation>(expression), 0);
        while (!stack.empty()) {
            // `operation` and `next` refer into the vector, so `next` is advanced before the
            // emplace_back below, which may move the elements. Neither is used after it.
            auto& [operation, next] = stack.back();
            if (next < operation->SourcesCount()) {
                const IAstNode* source = operation->GetSource(next++);
                int ignored;
                if (!known(source, ignored)) {
                    stack.emplace_back(As<AstOperation>(source), 0);
                }
                continue;
            }
            int tallest = 0;
            // Each source has been measured by now. For (a + b) * c the sum has height 1 and c has
            // 0, so the product gets 2.
            for (int i = 0; i < operation->SourcesCount(); i++) {
                int sourceHeight = 0;
                known(operation->GetSource(i), sourceHeight);
                tallest = std::max(tallest, sourceHeight);
            }
            fresh[operation] = tallest + 1;
            stack.pop_back();
        }
        return fresh.at(expression);
    }

    bool IsFrozen(const IAstNode* node) const { return frozen_.contains(node); }

    // Freezes the operations of `expression`, whose height is `height`, as it is folded.
    void Fold(const IAstNode* expression, int height) {
        // A frozen expression comes back when it was folded into a plain assignment that is now
        // folded in turn. Nothing in it has changed since, so there is nothing to record.
        if (As<AstOperation>(expression) == nullptr || IsFrozen(expression)) {
            return;
        }
        // Only the top of the folded expression gets a remembered height. That is enough, since a
        // walk from a reader meets the top first and stops there.
        heights_[expression] = height;
        std::vector<const IAstNode*> stack{expression};
        while (!stack.empty()) {
            const AstOperation* operation = As<AstOperation>(stack.back());
            stack.pop_back();
            // An operation that was already frozen had its sources frozen with it, so the walk
            // does not go below it again.
            if (operation == nullptr || !frozen_.insert(operation).second) {
                continue;
            }
            for (int i = 0; i < operation->SourcesCount(); i++) {
                stack.push_back(operation->GetSource(i));
            }
        }
    }

private:
    std::unordered_map<const IAstNode*, int> heights_;
    std::unordered_set<const IAstNode*> frozen_;
};

// Whether some reader of `operand` is an operation inside a folded expression.
bool AnyFrozenReader(const AstOperand* operand, const FoldedHeights& heights) {
    // Blocks and assignments that read the operand are passed over: they sit at the root of a
    // statement or condition, not inside an expression.
    for (const IAstNode* use : operand->Uses) {
        if (As<AstOperation>(use) != nullptr && heights.IsFrozen(use)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void AstOptimizer::Optimize(StructuredProgramContext& context) {
    StructuredFunction* function = context.CurrentFunction;
    if (!context.DebugMode) {
        // Built before the first fold, because it numbers the statements and records their reads
        // as they stand now. Later folds reach it only through Moved.
        FoldFence fence(function->MainBlock);
        FoldedHeights heights;
        AstBlockVisitor visitor(function->MainBlock);
        for (IAstNode* node : visitor.Visit()) {
            AstAssignment* assignment = As<AstAssignment>(node);
            AstOperand* operand = assignment != nullptr ? As<AstOperand>(assignment->Destination) : nullptr;
            if (operand == nullptr) {
                continue;
            }
            IAstNode* expression = assignment->Source();
            bool sideEffects = HasSideEffects(expression);
            // With a single definition, every reader would get this same expression. Several
            // readers mean evaluating it several times, which is accepted only for cheap ones: t =
            // -a read three times becomes three negations, while t = a * b read twice stays. The
            // fold is all or nothing, so one unsuitable reader keeps it from the others too.
            if (!sideEffects && operand->Defs.Count() == 1 &&
                (operand->Uses.Count() == 1 || IsWorthPropagating(expression)) && !AnyCallReads(operand) &&
                !fence.Blocks(assignment, operand->Uses) && !AnyFrozenReader(operand, heights)) {
                int height = heights.Height(expression);
                // In a chain where each step adds one operation to the previous result, the 63rd
                // step still folds into the 64th. The 64th has height 64 and stays assigned, so
                // the 65th reads a local and starts again at height 1.
                if (height < kMaxFoldedHeight) {
                    // Taken before the fold, since replacing the operand changes its Uses and
                    // Moved needs the readers as they were.
                    std::vector<IAstNode*> users(operand->Uses.begin(), operand->Uses.end());
                    PropagateExpression(operand, expression);
                    fence.Moved(assignment, users);
                    heights.Fold(expression, height);
                }
            }
            // Tested whether or not a fold took place, so an assignment that had no reader from
            // the start goes as well. One with side effects stays, because its call or atomic must
            // still run.
            if (operand->IsLocal() && !sideEffects && operand->Uses.Empty()) {
                visitor.Block->Remove(assignment);
                function->Locals.Remove(operand);
            }
        }
    }
    RemoveEmptyBlocks(function->MainBlock);
}

// Tests only the top operation. Optimize does not fold an expression accepted here, so folding
// cannot bury one beneath another operation.
bool AstOptimizer::HasSideEffects(const IAstNode* node) {
    const AstOperation* operation = As<AstOperation>(node);
    if (operation == nullptr) {
        return false;
    }
    Instruction op = InstructionExtensions::Op(operation->Inst);
    return InstructionExtensions::IsAtomic(op) || op == Instruction::Call || op == Instruction::ImageAtomic;
}

bool AstOptimizer::IsWorthPropagating(const IAstNode* node) {
    const AstOperation* operation = As<AstOperation>(node);
    if (operation == nullptr || !InstructionInfo::IsUnary(operation->Inst)) {
        return false;
    }
    // The source must still be a plain operand at this point: -(a + b) with two readers is not
    // duplicated, even if the sum only arrived there by an earlier fold. A Copy passes whatever
    // its source is.
    return (operation->SourcesCount() > 0 && As<AstOperand>(operation->GetSource(0)) != nullptr) ||
           operation->Inst == Instruction::Copy;
}

void AstOptimizer::PropagateExpression(AstOperand* operand, IAstNode* expression) {
    // A copy, because each replacement below changes Uses while the loop runs.
    std::vector<IAstNode*> users(operand->Uses.begin(), operand->Uses.end());
    for (IAstNode* user : users) {
        if (AstBlock* block = As<AstBlock>(user)) {
            block->SetCondition(expression);
        } else if (AstOperation* operation = As<AstOperation>(user)) {
            // One reader may hold the operand in several sources, as t * t does, so the scan goes
            // on after a match. When called from Optimize, no output can match, since the
            // operand's only definition is the assignment being folded.
            for (int i = 0; i < operation->SourcesCount(); i++) {
                if (operation->GetSource(i) == operand) {
                    operation->SetSource(i, expression);
                }
            }
        } else if (AstAssignment* assignment = As<AstAssignment>(user)) {
            assignment->SetSource(expression);
        }
    }
}

void AstOptimizer::RemoveEmptyBlocks(AstBlock* mainBlock) {
    std::deque<AstBlock*> queue{mainBlock};
    while (!queue.empty()) {
        AstBlock* block = queue.front();
        queue.pop_front();
        // Children are queued before the block is judged, and the queue keeps sibling order, so an
        // If is handled before the Else that follows it.
        for (IAstNode* child : *block) {
            if (AstBlock* childBlock = As<AstBlock>(child)) {
                queue.push_back(childBlock);
            }
        }
        AstBlock* parent = block->Parent();
        // The main block has no parent and stays even when it is empty.
        if (parent == nullptr || block->Count() != 0) {
            continue;
        }
        if (block->Type == AstBlockType::If) {
            // The neighbour is looked up before the removal, while the If still has its place
            // among its siblings. An empty If on c followed by an Else holding x becomes an If on
            // the inverse of c holding x. If that Else is empty too, it is already in the queue
            // and is later removed as an If.
            AstBlock* next = As<AstBlock>(AstHelper::Next(block));
            if (next != nullptr && next->Type == AstBlockType::Else) {
                next->Type = AstBlockType::If;
                next->SetCondition(AstHelper::InverseCond(block->Condition()));
            }
            parent->Remove(block);
        } else if (block->Type == AstBlockType::Else) {
            parent->Remove(block);
        }
    }
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
