/*
 * Creates operand nodes in the current arena: blank, copied from an IR operand, or constant.
 * Copying takes Type and Value only, so VarType remains S32 and both record sets start empty.
 */
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"

#include "Kovrin.Common/Arena.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::OperandType;

AstOperand::AstOperand() : AstNode(AstNodeKind::Operand) {}

AstOperand::AstOperand(const IntermediateRepresentation::Operand* operand)
    : AstNode(AstNodeKind::Operand), Type(operand->Type), Value(operand->Value) {}

AstOperand* AstOperand::New() { return Kovrin::Common::Arena::Current().New<AstOperand>(); }

AstOperand* AstOperand::New(const IntermediateRepresentation::Operand* operand) {
    return Kovrin::Common::Arena::Current().New<AstOperand>(operand);
}

AstOperand* AstOperand::NewConstant(int32_t value) {
    // A blank operand starts as an Argument, so Type must be set along with Value.
    AstOperand* operand = New();
    operand->Type = OperandType::Constant;
    operand->Value = value;
    return operand;
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
