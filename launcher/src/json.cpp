/*
 * Reads JSON text into a tree of Json values and quotes strings for output. json_parse runs one
 * Parser over the text, where value picks the reader by the first byte and calls itself for nested
 * values through sequence. The methods share the position p, which only moves forward, and the
 * first failure is kept in err while false travels back up. The lookup operators work on the
 * finished tree and give kNull on a miss, so lookups can be chained without a check at each step.
 */
#include "launcher/src/json.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

const Json kNull;

// Searches in order, so with {"a":1,"a":2} the result is 1, though both members stay in the tree.
// The reference points into this value and lasts only as long as its members are left alone.
const Json& Json::operator[](const char* key) const {
    if (type != Object)
        return kNull;
    std::string_view want(key);
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == want)
            return arr[i];
    return kNull;
}

const Json& Json::operator[](std::size_t i) const {
    if (type != Array || i >= arr.size())
        return kNull;
    return arr[i];
}

const Json& Json::operator[](int i) const {
    return i < 0 ? kNull : (*this)[static_cast<std::size_t>(i)];
}

namespace {

// value calls itself, so this bounds the stack that nested input can use. The outermost value has
// depth 0; one at depth 64 is still read, and one at depth 65 fails.
constexpr int kMaxDepth = 64;

// strtod in the "C" locale whatever the process locale is.
double c_strtod(const char* s, char** end) {
    // Made once, on the first call, and kept for the run. In a locale with a decimal comma plain
    // strtod would stop at the point and read 1.5 as 1.
    static locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    return strtod_l(s, end, c_locale);
}

// The text need not end in a null byte, so p is compared with end before a byte is read, and p
// never passes end.
struct Parser {
    const char* p;
    const char* end;
    std::string err;

    // Keeps the first message, so the place where reading stopped is reported and not a later
    // consequence. Returning false lets callers write return fail(...).
    bool fail(const char* what) {
        if (err.empty())
            err = what;
        return false;
    }

    void ws() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }

    std::size_t left() const { return static_cast<std::size_t>(end - p); }

