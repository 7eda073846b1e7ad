/*
 * Builds the record of one structured function and maps a flat argument index onto its two
 * argument lists.
 */
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredFunction.h"

#include <stdexcept>
#include <utility>

namespace Kovrin::Graphics::Shader::StructuredIr {

using Translation::AggregateType;

StructuredFunction::StructuredFunction(AstBlock* mainBlock, std::string name, AggregateType returnType,
                                       std::vector<AggregateType> inArguments,
                                       std::vector<AggregateType> outArguments)
    : MainBlock(mainBlock),
      Name(std::move(name)),
      ReturnType(returnType),
      InArguments(std::move(inArguments)),
      OutArguments(std::move(outArguments)) {}

// Out-arguments are numbered straight after the in-arguments: with two in-arguments, index 3 is
// OutArguments[1].
AggregateType StructuredFunction::GetArgumentType(int index) const {
    if (index >= 0 && static_cast<size_t>(index) < InArguments.size()) {
        return InArguments[index];
    }
    // For an index of 0 or more this cannot wrap, since the branch above has taken every index
    // below InArguments.size(). A negative index does wrap, and the sign test that follows rejects
    // it.
    size_t outIndex = static_cast<size_t>(index) - InArguments.size();
    if (index < 0 || outIndex >= OutArguments.size()) {
        throw std::out_of_range("Index was outside the bounds of the array.");
    }
    return OutArguments[outIndex];
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
