// The shared file lock on POSIX: flock on an open file description of the lock file, so two
// objects of one process exclude each other too, and the system releases it with the holder.
#ifndef _WIN32

#include "launcher/src/file_lock.h"
#include "launcher/src/lock_file_posix.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The most a lock file holds: a process id and a line feed.
constexpr ssize_t kMaxLockText = 24;

// The process id the lock file names; -1 when it names none.
std::int64_t read_holder(int fd) {
    char buf[32] = {};
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0)
        return -1;
    char* end = nullptr;
    long long v = std::strtoll(buf, &end, 10);
    return end != buf && v > 0 ? v : -1;
}

// One try at the lock `op`: 0 when taken, else the errno of the failure.
int try_lock(int fd, int op) {
    int r;
    do {
        r = ::flock(fd, op | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}

// Why the open lock file `fd` is not one that a FileLock made, which it alone may empty and write
// a process id into; empty when it is: a lock file of the launcher's (foreign_lock_file) that is
// empty or holds a process id and a line feed.
std::string not_own(int fd) {
    if (std::string why = foreign_lock_file(fd); !why.empty())
        return why;
    char buf[kMaxLockText + 1];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    bool digits = n >= 0 && n <= kMaxLockText;
    for (ssize_t i = 0; digits && i < n; ++i)
        digits = (buf[i] >= '0' && buf[i] <= '9') || buf[i] == '\n';
    if (!digits)
        return "it is not a lock file of Fernwick's: it holds more than a process id, so it is left as it is";
    return std::string();
}

}  // namespace

int flock_within(int fd, int op, int wait_ms, bool* waited) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(wait_ms, 0));
    auto pause = std::chrono::milliseconds(2);
    int e = try_lock(fd, op);
    if (waited)
        *waited = e == EWOULDBLOCK;
    while (e == EWOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            pause, deadline - std::chrono::steady_clock::now()));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
        e = try_lock(fd, op);
    }
    return e;
}

bool write_all_at(int fd, const std::string& text, long long at) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string foreign_lock_file(int fd) {
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return "not a regular file";
    const std::string refused = "it is not a lock file of Fernwick's: ";
    if (st.st_nlink != 1)
        return refused + "it has " + std::to_string(static_cast<unsigned long long>(st.st_nlink)) +
               " names (a hard link), so it is left as it is";
    if (st.st_uid != ::geteuid())
        return refused + "it belongs to another user (uid " +
               std::to_string(static_cast<unsigned long long>(st.st_uid)) + "), so it is left as it is";
    return std::string();
}

FileLock::FileLock(const std::string& path, int wait_ms) : path_(path) {
    // O_NOFOLLOW: a link planted in the lock's place is refused, not followed to another file.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return;
    }
    error_ = not_own(fd_);
    if (!error_.empty()) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    const int e = flock_within(fd_, LOCK_EX, wait_ms);
    if (e != 0) {
        if (e == EWOULDBLOCK) {
            state_ = Busy;
            holder_ = read_holder(fd_);
        } else {
            error_ = std::strerror(e);
        }
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // A link made to the file while this one waited turns it into someone else's file too.
    error_ = not_own(fd_);
    if (!error_.empty()) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    state_ = Held;
    const std::string text = std::to_string(static_cast<long long>(::getpid())) + "\n";
    if (::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] ssize_t n = ::pwrite(fd_, text.data(), text.size(), 0);
    }
}

FileLock::~FileLock() { release(); }

void FileLock::yield_busy() {
    release();
    state_ = Busy;
    holder_ = -1;
}

void FileLock::release() {
    if (fd_ < 0)
        return;
    // The file stays (removing it would race with a process that has just opened it); emptied,
    // it names no holder.
    struct stat st{};
    if (::fstat(fd_, &st) == 0 && st.st_nlink == 1) {
        [[maybe_unused]] int r = ::ftruncate(fd_, 0);
    }
    ::close(fd_);  // closing the last descriptor of the open file description drops the lock
    fd_ = -1;
}

#endif  // _WIN32
