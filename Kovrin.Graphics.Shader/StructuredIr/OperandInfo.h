#pragma once

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandType.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// The type of an operand of the structured program.
struct OperandInfo {
    // A local's VarType; any other operand the type of its OperandType.
    static Translation::AggregateType GetVarType(const AstOperand* operand);
    // Argument, Constant, Undefined: S32; any other type raises ArgumentException
    // "Invalid operand type "<name>".".
    static Translation::AggregateType GetVarType(IntermediateRepresentation::OperandType type);
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
