#include "launcher/src/import_build.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <charconv>
#include <filesystem>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "launcher/src/game_lock.h"
#include "launcher/src/move_guard.h"
#include "launcher/src/json.h"
#include "launcher/src/library.h"
#include "launcher/src/library_move.h"
#include "launcher/src/manifest.h"
#include "launcher/src/platform.h"
#include "launcher/src/prepare.h"
#include "launcher/src/proc.h"
#include "launcher/src/safe_write.h"
#include "launcher/src/tree_copy.h"

namespace fs = std::filesystem;

namespace {

// Folders nested deeper than this below a build (or an unpacked archive) stop the import.
constexpr int kMaxDepth = 64;
// A stamp larger than this is not read.
constexpr std::size_t kMaxStampBytes = 1 << 20;
// How long a program found running from the build folder may take to end before it counts as a
// game being played: every launcher runs the game program there for a moment whenever it reads the
// game's settings (at each start, at each refresh of the game's state).
constexpr int kBriefRunMs = 3000;
// How many times the player's files of the old build are carried over into the new one before an
// import gives up because they keep changing.
constexpr int kCarryRounds = 5;

const char* const kPlayerEntries[] = {"profile", "gx9.ini", "shader-prepared.id"};

// The staging folder beside a build folder, named beside(dest, ".import"), holds the new build in
// its folder kStagedBuild and, from before anything is copied until it is removed, the mark
// kStagingMark. Beside a build folder that the player linked from the library, that name lies
// among the player's own entries: the mark is how a later import tells its own leftover from them.
constexpr char kStagedBuild[] = "build";
constexpr char kStagingMark[] = "fernwick-import";
constexpr char kStagingMarkText[] =
    "Fernwick puts a new build together in this folder while it imports it, and removes the folder "
    "when the import ends.\n";

bool player_entry(const std::string& rel) {
    for (const char* name : kPlayerEntries)
        if (rel == name) return true;
    return false;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// ---------------------------------------------------------------------------------------------
// Walking a tree without following links.

enum class Visit { Skip, Enter, Stop };

// A path as a sentence names it: one longer than a few hundred bytes keeps its start and its end.
std::string shown(const std::string& path) {
    constexpr std::size_t kHead = 100, kTail = 160;
    if (path.size() <= kHead + kTail + 40) return path;
    // Cut between characters, never inside one (UTF-8 continuation bytes are 10xxxxxx).
    auto boundary = [&](std::size_t at) {
        while (at > 0 && (static_cast<unsigned char>(path[at]) & 0xC0) == 0x80) --at;
        return at;
    };
    return path.substr(0, boundary(kHead)) + "…" + path.substr(boundary(path.size() - kTail));
}

// Why the entry at `path` could not be looked at (the system's error number `error`).
std::string unlooked(const std::string& path, int error) {
    return "could not look at " + shown(path) + ": " + std::strerror(error);
}

// Visits every entry below `root` (not `root` itself), a folder before its contents, in the
// order the folder lists them. `visit` (rel, path, own status) says whether to enter a folder,
// leave it out, or stop (the walk then gives false with *err left to `visit`). An entry gone
// since its folder was listed is passed over; any other entry is visited with its status. False
// with *err when a folder cannot be listed, an entry's status cannot be had (no search permission
// on its folder, a path too long), or a folder lies deeper than kMaxDepth: the walk never leaves
// anything out silently.
template <class F>
bool walk(const fs::path& root, const F& visit, std::string* err, const std::string& rel = std::string(),
          int depth = 0) {
    const fs::path here = rel.empty() ? root : root / rel;
    std::error_code ec;
    fs::directory_iterator it(here, ec);
    if (ec) {
        if (err) *err = "could not read " + shown(here.string()) + ": " + ec.message();
        return false;
    }
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string child = rel.empty() ? name : rel + "/" + name;
        const import_fs::Stat st = import_fs::lstat_of(it->path().string());
        if (!st.exists) {
            if (st.error == ENOENT || st.error == ENOTDIR) continue;
            if (err) *err = unlooked(it->path().string(), st.error);
            return false;
        }
        const Visit v = visit(child, it->path(), st);
        if (v == Visit::Stop) return false;
        if (v == Visit::Enter && st.dir) {
            if (depth + 1 >= kMaxDepth) {
                if (err) *err = "folders are nested more than " + std::to_string(kMaxDepth) + " deep at " + child;
                return false;
            }
            if (!walk(root, visit, err, child, depth + 1)) return false;
        }
    }
    if (ec) {
        if (err) *err = "could not read " + shown(here.string()) + ": " + ec.message();
        return false;
    }
    return true;
}

bool make_folder(const std::string& path, unsigned mode, std::string* err) {
    std::error_code ec;
    if (fs::create_directory(path, ec)) {
        fs::permissions(path, static_cast<fs::perms>(mode & 0777) | fs::perms::owner_all, ec);
        return true;
    }
    if (!ec && import_fs::lstat_of(path).dir) return true;
    if (err) *err = path + ": " + (ec ? ec.message() : std::string("not a folder"));
    return false;
}

// How the carry-over found one entry of the old build (by its path relative to the build). An entry
// it carried over, or one below such a folder, is kept with its kind, size, inode and content time
// as they were right before it was carried; an entry that the new build has of its own, by its
// kind alone (a folder of both builds is `entered`: its entries were carried one by one). Looked
// at again later, the old build tells from these whether anything of the player's there changed
// since it was carried over: a save written, replaced, added or removed.
//
// The new build's second name of a carried entry is kept as well (`made_ino`, `made_mtime_ns`, as
// it was once made): a hard link shares the old entry's inode and times, a copy (on a file system
// without hard links) has its own. An entry of either build that is still one of the two has not
// been written since it was carried.
struct Seen {
    char kind = 'o';       // 'd' folder, 'f' regular file, 'l' link, 'o' anything else
    bool carried = false;  // carried over, itself or as part of a folder
    bool entered = false;  // a folder that both builds have
    std::uint64_t size = 0, ino = 0, made_ino = 0;
    std::int64_t mtime_ns = 0, made_mtime_ns = 0;
};
using Carried = std::map<std::string, Seen>;

Seen seen_as(const import_fs::Stat& e, bool carried, bool entered) {
    Seen s;
    s.kind = e.dir ? 'd' : e.regular ? 'f' : e.link ? 'l' : 'o';
    s.carried = carried;
    s.entered = entered && e.dir;
    if (carried) {
        s.size = e.size;
        s.ino = e.ino;
        s.mtime_ns = e.mtime_ns;
    }
    return s;
}

// Whether `e` is still what the carry-over found (`was`): of the same kind, and when it was carried,
// the old entry or its second name in the new build with the same size and content time.
bool as_seen(const import_fs::Stat& e, const Seen& was) {
    const Seen now = seen_as(e, was.carried, was.entered);
    if (now.kind != was.kind || now.entered != was.entered || now.size != was.size) return false;
    return !was.carried || (now.ino == was.ino && now.mtime_ns == was.mtime_ns) ||
           (now.ino == was.made_ino && now.mtime_ns == was.made_mtime_ns);
}

// Notes in `s` the status of `made`, the new build's second name of the entry `s` describes.
void note_made(Seen* s, const std::string& made) {
    const import_fs::Stat m = import_fs::lstat_of(made);
    s->made_ino = m.ino;
    s->made_mtime_ns = m.mtime_ns;
}

// Whether the entry at `path` is no longer the one whose status was `was` (one that cannot be
// looked at now is not taken for gone).
bool gone(const std::string& path, const import_fs::Stat& was) {
    const import_fs::Stat now = import_fs::lstat_of(path);
    if (!now.exists) return now.error == ENOENT || now.error == ENOTDIR;
    return now.ino != was.ino || now.dev != was.dev;
}

// A second name at `to` for everything at `from` (folders made anew, files hard-linked or copied,
// links copied as links; FIFOs, devices and sockets left out). Each entry below `from` goes into
// *seen as it was before it was carried, under `rel` (the path of `from` in its build) and its own.
bool link_tree(const std::string& from, const std::string& to, const std::string& rel_from, Carried* seen,
               std::string* err) {
    const import_fs::Stat st = import_fs::lstat_of(from);
    if (!st.exists && st.error != ENOENT && st.error != ENOTDIR) {
        if (err) *err = unlooked(from, st.error);
        return false;
    }
    if (st.regular) return import_fs::link_or_copy(from, to, err);
    if (st.link) return import_fs::copy_link(from, to, err);
    if (!st.dir) return true;
    if (!make_folder(to, st.mode, err)) return false;
    std::string why;
    bool ok = walk(
        from,
        [&](const std::string& rel, const fs::path& path, const import_fs::Stat& e) {
            Seen& s = (*seen)[rel_from + "/" + rel];
            s = seen_as(e, true, false);
            const std::string q = to + "/" + rel;
            if (e.dir) return make_folder(q, e.mode, &why) ? Visit::Enter : Visit::Stop;
            bool ok = true;
            if (e.regular) ok = import_fs::link_or_copy(path.string(), q, &why);
            if (e.link) ok = import_fs::copy_link(path.string(), q, &why);
            if (ok) note_made(&s, q);
            // A file gone since the folder was listed (a save replaced through a rename), or put
            // there anew since, is left out: the old build is then no longer as it was seen, which
            // the look before the swap finds.
            if (!ok && gone(path.string(), e)) {
                why.clear();
                ok = true;
            }
            return ok ? Visit::Skip : Visit::Stop;
        },
        &why);
    if (!ok && err) *err = why;
    return ok;
}

// Puts into the new build `stage` what the old build `old` holds and the new one must not replace:
// the player's saves, settings and shader marker, and every entry the new build does not have
// but the mark of a Prepare that did not finish there (the new build is whole). What it found
// goes into *seen, the paths of what it carried (relative to the builds) into *made. The tests
// stop it once each entry is carried, through test_stop_point ("carry" and the entry's new name).
bool carry_over(const std::string& old, const std::string& stage, Carried* seen, std::vector<std::string>* made,
                std::string* err) {
    std::string why;
    bool ok = walk(
        old,
        [&](const std::string& rel, const fs::path& path, const import_fs::Stat& e) {
            if (rel == kUnfinishedBuild) return Visit::Skip;
            const std::string q = stage + "/" + rel;
            const import_fs::Stat mine = import_fs::lstat_of(q);
            if (player_entry(rel) && mine.exists) {
                std::error_code ec;
                fs::remove_all(q, ec);
                if (ec) {
                    why = q + ": " + ec.message();
                    return Visit::Stop;
                }
            } else if (mine.exists) {
                const bool enter = mine.dir && e.dir;
                (*seen)[rel] = seen_as(e, false, enter);
                return enter ? Visit::Enter : Visit::Skip;
            }
            (*seen)[rel] = seen_as(e, true, false);
            made->push_back(rel);
            if (!link_tree(path.string(), q, rel, seen, &why)) {
                // Gone since its folder was listed, or put there anew since: what was made of it
                // goes; the look before the swap finds the old build changed.
                if (!gone(path.string(), e)) return Visit::Stop;
                std::error_code ec;
                fs::remove_all(q, ec);
                why.clear();
                if (ec) {
                    why = q + ": " + ec.message();
                    return Visit::Stop;
                }
                return Visit::Skip;
            }
            note_made(&(*seen)[rel], q);
            test_stop_point("carry", q);
            return Visit::Skip;
        },
        &why);
    if (!ok && err) *err = why;
    return ok;
}

// Takes out of the new build `stage` what carry_over carried into it (`made`), for carrying it
// over again. What was written into it since must be kept elsewhere first (keep_staged).
bool uncarry(const std::string& stage, const std::vector<std::string>& made, std::string* err) {
    for (const std::string& rel : made) {
        std::error_code ec;
        fs::remove_all(stage + "/" + rel, ec);
        if (ec) {
            *err = stage + "/" + rel + ": " + ec.message();
            return false;
        }
    }
    return true;
}

enum class Since { Same, Changed, Unreadable };

// Whether the old build `old` holds everything of the player's as the carry-over found it (`seen`):
// the same entries, and each carried one of the same kind, size, inode and content time. Changed
// names the first entry that is not (relative to `old`) in *what; Unreadable gives why in *what.
Since changed_since(const std::string& old, const Carried& seen, std::string* what) {
    std::size_t found = 0;
    std::string why;
    const bool whole = walk(
        old,
        [&](const std::string& rel, const fs::path&, const import_fs::Stat& e) {
            if (rel == kUnfinishedBuild) return Visit::Skip;
            const auto it = seen.find(rel);
            if (it == seen.end() || !as_seen(e, it->second)) {
                *what = rel;
                return Visit::Stop;
            }
            ++found;
            return e.dir && (it->second.carried || it->second.entered) ? Visit::Enter : Visit::Skip;
        },
        &why);
    if (!what->empty()) return Since::Changed;
    if (!whole) {
        *what = why;
        return Since::Unreadable;
    }
    if (found == seen.size()) return Since::Same;
    for (const auto& [rel, was] : seen) {
        if (!import_fs::lstat_of(old + "/" + rel).exists) {
            *what = rel;
            break;
        }
    }
    if (what->empty()) *what = ".";
    return Since::Changed;
}

// Where the build of the game folder `folder` lies: the folder itself, or, when the player made it
// a link, the place the link names (also when nothing is there now).
std::string build_place(const std::string& folder) {
    if (!import_fs::lstat_of(folder).link) return folder;
    std::error_code ec;
    fs::path target = fs::read_symlink(folder, ec);
    if (ec) return folder;
    if (target.is_relative()) target = fs::path(folder).parent_path() / target;
    const fs::path place = fs::weakly_canonical(target, ec);
    return ec ? folder : place.string();
}

// The names beside the build folder `dest` that an import works in.
std::string beside(const std::string& dest, const char* ending) {
    const fs::path d(dest);
    return d.parent_path().string() + "/." + d.filename().string() + ending;
}

// Where an import sets the old build of the game folder `folder` (<home>/games/ID) aside: always
// .ID.previous in the library's games folder, also when `folder` is a link to the player's own
// folder elsewhere, whose neighbours are the player's and are never taken for a set-aside build.
std::string set_aside_place(const std::string& folder) { return beside(folder, ".previous"); }

// Keeps in the build `to` what was written into the build `from` since the carry-over found the
// player's entries as `seen` (both builds hold them then: the old one the entries, the new one
// their second names). The player's entries are the top-level `profile`, `gx9.ini` and
// `shader-prepared.id` with everything in them, and whatever else was carried. One of `from`
// that is no longer as it was carried (written, replaced, added) is moved into `to` where `to`
// lacks it or still has it as it was carried; one that `to` holds as the same file or with the
// same bytes is left. Where both builds changed the same entry, neither is thrown away: false,
// with the first such entry in *why (as "FROM-PATH differs from TO-PATH"); what else could be
// kept is moved all the same. Without `seen` (an old build set aside by a launcher that kept no
// record) only the saves folder `profile` and the settings `gx9.ini` count, each as written, and
// settings that `to` has are taken for the later ones. The tests stop it after each entry it moves
// through test_stop_point ("keep" and the entry's place in `to`).
bool keep_written(const std::string& from, const std::string& to, const Carried* seen, std::string* why) {
    bool whole = true;
    auto keep = [&](const std::string& reason) {
        if (why->empty()) *why = reason;
        whole = false;
        return Visit::Skip;
    };
    auto find = [&](const std::string& rel) -> const Seen* {
        if (!seen) return nullptr;
        const auto it = seen->find(rel);
        return it == seen->end() ? nullptr : &it->second;
    };
    auto move = [&](const std::string& path, const std::string& q) {
        std::error_code ec;
        fs::create_directories(fs::path(q).parent_path(), ec);
        fs::rename(path, q, ec);
        if (ec) return keep(path + " could not be moved to " + q + ": " + ec.message());
        test_stop_point("keep", q);
        return Visit::Skip;
    };
    std::string stop;
    const bool walked = walk(
        from,
        [&](const std::string& rel, const fs::path& p, const import_fs::Stat& f) {
            const Seen* s = find(rel);
            const std::size_t slash = rel.rfind('/');
            const Seen* parent = slash == std::string::npos ? nullptr : find(rel.substr(0, slash));
            const bool carried = s && s->carried;
            const std::string top = rel.substr(0, rel.find('/'));
            const bool players = seen ? player_entry(top) || carried || (parent && parent->carried)
                                      : top == "profile" || rel == "gx9.ini";
            if (!players) return f.dir && s && s->entered ? Visit::Enter : Visit::Skip;
            const std::string path = p.string(), q = to + "/" + rel;
            const import_fs::Stat t = import_fs::lstat_of(q);
            if (!t.exists && t.error != ENOENT) return keep(path + " differs from " + q);
            if (t.exists && ((t.dev == f.dev && t.ino == f.ino) || (!seen && rel == "gx9.ini"))) return Visit::Skip;
            const bool unchanged_there = t.exists && carried && as_seen(t, *s);
            if (f.dir) {
                if (t.dir || (!t.exists && carried)) return Visit::Enter;
                if (!t.exists) return move(path, q);
                if (!unchanged_there) return keep(path + " differs from " + q);
                std::error_code ec;
                fs::remove(q, ec);
                return move(path, q);
            }
            if (carried && as_seen(f, *s)) return Visit::Skip;
            if (!t.exists || (unchanged_there && !t.dir)) return move(path, q);
            if (f.regular && t.regular && same_bytes(path, q)) return Visit::Skip;
            if (f.link && t.link) {
                std::error_code e1, e2;
                if (fs::read_symlink(path, e1) == fs::read_symlink(q, e2) && !e1 && !e2) return Visit::Skip;
            }
            return keep(path + " differs from " + q);
        },
        &stop);
    if (!walked && why->empty()) *why = stop;
    return walked && whole;
}

// The record of what the carry-over found (Carried), kept in the staging folder beside the new
// build from before the builds are first swapped until nothing is left in the staging folder that
// may have been written since: a start after a stop finds there what to keep (keep_written). One
// line per entry: kind, carried, entered, size, inode, content time, the second name's inode and
// content time, and the entry's path with the bytes up to the blank, "%" and DEL as %XX.
constexpr char kCarriedRecord[] = "carried";
constexpr char kRecordHead[] = "fernwick carried 1\n";
// A record larger than this is not read (about 80 bytes an entry: some 3 million saves).
constexpr std::size_t kMaxRecordBytes = std::size_t(1) << 28;

bool write_record(const std::string& stage, const Carried& seen, std::string* err) {
    std::string text = kRecordHead;
    char line[160];
    for (const auto& [rel, e] : seen) {
        std::snprintf(line, sizeof line, "%c %d %d %llu %llu %lld %llu %lld ", e.kind, e.carried ? 1 : 0,
                      e.entered ? 1 : 0, static_cast<unsigned long long>(e.size),
                      static_cast<unsigned long long>(e.ino), static_cast<long long>(e.mtime_ns),
                      static_cast<unsigned long long>(e.made_ino), static_cast<long long>(e.made_mtime_ns));
        text += line;
        for (const unsigned char c : rel) {
            if (c <= ' ' || c == '%' || c == 0x7f) {
                std::snprintf(line, sizeof line, "%%%02X", c);
                text += line;
            } else {
                text += static_cast<char>(c);
            }
        }
        text += '\n';
    }
    std::string sys;
    if (write_file_safely(stage + "/" + kCarriedRecord, text, &sys) == WriteFailure::None) return true;
    *err = stage + "/" + kCarriedRecord + ": " + sys;
    return false;
}

// Reads the record of the staging folder `stage` into *seen; *found false when there is none.
// False with *err when it is there but cannot be read or is not a record.
bool read_record(const std::string& stage, Carried* seen, bool* found, std::string* err) {
    const std::string path = stage + "/" + kCarriedRecord;
    *found = false;
    const import_fs::Stat st = import_fs::lstat_of(path);
    if (!st.exists && st.error == ENOENT) return true;
    std::string text;
    auto bad = [&](const std::string& why) {
        *err = path + " could not be read (" + why + "); it tells what in " + stage +
               " was written since the import began";
        return false;
    };
    if (!st.regular || !import_fs::read_small_file(path, kMaxRecordBytes, &text)) return bad("not a readable file");
    if (text.rfind(kRecordHead, 0) != 0) return bad("not a record");
    std::size_t at = std::strlen(kRecordHead);
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) return bad("cut short");
        const std::string_view line(text.data() + at, end - at);
        at = end + 1;
        std::size_t pos = 0;
        auto field = [&]() {
            const std::size_t blank = line.find(' ', pos);
            const std::string_view f = line.substr(pos, blank == std::string_view::npos ? line.size() - pos : blank - pos);
            pos = blank == std::string_view::npos ? line.size() : blank + 1;
            return f;
        };
        auto number = [&](auto* out) {
            const std::string_view f = field();
            return !f.empty() && std::from_chars(f.data(), f.data() + f.size(), *out).ec == std::errc();
        };
        Seen e;
        const std::string_view kind = field();
        int carried = 0, entered = 0;
        if (kind.size() != 1 || std::string_view("dflo").find(kind[0]) == std::string_view::npos ||
            !number(&carried) || !number(&entered) || !number(&e.size) || !number(&e.ino) || !number(&e.mtime_ns) ||
            !number(&e.made_ino) || !number(&e.made_mtime_ns))
            return bad("a line is not a record's");
        e.kind = kind[0];
        e.carried = carried != 0;
        e.entered = entered != 0;
        std::string rel;
        for (std::size_t i = pos; i < line.size(); ++i) {
            if (line[i] != '%') {
                rel += line[i];
                continue;
            }
            unsigned byte = 0;
            if (i + 2 >= line.size() ||
                std::from_chars(line.data() + i + 1, line.data() + i + 3, byte, 16).ec != std::errc())
                return bad("a line is not a record's");
            rel += static_cast<char>(byte);
            i += 2;
        }
        if (rel.empty()) return bad("a line is not a record's");
        (*seen)[rel] = e;
    }
    *found = true;
    return true;
}

