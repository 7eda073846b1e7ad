// --import-build end to end: the real launcher installs stand-in builds from folders and tar
// archives over an earlier build, keeps the player's files, refuses what it must with its texts
// and exit code, and never leaves the earlier build half replaced.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "launcher/fake_game_home.h"
#include "launcher/import_tar_writer.h"
#include "launcher/launcher_run.h"
#include "launcher/src/game_lock.h"
#include "launcher/src/json.h"
#include "launcher/src/manifest.h"

namespace fs = std::filesystem;

namespace {

std::string manifest_id(const char* game) { return manifest_get(game)->id; }

std::string stamp_text(const std::string& game, const std::string& copy_manifest) {
    return "{\n \"game\": " + json_quote(game) + ",\n \"copy_manifest\": " + json_quote(copy_manifest) +
           ",\n \"fernwick\": \"1.0.12\",\n \"date\": \"2025-03-02T10:00\"\n}\n";
}

bool owner_exec(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

// Every file below `dir` with its content, for telling that nothing changed; the records that
// the stand-in game program writes beside itself whenever the launcher asks it something are
// left out.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    static const std::set<std::string> kRecords = {"calls.log", "dump.env", "set.env", "play.env", "play.args", "play.cwd"};
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), dir).string();
        if (kRecords.count(rel)) continue;
        if (it->is_symlink())
            out[rel] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            out[rel] = slurp(it->path().string());
        else
            out[rel] = "<folder>";
    }
    return out;
}

// A data folder whose tvrm has a checked copy and an earlier build holding the player's saves,
// settings, shader marker and a codec library fetched on this computer.
class Scene {
public:
    TempDir tmp;
    std::string home = tmp / "home";
    std::string copy = tmp / "copy";
    std::string build = home + "/games/tvrm";
    std::string outside = tmp / "outside";  // must never change

    explicit Scene(bool with_copy = true) {
        make_dir(copy + "/exefs");
        make_dir(copy + "/romfs");
        if (with_copy)
            write_file(home + "/library.ini", "[tvrm]\ncopy = " + copy + "\ncopy_checked = 2025-03-01T18:07\ncopy_manifest = " +
                                                  manifest_id("tvrm") + "\n");
        else
            make_dir(home);
        install_program(build, 0755);
        write_file(build + "/build-id", "old");
        write_file(build + "/build-stamp.json", stamp_text("tvrm", manifest_id("tvrm")));
        write_file(build + "/profile/save1.dat", "player save");
        write_file(build + "/profile/slot/2.dat", "second save");
        write_file(build + "/gx9.ini", "player settings");
        write_file(build + "/shader-prepared.id", "shader-list 00ff\n");
        write_file(build + "/openh264.dll", "codec fetched here");
        write_file(outside + "/victim", "untouched");
        before_ = snapshot(build);
    }

    static void install_program(const std::string& dir, unsigned mode) {
        make_dir(dir);
        fs::copy_file(FW_FIXTURES_DIR "/fake-game.sh", dir + "/fernwick", fs::copy_options::overwrite_existing);
        fs::permissions(dir + "/fernwick", static_cast<fs::perms>(mode), fs::perm_options::replace);
    }

    // A build made on another computer at `dir`: programs without execute bits (as a copy over a
    // stick may leave them), its own saves and settings (which must not arrive), a nested gx9.ini
    // (which must).
    static void make_build(const std::string& dir, const std::string& stamp = stamp_text("tvrm", manifest_id("tvrm"))) {
        install_program(dir, 0644);
        write_file(dir + "/build-stamp.json", stamp);
        write_file(dir + "/build-id", "new");
        write_file(dir + "/shadecast", "translator");
        fs::permissions(dir + "/shadecast", fs::perms(0644), fs::perm_options::replace);
        write_file(dir + "/shader-list.bin", "");
        write_file(dir + "/data/level.bin", std::string(5000, 'x'));
        write_file(dir + "/data/gx9.ini", "defaults inside the build");
        write_file(dir + "/profile/foreign.sav", "someone else's save");
        write_file(dir + "/gx9.ini", "someone else's settings");
        write_file(dir + "/shader-prepared.id", "shader-list 1234\n");
    }

    RunResult launcher(std::vector<std::string> args, EnvChanges env = {}) const {
        args.insert(args.begin(), {"--home", home});
        return run_program(launcher_path(), args, tmp / "user", env);
    }
    RunResult import(const std::string& path, EnvChanges env = {}) const {
        return launcher({"--import-build", "tvrm", path}, env);
    }

    // The earlier build is exactly as it was, and nothing outside the test's folders changed.
    void expect_old_build_kept() const {
        EXPECT_EQ(snapshot(build), before_);
        EXPECT_EQ(snapshot(outside), (std::map<std::string, std::string>{{"victim", "untouched"}}));
        EXPECT_FALSE(fs::exists(home + "/games/.tvrm.import"));
        EXPECT_FALSE(fs::exists(home + "/games/.tvrm.previous"));
    }

    // The new build is in, next to the player's own files.
    void expect_new_build() const {
        EXPECT_EQ(slurp(build + "/build-id"), "new");
        EXPECT_TRUE(owner_exec(build + "/fernwick"));
        EXPECT_TRUE(owner_exec(build + "/shadecast"));
        EXPECT_EQ(slurp(build + "/data/level.bin"), std::string(5000, 'x'));
        EXPECT_EQ(slurp(build + "/data/gx9.ini"), "defaults inside the build");
        EXPECT_EQ(slurp(build + "/profile/save1.dat"), "player save");
        EXPECT_EQ(slurp(build + "/profile/slot/2.dat"), "second save");
        EXPECT_FALSE(fs::exists(build + "/profile/foreign.sav"));
        EXPECT_EQ(slurp(build + "/gx9.ini"), "player settings");
        EXPECT_EQ(slurp(build + "/shader-prepared.id"), "shader-list 00ff\n");
        EXPECT_EQ(slurp(build + "/openh264.dll"), "codec fetched here");
        EXPECT_FALSE(fs::exists(home + "/games/.tvrm.import"));
        EXPECT_FALSE(fs::exists(home + "/games/.tvrm.previous"));
        EXPECT_FALSE(fs::exists(home + "/import/tvrm.tmp"));
    }

    std::string success_report() const {
        return "{\"ok\": true, \"game\": \"tvrm\", \"kind\": \"\", \"headline\": \"\", \"explain\": \"\", \"hint\": \"\", "
               "\"build\": " + json_quote(build) + ", \"elapsed_s\": #}\n";
    }

private:
    std::map<std::string, std::string> before_;
};

// The report with its elapsed seconds (the one figure that varies) replaced by "#".
std::string fixed(const std::string& report) {
    return std::regex_replace(report, std::regex("\"elapsed_s\": [0-9]+\\.[0-9]\\}"), "\"elapsed_s\": #}");
}

std::string report(const std::string& kind, const std::string& headline, const std::string& explain,
                   const std::string& hint) {
    return "{\"ok\": false, \"game\": \"tvrm\", \"kind\": " + json_quote(kind) + ", \"headline\": " +
           json_quote(headline) + ", \"explain\": " + json_quote(explain) + ", \"hint\": " + json_quote(hint) +
           ", \"build\": \"\", \"elapsed_s\": 0.0}\n";
}

const char kExtractHint[] = "Bring the folder itself, or a .tar / .tar.gz of it.";
const char kNotBuiltHint[] = "Prepare the game on your other computer, then bring that folder (or a .tar of it) here.";

// Runs the system's tar to make an archive of `what` (relative to `base`).
void make_tar(const std::string& archive, const std::string& base, const std::string& what, bool gzip) {
    TempDir user;
    RunResult r = run_program("/bin/tar", {gzip ? "-czf" : "-cf", archive, "-C", base, what}, user.path());
    ASSERT_EQ(r.code, 0) << r.err;
}

// Packs a build made elsewhere into `sc`'s b.tar, and gives the search path that puts the stand-in
// tar (which unpacks as its environment tells it) in front of the system's.
std::string archive_for_fake_tar(const Scene& sc) {
    const std::string bin = sc.tmp / "bin";
    make_dir(bin);
    fs::copy_file(FW_FIXTURES_DIR "/fake-tar.sh", bin + "/tar");
    fs::permissions(bin + "/tar", fs::perms(0755), fs::perm_options::replace);
    Scene::make_build(sc.tmp / "pack/b");
    make_tar(sc.tmp / "b.tar", sc.tmp / "pack", "b", false);
    return bin + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
}

TEST(ImportBuild, FolderInstallsOverTheOldBuildAndKeepsThePlayersFiles) {
    Scene sc;
    const std::string src = sc.tmp / "stick/tvrm-build";
    Scene::make_build(src);
    const auto source_before = snapshot(src);

    RunResult r = sc.import(src);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fixed(r.out), sc.success_report());
    sc.expect_new_build();
    EXPECT_EQ(snapshot(src), source_before);
    EXPECT_EQ(snapshot(sc.outside).size(), 1u);

    // The library finds the build in the game's default folder and can play it.
    RunResult status = sc.launcher({"--status"});
    Json j;
    ASSERT_TRUE(json_parse(status.out, j)) << status.out;
    EXPECT_EQ(j["games"][0]["state"].s(), "needs_shaders");
    EXPECT_EQ(j["games"][0]["build"].s(), sc.build);
}

