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

// The largest code file a job may name: far above the size of any real shader.
inline constexpr std::uint64_t kMaxCodeFileSize = 64ull << 20;
// The largest jobs file of batch mode.
inline constexpr std::uint64_t kMaxJobsFileSize = 256ull << 20;

// The path named by UTF-8 text. Text holding a NUL character names no path: it raises
// ArgumentException (the system would read the path only up to the NUL).
std::filesystem::path Utf8Path(std::string_view text);

// Reads the regular file `path` whole. Anything else (a folder, a FIFO, a device, a socket) is
// refused without reading from it, and so is a file of more than `maximumSize` bytes.
std::vector<std::uint8_t> ReadRegularFile(const std::filesystem::path& path, std::uint64_t maximumSize);

// Reads `path` whole, whatever kind of file it is (a pipe from a shell too); more than
// `maximumSize` bytes are a failure.
std::string ReadAllText(const std::filesystem::path& path, std::uint64_t maximumSize);

// Writes `bytes` to `path`, replacing an earlier file.
void WriteAllBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void WriteAllText(const std::filesystem::path& path, std::string_view text);

// Creates the folder `path` with any missing parents; an existing folder is fine. An empty path is
// a failure.
void CreateFolders(const std::filesystem::path& path);

}  // namespace TvshXlate
