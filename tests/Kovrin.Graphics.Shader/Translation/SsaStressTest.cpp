// Seeded random programs, reducible and irreducible, up to 10^4 blocks: dominators and
// iterated frontiers against a plain data-flow reference, and SSA form against a reference interpreter
// of the register program (the same value at every use on the same path).

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <optional>
#include <random>
#include <unordered_map>
#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Kovrin.Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Kovrin.Graphics.Shader/Translation/Dominance.h"
#include "Kovrin.Graphics.Shader/Translation/Ssa.h"
#include "tests/Kovrin.Graphics.Shader/IrInterpreter.h"
#include "tests/Kovrin.Graphics.Shader/RandomPrograms.h"
#include "tests/Kovrin.Graphics.Shader/SmallStack.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::BasicBlock;
using IR::INode;
using IR::OperandType;
using IR::PhiNode;
using Translation::ControlFlowGraph;
using Translation::Dominance;
using Translation::IteratedFrontiers;
using Translation::Ssa;

using Value = std::optional<int32_t>;  // nullopt: undefined

constexpr int kStepLimit = 3000;  // blocks executed per run

// ---- Dominators by iterative data flow on bit sets: dom(b) = {b} + the intersection of the
// ---- dominator sets of b's reachable predecessors.

class DominatorSets {
public:
    explicit DominatorSets(const ControlFlowGraph& cfg) : n_(cfg.Blocks.size()), words_((n_ + 63) / 64) {
        reachable_.assign(n_, false);
        for (const BasicBlock* block : cfg.PostOrder) {
            reachable_[block->Index] = true;
        }
        sets_.assign(n_ * words_, ~0ull);
        Clear(0);
        Set(0, 0);
        bool changed = true;
        std::vector<uint64_t> scratch(words_);
        while (changed) {
            changed = false;
            for (size_t i = cfg.PostOrder.size() - 1; i-- > 0;) {
                const BasicBlock* block = cfg.PostOrder[i];
                std::fill(scratch.begin(), scratch.end(), ~0ull);
                for (const BasicBlock* pred : block->Predecessors) {
                    if (!reachable_[pred->Index]) {
                        continue;
                    }
                    for (size_t w = 0; w < words_; w++) {
                        scratch[w] &= Row(pred->Index)[w];
                    }
                }
                scratch[block->Index / 64] |= 1ull << (block->Index % 64);
                for (size_t w = 0; w < words_; w++) {
                    if (Row(block->Index)[w] != scratch[w]) {
                        Row(block->Index)[w] = scratch[w];
                        changed = true;
                    }
                }
            }
        }
    }

    bool Reachable(int b) const { return reachable_[b]; }
    bool Dominates(int d, int b) const { return (Row(b)[d / 64] >> (d % 64)) & 1; }

    // The strict dominator of `b` with the most dominators itself; -1 for the entry.
    int ImmediateDominator(int b) const {
        int best = -1;
        int bestCount = -1;
        for (size_t d = 0; d < n_; d++) {
            if (static_cast<int>(d) != b && Dominates(static_cast<int>(d), b)) {
                int count = Count(static_cast<int>(d));
                if (count > bestCount) {
                    best = static_cast<int>(d);
                    bestCount = count;
                }
            }
        }
        return best;
    }

private:
    uint64_t* Row(size_t b) { return &sets_[b * words_]; }
    const uint64_t* Row(size_t b) const { return &sets_[b * words_]; }
    void Clear(size_t b) { std::fill(Row(b), Row(b) + words_, 0ull); }
    void Set(size_t b, size_t d) { Row(b)[d / 64] |= 1ull << (d % 64); }
    int Count(int b) const {
        int count = 0;
        for (size_t w = 0; w < words_; w++) {
            count += __builtin_popcountll(Row(b)[w]);
        }
        return count;
    }

    size_t n_;
    size_t words_;
    std::vector<bool> reachable_;
    std::vector<uint64_t> sets_;
};

