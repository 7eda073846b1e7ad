// The deep copy check's throughput on a synthetic copy of about 2 GB (six 256 MiB and 2000
// 256 KiB romfs files), through the test launcher (fernwick-launcher-synthetic, which compiles in
// that copy's manifest), as it runs by default (two built-in streams per worker where the
// processor has SHA instructions, else libcrypto) and with FW_LAUNCHER_PORTABLE_SHA set, next to
// sha256sum over the same romfs files in the same run, and beside four times one core's libcrypto
// SHA-256 over a buffer in memory (four workers at the library's speed). Each figure is the median
// of three runs. The copy is written below the temporary folder and removed.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/src/json.h"
#include "launcher/src/proc.h"
#include "launcher/src/sha256.h"
#include "launcher/src/verify.h"
#include "tests/fixtures/synthetic_copy.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct CheckRun {
    std::string result;
    double bytes = 0, seconds = 0, wall = 0;
    double user = 0, sys = 0;  // processor time of the launcher, in seconds
};

double children_seconds(bool user) {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    const timeval& t = user ? u.ru_utime : u.ru_stime;
    return (double)t.tv_sec + (double)t.tv_usec / 1e6;
}

CheckRun deep_check(const std::string& home, const std::string& root, const std::vector<std::string>& env) {
    std::string out;
    const double user0 = children_seconds(true), sys0 = children_seconds(false);
    auto t0 = Clock::now();
    proc_run({FW_BIN_DIR "/fernwick-launcher-synthetic", "--home", home, "--verify", "tvff", root}, "", env, out, 0);
    CheckRun r;
    r.wall = since(t0);
    r.user = children_seconds(true) - user0;
    r.sys = children_seconds(false) - sys0;
    Json j;
    if (!json_parse(out, j)) {
        r.result = "unreadable report";
        return r;
    }
    r.result = j["result"].s();
    r.bytes = j["bytes_hashed"].n();
    r.seconds = j["seconds"].n();
    return r;
}

double load_average() {
    double load = -1;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1;
        std::fclose(f);
    }
    return load;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One core's SHA-256 through libcrypto over 64 MB in memory, the best of five passes (the least
// disturbed by the rest of the machine), in MB/s; 0 without libcrypto. `chunk` is the size of the
// buffer fed over and over: the whole 64 MB (streamed from memory), or a piece that stays in the
// core's cache (the hashing alone).
double one_core_libcrypto(std::size_t chunk) {
    constexpr std::size_t kTotal = 64u * 1000 * 1000;
    std::vector<unsigned char> data(std::min(chunk, kTotal));
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>((i * 2654435761u) >> 11);
    double best = 0;
    for (int pass = 0; pass < 5; ++pass) {
        Sha256* s = sha256_new();
        if (!s || !s->evp) {
            if (s) {
                unsigned char ignored[32];
                sha256_final(s, ignored);
            }
            return 0;
        }
        auto t0 = Clock::now();
        std::size_t fed = 0;
        for (; fed + data.size() <= kTotal; fed += data.size())
            sha256_update(s, data.data(), data.size());
        unsigned char digest[32];
        sha256_final(s, digest);
        best = std::max(best, fed / since(t0) / 1e6);
    }
    return best;
}

// One core hashing two streams at once (sha256_update2) over 256 KiB pieces that stay in the
// core's cache, the best of five passes over 64 MB each, in MB/s of both streams together.
double one_core_two_streams() {
    constexpr std::size_t kTotal = 64u * 1000 * 1000, kPiece = 256u * 1024;
    std::vector<unsigned char> data(2 * kPiece);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>((i * 2654435761u) >> 11);
    double best = 0;
    for (int pass = 0; pass < 5; ++pass) {
        Sha256* a = sha256_new_paired();
        Sha256* b = sha256_new_paired();
        auto t0 = Clock::now();
        std::size_t fed = 0;
        for (; fed + 2 * kPiece <= kTotal; fed += 2 * kPiece)
            sha256_update2(a, data.data(), kPiece, b, data.data() + kPiece, kPiece);
        unsigned char digest[32];
        sha256_final(a, digest);
        sha256_final(b, digest);
        best = std::max(best, fed / since(t0) / 1e6);
    }
    return best;
}

}  // namespace

