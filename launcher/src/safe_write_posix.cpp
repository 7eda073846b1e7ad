#include "launcher/src/safe_write.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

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

WriteFailure write_file_safely(const std::string& path, std::string_view data, std::string* sys_error) {
    const std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        store(sys_error, errno);
        return WriteFailure::Write;
    }
    if (!write_all(fd, data) || ::fsync(fd) != 0) {
        int e = errno;
        ::close(fd);
        store(sys_error, e);
        return WriteFailure::Write;
    }
    if (::close(fd) != 0) {
        store(sys_error, errno);
        return WriteFailure::Write;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        store(sys_error, errno);
        return WriteFailure::Replace;
    }
    sync_folder_of(path);
    return WriteFailure::None;
}
