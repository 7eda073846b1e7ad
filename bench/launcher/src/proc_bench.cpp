// Figures of the child-process layer: the cost of one short run, of one detached run noticed by
// polling, and the rate at which a child's output is captured.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "launcher/src/proc.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

}  // namespace

int main() {
    constexpr int kRuns = 50;
    std::string out;

    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < kRuns; ++i)
        proc_run({"/bin/true"}, "", {}, out, 10000);
    std::printf("proc_run /bin/true: %.2f ms per run (%d runs)\n", ms_since(t0) / kRuns, kRuns);

    t0 = Clock::now();
    for (int i = 0; i < kRuns; ++i) {
        std::int64_t pid = proc_spawn({"/bin/true"}, "", "");
        while (proc_poll(pid, nullptr) == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("proc_spawn + proc_poll /bin/true: %.2f ms per run (%d runs)\n", ms_since(t0) / kRuns, kRuns);

    constexpr int kMegabytes = 64;
    t0 = Clock::now();
    proc_run({"/bin/sh", "-c", "head -c " + std::to_string(kMegabytes << 20) + " /dev/zero"}, "", {}, out, 60000);
    double ms = ms_since(t0);
    std::printf("proc_run capture into memory: %zu bytes in %.1f ms, %.0f MB/s\n", out.size(), ms,
                kMegabytes / (ms / 1000.0));

    ProcStream run;
    run.argv = {"/bin/sh", "-c", "head -c " + std::to_string(kMegabytes << 20) + " /dev/zero"};
    std::size_t bytes = 0;
    run.on_output = [&bytes](std::string_view piece) { bytes += piece.size(); };
    t0 = Clock::now();
    proc_stream(run);
    ms = ms_since(t0);
    std::printf("proc_stream pipe rate (output counted, not kept): %zu bytes in %.1f ms, %.0f MB/s\n", bytes, ms,
                kMegabytes / (ms / 1000.0));
    return 0;
}
