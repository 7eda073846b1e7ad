#pragma once

#include "Kovrin.Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

namespace Kovrin::Graphics::Shader::CodeGen::Spirv {

// What a generator gives back: the instruction holding the operation's value and its type; no
// value (null, Invalid) for statements.
struct OperationResult {
    SpvInstruction* Value = nullptr;
    Translation::AggregateType Type = Translation::AggregateType::Invalid;

    static OperationResult Invalid() { return {}; }
};

// Turns one operation of the tree into SPIR-V appended to the context's current function, through
// a table with one generator per IR instruction (indexed by the instruction's low 16 bits).
struct Instructions {
    // Fails with IndexOutOfRangeException for an instruction past the table, and with
    // NotImplementedException (the instruction's name) for a slot without a generator.
    static OperationResult Generate(CodeGenContext& context, StructuredIr::AstOperation* operation);

    // Loads the scalar input built-in `variable` (declared beforehand).
    static SpvInstruction* GetScalarInput(CodeGenContext& context, IntermediateRepresentation::IoVariable variable);
};

}  // namespace Kovrin::Graphics::Shader::CodeGen::Spirv
