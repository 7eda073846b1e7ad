// Prints how fast the decoder turns guest code into functions and blocks, in MB of code per second:
// a 1 MB straight-line program and a program with 10^4 branches (conditional and backward
// branches, pushes and pops, and a jump table in every tenth of them). Each figure comes with its
// ratio to a memcpy of the same code in the same run, and each program shape is also decoded at
// half its size: decoding time should grow linearly, so the time ratio should be near 2.

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Decoders/Decoder.h"
#include "tests/Kovrin.Graphics.Shader/Decoders/GuestAssembler.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Decoders;
using namespace Kovrin::Graphics::Shader::Testing;

namespace {

class BenchHost : public FakeGpuAccessor {
public:
    std::vector<uint32_t> Cb1Words;
    uint32_t ConstantBuffer1Read(int offset) override {
        return offset >= 0 && offset / 4 < static_cast<int>(Cb1Words.size()) ? Cb1Words[offset / 4] : 0;
    }
    int QueryConstantBuffer1Size() override { return static_cast<int>(Cb1Words.size() * 4); }
};

// Straight-line code of `bytes` bytes ending in EXIT.
void StraightLine(BenchHost& host, size_t bytes) {
    GuestAssembler a;
    while (a.Here() + 16 < bytes) a.Emit(Mov32i(static_cast<int>(a.Here() / 8 % 200), static_cast<uint32_t>(a.Here())));
    a.Emit(Exit());
    host.Code = a.Bytes();
    host.Cb1Words.clear();
}

// `units` units of five branches each: an SSY whose two paths end in SYNC (one reached by a conditional
// branch), a conditional jump table of four cases (every other unit) or an unconditional branch, and a
// conditional branch back to the unit's start.
void Branchy(BenchHost& host, int units) {
    GuestAssembler a;
    host.Cb1Words.clear();
    std::vector<std::pair<uint32_t, std::vector<GuestAssembler::Label>>> tables;
    uint64_t lastBase = 0;
    for (int k = 0; k < units; k++) {
        auto start = a.NewLabel(), skip = a.NewLabel(), merge = a.NewLabel(), next = a.NewLabel();
        a.Bind(start);
        a.Ssy(merge);
        a.Bra(skip, Guard(0));
        a.Emit(Nop());
        a.Emit(Sync());
        a.Bind(skip);
        a.Emit(Nop());
        a.Emit(Sync());
        a.Bind(merge);
        if (k % 2 == 0 && k / 2 < 4096) {
            const uint32_t offset = static_cast<uint32_t>(k / 2) * 16;
            a.Emit(ImnmxI(1, 0, 3));
            a.Emit(ShlI(2, 1, 2));
            a.Emit(Ldc(3, 2, 1, offset));
            lastBase = a.Emit(Brx(3, Guard(1))) + 8;
            std::vector<GuestAssembler::Label> cases;
            for (int c = 0; c < 4; c++) {
                cases.push_back(a.NewLabel());
                a.Bind(cases.back());
                a.Emit(Nop());
            }
            host.Cb1Words.resize(offset / 4 + 4);
            for (int c = 0; c < 4; c++) {
                host.Cb1Words[offset / 4 + c] = static_cast<uint32_t>(a.AddressOf(cases[c]) - lastBase);
            }
        } else {
            a.Bra(next);
            a.Emit(Nop());
            a.Bind(next);
        }
        a.Bra(start, Guard(2));
    }
    a.Emit(Exit());
    host.Code = a.Bytes();
}

// The best of `repeats` timings of `step`, in seconds.
double Best(int repeats, const std::function<void()>& step) {
    double best = 1e30;
    for (int i = 0; i < repeats; i++) {
        const auto start = std::chrono::steady_clock::now();
        step();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

size_t g_sink = 0;

double DecodeSeconds(BenchHost& host, int repeats) {
    return Best(repeats, [&] {
        Kovrin::Common::Arena arena;
        Kovrin::Common::ArenaScope scope(arena);
        Translation::ShaderDefinitions definitions(ShaderStage::Compute, 1, 1, 1);
        DecodedProgram program = Decoder::Decode(definitions, host, 0);
        for (const DecodedFunction* function : program) g_sink += function->Blocks().size();
    });
}

double CopySeconds(const std::vector<uint8_t>& code, int repeats) {
    std::vector<uint8_t> copy(code.size());
    return Best(repeats, [&] {
        std::memcpy(copy.data(), code.data(), code.size());
        g_sink += copy[code.size() / 2];
    });
}

void Report(const char* name, BenchHost& host, int repeats) {
    const double mb = static_cast<double>(host.Code.size()) / 1e6;
    const double decode = DecodeSeconds(host, repeats);
    const double copy = CopySeconds(host.Code, repeats * 10);
    std::printf("%-34s %7.3f MB  %9.1f MB/s  (memcpy %9.1f MB/s, decode/memcpy time %.0fx)\n", name, mb, mb / decode,
                mb / copy, decode / copy);
}

void Linearity(const char* name, const std::function<void(BenchHost&, bool)>& make, int repeats) {
    BenchHost half, full;
    make(half, true);
    make(full, false);
    const double ratio = DecodeSeconds(full, repeats) / DecodeSeconds(half, repeats);
    std::printf("%-34s size x%.2f -> time x%.2f\n", name,
                static_cast<double>(full.Code.size()) / static_cast<double>(half.Code.size()), ratio);
}

}  // namespace

int main() {
    BenchHost host;
    StraightLine(host, 1 << 20);
    Report("straight line, 1 MiB", host, 20);

    Branchy(host, 2000);  // 10^4 branches, 1000 jump tables
    Report("10^4 branches and jump tables", host, 20);

    Linearity("straight line, 0.5 -> 1 MiB", [](BenchHost& h, bool half) { StraightLine(h, half ? 1 << 19 : 1 << 20); }, 20);
    Linearity("branches, 5000 -> 10^4", [](BenchHost& h, bool half) { Branchy(h, half ? 1000 : 2000); }, 20);
    Linearity("branches, 2*10^4 -> 4*10^4", [](BenchHost& h, bool half) { Branchy(h, half ? 4000 : 8000); }, 10);
    std::printf("(%zu)\n", g_sink);
    return 0;
}
