#pragma once

#include "Kovrin.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredProgramContext.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// The last step of structuring a function: folds single-use and cheap expressions into their
// readers, deletes assignments to locals nobody reads, and removes empty If and Else blocks.
// In debug mode only the empty blocks go.
//
// A fold never moves a value across a write to what it reads: an expression that reads a local
// with several definitions, or reads memory (shared, storage, global, local or image memory, or
// an output), stays where it is when a node that may write it can run between the assignment
// and a reader (an assignment to that local, a store or atomic on that memory, a call, a
// barrier). Without such a write the folds are unchanged.
//
// Folding nests expressions no deeper than kMaxFoldedHeight operations: a taller expression stays
// assigned to its local, and readers read the local. The back ends recurse once per level of an
// expression, so a long chain of dependent instructions must not become one tree as deep as the
// chain is long. An expression is not folded into a reader that is itself inside an expression
// already folded (a reader that comes before the assignment in the tree), so that the heights
// stay as measured.
struct AstOptimizer {
    static constexpr int kMaxFoldedHeight = 64;

    static void Optimize(StructuredProgramContext& context);

    // An operation that is an atomic, a Call or an ImageAtomic.
    static bool HasSideEffects(const IAstNode* node);
    // A unary operation over an operand, or a Copy.
    static bool IsWorthPropagating(const IAstNode* node);
    // Replaces `operand` by `expression` in every node that reads it.
    static void PropagateExpression(AstOperand* operand, IAstNode* expression);
    // Breadth first from `mainBlock`: an empty If goes (a following Else becomes an If over the
    // inverted condition), an empty Else goes; a block judged before its children stays.
    static void RemoveEmptyBlocks(AstBlock* mainBlock);
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
