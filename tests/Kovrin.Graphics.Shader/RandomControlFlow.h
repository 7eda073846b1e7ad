#pragma once

// Seeded generators of guest-like programs with observable results, for checking passes that
// rewrite control flow against the interpreters: nested ifs and loops (reducible) or random
// jumps between labelled blocks (irreducible), with values that swap round loops,
// read-modify-write on storage and shared memory, atomics, selects, float arithmetic and calls.
//
// Registers: R0-R5 carry data (loaded from constant buffers 0 and 1 at the start, stored to
// storage buffer 2 words 0-5 at every return), R6 counts backward jumps, R7 is scratch; P0-P2
// are data predicates, P3 guards backward jumps. Every backward jump is taken only while R6 is
// below the fuel limit, so every program ends. Addresses are masked into the 8 words of storage
// buffer 1 and shared memory 0. A call goes to function 1 (MakeCallee): one in-argument, one
// out-argument and a return value.

#include <random>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "tests/Kovrin.Graphics.Shader/IrTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/ShaderMachine.h"
#include "tests/Kovrin.Graphics.Shader/StructuredShape.h"

namespace Kovrin::Graphics::Shader::Testing {

class RandomControlFlow : StructuredShape<RandomControlFlow> {
public:
    static constexpr int kFuel = 24;
    static constexpr int kWords = 8;

    RandomControlFlow(IrTestBuilder& builder, uint32_t seed, bool withCalls = true)
        : b_(builder), random_(seed), withCalls_(withCalls) {}

    // Nested if/else and do-while blocks of about `blocks` blocks, with early returns.
    void Structured(int blocks) {
        Prologue();
        int budget = blocks;
        while (budget > 0) {
            Statements(0, budget);
        }
        Exit();
    }

    // `blocks` labelled blocks, each ending by falling through, jumping to a random block
    // (conditionally or not) or returning.
    void Irreducible(int blocks) {
        Prologue();
        std::vector<Operand*> labels;
        for (int i = 0; i < blocks; i++) {
            labels.push_back(b_.Label());
        }
        for (int i = 0; i < blocks; i++) {
            b_.Mark(labels[i]);
            SimpleOps(1 + Pick(3));
            int kind = Pick(100);
            int target = Pick(blocks);
            bool backward = target <= i;
            if (kind < 40) {
                Jump(labels[target], backward, false);
            } else if (kind < 55) {
                Jump(labels[target], backward, true);
            } else if (kind < 60) {
                Exit();
            }
        }
        Exit();
    }

    // `depth` ifs, each inside the one before.
    void NestedIfs(int depth) {
        Prologue();
        std::vector<Operand*> ends;
        for (int i = 0; i < depth; i++) {
            ends.push_back(b_.Label());
            b_.Op(Instruction::CompareLess, b_.P(0), {b_.R(i % 6), b_.Const(Pick(1000))});
            b_.BranchIfTrue(ends.back(), b_.P(0));
            b_.Op(Instruction::Add, b_.R(i % 6), {b_.R((i + 1) % 6), b_.Const(i)});
        }
        for (int i = depth; i-- > 0;) {
            b_.Mark(ends[i]);
            b_.Op(Instruction::BitwiseExclusiveOr, b_.R(i % 5), {b_.R(i % 5), b_.R(5)});
        }
        Exit();
    }

    // `depth` do-while loops, each inside the one before, over IR locals (no registers, so the
    // function needs no SSA renaming): each loop adds to a value and repeats while a shared
    // counter, raised at every loop end, is below the fuel limit.
    void NestedLoops(int depth) {
        Operand* counter = b_.Local();
        Operand* value = b_.Local();
        b_.Op(Instruction::Copy, counter, {b_.Const(0)});
        b_.Op(Instruction::Copy, value, {OperandHelper::MakeConstantBuffer(0, Pick(16))});
        std::vector<Operand*> headers;
        for (int i = 0; i < depth; i++) {
            headers.push_back(b_.Label());
            b_.Mark(headers.back());
            b_.Op(Instruction::Add, value, {value, b_.Const(1)});
        }
        for (int i = depth; i-- > 0;) {
            Operand* repeat = b_.Local();
            b_.Op(Instruction::Add, counter, {counter, b_.Const(1)});
            b_.Op(Instruction::CompareLess, repeat, {counter, b_.Const(kFuel)});
            b_.BranchIfTrue(headers[i], repeat);
            b_.Op(Instruction::BitwiseExclusiveOr, value, {value, b_.Const(i)});
        }
        Memory(Instruction::Store, IR::StorageKind::StorageBuffer, nullptr, {b_.Const(2), b_.Const(0), value});
        Memory(Instruction::Store, IR::StorageKind::StorageBuffer, nullptr, {b_.Const(2), b_.Const(1), counter});
        b_.Return();
    }

