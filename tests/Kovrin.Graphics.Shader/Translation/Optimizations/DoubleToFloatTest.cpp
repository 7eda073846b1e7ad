// Lowering doubles to floats: 64-bit float operations take their 32-bit form, and packing and
// unpacking the guest's word pairs become calls of the generated conversions.

#include <gtest/gtest.h>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IrDump.h"
#include "Kovrin.Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/DoubleToFloat.h"
#include "tests/Kovrin.Graphics.Shader/IrTestSupport.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using Translation::HelperFunctionManager;
using Translation::Optimizations::DoubleToFloat;

Instruction Fp64(Instruction inst) {
    return static_cast<Instruction>(static_cast<int32_t>(inst) | static_cast<int32_t>(Instruction::FP64));
}

// Runs the pass over every block of the builder's operations (two guest functions come first).
struct Lowering {
    IrTestBuilder B;
    std::vector<IR::Function*> Functions = std::vector<IR::Function*>(2, nullptr);
    HelperFunctionManager Manager{Functions, ShaderStage::Compute};

    std::string Run() {
        Translation::ControlFlowGraph graph = Translation::ControlFlowGraph::Create(B.Ops());
        for (IR::BasicBlock* block : graph.Blocks) DoubleToFloat::RunPass(Manager, block);
        return IR::IrDump::Blocks(graph.Blocks);
    }
};

TEST(DoubleToFloat, ArithmeticAndConversionsTakeTheirFloatForms) {
    Lowering l;
    Operand* a = l.B.Local();
    Operand* b = l.B.Local();
    Operand* sum = l.B.Local();
    Operand* widened = l.B.Local();
    Operand* integer = l.B.Local();
    Operand* isum = l.B.Local();
    l.B.Op(Instruction::Copy, a, {l.B.Const(1)});
    l.B.Op(Instruction::Copy, b, {l.B.Const(2)});
    l.B.Op(Fp64(Instruction::Add), sum, {a, b});
    l.B.Op(Instruction::ConvertFP32ToFP64, widened, {sum});
    l.B.Op(Instruction::ConvertFP64ToS32, integer, {widened});
    l.B.Op(Instruction::Add, isum, {integer, a});
    l.B.Return();
    EXPECT_EQ(l.Run(),
              "B0 preds()\n"
              "  %0 = Copy 1\n"
              "  %1 = Copy 2\n"
              "  %2 = Add.FP32 %0, %1\n"
              "  %3 = Copy %2\n"
              "  %4 = ConvertFP32ToS32 %3\n"
              "  %5 = Add %4, %0\n"
              "  Return\n");
    EXPECT_EQ(l.Functions.size(), 2u);  // no helper was needed
}

TEST(DoubleToFloat, PackingAndUnpackingCallTheConversionHelpers) {
    Lowering l;
    Operand* low = l.B.Local();
    Operand* high = l.B.Local();
    Operand* packed = l.B.Local();
    Operand* packedAgain = l.B.Local();
    Operand* unpackedHigh = l.B.Local();
    Operand* unpackedLow = l.B.Local();
    Operand* skip = l.B.Label();
    l.B.Op(Instruction::Copy, low, {l.B.Const(0)});
    l.B.Op(Instruction::Copy, high, {l.B.Const(0x3FF80000)});
    l.B.Op(Instruction::PackDouble2x32, packed, {low, high});
    l.B.BranchIfTrue(skip, packed);
    l.B.Op(Instruction::PackDouble2x32, packedAgain, {high, low});
    l.B.Mark(skip);
    l.B.Op(Instruction::UnpackDouble2x32, unpackedLow, {packed});  // index 0
    l.B.Return();
    // The builder keeps only the operations it appended; add the index-1 unpack by hand.
    std::vector<Operation*> ops = l.B.Ops();
    ops.insert(ops.end() - 2, Operation::New(Instruction::UnpackDouble2x32, 1, {unpackedHigh}, {packed}));
    Translation::ControlFlowGraph graph = Translation::ControlFlowGraph::Create(ops);
    for (IR::BasicBlock* block : graph.Blocks) DoubleToFloat::RunPass(l.Manager, block);
    EXPECT_EQ(IR::IrDump::Blocks(graph.Blocks),
              "B0 preds() next(B1) branch(B2)\n"
              "  %0 = Copy 0\n"
              "  %1 = Copy 1073217536\n"
              "  %2 = Call 2, %0, %1\n"
              "  BranchIfTrue L0, %2\n"
              "B1 preds(B0) next(B2)\n"
              "  %3 = Call 2, %1, %0\n"
              "B2 preds(B0 B1)\n"
              "  Call 3, %2, %4, %5\n"
              "  Call 3, %2, %6, %7\n"
              "  Return\n");
    // One function per conversion, behind the guest functions, whichever block asked.
    ASSERT_EQ(l.Functions.size(), 4u);
    EXPECT_EQ(l.Functions[2]->Name, "ConvertDoubleToFloat");
    EXPECT_EQ(l.Functions[3]->Name, "ConvertFloatToDouble");
    // The unpacks write their old destinations through the out-arguments: high word of the first,
    // low word of the second.
    int calls = 0;
    for (IR::INode* node : graph.Blocks[2]->Nodes) {
        auto* op = static_cast<Operation*>(node);
        if (op->Inst != Instruction::Call) continue;
        EXPECT_EQ(op->DestsCount(), 0);
        if (calls++ == 0) {
            EXPECT_EQ(op->GetSource(3), unpackedHigh);
            EXPECT_NE(op->GetSource(2), unpackedLow);
        } else {
            EXPECT_EQ(op->GetSource(2), unpackedLow);
            EXPECT_NE(op->GetSource(3), unpackedHigh);
        }
    }
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
