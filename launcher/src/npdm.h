#pragma once
// The title id of an extracted copy, read from its program header exefs/main.npdm.

#include <string>

// The title id in `exefs_dir`/main.npdm as 16 upper-case hex digits ("%016llX"), or "" when the
// file is missing, is not a regular file, cannot be read or is not a valid header. Reads only the
// fields it needs (never the whole file, never a FIFO or device), so it is cheap enough to call
// for every folder a picker lists. No side effects.
std::string npdm_title_id(const std::string& exefs_dir);