// An earlier build that a Prepare did not finish (it holds that Prepare's mark): the imported
// build is whole and playable, so the mark stays behind with the old build.
TEST(ImportBuild, TheMarkOfAnUnfinishedPrepareIsNotCarriedOver) {
    Scene sc;
    write_file(sc.build + "/prepare-unfinished", "A Prepare of this game began here and has not finished.\n");
    auto state = [&] {
        Json j;
        EXPECT_TRUE(json_parse(sc.launcher({"--status"}).out, j));
        return j["games"][0]["state"].s();
    };
    ASSERT_EQ(state(), "needs_build");
    const std::string src = sc.tmp / "stick/tvrm-build";
    Scene::make_build(src);
    RunResult r = sc.import(src);
    EXPECT_EQ(r.code, 0) << r.err;
    sc.expect_new_build();
    EXPECT_FALSE(fs::exists(sc.build + "/prepare-unfinished"));
    EXPECT_EQ(state(), "needs_shaders");
}

// A Prepare or import of the same game holds the game's lock: the import is refused and the old
// build stays as it was.
TEST(ImportBuild, AGameThatIsBeingPreparedIsNotImportedInto) {
    Scene sc;
    const std::string src = sc.tmp / "stick/tvrm-build";
    Scene::make_build(src);
    GameLock held(sc.home, "tvrm");
    ASSERT_TRUE(held.held()) << held.error();
    RunResult r = sc.import(src);
    EXPECT_EQ(r.code, 1) << r.err;
    const std::string who = " (Fernwick process " + std::to_string(static_cast<long long>(::getpid())) + ")";
    EXPECT_EQ(r.out, report("busy", "This game is already being prepared or imported.",
                            "Another Prepare or import of this game is running" + who +
                                "; only one at a time can work on a game's folders.",
                            "Wait for it to finish, then import the build again."));
    sc.expect_old_build_kept();
}

// The stand-in game program of a Scene's build steered to play by writing a save every few
// milliseconds into its saves folder until it is told to stop. The runs it starts (a launcher that
// plays it, the game program itself) are waited for when it goes, after it has told the game to
// stop.
class SavingGame : public fake_game::SavingPlay {
public:
    explicit SavingGame(const Scene& sc) : SavingPlay(sc.tmp.path()), sc_(sc) {
        write_file(sc.build + "/fake-game.ctl", control());
    }
    ~SavingGame() { stop(); }

    // Runs `run` on a thread of its own.
    std::shared_future<RunResult> start(std::function<RunResult()> run) {
        runs_.push_back(std::async(std::launch::async, std::move(run)).share());
        return runs_.back();
    }
    // The game program started as a player's shortcut would start it, without a launcher.
    std::shared_future<RunResult> start_without_launcher() {
        return start([b = sc_.build, user = sc_.tmp / "user", copy = sc_.copy] {
            return run_program(b + "/fernwick",
                               {"--exefs", copy + "/exefs", "--romfs", copy + "/romfs", "--profile", b + "/profile"},
                               user, {}, b);
        });
    }
    // Tells the game to stop and waits for every run started.
    void stop() {
        SavingPlay::stop();
        for (auto& r : runs_) r.wait();
    }

    // Every save the game wrote is in the build's saves folder, next to the saves that were there
    // before.
    void expect_every_save_kept() const {
        expect_kept_in(sc_.build + "/profile");
        EXPECT_EQ(slurp(sc_.build + "/profile/save1.dat"), "player save");
        EXPECT_EQ(slurp(sc_.build + "/profile/slot/2.dat"), "second save");
    }

private:
    const Scene& sc_;
    std::vector<std::shared_future<RunResult>> runs_;
};

// The refusal of an import while the game runs from the build it would replace. The process is
// named ("process PID (PROGRAM)"): the stand-in game or a child of it, whichever is found first.
void expect_running_refusal(const RunResult& r, const std::string& build) {
    EXPECT_EQ(r.code, 1) << r.err;
    Json j;
    ASSERT_TRUE(json_parse(r.out, j)) << r.out;
    EXPECT_FALSE(j["ok"].b);
    EXPECT_EQ(j["kind"].s(), "running");
    EXPECT_EQ(j["headline"].s(), "The game is running.");
    const std::string tail = " runs from " + build +
                             "; the saves it writes there would be lost if its build were replaced now. Nothing was "
                             "changed.";
    const std::string explain = j["explain"].s();
    EXPECT_EQ(explain.rfind("process ", 0), 0u) << explain;
    EXPECT_TRUE(explain.size() > tail.size() && explain.compare(explain.size() - tail.size(), tail.size(), tail) == 0)
        << explain;
    EXPECT_EQ(j["hint"].s(), "Close the game, then import the build again.");
    EXPECT_EQ(j["build"].s(), "");
}

// A game started by --play of another launcher writes its saves into the build folder (the
// library's own, or the player's folder linked from it): a second launcher's import is refused by
// name while it runs, every save stays, the old build is untouched, and once the game has ended
// the import installs the build with every save.
TEST(ImportBuild, AnImportWhileTheGameRunsIsRefusedAndLosesNoSave) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a linked build folder" : "the library's build folder");
        Scene sc;
        if (linked) {
            make_dir(sc.tmp / "other-drive");
            fs::rename(sc.build, sc.tmp / "other-drive/tvrm");
            fs::create_directory_symlink(sc.tmp / "other-drive/tvrm", sc.build);
        }
        const std::string src = sc.tmp / "stick/tvrm-build";
        Scene::make_build(src);
        SavingGame game(sc);
        const auto play = game.start([&] { return sc.launcher({"--play", "tvrm"}); });
        ASSERT_TRUE(game.wrote(20));

        const RunResult r = sc.import(src);
        expect_running_refusal(r, sc.build);
        EXPECT_TRUE(game.wrote(game.written().size() + 20)) << "the game plays on";
        game.stop();
        EXPECT_EQ(play.get().code, 0) << play.get().err;
        EXPECT_EQ(slurp(sc.build + "/build-id"), "old");
        EXPECT_EQ(fs::is_symlink(sc.build), linked);
        EXPECT_FALSE(fs::exists(sc.home + "/games/.tvrm.import"));
        EXPECT_FALSE(fs::exists(sc.tmp / "other-drive/.tvrm.import"));
        EXPECT_FALSE(fs::exists(sc.home + "/games/.tvrm.previous"));
        game.expect_every_save_kept();

        const RunResult again = sc.import(src);
        EXPECT_EQ(again.code, 0) << again.out << again.err;
        EXPECT_EQ(fixed(again.out), sc.success_report());
        EXPECT_EQ(slurp(sc.build + "/build-id"), "new");
        EXPECT_EQ(fs::is_symlink(sc.build), linked);
        game.expect_every_save_kept();
    }
}

// A game started while an import runs, after the import looked: a launcher asked to play it then
// is refused while the import holds the game, and starts nothing; the game program started without
// a launcher is found before the builds are swapped, and the import gives up with every save the
// game wrote meanwhile in place.
TEST(ImportBuild, AGameStartedDuringAnImportLosesNoSave) {
    Scene sc;
    const std::string path = archive_for_fake_tar(sc), gate = sc.tmp / "gate";
    SavingGame game(sc);

    // The import waits in its unpacking, holding the game, until `gate` is there.
    const auto import = game.start([&] { return sc.import(sc.tmp / "b.tar", {{"PATH", path}, {"FAKE_TAR_GATE", gate}}); });
    for (int i = 0; i < 6000 && slurp(sc.home + "/logs/import-tvrm.log").find("fake tar: -x") == std::string::npos; ++i)
        ::usleep(10000);
    ASSERT_NE(slurp(sc.home + "/logs/import-tvrm.log").find("fake tar: -x"), std::string::npos);

    const std::string name = manifest_get("tvrm")->name;
    const RunResult play = sc.launcher({"--play", "tvrm"});
    EXPECT_EQ(play.code, 1);
    EXPECT_EQ(play.err, "launcher: " + name +
                            " can't start yet: This game is being prepared or imported; start it once that has "
                            "finished.\nOpen Fernwick to finish setting it up.\n");
    for (const std::string& call : lines_of(slurp(sc.build + "/calls.log")))
        EXPECT_NE(call.rfind("play\t", 0), 0u) << call;

    const auto direct = game.start_without_launcher();
    ASSERT_TRUE(game.wrote(20));
    write_file(gate, "");
    expect_running_refusal(import.get(), sc.build);
    EXPECT_TRUE(game.wrote(game.written().size() + 20)) << "the game plays on";
    game.stop();
    EXPECT_EQ(direct.get().code, 0) << direct.get().err;
    EXPECT_EQ(slurp(sc.build + "/build-id"), "old");
    EXPECT_FALSE(fs::exists(sc.home + "/games/.tvrm.import"));
    EXPECT_FALSE(fs::exists(sc.home + "/games/.tvrm.previous"));
    game.expect_every_save_kept();

    const RunResult again = sc.import(sc.tmp / "b.tar");
    EXPECT_EQ(again.code, 0) << again.out << again.err;
    EXPECT_EQ(slurp(sc.build + "/build-id"), "new");
    game.expect_every_save_kept();
}

