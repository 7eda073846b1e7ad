#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace TvshXlate {

// The exit status when standard output cannot be written.
inline constexpr int kOutputFailedStatus = 3;

// Writes `text` and a line end to `out` and flushes it, so that a reader sees the line at once.
// When that fails (a closed pipe, a full disk), writes why on standard error and gives back false.
bool WriteLineNow(std::ostream& out, std::string_view text);

namespace ServeProtocol {

// The longest request line that is read; a longer one is answered with a failure and skipped to
// its end.
inline constexpr std::size_t kMaxRequestLine = 8u << 20;

// Makes a request's output folder with any missing parents; raises on failure.
using FolderMaker = std::function<void(const std::filesystem::path&)>;

// The answer line (without line end) to one request line: "ok KEY", or "fail KEY ERROR"; nothing
// for an empty line. A request is a JSON object with "job" (a translation job) and "out" (its output
// folder, made by `makeFolder`). KEY is "?" until the job's "key" has been read, and stays "?" when
// that key cannot name a file. ERROR is the failure's error text made fit for one line of UTF-8
// (see OneLineText). Never raises.
std::optional<std::string> Answer(std::string_view line, const FolderMaker& makeFolder);

// Answers the lines of `in` in order until its end, each answer followed by a line end and a flush
// of `out`. Gives back the exit status: 0 at the end of input, kOutputFailedStatus as soon as an
// answer cannot be written.
int Run(std::istream& in, std::ostream& out);

}  // namespace ServeProtocol
}  // namespace TvshXlate