    // Function 1 of the programs: out = in * 3; result = out + 1; storage buffer 1 at (in & 7)
    // gets result; gives back result.
    static IR::Function* MakeCallee(IrTestBuilder& b, IR::Function* (*make)(std::span<Operation* const>)) {
        std::vector<Operation*> ops;
        Operand* tripled = b.Local();
        Operand* result = b.Local();
        Operand* address = b.Local();
        ops.push_back(Operation::New(Instruction::Multiply, tripled, {OperandHelper::MakeArgument(0), b.Const(3)}));
        ops.push_back(Operation::New(Instruction::Add, result, {tripled, b.Const(1)}));
        ops.push_back(Operation::New(Instruction::BitwiseAnd, address, {OperandHelper::MakeArgument(0), b.Const(7)}));
        ops.push_back(Operation::New(Instruction::Store, IR::StorageKind::StorageBuffer, nullptr,
                                     {b.Const(1), address, result}));
        ops.push_back(Operation::New(Instruction::Copy, OperandHelper::MakeArgument(1), {tripled}));
        ops.push_back(Operation::New(Instruction::Return, nullptr, {result}));
        return make(ops);
    }

    // The memory and constant buffers the programs use, filled from `seed`.
    static ShaderMachine MakeMachine(uint32_t seed) {
        std::mt19937 random(seed);
        ShaderMachine machine;
        auto fill = [&](std::vector<int32_t>& words, size_t count) {
            words.resize(count);
            for (int32_t& word : words) {
                word = static_cast<int32_t>(random() % 64) - 16;
            }
        };
        fill(machine.Memory[{static_cast<int>(IR::StorageKind::StorageBuffer), 1}], kWords);
        machine.Memory[{static_cast<int>(IR::StorageKind::StorageBuffer), 2}].assign(kWords, 0);
        fill(machine.Memory[{static_cast<int>(IR::StorageKind::SharedMemory), 0}], kWords);
        fill(machine.ConstantBuffers[0], 16);
        fill(machine.ConstantBuffers[1], 16);
        return machine;
    }

    // Replaces every read of a copy's local destination by the copy's source and drops the copy:
    // the shape the optimiser leaves, where phis read each other directly (swaps round loops).
    static void PropagateCopies(std::span<IR::BasicBlock* const> blocks) {
        for (IR::BasicBlock* block : blocks) {
            IR::INode* node = block->Nodes.First();
            while (node != nullptr) {
                IR::INode* next = node->ListNext();
                Operation* copy = IR::As<Operation>(node);
                if (copy != nullptr && copy->Inst == Instruction::Copy && copy->Dest() != nullptr &&
                    copy->Dest()->Type == IR::OperandType::LocalVariable &&
                    copy->GetSource(0)->Type != IR::OperandType::ConstantBuffer) {
                    Operand* dest = copy->Dest();
                    Operand* source = copy->GetSource(0);
                    std::vector<IR::INode*> users(dest->Uses.begin(), dest->Uses.end());
                    for (IR::INode* user : users) {
                        for (int i = 0; i < user->SourcesCount(); i++) {
                            if (user->GetSource(i) == dest) {
                                user->SetSource(i, source);
                            }
                        }
                    }
                    copy->SetSource(0, OperandHelper::MakeConstant(0));  // leaves the source's uses
                    block->Nodes.Remove(copy);
                }
                node = next;
            }
        }
    }

private:
    friend class StructuredShape<RandomControlFlow>;
    static constexpr bool kSimpleOpsCostBudget = true;

    IrTestBuilder& Builder() { return b_; }
    void ForwardJump(Operand* target) { Jump(target, false, false); }
    void BackJump(Operand* header) { Jump(header, true, Pick(3) == 0); }
    void EarlyExit() { Exit(); }

    int Pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

    Operand* Data() { return b_.R(Pick(6)); }
    Operand* Predicate() { return b_.P(Pick(3)); }
    Operand* ValueOrConstant() {
        switch (Pick(4)) {
            case 0: return b_.Const(Pick(9) - 2);
            case 1: return OperandHelper::MakeConstantBuffer(Pick(2), Pick(16));
            default: return Data();
        }
    }

    Operation* Memory(Instruction inst, IR::StorageKind kind, Operand* dest, std::initializer_list<Operand*> sources) {
        Operation* op = b_.Op(inst, dest, sources);
        op->StorageKind = kind;
        return op;
    }

    void Prologue() {
        b_.Op(Instruction::Copy, b_.R(6), {b_.Const(0)});
        for (int i = 0; i < 6; i++) {
            b_.Op(Instruction::Copy, b_.R(i), {OperandHelper::MakeConstantBuffer(i % 2, Pick(16))});
        }
        for (int i = 0; i < 3; i++) {
            b_.Op(Instruction::CompareLess, b_.P(i), {b_.R(i), b_.R(i + 3)});
        }
    }

    void Exit() {
        for (int i = 0; i < 6; i++) {
            Memory(Instruction::Store, IR::StorageKind::StorageBuffer, nullptr, {b_.Const(2), b_.Const(i), b_.R(i)});
        }
        b_.Return();
    }