// Where the import of a Scene's game puts the new build together, as the import names it.
std::string stage_of(const Scene& sc) { return fs::canonical(sc.home + "/games").string() + "/.tvrm.import"; }

// The environment that makes an import pause at each of `points` ("STEP PATH") the first time it
// gets there, until the test removes `gate` (go_on).
EnvChanges pausing(const std::vector<std::string>& points, const std::string& gate) {
    std::string at;
    for (const std::string& p : points) at += (at.empty() ? "" : "\n") + p;
    return {{"FW_TEST_PAUSE_AT", at}, {"FW_TEST_PAUSE_GATE", gate}};
}
// The point where the import now stands paused; empty when it ended without pausing or has not
// paused within a minute.
std::string paused_at(const std::string& gate, const std::shared_future<RunResult>& import) {
    for (int i = 0; i < 6000; ++i) {
        const std::string text = slurp(gate);
        if (!text.empty() && text.back() == '\n') return text.substr(0, text.size() - 1);
        if (import.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) return std::string();
    }
    return std::string();
}
void go_on(const std::string& gate) { fs::remove(gate); }

// A Scene with a build made elsewhere to import (`src`), the gate its pauses wait on, a game that
// saves into the build folder, and the place where the import puts the new build together.
struct LateSaveScene {
    Scene sc;
    const std::string src = sc.tmp / "stick/tvrm-build", gate = sc.tmp / "pause";
    SavingGame game{sc};
    const std::string stage = stage_of(sc);
    LateSaveScene() { Scene::make_build(src); }
};

// The import of a build made elsewhere either installed it, or was refused because a game ran or
// wrote in the build folder meanwhile ("running", or "changing" naming what changed) with the old
// build in place; either way every save the game wrote is in the build folder afterwards and
// nothing of the import is left beside it.
void expect_installed_or_refused(const Scene& sc, const SavingGame& game, const RunResult& r) {
    Json j;
    ASSERT_TRUE(json_parse(r.out, j)) << r.out << r.err;
    if (j["ok"].b) {
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(slurp(sc.build + "/build-id"), "new");
    } else if (j["kind"].s() == "running") {
        expect_running_refusal(r, sc.build);
        EXPECT_EQ(slurp(sc.build + "/build-id"), "old");
    } else {
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(j["kind"].s(), "changing") << r.out;
        EXPECT_EQ(j["headline"].s(), "The game's saves are changing.");
        EXPECT_EQ(j["explain"].s().rfind(sc.build + "/", 0), 0u) << j["explain"].s();
        EXPECT_EQ(slurp(sc.build + "/build-id"), "old");
    }
    game.expect_every_save_kept();
    EXPECT_EQ(slurp(sc.build + "/gx9.ini"), "player settings");
    EXPECT_FALSE(fs::exists(sc.home + "/games/.tvrm.import"));
    EXPECT_FALSE(fs::exists(sc.home + "/games/.tvrm.previous"));
}

