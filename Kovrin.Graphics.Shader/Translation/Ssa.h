#pragma once

#include <span>

#include "Kovrin.Graphics.Shader/Decoders/Register.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"

namespace Kovrin::Graphics::Shader::Translation {

// Renames guest registers into SSA form: every register write defines a fresh local, every read
// refers to the definition that reaches it, and phis are made at the iterated dominance
// frontiers of the writing blocks, but only where a read needs one.
struct Ssa {
    // Number of register keys: general registers 0-254 (keys 0-254), predicates 0-6 (255-261),
    // flags 0-3 (262-265).
    static constexpr int RegisterKeys = 266;

    // Rewrites `blocks` (a graph's Blocks, with dominators computed) in place.
    // Precondition: blocks[i]->Index == i.
    //
    // Lookups walk the dominator tree; a block without an immediate dominator (not reachable
    // from the entry) ends the walk as the entry does: a register it reads before writing, and
    // a value its own definitions do not give, is undefined. Nothing recurses: the phi
    // construction keeps its own stack, so deep dominator trees and long phi chains are fine.
    static void Rename(std::span<IntermediateRepresentation::BasicBlock* const> blocks);

    // The key of a register; a register outside the tables raises std::out_of_range.
    static int GetKeyFromRegister(Decoders::Register reg);
    static Decoders::Register GetRegisterFromKey(int key);
};

}  // namespace Kovrin::Graphics::Shader::Translation
