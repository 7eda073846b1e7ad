/*
 * Holds the launcher's version and compares dotted versions number by number from the left.
 */
#include "launcher/src/version.h"

#include <cstdint>
#include <cstdlib>

std::string launcher_version() { return "1.0.12"; }

int version_compare(const std::string& a, const std::string& b) {
    const char* p = a.c_str();
    const char* q = b.c_str();
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (*p || *q) {
        char* pe;
        char* qe;
        // An exhausted text parses as 0 and stays at its end: 1.0 equals 1.0.0 but is older than
        // 1.0.3.
        auto x = static_cast<std::int32_t>(std::strtol(p, &pe, 10));
        auto y = static_cast<std::int32_t>(std::strtol(q, &qe, 10));
        p = pe;
        q = qe;
        if (x != y)
            return x < y ? -1 : 1;
        if (*p == '.')
            ++p;
        if (*q == '.')
            ++q;
        // Past this check an unfinished text starts with a digit, so the next strtol advances and
        // the loop ends.
        if ((*p && !digit(*p)) || (*q && !digit(*q)))
            return 0;
    }
    return 0;
}
