#include "Kovrin.Graphics.Shader/Decoders/Block.h"

#include "Kovrin.Graphics.Shader/Decoders/Decoder.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"

namespace Kovrin::Graphics::Shader::Decoders {

void Block::Split(Block& right) {
    // The split index: a binary search of the ops for right's address; when it is absent, the last
    // op probed, moved one on when that op starts below the address.
    int left = 0;
    int last = static_cast<int>(Ops.size()) - 1;
    int index = 0;
    while (left <= last) {
        const int middle = left + (last - left) / 2;
        index = middle;
        const uint64_t address = Ops[middle].Address;
        if (address == right.Address) break;
        if (right.Address < address) {
            last = middle - 1;
        } else {
            left = middle + 1;
        }
    }
    if (index < static_cast<int>(Ops.size()) && Ops[index].Address < right.Address) index++;
    if (index >= static_cast<int>(Ops.size())) {
        throw ArgumentException("Can't split at right block address.");
    }

    right.EndAddress = EndAddress;
    right.Successors.insert(right.Successors.end(), Successors.begin(), Successors.end());
    right.Predecessors.push_back(this);
    EndAddress = right.Address;
    Successors.assign(1, &right);

    Ops.MoveTail(static_cast<size_t>(index), right.Ops);

    // A removal frees the entry's place and the next insertion takes it, so the consumer entry keeps
    // its place in the push's order.
    for (const auto& entry : SyncTargets) {
        Kovrin::Common::OrderedMap<Block*, IntermediateRepresentation::Operand*>& consumers =
            entry.Value.PushOpInfo->Consumers;
        IntermediateRepresentation::Operand* local = nullptr;
        if (consumers.TryGetValue(this, local)) {
            consumers.Remove(this);
            consumers.TryAdd(&right, local);
        }
        right.SyncTargets.TryAdd(entry.Key, entry.Value);
    }
    SyncTargets.Clear();

    size_t firstMoved = 0;
    while (firstMoved < PushOps.size() && PushOps[firstMoved]->Op.Address < right.Address) firstMoved++;
    PushOps.MoveTail(firstMoved, right.PushOps);
}

bool Block::HasNext() const { return !Ops.empty() && !Decoder::IsUnconditionalBranch(Ops.back()); }

}  // namespace Kovrin::Graphics::Shader::Decoders
