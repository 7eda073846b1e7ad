#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace TvshXlate::ServeProtocol {

// Makes a request's output folder with any missing parents; raises on failure.
using FolderMaker = std::function<void(const std::filesystem::path&)>;

// The answer line (without line end) to one request line: "ok KEY", or "fail KEY ERROR"; nothing
// for an empty line. A request is a JSON object with "job" (a translation job) and "out" (its output
// folder, made by `makeFolder`). KEY is "?" until the job's "key" has been read, and stays "?" when
// that key cannot name a file. Never raises.
std::optional<std::string> Answer(std::string_view line, const FolderMaker& makeFolder);

// Answers the lines of `in` in order until its end, each answer followed by a line end and a flush
// of `out`, so that a caller sees it at once. Gives back the exit status 0.
int Run(std::istream& in, std::ostream& out);

}  // namespace TvshXlate::ServeProtocol