// Keeps in the build folder `dest` what was written since the carry-over into the build that lies
// in the staging folder `stage` (the new build, swapped back out of the build folder, or the old
// one, swapped out of it by an import that stopped), as the record there tells; a staging folder
// without a record, or without a build, holds nothing written since. False with *err saying where
// each version lies when both changed the same entry; the staging folder must then stay.
bool keep_staged(const std::string& stage, const std::string& dest, std::string* err) {
    const std::string staged = stage + "/" + kStagedBuild;
    if (!import_fs::lstat_of(staged).dir) return true;
    Carried seen;
    bool found = false;
    if (!read_record(stage, &seen, &found, err)) return false;
    if (!found) return true;
    std::string why;
    const bool whole = keep_written(staged, dest, &seen, &why);
    import_fs::sync_file_system(dest);
    if (!whole) *err = staged + " keeps saves that " + dest + " does not hold as they are: " + why;
    return whole;
}

// Whether a program runs from the build folder `folder` that has run for kBriefRunMs by its own
// start time, or still runs kBriefRunMs after this look began; *who names it. A younger one is
// waited for: a program that ran longer counts as a game even when it ends during the look.
bool game_runs_from(const std::string& folder, std::string* who) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBriefRunMs);
    std::int64_t ran_ms = -1;
    while (something_runs_from(folder, who, &ran_ms)) {
        if (ran_ms >= kBriefRunMs || std::chrono::steady_clock::now() >= until) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (who) who->clear();
    return false;
}

