#pragma once

#include "Kovrin.Graphics.Shader/StructuredIr/StructuredProgramContext.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// Keeps the conditions of a function's blocks shallow. Goto elimination joins a goto's flag into
// the condition of every block the goto moves into, one LogicalOr or LogicalAnd per goto, so a
// program with many gotos into one block gives a condition as deep as it has gotos; the back
// ends recurse once per level.
//
// A run of more than kShortRun operands joined by one logical operation (or, and) becomes a
// balanced tree; shorter runs keep their shape. In an If's condition, a part whose logical
// operations still nest kMaxLogicalHeight deep is assigned to a Bool temporary right before the
// If (the condition is evaluated there, and its operands have no side effects), and the
// condition reads the temporary. A DoWhile tests its condition after the body and wherever the
// body continues, so its condition is only rebalanced. Nodes are never changed in place: a
// condition may be shared by several blocks, and each block gets its own shaped copy.
struct ConditionDepth {
    static constexpr int kShortRun = 16;
    static constexpr int kMaxLogicalHeight = 64;

    // Shapes the conditions of every block of the context's CurrentFunction.
    static void Bound(StructuredProgramContext& context);
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
