/*
 * Turns manifest paths into paths below one root folder and sizes the regular files there,
 * checking a path's text in resolve before asking the file system.
 */
#include "launcher/src/copy_folder.h"

#include <cerrno>

#include <sys/stat.h>

namespace fs = std::filesystem;

CopyFolder::CopyFolder(const fs::path& root) : root_(root) {}

bool CopyFolder::resolve(const std::string& rel, fs::path& out) const {
    // The explicit length 2 keeps the NUL in the search set; a plain C string would end before it.
    if (root_.empty() || rel.empty() || rel.front() == '/' ||
        rel.find_first_of(std::string("\\\0", 2)) != std::string::npos)
        return false;
    for (const fs::path& part : fs::path(rel))
        if (part == "..")
            return false;
    out = root_ / rel;
    return true;
}

CopyFolder::Reach CopyFolder::file_size(const std::string& rel, fs::path& out, std::uint64_t& size) const {
    if (!resolve(rel, out))
        return Missing;
    struct stat st;
    if (::stat(out.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Missing : Unreachable;
    if (!S_ISREG(st.st_mode))
        return Missing;
    size = static_cast<std::uint64_t>(st.st_size);
    return Found;
}