// ---------------------------------------------------------------------------------------------
// Results.

ImportOutcome failure(const char* kind, std::string headline, std::string explain, std::string hint) {
    ImportOutcome o;
    o.kind = kind;
    o.headline = std::move(headline);
    o.explain = std::move(explain);
    o.hint = std::move(hint);
    return o;
}

ImportOutcome extract_failure(const std::string& explain) {
    return failure("extract", "That archive could not be unpacked.", explain,
                   "Bring the folder itself, or a .tar / .tar.gz of it.");
}

ImportOutcome not_built(const std::string& explain) {
    return failure("not_built", "That folder is not a Fernwick build.", explain,
                   "Prepare the game on your other computer, then bring that folder (or a .tar of it) here.");
}

ImportOutcome copy_failure(const std::string& to, const std::string& err) {
    return failure("copy", "The build could not be copied in.", "Copying into " + to + " failed (" + err + ").",
                   "Check the free space and permissions there, then import again.");
}

// A process (`who`, "process PID (PROGRAM)") runs from the build folder `to` that the import would
// replace: a game writing its saves there.
ImportOutcome game_running(const std::string& to, const std::string& who) {
    return failure("running", "The game is running.",
                   who + " runs from " + to +
                       "; the saves it writes there would be lost if its build were replaced now. Nothing was changed.",
                   "Close the game, then import the build again.");
}