int main() {
    const Manifest m = synthetic::load_manifest(FW_SOURCE_DIR "/tests/fixtures/manifests", "6-tvff-2.0.0.txt");
    if (m.files.empty()) {
        std::fprintf(stderr, "verify_bench: the benchmark manifest cannot be read\n");
        return 1;
    }
    const fs::path dir = fs::temp_directory_path() / ("fw-verify-bench-" + std::to_string(::getpid()));
    const fs::path root = dir / "copy";

    auto t0 = Clock::now();
    synthetic::write_copy(root, m);
    std::vector<std::string> sums{"sha256sum"};
    double romfs_bytes = 0;
    for (const ManifestFile& f : m.files) {
        if (f.path.starts_with("romfs/")) {
            sums.push_back((root / f.path).string());
            romfs_bytes += static_cast<double>(f.size);
        }
    }
    std::printf("synthetic copy: %zu files, %.0f MB of romfs, written in %.1f s\n", m.files.size(),
                romfs_bytes / 1e6, since(t0));
    std::printf("hardware threads: %u, hashing workers: %d\n", std::thread::hardware_concurrency(),
                verify_worker_count(std::thread::hardware_concurrency()));
    std::printf("load average at the start (other work on this machine): %.1f\n", load_average());

    std::string ignored;
    proc_run(sums, "", {}, ignored, 0);  // brings every file into the page cache
    const std::string home = (dir / "home").string();
    std::vector<double> sum_rates, core_rates, cached_rates, pair_rates, check_rates, builtin_rates, check_user, check_sys;
    CheckRun check, builtin;
    for (int round = 0; round < 3; ++round) {
        t0 = Clock::now();
        proc_run(sums, "", {}, ignored, 0);
        sum_rates.push_back(romfs_bytes / since(t0) / 1e6);
        core_rates.push_back(one_core_libcrypto(64u * 1000 * 1000));
        cached_rates.push_back(one_core_libcrypto(256u * 1024));
        pair_rates.push_back(one_core_two_streams());
        check = deep_check(home, root.string(), {});
        check_rates.push_back(check.seconds > 0 ? check.bytes / check.seconds / 1e6 : 0);
        check_user.push_back(check.user);
        check_sys.push_back(check.sys);
        builtin = deep_check(home, root.string(), {"FW_LAUNCHER_PORTABLE_SHA=1"});
        builtin_rates.push_back(builtin.seconds > 0 ? builtin.bytes / builtin.seconds / 1e6 : 0);
    }
    const double sum_rate = median(sum_rates), core = median(core_rates), core_cached = median(cached_rates);
    const double pair = median(pair_rates), check_rate = median(check_rates), builtin_rate = median(builtin_rates);
    const char* engine = sha256_two_streams() ? "two built-in streams per worker" : sha256_backend();
    std::printf("medians of 3 runs\n");
    std::printf("sha256sum (one process):             %8.1f MB/s\n", sum_rate);
    std::printf("libcrypto, one core, in memory:      %8.1f MB/s (best of 5; 4 cores: %.1f MB/s)\n", core, 4 * core);
    std::printf("libcrypto, one core, 256 KiB pieces: %8.1f MB/s (hashing alone; 4 cores: %.1f MB/s)\n", core_cached,
                4 * core_cached);
    std::printf("built-in, one core, two streams:     %8.1f MB/s (%s, hashing alone)\n", pair,
                sha256_two_streams() ? "interleaved" : "one after another");
    std::printf("deep check (%s): %8.1f MB/s (result %s)  %.2fx sha256sum\n", engine, check_rate,
                check.result.c_str(), check_rate / sum_rate);
    std::printf("deep check, FW_LAUNCHER_PORTABLE_SHA set: %8.1f MB/s (result %s)  %.2fx sha256sum\n",
                builtin_rate, builtin.result.c_str(), builtin_rate / sum_rate);
    // Where the time goes: the processor time of the whole launcher run (hashing in user mode;
    // the kernel's copies out of the page cache, opening the files, in system mode).
    const double user = median(check_user), sys = median(check_sys);
    std::printf("deep check, processor time: %.2f s user + %.2f s system for %.0f MB: %.1f MB per "
                "processor-second (%.0f%% of one core's libcrypto), %.0f%% of it in the kernel\n",
                user, sys, check.bytes / 1e6, check.bytes / (user + sys) / 1e6,
                core > 0 ? 100 * check.bytes / (user + sys) / 1e6 / core : 0.0, 100 * sys / (user + sys));
    if (core > 0) {
        std::printf("deep check: %.0f%% of 4x one core's libcrypto (target >= 85%%: %s)\n",
                    100 * check_rate / (4 * core), check_rate >= 0.85 * 4 * core ? "met" : "NOT met");
        std::printf("deep check: %.0f%% of 4x one core's libcrypto hashing alone\n", 100 * check_rate / (4 * core_cached));
    }
    else
        std::printf("libcrypto is not available: no four-core figure\n");
    std::printf("load average at the end (other work on this machine): %.1f\n", load_average());

    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
