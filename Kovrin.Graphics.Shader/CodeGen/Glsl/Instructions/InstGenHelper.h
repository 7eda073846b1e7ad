#pragma once

#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstInfo.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Kovrin.Graphics.Shader/StructuredIr/IAstNode.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions {

// The GLSL instruction table and the parenthesis rule.
struct InstGenHelper {
    // The row of `inst`'s operation (its type bits ignored).
    static const InstInfo& GetInstructionInfo(IntermediateRepresentation::Instruction inst);

    // Whether `node`, printed as an operand of an operator of `parentInst` (row `parentInfo`),
    // needs parentheses. Operands binding tighter, calls and special forms never do; a left
    // operand of equal strength does not ("a - b - c"); a right operand of the same commutative
    // integer operator does not ("a + b + c"). A float right operand of the same strength always
    // does: reassociating float sums or products changes the result, and `precise` would then
    // enforce the wrong order.
    static bool NeedsParenthesis(const StructuredIr::IAstNode* node, IntermediateRepresentation::Instruction parentInst,
                                 const InstInfo& parentInfo, bool isLhs);

    // A constant operand whose value is negative as a signed integer.
    static bool IsNegativeConst(const StructuredIr::IAstNode* node);
};

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions
