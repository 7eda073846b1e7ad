/*
 * Maintains the records that link a local operand to the nodes that read or assign it. Nodes call
 * these functions when they are built and when a source or condition is replaced, so the records
 * follow the tree.
 */
#include "Kovrin.Graphics.Shader/StructuredIr/AstHelper.h"

#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::Instruction;

namespace {

// Gives null for a null node too, so a block without a condition needs no special case.
AstOperand* LocalOperand(IAstNode* node) {
    AstOperand* operand = As<AstOperand>(node);
    return operand != nullptr && operand->IsLocal() ? operand : nullptr;
}

}  // namespace

void AstHelper::AddUse(IAstNode* node, IAstNode* user) {
    if (AstOperand* operand = LocalOperand(node)) {
        operand->Uses.Add(user);
    }
}

void AstHelper::AddDef(IAstNode* node, IAstNode* definer) {
    if (AstOperand* operand = LocalOperand(node)) {
        operand->Defs.Add(definer);
    }
}

void AstHelper::RemoveUse(IAstNode* node, IAstNode* user) {
    if (AstOperand* operand = LocalOperand(node)) {
        operand->Uses.Remove(user);
    }
}

AstOperation* AstHelper::InverseCond(IAstNode* condition) {
    IAstNode* sources[] = {condition};
    return AstOperation::New(Instruction::LogicalNot, sources);
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
