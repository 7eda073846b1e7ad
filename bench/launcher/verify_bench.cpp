// The deep copy check's throughput on a synthetic copy of about 2 GB (six 256 MiB and 2000
// 256 KiB romfs files), through the test launcher (fernwick-launcher-synthetic, which compiles in
// that copy's manifest), with libcrypto and with the built-in SHA-256, next to sha256sum over the
// same romfs files in the same run. The copy is written below the temporary folder and removed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/src/json.h"
#include "launcher/src/proc.h"
#include "launcher/src/verify.h"
#include "tests/fixtures/synthetic_copy.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct CheckRun {
    std::string result;
    double bytes = 0, seconds = 0, wall = 0;
};

CheckRun deep_check(const std::string& home, const std::string& root, const std::vector<std::string>& env) {
    std::string out;
    auto t0 = Clock::now();
    proc_run({FW_BIN_DIR "/fernwick-launcher-synthetic", "--home", home, "--verify", "tvff", root}, "", env, out, 0);
    CheckRun r;
    r.wall = since(t0);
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

    std::string ignored;
    proc_run(sums, "", {}, ignored, 0);  // brings every file into the page cache
    t0 = Clock::now();
    proc_run(sums, "", {}, ignored, 0);
    const double sum_seconds = since(t0);
    const double sum_rate = romfs_bytes / sum_seconds / 1e6;

    const std::string home = (dir / "home").string();
    const CheckRun lib = deep_check(home, root.string(), {});
    const CheckRun builtin = deep_check(home, root.string(), {"FW_LAUNCHER_PORTABLE_SHA=1"});

    std::printf("sha256sum (one process):        %8.1f MB/s  (%.2f s)\n", sum_rate, sum_seconds);
    for (const auto& [name, r] : {std::pair<const char*, const CheckRun&>{"deep check, libcrypto:        ", lib},
                                  std::pair<const char*, const CheckRun&>{"deep check, built-in SHA-256: ", builtin}}) {
        const double rate = r.seconds > 0 ? r.bytes / r.seconds / 1e6 : 0;
        std::printf("%s %8.1f MB/s  (%.2f s in the check, %.2f s wall; result %s)  %.2fx sha256sum\n", name,
                    rate, r.seconds, r.wall, r.result.c_str(), rate / sum_rate);
    }

    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
