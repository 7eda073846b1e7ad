// Optimised functions go on through the structured program and the SPIR-V back end: random
// programs, put into SSA form and optimised as the translation does, give modules that
// spirv-val accepts.

#include <gtest/gtest.h>

#include "Kovrin.Graphics.Shader/Translation/Optimizations/Optimizer.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/SpirvTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/Translation/Optimizations/RandomOptimizerPrograms.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

TEST(OptimizedModulesTest, RandomProgramsGiveValidModules) {
    for (uint32_t seed = 1; seed <= 16; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SpirvHarness h;
        Translation::ResourceManager& resources = h.Structuring.Resources;
        RandomOptimizerProgram::Bindings bindings{};
        ASSERT_TRUE(resources.TryGetStorageBufferBinding(0, 0, false, bindings.Input));
        ASSERT_TRUE(resources.TryGetStorageBufferBinding(0, 4, true, bindings.Output));
        ASSERT_TRUE(resources.TryGetStorageBufferBinding(0, 8, true, bindings.Atomic));
        bindings.ConstantBuffer = resources.GetConstantBufferBinding(3);
        RandomOptimizerProgram program(h.B, seed, bindings);
        program.LeftOut = {Instruction::UnpackHalf2x16, Instruction::ConditionalSelect};  // no SPIR-V rows yet
        program.Generate(25 + static_cast<int>(seed));
        IR::Function* function = StructuringHarness::MakeFunction(h.B.Ops(), "fun0", false, 0, 0, true);

        Translation::FeatureFlags features = Translation::FeatureFlags::None;
        Translation::Optimizations::Optimizer::RunPass(Translation::TransformContext{
            nullptr, function->Blocks, h.Structuring.Definitions, resources, h.Structuring.Accessor, features,
            Translation::HostApi::Vulkan, Translation::TargetLanguage::Spirv, ShaderStage::Compute});

        EXPECT_TRUE(IsValidModule(h.Generate({function})));
    }
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
