/*
 * Gives the value type of an operand: a local carries its own inferred type, every other operand
 * gets a fixed one from its kind.
 */
#include "Kovrin.Graphics.Shader/StructuredIr/OperandInfo.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::OperandType;
using Translation::AggregateType;

AggregateType OperandInfo::GetVarType(const AstOperand* operand) {
    // VarType is read for locals only; whatever it holds on a constant or an argument has no
    // influence here.
    return operand->Type == OperandType::LocalVariable ? operand->VarType : GetVarType(operand->Type);
}

AggregateType OperandInfo::GetVarType(OperandType type) {
    switch (type) {
        case OperandType::Argument:
        case OperandType::Constant:
        case OperandType::Undefined: return AggregateType::S32;
        default:
            throw ArgumentException("Invalid operand type \"" + IntermediateRepresentation::GetName(type) + "\".");
    }
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
