#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Kovrin.Common/OrderedSet.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// One function of the structured program: its Main block, name, argument and return types, and
// the local variables the back ends declare (in insertion order; the optimiser removes some).
class StructuredFunction {
public:
    StructuredFunction(AstBlock* mainBlock, std::string name, Translation::AggregateType returnType,
                       std::vector<Translation::AggregateType> inArguments,
                       std::vector<Translation::AggregateType> outArguments);

    AstBlock* MainBlock;
    std::string Name;
    Translation::AggregateType ReturnType;
    std::vector<Translation::AggregateType> InArguments;
    std::vector<Translation::AggregateType> OutArguments;
    Kovrin::Common::OrderedSet<AstOperand*> Locals;

    // In-arguments first, then out-arguments; an index past both raises std::out_of_range.
    Translation::AggregateType GetArgumentType(int index) const;

    // The most parameters a function may have: a SPIR-V function type takes at most 255, and
    // GLSL compiled for Vulkan becomes such a type.
    static constexpr size_t MaxParameters = 255;

    // Whether both back ends pass the arguments of this function in variables instead of
    // parameters: when it has more than MaxParameters arguments (a guest subroutine that reads
    // or writes many registers). Such a function has no parameters. Each of its arguments is a
    // variable of the program, private to the invocation, that a caller writes before the call
    // (in-arguments) and reads after it (out-arguments); as calls never recurse, one variable per
    // argument serves all calls.
    bool ArgumentsInVariables() const { return InArguments.size() + OutArguments.size() > MaxParameters; }
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
