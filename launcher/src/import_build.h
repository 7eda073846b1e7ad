// Build import: installs a build that Prepare made on another computer, from its folder or from a
// tar archive of it, after checking its build-stamp.json against the player's checked copy.
//
// What comes from another computer is untrusted. An archive's member names are listed before
// anything is unpacked (absolute names, ".." parts, a name given twice, a file with members below
// it are refused); after unpacking, the staging folder may hold no links and no file that is also
// linked from outside it. A build holds no links either: none is followed, every entry is judged
// by its own status.
//
// The build never lands piecemeal: it is copied into a folder beside the game's build folder,
// checked there, joined by the player's own files of the old build (the saves folder `profile`,
// the settings `gx9.ini`, the shader marker `shader-prepared.id`, and whatever else the old build
// held that the new one does not) as hard links, and then swapped with the old build folder in
// one rename. A failure before the swap leaves the old build exactly as it was. That folder
// (.B.import beside the build folder B) is marked as the import's own before anything goes into
// it; beside a build folder that the player linked from the library, an entry of that name that
// no import marked is the player's: the import is refused ("copy", naming it) and it stays.
//
// A game running from the build folder writes its saves into it: while one runs (whichever
// launcher started it, or none), the import is refused ("running", naming the process) and
// changes nothing. It is looked for once the import holds the game's lock, which a launcher holds
// while it starts the game or changes its settings, and again right before the swap. A program
// there that ends within a few seconds of its own start (the game program answering a launcher's
// settings call) is waited for instead; one that has run longer counts as a game even when it
// ends during the look. Right before the swap (after that look) the player's files of the old
// build are also compared with what was carried over: when any was added, removed, replaced or
// written since (a game started and ended meanwhile, another program), they are carried over
// again and looked at again; when they have changed each of a few times, the import is refused
// ("changing", naming the first entry that changed) and changes nothing. Right after the swap the
// old build is looked at once more: when something reached it in that moment, or a program works
// in it, the builds are swapped back and it goes round again. What was written into the new build
// while it stood in the build folder (by the game, a sync tool or the player, by path) goes into
// the old build first, where the old build's own entry of that name is unchanged since it was
// carried over; where both builds changed the same entry, the import is refused ("copy", naming
// both places) and both versions stay where they are. What the carry-over found is recorded in
// the staging folder before the builds are first swapped: before the import removes the old build
// once it is done, and before a later import (for an old build set aside, also a state refresh)
// removes what a stopped import left in the staging folder or set aside, what was written into
// that build since the carry-over is kept the same way.
//
// An entry of the old build (or of the build brought in) that cannot be looked at, read or
// carried over (a folder that cannot be searched, a path longer than the system allows) stops the
// import ("copy", naming it) with nothing changed; only an entry gone since its folder was listed
// is passed over.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

struct Game;

// The result of one import. On failure `kind` is one of "not_found", "extract", "not_built",
// "wrong_game", "wrong_copy", "copy", "busy", "disk", "running", "changing", with the player's texts.
struct ImportOutcome {
    bool ok = false;
    std::string kind;      // empty on success
    std::string headline;  // one sentence for the player
    std::string explain;   // what was found
    std::string hint;      // what to do; empty for some kinds
    std::string build;     // on success, the folder the build was installed to
    double elapsed_s = 0;  // on success, seconds the import took
};

// Installs the build at `path` (a build folder, or a regular file named *.tar or *.tar.gz and the
// like) into `home`/games/ID for game `g` (its id, copy folder and manifest are read). The
// counters, when given, receive the total size of the build's files before copying and grow by
// each file's size as it is copied. Runs to the end on the calling thread; never throws.
ImportOutcome import_build(const std::string& home, const Game& g, const std::string& path,
                           std::atomic<std::int64_t>* bytes_done = nullptr,
                           std::atomic<std::int64_t>* bytes_total = nullptr);

// Where the file system cannot swap two folders at once, the old build is first renamed aside
// to .ID.previous in the library's games folder (also when games/ID is a link to a folder
// elsewhere: on another file system that rename fails and the import with it, the old build
// untouched), then the new one into place. An import stopped between the two renames leaves the
// old build, with the player's saves, set aside and no build folder (or, stopped after them,
// both). restore_set_aside_build puts it back before anything else works on the game, and looks
// for it nowhere else: nothing beside a linked build folder is touched. It is renamed into place
// when the build folder of `folder` (<home>/games/ID, or where a link of that name points, also
// when nothing is there now) is missing; otherwise what was written into it since the import
// carried the player's entries over (as the record in the staging folder tells; without one, every
// save of its `profile`, and its `gx9.ini` where the build folder has none) is moved into the build
// folder where that lacks it or holds it unchanged since, and it is removed once nothing of it is
// left unkept. A set-aside build holding a save that the build folder holds with other content is
// never removed: false, with why in *err.
// To be called with the game's lock held.
bool restore_set_aside_build(const std::string& folder, std::string* err);
// The same for a caller that does not hold the game's lock (the state refresh): only when a
// set-aside build is there, and only when the lock of `game` in the data folder `home` can be
// taken at once; when another holder has it, that one restores it.
void restore_set_aside_build_if_free(const std::string& home, const std::string& game);

