/*
 * Reads and changes the process environment through getenv and setenv.
 */
#include "launcher/src/env.h"

#include <cstdlib>
#include <unistd.h>

bool env_has(const char* name) { return std::getenv(name) != nullptr; }

std::string env_get(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool env_nonempty(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

bool env_set(const char* name, const std::string& value) {
    // On Linux the main thread's id equals the process id, so a difference means another thread.
    if (gettid() != getpid())
        return false;
    return setenv(name, value.c_str(), 1) == 0;
}
