/*
 * Keeps the player's games with their copy and build folders, and carries these between
 * library.ini and memory. load parses the file, fills the games and notes in synced_ what the file
 * held; set_copy, forget_copy and set_build then change memory only. save reads the file again
 * under a lock, puts this run's changes over it, writes the result and lets take_over bring memory
 * into line with it. games_, synced_ and the vectors of Keys and Record share one index order, set
 * in the constructor, and code that uses them relies on it.
 */
#include "launcher/src/library.h"

#include <filesystem>
#include <sstream>
#include <string_view>

#include "launcher/src/env.h"
#include "launcher/src/file_lock.h"
#include "launcher/src/move_guard.h"
#include "launcher/src/files.h"
#include "launcher/src/json.h"
#include "launcher/src/manifest.h"
#include "launcher/src/relocate.h"
#include "launcher/src/safe_write.h"

namespace fs = std::filesystem;

namespace {

// Set by launcher_home, true when the home came from its argument or from FW_LAUNCHER_HOME. It
// says nothing useful until launcher_home has run.
bool g_home_fixed = false;

struct StateText {
    const char* name;
    const char* label;
};

// Indexed by the integer value of GameState, so the rows must keep the order of the enum.
// needs_build and needs_shaders differ in name but show the player the same label.
constexpr StateText kStateText[] = {
    {"not_installed", "Not installed"},
    {"copy_missing", "Copy not found"},
    {"needs_check", "Needs a new check"},
    {"needs_build", "Needs preparing"},
    {"needs_shaders", "Needs preparing"},
    {"ready", "Ready"},
    {"update_available", "Update ready"},
};

const StateText* state_text(GameState s) {
    int i = static_cast<int>(s);
    // A value with no row gives null, which the two callers turn into "?".
    if (i < 0 || i >= static_cast<int>(std::size(kStateText)))
        return nullptr;
    return &kStateText[i];
}

struct Alias {
    const char* name;
    const char* id;
};

// Other names a game may be given by, matched byte for byte. Several may lead to one id.
constexpr Alias kAliases[] = {
    {"remaster", "tvrm"},
    {"remaster-hd", "tvrm"},
    {"frostfall", "tvff"},
    {"glacial-frostfall", "tvff"},
};

constexpr char kIniHeader[] =
    "# Fernwick launcher: your games, written by the launcher (fernwick-launcher --add / --set-build).\n"
    "# copy = the checked folder with exefs/ and romfs/; build = the folder of the game binary (fernwick).\n";

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// library.ini is a file of lines and cannot hold a value with a line break: such a value would
// be read back as further lines. Refuses it with a sentence for the player.
bool recordable(const std::string& value, std::string* err) {
    if (!has_line_break(value))
        return true;
    if (err)
        *err = "cannot record a folder whose name contains a line break (" + json_quote(value) + ")";
    return false;
}

// Reads library.ini at `path` whole into `text`. Gives why a file that is there cannot be read;
// empty when it was read or is missing (`text` then stays empty).
std::string read_library_ini(const std::string& path, std::string& text) {
    std::string why;
    switch (read_regular_file(path, text, kLibraryIniLimit, &why)) {
        case ReadStatus::Ok:
        case ReadStatus::Missing:
            return std::string();
        case ReadStatus::NotRegular:
            return "it is not a regular file";
        case ReadStatus::TooLarge:
            return "it is larger than " + std::to_string(kLibraryIniLimit >> 20) + " MiB";
        // Falls out of the switch to use the reader's own reason, or a general one when it gave
        // none. The result must not be empty here, because empty means that the file was read.
        case ReadStatus::Failed:
            break;
    }
    return why.empty() ? std::string("it cannot be read") : why;
}

}  // namespace

const char* game_state_name(GameState s) {
    const StateText* t = state_text(s);
    return t ? t->name : "?";
}

const char* game_state_label(GameState s) {
    const StateText* t = state_text(s);
    return t ? t->label : "?";
}

// Takes the first that applies: the argument, FW_LAUNCHER_HOME, the folder named in the pointer
// file, the default folder. The fixed flag is raised before the first two and lowered once neither
// applies.
std::string launcher_home(const std::string& override) {
    g_home_fixed = true;
    if (!override.empty())
        return absolute_path(override);
    if (env_nonempty("FW_LAUNCHER_HOME"))
        return absolute_path(env_get("FW_LAUNCHER_HOME"));
    g_home_fixed = false;
    const std::string pointer = library_location_file();
    std::string named = read_pointer_line(pointer);
    // The file is found from the default data folder, not from the working folder of the run.
    if (!named.empty() && named.front() != '/')
        named = (fs::path(pointer).parent_path() / named).string();
    // A relative name has been joined to the pointer file's folder by now: "games" in a file under
    // /data means /data/games. If no such folder is there, the name is passed over and the default
    // is used.
    if (!named.empty() && exists_dir(named))
        return absolute_path(named);
    return default_launcher_home();
}

