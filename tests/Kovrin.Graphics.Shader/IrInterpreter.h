/*
 * Executes one function graph at a time by walking its blocks in a loop. Run starts Call, which
 * for each block lets EnterBlock settle the phis, then reads each operation's sources and either
 * picks the next block or hands the operation to Execute. Execute passes memory, atomics and
 * arithmetic to the machine and re-enters Call for nested functions. Locals live in one frame per
 * call, while memory, the error state and the step budget are shared by the whole run.
 */
#pragma once

// Runs IR functions (blocks with their successors, in or out of SSA form) against a
// ShaderMachine: the oracle for passes over the control-flow graph. Phis take, all at once on
// entering a block, the source whose block is nearest up the dominator chain of the block the
// run came from (dominators must be computed when phis are present). Locals and arguments never
// written read 0, as do Undefined operands. Function 0 is the entry; Call's first source is the
// callee's index, then its in-arguments and out-argument slots; its destinations are the return
// value and then the out-arguments. Nothing recurses per block; calls nest one level per call.

#include <span>
#include <unordered_map>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "tests/Kovrin.Graphics.Shader/ShaderMachine.h"

namespace Kovrin::Graphics::Shader::Testing {

// One object serves one run: the step budget is not refilled and the machine keeps its memory and
// error, so a second Run would carry on from both.
class IrInterpreter {
public:
    using Function = IntermediateRepresentation::Function;
    using BasicBlock = IntermediateRepresentation::BasicBlock;
    using INode = IntermediateRepresentation::INode;
    using Operand = IntermediateRepresentation::Operand;
    using OperandType = IntermediateRepresentation::OperandType;
    using Operation = IntermediateRepresentation::Operation;
    using PhiNode = IntermediateRepresentation::PhiNode;
    using Instruction = IntermediateRepresentation::Instruction;

    IrInterpreter(std::span<Function* const> functions, ShaderMachine& machine, int64_t stepLimit)
        : functions_(functions), machine_(machine), stepsLeft_(stepLimit) {}

    // The source of `phi` for the edge from `from`: the one whose block is nearest up from's
    // dominator chain (null when none is, or `from` is null).
    static const PhiNode::PhiSource* PhiSourceFor(const PhiNode* phi, BasicBlock* from) {
        // The walk ends at a root whose immediate dominator is null or the block itself; without
        // the second test a self-dominating root would loop forever.
        for (BasicBlock* d = from; d != nullptr; d = d->ImmediateDominator == d ? nullptr : d->ImmediateDominator) {
            for (const PhiNode::PhiSource& source : phi->Sources) {
                if (source.Block == d) {
                    return &source;
                }
            }
        }
        return nullptr;
    }

    // Runs function 0; Failed carries the machine's error.
    RunStatus Run() {
        std::vector<int32_t> arguments;
        Call(0, arguments);
        return machine_.Status(outOfSteps_);
    }

private:
    using Invocation = Testing::Invocation<Operand>;

    int32_t Read(Invocation& frame, const Operand* operand) {
        switch (operand->Type) {
            case OperandType::Constant: return operand->Value;
            case OperandType::Undefined: return 0;
            case OperandType::Argument: return frame.ReadArgument(operand->Value);
            case OperandType::ConstantBuffer: {
                // The slot is the top 5 bits and the word offset the low 27: 0x10000005 gives slot
                // 2, word 5. The unsigned cast keeps slots of 16 and up from shifting in sign
                // bits.
                uint32_t value = static_cast<uint32_t>(operand->Value);
                return machine_.ConstantBufferWord(static_cast<int>(value >> 27), static_cast<int32_t>(value & 0x7FFFFFF));
            }
            case OperandType::LocalVariable: return frame.ReadLocal(operand);
            default: machine_.Fail("the interpreter reads no " + IntermediateRepresentation::GetName(operand->Type)); return 0;
        }
    }

    void Write(Invocation& frame, const Operand* operand, int32_t value) {
        if (operand == nullptr) {
            return;
        }
        if (operand->Type == OperandType::LocalVariable) {
            // Locals are keyed by the operand's address, so two operand objects are two variables
            // even if they look alike.
            frame.Locals[operand] = value;
        } else if (operand->Type == OperandType::Argument) {
            frame.WriteArgument(operand->Value, value);
        } else {
            machine_.Fail("the interpreter writes no " + IntermediateRepresentation::GetName(operand->Type));
        }
    }

    void EnterBlock(Invocation& frame, BasicBlock* block, BasicBlock* from) {
        // Values are gathered first and written afterwards, because phis may read each other. With
        // a = 1 and b = 2, a = phi(b) and b = phi(a) must give 2 and 1; writing at once would give
        // 2 and 2.
        std::vector<std::pair<const Operand*, int32_t>> assigned;
        for (INode* node : block->Nodes) {
            PhiNode* phi = IntermediateRepresentation::As<PhiNode>(node);
            if (phi == nullptr) {
                // Phis stand at the head of a block, so the first other node ends the search.
                break;
            }
            const PhiNode::PhiSource* chosen = PhiSourceFor(phi, from);
            // At function entry there is no edge and a phi without a source gets 0; on a real edge
            // a missing source is an error, and no phi of the block is written.
            if (from != nullptr && chosen == nullptr) {
                machine_.Fail("no phi source for the edge from block " + std::to_string(from->Index));
                return;
            }
            assigned.emplace_back(phi->Dest, chosen != nullptr ? Read(frame, chosen->Operand) : 0);
        }
        for (auto& [dest, value] : assigned) {
            Write(frame, dest, value);
        }
    }

