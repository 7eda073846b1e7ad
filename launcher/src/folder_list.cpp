/*
 * Lists folders and marks those laid out as a game copy or a build, gathers starting places for a
 * folder search, and cleans up a typed path. list_folders tests the sub-folders it keeps and asks
 * copy_game for the game only of a copy; the entries stay in the system's order until sort_folders
 * is called. folder_places finds mounted drives through sub_folders. The type checks rest on
 * stat_mode, which follows links, so a link to a folder counts as a folder.
 */
#include "launcher/src/folder_list.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

#include "launcher/src/manifest.h"
#include "launcher/src/npdm.h"

namespace {

bool stat_mode(const std::string& path, mode_t* mode) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    *mode = st.st_mode;
    return true;
}

bool is_dir(const std::string& path) {
    mode_t m = 0;
    return stat_mode(path, &m) && S_ISDIR(m);
}

// The sub-folders of `dir` in the order the system lists them, as (name, path); symbolic links to
// folders count. `keep` picks the names. False when the folder could not be opened or reading it
// failed part way.
template <class Keep>
bool sub_folders(const std::string& dir, std::vector<std::pair<std::string, std::string>>& out, Keep keep) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    // The root contributes no text, so that its entries become "/name" and not "//name".
    const std::string base = dir == "/" ? std::string() : dir;
    bool ok = true;
    for (;;) {
        // readdir gives null both at the end and on an error and sets errno only for the error, so
        // errno must be zero before the call.
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) {
            ok = errno == 0;
            break;
        }
        const std::string name = e->d_name;
        if (name == "." || name == ".." || !keep(name)) continue;
        const std::string path = base + "/" + name;
        // The entry type spares a stat for plain folders. A link, or an entry whose file system
        // reports no type, needs is_dir to settle it.
        if (e->d_type == DT_DIR || ((e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) && is_dir(path)))
            out.emplace_back(name, path);
    }
    ::closedir(d);
    return ok;
}

// The cast matters: tolower is undefined for negative values other than EOF, which bytes above 127
// become where char is signed.
char lower(char c) { return (char)std::tolower((unsigned char)c); }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// NUL bytes are removed at the end only; a leading one stops the second loop and stays.
void trim_blanks(std::string& p) {
    auto blank = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
    while (!p.empty() && (p.back() == '\0' || blank(p.back()))) p.pop_back();
    size_t i = 0;
    while (i < p.size() && blank(p[i])) ++i;
    p.erase(0, i);
}

}  // namespace

bool holds_dir(const std::string& dir, const char* name) { return is_dir(dir + "/" + name); }

bool holds_file(const std::string& dir, const char* name) {
    mode_t m = 0;
    return stat_mode(dir + "/" + name, &m) && S_ISREG(m);
}

// Only the presence of the two folders is tested, not what they hold.
bool is_copy_dir(const std::string& dir) { return holds_dir(dir, "exefs") && holds_dir(dir, "romfs"); }

bool is_build_dir(const std::string& dir) { return holds_file(dir, "fernwick") && holds_file(dir, "build-stamp.json"); }

std::string copy_game(const std::string& copy) {
    // npdm_title_id reads a few bytes of a regular file only.
    const std::string title = npdm_title_id(copy + "/exefs");
    std::string game;
    if (title.empty()) return game;
    // The loop goes on after a match, so if two manifests share a title id, the later one in
    // manifest_games gives the game.
    for (const std::string& id : manifest_games())
        if (const Manifest* m = manifest_get(id); m && m->title_id == title) game = id;
    return game;
}

// `cap` bounds the folders kept and `scan_cap` the entries read, passed-over ones and "." and ".."
// included. Stopping at either bound still gives true, so true does not mean that the list is
// complete. On a read error the entries found so far stay in `out`.
bool list_folders(const std::string& dir, std::vector<FolderEntry>& out, std::size_t cap, std::size_t scan_cap) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    const std::string base = dir == "/" ? std::string() : dir;
    bool ok = true;
    std::size_t listed = 0, seen = 0;
    while (listed < cap && seen < scan_cap) {
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) {
            ok = errno == 0;
            break;
        }
        ++seen;
        if (e->d_name[0] == '\0' || e->d_name[0] == '.') continue;
        // Only folders, and links or entries of an unknown kind that lead to one, are looked at
        // closer; files, FIFOs and devices are passed over without being touched.
        if (e->d_type != DT_DIR && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
        FolderEntry entry;
        entry.name = e->d_name;
        entry.path = base + "/" + entry.name;
        if (e->d_type != DT_DIR && !is_dir(entry.path)) continue;
        entry.copy = is_copy_dir(entry.path);
        // Left empty for a folder that is no copy, and also for a copy whose title id is
        // unreadable or in no manifest.
        if (entry.copy) entry.game = copy_game(entry.path);
        entry.build = is_build_dir(entry.path);
        out.push_back(std::move(entry));
        ++listed;
    }
    ::closedir(d);
    return ok;
}

