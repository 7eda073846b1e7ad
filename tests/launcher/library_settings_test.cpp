// The game program's settings calls and what the state refresh takes from them, driven against
// the fake game program.
#include "launcher/src/game_lock.h"
#include "launcher/src/json.h"
#include "launcher/src/library.h"
#include "launcher/fake_game_home.h"

#include <chrono>
#include <cstdlib>

#include <signal.h>

using namespace fake_game;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

}  // namespace

TEST(LibrarySettings, DumpAnswersAndErrors) {
    Home home;
    home.install_build("tvrm");
    Library lib(home.path());
    lib.load();
    Game& g = *lib.find("tvrm");
    ASSERT_FALSE(g.exe.empty());

    Json dump;
    std::string err;
    ASSERT_TRUE(lib.settings_dump(g, dump, &err)) << err;
    EXPECT_EQ(dump["version"].s(), "1.0.12");
    EXPECT_EQ(dump["groups"].size(), 2u);
    EXPECT_EQ(dump["groups"][1]["rows"][std::size_t{0}]["key"].s(), "volume");
    EXPECT_EQ(dump["groups"][1]["rows"][std::size_t{0}]["step"].n(), 5);
    // The program runs in its build folder.
    EXPECT_EQ(home.calls("tvrm").back(), "dump\t" + home.build("tvrm") + "\t--settings-dump");

    struct Case { const char* control; const char* error; };
    const Case cases[] = {
        {"DUMP=garbage", "The game answered something unexpected (unexpected character)."},
        {"DUMP=empty", "The game answered something unexpected (unexpected end)."},
        {"DUMP=nogroups", "The game answered something unexpected ()."},
        {"DUMP=groups-object", "The game answered something unexpected ()."},
        {"DUMP=exit:1", "The game's settings could not be read (exit 1)."},  // valid JSON, but not looked at
        {"DUMP=crash", "The game's settings could not be read (exit -1)."},
    };
    for (const Case& c : cases) {
        home.steer("tvrm", c.control);
        err.clear();
        EXPECT_FALSE(lib.settings_dump(g, dump, &err)) << c.control;
        EXPECT_EQ(err, c.error) << c.control;
        EXPECT_FALSE(lib.settings_dump(g, dump, nullptr)) << c.control;  // no error text wanted
    }

    // Too much output: several megabytes are read whole.
    home.steer("tvrm", "DUMP=huge");
    ASSERT_TRUE(lib.settings_dump(g, dump, &err)) << err;
    EXPECT_EQ(dump["pad"].s().size(), 3000000u);

    // Output without end fails both calls once it passes the limit, even with no time limit at
    // all (the program is ended).
    lib.set_settings_timeout_ms(0);
    home.steer("tvrm", "DUMP=flood\nSET=flood\n");
    EXPECT_FALSE(lib.settings_dump(g, dump, &err));
    EXPECT_EQ(err, "The game's settings could not be read (exit -1).");
    Json answer;
    EXPECT_FALSE(lib.settings_set(g, {"volume=10"}, answer, &err));
    EXPECT_EQ(err, "The setting could not be saved (exit -1).");

    Game unbuilt = g;
    unbuilt.exe.clear();
    EXPECT_FALSE(lib.settings_dump(unbuilt, dump, &err));
    EXPECT_EQ(err, "The game isn't built yet.");
}

