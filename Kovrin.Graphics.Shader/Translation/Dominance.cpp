#include "Kovrin.Graphics.Shader/Translation/Dominance.h"

#include <algorithm>

namespace Kovrin::Graphics::Shader::Translation {

using IntermediateRepresentation::BasicBlock;

namespace {

// Fills `first` (one more entry than there are blocks) and `items` with the lists that `each`
// (block, add) makes per block, in block order.
template <typename Each>
void MakeLists(std::span<BasicBlock* const> blocks, std::vector<int32_t>& first, std::vector<int32_t>& items,
               Each each) {
    first.assign(blocks.size() + 1, 0);
    for (BasicBlock* block : blocks) {
        each(block, [&](int32_t owner, int32_t) { first[static_cast<size_t>(owner) + 1]++; });
    }
    for (size_t b = 1; b < first.size(); b++) first[b] += first[b - 1];
    items.assign(static_cast<size_t>(first.back()), 0);
    std::vector<int32_t> next(first.begin(), first.end() - 1);
    for (BasicBlock* block : blocks) {
        each(block, [&](int32_t owner, int32_t item) { items[static_cast<size_t>(next[owner]++)] = item; });
    }
}

}  // namespace

// Lengauer and Tarjan's algorithm with path compression, over a depth-first numbering of the
// blocks the entry reaches. Immediate dominators are unique, so any exact method gives the same
// tree; this one stays near-linear where the iterative intersection of dominator chains walks
// long chains once per join (a chain of branches into a chain of joins takes it quadratic time).
void Dominance::FindDominators(const ControlFlowGraph& cfg) {
    constexpr int32_t kNone = -1;
    const std::vector<BasicBlock*>& blocks = cfg.Blocks;
    BasicBlock* entry = blocks[0];
    entry->ImmediateDominator = entry;

    // Depth-first numbers (by block index; kNone for unreached blocks), the blocks by number and
    // each block's parent in the walk.
    std::vector<int32_t> number(blocks.size(), kNone);
    std::vector<BasicBlock*> vertex;
    std::vector<int32_t> parent;
    {
        std::vector<std::pair<BasicBlock*, int32_t>> stack{{entry, kNone}};
        while (!stack.empty()) {
            auto [block, from] = stack.back();
            stack.pop_back();
            if (number[static_cast<size_t>(block->Index)] != kNone) continue;
            const auto n = static_cast<int32_t>(vertex.size());
            number[static_cast<size_t>(block->Index)] = n;
            vertex.push_back(block);
            parent.push_back(from);
            if (block->Branch() != nullptr) stack.push_back({block->Branch(), n});
            if (block->Next() != nullptr) stack.push_back({block->Next(), n});
        }
    }
    const size_t count = vertex.size();
    std::vector<int32_t> semi(count), label(count), ancestor(count, kNone), idom(count, kNone);
    std::vector<int32_t> bucketHead(count, kNone), bucketNext(count, kNone);
    for (size_t v = 0; v < count; v++) semi[v] = label[v] = static_cast<int32_t>(v);

    // The vertex of least semidominator on the path from v up to its forest root's child,
    // compressing that path; a stack stands for the recursion.
    std::vector<int32_t> path;
    auto eval = [&](int32_t v) {
        if (ancestor[v] == kNone) return v;
        path.clear();
        for (int32_t x = v; ancestor[ancestor[x]] != kNone; x = ancestor[x]) path.push_back(x);
        for (size_t i = path.size(); i-- > 0;) {
            const int32_t x = path[i], a = ancestor[x];
            if (semi[label[a]] < semi[label[x]]) label[x] = label[a];
            ancestor[x] = ancestor[a];
        }
        return label[v];
    };

    for (size_t i = count; i-- > 1;) {
        const auto w = static_cast<int32_t>(i);
        for (const BasicBlock* pred : vertex[i]->Predecessors) {
            const int32_t v = number[static_cast<size_t>(pred->Index)];
            if (v == kNone) continue;  // an edge from a block the entry never reaches
            const int32_t u = eval(v);
            if (semi[u] < semi[w]) semi[w] = semi[u];
        }
        bucketNext[w] = bucketHead[semi[w]];
        bucketHead[semi[w]] = w;
        const int32_t p = parent[w];
        ancestor[w] = p;
        for (int32_t v = bucketHead[p]; v != kNone; v = bucketNext[v]) {
            const int32_t u = eval(v);
            idom[v] = semi[u] < semi[v] ? u : p;
        }
        bucketHead[p] = kNone;
    }
    for (size_t i = 1; i < count; i++) {
        if (idom[i] != semi[i]) idom[i] = idom[idom[i]];
        vertex[i]->ImmediateDominator = vertex[static_cast<size_t>(idom[i])];
    }
}

// A block y is in the frontier of x exactly when some join edge p -> y leaves the dominator
// subtree of x (p lies in it) and y is no deeper in the tree than x. Roots are taken deepest
// first, each walking the part of its subtree that no root before it walked: a subtree walked
// before belongs to a deeper root, and its edges to blocks at or above that root's depth have
// been taken; an edge to a deeper block ends inside that subtree, below every later root.
IteratedFrontiers::IteratedFrontiers(std::span<BasicBlock* const> blocks) {
    const size_t count = blocks.size();
    entry_ = blocks.empty() ? 0 : blocks[0]->Index;
    entryJoins_ = !blocks.empty() && blocks[0]->Predecessors.size() >= 2;
    auto reached = [](const BasicBlock* block) { return block->ImmediateDominator != nullptr; };

    MakeLists(blocks, childFirst_, children_, [&](BasicBlock* block, auto add) {
        if (reached(block) && block->ImmediateDominator != block) add(block->ImmediateDominator->Index, block->Index);
    });
    // The edges from reached predecessors, but those from the immediate dominator (its child is
    // always deeper than any root that walks the edge) and, unless the entry is a join, those
    // into the entry.
    MakeLists(blocks, joinFirst_, joins_, [&](BasicBlock* block, auto add) {
        if (!reached(block) || (block->Index == entry_ && !entryJoins_)) return;
        for (const BasicBlock* pred : block->Predecessors) {
            if (reached(pred) && pred != block->ImmediateDominator) add(pred->Index, block->Index);
        }
    });

    level_.assign(count, -1);
    if (count != 0) {
        std::vector<int32_t> order{entry_};
        level_[static_cast<size_t>(entry_)] = 0;
        for (size_t i = 0; i < order.size(); i++) {
            const int32_t block = order[i];
            for (int32_t c = childFirst_[block]; c < childFirst_[block + 1]; c++) {
                level_[static_cast<size_t>(children_[c])] = level_[static_cast<size_t>(block)] + 1;
                order.push_back(children_[c]);
            }
        }
    }
    inFrontier_.assign(count, 0);
    queued_.assign(count, 0);
    walked_.assign(count, 0);
}

void IteratedFrontiers::Find(std::span<const int32_t> defs, std::vector<int32_t>& frontier) {
    frontier.clear();
    if (++query_ == 0) {
        std::fill(inFrontier_.begin(), inFrontier_.end(), 0);
        std::fill(queued_.begin(), queued_.end(), 0);
        std::fill(walked_.begin(), walked_.end(), 0);
        query_ = 1;
    }
    roots_.clear();
    auto queue = [&](int32_t block) {
        if (Mark(queued_, block)) {
            roots_.push_back({level_[static_cast<size_t>(block)], block});
            std::push_heap(roots_.begin(), roots_.end());
        }
    };
    for (int32_t block : defs) {
        if (level_[static_cast<size_t>(block)] >= 0) queue(block);
    }
    while (!roots_.empty()) {
        std::pop_heap(roots_.begin(), roots_.end());
        const auto [rootLevel, root] = roots_.back();
        roots_.pop_back();
        if (!Mark(walked_, root)) continue;
        walk_.assign(1, root);
        while (!walk_.empty()) {
            const int32_t block = walk_.back();
            walk_.pop_back();
            for (int32_t j = joinFirst_[block]; j < joinFirst_[block + 1]; j++) {
                const int32_t join = joins_[j];
                if (level_[static_cast<size_t>(join)] > rootLevel || (join == entry_ && root == entry_)) continue;
                if (Mark(inFrontier_, join)) {
                    frontier.push_back(join);
                    queue(join);
                }
            }
            for (int32_t c = childFirst_[block]; c < childFirst_[block + 1]; c++) {
                if (Mark(walked_, children_[c])) walk_.push_back(children_[c]);
            }
        }
    }
}

}  // namespace Kovrin::Graphics::Shader::Translation
