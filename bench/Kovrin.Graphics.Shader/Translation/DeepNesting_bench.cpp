// Time of refusing compute programs whose control flow nests far past a module's limit: PBK loops,
// SSY/SYNC if/else parts and predicated branches to one block, 10^4 and 10^5 levels deep. Printed
// per phase (decoding, then the translation up to its refusal) with the ratio of the deeper
// program's total to the shallower one's (10 is linear in the depth), and the peak resident
// memory of the run so far after each shape.

#include <chrono>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Translation/Translator.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"
#include "tests/Kovrin.Graphics.Shader/Translation/NestingPrograms.h"

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing::GuestCalls;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

struct Timing {
    double Decode = 0, Translate = 0;
    bool Refused = false;
    double Total() const { return Decode + Translate; }
};

Timing Measure(const ComputeCase& c) {
    FakeGpuAccessor host;
    host.Code = c.Code;
    const Translation::TranslationOptions options{Translation::TargetLanguage::Spirv, Translation::HostApi::Vulkan,
                                                  Translation::TranslationFlags::Compute};
    Kovrin::Common::Arena arena;
    Kovrin::Common::ArenaScope scope(arena);
    Timing t;
    const auto t0 = Clock::now();
    auto context = Translation::Translator::DecodeShader(0, host, options);
    const auto t1 = Clock::now();
    try {
        context->Translate();
    } catch (const InvalidOperationException&) {
        t.Refused = true;
    }
    const auto t2 = Clock::now();
    t.Decode = Ms(t1 - t0);
    t.Translate = Ms(t2 - t1);
    return t;
}

}  // namespace

// An argument picks one shape by name; a second one, a single size.
int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    struct Shape {
        const char* Name;
        std::function<ComputeCase(uint32_t)> Make;
    };
    const Shape shapes[] = {
        {"loops", [](uint32_t n) { return NestedLoops(n); }},
        {"if-else", [](uint32_t n) { return NestedIfElse(n); }},
        {"branches", [](uint32_t n) { return BranchesToOneBlock(n); }},
        {"into-one", [](uint32_t n) { return BranchesIntoOneBlock(n); }},
        {"pushes", [](uint32_t n) { return PushesInOneBlock(n); }},
    };
    std::printf("%-9s %7s %10s %13s %9s %8s %9s\n", "program", "levels", "decode ms", "translate ms", "refused",
                "ratio", "peak MiB");
    for (const Shape& shape : shapes) {
        if (argc > 1 && std::string(argv[1]) != shape.Name) continue;
        double previous = 0;
        std::vector<uint32_t> sizes{10000u, 100000u};
        if (argc > 2) sizes = {static_cast<uint32_t>(std::stoul(argv[2]))};
        for (uint32_t levels : sizes) {
            const Timing t = Measure(shape.Make(levels));
            std::printf("%-9s %7u %10.1f %13.1f %9s", shape.Name, levels, t.Decode, t.Translate,
                        t.Refused ? "yes" : "no");
            if (previous > 0) {
                std::printf(" %8.1f", t.Total() / previous);
            } else {
                std::printf(" %8s", "");
            }
            std::printf(" %9.0f\n", static_cast<double>(PeakResidentKiB()) / 1024.0);
            previous = t.Total();
        }
    }
    return 0;
}
