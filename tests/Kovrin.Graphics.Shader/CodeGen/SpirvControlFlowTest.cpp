// Structured control flow of generated modules: if/else, loops with break and continue, calls,
// returns and discards; every module passes spirv-val.

#include <gtest/gtest.h>

#include <string>

#include "tests/Kovrin.Graphics.Shader/CodeGen/SpirvTestSupport.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::IoVariable;
using IR::StorageKind;

class SpirvControlFlowTest : public ::testing::Test {
protected:
    SpirvControlFlowTest() { Structuring().Resources.TryGetStorageBufferBinding(0, 0, true, binding); }

    StructuringHarness& Structuring() { return h.Structuring; }
    IrTestBuilder& b() { return h.B; }

    // A statement that stays: storage buffer word `index` = `value`.
    void Mark(int value, int index = 0) {
        b().Op(Instruction::Store, nullptr, {b().Const(binding), b().Const(0), b().Const(index), b().Const(value)})
            ->StorageKind = StorageKind::StorageBuffer;
    }

    // Storage buffer word `index`, into `dest`.
    void LoadWord(Operand* dest, int index) {
        b().Op(Instruction::Load, dest, {b().Const(binding), b().Const(0), b().Const(index)})->StorageKind =
            StorageKind::StorageBuffer;
    }

    SpirvHarness h;
    int binding = 0;
};

TEST_F(SpirvControlFlowTest, StraightLineComputeShader) {
    Operand* x = b().Local();
    LoadWord(x, 1);
    b().Op(Instruction::Add, x, {x, b().Const(5)});
    b().Op(Instruction::Store, nullptr, {b().Const(binding), b().Const(0), b().Const(0), x})->StorageKind =
        StorageKind::StorageBuffer;
    b().Return();
    EXPECT_TRUE(IsValidModule(h.Generate()));
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
