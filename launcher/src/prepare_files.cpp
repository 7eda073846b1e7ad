#include "launcher/src/prepare_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "launcher/src/env.h"
#include "launcher/src/files.h"
#include "launcher/src/host_info.h"
#include "launcher/src/platform.h"
#include "launcher/src/safe_write.h"
#include "launcher/src/sha256.h"

namespace fs = std::filesystem;

bool is_regular_file(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool write_text(const std::string& path, const std::string& text, std::string* sys_error) {
    return write_file_safely(path, text, sys_error) == WriteFailure::None;
}

bool copy_file_safely(const std::string& from, const std::string& to, std::string* sys_error) {
    std::error_code ec;
    fs::file_status st = fs::status(from, ec);
    if (ec || !fs::is_regular_file(st)) {
        if (sys_error)
            *sys_error = ec ? ec.message() : "not a regular file: " + from;
        return false;
    }
    // read_text cannot tell an empty file from an unreadable one; the size can.
    std::string bytes = read_text(from);
    if (bytes.size() != fs::file_size(from, ec) || ec) {
        if (sys_error)
            *sys_error = "could not read " + from;
        return false;
    }
    if (!write_text(to, bytes, sys_error))
        return false;
    fs::permissions(to, st.permissions() & fs::perms::mask, fs::perm_options::replace, ec);
    return true;
}

std::string local_iso() { return local_time_text("%Y-%m-%dT%H:%M"); }

std::string exefs_hash_line(const std::string& exefs) {
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    for (fs::directory_iterator it(exefs, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (!it->is_regular_file(fec))
            continue;
        char hex[65];
        if (sha256_file(it->path().c_str(), hex, nullptr, nullptr) != 0)
            continue;
        files.emplace_back(it->path().filename().string(), hex);
    }
    std::sort(files.begin(), files.end());
    std::string text;
    for (const auto& [name, digest] : files)
        text += name + " " + digest + "\n";
    Sha256* s = sha256_new();
    if (!s)
        return std::string();
    sha256_update(s, text.data(), text.size());
    unsigned char digest[32];
    sha256_final(s, digest);
    char hex[65];
    sha256_hex(digest, sizeof digest, hex);
    return hex;
}

int chunk_count(const std::string& moddir, const std::string& mod) {
    std::error_code ec;
    if (!fs::is_directory(moddir, ec))
        return 0;
    const std::string prefix = mod + "_";
    int n = 0;
    for (fs::directory_iterator it(moddir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < prefix.size() + 3 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 2, 2, ".c") != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 2);
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            ++n;
    }
    return n;
}

int prep_jobs(bool compile) {
    const int forced = std::atoi(env_get("FW_PREP_JOBS").c_str());
    if (forced >= 1)
        return forced;
    int n = logical_processors();
    std::uint64_t avail = 0;
    if (compile && available_memory_bytes(&avail)) {
        const std::uint64_t by_memory = std::max<std::uint64_t>(1, avail / 1610612736ull);
        n = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(n), by_memory));
    }
    return n;
}

std::uint64_t dir_bytes(const std::string& dir) {
    std::uint64_t sum = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (it->is_regular_file(fec)) {
            std::uintmax_t size = it->file_size(fec);
            if (!fec)
                sum += size;
        }
    }
    return sum;
}

std::string build_program(const std::string& dir) {
    const std::string p = dir + "/" + kGameProgram;
    if (is_regular_file(p))
        return p;
    if (is_regular_file(p + kGameProgramAltSuffix))
        return p + kGameProgramAltSuffix;
    return std::string();
}
