// Builds and writes SPIR-V modules whose bodies request the same few types and constants over
// and over (as the code generator does), and prints instructions and bytes per second at three
// sizes; similar per-instruction costs show that de-duplication stays linear. The page faults
// per module are printed too: a module whose buffers pass the C library's mapping threshold
// gets fresh pages every time, which on some machines costs more than building the module
// (GLIBC_TUNABLES=glibc.malloc.mmap_threshold=1073741824:glibc.malloc.trim_threshold=4294967296
// keeps freed memory for reuse and shows the building cost alone).

#include <ctime>
#include <sys/resource.h>
#include <cstdint>
#include <cstdio>
#include <locale>
#include <vector>

#include "Spv.Generator/Module.h"

using namespace Spv::Generator;
using Lit = LiteralInteger;

namespace {

// Processor time of this thread: the machine running the benchmark may be shared.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

struct Result {
    size_t instructions;
    size_t bytes;
    double seconds;
    long pageFaults;
};

// One module of about `target` body instructions; every group of body instructions asks again
// for its types and for one of 64 constants of each kind.
Result BuildModule(size_t target, GeneratorPool<Instruction>& instructionPool, GeneratorPool<LiteralInteger>& literalPool) {
    const long faults = MinorFaults();
    const double start = CpuSeconds();
    Module m(0x00010300, &instructionPool, &literalPool);
    m.AddCapability(Spv::Capability::Shader);
    m.SetMemoryModel(Spv::AddressingModel::Logical, Spv::MemoryModel::GLSL450);
    Instruction* voidType = m.TypeVoid();
    Instruction* main = m.Function(voidType, Spv::FunctionControlMask::MaskNone, m.TypeFunction(voidType));
    m.AddFunction(main);
    m.AddLabel(m.Label());
    Instruction* localPointer = m.TypePointer(Spv::StorageClass::Function, m.TypeFloat(Lit::From(32)));
    Instruction* local = m.AddLocalVariable(m.Variable(localPointer, Spv::StorageClass::Function));

    size_t body = 3;
    for (uint32_t i = 0; body < target; ++i) {
        Instruction* u32 = m.TypeInt(Lit::From(32), Lit::From(0));
        Instruction* s32 = m.TypeInt(Lit::From(32), Lit::From(1));
        Instruction* f32 = m.TypeFloat(Lit::From(32));
        Instruction* vec4 = m.TypeVector(f32, Lit::From(4));
        Instruction* pointer = m.TypePointer(Spv::StorageClass::Function, f32);
        Instruction* a = m.Constant(u32, Lit::From(i % 64));
        Instruction* b = m.Constant(s32, Lit::From(static_cast<int32_t>(i % 64)));
        Instruction* c = m.Constant(f32, Lit::From(static_cast<float>(i % 64) * 0.25f));
        Instruction* v = m.ConstantComposite(vec4, {c, c, c, c});

        Instruction* loaded = m.Load(f32, local);
        Instruction* sum = m.FAdd(f32, loaded, c);
        Instruction* clamped = m.GlslFClamp(f32, sum, c, c);
        Instruction* scaled = m.FMul(vec4, v, v);
        Instruction* x = m.CompositeExtract(f32, scaled, {Lit::From(0)});
        Instruction* bits = m.Bitcast(u32, m.FAdd(f32, x, clamped));
        (void)pointer;
        m.Store(local, m.Bitcast(f32, m.IAdd(u32, bits, a)));
        m.SNegate(s32, b);
        body += 10;
    }
    m.Return();
    m.FunctionEnd();
    m.AddEntryPoint(Spv::ExecutionModel::GLCompute, main, "main", std::vector<Instruction*>{});
    m.AddExecutionMode(main, Spv::ExecutionMode::LocalSize, {Lit::From(1), Lit::From(1), Lit::From(1)});
    const std::vector<uint8_t> bytes = m.Generate();
    const double seconds = CpuSeconds() - start;
    return {body + 2, bytes.size(), seconds, MinorFaults() - faults};
}

}  // namespace

int main() {
    std::locale::global(std::locale::classic());
    GeneratorPool<Instruction> instructionPool(1000, 200);
    GeneratorPool<LiteralInteger> literalPool(1000, 200);
    for (size_t size : {size_t{10000}, size_t{100000}, size_t{1000000}}) {
        BuildModule(size, instructionPool, literalPool);  // warm the pools: steady state reuses them
        Result best{0, 0, 1e30, 0};
        for (int run = 0; run < 5; ++run) {
            const Result result = BuildModule(size, instructionPool, literalPool);
            if (result.seconds < best.seconds) {
                best = result;
            }
        }
        std::printf("module of %zu instructions (%zu bytes): %.2f ms of processor time, %.2f M instructions/s, "
                    "%.1f MB/s, %.1f ns/instruction, %ld page faults\n",
                    best.instructions, best.bytes, best.seconds * 1e3, best.instructions / best.seconds / 1e6,
                    best.bytes / best.seconds / 1e6, best.seconds * 1e9 / best.instructions, best.pageFaults);
    }
    return 0;
}