// Something of the player's in the build folder `to` (`what`, relative to it) changed each time the
// import carried it over into the new build: a game started without a launcher, or another
// program, writing there.
ImportOutcome player_files_changing(const std::string& to, const std::string& what) {
    return failure("changing", "The game's saves are changing.",
                   to + "/" + what +
                       " changed each time it was carried over into the new build; what is written there would be "
                       "lost if its build were replaced now. Nothing was changed.",
                   "Close the game and whatever else writes into its folder, then import the build again.");
}

// An entry that the import did not make lies where it puts the new build together.
ImportOutcome stage_in_the_way(const std::string& to, const std::string& stage) {
    return failure("copy", "The build could not be copied in.",
                   "Copying into " + to + " failed (" + stage +
                       " is in the way: the new build is put together under that name, and Fernwick did not "
                       "make what is there; nothing was changed).",
                   "Move or rename " + stage + ", then import again.");
}

// ---------------------------------------------------------------------------------------------
// Archives.

// After unpacking: nothing in `staging` may be a link, and no file may share its data with a
// file outside it (a hard link made to a name outside). Empty when so; else the refusal.
std::string judge_unpacked(const std::string& staging) {
    std::string refusal, why;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::pair<std::uint64_t, std::string>> shared;
    bool ok = walk(
        staging,
        [&](const std::string& rel, const fs::path&, const import_fs::Stat& e) {
            if (e.link) {
                refusal = "Its member " + rel + " is a link; a build holds none.";
                return Visit::Stop;
            }
            if (e.regular && e.nlink > 1) {
                auto& seen = shared[{e.dev, e.ino}];
                if (seen.first == 0) seen.second = rel;
                ++seen.first;
            }
            return Visit::Enter;
        },
        &why);
    if (!refusal.empty()) return refusal;
    if (!ok) return "It could not be looked through after unpacking (" + why + ").";
    for (const auto& [inode, seen] : shared) {
        if (import_fs::lstat_of(staging + "/" + seen.second).nlink > seen.first)
            return "Its member " + seen.second + " shares its data with a file outside the archive.";
    }
    return std::string();
}

