#include "Kovrin.Graphics.Shader/Decoders/Decoder.h"

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Common/EnumFlags.h"
#include "Kovrin.Common/OrderedSet.h"
#include "Kovrin.Graphics.Shader/Decoders/InstFields.h"
#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Decoders/InstTable.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <deque>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Kovrin::Graphics::Shader::Decoders {

namespace {

using Kovrin::Common::Arena;
using Kovrin::Common::HasFlag;
using Translation::FeatureFlags;

constexpr uint64_t NoLimit = ~uint64_t{0};

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIX64, value);
    return text;
}

// The kind of a structured-branch push or pop.
enum class MergeType { Brk = 0, Cont = 1, Sync = 2 };

std::optional<MergeType> PushMergeType(InstName name) {
    switch (name) {
        case InstName::Pbk: return MergeType::Brk;
        case InstName::Pcnt: return MergeType::Cont;
        case InstName::Ssy: return MergeType::Sync;
        default: return std::nullopt;
    }
}

std::optional<MergeType> PopMergeType(InstName name) {
    switch (name) {
        case InstName::Brk: return MergeType::Brk;
        case InstName::Cont: return MergeType::Cont;
        case InstName::Sync: return MergeType::Sync;
        default: return std::nullopt;
    }
}

// The op at position `Index` of `Block`'s ops (`Index` may equal the op count: just past the end).
struct BlockLocation {
    Decoders::Block* Block = nullptr;
    int32_t Index = 0;
};

// One entry of the work stack of the push/pop walk. `ReplayExits` goes on with exit `Value` of the
// sealed region of push `Push` of `Block` (see FunctionDecoder::PairPushesAndPops).
struct PathBlockState {
    enum class Kind { VisitBlock, RestoreStackSize, PushBranchEntry, ReplayExits };

    Decoders::Block* Block = nullptr;
    uint64_t Value = 0;
    Kind State = Kind::VisitBlock;
    MergeType BranchMergeType = MergeType::Brk;
    uint32_t Push = 0;
};

struct BranchEntry {
    uint64_t Address;
    MergeType Type;
};

// State of one Decode call.
class Context {
public:
    Context(Translation::ShaderDefinitions& definitions, IGpuAccessor& gpuAccessor, uint64_t startAddress)
        : Definitions(definitions), GpuAccessor(gpuAccessor), AttributeUsage(&gpuAccessor) {
        std::span<const uint8_t> bytes = gpuAccessor.GetCodeBytes();
        if (startAddress >= bytes.size()) {
            throw IndexOutOfRangeException(startAddress == 0 ? "The shader code is empty."
                                                             : "The shader holds no code after its program header.");
        }
        Code = bytes.subspan(startAddress);
        const int cb1Size = gpuAccessor.QueryConstantBuffer1Size();
        Cb1Size = cb1Size < 0 ? Decoder::MaxConstantBufferSize : cb1Size;
    }

    Translation::ShaderDefinitions& Definitions;
    IGpuAccessor& GpuAccessor;
    Translation::AttributeUsage AttributeUsage;
    FeatureFlags UsedFeatures = FeatureFlags::None;
    int32_t Cb1DataSize = 0;
    uint8_t ClipDistancesWritten = 0;

    // The code from the first code word on.
    std::span<const uint8_t> Code;
    // Bytes of constant buffer 1 that jump-table entries may be read from.
    int64_t Cb1Size = 0;
    // Constant buffer 1 offsets already read past its end: each is read (and noted by the host) once.
    Kovrin::Common::OrderedSet<int32_t> Cb1OffsetsPastEnd;
    // Blocks and ops made so far, over all functions.
    int64_t DecodedItems = 0;

    void CountDecodedItem() {
        if (++DecodedItems > Decoder::MaxDecodedItems) {
            throw InvalidOperationException("The guest code needs more than " +
                                            std::to_string(Decoder::MaxDecodedItems) +
                                            " decoded blocks and instructions.");
        }
    }

    // The little-endian word at code `address`, which lies inside the code or fails the job.
    uint64_t ReadWord(uint64_t address) const {
        if (address > Code.size()) {
            throw ArgumentOutOfRangeException("The code address " + Hex(address) + " lies outside the shader's " +
                                              std::to_string(Code.size()) + " bytes of code.");
        }
        if (Code.size() - address < 8) {
            throw IndexOutOfRangeException("The shader code ends before the instruction word at " + Hex(address) +
                                           " is complete.");
        }
        uint64_t word = 0;
        for (int b = 7; b >= 0; b--) word = word << 8 | Code[address + b];
        return word;
    }

    // The 32-bit word at byte `offset` of constant buffer 1, read from the host.
    uint32_t ReadCb1(int32_t offset) {
        const bool pastEnd = static_cast<int64_t>(offset) + 4 > Cb1Size;
        if (pastEnd && !Cb1OffsetsPastEnd.Add(offset)) return 0;
        return GpuAccessor.ConstantBuffer1Read(offset);
    }

    void AddFeature(FeatureFlags feature) { UsedFeatures |= feature; }
};

