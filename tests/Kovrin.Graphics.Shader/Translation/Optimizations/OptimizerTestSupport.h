#pragma once

// A fixture for optimiser tests: programs written with IrTestBuilder over registers are cut into
// blocks, put into SSA form and optimised as the translation driver does, then dumped as text.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/FakeGpuAccessor.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IrDump.h"
#include "Kovrin.Graphics.Shader/IrTestSupport.h"
#include "Kovrin.Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Kovrin.Graphics.Shader/Translation/Dominance.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/Optimizer.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Kovrin.Graphics.Shader/Translation/Ssa.h"

namespace Kovrin::Graphics::Shader::Testing {

using IR::StorageKind;
using Translation::Optimizations::Optimizer;

class OptimizerFixture : public ::testing::Test {
protected:
    // The function's blocks after the graph, dominance and SSA steps of the front end.
    std::vector<IR::BasicBlock*>& Build() {
        Translation::ControlFlowGraph cfg = Translation::ControlFlowGraph::Create(b.Ops());
        Translation::Dominance::FindDominators(cfg);
        Translation::Ssa::Rename(cfg.Blocks);
        blocks = std::move(cfg.Blocks);
        return blocks;
    }

    std::string Dump() const { return IR::IrDump::Blocks(blocks); }

    void Optimize(ShaderStage stage = ShaderStage::Compute) {
        Translation::ShaderDefinitions definitions(stage, 1, 1, 1);
        Translation::FeatureFlags features = Translation::FeatureFlags::None;
        Optimizer::RunPass(Translation::TransformContext{nullptr, blocks, definitions, resources, accessor, features,
                                                         Translation::HostApi::Vulkan,
                                                         Translation::TargetLanguage::Spirv, stage});
    }

    // Builds, optimises and dumps.
    std::string Optimized(ShaderStage stage = ShaderStage::Compute) {
        Build();
        Optimize(stage);
        return Dump();
    }

    // A value the optimiser cannot see through: word `offset` of storage buffer 1.
    Operand* Opaque(Operand* dest, int offset) {
        b.Op(Instruction::Load, dest, {b.Const(1), b.Const(offset)})->StorageKind = StorageKind::StorageBuffer;
        return dest;
    }
    // Keeps `value` observable: a store to word `offset` of storage buffer 2.
    void Keep(Operand* value, int offset = 0) {
        b.Op(Instruction::Store, nullptr, {b.Const(2), b.Const(offset), value})->StorageKind = StorageKind::StorageBuffer;
    }

    // A fresh builder (and arena) for the next case of a table.
    void Reset() {
        blocks.clear();
        builder_.reset();
        builder_.emplace();
    }

    std::optional<IrTestBuilder> builder_{std::in_place};
    IrTestBuilder& b = *builder_;
    FakeGpuAccessor accessor;
    Translation::ResourceManager resources{ShaderStage::Compute, accessor, Translation::ResourceReservations(false, true)};
    std::vector<IR::BasicBlock*> blocks;
};

}  // namespace Kovrin::Graphics::Shader::Testing
