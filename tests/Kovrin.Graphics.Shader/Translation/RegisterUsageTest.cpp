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

// Checks how the pass turns the registers a guest function reads and writes into numbered
// arguments, and how calls are widened to match. Run builds a flow graph from the fixture's
// instruction list, lets the pass insert the argument copies and dumps the result, so a test sees
// both the returned register lists and the rewritten blocks. CallWith feeds such usages to the
// call fix-up in a small caller of its own. RunPasses is tested on a set of functions, where a
// callee's registers also flow into its caller.
Register Gpr(int i) { return Register(i, RegisterType::Gpr); }

class RegisterUsageTest : public ::testing::Test {
protected:
    // Runs the pass over the builder's list; the function's dump goes to `dump`.
    Usage Run() {
        // The graph is kept in the fixture because the pass rewrites its blocks in place and tests
        // look into them afterwards.
        cfg = ControlFlowGraph::Create(b.Ops());
        Usage usage = RegisterUsage::RunPass(cfg);
        dump = IR::IrDump::Blocks(cfg.Blocks);
        return usage;
    }

    // A guest call of function `id` in a one-block caller; gives the caller's dump after fix-up.
    std::string CallWith(int id, const std::vector<Usage>& usages) {
        IrTestBuilder caller;
        Operation* call = Operation::New({caller.Const(id)});
        // `New` with sources alone leaves the opcode to be set here; the call has no destination
        // until the fix-up gives it one.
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
    // Arguments share one numbering: inputs take arg0 and arg1, and outputs carry on at arg2.
    // Input copies open the entry block, and output copies sit right before the Return.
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

    // Usages are indexed by function id, so id 1 picks the second entry. The fixed-up call has a
    // first destination printed as _, then the outputs as further destinations, and the inputs as
    // sources after the id.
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
    // The taken branch skips the write, yet the copy before Return still reads R5. On that path it
    // must hold the caller's value, which makes R5 an input though the code itself does not read
    // it.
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
    // The order follows register type and index, not the order of the writes, which was flag,
    // predicate, R130, R7. Caller and callee must agree on it, since outputs are matched by
    // position.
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
    // Both returns use arg2 for R3, so the caller finds it in the same place whichever path ran.
    // R0 and P0 are copied once, in the entry block.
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
    // B1 reads R3 and P0 and writes R2, but none of them reaches the lists, since no path from the
    // entry leads there.
    EXPECT_TRUE(usage.InRegisters.empty());
    EXPECT_EQ(usage.OutRegisters, (std::vector<Register>{Gpr(1)}));
    EXPECT_EQ(cfg.Blocks.size(), 3u);
}

// main (0) calls A (1), which calls B (2) and reads R5 after it. B reads R0 and R5, writes R5,
// R7 and P5, and writes R8 on one path only. A's arguments are everything B's call reads and
// writes; the calls inside A are fixed up, main's are left as they are; B, which calls nothing,
// gets what RunPass alone gives it.
TEST_F(RegisterUsageTest, CallerTakesOnTheRegistersOfWhatItCalls) {
    auto call = [&](IrTestBuilder& builder, int id) {
        Operation* op = Operation::New({builder.Const(id)});
        op->Inst = Instruction::Call;
        return builder.Append(op);
    };
    IrTestBuilder main;
    call(main, 1);
    main.Return();
    IrTestBuilder outer;
    // This write comes before the call, so the R5 that the callee reads is supplied here and does
    // not become an input of this function.
    outer.Op(Instruction::Copy, outer.R(5), {outer.Const(7)});
    call(outer, 2);
    outer.Op(Instruction::Copy, outer.R(6), {outer.R(5)});
    outer.Return();
    IrTestBuilder inner;
    Operand* skip = inner.Label();
    inner.Op(Instruction::Add, inner.R(5), {inner.R(5), inner.R(0)});
    inner.Op(Instruction::Copy, inner.R(7), {inner.Const(3)});
    inner.Op(Instruction::Copy, inner.P(5), {inner.Const(-1)});
    inner.BranchIfTrue(skip, inner.P(5));
    inner.Op(Instruction::Copy, inner.R(8), {inner.Const(1)});
    inner.Mark(skip);
    inner.Return();

    // The position in this list is the function id that the calls use. The graphs are const, yet
    // the pass edits the blocks they point to, as the dumps below show.
    const std::vector<ControlFlowGraph> graphs{ControlFlowGraph::Create(main.Ops()), ControlFlowGraph::Create(outer.Ops()),
                                               ControlFlowGraph::Create(inner.Ops())};
    const std::vector<Usage> usages = RegisterUsage::RunPasses(graphs);
    const Register p5(5, RegisterType::Predicate);
    // Function 0 gets empty lists although it calls function 1, so the registers of a callee are
    // not carried up into it.
    EXPECT_TRUE(usages[0].InRegisters.empty());
    EXPECT_TRUE(usages[0].OutRegisters.empty());
    // R8 comes in because the skipped path leaves it unwritten; R7 and P5 are written on both
    // paths and so just go out.
    EXPECT_EQ(usages[2].InRegisters, (std::vector<Register>{Gpr(0), Gpr(5), Gpr(8)}));
    EXPECT_EQ(usages[2].OutRegisters, (std::vector<Register>{Gpr(5), Gpr(7), Gpr(8), p5}));
    // R0 and R8 pass through to the callee, whereas R5 was written first. The outputs join the
    // callee's R5, R7, R8 and P5 with this function's own R6.
    EXPECT_EQ(usages[1].InRegisters, (std::vector<Register>{Gpr(0), Gpr(8)}));
    EXPECT_EQ(usages[1].OutRegisters, (std::vector<Register>{Gpr(5), Gpr(6), Gpr(7), Gpr(8), p5}));
    EXPECT_EQ(IR::IrDump::Blocks(graphs[1].Blocks),
              "B0 preds()\n"
              "  R0 = Copy arg0\n"
              "  R8 = Copy arg1\n"
              "  R5 = Copy 7\n"
              "  _, R5, R7, R8, P5 = Call 2, R0, R5, R8\n"
              "  R6 = Copy R5\n"
              "  arg2 = Copy R5\n"
              "  arg3 = Copy R6\n"
              "  arg4 = Copy R7\n"
              "  arg5 = Copy R8\n"
              "  arg6 = Copy P5\n"
              "  Return\n");
    EXPECT_EQ(IR::IrDump::Blocks(graphs[0].Blocks),
              "B0 preds()\n"
              "  Call 1\n"
              "  Return\n");
}

TEST_F(RegisterUsageTest, CallOfAnUnknownFunctionFails) {
    EXPECT_THROW(CallWith(3, {Usage{}}), std::out_of_range);
}

TEST_F(RegisterUsageTest, Masks) {
    Mask r200 = RegisterUsage::GetMask(Gpr(200));
    // A GPR word covers 64 registers: 200 = 3 * 64 + 8, hence bit 8 of word 3. Register 256 would
    // need a fifth word and throws below.
    EXPECT_EQ(r200.GprMask3, 1ull << 8);
    EXPECT_EQ(r200.GetMask(3), 1ull << 8);
    EXPECT_EQ(RegisterUsage::GetMask(Register(6, RegisterType::Predicate)).PredMask, 1ull << 6);
    EXPECT_EQ(RegisterUsage::GetMask(Register(3, RegisterType::Flag)).FlagMask, 1ull << 3);
    // An unknown register type gives an empty mask instead of an exception.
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
