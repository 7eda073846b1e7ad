#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Kovrin::Common {

// `text` without the blanks (tab to carriage return, space) at its ends.
std::string_view TrimBlanks(std::string_view text);

// A decimal integer written as text: blanks (tab to carriage return, space) around it and one
// leading "+" or "-" allowed, then at least one digit and nothing else. Values beyond the 64-bit
// range saturate at its ends, so that callers' range checks refuse them. Nothing for other text.
std::optional<std::int64_t> ParseDecimalInteger(std::string_view text);

}  // namespace Kovrin::Common
