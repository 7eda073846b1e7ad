// Writes ustar archives member by member, for archives that no tar program would make from a
// folder: absolute and ".." names, links pointing anywhere, a name given twice.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace tar_writer {

struct Member {
    char type = '0';     // '0' file, '5' folder, '2' symbolic link, '1' hard link
    std::string name;    // at most 99 bytes
    std::string data;    // a file's bytes
    std::string target;  // a link's target, at most 99 bytes
    unsigned mode = 0644;
};

inline Member file(const std::string& name, const std::string& data, unsigned mode = 0644) {
    return {'0', name, data, "", mode};
}
inline Member folder(const std::string& name) { return {'5', name, "", "", 0755}; }
inline Member link_to(const std::string& name, const std::string& target) { return {'2', name, "", target, 0777}; }
inline Member hard_link_to(const std::string& name, const std::string& target) { return {'1', name, "", target, 0644}; }

// `value` as width - 1 octal digits and a terminating zero byte.
inline void octal(char* at, std::size_t width, unsigned long long value) {
    at[width - 1] = '\0';
    for (std::size_t i = width - 1; i-- > 0; value >>= 3) at[i] = static_cast<char>('0' + (value & 7));
}

inline std::string archive(const std::vector<Member>& members) {
    std::string out;
    for (const Member& m : members) {
        char h[512] = {};
        std::memcpy(h, m.name.data(), std::min<std::size_t>(m.name.size(), 99));
        octal(h + 100, 8, m.mode);
        octal(h + 108, 8, 0);
        octal(h + 116, 8, 0);
        octal(h + 124, 12, m.type == '0' ? m.data.size() : 0);
        octal(h + 136, 12, 1700000000);
        h[156] = m.type;
        std::memcpy(h + 157, m.target.data(), std::min<std::size_t>(m.target.size(), 99));
        std::memcpy(h + 257, "ustar", 6);
        std::memcpy(h + 263, "00", 2);
        std::memset(h + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : h) sum += c;
        octal(h + 148, 7, sum);
        h[155] = ' ';
        out.append(h, sizeof h);
        if (m.type == '0') {
            out += m.data;
            out.append((512 - m.data.size() % 512) % 512, '\0');
        }
    }
    out.append(1024, '\0');
    return out;
}

inline void write(const std::string& path, const std::vector<Member>& members) {
    std::ofstream(path, std::ios::binary) << archive(members);
}

}  // namespace tar_writer
