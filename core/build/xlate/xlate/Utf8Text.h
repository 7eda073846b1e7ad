#pragma once

// UTF-8 text as the program prints it.

#include <cstdint>
#include <string>
#include <string_view>

namespace TvshXlate {

// Decodes the UTF-8 character at `text[i]` and advances `i` past it. A byte that does not begin a
// well-formed character (a stray continuation byte, a sequence cut short, an overlong form, a
// surrogate, a value past U+10FFFF) gives U+FFFD and advances `i` by one.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& i);

// The four upper-case hexadecimal digits of a UTF-16 code unit after "\u".
void AppendUnitEscape(std::string& out, std::uint32_t unit);

// `text` fit to stand inside one line of the program's output, as valid UTF-8: a byte that is not
// UTF-8 becomes U+FFFD; control characters (U+0000-U+001F, U+007F-U+009F) are written as "\t",
// "\n", "\r" or "\u" and four upper-case hexadecimal digits. Everything else stays, the backslash
// too.
std::string OneLineText(std::string_view text);

}  // namespace TvshXlate
