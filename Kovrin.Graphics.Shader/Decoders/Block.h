#pragma once

#include "Kovrin.Common/OrderedMap.h"
#include "Kovrin.Graphics.Shader/Decoders/InstOp.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Kovrin::Graphics::Shader::Decoders {

class Block;

// A vector that can give up a front part without moving the rest, for the lists that a block cut
// in two hands on to its right part. Cut near its start, a list hands its storage to the right
// part, which then skips the left part's items (copied out to stay with the left part); cut near
// its end, it keeps its storage and copies out the tail. A long block cut at many places, from
// either end, thus copies about the shorter side each time.
template <typename T>
class BlockList {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    size_t size() const { return items_.size() - first_; }
    bool empty() const { return size() == 0; }
    T& operator[](size_t index) { return items_[first_ + index]; }
    const T& operator[](size_t index) const { return items_[first_ + index]; }
    const T& back() const { return items_.back(); }
    void push_back(const T& item) { items_.push_back(item); }
    iterator begin() { return items_.begin() + static_cast<std::ptrdiff_t>(first_); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(first_); }
    const_iterator end() const { return items_.end(); }

    // Moves the items from `index` on to the end of `to`, in order.
    void MoveTail(size_t index, BlockList& to) {
        const iterator cut = begin() + static_cast<std::ptrdiff_t>(index);
        if (to.empty() && size() - index > index) {
            std::vector<T> head(begin(), cut);
            to.items_ = std::move(items_);
            to.first_ = first_ + index;
            items_ = std::move(head);
            first_ = 0;
        } else {
            to.items_.insert(to.items_.end(), cut, end());
            items_.erase(cut, end());
        }
    }

private:
    std::vector<T> items_;
    size_t first_ = 0;
};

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
    BlockList<InstOp> Ops;
    // One entry per push op of the block, in address order.
    BlockList<PushOpInfo*> PushOps;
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
