// The Prepare screen through its stages to Done and to the failure notice, with the fake build
// kit, and the Settings tab changing the stand-in game's settings with the keyboard; both driven
// by --auto scripts on SDL's offscreen driver and read back by an independent PNG decoder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/fake_game_home.h"
#include "launcher/launcher_run.h"
#include "launcher/prepare_fixture.h"
#include "launcher/window_test_util.h"

namespace {

constexpr Rgb kGood{92, 196, 92};
constexpr Rgb kNoticeFill{28, 17, 8};

// The Prepare screen at 1280 x 800: the four stage marks (above each check mark's tick), the
// running lift row's small bar, the overall bar's left end, the Done button, the Games tab and the
// first card's primary button.
const std::vector<std::string> kPrepare = {"210,312", "210,360", "210,408", "210,457", "706,370",
                                           "198,518", "520,667", "340,205", "202,632"};
enum { kRow0, kRow1, kRow2, kRow3, kLiftBar, kOverall, kDone, kGamesTab, kCard };
// The Done button's centre as fractions of the window; the Cancel button of a running Prepare
// stands in its place.
const char kDoneClick[] = "mouse:0.5:0.83375:1;mouse:0.5:0.83375:0";

class PrepareWindow : public prep_test::PrepareKit {
protected:
    RunResult window(const std::string& script, const EnvChanges& extra = {}) {
        EnvChanges all = {{"SDL_VIDEO_DRIVER", "offscreen"}, {"FW_LAUNCHER_NO_UPDATE", "1"}};
        for (const auto& [k, v] : extra) all[k] = v;
        return launcher({"--shot-dir", tmp.path(), "--auto", script}, all);
    }
    PngProbe shot(const std::string& name) {
        PngProbe p = png_probe(tmp / (name + ".png"), kPrepare);
        EXPECT_TRUE(p.ok) << p.text;
        EXPECT_EQ(p.pixels.size(), kPrepare.size());
        return p;
    }
};

TEST_F(PrepareWindow, StagesRunToDoneAndTheCardFollows) {
    // The lift waits after each progress line, so it is caught running with one chunk done: long
    // enough that a frame and its picture are surely taken before it ends, on a busy machine too.
    const RunResult r = window(std::string("prepare:tvrm;wait-stage:2:1;shot:lift;wait-prep;frames:3;shot:done;") +
                                   kDoneClick + ";frames:3;shot:after",
                               {{"FAKE_KIT_PAUSE_LIFT", "2.5"}});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_of(r.out).size(), 3u) << r.out;

    // The first stage ticked, the lift running with its counter bar, the others waiting.
    const PngProbe lift = shot("lift");
    EXPECT_TRUE(near(lift.pixels[kRow0], kGood));
    EXPECT_FALSE(near(lift.pixels[kRow1], kGood));
    EXPECT_FALSE(near(lift.pixels[kRow2], kGood));
    EXPECT_TRUE(near(lift.pixels[kLiftBar], kGold));
    EXPECT_TRUE(near(lift.pixels[kOverall], kGold));
    EXPECT_FALSE(near(lift.pixels[kDone], kGold));

    // Finished: every stage ticked, the bar gone, Done in gold.
    const PngProbe done = shot("done");
    for (int row : {kRow0, kRow1, kRow2, kRow3}) EXPECT_TRUE(near(done.pixels[row], kGood)) << row;
    EXPECT_FALSE(near(done.pixels[kOverall], kGold));
    EXPECT_TRUE(near(done.pixels[kDone], kGold));

    // Done: the tabs are back and the card offers PLAY.
    const PngProbe after = shot("after");
    EXPECT_TRUE(near(after.pixels[kGamesTab], kGold));
    EXPECT_TRUE(near(after.pixels[kCard], kPlayGreen));
}

// The window's Cancel, pressed once the build tool has written the game program, leaves the game
// not ready, as every other way a Prepare stops does.
TEST_F(PrepareWindow, CancelAfterTheGameProgramWasWrittenLeavesTheGameNotReady) {
    const std::string build = home + "/games/tvrm";
    const RunResult r =
        window(std::string("prepare:tvrm;wait-stage:3:346;frames:2;") + kDoneClick + ";wait-prep;frames:2",
               {{"FAKE_KIT_BUILD", "built-hang"}});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(build + "/fernwick"));
    EXPECT_EQ(state_of("tvrm"), "needs_build");
}

