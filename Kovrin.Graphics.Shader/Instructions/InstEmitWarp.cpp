// Warp-wide operations: votes and ballots (VOTE), shuffles (SHFL) and the quad swizzle-add
// (FSWZADD). Votes and ballots present the guest's 32-lane warp whatever the host's subgroup size.

#include <string>

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitIntegerHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Kovrin.Graphics.Shader/Translation/TranslatorContext.h"

namespace Kovrin::Graphics::Shader::Instructions {

using Decoders::VoteMode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::StorageKind;
using E = Translation::EmitterContextInsts;
using H = InstEmitHelper;
using I = InstEmitIntegerHelper;

namespace {

using Context = InstEmit::Context;

// Above 32 lanes a host subgroup holds several guest warps, so the code below branches on this
// size.
int HostSubgroupSize(Context& context) { return context.TranslatorContext->GpuAccessor.QueryHostSubgroupSize(); }

// The 32-lane ballot of `p` for the guest warp that holds this lane.
Operand* EmitBallot(Context& context, Operand* p) {
    const int subgroupSize = HostSubgroupSize(context);
    // The whole subgroup fits in ballot word 0, so no word has to be chosen.
    if (subgroupSize <= 32) return E::Ballot(context, p, 0);
    Operand* lane = E::Load(context, StorageKind::Input, IoVariable::SubgroupLaneId);
    if (subgroupSize == 64) {
        // Bit 5 of the lane number tells the two guest warps apart: lane 40 gives 32 and takes
        // word 1, lane 8 gives 0 and takes word 0.
        Operand* upper = E::BitwiseAnd(context, lane, I::Const(32));
        // Both words are emitted unconditionally and then selected, so the lanes of both guest
        // warps take part in each ballot.
        Operand* high = E::Ballot(context, p, 1);
        Operand* low = E::Ballot(context, p, 0);
        return E::ConditionalSelect(context, upper, high, low);
    }
    // Dividing the lane by 32 gives its ballot word: lane 70 is in word 2. The loop starts from
    // word 0 and replaces it on a match with 1, 2 or 3, which covers up to 128 lanes.
    Operand* group = E::ShiftRightU32(context, lane, I::Const(5));
    Operand* result = E::Ballot(context, p, 0);
    for (int k = 1; k < 4; k++) {
        Operand* matches = E::ICompareEqual(context, group, I::Const(k));
        result = E::ConditionalSelect(context, matches, E::Ballot(context, p, k), result);
    }
    return result;
}

// The vote of `p` by `mode`, or nullptr for a mode outside the table.
Operand* EmitVote(Context& context, VoteMode mode, Operand* p) {
    // A host vote covers the entire host subgroup, so it is usable only while that holds no more
    // than one guest warp.
    if (HostSubgroupSize(context) <= 32) {
        switch (mode) {
            case VoteMode::All: return E::VoteAll(context, p);
            case VoteMode::Any: return E::VoteAny(context, p);
            case VoteMode::Eq: return E::VoteAllEqual(context, p);
        }
        return nullptr;
    }
    // Wider hosts: from the guest warp's own ballot, compared with the ballot of the lanes that run.
    auto allTrue = [&](Operand* ballot) {
        // The ballot of constant true has a bit for each running lane. Comparing with 0xFFFFFFFF
        // instead would fail whenever some lanes are inactive. With lanes 0-3 running it is 0xF,
        // and a ballot of 0xB means lane 2 voted false.
        return E::ICompareEqual(context, ballot, EmitBallot(context, I::Const(-1)));
    };
    switch (mode) {
        case VoteMode::All: return allTrue(EmitBallot(context, p));
        case VoteMode::Any: return E::ICompareNotEqual(context, EmitBallot(context, p), I::Const(0));
        case VoteMode::Eq: {
            // The lanes agree when all of them voted true or none did, so the one ballot is tested
            // for both ends.
            Operand* ballot = EmitBallot(context, p);
            Operand* all = allTrue(ballot);
            return E::BitwiseOr(context, all, E::ICompareEqual(context, ballot, I::Const(0)));
        }
    }
    // Null makes the caller log the mode and leave the predicate unwritten.
    return nullptr;
}

}  // namespace

// Emits the vote and the optional ballot from the same source predicate, and writes their
// destinations only after both have been computed.
void InstEmit::Vote(Context& context) {
    const auto op = context.GetOp<Decoders::InstVote>();
    Operand* p = H::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    Operand* result = EmitVote(context, op.VoteMode(), p);
    // The ballot reads the source predicate before the vote writes `DestPred`, which may be it.
    Operand* ballot = op.Dest() != 255 ? EmitBallot(context, p) : nullptr;
    if (result != nullptr) {
        E::Copy(context, I::Predicate(op.DestPred()), result);
    } else {
        context.TranslatorContext->GpuAccessor.Log("Invalid vote operation: " +
                                                    std::to_string(static_cast<int>(op.VoteMode())) + ".");
    }
    // This does not depend on the vote mode: an invalid mode still delivers its ballot.
    if (ballot != nullptr) E::Copy(context, H::GetRegisterSource(op.Dest()), ballot);
}

void InstEmit::Shfl(Context& context) {
    const auto op = context.GetOp<Decoders::InstShfl>();
    Operand* value = H::GetRegisterSource(op.SrcA());
    // Index and mask each come from an immediate or a register, independently of one another.
    Operand* index = op.BImm() ? I::Const(static_cast<int32_t>(op.Imm5())) : H::GetRegisterSource(op.SrcB());
    Operand* mask = op.CImm() ? I::Const(static_cast<int32_t>(op.Imm13())) : H::GetRegisterSource(op.SrcC());
    std::pair<Operand*, Operand*> shuffled;
    // Masking to two bits leaves only 0 to 3, so `default` is exactly mode 3.
    switch (op.ShuffleMode() & 3) {
        case 0: shuffled = E::Shuffle(context, value, index, mask); break;
        case 1: shuffled = E::ShuffleUp(context, value, index, mask); break;
        case 2: shuffled = E::ShuffleDown(context, value, index, mask); break;
        default: shuffled = E::ShuffleXor(context, value, index, mask); break;
    }
    // One shuffle call yields both results: the first goes to the register, the second to the
    // predicate.
    E::Copy(context, H::GetRegisterSource(op.Dest()), shuffled.first);
    E::Copy(context, I::Predicate(op.DestPred()), shuffled.second);
}

void InstEmit::Fswzadd(Context& context) {
    const auto op = context.GetOp<Decoders::InstFswzadd>();
    Operand* dest = H::GetRegisterSource(op.Dest());
    Operand* result = E::FPSwizzleAdd(context, H::GetRegisterSource(op.SrcA()), H::GetRegisterSource(op.SrcB()),
                                      static_cast<int>(op.SwizzleMask()));
    // The copy has to precede the flag code, which compares `dest` and not `result`.
    E::Copy(context, dest, result);
    if (op.WriteCC()) {
        // Flag 0 records a zero result and flag 1 a negative one: -1.5 clears flag 0 and sets flag
        // 1. No other flag is written.
        E::Copy(context, I::Flag(0), E::FPCompareEqual(context, dest, I::Const(0), Instruction::FP32));
        E::Copy(context, I::Flag(1), E::FPCompareLess(context, dest, I::Const(0), Instruction::FP32));
    }
}

}  // namespace Kovrin::Graphics::Shader::Instructions
