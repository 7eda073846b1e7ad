/*
 * Walks a structured tree and passes its memory accesses and arithmetic to a ShaderMachine, which
 * also keeps the failure state. Run enters function 0 through Call, which keeps a stack of open
 * blocks and hands plain nodes to Statement. Statement gets values from Evaluate, which gathers
 * the inputs of each operation and passes them to Apply, and puts results away through Write.
 * Apply goes back into Call for a function call, so nested calls share one step budget and one
 * out-of-steps flag, and the loops in Call and Evaluate ask Stopped so that they all unwind
 * together.
 */
#pragma once

// Runs a structured program against a ShaderMachine, with the meaning the back ends give it: an
// If runs its body when its condition is non-zero, an Else when the If before it did not, a
// DoWhile runs its body and then again while its condition (tested after the body) holds,
// LoopBreak leaves the innermost DoWhile and LoopContinue goes to its test. An expression node
// shared by several readers is evaluated at each of them. Locals and arguments never written
// read 0. A goto or branch node left in the tree fails the run.
//
// Blocks and expressions of any depth are run with explicit stacks; calls nest one level per
// call. Constant-buffer loads name a binding; `SlotOfBinding` maps it to the machine's slot.

#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "tests/Kovrin.Graphics.Shader/ShaderMachine.h"

namespace Kovrin::Graphics::Shader::Testing {

// Holds the program and the machine by reference, so both must outlive it. One object serves one
// run: a second Run would go on with the steps that are left, and the out-of-steps flag is not
// cleared.
class AstInterpreter {
public:
    using Instruction = IntermediateRepresentation::Instruction;
    using OperandType = IntermediateRepresentation::OperandType;
    using StorageKind = IntermediateRepresentation::StorageKind;
    using IAstNode = StructuredIr::IAstNode;
    using AstBlock = StructuredIr::AstBlock;
    using AstBlockType = StructuredIr::AstBlockType;
    using AstOperand = StructuredIr::AstOperand;
    using AstOperation = StructuredIr::AstOperation;
    using AstAssignment = StructuredIr::AstAssignment;

    AstInterpreter(const StructuredIr::StructuredProgramInfo& program, ShaderMachine& machine, int64_t stepLimit,
                   std::function<int(int)> slotOfBinding)
        : program_(program), machine_(machine), stepsLeft_(stepLimit), slotOfBinding_(std::move(slotOfBinding)) {}

    RunStatus Run() {
        std::vector<int32_t> arguments;
        Call(0, arguments);
        return machine_.Status(outOfSteps_);
    }

private:
    // State of one call. Its arguments are a pointer to the caller's vector, so what the callee
    // writes there can still be read after the return; out arguments travel back that way.
    struct Invocation : Testing::Invocation<AstOperand> {
        bool Returned = false;
        int32_t Result = 0;
    };

    // One block being run: the next child to run, and whether the last If child ran its body.
    struct Frame {
        AstBlock* Block;
        IAstNode* Next;
        bool LastIfTaken;
    };

    bool Stopped() const { return machine_.Failed() || outOfSteps_; }

