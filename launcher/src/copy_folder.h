#pragma once
// Reaching the files of a player's copy by their manifest paths.

#include <cstdint>
#include <filesystem>
#include <string>

// The copy's root folder. A manifest path is joined below it only when it is relative and holds
// no backslash, no NUL byte and no ".." part; anything else is refused, and the copy check counts
// it as missing. Links inside the copy are followed wherever they lead: a player may keep romfs,
// or any folder or file of it, on another disk.
class CopyFolder {
public:
    explicit CopyFolder(const std::filesystem::path& root);

    // What became of looking for a file.
    enum Reach {
        Found,        // a regular file (links followed)
        Missing,      // refused, not there (a dangling link too) or not a regular file
        Unreachable,  // there may be something, but the system would not say (no permission to
                      // look, a loop of links, an input/output error)
    };

    // The path of `rel` ("/"-separated) below the root; false when refused.
    bool resolve(const std::string& rel, std::filesystem::path& out) const;

    // Looks for the regular file `rel`; when Found, its path goes to `out` and its size to `size`.
    Reach file_size(const std::string& rel, std::filesystem::path& out, std::uint64_t& size) const;

private:
    std::filesystem::path root_;
};
