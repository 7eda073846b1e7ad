// POSIX file steps of the build import: entries judged by lstat, files opened with O_NOFOLLOW,
// hard links, and the folder swap through renameat2's exchange.
#ifndef _WIN32

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/src/env.h"
#include "launcher/src/import_build.h"
#include "launcher/src/safe_write.h"

namespace import_fs {

namespace {

// strerror may reuse its buffer on a later call, so the text is copied into a string at once.
std::string sys_text(int errnum) { return std::strerror(errnum); }

// Lets a caller pass null when it does not want the message.
void set(std::string* err, const std::string& text) {
    if (err) *err = text;
}

// Loops because write may take fewer bytes than asked: if 4 of 10 go out, p moves on by 4 and the
// last 6 follow. On failure errno is still that of the write, and the callers turn it into text.
bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// A descriptor closed when the holder goes.
struct Fd {
    // -1 means nothing is held, which is also how a failed open shows.
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    // With a copy, two destructors would close the same number, the second perhaps after another
    // open had been given it.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

}  // namespace

// Judges the entry itself, so a symbolic link is reported as a link and not as its target. On
// failure exists is not set and error holds the errno; an empty path gives ENOENT without a system
// call.
Stat lstat_of(const std::string& path) {
    Stat s;
    struct stat st{};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) {
        s.error = path.empty() ? ENOENT : errno;
        return s;
    }
    s.exists = true;
    s.dir = S_ISDIR(st.st_mode);
    s.regular = S_ISREG(st.st_mode);
    s.link = S_ISLNK(st.st_mode);
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.dev = static_cast<std::uint64_t>(st.st_dev);
    s.ino = static_cast<std::uint64_t>(st.st_ino);
    s.nlink = static_cast<std::uint64_t>(st.st_nlink);
    s.mode = static_cast<unsigned>(st.st_mode & 07777);
    // The cast comes before the multiplication so that the product is 64-bit: 2 s and 5 ns give
    // 2000000005.
    s.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

// Copies the bytes and the permission bits, overwriting a file already at the target. After a
// failure the target may exist with part of the content, and size is set only on success.
bool copy_file(const std::string& from, const std::string& to, std::uint64_t* size, std::string* err) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the path; links in the folders above
    // it are still followed.
    Fd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.fd < 0) {
        set(err, sys_text(errno));
        return false;
    }
    struct stat st{};
    // Asks the open descriptor and not the path, so the file judged here is the one read below,
    // even if the name is given to another file meanwhile.
    if (::fstat(in.fd, &st) != 0) {
        set(err, sys_text(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        set(err, "not a regular file");
        return false;
    }
    // The descriptor was opened without blocking only so that a FIFO put in the file's place
    // cannot hold the import; a regular file reads the same either way.
    ::fcntl(in.fd, F_SETFL, ::fcntl(in.fd, F_GETFL) & ~O_NONBLOCK);
    // Keeps read, write and execute for the three classes; set-user-ID, set-group-ID and sticky
    // bits are not carried over.
    const mode_t mode = st.st_mode & 0777;
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
    if (out.fd < 0) {
        set(err, sys_text(errno));
        return false;
    }
    std::vector<char> buf(1 << 18);
    std::uint64_t total = 0;
    for (;;) {
        ssize_t n = ::read(in.fd, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            set(err, sys_text(errno));
            return false;
        }
        if (n == 0) break;
        if (!write_all(out.fd, buf.data(), static_cast<std::size_t>(n))) {
            set(err, sys_text(errno));
            return false;
        }
        total += static_cast<std::uint64_t>(n);
    }
    // The mode given to open is cut by the umask and ignored for a file that already existed.
    // Under umask 022 a 0775 file is created as 0755 and gets its 0775 here.
    if (::fchmod(out.fd, mode) != 0) {
        set(err, sys_text(errno));
        return false;
    }
    // Closed by hand because some write errors show only at close. The holder is emptied first, or
    // its destructor would close the number a second time.
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) {
        set(err, sys_text(errno));
        return false;
    }
    if (size) *size = total;
    return true;
}

// O_EXCL makes this fail when anything is at the path, a symbolic link included, so nothing
// existing is overwritten.
bool create_file(const std::string& path, const std::string& text, std::string* err) {
    Fd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.fd < 0 || !write_all(out.fd, text.data(), text.size())) {
        set(err, sys_text(errno));
        return false;
    }
    return true;
}