// The game program started without a launcher from the build folder while an import carries the
// player's files over into the new build (the import waits there until the test lets it go on),
// writing a save every few milliseconds: quit while the import takes its last look before the
// swap, or started and quit between the carry-over and that look. The saves it wrote after the
// carry-over are carried over too, or the import is refused with the old build and every save in
// place. A game that has run longer than a settings call may take, by its own start, is a game
// even when it ends during that look: the import is refused.
TEST(ImportBuild, AGameQuitDuringTheImportsLastLookLosesNoSave) {
    enum Start { DuringCarryOver, BeforeLook };
    const struct {
        const char* name;
        Start start;
        bool long_run;    // has run for more than 3 s by its own start when the last look begins
        bool quit_in_look;  // else it has quit before the last look
    } cases[] = {
        {"started during the carry-over, quit during the last look", DuringCarryOver, false, true},
        {"started and quit between the carry-over and the last look", BeforeLook, false, false},
        {"run for longer than a settings call, quit during the last look", DuringCarryOver, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LateSaveScene scene;
        Scene& sc = scene.sc;
        SavingGame& game = scene.game;
        const std::string &src = scene.src, &gate = scene.gate, &stage = scene.stage;
        const std::string carrying = "carry " + stage + "/build/profile", looking = "look " + stage;
        const auto import = game.start([&] { return sc.import(src, pausing({carrying, looking}, gate)); });

        ASSERT_EQ(paused_at(gate, import), carrying);
        std::shared_future<RunResult> direct;
        const auto started = std::chrono::steady_clock::now();
        if (c.start == DuringCarryOver) {
            direct = game.start_without_launcher();
            ASSERT_TRUE(game.wrote(20));
        }
        go_on(gate);
        ASSERT_EQ(paused_at(gate, import), looking);
        if (c.start == BeforeLook) direct = game.start_without_launcher();
        ASSERT_TRUE(game.wrote(game.written().size() + 20));
        if (c.long_run) std::this_thread::sleep_until(started + std::chrono::milliseconds(3500));
        if (c.quit_in_look) {
            go_on(gate);
            ASSERT_TRUE(game.wrote(game.written().size() + 20));  // the look has begun and finds the game
            game.SavingPlay::stop();
            EXPECT_EQ(direct.get().code, 0) << direct.get().err;
        } else {
            game.SavingPlay::stop();
            EXPECT_EQ(direct.get().code, 0) << direct.get().err;
            go_on(gate);
        }
        const RunResult r = import.get();
        if (c.long_run) expect_running_refusal(r, sc.build);
        expect_installed_or_refused(sc, game, r);
    }
}

// The import's result `r`: the build made elsewhere is installed with the player's earlier saves and
// the files `kept` (path in the build folder -> content), and nothing is left beside the build folder.
void expect_installed_keeping(const Scene& sc, const RunResult& r, const std::map<std::string, std::string>& kept) {
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(fixed(r.out), sc.success_report());
    EXPECT_EQ(slurp(sc.build + "/build-id"), "new");
    EXPECT_EQ(slurp(sc.build + "/profile/save1.dat"), "player save");
    EXPECT_EQ(slurp(sc.build + "/profile/slot/2.dat"), "second save");
    for (const auto& [rel, text] : kept) EXPECT_EQ(slurp(sc.build + "/" + rel), text) << rel;
    EXPECT_FALSE(fs::exists(sc.build + "/profile/foreign.sav"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(sc.home + "/games/.tvrm.import")));
    EXPECT_FALSE(fs::exists(sc.home + "/games/.tvrm.previous"));
}

// A save and the settings written into the old build late, by a program that has ended or that
// works in the old build: after the carry-over (the import stands before its last look until the
// test lets it go on), where they are carried over again; or right at the swap (the import stands
// right after it), where the old build is looked at once more and the builds are swapped back. A
// game started in the old build at the swap and writing on through its working folder is found
// the same way. Every save ends up in the build folder (or the import is refused with the old
// build and every save in place); killed before it carries over again, between the renames back
// or once swapped back, the next import installs the build with them.
TEST(ImportBuild, WhatReachesTheOldBuildLateIsNotLost) {
    enum Then { ASave, AGame, Killed };
    const struct {
        const char* name;
        const char* at;  // where the import stands while the test writes: "look" or "swap"
        Then then;
        bool two_renames;     // the file system cannot swap two folders in one step
        std::string kill_at;  // with the stage for STAGE
    } cases[] = {
        {"written after the carry-over", "look", ASave, false, ""},
        {"written after the carry-over, killed before carrying over again", "look", Killed, false, "recarry STAGE"},
        {"written at the swap", "swap", ASave, false, ""},
        {"a game started in the old build at the swap, writing on", "swap", AGame, false, ""},
        {"written at the swap, killed once swapped back", "swap", Killed, false, "unswap STAGE"},
        {"written into the old build set aside", "swap", ASave, true, ""},
        {"a game started in the old build set aside, writing on", "swap", AGame, true, ""},
        {"written into the old build set aside, killed between the renames back", "swap", Killed, true,
         "rename STAGE/build"},
        {"written into the old build set aside, killed once swapped back", "swap", Killed, true, "unswap STAGE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LateSaveScene scene;
        Scene& sc = scene.sc;
        SavingGame& game = scene.game;
        const std::string &src = scene.src, &gate = scene.gate, &stage = scene.stage;
        const std::string at = std::string(c.at) + " " + stage;
        const std::string old = c.at == std::string("look") ? sc.build
                                : c.two_renames             ? sc.home + "/games/.tvrm.previous"
                                                            : stage + "/build";
        EnvChanges env = pausing({at}, gate);
        if (c.then == Killed) env["FW_TEST_KILL_AT"] = std::regex_replace(c.kill_at, std::regex("STAGE"), stage);
        if (c.two_renames) env["FW_TEST_NO_EXCHANGE"] = "1";
        const auto import = game.start([&] { return sc.import(src, env); });
        ASSERT_EQ(paused_at(gate, import), at);
        ASSERT_EQ(slurp(old + "/build-id"), "old");
        if (c.then == AGame) {
            // Its saves folder named relative to its working folder, which moves with the build.
            const auto play = game.start([&] {
                return run_program(old + "/fernwick", {"--profile", "profile"}, sc.tmp / "user", {}, old);
            });
            ASSERT_TRUE(game.wrote(20));
            go_on(gate);
            ASSERT_TRUE(game.wrote(game.written().size() + 20));
            game.SavingPlay::stop();
            EXPECT_EQ(play.get().code, 0) << play.get().err;
            expect_installed_or_refused(sc, game, import.get());
            continue;
        }
        write_file(old + "/profile/slot/3.dat", "written late");
        write_file(old + "/gx9.ini.new", "settings changed late");
        fs::rename(old + "/gx9.ini.new", old + "/gx9.ini");
        go_on(gate);
        RunResult r = import.get();
        if (c.then == Killed) {
            ASSERT_EQ(r.signal, SIGKILL) << r.out << r.err;
            r = sc.import(src);
        }
        expect_installed_keeping(sc, r, {{"profile/slot/3.dat", "written late"}, {"gx9.ini", "settings changed late"}});
    }
}

// Replaces the settings file `ini` whole, as the game saves it (written under another name, then
// renamed over it).
void save_settings(const std::string& ini, const std::string& text) {
    write_file(ini + ".new", text);
    fs::rename(ini + ".new", ini);
}

// While the import stands right after the swap, a save reaches the old build where it lies now,
// and a save and the settings (volume 70) are written into games/tvrm by path, where the new build
// stands: the old build changed, so the builds are swapped back. Whether the builds are swapped in
// one step or by two renames, and whether the import, or the next start's recovery too, is killed
// at any of its steps from then on, every save and the last settings are in the build folder once
// an import has installed the build. When the old build's settings were also replaced in that
// moment, neither version is thrown away: the import is refused, naming where each lies, and once
// the player has kept the one they want the next import installs the build.
TEST(ImportBuild, WhatIsWrittenIntoTheNewBuildBeforeTheSwapBackIsNotLost) {
    const struct {
        const char* name;
        bool two_renames;
        std::vector<std::string> kills;  // the import killed at the first, its next start at the second, ...
        bool both_settings = false;      // the old build's settings replaced at the swap as well
        bool status_first = false;       // the launcher looks at the game's state before importing again
    } cases[] = {
        {"swapped back", false, {}},
        {"swapped back by two renames", true, {}},
        {"killed once the old build was looked at after the swap", false, {"relook STAGE"}},
        {"killed once the old build set aside was looked at", true, {"relook STAGE"}},
        {"killed once the old build set aside was looked at, a look at the game's state next", true,
         {"relook STAGE"}, false, true},
        {"killed between the renames back", true, {"rename STAGE/build"}},
        {"killed once swapped back", false, {"unswap STAGE"}},
        {"killed once swapped back by two renames", true, {"unswap STAGE"}},
        {"killed once the settings were kept", false, {"keep BUILD/gx9.ini"}},
        {"killed once swapped back, the recovery killed once it kept the settings", false,
         {"unswap STAGE", "keep BUILD/gx9.ini"}},
        {"killed once swapped back by two renames, the recovery killed once it kept a save", true,
         {"unswap STAGE", "keep BUILD/profile/4.dat"}},
        {"the settings replaced in both builds", false, {}, true},
        {"the settings replaced in both builds, two renames", true, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene sc;
        const std::string src = sc.tmp / "stick/tvrm-build", gate = sc.tmp / "pause", stage = stage_of(sc);
        Scene::make_build(src);
        const std::string at = "swap " + stage;
        const std::string old = c.two_renames ? sc.home + "/games/.tvrm.previous" : stage + "/build";
        EnvChanges env = pausing({at}, gate);
        if (c.two_renames) env["FW_TEST_NO_EXCHANGE"] = "1";
        auto kill_env = [&](std::size_t i, EnvChanges e) {
            const std::string point = std::regex_replace(c.kills[i], std::regex("STAGE"), stage);
            e["FW_TEST_KILL_AT"] = std::regex_replace(point, std::regex("BUILD"), sc.build);
            return e;
        };
        if (!c.kills.empty()) env = kill_env(0, env);
        auto import = std::async(std::launch::async, [&] { return sc.import(src, env); }).share();
        ASSERT_EQ(paused_at(gate, import), at);
        ASSERT_EQ(slurp(old + "/build-id"), "old");
        ASSERT_EQ(slurp(sc.build + "/build-id"), "new");
        write_file(old + "/profile/slot/3.dat", "written into the old build");
        if (c.both_settings) save_settings(old + "/gx9.ini", "volume 40, set in the old build");
        write_file(sc.build + "/profile/4.dat", "written into the new build");
        save_settings(sc.build + "/gx9.ini", "volume 70");
        go_on(gate);
        RunResult r = import.get();
        for (std::size_t i = 1; i <= c.kills.size(); ++i) {
            ASSERT_EQ(r.signal, SIGKILL) << r.out << r.err;
            if (i == c.kills.size() && c.status_first) {
                // The state refresh puts what reached the old build set aside into the build folder.
                EXPECT_EQ(sc.launcher({"--status"}).code, 0);
                EXPECT_FALSE(fs::exists(sc.home + "/games/.tvrm.previous"));
                EXPECT_EQ(slurp(sc.build + "/profile/slot/3.dat"), "written into the old build");
                EXPECT_EQ(slurp(sc.build + "/profile/4.dat"), "written into the new build");
            }
            r = sc.import(src, i < c.kills.size() ? kill_env(i, {}) : EnvChanges{});
        }
        if (c.both_settings) {
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.out, report("copy", "The build could not be copied in.",
                                    "Copying into " + sc.build + " failed (" + stage + "/build keeps saves that " +
                                        sc.build + " does not hold as they are: " + stage + "/build/gx9.ini differs from " +
                                        sc.build + "/gx9.ini).",
                                    "Check the free space and permissions there, then import again."));
            EXPECT_EQ(slurp(sc.build + "/build-id"), "old");
            EXPECT_EQ(slurp(sc.build + "/gx9.ini"), "volume 40, set in the old build");
            EXPECT_EQ(slurp(stage + "/build/gx9.ini"), "volume 70");
            EXPECT_EQ(slurp(sc.build + "/profile/slot/3.dat"), "written into the old build");
            EXPECT_EQ(slurp(sc.build + "/profile/4.dat"), "written into the new build");
            // Refused again while both versions are there; the player keeps the newer one.
            EXPECT_EQ(sc.import(src).out, r.out);
            EXPECT_EQ(slurp(stage + "/build/gx9.ini"), "volume 70");
            fs::rename(stage + "/build/gx9.ini", sc.build + "/gx9.ini");
            r = sc.import(src);
        }
        expect_installed_keeping(sc, r,
                                 {{"profile/slot/3.dat", "written into the old build"},
                                  {"profile/4.dat", "written into the new build"},
                                  {"gx9.ini", "volume 70"},
                                  {"shader-prepared.id", "shader-list 00ff\n"}});
    }
}

// The game started by hand from the old build right after the import's last look (its working
// folder is the old build, its saves folder named by its full path), while the swap takes long
// (the import stands right after it): it writes its saves into games/tvrm/profile, where the new
// build stands, until the import finds it in the old build and swaps back, and into the old build
// from then on. The import is refused as the game runs, and every save the game wrote is in the
// build folder; again and again, whichever way the builds are swapped.
TEST(ImportBuild, AGameStartedByHandAtTheSwapLosesNoSave) {
    for (int round = 1; round <= 3; ++round) {
        for (const bool two_renames : {false, true}) {
            SCOPED_TRACE("round " + std::to_string(round) + (two_renames ? ", two renames" : ", one step"));
            LateSaveScene scene;
            Scene& sc = scene.sc;
            SavingGame& game = scene.game;
            const std::string at = "swap " + scene.stage;
            const std::string old = two_renames ? sc.home + "/games/.tvrm.previous" : scene.stage + "/build";
            EnvChanges env = pausing({at}, scene.gate);
            if (two_renames) env["FW_TEST_NO_EXCHANGE"] = "1";
            const auto import = game.start([&] { return sc.import(scene.src, env); });
            ASSERT_EQ(paused_at(scene.gate, import), at);
            const auto play = game.start([&] {
                return run_program(old + "/fernwick", {"--profile", sc.build + "/profile"}, sc.tmp / "user", {}, old);
            });
            ASSERT_TRUE(game.wrote(20));
            go_on(scene.gate);
            const RunResult r = import.get();
            ASSERT_TRUE(game.wrote(game.written().size() + 20)) << "the game plays on";
            game.SavingPlay::stop();
            EXPECT_EQ(play.get().code, 0) << play.get().err;
            expect_running_refusal(r, sc.build);
            EXPECT_EQ(slurp(sc.build + "/build-id"), "old");
            game.expect_every_save_kept();
            EXPECT_FALSE(fs::exists(sc.home + "/games/.tvrm.import"));
            EXPECT_FALSE(fs::exists(sc.home + "/games/.tvrm.previous"));
        }
    }
}

// Another program (here a thread of the test: neither run from the build folder nor working in it)
// that keeps replacing a save in the build's saves folder, written under another name and renamed
// over it: each time the import carries the saves over, the save has changed again. The import
// gives up by name after a few rounds, with the old build and the last save in place.
TEST(ImportBuild, SavesThatKeepChangingStopTheImport) {
    Scene sc;
    const std::string src = sc.tmp / "stick/tvrm-build", save = sc.build + "/profile/busy.sav";
    Scene::make_build(src);
    std::atomic<bool> stop{false};
    std::atomic<long> written{0};
    std::thread writer([&] {
        while (!stop) {
            write_file(save + ".new", "version " + std::to_string(written + 1));
            fs::rename(save + ".new", save);
            ++written;
        }
    });
    while (written < 10) std::this_thread::yield();
    const RunResult r = sc.import(src);
    stop = true;
    writer.join();

    Json j;
    ASSERT_TRUE(json_parse(r.out, j)) << r.out;
    const std::string explain = j["explain"].s(), what = explain.substr(0, explain.find(' '));
    EXPECT_TRUE(what == sc.build + "/profile" || what == save) << explain;
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, report("changing", "The game's saves are changing.",
                            what + " changed each time it was carried over into the new build; what is written there "
                                   "would be lost if its build were replaced now. Nothing was changed.",
                            "Close the game and whatever else writes into its folder, then import the build again."));
    EXPECT_EQ(slurp(save), "version " + std::to_string(written.load()));
    EXPECT_EQ(slurp(sc.build + "/build-id"), "old");
    EXPECT_EQ(slurp(sc.build + "/profile/save1.dat"), "player save");
    EXPECT_EQ(slurp(sc.build + "/gx9.ini"), "player settings");
    EXPECT_FALSE(fs::exists(sc.home + "/games/.tvrm.import"));
}

TEST(ImportBuild, FirstImportWithoutAnEarlierBuild) {
    Scene sc;
    fs::remove_all(sc.build);
    const std::string src = sc.tmp / "tvrm-build";
    Scene::make_build(src);
    RunResult r = sc.import(src);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fixed(r.out), sc.success_report());
    EXPECT_EQ(slurp(sc.build + "/build-id"), "new");
    EXPECT_TRUE(owner_exec(sc.build + "/fernwick"));
    EXPECT_FALSE(fs::exists(sc.build + "/profile"));
    EXPECT_FALSE(fs::exists(sc.build + "/gx9.ini"));
}

