#pragma once

#include <functional>
#include <span>

#include "Kovrin.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Kovrin.Graphics.Shader/StructuredIr/GotoStatement.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// Removes the goto nodes of one function's tree. Each goto is moved, one block level at a time,
// until it stands in the block of its label: leaving a do-while adds If(flag) { LoopBreak },
// leaving any block guards the rest of it with If(not flag), entering a block joins the flag into
// its condition; then the statements the goto skips forward are guarded by If(not flag), or those
// it jumps back over are repeated by DoWhile(flag). Flags, labels and flag assignments stay for
// the optimiser. Every step works through Parent links and sibling links; nothing recurses.
struct GotoElimination {
    // Handles `gotos` (in creation order) from the last to the first. An Else whose previous
    // sibling is not an If raises InvalidOperationException "Found an else without a matching if.".
    // `deeper`, when given, hears the depth of the tree (blocks below Main) whenever a step makes
    // it grow; a failure it raises ends the elimination.
    static void Eliminate(std::span<GotoStatement> gotos, std::function<void(int)> deeper = nullptr);
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