TEST_F(PrepareWindow, AFailedCompileShowsTheNoticeAndItsDoneTakesTheFocus) {
    const RunResult r = window("prepare:tvrm;wait-prep;frames:3;shot:notice;pad;key:a;frames:2;shot:after",
                               {{"FAKE_KIT_BUILD", "fail"}});
    ASSERT_EQ(r.code, 0) << r.err;
    const PngProbe notice = png_probe(tmp / "notice.png", {"640,500", "560,685"});
    ASSERT_TRUE(notice.ok) << notice.text;
    EXPECT_TRUE(near(notice.pixels[0], kNoticeFill));
    EXPECT_TRUE(near(notice.pixels[1], kGold, 30));
    // The notice's Done had the focus, so the activate key ended the flow.
    EXPECT_TRUE(near(shot("after").pixels[kGamesTab], kGold));
}

TEST(SettingsWindow, TheKeyboardChangesAChoiceAndARange) {
    fake_game::Home home;
    home.add_checked_copy("tvrm");
    home.install_build("tvrm");
    TempDir shots;
    // Down from the game button reaches the first row (Window); Right steps it forwards. A click
    // on the Audio group, Down to its first row (Volume) and Left lower the volume one step.
    const std::string script = "tab:settings;frames:3;pad;key:down;key:right;frames:1;shot:window;"
                               "mouse:0.869:0.361:1;mouse:0.869:0.361:0;frames:2;key:down;key:left;frames:25;shot:volume";
    const RunResult r = home.launcher({"--shot-dir", shots.path(), "--auto", script},
                                      {{"SDL_VIDEO_DRIVER", "offscreen"}, {"FW_LAUNCHER_NO_UPDATE", "1"}});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> sets;
    for (const std::string& call : home.calls("tvrm"))
        if (call.rfind("set\t", 0) == 0) sets.push_back(call.substr(call.rfind('\t') + 1));
    EXPECT_EQ(sets, (std::vector<std::string>{"--settings-set window=fullscreen", "--settings-set volume=75"}));

    // The first row is highlighted (gold outline) and its value box shows the new choice; right
    // after the step the forward arrow flashes orange.
    const PngProbe window = png_probe(shots / "window.png", {"117,356", "1132,356"});
    ASSERT_TRUE(window.ok) << window.text;
    EXPECT_TRUE(near(window.pixels[0], kGold, 30));
    EXPECT_GT(window.pixels[1].r, 240);
    EXPECT_LT(window.pixels[1].b, 120);
    // Volume at 75 of 100: the bar is gold up to three quarters (x 790 + 0.75 * 250) and dark after.
    const PngProbe volume = png_probe(shots / "volume.png", {"950,356", "1015,356", "989,288"});
    ASSERT_TRUE(volume.ok) << volume.text;
    EXPECT_TRUE(near(volume.pixels[0], kGold));
    EXPECT_LT(volume.pixels[1].r + volume.pixels[1].g, 120);
    EXPECT_FALSE(near(volume.pixels[2], kGold));  // the Display group is no longer the shown one

    // A game program that answers no settings: the empty state with its reason and "Go to Games",
    // which the first focus takes.
    home.steer("tvrm", "DUMP=garbage\n");
    const RunResult empty =
        home.launcher({"--shot-dir", shots.path(), "--auto", "tab:settings;frames:3;shot:empty;pad;key:a;frames:2;shot:games"},
                      {{"SDL_VIDEO_DRIVER", "offscreen"}, {"FW_LAUNCHER_NO_UPDATE", "1"}});
    ASSERT_EQ(empty.code, 0) << empty.err;
    const PngProbe state = png_probe(shots / "empty.png", {"510,583", "560,205"});
    ASSERT_TRUE(state.ok) << state.text;
    EXPECT_TRUE(near(state.pixels[0], kGold, 30));
    EXPECT_TRUE(near(state.pixels[1], kGold));
    const PngProbe games = png_probe(shots / "games.png", {"340,205"});
    ASSERT_TRUE(games.ok) << games.text;
    EXPECT_TRUE(near(games.pixels[0], kGold));
}

}  // namespace
