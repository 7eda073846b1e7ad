// Moving the library to another folder.
//
// A move runs on a thread of its own (move_library). It checks the destination, copies the saves
// to the Desktop first (saves_backup.h), then either renames every entry of the library into a
// staging folder of its own in the destination (one file system) or copies and verifies them
// there (another file system, or a rename the system refuses across mount points), re-points the
// build folders recorded in library.ini, records the new place in the default data folder's
// library-location, renames the entries up into the destination, checks that it holds them all
// (a copy: the same files), deletes the old copies and tidies the old place. Every failure before
// the point of no return (the recording of the new place) leaves the library where it was, and
// every refusal or failure is a headline and an explanation in the LibraryMove record. A move
// that is cut off (killed, or the power goes) is taken back at the next start from the record it
// keeps in the old folder (undo_interrupted_move), or finished when it was past its point of no
// return. Nothing moves while a game runs from the library or a Prepare or import holds a game's
// lock, and the move holds the move lock (move_guard.h) exclusive, so that no other launcher
// writes into the library while it moves.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The state of one move, shared by the mover thread and whoever watches it. While `finished` is
// false only `done`, `total` and `named` may be read, and `from` and `to` once `named` is true;
// the other fields are read once `finished` is true.
struct LibraryMove {
    bool everything = false;              // caller: the whole data folder moves (the migration)
    std::atomic<std::int64_t> done{0};    // bytes copied so far (copies to another file system only)
    std::atomic<std::int64_t> total{0};   // bytes to copy, set once before copying; 0 for renames
    std::atomic<bool> finished{false};    // the mover's last write
    std::atomic<bool> named{false};       // `from` and `to` are filled and may be read from now on
    bool ok = false;
    std::string from;                     // the library folder, canonical
    std::string to;                       // where it goes (library_target), canonical
    std::string headline;                 // on failure: what went wrong
    std::string explain;                  // on failure: the detail
    bool backup_saves = true;             // caller: copy the saves to the Desktop first
    std::string backup;                   // the Desktop copy of the saves; empty when none was made
    bool own_game_runs = false;           // caller: a game started by this launcher is running
};

// The record a move keeps in the library folder it leaves while items are on their way: where
// they go, whether the destination was made by the move, whether they are copied or renamed,
// whether the whole data folder moves (the migration), the token that names its staging folder,
// whether it is past its point of no return, and the items' names. It is on the disk before the
// first item moves and goes once the move is finished; the move holds a lock on it while it runs.
inline constexpr const char kMoveRecord[] = "library-moving";

// The names that never move with the library, and those that stay behind during the migration
// (which carries python and app along).
inline constexpr const char* kStay[] = {"python", "app", "library-location", "library-choice", "import", "tmp", "cache",
                                        "library-move.lock"};
inline constexpr const char* kStayMigration[] = {"library-location", "library-choice", "import", "tmp", "cache",
                                                 "library-move.lock"};

// Symbolic links and "." and ".." resolved for the longest existing leading part of `p` (made
// absolute first), the rest appended and normalised, without a trailing separator. Empty when it
// cannot be formed.
std::string canonical_text(const std::string& p);

// Where a move to the picked folder really goes: the default data folder itself when picked; the
// subfolder Fernwick of a folder that exists and holds something (or is a file); otherwise the
// folder itself.
std::string library_target(const std::string& picked);

// Start-up, before anything reads the library at `home`: waits (within kMoveWaitMs) for a move
// that runs in another launcher; then settles a move that was cut off (killed, or the power went),
// out of `home` or out of the folder the move lock names, holding that lock exclusive. A move cut
// off before it was done is taken back: what its staging folder holds comes back (renamed) or is
// removed (copied), library-location names the old place again, the destination goes again when
// the move made it and it is empty. A move cut off after it was done (or after it recorded the new
// place itself: a library-location that named the destination before the move does not count) is
// finished: the items are put in place, checked (a copy against the old place), the new place
// recorded, the record marked done, the old copies removed; a migration's old folder is tidied then.
// A record marked done whose destination cannot be reached stays, and nothing is taken back: the
// next start finishes it once the destination is there again. A record whose
// staging folder is gone is dropped (the old place holds what is left of the library), unless the
// destination holds every item: a start that finished the move got that far, and the move is
// finished. A record marked done whose destination is not where the library is recorded is
// dropped too. Each of these steps may be cut off in turn: the next start goes on from where it
// stopped. Nothing outside the move's own staging folder is removed or carried off; a record of an
// earlier version is left as it is. Empty when there was nothing to do, else a sentence for the
// player. The caller resolves the library folder again afterwards: it may have changed.
std::string undo_interrupted_move(const std::string& home);

// Test hook: with FW_TEST_SETTLE_KILL_AFTER=N in its environment the launcher kills itself (as a
// power cut would stop it) right after the Nth file-changing call with which a start settles a
// cut-off move in undo_interrupted_move: an item renamed or removed, a record written, a folder
// removed, the move's record dropped. Only the tests set it.
void settle_test_step();

// The library folder that library-location names (an existing folder), else the default data
// folder; canonical.
std::string recorded_library();

// The destination of a move out of `home` that is past its point of no return but did not finish
// (its record is still in `home`, and the library is recorded there); empty when there is none.
// What remains in `home` is then an old copy that must not be written to.
std::string unfinished_move_into(const std::string& home);

// Moves the library at `from` into `picked` with the record's flags, then sets `finished`. A move
// that cannot hold the move lock, or whose library another launcher moved since this one read it
// (library_moved_to), is refused with nothing moved.
void move_library(const std::string& from, const std::string& picked, LibraryMove& m);
// The same work without setting `finished`.
void move_impl(const std::string& from, const std::string& picked, LibraryMove& m);

// Records `to` as the library's place in the default data folder's library-location, or removes
// that file when `to` is the default data folder. False with the reason in `err`.
bool write_location(const std::string& to, std::string& err);

// Replaces the one-line record `file` (library-location, library-choice) with `text` through the
// safe-write helper. False with "cannot write FILE.tmp" or "cannot write FILE: reason" in `err`.
bool write_record(const std::string& file, const std::string& text, std::string& err);

// Re-points the build folders of the library.ini at `ini`: a `build` value equal to `from` or
// below it is moved below `to`. The file is replaced whole through the safe-write helper when
// anything changed. A missing file is nothing to do; false with the reason in `err` when the file
// exists but cannot be read or replaced (it is then unchanged).
bool rewrite_builds(const std::string& ini, const std::string& from, const std::string& to, std::string* err);

// "%.0f MB" below 1,000,000,000 bytes, else "%.1f GB" (decimal units).
std::string human(double bytes);

// The path is a folder without entries; errors count as false.
bool is_empty_dir(const std::string& path);

// Whether a process other than this one runs a program from `dir` or works in it (its /proc
// exe or cwd link is `dir` or lies below it). When one does and `who` is given, it receives
// "process PID (PROGRAM)". With `longest_ms`, every such process is looked at: `who` names the
// one that has run longest by its own start time, and *longest_ms receives how long in
// milliseconds (-1 when no start time could be read). False where /proc does not exist.
bool something_runs_from(const std::string& dir, std::string* who = nullptr, std::int64_t* longest_ms = nullptr);
// Milliseconds since the process `pid` (its /proc name) started, by its start time against the
// system's boot clock; -1 when that cannot be read (the process has gone, no /proc).
std::int64_t process_ran_ms(const std::string& pid);