// Lists the archive's names, then unpacks it into `staging` with `tar` and judges what came out.
// False with the failure in *fail.
bool unpack(const std::string& home, const std::string& id, const std::string& archive, const std::string& staging,
            ImportOutcome* fail) {
    std::error_code ec;
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    fs::create_directories(home + "/logs", ec);
    if (fs::directory_iterator(staging, ec) != fs::directory_iterator() || ec) {
        *fail = extract_failure("The folder " + staging + " it is unpacked into could not be emptied.");
        return false;
    }

    const std::string tar = which("tar");
    if (tar.empty()) {
        *fail = extract_failure("tar is not on this computer.");
        return false;
    }

    // Every name is judged before anything is unpacked, so that no member can land outside the
    // staging folder whatever the tar program on this computer does with such names. What tar
    // says besides the names goes to the import's log, as everything it says while unpacking.
    const std::string log = home + "/logs/import-" + id + ".log";
    MemberNames names;
    std::atomic<bool> stop{false};
    ProcStream list;
    list.argv = {tar, "-tf", archive};
    list.err_log = log;
    list.on_output = [&](std::string_view piece) {
        if (!names.feed(piece)) stop = true;
    };
    list.cancel = &stop;
    const ProcResult listed = proc_stream(list);
    const std::string refusal = names.verdict();
    if (!refusal.empty()) {
        *fail = extract_failure(refusal);
        return false;
    }
    if (!listed.ok()) {
        *fail = extract_failure("tar stopped with an error.");
        return false;
    }

    const std::int64_t pid = proc_spawn({tar, "-xf", archive, "-C", staging}, "", log);
    int status = -1;
    if (pid > 0) {
        int r;
        while ((r = proc_poll(pid, &status)) == 1) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (r != 0) status = -1;
    }
    if (pid <= 0 || status != 0) {
        *fail = extract_failure("tar stopped with an error.");
        return false;
    }

    const std::string outside = judge_unpacked(staging);
    if (!outside.empty()) {
        // What a refused archive unpacked is not kept, links pointing elsewhere least of all.
        fs::remove_all(staging, ec);
        *fail = extract_failure(outside);
        return false;
    }
    return true;
}

// The build inside an unpacked archive: at its top or one or two folder levels down. At each
// level the first folder (by name) that holds build-stamp.json is taken, else the first folder.
std::string find_build(const std::string& staging) {
    std::string src = staging;
    for (int level = 0; level < 2 && !import_fs::lstat_of(src + "/build-stamp.json").regular; ++level) {
        std::vector<std::string> folders;
        std::error_code ec;
        for (fs::directory_iterator it(src, ec), end; !ec && it != end; it.increment(ec)) {
            if (import_fs::lstat_of(it->path().string()).dir) folders.push_back(it->path().filename().string());
        }
        if (folders.empty()) break;
        std::sort(folders.begin(), folders.end());
        std::string pick = folders.front();
        for (const std::string& f : folders) {
            if (import_fs::lstat_of(src + "/" + f + "/build-stamp.json").regular) {
                pick = f;
                break;
            }
        }
        src += "/" + pick;
    }
    return src;
}

// ---------------------------------------------------------------------------------------------
// Installing.

// The sizes of the build's regular files, the player's entries included; and the first link
// outside those entries, which refuses the build.
bool survey(const std::string& src, std::int64_t* total, std::string* link, std::string* err) {
    return walk(
        src,
        [&](const std::string& rel, const fs::path&, const import_fs::Stat& e) {
            const std::string top = rel.substr(0, rel.find('/'));
            if (e.link && !player_entry(top) && link->empty()) *link = rel;
            if (e.regular) *total += static_cast<std::int64_t>(e.size);
            return Visit::Enter;
        },
        err);
}

// Removes the old build `spare` that an import set aside once what was written into it since the
// carry-over is kept in the build folder `dest` (keep_written, as the record in the staging folder
// beside `dest` tells; without a record, every save and setting it holds). One that keeps a save
// that `dest` does not hold as it is stays: false, with why in *err.
bool remove_set_aside_build(const std::string& spare, const std::string& dest, std::string* err) {
    Carried seen;
    bool found = false;
    std::string why;
    bool whole = import_fs::lstat_of(dest).dir;
    if (!whole) why = dest + " is not a folder";
    if (whole && !read_record(beside(dest, ".import"), &seen, &found, &why)) whole = false;
    if (whole) whole = keep_written(spare, dest, found ? &seen : nullptr, &why);
    import_fs::sync_file_system(dest);
    if (!whole) {
        if (err) *err = spare + " keeps saves that " + dest + " does not hold as they are: " + why;
        return false;
    }
    std::error_code ec;
    fs::remove_all(spare, ec);
    return true;
}

