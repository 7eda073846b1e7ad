// The window's Import flow driven by --auto scripts on SDL's offscreen driver: a build chosen in
// the browser, the outcome screens and Done. Screenshots are read back by an independent PNG
// decoder. (The running screen and Back during a copy are driven in process, in ui_test.cpp.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/fake_game_home.h"
#include "launcher/launcher_run.h"
#include "launcher/src/json.h"
#include "launcher/src/manifest.h"
#include "launcher/window_test_util.h"

namespace fs = std::filesystem;

namespace {

constexpr Rgb kGood{92, 196, 92};

// Points of the Import screen at 1280 x 800: the Done button (left of its label), the check
// mark's disc (above its tick, left of the headline), and the Games tab.
const std::vector<std::string> kPoints = {"540,667", "533,316", "340,205"};
enum { kDone, kCheck, kGamesTab };
// The Done button's centre as fractions of the window, for the script's mouse steps.
const char kDoneClick[] = "mouse:0.5:0.83375:1;mouse:0.5:0.83375:0";

class ImportWindow : public ::testing::Test {
protected:
    fake_game::Home home;
    TempDir tmp;
    TempDir shots;

    void SetUp() override { home.add_checked_copy("tvrm"); }

    // A build of tvrm made elsewhere, at `dir`, with the stand-in game program.
    static void make_build(const std::string& dir, const std::string& game = "tvrm") {
        make_dir(dir);
        fs::copy_file(FW_FIXTURES_DIR "/fake-game.sh", dir + "/fernwick");
        write_file(dir + "/build-stamp.json", "{\"game\": " + json_quote(game) +
                                                  ", \"copy_manifest\": " + json_quote(manifest_get("tvrm")->id) + "}");
        write_file(dir + "/build-id", "new");
    }

    RunResult window(const std::string& script) {
        const EnvChanges env = {{"FW_LAUNCHER_NO_UPDATE", "1"}, {"SDL_VIDEO_DRIVER", "offscreen"}};
        return home.launcher({"--shot-dir", shots.path(), "--auto", script}, env);
    }

    PngProbe shot(const std::string& name) {
        PngProbe p = png_probe(shots / (name + ".png"), kPoints);
        EXPECT_TRUE(p.ok) << p.text;
        EXPECT_EQ(p.pixels.size(), kPoints.size());
        return p;
    }
};

TEST_F(ImportWindow, GoingToABuildInstallsItThenDone) {
    // The browser in import mode: going to a build folder starts its import at once.
    make_build(tmp / "elsewhere/b");
    const RunResult r = window("import:tvrm:" + tmp / "elsewhere" + ";go:" + tmp / "elsewhere/b" +
                               ";wait-prep;frames:3;shot:done;" + kDoneClick + ";frames:3;shot:after");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "shot " + shots / "done.png" + " (1280x800)\nshot " + shots / "after.png" + " (1280x800)\n");

    const PngProbe done = shot("done");
    EXPECT_TRUE(near(done.pixels.at(kDone), kGold));
    EXPECT_TRUE(near(done.pixels.at(kCheck), kGood));

    // Done leaves the flow; the refreshed card offers PLAY for the imported build.
    const PngProbe after = shot("after");
    EXPECT_TRUE(near(after.pixels.at(kGamesTab), kGold));
    const PngProbe card = png_probe(shots / "after.png", {"202,632"});
    ASSERT_TRUE(card.ok) << card.text;
    EXPECT_TRUE(near(card.pixels.at(0), kPlayGreen));

    EXPECT_EQ(slurp(home.build("tvrm") + "/build-id"), "new");
    EXPECT_FALSE(fs::exists(home.path() + "/import/tvrm.tmp"));
}

TEST_F(ImportWindow, AFailureShowsItsTextsAndDone) {
    make_build(tmp / "elsewhere", "tvff");
    const RunResult r = window("import:tvrm:" + tmp / "elsewhere" + ";use-folder;wait-prep;frames:3;shot:failed;" +
                               kDoneClick + ";frames:3;shot:after");
    ASSERT_EQ(r.code, 0) << r.err;
    const PngProbe failed = shot("failed");
    EXPECT_TRUE(near(failed.pixels.at(kDone), kGold));
    EXPECT_FALSE(near(failed.pixels.at(kCheck), kGood));
    const PngProbe after = shot("after");
    EXPECT_TRUE(near(after.pixels.at(kGamesTab), kGold));
    EXPECT_FALSE(fs::exists(home.build("tvrm") + "/build-id"));
}

}  // namespace
