#include "launcher/src/library_move.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "launcher/src/relocate.h"
#include "launcher/src/safe_write.h"
#include "launcher/src/saves_backup.h"
#include "launcher/src/tree_copy.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kSpare = 67108864;  // kept free beyond the library's size on the new disk

template <std::size_t N>
bool in_set(const char* const (&set)[N], const std::string& name) {
    for (const char* s : set)
        if (name == s)
            return true;
    return false;
}

bool in_stay(bool migration, const std::string& name) {
    return migration ? in_set(kStayMigration, name) : in_set(kStay, name);
}

// The file status could be read and is not "not found".
bool exists_status(const std::string& p) {
    std::error_code ec;
    fs::file_status st = fs::status(p, ec);
    return !ec && st.type() != fs::file_type::not_found;
}

std::string join(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

void remove_tree(const std::string& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
}

// Takes back what the move made in the destination: the whole folder when the move created it,
// otherwise every entry outside kStay.
void undo_destination(const std::string& to, bool made_to) {
    if (made_to) {
        remove_tree(to);
        return;
    }
    std::error_code ec;
    std::vector<std::string> doomed;
    for (fs::directory_iterator it(to, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (!in_set(kStay, it->path().filename().string()))
            doomed.push_back(it->path().string());
    for (const std::string& p : doomed)
        remove_tree(p);
}

void rename_back(const std::vector<std::string>& moved, const std::string& from, const std::string& to) {
    for (const std::string& name : moved)
        ::rename(join(to, name).c_str(), join(from, name).c_str());  // errors ignored
}

// Asks the file system holding `dir` to put everything written so far on the disk.
void sync_disk_of(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

bool starts_below(const std::string& value, const std::string& dir) {
    return value.size() > dir.size() && value.compare(0, dir.size(), dir) == 0 && value[dir.size()] == '/';
}

// The whole regular file at `path`; false when it cannot be opened or read, or is no regular file.
bool read_whole(const std::string& path, std::string& text) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buf[65536];
    while (ok) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

struct Failure {
    LibraryMove& m;
    void operator()(const std::string& headline, const std::string& explain) {
        m.ok = false;
        m.headline = headline;
        m.explain = explain;
    }
};

}  // namespace

std::string canonical_text(const std::string& p) {
    if (p.empty())
        return std::string();
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec)
        return std::string();
    fs::path c = fs::weakly_canonical(abs, ec);
    if (ec)
        return std::string();
    std::string s = c.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string library_target(const std::string& picked) {
    std::string c = canonical_text(picked);
    if (c.empty())
        c = picked;
    if (c == canonical_text(default_launcher_home()))
        return c;
    if (exists_status(c) && !is_empty_dir(c))
        return join(c, "Fernwick");
    return c;
}

bool is_empty_dir(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec))
        return false;
    fs::directory_iterator it(path, ec);
    return !ec && it == fs::directory_iterator();
}

std::string human(double bytes) {
    char buf[64];
    if (bytes < 1e9)
        std::snprintf(buf, sizeof buf, "%.0f MB", bytes / 1e6);
    else
        std::snprintf(buf, sizeof buf, "%.1f GB", bytes / 1e9);
    return buf;
}

bool write_location(const std::string& to, std::string& err) {
    const std::string def = canonical_text(default_launcher_home());
    const std::string file = library_location_file();
    std::error_code ec;
    if (canonical_text(to) == def) {
        fs::remove(file, ec);
        return true;
    }
    fs::create_directories(def, ec);
    return write_record(file, to + "\n", err);
}

bool write_record(const std::string& file, const std::string& text, std::string& err) {
    std::string why;
    switch (write_file_safely(file, text, &why)) {
        case WriteFailure::None:
            return true;
        case WriteFailure::Write:
            err = "cannot write " + file + ".tmp";
            return false;
        case WriteFailure::Replace:
            err = "cannot write " + file + ": " + why;
            return false;
    }
    return false;
}

bool rewrite_builds(const std::string& ini, const std::string& from, const std::string& to, std::string* err) {
    std::error_code ec;
    if (fs::symlink_status(ini, ec).type() == fs::file_type::not_found)
        return true;
    std::string text;
    if (!read_whole(ini, text)) {
        if (err)
            *err = "cannot read " + ini;
        return false;
    }
    std::string out;
    bool changed = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        start = nl == std::string::npos ? text.size() : nl + 1;
        std::size_t eq = line.find('=');
        std::string key = eq == std::string::npos ? std::string() : line.substr(0, eq);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        if (key == "build") {
            std::size_t v = line.find_first_not_of(" \t", eq + 1);
            std::string value = v == std::string::npos ? std::string() : line.substr(v);
            if (value == from || starts_below(value, from)) {
                line = "build = " + to + value.substr(from.size());
                changed = true;
            }
        }
        out += line + "\n";
    }
    if (!changed)
        return true;
    std::string why;
    if (write_file_safely(ini, out, &why) != WriteFailure::None) {
        if (err)
            *err = "cannot write " + ini + ": " + why;
        return false;
    }
    return true;
}

