// Register arguments of guest subroutines and the calls that pass them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IrDump.h"
#include "Kovrin.Graphics.Shader/IrTestSupport.h"
#include "Kovrin.Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Kovrin.Graphics.Shader/Translation/RegisterUsage.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using Translation::ControlFlowGraph;
using Translation::RegisterUsage;
using Usage = RegisterUsage::FunctionRegisterUsage;
using Mask = RegisterUsage::RegisterMask;

Register Gpr(int i) { return Register(i, RegisterType::Gpr); }

class RegisterUsageTest : public ::testing::Test {
protected:
    // Runs the pass over the builder's list; the function's dump goes to `dump`.
    Usage Run() {
        cfg = ControlFlowGraph::Create(b.Ops());
        Usage usage = RegisterUsage::RunPass(cfg);
        dump = IR::IrDump::Blocks(cfg.Blocks);
        return usage;
    }

    // A guest call of function `id` in a one-block caller; gives the caller's dump after fix-up.
    std::string CallWith(int id, const std::vector<Usage>& usages) {
        IrTestBuilder caller;
        Operation* call = Operation::New({caller.Const(id)});
        call->Inst = Instruction::Call;
        caller.Op(Instruction::Copy, caller.R(9), {caller.Const(0)});
        ControlFlowGraph graph = ControlFlowGraph::Create(caller.Ops());
        graph.Blocks[0]->Nodes.AddLast(call);
        RegisterUsage::FixupCalls(graph.Blocks, usages);
        return IR::IrDump::Blocks(graph.Blocks);
    }

    IrTestBuilder b;
    ControlFlowGraph cfg{{}};
    std::string dump;
};

TEST_F(RegisterUsageTest, ReadsBecomeInputsAndWritesOutputs) {
    b.Op(Instruction::Add, b.R(4), {b.R(2), b.R(3)});
    b.Return();
    Usage usage = Run();
    EXPECT_EQ(usage.InRegisters, (std::vector<Register>{Gpr(2), Gpr(3)}));
    EXPECT_EQ(usage.OutRegisters, (std::vector<Register>{Gpr(4)}));
    EXPECT_EQ(dump,
              "B0 preds()\n"
              "  R2 = Copy arg0\n"
              "  R3 = Copy arg1\n"
              "  R4 = Add R2, R3\n"
              "  arg2 = Copy R4\n"
              "  Return\n");
    // The copies define their destinations.
    Operation* first = As<Operation>(cfg.Blocks[0]->Nodes.First());
    EXPECT_EQ(first->Dest()->DefiningNode, first);

    EXPECT_EQ(CallWith(1, {Usage{}, usage}),
              "B0 preds()\n"
              "  R9 = Copy 0\n"
              "  _, R4 = Call 1, R2, R3\n");
}

TEST_F(RegisterUsageTest, RegisterWrittenOnOnePathOnlyAlsoComesIn) {
    Operand* end = b.Label();
    b.BranchIfTrue(end, b.P(0));
    b.Op(Instruction::Copy, b.R(5), {b.Const(1)});
    b.Mark(end);
    b.Return();
    Usage usage = Run();
    EXPECT_EQ(usage.InRegisters,
              (std::vector<Register>{Gpr(5), Register(0, RegisterType::Predicate)}));
    EXPECT_EQ(usage.OutRegisters, (std::vector<Register>{Gpr(5)}));
    EXPECT_EQ(dump,
              "B0 preds() next(B1) branch(B2)\n"
              "  R5 = Copy arg0\n"
              "  P0 = Copy arg1\n"
              "  BranchIfTrue L0, P0\n"
              "B1 preds(B0) next(B2)\n"
              "  R5 = Copy 1\n"
              "B2 preds(B0 B1)\n"
              "  arg2 = Copy R5\n"
              "  Return\n");
}

TEST_F(RegisterUsageTest, OutputsListGeneralRegistersThenPredicatesThenFlags) {
    b.Op(Instruction::Copy, b.Flag(2), {b.Const(1)});
    b.Op(Instruction::Copy, b.P(0), {b.Const(-1)});
    b.Op(Instruction::Copy, b.R(130), {b.Const(3)});
    b.Op(Instruction::Copy, b.R(7), {b.Const(3)});
    b.Return();
    Usage usage = Run();
    EXPECT_TRUE(usage.InRegisters.empty());
    EXPECT_EQ(usage.OutRegisters,
              (std::vector<Register>{Gpr(7), Gpr(130), Register(0, RegisterType::Predicate),
                                     Register(2, RegisterType::Flag)}));
    EXPECT_EQ(CallWith(0, {usage}),
              "B0 preds()\n"
              "  R9 = Copy 0\n"
              "  _, R7, R130, P0, C = Call 0\n");
}

