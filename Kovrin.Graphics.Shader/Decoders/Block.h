#pragma once

#include "Kovrin.Common/OrderedMap.h"
#include "Kovrin.Graphics.Shader/Decoders/InstOp.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"

#include <cstdint>
#include <vector>

namespace Kovrin::Graphics::Shader::Decoders {

class Block;

// One structured-branch push (`Pbk`, `Pcnt` or `Ssy`) and the blocks whose pop (`Brk`, `Cont` or
// `Sync`) returns to it. Shared between the block that holds the push and every `SyncTarget` that
// names it; lives in the translation's arena.
struct PushOpInfo {
    explicit PushOpInfo(const InstOp& op) : Op(op) {}

    InstOp Op;
    // For each consuming block, the local variable through which the flow emitters select where
    // that pop continues. Enumerates in order of discovery; a split moves an entry to the right
    // block in place.
    Kovrin::Common::OrderedMap<Block*, IntermediateRepresentation::Operand*> Consumers;
};

// The push that a pop goes back to. `PushOpId` is the number of sync targets the consuming block
// held when this one was added (0, 1, 2, ... in order of discovery).
struct SyncTarget {
    Decoders::PushOpInfo* PushOpInfo = nullptr;
    int32_t PushOpId = 0;
};

// A basic block of decoded guest ops. Blocks refer to each other freely; all of them live in the
// translation's arena (see Decoder::Decode), so the pointers stay valid for the whole translation.
class Block {
public:
    explicit Block(uint64_t address) : Address(address) {}

    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // Code address of the first word (it may be a control word) and just past the last word, both
    // relative to the first code word. `EndAddress` is set when the block is filled.
    uint64_t Address;
    uint64_t EndAddress = 0;

    std::vector<Block*> Predecessors;
    // When the block falls through, element 0 is the fall-through block.
    std::vector<Block*> Successors;
    // Ops in address order; control words are not ops.
    std::vector<InstOp> Ops;
    // One entry per push op of the block, in address order.
    std::vector<PushOpInfo*> PushOps;
    // For a block ending in a pop: push-op address to the push that this pop goes back to.
    Kovrin::Common::OrderedMap<uint64_t, SyncTarget> SyncTargets;

    // The decoder's dense number of this block within its function, in order of creation; its walks
    // index their visited marks with it.
    int32_t Index = -1;

    // Moves the tail of this block, from `right`'s address on, into `right` (a block that is not
    // filled yet): the ops, the push ops at or after that address, all sync targets (with their
    // consumer entries) and the successors; this block then ends at `right` and falls through to it.
    // The old successors keep this block as their predecessor. Raises ArgumentException when no op
    // lies at or after `right`'s address.
    void Split(Block& right);

    // The last op, or the default op (`Invalid`, word 0) of an empty block.
    InstOp GetLastOp() const { return Ops.empty() ? InstOp{} : Ops.back(); }

    // Whether control can fall through to the block at `EndAddress`: there are ops and the last is
    // not an unconditional branch.
    bool HasNext() const;
};

}  // namespace Kovrin::Graphics::Shader::Decoders
