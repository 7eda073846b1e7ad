/*
 * Decodes UTF-8 one character at a time and writes text back with control characters escaped.
 * `OneLineText` drives the others: `NextCodePoint` yields a code point and moves the index, and
 * the result is then escaped or encoded again. Broken input turns into U+FFFD on the way, so the
 * output is valid UTF-8.
 */
#include "core/build/xlate/xlate/Utf8Text.h"

namespace TvshXlate {

namespace {

// The lead byte carries the length mark and top bits, later bytes six bits apiece: U+20AC becomes
// E2 82 AC. Surrogates are not checked here; `NextCodePoint` does not give any.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::uint32_t NextCodePoint(std::string_view text, std::size_t& i) {
    // `i` must be below text.size() on entry, because the lead byte is read without a check.
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    std::uint8_t lead = byte(i);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 1) {
        i++;
        return lead;
    }
    // Tested before the later bytes are read, so a sequence cut off by the end of the text is not
    // read past it.
    if (length == 0 || i + length > text.size()) {
        i++;
        return 0xFFFD;
    }
    // Strips the length mark from the lead byte: the mask is 0x1F for two bytes, 0x0F for three
    // and 0x07 for four.
    std::uint32_t code = lead & (0x7F >> length);
    for (int k = 1; k < length; k++) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            // Moves one byte, not the claimed length, so that the next byte is judged on its own:
            // E2 41 42 gives U+FFFD, "A", "B".
            i++;
            return 0xFFFD;
        }
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    // The smallest value that needs each length, indexed by length. C0 80 decodes to 0, below
    // 0x80, and is refused as overlong.
    static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        i++;
        return 0xFFFD;
    }
    i += length;
    return code;
}

void AppendUnitEscape(std::string& out, std::uint32_t unit) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
}

std::string OneLineText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The loop has no step of its own because `NextCodePoint` moves `i` by at least one.
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t code = NextCodePoint(text, i);
        if (code == '\t') {
            out += "\\t";
        } else if (code == '\n') {
            out += "\\n";
        } else if (code == '\r') {
            out += "\\r";
        } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
            AppendUnitEscape(out, code);
        } else {
            AppendUtf8(out, code);
        }
    }
    return out;
}

}  // namespace TvshXlate
