// POSIX child processes: posix_spawn with an argument vector, a new session per child, pipes and
// files opened close-on-exec, poll() on the output and on the child's end together (a process
// descriptor, else a SIGCHLD self-pipe) with deadlines, and waitpid reaping.
#ifndef _WIN32

#include "launcher/src/proc.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// How long a child's group gets to end after SIGTERM before SIGKILL follows.
constexpr int kTermGraceMs = 500;
// How long output is still read after the child has ended (grandchildren may hold the pipe).
constexpr int kDrainMs = 300;
// How long output is still read after the child's group was killed (only a process that left
// the group can still hold the pipe then).
constexpr int kKilledDrainMs = 100;

// Children started by proc_spawn and not yet reported ended by proc_poll: process id -> the id
// waitpid takes. Guarded by g_proc_mu, which is never held while starting or waiting for a child.
std::map<std::int64_t, ::pid_t> g_procs;
std::mutex g_proc_mu;

int ms_left(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left > INT_MAX ? INT_MAX : left);
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A list of texts as the zero-terminated pointer array that exec takes; valid while `texts` lives.
std::vector<char*> c_array(std::vector<std::string>& texts) {
    std::vector<char*> a;
    a.reserve(texts.size() + 1);
    for (std::string& t : texts) a.push_back(t.data());
    a.push_back(nullptr);
    return a;
}

std::vector<std::string> launcher_env() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    return env;
}

// The program to execute for `name`: a path (a name with "/") made absolute against the
// launcher's working folder, as the child may start in another one; otherwise the first
// executable file of that name in the folders of the child's own PATH (so that a PATH given for
// the child decides, not the launcher's). Empty when there is none.
std::string program_path(const std::string& name, const std::vector<std::string>& child_env) {
    if (name.find('/') != std::string::npos) {
        std::error_code ec;
        std::filesystem::path abs = std::filesystem::absolute(name, ec);
        return ec ? std::string() : abs.string();
    }
    if (name.empty()) return name;
    std::string path;
    for (const std::string& e : child_env) {
        if (e.rfind("PATH=", 0) == 0) path = e.substr(5);
    }
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            std::string candidate = path.substr(start, end - start) + "/" + name;
            struct stat st{};
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return std::string();
}

// The spawn set-up shared by every child: a new session (so the child leads its own process group
// and has no controlling terminal), default dispositions for the signals the launcher might
// ignore or catch, an empty signal mask, and every descriptor above 2 closed.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attr_);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTTIN, SIGTTOU, SIGTSTP}) {
            sigaddset(&defaults, sig);
        }
        posix_spawnattr_setsigmask(&attr_, &none);
        posix_spawnattr_setsigdefault(&attr_, &defaults);
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Standard output (and standard error when `err_too`) become `fd` in the child.
    void redirect_output(int fd, bool err_too) {
        posix_spawn_file_actions_adddup2(&actions_, fd, STDOUT_FILENO);
        if (err_too) posix_spawn_file_actions_adddup2(&actions_, fd, STDERR_FILENO);
    }

    // Standard error becomes `fd` in the child.
    void redirect_error(int fd) { posix_spawn_file_actions_adddup2(&actions_, fd, STDERR_FILENO); }

    // Starts the child; gives its id or -1. Must be called last: it adds the final file actions.
    ::pid_t start(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env) {
        posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
        if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions_, cwd.c_str());
        std::vector<std::string> child_env = proc_child_env(launcher_env(), env);
        std::string program = program_path(argv[0], child_env);
        if (program.empty()) return -1;
        std::vector<std::string> args = argv;
        std::vector<char*> c_args = c_array(args), c_env = c_array(child_env);
        ::pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), &actions_, &attr_, c_args.data(), c_env.data()) != 0) return -1;
        return pid;
    }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

// Whether the child has ended, without reaping it (its id, and so its group's id, stays taken).
bool has_ended(::pid_t pid) {
    siginfo_t info{};
    int r;
    do {
        r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (r < 0 && errno == EINTR);
    return r < 0 || info.si_pid == pid;  // a failed wait means the child can no longer be waited for
}

// Ends the child's whole process group: SIGTERM, up to kTermGraceMs for the child to end, then
// SIGKILL for whatever of the group is left. The child is not reaped here, so its group id cannot
// have been reused when SIGKILL is sent.
void end_group(::pid_t pid) {
    ::killpg(pid, SIGTERM);
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kTermGraceMs);
    while (!has_ended(pid) && Clock::now() < deadline) ::poll(nullptr, 0, 10);
    ::killpg(pid, SIGKILL);
}

// Reaps the child and tells how it ended.
ProcResult reap(::pid_t pid) {
    int st = 0;
    ::pid_t r;
    do {
        r = ::waitpid(pid, &st, 0);
    } while (r < 0 && errno == EINTR);
    if (r != pid) return {ProcResult::Unknown, -1};
    if (WIFEXITED(st)) return {ProcResult::Exited, WEXITSTATUS(st)};
    if (WIFSIGNALED(st)) return {ProcResult::Signaled, WTERMSIG(st)};
    return {ProcResult::Unknown, -1};
}

// Children that are ignored (SIGCHLD set to SIG_IGN, as a parent may leave it) are reaped by the
// system at once, and their exit codes are lost: the runner puts the default back before a start.
void keep_exit_codes() {
    struct sigaction now{};
    if (::sigaction(SIGCHLD, nullptr, &now) == 0 && now.sa_handler == SIG_IGN && !(now.sa_flags & SA_SIGINFO)) {
        struct sigaction dfl{};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        ::sigaction(SIGCHLD, &dfl, nullptr);
    }
}

// The SIGCHLD self-pipe, the way to wake on a child's end where the kernel has no process
// descriptors: its handler writes one byte for every SIGCHLD. It is installed once, and only over
// the default (or ignored) disposition, never over a handler of someone else's. Every waiter
// empties the pipe when it wakes, so with several waiters at once one of them may miss a byte and
// notices the end at its next slice instead.
int g_chld_pipe[2] = {-1, -1};
std::atomic<bool> g_use_pidfd{true};

void on_sigchld(int) {
    const int saved = errno;
    if (g_chld_pipe[1] >= 0) {
        [[maybe_unused]] ssize_t n = ::write(g_chld_pipe[1], "c", 1);
    }
    errno = saved;
}

