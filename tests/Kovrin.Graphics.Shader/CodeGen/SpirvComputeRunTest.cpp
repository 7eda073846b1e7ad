// Generated compute modules run on Mesa's CPU Vulkan driver, and their storage buffers hold what
// the guest program means: valid is not enough.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/StructuredIr/AstDump.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/SpirvTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::IoVariable;
using IR::StorageKind;
using StructuredIr::AstDump;

constexpr int kThreads = 64;

// For each invocation x of one 64-wide workgroup: n = max(x, 1); a loop adds 0 .. n-1; an odd x
// doubles the sum; x of 60 or more writes 12345 and returns early (before the loop); shared memory
// passes the value through word x. Word x of the storage buffer gets the result.
uint32_t Expected(uint32_t x) {
    if (x >= 60) {
        return 12345;
    }
    const uint32_t n = x > 1 ? x : 1;
    uint32_t sum = n * (n - 1) / 2;
    return (x & 1) != 0 ? sum * 2 : sum;
}

// One 64-wide workgroup with one storage buffer; skipped where the CPU driver is missing.
class SpirvComputeRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        FW_REQUIRE_VULKAN();
        ASSERT_TRUE(h.Structuring.Resources.TryGetStorageBufferBinding(0, 0, true, binding));
    }

    // Generates `functions`, runs the module and gives the buffer's words.
    std::vector<uint32_t> Run(const std::vector<IR::Function*>& functions) {
        const auto module = h.Generate(functions);
        EXPECT_TRUE(IsValidModule(module)) << AstDump::Program(h.Info);
        std::map<int, std::vector<uint32_t>> buffers{{binding, std::vector<uint32_t>(kThreads, 0xDEADBEEF)}};
        std::string error;
        EXPECT_TRUE(VulkanCompute::Shared().RunBindings(module, 1, buffers, error)) << error;
        return buffers[binding];
    }

    SpirvHarness h{Translation::ShaderDefinitions(ShaderStage::Compute, kThreads, 1, 1)};
    int binding = 0;
};

TEST_F(SpirvComputeRunTest, LoopsBranchesAndEarlyReturnComputeWhatTheGuestMeans) {
    IrTestBuilder& b = h.B;
    auto& resources = h.Structuring.Resources;
    resources.SetCurrentSharedMemory(kThreads * 4, true);
    const int shared = resources.SharedMemoryKey;
    auto store = [&](Operand* index, Operand* value) {
        b.Op(Instruction::Store, nullptr, {b.Const(binding), b.Const(0), index, value})->StorageKind =
            StorageKind::StorageBuffer;
    };

    Operand* early = b.Label();
    Operand* header = b.Label();
    Operand* even = b.Label();
    b.Op(Instruction::Load, b.R(0), {b.Const(static_cast<int>(IoVariable::ThreadId)), b.Const(0)})->StorageKind =
        StorageKind::Input;
    b.Op(Instruction::CompareGreaterOrEqualU32, b.P(0), {b.R(0), b.Const(60)});
    b.BranchIfTrue(early, b.P(0));
    b.Op(Instruction::Copy, b.R(1), {b.Const(0)});  // sum
    b.Op(Instruction::Copy, b.R(2), {b.Const(0)});  // i
    b.Mark(header);
    b.Op(Instruction::Add, b.R(1), {b.R(1), b.R(2)});
    b.Op(Instruction::Add, b.R(2), {b.R(2), b.Const(1)});
    b.Op(Instruction::CompareLessU32, b.P(1), {b.R(2), b.R(0)});
    b.BranchIfTrue(header, b.P(1));
    b.Op(Instruction::BitwiseAnd, b.R(3), {b.R(0), b.Const(1)});
    b.Op(Instruction::CompareEqual, b.P(2), {b.R(3), b.Const(0)});
    b.BranchIfTrue(even, b.P(2));
    b.Op(Instruction::Multiply, b.R(1), {b.R(1), b.Const(2)});
    b.Mark(even);
    b.Op(Instruction::Store, nullptr, {b.Const(shared), b.R(0), b.R(1)})->StorageKind = StorageKind::SharedMemory;
    b.Op(Instruction::Load, b.R(4), {b.Const(shared), b.R(0)})->StorageKind = StorageKind::SharedMemory;
    store(b.R(0), b.R(4));
    b.Return();
    b.Mark(early);
    store(b.R(0), b.Const(12345));
    b.Return();

    const auto words = Run({StructuringHarness::MakeFunction(b.Ops(), "fun0", false, 0, 0, true)});
    for (uint32_t x = 0; x < kThreads; ++x) {
        EXPECT_EQ(words[x], Expected(x)) << "invocation " << x << "\n" << AstDump::Program(h.Info);
    }
}

// A call with an in-argument and an out-argument, then an endless loop left by a break:
// m = 3x + 1 from the callee; i counts from 1 and the loop adds i while i < m.
TEST_F(SpirvComputeRunTest, CallAndLoopBreakComputeWhatTheGuestMeans) {
    IrTestBuilder& b = h.B;

    Operand* header = b.Label();
    Operand* exit = b.Label();
    Operand* m = b.Local();
    b.Op(Instruction::Load, b.R(0), {b.Const(static_cast<int>(IoVariable::ThreadId)), b.Const(0)})->StorageKind =
        StorageKind::Input;
    b.Op(Instruction::Call, nullptr, {b.Const(1), b.R(0), m});
    b.Op(Instruction::Copy, b.R(1), {b.Const(0)});  // i
    b.Op(Instruction::Copy, b.R(2), {b.Const(0)});  // sum
    b.Mark(header);
    b.Op(Instruction::Add, b.R(1), {b.R(1), b.Const(1)});
    b.Op(Instruction::CompareGreaterOrEqual, b.P(0), {b.R(1), m});
    b.BranchIfTrue(exit, b.P(0));
    b.Op(Instruction::Add, b.R(2), {b.R(2), b.R(1)});
    b.Branch(header);
    b.Mark(exit);
    b.Op(Instruction::Store, nullptr, {b.Const(binding), b.Const(0), b.R(0), b.R(2)})->StorageKind =
        StorageKind::StorageBuffer;
    b.Return();
    IR::Function* main = StructuringHarness::MakeFunction(b.Ops(), "fun0", false, 0, 0, true);

    IrTestBuilder callee;
    Operand* tripled = callee.Local();
    callee.Op(Instruction::Multiply, tripled, {OperandHelper::MakeArgument(0), callee.Const(3)});
    callee.Op(Instruction::Add, OperandHelper::MakeArgument(1), {tripled, callee.Const(1)});
    callee.Return();
    IR::Function* function = StructuringHarness::MakeFunction(callee.Ops(), "fun1", false, 1, 1);

    const auto words = Run({main, function});
    ASSERT_NE(AstDump::Program(h.Info).find("LoopBreak"), std::string::npos) << AstDump::Program(h.Info);
    for (uint32_t x = 0; x < kThreads; ++x) {
        const uint32_t limit = 3 * x + 1;
        EXPECT_EQ(words[x], (limit - 1) * limit / 2) << "invocation " << x << "\n" << AstDump::Program(h.Info);
    }
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
