// The move out of the older per-user data folder, end to end: a copy of the launcher beside a
// prep folder (an extracted package) and an old library in HOME/.local/share/fernwick, answered
// with --library-choice keep, here or a folder, or in the window, which asks; and a migration cut
// off at each of its steps, which the next start finishes or takes back.
#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <regex>
#include <thread>

#include <sys/wait.h>

#include "launcher/move/move_fixture.h"
#include "launcher/window_test_util.h"

namespace {

using namespace move_test;

class Migrate : public ::testing::Test {
public:
    TempDir tmp;
    Mounts mounts;
    std::string pkg = tmp / "pkg";
    std::string data = pkg + "/Fernwick-data";  // the package data folder
    std::string user = tmp / "user";
    std::string old = user + "/.local/share/fernwick";
    std::string desk = tmp / "desk";
    EnvChanges env;
    std::map<std::string, std::string> library;  // the old library's files, python and app left out

    void SetUp() override {
        make_library(old);
        write_file(old + "/app/fernwick-launcher", "an older launcher\n");
        write_file(old + "/tmp/scratch", "");
        write_file(old + "/cache/c", "");
        library = snapshot(old, {"python", "app", "tmp", "cache"});
        env["FW_DESKTOP_DIR"] = desk;
        env["FW_LAUNCHER_NO_UPDATE"] = "1";
    }
    void install_launcher() {
        make_dir(pkg + "/prep");
        fs::copy_file(launcher_path(), pkg + "/fernwick-launcher");
    }
    RunResult run(const std::vector<std::string>& args) {
        if (!fs::exists(pkg + "/fernwick-launcher"))
            install_launcher();
        return run_program(pkg + "/fernwick-launcher", args, user, env);
    }
    std::string home_of(const RunResult& r) {
        Json doc;
        EXPECT_TRUE(json_parse(r.out, doc, nullptr)) << r.out << r.err;
        return doc["home"].s();
    }
    std::string ini_for(const std::string& at) const {
        return "# Fernwick launcher: your games\n# copy = ...\n\n[tvrm]\nbuild = " + at +
               "/games/tvrm\n\n[tvff]\nbuild = " + old + "-old/games/tvff\n";
    }
    // The library's files at `at`, library.ini re-pointed there.
    void expect_library_at(const std::string& at, const std::vector<std::string>& also = {}) {
        auto want = library;
        want["library.ini"] = ini_for(at);
        EXPECT_EQ(snapshot(at, also), want);
    }
};

TEST_F(Migrate, KeepRecordsTheChoiceAndIsNotAskedAgain) {
    RunResult r = run({"--library-choice", "keep", "--status"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "launcher: your library stays in " + old + "\n");
    EXPECT_EQ(home_of(r), old);
    EXPECT_TRUE(std::regex_match(slurp(old + "/library-choice"),
                                 std::regex("keep \\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\\): the library stays here; the "
                                            "launcher does not ask again\n")))
        << slurp(old + "/library-choice");
    EXPECT_FALSE(fs::exists(data));

    RunResult again = run({"--library-choice", "here", "--status"});
    EXPECT_EQ(again.err, "launcher: --library-choice: nothing to choose (already kept where it is)\n");
    EXPECT_EQ(home_of(again), old);
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(Migrate, HereMovesEverythingBesideTheLauncher) {
    RunResult r = run({"--library-choice", "here", "--status"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string backup = only_entry(desk);
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(r.err, "launcher: your library moved from " + old + " to " + data +
                         "\nlauncher: a copy of your saves is on your Desktop: " + backup + "\n");
    EXPECT_EQ(home_of(r), data);
    expect_library_at(data, {"python", "app", "tmp", "cache"});
    EXPECT_EQ(slurp(data + "/python/bin/python3"), "stays\n") << "the migration carries python along";
    EXPECT_EQ(slurp(data + "/app/fernwick-launcher"), "an older launcher\n");
    EXPECT_FALSE(fs::exists(data + "/library-location")) << "the library is the default data folder now";
    EXPECT_FALSE(fs::exists(old)) << "the old folder is tidied away";
    EXPECT_EQ(slurp(backup + "/Thornvale Remaster HD/profile/slots/slot2.sav"), "save two");

    RunResult next = run({"--status"});
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(home_of(next), data);
}

TEST_F(Migrate, AFolderTakesTheLibraryAndTheToolsGoBesideTheLauncher) {
    const std::string picked = tmp / "games-library";
    RunResult r = run({"--library-choice", picked, "--status"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_of(r.err).at(0), "launcher: your library moved from " + old + " to " + picked);
    EXPECT_EQ(home_of(r), picked);
    expect_library_at(picked);
    EXPECT_EQ(slurp(data + "/library-location"), picked + "\n");
    EXPECT_EQ(slurp(data + "/python/bin/python3"), "stays\n");
    EXPECT_TRUE(fs::exists(data + "/app/fernwick-launcher"));
    EXPECT_FALSE(fs::exists(picked + "/python"));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(home_of(run({"--status"})), picked);
}

TEST_F(Migrate, AnActionWithoutAnAnswerMovesNothing) {
    RunResult r = run({"--status"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(home_of(r), old);
    EXPECT_FALSE(fs::exists(data));
    EXPECT_FALSE(fs::exists(old + "/library-choice"));
    EXPECT_EQ(snapshot(old, {"python", "app", "tmp", "cache"}), library);
}

TEST_F(Migrate, NothingToChooseSaysWhy) {
    // A fixed data folder plans nothing.
    RunResult fixed = run({"--home", tmp / "h", "--library-choice", "keep", "--status"});
    EXPECT_EQ(fixed.err, "launcher: --library-choice: nothing to choose (no old library to move)\n");
    EXPECT_FALSE(fs::exists(old + "/library-choice"));

    // A program working in the old folder: it stays where it is for now.
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir((old + "/games/tvrm").c_str()) == 0)
            execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 5000 && fs::read_symlink("/proc/" + std::to_string(pid) + "/exe").filename() != "sleep"; ++i)
        ::usleep(1000);
    RunResult busy = run({"--library-choice", "here", "--status"});
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(busy.err, "launcher: --library-choice: nothing to choose (a game is running from the old place)\n");
    EXPECT_EQ(home_of(busy), old);
    EXPECT_FALSE(fs::exists(data));

    // A package folder that already holds a library plans nothing either.
    write_file(data + "/library.ini", "");
    RunResult has = run({"--library-choice", "here", "--status"});
    EXPECT_EQ(has.err, "launcher: --library-choice: nothing to choose (no old library to move)\n");
    EXPECT_EQ(home_of(has), data);
}

TEST_F(Migrate, ALibraryKeptElsewhereStaysThereWhileTheDataMovesWithoutAQuestion) {
    const std::string elsewhere = tmp / "elsewhere";
    fs::rename(old, elsewhere);
    write_file(old + "/library-location", elsewhere + "\n");
    write_file(old + "/python/bin/python3", "stays\n");
    RunResult r = run({"--status"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "launcher: Fernwick's data moved from " + old + " to " + data + "; your library stays in " +
                         elsewhere + "\n");
    EXPECT_EQ(home_of(r), elsewhere);
    EXPECT_EQ(slurp(data + "/library-location"), elsewhere + "\n");
    EXPECT_EQ(slurp(data + "/python/bin/python3"), "stays\n");
    EXPECT_FALSE(fs::exists(old));
}

TEST_F(Migrate, ToAnotherDiskTheMoveReportsItsProgress) {
    const std::string why = mounts.tmpfs(pkg, "size=512m");
    if (!why.empty())
        GTEST_SKIP() << "no second file system can be made here (" << why << ")";
    write_file(old + "/games/tvrm/big.bin", std::string(4 << 20, 'b'));
    library = snapshot(old, {"python", "app", "tmp", "cache"});
    RunResult r = run({"--library-choice", "here", "--status"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> lines = lines_of(r.err);
    ASSERT_GE(lines.size(), 3u) << r.err;
    for (size_t i = 0; i + 2 < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex("progress [01]\\.\\d{3} moving your library to " + data)))
            << lines[i];
    EXPECT_EQ(lines[lines.size() - 2], "launcher: your library moved from " + old + " to " + data);
    expect_library_at(data, {"python", "app", "tmp", "cache"});
    EXPECT_FALSE(fs::exists(old));
}

// Every place that what a start printed names as the library's ("your library is in X.",
// "stays in X", "moved from A to X"), in order.
std::vector<std::string> places_named(const std::string& err) {
    std::vector<std::string> out;
    static const std::regex kPlace(
        "(?:your library is in |your library stays in |your library moved from \\S+ to )(/[^ ;\\n]*[^ ;.\\n])");
    for (std::sregex_iterator it(err.begin(), err.end(), kPlace), end; it != end; ++it)
        out.push_back((*it)[1].str());
    return out;
}

// Whether `dir` holds anything a move leaves while it runs: its record or a staging folder.
bool holds_move_leftovers(const std::string& dir) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == "library-moving" || name.rfind(".fernwick-move-", 0) == 0)
            return true;
    }
    return false;
}

// The first start of a package launcher of its own, with an old library of its own, below
// tmp/NAME; the package data folder and the picked folder lie on the second drive when `cross`
// (the package only when the library goes beside it, so that the library crosses drives).
struct World {
    std::string user, old, pkg, data, picked, desk;
    std::map<std::string, std::string> files;  // the old library's, python and app left out
};

class MigrateCutOff : public Migrate {
public:
    std::string disk = tmp / "disk";
    bool other_drive = false;

    // Mounts the second drive and puts one copy of the launcher on each file system.
    void SetUp() override {
        Migrate::SetUp();
        other_drive = mounts.tmpfs(disk, "size=512m").empty();
        if (!other_drive)
            std::fprintf(stderr, "no second file system can be made here: the same drive only\n");
        make_dir(tmp / "bin");
        fs::copy_file(launcher_path(), tmp / "bin/fernwick-launcher");
        if (other_drive) {
            make_dir(disk + "/bin");
            fs::copy_file(launcher_path(), disk + "/bin/fernwick-launcher");
        }
    }

    World world(const std::string& name, bool cross, bool picked) {
        World w;
        const std::string base = tmp / name, far = (cross ? disk : tmp.path()) + "/" + name;
        w.user = base + "/user";
        w.old = w.user + "/.local/share/fernwick";
        w.pkg = (cross && !picked ? far : base) + "/pkg";
        w.data = w.pkg + "/Fernwick-data";
        w.picked = (cross ? far : base) + "/picked";
        w.desk = base + "/desk";
        make_library(w.old);
        write_file(w.old + "/app/fernwick-launcher", "an older launcher\n");
        write_file(w.old + "/tmp/scratch", "");
        write_file(w.old + "/cache/c", "");
        w.files = snapshot(w.old, {"python", "app", "tmp", "cache"});
        make_dir(w.pkg + "/prep");
        fs::create_hard_link((cross && !picked ? disk : tmp.path()) + "/bin/fernwick-launcher",
                             w.pkg + "/fernwick-launcher");
        return w;
    }

    // After a start that said `said`: the library `home` of `w` is whole (every file, library.ini
    // re-pointed), nothing of it and nothing of the move is left in the other places, every place
    // the start named as the library's is `home`, and a further start says nothing and uses it.
    void expect_one_library(const World& w, const std::string& home, const std::string& said) {
        auto want = w.files;
        want["library.ini"] = "# Fernwick launcher: your games\n# copy = ...\n\n[tvrm]\nbuild = " + home +
                              "/games/tvrm\n\n[tvff]\nbuild = " + w.old + "-old/games/tvff\n";
        EXPECT_EQ(snapshot(home, {"python", "app", "tmp", "cache", "library-location"}), want) << said;
        EXPECT_EQ(slurp((home == w.old ? w.old : w.data) + "/python/bin/python3"), "stays\n") << said;
        for (const std::string& place : {w.old, w.data, w.picked}) {
            EXPECT_FALSE(holds_move_leftovers(place)) << place;
            if (place != home) {
                EXPECT_FALSE(fs::exists(place + "/games") || fs::exists(place + "/library.ini")) << place;
            }
        }
        if (home != w.old) {
            EXPECT_TRUE(!fs::exists(w.old) || fs::is_empty(w.old)) << "the old folder is tidied away";
        }
        if (home == w.picked) {
            EXPECT_EQ(slurp(w.data + "/library-location"), w.picked + "\n");
        }
        for (const std::string& place : places_named(said))
            EXPECT_EQ(place, home) << said;
        RunResult quiet = start_in(w, {"--status"});
        EXPECT_EQ(quiet.err, "");
        Json again;
        ASSERT_TRUE(json_parse(quiet.out, again, nullptr)) << quiet.out;
        EXPECT_EQ(again["home"].s(), home);
    }

    RunResult start_in(const World& w, const std::vector<std::string>& args, const EnvChanges& extra = {}) {
        EnvChanges all = env;
        all["FW_DESKTOP_DIR"] = w.desk;
        for (const auto& [k, v] : extra)
            all[k] = v;
        return run_program(w.pkg + "/fernwick-launcher", args, w.user, all);
    }
};

// A first start's migration killed after each item it renamed or copied and at each of its last
// steps, beside the launcher and into a picked folder, on the same drive and onto another one;
// then a plain start. The library that start uses is whole (every file, library.ini re-pointed),
// nothing of it and nothing of the move is left in the other places, every place the start names
// as the library's is the one in use, and a further start says nothing. A library taken back with
// every item staged moves when the choice is given again.
TEST_F(MigrateCutOff, ACutOffMigrationIsFinishedOrTakenBackByTheNextStart) {
    struct Trial {
        bool picked, cross;
        std::string hook, point;
    };
    std::vector<Trial> trials;
    for (bool picked : {false, true})
        for (bool cross : {false, true}) {
            if (cross && !other_drive)
                continue;
            // Beside the launcher six items move (games, gen, library.ini, logs, python, app); to a
            // picked folder the library's four, then python and app beside the launcher.
            for (int n = 1; n <= 6; ++n)
                trials.push_back({picked, cross, "FW_TEST_MOVE_KILL_AFTER", std::to_string(n)});
            for (const char* point : {"repointed", "recorded", "placed", "removing", "dropped"})
                if (cross || std::string(point) != "removing")  // a rename removes no old items
                    trials.push_back({picked, cross, "FW_TEST_MOVE_KILL_AT", point});
        }

    std::mutex mu;
    int finished = 0, taken_back = 0;
    auto trial = [&](std::size_t i) {
        const Trial& t = trials[i];
        SCOPED_TRACE(std::string(t.picked ? "to a picked folder" : "beside the launcher") +
                     (t.cross ? ", another drive, " : ", the same drive, ") + t.hook + "=" + t.point);
        const World w = world("t" + std::to_string(i), t.cross, t.picked);
        const std::string &old_i = w.old, &data_i = w.data, &picked = w.picked;
        auto start = [&](const std::vector<std::string>& args, const EnvChanges& extra = {}) {
            return start_in(w, args, extra);
        };
        const std::string choice = t.picked ? picked : "here";
        const std::string target = t.picked ? picked : data_i;
        RunResult killed = start({"--library-choice", choice, "--status"}, {{t.hook, t.point}});
        ASSERT_TRUE(killed.signal == SIGKILL) << killed.out << killed.err;

        RunResult next = start({"--status"});
        Json doc;
        ASSERT_TRUE(json_parse(next.out, doc, nullptr)) << next.out << next.err;
        const std::string home = doc["home"].s();
        ASSERT_TRUE(home == old_i || home == target) << home << "\n" << next.err;
        // Once its record is marked done a move is finished, never taken back.
        if (t.point == "placed" || t.point == "removing" || t.point == "dropped") {
            EXPECT_EQ(home, target) << next.err;
        }
        expect_one_library(w, home, next.err);

        if (home == old_i && t.point == "repointed") {
            // Taken back with every item staged: the player's answer still takes it there.
            RunResult moved = start({"--library-choice", choice, "--status"});
            ASSERT_EQ(moved.code, 0) << moved.err;
            Json after;
            ASSERT_TRUE(json_parse(moved.out, after, nullptr)) << moved.out;
            EXPECT_EQ(after["home"].s(), target) << moved.err;
            EXPECT_EQ(slurp(target + "/games/tvrm/profile/slots/slot2.sav"), "save two");
        }
        std::lock_guard<std::mutex> lock(mu);
        (home == old_i ? taken_back : finished)++;
    };
    constexpr std::size_t kParallel = 4;
    for (std::size_t first = 0; first < trials.size(); first += kParallel) {
        std::vector<std::thread> running;
        for (std::size_t i = first; i < std::min(trials.size(), first + kParallel); ++i)
            running.emplace_back(trial, i);
        for (std::thread& th : running)
            th.join();
    }
    std::printf("%zu cut-off migrations: %d finished by the next start, %d taken back\n", trials.size(), finished,
                taken_back);
}


// A first start's migration cut off once the move of the library recorded its new place: into a
// picked folder (library-location names it) or beside the launcher (the record is marked done),
// on the same drive and onto another one. The next start is killed right after each of the
// file-changing calls with which it finishes the migration (its record's drop included); then a
// plain start uses the library in its new place, whole, and nothing of the move is left.
TEST_F(MigrateCutOff, AStartKilledWhileItFinishesACutOffMigrationLeavesTheLibraryInTheNewPlace) {
    struct Cut {
        bool picked, cross;
        const char* point;
    };
    std::vector<Cut> cuts;
    for (bool cross : {false, true})
        if (!cross || other_drive) {
            cuts.push_back({true, cross, "recorded"});
            cuts.push_back({false, cross, "placed"});
        }
    int n = 0;
    for (const Cut& c : cuts) {
        int steps = 0;
        for (int step = 1;; ++step) {
            SCOPED_TRACE(std::string(c.picked ? "to a picked folder" : "beside the launcher") +
                         (c.cross ? ", another drive" : ", the same drive") + ", cut off at " + c.point +
                         ", the finishing start killed after its step " + std::to_string(step));
            ASSERT_LT(step, 60) << "the finishing start never ends";
            const World w = world("f" + std::to_string(n++), c.cross, c.picked);
            const std::string choice = c.picked ? w.picked : "here";
            RunResult cut = start_in(w, {"--library-choice", choice, "--status"}, {{"FW_TEST_MOVE_KILL_AT", c.point}});
            ASSERT_EQ(cut.signal, SIGKILL) << cut.out << cut.err;
            RunResult finishing = start_in(w, {"--status"}, {{"FW_TEST_SETTLE_KILL_AFTER", std::to_string(step)}});
            RunResult next = start_in(w, {"--status"});
            const std::string home = home_of(next);
            EXPECT_EQ(home, c.picked ? w.picked : w.data) << finishing.err << next.err;
            expect_one_library(w, home, next.err);
            if (finishing.signal != SIGKILL) {
                EXPECT_EQ(finishing.code, 0) << finishing.err;
                break;
            }
            ++steps;
        }
        EXPECT_GE(steps, 4);
        std::printf("%s, %s, cut off at %s: the finishing start was killed at %d points\n",
                    c.picked ? "to a picked folder" : "beside the launcher", c.cross ? "another drive" : "the same drive",
                    c.point, steps);
    }
}

}  // namespace

namespace {

struct Rgb {
    int r, g, b;
};

::testing::AssertionResult near(const PngPixel& p, Rgb c, int tol = 12) {
    if (std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << p.x << "," << p.y << " is " << p.r << "," << p.g << "," << p.b
                                         << ", expected about " << c.r << "," << c.g << "," << c.b;
}

constexpr Rgb kGold{246, 201, 69};
constexpr Rgb kGreen{46, 112, 66};
constexpr Rgb kBrown{70, 54, 30};

class MigrateWindow : public Migrate {
public:
    TempDir shots;
    RunResult window(const std::string& steps, const std::string& program = std::string()) {
        env["SDL_VIDEO_DRIVER"] = "offscreen";
        if (program.empty())
            return run({"--shot-dir", shots.path(), "--auto", steps});
        return run_program(program, {"--shot-dir", shots.path(), "--auto", steps}, user, env);
    }
    std::string shot(const std::string& name) const { return shots / (name + ".png"); }
};

TEST_F(MigrateWindow, TheWindowAsksAndNextToFernwickMovesTheLibrary) {
    RunResult r = window("frames:3;shot:choose;choose:here;wait-move;frames:3;shot:moved;pad;key:a;frames:3");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "shot " + shot("choose") + " (1280x800)\nshot " + shot("moved") + " (1280x800)\n");
    // The three answers (keep, choose a folder, next to Fernwick), "Ask me later" below them.
    PngProbe choose = png_probe(shot("choose"), {"130,610", "490,610", "845,610", "530,690"});
    ASSERT_TRUE(choose.ok) << choose.text;
    EXPECT_TRUE(near(choose.pixels[0], kGreen));
    EXPECT_TRUE(near(choose.pixels[1], kGreen));
    EXPECT_TRUE(near(choose.pixels[2], kGold));
    EXPECT_TRUE(near(choose.pixels[3], kBrown));
    PngProbe moved = png_probe(shot("moved"), {"520,690", "130,610"});
    ASSERT_TRUE(moved.ok) << moved.text;
    EXPECT_TRUE(near(moved.pixels[0], kGold)) << "the Done button";
    EXPECT_FALSE(near(moved.pixels[1], kGreen)) << "the question is gone";

    expect_library_at(data, {"python", "app", "tmp", "cache"});
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(only_entry(desk).empty());
    RunResult next = run({"--status"});
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(home_of(next), data);
}

TEST_F(MigrateWindow, KeepingItFromTheWindowIsRecorded) {
    RunResult r = window("frames:3;choose:keep;frames:3");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(slurp(old + "/library-choice").rfind("keep (", 0), 0u);
    EXPECT_FALSE(fs::exists(data));
    RunResult next = run({"--library-choice", "here", "--status"});
    EXPECT_EQ(next.err, "launcher: --library-choice: nothing to choose (already kept where it is)\n");
    EXPECT_EQ(home_of(next), old);
}

TEST_F(MigrateWindow, BackMeansAskMeLater) {
    RunResult r = window("frames:3;key:b;frames:3;shot:later");
    ASSERT_EQ(r.code, 0) << r.err;
    PngProbe later = png_probe(shot("later"), {"845,610"});
    ASSERT_TRUE(later.ok) << later.text;
    EXPECT_FALSE(near(later.pixels[0], kGold)) << "the question is gone for this run";
    EXPECT_FALSE(fs::exists(old + "/library-choice"));
    EXPECT_FALSE(fs::exists(data));
    EXPECT_EQ(snapshot(old, {"python", "app", "tmp", "cache"}), library);
}

TEST_F(MigrateWindow, AMoveThatFailsShowsWhyAndChangesNothing) {
    // A launcher outside a package: its library is the per-user folder, nothing to migrate. The
    // move started with no folder picked fails at once.
    RunResult r = window("move-here;wait-move;frames:3;shot:failed;pad;key:a;frames:3", launcher_path());
    ASSERT_EQ(r.code, 0) << r.err;
    PngProbe failed = png_probe(shot("failed"), {"520,690"});
    ASSERT_TRUE(failed.ok) << failed.text;
    EXPECT_TRUE(near(failed.pixels[0], kGold)) << "the Done button";
    EXPECT_EQ(snapshot(old, {"python", "app", "tmp", "cache"}), library);
    EXPECT_FALSE(fs::exists(desk));
}

}  // namespace
