#pragma once

#include <unordered_map>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// Answers of StructuredProgram::GetVarTypeFromUses remembered for one function, whose IR does
// not change while it is structured. An entry is kept only for an operand whose own walk would
// give the same answer (see GetVarTypeFromUses).
struct VarTypeMemo {
    std::unordered_map<const IntermediateRepresentation::Operand*, Translation::AggregateType> Known;
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