// Records what an attribute load or store (`Ald`, `Ast`, `Ipa`) uses.
void SetUserAttributeUses(Context& context, const InstOp& op) {
    uint32_t offset;
    int count;
    bool patch = false;
    bool isStore;
    bool indexed;
    if (op.Name == InstName::Ipa) {
        const InstIpa ipa{op.RawWord};
        offset = ipa.Imm10();
        count = 1;
        isStore = false;
        indexed = ipa.Idx();
    } else {
        const InstAld ald{op.RawWord};  // Ald and Ast share these fields
        offset = ald.Imm11();
        count = static_cast<int>(ald.Size()) + 1;
        patch = ald.P();
        isStore = op.Name == InstName::Ast || ald.O();
        indexed = offset == 0 && !patch && ald.SrcA() != 255;
    }

    if (indexed) {
        if (isStore) {
            context.AttributeUsage.SetAllOutputUserAttributes();
            context.Definitions.DynamicOutputIndexing = true;
        } else {
            context.AttributeUsage.SetAllInputUserAttributes();
            context.Definitions.DynamicInputIndexing = true;
        }
        return;
    }

    const ShaderStage stage = context.Definitions.Stage;
    for (int i = 0; i < count; i++) {
        const uint32_t attr = offset + 4 * static_cast<uint32_t>(i);
        if (patch) {
            if (attr >= 0x18 && attr < 0x200) {
                const int32_t index = static_cast<int32_t>((attr - 0x18) / 16);
                (isStore ? context.AttributeUsage.PerPatchOutputs : context.AttributeUsage.PerPatchInputs).Add(index);
            }
        } else if (attr >= 0x80 && attr < 0x280) {
            const int index = static_cast<int>((attr - 0x80) / 16);
            if (isStore) {
                context.AttributeUsage.UsedOutputAttributes |= 1u << index;
                context.AttributeUsage.ConstantOutputAttributes |= 1u << index;
            } else {
                context.AttributeUsage.SetInputUserAttribute(index, static_cast<int>(((attr - 0x80) / 4) % 4));
            }
        } else if (const int fixed = Translation::AttributeUsage::FixedFuncUserAttribute(static_cast<int>(attr));
                   fixed >= 0) {
            Translation::AttributeUsage& usage = context.AttributeUsage;
            (isStore ? usage.FixedFuncOutputAttributes : usage.FixedFuncInputAttributes) |= 1u << fixed;
        }

        if (!isStore) {
            if (attr == 0x2E8 || (attr >= 0x280 && attr < 0x2C0) || (attr >= 0x300 && attr < 0x3A0)) {
                context.AddFeature(FeatureFlags::FixedFuncAttr);
            }
            if ((attr == 0x70 || attr == 0x74) && stage == ShaderStage::Fragment) {
                context.AddFeature(FeatureFlags::FragCoordXY);
            }
            if (attr == 0x2F8 && stage == ShaderStage::Vertex) context.AddFeature(FeatureFlags::InstanceId);
        } else {
            if (attr == 0x64 && stage != ShaderStage::Compute && stage != ShaderStage::Fragment) {
                context.AddFeature(FeatureFlags::RtLayer);
            }
            if (attr == 0x68 && stage != ShaderStage::Fragment) context.AddFeature(FeatureFlags::ViewportIndex);
            if (attr == 0x3A0 && stage != ShaderStage::Fragment) context.AddFeature(FeatureFlags::ViewportMask);
            const bool vertexPipeline = stage == ShaderStage::Vertex || stage == ShaderStage::TessellationControl ||
                                        stage == ShaderStage::TessellationEvaluation || stage == ShaderStage::Geometry;
            if (attr >= 0x2C0 && attr <= 0x2DC && attr % 4 == 0 && vertexPipeline) {
                context.ClipDistancesWritten |= static_cast<uint8_t>(1u << ((attr - 0x2C0) / 4));
            }
        }
    }
}

// Notes what `op` tells about the program as a whole.
void RecordUses(Context& context, const InstOp& op) {
    if (HasFlag(op.Props, InstProps::TexB)) context.AddFeature(FeatureFlags::Bindless);
    switch (op.Name) {
        case InstName::Ald:
        case InstName::Ast:
        case InstName::Ipa:
            SetUserAttributeUses(context, op);
            break;
        case InstName::Atom:
        case InstName::AtomCas:
        case InstName::Red:
        case InstName::Stg:
        case InstName::SuatomB:
        case InstName::Suatom:
        case InstName::SuatomB2:
        case InstName::SuatomCasB:
        case InstName::SuatomCas:
        case InstName::SuredB:
        case InstName::Sured:
        case InstName::SustDB:
        case InstName::SustD:
        case InstName::SustB:
        case InstName::Sust:
            context.AddFeature(FeatureFlags::Store);
            break;
        case InstName::Atoms:
        case InstName::AtomsCas:
        case InstName::Lds:
        case InstName::Sts:
            context.AddFeature(FeatureFlags::SharedMemory);
            break;
        case InstName::Ldl:
        case InstName::Stl:
            context.AddFeature(FeatureFlags::LocalMemory);
            break;
        case InstName::Shfl:
            context.AddFeature(FeatureFlags::Shuffle);
            break;
        default:
            break;
    }
}

