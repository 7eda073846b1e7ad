// The copy and check of a library move on a synthetic library of about 1 GB (build outputs of
// 32 MiB, lifted sources, logs, saves), next to `cp -a` followed by `diff -r` over the same tree in
// the same run. Both sides run twice, alternating, on a warm page cache; the better run of each is
// printed. The tree is written below FW_BENCH_DIR (else the temporary folder) and removed.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/src/proc.h"
#include "launcher/src/tree_copy.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Bytes that do not repeat, so that nothing along the way can shortcut them.
void write_bytes(const std::string& path, std::size_t n, std::uint64_t seed) {
    fs::create_directories(fs::path(path).parent_path());
    std::vector<std::uint64_t> buf((n + 7) / 8);
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (auto& w : buf) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        w = x;
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(buf.data()), std::streamsize(n));
}

// About 1 GB: 28 build files of 32 MiB, 3000 lifted sources of 24 KiB, 200 logs of 8 KiB and
// 400 save files of 16 KiB.
std::int64_t make_library(const std::string& root) {
    std::uint64_t seed = 1;
    std::int64_t total = 0;
    auto put = [&](const std::string& rel, std::size_t n) {
        write_bytes(root + "/" + rel, n, seed++);
        total += std::int64_t(n);
    };
    for (int i = 0; i < 28; ++i)
        put("games/tvrm/runtime" + std::to_string(i) + ".bin", std::size_t(32) << 20);
    for (int i = 0; i < 3000; ++i)
        put("gen/tvrm/chunk" + std::to_string(i / 100) + "/c" + std::to_string(i) + ".c", 24 << 10);
    for (int i = 0; i < 200; ++i)
        put("logs/tvrm-" + std::to_string(i) + ".log", 8 << 10);
    for (int i = 0; i < 400; ++i)
        put("games/tvrm/profile/slot" + std::to_string(i) + ".sav", 16 << 10);
    put("games/tvrm/gx9.ini", 200);
    put("library.ini", 300);
    return total;
}

// The launcher's way: every top-level entry copied, then every one checked.
double ours(const std::string& src, const std::string& dst) {
    std::vector<std::string> items;
    for (const auto& e : fs::directory_iterator(src))
        items.push_back(e.path().filename().string());
    fs::create_directories(dst);
    std::atomic<std::int64_t> done{0};
    std::string err;
    const auto t0 = Clock::now();
    for (const std::string& name : items)
        if (!copy_tree(src + "/" + name, dst + "/" + name, done, &err)) {
            std::fprintf(stderr, "copy failed: %s\n", err.c_str());
            std::exit(1);
        }
    for (const std::string& name : items)
        if (!same_tree(src + "/" + name, dst + "/" + name, &err)) {
            std::fprintf(stderr, "check failed: %s\n", err.c_str());
            std::exit(1);
        }
    return since(t0);
}

double peer(const std::string& src, const std::string& dst) {
    std::string out;
    const auto t0 = Clock::now();
    if (proc_run({"cp", "-a", src, dst}, "", {}, out, 0) != 0 || proc_run({"diff", "-r", src, dst}, "", {}, out, 0) != 0) {
        std::fprintf(stderr, "cp -a / diff -r failed\n");
        std::exit(1);
    }
    return since(t0);
}

}  // namespace

int main() {
    const char* base = std::getenv("FW_BENCH_DIR");
    const std::string work = (fs::path(base && *base ? base : fs::temp_directory_path().string()) /
                              ("fw-copy-bench-" + std::to_string(::getpid())))
                                 .string();
    const std::string src = work + "/library";
    const std::int64_t bytes = make_library(src);
    std::printf("library: %.0f MB in %s\n", double(bytes) / 1e6, src.c_str());

    double best_ours = 1e30, best_peer = 1e30;
    for (int round = 0; round < 2; ++round) {
        const double a = ours(src, work + "/ours");
        fs::remove_all(work + "/ours");
        const double b = peer(src, work + "/peer");
        fs::remove_all(work + "/peer");
        std::printf("round %d: copy and check %.2f s, cp -a + diff -r %.2f s\n", round + 1, a, b);
        best_ours = std::min(best_ours, a);
        best_peer = std::min(best_peer, b);
    }
    fs::remove_all(work);
    const double mb = double(bytes) / 1e6;
    std::printf("copy and check:   %.0f MB/s\n", mb / best_ours);
    std::printf("cp -a + diff -r:  %.0f MB/s\n", mb / best_peer);
    std::printf("ratio (ours / cp -a + diff -r): %.2f\n", best_peer / best_ours);
    return 0;
}