void sort_folders(std::vector<FolderEntry>& entries) {
    // Copies come first, then names compared byte by byte without regard to case: beta, Alpha and
    // a copy Zed become Zed, Alpha, beta. Names that differ only in case keep their earlier order,
    // as the sort is stable.
    std::stable_sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        if (a.copy != b.copy) return a.copy;
        return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                            [](char x, char y) { return lower(x) < lower(y); });
    });
}

// Places come in the order home, drives and cards, then the parents of the other copies; repeated
// paths are not merged. The last entry of `roots` is treated as a folder of mount points, those
// before it as folders that hold one folder per user, so the order of `roots` matters.
std::vector<std::pair<std::string, std::string>> folder_places(const char* home, const std::vector<std::string>& copies,
                                                               const std::vector<std::string>& roots) {
    std::vector<std::pair<std::string, std::string>> places;
    std::string user;
    if (home) {
        places.emplace_back("Home", home);
        std::string h = home;
        while (h.size() > 1 && h.back() == '/') h.pop_back();
        const size_t slash = h.rfind('/');
        // The last part of the home path serves as the user name: "/home/u/" gives "u". A home of
        // "/" gives an empty name, which skips the per-user scan below.
        user = slash == std::string::npos ? h : h.substr(slash + 1);
    }
    std::vector<std::pair<std::string, std::string>> found;
    for (size_t i = 0; i < roots.size(); ++i) {
        const std::string& root = roots[i];
        found.clear();
        if (i + 1 < roots.size()) {
            // A folder per user, then the SD cards mounted beside them.
            if (!user.empty()) sub_folders(root + "/" + user, found, [](const std::string&) { return true; });
            for (auto& [name, path] : found) places.emplace_back("Drive: " + name, path);
            found.clear();
            // A match at position 0 means that the name starts with "mmcblk". The user's own
            // folder is left out because its contents were listed just above.
            sub_folders(root, found, [&](const std::string& n) { return n.rfind("mmcblk", 0) == 0 && n != user; });
            for (auto& [name, path] : found) places.emplace_back("SD card", path);
        } else {
            // The drives themselves; an empty folder is a mount point with nothing mounted.
            sub_folders(root, found, [](const std::string&) { return true; });
            for (auto& [name, path] : found) {
                DIR* d = ::opendir(path.c_str());
                // Stays true when the folder cannot be opened, so an unreadable mount point is not
                // offered either.
                bool empty = true;
                if (d) {
                    while (const dirent* e = ::readdir(d))
                        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                            empty = false;
                            break;
                        }
                    ::closedir(d);
                }
                if (!empty) places.emplace_back("Drive: " + name, path);
            }
        }
    }
    for (const std::string& copy : copies) {
        if (copy.empty()) continue;
        std::string c = copy;
        while (c.size() > 1 && c.back() == '/') c.pop_back();
        const size_t slash = c.rfind('/');
        // The parent folder: "/games/copy" gives "/games", and "/copy" gives "/", where cutting at
        // the slash would leave nothing. A name without a slash is given as it is.
        places.emplace_back("Next to your other copy", slash == 0 ? "/" : slash == std::string::npos ? c : c.substr(0, slash));
    }
    return places;
}

std::string normalize_typed_path(std::string p, const char* home) {
    trim_blanks(p);
    // Only the first line of a longer text is kept. The second trim removes what the cut lays
    // bare, such as the carriage return of a CR LF line end.
    if (const size_t lf = p.find('\n'); lf != std::string::npos) {
        p.erase(lf);
        trim_blanks(p);
    }
    if (p.size() >= 2 && (p.front() == '\'' || p.front() == '"') && p.back() == p.front()) p = p.substr(1, p.size() - 2);
    if (p.rfind("file://", 0) == 0) {
        std::string out;
        for (size_t i = 7; i < p.size(); ++i) {
            int hi, lo;
            // A NUL byte would cut the path short wherever it is used, so %00 stays as it is.
            if (p[i] == '%' && i + 2 < p.size() && (hi = hex_digit(p[i + 1])) >= 0 && (lo = hex_digit(p[i + 2])) >= 0 &&
                (hi | lo) != 0) {
                out += (char)(hi * 16 + lo);
                i += 2;
            } else {
                out += p[i];
            }
        }
        p = out;
    }
    // Only a lone "~" or a leading "~/" stands for the home folder; "~name" stays as typed, as
    // does "~" when `home` is null.
    if (home && (p == "~" || p.rfind("~/", 0) == 0)) p = home + p.substr(1);
    return p;
}
