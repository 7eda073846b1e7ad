#include "Kovrin.Graphics.Shader/Translation/Dominance.h"

namespace Kovrin::Graphics::Shader::Translation {

using IntermediateRepresentation::BasicBlock;

namespace {

// Walks both blocks up the dominator tree until they meet; a lower post-order position is
// farther from the entry.
BasicBlock* Intersect(const ControlFlowGraph& cfg, BasicBlock* b1, BasicBlock* b2) {
    const auto& order = cfg.PostOrderIndex;
    while (b1 != b2) {
        while (order[b1->Index] < order[b2->Index]) {
            b1 = b1->ImmediateDominator;
        }
        while (order[b2->Index] < order[b1->Index]) {
            b2 = b2->ImmediateDominator;
        }
    }
    return b1;
}

}  // namespace

void Dominance::FindDominators(const ControlFlowGraph& cfg) {
    BasicBlock* entry = cfg.Blocks[0];
    entry->ImmediateDominator = entry;
    if (cfg.PostOrder.size() < 2) {
        return;
    }
    bool modified;
    do {
        modified = false;
        for (size_t i = cfg.PostOrder.size() - 1; i-- > 0;) {
            BasicBlock* block = cfg.PostOrder[i];
            BasicBlock* candidate = nullptr;
            for (BasicBlock* pred : block->Predecessors) {
                if (pred->ImmediateDominator == nullptr) {
                    continue;
                }
                candidate = candidate == nullptr ? pred : Intersect(cfg, pred, candidate);
            }
            if (block->ImmediateDominator != candidate) {
                block->ImmediateDominator = candidate;
                modified = true;
            }
        }
    } while (modified);
}

void Dominance::FindDominanceFrontiers(std::span<BasicBlock* const> blocks) {
    for (BasicBlock* block : blocks) {
        if (block->Predecessors.size() < 2 || block->ImmediateDominator == nullptr) {
            continue;
        }
        for (BasicBlock* pred : block->Predecessors) {
            if (pred->ImmediateDominator == nullptr) {
                continue;  // an edge from a block the entry never reaches
            }
            for (BasicBlock* runner = pred; runner != block->ImmediateDominator;
                 runner = runner->ImmediateDominator) {
                runner->DominanceFrontiers.Add(block);
            }
        }
    }
}

}  // namespace Kovrin::Graphics::Shader::Translation
