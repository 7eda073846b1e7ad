/*
 * Makes paths absolute, reads regular files and shapes short texts. The whole-file reader and the
 * pointer-line reader both get a descriptor from open_regular and hand it to read_fd, then close
 * it themselves. Failure reasons travel between these functions in errno, so it has to be saved
 * before a further system call can change it.
 */
#include "launcher/src/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The longest first line read_pointer_line looks at.
constexpr std::size_t kPointerLimit = 64 * 1024;

// Reads from `fd` until its end or until more than `limit` bytes have come; false on a read
// error (errno set).
bool read_fd(int fd, std::string& out, std::size_t limit) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        out.append(buf, static_cast<std::size_t>(n));
        // The limit is tested after a whole chunk is added, so `out` may run past it by up to one
        // buffer. That excess is what tells the caller of a file that is too large; one of exactly
        // `limit` bytes passes.
        if (out.size() > limit)
            return true;
    }
}

}  // namespace

std::string absolute_path(const std::string& path) {
    if (path.empty())
        return path;
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    if (ec)
        return path;
    // "." parts and repeated separators go; ".." parts stay, as a link before one decides where
    // it leads.
    std::string out;
    // relative_path drops the root, and the loop puts one "/" before each part it keeps: "/a/./b/"
    // gives a, ".", b and an empty part, and so "/a/b".
    for (const std::filesystem::path& part : abs.relative_path()) {
        if (part.empty() || part == ".")
            continue;
        out += "/" + part.string();
    }
    return out.empty() ? "/" : out;
}

bool exists_dir(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

int open_regular(const std::string& path) {
    // O_NOCTTY keeps a terminal device at this path from becoming the controlling terminal before
    // the type check turns it away.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    int e = 0;
    if (::fstat(fd, &st) != 0)
        e = errno;
    else if (!S_ISREG(st.st_mode))
        e = EINVAL;
    if (e != 0) {
        ::close(fd);
        // close may change errno, so the reason is put back after it for the caller to read.
        errno = e;
        return -1;
    }
    return fd;
}

ReadStatus read_regular_file(const std::string& path, std::string& out, std::size_t limit, std::string* why) {
    out.clear();
    auto failed = [&](ReadStatus s, int errnum) {
        out.clear();
        if (why)
            *why = std::strerror(errnum);
        return s;
    };
    int fd = open_regular(path);
    if (fd < 0) {
        int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            return failed(ReadStatus::Missing, e);
        // EINVAL is the mark open_regular leaves for a file that opened but is of the wrong kind.
        return failed(e == EINVAL ? ReadStatus::NotRegular : ReadStatus::Failed, e);
    }
    const bool read_ok = read_fd(fd, out, limit);
    // Taken before close can overwrite it; it has a meaning only when read_ok is false.
    const int e = errno;
    ::close(fd);
    if (!read_ok)
        return failed(ReadStatus::Failed, e);
    if (out.size() > limit)
        return failed(ReadStatus::TooLarge, EFBIG);
    return ReadStatus::Ok;
}

std::string read_text(const std::string& path) {
    std::string out;
    // The status can be dropped here because a failed read leaves `out` empty.
    read_regular_file(path, out);
    return out;
}

std::string trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string read_pointer_line(const std::string& path) {
    int fd = open_regular(path);
    if (fd < 0)
        return std::string();
    std::string text;
    const bool ok = read_fd(fd, text, kPointerLimit);
    ::close(fd);
    if (!ok)
        return std::string();
    // Without a line feed find gives npos, which min turns into the limit; substr then stops at
    // the end of the text.
    std::string line = text.substr(0, std::min(text.find('\n'), kPointerLimit));
    while (!line.empty()) {
        char c = line.back();
        if (c != '\0' && c != '\t' && c != '\n' && c != '\r' && c != ' ')
            break;
        line.pop_back();
    }
    return line;
}

std::string local_time_text(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[64];
    // strftime gives 0 when the result does not fit the 64 bytes, and the text is then empty.
    std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}
