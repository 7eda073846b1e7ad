/*
 * Reads the /proc/self/exe link; a completely filled buffer may mean truncation, so it yields
 * empty.
 */
#include "launcher/src/self_path.h"

#include <unistd.h>

std::string self_exe_path() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf))
        return std::string();
    return std::string(buf, static_cast<std::size_t>(n));
}