bool WritesToRegister(const InstOp& op, uint32_t reg) {
    if (!HasFlag(op.Props, InstProps::Rd) && !HasFlag(op.Props, InstProps::Rd2)) return false;
    if (HasFlag(op.Props, InstProps::Rd2) && InstFields::Bits<28, 35>(op.RawWord) == reg) return true;
    return InstFields::Bits<0, 7>(op.RawWord) == reg;
}

// Decodes one function: its blocks, their edges, push/pop pairs and jump tables.
class FunctionDecoder {
public:
    FunctionDecoder(Context& context, DecodedFunction& function) : context_(context), function_(function) {}

    // Decodes the function; `enqueue(address)` gives the function of a call target, queued when new.
    template <typename Enqueue>
    void Run(Enqueue&& enqueue) {
        GetBlock(function_.Address);
        while (true) {
            while (!queue_.empty()) {
                Block* block = queue_.front();
                queue_.pop_front();
                TakeQueuedBlock(*block, enqueue);
            }
            PairPushesAndPops();
            if (!FindBrxTargets()) break;
        }
        std::vector<Block*> blocks;
        blocks.reserve(blocks_.size());
        for (const auto& [address, block] : blocks_) blocks.push_back(block);
        function_.SetBlocks(std::move(blocks));
    }

private:
    // The block at `address`, made and queued when the function has none there yet.
    Block* GetBlock(uint64_t address) {
        auto [it, added] = blocksByAddress_.try_emplace(address, nullptr);
        if (added) {
            context_.CountDecodedItem();
            Block* block = Arena::Current().New<Block>(address);
            block->Index = static_cast<int32_t>(blocksByAddress_.size() - 1);
            it->second = block;
            queue_.push_back(block);
        }
        return it->second;
    }

    template <typename Enqueue>
    void TakeQueuedBlock(Block& block, Enqueue& enqueue) {
        // The filled block that starts after this one limits its fill; the one that starts at or before
        // it may already contain it, and then gives up its tail.
        const auto next = blocks_.upper_bound(block.Address);
        if (next != blocks_.begin()) {
            Block& container = *std::prev(next)->second;
            if (block.Address < container.EndAddress) {
                if (container.Address == block.Address) {
                    throw InvalidOperationException("Found duplicate block address on the list.");
                }
                container.Split(block);
                blocks_.emplace_hint(next, block.Address, &block);
                return;
            }
        }
        // A target past the end of the code (a negative displacement wraps round to there) fails
        // like any word read outside it, also when too few addresses remain below the limit for
        // the fill to read one.
        if (block.Address > context_.Code.size()) context_.ReadWord(block.Address);
        FillBlock(block, next != blocks_.end() ? next->first : NoLimit);

        if (!block.Ops.empty()) {
            for (PushOpInfo* push : block.PushOps) GetBlock(push->Op.GetAbsoluteAddress());
            const InstOp last = block.GetLastOp();
            if (last.Name == InstName::Cal) {
                enqueue(last.GetAbsoluteAddress())->Callers.Add(&function_);
            } else if (last.Name == InstName::Bra) {
                Block* target = GetBlock(last.GetAbsoluteAddress());
                block.Successors.push_back(target);
                target->Predecessors.push_back(&block);
            }
            if (!Decoder::IsUnconditionalBranch(last)) {
                Block* following = GetBlock(block.EndAddress);
                block.Successors.insert(block.Successors.begin(), following);
                following->Predecessors.push_back(&block);
            }
        }
        blocks_.emplace_hint(next, block.Address, &block);
    }

    // Reads ops from the block's address until a block-ending op or until the next word would not end
    // at or before `limit`; control words (every 32nd byte) are skipped.
    void FillBlock(Block& block, uint64_t limit) {
        uint64_t address = block.Address;
        while (address < limit && limit - address > 7) {
            if (address % 32 == 0) {
                address += 8;
                continue;
            }
            context_.CountDecodedItem();
            const InstOp op = InstTable::GetOp(address, context_.ReadWord(address));
            RecordUses(context_, op);
            if (PushMergeType(op.Name)) block.PushOps.push_back(Arena::Current().New<PushOpInfo>(op));
            block.Ops.push_back(op);
            address += 8;
            if (HasFlag(op.Props, InstProps::Bra)) break;
        }
        block.EndAddress = address;
    }

    // Visited marks of the walks, indexed by the blocks' dense numbers: a block is visited in the
    // current walk when its mark equals the walk's number.
    void BeginWalk() {
        marks_.resize(blocksByAddress_.size(), 0);
        if (++walk_ == 0) {
            std::fill(marks_.begin(), marks_.end(), 0);
            walk_ = 1;
        }
    }
    bool Visited(const Block& block) const { return marks_[block.Index] == walk_; }
    // Marks the block; gives false when it was marked already.
    bool Visit(const Block& block) {
        if (Visited(block)) return false;
        marks_[block.Index] = walk_;
        return true;
    }

    // A pop met in the walk of a sealed region where the walk's own branch stack runs out: `Matched`
    // when the entry popped last was the region's push and matched the pop (the pop goes back to
    // that push); otherwise no entry matched, and the pop goes on down the stack of whatever walk
    // enters the region, looking for an entry of `Type`.
    struct RegionExit {
        Block* Pop;
        bool Matched;
        MergeType Type;
    };

