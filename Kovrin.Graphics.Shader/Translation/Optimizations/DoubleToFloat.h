#pragma once

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Kovrin.Graphics.Shader/Translation/HelperFunctionManager.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

// Lowers the 64-bit float operations of a block to their 32-bit forms, for hosts without 64-bit
// float arithmetic. Doubles the guest keeps as pairs of words are converted where they are packed
// or unpacked, by calls of the generated conversion helpers.
class DoubleToFloat {
public:
    static void RunPass(HelperFunctionManager& hfm, IntermediateRepresentation::BasicBlock* block);

private:
    // Rewrites the operation held by `node`; gives the node the walk continues after.
    static IntermediateRepresentation::INode* InsertSoftFloat64(HelperFunctionManager& hfm,
                                                                 IntermediateRepresentation::INode* node);
};

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
