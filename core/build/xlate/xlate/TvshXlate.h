#pragma once

#include "core/build/xlate/xlate/JobValues.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace TvshXlate {

// The program: reads the command line (without the program's name), runs the jobs and talks on the
// standard streams; gives back the exit status. See the usage text in TvshXlate.cpp.
int Main(std::span<const std::string> args);

// Runs one translation job: writes KEY.spv and then KEY.res.json into `outputFolder` (which must
// exist) and gives back nothing, or the error text of the failure. The job's "key" is read first
// and outside the failure handling: a "key" that is not a string raises JsonException to the
// caller. When ZNSH_STACK is set, every failure caught here also writes the stack where it was
// raised to standard error, in one write ended by a line end.
std::optional<std::string> Translate(const Json& job, const std::filesystem::path& outputFolder);

}  // namespace TvshXlate