// The player put the build folder on another drive through a link: the new build goes there, and
// the link stays.
TEST(ImportBuild, ABuildFolderThatIsALinkKeepsItsPlace) {
    Scene sc;
    const std::string elsewhere = sc.tmp / "other-drive/tvrm";
    make_dir(sc.tmp / "other-drive");
    fs::rename(sc.build, elsewhere);
    fs::create_directory_symlink(elsewhere, sc.build);
    const std::string src = sc.tmp / "b";
    Scene::make_build(src);
    RunResult r = sc.import(src);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fixed(r.out), sc.success_report());
    EXPECT_TRUE(fs::is_symlink(sc.build));
    EXPECT_EQ(slurp(elsewhere + "/build-id"), "new");
    EXPECT_EQ(slurp(elsewhere + "/profile/save1.dat"), "player save");
    EXPECT_FALSE(fs::exists(sc.tmp / "other-drive/.tvrm.import"));
}

// The player keeps the build on another drive, linked from games/tvrm, and has an entry of their
// own named .tvrm.import beside it, the name under which an import puts the new build together
// there: the import is refused, naming that entry, and the entry, the build and everything else
// beside it stay as they were.
TEST(ImportBuild, APlayersEntryWhereTheNewBuildWouldBePutTogetherStopsTheImport) {
    const struct {
        const char* name;
        std::function<void(const std::string& entry, const std::string& elsewhere)> make;
    } entries[] = {
        {"a file", [](const std::string& p, const std::string&) { write_file(p, "the player's notes\n"); }},
        {"a folder",
         [](const std::string& p, const std::string&) {
             write_file(p + "/notes.txt", "the player's notes\n");
             write_file(p + "/profile/save1.dat", "a save the player keeps");
         }},
        {"a link to a folder",
         [](const std::string& p, const std::string& elsewhere) {
             write_file(elsewhere + "/notes.txt", "the player's notes\n");
             fs::create_directory_symlink(elsewhere, p);
         }},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        Scene sc;
        const std::string drive = sc.tmp / "other-drive", b = drive + "/tvrm", entry = drive + "/.tvrm.import";
        make_dir(drive);
        fs::rename(sc.build, b);
        fs::create_directory_symlink(b, sc.build);
        e.make(entry, sc.outside + "/linked");
        // What is at `path`, a link not followed: a file's bytes, a folder's files, a link's target.
        auto contents = [](const std::string& path) {
            using Contents = std::map<std::string, std::string>;
            if (fs::is_symlink(path)) return Contents{{"->", fs::read_symlink(path).string()}};
            if (fs::is_directory(path)) return snapshot(path);
            return Contents{{"file", slurp(path)}};
        };
        const auto entry_before = contents(entry), build_before = snapshot(b), outside_before = snapshot(sc.outside);
        const std::string src = sc.tmp / "stick/tvrm-build";
        Scene::make_build(src);

        RunResult r = sc.import(src);
        EXPECT_EQ(r.code, 1) << r.err;
        const std::string stage = fs::canonical(drive).string() + "/.tvrm.import";
        EXPECT_EQ(r.out, report("copy", "The build could not be copied in.",
                                "Copying into " + sc.build + " failed (" + stage +
                                    " is in the way: the new build is put together under that name, and Fernwick "
                                    "did not make what is there; nothing was changed).",
                                "Move or rename " + stage + ", then import again."));
        EXPECT_EQ(contents(entry), entry_before);
        EXPECT_EQ(snapshot(b), build_before);
        EXPECT_EQ(snapshot(sc.outside), outside_before);
        std::set<std::string> beside;
        for (const auto& it : fs::directory_iterator(drive))
            beside.insert(it.path().filename().string());
        EXPECT_EQ(beside, (std::set<std::string>{".tvrm.import", "tvrm"}));
        EXPECT_TRUE(fs::is_symlink(sc.build));
        EXPECT_FALSE(fs::exists(sc.home + "/games/.tvrm.previous"));
    }
}

// An import killed at any step of putting the new build together beside the build folder (the
// library's own, or the player's folder linked from it), of swapping it in, and of clearing up:
// the next import clears what the killed one left and installs the build whole, with the player's
// files kept and nothing left beside the build folder.
TEST(ImportBuild, AnImportKilledAtAnyStepLeavesTheNextOneFreeToInstall) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a linked build folder" : "the library's build folder");
        Scene sc;
        std::string b = sc.build;
        if (linked) {
            b = sc.tmp / "other-drive/tvrm";
            make_dir(sc.tmp / "other-drive");
            fs::rename(sc.build, b);
            fs::create_directory_symlink(b, sc.build);
        }
        const std::string drive = fs::canonical(fs::path(b).parent_path()).string();
        b = drive + "/tvrm";
        const std::string stage = drive + "/.tvrm.import", mark = stage + "/fernwick-import";
        const std::string spare = sc.home + "/games/.tvrm.previous";
        const std::string src = sc.tmp / "stick/tvrm-build";
        Scene::make_build(src);
        const EnvChanges two_renames = {{"FW_TEST_NO_EXCHANGE", "1"}};
        const struct {
            const char* name;
            std::string at;
            EnvChanges env;
        } cases[] = {
            {"once the staging folder is made", "make " + stage, {}},
            {"once it is marked", "make " + mark, {}},
            {"once the saves are carried over", "carry " + stage + "/build/profile", {}},
            {"once the new build is in it", "copy " + stage, {}},
            {"before the last look", "look " + stage, {}},
            {"once the builds are swapped", "swap " + stage, {}},
            {"once the old build is cleared up", "remove " + stage + "/build", {}},
            {"once the mark is removed", "remove " + mark, {}},
            {"between two renames", "rename " + spare, two_renames},
            {"after two renames", "rename " + b, two_renames},
            {"once the mark is removed after two renames", "remove " + mark, two_renames},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            write_file(src + "/build-id", c.name);
            EnvChanges env = c.env;
            env["FW_TEST_KILL_AT"] = c.at;
            RunResult killed = sc.import(src, env);
            ASSERT_EQ(killed.signal, SIGKILL) << killed.out << killed.err;

            RunResult r = sc.import(src);
            EXPECT_EQ(r.code, 0) << r.out << r.err;
            EXPECT_EQ(fixed(r.out), sc.success_report());
            EXPECT_EQ(slurp(sc.build + "/build-id"), c.name);
            EXPECT_EQ(slurp(sc.build + "/profile/save1.dat"), "player save");
            EXPECT_EQ(slurp(sc.build + "/profile/slot/2.dat"), "second save");
            EXPECT_EQ(slurp(sc.build + "/gx9.ini"), "player settings");
            EXPECT_FALSE(fs::exists(sc.build + "/fernwick-import"));
            EXPECT_FALSE(fs::exists(sc.build + "/build"));
            EXPECT_FALSE(fs::exists(fs::symlink_status(stage)));
            EXPECT_FALSE(fs::exists(spare));
            EXPECT_EQ(fs::is_symlink(sc.build), linked);
        }
    }
}

