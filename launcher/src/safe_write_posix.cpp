#include "launcher/src/safe_write.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

void sync_folder_of(const std::string& path) {
    std::string::size_type slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

int create_temporary(const std::string& path, std::string& tmp, mode_t mode) {
    const std::string stem = path + ".tmp-" + std::to_string(::getpid()) + "-";
    for (;;) {
        tmp = stem + std::to_string(++g_serial);
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
        // A file of an earlier process with this process id: take the next number.
    }
}

WriteFailure write_file_safely(const std::string& path, std::string_view data, std::string* sys_error) {
    std::string tmp;
    int fd = create_temporary(path, tmp);
    if (fd < 0) {
        store(sys_error, errno);
        return WriteFailure::Write;
    }
    // Every failure from here on removes the temporary file; errno of the failing step is kept.
    auto give_up = [&](int errnum, WriteFailure failure) {
        ::unlink(tmp.c_str());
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
    if (::rename(tmp.c_str(), path.c_str()) != 0)
        return give_up(errno, WriteFailure::Replace);
    sync_folder_of(path);
    return WriteFailure::None;
}
