#pragma once

#include <cstdint>
#include <vector>

#include "Kovrin.Graphics.Shader/CodeGen/CodeGenParameters.h"
#include "Kovrin.Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"

namespace Kovrin::Graphics::Shader::CodeGen::Spirv {

// The SPIR-V back end: one SPIR-V 1.3 module with the entry point "main" per structured program.
//
// Instruction and literal pools are borrowed from process-wide object pools for the length of one
// call, so consecutive translations reuse their objects; a module is built entirely on the calling
// thread, and several threads may generate at once.
struct SpirvGenerator {
    // The module's bytes. `info` gains the subgroup lane input when the program needs it for the
    // quad swizzle-add; nothing else of it or of `parameters` changes. Failures propagate; the
    // borrowed pools are then dropped.
    static std::vector<uint8_t> Generate(StructuredIr::StructuredProgramInfo& info,
                                         const CodeGenParameters& parameters);

    // The body of function `functionIndex` (and, for function 0, the entry point and the execution
    // modes), after every function has its OpFunction.
    static void Generate(CodeGenContext& context, StructuredIr::StructuredProgramInfo& info, int functionIndex);

    // The statements and the structured control flow of a function's main block.
    static void Generate(CodeGenContext& context, StructuredIr::AstBlock* block);
};

}  // namespace Kovrin::Graphics::Shader::CodeGen::Spirv