// Removes the staging folder `stage` that an import made (or nothing, when it is missing), once
// what was written since the carry-over into the build there is kept in the build folder `dest`
// (keep_staged; when it cannot be, the folder stays and *err says why): the build first, then every
// other entry but the mark, then the mark, then the folder, so that a stop at any point leaves a
// folder that is marked still, or empty, and no build without its record. The tests stop it after
// each step through test_stop_point ("remove" and what was removed).
bool remove_stage(const std::string& stage, const std::string& dest, std::string* err) {
    if (!import_fs::lstat_of(stage).exists) return true;
    std::string why;
    if (!keep_staged(stage, dest, &why)) {
        if (err) *err = why;
        return false;
    }
    const std::string mark = stage + "/" + kStagingMark, staged = stage + "/" + kStagedBuild;
    std::error_code ec;
    std::vector<std::string> entries;
    for (fs::directory_iterator it(stage, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() != kStagingMark) entries.push_back(it->path().string());
    std::stable_partition(entries.begin(), entries.end(), [&](const std::string& e) { return e == staged; });
    for (const std::string& entry : entries) {
        if (!ec) fs::remove_all(entry, ec);
        if (!ec) test_stop_point("remove", entry);
    }
    if (!ec) fs::remove(mark, ec);
    if (!ec) test_stop_point("remove", mark);
    if (!ec) fs::remove(stage, ec);
    if (ec) {
        if (err) *err = stage + " could not be removed: " + ec.message();
        return false;
    }
    return true;
}

// Makes way for the staging folder `stage` of a new import. What an earlier import left there
// goes: a folder (not a link) holding the mark as a regular file, or an empty folder (one stopped
// before it marked its folder, or after it removed the mark). Anything else there is not the
// launcher's and stays: false with *in_the_way set. In the library's own games folder
// (`in_library`) the name is the launcher's alone, and whatever is there goes, also an unmarked
// staging folder of a launcher from before the mark. Either way, what was written since the
// carry-over into a build there is first kept in the build folder `dest` (keep_staged), and the
// folder stays when it cannot be.
bool clear_stage(const std::string& stage, const std::string& dest, bool in_library, bool* in_the_way,
                 std::string* err) {
    const import_fs::Stat st = import_fs::lstat_of(stage);
    if (!st.exists) return true;
    std::error_code ec;
    if (!in_library) {
        const bool empty = st.dir && fs::directory_iterator(stage, ec) == fs::directory_iterator() && !ec;
        if (!st.dir || (!import_fs::lstat_of(stage + "/" + kStagingMark).regular && !empty)) {
            *in_the_way = true;
            return false;
        }
        return remove_stage(stage, dest, err);
    }
    if (st.dir && !keep_staged(stage, dest, err)) return false;
    fs::remove_all(stage, ec);
    if (ec) {
        *err = stage + " could not be removed: " + ec.message();
        return false;
    }
    return true;
}

// Undoes the swap of install: the old build goes back to `dest` from `staged` (or from `spare`,
// where the swap renamed it there), and the new build back to `staged`. Stopped between the two
// renames of the second way, the old build lies set aside at `spare` with no build at `dest`,
// which the next import puts back (restore_set_aside_build); the tests stop it there through
// test_stop_point ("rename" and `staged`). False with *err naming where the old build lies when it
// cannot be put back: nothing is removed then.
bool swap_back(const std::string& staged, const std::string& dest, const std::string& spare, bool used_spare,
               std::string* err) {
    std::error_code ec;
    std::string why;
    if (used_spare) {
        fs::rename(dest, staged, ec);
        if (!ec) test_stop_point("rename", staged);
        if (!ec) fs::rename(spare, dest, ec);
    } else {
        bool again = false;
        if (!import_fs::swap_folders(staged, dest, spare, &again, &why)) {
            *err = "the builds could not be swapped back (" + why + "); the old build is at " + staged;
            return false;
        }
        // Where the exchange failed this time, the new build went aside.
        if (again) fs::rename(spare, staged, ec);
    }
    if (!ec) return true;
    *err = "the builds could not be swapped back (" + ec.message() + "); the old build is at " +
           (used_spare && import_fs::lstat_of(spare).exists ? spare : dest);
    return false;
}

// Copies the checked build `src` beside the build folder `dest` (into its staging folder, made
// and marked first), adds the player's files of the old build, and swaps the two; where the file
// system cannot swap them at once, the old build is set aside at `spare` meanwhile. `in_library`
// tells that `dest` is the library's own games/ID rather than the player's folder it links to.
// The old build stays as it was when this fails; when an entry not made by an import is in the
// staging folder's way, *in_the_way is set and nothing is changed. Right before the swap the old
// build is looked at once more: when something runs from it by then (a game started since the
// caller looked, by other means than a launcher, which cannot start it while the import holds the
// game's lock), the import gives up and *running names it; the saves that game writes stay in
// the old build, which stays. When nothing runs there, but something of the player's there is no
// longer as it was carried over (a game started and ended meanwhile, another program writing),
// it is carried over again and looked at again; when it has changed every one of kCarryRounds
// times, the import gives up and *changing names it. Once the builds are swapped, the old build
// (in the staging folder, or set aside at `spare`) is looked at once more: when something reached
// it since the last look or a program works there, the builds are swapped back (swap_back) and it
// goes round again, once what was written into the new build while it stood in the build folder
// is kept in the old one (keep_staged; where both builds changed one entry, false with the
// staging folder kept and *err naming both places).
// The tests stop it once the staging folder is made, marked, and filled, before each last look,
// before it carries over again, once the builds are swapped, once the old build has been looked
// at after that, and once they are swapped back, through test_stop_point ("make" with the folder
// or the mark, "copy", "look", "recarry", "swap", "relook" and "unswap" with the staging folder).
bool install(const std::string& src, const std::string& dest, const std::string& spare, bool in_library,
             std::atomic<std::int64_t>* bytes_done, std::atomic<std::int64_t>* bytes_total, bool* in_the_way,
             std::string* running, std::string* changing, std::string* err) {
    const std::string stage = beside(dest, ".import");
    const std::string staged = stage + "/" + kStagedBuild;
    std::error_code ec;
    fs::create_directories(fs::path(dest).parent_path(), ec);

    // What an interrupted earlier import left in the staging folder goes, once what was written
    // into the build there since its carry-over is kept in the build folder (where a set-aside old
    // build is back by now, restore_set_aside_build); the rest of the player's entries there are
    // second names (or copies) of those of the build folder.
    if (!clear_stage(stage, dest, in_library, in_the_way, err)) return false;

    const import_fs::Stat old = import_fs::lstat_of(dest);
    if (old.exists && !old.dir) {
        *err = dest + " is not a folder";
        return false;
    }
    auto give_up = [&](const std::string& why) {
        *err = why;
        remove_stage(stage, dest, nullptr);
        return false;
    };

    if (!fs::create_directory(stage, ec)) {
        *err = stage + ": " + (ec ? ec.message() : std::string("made by someone else meanwhile"));
        return false;
    }
    test_stop_point("make", stage);
    if (!import_fs::create_file(stage + "/" + kStagingMark, kStagingMarkText, err)) return give_up(stage + ": " + *err);
    test_stop_point("make", stage + "/" + kStagingMark);

    if (!copy_tree_keep_player(src, staged, bytes_done, bytes_total, err)) return give_up(*err);
    const std::string program = staged + "/" + kGameProgram;
    if (!import_fs::lstat_of(staged + "/build-stamp.json").regular ||
        (!import_fs::lstat_of(program).regular && !import_fs::lstat_of(program + kGameProgramAltSuffix).regular))
        return give_up("the copied build is incomplete");
    Carried seen;
    std::vector<std::string> made;
    if (old.exists && !carry_over(dest, staged, &seen, &made, err)) return give_up(*err);
    if (old.exists && !write_record(stage, seen, err)) return give_up(*err);
    import_fs::add_owner_exec(staged + "/" + kGameProgram);
    import_fs::add_owner_exec(staged + "/" + kTranslatorProgram);
    import_fs::sync_file_system(stage);
    test_stop_point("copy", stage);

    if (!old.exists) {
        fs::rename(staged, dest, ec);
        if (ec) return give_up(ec.message());
        remove_stage(stage, dest, nullptr);
        return true;
    }
    for (int round = 1;; ++round) {
        test_stop_point("look", stage);
        if (game_runs_from(dest, running)) return give_up("the game is running");
        std::string what, who;
        const Since since = changed_since(dest, seen, &what);
        if (since == Since::Unreadable) return give_up(what);
        if (since == Since::Same) {
            bool used_spare = false;
            std::string why;
            if (!import_fs::swap_folders(staged, dest, spare, &used_spare, &why)) return give_up(why);
            test_stop_point("swap", stage);
            // The old build lies at `staged` (or `spare`) now. What reached it between the look and
            // the swap, and a program working there (started in that moment, writing on into the old
            // build), are found now: the builds are swapped back, and the import goes round again.
            const std::string aside = used_spare ? spare : staged;
            const bool runs = something_runs_from(aside, &who);
            const Since after = runs ? Since::Changed : changed_since(aside, seen, &what);
            test_stop_point("relook", stage);
            if (after == Since::Same) {
                if (used_spare) remove_set_aside_build(spare, dest, nullptr);
                break;
            }
            if (!swap_back(staged, dest, spare, used_spare, err)) return false;
            test_stop_point("unswap", stage);
            // The new build stood in the build folder for a moment, where the game, a sync tool or
            // the player may have written into it by path: that goes into the old build before
            // anything is taken out of the new one. Where both changed one entry, the staging
            // folder stays with its version.
            if (!keep_staged(stage, dest, err)) return false;
            if (after == Since::Unreadable) return give_up(what);
        }
        if (round >= kCarryRounds) {
            if (!who.empty()) {
                *running = who;
                return give_up("the game is running");
            }
            *changing = what;
            return give_up(what + " keeps changing");
        }
        seen.clear();
        fs::remove(stage + "/" + kCarriedRecord, ec);
        if (ec) return give_up(stage + "/" + kCarriedRecord + ": " + ec.message());
        if (!uncarry(staged, made, err)) return give_up(*err);
        made.clear();
        test_stop_point("recarry", stage);
        if (!carry_over(dest, staged, &seen, &made, err)) return give_up(*err);
        if (!write_record(stage, seen, err)) return give_up(*err);
        import_fs::sync_file_system(stage);
    }
    remove_stage(stage, dest, nullptr);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool restore_set_aside_build(const std::string& folder, std::string* err) {
    const std::string dest = build_place(folder);
    const std::string spare = set_aside_place(folder);
    const import_fs::Stat aside = import_fs::lstat_of(spare);
    if (!aside.exists) return true;
    std::error_code ec;
    if (!aside.dir) {
        // Not a build: an import only ever sets a folder aside.
        fs::remove(spare, ec);
        return true;
    }
    const import_fs::Stat now = import_fs::lstat_of(dest);
    if (!now.exists) {
        fs::rename(spare, dest, ec);
        if (ec) {
            if (err) *err = spare + " could not be put back at " + dest + ": " + ec.message();
            return false;
        }
        sync_folder(fs::path(dest).parent_path().string());
        return true;
    }
    return remove_set_aside_build(spare, dest, err);
}

void restore_set_aside_build_if_free(const std::string& home, const std::string& game) {
    const std::string folder = home + "/games/" + game;
    if (!import_fs::lstat_of(set_aside_place(folder)).exists) return;
    const GameLock lock(home, game);
    if (lock.held()) restore_set_aside_build(folder, nullptr);
}

bool archive_name(const std::string& path) {
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    name = lower(name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1));
    const std::size_t at = name.rfind(".tar");
    if (at == std::string::npos || at == 0) return false;
    const std::string rest = name.substr(at + 4);
    for (const char* ending : {"", ".gz", ".bz2", ".xz", ".zst", ".lz", ".lzma", ".z"})
        if (rest == ending) return true;
    return false;
}

bool MemberNames::feed(std::string_view piece) {
    while (refusal_.empty() && !piece.empty()) {
        const std::size_t nl = piece.find('\n');
        const std::string_view part = piece.substr(0, nl);
        if (partial_.size() + part.size() > kMaxLine) {
            refusal_ = "A member name in it is longer than " + std::to_string(kMaxLine) + " bytes.";
            break;
        }
        partial_.append(part);
        if (nl == std::string_view::npos) break;
        piece.remove_prefix(nl + 1);
        take(partial_);
        partial_.clear();
    }
    return refusal_.empty();
}

bool MemberNames::take(std::string_view line) {
    if (!refusal_.empty()) return false;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return true;
    const std::string shown(line);
    if (++count_ > kMaxMembers) {
        refusal_ = "It lists more than " + std::to_string(kMaxMembers) + " members.";
        return false;
    }
    if (line.front() == '/') {
        refusal_ = "Its member " + shown + " would land outside the folder it is unpacked into.";
        return false;
    }
    const bool folder = line.back() == '/';
    std::string name;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find('/', start);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view part = line.substr(start, end - start);
        if (part == "..") {
            refusal_ = "Its member " + shown + " would land outside the folder it is unpacked into.";
            return false;
        }
        if (!part.empty() && part != ".") {
            if (!name.empty()) name += '/';
            name.append(part);
        }
        start = end + 1;
    }
    if (name.empty()) return true;
    auto [it, fresh] = names_.emplace(name, folder);
    if (!fresh) {
        if (!(folder && it->second)) {
            refusal_ = "Its member " + shown + " is given twice.";
            return false;
        }
    }
    return true;
}

