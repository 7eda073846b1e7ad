#pragma once

#include <string>

#include "Kovrin.Graphics.Shader/CodeGen/CodeGenParameters.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl {

// The GLSL back end: one shader text per structured program. Every line ends with CR LF and is
// indented four blanks per open scope; numbers print the same in every locale.
struct GlslGenerator {
    // The declarations, the prototypes of functions 1 to n-1, their definitions, then function 0
    // as "main". Nothing of `info` or `parameters` changes; failures propagate (an empty function
    // list raises ArgumentOutOfRangeException).
    static std::string Generate(StructuredIr::StructuredProgramInfo& info, const CodeGenParameters& parameters);

    // A whole function definition, under `name` or, when it is empty, the function's own name.
    static void PrintFunction(CodeGenContext& context, const StructuredIr::StructuredFunction& function,
                              const std::string& name = "");
    // "type name(type a0, out type a1)".
    static std::string GetFunctionSignature(CodeGenContext& context, const StructuredIr::StructuredFunction& function,
                                            const std::string& name = "");
    // The statements and control flow of a function body. Without barrier divergence support, a
    // barrier prints only at the top level of "main" before any return.
    static void PrintBlock(CodeGenContext& context, StructuredIr::AstBlock* block, bool isMainFunction);
};

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl
