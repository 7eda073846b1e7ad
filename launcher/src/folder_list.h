#pragma once
// The folder browser's file-system side: reading one folder's sub-folders (bounded, so that a huge
// folder, a FIFO or a device never stalls the window that calls it), recognising game copies and
// importable builds among them, the quick places, and turning typed or pasted text into a path.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// One listed sub-folder.
struct FolderEntry {
    std::string name;  // the folder's own name
    std::string path;  // its full path
    std::string game;  // id of the supported game whose copy it holds; empty when none is recognised
    bool copy = false;   // holds the folders exefs and romfs
    bool build = false;  // holds the regular files fernwick and build-stamp.json
};

// At most this many sub-folders are listed.
inline constexpr std::size_t kListCap = 400;
// At most this many directory entries of any kind are looked at in one listing.
inline constexpr std::size_t kScanCap = 100000;

// `dir`/`name` is a folder (symbolic links followed).
bool holds_dir(const std::string& dir, const char* name);
// `dir`/`name` is a regular file (symbolic links followed).
bool holds_file(const std::string& dir, const char* name);
// `dir` holds the folders exefs and romfs.
bool is_copy_dir(const std::string& dir);
// `dir` holds the regular files fernwick and build-stamp.json.
bool is_build_dir(const std::string& dir);
// The supported game whose base version has the title id read from `copy`/exefs/main.npdm (the
// last such game in manifest order); empty when it cannot be read or matches none.
std::string copy_game(const std::string& copy);

// Appends the sub-folders of `dir` to `out`: names that are not empty and do not begin with ".",
// folders after following symbolic links, each probed for a copy or a build. Stops after `cap`
// sub-folders or `scan_cap` entries of any kind. False when the folder could not be opened or the
// reading stopped on an error (what was read before stays in `out`).
bool list_folders(const std::string& dir, std::vector<FolderEntry>& out, std::size_t cap = kListCap,
                  std::size_t scan_cap = kScanCap);
// Copies first, then names compared without regard to ASCII letter case; equal names keep their
// order.
void sort_folders(std::vector<FolderEntry>& entries);

// The browser's quick places, (label, folder): "Home" (when `home` is given), the drives and SD
// cards under `roots` (normally /run/media, /media and /mnt: the first two hold a folder per
// user, the last holds the drives themselves), then "Next to your other copy" for each folder of
// `copies` (the parent folder). `home` may be null.
std::vector<std::pair<std::string, std::string>> folder_places(const char* home, const std::vector<std::string>& copies,
                                                               const std::vector<std::string>& roots = {"/run/media",
                                                                                                        "/media", "/mnt"});

// Typed or pasted text made into a path: blanks and control line ends trimmed, only the first
// line of several, one pair of surrounding quotes removed, a file:// URL decoded (%XX escapes;
// any other "%" stays), and a leading "~" replaced by `home` when it is given. May be empty.
std::string normalize_typed_path(std::string text, const char* home);