    // Four hexadecimal digits at p into v; errors per the \u rules.
    bool hex4(unsigned& v) {
        if (left() < 4)
            return fail("short \\u escape");
        v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = p[i];
            unsigned d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return fail("bad \\u escape");
            // Each digit shifts the value by four bits: 00e9 runs through 0, 0, 14 and 233. p
            // moves on only once all four digits are good.
            v = v * 16 + d;
        }
        p += 4;
        return true;
    }

    // Appends the code point in one to four bytes, six bits in each byte after the first. 0xE9
    // becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29. Surrogate values are not refused and take the
    // three-byte form.
    static void utf8(std::string& s, unsigned cp) {
        if (cp <= 0x7F) {
            s += static_cast<char>(cp);
        } else if (cp <= 0x7FF) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp <= 0xFFFF) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // A \u escape whose "u" has been stepped over. A high surrogate followed by another \u takes
    // it as its low half without checking its range; a lone half stands for itself.
    bool unicode(std::string& s) {
        unsigned v;
        if (!hex4(v))
            return false;
        // Six bytes are needed for a whole second escape: the backslash, the u and four digits.
        if (v >= 0xD800 && v <= 0xDBFF && left() >= 6 && p[0] == '\\' && p[1] == 'u') {
            p += 2;
            unsigned lo;
            if (!hex4(lo))
                return false;
            // The constant is (0xD800 << 10) + 0xDC00 - 0x10000, so one subtraction removes both
            // surrogate bases and adds the 0x10000 offset. D83D and DE00 give 0x360F400 + 0xDE00 -
            // 0x35FDC00 = 0x1F600.
            v = (v << 10) + lo - 0x35FDC00;
        }
        utf8(s, v);
        return true;
    }

    // Appends the decoded text to s and leaves p after the closing quote. Bytes other than the
    // quote and the backslash are copied as they are, raw control characters included. On failure
    // s keeps what was read so far.
    bool string(std::string& s) {
        if (p >= end || *p != '"')
            return fail("expected a string");
        ++p;
        while (p < end) {
            char c = *p++;
            if (c == '"')
                return true;
            if (c != '\\') {
                s += c;
                continue;
            }
            if (p >= end)
                return fail("bad escape");
            char e = *p++;
            switch (e) {
                case 'b': s += '\b'; break;
                case 'f': s += '\f'; break;
                case 'n': s += '\n'; break;
                case 'r': s += '\r'; break;
                case 't': s += '\t'; break;
                case 'u':
                    if (!unicode(s))
                        return false;
                    break;
                // Covers the quote, the backslash and the slash, which stand for themselves; an
                // unknown escape also gives its own letter.
                default: s += e; break;
            }
        }
        return fail("unterminated string");
    }

    // Moves p only on a full match, so value can try one word after another from the same place.
    // What follows the word is not looked at: in truex the x is left for the caller to refuse.
    bool literal(const char* word) {
        std::size_t n = std::strlen(word);
        if (left() < n || std::memcmp(p, word, n) != 0)
            return false;
        p += n;
        return true;
    }

    bool number(Json& v) {
        char buf[65];
        // strtod needs a null byte at the end, which the text does not promise, so up to 64 bytes
        // are copied into a terminated buffer.
        std::size_t n = left() < 64 ? left() : 64;
        std::memcpy(buf, p, n);
        buf[n] = 0;
        char* stop = buf;
        double d = c_strtod(buf, &stop);
        // Nothing was taken, so no number starts here. Bytes that begin no other kind of value
        // also arrive here, which is why the message is general.
        if (stop == buf)
            return fail("unexpected character");
        v.type = Json::Number;
        v.num = d;
        // Steps over only what strtod used: for "12,3" p moves by 2 and the comma stays for
        // sequence.
        p += stop - buf;
        return true;
    }

    // The members of an object or the elements of an array, after the opening byte, up to and
    // including `close`; `item` reads one member or element. After an item only a comma or
    // `close` may follow, else `error`.
    template <class Item>
    bool sequence(char close, const char* error, Item item) {
        // The closing byte is accepted without an item only here, before the first one. After a
        // comma an item must follow, so [1,] fails when value meets the bracket.
        ws();
        if (p < end && *p == close) {
            ++p;
            return true;
        }
        for (;;) {
            if (!item())
                return false;
            ws();
            if (p < end && *p == ',') {
                ++p;
                continue;
            }
            if (p < end && *p == close) {
                ++p;
                return true;
            }
            return fail(error);
        }
    }

    // Fills v, which must be a fresh Json, since members and text are appended to what it holds.
    // depth counts the containers around it.
    bool value(Json& v, int depth) {
        if (depth > kMaxDepth)
            return fail("too deep");
        ws();
        if (p >= end)
            return fail("unexpected end");
        char c = *p;
        if (c == '{') {
            v.type = Json::Object;
            ++p;
            return sequence('}', "expected ',' or '}'", [&] {
                ws();
                std::string name;
                if (!string(name))
                    return false;
                ws();
                if (p >= end || *p != ':')
                    return fail("expected ':'");
                ++p;
                // Name and value slot are added together before the value is read, so keys[i]
                // still names arr[i] in the partial tree left by a failure.
                v.keys.push_back(std::move(name));
                v.arr.emplace_back();
                // The nested call adds only to the new element's own vectors, so the reference to
                // it stays valid until the next member is added here.
                return value(v.arr.back(), depth + 1);
            });
        }
        if (c == '[') {
            v.type = Json::Array;
            ++p;
            return sequence(']', "expected ',' or ']'", [&] {
                v.arr.emplace_back();
                return value(v.arr.back(), depth + 1);
            });
        }
        if (c == '"') {
            v.type = Json::String;
            return string(v.str);
        }
        if (left() >= 4) {
            if (literal("true")) {
                v.type = Json::Bool;
                v.b = true;
                return true;
            }
            if (literal("false")) {
                v.type = Json::Bool;
                v.b = false;
                return true;
            }
            if (literal("null")) {
                v.type = Json::Null;
                return true;
            }
        }
        return number(v);
    }
};

}  // namespace

// out is emptied before reading, so text must not point into a string that out holds.
bool json_parse(std::string_view text, Json& out, std::string* err) {
    out = Json();
    Parser ps{text.data(), text.data() + text.size(), {}};
    bool ok = ps.value(out, 0);
    if (ok) {
        // White space may follow the value, but nothing else: "1 2" fails with "trailing text"
        // although out already holds 1.
        ps.ws();
        if (ps.p < ps.end)
            ok = ps.fail("trailing text");
    }
    if (!ok && err)
        *err = ps.err;
    return ok;
}

std::string json_quote(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    for (char c : s) {
        // char may be signed, and then a byte such as 0xC3 would be negative, pass the test for
        // below 0x20 and be escaped. Unsigned, it is 195 and goes through unchanged.
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}
