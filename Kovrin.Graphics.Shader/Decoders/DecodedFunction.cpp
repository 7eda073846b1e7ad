/*
 * Lets a function's block list be set once and retires the function when its last caller goes.
 */
#include "Kovrin.Graphics.Shader/Decoders/DecodedFunction.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"

namespace Kovrin::Graphics::Shader::Decoders {

void DecodedFunction::SetBlocks(std::vector<Block*> blocks) {
    if (BlocksSet) throw InvalidOperationException("Blocks have already been set.");
    BlockList = std::move(blocks);
    BlocksSet = true;
}

void DecodedFunction::RemoveCaller(DecodedFunction* caller) {
    // Removing an absent caller changes nothing, so a function without callers, such as the entry,
    // keeps its kind.
    if (Callers.Remove(caller) && Callers.Empty()) Kind = FunctionKind::NotEmitted;
}

}  // namespace Kovrin::Graphics::Shader::Decoders
