/*
 * Reads a job's key and checks it byte by byte for use as a file name.
 */
#include "core/build/xlate/xlate/JobKey.h"

namespace TvshXlate {

std::optional<std::string> ReadKey(const Json& job) { return ReadString(job, "key"); }

bool IsUsableKey(std::string_view key) {
    if (key == "." || key == "..") return false;
    for (std::size_t i = 0; i < key.size(); i++) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters below 0x20.
        auto c = static_cast<unsigned char>(key[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
        // U+0080-U+009F are C2 80 - C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < key.size()) {
            auto next = static_cast<unsigned char>(key[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return false;
        }
    }
    return true;
}

}  // namespace TvshXlate
