#pragma once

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
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
