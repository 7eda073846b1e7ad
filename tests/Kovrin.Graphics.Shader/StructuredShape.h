#pragma once

// The control skeleton shared by the seeded program generators: nested if/else and do-while
// statements down to depth 6, early exits, and straight-line operations, drawn from the
// generator's own random numbers. The generator (CRTP) supplies the leaves:
//   IrTestBuilder& Builder(); int Pick(int n);
//   void SimpleOps(int count);             straight-line operations
//   void ForwardJump(Operand* target);     the jump over an if's body
//   void BackJump(Operand* header);        a loop's jump back to its header
//   void EarlyExit();                      the end of the program in the middle of an arm
//   static constexpr bool kSimpleOpsCostBudget;  whether straight-line code counts as a block

#include "tests/Kovrin.Graphics.Shader/IrTestSupport.h"

namespace Kovrin::Graphics::Shader::Testing {

template <typename Generator>
class StructuredShape {
protected:
    void Statements(int depth, int& budget) {
        int count = 1 + Self().Pick(4);
        for (int i = 0; i < count && budget > 0; i++) {
            int kind = Self().Pick(20);
            if (depth < 6 && kind < 5) {
                If(depth, budget);
            } else if (depth < 6 && kind < 8) {
                Loop(depth, budget);
            } else if (depth > 0 && kind == 8) {
                Self().EarlyExit();
                Self().Builder().Mark(Self().Builder().Label());  // the rest of the arm starts a block nothing reaches
                budget--;
            } else {
                Self().SimpleOps(1 + Self().Pick(3));
                if (Generator::kSimpleOpsCostBudget) {
                    budget--;
                }
            }
        }
    }

private:
    Generator& Self() { return static_cast<Generator&>(*this); }

    void If(int depth, int& budget) {
        IrTestBuilder& b = Self().Builder();
        Operand* otherwise = b.Label();
        Operand* end = b.Label();
        Self().ForwardJump(otherwise);
        budget -= 2;
        Statements(depth + 1, budget);
        if (Self().Pick(2) == 0) {
            b.Branch(end);
            b.Mark(otherwise);
            budget--;
            Statements(depth + 1, budget);
            b.Mark(end);
        } else {
            b.Mark(otherwise);
        }
    }

    void Loop(int depth, int& budget) {
        Operand* header = Self().Builder().Label();
        Self().Builder().Mark(header);
        budget -= 2;
        Statements(depth + 1, budget);
        Self().BackJump(header);
    }
};

}  // namespace Kovrin::Graphics::Shader::Testing
