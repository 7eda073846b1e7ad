// Game state refresh: a game's state and detail derived again from disk.
#include <cerrno>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "launcher/src/files.h"
#include "launcher/src/import_build.h"
#include "launcher/src/json.h"
#include "launcher/src/library.h"
#include "launcher/src/manifest.h"
#include "launcher/src/platform.h"
#include "launcher/src/sha256.h"
#include "launcher/src/version.h"

namespace {

// The rest of the first line of `marker` that begins with `name` and one blank, taken exactly
// (a carriage return stays); empty when no line begins so.
std::string marker_line(const std::string& marker, const std::string& name) {
    const std::string prefix = name + " ";
    std::string_view text(marker);
    for (std::size_t pos = 0;;) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (line.substr(0, prefix.size()) == prefix)
            return std::string(line.substr(prefix.size()));
        if (nl == std::string_view::npos)
            break;
        pos = nl + 1;
    }
    return std::string();
}

// Shader markers are one or two short lines; anything longer is no marker.
constexpr std::size_t kMarkerLimit = 64 * 1024;

// A regular file (links followed) that may be run; a folder, FIFO or device of that name is none.
bool executable_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Why the build's shaders still have to be prepared; empty when they need nothing (also when
// the build has no shader list, or its hash cannot be computed). Only regular files are read:
// a FIFO or device of either name counts as no file.
std::string shaders_pending(const std::string& build_dir) {
    int list = open_regular(build_dir + "/shader-list.bin");
    if (list < 0)
        return std::string();
    std::string marker;
    read_regular_file(build_dir + "/shader-prepared.id", marker, kMarkerLimit);
    if (marker.empty()) {
        ::close(list);
        return "first start";
    }
    char hex[65];
    if (sha256_fd(list, hex, nullptr, nullptr) == 0 && marker_line(marker, "shader-list") != hex)
        return "the shader lists changed";
    return std::string();
}

// The game program in `build_dir`: "fernwick", else "fernwick.exe"; empty when neither is a
// regular file that can be run, and when a Prepare has not finished there (anything at the name
// kUnfinishedBuild). The folder must be absolute, as the launcher records it: a relative one
// (written into library.ini by hand) would run whatever the working folder of the moment holds.
std::string game_program(const std::string& build_dir) {
    struct stat st;
    if (build_dir.empty() || build_dir.front() != '/' ||
        ::lstat((build_dir + "/" + kUnfinishedBuild).c_str(), &st) == 0 || errno != ENOENT)
        return std::string();
    std::string candidate = build_dir + "/" + kGameProgram;
    if (!executable_file(candidate))
        candidate += kGameProgramAltSuffix;
    return executable_file(candidate) ? candidate : std::string();
}

}  // namespace

void Library::refresh(Game& g) {
    restore_set_aside_build_if_free(home_, g.id);
    if (!g.copy_manifest.empty())
        if (const Manifest* m = manifest_by_id(g.id, g.copy_manifest))
            g.manifest = m;
    if (!g.build_set)
        g.build_dir = home_ + "/games/" + g.id;
    g.exe.clear();
    g.build_version.clear();
    g.build_game.clear();
    g.detail.clear();

    std::string candidate = game_program(g.build_dir);
    if (!candidate.empty()) {
        g.exe = candidate;
        Json dump;
        if (settings_dump(g, dump, nullptr)) {
            g.build_version = dump["version"].s();
            g.build_game = dump["game"].s();
        }
    }

    if (g.copy.empty()) {
        g.state = GameState::NotInstalled;
        g.detail = "Add your own extracted copy of the game to start.";
        return;
    }
    // A relative copy folder (from a hand edit or an older launcher) names no place for certain.
    if (g.copy.front() != '/' || !exists_dir(g.copy + "/exefs") || !exists_dir(g.copy + "/romfs")) {
        g.state = GameState::CopyMissing;
        g.detail = "Your copy isn't at " + g.copy + " anymore. Connect its drive or add it again.";
        return;
    }
    if (!g.manifest || g.copy_manifest != g.manifest->id) {
        g.state = GameState::NeedsCheck;
        g.detail = "Fernwick changed what it checks. Check your copy again (it takes a minute).";
        return;
    }
    if (g.exe.empty()) {
        g.state = GameState::NeedsBuild;
        g.detail = "Your copy is checked. The game still has to be built for this computer.";
        return;
    }
    if (!g.build_version.empty() && version_compare(g.build_version, launcher_version()) < 0) {
        g.state = GameState::UpdateAvailable;
        g.detail = "Plays as before. Prepare the update when you like for the newest fixes; your saves and settings stay.";
        return;
    }
    std::string why = shaders_pending(g.build_dir);
    if (!why.empty()) {
        g.state = GameState::NeedsShaders;
        g.detail = "Shaders get prepared when you press PLAY (" + why + "; about a minute, only once).";
        return;
    }
    g.state = GameState::Ready;
    g.detail = "Version " + (g.manifest ? g.manifest->version : std::string("?")) + " checked" +
               (g.copy_checked.empty() ? std::string() : " on " + g.copy_checked.substr(0, 10)) + ".";
}

void Library::refresh() {
    for (Game& g : games_)
        refresh(g);
}
