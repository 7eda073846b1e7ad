#include "launcher/src/migration.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include <sys/stat.h>

#include "launcher/src/files.h"
#include "launcher/src/manifest.h"
#include "launcher/src/relocate.h"
#include "launcher/src/tree_copy.h"

namespace fs = std::filesystem;

namespace {

bool exists_status(const std::string& p) {
    std::error_code ec;
    fs::file_status st = fs::status(p, ec);
    return !ec && st.type() != fs::file_type::not_found;
}

void remove_tree(const std::string& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
}

}  // namespace

std::string existing_ancestor(const std::string& path) {
    fs::path p(path);
    while (!p.empty() && !exists_status(p.string())) {
        fs::path parent = p.parent_path();
        if (parent == p)
            break;
        p = parent;
    }
    return p.string();
}

Migration plan_migration() {
    Migration plan;
    const std::string p = portable_data_dir();
    if (p.empty() || !base_note().empty())
        return plan;
    const std::string from = legacy_launcher_home();
    const std::string to = p;
    std::error_code ec;
    if (!fs::is_directory(from, ec) || is_empty_dir(from))
        return plan;
    if (fs::is_regular_file(to + "/library.ini", ec) || fs::is_directory(to + "/games", ec))
        return plan;
    if (canonical_text(from) == canonical_text(to))
        return plan;
    if (exists_status(to) && !is_empty_dir(to))
        return plan;
    plan.from = from;
    plan.to = to;
    plan.library = from;
    if (read_pointer_line(from + "/library-choice").compare(0, 4, "keep") == 0) {
        plan.stay = true;
        return plan;
    }
    const std::string named = read_pointer_line(from + "/library-location");
    if (!named.empty() && exists_dir(named))
        plan.library = named;
    struct stat a, b;
    plan.same_drive = ::stat(from.c_str(), &a) == 0 && ::stat(existing_ancestor(to).c_str(), &b) == 0 && a.st_dev == b.st_dev;
    plan.busy = something_runs_from(from);
    plan.needed = true;
    return plan;
}

bool keep_library_here(const Migration& plan, std::string& err) {
    const std::string file = plan.from + "/library-choice";
    const std::string line =
        "keep (" + local_time_text("%Y-%m-%d %H:%M") + "): the library stays here; the launcher does not ask again\n";
    return write_record(file, line, err);
}

void tidy_old_place(const std::string& from) {
    // The move lock of the old place goes too: from the next start on, the default data folder is
    // the new one, and its lock is the one every launcher takes.
    for (const char* name : {"tmp", "cache", "import", "library-location", "library-choice", "library-move.lock"}) {
        remove_tree(from + "/" + name);
        settle_test_step();
    }
    if (is_empty_dir(from)) {
        std::error_code ec;
        fs::remove(from, ec);
    }
}

std::string library_kept_elsewhere(const std::string& data) {
    const std::string named = read_pointer_line(data + "/library-location");
    return !named.empty() && exists_dir(named) && canonical_text(named) != canonical_text(data) ? named : std::string();
}

bool leave_old_place(const std::string& from, const std::string& to, std::string& where, std::string& err) {
    if (const std::string kept = library_kept_elsewhere(from); !kept.empty()) {
        where = kept;
        if (!write_record(to + "/library-location", kept + "\n", err))
            return false;
        settle_test_step();
    } else {
        // Recorded there by an earlier attempt, whose tidying removed the old record.
        const std::string carried = library_kept_elsewhere(to);
        where = carried.empty() ? to : carried;
    }
    tidy_old_place(from);
    return true;
}

