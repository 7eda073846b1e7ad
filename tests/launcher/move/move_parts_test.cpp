// The pieces of a move in-process: the Desktop folder and the saves backup, where a picked folder
// leads, re-pointing build folders in library.ini, byte counts for people, the busy scan, and
// adopting saves left in an old data folder.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <map>
#include <optional>
#include <thread>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "launcher/launcher_run.h"
#include "launcher/move/move_fixture.h"
#include "launcher/src/json.h"
#include "launcher/src/library.h"
#include "launcher/src/library_move.h"
#include "launcher/src/migration.h"
#include "launcher/src/move_guard.h"
#include "launcher/src/relocate.h"
#include "launcher/src/saves_backup.h"

namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back afterwards.
class Env {
public:
    ~Env() {
        for (auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    void set(const std::string& name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(DesktopDir, TheFirstRuleThatAppliesWins) {
    TempDir tmp;
    Env env;
    const std::string home = tmp / "home";
    make_dir(home);
    env.set("HOME", home.c_str());
    env.set("FW_DESKTOP_DIR", nullptr);
    env.set("USERPROFILE", nullptr);
    env.set("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(desktop_dir(), home) << "nothing else: HOME itself";
    make_dir(home + "/Desktop");
    EXPECT_EQ(desktop_dir(), home + "/Desktop");

    make_dir(home + "/Schreibtisch");
    write_file(home + "/.config/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME\"\nXDG_DESKTOP_DIR=\"$HOME/Missing\"\n"
                                                 "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch//\"\n");
    EXPECT_EQ(desktop_dir(), home + "/Schreibtisch") << "the first existing folder named, other than HOME";
    make_dir(tmp / "cfg");
    write_file(tmp / "cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=" + tmp / "elsewhere" + "\n");
    make_dir(tmp / "elsewhere");
    env.set("XDG_CONFIG_HOME", (tmp / "cfg").c_str());
    EXPECT_EQ(desktop_dir(), tmp / "elsewhere");

    make_dir(tmp / "win/Desktop");
    env.set("USERPROFILE", (tmp / "win").c_str());
    EXPECT_EQ(desktop_dir(), tmp / "win/Desktop");
    env.set("FW_DESKTOP_DIR", (tmp / "not-there").c_str());
    EXPECT_EQ(desktop_dir(), tmp / "not-there") << "used as it is, even when missing";
    env.set("FW_DESKTOP_DIR", "");
    EXPECT_EQ(desktop_dir(), tmp / "win/Desktop");
    env.set("USERPROFILE", nullptr);
    env.set("XDG_CONFIG_HOME", nullptr);
    env.set("HOME", "");
    EXPECT_EQ(desktop_dir(), ".");
}

TEST(SavesBackup, OnlyGamesWithSavesOrSettingsAreCopied) {
    TempDir tmp;
    Env env;
    env.set("FW_DESKTOP_DIR", (tmp / "desk/new").c_str());  // made when missing
    const std::string lib = tmp / "lib";
    std::string dir, err;
    EXPECT_TRUE(backup_saves(lib, tmp / "to", dir, err)) << "no games folder";
    EXPECT_EQ(dir, "");
    make_dir(lib + "/games/tvrm");
    write_file(lib + "/games/tvrm/runtime.bin", "x");
    EXPECT_TRUE(backup_saves(lib, tmp / "to", dir, err)) << "no saves";
    EXPECT_EQ(dir, "");
    EXPECT_FALSE(fs::exists(tmp / "desk"));

    write_file(lib + "/games/tvff/profile/a/b.sav", "frost");
    write_file(lib + "/games/zz9/gx9.ini", "[x]\n");  // a game the launcher has no manifest for
    ASSERT_TRUE(backup_saves(lib, tmp / "to", dir, err)) << err;
    const std::string name = fs::path(dir).filename().string();
    EXPECT_EQ(name.rfind("Fernwick saves backup ", 0), 0u) << name;
    EXPECT_EQ(slurp(dir + "/Thornvale - Glacial Frostfall/profile/a/b.sav"), "frost");
    EXPECT_EQ(slurp(dir + "/zz9/gx9.ini"), "[x]\n");
    EXPECT_FALSE(fs::exists(dir + "/Thornvale Remaster HD"));

    std::string second;
    ASSERT_TRUE(backup_saves(lib, tmp / "to", second, err)) << err;
    if (fs::path(second).filename().string().find(name) == 0) {  // the same minute
        EXPECT_EQ(second, dir + " (2)");
    }
}

TEST(SavesBackup, AFailedCopyStopsTheBackup) {
    TempDir tmp;
    Env env;
    write_file(tmp / "blocker", "");
    env.set("FW_DESKTOP_DIR", (tmp / "blocker/Desktop").c_str());
    write_file(tmp / "lib/games/tvrm/gx9.ini", "x");
    std::string dir = "stale", err;
    EXPECT_FALSE(backup_saves(tmp / "lib", tmp / "to", dir, err));
    EXPECT_EQ(dir, "");
    EXPECT_EQ(err.rfind(tmp / "blocker/Desktop/Fernwick saves backup ", 0), 0u) << err;
    EXPECT_NE(err.find(": Not a directory"), std::string::npos) << err;
}

TEST(LibraryTarget, APickedFolderLeadsToItselfItsFernwickSubfolderOrTheDefault) {
    TempDir tmp;
    const std::string def = tmp / "default";
    set_base_home(def);
    make_dir(def + "/tmp");
    make_dir(tmp / "empty");
    write_file(tmp / "full/x", "");
    write_file(tmp / "file", "");
    fs::create_symlink(tmp / "full", tmp / "link");
    EXPECT_EQ(library_target(def), def);
    EXPECT_EQ(library_target(def + "/"), def);
    EXPECT_EQ(library_target(tmp / "empty"), tmp / "empty");
    EXPECT_EQ(library_target(tmp / "missing/deeper/"), tmp / "missing/deeper");
    EXPECT_EQ(library_target(tmp / "full"), tmp / "full/Fernwick");
    EXPECT_EQ(library_target(tmp / "link"), tmp / "full/Fernwick") << "links resolved";
    EXPECT_EQ(library_target(tmp / "empty/../full"), tmp / "full/Fernwick");
    EXPECT_EQ(library_target(tmp / "file"), tmp / "file/Fernwick");
    const std::string cwd = fs::current_path().string();
    fs::current_path(tmp.path());
    EXPECT_EQ(library_target("empty"), tmp / "empty") << "a relative folder becomes absolute";
    fs::current_path(cwd);
    EXPECT_TRUE(is_empty_dir(tmp / "empty"));
    EXPECT_FALSE(is_empty_dir(tmp / "full"));
    EXPECT_FALSE(is_empty_dir(tmp / "file"));
    EXPECT_FALSE(is_empty_dir(tmp / "missing"));
}

TEST(RewriteBuilds, BuildFoldersInTheOldPlaceMoveWithIt) {
    TempDir tmp;
    const std::string ini = tmp / "library.ini";
    write_file(ini,
               "# header\n[tvrm]\ncopy = /old/copy\nbuild = /old\n[tvff]\nbuild =   /old/games/tvff\n"
               "build\t= /old/x\nbuild = /older/games\nbuilds = /old/a\nbuild=/old/b");
    std::string err;
    ASSERT_TRUE(rewrite_builds(ini, "/old", "/new place", &err)) << err;
    EXPECT_EQ(slurp(ini),
              "# header\n[tvrm]\ncopy = /old/copy\nbuild = /new place\n[tvff]\nbuild = /new place/games/tvff\n"
              "build = /new place/x\nbuild = /older/games\nbuilds = /old/a\nbuild = /new place/b\n");

    const std::string untouched = "[tvrm]\nbuild = /elsewhere\n";
    write_file(ini, untouched);
    {
        move_test::Mounts mounts;
        const std::string why = mounts.readonly(tmp.path());  // any write would fail
        if (why.empty()) {
            EXPECT_TRUE(rewrite_builds(ini, "/old", "/new", &err)) << "nothing to change, nothing written";
            EXPECT_TRUE(rewrite_builds(tmp / "missing.ini", "/old", "/new", &err));
        } else {
            std::printf("read-only cases not run: %s\n", why.c_str());
        }
    }
    write_file(ini, "build = /old/games/tvrm\n");
    {
        move_test::Mounts mounts;
        if (mounts.readonly(tmp.path()).empty()) {
            EXPECT_FALSE(rewrite_builds(ini, "/old", "/new", &err));
            EXPECT_EQ(err, "cannot write " + ini + ": Read-only file system");
            EXPECT_EQ(slurp(ini), "build = /old/games/tvrm\n") << "left as it was";
        }
    }
    make_dir(tmp / "dir.ini");
    EXPECT_FALSE(rewrite_builds(tmp / "dir.ini", "/old", "/new", &err)) << "a library.ini that cannot be read";
    EXPECT_EQ(err, "cannot read " + tmp / "dir.ini");
}

TEST(MoveLibrary, NothingMovesWhileAGameOfThisLauncherRuns) {
    TempDir tmp;
    set_base_home(tmp / "default");
    write_file(tmp / "lib/games/tvrm/profile/a.sav", "a");
    LibraryMove m;
    m.own_game_runs = true;
    move_library(tmp / "lib", tmp / "new", m);
    ASSERT_TRUE(m.finished.load());
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.headline, "A game is running from your library.");
    EXPECT_EQ(m.explain, "Close the game first, then move the library. Nothing was moved; it is still in " + tmp / "lib" + ".");
    EXPECT_FALSE(fs::exists(tmp / "new"));
    EXPECT_EQ(slurp(tmp / "lib/games/tvrm/profile/a.sav"), "a");
}

// The names directly in `dir`, sorted; "(missing)" when it is not there.
std::string names_in(const std::string& dir) {
    if (!fs::exists(dir))
        return "(missing)";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : " ") + n;
    return out;
}

// The record an unfinished move leaves in the library folder, taken back, finished or left alone
// by the next start. Each case starts from a library lib (games, logs, library.ini), a folder
// `to` that a move made with its staging folder in it, and a folder `other` of the player's (its
// own games, logs, custom, gen and notes.txt), then changes what the case needs. Whatever the
// record says, the player's folder and whatever the player put into `to` stay as they were.
TEST(UndoInterruptedMove, OnlyWhatTheMoveProvablyMadeIsTouched) {
    constexpr char kToken[] = "0123456789abcdef0123456789abcdef";
    struct Paths {
        std::string lib, to, staging, other;
    };
    struct Case {
        const char* name;
        bool copy;
        bool done;
        std::function<void(const Paths&, std::string& record)> setup;
        const char* lib_after;  // names left in lib
        const char* to_after;   // names left in to
        bool record_stays;
        const char* note;  // the start of the note; "" for none
    };
    auto id_of = [](const std::string& dir) {
        struct stat st{};
        ::stat(dir.c_str(), &st);
        return std::to_string((unsigned long long)st.st_dev) + ":" + std::to_string((unsigned long long)st.st_ino);
    };
    auto field = [](std::string& record, const std::string& key, const std::string& value) {
        record = std::regex_replace(record, std::regex("\"" + key + "\": \"[^\"]*\""), "\"" + key + "\": " + json_quote(value));
    };
    // The record says whether the move wrote library-location itself, where this launcher keeps
    // that flag (records of the version before it have none).
    auto recorded = [](std::string& record, bool yes) {
        record = std::regex_replace(record, std::regex(", \"made_to\""),
                                    std::string(", \"recorded\": ") + (yes ? "true " : "false") + ", \"made_to\"");
    };
    // library-location names the destination: written by the move, or left from before it.
    auto located_there = [](const Paths& p) {
        write_file(fs::path(p.to).parent_path().string() + "/default/library-location", p.to + "\n");
    };
    auto stage_all = [](const Paths& p, bool copy) {
        for (const char* item : {"games", "library.ini", "logs"}) {
            if (copy)
                fs::copy(p.lib + "/" + item, p.staging + "/" + item, fs::copy_options::recursive);
            else
                fs::rename(p.lib + "/" + item, p.staging + "/" + item);
        }
    };
    // The player's own folder where the destination was: the half-made one was deleted, and the new
    // one (given the old one's inode, as a file system may do) holds the player's files.
    auto players_folder = [](const std::string& dir) {
        for (const char* f : {"games/mine.sav", "logs/mine.log", "custom/mine.cfg", "gen/mine.c"})
            write_file(dir + "/" + f, "the player's");
    };
    const std::string staged = std::string(".fernwick-move-") + kToken;
    const std::string staged_beside_games = staged + " games";
    const std::string staged_beside_copy = staged + " games library.ini logs";
    const std::vector<Case> cases = {
        {"renamed halfway", false, false,
         [](const Paths& p, std::string&) {
             fs::rename(p.lib + "/games", p.staging + "/games");
             fs::rename(p.lib + "/library.ini", p.staging + "/library.ini");
         },
         "games library.ini logs", "(missing)", false, "A library move to "},
        {"renamed, killed while library.ini was re-pointed", false, false,
         [](const Paths& p, std::string&) {
             for (const char* item : {"games", "library.ini", "logs"})
                 fs::rename(p.lib + "/" + item, p.staging + "/" + item);
             write_file(p.staging + "/library.ini.tmp-99999999-1", "[tvrm]\n");
         },
         "games library.ini logs", "(missing)", false, "A library move to "},
        {"copied halfway", true, false,
         [](const Paths& p, std::string&) {
             fs::copy(p.lib + "/games", p.staging + "/games", fs::copy_options::recursive);
             write_file(p.staging + "/logs/half", "");
         },
         "games library.ini logs", "(missing)", false, "A library move to "},
        {"copied, with files of the player's beside it", true, false,
         [&](const Paths& p, std::string&) {
             fs::copy(p.lib + "/games", p.staging + "/games", fs::copy_options::recursive);
             write_file(p.to + "/mine.txt", "the player's");
             write_file(p.to + "/logs/mine.log", "the player's");
         },
         "games library.ini logs", "logs mine.txt", false, "A library move to "},
        {"renamed, but the old place got an item of that name again", false, false,
         [](const Paths& p, std::string&) {
             fs::rename(p.lib + "/games", p.staging + "/games");
             make_dir(p.lib + "/games");
         },
         "games library-moving library.ini logs", staged.c_str(), true, "A library move to "},
        {"the move still runs", true, false,
         [](const Paths& p, std::string&) { write_file(p.staging + "/games/part", ""); },
         "games library-moving library.ini logs", staged.c_str(), true, "A library move is running in another Fernwick"},
        {"done: renamed, the new place recorded, killed before the record went", false, true,
         [](const Paths& p, std::string&) {
             for (const char* item : {"games", "library.ini", "logs"})
                 fs::rename(p.lib + "/" + item, p.staging + "/" + item);
             fs::rename(p.staging + "/games", p.to + "/games");
             write_file(fs::path(p.to).parent_path().string() + "/default/library-location", p.to + "\n");
         },
         "(missing)", "games library.ini logs", false, "A library move to "},
        {"done: copied, killed while the old items were removed", true, true,
         [](const Paths& p, std::string&) {
             for (const char* item : {"games", "logs"})
                 fs::copy(p.lib + "/" + item, p.to + "/" + item, fs::copy_options::recursive);
             write_file(p.to + "/library.ini", "[tvrm]\nbuild = " + p.to + "/games/tvrm\n");  // re-pointed
             fs::remove_all(p.lib + "/games");
             write_file(fs::path(p.to).parent_path().string() + "/default/library-location", p.to + "\n");
         },
         "(missing)", "games library.ini logs", false, "A library move to "},
        {"done: copied, but a save in the copy differs", true, true,
         [](const Paths& p, std::string&) {
             for (const char* item : {"games", "logs"})
                 fs::copy(p.lib + "/" + item, p.to + "/" + item, fs::copy_options::recursive);
             write_file(p.to + "/library.ini", "[tvrm]\nbuild = " + p.to + "/games/tvrm\n");
             write_file(p.to + "/games/tvrm/profile/a.sav", "b");
             write_file(fs::path(p.to).parent_path().string() + "/default/library-location", p.to + "\n");
         },
         "games library-moving library.ini logs", staged_beside_copy.c_str(), true,
         "Your library moved to "},
        {"renamed halfway, library-location naming the destination since before the move", false, false,
         [&](const Paths& p, std::string& record) {
             fs::rename(p.lib + "/games", p.staging + "/games");
             recorded(record, false);
             located_there(p);
         },
         "games library.ini logs", "(missing)", false, "A library move to "},
        {"renamed halfway, an older record, library-location naming the destination since before the move", false,
         false,
         [&](const Paths& p, std::string&) {
             fs::rename(p.lib + "/games", p.staging + "/games");
             located_there(p);
         },
         "games library.ini logs", "(missing)", false, "A library move to "},
        {"copied whole, not recorded by the move, library-location naming the destination", true, false,
         [&](const Paths& p, std::string& record) {
             stage_all(p, true);
             recorded(record, false);
             located_there(p);
         },
         "games library.ini logs", "(missing)", false, "A library move to "},
        {"renamed whole and recorded by the move, not done", false, false,
         [&](const Paths& p, std::string& record) {
             stage_all(p, false);
             recorded(record, true);
             located_there(p);
         },
         "(missing)", "games library.ini logs", false, "A library move to "},
        {"renamed whole, an older record, library-location naming the destination", false, false,
         [&](const Paths& p, std::string&) {
             stage_all(p, false);
             located_there(p);
         },
         "(missing)", "games library.ini logs", false, "A library move to "},
        {"copied whole, an older record, library-location naming the destination", true, false,
         [&](const Paths& p, std::string&) {
             stage_all(p, true);
             write_file(p.staging + "/library.ini", "[tvrm]\nbuild = " + p.to + "/games/tvrm\n");  // re-pointed
             located_there(p);
         },
         "(missing)", "games library.ini logs", false, "A library move to "},
        {"recorded by the move, not done, its flags not where this launcher writes them", false, false,
         [&](const Paths& p, std::string& record) {
             stage_all(p, false);
             record = std::regex_replace(record, std::regex("^\\{\"copy\": false, \"done\": false"),
                                         "{\"done\": false, \"copy\": false, \"recorded\": true");
             located_there(p);
         },
         "library-moving", staged.c_str(), true, "Your library moved to "},
        {"recorded, not done, and the destination's drive is gone", true, false,
         [](const Paths& p, std::string&) {
             fs::remove_all(p.to);
             write_file(fs::path(p.to).parent_path().string() + "/default/library-location", p.to + "\n");
         },
         "games library.ini logs", "(missing)", false, "A library move to "},
        {"done, but the destination's drive is gone", true, true,
         [](const Paths& p, std::string&) {
             fs::remove_all(p.to);
             write_file(fs::path(p.to).parent_path().string() + "/default/library-location", p.to + "\n");
         },
         "games library-moving library.ini logs", "(missing)", true, "Your library moved to "},
        {"the record came along from another folder", true, false,
         [&](const Paths& p, std::string& record) {
             write_file(p.staging + "/games/mine", "");
             field(record, "from", "/elsewhere");
         },
         "games library.ini logs", staged.c_str(), false, "An unfinished library move into "},
        {"the destination was deleted and made again with the old inode (copied)", true, false,
         [&](const Paths& p, std::string& record) {
             fs::remove_all(p.to);
             players_folder(p.to);
             field(record, "to_id", id_of(p.to));
         },
         "games library.ini logs", "custom games gen logs", false, "A library move to "},
        {"the destination was deleted and made again with the old inode (renamed)", false, false,
         [&](const Paths& p, std::string& record) {
             fs::rename(p.lib + "/games", p.staging + "/games");
             fs::remove_all(p.to);
             players_folder(p.to);
             field(record, "to_id", id_of(p.to));
         },
         "library.ini logs", "custom games gen logs", false, "A library move to "},
        {"a record naming the player's folder, with its device and inode (copied)", true, false,
         [&](const Paths& p, std::string& record) {
             field(record, "to", p.other);
             field(record, "to_id", id_of(p.other));
         },
         "games library.ini logs", staged.c_str(), false, "A library move to "},
        {"a record naming the player's folder, with its device and inode (renamed)", false, false,
         [&](const Paths& p, std::string& record) {
             field(record, "to", p.other);
             field(record, "to_id", id_of(p.other));
             record = std::regex_replace(record, std::regex("\"items\": \\["), "\"items\": [\"notes.txt\", ");
         },
         "games library.ini logs", staged.c_str(), false, "A library move to "},
        {"a record naming the player's folder, finished", false, true,
         [&](const Paths& p, std::string& record) {
             field(record, "to", p.other);
             field(record, "to_id", id_of(p.other));
         },
         "games library.ini logs", staged.c_str(), false, "An unfinished library move to "},
        {"a destination spelled with ..", true, false,
         [&](const Paths& p, std::string& record) { field(record, "to", p.to + "/../other"); },
         "games library-moving library.ini logs", staged.c_str(), true, "An unfinished library move left "},
        {"a record of an earlier version", true, false,
         [&](const Paths& p, std::string& record) {
             fs::copy(p.lib + "/games", p.to + "/games", fs::copy_options::recursive);
             record = std::regex_replace(record, std::regex(", \"token\": \"[^\"]*\""), "");
         },
         "games library-moving library.ini logs", staged_beside_games.c_str(), true,
         "An unfinished library move of an earlier Fernwick"},
        {"an item that is a path", true, false,
         [](const Paths& p, std::string& record) {
             write_file(p.to + "/../victim/x", "");
             record = std::regex_replace(record, std::regex("\"items\": \\[\"games\""), "\"items\": [\"../victim\"");
         },
         "games library-moving library.ini logs", staged.c_str(), true, "An unfinished library move left "},
        {"not a record", true, false, [](const Paths&, std::string& record) { record = "{\"copy\": tr"; },
         "games library-moving library.ini logs", staged.c_str(), true, "An unfinished library move left "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        set_base_home(tmp / "default");
        const std::string root = fs::canonical(tmp.path()).string();
        const Paths p{root + "/lib", root + "/to", root + "/to/" + staged, root + "/other"};
        write_file(p.lib + "/games/tvrm/profile/a.sav", "a");
        write_file(p.lib + "/logs/l.log", "");
        write_file(p.lib + "/library.ini", "[tvrm]\nbuild = " + p.lib + "/games/tvrm\n");
        make_dir(p.staging);
        write_file(p.other + "/notes.txt", "the player's notes");
        players_folder(p.other);
        std::string record = std::string("{\"copy\": ") + (c.copy ? "true " : "false") + ", \"done\": " +
                             (c.done ? "true " : "false") + ", \"made_to\": true, \"place\": true, \"from\": " +
                             json_quote(p.lib) + ", \"to\": " + json_quote(p.to) + ", \"to_id\": " + json_quote(id_of(p.to)) +
                             ", \"token\": \"" + kToken + "\", \"items\": [\"games\", \"library.ini\", \"logs\"]}\n";
        c.setup(p, record);
        const auto players_before = move_test::snapshot(p.other);
        const bool players_in_to = fs::exists(p.to + "/custom") || fs::exists(p.to + "/mine.txt");
        const auto to_before = move_test::snapshot(p.to);
        write_file(p.lib + "/library-moving", record);
        int held = -1;
        if (std::string(c.name) == "the move still runs") {
            held = ::open((p.lib + "/library-moving").c_str(), O_RDONLY);
            ASSERT_EQ(::flock(held, LOCK_EX), 0);
        }
        const std::string note = undo_interrupted_move(p.lib);
        if (held >= 0)
            ::close(held);
        EXPECT_EQ(names_in(p.lib), c.lib_after);
        EXPECT_EQ(names_in(p.to), c.to_after);
        EXPECT_EQ(fs::exists(p.lib + "/library-moving"), c.record_stays);
        EXPECT_EQ(note.rfind(c.note, 0), 0u) << note;
        if (std::string(c.note).empty()) {
            EXPECT_EQ(note, "");
        }
        EXPECT_EQ(move_test::snapshot(p.other), players_before) << "the player's folder is as it was";
        if (players_in_to) {
            auto after = move_test::snapshot(p.to);
            for (const auto& [path, bytes] : to_before) {
                if (path.rfind(".fernwick-move-", 0) != 0 && path.rfind("games", 0) != 0) {
                    EXPECT_EQ(after[path], bytes) << path;
                }
            }
            if (fs::exists(p.to + "/custom")) {
                EXPECT_EQ(after, to_before) << "the player's files in the destination are as they were";
            }
        }
        // Every save is somewhere: in the library, or where a finished move put it.
        EXPECT_TRUE(slurp(p.lib + "/games/tvrm/profile/a.sav") == "a" || slurp(p.to + "/games/tvrm/profile/a.sav") == "a" ||
                    slurp(p.staging + "/games/tvrm/profile/a.sav") == "a" || c.copy == false)
            << "a.sav";
        if (fs::exists(p.lib + "/library.ini")) {
            EXPECT_EQ(slurp(p.lib + "/library.ini"), "[tvrm]\nbuild = " + p.lib + "/games/tvrm\n");
        }
        EXPECT_TRUE(fs::exists(tmp / "victim/x") || !fs::exists(tmp / "victim"));
        if (!c.record_stays && fs::exists(p.lib + "/games")) {
            const std::string location = slurp(tmp / "default/library-location");
            EXPECT_TRUE(location.empty() || location == p.lib + "\n") << "library-location names " << location;
        }
        EXPECT_FALSE(fs::exists(tmp / "default/library-move.lock") && slurp(tmp / "default/library-move.lock") != "")
            << "the move lock names no folder once the record is settled";
    }
}

// A save under the move lock, of library.ini or of a game's settings through the game program:
// refused, with nothing written, when the library this run follows was moved away meanwhile, or
// when a move out of it is past its point of no return but did not finish (what is left is an old
// copy); a run whose folder is fixed saves where it was told.
TEST(MoveGuard, ASaveIntoALibraryThatMovedAwayIsRefused) {
    struct Case {
        const char* name;
        bool follow;
        std::function<void(const std::string& home, const std::string& other)> setup;
        const char* error;  // the start of the refusal; "" when the save goes through
    };
    const std::vector<Case> cases = {
        {"the library is where it was", true, [](const std::string&, const std::string&) {}, ""},
        {"the library was moved away", true,
         [](const std::string&, const std::string& other) {
             write_file(fs::path(other).parent_path().string() + "/default/library-location", other + "\n");
         },
         "Your library was moved to "},
        {"a move out of it did not finish", true,
         [](const std::string& home, const std::string& other) {
             write_file(home + "/library-moving",
                        "{\"copy\": true , \"done\": true , \"made_to\": true, \"place\": true, \"from\": " +
                            json_quote(home) + ", \"to\": " + json_quote(other) + ", \"to_id\": \"\", \"token\": "
                            "\"0123456789abcdef0123456789abcdef\", \"items\": [\"games\"]}\n");
             // The move recorded its new place before it marked its record done.
             write_file(fs::path(other).parent_path().string() + "/default/library-location", other + "\n");
         },
         "Your library moved to "},
        {"the folder is fixed for the run", false,
         [](const std::string&, const std::string& other) {
             write_file(fs::path(other).parent_path().string() + "/default/library-location", other + "\n");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const std::string root = fs::canonical(tmp.path()).string();
        set_base_home(root + "/default");
        const std::string home = root + "/lib", other = root + "/moved";
        const std::string ini = "[tvrm]\nbuild = " + home + "/games/tvrm\n";
        write_file(home + "/library.ini", ini);
        make_dir(other);
        write_file(root + "/default/library-location", home + "\n");
        Game game;  // a built game whose program keeps its settings beside it
        game.build_dir = home + "/games/tvrm";
        game.exe = game.build_dir + "/fernwick";
        make_dir(game.build_dir);
        fs::copy_file(FW_FIXTURES_DIR "/fake-game.sh", game.exe);
        fs::permissions(game.exe, fs::perms(0755), fs::perm_options::replace);
        follow_recorded_library(c.follow);
        Library lib(home);
        lib.load();
        c.setup(home, other);
        std::string err, set_err;
        ASSERT_TRUE(lib.set_build(*lib.find("tvff"), root + "/chosen", &err)) << err;
        const bool saved = lib.save(&err);
        Json answer;
        const bool set = lib.settings_set(game, {"volume=55"}, answer, &set_err);
        follow_recorded_library(false);
        EXPECT_EQ(saved, std::string(c.error).empty()) << err;
        EXPECT_EQ(set, saved) << set_err;
        if (!saved) {
            for (const std::string& e : {err, set_err}) {
                EXPECT_EQ(e.rfind(c.error, 0), 0u) << e;
                EXPECT_NE(e.find("library move"), std::string::npos) << e;
                EXPECT_NE(e.find("nothing was changed"), std::string::npos) << e;
            }
            EXPECT_EQ(slurp(home + "/library.ini"), ini);
            EXPECT_FALSE(fs::exists(game.build_dir + "/fake-game.values")) << "the game program was not run";
        } else {
            EXPECT_NE(slurp(home + "/library.ini").find("build = " + root + "/chosen"), std::string::npos);
            EXPECT_TRUE(answer["ok"].truthy()) << slurp(game.build_dir + "/calls.log");
            EXPECT_NE(slurp(game.build_dir + "/fake-game.values").find("55"), std::string::npos);
        }
        EXPECT_FALSE(fs::exists(other + "/library.ini"));
    }
}

// A first start has no default data folder yet: a save makes it and holds the move lock, so that a
// move started meanwhile waits for the save instead of leaving its library.ini behind. A run whose
// folder is fixed makes nothing there.
TEST(MoveGuard, ASaveHoldsTheLockWithoutADefaultDataFolderYet) {
    for (bool follow : {true, false}) {
        SCOPED_TRACE(follow ? "following the recorded library" : "a fixed data folder");
        TempDir tmp;
        const std::string def = tmp / "user/.local/share/fernwick";
        set_base_home(def);
        follow_recorded_library(follow);
        {
            const LibraryWriteGuard save(def);
            EXPECT_TRUE(save.ok()) << save.error();
            EXPECT_EQ(fs::is_directory(def), follow);
            const MoveGuard move(MoveGuard::Exclusive, 0);
            if (follow) {
                EXPECT_EQ(move.state(), MoveGuard::Busy);
            }
        }
        follow_recorded_library(false);
        EXPECT_EQ(MoveGuard(MoveGuard::Exclusive, 0).state(), MoveGuard::Held) << "the save let go";
    }
}

TEST(Human, DecimalMegabytesThenGigabytes) {
    const struct {
        double bytes;
        const char* text;
    } cases[] = {{0, "0 MB"}, {400000, "0 MB"}, {2600000, "3 MB"}, {999999999, "1000 MB"},
                 {1e9, "1.0 GB"}, {3.14e9, "3.1 GB"}, {2.5e12, "2500.0 GB"}};
    for (const auto& c : cases)
        EXPECT_EQ(human(c.bytes), c.text) << c.bytes;
}

TEST(SomethingRunsFrom, AProgramWorkingInTheFolderCounts) {
    TempDir tmp;
    make_dir(tmp / "lib/games");
    make_dir(tmp / "other");
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir((tmp / "lib/games").c_str()) == 0)
            execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 5000 && fs::read_symlink("/proc/" + std::to_string(pid) + "/exe").filename() != "sleep"; ++i)
        ::usleep(1000);
    std::string who;
    EXPECT_TRUE(something_runs_from(tmp / "lib", &who));
    EXPECT_EQ(who.rfind("process " + std::to_string(pid) + " (", 0), 0u) << who;
    EXPECT_FALSE(something_runs_from(tmp / "other"));
    EXPECT_FALSE(something_runs_from(tmp / "li"));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_FALSE(something_runs_from(tmp / "lib"));
}

// With `longest_ms`, every program in the folder is looked at and the one that has run longest by
// its own start is named, with how long it has run; a program name holding blanks and parentheses
// (which /proc/PID/stat shows inside its own parentheses) does not shift the fields read.
TEST(SomethingRunsFrom, TheProgramRunningLongestIsNamedWithItsTime) {
    TempDir tmp;
    make_dir(tmp / "lib");
    const std::string odd = tmp / "lib/a) 1 2 (b";
    fs::copy_file("/bin/sleep", odd);
    fs::permissions(odd, fs::perms(0755), fs::perm_options::replace);
    auto start = [&] {
        const pid_t pid = fork();
        if (pid == 0) {
            execl(odd.c_str(), "x", "30", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 5000 && fs::read_symlink("/proc/" + std::to_string(pid) + "/exe").string() != odd; ++i)
            ::usleep(1000);
        return pid;
    };
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t first = start();
    ::usleep(400000);
    const pid_t second = start();
    std::string who;
    std::int64_t ran_ms = -2;
    EXPECT_TRUE(something_runs_from(tmp / "lib", &who, &ran_ms));
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    EXPECT_EQ(who, "process " + std::to_string(first) + " (" + odd + ")");
    EXPECT_GE(ran_ms, 300);  // clock ticks are coarse
    EXPECT_LE(ran_ms, since.count() + 100);
    EXPECT_LT(process_ran_ms(std::to_string(second)), ran_ms);
    for (const pid_t pid : {first, second}) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    EXPECT_FALSE(something_runs_from(tmp / "lib", nullptr, &ran_ms));
    EXPECT_EQ(ran_ms, -1);
    EXPECT_EQ(process_ran_ms(std::to_string(first)), -1);
}

TEST(AdoptSaves, OnlyWhatTheLibraryLacksComesOver) {
    TempDir tmp;
    const std::string old = tmp / "Fernwick-data", lib = tmp / "handed";
    write_file(old + "/games/tvrm/profile/a.sav", "old a");
    write_file(old + "/games/tvrm/gx9.ini", "old ini");
    write_file(old + "/games/tvff/profile/f.sav", "old f");
    write_file(old + "/games/tvff/gx9.ini", "old ff ini");
    make_dir(lib + "/games/tvrm/profile");                       // empty: counts as absent
    write_file(lib + "/games/tvff/profile/mine.sav", "mine");   // the library keeps its own
    write_file(lib + "/games/tvrm/gx9.ini.adopting", "leftover");  // an interrupted start

    std::string problem = "stale";
    EXPECT_TRUE(adopt_old_saves_from("", old, lib, problem).empty()) << "no folder handed over";
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(adopt_old_saves_from(tmp / "other", old, lib, problem).empty()) << "another folder was handed over";
    EXPECT_TRUE(adopt_old_saves(lib, problem).empty()) << "nothing hands a folder over here";

    const auto lines = adopt_old_saves_from(lib, old, lib, problem);
    EXPECT_EQ(lines, (std::vector<std::string>{"tvrm: profile, gx9.ini", "tvff: gx9.ini"}));
    EXPECT_EQ(problem, "");
    EXPECT_EQ(slurp(lib + "/games/tvrm/profile/a.sav"), "old a");
    EXPECT_EQ(slurp(lib + "/games/tvrm/gx9.ini"), "old ini");
    EXPECT_EQ(slurp(lib + "/games/tvff/gx9.ini"), "old ff ini");
    EXPECT_FALSE(fs::exists(lib + "/games/tvff/profile/f.sav"));
    EXPECT_FALSE(fs::exists(lib + "/games/tvrm/gx9.ini.adopting"));
    EXPECT_EQ(slurp(old + "/games/tvrm/gx9.ini"), "old ini") << "the old folder is only read";
    EXPECT_TRUE(adopt_old_saves_from(lib, old, lib, problem).empty()) << "adopted once";
}

TEST(AdoptSaves, AFailureIsCollectedAndNothingPartialStays) {
    TempDir tmp;
    const std::string old = tmp / "old", lib = tmp / "lib";
    write_file(old + "/games/tvrm/profile/a.sav", "a");
    make_dir(old + "/games/tvff/profile/empty");  // a folder whose only entry is empty still counts
    write_file(lib + "/games", "not a folder");
    std::string problem;
    EXPECT_TRUE(adopt_old_saves_from(lib, old, lib, problem).empty());
    EXPECT_NE(problem.find("tvrm/profile: " + lib + "/games/tvrm/profile.adopting: "), std::string::npos) << problem;
    EXPECT_NE(problem.find("; tvff/profile: "), std::string::npos) << problem;
}

}  // namespace