TEST(LibrarySettings, SetAnswersAndErrors) {
    Home home;
    home.install_build("tvrm");
    Library lib(home.path());
    lib.load();
    const Game& g = *lib.find("tvrm");

    Json answer;
    std::string err;
    // While an import or Prepare of the game holds its lock (here the test holds it, as another
    // launcher would), a change is refused by name without running the game program, which would
    // save it into a build folder about to be replaced.
    {
        const std::size_t calls = home.calls("tvrm").size();
        const GameLock held(home.path(), "tvrm");
        ASSERT_TRUE(held.held()) << held.error();
        EXPECT_FALSE(lib.settings_set(g, {"volume=85"}, answer, &err));
        EXPECT_EQ(err, "This game is being prepared or imported; change its settings once that has finished.");
        EXPECT_EQ(home.calls("tvrm").size(), calls) << "the game program was not run";
    }
    ASSERT_TRUE(lib.settings_set(g, {"volume=85"}, answer, &err)) << err;
    EXPECT_TRUE(answer["ok"].truthy());
    EXPECT_FALSE(answer["restart"].truthy());
    EXPECT_EQ(answer["changed"][std::size_t{0}]["value"].s(), "85");
    EXPECT_EQ(home.calls("tvrm").back(), "set\t" + home.build("tvrm") + "\t--settings-set volume=85");
    EXPECT_EQ(home.record("tvrm", "gx9.ini"), "[settings]\nvolume=85\nwindow=windowed\n");
    EXPECT_TRUE(GameLock(home.path(), "tvrm").held()) << "the call let go of the game's lock";
    Json dump;
    ASSERT_TRUE(lib.settings_dump(g, dump, &err));
    EXPECT_EQ(dump["groups"][1]["rows"][std::size_t{0}]["value"].s(), "85");

    // Refused values: exit code 2 with a document is an answer, not a failure.
    ASSERT_TRUE(lib.settings_set(g, {"volume=200", "window=tiny"}, answer, &err)) << err;
    EXPECT_FALSE(answer["ok"].truthy());
    EXPECT_EQ(answer["errors"][std::size_t{0}].s(), "volume must be a number from 0 to 100");
    EXPECT_EQ(answer["errors"].size(), 2u);

    home.steer("tvrm", "SET=restart");
    ASSERT_TRUE(lib.settings_set(g, {"window=fullscreen"}, answer, &err)) << err;
    EXPECT_TRUE(answer["restart"].truthy());

    struct Case { const char* control; const char* error; };
    const Case cases[] = {
        {"SET=garbage", "The setting could not be saved (exit 0)."},
        {"SET=empty", "The setting could not be saved (exit 0)."},
        {"SET=exit:3", "The setting could not be saved (exit 3)."},
        {"SET=crash", "The setting could not be saved (exit -1)."},
    };
    for (const Case& c : cases) {
        home.steer("tvrm", c.control);
        err.clear();
        EXPECT_FALSE(lib.settings_set(g, {"volume=10"}, answer, &err)) << c.control;
        EXPECT_EQ(err, c.error) << c.control;
    }

    Game unbuilt = g;
    unbuilt.exe.clear();
    EXPECT_FALSE(lib.settings_set(unbuilt, {"volume=10"}, answer, &err));
    EXPECT_EQ(err, "The game isn't built yet.");
}

// A game program that never answers is ended at the time limit (10 s in the launcher, shortened
// here), also when its own child keeps the output pipe open; the refresh then judges the build by
// its files alone.
TEST(LibrarySettings, TimeLimitEndsAHangingProgram) {
    Home home;
    home.add_checked_copy("tvrm");
    home.install_build("tvrm", "DUMP=hang\nSET=hang\nVERSION=1.0.11\n");
    Library lib(home.path());
    lib.set_settings_timeout_ms(300);

    Clock::time_point t0 = Clock::now();
    lib.load();
    const Game& g = *lib.find("tvrm");
    EXPECT_LT(seconds_since(t0), 9.0);
    EXPECT_FALSE(g.exe.empty());
    EXPECT_EQ(g.build_version, "");
    EXPECT_EQ(g.state, GameState::Ready);  // never update_available without a version

    Json out;
    std::string err;
    t0 = Clock::now();
    EXPECT_FALSE(lib.settings_dump(g, out, &err));
    EXPECT_EQ(err, "The game's settings could not be read (exit -1).");
    EXPECT_FALSE(lib.settings_set(g, {"volume=1"}, out, &err));
    EXPECT_EQ(err, "The setting could not be saved (exit -1).");
    EXPECT_LT(seconds_since(t0), 9.0);

    home.steer("tvrm", "DUMP=grandchild\n");
    t0 = Clock::now();
    EXPECT_TRUE(lib.settings_dump(g, out, &err)) << err;
    EXPECT_LT(seconds_since(t0), 9.0);  // the grandchild's 30 s are not waited for
    const int grandchild = std::atoi(slurp(home.build("tvrm") + "/grandchild.pid").c_str());
    ASSERT_GT(grandchild, 0);
    ::kill(grandchild, SIGKILL);
}
