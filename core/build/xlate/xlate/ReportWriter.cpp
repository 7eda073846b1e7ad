/*
 * Builds indented JSON text in Out, one value at a time. Values, names and opening brackets first
 * pass through BeforeValue, which uses the innermost level's count to place commas and line
 * breaks. Inside an object, Name must precede each value, and every Begin call needs its matching
 * End.
 */
#include "core/build/xlate/xlate/ReportWriter.h"

#include "core/build/xlate/xlate/Utf8Text.h"

#include <charconv>

namespace TvshXlate {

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
            case '"': case '&': case '\'': case '+': case '<': case '>': case '`': AppendUnitEscape(out, code); continue;
            default: break;
        }
        if (code >= 0x20 && code <= 0x7E) {
            out += static_cast<char>(code);
        } else if (code >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give the pair
            // D83D DE00.
            code -= 0x10000;
            AppendUnitEscape(out, 0xD800 + (code >> 10));
            AppendUnitEscape(out, 0xDC00 + (code & 0x3FF));
        } else {
            AppendUnitEscape(out, code);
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
    // The name was already counted and given its line, so its value follows without a comma or
    // line break.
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
    // The level is already popped, so the bracket lines up with the parent's items; an empty pair
    // stays on one line.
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
    // The longest value, the 64-bit minimum, takes 20 characters; to_chars adds no NUL, so its end
    // pointer bounds the text.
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
