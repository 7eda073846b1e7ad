#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace TvshXlate {

// Writes JSON text in the exact form of the resource report:
// - "{" or "[" ends its line; every member or element stands on a line of its own, indented by two
//   blanks per nesting level; the closing "}" or "]" stands on a line of its own at the level of
//   its opener; an empty object or array is written "{}" or "[]";
// - a member is its quoted name, ": " and its value; all members and elements but the last are
//   followed by ",";
// - lines end with "\r\n"; the text ends with the last closing bracket, without a line end;
// - numbers in decimal; strings escaped as `Quote` does.
//
// Calls must form one well-nested value; `Name` comes before every value inside an object.
class ReportWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Name(std::string_view name);
    void Number(std::int64_t value);
    void Bool(bool value);
    void String(std::string_view value);
    void Null();

    const std::string& Text() const { return Out; }

    // `text` (UTF-8) as a quoted JSON string: U+0020-U+007E stand as they are, except the
    // backslash (written "\\") and the characters " & ' + < > ` (written "\u" and four upper-case
    // hexadecimal digits); backspace, tab, line feed, form feed and carriage return are written
    // \b \t \n \f \r; every other character as "\u" and the four upper-case hexadecimal digits of
    // each of its UTF-16 code units. Bytes that are not UTF-8 stand for U+FFFD.
    static std::string Quote(std::string_view text);

private:
    void BeforeValue();
    void Open(char bracket);
    void Close(char bracket);
    void NewLine();

    struct Level {
        int Count = 0;
    };
    std::string Out;
    std::vector<Level> Levels;
    bool AfterName = false;
};

}  // namespace TvshXlate
