// Prints how many instruction words per second the opcode table classifies.
#include "Kovrin.Graphics.Shader/Decoders/InstTable.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

using namespace Kovrin::Graphics::Shader::Decoders;

// Fills the buffer before the clock starts, so generating random numbers is not part of the
// measured time, then looks up its words pass after pass.
int main() {
    constexpr size_t kBufferWords = size_t{1} << 20;  // 8 MiB of random words, reused
    constexpr uint64_t kTotalWords = 100'000'000;
    std::vector<uint64_t> words(kBufferWords);
    // The fixed seed gives the same words on every run, so the checksum and invalid share can be
    // compared between runs.
    std::mt19937_64 random(20261216);
    for (uint64_t& w : words) {
        w = random();
    }

    uint64_t checksum = 0;
    uint64_t invalid = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t done = 0; done < kTotalWords;) {
        // The last pass is partial: 95 full passes cover 99,614,720 words, leaving 385,280 for the
        // 96th.
        const size_t count = static_cast<size_t>(std::min<uint64_t>(kBufferWords, kTotalWords - done));
        for (size_t i = 0; i < count; i++) {
            const InstOp op = InstTable::GetOp(i * 8, words[i]);
            // Summing the results and printing them keeps the compiler from dropping the lookups;
            // unsigned overflow just wraps.
            checksum += static_cast<uint64_t>(op.Name) + static_cast<uint64_t>(op.Props);
            invalid += op.Emitter == InstEmitterId::None;
        }
        done += count;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("inst_table: %llu random words in %.3f s: %.1f million words/s (%.2f%% invalid, checksum %llu)\n",
                static_cast<unsigned long long>(kTotalWords), seconds, kTotalWords / seconds / 1e6,
                100.0 * static_cast<double>(invalid) / static_cast<double>(kTotalWords),
                static_cast<unsigned long long>(checksum));
    return 0;
}
