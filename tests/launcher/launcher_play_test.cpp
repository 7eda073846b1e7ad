// The real launcher against the fake game program: --status states that need a build, --play and
// its aliases, --skip, and the window choices passed to the game.
#include "launcher/src/json.h"
#include "launcher/src/proc.h"
#include "launcher/src/sha256.h"
#include "launcher/fake_game_home.h"

#include <algorithm>
#include <atomic>
#include <regex>

using namespace fake_game;

namespace {

// The result points into `status` and lasts only as long as that document. An id that isn't listed
// gives kNull, so the caller sees empty strings and a failed comparison, not a crash.
const Json& game_status(const Json& status, const std::string& id) {
    for (std::size_t i = 0; i < status["games"].size(); ++i)
        if (status["games"][i]["id"].s() == id)
            return status["games"][i];
    return kNull;
}

// Runs --status and gives the game's object of the report.
Json status_of(const Home& home, const std::string& id) {
    RunResult r = home.launcher({"--status"});
    EXPECT_EQ(r.code, 0) << r.err;
    Json status;
    std::string why;
    EXPECT_TRUE(json_parse(r.out, status, &why)) << why << "\n" << r.out;
    // Returned by value: the object is copied out before the local document it lies in is
    // destroyed.
    return game_status(status, id);
}

// Compares whole lines, so a line that merely contains the wanted text doesn't count.
bool has_line(const std::string& text, const std::string& line) {
    for (const std::string& l : lines_of(text))
        if (l == line)
            return true;
    return false;
}

std::string sha256_hex(const fs::path& p) {
    // Room for 64 hex digits and the terminating zero that the conversion to a string relies on.
    char hex[65] = {};
    EXPECT_EQ(sha256_file(p.c_str(), hex, nullptr, nullptr), 0);
    return hex;
}

}  // namespace

TEST(LauncherStatus, StatesOfABuiltGame) {
    Home home;
    home.add_checked_copy("tvrm");
    home.install_build("tvrm");
    // The copy's version comes from the manifest, so the expected sentences follow it. The build's
    // version is a separate thing, reported by the fake program itself.
    const std::string version = manifest_get("tvrm")->version;

    // Without a shader list there is nothing to prepare, so the game is ready with no marker at
    // all.
    Json g = status_of(home, "tvrm");
    EXPECT_EQ(g["state"].s(), "ready");
    EXPECT_EQ(g["detail"].s(), "Version " + version + " checked on 2025-03-01.");
    EXPECT_EQ(g["build_version"].s(), "1.0.12");
    EXPECT_EQ(g["build_game"].s(), "tvrm");

    const fs::path list = home.build("tvrm") + "/shader-list.bin";
    write_file(list, "shader list");
    // Taken after the list is written, since the marker must name the hash of the list as it lies
    // on disk.
    const std::string hash = sha256_hex(list);
    struct Case { const char* name; std::string marker; bool write_marker; std::string state, detail; };
    // A missing and an empty marker both count as a first start. A marker with another hash, or
    // with the right hash and a carriage return behind it, counts as changed lists. The matching
    // line need not be the first in the file.
    const Case cases[] = {
        {"no marker", "", false, "needs_shaders", "Shaders get prepared when you press PLAY (first start; about a minute, only once)."},
        {"empty marker", "", true, "needs_shaders", "Shaders get prepared when you press PLAY (first start; about a minute, only once)."},
        {"other lists", "shader-list " + std::string(64, '0') + "\n", true, "needs_shaders",
         "Shaders get prepared when you press PLAY (the shader lists changed; about a minute, only once)."},
        {"carriage return", "shader-list " + hash + "\r\n", true, "needs_shaders",
         "Shaders get prepared when you press PLAY (the shader lists changed; about a minute, only once)."},
        {"prepared", "other line\nshader-list " + hash + "\n", true, "ready", "Version " + version + " checked on 2025-03-01."},
    };
    for (const Case& c : cases) {
        // Removed first, so that a case without a marker can't see the one an earlier case left.
        fs::remove(home.build("tvrm") + "/shader-prepared.id");
        if (c.write_marker)
            write_file(home.build("tvrm") + "/shader-prepared.id", c.marker);
        g = status_of(home, "tvrm");
        EXPECT_EQ(g["state"].s(), c.state) << c.name;
        EXPECT_EQ(g["detail"].s(), c.detail) << c.name;
    }

    // An older build is reported before its unprepared shaders.
    fs::remove(home.build("tvrm") + "/shader-prepared.id");
    home.steer("tvrm", "VERSION=1.0.11\nGAME=tvff\n");
    g = status_of(home, "tvrm");
    EXPECT_EQ(g["state"].s(), "update_available");
    EXPECT_EQ(g["detail"].s(), "Plays as before. Prepare the update when you like for the newest fixes; your saves and settings stay.");
    EXPECT_EQ(g["build_version"].s(), "1.0.11");
    // The program's own answer is passed on as it is, even though it names another game than the
    // folder it was found in.
    EXPECT_EQ(g["build_game"].s(), "tvff");
}

