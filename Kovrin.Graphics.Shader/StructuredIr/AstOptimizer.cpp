#include "Kovrin.Graphics.Shader/StructuredIr/AstOptimizer.h"

#include <deque>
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

bool IsCall(const IAstNode* node) {
    const AstOperation* operation = As<AstOperation>(node);
    return operation != nullptr && operation->Inst == Instruction::Call;
}

bool AnyCallReads(const AstOperand* operand) {
    for (const IAstNode* use : operand->Uses) {
        if (IsCall(use)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void AstOptimizer::Optimize(StructuredProgramContext& context) {
    StructuredFunction* function = context.CurrentFunction;
    if (!context.DebugMode) {
        FoldFence fence(function->MainBlock);
        AstBlockVisitor visitor(function->MainBlock);
        for (IAstNode* node : visitor.Visit()) {
            AstAssignment* assignment = As<AstAssignment>(node);
            AstOperand* operand = assignment != nullptr ? As<AstOperand>(assignment->Destination) : nullptr;
            if (operand == nullptr) {
                continue;
            }
            IAstNode* expression = assignment->Source();
            bool sideEffects = HasSideEffects(expression);
            if (!sideEffects && operand->Defs.Count() == 1 &&
                (operand->Uses.Count() == 1 || IsWorthPropagating(expression)) && !AnyCallReads(operand) &&
                !fence.Blocks(assignment, operand->Uses)) {
                std::vector<IAstNode*> users(operand->Uses.begin(), operand->Uses.end());
                PropagateExpression(operand, expression);
                fence.Moved(assignment, users);
            }
            if (operand->IsLocal() && !sideEffects && operand->Uses.Empty()) {
                visitor.Block->Remove(assignment);
                function->Locals.Remove(operand);
            }
        }
    }
    RemoveEmptyBlocks(function->MainBlock);
}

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
    return (operation->SourcesCount() > 0 && As<AstOperand>(operation->GetSource(0)) != nullptr) ||
           operation->Inst == Instruction::Copy;
}

void AstOptimizer::PropagateExpression(AstOperand* operand, IAstNode* expression) {
    std::vector<IAstNode*> users(operand->Uses.begin(), operand->Uses.end());
    for (IAstNode* user : users) {
        if (AstBlock* block = As<AstBlock>(user)) {
            block->SetCondition(expression);
        } else if (AstOperation* operation = As<AstOperation>(user)) {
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
        for (IAstNode* child : *block) {
            if (AstBlock* childBlock = As<AstBlock>(child)) {
                queue.push_back(childBlock);
            }
        }
        AstBlock* parent = block->Parent();
        if (parent == nullptr || block->Count() != 0) {
            continue;
        }
        if (block->Type == AstBlockType::If) {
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
