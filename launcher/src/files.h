// Small file helpers shared by the launcher's readers. None of them throws.
#pragma once

#include <string>
#include <string_view>

// The path is not empty and names an existing directory; errors count as false.
bool exists_dir(const std::string& path);
// The whole file as bytes (binary mode); empty when it cannot be opened.
std::string read_text(const std::string& path);
// `s` without leading and trailing spaces, tabs, carriage returns and line feeds.
std::string trim(std::string_view s);
// The first line of a one-line pointer file (up to the first line feed) with every trailing NUL,
// tab, line feed, carriage return and space removed; leading characters stay. Empty when the
// file is missing or unreadable.
std::string read_pointer_line(const std::string& path);
// The current local time formatted with strftime `format`.
std::string local_time_text(const char* format);
