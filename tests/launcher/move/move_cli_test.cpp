// --move-library end to end: the real launcher moves a library with builds, saves and logs on one
// file system (renames), to another one (a tmpfs: copy, verify, delete), and across two mount
// points of one file system (where renames fail); and every refusal leaves the library as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <regex>

#include <sys/wait.h>

#include "launcher/move/move_fixture.h"

namespace {

using namespace move_test;
using Clock = std::chrono::steady_clock;

class MoveCli : public ::testing::Test {
public:
    TempDir tmp;
    Mounts mounts;  // taken down before `tmp` goes
    Mounts* active = &mounts;  // where the mounts of the current case go
    std::string user = tmp / "user";
    std::string def = user + "/.local/share/fernwick";  // the default data folder of these runs
    std::string shelf = tmp / "shelf";
    std::string lib = shelf + "/Fernwick";
    std::string desk = tmp / "desk";
    EnvChanges env;

    void SetUp() override {
        make_library(lib);
        write_file(def + "/library-location", lib + "\n");
        env["FW_DESKTOP_DIR"] = desk;
    }

    RunResult move(const std::string& picked) {
        return run_program(launcher_path(), {"--move-library", picked}, user, env);
    }
    std::string home_now() {
        RunResult r = run_program(launcher_path(), {"--status"}, user, env);
        Json doc;
        EXPECT_TRUE(json_parse(r.out, doc, nullptr)) << r.out << r.err;
        return doc["home"].s();
    }
    // The default data folder read-only but for its move lock (a writable file seen at the lock's
    // name), so that a move holds the lock and then cannot record the new place. False when the
    // mounts cannot be made here.
    bool readonly_but_the_lock() {
        write_file(def + "/library-move.lock", "");
        write_file(tmp / "lock", "");
        return active->readonly(def).empty() && active->bind(tmp / "lock", def + "/library-move.lock").empty();
    }
    // A tmpfs for the destination; false (the test is then skipped) when none can be made here.
    bool other_disk(const std::string& dir, const std::string& opts = "size=256m") {
        const std::string why = active->tmpfs(dir, opts);
        if (why.empty())
            return true;
        std::fprintf(stderr, "no second file system can be made here (%s)\n", why.c_str());
        return false;
    }
    std::string moved_ini(const std::string& to) const {
        return "# Fernwick launcher: your games\n# copy = ...\n\n[tvrm]\nbuild = " + to +
               "/games/tvrm\n\n[tvff]\nbuild = " + lib + "-old/games/tvff\n";
    }

    // What every successful move leaves: the library's files (library.ini re-pointed) in `to`,
    // python behind in the old folder, library-location naming `to`, the Desktop copy.
    void expect_moved(const RunResult& r, const std::map<std::string, std::string>& before, const std::string& to) {
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        const std::string backup = only_entry(desk);
        EXPECT_EQ(r.out, report(true, lib, to, backup, "", ""));
        std::map<std::string, std::string> want = before;
        want["library.ini"] = moved_ini(to);
        const auto got = snapshot(to);
        for (const auto& [k, v] : want)
            EXPECT_TRUE(got.count(k) && got.at(k) == v) << k << " differs in " << to << ": [" << (got.count(k) ? got.at(k).substr(0, 80) : "-") << "] [" << v.substr(0, 80) << "]";
        for (const auto& [k, v] : got)
            EXPECT_TRUE(want.count(k)) << k << " is extra in " << to;
        EXPECT_EQ(snapshot(lib), (std::map<std::string, std::string>{{"python", "/"}, {"python/bin", "/"},
                                                                    {"python/bin/python3", "stays\n"}}));
        EXPECT_EQ(slurp(def + "/library-location"), to + "\n");
        EXPECT_EQ(home_now(), to);
        expect_backup(backup, to);
    }

