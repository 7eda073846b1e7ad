// The launcher's version and the comparison of dotted version texts.
#pragma once

#include <string>

// "1.0.12".
std::string launcher_version();

// -1 when `a` is older than `b`, 1 when newer, 0 when they count as equal. Parts are decimal
// numbers (strtol) separated by "."; a missing part counts as 0, and the comparison stops as
// equal at the first character that is neither a digit nor "." (so 1.0.12-beta equals 1.0.12).
// A leading "v" is not skipped: callers remove it.
int version_compare(const std::string& a, const std::string& b);
