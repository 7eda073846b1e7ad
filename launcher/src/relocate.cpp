/*
 * Settles which folder holds the launcher's data by default and points temporary and cache files
 * into a given folder. The default folder, its note and the library-location path all go through
 * decide_base, which does its work once and leaves the answer in unlocked globals that later calls
 * reuse. A usable package folder wins; otherwise the per-user folder is taken.
 */
#include "launcher/src/relocate.h"

#include <filesystem>
#include <unistd.h>

#include "launcher/src/env.h"
#include "launcher/src/files.h"
#include "launcher/src/self_path.h"

namespace fs = std::filesystem;

namespace {

std::string g_base;
std::string g_base_note;
bool g_base_decided = false;

bool writable(const fs::path& dir) { return ::access(dir.c_str(), W_OK) == 0; }

void decide_base() {
    if (g_base_decided)
        return;
    g_base_decided = true;
    std::string p = portable_data_dir();
    // Without a package folder the per-user one is the normal choice, so g_base_note stays empty.
    if (p.empty()) {
        g_base = legacy_launcher_home();
        return;
    }
    std::error_code ec;
    const char* reason = nullptr;
    fs::path pp(p);
    // A folder that exists must itself be writable; one not yet made needs only an existing,
    // writable parent. Nothing is created here.
    if (fs::is_directory(pp, ec)) {
        if (!writable(pp))
            reason = "it can't be written";
    } else if (fs::is_directory(pp.parent_path(), ec)) {
        if (!writable(pp.parent_path()))
            reason = "that folder can't be written";
    } else {
        reason = "its folder is not there";
    }
    if (!reason) {
        g_base = p;
        return;
    }
    g_base = legacy_launcher_home();
    g_base_note = "Fernwick keeps its data in " + g_base + " because " + p + " can't be used (" + reason + ").";
}

}  // namespace

std::string legacy_launcher_home() {
    std::string folder;
    if (env_nonempty("APPDATA"))
        folder = env_get("APPDATA") + "/Fernwick";
    else if (env_nonempty("USERPROFILE"))
        folder = env_get("USERPROFILE") + "/AppData/Roaming/Fernwick";
    else if (env_nonempty("XDG_DATA_HOME"))
        folder = env_get("XDG_DATA_HOME") + "/fernwick";
    else
        folder = (env_has("HOME") ? env_get("HOME") : std::string(".")) + "/.local/share/fernwick";
    return absolute_path(folder);
}

std::string hearthdeck_data_dir() { return std::string(); }

bool under_hearthdeck() { return false; }

std::string beside_package_dir() {
    std::string self = self_exe_path();
    if (self.empty())
        return std::string();
    fs::path dir = fs::path(self).parent_path();
    std::error_code ec;
    // With the error code, a `prep` that is missing or can't be examined means no package instead
    // of an exception.
    if (!fs::is_directory(dir / "prep", ec))
        return std::string();
    return (dir / kDataFolder).string();
}

std::string portable_data_dir() {
    std::string h = hearthdeck_data_dir();
    return h.empty() ? beside_package_dir() : h;
}

std::string default_launcher_home() {
    decide_base();
    return g_base;
}

std::string base_note() {
    decide_base();
    return g_base_note;
}

void set_base_home(const std::string& folder) {
    // Deciding first sets g_base_decided, so a later getter cannot overwrite the folder stored
    // below.
    decide_base();
    g_base = absolute_path(folder);
}

std::string library_location_file() {
    decide_base();
    return g_base + "/library-location";
}

void contain_temp_files(const std::string& folder) {
    if (folder.empty())
        return;
    // A relative path in these variables would lead elsewhere for a child started in another
    // working folder.
    const std::string base = absolute_path(folder);
    std::error_code ec;
    fs::create_directories(base + "/tmp", ec);
    fs::create_directories(base + "/cache", ec);
    env_set("TMPDIR", base + "/tmp");
    env_set("XDG_CACHE_HOME", base + "/cache");
    env_set("TEMP", base + "/tmp");
    env_set("TMP", base + "/tmp");
}