// The marker the game program writes after preparing its shaders makes the game ready.
TEST(LauncherStatus, ShadersPreparedByTheGameProgram) {
    Home home;
    home.add_checked_copy("tvrm");
    home.install_build("tvrm");
    write_file(home.build("tvrm") + "/shader-list.bin", "shader list");
    EXPECT_EQ(status_of(home, "tvrm")["state"].s(), "needs_shaders");
    std::string out;
    // Starts the fake program directly, not through the launcher, so that the marker is the
    // program's work and the launcher only has to recognise it.
    ASSERT_EQ(proc_run({home.build("tvrm") + "/fernwick", "--prepare-shaders", "--exefs", home.copy("tvrm") + "/exefs",
                        "--romfs", home.copy("tvrm") + "/romfs"},
                       home.build("tvrm"), {}, out, 30000),
              0);
    EXPECT_EQ(status_of(home, "tvrm")["state"].s(), "ready");
}

// A dump that fails leaves the version empty: the build is judged by its files alone.
TEST(LauncherStatus, DumpErrorsLeaveTheVersionEmpty) {
    Home home;
    home.add_checked_copy("tvrm");
    home.install_build("tvrm");
    for (const char* mode : {"garbage", "empty", "nogroups", "exit:1", "crash"}) {
        // Version 1.0.11 would make the state update_available if it were read, as in
        // StatesOfABuiltGame. "ready" therefore shows that nothing from the failed dump was used.
        home.steer("tvrm", std::string("VERSION=1.0.11\nDUMP=") + mode + "\n");
        Json g = status_of(home, "tvrm");
        EXPECT_EQ(g["state"].s(), "ready") << mode;
        EXPECT_EQ(g["build_version"].s(), "") << mode;
        EXPECT_EQ(g["build_game"].s(), "") << mode;
    }
    // Without a copy the program is still asked.
    home.install_build("tvff", "GAME=tvff\n");
    Json g = status_of(home, "tvff");
    EXPECT_EQ(g["state"].s(), "not_installed");
    EXPECT_EQ(g["build_game"].s(), "tvff");
}

TEST(LauncherPlay, StartsTheGameAndGivesItsExitCode) {
    Home home;
    home.add_checked_copy("tvrm");
    home.install_build("tvrm", "PLAY=exit:7\n");
    RunResult r = home.launcher({"--play", "tvrm"});
    EXPECT_EQ(r.code, 7) << r.err;
    // Standard output stays empty: the launcher's own message goes to standard error and the
    // game's output to the log.
    EXPECT_EQ(r.out, "");

    std::smatch m;
    // The log is named after the game, eight digits and six digits. The second group catches its
    // full path, which the next checks use to find and read it.
    const std::regex started("launcher: tvrm started \\(pid ([0-9]+)\\), log (.*/logs/tvrm-[0-9]{8}-[0-9]{6}\\.log)\n");
    ASSERT_TRUE(std::regex_search(r.err, m, started)) << r.err;
    EXPECT_EQ(fs::path(m[2].str()).parent_path(), home.path() + "/logs");
    // Both output streams of the game end up in the one log.
    EXPECT_EQ(slurp(m[2].str()), "fake game: playing\nfake game: a line on standard error\n");

    const std::string build = home.build("tvrm"), copy = home.copy("tvrm");
    // The whole list is compared, so an added, missing or reordered argument fails. The first
    // entry is the program's own path, and all paths are absolute.
    EXPECT_EQ(lines_of(home.record("tvrm", "play.args")),
              (std::vector<std::string>{build + "/fernwick", "--exefs", copy + "/exefs", "--romfs", copy + "/romfs",
                                        "--profile", build + "/profile"}));
    EXPECT_EQ(home.record("tvrm", "play.cwd"), build + "\n");
    EXPECT_EQ(slurp(home.path() + "/last-played"), "tvrm\n");
    // The library was loaded (one dump), then play refreshed (a second), then the game ran.
    std::vector<std::string> calls = home.calls("tvrm");
    ASSERT_EQ(calls.size(), 3u);
    // A recorded call starts with its kind and a tab; "play" and the tab are the five characters
    // compared.
    EXPECT_EQ(calls[2].substr(0, 5), "play\t");
}

