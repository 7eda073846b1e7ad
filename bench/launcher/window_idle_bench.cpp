// Idle cost of the launcher window: starts the real launcher with a data folder of no games and
// no script, lets it settle, then reports the processor time it used over 5 s of idling (as a share
// of one core), its peak resident memory, and the window's own figures per frame (pixels filled
// against the window's area, build and submit time). Each renderer (SDL's offscreen video driver
// with its default renderer, and the dummy driver with the software renderer) runs once with the
// artwork's still layers and once with all of it drawn as geometry, the peer, both after a first
// start in the same data folder (whose peak memory is printed too). Under an X display
// (e.g. xvfb-run -a) a last run marks the window minimized as a window manager does.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>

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

struct Run {
    double cpu = -1;      // share of one core, in percent
    double rss_mb = 0;
    std::string stats;    // the launcher's frame-stats line
    double fill = 0;      // pixels filled per frame against the window's area
    long frames = 0;      // frames drawn over the whole run (about 7 s)
    double cpu_ms_per_frame() const { return frames > 0 && cpu >= 0 ? cpu / 100 * 7.0 / frames * 1000 : 0; }
};

// Starts the launcher with `args`, the benchmark's environment with `env` added and the data
// folder `home`, its standard error going to `err`. Gives its process id, or -1.
pid_t start_launcher(const std::string& home, const std::vector<std::string>& env, std::vector<std::string> args,
                     const std::string& err) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("SDL_VIDEO_DRIVER=", 0) != 0 && v.rfind("SDL_RENDER_DRIVER=", 0) != 0 &&
            v.rfind("FW_LAUNCHER_NO_ART_CACHE=", 0) != 0)
            vars.push_back(v);
    }
    vars.insert(vars.end(), env.begin(), env.end());
    vars.push_back("FW_LAUNCHER_HOME=" + home);
    vars.push_back("FW_LAUNCHER_NO_UPDATE=1");
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string bin = FW_BIN_DIR "/fernwick-launcher";
    std::vector<char*> argv = {bin.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        std::fprintf(stderr, "window_idle_bench: cannot start %s\n", bin.c_str());
        return -1;
    }
    return pid;
}

// Starts the launcher with `env` added, lets it settle, optionally runs `after_settle`, then
// measures 5 s of idling.
Run measure(const std::string& home, const std::vector<std::string>& env, const char* after_settle = nullptr) {
    Run r;
    const std::string err = home + "/stderr.txt";
    std::vector<std::string> stats_env = env;
    stats_env.push_back("FW_LAUNCHER_FRAME_STATS=1");
    const pid_t pid = start_launcher(home, stats_env, {}, err);
    if (pid < 0) return r;
    std::this_thread::sleep_for(std::chrono::seconds(2));  // start-up, the first frames, the layers
    if (after_settle) {
        if (std::system(after_settle) != 0) std::fprintf(stderr, "window_idle_bench: '%s' failed\n", after_settle);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    const long long t0 = cpu_ticks(pid);
    const auto w0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const long long t1 = cpu_ticks(pid);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    const long long hwm = status_kb(pid, "VmHWM");
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (t0 >= 0 && t1 >= 0) r.cpu = 100.0 * (double)(t1 - t0) / (double)sysconf(_SC_CLK_TCK) / wall;
    r.rss_mb = hwm / 1024.0;
    std::ifstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find("frame stats: ");
        if (at != std::string::npos) r.stats = line.substr(at + 13);
    }
    r.frames = std::atol(r.stats.c_str());
    const size_t x = r.stats.find("x the window");
    if (x != std::string::npos) {
        const size_t open = r.stats.rfind('(', x);
        r.fill = std::atof(r.stats.c_str() + open + 1);
    }
    return r;
}

// The first start in a data folder: the launcher draws 40 frames by script and ends; gives its
// peak resident memory in MB (from the child's resource usage). OpenGL drivers that compile
// shaders keep them in a cache inside the data folder, so this start compiles them and every
// later one finds them.
double first_start_mb(const std::string& home, const std::vector<std::string>& env) {
    const pid_t pid = start_launcher(home, env, {"--auto", "frames:40"}, "/dev/null");
    if (pid < 0) return -1;
    int status = 0;
    struct rusage ru {};
    if (wait4(pid, &status, 0, &ru) != pid) return -1;
    return ru.ru_maxrss / 1024.0;
}

