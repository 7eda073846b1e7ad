// The per-game lock on POSIX: flock on an open file description of the lock file, so two
// objects of one process exclude each other too, and the system releases it with the holder.
#ifndef _WIN32

#include "launcher/src/game_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

}  // namespace

GameLock::GameLock(const std::string& home, const std::string& game) : path_(home + "/games/" + game + ".lock") {
    std::error_code ec;
    std::filesystem::create_directories(home + "/games", ec);
    // O_NOFOLLOW: a link planted in the lock's place is refused, not followed to another file.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return;
    }
    struct stat st{};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = "not a regular file";
        ::close(fd_);
        fd_ = -1;
        return;
    }
    int r;
    do {
        r = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int e = errno;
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
    state_ = Held;
    const std::string text = std::to_string(static_cast<long long>(::getpid())) + "\n";
    if (::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] ssize_t n = ::pwrite(fd_, text.data(), text.size(), 0);
    }
}

GameLock::~GameLock() {
    if (fd_ < 0)
        return;
    // The file stays (removing it would race with a process that has just opened it); emptied,
    // it names no holder.
    [[maybe_unused]] int r = ::ftruncate(fd_, 0);
    ::close(fd_);  // closing the last descriptor of the open file description drops the lock
}

#endif  // _WIN32
