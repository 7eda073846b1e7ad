// Time of structuring one function (phi removal and regions, goto elimination, the AST
// optimiser) for programs of about 10^3 and 10^4 blocks: reducible, irreducible, nested 10^3 and
// 10^4 deep. A program whose goto elimination takes more work than it allows is shown refused,
// with the time up to the refusal. Printed with the number of goto statements and the size of the tree made, the
// ratio of the larger program's time to the smaller's ("ratio"; 10 is linear in blocks), and the
// ratio to the peer measured in the same run: building the same program's graph, dominators and
// SSA form ("vs ssa"). Goto elimination guards and repeats statements, so on irreducible programs
// the tree, and the time, grow with gotos times nesting.

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOptimizer.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlockVisitor.h"
#include "Kovrin.Graphics.Shader/StructuredIr/GotoElimination.h"
#include "tests/Kovrin.Graphics.Shader/RandomControlFlow.h"
#include "tests/Kovrin.Graphics.Shader/StructuringHarness.h"

using namespace Kovrin::Graphics::Shader;
namespace IR = Kovrin::Graphics::Shader::IntermediateRepresentation;
using Testing::IrTestBuilder;
using Testing::RandomControlFlow;
using Testing::StructuringHarness;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Timing {
    size_t Blocks = 0;
    size_t Nodes = 0;
    double Gotos = 0;
    double Ssa = 0;
    double Build = 0, GotoMs = 0, Optimize = 0;
    std::string Refused;  // the refusal of goto elimination, if any
    double Structuring() const { return Build + GotoMs + Optimize; }
};

// Statements, blocks and the expression nodes under them (a shared node once per place of use):
// the size of what structuring made.
size_t CountNodes(StructuredIr::AstBlock* mainBlock) {
    size_t count = 0;
    std::vector<const StructuredIr::IAstNode*> stack;
    auto expression = [&](const StructuredIr::IAstNode* root) {
        stack.assign(1, root);
        while (!stack.empty()) {
            const StructuredIr::IAstNode* node = stack.back();
            stack.pop_back();
            count++;
            if (const auto* operation = StructuredIr::As<StructuredIr::AstOperation>(node)) {
                for (int i = 0; i < operation->SourcesCount(); i++) {
                    stack.push_back(operation->GetSource(i));
                }
            }
        }
    };
    StructuredIr::AstBlockVisitor visitor(mainBlock);
    visitor.BlockEntered.push_back([&](StructuredIr::AstBlockVisitor&, const StructuredIr::BlockVisitationEventArgs& e) {
        count++;
        if (e.Block->Condition() != nullptr) {
            expression(e.Block->Condition());
        }
    });
    for (StructuredIr::IAstNode* node : visitor.Visit()) {
        if (const auto* assignment = StructuredIr::As<StructuredIr::AstAssignment>(node)) {
            count++;
            expression(assignment->Destination);
            expression(assignment->Source());
        } else {
            expression(node);
        }
    }
    return count;
}

Timing Measure(int size, const std::function<void(RandomControlFlow&, int)>& generate, bool ssa) {
    IrTestBuilder b;
    RandomControlFlow program(b, 4242, false);
    generate(program, size);
    Timing t;
    auto t0 = Clock::now();
    IR::Function* function = StructuringHarness::MakeFunction(b.Ops(), "fun0", false, 0, 0, ssa);
    auto t1 = Clock::now();
    t.Blocks = function->Blocks.size();
    t.Ssa = Ms(t1 - t0);

    StructuringHarness harness;
    std::vector<IR::Function*> functions{function};
    auto t2 = Clock::now();
    auto context = harness.Build(functions);
    auto t3 = Clock::now();
    try {
        StructuredIr::GotoElimination::Eliminate(context->Gotos);
    } catch (const InvalidOperationException& e) {
        t.Refused = e.what();
    }
    auto t4 = Clock::now();
    if (t.Refused.empty()) StructuredIr::AstOptimizer::Optimize(*context);
    auto t5 = Clock::now();
    t.Build = Ms(t3 - t2);
    t.Optimize = Ms(t5 - t4);
    t.Gotos = static_cast<double>(context->Gotos.size());
    t.GotoMs = Ms(t4 - t3);
    if (t.Refused.empty()) t.Nodes = CountNodes(context->CurrentFunction->MainBlock);
    return t;
}

struct Shape {
    const char* Name;
    std::function<void(RandomControlFlow&, int)> Generate;
    bool Ssa;
};

// The size parameter that gives at least `blocks` blocks.
int SizeFor(const Shape& shape, size_t blocks) {
    int size = static_cast<int>(blocks / 4) + 1;
    for (;;) {
        IrTestBuilder b;
        RandomControlFlow program(b, 4242, false);
        shape.Generate(program, size);
        if (StructuringHarness::MakeFunction(b.Ops())->Blocks.size() >= blocks) {
            return size;
        }
        size += size / 8 + 1;
    }
}

// The run with the least structuring time of `runs` (the one least disturbed by other work).
Timing Best(int runs, int size, const Shape& shape) {
    std::vector<Timing> timings;
    for (int i = 0; i < runs; i++) {
        timings.push_back(Measure(size, shape.Generate, shape.Ssa));
    }
    return *std::min_element(timings.begin(), timings.end(), [](const Timing& a, const Timing& b) {
        return a.Structuring() < b.Structuring();
    });
}

}  // namespace

// An argument picks one program shape by name.
int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    const Shape shapes[] = {
        {"reducible", [](RandomControlFlow& p, int n) { p.Structured(n); }, true},
        {"irreducible", [](RandomControlFlow& p, int n) { p.Irreducible(n); }, true},
        {"nested-ifs", [](RandomControlFlow& p, int n) { p.NestedIfs(n); }, true},
        {"nested-loops", [](RandomControlFlow& p, int n) { p.NestedLoops(n); }, false},
    };
    std::printf("%-13s %7s %6s %9s %9s %9s %9s %11s %9s %8s %8s\n", "program", "blocks", "gotos", "nodes",
                "build ms", "gotos ms", "opt ms", "struct ms", "ssa ms", "vs ssa", "ratio");
    for (const Shape& shape : shapes) {
        if (argc > 1 && std::string(argv[1]) != shape.Name) {
            continue;
        }
        double previous = 0;
        for (size_t blocks : {size_t{1000}, size_t{10000}}) {
            Timing t = Best(3, SizeFor(shape, blocks), shape);
            std::printf("%-13s %7zu %6.0f %9zu %9.2f %9.2f %9.2f %11.2f %9.2f %8.2f", shape.Name, t.Blocks, t.Gotos,
                        t.Nodes, t.Build, t.GotoMs, t.Optimize, t.Structuring(), t.Ssa, t.Structuring() / t.Ssa);
            if (previous > 0) {
                std::printf(" %8.2f", t.Structuring() / previous);
            }
            if (!t.Refused.empty()) std::printf("  refused: %s", t.Refused.c_str());
            std::printf("\n");
            previous = t.Structuring();
        }
    }
    return 0;
}