// An import stopped between the two renames of a swap (where the file system cannot swap two
// folders at once) left the old build set aside and no build folder: the next import puts it
// back first, so the player's files are carried over as always.
TEST(ImportBuild, AnOldBuildSetAsideIsRecovered) {
    Scene sc;
    fs::rename(sc.build, sc.home + "/games/.tvrm.previous");
    write_file(sc.home + "/games/.tvrm.import/half", "half-made build");
    const std::string src = sc.tmp / "b";
    Scene::make_build(src);
    RunResult r = sc.import(src);
    EXPECT_EQ(r.code, 0) << r.err;
    sc.expect_new_build();
}

// A set-aside old build holding a save that the build folder holds with other content stays, and
// the import is refused with both saves as they were.
TEST(ImportBuild, AnOldBuildSetAsideWithOtherSavesIsKept) {
    Scene sc;
    const std::string aside = sc.home + "/games/.tvrm.previous";
    write_file(aside + "/profile/save1.dat", "an older save");
    const std::string src = sc.tmp / "b";
    Scene::make_build(src);
    RunResult r = sc.import(src);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, report("copy", "The build could not be copied in.",
                            "Copying into " + sc.build + " failed (" + aside + " keeps saves that " + sc.build +
                                " does not hold as they are: " + aside + "/profile/save1.dat differs from " +
                                sc.build + "/profile/save1.dat).",
                            "Check the free space and permissions there, then import again."));
    EXPECT_EQ(slurp(aside + "/profile/save1.dat"), "an older save");
    EXPECT_EQ(slurp(sc.build + "/profile/save1.dat"), "player save");
    EXPECT_EQ(slurp(sc.build + "/build-id"), "old");
}

TEST(ImportBuild, ArchivesAtEachDepth) {
    struct Case {
        std::string name;   // archive file name
        std::string inner;  // where the build lies inside the archive ("" for its top)
        bool gzip;
    };
    const Case cases[] = {
        {"build.tar", "", false},
        {"build.tar", "tvrm-build", false},
        {"Build.TAR.GZ", "outer/tvrm-build", true},
        {"build.tar.gz", "tvrm-build", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " with the build at '" + c.inner + "'");
        Scene sc;
        const std::string base = sc.tmp / "pack";
        Scene::make_build(c.inner.empty() ? base : base + "/" + c.inner);
        // A folder listed before the build's, without a stamp, is passed over.
        write_file(base + "/" + (c.inner.find('/') == std::string::npos ? "" : "outer/") + "aaa-notes/readme.txt", "notes");
        const std::string archive = sc.tmp / c.name;
        make_tar(archive, base, ".", c.gzip);
        RunResult r = sc.import(archive);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(fixed(r.out), sc.success_report());
        sc.expect_new_build();
        EXPECT_EQ(snapshot(sc.tmp / "outside").size(), 1u);
    }
}

TEST(ImportBuild, ArchiveWithTheBuildThreeLevelsDownIsNotABuild) {
    Scene sc;
    const std::string base = sc.tmp / "pack";
    Scene::make_build(base + "/a/b/c");
    make_tar(sc.tmp / "deep.tar", base, "a", false);
    RunResult r = sc.import(sc.tmp / "deep.tar");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, report("not_built", "That folder is not a Fernwick build.",
                            "A build that Prepare made carries build-stamp.json; " + sc.home +
                                "/import/tvrm.tmp/a/b has none.",
                            kNotBuiltHint));
    sc.expect_old_build_kept();
}

TEST(ImportBuild, OnlyARegularFileWithAnArchiveEndingIsUnpacked) {
    // Folders whose names hold ".tar" are build folders like any other.
    for (const char* name : {"builds.tar", "my.tarball", "x.tar.gz"}) {
        SCOPED_TRACE(name);
        Scene sc;
        const std::string src = sc.tmp / name;
        Scene::make_build(src);
        RunResult r = sc.import(src);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(fixed(r.out), sc.success_report());
        sc.expect_new_build();
    }
    // A file named like an archive of another kind is not unpacked: it holds no build.
    Scene sc;
    const std::string file = sc.tmp / "notes.tarball";
    write_file(file, "not an archive");
    RunResult r = sc.import(file);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, report("not_built", "That folder is not a Fernwick build.",
                            "A build that Prepare made carries build-stamp.json; " + file + " has none.", kNotBuiltHint));
    sc.expect_old_build_kept();
}

TEST(ImportBuild, EitherProgramNameIsAGameProgram) {
    for (const char* program : {"fernwick", "fernwick.exe"}) {
        SCOPED_TRACE(program);
        Scene sc;
        const std::string src = sc.tmp / "b";
        Scene::make_build(src);
        fs::remove(src + "/fernwick");
        write_file(src + "/" + program, "#!/bin/sh\n");
        RunResult r = sc.import(src);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(slurp(sc.build + "/" + std::string(program)), "#!/bin/sh\n");
    }
}

