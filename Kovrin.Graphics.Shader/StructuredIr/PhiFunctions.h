#pragma once

#include <span>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// Takes a function out of SSA form before structuring.
struct PhiFunctions {
    // Replaces every phi d = Phi([s1: v1], ...) by a fresh local t: t = Copy(vi) at the end of
    // each source block si (before its final branch, discard or return) and d = Copy(t) where the
    // phi stood. The phi leaves its block but stays in its sources' use sets (the type inference
    // skips such uses), so the use order of every other node is unchanged.
    static void Remove(std::span<IntermediateRepresentation::BasicBlock* const> blocks);
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
