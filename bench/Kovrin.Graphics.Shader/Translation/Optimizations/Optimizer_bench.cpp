// Time of the optimiser on one function of about 10^3, 10^4 and 10^5 operations (random
// structured programs with arithmetic, constants to fold, XMAD products, XOR swaps, values
// chosen by branches, loops and memory access), beside the time of SSA renaming of the same
// function, the step the translation runs just before it. The optimiser's sweeps are linear in
// the program, and the number of sweeps does not grow with it: each tenfold step should take
// about ten times as long, and the ratio to SSA renaming should stay about the same. Times are
// processor time of the benchmark thread, the least of several runs; on a busy machine the
// caches make time grow faster than the work, so the instructions the optimiser retires are
// counted as well (where the kernel's counters are open).

#include <algorithm>
#include <clocale>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Kovrin.Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Kovrin.Graphics.Shader/Translation/Dominance.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/Optimizer.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Kovrin.Graphics.Shader/Translation/Ssa.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"
#include "tests/Kovrin.Graphics.Shader/Translation/Optimizations/RandomOptimizerPrograms.h"

using namespace Kovrin::Graphics::Shader;
using Testing::IrTestBuilder;
using Testing::RandomOptimizerProgram;

namespace {

// Processor time of this thread: the figures then hold on a busy machine too.
struct Clock {
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }
};

double Ms(double milliseconds) { return milliseconds; }

// Instructions retired by this thread, through the kernel's performance counters; the count
// does not depend on the machine's load or caches. Gives -1 where the counters are closed.
class InstructionCounter {
public:
    InstructionCounter() {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof(attr);
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.disabled = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;

    void Start() {
        if (fd_ >= 0) {
            ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
            ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
        }
    }
    double Stop() {
        if (fd_ < 0) {
            return -1;
        }
        ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
        uint64_t count = 0;
        if (read(fd_, &count, sizeof(count)) != static_cast<ssize_t>(sizeof(count))) {
            return -1;
        }
        return static_cast<double>(count);
    }

private:
    int fd_ = -1;
};

struct Timing {
    size_t Operations = 0;
    size_t Blocks = 0;
    size_t Kept = 0;
    double Ssa = 0;
    double Optimizer = 0;
    double Instructions = 0;  // of the optimiser, -1 when not counted
};

// Generates a program of at least `operations` operations, grows the statement count until it
// is large enough, then times SSA renaming and the optimiser on it.
Timing Measure(size_t operations) {
    int statements = static_cast<int>(operations / 6);
    for (;;) {
        IrTestBuilder b;
        FakeGpuAccessor accessor;
        Translation::ResourceManager resources(ShaderStage::Compute, accessor,
                                               Translation::ResourceReservations(false, true));
        RandomOptimizerProgram(b, 4242, {1, 2, 3, resources.GetConstantBufferBinding(3)}).Generate(statements);
        if (b.Ops().size() < operations) {
            statements += statements / 8 + 1;
            continue;
        }
        Timing t;
        t.Operations = b.Ops().size();
        Translation::ControlFlowGraph cfg = Translation::ControlFlowGraph::Create(b.Ops());
        Translation::Dominance::FindDominators(cfg);
        auto t0 = Clock::now();
        Translation::Ssa::Rename(cfg.Blocks);
        auto t1 = Clock::now();
        InstructionCounter counter;
        counter.Start();
        Translation::ShaderDefinitions definitions(ShaderStage::Compute, 1, 1, 1);
        Translation::FeatureFlags features = Translation::FeatureFlags::None;
        Translation::Optimizations::Optimizer::RunPass(Translation::TransformContext{
            nullptr, cfg.Blocks, definitions, resources, accessor, features, Translation::HostApi::Vulkan,
            Translation::TargetLanguage::Spirv, ShaderStage::Compute});
        t.Instructions = counter.Stop();
        auto t2 = Clock::now();
        t.Blocks = cfg.Blocks.size();
        for (auto* block : cfg.Blocks) {
            t.Kept += static_cast<size_t>(block->Nodes.Count());
        }
        t.Ssa = Ms(t1 - t0);
        t.Optimizer = Ms(t2 - t1);
        return t;
    }
}

// The run with the least optimiser time of `runs` (the one least disturbed by other work).
Timing Best(int runs, size_t operations) {
    std::vector<Timing> timings;
    for (int i = 0; i < runs; i++) {
        timings.push_back(Measure(operations));
    }
    return *std::min_element(timings.begin(), timings.end(),
                             [](const Timing& a, const Timing& b) { return a.Optimizer < b.Optimizer; });
}

}  // namespace

// An argument runs one size only (for profilers).
int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    std::vector<size_t> sizes = {1000, 10000, 100000};
    if (argc > 1) {
        sizes = {static_cast<size_t>(std::strtoul(argv[1], nullptr, 10))};
    }
    std::printf("%10s %8s %8s %10s %12s %14s %8s %14s %14s\n", "operations", "blocks", "kept", "ssa ms",
                "optimiser ms", "growth/linear", "opt/ssa", "instructions", "growth/linear");
    double previous = 0;
    double previousInstructions = 0;
    size_t previousOps = 0;
    for (size_t operations : sizes) {
        Timing t = Best(operations >= 100000 ? 5 : 9, operations);
        std::printf("%10zu %8zu %8zu %10.3f %12.3f", t.Operations, t.Blocks, t.Kept, t.Ssa, t.Optimizer);
        // Growth from the size before, and that growth over the growth in operations (1.00 is
        // linear).
        double sizeGrowth = previousOps > 0 ? static_cast<double>(t.Operations) / previousOps : 0;
        if (previous > 0) {
            std::printf(" %7.2fx/%5.2f", t.Optimizer / previous, t.Optimizer / previous / sizeGrowth);
        } else {
            std::printf(" %14s", "-");
        }
        std::printf(" %8.2f", t.Optimizer / t.Ssa);
        if (t.Instructions < 0) {
            std::printf(" %14s %14s\n", "-", "-");
        } else if (previousInstructions > 0) {
            std::printf(" %14.0f %7.2fx/%5.2f\n", t.Instructions, t.Instructions / previousInstructions,
                        t.Instructions / previousInstructions / sizeGrowth);
        } else {
            std::printf(" %14.0f %14s\n", t.Instructions, "-");
        }
        previous = t.Optimizer;
        previousInstructions = t.Instructions;
        previousOps = t.Operations;
    }
    return 0;
}
