/*
 * Collects the games of a library that have saves or settings, copies them into a new folder on
 * the Desktop and compares the copied files with the originals. backup_saves lists the games
 * first, so no folder is made when there is nothing to keep; it then runs copy_item on each item
 * found and writes the README last. A failed copy or comparison ends the run at once with the
 * reason in err, and dir is filled only after everything has succeeded.
 */
#include "launcher/src/saves_backup.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "launcher/src/env.h"
#include "launcher/src/files.h"
#include "launcher/src/manifest.h"
#include "launcher/src/tree_copy.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kItems[] = {"profile", "gx9.ini"};

// A link whose target is gone still counts as present, because symlink_status looks at the link
// itself. An item whose status cannot be read counts as absent.
bool present(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// A game's display name as a folder name: ": " becomes " - ", and the characters that a folder
// name cannot hold on some systems become "-".
std::string folder_name(const std::string& id) {
    const Manifest* m = manifest_get(id);
    std::string name = m && !m->name.empty() ? m->name : id;
    // Each pass removes one colon, so the loop ends. It has to run before the loop below, which
    // would make "Alpha- Beta" out of "Alpha: Beta" instead of "Alpha - Beta".
    for (std::string::size_type at; (at = name.find(": ")) != std::string::npos;)
        name.replace(at, 2, " - ");
    for (char& c : name)
        if (std::string_view("/\\:*?<>|\"").find(c) != std::string_view::npos)
            c = '-';
    return name;
}

// The copy of one item (the profile folder or gx9.ini), checked byte for byte.
bool copy_item(const fs::path& item, const fs::path& to, std::string& err) {
    std::atomic<std::int64_t> counter{0};
    if (!copy_tree(item.string(), to.string(), counter, &err))
        return false;
    std::error_code ec;
    // A single file is compared directly; a folder needs the walk below.
    if (!fs::is_directory(item, ec)) {
        if (same_bytes(item.string(), to.string()))
            return true;
        err = to.string() + ": the copy does not match";
        return false;
    }
    fs::recursive_directory_iterator it(item, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code fe;
        // Links are passed over even when they lead to a regular file, so the comparison covers
        // only files that really lie inside the folder.
        if (it->is_symlink(fe) || !it->is_regular_file(fe))
            continue;
        // With the item games/ID/profile, the file games/ID/profile/a/b is looked up as a/b below
        // `to`.
        const fs::path there = to / it->path().lexically_relative(item);
        if (!same_bytes(it->path().string(), there.string())) {
            err = there.string() + ": the copy does not match";
            return false;
        }
    }
    // An error while opening or advancing the walk also ends the loop, so without this test a
    // partly compared folder would pass as matching.
    if (ec) {
        err = item.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

std::string desktop_dir() {
    if (env_nonempty("FW_DESKTOP_DIR"))
        return env_get("FW_DESKTOP_DIR");
    if (env_nonempty("USERPROFILE") && exists_dir(env_get("USERPROFILE") + "/Desktop"))
        return env_get("USERPROFILE") + "/Desktop";
    const std::string home = env_nonempty("HOME") ? env_get("HOME") : std::string(".");
    const std::string config = env_nonempty("XDG_CONFIG_HOME") ? env_get("XDG_CONFIG_HOME") : home + "/.config";
    // A file that cannot be opened leaves the stream failed, which skips the loop and lets the
    // fallbacks below decide.
    std::ifstream in(config + "/user-dirs.dirs", std::ios::binary);
    const std::string key = "XDG_DESKTOP_DIR=";
    for (std::string line; in && std::getline(in, line);) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string v = line.substr(key.size());
        if (v.size() > 1 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        // With a home of /home/u, "$HOME/Desktop" becomes "/home/u/Desktop".
        if (v.compare(0, 5, "$HOME") == 0)
            v = home + v.substr(5);
        // Trailing slashes go first, so that "$HOME/" is recognised as the home folder in the next
        // test. A lone "/" is kept.
        while (v.size() > 1 && v.back() == '/')
            v.pop_back();
        if (v.empty() || v == home)
            continue;
        if (exists_dir(v))
            return v;
    }
    if (exists_dir(home + "/Desktop"))
        return home + "/Desktop";
    return home;
}

bool backup_saves(const std::string& library, const std::string& moving_to, std::string& dir, std::string& err) {
    dir.clear();
    std::vector<std::pair<std::string, fs::path>> kept;
    std::error_code ec;
    fs::directory_iterator it(fs::path(library) / "games", ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code fe;
        if (!it->is_directory(fe))
            continue;
        if (present(it->path() / "profile") || present(it->path() / "gx9.ini"))
            kept.emplace_back(it->path().filename().string(), it->path());
    }
    if (kept.empty())
        return true;

    const std::string base = desktop_dir() + "/Fernwick saves backup " + local_time_text("%Y-%m-%d %H-%M");
    std::string out = base;
    // The name is only exact to the minute, so a second backup within that minute gets " (2)" and
    // the next " (3)" instead of being mixed into the first.
    for (int n = 2; present(out); ++n)
        out = base + " (" + std::to_string(n) + ")";
    fs::create_directories(out, ec);
    if (ec) {
        err = out + ": " + ec.message();
        return false;
    }

    std::string lines;
    for (const auto& [id, path] : kept) {
        const std::string name = folder_name(id);
        const fs::path to = fs::path(out) / name;
        fs::create_directories(to, ec);  // a failure here shows in the copy below
        for (const char* item : kItems) {
            if (present(path / item) && !copy_item(path / item, to / item, err))
                return false;
        }
        lines += "  " + name + "/   (game id " + id + ")\n";
    }

    const std::string readme = out + "/README.txt";
    std::ofstream f(readme, std::ios::binary | std::ios::trunc);
    f << "Fernwick: a copy of your saves\n"
         "\n"
         "Made on " << local_time_text("%Y-%m-%d at %H:%M") << ", just before Fernwick moved your library\n"
         "  from " << library << "\n"
         "  to   " << moving_to << "\n"
         "\n"
         "Your saves moved with your games, so you don't need to do anything: this folder is an extra copy, in case.\n"
         "\n"
      << lines
      << "\n"
         "Each game's folder holds its profile/ (the saves) and gx9.ini (its settings). To put one back, close the game\n"
         "and copy them into that game's folder in your library (games/<game id>/).\n"
         "\n"
         "You can delete this folder whenever you like.\n";
    // Closing flushes the buffered text, so a write that fails only now still shows in the stream
    // state tested next.
    f.close();
    if (!f) {
        err = readme + ": cannot write";
        return false;
    }
    dir = out;
    return true;
}