std::string MemberNames::verdict() {
    if (refusal_.empty() && !partial_.empty()) {
        take(partial_);
        partial_.clear();
    }
    if (!refusal_.empty()) return refusal_;
    // Something that is not a folder cannot have members below it: unpacked, it would be the way
    // (a link) by which they land elsewhere.
    std::vector<std::string> sorted;
    sorted.reserve(names_.size());
    for (const auto& [name, folder] : names_) sorted.push_back(name);
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& name : sorted) {
        for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
            auto it = names_.find(name.substr(0, slash));
            if (it != names_.end() && !it->second) {
                refusal_ = "Its member " + it->first + " is not a folder, yet " + name + " lies below it.";
                return refusal_;
            }
        }
    }
    return std::string();
}

bool copy_tree_keep_player(const std::string& from, const std::string& to, std::atomic<std::int64_t>* bytes_done,
                           std::atomic<std::int64_t>* bytes_total, std::string* err) {
    std::string why;
    if (bytes_total && bytes_total->load() == 0) {
        std::int64_t total = 0;
        std::string link;
        survey(from, &total, &link, &why);  // progress only: a stop here is found again below
        *bytes_total = total;
    }
    std::error_code ec;
    fs::create_directories(to, ec);
    if (!import_fs::lstat_of(to).dir) {
        if (err) *err = to + ": " + (ec ? ec.message() : std::string("not a folder"));
        return false;
    }
    const bool ok = walk(
        from,
        [&](const std::string& rel, const fs::path& path, const import_fs::Stat& e) {
            if (player_entry(rel)) return Visit::Skip;
            const std::string q = to + "/" + rel;
            if (e.dir) return make_folder(q, e.mode, &why) ? Visit::Enter : Visit::Stop;
            if (e.link) {
                why = rel + " is a link, which a build never holds";
                return Visit::Stop;
            }
            if (!e.regular) return Visit::Skip;
            std::uint64_t size = 0;
            std::string sys;
            if (!import_fs::copy_file(path.string(), q, &size, &sys)) {
                why = rel + ": " + sys;
                return Visit::Stop;
            }
            if (bytes_done) *bytes_done += static_cast<std::int64_t>(size);
            return Visit::Skip;
        },
        &why);
    if (!ok && err) *err = why;
    return ok;
}

