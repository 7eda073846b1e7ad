#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

// One IR function: its blocks (entry first), name ("fun" and the index for guest functions),
// argument counts (in-arguments are Argument 0..InArgCount-1, out-arguments follow) and
// whether Return carries the function's value as its source.
class Function {
public:
    Function(std::vector<BasicBlock*> blocks, std::string name, bool returnsValue,
             int32_t inArgCount, int32_t outArgCount)
        : Blocks(std::move(blocks)),
          Name(std::move(name)),
          InArgCount(inArgCount),
          OutArgCount(outArgCount),
          HasReturnValue(returnsValue) {}

    static Function* New(std::vector<BasicBlock*> blocks, std::string name, bool returnsValue,
                         int32_t inArgCount, int32_t outArgCount);

    std::vector<BasicBlock*> Blocks;
    std::string Name;
    int32_t InArgCount;
    int32_t OutArgCount;
    bool HasReturnValue;
};

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
