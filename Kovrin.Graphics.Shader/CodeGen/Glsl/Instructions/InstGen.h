#pragma once

#include <optional>
#include <string>

#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstInfo.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Kovrin.Graphics.Shader/StructuredIr/IAstNode.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl {
class CodeGenContext;
}

namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions {

// The GLSL text of structured-program expressions.
struct InstGen {
    // An operation or an operand. Nothing for a statement that has no form on this host (the
    // fragment interlock without support); any other node raises ArgumentException.
    static std::optional<std::string> GetExpression(CodeGenContext& context, const StructuredIr::IAstNode* node);
    static std::optional<std::string> GetExpression(CodeGenContext& context,
                                                    const StructuredIr::AstOperation* operation);
    // As GetExpression, for the expressions that always have a text.
    static std::string GetText(CodeGenContext& context, const StructuredIr::IAstNode* node);

    // "-(x)": a sign flip of the whole operand, which "0.0 - x" is not for x = +0.0.
    static std::string Negate(CodeGenContext& context, const StructuredIr::AstOperation* operation,
                              const InstInfo& info);

    // Source `index` of `operation` converted to `wanted` (its own type from the operand manager).
    static std::string GetSourceExpr(CodeGenContext& context, const StructuredIr::AstOperation* operation, int index,
                                     Translation::AggregateType wanted);
    // Source `index` converted to the type the instruction's table gives that position.
    static std::string GetSourceExpr(CodeGenContext& context, const StructuredIr::AstOperation* operation, int index);
};

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions
