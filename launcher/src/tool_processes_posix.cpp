// Finding and ending marked processes through /proc: each process is pinned by a process
// descriptor before its environment and status are read, so a signal never reaches a process that
// took a gone one's id meanwhile.
#ifndef _WIN32

#include "launcher/src/tool_processes.h"

#include "launcher/src/files.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long the processes get to end after SIGTERM before SIGKILL follows.
constexpr int kTermGraceMs = 500;
// How often the processes are looked for again while they end.
constexpr int kLookMs = 20;
// The most of a process's environment that is read.
constexpr std::size_t kMaxEnviron = 16u << 20;

// A process pinned by a process descriptor where the system has them (else by its id alone).
struct Pinned {
    pid_t pid = -1;
    int fd = -1;
    bool gone = false;  // it ended before it could be pinned
    explicit Pinned(pid_t p) : pid(p) {
#ifdef SYS_pidfd_open
        fd = static_cast<int>(::syscall(SYS_pidfd_open, p, 0));
        gone = fd < 0 && errno == ESRCH;
#endif
    }
    Pinned(Pinned&& o) noexcept : pid(o.pid), fd(o.fd), gone(o.gone) { o.fd = -1; }
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;
    ~Pinned() {
        if (fd >= 0)
            ::close(fd);
    }
    void signal(int sig) const {
#ifdef SYS_pidfd_send_signal
        if (fd >= 0) {
            ::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0);
            return;
        }
#endif
        ::kill(pid, sig);
    }
};

// The process's state letter and process group from /proc/PID/stat; false when it cannot be read.
bool state_of(pid_t pid, char* state, pid_t* group) {
    std::string stat;
    if (read_regular_file("/proc/" + std::to_string(pid) + "/stat", stat, 4096) != ReadStatus::Ok)
        return false;
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return false;
    *state = stat[close + 2];
    // After the state: the parent's id, then the process group.
    const char* p = stat.c_str() + close + 3;
    char* end = nullptr;
    std::strtol(p, &end, 10);
    const long g = std::strtol(end, &end, 10);
    *group = static_cast<pid_t>(g);
    return true;
}

// Whether the environment of `pid` holds the entry `mark`.
bool carries(pid_t pid, const std::string& mark) {
    std::string env;
    if (read_regular_file("/proc/" + std::to_string(pid) + "/environ", env, kMaxEnviron) != ReadStatus::Ok ||
        env.empty())
        return false;
    env.insert(env.begin(), '\0');
    if (env.back() != '\0')
        env.push_back('\0');
    return env.find(std::string(1, '\0') + mark + '\0') != std::string::npos;
}

// The processes to end: those of this user that carry `mark` (a zombie is gone already), and
// those in a process group whose leader carries it. Such a group goes into `groups`, and a process
// in one of `groups` is ended even once the group's leader is gone (a worker that emptied its
// environment is found through its group alone). A group none of whose processes is left is
// dropped from `groups`: its id may then be given to a new process.
std::vector<Pinned> marked(const std::string& mark, std::set<pid_t>& groups) {
    struct Seen {
        Pinned p;
        pid_t group;
        bool mark;
    };
    std::vector<Seen> seen;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return {};
    const pid_t self = ::getpid();
    const uid_t me = ::geteuid();
    while (const dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        const long id = std::strtol(e->d_name, &end, 10);
        if (id <= 0 || *end != '\0' || id == self)
            continue;
        Pinned p(static_cast<pid_t>(id));
        if (p.gone)
            continue;
        struct stat st{};
        char state = 0;
        pid_t group = -1;
        if (::stat(("/proc/" + std::string(e->d_name)).c_str(), &st) != 0 || st.st_uid != me ||
            !state_of(p.pid, &state, &group) || state == 'Z' || state == 'X')
            continue;
        const bool mark_here = carries(p.pid, mark);
        seen.push_back({std::move(p), group, mark_here});
    }
    ::closedir(proc);
    for (const Seen& s : seen)
        if (s.mark && s.group == s.p.pid)
            groups.insert(s.p.pid);
    std::set<pid_t> left;
    std::vector<Pinned> out;
    for (Seen& s : seen) {
        const bool in_group = groups.count(s.group) != 0;
        if (in_group)
            left.insert(s.group);
        if (s.mark || in_group)
            out.push_back(std::move(s.p));
    }
    groups = std::move(left);
    return out;
}

}  // namespace

int end_marked_processes(const std::string& mark, int wait_ms) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point kill_at = start + std::chrono::milliseconds(kTermGraceMs);
    const Clock::time_point give_up = start + std::chrono::milliseconds(wait_ms > kTermGraceMs ? wait_ms : kTermGraceMs);
    std::set<pid_t> told, groups;
    for (;;) {
        const std::vector<Pinned> left = marked(mark, groups);
        if (left.empty())
            return 0;
        const Clock::time_point now = Clock::now();
        if (now >= give_up)
            return static_cast<int>(left.size());
        for (const Pinned& p : left) {
            if (now >= kill_at)
                p.signal(SIGKILL);
            else if (told.insert(p.pid).second)
                p.signal(SIGTERM);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs));
    }
}

#endif  // _WIN32