TEST(LauncherPlay, AliasesAndEndings) {
    Home home;
    home.add_checked_copy("tvrm");
    home.install_build("tvrm");
    struct Case { std::vector<std::string> args; const char* control; int code; };
    // The exit codes mostly differ from case to case, so a result can be traced to the game run
    // that gave it. A crash by signal 11 comes out as 139.
    const Case cases[] = {
        {{"--play", "remaster"}, "PLAY=exit:0", 0},
        {{"--play", "remaster-hd"}, "PLAY=exit:3", 3},
        {{"--remaster"}, "PLAY=exit:4", 4},
        {{"--status", "--remaster"}, "PLAY=exit:5", 5},  // the last action wins
        {{"--play", "tvrm"}, "PLAY=crash", 128 + 11},    // killed by a signal: 128 + the signal
        {{"--play", "tvrm"}, "PLAY=sleep:1", 0},        // waits for the game
    };
    for (const Case& c : cases) {
        home.steer("tvrm", c.control);
        RunResult r = home.launcher(c.args);
        EXPECT_EQ(r.code, c.code) << c.control << "\n" << r.err;
        // Exit code 0 alone wouldn't prove that a game ran, so the start message is checked as
        // well.
        EXPECT_NE(r.err.find("launcher: tvrm started (pid "), std::string::npos) << r.err;
    }
}

