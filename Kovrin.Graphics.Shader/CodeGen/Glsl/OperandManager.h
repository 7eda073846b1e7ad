#pragma once

#include <string>
#include <unordered_map>

#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Kovrin.Graphics.Shader/StructuredIr/IAstNode.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl {

class CodeGenContext;

// Names of locals ("temp_N") and arguments ("aN"), the text of an operand, and the type of the
// value any node stands for. One per generation; it only gains names.
class OperandManager {
public:
    // The next name "temp_N", recorded for `operand`; a second declaration of the same operand
    // raises ArgumentException.
    std::string DeclareLocal(const StructuredIr::AstOperand* operand);

    // Arguments by name, constants as signed literals, locals by their recorded name (an
    // undeclared one raises std::out_of_range), undefined values as "undef".
    std::string GetExpression(CodeGenContext& context, const StructuredIr::AstOperand* operand) const;

    // "aN" for parameter N; "NAME_aN" for argument N of function NAME when it passes its
    // arguments in variables (one variable of the program per argument).
    static std::string GetArgumentName(int index);
    static std::string GetArgumentName(const StructuredIr::StructuredFunction& function, int index);

    // The class name of a node for messages ("AstOperand"), "null" for none.
    static std::string GetNodeClassName(const StructuredIr::IAstNode* node);

    // The type of the value the node's text stands for: loads and atomics by the storage they
    // address, calls by the callee's return type, vector extracts by the vector's element type,
    // image reads by their format, operands by their own type.
    static Translation::AggregateType GetNodeDestType(CodeGenContext& context, const StructuredIr::IAstNode* node);

private:
    std::unordered_map<const StructuredIr::AstOperand*, std::string> locals_;
};

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl
