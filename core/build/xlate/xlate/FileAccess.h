#pragma once

// Whole-file reading and writing and folder creation; every failure raises IOException whose
// message names the path and the system's reason.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace TvshXlate {

// The path named by UTF-8 text.
std::filesystem::path Utf8Path(std::string_view text);

std::vector<std::uint8_t> ReadAllBytes(const std::filesystem::path& path);
std::string ReadAllText(const std::filesystem::path& path);

// Writes `bytes` to `path`, replacing an earlier file.
void WriteAllBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void WriteAllText(const std::filesystem::path& path, std::string_view text);

// Creates the folder `path` with any missing parents; an existing folder is fine. An empty path is
// a failure.
void CreateFolders(const std::filesystem::path& path);

}  // namespace TvshXlate