    void expect_backup(const std::string& backup, const std::string& to) {
        ASSERT_FALSE(backup.empty());
        EXPECT_EQ(backup.rfind(desk + "/Fernwick saves backup ", 0), 0u) << backup;
        const std::string rm = backup + "/Thornvale Remaster HD", ff = backup + "/Thornvale - Glacial Frostfall";
        EXPECT_EQ(snapshot(rm), snapshot(lib + "-was/games/tvrm", {"fernwick", "build-stamp.json", "runtime.bin"}));
        EXPECT_EQ(slurp(rm + "/profile/slot1.sav"), std::string("save one\0\x01\x02", 11));
        EXPECT_EQ(slurp(ff + "/profile/frost.sav"), "frost save");
        EXPECT_EQ(slurp(ff + "/gx9.ini"), "[audio]\nvolume = 7\n");
        std::vector<std::string> readme = lines_of(slurp(backup + "/README.txt"));
        ASSERT_EQ(readme.size(), 15u) << slurp(backup + "/README.txt");
        EXPECT_TRUE(std::regex_match(readme[2], std::regex("Made on \\d{4}-\\d\\d-\\d\\d at \\d\\d:\\d\\d, just before "
                                                           "Fernwick moved your library")))
            << readme[2];
        std::vector<std::string> games = {readme[8], readme[9]};
        std::sort(games.begin(), games.end());
        EXPECT_EQ(games, (std::vector<std::string>{"  Thornvale - Glacial Frostfall/   (game id tvff)",
                                                   "  Thornvale Remaster HD/   (game id tvrm)"}));
        readme[2] = readme[8] = readme[9] = "";
        EXPECT_EQ(readme, (std::vector<std::string>{
                              "Fernwick: a copy of your saves", "", "", "  from " + lib, "  to   " + to, "",
                              "Your saves moved with your games, so you don't need to do anything: this folder is an "
                              "extra copy, in case.",
                              "", "", "", "",
                              "Each game's folder holds its profile/ (the saves) and gx9.ini (its settings). To put one "
                              "back, close the game",
                              "and copy them into that game's folder in your library (games/<game id>/).", "",
                              "You can delete this folder whenever you like."}));
    }

    // The library as the tests made it, kept aside to compare the Desktop copy with.
    std::map<std::string, std::string> keep_original() {
        fs::copy(lib, lib + "-was", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        return snapshot(lib, {"python"});
    }
};

// The progress lines of a run: each "progress F moving the library" with F in 0..1, rising, and
// never more often than every 300 ms.
void expect_progress(const RunResult& r, Clock::duration took) {
    std::vector<double> seen;
    const std::regex line("progress ([01]\\.\\d{3}) moving the library");
    for (const std::string& l : lines_of(r.err)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        seen.push_back(std::stod(m[1]));
    }
    ASSERT_FALSE(seen.empty()) << "a copy to another disk prints its progress";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(seen.back(), 1.0);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    EXPECT_LE(static_cast<long long>(seen.size()), ms / 300 + 1) << "printed faster than every 300 ms";
}

TEST_F(MoveCli, OnOneFileSystemEveryEntryIsRenamed) {
    const auto before = keep_original();
    struct stat was;
    ASSERT_EQ(::stat((lib + "/games/tvrm/profile/slot1.sav").c_str(), &was), 0);
    const std::string to = tmp / "elsewhere";
    RunResult r = move(to);
    expect_moved(r, before, to);
    EXPECT_EQ(r.err, "") << "a rename moves at once, without progress lines";
    struct stat now;
    ASSERT_EQ(::stat((to + "/games/tvrm/profile/slot1.sav").c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, was.st_ino) << "renamed, not copied";
}

TEST_F(MoveCli, ANonEmptyFolderReceivesTheLibraryInItsFernwickSubfolder) {
    const auto before = keep_original();
    write_file(tmp / "games-disk/other.txt", "x");
    expect_moved(move(tmp / "games-disk"), before, tmp / "games-disk/Fernwick");
    EXPECT_EQ(slurp(tmp / "games-disk/other.txt"), "x");
}

TEST_F(MoveCli, ToAnotherFileSystemTheLibraryIsCopiedVerifiedAndOnlyThenDeleted) {
    if (!other_disk(tmp / "disk"))
        GTEST_SKIP() << "no tmpfs can be mounted in a private mount namespace here";
    fs::remove_all(lib);
    make_library(lib, 3000000);  // a larger runtime, so that the copy takes a while
    const auto before = keep_original();
    const std::string to = tmp / "disk/library";
    const auto start = Clock::now();
    RunResult r = move(to);
    expect_moved(r, before, to);
    expect_progress(r, Clock::now() - start);
}

TEST_F(MoveCli, ARenameThatCannotCrossMountPointsFallsBackToCopyAndVerify) {
    make_dir(tmp / "real");
    make_dir(tmp / "bound");
    const std::string why = mounts.bind(tmp / "real", tmp / "bound");
    if (!why.empty())
        GTEST_SKIP() << "no bind mount can be made here: " << why;
    struct stat a, b;
    ASSERT_EQ(::stat(lib.c_str(), &a), 0);
    ASSERT_EQ(::stat((tmp / "bound").c_str(), &b), 0);
    ASSERT_EQ(a.st_dev, b.st_dev) << "one file system seen through two mount points";
    const auto before = keep_original();
    const std::string to = tmp / "bound/library";
    const auto start = Clock::now();
    RunResult r = move(to);
    expect_moved(r, before, to);
    expect_progress(r, Clock::now() - start);
    EXPECT_EQ(snapshot(tmp / "real/library").size(), before.size());
}

TEST_F(MoveCli, MovingIntoTheDefaultDataFolderRemovesTheLocationRecord) {
    const auto before = keep_original();
    write_file(def + "/tmp/scratch", "");
    RunResult r = move(def);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, report(true, lib, def, only_entry(desk), "", ""));
    EXPECT_FALSE(fs::exists(def + "/library-location"));
    std::map<std::string, std::string> want = before;
    want["library.ini"] = moved_ini(def);
    want["tmp"] = "/";
    want["tmp/scratch"] = "";
    EXPECT_EQ(snapshot(def), want);
    EXPECT_EQ(home_now(), def);
}

TEST_F(MoveCli, AMissingLibraryMovesNothingAndRecordsTheNewPlace) {
    // Without library-location the library is the default data folder, which does not exist.
    fs::remove_all(def);
    RunResult r = move(tmp / "new");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, report(true, def, tmp / "new", "", "", ""));
    EXPECT_EQ(slurp(def + "/library-location"), tmp / "new" + "\n");
}

// Starts `sleep` working in `dir`, as a game playing from the library would, and waits until the
// system shows it there.
pid_t run_in(const std::string& dir) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) == 0)
            execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    for (int i = 0; i < 5000; ++i) {
        std::error_code ec;
        if (fs::read_symlink(exe, ec).filename() == "sleep")
            break;
        ::usleep(1000);
    }
    return pid;
}

