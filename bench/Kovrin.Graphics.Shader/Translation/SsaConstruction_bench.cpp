// Time of the control-flow graph, dominance and SSA renaming of one function, for programs of
// about 10^5 and 2 * 10^5 operations (structured, irreducible, and one long chain of joins).
// The work is near-linear: doubling the size should about double the time.

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Kovrin.Graphics.Shader/Translation/Dominance.h"
#include "Kovrin.Graphics.Shader/Translation/Ssa.h"
#include "tests/Kovrin.Graphics.Shader/RandomPrograms.h"

using namespace Kovrin::Graphics::Shader;
using Testing::IrTestBuilder;
using Testing::RandomProgram;
using Translation::ControlFlowGraph;
using Translation::Dominance;
using Translation::Ssa;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Timing {
    size_t Operations = 0;
    size_t Blocks = 0;
    double Cfg = 0, Dominance = 0, Ssa = 0;
    double Total() const { return Cfg + Dominance + Ssa; }
};

// Generates a program of at least `operations` operations with `generate`(program, size),
// growing the size parameter until it is large enough, then times the three steps.
Timing Measure(size_t operations, const std::function<void(RandomProgram&, int)>& generate) {
    int size = static_cast<int>(operations / 8);
    for (;;) {
        IrTestBuilder b;
        RandomProgram program(b, 12345);
        generate(program, size);
        if (b.Ops().size() < operations) {
            size += size / 8 + 1;
            continue;
        }
        Timing t;
        t.Operations = b.Ops().size();
        auto t0 = Clock::now();
        ControlFlowGraph cfg = ControlFlowGraph::Create(b.Ops());
        auto t1 = Clock::now();
        Dominance::FindDominators(cfg);
        auto t2 = Clock::now();
        Ssa::Rename(cfg.Blocks);
        auto t3 = Clock::now();
        t.Blocks = cfg.Blocks.size();
        t.Cfg = Ms(t1 - t0);
        t.Dominance = Ms(t2 - t1);
        t.Ssa = Ms(t3 - t2);
        return t;
    }
}

// The run with the least total of `runs` (the one least disturbed by other work).
Timing Best(int runs, size_t operations, const std::function<void(RandomProgram&, int)>& generate) {
    std::vector<Timing> timings;
    for (int i = 0; i < runs; i++) {
        timings.push_back(Measure(operations, generate));
    }
    std::sort(timings.begin(), timings.end(),
              [](const Timing& a, const Timing& b) { return a.Total() < b.Total(); });
    return timings[0];
}

}  // namespace

// An argument picks one program shape by name ("structured", "irreducible", "deep joins").
int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    struct Shape {
        const char* Name;
        std::function<void(RandomProgram&, int)> Generate;
    };
    const Shape shapes[] = {
        {"structured", [](RandomProgram& p, int n) { p.Structured(n); }},
        {"irreducible", [](RandomProgram& p, int n) { p.Irreducible(n); }},
        {"deep joins", [](RandomProgram& p, int n) { p.DeepJoins(n); }},
    };
    std::printf("%-12s %10s %8s %9s %9s %9s %9s\n", "program", "operations", "blocks", "cfg ms",
                "dom ms", "ssa ms", "total ms");
    for (const Shape& shape : shapes) {
        if (argc > 1 && std::string(argv[1]) != shape.Name) {
            continue;
        }
        double previous = 0;
        for (size_t operations : {size_t{100000}, size_t{200000}}) {
            Timing t = Best(5, operations, shape.Generate);
            std::printf("%-12s %10zu %8zu %9.2f %9.2f %9.2f %9.2f", shape.Name, t.Operations,
                        t.Blocks, t.Cfg, t.Dominance, t.Ssa, t.Total());
            if (previous > 0) {
                std::printf("   x%.2f", t.Total() / previous);
            }
            std::printf("\n");
            previous = t.Total();
        }
    }
    return 0;
}
