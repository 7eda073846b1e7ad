#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Kovrin.Common/OrderedSet.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// Tells the AST optimiser when folding an assignment's expression into its readers would move a
// read across a write to what it reads. Reads that matter: locals with several definitions (the
// copies that replaced phis) and memory (shared, storage and global, local, images, outputs).
// Writes: the definitions of such a local; a store or atomic on that memory; an image store or
// atomic; a call or a barrier (any memory).
//
// The tree's statements are numbered once in execution order (a DoWhile's condition after its
// body, an If's before). A write lies between an assignment A and a reader R when it comes after
// A and before R, or lies anywhere in a do-while that holds one of the two but not the other
// (the loop may run it between them), or in the innermost do-while holding both when A is not
// a direct child of it (a later pass may skip A and reach R); when R does not come after A, any
// such write counts.
// Statements keep their order while the optimiser runs; a reader that cannot be placed (an
// operation moved by an earlier fold) counts as crossing. All walks are iterative.
class FoldFence {
public:
    explicit FoldFence(AstBlock* mainBlock);

    // Whether the expression that `assignment` stores may not be folded into `users`.
    bool Blocks(const AstAssignment* assignment, const Kovrin::Common::OrderedSet<IAstNode*>& users);
    // The expression of `assignment` now also lives in the statements of `users` (taken before
    // the fold): they read what it reads.
    void Moved(const AstAssignment* assignment, const std::vector<IAstNode*>& users);

private:
    struct Range {
        int Begin;
        int End;
    };
    struct Reads {
        uint32_t Memory = 0;
        std::vector<const AstOperand*> Locals;
        void Merge(const Reads& other);
    };
    struct Site {
        const IAstNode* Node;  // a statement, or a block for its condition
        int Position;
    };
    struct Window;

    void Number(AstBlock* mainBlock);
    void AddExpression(const IAstNode* owner, const IAstNode* expression);
    // Where `node` (a reader or a writer) runs; empty when it cannot be placed.
    std::vector<Site> Sites(const IAstNode* node) const;
    Window MakeWindow(const AstAssignment* assignment, int assignmentPosition, const Site& reader) const;
    bool AnyWriter(uint32_t memory, const Window& window) const;
    bool AnyIn(const std::vector<int>& positions, const Window& window) const;
    // The sorted positions of the statements that assign `local`.
    const std::vector<int>& DefinitionPositions(const AstOperand* local);
    bool Contains(const AstBlock* block, int position) const;

    // The innermost do-while of a block, itself included (absent: none).
    const AstBlock* LoopOf(const AstBlock* block) const;

    std::unordered_map<const IAstNode*, Range> ranges_;
    std::unordered_map<const AstBlock*, const AstBlock*> loops_;
    std::unordered_map<const IAstNode*, std::vector<const IAstNode*>> owners_;
    std::unordered_map<const IAstNode*, Reads> reads_;
    std::array<std::vector<int>, 5> writers_;
    std::unordered_map<const AstOperand*, std::vector<int>> definitions_;
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