ImportOutcome import_build(const std::string& home, const Game& g, const std::string& path,
                           std::atomic<std::int64_t>* bytes_done, std::atomic<std::int64_t>* bytes_total) {
    const auto started = std::chrono::steady_clock::now();
    std::error_code ec;
    const std::string abs_home = fs::absolute(home, ec).lexically_normal().string();
    // No library move runs while the import writes, and the library is still where it was found.
    const LibraryWriteGuard moving(abs_home);
    if (!moving.ok())
        return failure("busy", "Your library is being moved.", moving.error(),
                       "Import the build again once the move has finished.");
    // The game's lock is held for the whole import: a Prepare or another import of the same game
    // would otherwise work in the same staging and build folders.
    GameLock lock(abs_home, g.id);
    if (lock.state() == GameLock::Busy) {
        const std::string who =
            lock.holder() > 0 ? " (Fernwick process " + std::to_string(static_cast<long long>(lock.holder())) + ")" : "";
        return failure("busy", "This game is already being prepared or imported.",
                       "Another Prepare or import of this game is running" + who +
                           "; only one at a time can work on a game's folders.",
                       "Wait for it to finish, then import the build again.");
    }
    if (!lock.held())
        return failure("disk", "The data folder cannot be written.",
                       "Fernwick could not create " + lock.path() + ": " + lock.error() + ".",
                       "Check that the drive is writable and not full, then import the build again.");
    const std::string to = abs_home + "/games/" + g.id;
    // A game running from the build folder writes its saves there, and whatever it writes after
    // they were carried over into the new build would stay with the old one: no import while it
    // runs. A launcher starts the game only while it holds the game's lock itself, so none starts
    // it from here on (Library::play); a start by other means is looked for again before the swap.
    if (std::string who; game_runs_from(to, &who)) return game_running(to, who);
    // The old build that an import stopped inside its swap set aside comes back first.
    std::string kept;
    const bool restored = restore_set_aside_build(to, &kept);
    std::string src = path.empty() ? std::string() : fs::weakly_canonical(fs::absolute(path, ec), ec).string();

    if (path.empty() || src.empty() || !fs::exists(src, ec))
        return failure("not_found", "That build was not found.", "There is nothing at " + path + ".",
                       "Pick the folder (or .tar) that Prepare made on your other computer.");

    const std::string staging = abs_home + "/import/" + g.id + ".tmp";
    if (archive_name(path) && fs::is_regular_file(src, ec)) {
        ImportOutcome fail;
        if (!unpack(abs_home, g.id, src, staging, &fail)) return fail;
        src = find_build(staging);
    }

    Json stamp;
    std::string stamp_text;
    if (!import_fs::read_small_file(src + "/build-stamp.json", kMaxStampBytes, &stamp_text) ||
        !json_parse(stamp_text, stamp) || stamp.type != Json::Object)
        return not_built("A build that Prepare made carries build-stamp.json; " + src + " has none.");

    const std::string stamp_game = stamp["game"].s();
    if (stamp_game != g.id)
        return failure("wrong_game", "That build is of another game.",
                       "Its stamp says it is " + (stamp_game.empty() ? std::string("an unknown game") : stamp_game) +
                           "; this card is " + g.id + ".",
                       "");

    if (g.copy.empty() || !g.manifest)
        return failure("wrong_copy", "Add your copy of the game first.",
                       "A build is only ever played against your own checked copy of the game.",
                       "Use “Add your copy” on this card, then import the build again.");
    const std::string stamp_manifest = stamp["copy_manifest"].s();
    if (stamp_manifest.empty())
        return failure("wrong_copy", "That build does not say which copy it was built from.",
                       "Its stamp has no copy check in it; Fernwick cannot tell it matches yours.",
                       "Build it again on the other computer with this Fernwick version.");
    if (stamp_manifest != g.manifest->id)
        return failure("wrong_copy", "That build was made from another version of the game.",
                       "It was built from a copy whose check (" + stamp_manifest.substr(0, 8) +
                           "…) differs from yours (" + g.manifest->id.substr(0, 8) + "…).",
                       "Build it again on the other computer from a copy like yours, or add that copy here instead.");

    const std::string program = src + "/" + kGameProgram;
    if (!import_fs::lstat_of(program).regular && !import_fs::lstat_of(program + kGameProgramAltSuffix).regular)
        return failure("not_built", "That build has no game binary in it.", src + " has the stamp but no fernwick.", "");

    if (!restored) return copy_failure(to, kept);
    std::int64_t total = 0;
    std::string link, why;
    if (!survey(src, &total, &link, &why)) return copy_failure(to, why);
    if (!link.empty())
        return not_built(src + " holds a link (" + link + "), and a build that Prepare made holds none.");
    if (bytes_total && bytes_total->load() == 0) *bytes_total = total;

    // The player may have put the build folder elsewhere through a link: the new build goes
    // where the link points.
    std::string dest = to;
    if (import_fs::lstat_of(to).link && fs::is_directory(to, ec)) dest = fs::canonical(to, ec).string();
    if (ec) return copy_failure(to, ec.message());
    bool in_the_way = false;
    std::string running, changing;
    if (!install(src, dest, set_aside_place(to), dest == to, bytes_done, bytes_total, &in_the_way, &running,
                 &changing, &why)) {
        if (!running.empty()) return game_running(to, running);
        if (!changing.empty()) return player_files_changing(to, changing);
        return in_the_way ? stage_in_the_way(to, beside(dest, ".import")) : copy_failure(to, why);
    }

    fs::remove_all(staging, ec);
    ImportOutcome ok;
    ok.ok = true;
    ok.build = to;
    ok.elapsed_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return ok;
}

std::string import_report_json(const std::string& game, const ImportOutcome& o) {
    char elapsed[64];
    std::snprintf(elapsed, sizeof elapsed, "%.1f", o.elapsed_s);
    return std::string("{\"ok\": ") + (o.ok ? "true" : "false") + ", \"game\": " + json_quote(game) +
           ", \"kind\": " + json_quote(o.kind) + ", \"headline\": " + json_quote(o.headline) +
           ", \"explain\": " + json_quote(o.explain) + ", \"hint\": " + json_quote(o.hint) +
           ", \"build\": " + json_quote(o.build) + ", \"elapsed_s\": " + elapsed + "}";
}