bool launcher_home_fixed() { return g_home_fixed; }

// Makes one entry for each id from manifest_games, without copy or build until load fills them in.
// find hands out pointers into games_ and parse works out indexes from them, so entries must not
// be added or moved later.
Library::Library(std::string home) : home_(absolute_path(home)) {
    for (const std::string& id : manifest_games()) {
        Game g;
        g.id = id;
        g.manifest = manifest_get(id);
        games_.push_back(std::move(g));
    }
    // Empty records to begin with: as long as nothing is loaded, a folder set in memory counts as
    // a change of this run.
    synced_.resize(games_.size());
}

// Turns an alias into its id first, so "remaster" finds tvrm; any other name is taken as an id.
// Gives null for an unknown game, otherwise a pointer into games_.
Game* Library::find(const std::string& name) {
    std::string id = name;
    for (const Alias& a : kAliases)
        if (name == a.name)
            id = a.id;
    for (Game& g : games_)
        if (g.id == id)
            return &g;
    return nullptr;
}

// Takes only the fields that library.ini stores, so two states of a game can be compared without
// what refresh works out.
Library::Record Library::Record::of(const Game& g) {
    return Record{g.copy, g.copy_checked, g.copy_manifest, g.build_dir, g.build_set};
}

// Folder, check time and manifest describe one check and belong together. A difference in one of
// them makes the whole copy count as changed.
bool Library::Record::same_copy(const Record& o) const {
    return copy == o.copy && copy_checked == o.copy_checked && copy_manifest == o.copy_manifest;
}

// With no build set on either side the folder is ignored, as a path left in build_dir then means
// nothing.
bool Library::Record::same_build(const Record& o) const {
    return build_set == o.build_set && (!build_set || build_dir == o.build_dir);
}

// Missing keys become empty text. For build the presence is kept too: "build =" with nothing after
// it is a build set to an empty folder, while no such line means none is set.
Library::Record Library::Keys::record() const {
    return Record{copy.value_or(""), copy_checked.value_or(""), copy_manifest.value_or(""), build.value_or(""),
                  build.has_value()};
}

// Gives one entry per game in the order of games_, with a key left unset when the file lacks it.
// Unknown sections and keys are skipped, and a key that appears twice keeps its last accepted
// value. notes may be null.
std::vector<Library::Keys> Library::parse(const std::string& text, std::vector<std::string>* notes) {
    std::vector<Keys> keys(games_.size());
    Keys* section = nullptr;
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            Game* g = find(line.substr(1, line.size() - 2));
            // The distance from the start of games_ is the game's index. An unknown section gives
            // null, so its keys are skipped and do not fall to the game before it.
            section = g ? &keys[static_cast<std::size_t>(g - games_.data())] : nullptr;
            continue;
        }
        // The first equals sign divides the line, so a folder may contain one: "copy = /a=b" gives
        // /a=b.
        std::string::size_type eq = line.find('=');
        if (eq == std::string::npos || !section)
            continue;
        std::string key = trim(std::string_view(line).substr(0, eq));
        std::string value = trim(std::string_view(line).substr(eq + 1));
        std::optional<std::string>* slot = key == "copy"            ? &section->copy
                                           : key == "copy_checked"  ? &section->copy_checked
                                           : key == "copy_manifest" ? &section->copy_manifest
                                           : key == "build"         ? &section->build
                                                                    : nullptr;
        if (!slot)
            continue;
        if (has_line_break(value)) {
            // A carriage return inside a value (a hand edit) could never be written back.
            if (notes)
                notes->push_back("library.ini: the " + key + " value of " +
                                 games_[static_cast<std::size_t>(section - keys.data())].id +
                                 " was left out because it holds a line break (" + json_quote(value) + ").");
            continue;
        }
        *slot = value;
    }
    return keys;
}

