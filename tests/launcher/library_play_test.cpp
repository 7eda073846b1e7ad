// Starting a game through the library, noticing its end, and last-played; against the fake game
// program.
#include "launcher/src/library.h"
#include "launcher/fake_game_home.h"

#include <chrono>
#include <thread>

#include <signal.h>

using namespace fake_game;

namespace {

// Polls the library until no game runs (at most 30 s); gives whether some game ended.
bool wait_for_end(Library& lib) {
    bool ended = false;
    for (int i = 0; i < 3000 && lib.any_running(); ++i) {
        ended = lib.poll_running() || ended;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ended;
}

}  // namespace

TEST(LibraryPlay, StartsOnceAndNoticesTheEnd) {
    Home home;
    home.add_checked_copy("tvrm");
    home.install_build("tvrm", "PLAY=hang\n");
    Library lib(home.path());
    lib.load();
    Game& g = *lib.find("tvrm");
    EXPECT_FALSE(lib.poll_running());  // nothing runs: nothing is asked

    std::string err;
    ASSERT_TRUE(lib.play(g, &err)) << err;
    EXPECT_GT(g.pid, 0);
    EXPECT_TRUE(lib.any_running());
    EXPECT_EQ(slurp(home.path() + "/last-played"), "tvrm\n");
    EXPECT_EQ(lib.last_played(), &g);

    // A second start of the same game is refused and starts nothing.
    std::int64_t first = g.pid;
    EXPECT_FALSE(lib.play(g, &err));
    EXPECT_EQ(err, "The game is already running.");
    EXPECT_EQ(g.pid, first);
    EXPECT_FALSE(lib.poll_running());

    ::kill(static_cast<pid_t>(g.pid), SIGKILL);
    EXPECT_TRUE(wait_for_end(lib));
    EXPECT_EQ(g.pid, -1);
    EXPECT_EQ(g.last_exit, 128 + SIGKILL);
    EXPECT_FALSE(lib.any_running());

    home.steer("tvrm", "PLAY=exit:3\n");
    ASSERT_TRUE(lib.play(g, &err)) << err;
    EXPECT_TRUE(wait_for_end(lib));
    EXPECT_EQ(g.last_exit, 3);
    EXPECT_EQ(g.state, GameState::Ready);
}

TEST(LibraryPlay, RefusalsGiveTheRefreshedDetail) {
    Home home;
    Library lib(home.path());
    home.add_checked_copy("tvrm");
    home.install_build("tvrm");
    home.add_ini_lines("[tvff]\ncopy = " + home.copy("tvff") + "\n");
    lib.load();
    Game& g = *lib.find("tvrm");
    std::string err;

    // The build lost its game program since the last refresh: the refresh inside play notices.
    std::filesystem::remove(home.build("tvrm") + "/fernwick");
    EXPECT_FALSE(lib.play(g, &err));
    EXPECT_EQ(err, "Your copy is checked. The game still has to be built for this computer.");
    EXPECT_EQ(g.pid, -1);

    // A copy that is gone.
    home.install_build("tvff");
    Game& ff = *lib.find("tvff");
    EXPECT_FALSE(lib.play(ff, &err));
    EXPECT_EQ(err, "Your copy isn't at " + home.copy("tvff") + " anymore. Connect its drive or add it again.");
    EXPECT_EQ(home.calls("tvff").size(), 1u);  // the refresh's dump only
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/last-played"));
}

TEST(LibraryPlay, NeedsShadersAndUpdateAvailableStillStart) {
    Home home;
    home.add_checked_copy("tvrm");
    home.install_build("tvrm", "VERSION=1.0.11\n");
    write_file(home.build("tvrm") + "/shader-list.bin", "lists");
    Library lib(home.path());
    lib.load();
    Game& g = *lib.find("tvrm");
    EXPECT_EQ(g.state, GameState::UpdateAvailable);
    EXPECT_TRUE(Library::playable(g));
    std::string err;
    ASSERT_TRUE(lib.play(g, &err)) << err;
    wait_for_end(lib);

    home.steer("tvrm", "");
    lib.refresh(g);
    EXPECT_EQ(g.state, GameState::NeedsShaders);
    ASSERT_TRUE(lib.play(g, &err)) << err;
    wait_for_end(lib);
    EXPECT_EQ(g.last_exit, 0);
}

TEST(LibraryPlay, LastPlayedReadsIdsAndAliases) {
    Home home;
    Library lib(home.path());
    EXPECT_EQ(lib.last_played(), nullptr);  // no file
    struct Case { const char* text; const char* id; };
    const Case cases[] = {
        {"remaster\r\n", "tvrm"}, {"  tvff \n", "tvff"}, {"glacial-frostfall", "tvff"},
        {"", nullptr}, {"\ntvrm\n", nullptr}, {"TVRM\n", nullptr}, {"other\n", nullptr},
    };
    for (const Case& c : cases) {
        write_file(home.path() + "/last-played", c.text);
        Game* g = lib.last_played();
        if (c.id) {
            ASSERT_NE(g, nullptr) << c.text;
            EXPECT_EQ(g->id, c.id);
        } else {
            EXPECT_EQ(g, nullptr) << c.text;
        }
    }
}

// Only the launcher's own, absolute record of a build folder names the program that runs: a
// relative "build" written into library.ini by hand (or an empty one) names none.
TEST(LibraryPlay, RelativeBuildFolderNamesNoProgram) {
    Home home;
    home.add_checked_copy("tvrm");
    home.install_build("tvrm");
    home.add_ini_lines("build = data/games/tvrm\n");
    Library lib(home.path());
    lib.load();
    Game& g = *lib.find("tvrm");
    EXPECT_EQ(g.exe, "");
    EXPECT_EQ(g.state, GameState::NeedsBuild);

    home.add_ini_lines("build =\n");
    lib.load();
    EXPECT_EQ(g.build_dir, "");
    EXPECT_EQ(g.exe, "");

    home.add_ini_lines("build = " + home.build("tvrm") + "\n");
    lib.load();
    EXPECT_EQ(g.exe, home.build("tvrm") + "/fernwick");
    EXPECT_EQ(g.state, GameState::Ready);
}

TEST(LibraryPlay, TheProgramWithoutEndingComesFirst) {
    Home home;
    home.add_checked_copy("tvrm");
    home.install_build("tvrm");
    fs::rename(home.build("tvrm") + "/fernwick", home.build("tvrm") + "/fernwick.exe");
    Library lib(home.path());
    lib.load();
    Game& g = *lib.find("tvrm");
    EXPECT_EQ(g.exe, home.build("tvrm") + "/fernwick.exe");
    EXPECT_EQ(g.build_version, "1.0.12");

    home.install_build("tvrm");
    lib.refresh(g);
    EXPECT_EQ(g.exe, home.build("tvrm") + "/fernwick");
}
