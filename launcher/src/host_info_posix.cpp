// Free space through statvfs, available memory from /proc/meminfo, processors through sysconf.
#ifndef _WIN32

#include "launcher/src/host_info.h"

#include <cstdio>
#include <cstring>
#include <sys/statvfs.h>
#include <unistd.h>

// Multiplies f_bavail, the blocks open to unprivileged users, by f_frsize, the unit they are
// counted in; on failure *out stays untouched.
bool disk_free_bytes(const std::string& path, std::uint64_t* out) {
    struct statvfs st{};
    if (::statvfs(path.c_str(), &st) != 0)
        return false;
    *out = static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
    return true;
}

bool available_memory_bytes(std::uint64_t* out) {
    std::FILE* f = std::fopen("/proc/meminfo", "re");
    if (!f)
        return false;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kib = 0;
        // The 13 characters compared are the label with its colon; %llu then skips the padding, so
        // "MemAvailable:   2048 kB" stores 2097152 bytes.
        if (std::strncmp(line, "MemAvailable:", 13) == 0 && std::sscanf(line + 13, "%llu", &kib) == 1) {
            *out = static_cast<std::uint64_t>(kib) * 1024u;
            found = true;
            break;
        }
    }
    std::fclose(f);
    // Still false when no line matched, and *out is then unwritten.
    return found;
}

int logical_processors() {
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure, which becomes 1 here.
    return n < 1 ? 1 : static_cast<int>(n);
}

#endif  // _WIN32