// Every refusal: its texts, exit code 1, and the earlier build untouched.
TEST(ImportBuild, RefusalsHaveTheirTextsAndLeaveTheOldBuild) {
    const std::string mine = manifest_id("tvrm");
    struct Case {
        std::string what;
        // Makes the thing to import below `dir` and gives its path.
        std::function<std::string(const std::string& dir)> make;
        std::string kind, headline, explain, hint;  // "SRC" in explain stands for the made path
        EnvChanges env = {};
        bool with_copy = true;
    };
    const std::vector<Case> cases = {
        {"nothing there", [](const std::string& d) { return d + "/missing"; }, "not_found",
         "That build was not found.", "There is nothing at SRC.",
         "Pick the folder (or .tar) that Prepare made on your other computer."},
        {"no tar on this computer",
         [](const std::string& d) {
             Scene::make_build(d + "/pack/b");
             make_tar(d + "/b.tar", d + "/pack", "b", false);
             return d + "/b.tar";
         },
         "extract", "That archive could not be unpacked.", "tar is not on this computer.", kExtractHint,
         {{"PATH", "/nonexistent"}}},
        {"an archive tar cannot read",
         [](const std::string& d) {
             write_file(d + "/b.tar", std::string(3000, 'z'));
             return d + "/b.tar";
         },
         "extract", "That archive could not be unpacked.", "tar stopped with an error.", kExtractHint},
        {"no stamp",
         [](const std::string& d) {
             Scene::make_build(d + "/b");
             fs::remove(d + "/b/build-stamp.json");
             return d + "/b";
         },
         "not_built", "That folder is not a Fernwick build.",
         "A build that Prepare made carries build-stamp.json; SRC has none.", kNotBuiltHint},
        {"a stamp that is not an object",
         [](const std::string& d) {
             Scene::make_build(d + "/b", "[\"tvrm\"]");
             return d + "/b";
         },
         "not_built", "That folder is not a Fernwick build.",
         "A build that Prepare made carries build-stamp.json; SRC has none.", kNotBuiltHint},
        {"a stamp that is a folder",
         [](const std::string& d) {
             Scene::make_build(d + "/b");
             fs::remove(d + "/b/build-stamp.json");
             make_dir(d + "/b/build-stamp.json");
             return d + "/b";
         },
         "not_built", "That folder is not a Fernwick build.",
         "A build that Prepare made carries build-stamp.json; SRC has none.", kNotBuiltHint},
        {"another game",
         [mine](const std::string& d) {
             Scene::make_build(d + "/b", stamp_text("tvff", mine));
             return d + "/b";
         },
         "wrong_game", "That build is of another game.", "Its stamp says it is tvff; this card is tvrm.", ""},
        {"a game that is a number",
         [mine](const std::string& d) {
             Scene::make_build(d + "/b", "{\"game\": 7, \"copy_manifest\": \"" + mine + "\"}");
             return d + "/b";
         },
         "wrong_game", "That build is of another game.", "Its stamp says it is an unknown game; this card is tvrm.", ""},
        {"no copy added",
         [](const std::string& d) {
             Scene::make_build(d + "/b");
             return d + "/b";
         },
         "wrong_copy", "Add your copy of the game first.",
         "A build is only ever played against your own checked copy of the game.",
         "Use \u201cAdd your copy\u201d on this card, then import the build again.", {}, false},
        {"a stamp without a copy check",
         [](const std::string& d) {
             Scene::make_build(d + "/b", "{\"game\": \"tvrm\"}");
             return d + "/b";
         },
         "wrong_copy", "That build does not say which copy it was built from.",
         "Its stamp has no copy check in it; Fernwick cannot tell it matches yours.",
         "Build it again on the other computer with this Fernwick version."},
        {"another version",
         [](const std::string& d) {
             Scene::make_build(d + "/b", stamp_text("tvrm", "0123456789abcdef"));
             return d + "/b";
         },
         "wrong_copy", "That build was made from another version of the game.",
         "It was built from a copy whose check (01234567\u2026) differs from yours (" + mine.substr(0, 8) + "\u2026).",
         "Build it again on the other computer from a copy like yours, or add that copy here instead."},
        {"no game program",
         [](const std::string& d) {
             Scene::make_build(d + "/b");
             fs::remove(d + "/b/fernwick");
             return d + "/b";
         },
         "not_built", "That build has no game binary in it.", "SRC has the stamp but no fernwick.", ""},
        {"a link named like the game program",
         [](const std::string& d) {
             Scene::make_build(d + "/b");
             fs::remove(d + "/b/fernwick");
             fs::create_symlink("/bin/true", d + "/b/fernwick");
             return d + "/b";
         },
         "not_built", "That build has no game binary in it.", "SRC has the stamp but no fernwick.", ""},
        {"a link inside the build",
         [](const std::string& d) {
             Scene::make_build(d + "/b");
             fs::create_symlink(d + "/../outside/victim", d + "/b/data/notes");
             return d + "/b";
         },
         "not_built", "That folder is not a Fernwick build.",
         "SRC holds a link (data/notes), and a build that Prepare made holds none.", kNotBuiltHint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene sc(c.with_copy);
        const std::string path = c.make(sc.tmp / "stick");
        RunResult r = sc.import(path, c.env);
        EXPECT_EQ(r.code, 1) << r.err;
        const std::string explain = std::regex_replace(c.explain, std::regex("SRC"), path);
        EXPECT_EQ(r.out, report(c.kind, c.headline, explain, c.hint));
        sc.expect_old_build_kept();
    }
}

TEST(ImportBuild, MissingPathIsAUsageError) {
    Scene sc;
    RunResult r = sc.launcher({"--import-build", "tvrm"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    sc.expect_old_build_kept();
}

TEST(ImportBuild, TheAliasNamesTheGameAndTheReportItsId) {
    Scene sc;
    const std::string src = sc.tmp / "b";
    Scene::make_build(src);
    RunResult r = sc.launcher({"--import-build", "remaster", src});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fixed(r.out), sc.success_report());
}

// A copy that fails on its way (here a file larger than the launcher may write) leaves the earlier
// build as it was and no half-made build beside it.
TEST(ImportBuild, ACopyThatFailsHalfwayLeavesTheOldBuild) {
    Scene sc;
    const std::string src = sc.tmp / "b";
    Scene::make_build(src);
    write_file(src + "/data/big.bin", std::string(200000, 'b'));
    std::vector<std::string> args = {"-c", "ulimit -f 64; trap '' XFSZ; exec \"$0\" \"$@\"", launcher_path(),
                                     "--home", sc.home, "--import-build", "tvrm", src};
    RunResult r = run_program("/bin/sh", args, sc.tmp / "user");
    EXPECT_EQ(r.code, 1) << r.err;
    Json j;
    ASSERT_TRUE(json_parse(r.out, j)) << r.out;
    EXPECT_EQ(j["kind"].s(), "copy");
    EXPECT_EQ(j["headline"].s(), "The build could not be copied in.");
    EXPECT_EQ(j["explain"].s(), "Copying into " + sc.build + " failed (data/big.bin: File too large).");
    EXPECT_EQ(j["hint"].s(), "Check the free space and permissions there, then import again.");
    sc.expect_old_build_kept();
}

// The explanation of a refused import whose explanation is "Copying into BUILD failed (...)": what
// is in the brackets.
std::string copy_failure_reason(const Scene& sc, const RunResult& r) {
    Json j;
    EXPECT_TRUE(json_parse(r.out, j)) << r.out << r.err;
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(j["kind"].s(), "copy");
    EXPECT_EQ(j["headline"].s(), "The build could not be copied in.");
    EXPECT_EQ(j["hint"].s(), "Check the free space and permissions there, then import again.");
    const std::string explain = j["explain"].s(), head = "Copying into " + sc.build + " failed (";
    if (explain.rfind(head, 0) != 0 || explain.size() < head.size() + 2 || explain.substr(explain.size() - 2) != ").") {
        ADD_FAILURE() << "not a copy failure of " << sc.build << ": " << explain;
        return std::string();
    }
    return explain.substr(head.size(), explain.size() - head.size() - 2);
}

// A folder that the launcher's user may list but not search (mode 0444) holding two files the
// launcher cannot look at: among the saves of the old build, or in the build brought in. The import
// is refused, naming one of the two files, with the old build whole and nothing left beside it;
// once the player has made the folder searchable again, the import installs the build with both
// files. The super-user may search any folder: run as the super-user, the test runs the launcher
// as an ordinary user.
TEST(ImportBuild, AFolderTheLauncherCannotSearchStopsTheImport) {
    const bool root = ::geteuid() == 0;
    if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs setpriv to run the launcher as another user";
    for (const bool in_old_build : {true, false}) {
        SCOPED_TRACE(in_old_build ? "among the old build's saves" : "in the build brought in");
        Scene sc;
        const std::string src = sc.tmp / "stick/tvrm-build";
        Scene::make_build(src);
        const std::string locked = in_old_build ? sc.build + "/profile/locked" : src + "/data/locked";
        write_file(locked + "/a.sav", "file a");
        write_file(locked + "/b.sav", "file b");
        if (root) {
            // Everything of the test belongs to that user, as a player's own files do.
            ASSERT_EQ(::chmod(sc.tmp.path().c_str(), 0755), 0);
            ASSERT_EQ(::lchown(sc.tmp.path().c_str(), 65534, 65534), 0);
            for (const auto& e : fs::recursive_directory_iterator(sc.tmp.path()))
                ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0) << e.path();
        }
        ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
        auto import = [&] {
            if (!root) return sc.import(src);
            return run_program("/usr/bin/setpriv",
                               {"--reuid=65534", "--regid=65534", "--clear-groups", launcher_path(), "--home",
                                sc.home, "--import-build", "tvrm", src},
                               sc.tmp / "user");
        };
        const auto before = snapshot(sc.build);

        const RunResult r = import();
        const std::string reason = copy_failure_reason(sc, r);
        EXPECT_TRUE(reason == "could not look at " + locked + "/a.sav: Permission denied" ||
                    reason == "could not look at " + locked + "/b.sav: Permission denied")
            << reason;
        EXPECT_EQ(snapshot(sc.build), before);
        EXPECT_FALSE(fs::exists(fs::symlink_status(sc.home + "/games/.tvrm.import")));
        EXPECT_FALSE(fs::exists(sc.home + "/games/.tvrm.previous"));

        ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
        const RunResult again = import();
        EXPECT_EQ(again.code, 0) << again.out << again.err;
        EXPECT_EQ(fixed(again.out), sc.success_report());
        EXPECT_EQ(slurp(sc.build + "/build-id"), "new");
        const std::string kept = in_old_build ? sc.build + "/profile/locked" : sc.build + "/data/locked";
        EXPECT_EQ(slurp(kept + "/a.sav"), "file a");
        EXPECT_EQ(slurp(kept + "/b.sav"), "file b");
        EXPECT_EQ(slurp(sc.build + "/profile/save1.dat"), "player save");
        EXPECT_FALSE(fs::exists(fs::symlink_status(sc.home + "/games/.tvrm.import")));
    }
}

// A save whose full path is longer than the system takes for a path (4,095 bytes), in a folder
// whose own path is not (also below the staging folder): the import is refused, naming the save
// (its path shortened), with the old build whole and nothing left beside it; once the player has
// moved the save up, the next import installs the build with it.
TEST(ImportBuild, ASaveBeyondThePathLimitStopsTheImport) {
    Scene sc;
    const std::string src = sc.tmp / "stick/tvrm-build";
    Scene::make_build(src);
    std::string dir = sc.build + "/profile";
    const std::string part(200, 'd');
    while (dir.size() + 1 + part.size() <= 3990) dir += "/" + part;
    dir += "/" + std::string(3990 - dir.size() - 1, 'e');
    ASSERT_EQ(dir.size(), 3990u);
    make_dir(dir);
    const std::string name = std::string(146, 's') + ".sav";
    // The save can only be reached from its folder.
    const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    auto read_save = [&] {
        const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC);
        char buf[64] = {};
        const ssize_t n = fd < 0 ? -1 : ::read(fd, buf, sizeof buf);
        if (fd >= 0) ::close(fd);
        return n < 0 ? std::string("<unreadable>") : std::string(buf, static_cast<std::size_t>(n));
    };
    {
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "far save", 8), 8);
        ::close(fd);
    }

    const RunResult r = sc.import(src);
    const std::string reason = copy_failure_reason(sc, r);
    const std::string full = dir + "/" + name;
    EXPECT_EQ(reason.rfind("could not look at " + full.substr(0, 60), 0), 0u) << reason;
    const std::string tail = "/" + name + ": File name too long";
    EXPECT_TRUE(reason.size() > tail.size() && reason.compare(reason.size() - tail.size(), tail.size(), tail) == 0)
        << reason;
    EXPECT_LT(reason.size(), 600u) << "the path is shortened";
    EXPECT_EQ(read_save(), "far save");
    EXPECT_EQ(slurp(sc.build + "/build-id"), "old");
    EXPECT_EQ(slurp(sc.build + "/gx9.ini"), "player settings");
    EXPECT_FALSE(fs::exists(fs::symlink_status(sc.home + "/games/.tvrm.import")));
    EXPECT_FALSE(fs::exists(sc.home + "/games/.tvrm.previous"));

    ASSERT_EQ(::renameat(folder, name.c_str(), AT_FDCWD, (sc.build + "/profile/far.sav").c_str()), 0);
    ::close(folder);
    const RunResult again = sc.import(src);
    EXPECT_EQ(again.code, 0) << again.out << again.err;
    EXPECT_EQ(fixed(again.out), sc.success_report());
    EXPECT_EQ(slurp(sc.build + "/build-id"), "new");
    EXPECT_EQ(slurp(sc.build + "/profile/far.sav"), "far save");
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_FALSE(fs::exists(fs::symlink_status(sc.home + "/games/.tvrm.import")));
}