// Two kinds of refusal are told apart by exit code: 1 for a known game that can't start yet, 2 for
// a name the launcher doesn't know.
TEST(LauncherPlay, Refusals) {
    Home home;
    const std::string name = manifest_get("tvrm")->name;

    // Not installed: with or without a build, the refresh's sentence says why.
    const std::string not_installed = "launcher: " + name + " can't start yet: Add your own extracted copy of the "
                                      "game to start.\nOpen Fernwick to finish setting it up.\n";
    RunResult r = home.launcher({"--play", "tvrm"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, not_installed);
    home.install_build("tvrm");
    r = home.launcher({"--play", "tvrm"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, not_installed);
    // Both dumps belong to the second run, one for loading the library and one for the refresh
    // before playing. The first run had no program to call.
    EXPECT_EQ(home.calls("tvrm").size(), 2u);  // the two dumps; no play

    // Checked copy, no program.
    home.add_checked_copy("tvrm");
    // Only the program goes; the build folder stays. With the copy now checked, the reason given
    // moves on from the copy to the build.
    fs::remove(home.build("tvrm") + "/fernwick");
    // This names the other game, which has neither copy nor build here, so it is refused too.
    r = home.launcher({"--frostfall"});
    EXPECT_EQ(r.code, 1);
    r = home.launcher({"--play", "tvrm"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "launcher: " + name + " can't start yet: Your copy is checked. The game still has to be built "
                     "for this computer.\nOpen Fernwick to finish setting it up.\n");

    // Unknown games are usage errors.
    r = home.launcher({"--play", "thornvale"});
    EXPECT_EQ(r.code, 2);
    // Only the first line is compared, which leaves room for more text after it. at() throws if
    // there is no line, where [] would be undefined.
    EXPECT_EQ(lines_of(r.err).at(0), "launcher: Unknown game 'thornvale'. Use --play remaster or --play frostfall.");
    // A missing name is treated as an empty one and gets the same message.
    r = home.launcher({"--play"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(lines_of(r.err).at(0), "launcher: Unknown game ''. Use --play remaster or --play frostfall.");
}

TEST(LauncherSkip, PicksTheGameToPlay) {
    Home home;
    home.add_checked_copy("tvrm");
    home.add_checked_copy("tvff");
    // The two exit codes tell which game was started: 11 for tvrm, 22 for tvff.
    home.install_build("tvrm", "PLAY=exit:11\n");
    home.install_build("tvff", "PLAY=exit:22\n");

    struct Case { const char* last_played; std::vector<std::string> args; int code; };
    // last-played may hold an alias as well as an id: "frostfall" leads to tvff. A name given
    // after --skip goes before the file, and a name in the file that fits no game is passed over
    // without an error.
    const Case cases[] = {
        {nullptr, {"--skip"}, 11},               // nothing played yet: the first playable game
        {"frostfall\n", {"--skip"}, 22},         // the one played last
        {"tvff\n", {"--skip", "remaster"}, 11},  // the named one
        {"nonsense\n", {"--skip"}, 11},
    };
    for (const Case& c : cases) {
        // Each run that plays writes this file again, so it has to go before a case that expects
        // none.
        fs::remove(home.path() + "/last-played");
        if (c.last_played)
            write_file(home.path() + "/last-played", c.last_played);
        RunResult r = home.launcher(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
    }

    // The game played last can't start: the first playable one plays instead.
    fs::remove(home.build("tvff") + "/fernwick");
    write_file(home.path() + "/last-played", "tvff\n");
    EXPECT_EQ(home.launcher({"--skip"}).code, 11);

    // A wrong name in last-played is passed over, but one given on the command line is a usage
    // error.
    RunResult r = home.launcher({"--skip", "nosuchgame"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(lines_of(r.err).at(0), "launcher: unknown game 'nosuchgame'");
}

// With nothing to play --skip opens the window instead; the run is ended as soon as it says so.
TEST(LauncherSkip, NothingReadyOpensTheWindow) {
    // Each game lacks one half: tvrm has a copy but no build, tvff a build but no copy. Neither
    // can start, whether --skip chooses or a game is named.
    Home home;
    home.add_checked_copy("tvrm");
    home.install_build("tvff", "PLAY=exit:22\n");  // built, but without a copy
    for (std::vector<std::string> args : {std::vector<std::string>{"--skip"}, {"--skip", "tvrm"}, {"--skip", "frostfall"}}) {
        std::atomic<bool> said{false};
        std::string text;
        ProcStream run;
        run.argv = {FW_BIN_DIR "/fernwick-launcher"};
        run.argv.insert(run.argv.end(), args.begin(), args.end());
        // The dummy video driver and the blank display names keep a real window from appearing on
        // the machine that runs the test.
        run.env = {"FW_LAUNCHER_HOME=" + home.path(), "FW_LAUNCHER_NO_UPDATE=1", "SDL_VIDEO_DRIVER=dummy",
                   "DISPLAY=", "WAYLAND_DISPLAY="};
        // The awaited sentence is written to standard error, so that stream has to reach on_output
        // too.
        run.join_stderr = true;
        // Ends the run after a minute if the sentence never comes; the check on the text then
        // fails, and the test doesn't hang.
        run.timeout_ms = 60000;
        run.cancel = &said;
        run.on_output = [&](std::string_view piece) {
            // Output comes in pieces that may split the sentence, so the search runs over all the
            // text so far. The newline in the search text makes sure the line is complete before
            // the run is cancelled.
            text.append(piece);
            if (text.find("opening Fernwick\n") != std::string::npos)
                said = true;
        };
        // The result isn't looked at: the run is meant to be cut short, so its exit code tells
        // nothing about the launcher.
        proc_stream(run);
        EXPECT_TRUE(has_line(text, "launcher: no game is ready to play yet; opening Fernwick")) << text;
        EXPECT_EQ(text.find("started (pid"), std::string::npos) << text;
    }
    // Covers all three runs together: tvff was asked for its settings but never played.
    for (const std::string& call : home.calls("tvff"))
        EXPECT_EQ(call.substr(0, 5), "dump\t");
}

// GX9_FULLSCREEN and GX9_WINDOW_SIZE reach the game only after an explicit choice, and only for
// a run that starts the game.
TEST(LauncherPlay, WindowChoicesReachTheGame) {
    Home home;
    home.add_checked_copy("tvrm");
    home.install_build("tvrm");
    struct Case { std::vector<std::string> args; std::vector<std::string> expected; };
    // Without an option no variable is set at all, which differs from GX9_FULLSCREEN=0. The
    // options work before and after the action, and the trailing x of "1280x720x" is dropped.
    const Case cases[] = {
        {{"--play", "tvrm"}, {}},
        {{"--play", "tvrm", "--fullscreen"}, {"GX9_FULLSCREEN=1"}},
        {{"--windowed", "--skip"}, {"GX9_FULLSCREEN=0"}},
        {{"--resolution", "1920x1080", "--remaster"}, {"GX9_WINDOW_SIZE=1920x1080"}},
        {{"--size", "1280x720x", "--fullscreen", "--play", "tvrm"}, {"GX9_FULLSCREEN=1", "GX9_WINDOW_SIZE=1280x720"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(home.launcher(c.args).code, 0);
        std::vector<std::string> gx9;
        for (std::string line : lines_of(home.record("tvrm", "play.env"))) {  // export NAME='VALUE'
            if (line.rfind("export GX9_", 0) != 0)
                continue;
            // Cuts the seven characters of "export " and then the quotes: export
            // GX9_FULLSCREEN='1' becomes GX9_FULLSCREEN=1.
            line.erase(0, 7);
            line.erase(std::remove(line.begin(), line.end(), '\''), line.end());
            gx9.push_back(line);
        }
        // Sorted so that the order in the environment doesn't matter; the expected lists have to
        // be in alphabetical order.
        std::sort(gx9.begin(), gx9.end());
        EXPECT_EQ(gx9, c.expected) << c.args[0];
    }
    ASSERT_EQ(home.launcher({"--fullscreen", "--resolution", "1920x1080", "--status"}).code, 0);
    // Looks at the dump's environment because --status plays nothing, and play.env still holds the
    // variables of the last case above.
    EXPECT_EQ(home.record("tvrm", "dump.env").find("GX9_"), std::string::npos);
}
