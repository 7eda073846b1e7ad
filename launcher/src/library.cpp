#include "launcher/src/library.h"

#include <filesystem>
#include <sstream>
#include <string_view>

#include "launcher/src/env.h"
#include "launcher/src/files.h"
#include "launcher/src/json.h"
#include "launcher/src/manifest.h"
#include "launcher/src/relocate.h"
#include "launcher/src/safe_write.h"

namespace fs = std::filesystem;

namespace {

bool g_home_fixed = false;

struct StateText {
    const char* name;
    const char* label;
};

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
    if (i < 0 || i >= static_cast<int>(std::size(kStateText)))
        return nullptr;
    return &kStateText[i];
}

struct Alias {
    const char* name;
    const char* id;
};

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

}  // namespace

const char* game_state_name(GameState s) {
    const StateText* t = state_text(s);
    return t ? t->name : "?";
}

const char* game_state_label(GameState s) {
    const StateText* t = state_text(s);
    return t ? t->label : "?";
}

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
    if (!named.empty() && exists_dir(named))
        return absolute_path(named);
    return default_launcher_home();
}

bool launcher_home_fixed() { return g_home_fixed; }

Library::Library(std::string home) : home_(absolute_path(home)) {
    for (const std::string& id : manifest_games()) {
        Game g;
        g.id = id;
        g.manifest = manifest_get(id);
        games_.push_back(std::move(g));
    }
}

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

void Library::load() {
    load_notes_.clear();
    unreadable_.clear();
    const std::string path = home_ + "/library.ini";
    std::string text, why;
    switch (read_regular_file(path, text, kLibraryIniLimit, &why)) {
        case ReadStatus::Ok:
        case ReadStatus::Missing:
            break;
        case ReadStatus::NotRegular:
            unreadable_ = "it is not a regular file";
            break;
        case ReadStatus::TooLarge:
            unreadable_ = "it is larger than " + std::to_string(kLibraryIniLimit >> 20) + " MiB";
            break;
        case ReadStatus::Failed:
            unreadable_ = why;
            break;
    }
    if (!unreadable_.empty())
        load_notes_.push_back(path + " can't be read (" + unreadable_ +
                              "). Fernwick leaves it as it is and saves nothing over it until it can be read.");

    Game* section = nullptr;
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            section = find(line.substr(1, line.size() - 2));
            continue;
        }
        std::string::size_type eq = line.find('=');
        if (eq == std::string::npos || !section)
            continue;
        std::string key = trim(std::string_view(line).substr(0, eq));
        std::string value = trim(std::string_view(line).substr(eq + 1));
        const bool known = key == "copy" || key == "copy_checked" || key == "copy_manifest" || key == "build";
        if (known && has_line_break(value)) {
            // A carriage return inside a value (a hand edit) could never be written back.
            load_notes_.push_back("library.ini: the " + key + " value of " + section->id +
                                  " was left out because it holds a line break (" + json_quote(value) + ").");
            continue;
        }
        if (key == "copy") {
            section->copy = value;
        } else if (key == "copy_checked") {
            section->copy_checked = value;
        } else if (key == "copy_manifest") {
            section->copy_manifest = value;
        } else if (key == "build") {
            section->build_dir = value;
            section->build_set = true;
        }
    }
    refresh();
}

bool Library::save(std::string* err) {
    if (!unreadable_.empty()) {
        if (err)
            *err = "cannot replace library.ini: it could not be read (" + unreadable_ + "), so it is left as it is";
        return false;
    }
    std::string text = kIniHeader;
    for (const Game& g : games_) {
        if (g.copy.empty() && !g.build_set)
            continue;
        text += "\n[" + g.id + "]\n";
        if (!g.copy.empty()) {
            if (!recordable(g.copy, err) || !recordable(g.copy_checked, err) || !recordable(g.copy_manifest, err))
                return false;
            text += "copy = " + g.copy + "\n";
            text += "copy_checked = " + g.copy_checked + "\n";
            text += "copy_manifest = " + g.copy_manifest + "\n";
        }
        if (g.build_set) {
            if (!recordable(g.build_dir, err))
                return false;
            text += "build = " + g.build_dir + "\n";
        }
    }

    std::error_code ec;
    fs::create_directories(home_, ec);
    const std::string path = home_ + "/library.ini";
    std::string why;
    switch (write_file_safely(path, text, &why)) {
        case WriteFailure::None:
            return true;
        case WriteFailure::Write:
            if (err)
                *err = "cannot write " + path + " (" + why + ")";
            return false;
        case WriteFailure::Replace:
            if (err)
                *err = "cannot replace library.ini: " + why;
            return false;
    }
    return false;
}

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

void Library::forget_copy(Game& g) {
    g.copy.clear();
    g.copy_checked.clear();
    g.copy_manifest.clear();
    g.manifest = manifest_get(g.id);
    refresh(g);
}

bool Library::set_build(Game& g, const std::string& dir, std::string* err) {
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(dir), ec);
    std::string folder = ec ? dir : abs.lexically_normal().make_preferred().string();
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    if (!recordable(folder, err))
        return false;
    g.build_dir = folder;
    g.build_set = true;
    refresh(g);
    return true;
}

void Library::relocate(const std::string& home) {
    home_ = absolute_path(home);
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
