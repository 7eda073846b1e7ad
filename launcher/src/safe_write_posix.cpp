#include "launcher/src/safe_write.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <cstring>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/src/env.h"

namespace {

// Numbers the temporary files of this process.
std::atomic<unsigned long> g_serial{0};

void store(std::string* out, int errnum) {
    if (out)
        *out = std::strerror(errnum);
}

bool write_all(int fd, std::string_view data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string folder_of(const std::string& path) {
    std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Takes the next run of decimal digits at `at` in `s` as written by std::to_string for a number
// from 1 to `max` (no sign, no leading zero); gives 0 when there is none.
unsigned long long take_number(std::string_view s, std::size_t& at, unsigned long long max) {
    if (at >= s.size() || s[at] < '1' || s[at] > '9')
        return 0;
    unsigned long long v = 0;
    for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at) {
        const auto digit = static_cast<unsigned long long>(s[at] - '0');
        if (v > (max - digit) / 10)
            return 0;
        v = v * 10 + digit;
    }
    return v;
}

// The writer's process id when `name` is exactly `base` + ".tmp-PID-N", the name create_temporary
// gives a temporary file of `base`; else 0.
pid_t writer_of(std::string_view name, std::string_view base) {
    const std::string_view mark = ".tmp-";
    if (name.size() <= base.size() + mark.size() || name.substr(0, base.size()) != base ||
        name.substr(base.size(), mark.size()) != mark)
        return 0;
    std::size_t at = base.size() + mark.size();
    const auto pid = static_cast<pid_t>(take_number(name, at, INT_MAX));
    if (pid == 0 || at >= name.size() || name[at] != '-')
        return 0;
    ++at;
    if (take_number(name, at, ULONG_MAX) == 0 || at != name.size())
        return 0;
    return pid;
}

// Whether a process with id `pid` runs (one of another user counts as running).
bool process_runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Removes the entry `name` of the folder `dfd` when it is a regular file of this user that no one
// holds a lock on (a live writer keeps the lock on its temporary file until it is renamed or
// removed, even one whose process id this system cannot see) and the name still leads to the file
// that was checked.
void remove_if_unheld(int dfd, const char* name) {
    int fd = ::openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened{}, named{};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dfd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
        ::unlinkat(dfd, name, 0);
    ::close(fd);
}

}  // namespace

void remove_leftovers(const std::string& folder, const std::vector<std::string>& bases,
                      const std::vector<std::string>& orphans) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    const int dfd = ::dirfd(dir);
    auto left_behind = [&](const char* name) {
        for (const std::string& orphan : orphans)
            if (orphan == name)
                return true;
        for (const std::string& base : bases)
            if (const pid_t pid = writer_of(name, base))
                return !process_runs(pid);
        return false;
    };
    while (const dirent* e = ::readdir(dir))
        if (left_behind(e->d_name))
            remove_if_unheld(dfd, e->d_name);
    ::closedir(dir);
}

void sync_folder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void test_stop_point(const char* step, const std::string& path) {
    static const std::string wanted = env_get("FW_TEST_KILL_AT");
    if (!wanted.empty() && wanted == std::string(step) + " " + path)
        ::kill(::getpid(), SIGKILL);
    // Read at each point: the window's tests set it in their own process for one import.
    const std::string pauses = env_get("FW_TEST_PAUSE_AT");
    if (pauses.empty())
        return;
    const std::string here = std::string(step) + " " + path;
    if (("\n" + pauses + "\n").find("\n" + here + "\n") == std::string::npos)
        return;
    static std::mutex lock;
    static std::set<std::string> passed;
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (!passed.insert(here).second)
            return;
    }
    const std::string gate = env_get("FW_TEST_PAUSE_GATE");
    const int fd = ::open(gate.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string line = here + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    for (int i = 0; written && i < 6000 && ::access(gate.c_str(), F_OK) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int create_temporary(const std::string& path, std::string& tmp, mode_t mode) {
    const std::string stem = path + ".tmp-" + std::to_string(::getpid()) + "-";
    for (;;) {
        tmp = stem + std::to_string(++g_serial);
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST)
            continue;  // a file of an earlier process with this process id: take the next number
        if (fd < 0)
            return fd;
        // The writer's lock tells remove_leftovers that the file is in use. A remover holds
        // the lock only for a moment; a file it removed meanwhile is given up. Should the lock
        // stay out of reach, the file goes on without it (a remover also spares every file whose
        // process runs).
        for (int tries = 0; tries < 100; ++tries) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        struct stat st{};
        if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        return fd;
    }
}

WriteFailure write_file_safely(const std::string& path, std::string_view data, std::string* sys_error) {
    remove_leftovers(folder_of(path), {path.substr(path.find_last_of('/') + 1)});
    std::string tmp;
    int fd = create_temporary(path, tmp);
    if (fd < 0) {
        store(sys_error, errno);
        return WriteFailure::Write;
    }
    // A second descriptor of the same open file keeps the writer's lock after fd is closed (the
    // close is checked before the rename), until the file is renamed or removed.
    const int hold = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // Every failure from here on removes the temporary file; errno of the failing step is kept.
    auto give_up = [&](int errnum, WriteFailure failure) {
        ::unlink(tmp.c_str());
        if (hold >= 0)
            ::close(hold);
        store(sys_error, errnum);
        return failure;
    };
    if (!write_all(fd, data) || ::fsync(fd) != 0) {
        int e = errno;
        ::close(fd);
        return give_up(e, WriteFailure::Write);
    }
    if (::close(fd) != 0)
        return give_up(errno, WriteFailure::Write);
    test_stop_point("write", path);
    if (::rename(tmp.c_str(), path.c_str()) != 0)
        return give_up(errno, WriteFailure::Replace);
    test_stop_point("rename", path);
    if (hold >= 0)
        ::close(hold);
    sync_folder(folder_of(path));
    return WriteFailure::None;
}
