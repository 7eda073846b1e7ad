// File helpers of the preparation stages: safe replacement of a file, copies that keep a
// program's mode, the lifted code's counters and fingerprint, sizes, and the worker count.
#pragma once

#include <cstdint>
#include <string>

// The path names a regular file (links followed); errors count as false.
bool is_regular_file(const std::string& path);

// Replaces `path` with `text` through the safe-write helper (a temporary file beside it, flushed,
// synced, renamed over `path`). False when it could not; `path` is then untouched and the
// temporary file is gone. `sys_error` (when given) receives the system's text.
bool write_text(const std::string& path, const std::string& text, std::string* sys_error = nullptr);

// Copies the regular file `from` over `to` by streaming it (never whole in memory) into a
// temporary file of its own beside `to` (create_temporary), which takes the permission bits (so a copied program stays runnable) and the
// modification time of `from`, is synced and renamed over `to`. False with the system's text in
// `sys_error` (when given) when `from` cannot be read or `to` cannot be written; `to` is then
// untouched and the temporary file removed.
bool copy_file_safely(const std::string& from, const std::string& to, std::string* sys_error = nullptr);

// Both paths name regular files (links followed) of the same size, modification time and
// permission bits: what copy_file_safely leaves, so a copy that still matches needs no new one.
bool same_file_stamp(const std::string& a, const std::string& b);

// The current local time as "%Y-%m-%dT%H:%M".
std::string local_iso();

// The fingerprint of an exefs folder: SHA-256 (64 lower-case hex digits) over the lines
// "NAME DIGEST\n" of its regular files (not recursive), sorted by name then digest. Files whose
// hash fails are left out. Empty only when no hash context can be made.
std::string exefs_hash_line(const std::string& exefs);

// The number of entries of `moddir` named `mod` + "_" + one or more digits + ".c"; 0 when
// `moddir` is not a folder.
int chunk_count(const std::string& moddir, const std::string& mod);

// The worker count for the lifter (compile false) or the build (compile true): FW_PREP_JOBS when
// it reads (as atoi) as 1 or more; else the logical processor count, which for the build is also
// limited to one worker per 1.5 GiB of available memory (at least 1).
int prep_jobs(bool compile);

// The total size of the regular files below `dir`; entries that cannot be opened for lack of
// permission are skipped, any other error ends the walk with the sum so far (0 for a missing
// folder).
std::uint64_t dir_bytes(const std::string& dir);

// The game program in the build folder `dir`: dir/fernwick when it is a regular file, else the
// same under its Windows name when that is one; empty when neither is.
std::string build_program(const std::string& dir);