void Library::load() {
    load_notes_.clear();
    const std::string path = home_ + "/library.ini";
    std::string text;
    // When the file cannot be read the text stays empty and the games get nothing from it. The
    // kept reason makes save refuse, since saving then would wipe the entries that could not be
    // seen.
    unreadable_ = read_library_ini(path, text);
    if (!unreadable_.empty())
        load_notes_.push_back(path + " can't be read (" + unreadable_ +
                              "). Fernwick leaves it as it is and saves nothing over it until it can be read.");

    const std::vector<Keys> keys = parse(text, &load_notes_);
    for (std::size_t i = 0; i < games_.size(); ++i) {
        Game& g = games_[i];
        const Keys& k = keys[i];
        // A key missing from the file leaves the game's present value alone; relocate therefore
        // clears the games before it loads.
        if (k.copy)
            g.copy = *k.copy;
        if (k.copy_checked)
            g.copy_checked = *k.copy_checked;
        if (k.copy_manifest)
            g.copy_manifest = *k.copy_manifest;
        if (k.build) {
            g.build_dir = *k.build;
            g.build_set = true;
        }
        // Notes what the file held, not what the game now holds. save later compares against this
        // to find what this run changed.
        synced_[i] = k.record();
    }
    refresh();
}

// Writes this run's changes and takes in those of other launchers. On failure the games and
// synced_ stay as they were, so a later save tries the same changes again.
bool Library::save(std::string* err) {
    if (!unreadable_.empty()) {
        if (err)
            *err = "cannot replace library.ini: it could not be read (" + unreadable_ + "), so it is left as it is";
        return false;
    }
    // Checks the values before any guard or lock is taken and before the disk is touched. Only
    // values that ini_text would write are checked, so a game without a copy or build cannot block
    // the save.
    for (const Game& g : games_) {
        if (!g.copy.empty() &&
            (!recordable(g.copy, err) || !recordable(g.copy_checked, err) || !recordable(g.copy_manifest, err)))
            return false;
        if (g.build_set && !recordable(g.build_dir, err))
            return false;
    }

    // No library move runs meanwhile, and the library is still where this run found it.
    const LibraryWriteGuard moving(home_);
    if (!moving.ok()) {
        if (err)
            *err = moving.error();
        return false;
    }
    std::error_code ec;
    fs::create_directories(home_, ec);
    const std::string path = home_ + "/library.ini";

    // Another launcher may save between our load and now: under the lock, its changes are read
    // again and kept, and only what this run changed is written over them. The lock is held for
    // that alone; the games another launcher changed are refreshed after it is released, as a
    // refresh waits for their game programs (up to kSettingsTimeoutMs each), longer than another
    // launcher waits for the lock.
    std::vector<Record> merged;
    if (!write_merged(path, merged, err))
        return false;
    take_over(merged);
    return true;
}

// Holds the lock from the second read to the end of the write, so no other launcher that takes it
// can save in between. merged is filled before the write and counts only when this gives true.
bool Library::write_merged(const std::string& path, std::vector<Record>& merged, std::string* err) {
    // The lock is a file of its own beside library.ini, so replacing library.ini does not disturb
    // it. Leaving this method releases it.
    FileLock lock(path + ".lock", kLibraryLockWaitMs);
    if (lock.state() == FileLock::Busy) {
        if (err)
            *err = "library.ini was not saved: another Fernwick launcher" +
                   (lock.holder() > 0 ? " (process " + std::to_string(lock.holder()) + ")" : std::string()) +
                   " kept it locked for more than " + std::to_string(kLibraryLockWaitMs / 1000) +
                   " seconds. Try again when it has finished.";
        return false;
    }
    if (lock.state() == FileLock::Failed) {
        if (err)
            *err = "cannot lock library.ini (" + path + ".lock: " + lock.error() + ")";
        return false;
    }
    std::string text;
    // load found the file readable, but it may have changed since, so the same check is made again
    // before anything is written over it.
    const std::string unreadable = read_library_ini(path, text);
    if (!unreadable.empty()) {
        if (err)
            *err = "cannot replace library.ini: it could not be read again (" + unreadable + "), so it is left as it is";
        return false;
    }
    // The notes are not collected here, so load_notes_ keeps describing the last load.
    merged = merged_with(parse(text, nullptr));
    text = ini_text(merged);

    std::string why;
    switch (write_file_safely(path, text, &why)) {
        case WriteFailure::None:
            break;
        case WriteFailure::Write:
            if (err)
                *err = "cannot write " + path + " (" + why + ")";
            return false;
        case WriteFailure::Replace:
            if (err)
                *err = "cannot replace library.ini: " + why;
            return false;
    }
    return true;
}

// Starts from the file as it is now and puts over it only what differs from synced_, with copy and
// build judged apart. If /a was loaded as the copy, another launcher saved /b and this run set the
// build /c, the result is copy /b with build /c. If both changed the copy, this run's wins.
std::vector<Library::Record> Library::merged_with(const std::vector<Keys>& file) const {
    std::vector<Record> merged(games_.size());
    for (std::size_t i = 0; i < games_.size(); ++i) {
        const Record mine = Record::of(games_[i]);
        Record& r = merged[i];
        r = file[i].record();
        // Forgetting counts as a change too: an empty copy here against /a in synced_ clears the
        // copy in the result.
        if (!mine.same_copy(synced_[i])) {
            r.copy = mine.copy;
            r.copy_checked = mine.copy_checked;
            r.copy_manifest = mine.copy_manifest;
        }
        if (!mine.same_build(synced_[i])) {
            r.build_set = mine.build_set;
            r.build_dir = mine.build_dir;
        }
    }
    return merged;
}

