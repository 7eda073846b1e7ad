#pragma once

#include <span>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Kovrin.Graphics.Shader/Translation/TransformContext.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

// The optimiser of one IR function in SSA form, run by the translation driver before the
// transform passes. Everything is rewritten in place.
//
// A node is dead when it has no side effects (atomics, Call and ImageAtomic have them; a phi
// never does), has at least one destination, every destination is a local and none is read.
class Optimizer {
public:
    using BasicBlock = IntermediateRepresentation::BasicBlock;
    using INode = IntermediateRepresentation::INode;
    using Operation = IntermediateRepresentation::Operation;
    using PhiNode = IntermediateRepresentation::PhiNode;

    // XMAD fusion, then sweeps of the local rewrites until one changes nothing, then the
    // fragment-coordinate clean-up (fragment stage only), then the sweeps again.
    static void RunPass(TransformContext context);

    // Unlinks `node` from `block` and drops its use records. Each source whose use set thereby
    // becomes empty makes its assigning node a candidate: when that node is dead by the rule
    // above (every destination unread, not only the first), its own use records are dropped in
    // turn. The candidates stay in their blocks; later sweeps unlink them.
    static void RemoveNode(BasicBlock* block, INode* node);

    static bool HasSideEffects(const INode* node);
    static bool DestIsLocalVar(const INode* node);
    static bool DestHasNoUses(const INode* node);
    // All three parts of the dead-node rule.
    static bool IsUnused(const INode* node);

    // Replaces every read of the copy's destination by its source (phi sources included).
    static void PropagateCopy(Operation* copyOp);
    // When every source of `phi` is the same operand, replaces every read of its destination by
    // the first source and gives true; otherwise changes nothing.
    static bool PropagatePhi(PhiNode* phi);
    // UnpackHalf2x16 readers of PackHalf2x16(low, high) become copies of the half they take.
    static bool PropagatePack(Operation* packOp);
    // ShuffleXor(v, 1 or 2, 0x1C03) read by SwizzleAdd(it, v, 0x99 or 0xA5): the readers become
    // Ddx(v) or Ddy(v).
    static bool MatchDdxOrDdy(Operation* operation);
    // (a * fragcoord.w) * (1.0 / fragcoord.w), with a an input load, becomes a copy of a.
    static void EliminateMultiplyByFragmentCoordW(BasicBlock* block);
    static void EliminateMultiplyByFragmentCoordW(Operation* operation);

    // Sweeps over `blocks` until one changes nothing.
    static void RunOptimizationPasses(std::span<BasicBlock* const> blocks, ResourceManager& resourceManager);
};

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
