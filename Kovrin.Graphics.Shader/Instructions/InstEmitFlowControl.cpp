/*
 * Translates branches, calls, exits, returns, discards and the push/pop pairs into intermediate
 * operations for the block being emitted. A direct branch, and a pop with one possible push, go
 * through EmitBranch, which weighs the guard predicate and the condition code. An indirect branch
 * compares a computed address with the block's known successors. A push stores its id in a local
 * kept for each block that may pop it, and the pop compares that local with the ids to choose
 * where to go. An exit inside a subroutine travels back to the entry function through a flag in
 * local memory, which Cal tests after the call.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitStageRules.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Kovrin::Graphics::Shader::Instructions {

using Decoders::Block;
using Decoders::DecodedFunction;
using Decoders::FunctionKind;
using Decoders::PushOpInfo;
using Decoders::Register;
using Decoders::RegisterType;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;
using E = Translation::EmitterContextInsts;

namespace {

// With this condition code EmitBranch and Exit never call GetCondition, so the condition flags
// play no part.
constexpr uint32_t ConditionAlways = 15;

// The guard predicate and condition-code fields, which sit at the same bits in every branch-like
// record.
struct BranchFields {
    uint32_t Condition;
    uint32_t Pred;
    bool PredInv;
};

// Reads the current instruction through the InstBra layout whatever branch-like instruction it is.
// EmitBranch depends on this, since Brk, Cont and Sync reach it with their own records.
BranchFields ReadBranchFields(const InstEmit::Context& context) {
    const Decoders::InstBra op = context.GetOp<Decoders::InstBra>();
    return {op.Condition(), op.Pred(), op.PredInv()};
}

// True only for a condition already known to be zero while translating; a register that happens to
// hold zero at run time does not count.
bool IsConstantFalse(const Operand* operand) {
    return operand->Type == OperandType::Constant && operand->Value == 0;
}

// Ends the invocation where the current function stands. The entry function runs the stage's
// epilogue and returns. A subroutine sets the exit flag (unless `flagSet`: a callee set it) and
// returns; every call to a function that may exit tests the flag and ends the invocation in turn,
// so the entry's epilogue runs at its call with the registers as the exiting subroutine left them
// (a subroutine gives back every register it writes, on every return).
void EndInvocation(InstEmit::Context& context, bool flagSet) {
    if (!context.IsNonMainFunction) {
        context.EndEntryFunction();
        return;
    }
    if (!flagSet) {
        E::Store(context, IntermediateRepresentation::StorageKind::LocalMemory, context.ExitFlagMemoryKey,
                 OperandHelper::MakeConstant(1));
    }
    context.AppendBare(Instruction::Return);
}

// `EndInvocation` when `condition` holds.
void EndInvocationIf(InstEmit::Context& context, Operand* condition, bool flagSet) {
    // The branch is on the opposite case: a false condition jumps over the ending sequence. The
    // label must be marked after that sequence, so that the code following it stays reachable.
    Operand* skip = OperandHelper::MakeLabel();
    E::BranchIfFalse(context, skip, condition);
    EndInvocation(context, flagSet);
    context.MarkLabel(skip);
}

}  // namespace

void InstEmit::Bra(Context& context) {
    const Block* block = context.CurrentBlock;
    // The last successor is the taken target. When the block can also fall through, that block
    // comes first in the list, which is the order Brx relies on too.
    EmitBranch(context, block->Successors.at(block->Successors.size() - 1)->Address);
}

void InstEmit::Brx(Context& context) {
    const Decoders::InstBrx op = context.GetOp<Decoders::InstBrx>();
    const Block* block = context.CurrentBlock;
    // With a fall-through block, successor 0 is that block and not a target of the indirect jump,
    // so it is left out.
    const size_t skip = block->HasNext() ? 1 : 0;
    std::vector<Block*> targets;
    if (block->Successors.size() > skip) targets.assign(block->Successors.begin() + skip, block->Successors.end());

    if (targets.empty()) {
        char text[32];
        std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(context.CurrentOp.Address));
        context.TranslatorContext->GpuAccessor.Log(std::string("Failed to find targets for BRX instruction at 0x") +
                                                   text + ".");
        return;
    }

    const int32_t base = static_cast<int32_t>(context.CurrentOp.GetAbsoluteAddress());
    // The run-time target is the register plus the instruction's absolute address. With a base of
    // 0x100 and a register of 0x40 it is 0x140, which is then matched against block addresses cut
    // to 32 bits.
    Operand* target = E::IAdd(context, InstEmitHelper::GetRegisterSource(op.SrcA()), OperandHelper::MakeConstant(base));

    std::vector<Block*> descending = targets;
    // The chain below links each target to the next higher address, so it needs ascending order.
    std::stable_sort(targets.begin(), targets.end(), [](const Block* a, const Block* b) { return a->Address < b->Address; });
    bool chain = true;
    for (size_t i = 0; i + 1 < targets.size(); i++) {
        // Each target except the highest will carry its test on its own label. That works only if
        // this branch is the sole way into the block and the block lies further on; otherwise the
        // explicit compares below are used. The highest target gets no test, so it is not checked.
        if (targets[i]->Predecessors.size() > 1 || targets[i]->Address <= block->Address) {
            chain = false;
            break;
        }
    }

    if (chain) {
        for (size_t i = 0; i + 1 < targets.size(); i++) {
            // Duplicates are skipped so that no block names itself as its mismatch target. For
            // 0x140, 0x180, 0x180 the first pass links 0x140 to 0x180, and the second is skipped,
            // leaving 0x180 as the untested end of the chain.
            if (targets[i]->Address == targets[i + 1]->Address) continue;
            Translation::EmitterContext::BlockLabel& label = context.EnsureBlockLabel(targets[i]->Address);
            label.Selector = target;
            label.MismatchTarget = targets[i + 1]->Address;
            label.CaseValue = static_cast<int32_t>(targets[i]->Address);
        }
        // Only the lowest target is entered directly; the higher ones are reached through the
        // mismatch links. A value that matches none of them ends at the highest target.
        context.Branch(context.EnsureBlockLabel(targets[0]->Address).Label);
        return;
    }

    std::stable_sort(descending.begin(), descending.end(),
                     [](const Block* a, const Block* b) { return a->Address > b->Address; });
    targets = std::move(descending);
    // Emits one compare and branch per distinct address, and an unconditional branch for the last
    // entry. Targets 0x180, 0x140 and 0x100 give a test for 0x180, a test for 0x140, then a plain
    // branch to 0x100, so control never runs past the sequence.
    for (size_t j = 0; j < targets.size(); j++) {
        Operand* label = context.EnsureBlockLabel(targets[j]->Address).Label;
        if (j + 1 < targets.size()) {
            if (j > 0 && targets[j]->Address == targets[j - 1]->Address) continue;
            Operand* matches = E::ICompareEqual(context, target,
                                                OperandHelper::MakeConstant(static_cast<int32_t>(targets[j]->Address)));
            E::BranchIfTrue(context, label, matches);
        } else {
            context.Branch(label);
        }
    }
}

void InstEmit::Cal(Context& context) {
    DecodedFunction* function = context.Program->GetFunctionByAddress(context.CurrentOp.GetAbsoluteAddress());
    if (function == nullptr) throw InvalidOperationException("A call leads to no decoded function.");
    // Only an ordinary function becomes a real call. The two FSI kinds are replaced at the call
    // site by a single instruction, and a NotEmitted function leaves nothing behind.
    switch (function->Kind) {
        case FunctionKind::Ordinary:
            context.Append(Operation::New(Instruction::Call, nullptr, {OperandHelper::MakeConstant(function->Id)}));
            if (function->MayExit) {
                Operand* flag = E::Load(context, IntermediateRepresentation::StorageKind::LocalMemory,
                                        context.ExitFlagMemoryKey);
                // Passes true because the callee has already set the flag. If this function is
                // itself a subroutine, the flag stays set for its own caller to test.
                EndInvocationIf(context, E::ICompareNotEqual(context, flag, OperandHelper::MakeConstant(0)), true);
            }
            break;
        case FunctionKind::FSIBegin: context.AppendBare(Instruction::FSIBegin); break;
        case FunctionKind::FSIEnd: context.AppendBare(Instruction::FSIEnd); break;
        case FunctionKind::NotEmitted: break;
    }
}

void InstEmit::Exit(Context& context) {
    const Decoders::InstExit op = context.GetOp<Decoders::InstExit>();
    if (op.Condition() == ConditionAlways) {
        EndInvocation(context, false);
        return;
    }
    Operand* condition = GetCondition(context, op.Condition(), 0);
    // A condition that can never hold emits neither the skip label nor the ending sequence.
    if (IsConstantFalse(condition)) return;
    EndInvocationIf(context, condition, false);
}

void InstEmit::Kil(Context& context) {
    // A discard exists in fragment programs only; a module of another stage that held one would be
    // refused by the host.
    if (context.Definitions().Stage != ShaderStage::Fragment) {
        ThrowOutsideItsStage(context, "KIL", "only a fragment program can discard.");
    }
    context.AppendBare(Instruction::Discard);
}

void InstEmit::Ret(Context& context) {
    // In the entry function this emits nothing; there the epilogue comes from EndInvocation.
    if (context.IsNonMainFunction) context.AppendBare(Instruction::Return);
}

void InstEmit::Pbk(Context& context) { EmitPbkPcntSsy(context); }
void InstEmit::Pcnt(Context& context) { EmitPbkPcntSsy(context); }
void InstEmit::Ssy(Context& context) { EmitPbkPcntSsy(context); }
void InstEmit::Brk(Context& context) { EmitBrkContSync(context); }
void InstEmit::Cont(Context& context) { EmitBrkContSync(context); }
void InstEmit::Sync(Context& context) { EmitBrkContSync(context); }

void InstEmit::EmitBranch(Context& context, uint64_t address) {
    // Instructions are 8 bytes apart here, so a branch at 0x100 to 0x108 goes to the next
    // instruction. Taken or not, it ends in the same place, and even a conditional one needs no
    // code.
    if (address == context.CurrentOp.Address + 8) return;
    const BranchFields fields = ReadBranchFields(context);
    Operand* label = context.EnsureBlockLabel(address).Label;
    Operand* guard = OperandHelper::Register(Register(static_cast<int32_t>(fields.Pred), RegisterType::Predicate));
    // Predicate 7 reads as true, so it stands for having no guard.
    const bool always = fields.Pred == 7;

    if (fields.Condition == ConditionAlways) {
        if (always) {
            context.Branch(label);
        } else if (fields.PredInv) {
            E::BranchIfFalse(context, label, guard);
        } else {
            E::BranchIfTrue(context, label, guard);
        }
        return;
    }

    Operand* condition = GetCondition(context, fields.Condition, -1);
    if (!always) {
        if (fields.PredInv) guard = E::BitwiseNot(context, guard);
        // The branch is taken only when guard and condition both hold. Bitwise operations serve as
        // logic here because a true value has all its bits set.
        condition = E::BitwiseAnd(context, guard, condition);
    }
    E::BranchIfTrue(context, label, condition);
}

void InstEmit::EmitPbkPcntSsy(Context& context) {
    const Block* block = context.CurrentBlock;
    const uint64_t address = context.CurrentOp.Address;
    // The block's pushes are in address order.
    auto found = std::lower_bound(block->PushOps.begin(), block->PushOps.end(), address,
                                  [](const PushOpInfo* info, uint64_t at) { return info->Op.Address < at; });
    // The search gives the first push at or after the address, so an exact match still has to be
    // checked.
    if (found == block->PushOps.end() || (*found)->Op.Address != address) {
        throw InvalidOperationException("Sequence contains no matching element");
    }

    // Each block that may pop this push has its own local. If pushes with ids 0 and 1 both reach
    // one block, running the second stores 1 there, and EmitBrkContSync later branches to the
    // second push's target.
    for (const auto& consumer : (*found)->Consumers) {
        const Decoders::SyncTarget* target = consumer.Key->SyncTargets.Find(address);
        if (target == nullptr) throw InvalidOperationException("The given key was not present in the dictionary.");
        E::Copy(context, consumer.Value, OperandHelper::MakeConstant(target->PushOpId));
    }
}

void InstEmit::EmitBrkContSync(Context& context) {
    Block* block = context.CurrentBlock;
    // With a single possible push the target is known now, so no local is read and the ordinary
    // branch path is used.
    if (block->SyncTargets.Count() == 1) {
        const Decoders::SyncTarget& target = block->SyncTargets.begin()->Value;
        EmitBranch(context, target.PushOpInfo->Op.GetAbsoluteAddress());
        return;
    }
    for (const auto& entry : block->SyncTargets) {
        const Decoders::SyncTarget& target = entry.Value;
        Operand* label = context.EnsureBlockLabel(target.PushOpInfo->Op.GetAbsoluteAddress()).Label;
        // This is the same local that EmitPbkPcntSsy writes, found from the other side: the push's
        // consumers, keyed by this block. Both tables must therefore list the same pairs of push
        // and block.
        Operand* const* local = target.PushOpInfo->Consumers.Find(block);
        if (local == nullptr) throw InvalidOperationException("The given key was not present in the dictionary.");
        Operand* matches = E::ICompareEqual(context, *local, OperandHelper::MakeConstant(target.PushOpId));
        E::BranchIfTrue(context, label, matches);
    }
}

}  // namespace Kovrin::Graphics::Shader::Instructions