    // The walk of push k of a block B whose region is sealed: the blocks from B up to, not
    // including, that push's target, walked with pushes k, k + 1, ... of B on the stack.
    struct SealedRegion {
        bool Sealed = false;
        // Set once the region's own walk has recorded its exits.
        bool Walked = false;
        uint64_t EndAddress = 0;
        // The events of the region's own walk where its branch stack runs out, in walk order.
        std::vector<RegionExit> Exits;
    };

    // The region of push `push` of `block`.
    SealedRegion& RegionOf(const Block& block, size_t push) {
        return regions_[static_cast<size_t>(pushBase_[static_cast<size_t>(block.Index)]) + push];
    }

    // For every push op, in block address order and in order within a block, the blocks whose pop goes
    // back to it (PropagatePushOp).
    //
    // A walk that enters a sealed region does inside it exactly what the region's own walk does, with
    // the walk's older entries below the region's; only where the region's stack runs out does the
    // older part decide. So each sealed region is walked once, innermost first (later blocks first,
    // and within a block, later pushes first), and every walk that comes to it replays its exits
    // instead of walking it again: nested pushes, and runs of pushes in one block, cost their blocks
    // once instead of once per enclosing push.
    void PairPushesAndPops() {
        FindSealedRegions();
        walkedFrom_.assign(blocksByAddress_.size(), 0);
        for (const auto& [address, block] : blocks_) {
            walkedFrom_[static_cast<size_t>(block->Index)] = static_cast<uint32_t>(block->PushOps.size());
        }
        for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
            Block& block = *it->second;
            for (size_t k = block.PushOps.size(); k-- > 0;) {
                SealedRegion& region = RegionOf(block, k);
                if (region.Sealed) {
                    PropagatePushOp(block, k, &region);
                    region.Walked = true;
                }
                walkedFrom_[static_cast<size_t>(block.Index)] = static_cast<uint32_t>(k);
            }
        }
        for (const auto& [address, block] : blocks_) {
            for (size_t i = 0; i < block->PushOps.size(); i++) {
                const SealedRegion& region = RegionOf(*block, i);
                if (region.Sealed) {
                    PushOpInfo* push = block->PushOps[i];
                    Block* target = blocksByAddress_.at(push->Op.GetAbsoluteAddress());
                    for (const RegionExit& exit : region.Exits) {
                        if (exit.Matched) AddSyncTarget(*exit.Pop, *push, *target);
                    }
                } else {
                    PropagatePushOp(*block, i, nullptr);
                }
            }
        }
    }

    // The sealed region that a walk started at `start` may replay where it comes to `block` with its
    // pushes from `first` on: the one of the lowest push from `first` on that is sealed, if its own
    // walk is done and the walk did not start inside it (the walk then meets its blocks in another
    // order). Its push index, or -1.
    int64_t RegionToReplay(const Block& block, size_t first, const Block& start) {
        const size_t from = std::max<size_t>(first, walkedFrom_[static_cast<size_t>(block.Index)]);
        if (from >= block.PushOps.size()) return -1;
        const int32_t push = nextSealed_[static_cast<size_t>(pushBase_[static_cast<size_t>(block.Index)]) + from];
        if (push < 0) return -1;
        const SealedRegion& region = RegionOf(block, static_cast<size_t>(push));
        if (&block != &start && start.Address >= block.Address && start.Address < region.EndAddress) return -1;
        return push;
    }

    // The edges that the walks follow out of `block`: the fall-through block, and, unless the block ends
    // in a pop, its other successors.
    template <typename Visit>
    static void ForEachWalkEdge(Block& block, Visit visit) {
        const bool hasNext = block.HasNext();
        if (hasNext) visit(block.Successors[0]);
        if (PopMergeType(block.GetLastOp().Name)) return;
        for (size_t i = hasNext ? 1 : 0; i < block.Successors.size(); i++) visit(block.Successors[i]);
    }

    // Marks the sealed regions: push k of a block B returns to a block T after it, such that the blocks
    // from B up to, not including, T (in address order) are left and entered by nothing but that
    // push's return to T, the returns of B's pushes before k (to blocks outside), and edges into B.
    // Edges are the walks' edges and, for every push op, the jump from its block to its target (where a
    // pop that matches it continues). The region's own walk then stays inside it, and another walk
    // that does not start inside it reaches its blocks only through B, with whatever stack: a pop that
    // goes back to one of B's earlier pushes or to an older entry leaves the region for outside.
    //
    // An edge between positions x < y (blocks in address order) crosses the boundary before position b
    // when x < b <= y; it has exactly one end in [l, r) when it crosses exactly one of the boundaries
    // before l and r. So the edges that leave or enter [l, r) number crossing(l) + crossing(r) -
    // 2 * (edges with x < l and y >= r), counted for all regions at once with a Fenwick tree.
    void FindSealedRegions() {
        const size_t count = blocks_.size();
        std::vector<int32_t> position(blocksByAddress_.size(), -1);
        pushBase_.assign(blocksByAddress_.size(), 0);
        int32_t pushes = 0;
        {
            int32_t next = 0;
            for (const auto& [address, block] : blocks_) {
                position[static_cast<size_t>(block->Index)] = next++;
                pushBase_[static_cast<size_t>(block->Index)] = pushes;
                pushes += static_cast<int32_t>(block->PushOps.size());
            }
        }
        regions_.assign(static_cast<size_t>(pushes), SealedRegion{});
        nextSealed_.assign(static_cast<size_t>(pushes), -1);
        if (pushes == 0) return;
        auto at = [&](const Block* block) { return position[static_cast<size_t>(block->Index)]; };
        auto targetOf = [&](const PushOpInfo* push) { return blocksByAddress_.at(push->Op.GetAbsoluteAddress()); };

        std::vector<std::pair<int32_t, int32_t>> edges;  // (from, to) positions
        for (const auto& [address, block] : blocks_) {
            const int32_t from = at(block);
            ForEachWalkEdge(*block, [&](Block* successor) { edges.push_back({from, at(successor)}); });
            for (const PushOpInfo* push : block->PushOps) edges.push_back({from, at(targetOf(push))});
        }

        // Per block, the positions the edges into it come from, in order.
        std::vector<int32_t> intoFirst(count + 1, 0), intoFrom(edges.size());
        for (const auto& edge : edges) intoFirst[static_cast<size_t>(edge.second) + 1]++;
        for (size_t b = 1; b <= count; b++) intoFirst[b] += intoFirst[b - 1];
        {
            std::vector<int32_t> next(intoFirst.begin(), intoFirst.end() - 1);
            for (const auto& [from, to] : edges) intoFrom[static_cast<size_t>(next[static_cast<size_t>(to)]++)] = from;
            for (size_t b = 0; b < count; b++) std::sort(intoFrom.begin() + intoFirst[b], intoFrom.begin() + intoFirst[b + 1]);
        }

        // A Fenwick tree over positions: `add` counts `delta` at a position, `below` sums those before
        // a position.
        struct Fenwick {
            std::vector<int64_t> Tree;
            void Add(int32_t at, int64_t delta) {
                for (size_t i = static_cast<size_t>(at) + 1; i < Tree.size(); i += i & (~i + 1)) Tree[i] += delta;
            }
            int64_t Below(int32_t at) const {
                int64_t sum = 0;
                for (size_t i = static_cast<size_t>(at); i > 0; i -= i & (~i + 1)) sum += Tree[i];
                return sum;
            }
        };

        // The candidates: [l, r) of each push with a later target whose earlier pushes in its block
        // return outside it; the edges each may have crossing: its push's jump, the jumps of the earlier
        // pushes, and the edges into its first block from outside.
        struct Candidate {
            Block* Start;
            uint32_t Push;
            int32_t Left, Right;
            int64_t Allowed;
        };
        std::vector<Candidate> candidates;
        Fenwick earlier{std::vector<int64_t>(count + 1, 0)};  // the targets of a block's pushes so far
        for (const auto& [address, block] : blocks_) {
            const int32_t left = at(block);
            const auto into = intoFrom.begin() + intoFirst[static_cast<size_t>(left)];
            const auto intoEnd = intoFrom.begin() + intoFirst[static_cast<size_t>(left) + 1];
            const int64_t intoBefore = std::lower_bound(into, intoEnd, left) - into;
            for (size_t k = 0; k < block->PushOps.size(); k++) {
                const int32_t right = at(targetOf(block->PushOps[k]));
                if (right > left && earlier.Below(right) - earlier.Below(left) == 0) {
                    const int64_t intoAfter = intoEnd - std::lower_bound(into, intoEnd, right);
                    candidates.push_back(
                        {block, static_cast<uint32_t>(k), left, right, 1 + static_cast<int64_t>(k) + intoBefore + intoAfter});
                }
                earlier.Add(right, 1);
            }
            for (const PushOpInfo* push : block->PushOps) earlier.Add(at(targetOf(push)), -1);
        }
        if (candidates.empty()) return;

        std::vector<int64_t> crossing(count + 1, 0);
        for (const auto& [from, to] : edges) {
            const int32_t x = std::min(from, to), y = std::max(from, to);
            crossing[static_cast<size_t>(x) + 1]++;
            crossing[static_cast<size_t>(y) + 1]--;
        }
        for (size_t b = 1; b <= count; b++) crossing[b] += crossing[b - 1];

        // Edges with x < l and y >= r, for the candidates in order of l (the order of blocks_).
        std::vector<std::pair<int32_t, int32_t>> spans;  // (x, y)
        for (const auto& [from, to] : edges) spans.push_back({std::min(from, to), std::max(from, to)});
        std::sort(spans.begin(), spans.end());
        Fenwick ends{std::vector<int64_t>(count + 1, 0)};  // added spans by y
        int64_t added = 0;
        size_t nextSpan = 0;
        for (const Candidate& candidate : candidates) {
            for (; nextSpan < spans.size() && spans[nextSpan].first < candidate.Left; nextSpan++, added++) {
                ends.Add(spans[nextSpan].second, 1);
            }
            const int64_t across = crossing[static_cast<size_t>(candidate.Left)] +
                                   crossing[static_cast<size_t>(candidate.Right)] -
                                   2 * (added - ends.Below(candidate.Right));
            if (across == candidate.Allowed) {
                SealedRegion& region = RegionOf(*candidate.Start, candidate.Push);
                region.Sealed = true;
                region.EndAddress = targetOf(candidate.Start->PushOps[candidate.Push])->Address;
            }
        }

        // For each push, the nearest sealed one at or after it in its block.
        for (const auto& [address, block] : blocks_) {
            int32_t sealed = -1;
            for (size_t k = block->PushOps.size(); k-- > 0;) {
                if (RegionOf(*block, k).Sealed) sealed = static_cast<int32_t>(k);
                nextSealed_[static_cast<size_t>(pushBase_[static_cast<size_t>(block->Index)]) + k] = sealed;
            }
        }
    }

    // Finds the blocks whose pops go back to push op `pushIndex` of `start`, by a depth-first walk that
    // simulates the stack of pending pushes. Successors are walked in ascending address order and the
    // fall-through block last; each block is walked at most once, whatever stack it is reached with.
    // A sealed region met on the way is not walked again: its exits are replayed, with the block's
    // pushes before the region's on the stack; so is one that starts at a later push of `start`. With
    // `own`, the walk is the region's own: where its stack runs out it records an exit instead of
    // pairing the pop.
    void PropagatePushOp(Block& start, size_t pushIndex, SealedRegion* own) {
        PushOpInfo* push = start.PushOps[pushIndex];
        Block* target = blocksByAddress_.at(push->Op.GetAbsoluteAddress());

        BeginWalk();
        std::vector<PathBlockState>& work = work_;
        std::vector<BranchEntry>& branchStack = branchStack_;
        work.clear();
        branchStack.clear();
        auto pushVisit = [&](Block* block) {
            if (!Visited(*block)) work.push_back({block, 0, PathBlockState::Kind::VisitBlock, MergeType::Brk});
        };
        // A pop of type `type` at the end of `block`: entries leave the branch stack (to be put back
        // when the walk returns) until one of that type has; the walk then goes on at that entry's
        // target, unless it was the walk's own push or none matched.
        auto pop = [&](Block& block, MergeType type) {
            std::optional<BranchEntry> matched;
            while (!branchStack.empty()) {
                const BranchEntry popped = branchStack.back();
                branchStack.pop_back();
                work.push_back({nullptr, popped.Address, PathBlockState::Kind::PushBranchEntry, popped.Type});
                if (popped.Type == type) {
                    matched = popped;
                    break;
                }
            }
            if (matched && !branchStack.empty()) {
                pushVisit(blocksByAddress_.at(matched->Address));
            } else if (own != nullptr) {
                own->Exits.push_back({&block, matched.has_value(), type});
            } else if (matched) {
                AddSyncTarget(block, *push, *target);
            }
        };
        pushVisit(&start);
        size_t firstPushIndex = pushIndex;

        while (!work.empty()) {
            const PathBlockState entry = work.back();
            work.pop_back();
            if (entry.State == PathBlockState::Kind::RestoreStackSize) {
                while (branchStack.size() > static_cast<uint32_t>(entry.Value)) branchStack.pop_back();
                continue;
            }
            if (entry.State == PathBlockState::Kind::PushBranchEntry) {
                branchStack.push_back({entry.Value, entry.BranchMergeType});
                continue;
            }
            if (entry.State == PathBlockState::Kind::ReplayExits) {
                // The region's exits in order; each one's continuation is walked before the next.
                const SealedRegion& region = RegionOf(*entry.Block, entry.Push);
                const RegionExit exit = region.Exits[entry.Value];
                if (entry.Value + 1 < region.Exits.size()) {
                    work.push_back({entry.Block, entry.Value + 1, PathBlockState::Kind::ReplayExits, MergeType::Brk,
                                    entry.Push});
                }
                if (exit.Matched) {
                    // The region's push matched with the walk's entries still below it.
                    pushVisit(blocksByAddress_.at(entry.Block->PushOps[entry.Push]->Op.GetAbsoluteAddress()));
                } else {
                    pop(*exit.Pop, exit.Type);
                }
                continue;
            }

            Block& block = *entry.Block;
            if (!Visit(block)) continue;

            if (!block.PushOps.empty()) {
                work.push_back({nullptr, branchStack.size(), PathBlockState::Kind::RestoreStackSize, MergeType::Brk});
                const int64_t replay = RegionToReplay(block, firstPushIndex, start);
                const size_t end = replay >= 0 ? static_cast<size_t>(replay) : block.PushOps.size();
                for (size_t i = firstPushIndex; i < end; i++) {
                    const InstOp& op = block.PushOps[i]->Op;
                    branchStack.push_back({op.GetAbsoluteAddress(), *PushMergeType(op.Name)});
                }
                firstPushIndex = 0;
                if (replay >= 0) {
                    if (!RegionOf(block, static_cast<size_t>(replay)).Exits.empty()) {
                        work.push_back({&block, 0, PathBlockState::Kind::ReplayExits, MergeType::Brk,
                                        static_cast<uint32_t>(replay)});
                    }
                    continue;
                }
            }
            firstPushIndex = 0;

            const bool hasNext = block.HasNext();
            if (hasNext) pushVisit(block.Successors[0]);

            if (std::optional<MergeType> type = PopMergeType(block.GetLastOp().Name)) {
                pop(block, *type);
                continue;
            }

            // Descending address order, equal addresses in list order.
            std::vector<Block*>& successors = successors_;
            successors.assign(block.Successors.begin() + (hasNext ? 1 : 0), block.Successors.end());
            if (successors.size() > 1) {
                std::stable_sort(successors.begin(), successors.end(),
                                 [](const Block* a, const Block* b) { return a->Address > b->Address; });
            }
            for (Block* successor : successors) pushVisit(successor);
        }
    }

    // Pairs the pop at the end of `consumer` with `push`, whose target block is `target`.
    static void AddSyncTarget(Block& consumer, PushOpInfo& push, Block& target) {
        const uint64_t pushAddress = push.Op.Address;
        if (consumer.SyncTargets.ContainsKey(pushAddress)) return;
        consumer.SyncTargets.TryAdd(pushAddress, SyncTarget{&push, consumer.SyncTargets.Count()});
        push.Consumers.TryAdd(&consumer, IntermediateRepresentation::OperandHelper::MakeLocal());
        target.Predecessors.push_back(&consumer);
        consumer.Successors.push_back(&target);
    }

    // Resolves the jump tables of the `Brx` ops not resolved yet. Gives true when one was resolved
    // (its targets are then queued blocks). A resolved `Brx` is never looked at again, so the rounds
    // of decoding end even when a table adds no new block.
    bool FindBrxTargets() {
        bool resolved = false;
        for (const auto& [address, block] : blocks_) {
            const InstOp last = block->GetLastOp();
            if (last.Name != InstName::Brx || resolvedBrx_.contains(last.Address)) continue;

            const uint64_t base = last.GetAbsoluteAddress();
            auto [offset, count] = FindBrxTargetRange(*block, InstFields::Bits<8, 15>(last.RawWord));
            if (count == 0) continue;
            resolvedBrx_.insert(last.Address);
            resolved = true;

            // Entries past the end of constant buffer 1 all read 0, that is the table's base: only the
            // first of them is read.
            const int64_t inside = std::max<int64_t>(0, (context_.Cb1Size - offset) / 4);
            const int64_t read = std::min<int64_t>(count, inside + 1);
            std::unordered_set<uint64_t>& targets = tableTargets_;
            targets.clear();
            for (int64_t i = 0; i < read; i++) {
                const int32_t entry = static_cast<int32_t>(offset + 4 * i);
                context_.Cb1DataSize = std::max(context_.Cb1DataSize, entry + 4);
                const uint64_t target = base + context_.ReadCb1(entry);
                if (!targets.insert(target).second) continue;
                Block* targetBlock = GetBlock(target);
                targetBlock->Predecessors.push_back(block);
                block->Successors.push_back(targetBlock);
            }
        }
        return resolved;
    }

    // Recognises the jump-table idiom before a `Brx` through register `reg`: an index clamped by an
    // unsigned `Imnmx` with an immediate, shifted left by 2 by `Shl`, and loaded by `Ldc` from constant
    // buffer 1. Gives the table's byte offset and entry count, or (0, 0).
    std::pair<int32_t, int64_t> FindBrxTargetRange(Block& block, uint32_t reg) {
        BeginWalk();  // one set of visited blocks serves all three searches
        const std::optional<BlockLocation> load =
            FindFirstRegWrite({&block, static_cast<int32_t>(block.Ops.size()) - 1}, reg);
        if (!load) return {0, 0};
        const InstOp& ldcOp = load->Block->Ops[load->Index];
        const InstLdc ldc{ldcOp.RawWord};
        if (ldcOp.Name != InstName::Ldc || ldc.CbufSlot() != 1 || ldc.AddressMode() != 0) return {0, 0};

        const std::optional<BlockLocation> shift = FindFirstRegWrite(*load, ldc.SrcA());
        if (!shift || !IsImmInst(*shift, InstName::Shl)) return {0, 0};
        const InstShlI shl{shift->Block->Ops[shift->Index].RawWord};
        if (shl.Imm20() != 2) return {0, 0};

        const std::optional<BlockLocation> clamp = FindFirstRegWrite(*shift, shl.SrcA());
        if (!clamp || !IsImmInst(*clamp, InstName::Imnmx)) return {0, 0};
        const InstImnmxI imnmx{clamp->Block->Ops[clamp->Index].RawWord};
        if (imnmx.Signed() || imnmx.SrcPred() != 7 || imnmx.SrcPredInv()) return {0, 0};

        return {static_cast<int32_t>(static_cast<uint16_t>(ldc.Offset())), int64_t{imnmx.Imm20()} + 1};
    }

    static bool IsImmInst(const BlockLocation& location, InstName name) {
        const InstOp& op = location.Block->Ops[location.Index];
        return op.Name == name && HasFlag(op.Props, InstProps::Ib);
    }

    // The nearest op before `start` that writes `reg`, searching backwards breadth first through the
    // predecessors not visited in the current walk.
    std::optional<BlockLocation> FindFirstRegWrite(BlockLocation start, uint32_t reg) {
        std::deque<BlockLocation>& queue = searchQueue_;
        queue.assign(1, start);
        Visit(*start.Block);
        while (!queue.empty()) {
            const BlockLocation location = queue.front();
            queue.pop_front();
            for (int32_t i = location.Index - 1; i >= 0; i--) {
                if (WritesToRegister(location.Block->Ops[i], reg)) return BlockLocation{location.Block, i};
            }
            for (Block* predecessor : location.Block->Predecessors) {
                if (Visit(*predecessor)) {
                    queue.push_back({predecessor, static_cast<int32_t>(predecessor->Ops.size())});
                }
            }
        }
        return std::nullopt;
    }

    Context& context_;
    DecodedFunction& function_;
    std::unordered_map<uint64_t, Block*> blocksByAddress_;
    std::deque<Block*> queue_;
    // The filled blocks by address. Filled blocks never overlap when branch targets are multiples of 8,
    // so the one starting at or before an address is the only one that can contain it.
    std::map<uint64_t, Block*> blocks_;
    std::unordered_set<uint64_t> resolvedBrx_;
    std::vector<uint32_t> marks_;
    uint32_t walk_ = 0;
    // Sealed regions by push: those of a block's pushes start at its entry of `pushBase_` (by the
    // blocks' dense numbers). `nextSealed_` gives, for each push, the nearest sealed push at or after
    // it in its block (-1: none); `walkedFrom_`, by block, the first push from which on every sealed
    // region of the block has been walked.
    std::vector<SealedRegion> regions_;
    std::vector<int32_t> pushBase_;
    std::vector<int32_t> nextSealed_;
    std::vector<uint32_t> walkedFrom_;
    // Scratch lists of the push/pop walk, kept to spare allocations.
    std::vector<PathBlockState> work_;
    std::vector<BranchEntry> branchStack_;
    std::vector<Block*> successors_;
    // Scratch of the jump-table search and resolution.
    std::deque<BlockLocation> searchQueue_;
    std::unordered_set<uint64_t> tableTargets_;
};

