// SHA-256 throughput of the built-in algorithm (with the processor's SHA instructions where it has
// them, and in plain C++) and of libcrypto over one 256 MB buffer, measured in the same run.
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

}  // namespace

int main() {
    std::vector<unsigned char> data(256u * 1000 * 1000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>((i * 2654435761u) >> 11);
    bool library = false;
    double plain = throughput(sha256_new_plain, data, &library);
    double builtin = throughput(sha256_new_portable, data, &library);
    double lib = throughput(sha256_new, data, &library);
    std::printf("buffer: 256 MB, best of 3 runs\n");
    std::printf("built-in SHA-256 (plain C++):  %8.1f MB/s\n", plain);
    std::printf("built-in SHA-256 (%s): %8.1f MB/s\n", sha256_builtin_engine(), builtin);
    if (!library) {
        std::printf("libcrypto SHA-256: not available (backend %s)\n", sha256_backend());
        return 0;
    }
    std::printf("libcrypto SHA-256: %8.1f MB/s\n", lib);
    std::printf("built-in / libcrypto: %.2fx (plain C++ / libcrypto: %.2fx)\n", builtin / lib, plain / lib);
    return 0;
}
