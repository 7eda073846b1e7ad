// The launcher's JSON: a plain value type, a small reader and the one quoting function.
// JSON that the launcher writes is always assembled as text with json_quote for every string;
// there is no general writer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct Json {
    enum Type { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

    Type type = Null;
    bool b = false;
    double num = 0;
    std::string str;
    std::vector<Json> arr;          // elements of an Array, member values of an Object
    std::vector<std::string> keys;  // member names of an Object; keys[i] names arr[i]

    // The first member whose name equals `key` byte for byte; kNull on any other kind or miss.
    const Json& operator[](const char* key) const;
    // The element at `i` of an Array; kNull on any other kind (Object included) or past the end.
    const Json& operator[](std::size_t i) const;
    // The same for an int index (so that v[0] is not taken for a null name); negative gives kNull.
    const Json& operator[](int i) const;

    bool is_null() const { return type == Null; }
    std::string s(const std::string& def = std::string()) const { return type == String ? str : def; }
    double n(double def = 0) const { return type == Number ? num : def; }
    // Bool: its value; every other kind but Null is true (0, "" and empty containers included).
    bool truthy() const { return type == Bool ? b : type != Null; }
    std::size_t size() const { return (type == Array || type == Object) ? arr.size() : 0; }
};

// The shared Null that failed lookups give; never modified.
extern const Json kNull;

// Reads `text` into `out` (nesting limit 64). On failure gives false and stores the first error
// ("unexpected end", "trailing text", ...) through `err` when given; `out` then holds a partial value.
bool json_parse(std::string_view text, Json& out, std::string* err = nullptr);

// `s` as a JSON string literal, quotes included. Bytes from 0x20 up pass unchanged (no UTF-8 check).
std::string json_quote(std::string_view s);
