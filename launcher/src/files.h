// Small file helpers shared by the launcher's readers. None of them throws.
//
// Files the launcher reads from folders a player or another program controls (the data folder,
// a build folder) may be anything: a FIFO or a device would block a plain open or read for ever.
// The readers here open without blocking and read only regular files, checked on the opened
// descriptor.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

// `path` made absolute against the current working folder, without "." parts, repeated "/" or a
// trailing "/" (the root stays "/"). ".." parts and links stay as they are: where a ".." after a
// link leads is for the system to decide. Empty stays empty; when the working folder cannot be
// read, `path` is given back unchanged.
std::string absolute_path(const std::string& path);

// The path is not empty and names an existing directory; errors count as false.
bool exists_dir(const std::string& path);

// Opens `path` for reading without blocking and gives the descriptor (close-on-exec) when it is a
// regular file (links followed); else -1 with errno set (EINVAL for anything but a regular file).
int open_regular(const std::string& path);

// How reading a whole file ended.
enum class ReadStatus {
    Ok,          // `out` holds the whole file
    Missing,     // no such file (or a part of the path is no folder)
    NotRegular,  // a folder, FIFO, device or socket
    TooLarge,    // more than the limit
    Failed,      // it exists but could not be opened or read to its end
};

// Reads the regular file `path` whole into `out` (emptied first; holds nothing unless Ok).
// `why` (when given) receives the system's text of a failure.
ReadStatus read_regular_file(const std::string& path, std::string& out,
                             std::size_t limit = std::numeric_limits<std::size_t>::max(),
                             std::string* why = nullptr);

// The whole file as bytes; empty when it is not a regular file or cannot be read whole.
std::string read_text(const std::string& path);
// `s` without leading and trailing spaces, tabs, carriage returns and line feeds.
std::string trim(std::string_view s);
// The first line of a one-line pointer file (up to the first line feed) with every trailing NUL,
// tab, line feed, carriage return and space removed; leading characters stay. Empty when the
// file is missing, unreadable or not a regular file. Only the first 64 KiB are looked at.
std::string read_pointer_line(const std::string& path);
// The current local time formatted with strftime `format`.
std::string local_time_text(const char* format);