    // Runs one function until its main block ends, a Return is met, the machine fails or the
    // budget is spent. The result is 0 unless a Return gave a value.
    int32_t Call(int index, std::vector<int32_t>& arguments) {
        if (index < 0 || static_cast<size_t>(index) >= program_.Functions.size()) {
            machine_.Fail("call of a missing function");
            return 0;
        }
        Invocation invocation;
        invocation.Arguments = &arguments;
        AstBlock* main = program_.Functions[index]->MainBlock;
        std::vector<Frame> stack{{main, main->First(), false}};
        while (!stack.empty() && !Stopped() && !invocation.Returned) {
            Frame& frame = stack.back();
            if (frame.Next == nullptr) {
                AstBlock* block = frame.Block;
                // A DoWhile pays a step for each test too. Otherwise an empty body with a
                // condition that stays non-zero would loop for ever, since no child would be there
                // to pay.
                if (block->Type == AstBlockType::DoWhile && stepsLeft_-- <= 0) {
                    outOfSteps_ = true;
                    break;
                }
                if (block->Type == AstBlockType::DoWhile && Evaluate(invocation, block->Condition()) != 0) {
                    frame.Next = block->First();
                    frame.LastIfTaken = false;
                    continue;
                }
                stack.pop_back();
                continue;
            }
            // With a limit of 3 the counter reads 3, 2 and 1 for the first three steps; the fourth
            // sees 0 and ends the run.
            if (stepsLeft_-- <= 0) {
                outOfSteps_ = true;
                break;
            }
            IAstNode* node = frame.Next;
            // Advance before running the node: the push below may move the stack's storage and
            // leave `frame` dangling, and the parent must resume after this node once the pushed
            // block is popped.
            frame.Next = StructuredIr::AstHelper::Next(node);
            if (AstBlock* block = StructuredIr::As<AstBlock>(node)) {
                bool run = true;
                switch (block->Type) {
                    case AstBlockType::If:
                        run = Evaluate(invocation, block->Condition()) != 0;
                        // Kept in the parent's frame, because the frame of the If's own body is
                        // gone by the time the Else is reached.
                        frame.LastIfTaken = run;
                        break;
                    case AstBlockType::Else: {
                        // LastIfTaken tells of the latest If in this block, so it answers for the
                        // Else only when that If stands directly before it.
                        const AstBlock* previous = StructuredIr::As<AstBlock>(StructuredIr::AstHelper::Previous(block));
                        if (previous == nullptr || previous->Type != AstBlockType::If) {
                            machine_.Fail("an Else without an If before it");
                            return 0;
                        }
                        run = !frame.LastIfTaken;
                        break;
                    }
                    case AstBlockType::DoWhile: break;
                    default: machine_.Fail("unexpected block type"); return 0;
                }
                if (run) {
                    stack.push_back({block, block->First(), false});
                }
                continue;
            }
            if (const AstOperation* operation = StructuredIr::As<AstOperation>(node)) {
                Instruction inst = operation->Inst;
                if (inst == Instruction::LoopBreak || inst == Instruction::LoopContinue) {
                    // Drops the blocks between the jump and its loop. The stack belongs to this
                    // call alone, so a jump cannot reach a loop of the caller.
                    while (!stack.empty() && stack.back().Block->Type != AstBlockType::DoWhile) {
                        stack.pop_back();
                    }
                    if (stack.empty()) {
                        machine_.Fail("a loop jump outside any loop");
                        return 0;
                    }
                    if (inst == Instruction::LoopBreak) {
                        stack.pop_back();
                    } else {
                        stack.back().Next = nullptr;  // on to the test
                    }
                    continue;
                }
                if (inst == Instruction::Branch || inst == Instruction::BranchIfTrue ||
                    inst == Instruction::BranchIfFalse) {
                    machine_.Fail("a goto node left in the tree");
                    return 0;
                }
                if (inst == Instruction::Return) {
                    invocation.Result = operation->SourcesCount() > 0 ? Evaluate(invocation, operation->GetSource(0)) : 0;
                    invocation.Returned = true;
                    break;
                }
            }
            Statement(invocation, node);
        }
        return invocation.Result;
    }

    // The source is evaluated before the target is written, so an assignment may read the variable
    // it sets. A bare operation runs for its effect and its value is dropped.
    void Statement(Invocation& invocation, IAstNode* node) {
        if (const AstAssignment* assignment = StructuredIr::As<AstAssignment>(node)) {
            int32_t value = Evaluate(invocation, assignment->Source());
            Write(invocation, assignment->Destination, value);
        } else if (StructuredIr::As<AstOperation>(node) != nullptr) {
            Evaluate(invocation, node);
        }
    }

    void Write(Invocation& invocation, IAstNode* node, int32_t value) {
        const AstOperand* operand = StructuredIr::As<AstOperand>(node);
        if (operand == nullptr) {
            machine_.Fail("assignment to something other than an operand");
        } else if (operand->Type == OperandType::LocalVariable) {
            // Keyed by the operand node itself and not by its Value, so a write and a later read
            // meet only through the same node.
            invocation.Locals[operand] = value;
        } else if (operand->Type == OperandType::Argument) {
            invocation.WriteArgument(operand->Value, value);
        } else {
            machine_.Fail("assignment to a " + IntermediateRepresentation::GetName(operand->Type));
        }
    }

    int32_t Read(Invocation& invocation, const AstOperand* operand) {
        switch (operand->Type) {
            case OperandType::Constant: return operand->Value;
            case OperandType::Undefined: return 0;
            case OperandType::Argument: return invocation.ReadArgument(operand->Value);
            case OperandType::LocalVariable: return invocation.ReadLocal(operand);
            default: machine_.Fail("the interpreter reads no " + IntermediateRepresentation::GetName(operand->Type)); return 0;
        }
    }

