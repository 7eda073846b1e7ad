#pragma once

#include <string>

#include "Kovrin.Graphics.Shader/StructuredIr/IAstNode.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl {

class CodeGenContext;

// Makes a value's text fit the type its consumer wants. Floats and integers meet through the bit
// cast built-ins (the IR keeps 32-bit values untyped); S32 and U32 through value constructors;
// booleans through comparisons with zero and selections of all-ones and zero.
struct TypeConversion {
    // A constant operand prints directly as a literal of `wanted` when one exists; any other node
    // is printed and converted.
    static std::string ReinterpretCast(CodeGenContext& context, const StructuredIr::IAstNode* node,
                                       Translation::AggregateType source, Translation::AggregateType wanted);
    // `expression` (the text of `node`, consulted only for parentheses) from `source` to `wanted`;
    // pairs without a conversion raise ArgumentException.
    static std::string ReinterpretCast(const std::string& expression, const StructuredIr::IAstNode* node,
                                       Translation::AggregateType source, Translation::AggregateType wanted);
    // "(b ? -1 : 0)" for S32, "(b ? 0xFFFFFFFFu : 0u)" for U32.
    static std::string ReinterpretBoolToInt(const std::string& expression, const StructuredIr::IAstNode* node,
                                            Translation::AggregateType wanted);
};

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl
