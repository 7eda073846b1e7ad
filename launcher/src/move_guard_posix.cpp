// The move lock on POSIX: flock, shared or exclusive, on an open file description of the lock
// file, so two objects of one process exclude each other too.
#ifndef _WIN32

#include "launcher/src/move_guard.h"
#include "launcher/src/lock_file_posix.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/src/library_move.h"
#include "launcher/src/relocate.h"

namespace fs = std::filesystem;

namespace {

bool g_follow = false;

// The longest folder name the file may hold.
constexpr std::size_t kMaxLeaving = 4096;

}  // namespace

std::string move_guard_file() { return default_launcher_home() + "/library-move.lock"; }

void follow_recorded_library(bool follow) { g_follow = follow; }

std::string move_stamp() {
    struct stat st{};
    if (::lstat(move_guard_file().c_str(), &st) != 0)
        return std::string();
    return std::to_string(static_cast<long long>(st.st_ctim.tv_sec)) + "." +
           std::to_string(static_cast<long long>(st.st_ctim.tv_nsec)) + ":" +
           std::to_string(static_cast<long long>(st.st_size)) + ":" +
           std::to_string(static_cast<unsigned long long>(st.st_ino));
}

MoveGuard::MoveGuard(Mode mode, int wait_ms) {
    const std::string file = move_guard_file();
    if (mode == Exclusive) {
        std::error_code ec;
        fs::create_directories(default_launcher_home(), ec);
    }
    // O_NOFOLLOW: a link planted in the lock's place is refused, not followed to another file.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd_ < 0) {
        error_ = file + ": " + std::strerror(errno);
        return;
    }
    if (!refuse_foreign())
        return;
    const int e = flock_within(fd_, mode == Exclusive ? LOCK_EX : LOCK_SH, wait_ms, &waited_);
    if (e != 0) {
        state_ = e == EWOULDBLOCK ? Busy : Failed;
        if (e != EWOULDBLOCK)
            error_ = file + ": " + std::strerror(e);
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // A link made to the file while this one waited turns it into someone else's file too.
    if (refuse_foreign())
        state_ = Held;
}

bool MoveGuard::refuse_foreign() {
    const std::string why = foreign_lock_file(fd_);
    if (why.empty())
        return true;
    error_ = move_guard_file() + ": " + why;
    ::close(fd_);
    fd_ = -1;
    return false;
}

MoveGuard::~MoveGuard() {
    if (fd_ >= 0)
        ::close(fd_);  // closing the last descriptor of the open file description drops the lock
}

bool MoveGuard::set_leaving(const std::string& folder) {
    if (fd_ < 0 || folder.size() > kMaxLeaving)
        return false;
    const std::string text = folder.empty() ? std::string() : folder + "\n";
    return ::ftruncate(fd_, 0) == 0 && write_all_at(fd_, text, 0) && ::fsync(fd_) == 0;
}

std::string MoveGuard::leaving() const {
    if (fd_ < 0)
        return std::string();
    char buf[kMaxLeaving + 2];
    ssize_t n;
    do {
        n = ::pread(fd_, buf, sizeof buf, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 1 || static_cast<std::size_t>(n) > kMaxLeaving + 1 || buf[n - 1] != '\n')
        return std::string();
    std::string folder(buf, static_cast<std::size_t>(n - 1));
    if (folder.front() != '/' || folder.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return std::string();
    return folder;
}

std::string library_moved_to(const std::string& home) {
    if (!g_follow)
        return std::string();
    const std::string now = recorded_library();
    return !now.empty() && now != canonical_text(home) ? now : std::string();
}

namespace {

// A run that follows the recorded library makes the default data folder before it takes the lock
// shared (a first start has none yet), so that a move, which needs the lock exclusive, waits for it.
MoveGuard::Mode made_for(MoveGuard::Mode mode) {
    if (g_follow) {
        std::error_code ec;
        fs::create_directories(default_launcher_home(), ec);
    }
    return mode;
}

}  // namespace

LibraryWriteGuard::LibraryWriteGuard(const std::string& home) : guard_(made_for(MoveGuard::Shared), kMoveWaitMs) {
    if (guard_.state() == MoveGuard::Busy) {
        error_ = "A library move is running in another Fernwick, so nothing was changed. Try again when it has finished.";
        return;
    }
    // A lock file that cannot be used (a read-only default data folder) lets no move run either,
    // since a move refuses to run without the lock: writing goes on.
    if (const std::string into = unfinished_move_into(home); !into.empty()) {
        error_ = "Your library moved to " + into + ", but that library move has not finished, so nothing was changed. "
                 "Start Fernwick again when " + into + " can be reached.";
        return;
    }
    if (const std::string now = library_moved_to(home); !now.empty())
        error_ = "Your library was moved to " + now +
                 " by a library move in another Fernwick, so nothing was changed. Try again.";
}

#endif  // _WIN32
