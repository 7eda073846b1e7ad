// Random programs run before and after the optimiser, on random inputs, must leave the same
// memory behind: every rewrite of the optimiser keeps what the program computes.

#include <gtest/gtest.h>

#include <random>

#include "Kovrin.Graphics.Shader/Translation/Optimizations/BranchElimination.h"
#include "tests/Kovrin.Graphics.Shader/Translation/Optimizations/IrEvaluator.h"
#include "tests/Kovrin.Graphics.Shader/Translation/Optimizations/OptimizerTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/Translation/Optimizations/RandomOptimizerPrograms.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

constexpr int kPrograms = 300;
constexpr int kInputsPerProgram = 4;
constexpr int kStepLimit = 100000;
constexpr int kConstantBufferSlot = 3;

class OptimizerDifferentialTest : public OptimizerFixture {
protected:
    static constexpr RandomOptimizerProgram::Bindings kBuffers{1, 2, 3, 0};

    EvaluatorMemory Inputs(std::mt19937& random, int binding) {
        EvaluatorMemory memory;
        std::vector<int32_t>& input = memory.StorageBuffers[kBuffers.Input];
        for (int i = 0; i < RandomOptimizerProgram::kInputWords; i++) {
            // Small values, awkward ones and floats, so that comparisons and branches go both ways.
            switch (random() % 4) {
                case 0: input.push_back(static_cast<int32_t>(random() % 16) - 8); break;
                case 1: input.push_back(static_cast<int32_t>(random())); break;
                case 2: input.push_back(std::bit_cast<int32_t>(static_cast<float>(random() % 200) / 8.0f - 12.0f)); break;
                default: input.push_back(random() % 2 != 0 ? INT32_MIN : -1); break;
            }
        }
        memory.StorageBuffers[kBuffers.Output].assign(RandomOptimizerProgram::kOutputWords, 0);
        memory.StorageBuffers[kBuffers.Atomic].assign(RandomOptimizerProgram::kAtomicWords, 0);
        std::vector<int32_t>& constants = memory.ConstantBuffers[kConstantBufferSlot];
        for (int i = 0; i < RandomOptimizerProgram::kConstantBufferWords; i++) {
            constants.push_back(static_cast<int32_t>(random()));
        }
        memory.ConstantBufferSlots[binding] = kConstantBufferSlot;
        return memory;
    }

    // The blocks of the random program of `seed`, reading its constant buffer at `binding`.
    void BuildProgram(uint32_t seed, int binding) {
        Reset();
        RandomOptimizerProgram::Bindings bindings = kBuffers;
        bindings.ConstantBuffer = binding;
        RandomOptimizerProgram(b, seed, bindings).Generate(20 + static_cast<int>(seed % 40));
        Build();
    }
};

TEST_F(OptimizerDifferentialTest, RandomProgramsKeepTheirResults) {
    const int binding = resources.GetConstantBufferBinding(kConstantBufferSlot);
    int nodesBefore = 0;
    int nodesAfter = 0;
    for (uint32_t seed = 1; seed <= kPrograms; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        BuildProgram(seed, binding);
        std::mt19937 random(seed * 7919);
        std::vector<EvaluatorMemory> expected;
        for (int i = 0; i < kInputsPerProgram; i++) {
            EvaluatorMemory memory = Inputs(random, binding);
            IrEvaluator::Run(blocks, memory, kStepLimit);
            ASSERT_EQ(memory.Error, "") << Dump();
            expected.push_back(std::move(memory));
        }
        std::string before = Dump();
        for (IR::BasicBlock* block : blocks) {
            nodesBefore += block->Nodes.Count();
        }

        Optimize();

        for (IR::BasicBlock* block : blocks) {
            nodesAfter += block->Nodes.Count();
        }
        random.seed(seed * 7919);
        for (int i = 0; i < kInputsPerProgram; i++) {
            EvaluatorMemory memory = Inputs(random, binding);
            IrEvaluator::Run(blocks, memory, kStepLimit);
            ASSERT_EQ(memory, expected[i]) << "input " << i << "\nbefore:\n" << before << "after:\n" << Dump();
        }
    }
    // The programs give the optimiser work: a run that removed nothing would prove nothing.
    EXPECT_LT(nodesAfter, nodesBefore * 3 / 4);
}

// The optimiser removes a branch only where BranchElimination::MayRemoveAny foresaw it on the
// graph as built, before SSA form: a translation counts the regions of a graph it says keeps its
// branches to refuse a function nested far too deep before any pass runs.
TEST_F(OptimizerDifferentialTest, BranchesGoOnlyWhereForeseen) {
    const int binding = resources.GetConstantBufferBinding(kConstantBufferSlot);
    int kept = 0;
    int removed = 0;
    for (uint32_t seed = 1; seed <= kPrograms; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        BuildProgram(seed, binding);
        const bool mayRemove = Translation::Optimizations::BranchElimination::MayRemoveAny(blocks);
        std::vector<const IR::BasicBlock*> branches;
        for (const IR::BasicBlock* block : blocks) branches.push_back(block->Branch());

        Optimize();

        bool same = true;
        for (size_t i = 0; i < blocks.size(); i++) same = same && blocks[i]->Branch() == branches[i];
        if (!mayRemove) {
            EXPECT_TRUE(same) << Dump();
            kept++;
        } else if (!same) {
            removed++;
        }
    }
    // Both kinds occur: graphs that keep every branch, and branches that do go.
    EXPECT_GT(kept, 0);
    EXPECT_GT(removed, 0);
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
