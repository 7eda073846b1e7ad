#pragma once

// Seeded generators of random guest-like operation lists (through IrTestBuilder) for the
// stress tests and the benchmarks of the control-flow graph, dominance and SSA construction.
// Programs use a few general registers, predicates and flags so that values merge often.

#include <random>
#include <vector>

#include "tests/Kovrin.Graphics.Shader/IrTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/StructuredShape.h"

namespace Kovrin::Graphics::Shader::Testing {

class RandomProgram : StructuredShape<RandomProgram> {
public:
    RandomProgram(IrTestBuilder& builder, uint32_t seed) : b_(builder), random_(seed) {}

    // Nested if/else and do-while blocks (a reducible graph) of about `blocks` blocks, with an
    // occasional early return.
    void Structured(int blocks) {
        int budget = blocks;
        while (budget > 0) {
            Statements(0, budget);
        }
        b_.Return();
    }

    // `blocks` labelled blocks, each ending by falling through, branching (conditionally or
    // not) to a random block, or returning: mostly irreducible, with unreachable blocks and
    // cycles among them.
    void Irreducible(int blocks) {
        std::vector<Operand*> labels;
        for (int i = 0; i < blocks; i++) {
            labels.push_back(b_.Label());
        }
        for (int i = 0; i < blocks; i++) {
            b_.Mark(labels[i]);
            SimpleOps(1 + Pick(3));
            int kind = Pick(100);
            Operand* target = labels[Pick(blocks)];
            if (kind < 35) {
                Branch(target);
            } else if (kind < 50) {
                b_.Branch(target);
            } else if (kind < 58) {
                b_.Return();
            }
        }
        b_.Return();
    }

    // One read-modify-write chain per block, `segments` if-then blocks long, read once at the
    // end: the dominator tree and the chain of phis are as deep as the program is long.
    void DeepJoins(int segments) {
        b_.Op(Instruction::Copy, b_.R(0), {b_.Const(1)});
        for (int i = 0; i < segments; i++) {
            Operand* skip = b_.Label();
            b_.Op(Instruction::CompareLess, b_.P(0), {b_.R(1), b_.Const(i)});
            b_.BranchIfTrue(skip, b_.P(0));
            b_.Op(Instruction::Add, b_.R(0), {b_.R(0), b_.Const(i)});
            b_.Mark(skip);
        }
        b_.Op(Instruction::Copy, b_.R(2), {b_.R(0)});
        b_.Return();
    }

private:
    friend class StructuredShape<RandomProgram>;
    static constexpr bool kSimpleOpsCostBudget = false;

    IrTestBuilder& Builder() { return b_; }
    void ForwardJump(Operand* target) { Branch(target); }
    void BackJump(Operand* header) { Branch(header); }
    void EarlyExit() { b_.Return(); }

    int Pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

    Operand* AnyRegister() {
        int kind = Pick(10);
        if (kind < 7) {
            return b_.R(Pick(8));
        }
        return kind < 9 ? b_.P(Pick(3)) : b_.Flag(Pick(2));
    }

    void SimpleOps(int count) {
        for (int i = 0; i < count; i++) {
            switch (Pick(5)) {
                case 0: b_.Op(Instruction::Copy, b_.R(Pick(8)), {b_.Const(Pick(100))}); break;
                case 1: b_.Op(Instruction::Add, b_.R(Pick(8)), {AnyRegister(), AnyRegister()}); break;
                case 2:
                    b_.Op(Instruction::Add, AnyRegister(), {AnyRegister(), b_.Const(Pick(7))});
                    break;
                case 3:
                    b_.Op(Instruction::CompareLess, b_.P(Pick(3)),
                          {AnyRegister(), b_.Const(Pick(200))});
                    break;
                default: b_.Op(Instruction::Copy, b_.Flag(Pick(2)), {AnyRegister()}); break;
            }
        }
    }

    void Branch(Operand* target) {
        if (Pick(2) == 0) {
            b_.BranchIfTrue(target, b_.P(Pick(3)));
        } else {
            b_.BranchIfFalse(target, b_.P(Pick(3)));
        }
    }

    IrTestBuilder& b_;
    std::mt19937 random_;
};

}  // namespace Kovrin::Graphics::Shader::Testing