int sigchld_pipe() {
    static const int fd = [] {
        if (::pipe2(g_chld_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
        struct sigaction now{};
        if (::sigaction(SIGCHLD, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) ||
            (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN)) {
            return -1;
        }
        struct sigaction act{};
        act.sa_handler = on_sigchld;
        sigemptyset(&act.sa_mask);
        act.sa_flags = SA_RESTART | SA_NOCLDSTOP;
        return ::sigaction(SIGCHLD, &act, nullptr) == 0 ? g_chld_pipe[0] : -1;
    }();
    return fd;
}

// What a waiter polls, beside the child's output, to wake as soon as the child ends: a process
// descriptor of the child (readable once it has ended), else the SIGCHLD self-pipe (readable
// after any child's end), else nothing (the waiter then looks once per slice).
class EndWatch {
public:
    explicit EndWatch(::pid_t pid) {
        if (g_use_pidfd.load()) {
            fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
            if (fd_ >= 0) {
                own_ = true;
                return;
            }
        }
        fd_ = sigchld_pipe();
    }
    ~EndWatch() {
        if (own_) ::close(fd_);
    }
    EndWatch(const EndWatch&) = delete;
    EndWatch& operator=(const EndWatch&) = delete;

    int fd() const { return fd_; }
    // After the descriptor was seen readable: empties the self-pipe (a process descriptor stays
    // readable by itself).
    void consume() const {
        if (own_ || fd_ < 0) return;
        char buf[64];
        while (::read(fd_, buf, sizeof buf) > 0) {
        }
    }

private:
    int fd_ = -1;
    bool own_ = false;  // fd_ is a process descriptor of this watch's own
};

// Reads what `fd` holds into `run.on_output` until the end of the output or until `deadline`,
// looking at the clock after every piece, so that a child that never stops writing cannot hold
// the caller past it. Gives false at the end of the output, true when the deadline came first.
bool read_until(int fd, const ProcStream& run, std::vector<char>& buf, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, ms_left(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return r == 0;
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        if (run.on_output) run.on_output(std::string_view(buf.data(), static_cast<std::size_t>(n)));
        if (Clock::now() >= deadline) return true;
    }
}

}  // namespace

void proc_testing_use_pidfd(bool on) { g_use_pidfd = on; }

ProcResult proc_stream(const ProcStream& run) {
    if (run.argv.empty()) return {};
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    int rd = fds[0], wr = fds[1];

    int err_fd = -1;
    if (!run.join_stderr && !run.err_log.empty())
        err_fd = ::open(run.err_log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);

    keep_exit_codes();
    ::pid_t pid;
    {
        SpawnSetup setup;
        setup.redirect_output(wr, run.join_stderr);
        if (err_fd >= 0) setup.redirect_error(err_fd);
        pid = setup.start(run.argv, run.cwd, run.env);
    }
    close_fd(wr);
    close_fd(err_fd);
    if (pid < 0) {
        close_fd(rd);
        return {};
    }
    const EndWatch watch(pid);

    const int wait_ms = run.wait_ms > 0 ? run.wait_ms : 10;
    const bool limited = run.timeout_ms > 0;
    const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(limited ? run.timeout_ms : 0);
    std::vector<char> buf(run.chunk > 0 ? run.chunk : 16384);
    bool open = true;        // the pipe has not reached its end
    bool look = true;        // the child may have ended: ask
    Clock::time_point next_look = Clock::now();
    ProcResult::Kind stop = ProcResult::Exited;

    // One round per piece of output or per wake-up, so the cancel flag and the clock are looked
    // at between any two reads, however fast the child writes.
    for (;;) {
        Clock::time_point now = Clock::now();
        if (look || now >= next_look) {
            if (has_ended(pid)) break;
            look = false;
            next_look = now + std::chrono::milliseconds(wait_ms);
        }
        if (run.cancel && run.cancel->load()) {
            stop = ProcResult::Cancelled;
            break;
        }
        if (limited && now >= limit) {
            stop = ProcResult::TimedOut;
            break;
        }
        Clock::time_point wake = next_look;
        if (limited && limit < wake) wake = limit;
        pollfd p[2];
        nfds_t n = 0;
        int out_at = -1, end_at = -1;
        if (open) {
            out_at = static_cast<int>(n);
            p[n++] = {rd, POLLIN, 0};
        }
        if (watch.fd() >= 0) {
            end_at = static_cast<int>(n);
            p[n++] = {watch.fd(), POLLIN, 0};
        }
        int r = ::poll(p, n, ms_left(wake));
        if (r < 0) {
            if (errno != EINTR) look = true;
            continue;
        }
        if (r == 0) {
            look = true;
            continue;
        }
        if (end_at >= 0 && p[end_at].revents) {
            watch.consume();
            look = true;
        }
        if (out_at >= 0 && p[out_at].revents) {
            ssize_t got = ::read(rd, buf.data(), buf.size());
            if (got > 0) {
                if (run.on_output) run.on_output(std::string_view(buf.data(), static_cast<std::size_t>(got)));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                open = false;
                look = true;
            }
        }
    }

    if (stop != ProcResult::Exited) {
        end_group(pid);
    } else {
        // The child ended on its own; what it started in its group must not outlive it. They
        // get SIGTERM, and as long as the drain lasts to end and close the output.
        ::killpg(pid, SIGTERM);
    }
    if (open) open = read_until(rd, run, buf, Clock::now() + std::chrono::milliseconds(kDrainMs));
    ::killpg(pid, SIGKILL);  // the child is still unreaped, so its group id is still its own
    if (open) read_until(rd, run, buf, Clock::now() + std::chrono::milliseconds(kKilledDrainMs));
    close_fd(rd);

    ProcResult r = reap(pid);
    if (stop != ProcResult::Exited) r = {stop, -1};
    return r;
}

std::int64_t proc_spawn(const std::vector<std::string>& argv, const std::string& cwd, const std::string& log) {
    if (argv.empty()) return -1;
    int log_fd = -1;
    if (!log.empty()) log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    keep_exit_codes();
    ::pid_t pid;
    {
        SpawnSetup setup;
        if (log_fd >= 0) setup.redirect_output(log_fd, true);
        pid = setup.start(argv, cwd, {});
    }
    close_fd(log_fd);
    if (pid < 0) return -1;
    std::lock_guard<std::mutex> lock(g_proc_mu);
    g_procs[pid] = pid;
    return pid;
}

int proc_poll(std::int64_t pid, int* status) {
    if (pid <= 0 || pid > INT_MAX) return -1;
    {
        std::lock_guard<std::mutex> lock(g_proc_mu);
        auto it = g_procs.find(pid);
        if (it != g_procs.end()) {
            // A non-blocking wait under the lock, so that two threads polling the same child
            // cannot both reap it.
            int st = 0;
            ::pid_t r;
            do {
                r = ::waitpid(it->second, &st, WNOHANG);
            } while (r < 0 && errno == EINTR);
            if (r == 0) return 1;
            g_procs.erase(it);
            if (r != static_cast<::pid_t>(pid)) return -1;
            if (WIFEXITED(st)) {
                if (status) *status = WEXITSTATUS(st);
                return 0;
            }
            if (WIFSIGNALED(st)) {
                if (status) *status = 128 + WTERMSIG(st);
                return 0;
            }
            return -1;
        }
    }
    // Not one of ours: it can only be seen to exist, not waited for.
    return ::kill(static_cast<::pid_t>(pid), 0) == 0 ? 1 : -1;
}

#endif  // _WIN32
