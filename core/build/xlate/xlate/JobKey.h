#pragma once

#include "core/build/xlate/xlate/JobValues.h"

#include <optional>
#include <string>
#include <string_view>

namespace TvshXlate {

// The job's "key": nothing when absent or null; another JSON type raises JsonException.
std::optional<std::string> ReadKey(const Json& job);

// Whether `key` can name the job's output files inside the output folder: it holds no "/", "\",
// ":", NUL or other control character (U+0000-U+001F, U+007F-U+009F) and is neither "." nor "..".
// The empty key is usable (the files are then ".spv" and ".res.json").
bool IsUsableKey(std::string_view key);

// The failure message of a job whose key is not usable.
inline constexpr const char* kUnusableKeyMessage = "The job's \"key\" cannot be used as a file name.";

}  // namespace TvshXlate
