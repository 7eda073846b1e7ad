#include "Kovrin.Graphics.Shader/Translation/Ssa.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Kovrin.Common/OrderedMap.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Kovrin.Graphics.Shader/Translation/Dominance.h"

namespace Kovrin::Graphics::Shader::Translation {

using namespace IntermediateRepresentation;
using Decoders::Register;
using Decoders::RegisterType;

int Ssa::GetKeyFromRegister(Register reg) {
    int key;
    switch (reg.Type) {
        case RegisterType::Gpr: key = reg.Index; break;
        case RegisterType::Predicate: key = reg.Index + 255; break;
        case RegisterType::Flag: key = reg.Index + 262; break;
        default: key = -1; break;
    }
    if (key < 0 || key >= RegisterKeys) {
        throw std::out_of_range("Index was outside the bounds of the array.");
    }
    return key;
}

Register Ssa::GetRegisterFromKey(int key) {
    if (key < 255) {
        return Register(key, RegisterType::Gpr);
    }
    if (key < 262) {
        return Register(key - 255, RegisterType::Predicate);
    }
    return Register(key - 262, RegisterType::Flag);
}

namespace {

constexpr int kMaskWords = 5;

// Per block: the value of each register at the end of the block (or, when the only entry is
// the block's own phi, at its start; entries are added when absent, never replaced), and the
// registers that need a phi at the block's start.
struct DefMap {
    Kovrin::Common::OrderedMap<int, Operand*> Definitions;
    std::array<uint64_t, kMaskWords> PhiMask{};
    std::array<uint64_t, kMaskWords> DefinedMask{};  // keys with an entry in Definitions

    void AddPhi(int key) { PhiMask[key >> 6] |= 1ull << (key & 63); }
    bool HasPhi(int key) const { return (PhiMask[key >> 6] >> (key & 63)) & 1; }
    bool HasDefinition(int key) const { return (DefinedMask[key >> 6] >> (key & 63)) & 1; }
    void TryAddDefinition(int key, Operand* value) {
        if (Definitions.TryAdd(key, value)) {
            DefinedMask[key >> 6] |= 1ull << (key & 63);
        }
    }
};

// The registers written (first pass) or resolved (second pass) in the current block.
struct LocalDefMap {
    std::array<Operand*, Ssa::RegisterKeys> Definitions{};
    std::array<int, Ssa::RegisterKeys> UsedKeys{};
    int UsedCount = 0;

    Operand* Get(int key) const { return Definitions[key]; }
    void Add(int key, Operand* value) {
        if (Definitions[key] == nullptr) {
            UsedKeys[UsedCount++] = key;
        }
        Definitions[key] = value;
    }
    void Clear() {
        for (int i = 0; i < UsedCount; i++) {
            Definitions[UsedKeys[i]] = nullptr;
        }
        UsedCount = 0;
    }
};

bool IsRegister(const Operand* operand) {
    return operand != nullptr && operand->Type == OperandType::Register;
}

class Renamer {
public:
    explicit Renamer(std::span<BasicBlock* const> blocks)
        : blocks_(blocks), defs_(blocks.size()), writers_(Ssa::RegisterKeys), stops_(Ssa::RegisterKeys) {}

    void Run() {
        for (BasicBlock* block : blocks_) {
            RenameLocals(block);
        }
        MarkPhis();
        for (BasicBlock* block : blocks_) {
            for (INode* node : block->Nodes) {
                if (Operation* op = As<Operation>(node)) {
                    RenameSources(op, [&](Operand* source, int key) {
                        return RenameGlobal(key, block);
                    });
                }
            }
            local_.Clear();
        }
    }

private:
    // First pass over one block: reads of registers written earlier in the block, fresh locals
    // for writes, then the block's definitions; notes the registers the block writes and those it
    // reads before writing.
    void RenameLocals(BasicBlock* block) {
        for (INode* node : block->Nodes) {
            Operation* op = As<Operation>(node);
            if (op == nullptr) {
                continue;
            }
            RenameSources(op, [&](Operand* source, int key) {
                Operand* local = local_.Get(key);
                readsBefore_[static_cast<size_t>(key)] |= local == nullptr;
                return local;
            });
            for (int d = 0; d < op->DestsCount(); d++) {
                Operand* dest = op->GetDest(d);
                if (IsRegister(dest)) {
                    Operand* local = OperandHelper::MakeLocal();
                    local_.Add(Ssa::GetKeyFromRegister(dest->GetRegister()), local);
                    op->SetDest(d, local);
                }
            }
        }
        DefMap& defs = defs_[block->Index];
        for (int i = 0; i < local_.UsedCount; i++) {
            int key = local_.UsedKeys[i];
            defs.TryAddDefinition(key, local_.Get(key));
            writers_[static_cast<size_t>(key)].push_back(block->Index);
        }
        local_.Clear();
    }

    // Sets the phi mark of each register in every block of the iterated dominance frontier of the
    // blocks that write it. Only a lookup of a register that some block reads before writing it
    // ever asks for a mark, so the other registers get none.
    void MarkPhis() {
        IteratedFrontiers frontiers(blocks_);
        std::vector<int32_t> frontier;
        for (int key = 0; key < Ssa::RegisterKeys; key++) {
            const std::vector<int32_t>& writers = writers_[static_cast<size_t>(key)];
            if (writers.empty() || !readsBefore_[static_cast<size_t>(key)]) continue;
            frontiers.Find(writers, frontier);
            for (int32_t block : frontier) defs_[static_cast<size_t>(block)].AddPhi(key);
        }
    }