// A walk that cannot go on is a failure, never a partial success.
TEST(ImportBuild, FoldersNestedTooDeepFailTheImport) {
    Scene sc;
    const std::string src = sc.tmp / "b";
    Scene::make_build(src);
    std::string deep = src + "/data";
    for (int i = 0; i < 70; ++i) deep += "/d";
    write_file(deep + "/leaf", "x");
    RunResult r = sc.import(src);
    EXPECT_EQ(r.code, 1);
    Json j;
    ASSERT_TRUE(json_parse(r.out, j)) << r.out;
    EXPECT_EQ(j["kind"].s(), "copy");
    EXPECT_NE(j["explain"].s().find("nested more than 64 deep"), std::string::npos) << j["explain"].s();
    sc.expect_old_build_kept();
}

// Archives made to reach outside the folder they are unpacked into are refused, and nothing
// outside that folder changes.
TEST(ImportBuild, HostileArchivesAreRefused) {
    using namespace tar_writer;
    const std::string stamp = stamp_text("tvrm", manifest_id("tvrm"));
    auto build_members = [&](const std::string& at) {
        return std::vector<Member>{folder(at), file(at + "build-stamp.json", stamp), file(at + "fernwick", "#!/bin/sh\n", 0755),
                                   file(at + "build-id", "new")};
    };
    struct Case {
        std::string what;
        std::function<std::vector<Member>(const std::string& outside)> members;
        std::string explain;  // empty: any explanation
    };
    const std::vector<Case> cases = {
        {"an absolute member",
         [&](const std::string& out) {
             auto m = build_members("b/");
             m.push_back(file(out + "/evil", "written from the archive"));
             return m;
         },
         "Its member OUT/evil would land outside the folder it is unpacked into."},
        {"a member climbing out with ..",
         [&](const std::string&) {
             auto m = build_members("b/");
             m.push_back(file("b/../../../../outside/evil", "written from the archive"));
             return m;
         },
         "Its member b/../../../../outside/evil would land outside the folder it is unpacked into."},
        {"a link to a file outside",
         [&](const std::string& out) {
             auto m = build_members("b/");
             m.push_back(link_to("b/notes", out + "/victim"));
             return m;
         },
         "Its member b/notes is a link; a build holds none."},
        {"a link named like the game program",
         [&](const std::string&) {
             return std::vector<Member>{folder("b/"), file("b/build-stamp.json", stamp), link_to("b/fernwick", "/bin/true")};
         },
         "Its member b/fernwick is a link; a build holds none."},
        {"a folder replaced by a link",
         [&](const std::string& out) {
             auto m = build_members("b/");
             m.push_back(folder("b/data/"));
             m.push_back(link_to("b/data", out));
             m.push_back(file("b/data/evil", "written through the link"));
             return m;
         },
         "Its member b/data is given twice."},
        {"a link with members below it",
         [&](const std::string& out) {
             auto m = build_members("b/");
             m.push_back(link_to("b/data", out));
             m.push_back(file("b/data/evil", "written through the link"));
             return m;
         },
         "Its member b/data is not a folder, yet b/data/evil lies below it."},
        {"a hard link to a file outside",
         [&](const std::string& out) {
             auto m = build_members("b/");
             m.push_back(hard_link_to("b/victim", out + "/victim"));
             return m;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene sc;
        const std::string archive = sc.tmp / "hostile.tar";
        write(archive, c.members(sc.outside));
        RunResult r = sc.import(archive);
        EXPECT_EQ(r.code, 1) << r.err;
        Json j;
        ASSERT_TRUE(json_parse(r.out, j)) << r.out;
        EXPECT_EQ(j["kind"].s(), "extract");
        EXPECT_EQ(j["headline"].s(), "That archive could not be unpacked.");
        EXPECT_EQ(j["hint"].s(), kExtractHint);
        if (!c.explain.empty()) {
            EXPECT_EQ(j["explain"].s(), std::regex_replace(c.explain, std::regex("OUT"), sc.outside));
        }
        sc.expect_old_build_kept();
        EXPECT_FALSE(fs::exists(sc.tmp / "evil"));
        // Nothing that reaches outside is left in the data folder either.
        std::error_code ec;
        for (fs::recursive_directory_iterator it(sc.home + "/import", ec), end; !ec && it != end; it.increment(ec))
            EXPECT_FALSE(it->is_symlink()) << it->path();
    }
}

// What tar prints on standard error while it lists an archive lands in the import's log, as its
// unpacking output does, and never on the launcher's own standard error.
TEST(ImportBuild, WhatTarSaysWhileListingGoesToTheImportLog) {
    using namespace tar_writer;
    struct Case {
        const char* what;
        std::string archive;  // the bytes of the file given to the import
        std::string said;     // a line of what the system's tar says
    };
    const std::string stamp = stamp_text("tvrm", manifest_id("tvrm"));
    const Case cases[] = {
        // tar warns that it would strip the "/"; the name itself is refused.
        {"an absolute member",
         archive({folder("b/"), file("b/build-stamp.json", stamp), file("/tmp/evil", "from the archive")}),
         "Removing leading `/' from member names"},
        {"not an archive", std::string(4096, 'x'), "This does not look like a tar archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene sc;
        write_file(sc.home + "/logs/import-tvrm.log", "an earlier import\n");
        const std::string path = sc.tmp / "in.tar";
        write_file(path, c.archive);
        RunResult r = sc.import(path);
        EXPECT_EQ(r.code, 1);
        Json j;
        ASSERT_TRUE(json_parse(r.out, j)) << r.out;
        EXPECT_EQ(j["kind"].s(), "extract");
        EXPECT_EQ(r.err, "");
        const std::string log = slurp(sc.home + "/logs/import-tvrm.log");
        EXPECT_EQ(log.rfind("an earlier import\n", 0), 0u) << log;  // appended
        EXPECT_NE(log.find(c.said), std::string::npos) << log;
        sc.expect_old_build_kept();
    }
}

// tar killed while it unpacks: the earlier build is untouched and still plays.
TEST(ImportBuild, AKilledTarLeavesThePreviousBuildPlayable) {
    Scene sc;
    const std::string path = archive_for_fake_tar(sc);
    RunResult r = sc.import(sc.tmp / "b.tar", {{"PATH", path}, {"FAKE_TAR_MODE", "killed"}});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, report("extract", "That archive could not be unpacked.", "tar stopped with an error.", kExtractHint));
    sc.expect_old_build_kept();
    EXPECT_NE(slurp(sc.home + "/logs/import-tvrm.log").find("fake tar: -xf"), std::string::npos);

    RunResult play = sc.launcher({"--play", "tvrm"});
    EXPECT_EQ(play.code, 0) << play.err;
    EXPECT_EQ(lines_of(slurp(sc.build + "/play.args")).at(0), sc.build + "/fernwick");
}

// The next archive import starts from an empty unpacking folder, whatever the last one left.
TEST(ImportBuild, LeftoversOfAnEarlierArchiveAreNotImported) {
    Scene sc;
    Scene::make_build(sc.home + "/import/tvrm.tmp/left-behind");
    write_file(sc.tmp / "pack/empty/readme.txt", "no build here");
    make_tar(sc.tmp / "empty.tar", sc.tmp / "pack", "empty", false);
    RunResult r = sc.import(sc.tmp / "empty.tar");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, report("not_built", "That folder is not a Fernwick build.",
                            "A build that Prepare made carries build-stamp.json; " + sc.home +
                                "/import/tvrm.tmp/empty has none.",
                            kNotBuiltHint));
    sc.expect_old_build_kept();
}

}  // namespace
