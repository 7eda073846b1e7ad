// The library: the launcher's record of the player's games, kept in <data folder>/library.ini.
//
// main owns one Library for the whole run and uses it from the main thread only; worker threads
// never touch it. games_ is filled by the constructor and never grows or shrinks, so a Game& or
// Game* taken from it stays valid for the whole run. A game's state is never stored: refresh
// derives it again from disk whenever it matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Json;
struct Manifest;

// What the player can do next with a game. The values are part of the JSON reports.
enum class GameState : int {
    NotInstalled = 0,
    CopyMissing = 1,
    NeedsCheck = 2,
    NeedsBuild = 3,
    NeedsShaders = 4,
    Ready = 5,
    UpdateAvailable = 6,
};

// The machine word ("not_installed", ..., "update_available"); "?" outside the range.
const char* game_state_name(GameState s);
// The player-facing label ("Not installed", ..., "Update ready"); "?" outside the range.
const char* game_state_label(GameState s);

// One supported game. Recorded fields (saved in library.ini): copy, copy_checked, copy_manifest,
// build_dir when build_set. Everything else is derived by refresh or belongs to a running game.
struct Game {
    std::string id;                      // "tvrm", "tvff"
    const Manifest* manifest = nullptr;  // the manifest the copy is judged against; its name is the display name
    std::string copy;                    // folder holding exefs/ and romfs/; empty when none was added
    std::string copy_checked;            // local time of the last good check, "%Y-%m-%dT%H:%M"
    std::string copy_manifest;           // identity hash of the manifest the copy was checked against
    std::string build_dir;               // folder of the built game (data folder/games/ID unless build_set)
    bool build_set = false;              // the player chose build_dir
    std::string exe;                     // full path of the game program, empty when there is none
    std::string build_version;           // version the game program reports
    std::string build_game;              // game id the game program reports
    GameState state = GameState::NotInstalled;
    std::string detail;                  // one sentence explaining state
    std::int64_t pid = -1;               // process id of the running game, -1 when it does not run
    std::string log;                     // log file of the last start
    int last_exit = -1;                  // exit code of the last run, -1 until one has ended
};

// The data folder for this run, always absolute: `override` when not empty, else
// FW_LAUNCHER_HOME when set and not empty (both make launcher_home_fixed true; a relative one is
// taken from the working folder), else the existing folder named on the first line of
// library-location (a relative one is taken from the folder of library-location), else
// default_launcher_home (relocate.h).
std::string launcher_home(const std::string& override);
// Whether the last launcher_home took the folder from the override or FW_LAUNCHER_HOME.
bool launcher_home_fixed();

// A file in a build folder that a Prepare writes before the build tool runs and removes only once
// every file the game needs is in place: a build folder holding it has no game program for the
// state refresh, whatever else it holds, so a Prepare that stopped in any way (a failure, a
// cancel, a kill) leaves no game that counts as playable.
inline constexpr char kUnfinishedBuild[] = "prepare-unfinished";

// How long the game program may take to answer a settings call.
inline constexpr int kSettingsTimeoutMs = 10000;
// The most output a settings call takes from the game program; a real settings document is a few
// kilobytes. A program that prints more fails the call.
inline constexpr std::size_t kSettingsOutputLimit = std::size_t(16) << 20;
// The largest library.ini the launcher reads; a real one is well below a kilobyte.
inline constexpr std::size_t kLibraryIniLimit = std::size_t(16) << 20;
// How long a save waits for another launcher's save of the same library.ini to finish. A save
// holds the lock for a read and a small write; one that keeps it longer is stuck.
inline constexpr int kLibraryLockWaitMs = 5000;

class Library {
public:
    // `home` is made absolute.
    explicit Library(std::string home);
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const std::string& home() const { return home_; }
    std::vector<Game>& games() { return games_; }

    // The game named by id or alias (remaster, remaster-hd, frostfall, glacial-frostfall);
    // exact, case-sensitive; null when none.
    Game* find(const std::string& name);

    // Reads library.ini over what the games hold (a missing file reads nothing), then refreshes
    // every game. A library.ini that exists but cannot be read whole (no permission, a read
    // error, not a regular file, larger than kLibraryIniLimit) reads nothing and is never saved
    // over in this run; a value holding a line break (a hand edit) is left out. Both leave a
    // sentence in load_notes.
    void load();
    // Sentences for the player about the last load; empty when library.ini read cleanly.
    const std::vector<std::string>& load_notes() const { return load_notes_; }
    // Saves what this run changed in library.ini. Other launchers may save the same file at any
    // time, so the save holds library.ini.lock (beside it) while it reads the file again, applies
    // to it the recorded fields this run changed since the last load or save (a game's copy, its
    // chosen build folder; each with its own keys only) and rewrites it whole through the
    // safe-write helper, and for nothing else. Fields this run did not change keep what the file
    // holds, and the games take them over once the lock is released (refreshing a game whose
    // record another launcher changed, which asks its game program). On failure gives
    // false with the reason in *err; library.ini and the games are then unchanged. Refuses when
    // the last load could not read the file that is there, when the file cannot be read again, and
    // when another launcher keeps the lock longer than kLibraryLockWaitMs.
    bool save(std::string* err = nullptr);

