/*
 * Builds a Function in the current translation arena, moving the block list and name in, so the
 * returned pointer stays usable until that arena is released.
 */
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Function.h"

#include "Kovrin.Common/Arena.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

Function* Function::New(std::vector<BasicBlock*> blocks, std::string name, bool returnsValue,
                        int32_t inArgCount, int32_t outArgCount) {
    return Kovrin::Common::Arena::Current().New<Function>(std::move(blocks), std::move(name),
                                                          returnsValue, inArgCount, outArgCount);
}

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