    // A jump to `target`; a backward one also needs fuel. `always`: taken whenever allowed.
    void Jump(Operand* target, bool backward, bool always) {
        if (!backward) {
            if (always) {
                b_.Branch(target);
            } else if (Pick(2) == 0) {
                b_.BranchIfTrue(target, Predicate());
            } else {
                b_.BranchIfFalse(target, Predicate());
            }
            return;
        }
        b_.Op(Instruction::Add, b_.R(6), {b_.R(6), b_.Const(1)});
        b_.Op(Instruction::CompareLess, b_.P(3), {b_.R(6), b_.Const(kFuel)});
        if (!always) {
            b_.Op(Instruction::BitwiseAnd, b_.P(3), {b_.P(3), Predicate()});
        }
        if (Pick(2) == 0) {
            b_.BranchIfTrue(target, b_.P(3));
        } else {
            b_.Op(Instruction::BitwiseNot, b_.P(3), {b_.P(3)});
            b_.BranchIfFalse(target, b_.P(3));
        }
    }

    void SimpleOps(int count) {
        for (int i = 0; i < count; i++) {
            switch (Pick(withCalls_ ? 13 : 12)) {
                case 0: b_.Op(Instruction::Add, Data(), {Data(), ValueOrConstant()}); break;
                case 1: {
                    const Instruction insts[] = {Instruction::Subtract, Instruction::Multiply,
                                                 Instruction::BitwiseExclusiveOr, Instruction::ShiftLeft};
                    b_.Op(insts[Pick(4)], Data(), {Data(), b_.Const(Pick(8))});
                    break;
                }
                case 2: b_.Op(Instruction::CompareLess, Predicate(), {Data(), ValueOrConstant()}); break;
                case 3: {  // a swap through the scratch register: a' = b, b' = a + b
                    int x = Pick(6);
                    int y = (x + 1 + Pick(5)) % 6;
                    b_.Op(Instruction::Copy, b_.R(7), {b_.R(x)});
                    b_.Op(Instruction::Copy, b_.R(x), {b_.R(y)});
                    b_.Op(Instruction::Add, b_.R(y), {b_.R(7), b_.R(y)});
                    break;
                }
                case 4:
                case 5: {  // load, store over the same word, then use the loaded value
                    IR::StorageKind kind = Pick(2) == 0 ? IR::StorageKind::StorageBuffer : IR::StorageKind::SharedMemory;
                    Operand* binding = b_.Const(kind == IR::StorageKind::StorageBuffer ? 1 : 0);
                    int loaded = Pick(6);
                    b_.Op(Instruction::BitwiseAnd, b_.R(7), {Data(), b_.Const(kWords - 1)});
                    Memory(Instruction::Load, kind, b_.R(loaded), {binding, b_.R(7)});
                    Memory(Instruction::Store, kind, nullptr, {b_.Const(binding->Value), b_.R(7), Data()});
                    b_.Op(Instruction::Add, Data(), {b_.R(loaded), Data()});
                    break;
                }
                case 6: {
                    const Instruction insts[] = {Instruction::Add | Instruction::FP32,
                                                 Instruction::Multiply | Instruction::FP32,
                                                 Instruction::ConvertS32ToFP32, Instruction::ConvertFP32ToS32};
                    int which = Pick(4);
                    if (which < 2) {
                        b_.Op(insts[which], Data(), {Data(), Data()});
                    } else {
                        b_.Op(insts[which], Data(), {Data()});
                    }
                    break;
                }
                case 7: b_.Op(Instruction::ConditionalSelect, Data(), {Predicate(), Data(), ValueOrConstant()}); break;
                case 8: {
                    b_.Op(Instruction::BitwiseAnd, b_.R(7), {Data(), b_.Const(kWords - 1)});
                    Memory(Instruction::AtomicAdd, IR::StorageKind::StorageBuffer, Data(), {b_.Const(1), b_.R(7), Data()});
                    break;
                }
                case 9:
                    if (Pick(2) == 0) {
                        b_.Op(Instruction::BitwiseAnd, Predicate(), {Predicate(), Predicate()});
                    } else {
                        b_.Op(Instruction::BitwiseNot, Predicate(), {Predicate()});
                    }
                    break;
                case 10: b_.Op(Instruction::Copy, Data(), {ValueOrConstant()}); break;
                case 11: Memory(Instruction::Store, IR::StorageKind::StorageBuffer, nullptr, {b_.Const(2), b_.Const(6 + Pick(2)), Data()}); break;
                default: {
                    int out = Pick(6);
                    b_.Append(Operation::New(Instruction::Call, 0, {Data(), b_.R(out)}, {b_.Const(1), Data(), b_.R(out)}));
                    break;
                }
            }
        }
    }

    IrTestBuilder& b_;
    std::mt19937 random_;
    bool withCalls_;
};

}  // namespace Kovrin::Graphics::Shader::Testing