// Checks the dominators, and with `checkFrontiers` the iterated frontiers of every single block
// and of `seed`'s random sets of blocks.
void CheckDominance(const ControlFlowGraph& cfg, bool checkFrontiers, uint32_t seed) {
    DominatorSets reference(cfg);
    for (const BasicBlock* block : cfg.Blocks) {
        int b = block->Index;
        if (!reference.Reachable(b)) {
            ASSERT_EQ(block->ImmediateDominator, nullptr) << "block " << b;
            continue;
        }
        ASSERT_NE(block->ImmediateDominator, nullptr) << "block " << b;
        int expected = b == 0 ? 0 : reference.ImmediateDominator(b);
        ASSERT_EQ(block->ImmediateDominator->Index, expected) << "block " << b;
    }
    if (!checkFrontiers) {
        return;
    }
    // y is in DF(x) when x dominates a reachable predecessor of y but does not strictly
    // dominate y (only joins of two or more predecessors have frontier entries).
    const size_t n = cfg.Blocks.size();
    std::vector<std::vector<int>> frontiers(n);
    for (const BasicBlock* x : cfg.Blocks) {
        if (!reference.Reachable(x->Index)) {
            continue;
        }
        for (const BasicBlock* y : cfg.Blocks) {
            if (!reference.Reachable(y->Index) || y->Predecessors.size() < 2) {
                continue;
            }
            bool strict = x != y && reference.Dominates(x->Index, y->Index);
            bool dominatesPred = false;
            for (const BasicBlock* p : y->Predecessors) {
                dominatesPred |= reference.Reachable(p->Index) && reference.Dominates(x->Index, p->Index);
            }
            if (dominatesPred && !strict) {
                frontiers[x->Index].push_back(y->Index);
            }
        }
    }
    // The closure: the frontiers of the set, of those blocks, and so on.
    auto expected = [&](const std::vector<int32_t>& defs) {
        std::vector<bool> in(n, false);
        std::vector<int> work(defs.begin(), defs.end()), closure;
        while (!work.empty()) {
            int x = work.back();
            work.pop_back();
            for (int y : frontiers[x]) {
                if (!in[y]) {
                    in[y] = true;
                    closure.push_back(y);
                    work.push_back(y);
                }
            }
        }
        std::sort(closure.begin(), closure.end());
        return closure;
    };
    IteratedFrontiers iterated(cfg.Blocks);
    std::vector<int32_t> found;
    auto check = [&](const std::vector<int32_t>& defs) {
        iterated.Find(defs, found);
        std::vector<int> actual(found.begin(), found.end());
        std::sort(actual.begin(), actual.end());
        return actual == expected(defs);
    };
    for (int32_t x = 0; x < static_cast<int32_t>(n); x++) {
        ASSERT_TRUE(check({x})) << "frontier of block " << x;
    }
    std::mt19937 random(seed);
    for (int set = 0; set < 20; set++) {
        std::vector<int32_t> defs(1 + random() % 8);
        for (int32_t& block : defs) block = static_cast<int32_t>(random() % n);
        ASSERT_TRUE(check(defs)) << "set " << set;
    }
}

// ---- Interpreters: the register program before renaming, the SSA program after.

Value Evaluate(Instruction inst, const std::vector<Value>& in) {
    for (const Value& v : in) {
        if (!v) {
            return std::nullopt;
        }
    }
    switch (inst) {
        case Instruction::Copy: return in[0];
        case Instruction::Add:
            return static_cast<int32_t>(static_cast<uint32_t>(*in[0]) + static_cast<uint32_t>(*in[1]));
        case Instruction::CompareLess: return *in[0] < *in[1] ? -1 : 0;
        default: ADD_FAILURE() << "unexpected instruction"; return std::nullopt;
    }
}

// Runs the program from the entry for at most kStepLimit blocks; `read` gives a source's value,
// `write` stores a dest, `enter` runs on entering a block from a predecessor (null at the
// start). Gives every value read, in order.
template <typename Read, typename Write, typename Enter>
std::vector<Value> Run(const ControlFlowGraph& cfg, Read read, Write write, Enter enter) {
    std::vector<Value> trace;
    BasicBlock* block = cfg.Blocks[0];
    BasicBlock* from = nullptr;
    for (int step = 0; step < kStepLimit && block != nullptr; step++) {
        enter(block, from);
        BasicBlock* next = block->Next();
        bool returned = false;
        for (INode* node : block->Nodes) {
            Operation* op = As<Operation>(node);
            if (op == nullptr) {
                continue;
            }
            std::vector<Value> in;
            for (Operand* source : op->Sources()) {
                in.push_back(read(source));
                trace.push_back(in.back());
            }
            if (op->Inst == Instruction::Return) {
                returned = true;
                break;
            }
            if (op->Inst == Instruction::Branch) {
                next = block->Branch();
                break;
            }
            if (op->Inst == Instruction::BranchIfTrue || op->Inst == Instruction::BranchIfFalse) {
                bool taken = in[0].value_or(0) != 0;
                if (op->Inst == Instruction::BranchIfFalse) {
                    taken = !taken;
                }
                if (taken) {
                    next = block->Branch();
                }
                break;
            }
            write(op->Dest(), Evaluate(op->Inst, in));
        }
        if (returned) {
            break;
        }
        from = block;
        block = next;
    }
    return trace;
}

