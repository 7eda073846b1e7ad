// SHA-256 throughput of the built-in algorithm (with the processor's SHA instructions where it has
// them, and in plain C++), of two built-in streams hashed at once (the two halves of the buffer,
// as the copy check's workers hash two files) and of libcrypto over one 256 MB buffer, measured in
// the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "launcher/src/sha256.h"

namespace {

// Best of three runs, in MB/s (10^6 bytes per second).
double throughput(Sha256* (*make)(), const std::vector<unsigned char>& data, bool* used_library) {
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        Sha256* s = make();
        *used_library = s->evp != nullptr;
        auto t0 = std::chrono::steady_clock::now();
        sha256_update(s, data.data(), data.size());
        unsigned char digest[32];
        sha256_final(s, digest);
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        double mbs = data.size() / secs / 1e6;
        best = mbs > best ? mbs : best;
    }
    return best;
}

// The two halves of `data` as two streams through sha256_update2, in 256 KiB pieces (the copy
// check's reads); best of three runs, in MB/s of both streams together.
double two_streams(const std::vector<unsigned char>& data) {
    constexpr std::size_t kPiece = 256u << 10;
    const std::size_t half = data.size() / 2;
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        Sha256* a = sha256_new_paired();
        Sha256* b = sha256_new_paired();
        auto t0 = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < half; at += kPiece) {
            const std::size_t n = std::min(kPiece, half - at);
            sha256_update2(a, data.data() + at, n, b, data.data() + half + at, n);
        }
        unsigned char digest[32];
        sha256_final(a, digest);
        sha256_final(b, digest);
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::max(best, 2 * half / secs / 1e6);
    }
    return best;
}

}  // namespace

int main() {
    std::vector<unsigned char> data(256u * 1000 * 1000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>((i * 2654435761u) >> 11);
    bool library = false;
    double plain = throughput(sha256_new_plain, data, &library);
    double builtin = throughput(sha256_new_portable, data, &library);
    double lib = throughput(sha256_new, data, &library);
    double pair = two_streams(data);
    std::printf("buffer: 256 MB, best of 3 runs\n");
    std::printf("built-in SHA-256 (plain C++):  %8.1f MB/s\n", plain);
    std::printf("built-in SHA-256 (%s): %8.1f MB/s\n", sha256_builtin_engine(), builtin);
    std::printf("two streams at once (%s):  %8.1f MB/s\n",
                sha256_two_streams() ? "built-in, interleaved" : "one after another", pair);
    if (!library) {
        std::printf("libcrypto SHA-256: not available (backend %s)\n", sha256_backend());
        return 0;
    }
    std::printf("libcrypto SHA-256: %8.1f MB/s\n", lib);
    std::printf("built-in / libcrypto: %.2fx (plain C++ / libcrypto: %.2fx; two streams / libcrypto: %.2fx)\n",
                builtin / lib, plain / lib, pair / lib);
    return 0;
}