struct Refusal {
    const char* name;
    std::function<std::string(MoveCli&)> setup;  // gives the folder to pick; "" when skipped
    std::function<std::string(MoveCli&, const std::string& to)> headline;
    std::function<std::string(MoveCli&, const std::string& to, const std::string& explain)> explain;  // what to expect
    bool backed_up = false;  // the Desktop copy was made before the refusal
};

TEST_F(MoveCli, EveryRefusalLeavesTheLibraryWhereItWas) {
    auto fixed = [](const char* text) { return [text](MoveCli&, const std::string&) { return std::string(text); }; };
    auto exactly = [](std::function<std::string(MoveCli&, const std::string&)> f) {
        return [f](MoveCli& t, const std::string& to, const std::string&) { return f(t, to); };
    };
    auto ending = [](std::function<std::string(MoveCli&, const std::string&)> tail) {
        // An explanation that holds the system's text: only its end is fixed.
        return [tail](MoveCli& t, const std::string& to, const std::string& got) {
            const std::string want = tail(t, to);
            return got.size() >= want.size() && got.compare(got.size() - want.size(), want.size(), want) == 0 ? got
                                                                                                               : want;
        };
    };
    const std::string kNothing = ". Nothing was changed; it is still in ";
    std::vector<Refusal> cases = {
        {"nothing picked", [](MoveCli&) { return std::string(); }, fixed("No folder was chosen."), exactly(fixed(""))},
        {"already there", [](MoveCli& t) { return t.shelf; }, fixed("Your library is already there."),
         exactly([](MoveCli&, const std::string& to) { return to; })},
        {"inside", [](MoveCli& t) { return t.lib; }, fixed("That folder is inside your library."),
         exactly([](MoveCli& t, const std::string&) { return "Pick a folder outside " + t.lib + "."; })},
        {"not empty",
         [](MoveCli& t) {
             write_file(t.tmp / "full/Fernwick/mine.txt", "x");
             return t.tmp / "full";
         },
         fixed("That folder is not empty."),
         exactly([](MoveCli&, const std::string& to) {
             return to + " already holds files. Pick an empty folder, or the folder that should hold it.";
         })},
        {"default folder with other files",
         [](MoveCli& t) {
             write_file(t.def + "/notes.txt", "x");
             return t.def;
         },
         fixed("That folder is not empty."),
         exactly([](MoveCli&, const std::string& to) {
             return to + " already holds files. Pick an empty folder, or the folder that should hold it.";
         })},
        {"a file", [](MoveCli& t) { write_file(t.tmp / "afile", "x"); return t.tmp / "afile"; },
         fixed("That folder can't be used."),
         ending([](MoveCli&, const std::string& to) { return to + ": Not a directory"; })},
        {"a line break", [](MoveCli& t) { return t.tmp / "new\n" + t.lib; }, fixed("That folder can't be used."),
         exactly([](MoveCli&, const std::string& to) {
             return to + ": a folder whose name holds a line break cannot be recorded";
         })},
        {"no Desktop",
         [](MoveCli& t) {
             write_file(t.tmp / "afile", "x");
             t.env["FW_DESKTOP_DIR"] = t.tmp / "afile/Desktop";
             return t.tmp / "new";
         },
         fixed("Your saves could not be copied to the Desktop first, so nothing was moved."),
         ending([](MoveCli& t, const std::string&) { return ": Not a directory. Your library is still in " + t.lib + "."; })},
        {"a game runs",
         [](MoveCli& t) { return t.tmp / "new"; },  // the runner is started below
         fixed("A game is running from your library."),
         ending([](MoveCli& t, const std::string&) {
             return " runs from " + t.lib + "). Nothing was moved; it is still in " + t.lib + ".";
         })},
        {"the move lock is a player's file",
         [](MoveCli& t) {
             // A hard link at the lock's name: the player's file is never emptied or written, and
             // without the lock nothing keeps other launchers out.
             write_file(t.tmp / "player-notes.txt", "the player's own notes\n");
             fs::create_hard_link(t.tmp / "player-notes.txt", t.def + "/library-move.lock");
             return t.tmp / "new";
         },
         fixed("The library could not be moved."),
         exactly([](MoveCli& t, const std::string&) {
             return t.def + "/library-move.lock: it is not a lock file of Fernwick's: it has 2 names (a hard link), "
                            "so it is left as it is. Nothing was moved; it is still in " + t.lib + ".";
         })},
        {"rename refused",
         [](MoveCli& t) {
             write_file(t.lib + "/zz-busy", "");
             write_file(t.tmp / "over", "");
             return t.active->bind(t.tmp / "over", t.lib + "/zz-busy").empty() ? t.tmp / "new" : std::string("skip");
         },
         fixed("The library could not be moved."),
         exactly([](MoveCli& t, const std::string&) { return t.lib + "/zz-busy: Device or resource busy"; }), true},
        {"a read-only default data folder: no move lock",
         [](MoveCli& t) { return t.active->readonly(t.def).empty() ? t.tmp / "new" : std::string("skip"); },
         fixed("The library could not be moved."),
         exactly([](MoveCli& t, const std::string&) {
             return t.def + "/library-move.lock: Read-only file system. Nothing was moved; it is still in " + t.lib + ".";
         })},
        {"location not recorded",
         [](MoveCli& t) { return t.readonly_but_the_lock() ? t.tmp / "new" : std::string("skip"); },
         fixed("The new place could not be recorded."),
         exactly([](MoveCli& t, const std::string&) { return "cannot write " + t.def + "/library-location.tmp"; }), true},
        {"location not recorded, other disk",
         [](MoveCli& t) {
             return t.other_disk(t.tmp / "disk") && t.readonly_but_the_lock() ? t.tmp / "disk/lib" : std::string("skip");
         },
         fixed("The new place could not be recorded."),
         exactly([](MoveCli& t, const std::string&) { return "cannot write " + t.def + "/library-location.tmp"; }), true},
        {"library.ini not rewritten",
         [](MoveCli& t) {
             // A disk with just enough inodes for the library's copy (on tmpfs as many as the
             // library's entries: the copy's symbolic link takes none, the folder the copy passes
             // through takes one): the copy fits, the rewritten library.ini (written beside the
             // old one, then swapped in) does not.
             std::size_t entries = 0;
             for (auto it = fs::recursive_directory_iterator(t.lib); it != fs::recursive_directory_iterator(); ++it)
                 ++entries;
             const std::string opts = "size=256m,nr_inodes=" + std::to_string(entries);
             return t.other_disk(t.tmp / "exact", opts) ? t.tmp / "exact/lib" : std::string("skip");
         },
         fixed("The new place could not be recorded."),
         exactly([](MoveCli&, const std::string& to) { return "cannot write " + to + "/library.ini: No space left on device"; }),
         true},
        {"no space",
         [](MoveCli& t) { return t.other_disk(t.tmp / "small", "size=16m") ? t.tmp / "small/lib" : std::string("skip"); },
         fixed("There is not enough free space there."),
         exactly([](MoveCli&, const std::string& to) { return "Your library needs 0 MB; " + to + " has 17 MB free."; }),
         true},
        {"copy fails",
         [](MoveCli& t) {
             return t.other_disk(t.tmp / "few", "size=256m,nr_inodes=8") ? t.tmp / "few/lib" : std::string("skip");
         },
         fixed("The library could not be copied."),
         ending([&kNothing](MoveCli& t, const std::string&) { return ": No space left on device" + kNothing + t.lib + "."; }),
         true},
        {"copy differs",
         [](MoveCli& t) {
             write_file(t.lib + "/zz-version", "");
             if (!t.active->bind("/proc/version", t.lib + "/zz-version").empty() || !t.other_disk(t.tmp / "disk"))
                 return std::string("skip");
             return t.tmp / "disk/lib";
         },
         fixed("The copy did not match the library."),
         exactly([&kNothing](MoveCli& t, const std::string& to) {
             return to + "/zz-version: size differs" + kNothing + t.lib + ".";
         }),
         true},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case with its own mounts, taken down when it ends, and without the last one's files.
        Mounts local;
        active = &local;
        for (const char* extra : {"/zz-busy", "/zz-version", "/library.ini.tmp"})
            fs::remove_all(lib + extra);
        fs::remove_all(tmp / "full");
        fs::remove_all(tmp / "afile");
        fs::remove_all(desk);
        fs::remove_all(def);
        write_file(def + "/library-location", lib + "\n");
        env["FW_DESKTOP_DIR"] = desk;
        const std::string picked = c.setup(*this);
        if (picked == "skip") {
            std::fprintf(stderr, "%s: skipped, no mount can be made here\n", c.name);
            continue;
        }
        const auto before = snapshot(lib);
        pid_t runner = std::string(c.name) == "a game runs" ? run_in(lib + "/games/tvrm") : -1;
        RunResult r = move(picked);
        if (runner > 0) {
            kill(runner, SIGKILL);
            waitpid(runner, nullptr, 0);
        }
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        Json doc;
        ASSERT_TRUE(json_parse(r.out, doc, nullptr)) << r.out;
        const std::string to = doc["to"].s();
        const std::string backup = c.backed_up ? only_entry(desk) : std::string();
        EXPECT_EQ(r.out, report(false, lib, to, backup, c.headline(*this, to), c.explain(*this, to, doc["explain"].s())));
        EXPECT_EQ(snapshot(lib), before) << "the library is as it was";
        EXPECT_EQ(slurp(def + "/library-location"), lib + "\n");
        if (!to.empty() && to != lib) {
            EXPECT_FALSE(fs::exists(to + "/games")) << "nothing of the library stays in " << to;
        }
    }
    active = &mounts;
    EXPECT_EQ(slurp(tmp / "player-notes.txt"), "the player's own notes\n");
}

TEST_F(MoveCli, AnUnreadableLibraryIsRefused) {
    // The default data folder is a file: there is no folder to list.
    fs::remove_all(def);
    write_file(def, "not a folder");
    RunResult r = run_program(launcher_path(), {"--move-library", tmp / "new"}, user, env);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, report(false, def, tmp / "new", "", "Your library can't be read.", def + ": Not a directory"));
    EXPECT_FALSE(fs::exists(tmp / "new"));
}

TEST_F(MoveCli, AFixedDataFolderCannotBeMoved) {
    env["FW_LAUNCHER_HOME"] = lib;
    RunResult r = move(tmp / "new");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "launcher: the library folder is set by --home or FW_LAUNCHER_HOME for this run; it can't be moved\n");
    RunResult u = run_program(launcher_path(), {"--move-library"}, user, env);
    EXPECT_EQ(u.code, 2);
}

}  // namespace
