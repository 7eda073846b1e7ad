#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "Kovrin.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Kovrin.Graphics.Shader/StructuredIr/GotoStatement.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// Removes the goto nodes of one function's tree. Each goto is moved, one block level at a time,
// until it stands in the block of its label: leaving a do-while adds If(flag) { LoopBreak },
// leaving any block guards the rest of it with If(not flag), entering a block joins the flag into
// its condition; then the statements the goto skips forward are guarded by If(not flag), or those
// it jumps back over are repeated by DoWhile(flag). Flags, labels and flag assignments stay for
// the optimiser. Every step works through Parent links and sibling links; nothing recurses.
//
// Guarding a run of statements costs about the smaller of the run and the rest of its block
// (AstBlock::MoveChildren), so gotos that each skip most of a long block, or jump into the middle
// of one, cost little per goto.
struct GotoElimination {
    // The most units of work one function's elimination may take: nodes moved into new blocks or
    // looked at, blocks passed on the way up or down the tree, operations joined into conditions.
    // A goto walks the blocks between it and its label and guards about the smaller side of each
    // block it leaves or enters, so the work grows with gotos times depth. A shader with a few
    // thousand gotos a few dozen levels deep takes about 10^5 units; the deepest program of
    // crossing gotos that the nesting limit lets through (1,022 gotos into one run of blocks, each
    // entering all the blocks the gotos after it made) takes 3.7 x 10^6.
    static constexpr int64_t MaxSteps = int64_t{1} << 24;

    // The most operations one function's elimination may join into the conditions of its blocks.
    // Every goto joins its flag into the condition of each block it enters, and the joined
    // operations stay in the program: the back ends write each out, and each costs about 700
    // bytes on its way into a module. The program above joins 5.2 x 10^5; a million make a module
    // of some 40 MB and take about 700 MB to build.
    static constexpr int64_t MaxJoins = int64_t{1} << 20;

    // Handles `gotos` (in creation order) from the last to the first. An Else whose previous
    // sibling is not an If raises InvalidOperationException "Found an else without a matching if.";
    // work past MaxSteps raises InvalidOperationException "The control flow of <name> takes more
    // than <MaxSteps> steps to turn into structured blocks.", joins past MaxJoins "The control
    // flow of <name> needs more than <MaxJoins> operations in the conditions of its blocks.".
    // `deeper`, when given, hears the depth of the tree (blocks below Main) when it has grown,
    // measured at the start, again whenever the work since the last measurement has reached the
    // tree's size, and at the end; a failure it raises ends the elimination.
    static void Eliminate(std::span<GotoStatement> gotos, const std::string& name = "the function",
                          std::function<void(int)> deeper = nullptr);
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