void migrate_library(const Migration& plan, const std::string& picked, LibraryMove& mv) {
    const bool to_data = picked.empty() || canonical_text(picked) == canonical_text(plan.to);
    bool moved_all = false;
    if (to_data) {
        // The whole old folder moves; the place of a library kept elsewhere is recorded in the new
        // data folder and the old folder tidied before the move's record goes (leave_old_place), so
        // that the next start finishes a migration that was cut off.
        mv.everything = true;
        move_impl(plan.from, plan.to, mv);
        moved_all = mv.ok;
    } else {
        // The library goes to the picked folder, its place recorded in the old folder (the default
        // data folder until the migration ends) like that of any move; then the rest goes beside the
        // launcher, and that place comes along into the new data folder. Cut off in between, the
        // next start finds the library through the old folder and moves the rest without asking.
        move_impl(plan.from, picked, mv);
        if (mv.ok) {
            LibraryMove tools;
            tools.everything = true;
            tools.backup_saves = false;
            move_impl(plan.from, plan.to, tools);
            moved_all = tools.ok;
        }
    }
    if (moved_all)
        set_base_home(plan.to);
    mv.finished.store(true);
}

std::string finish_cut_off_migration() {
    if (portable_data_dir().empty() || !base_note().empty())
        return std::string();
    const std::string old = legacy_launcher_home();
    std::error_code ec;
    if (fs::symlink_status(old + "/" + kMoveRecord, ec).type() == fs::file_type::not_found || ec)
        return std::string();
    // The migration ran with the old folder as the default data folder: its move lock and its
    // library-location are those of the old folder.
    const std::string base = default_launcher_home();
    set_base_home(old);
    const std::string note = undo_interrupted_move(old);
    set_base_home(base);
    return note;
}

bool adopt_item(const std::string& src, const std::string& dst, std::string& err) {
    auto holds_something = [](const std::string& p) {
        std::error_code ec;
        fs::file_status st = fs::symlink_status(p, ec);
        return !ec && st.type() != fs::file_type::not_found && !is_empty_dir(p);
    };
    if (!holds_something(src))
        return false;
    if (holds_something(dst))
        return false;
    const fs::path d(dst);
    const std::string tmp = (d.parent_path() / (d.filename().string() + ".adopting")).string();
    remove_tree(tmp);
    std::error_code ec;
    fs::create_directories(d.parent_path(), ec);
    std::atomic<std::int64_t> counter{0};
    if (!copy_tree(src, tmp, counter, &err) || !same_tree(src, tmp, &err) || holds_something(dst)) {
        remove_tree(tmp);
        return false;
    }
    // An empty folder at `dst` is replaced; rename() does that for a folder onto an empty folder,
    // a file onto a file needs nothing more.
    if (fs::is_directory(dst, ec) && !fs::is_directory(tmp, ec))
        fs::remove(dst, ec);
    if (::rename(tmp.c_str(), dst.c_str()) != 0) {
        err = dst + ": " + std::error_code(errno, std::generic_category()).message();
        remove_tree(tmp);
        return false;
    }
    return true;
}

std::vector<std::string> adopt_old_saves_from(const std::string& data, const std::string& old, const std::string& library,
                                              std::string& problem) {
    problem.clear();
    std::vector<std::string> out;
    if (data.empty() || old.empty())
        return out;
    const std::string to = canonical_text(library);
    const std::string from = canonical_text(old);
    std::error_code ec;
    if (canonical_text(data) != to || from == to || !fs::is_directory(from + "/games", ec))
        return out;
    for (const std::string& id : manifest_games()) {
        std::string got;
        for (const char* item : {"profile", "gx9.ini"}) {
            std::string err;
            if (adopt_item(from + "/games/" + id + "/" + item, to + "/games/" + id + "/" + item, err)) {
                got += (got.empty() ? "" : ", ") + std::string(item);
            } else if (!err.empty()) {
                problem += (problem.empty() ? "" : "; ") + id + "/" + item + ": " + err;
            }
        }
        if (!got.empty())
            out.push_back(id + ": " + got);
    }
    return out;
}

std::vector<std::string> adopt_old_saves(const std::string& library, std::string& problem) {
    return adopt_old_saves_from(hearthdeck_data_dir(), beside_package_dir(), library, problem);
}