void show(const char* name, const Run& r) {
    std::printf("  %-24s %6.2f%% of one core, peak RSS %5.1f MB; %s\n", name, r.cpu, r.rss_mb,
                r.stats.empty() ? "no frame figures" : r.stats.c_str());
}

}  // namespace

int main() {
    char home[] = "/tmp/fw-idle-bench-XXXXXX";
    if (!mkdtemp(home)) return 1;
    bool met = true;
    struct Renderer {
        const char* name;
        std::vector<std::string> env;
    };
    const Renderer renderers[] = {
        {"offscreen driver, default renderer", {"SDL_VIDEO_DRIVER=offscreen"}},
        {"dummy driver, software renderer", {"SDL_VIDEO_DRIVER=dummy", "SDL_RENDER_DRIVER=software"}},
    };
    for (const Renderer& rd : renderers) {
        // A data folder of its own per renderer; its first start fills the shader cache, so that
        // the two measured runs find the same cache, as every start after the first does.
        char dir[] = "/tmp/fw-idle-bench-XXXXXX";
        if (!mkdtemp(dir)) return 1;
        const std::string data = dir;
        const double first_mb = first_start_mb(data, rd.env);
        const Run cached = measure(data, rd.env);
        std::vector<std::string> plain_env = rd.env;
        plain_env.push_back("FW_LAUNCHER_NO_ART_CACHE=1");
        const Run plain = measure(data, plain_env);
        std::printf("%s (1280 x 800 window, idle):\n", rd.name);
        show("still layers:", cached);
        show("all geometry (peer):", plain);
        const double ratio = plain.cpu > 0 ? cached.cpu / plain.cpu : 0;
        // A frame that costs more also makes the idle loop draw fewer frames a second: the cost of
        // one frame is compared too, estimated as the idle share over the run's 7 s divided by
        // the frames the whole run drew.
        std::printf("  processor time per frame: %.1f ms with still layers, %.1f ms all geometry (%.2fx)\n",
                    cached.cpu_ms_per_frame(), plain.cpu_ms_per_frame(),
                    plain.cpu_ms_per_frame() > 0 ? cached.cpu_ms_per_frame() / plain.cpu_ms_per_frame() : 0.0);
        const bool fill_ok = cached.fill > 0 && cached.fill <= 2.5, cpu_ok = cached.cpu >= 0 && ratio <= 0.5,
                   rss_ok = cached.rss_mb <= 120;
        std::printf("  fill %.2fx the window (target <= 2.5x: %s), CPU %.2fx the peer's (target <= 0.5x: %s), "
                    "peak RSS %.1f MB (target <= 120 MB: %s)\n",
                    cached.fill, fill_ok ? "met" : "NOT met", ratio, cpu_ok ? "met" : "NOT met", cached.rss_mb,
                    rss_ok ? "met" : "NOT met");
        std::printf("  first start in an empty data folder (40 frames, shader cache filled): peak RSS %.1f MB\n", first_mb);
        met = met && fill_ok && cpu_ok && rss_ok;
        const std::string rm = "rm -rf " + data;
        if (std::system(rm.c_str()) != 0) {
        }
    }
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        // What a window manager does when it minimizes a window: the window is marked hidden.
        const Run minimized = measure(home, {},
                                      "xprop -name Fernwick -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_HIDDEN");
        std::printf("X display %s:\n", display);
        show("minimized:", minimized);
        const bool ok = minimized.cpu >= 0 && minimized.cpu < 1.0;
        std::printf("  minimized window %.2f%% of one core (target < 1%%: %s)\n", minimized.cpu, ok ? "met" : "NOT met");
        met = met && ok;
    } else {
        std::printf("minimized window: not measured (needs an X display: run under xvfb-run -a)\n");
    }
    std::string rm = std::string("rm -rf ") + home;
    if (std::system(rm.c_str()) != 0) {
    }
    std::printf("targets: %s\n", met ? "all met" : "not all met");
    return 0;
}