bool something_runs_from(const std::string& dir, std::string* who) {
    const std::string root = canonical_text(dir) + "/";
    if (root.size() < 2)
        return false;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    const std::string self = std::to_string(::getpid());
    bool found = false;
    while (!found) {
        struct dirent* e = ::readdir(proc);
        if (!e)
            break;
        const std::string name = e->d_name;
        if (name.empty() || name[0] < '0' || name[0] > '9' || name == self)
            continue;
        std::string exe;
        for (const char* link : {"exe", "cwd"}) {
            char buf[4096];
            ssize_t n = ::readlink(("/proc/" + name + "/" + link).c_str(), buf, 4095);
            if (n <= 0)
                continue;
            std::string target(buf, static_cast<std::size_t>(n));
            if (link == std::string("exe"))
                exe = target;
            if (target.compare(0, root.size(), root) == 0) {
                found = true;
                if (who)
                    *who = "process " + name + (exe.empty() ? std::string() : " (" + exe + ")");
                break;
            }
        }
    }
    ::closedir(proc);
    return found;
}

void move_library(const std::string& from, const std::string& picked, LibraryMove& m) {
    move_impl(from, picked, m);
    m.finished.store(true);
}

void move_impl(const std::string& from_in, const std::string& picked, LibraryMove& m) {
    Failure fail{m};
    const std::string from = canonical_text(from_in);
    const std::string to = library_target(picked);
    m.from = from;
    m.to = to;
    m.named.store(true);

    if (picked.empty())
        return fail("No folder was chosen.", "");
    if (to == from)
        return fail("Your library is already there.", m.to);
    if (starts_below(to, from))
        return fail("That folder is inside your library.", "Pick a folder outside " + m.from + ".");

    // library-location and library.ini are files of lines: a line break in the new place's name
    // would be read back as another folder.
    if (to.find_first_of("\r\n") != std::string::npos)
        return fail("That folder can't be used.", m.to + ": a folder whose name holds a line break cannot be recorded");

    const bool migration = m.everything;
    const std::string def = canonical_text(default_launcher_home());
    const bool to_default = to == def;

    if (exists_status(to) && !is_empty_dir(to)) {
        bool only_stay = to_default;
        std::error_code ec;
        fs::directory_iterator it(to, ec);
        if (ec)
            only_stay = false;
        for (; only_stay && !ec && it != fs::directory_iterator(); it.increment(ec))
            if (!in_set(kStay, it->path().filename().string()))
                only_stay = false;
        if (ec)
            only_stay = false;
        if (!only_stay)
            return fail("That folder is not empty.",
                        m.to + " already holds files. Pick an empty folder, or the folder that should hold it.");
    }

    std::vector<std::string> items;
    {
        std::error_code ec;
        fs::directory_iterator it(from, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (!in_stay(migration, name))
                items.push_back(name);
        }
        if (ec && exists_status(from))
            return fail("Your library can't be read.", m.from + ": " + ec.message());
    }

    // Nothing may run from the library while its files move: a game writing its saves or its log
    // into the old place would lose them once the old place is deleted.
    {
        std::string who;
        if (m.own_game_runs)
            return fail("A game is running from your library.",
                        "Close the game first, then move the library. Nothing was moved; it is still in " + m.from + ".");
        if (something_runs_from(from, &who))
            return fail("A game is running from your library.",
                        "Close it first (" + who + " runs from " + m.from + "). Nothing was moved; it is still in " +
                            m.from + ".");
    }

    const bool made_to = !exists_status(to);
    {
        std::error_code ec;
        fs::create_directories(to, ec);
        if (ec)
            return fail("That folder can't be used.", m.to + ": " + ec.message());
    }

    if (m.backup_saves) {
        std::string err;
        if (!backup_saves(m.from, m.to, m.backup, err)) {
            m.backup.clear();
            if (made_to)
                remove_tree(to);
            return fail("Your saves could not be copied to the Desktop first, so nothing was moved.",
                        err + ". Your library is still in " + m.from + ".");
        }
    }

    struct stat sf, st;
    bool same_drive = ::stat(from.c_str(), &sf) == 0 && ::stat(to.c_str(), &st) == 0 && sf.st_dev == st.st_dev;

    if (same_drive) {
        std::vector<std::string> moved;
        for (const std::string& name : items) {
            if (::rename(join(from, name).c_str(), join(to, name).c_str()) == 0) {
                moved.push_back(name);
                continue;
            }
            const int e = errno;
            rename_back(moved, from, to);
            moved.clear();
            if (e == EXDEV) {
                // One file system seen through two mount points: renames cannot cross them, so the
                // library is copied and verified like a move to another disk.
                same_drive = false;
                break;
            }
            undo_destination(to, made_to);
            return fail("The library could not be moved.", join(from, name) + ": " + std::strerror(e));
        }
        if (same_drive) {
            std::string err;
            if (!rewrite_builds(join(to, "library.ini"), m.from, m.to, &err)) {
                rename_back(moved, from, to);
                undo_destination(to, made_to);
                return fail("The new place could not be recorded.", err);
            }
            if (!m.everything && !m.no_record && !write_location(m.to, err)) {
                rename_back(moved, from, to);
                std::string ignored;
                rewrite_builds(join(from, "library.ini"), m.to, m.from, &ignored);
                undo_destination(to, made_to);
                return fail("The new place could not be recorded.", err);
            }
        }
    }

    if (!same_drive) {
        std::int64_t total = 0;
        for (const std::string& name : items)
            total += tree_bytes(join(from, name));
        m.total.store(total);

        struct statvfs vfs;
        if (::statvfs(to.c_str(), &vfs) == 0) {
            const std::int64_t avail = static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
            if (avail < total + kSpare) {
                undo_destination(to, made_to);
                return fail("There is not enough free space there.", "Your library needs " + human(double(total)) + "; " +
                                                                          m.to + " has " + human(double(avail)) + " free.");
            }
        }
        for (const std::string& name : items) {
            std::string err;
            if (!copy_tree(join(from, name), join(to, name), m.done, &err)) {
                undo_destination(to, made_to);
                return fail("The library could not be copied.",
                            err + ". Nothing was changed; it is still in " + m.from + ".");
            }
        }
        for (const std::string& name : items) {
            std::string err;
            if (!same_tree(join(from, name), join(to, name), &err)) {
                undo_destination(to, made_to);
                return fail("The copy did not match the library.",
                            err + ". Nothing was changed; it is still in " + m.from + ".");
            }
        }
        std::string err;
        if (!rewrite_builds(join(to, "library.ini"), m.from, m.to, &err)) {
            undo_destination(to, made_to);
            return fail("The new place could not be recorded.", err);
        }
        // The copy is on the disk before the new place is recorded and the old one deleted.
        sync_disk_of(to);
        if (!m.everything && !m.no_record && !write_location(m.to, err)) {
            undo_destination(to, made_to);
            return fail("The new place could not be recorded.", err);
        }
        for (const std::string& name : items)
            remove_tree(join(from, name));
    }

    if (from != def && is_empty_dir(from)) {
        std::error_code ec;
        fs::remove(from, ec);
    }
    m.ok = true;
}
