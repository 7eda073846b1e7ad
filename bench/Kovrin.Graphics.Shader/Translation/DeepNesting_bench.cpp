// Time of refusing compute programs whose control flow nests far past a module's limit: PBK loops,
// SSY/SYNC if/else parts, predicated branches to one block and branches crossing into one block,
// 10^4 and 10^5 levels deep; and of translating a long run of pushes in one block. Printed per
// phase (decoding, then the translation up to its end) with the ratio of the larger program's
// total to the smaller one's (10 is linear in the size), and the peak resident
// memory of the run so far after each shape.
//
// The peer, timed in the same run: glslangValidator compiling a GLSL compute shader nested as deep
// (for loops for the loops, if/else for the if/else parts, plain ifs for the other shapes), as a
// whole process, its start included. It refuses such nesting too (its parser's stack holds 10,000
// levels); the last column is our decoding and translation over its time.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Translation/Translator.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"
#include "tests/Kovrin.Graphics.Shader/Translation/NestingPrograms.h"

extern char** environ;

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

enum class Nest { Loops, IfElse, Ifs };

// A GLSL compute shader whose body nests `levels` deep.
std::string NestedGlsl(Nest nest, uint32_t levels) {
    std::string text = "#version 450\nlayout(local_size_x = 1) in;\nlayout(std430, binding = 0) buffer B { int v; };\n"
                       "void main() {\n";
    for (uint32_t i = 0; i < levels; i++) {
        const std::string n = std::to_string(i);
        text += nest == Nest::Loops ? "for (int i" + n + " = 0; i" + n + " < v; i" + n + "++) {\n"
                                    : "if (v > " + n + ") {\n";
    }
    text += "v += 1;\n";
    for (uint32_t i = 0; i < levels; i++) text += nest == Nest::IfElse ? "} else { v -= 1; }\n" : "}\n";
    return text + "}\n";
}

// Milliseconds glslangValidator takes to compile `file` to SPIR-V (or to refuse it); negative when
// it cannot be started.
double GlslangMs(const std::string& file) {
    std::vector<std::string> args = {"glslangValidator", "-V", file, "-o", "/dev/null"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "glslangValidator", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return Ms(Clock::now() - t0);
}

}  // namespace

// An argument picks one shape by name; a second one, a single size.
int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    struct Shape {
        const char* Name;
        std::function<ComputeCase(uint32_t)> Make;
        Nest Peer;
    };
    const Shape shapes[] = {
        {"loops", [](uint32_t n) { return NestedLoops(n); }, Nest::Loops},
        {"if-else", [](uint32_t n) { return NestedIfElse(n); }, Nest::IfElse},
        {"branches", [](uint32_t n) { return BranchesToOneBlock(n); }, Nest::Ifs},
        {"into-one", [](uint32_t n) { return BranchesIntoOneBlock(n); }, Nest::Ifs},
        {"pushes", [](uint32_t n) { return PushesInOneBlock(n); }, Nest::Ifs},
    };
    const std::string peerFile =
        (std::filesystem::temp_directory_path() / ("deep-nesting-bench-" + std::to_string(getpid()) + ".comp")).string();
    std::printf("%-9s %7s %10s %13s %9s %8s %9s %11s %9s\n", "program", "levels", "decode ms", "translate ms", "refused",
                "ratio", "peak MiB", "glslang ms", "to peer");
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
            std::printf(" %9.0f", static_cast<double>(PeakResidentKiB()) / 1024.0);
            std::ofstream(peerFile) << NestedGlsl(shape.Peer, levels);
            const double peer = GlslangMs(peerFile);
            if (peer > 0) {
                std::printf(" %11.1f %9.2f\n", peer, t.Total() / peer);
            } else {
                std::printf(" %11s %9s\n", "-", "-");
            }
            previous = t.Total();
        }
    }
    std::filesystem::remove(peerFile);
    return 0;
}
