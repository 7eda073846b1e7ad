// Figures of the child-process layer: the cost of one short run beside a bare posix_spawn and
// waitpid of the same program, of one run as Prepare's runner makes it, of one detached run
// noticed by polling, the rate at which a child's output is captured, and the launcher's
// --status with both games built beside the same with an empty data folder.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "launcher/src/manifest.h"
#include "launcher/src/proc.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The best of `rounds` rounds of `runs` calls of `once`, in milliseconds per call: the least
// disturbed by whatever else the machine is doing.
template <class F>
double per_call_ms(int rounds, int runs, F once) {
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        Clock::time_point t0 = Clock::now();
        for (int i = 0; i < runs; ++i)
            once();
        best = std::min(best, ms_since(t0) / runs);
    }
    return best;
}

// posix_spawn and waitpid of argv, standard output to /dev/null: the bare pair.
int spawn_and_wait(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int st = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &st, 0);
    posix_spawn_file_actions_destroy(&actions);
    return st;
}

void write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A data folder with both games' copies checked and built; the game program is a stand-in
// shell script that answers --settings-dump at once.
void make_built_home(const std::string& root) {
    std::string ini;
    for (const char* id : {"tvrm", "tvff"}) {
        const std::string copy = root + "/copy-" + id;
        fs::create_directories(copy + "/exefs");
        fs::create_directories(copy + "/romfs");
        ini += std::string("[") + id + "]\ncopy = " + copy + "\ncopy_manifest = " + manifest_get(id)->id + "\n";
        const std::string program = root + "/home/games/" + id + "/fernwick";
        write(program, std::string("#!/bin/sh\necho '{\"version\": \"1.0.12\", \"game\": \"") + id +
                           "\", \"groups\": []}'\n");
        fs::permissions(program, fs::perms::owner_all);
    }
    write(root + "/home/library.ini", ini);
}

}  // namespace

int main() {
    constexpr int kRounds = 5, kRuns = 40;
    std::string out;

    const double bare = per_call_ms(kRounds, kRuns, [] { spawn_and_wait({"/bin/true"}); });
    const double run = per_call_ms(kRounds, kRuns, [&out] { proc_run({"/bin/true"}, "", {}, out, 10000); });
    std::printf("posix_spawn + waitpid /bin/true: %.3f ms per run (peer)\n", bare);
    std::printf("proc_run /bin/true: %.3f ms per run, %.2fx the bare pair (target: within 2x)\n", run, run / bare);

    ProcStream runner;
    runner.argv = {"/bin/true"};
    runner.wait_ms = 20;
    runner.chunk = 8192;
    runner.join_stderr = true;
    const double prep = per_call_ms(kRounds, kRuns, [&runner] { proc_stream(runner); });
    std::printf("proc_stream /bin/true as Prepare's runner (20 ms waits): %.3f ms per run, %.2fx the bare pair\n", prep,
                prep / bare);

    proc_testing_use_pidfd(false);
    const double chld = per_call_ms(kRounds, kRuns, [&out] { proc_run({"/bin/true"}, "", {}, out, 10000); });
    proc_testing_use_pidfd(true);
    std::printf("proc_run /bin/true woken by SIGCHLD (systems without process descriptors): %.3f ms per run, %.2fx\n",
                chld, chld / bare);

    const double spawn = per_call_ms(1, kRuns, [] {
        std::int64_t pid = proc_spawn({"/bin/true"}, "", "");
        while (proc_poll(pid, nullptr) == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::printf("proc_spawn + proc_poll (1 ms sleeps) /bin/true: %.3f ms per run\n", spawn);

    constexpr int kMegabytes = 64;
    Clock::time_point t0 = Clock::now();
    proc_run({"/bin/sh", "-c", "head -c " + std::to_string(kMegabytes << 20) + " /dev/zero"}, "", {}, out, 60000);
    double ms = ms_since(t0);
    std::printf("proc_run capture into memory: %zu bytes in %.1f ms, %.0f MB/s\n", out.size(), ms,
                kMegabytes / (ms / 1000.0));

    ProcStream stream;
    stream.argv = {"/bin/sh", "-c", "head -c " + std::to_string(kMegabytes << 20) + " /dev/zero"};
    std::size_t bytes = 0;
    stream.on_output = [&bytes](std::string_view piece) { bytes += piece.size(); };
    t0 = Clock::now();
    proc_stream(stream);
    ms = ms_since(t0);
    std::printf("proc_stream pipe rate (output counted, not kept): %zu bytes in %.1f ms, %.0f MB/s\n", bytes, ms,
                kMegabytes / (ms / 1000.0));

    // --status: the launcher's own start and refresh, with and without two game programs to ask.
    char tmpl[] = "/tmp/fw-proc-bench-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    const std::string root = tmpl;
    make_built_home(root);
    fs::create_directories(root + "/empty");
    const std::string launcher = std::string(FW_BIN_DIR) + "/fernwick-launcher";
    const double empty =
        per_call_ms(kRounds, 10, [&] { spawn_and_wait({launcher, "--home", root + "/empty", "--status"}); });
    const double built =
        per_call_ms(kRounds, 10, [&] { spawn_and_wait({launcher, "--home", root + "/home", "--status"}); });
    const double sh = per_call_ms(kRounds, 10, [&] {
        spawn_and_wait({root + "/home/games/tvrm/fernwick", "--settings-dump"});
    });
    std::printf("--status, empty data folder: %.2f ms\n", empty);
    std::printf("--status, both games built: %.2f ms (target: <= 10 ms), %.2f ms over the empty one; "
                "the stand-in game program alone: %.2f ms per call\n",
                built, built - empty, sh);
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
