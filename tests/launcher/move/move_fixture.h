// Shared pieces of the library move tests: a library with builds, saves, settings, logs and
// lifted sources; snapshots of folder trees; and a second file system (a tmpfs in a private
// mount namespace of the test process) for moves to another disk.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/launcher_run.h"
#include "launcher/src/json.h"

namespace move_test {

namespace fs = std::filesystem;

// Every file below `root` by its path relative to it: regular files with their bytes, links as
// "-> target", folders as "/". The kStay names of `skip` are left out at the top level, and so is
// the move lock, which belongs to the default data folder and not to a library kept there.
inline std::map<std::string, std::string> snapshot(const std::string& root, const std::vector<std::string>& skip = {}) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(root).generic_string();
        const std::string top = rel.substr(0, rel.find('/'));
        bool skipped = top == "library-move.lock";
        for (const std::string& s : skip)
            skipped = skipped || top == s;
        if (skipped)
            continue;
        if (it->is_symlink())
            out[rel] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            out[rel] = "/";
        else
            out[rel] = slurp(it->path().string());
    }
    return out;
}

// A library at `dir`: two games with builds (a game program, a stamp, a large runtime file),
// saves in profile folders, settings, logs, lifted sources, a link, the python folder that stays
// behind, and a library.ini whose build lines point into it (and one to a sibling folder whose
// name merely begins with the library's).
inline void make_library(const std::string& dir, std::size_t runtime_bytes = 200000) {
    write_file(dir + "/games/tvrm/fernwick", "#!/bin/sh\nexit 0\n");
    ::chmod((dir + "/games/tvrm/fernwick").c_str(), 0755);
    write_file(dir + "/games/tvrm/build-stamp.json", "{\"game\": \"tvrm\"}\n");
    write_file(dir + "/games/tvrm/runtime.bin", std::string(runtime_bytes, 'r'));
    write_file(dir + "/games/tvrm/profile/slot1.sav", std::string("save one\0\x01\x02", 11));
    write_file(dir + "/games/tvrm/profile/slots/slot2.sav", "save two");
    write_file(dir + "/games/tvrm/gx9.ini", "[video]\nvsync = 1\n");
    write_file(dir + "/games/tvff/profile/frost.sav", "frost save");
    write_file(dir + "/games/tvff/gx9.ini", "[audio]\nvolume = 7\n");
    write_file(dir + "/logs/tvrm-20250301-180700.log", "played\n");
    write_file(dir + "/gen/tvrm/layout.json", "{}\n");
    write_file(dir + "/gen/tvrm/chunk0.c", "int x;\n");
    fs::create_symlink("chunk0.c", dir + "/gen/tvrm/latest.c");
    write_file(dir + "/python/bin/python3", "stays\n");
    write_file(dir + "/library.ini",
               "# Fernwick launcher: your games\n# copy = ...\n\n[tvrm]\nbuild = " + dir +
                   "/games/tvrm\n\n[tvff]\nbuild = " + dir + "-old/games/tvff\n");
}

// The save files of a library made by make_library, relative to it.
inline const std::vector<std::string>& save_files() {
    static const std::vector<std::string> files = {
        "games/tvrm/profile/slot1.sav", "games/tvrm/profile/slots/slot2.sav", "games/tvrm/gx9.ini",
        "games/tvff/profile/frost.sav", "games/tvff/gx9.ini"};
    return files;
}

// Whether the text of a library.ini is one the launcher reads: comments, blank lines, sections
// and `key = value` lines only.
inline bool ini_parses(const std::string& text) {
    if (text.empty())
        return false;
    for (const std::string& line : lines_of(text)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']')
            continue;
        if (line.find(" = ") == std::string::npos)
            return false;
    }
    return text.back() == '\n';
}

// The test process's own mount namespace, made once; its mounts vanish when the process ends.
// Empty when it could be made, else why not.
inline std::string private_mounts() {
    static std::string why = [] {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (uid == 0) {
            if (::unshare(CLONE_NEWNS) != 0)
                return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
        } else {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return std::string("unshare(CLONE_NEWUSER | CLONE_NEWNS): ") + std::strerror(errno);
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("making / private: ") + std::strerror(errno);
        return std::string();
    }();
    return why;
}

// Mounts made by one test, taken down (innermost first) when it ends.
class Mounts {
public:
    ~Mounts() {
        for (auto it = points_.rbegin(); it != points_.rend(); ++it)
            ::umount2(it->c_str(), MNT_DETACH);
    }
    // A tmpfs at `dir` (made when missing) with mount options `opts`. Empty when mounted, else why not.
    std::string tmpfs(const std::string& dir, const std::string& opts) {
        std::string why = private_mounts();
        if (!why.empty())
            return why;
        make_dir(dir);
        if (::mount("fw-test", dir.c_str(), "tmpfs", 0, opts.c_str()) != 0)
            return "mount -t tmpfs " + dir + ": " + std::strerror(errno);
        points_.push_back(dir);
        return std::string();
    }
    // An empty read-only file system over `dir`: what is mounted there is out of reach, as on a
    // drive that is not plugged in, until this object goes. Empty when mounted, else why not.
    std::string cover(const std::string& dir) {
        std::string why = private_mounts();
        if (!why.empty())
            return why;
        if (::mount("fw-test", dir.c_str(), "tmpfs", MS_RDONLY, "size=1m") != 0)
            return "mount -t tmpfs -o ro " + dir + ": " + std::strerror(errno);
        points_.push_back(dir);
        return std::string();
    }
    // `src` (a file or folder) seen again at `dst`, which must exist.
    std::string bind(const std::string& src, const std::string& dst) {
        std::string why = private_mounts();
        if (!why.empty())
            return why;
        if (::mount(src.c_str(), dst.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return "mount --bind " + src + " " + dst + ": " + std::strerror(errno);
        points_.push_back(dst);
        return std::string();
    }

    // Folder `dir` seen read-only from now on (nothing can be made or replaced in it, even by root).
    std::string readonly(const std::string& dir) {
        std::string why = bind(dir, dir);
        if (!why.empty())
            return why;
        if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return "mount -o remount,ro,bind " + dir + ": " + std::strerror(errno);
        return std::string();
    }

private:
    std::vector<std::string> points_;
};

// The one entry of folder `dir` (the Desktop holding one backup), or empty.
inline std::string only_entry(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().string());
    return names.size() == 1 ? names[0] : std::string();
}

// The move report the launcher prints, as its exact text.
inline std::string report(bool ok, const std::string& from, const std::string& to, const std::string& backup,
                          const std::string& headline, const std::string& explain) {
    return std::string("{\"ok\": ") + (ok ? "true" : "false") + ", \"from\": " + json_quote(from) +
           ", \"to\": " + json_quote(to) + ", \"backup\": " + json_quote(backup) + ", \"headline\": " +
           json_quote(headline) + ", \"explain\": " + json_quote(explain) + "}\n";
}

}  // namespace move_test
