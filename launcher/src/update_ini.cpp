// update.ini: reader, writer and the choice of the release endpoint.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "launcher/src/env.h"
#include "launcher/src/files.h"
#include "launcher/src/safe_write.h"
#include "launcher/src/update.h"

namespace {

// The player edits the file by hand; anything larger is not an update settings file.
constexpr std::size_t kMaxIniBytes = 1u << 20;

enum class IniRead { Ok, Missing, Unusable };

// Reads `path` when it is a regular file of at most kMaxIniBytes. A FIFO or device is never
// waited on; a folder, a larger file or a read error is Unusable.
IniRead read_ini(const std::string& path, std::string& text) {
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? IniRead::Missing : IniRead::Unusable;
    struct stat st {};
    IniRead result = IniRead::Ok;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = IniRead::Unusable;
    } else {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || text.size() + (std::size_t)n > kMaxIniBytes) {
                result = IniRead::Unusable;
                break;
            }
            if (n == 0) break;
            text.append(buf, (std::size_t)n);
        }
    }
    ::close(fd);
    if (result != IniRead::Ok) text.clear();
    return result;
}

// The pieces of `text` between line feeds (a final line feed ends the last line).
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        out.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return out;
}

// The trimmed key of a setting line; false for a line without "=".
bool key_of(const std::string& line, std::string& key) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = trim(std::string_view(line).substr(0, eq));
    return true;
}

bool has_line_break(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

std::string update_ini_value(const std::string& home, const std::string& key) {
    std::string text;
    if (read_ini(home + "/update.ini", text) != IniRead::Ok) return std::string();
    std::string k;
    for (const std::string& line : lines(text))
        if (key_of(line, k) && k == key) return trim(std::string_view(line).substr(line.find('=') + 1));
    return std::string();
}

bool update_ini_set(const std::string& home, const std::string& key, const std::string& value) {
    // A line break in the key or the value (a release's tag is outside input) would add settings
    // of its own to the file.
    if (has_line_break(key) || has_line_break(value)) return false;
    std::error_code ec;
    std::filesystem::create_directories(home, ec);
    const std::string path = home + "/update.ini";
    std::string old;
    // A file that cannot be read whole is not rewritten: what it holds would be lost.
    if (read_ini(path, old) == IniRead::Unusable) return false;

    const std::string setting = key + " = " + value;
    std::vector<std::string> kept;
    bool replaced = false;
    std::string k;
    for (const std::string& line : lines(old)) {
        if (key_of(line, k) && k == key) {
            kept.push_back(setting);
            replaced = true;
        } else if (trim(line) != kUpdateIniHeader) {
            kept.push_back(line);
        }
    }
    if (!replaced) kept.push_back(setting);

    std::string text = std::string(kUpdateIniHeader) + "\n";
    for (const std::string& line : kept)
        if (!line.empty() && line != "\r") text += line + "\n";
    return write_file_safely(path, text) == WriteFailure::None;
}

std::string update_api_url(const std::string& home) {
    if (env_nonempty("FW_UPDATE_API")) return env_get("FW_UPDATE_API");
    std::string configured = update_ini_value(home, "api_url");
    if (!configured.empty()) return configured;
    return kReleaseApi;
}

std::string update_ensure_dir(const std::string& home, const std::string& leaf, std::string* err) {
    const std::string path = home + "/" + leaf;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (exists_dir(path)) return path;
    if (err) *err = "cannot create " + path;
    return std::string();
}
