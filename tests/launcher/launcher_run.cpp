/*
 * Starts a program in a child process with a controlled environment and gathers its output, exit
 * status and peak memory, and supplies the file helpers that tests use around such runs. A run
 * builds its environment and argument arrays first, then forks, drains both output pipes until
 * they close or the time is up, and finally reaps the child. The pieces share no state, so each
 * run stands alone. Failures to set up a pipe or a temporary folder are thrown, while a program
 * that cannot start shows up as an exit code.
 */
#include "launcher/launcher_run.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Variables a tester's shell may carry that would change what the launcher does.
const char* const kScrubbed[] = {
    "APPDATA", "USERPROFILE", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "FW_LAUNCHER_HOME",
    "FW_APPRUN", "FW_APPRUN_LD_LIBRARY_PATH", "FW_LAUNCHER_NO_UPDATE", "FW_LAUNCHER_PORTABLE_SHA",
    "FW_UPDATE_API", "FW_PREP_SOURCES", "FW_TOOLKIT", "FW_PYTHON", "FW_PREP_JOBS", "FW_DESKTOP_DIR",
    "FW_PORTABLE_EXE", "FW_SYSTEM_PICKER", "FW_TEST_DISK_FREE_GB", "FW_TEST_TOOLS_OK", "APPIMAGE",
    "DISPLAY", "WAYLAND_DISPLAY", "GAMESCOPE_WAYLAND_DISPLAY", "SteamDeck", "SteamGamepadUI",
    "GX9_FULLSCREEN", "GX9_WINDOW_SIZE", "TMPDIR", "TEMP", "TMP",
    "http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
};

// Where a launcher under test asks for releases unless the test names its own server: a loopback
// port that nothing serves, so that no test ever reaches the real release service.
const char kNoReleaseService[] = "http://127.0.0.1:9/releases/latest";

// Later steps override earlier ones: inherited variables, removals, fixed test values, then the
// caller's changes. A nullopt stays in the map as a marker and is dropped only when the strings
// are built, so a caller can remove even HOME.
std::vector<std::string> make_env(const std::string& home, const EnvChanges& changes) {
    std::map<std::string, std::optional<std::string>> all;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        // Splitting at the first '=' keeps later ones in the value: "A=b=c" gives the name "A" and
        // the value "b=c".
        auto eq = kv.find('=');
        if (eq != std::string::npos)
            all[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const char* name : kScrubbed)
        all.erase(name);
    all["HOME"] = home;
    all["FW_UPDATE_API"] = kNoReleaseService;
    all["SDL_VIDEO_DRIVER"] = "dummy";
    for (const auto& [name, value] : changes)
        all[name] = value;
    std::vector<std::string> out;
    for (const auto& [name, value] : all)
        if (value)
            out.push_back(name + "=" + *value);
    return out;
}

}  // namespace

std::string launcher_path() { return FW_BIN_DIR "/fernwick-launcher"; }

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& home_for_user, const EnvChanges& env, const std::string& cwd) {
    // The pointer arrays below point into these strings, so the strings must stay alive and
    // unchanged until execve. Everything is built before the fork because a child forked from a
    // process with several threads should not allocate memory.
    std::vector<std::string> envs = make_env(home_for_user, env);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : envs)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        // The folder changes before execve, so a relative program path is resolved against cwd. A
        // failure here gives exit code 126, a failed execve 127.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // The parent must drop its write ends, or the reads below would never see end of file.
    close(out_pipe[1]);
    close(err_pipe[1]);

    RunResult r;
    // Both pipes are watched together: reading one to its end first could block forever once the
    // child fills the other.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open_fds = 2;
    const int kDeadlineMs = 120000;  // generous: a loaded machine must never make this fail
    int waited = 0;
    while (open_fds > 0) {
        int n = poll(fds, 2, 1000);
        // Only polls that time out count, one second each, so output does not use up the limit.
        if (n == 0 && (waited += 1000) >= kDeadlineMs) {
            kill(pid, SIGKILL);
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[65536];
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll skips a negative descriptor, and the cleanup after the loop does too.
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    int status = 0;
    struct rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives code 3 and signal 0; a kill at the deadline gives code -1 and signal 9.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.max_rss_kb = usage.ru_maxrss;
    return r;
}

TempDir::TempDir() {
    // mkdtemp replaces the X characters in place, so it needs a writable string.
    std::string tmpl = (fs::temp_directory_path() / "fw-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void write_file(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    // The unnamed stream is closed at the end of this statement, so the text can be read back on
    // return.
    std::ofstream(path, std::ios::binary) << text;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void make_dir(const std::string& path) { fs::create_directories(path); }

std::vector<std::string> temporaries_beside(const std::string& path) {
    const std::filesystem::path p(path);
    const std::string stem = p.filename().string() + ".tmp";
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(p.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        // For "a.ini", both "a.ini.tmp" and "a.ini.tmp-7-1" match, but "a.ini.tmpx" does not.
        if (name.compare(0, stem.size(), stem) == 0 && (name.size() == stem.size() || name[stem.size()] == '-'))
            found.push_back(entry.path().string());
    }
    return found;
}

// Empty lines in between are kept: "a\n\nb\n" gives "a", "" and "b", while an empty text gives no
// lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}