TEST_F(RegisterUsageTest, ReadAfterWriteInTheSameBlockIsNoInput) {
    b.Op(Instruction::Copy, b.R(1), {b.Const(1)});
    b.Op(Instruction::Copy, b.R(2), {b.R(1)});
    b.Return();
    Usage usage = Run();
    EXPECT_TRUE(usage.InRegisters.empty());
    EXPECT_EQ(usage.OutRegisters, (std::vector<Register>{Gpr(1), Gpr(2)}));
}

TEST_F(RegisterUsageTest, EveryReturnGetsTheSameOutputCopies) {
    Operand* second = b.Label();
    b.Op(Instruction::Copy, b.R(3), {b.R(0)});
    b.BranchIfTrue(second, b.P(0));
    b.Return();
    b.Mark(second);
    b.Return();
    Usage usage = Run();
    EXPECT_EQ(usage.OutRegisters, (std::vector<Register>{Gpr(3)}));
    EXPECT_EQ(dump,
              "B0 preds() next(B1) branch(B2)\n"
              "  R0 = Copy arg0\n"
              "  P0 = Copy arg1\n"
              "  R3 = Copy R0\n"
              "  BranchIfTrue L0, P0\n"
              "B1 preds(B0)\n"
              "  arg2 = Copy R3\n"
              "  Return\n"
              "B2 preds(B0)\n"
              "  arg2 = Copy R3\n"
              "  Return\n");
}

TEST_F(RegisterUsageTest, FunctionWithoutRegistersGetsNoArguments) {
    b.Op(Instruction::Copy, b.Local(), {b.Const(1)});
    b.Return();
    Usage usage = Run();
    EXPECT_TRUE(usage.InRegisters.empty());
    EXPECT_TRUE(usage.OutRegisters.empty());
    EXPECT_EQ(CallWith(0, {usage}),
              "B0 preds()\n"
              "  R9 = Copy 0\n"
              "  _ = Call 0\n");
}

TEST_F(RegisterUsageTest, SingleReturnBlockWritingOneRegister) {
    b.Op(Instruction::Copy, b.R(1), {b.Const(1)});
    b.Return();
    Usage usage = Run();
    EXPECT_TRUE(usage.InRegisters.empty());
    EXPECT_EQ(usage.OutRegisters, (std::vector<Register>{Gpr(1)}));
}

// A cycle of blocks the entry never reaches takes no part in the flow but keeps its copies.
TEST_F(RegisterUsageTest, UnreachableCycleIsHarmless) {
    Operand* loop = b.Label();
    b.Op(Instruction::Copy, b.R(1), {b.Const(1)});
    b.Return();
    b.Mark(loop);
    b.Op(Instruction::Copy, b.R(2), {b.R(3)});
    b.BranchIfTrue(loop, b.P(0));
    b.Return();
    Usage usage = Run();
    EXPECT_TRUE(usage.InRegisters.empty());
    EXPECT_EQ(usage.OutRegisters, (std::vector<Register>{Gpr(1)}));
    EXPECT_EQ(cfg.Blocks.size(), 3u);
}

TEST_F(RegisterUsageTest, CallOfAnUnknownFunctionFails) {
    EXPECT_THROW(CallWith(3, {Usage{}}), std::out_of_range);
}

TEST_F(RegisterUsageTest, Masks) {
    Mask r200 = RegisterUsage::GetMask(Gpr(200));
    EXPECT_EQ(r200.GprMask3, 1ull << 8);
    EXPECT_EQ(r200.GetMask(3), 1ull << 8);
    EXPECT_EQ(RegisterUsage::GetMask(Register(6, RegisterType::Predicate)).PredMask, 1ull << 6);
    EXPECT_EQ(RegisterUsage::GetMask(Register(3, RegisterType::Flag)).FlagMask, 1ull << 3);
    EXPECT_EQ(RegisterUsage::GetMask(Register(1, static_cast<RegisterType>(9))), Mask{});
    EXPECT_THROW(RegisterUsage::GetMask(Gpr(256)), std::out_of_range);
    EXPECT_THROW(r200.GetMask(6), ArgumentOutOfRangeException);

    Mask all = ~Mask{};
    EXPECT_EQ(all.FlagMask, ~0ull);  // complement covers bits that name no register
    EXPECT_EQ((all & r200), r200);
    EXPECT_EQ((r200 | RegisterUsage::GetMask(Gpr(0))).GprMask0, 1ull);
    EXPECT_EQ(r200.GetHashCode(), RegisterUsage::GetMask(Gpr(200)).GetHashCode());
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
