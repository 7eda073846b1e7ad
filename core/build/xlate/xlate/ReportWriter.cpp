#include "core/build/xlate/xlate/ReportWriter.h"

#include <charconv>

namespace TvshXlate {

namespace {

void AppendUnit(std::string& out, std::uint32_t unit) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
}

// Decodes one UTF-8 character at `text[i]`, advancing `i`; malformed input gives U+FFFD for one byte.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    std::uint8_t lead = byte(i);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 1) {
        i++;
        return lead;
    }
    if (length == 0 || i + length > text.size()) {
        i++;
        return 0xFFFD;
    }
    std::uint32_t code = lead & (0x7F >> length);
    for (int k = 1; k < length; k++) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            i++;
            return 0xFFFD;
        }
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        i++;
        return 0xFFFD;
    }
    i += length;
    return code;
}

}  // namespace

std::string ReportWriter::Quote(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t code = NextCodePoint(text, i);
        switch (code) {
            case '\\': out += "\\\\"; continue;
            case '\b': out += "\\b"; continue;
            case '\t': out += "\\t"; continue;
            case '\n': out += "\\n"; continue;
            case '\f': out += "\\f"; continue;
            case '\r': out += "\\r"; continue;
            case '"': case '&': case '\'': case '+': case '<': case '>': case '`': AppendUnit(out, code); continue;
            default: break;
        }
        if (code >= 0x20 && code <= 0x7E) {
            out += static_cast<char>(code);
        } else if (code >= 0x10000) {
            code -= 0x10000;
            AppendUnit(out, 0xD800 + (code >> 10));
            AppendUnit(out, 0xDC00 + (code & 0x3FF));
        } else {
            AppendUnit(out, code);
        }
    }
    out += '"';
    return out;
}

void ReportWriter::NewLine() {
    Out += "\r\n";
    Out.append(2 * Levels.size(), ' ');
}

void ReportWriter::BeforeValue() {
    if (AfterName) {
        AfterName = false;
        return;
    }
    if (Levels.empty()) return;
    if (Levels.back().Count++ > 0) Out += ',';
    NewLine();
}

void ReportWriter::Open(char bracket) {
    BeforeValue();
    Out += bracket;
    Levels.push_back({});
}

void ReportWriter::Close(char bracket) {
    bool empty = Levels.back().Count == 0;
    Levels.pop_back();
    if (!empty) NewLine();
    Out += bracket;
}

void ReportWriter::BeginObject() { Open('{'); }
void ReportWriter::EndObject() { Close('}'); }
void ReportWriter::BeginArray() { Open('['); }
void ReportWriter::EndArray() { Close(']'); }

void ReportWriter::Name(std::string_view name) {
    BeforeValue();
    Out += Quote(name);
    Out += ": ";
    AfterName = true;
}

void ReportWriter::Number(std::int64_t value) {
    BeforeValue();
    char text[24];
    Out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void ReportWriter::Bool(bool value) {
    BeforeValue();
    Out += value ? "true" : "false";
}

void ReportWriter::String(std::string_view value) {
    BeforeValue();
    Out += Quote(value);
}

void ReportWriter::Null() {
    BeforeValue();
    Out += "null";
}

}  // namespace TvshXlate