// Fails when a guest function calls itself, the entry function, or any function that leads back to
// it: the host module can hold neither recursion nor a call of its entry point.
void CheckCalls(const DecodedProgram::FunctionMap& functions, const DecodedFunction* main) {
    std::unordered_map<const DecodedFunction*, std::vector<const DecodedFunction*>> callees;
    for (const auto& entry : functions) {
        const DecodedFunction* callee = entry.Value;
        for (DecodedFunction* caller : callee->Callers) {
            if (caller == callee) {
                throw InvalidOperationException("The guest function at " + Hex(callee->Address) + " calls itself.");
            }
            if (callee == main) {
                throw InvalidOperationException("The guest function at " + Hex(caller->Address) +
                                                " calls the entry function.");
            }
            callees[caller].push_back(callee);
        }
    }

    // Depth-first search for a back edge; 1 = on the current path, 2 = done.
    std::unordered_map<const DecodedFunction*, int> state;
    for (const auto& root : functions) {
        if (state[root.Value] != 0) continue;
        std::vector<std::pair<const DecodedFunction*, size_t>> path{{root.Value, 0}};
        state[root.Value] = 1;
        while (!path.empty()) {
            auto& [function, next] = path.back();
            const std::vector<const DecodedFunction*>& list = callees[function];
            if (next == list.size()) {
                state[function] = 2;
                path.pop_back();
                continue;
            }
            const DecodedFunction* callee = list[next++];
            int& calleeState = state[callee];
            if (calleeState == 1) {
                throw InvalidOperationException("The guest functions at " + Hex(callee->Address) + " and " +
                                                Hex(function->Address) + " call each other.");
            }
            if (calleeState == 0) {
                calleeState = 1;
                path.push_back({callee, 0});
            }
        }
    }
}

}  // namespace

