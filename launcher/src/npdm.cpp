#include "launcher/src/npdm.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Header layout (little-endian): "META" at 0, the offset `aci` of the access-control block at
// 0x70; "ACI0" at aci, the 64-bit title id at aci + 0x10. The file is at least 0x80 bytes and the
// block's first 24 bytes lie inside it.
constexpr std::size_t kHeaderSize = 0x80;
constexpr std::size_t kAciField = 0x70;
constexpr std::uint64_t kAciSpan = 24;

bool read_at(int fd, void* out, std::size_t n, std::uint64_t offset) {
    auto* p = static_cast<unsigned char*>(out);
    while (n) {
        ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

std::uint64_t le(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

std::string title_id_of(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return "";
    auto length = static_cast<std::uint64_t>(st.st_size);
    unsigned char header[kHeaderSize];
    if (length < kHeaderSize || !read_at(fd, header, kHeaderSize, 0) || std::memcmp(header, "META", 4) != 0)
        return "";
    std::uint64_t aci = le(header + kAciField, 4);
    unsigned char block[kAciSpan];
    if (aci + kAciSpan > length || !read_at(fd, block, kAciSpan, aci) || std::memcmp(block, "ACI0", 4) != 0)
        return "";
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIX64, le(block + 0x10, 8));
    return text;
}

}  // namespace

std::string npdm_title_id(const std::string& exefs_dir) {
    std::string path = exefs_dir + "/main.npdm";
    // Only regular files are opened (opening a device can have effects of its own); the open is
    // non-blocking in case the path was replaced by a FIFO meanwhile, and the descriptor is checked
    // again.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return "";
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return "";
    std::string id = title_id_of(fd);
    ::close(fd);
    return id;
}