// Copies the tree `from` into the folder `to` (made when missing), leaving out the top-level
// entries `profile`, `gx9.ini` and `shader-prepared.id`. Links are never followed: a link in the
// tree fails the copy; FIFOs, devices and sockets are skipped. Files get their source's
// permission bits without the set-id bits. False with one sentence in *err (when given) when a
// file or folder could not be read or written, or the walk could not go on (folders nested too
// deep, a folder that cannot be listed): a walk that stops early is a failure.
bool copy_tree_keep_player(const std::string& from, const std::string& to,
                           std::atomic<std::int64_t>* bytes_done, std::atomic<std::int64_t>* bytes_total,
                           std::string* err);

// Whether `path` as the player gave it names an archive by its name: the last part, in any case,
// ends in ".tar" or ".tar." followed by a compression ending that tar knows (gz, bz2, xz, zst, lz,
// lzma, z), with something before ".tar". Only a regular file with such a name is unpacked.
bool archive_name(const std::string& path);

// Judges an archive's member names as `tar -tf` lists them, one per line (folders end in "/").
// A name is refused when it is absolute or has a ".." part, when it is given twice (unless every
// time as a folder), or when it names something other than a folder while other members lie
// below it. The listing is bounded: too many members or an overlong line is refused as well.
class MemberNames {
public:
    static constexpr std::size_t kMaxMembers = 100000;
    static constexpr std::size_t kMaxLine = 16384;

    // Takes the next piece of the listing; false once a refusal is known (the rest may be dropped).
    bool feed(std::string_view piece);
    // Ends the listing. Empty when every name is acceptable; else one sentence naming the first
    // offending member.
    std::string verdict();

private:
    bool take(std::string_view line);
    std::string partial_;
    std::string refusal_;
    std::size_t count_ = 0;
    std::unordered_map<std::string, bool> names_;  // name without "./" or trailing "/" -> listed as a folder only
};

// The ImportReport: one JSON object as text, without a final line feed.
std::string import_report_json(const std::string& game, const ImportOutcome& o);

// File-system steps of the import that judge entries by their own status (import_build_posix.cpp).
namespace import_fs {

// One entry's own status (links not followed). When it cannot be had, `exists` is false and `error`
// holds the system's error number (ENOENT when nothing is there).
struct Stat {
    bool exists = false;
    int error = 0;
    bool dir = false, regular = false, link = false;
    std::uint64_t size = 0;
    std::uint64_t dev = 0, ino = 0, nlink = 0;
    unsigned mode = 0;         // permission bits
    std::int64_t mtime_ns = 0;  // last change of the content, in nanoseconds since 1970
};
Stat lstat_of(const std::string& path);

// Copies the regular file `from` (opened without following a link) to `to` (created or truncated,
// never through a link) with `from`'s permission bits less the set-id bits. False with the
// system's text in *err.
bool copy_file(const std::string& from, const std::string& to, std::uint64_t* size, std::string* err);
// Creates the file `path`, which must not exist yet (a link there is not followed), holding `text`.
bool create_file(const std::string& path, const std::string& text, std::string* err);
// A second name `to` for the file `from`; when the file system cannot link, a copy.
bool link_or_copy(const std::string& from, const std::string& to, std::string* err);
// A new link `to` holding what the link `from` holds.
bool copy_link(const std::string& from, const std::string& to, std::string* err);
// Swaps the folders `a` and `b` in one step; where the file system cannot, renames `b` to
// `spare` and `a` to `b` (and back when the second rename fails). `b` then holds what `a` held
// and the old `b` lies at `a` (or at `spare`, which *used_spare tells). The tests stop it between
// and after the two renames through test_stop_point ("rename" and the folder renamed to), and
// make it take the exchange for refused with FW_TEST_NO_EXCHANGE.
bool swap_folders(const std::string& a, const std::string& b, const std::string& spare, bool* used_spare,
                  std::string* err);
// Writes everything cached for the file system holding `path` to the disk.
void sync_file_system(const std::string& path);
// The whole regular file `path` (opened without following a link, never blocking on a FIFO) when
// it is at most `max` bytes.
bool read_small_file(const std::string& path, std::size_t max, std::string* out);
// Adds the owner-execute permission to the regular file `path` (a link is left alone).
void add_owner_exec(const std::string& path);

}  // namespace import_fs