// After a link both names are one file, and a change written through one shows in the other; after
// a copy they are separate. An existing target gives EEXIST, which is reported and not answered
// with a copy.
bool link_or_copy(const std::string& from, const std::string& to, std::string* err) {
    if (::link(from.c_str(), to.c_str()) == 0) return true;
    const int e = errno;
    // Another file system below the folder, or one without hard links: copy the file instead.
    if (e != EXDEV && e != EPERM && e != EMLINK && e != ENOTSUP && e != EOPNOTSUPP) {
        set(err, sys_text(e));
        return false;
    }
    return copy_file(from, to, nullptr, err);
}

// Makes a new link with the same target text. A relative target is therefore resolved from the new
// place.
bool copy_link(const std::string& from, const std::string& to, std::string* err) {
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = ::readlink(from.c_str(), buf.data(), buf.size());
        if (n < 0) {
            set(err, sys_text(errno));
            return false;
        }
        // readlink cuts a long target without saying so, and a full buffer looks the same as a cut
        // one. Only a shorter answer counts as whole: 4096 bytes in a 4096-byte buffer are read
        // again with 8192.
        if (static_cast<std::size_t>(n) < buf.size()) {
            const std::string target(buf.data(), static_cast<std::size_t>(n));
            if (::symlink(target.c_str(), to.c_str()) != 0) {
                set(err, sys_text(errno));
                return false;
            }
            return true;
        }
        if (buf.size() >= (1u << 20)) {
            set(err, sys_text(ENAMETOOLONG));
            return false;
        }
        buf.resize(buf.size() * 2);
    }
}

// On success b holds what a held. The old b is then at a if the exchange worked, or at spare with
// *used_spare true, and in that case a is gone; the caller must look in the right place.
bool swap_folders(const std::string& a, const std::string& b, const std::string& spare, bool* used_spare,
                  std::string* err) {
    *used_spare = false;
    // Test hook: with FW_TEST_NO_EXCHANGE in its environment the launcher takes the exchange for
    // refused, as a file system without it refuses it. Only the tests set it.
    static const bool exchange_refused = env_has("FW_TEST_NO_EXCHANGE");
    if (!exchange_refused && ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
    const int e = exchange_refused ? EINVAL : errno;
    // These errors mean that the exchange is not available, and two plain renames take its place.
    // Other errors are reported with both folders where they were.
    if (e != EINVAL && e != ENOSYS && e != ENOTSUP && e != EOPNOTSUPP) {
        set(err, sys_text(e));
        return false;
    }
    // From here until the second rename nothing exists at b, which the exchange avoids.
    if (::rename(b.c_str(), spare.c_str()) != 0) {
        set(err, sys_text(errno));
        return false;
    }
    test_stop_point("rename", spare);
    if (::rename(a.c_str(), b.c_str()) != 0) {
        // Kept because the rename that puts the old folder back may overwrite errno.
        const int e2 = errno;
        ::rename(spare.c_str(), b.c_str());
        set(err, sys_text(e2));
        return false;
    }
    test_stop_point("rename", b);
    *used_spare = true;
    return true;
}

// Flushes the whole file system that holds the folder, not just the folder. The path must be a
// directory, and failures are not reported.
void sync_file_system(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd >= 0) ::syncfs(fd.fd);
}

// Gives false for a missing file, a link, anything not regular and anything over max bytes; out is
// changed only on success.
bool read_small_file(const std::string& path, std::size_t max, std::string* out) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.fd < 0) return false;
    struct stat st{};
    if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > max) return false;
    std::string data;
    std::vector<char> buf(65536);
    for (;;) {
        ssize_t n = ::read(fd.fd, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        if (n == 0) break;
        data.append(buf.data(), static_cast<std::size_t>(n));
        // Checked again while reading because the file may grow after fstat. Exactly max bytes are
        // still accepted.
        if (data.size() > max) return false;
    }
    *out = std::move(data);
    return true;
}

void add_owner_exec(const std::string& path) {
    struct stat st{};
    // chmod follows links, so the entry is first checked to be a regular file. Only the owner's
    // bit is added: 0644 becomes 0744.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::chmod(path.c_str(), (st.st_mode & 07777) | S_IXUSR);
}

}  // namespace import_fs

#endif  // _WIN32
