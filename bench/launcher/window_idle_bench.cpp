// Idle cost of the launcher window: starts the real launcher with an empty data folder and no
// script, lets it settle, then reports the processor time it used over 5 s of idling (as a share
// of one core) and its peak resident memory. Runs under the display in DISPLAY, or with SDL's
// offscreen video driver when there is none.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// utime + stime of the process in clock ticks, from /proc/PID/stat.
long long cpu_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

// A line of /proc/PID/status in kB (VmHWM: peak resident set).
long long status_kb(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::atoll(line.c_str() + key.size() + 1);
    return -1;
}

}  // namespace

int main() {
    char home[] = "/tmp/fw-idle-bench-XXXXXX";
    if (!mkdtemp(home)) return 1;
    setenv("FW_LAUNCHER_HOME", home, 1);
    setenv("FW_LAUNCHER_NO_UPDATE", "1", 1);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) setenv("SDL_VIDEO_DRIVER", "offscreen", 1);

    std::string bin = FW_BIN_DIR "/fernwick-launcher";
    std::vector<char*> argv = {bin.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "window_idle_bench: cannot start %s\n", bin.c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));  // start-up and the first frames
    const long long t0 = cpu_ticks(pid);
    const auto w0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const long long t1 = cpu_ticks(pid);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    const long long hwm = status_kb(pid, "VmHWM");
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::string rm = std::string("rm -rf ") + home;
    if (std::system(rm.c_str()) != 0) {
    }
    if (t0 < 0 || t1 < 0) {
        std::fprintf(stderr, "window_idle_bench: the launcher ended early (status %d)\n", status);
        return 1;
    }
    const double cpu = (double)(t1 - t0) / (double)sysconf(_SC_CLK_TCK);
    std::printf("window idle: %.2f%% of one core over %.1f s (%s), peak RSS %.1f MB, exit %d\n", 100.0 * cpu / wall, wall,
                display && *display ? "X display" : "offscreen driver", hwm / 1024.0,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