    // Evaluates the tree under `root` in post order with an explicit stack.
    int32_t Evaluate(Invocation& invocation, IAstNode* root) {
        // An operation whose inputs are still being gathered: Next is the source to visit next,
        // Values holds the results so far in source order.
        struct Pending {
            const AstOperation* Operation;
            int Next;
            std::vector<int32_t> Values;
        };
        std::vector<Pending> stack;
        IAstNode* node = root;
        int32_t value = 0;
        // For add(2, multiply(3, 4)) the add waits with {2}, the multiply gathers {3, 4} and
        // yields 12, and the add then runs on {2, 12} and yields 14. A null root yields 0.
        for (;;) {
            if (Stopped()) {
                return 0;
            }
            if (node != nullptr) {
                if (const AstOperation* operation = StructuredIr::As<AstOperation>(node)) {
                    stack.push_back({operation, 0, {}});
                } else if (const AstOperand* operand = StructuredIr::As<AstOperand>(node)) {
                    value = Read(invocation, operand);
                    if (!stack.empty()) {
                        stack.back().Values.push_back(value);
                    }
                } else {
                    machine_.Fail("an expression node that is no operand or operation");
                    return 0;
                }
                node = nullptr;
            }
            if (stack.empty()) {
                return value;
            }
            Pending& top = stack.back();
            // Only inputs are evaluated. For a Call, the sources after them are output targets,
            // which Apply writes once the callee is done.
            if (top.Next < top.Operation->InputsCount()) {
                node = top.Operation->GetSource(top.Next++);
                continue;
            }
            value = Apply(invocation, top.Operation, top.Values);
            stack.pop_back();
            if (stack.empty()) {
                return value;
            }
            stack.back().Values.push_back(value);
        }
    }

    // All inputs have been evaluated by now, so nothing short-circuits: an operation that picks
    // one of two values has had both computed, with their effects.
    int32_t Apply(Invocation& invocation, const AstOperation* operation, std::span<const int32_t> in) {
        using IntermediateRepresentation::InstructionExtensions;
        Instruction inst = operation->Inst;
        switch (inst) {
            case Instruction::Barrier:
            case Instruction::MemoryBarrier:
            case Instruction::GroupMemoryBarrier: return 0;
            case Instruction::Load:
                if (operation->StorageKind == StorageKind::ConstantBuffer) {
                    if (in.size() != 4) {
                        machine_.Fail("a constant-buffer load takes four sources");
                        return 0;
                    }
                    // Four words make a vector, so in[2] = 5 and in[3] = 2 give word 22. in[1]
                    // takes no part here.
                    return machine_.ConstantBufferWord(slotOfBinding_(in[0]), in[2] * 4 + in[3]);
                }
                return machine_.Load(operation->StorageKind, in);
            case Instruction::Store:
                if (in.empty()) {
                    machine_.Fail("store without a value");
                    return 0;
                }
                machine_.Store(operation->StorageKind, in.first(in.size() - 1), in.back());
                return 0;
            case Instruction::Call: {
                int callee = in[0];
                // Call checks the index as well, but the argument counts below are read from the
                // function before that.
                if (callee < 0 || static_cast<size_t>(callee) >= program_.Functions.size()) {
                    machine_.Fail("call of a missing function");
                    return 0;
                }
                const auto* function = program_.Functions[callee];
                size_t inCount = function->InArguments.size();
                std::vector<int32_t> arguments = CallArguments(in, inCount, function->OutArguments.size());
                int32_t result = Call(callee, arguments);
                // Out arguments lie behind the in arguments in the vector: with two in arguments,
                // the first target gets arguments[2]. The targets are operands of the caller,
                // hence the caller's invocation.
                for (int i = operation->InputsCount(); i < operation->SourcesCount(); i++) {
                    Write(invocation, operation->GetSource(i),
                          arguments[inCount + static_cast<size_t>(i - operation->InputsCount())]);
                }
                return result;
            }
            default: break;
        }
        if (InstructionExtensions::IsAtomic(inst)) {
            return machine_.Atomic(inst, operation->StorageKind, in);
        }
        return machine_.Evaluate(inst, in).value_or(0);
    }

    const StructuredIr::StructuredProgramInfo& program_;
    ShaderMachine& machine_;
    int64_t stepsLeft_;
    std::function<int(int)> slotOfBinding_;
    bool outOfSteps_ = false;
};

}  // namespace Kovrin::Graphics::Shader::Testing