std::vector<Value> RunRegisters(const ControlFlowGraph& cfg) {
    std::vector<Value> registers(Ssa::RegisterKeys);
    return Run(
        cfg,
        [&](Operand* source) -> Value {
            if (source->Type == OperandType::Constant) {
                return source->Value;
            }
            return registers[Ssa::GetKeyFromRegister(source->GetRegister())];
        },
        [&](Operand* dest, Value value) {
            registers[Ssa::GetKeyFromRegister(dest->GetRegister())] = value;
        },
        [](BasicBlock*, BasicBlock*) {});
}

std::vector<Value> RunSsa(const ControlFlowGraph& cfg) {
    std::unordered_map<const Operand*, Value> values;
    auto read = [&](const Operand* source) -> Value {
        switch (source->Type) {
            case OperandType::Constant: return source->Value;
            case OperandType::Undefined: return std::nullopt;
            case OperandType::LocalVariable: {
                auto it = values.find(source);
                return it == values.end() ? std::nullopt : it->second;
            }
            default: ADD_FAILURE() << "a register survived renaming"; return std::nullopt;
        }
    };
    // Phis read their sources as they were on leaving the predecessor, all at once. The source
    // for the edge from `from` is the one whose block is nearest up from's dominator chain.
    auto enter = [&](BasicBlock* block, BasicBlock* from) {
        std::vector<std::pair<Operand*, Value>> assigned;
        for (INode* node : block->Nodes) {
            PhiNode* phi = As<PhiNode>(node);
            if (phi == nullptr) {
                break;
            }
            Value value;
            if (from != nullptr) {
                const PhiNode::PhiSource* chosen = IrInterpreter::PhiSourceFor(phi, from);
                if (chosen == nullptr) {
                    ADD_FAILURE() << "no phi source for the edge from block " << from->Index
                                  << " to block " << block->Index;
                    return;
                }
                value = read(chosen->Operand);
            }
            assigned.emplace_back(phi->Dest, value);
        }
        for (auto& [dest, value] : assigned) {
            values[dest] = value;
        }
    };
    return Run(cfg, read, [&](Operand* dest, Value value) { values[dest] = value; }, enter);
}

// Builds, checks and renames one program; `generate` fills the builder.
template <typename Generate>
void CheckProgram(uint32_t seed, Generate generate, bool checkFrontiers) {
    IrTestBuilder b;
    RandomProgram program(b, seed);
    generate(program);
    ControlFlowGraph cfg = ControlFlowGraph::Create(b.Ops());
    std::vector<Value> expected = RunRegisters(cfg);
    Dominance::FindDominators(cfg);
    CheckDominance(cfg, checkFrontiers, seed);
    Ssa::Rename(cfg.Blocks);
    std::vector<Value> actual = RunSsa(cfg);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        ASSERT_EQ(actual[i], expected[i]) << "read " << i;
    }
}

TEST(SsaStressTest, SmallReducibleAndIrreduciblePrograms) {
    for (uint32_t seed = 1; seed <= 300; seed++) {
        int blocks = 3 + static_cast<int>(seed % 60);
        SCOPED_TRACE("seed " + std::to_string(seed));
        CheckProgram(seed, [&](RandomProgram& p) { p.Structured(blocks); }, true);
        CheckProgram(seed, [&](RandomProgram& p) { p.Irreducible(blocks); }, true);
    }
}

TEST(SsaStressTest, MediumPrograms) {
    for (uint32_t seed = 1000; seed < 1020; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        CheckProgram(seed, [](RandomProgram& p) { p.Structured(1500); }, true);
        CheckProgram(seed, [](RandomProgram& p) { p.Irreducible(1500); }, true);
    }
}

TEST(SsaStressTest, TenThousandBlocks) {
    CheckProgram(77, [](RandomProgram& p) { p.Structured(10000); }, false);
    CheckProgram(78, [](RandomProgram& p) { p.Irreducible(10000); }, false);
}

// Renaming a program whose phi chain is 20000 joins deep on a 256 KiB stack: nothing in the
// graph, dominance or SSA code may recurse per block.
TEST(SsaStressTest, DeepPhiChainsNeedNoDeepStack) {
    bool done = false;
    std::vector<Value> expected, actual;
    ASSERT_TRUE(RunOnSmallStack(256 * 1024, [&] {
        IrTestBuilder b;
        RandomProgram(b, 5).DeepJoins(20000);
        ControlFlowGraph cfg = ControlFlowGraph::Create(b.Ops());
        expected = RunRegisters(cfg);
        Dominance::FindDominators(cfg);
        Ssa::Rename(cfg.Blocks);
        actual = RunSsa(cfg);
        done = true;
    }));
    ASSERT_TRUE(done);
    EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