    // Records a good check of the copy at `root` (the folder holding exefs/ and romfs/, made
    // absolute) against `matched` (kept when null), stamps the time and refreshes. Does not save.
    // Refuses, with nothing changed, a folder name that library.ini cannot hold (a line break in
    // it).
    bool set_copy(Game& g, const std::string& root, const Manifest* matched, std::string* err = nullptr);
    // Forgets the copy and goes back to the base manifest, then refreshes. Does not save.
    void forget_copy(Game& g);
    // Records a player-chosen build folder (made absolute and normalised), then refreshes. Does
    // not save. Refuses, with nothing changed, a folder name with a line break in it.
    bool set_build(Game& g, const std::string& dir, std::string* err = nullptr);
    // Switches to another data folder: forgets every recorded field, then loads its library.ini.
    void relocate(const std::string& home);

    // Derives the game's manifest, default build folder, game program, state and detail again
    // from disk. Runs the game program once (settings dump) when there is one. An old build that
    // an import stopped inside its swap set aside is put back first, unless a Prepare or import
    // of the game runs (restore_set_aside_build_if_free).
    void refresh(Game& g);
    void refresh();

    // Starts the game program (refreshing the game first) detached, with its output appended to
    // logs/ID-YYYYmmdd-HHMMSS.log, and records it in last-played. Refuses, with the reason, a game
    // that already runs or cannot be played yet.
    bool play(Game& g, std::string* err = nullptr);
    // Asks, without waiting, whether the started games still run; a game that has ended gets its
    // exit code in last_exit (1 when its end could not be read) and is refreshed. Gives true when
    // some game ended during this call.
    bool poll_running();
    bool any_running() const;
    // The game named in last-played (id or alias), or null.
    Game* last_played();
    // The game has a game program and a state in which it can start.
    static bool playable(const Game& g);

    // The game program's settings calls. Each runs the program in its build folder for at most
    // settings_timeout_ms (10 000 ms; tests shorten it), takes at most kSettingsOutputLimit bytes
    // of its output (the call fails past that, and the program is ended) and changes no Game.
    // settings_dump: true when `dump` holds the program's settings document (with a "groups" array).
    bool settings_dump(const Game& g, Json& dump, std::string* err = nullptr) const;
    // settings_set: sends the KEY=VALUE pairs; true when the program answered with a JSON document
    // (exit code 0, or 2 for refused values), which `answer` then holds. Like every writer of the
    // library it holds the move lock shared meanwhile, and is refused (LibraryWriteGuard's sentence
    // in `err`, the program not run) while the library moves or has moved away; it holds the
    // game's lock too, and is refused ("This game is being prepared or imported; change its
    // settings once that has finished.", the program not run) while an import or Prepare of the
    // game holds it, in this launcher or another.
    bool settings_set(const Game& g, const std::vector<std::string>& pairs, Json& answer,
                      std::string* err = nullptr) const;
    void set_settings_timeout_ms(int ms) { settings_timeout_ms_ = ms; }

    // The status report: one JSON object as text, without a final line feed.
    std::string status_json();

private:
    // The recorded fields of one game as library.ini gives them: a key the file does not hold
    // reads empty, and build_set tells whether it holds `build`.
    struct Record {
        std::string copy, copy_checked, copy_manifest, build_dir;
        bool build_set = false;

        static Record of(const Game& g);
        // The copy's keys are equal.
        bool same_copy(const Record& o) const;
        // Both choose no build folder, or the same one.
        bool same_build(const Record& o) const;
    };
    // The keys of one game's sections in library.ini; a key the file does not hold has no value.
    struct Keys {
        std::optional<std::string> copy, copy_checked, copy_manifest, build;
        Record record() const;
    };
    // The keys of each game in `text`, in library order. Sentences about values left out go to
    // `notes` when given.
    std::vector<Keys> parse(const std::string& text, std::vector<std::string>* notes);
    // Per game, the record to save over `file` (the keys library.ini holds now): the fields this
    // run changed since synced_ replace the file's, the copy's keys and the build folder each on
    // their own; the rest is the file's.
    std::vector<Record> merged_with(const std::vector<Keys>& file) const;
    // Under library.ini.lock (at `path` + ".lock"): reads library.ini at `path` again, merges this
    // run's changes into it (merged_with) and replaces it; the records written go to `merged`. Runs
    // no game program. False with the reason in *err when the lock, the read or the write fails.
    bool write_merged(const std::string& path, std::vector<Record>& merged, std::string* err);
    // library.ini's text for `records`, one per game in library order.
    std::string ini_text(const std::vector<Record>& records) const;
    // After `saved` was written: it becomes synced_, and a game whose fields differ from it (another
    // launcher changed them) takes it over and is refreshed.
    void take_over(const std::vector<Record>& saved);

    std::string home_;
    std::vector<Game> games_;
    // Per game, its record as this run last read it from library.ini or wrote it there: a game
    // whose fields differ from it was changed by this run, and its save writes them.
    std::vector<Record> synced_;
    std::vector<std::string> load_notes_;
    std::string unreadable_;  // why the library.ini there could not be read; empty when it could
    int settings_timeout_ms_ = kSettingsTimeoutMs;
};