    // Replaces each Register source of `op` by what `rename`(source, key) gives, unless that is
    // null.
    template <typename Rename>
    static void RenameSources(Operation* op, Rename rename) {
        for (int s = 0; s < op->SourcesCount(); s++) {
            Operand* source = op->GetSource(s);
            if (IsRegister(source)) {
                Operand* renamed = rename(source, Ssa::GetKeyFromRegister(source->GetRegister()));
                if (renamed != nullptr) {
                    op->SetSource(s, renamed);
                }
            }
        }
    }

    Operand* RenameGlobal(int key, BasicBlock* block) {
        Operand* cached = local_.Get(key);
        if (cached != nullptr) {
            return cached;
        }
        Operand* value = FindDefinitionForCurr(block, key);
        local_.Add(key, value);
        return value;
    }

    // The register's value at the start of `block`. A block with the phi mark always gets a new
    // phi here, even when an earlier lookup already made an equivalent one.
    Operand* FindDefinitionForCurr(BasicBlock* block, int key) {
        if (defs_[block->Index].HasPhi(key)) {
            return InsertPhi(block, key);
        }
        BasicBlock* idom = block->ImmediateDominator;
        if (idom == block || idom == nullptr) {
            return OperandHelper::MakeUndefined();
        }
        return FindDefinition(idom, key);
    }

    Operand* FindDefinition(BasicBlock* block, int key) {
        int stop = FindStop(block, key);
        if (stop < 0) {
            return OperandHelper::MakeUndefined();
        }
        Operand** found = defs_[stop].Definitions.Find(key);
        return found != nullptr ? *found : InsertPhi(blocks_[stop], key);
    }

    // The first block of `block`'s dominator chain (the block, its immediate dominator, and so
    // on up to the entry or a block without one) that has a definition or a phi mark of `key`,
    // as an index, or -1. Only blocks with a phi mark gain definitions after the first pass, so
    // the answer never changes and is remembered for every block walked through.
    int FindStop(BasicBlock* block, int key) {
        std::vector<int32_t>& memo = stops_[key];
        if (memo.empty()) {
            memo.assign(blocks_.size(), kUnknown);
        }
        path_.clear();
        int stop;
        for (BasicBlock* d = block;;) {
            int32_t known = memo[d->Index];
            if (known != kUnknown) {
                stop = known;
                break;
            }
            path_.push_back(d->Index);
            const DefMap& defs = defs_[d->Index];
            if (defs.HasDefinition(key) || defs.HasPhi(key)) {
                stop = d->Index;
                break;
            }
            BasicBlock* idom = d->ImmediateDominator;
            if (idom == d || idom == nullptr) {
                stop = -1;
                break;
            }
            d = idom;
        }
        for (int index : path_) {
            memo[index] = stop;
        }
        return stop;
    }

    // Makes the phi of `key` at the start of `block` and gives its local. Each phi's sources
    // are what its predecessors see: a definition found up their dominator chains, a further
    // phi (made the same way, its source added once that phi is complete), or an undefined
    // value. The block's definition is entered before any source is looked up, so a lookup that
    // comes back around a loop finds the phi. An explicit stack stands for the recursion;
    // phis, sources and uses come out in the order the recursion would make them.
    Operand* InsertPhi(BasicBlock* block, int key) {
        struct Frame {
            BasicBlock* Block;
            PhiNode* Phi;
            Operand* Local;
            size_t NextPred;
        };
        std::vector<Frame> stack;
        auto start = [&](BasicBlock* at) {
            Operand* local = OperandHelper::MakeLocal();
            PhiNode* phi = PhiNode::New(local);
            AddPhi(at, phi);
            defs_[at->Index].TryAddDefinition(key, local);
            stack.push_back({at, phi, local, 0});
        };
        start(block);
        Operand* result = nullptr;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.NextPred == frame.Block->Predecessors.size()) {
                Frame done = frame;
                stack.pop_back();
                if (stack.empty()) {
                    result = done.Local;
                } else {
                    stack.back().Phi->AddSource(done.Block, done.Local);
                }
                continue;
            }
            BasicBlock* pred = frame.Block->Predecessors[frame.NextPred++];
            int stop = FindStop(pred, key);
            if (stop < 0) {
                frame.Phi->AddSource(pred, OperandHelper::MakeUndefined());
                continue;
            }
            BasicBlock* at = blocks_[stop];
            Operand** found = defs_[stop].Definitions.Find(key);
            if (found != nullptr) {
                frame.Phi->AddSource(at, *found);
            } else {
                start(at);  // invalidates `frame`
            }
        }
        return result;
    }

    // Puts `phi` after the phis already at the head of `block`.
    static void AddPhi(BasicBlock* block, PhiNode* phi) {
        INode* node = block->Nodes.First();
        if (node != nullptr && PhiNode::Is(node)) {
            while (node->ListNext() != nullptr && PhiNode::Is(node->ListNext())) {
                node = node->ListNext();
            }
            block->Nodes.AddAfter(node, phi);
        } else {
            block->Nodes.AddFirst(phi);
        }
    }

    static constexpr int32_t kUnknown = -2;

    std::span<BasicBlock* const> blocks_;
    std::vector<DefMap> defs_;
    LocalDefMap local_;
    std::vector<std::vector<int32_t>> writers_;  // per key: the blocks that write it, in order
    std::array<bool, Ssa::RegisterKeys> readsBefore_{};  // per key: a block reads it before writing
    std::vector<std::vector<int32_t>> stops_;  // per key, by block index: FindStop's answer
    std::vector<int> path_;
};

}  // namespace

void Ssa::Rename(std::span<BasicBlock* const> blocks) {
    auto renamer = std::make_unique<Renamer>(blocks);
    renamer->Run();
}

}  // namespace Kovrin::Graphics::Shader::Translation
