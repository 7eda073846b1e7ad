#include "launcher/src/copy_folder.h"

#include <cstdlib>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// realpath(3) as a string; empty when `p` cannot be resolved.
std::string real_path(const std::string& p) {
    char* real = ::realpath(p.c_str(), nullptr);
    if (!real)
        return "";
    std::string out = real;
    std::free(real);
    return out;
}

}  // namespace

CopyFolder::CopyFolder(const fs::path& root) : real_root_(real_path(root.string())) {}

bool CopyFolder::resolve(const std::string& rel, fs::path& out) const {
    if (real_root_.empty() || rel.empty() || rel.front() == '/' ||
        rel.find_first_of(std::string("\\\0", 2)) != std::string::npos)
        return false;
    for (const fs::path& part : fs::path(rel))
        if (part == "..")
            return false;
    std::string resolved = real_path(real_root_ + "/" + rel);
    std::string inside = real_root_ == "/" ? "/" : real_root_ + "/";
    if (resolved.compare(0, inside.size(), inside) != 0)
        return false;
    out = resolved;
    return true;
}

bool CopyFolder::file_size(const std::string& rel, fs::path& out, std::uint64_t& size) const {
    struct stat st;
    if (!resolve(rel, out) || ::stat(out.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}