DecodedProgram Decoder::Decode(Translation::ShaderDefinitions& definitions, IGpuAccessor& gpuAccessor,
                               uint64_t startAddress) {
    Context context(definitions, gpuAccessor, startAddress);

    DecodedProgram::FunctionMap functions;
    std::deque<DecodedFunction*> functionQueue;
    auto enqueue = [&](uint64_t address) {
        DecodedFunction* function = nullptr;
        if (!functions.TryGetValue(address, function)) {
            function = Arena::Current().New<DecodedFunction>(address);
            functions.TryAdd(address, function);
            functionQueue.push_back(function);
        }
        return function;
    };

    DecodedFunction* main = enqueue(0);
    while (!functionQueue.empty()) {
        DecodedFunction* function = functionQueue.front();
        functionQueue.pop_front();
        FunctionDecoder(context, *function).Run(enqueue);
    }
    CheckCalls(functions, main);

    return DecodedProgram(main, std::move(functions), std::move(context.AttributeUsage), context.UsedFeatures,
                          context.Cb1DataSize, context.ClipDistancesWritten);
}

bool Decoder::IsUnconditional(const InstOp& op) {
    if ((op.Name == InstName::Bra || op.Name == InstName::Exit) && InstFields::Bits<0, 4>(op.RawWord) != 0xF) {
        return false;
    }
    return InstFields::Bits<16, 18>(op.RawWord) == 7 && !InstFields::Flag<19>(op.RawWord);
}

bool Decoder::IsUnconditionalBranch(const InstOp& op) {
    return IsUnconditional(op) && HasFlag(op.Props, InstProps::Bra) && op.Name != InstName::Cal;
}

}  // namespace Kovrin::Graphics::Shader::Decoders