    // Gives the function's return value (0 without one).
    int32_t Call(int index, std::vector<int32_t>& arguments) {
        if (index < 0 || static_cast<size_t>(index) >= functions_.size()) {
            machine_.Fail("call of a missing function");
            return 0;
        }
        const Function* function = functions_[index];
        Invocation frame{{}, &arguments};
        BasicBlock* block = function->Blocks.empty() ? nullptr : function->Blocks[0];
        BasicBlock* from = nullptr;
        while (block != nullptr && !machine_.Failed()) {
            // The budget counts blocks entered, across nested calls too: a limit of 3 lets three
            // blocks run and stops at the fourth.
            if (stepsLeft_-- <= 0) {
                outOfSteps_ = true;
                return 0;
            }
            EnterBlock(frame, block, from);
            // Falling through is the default; a taken branch below replaces it.
            BasicBlock* next = block->Next();
            for (INode* node : block->Nodes) {
                Operation* op = IntermediateRepresentation::As<Operation>(node);
                // Phis were settled on entry. After a failure or an exhausted budget the remaining
                // nodes are passed over, so a Return there has no effect.
                if (op == nullptr || machine_.Failed() || outOfSteps_) {
                    continue;
                }
                std::vector<int32_t> in;
                for (const Operand* source : op->Sources()) {
                    // All sources are read before anything is written, so an operation may
                    // overwrite one of its own operands.
                    in.push_back(Read(frame, source));
                }
                Instruction inst = op->Inst;
                if (inst == Instruction::Return) {
                    return in.empty() ? 0 : in[0];
                }
                if (inst == Instruction::Branch) {
                    next = block->Branch();
                    break;
                }
                if (inst == Instruction::BranchIfTrue || inst == Instruction::BranchIfFalse) {
                    // Any non-zero condition counts as true. BranchIfFalse on 0 compares false
                    // with false and jumps; on 5 it falls through.
                    if ((in[0] != 0) == (inst == Instruction::BranchIfTrue)) {
                        next = block->Branch();
                    }
                    break;
                }
                Execute(frame, op, in);
            }
            // A callee may have used up the budget; leaving here unwinds every nested call.
            if (outOfSteps_) {
                return 0;
            }
            from = block;
            block = next;
        }
        return 0;
    }

    // Handles whatever does not choose the next block. Barriers and comments do nothing, since the
    // run is a single thread.
    void Execute(Invocation& frame, const Operation* op, std::span<const int32_t> in) {
        using IntermediateRepresentation::InstructionExtensions;
        Instruction inst = op->Inst;
        if (inst == Instruction::Comment || inst == Instruction::Barrier || inst == Instruction::MemoryBarrier ||
            inst == Instruction::GroupMemoryBarrier) {
            return;
        }
        if (inst == Instruction::Load) {
            Write(frame, op->Dest(), machine_.Load(op->StorageKind, in));
            return;
        }
        if (inst == Instruction::Store) {
            if (in.empty()) {
                machine_.Fail("store without a value");
                return;
            }
            // The value is the last source and those before it form the address: {2, 0, v} stores
            // v at {2, 0}.
            machine_.Store(op->StorageKind, in.first(in.size() - 1), in.back());
            return;
        }
        if (InstructionExtensions::IsAtomic(inst)) {
            Write(frame, op->Dest(), machine_.Atomic(inst, op->StorageKind, in));
            return;
        }
        if (inst == Instruction::Call) {
            int callee = in[0];
            size_t inCount = static_cast<size_t>(functions_[callee]->InArgCount);
            std::vector<int32_t> arguments =
                CallArguments(in, inCount, static_cast<size_t>(functions_[callee]->OutArgCount));
            int32_t result = Call(callee, arguments);
            Write(frame, op->Dest(), result);
            // Out-arguments follow the in-arguments in the vector: with one in-argument,
            // destination 1 takes arguments[1]. They are written after the return value, so they
            // win if both name the same operand.
            for (int i = 1; i < op->DestsCount(); i++) {
                Write(frame, op->GetDest(i), arguments[inCount + static_cast<size_t>(i - 1)]);
            }
            return;
        }
        std::optional<int32_t> value = machine_.Evaluate(inst, in);
        // An instruction that yields no value leaves its destination untouched.
        if (value) {
            Write(frame, op->Dest(), *value);
        }
    }

    // Neither the functions nor the machine is owned; both must outlive the interpreter.
    std::span<Function* const> functions_;
    ShaderMachine& machine_;
    int64_t stepsLeft_;
    bool outOfSteps_ = false;
};

}  // namespace Kovrin::Graphics::Shader::Testing
