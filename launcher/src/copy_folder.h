#pragma once
// Reaching the files of a player's copy by their manifest paths, below the copy's root only.

#include <cstdint>
#include <filesystem>
#include <string>

// The copy's root folder, resolved once (links followed). A manifest path is joined below it only
// when it is relative, holds no backslash, no NUL byte and no ".." part, and when the place it
// resolves to (links followed) is still inside the root; anything else is refused, and the copy
// check counts it as missing.
class CopyFolder {
public:
    explicit CopyFolder(const std::filesystem::path& root);

    // The resolved path of `rel` ("/"-separated); false when refused or it cannot be resolved.
    bool resolve(const std::string& rel, std::filesystem::path& out) const;

    // The size of the regular file `rel`, with its resolved path in `out`; false when refused,
    // missing, not a regular file (a folder, a FIFO, a device) or out of reach.
    bool file_size(const std::string& rel, std::filesystem::path& out, std::uint64_t& size) const;

private:
    std::string real_root_;  // empty when the root itself cannot be resolved
};