// Builds the whole file anew from the records. Comments, sections and keys that parse skipped are
// therefore not carried into the next save.
std::string Library::ini_text(const std::vector<Record>& records) const {
    std::string text = kIniHeader;
    for (std::size_t i = 0; i < games_.size(); ++i) {
        const Record& r = records[i];
        // A game with neither copy nor build gets no section. A check time or manifest without a
        // folder is dropped as well.
        if (r.copy.empty() && !r.build_set)
            continue;
        text += "\n[" + games_[i].id + "]\n";
        if (!r.copy.empty()) {
            text += "copy = " + r.copy + "\n";
            text += "copy_checked = " + r.copy_checked + "\n";
            text += "copy_manifest = " + r.copy_manifest + "\n";
        }
        // Written even for an empty folder, because the line itself is what tells parse that a
        // build is set.
        if (r.build_set)
            text += "build = " + r.build_dir + "\n";
    }
    return text;
}

// Takes what was just written as the new state, which may hold changes of another launcher. It
// runs after the lock is released because refresh can take long.
void Library::take_over(const std::vector<Record>& saved) {
    for (std::size_t i = 0; i < games_.size(); ++i) {
        Game& g = games_[i];
        const Record& r = saved[i];
        const Record mine = Record::of(g);
        // Updated for each game, changed or not, so the next save compares with what the file
        // holds now. Without it, this run's old changes would be put over later ones from other
        // launchers.
        synced_[i] = r;
        const bool copy_differs = !mine.same_copy(r), build_differs = !mine.same_build(r);
        if (copy_differs) {
            g.copy = r.copy;
            g.copy_checked = r.copy_checked;
            g.copy_manifest = r.copy_manifest;
            // The manifest in use may have been matched to the former copy, so it goes back to the
            // game's own before the refresh.
            g.manifest = manifest_get(g.id);
        }
        if (build_differs) {
            g.build_set = r.build_set;
            if (r.build_set)
                g.build_dir = r.build_dir;
        }
        // Games that already agree with the file are passed over, which saves waiting for their
        // programs.
        if (copy_differs || build_differs)
            refresh(g);
    }
}

// Changes memory only; save makes it last. The folder is checked before the first field is set, so
// a refusal leaves the game as it was. A null matched keeps the manifest the game already has.
bool Library::set_copy(Game& g, const std::string& root, const Manifest* matched, std::string* err) {
    const std::string folder = absolute_path(root);
    if (!recordable(folder, err))
        return false;
    g.copy = folder;
    if (matched)
        g.manifest = matched;
    g.copy_manifest = g.manifest ? g.manifest->id : std::string();
    g.copy_checked = local_time_text("%Y-%m-%dT%H:%M");
    refresh(g);
    return true;
}

// Forgets only the record of the copy: nothing on disk is removed here, and the build stays. The
// next save leaves out the copy lines.
void Library::forget_copy(Game& g) {
    g.copy.clear();
    g.copy_checked.clear();
    g.copy_manifest.clear();
    g.manifest = manifest_get(g.id);
    refresh(g);
}

bool Library::set_build(Game& g, const std::string& dir, std::string* err) {
    std::error_code ec;
    // If no absolute path can be formed, the folder is kept as given. Otherwise . and .. are
    // resolved on the text alone, without looking at the disk or at links.
    fs::path abs = fs::absolute(fs::path(dir), ec);
    std::string folder = ec ? dir : abs.lexically_normal().make_preferred().string();
    // Dropping the final slash gives one spelling per folder, so same_build sees no change between
    // the two: /games/x/../fern/ ends as /games/fern.
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    if (!recordable(folder, err))
        return false;
    g.build_dir = folder;
    g.build_set = true;
    refresh(g);
    return true;
}

// Points the library at another home and reads the file there. Changes not yet saved are dropped.
void Library::relocate(const std::string& home) {
    home_ = absolute_path(home);
    // Cleared first because load sets only what the new file names; otherwise folders from the old
    // home would remain, and the next save would write them into the new file.
    for (Game& g : games_) {
        g.copy.clear();
        g.copy_checked.clear();
        g.copy_manifest.clear();
        g.build_dir.clear();
        g.build_set = false;
        g.manifest = manifest_get(g.id);
    }
    load();
}
