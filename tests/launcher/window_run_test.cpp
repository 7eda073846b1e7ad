// The real launcher's window driven by --auto scripts, on SDL's offscreen video driver and under
// Xvfb, with fixture libraries; every screenshot is read back by an independent PNG decoder.
// The artwork animates, so pictures are not compared whole: the tests look at pixels whose
// colour the layout fixes (buttons, pills, scenes, the overlay).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/fake_game_home.h"
#include "launcher/launcher_run.h"
#include "launcher/window_test_util.h"
#include "fixtures/synthetic_copy.h"

namespace fs = std::filesystem;

namespace {

constexpr Rgb kDarkButton{70, 54, 30};
constexpr Rgb kTabGreen{46, 112, 66};
constexpr Rgb kCardFill{16, 40, 26};

int brightness(const PngPixel& p) { return p.r + p.g + p.b; }

enum class Display { Offscreen, Xvfb };

// Runs the launcher's window on the data folder `home` with `args`.
RunResult run_window(fake_game::Home& home, std::vector<std::string> args, Display d = Display::Offscreen) {
    EnvChanges env = {{"FW_LAUNCHER_NO_UPDATE", "1"}};
    if (d == Display::Xvfb) {
        env["SDL_VIDEO_DRIVER"] = std::nullopt;
        args.insert(args.begin(), {"-a", launcher_path()});
        env["FW_LAUNCHER_HOME"] = home.path();
        TempDir user;
        return run_program("/usr/bin/xvfb-run", args, user.path(), env);
    }
    env["SDL_VIDEO_DRIVER"] = "offscreen";
    return home.launcher(args, env);
}

// The pixels of one screenshot, by point ("X,Y").
struct Shot {
    PngProbe probe;
    const PngPixel& at(size_t i) const { return probe.pixels.at(i); }
};

Shot read_shot(const std::string& path, const std::vector<std::string>& points) {
    Shot s{png_probe(path, points)};
    EXPECT_TRUE(s.probe.ok) << s.probe.text;
    EXPECT_EQ(s.probe.pixels.size(), points.size());
    return s;
}

// Layout of the two cards at 1280 x 800 (design pixels): card i spans x 160 + 508 i .. + 452,
// y 244 .. 728; its buttons start at x + 22 and are 408 wide.
struct CardPoints {
    int x;  // left edge of the card's buttons
    std::vector<std::string> points() const {
        auto p = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };
        return {
            p(x + 20, 632),   // 0: primary button with a secondary row
            p(x + 20, 690),   // 1: primary button alone
            p(x + 20, 696),   // 2: left (or lone) secondary button
            p(x + 203, 696),  // 3: the gap between two secondary buttons
            p(x + 390, 696),  // 4: right secondary button
            p(x + 20, 421),   // 5: the state pill's dot
            p(x + 40, 280),   // 6: top-left of the artwork (the scene's sky)
        };
    }
};

const CardPoints kCard[2] = {{182}, {690}};

// What a card must show for one state.
struct CardLook {
    Rgb primary;
    int secondary;  // 0: no row, 1: one full-width button, 2: two buttons
    Rgb pill;
};

void expect_card(const Shot& shot, size_t first, const CardLook& look, const std::string& what) {
    SCOPED_TRACE(what);
    const PngPixel* p = &shot.probe.pixels.at(first);
    if (look.secondary == 0) {
        EXPECT_TRUE(near(p[1], look.primary));
        EXPECT_TRUE(near(p[2], look.primary));
    } else {
        EXPECT_TRUE(near(p[0], look.primary));
        EXPECT_TRUE(near(p[2], kDarkButton));
        EXPECT_TRUE(near(p[4], kDarkButton));
        if (look.secondary == 2)
            EXPECT_TRUE(near(p[3], kCardFill));
        else
            EXPECT_TRUE(near(p[3], kDarkButton));
    }
    EXPECT_TRUE(near(p[5], look.pill, 30));
}

std::vector<std::string> both_cards() {
    std::vector<std::string> pts = kCard[0].points();
    for (const std::string& s : kCard[1].points()) pts.push_back(s);
    return pts;
}

}  // namespace

TEST(WindowRun, ScriptedTabsWriteScreenshotsOnBothDisplays) {
    for (Display d : {Display::Offscreen, Display::Xvfb}) {
        SCOPED_TRACE(d == Display::Xvfb ? "xvfb" : "offscreen");
        fake_game::Home home;
        TempDir shots;
        const RunResult r = run_window(home, {"--shot-dir", shots.path(), "--auto",
                                              "shot:games;tab:about;shot:about;tab:settings;shot:settings;key:b;shot:quit"}, d);
        ASSERT_EQ(r.code, 0) << r.err;
        std::string expected;
        for (const char* name : {"games", "about", "settings", "quit"})
            expected += "shot " + shots / (std::string(name) + ".png") + " (1280x800)\n";
        EXPECT_EQ(r.out, expected);

        // The highlighted tab follows the script: Games, About, Settings, then Back to Games.
        const std::vector<std::string> tabs = {"340,205", "560,205", "780,205"};
        const struct {
            const char* name;
            int current;
        } kTabs[] = {{"games", 0}, {"about", 2}, {"settings", 1}, {"quit", 0}};
        for (const auto& t : kTabs) {
            SCOPED_TRACE(t.name);
            const Shot s = read_shot(shots / (std::string(t.name) + ".png"), tabs);
            ASSERT_EQ(s.probe.w, 1280);
            ASSERT_EQ(s.probe.h, 800);
            for (int i = 0; i < 3; ++i) EXPECT_TRUE(near(s.at(i), i == t.current ? kGold : kTabGreen));
        }
    }
}

TEST(WindowRun, CardsFollowEveryGameState) {
    struct Setup {
        const char* what;
        std::function<void(fake_game::Home&)> make;
        CardLook tvrm, tvff;
    };
    const Rgb grey{170, 178, 160}, red{232, 86, 64}, amber{244, 168, 50}, green{92, 196, 92}, blue{96, 176, 236};
    const Setup setups[] = {
        {"not installed / copy missing",
         [](fake_game::Home& h) { h.add_ini_lines("[tvff]\ncopy = /nonexistent/copy\n"); },
         {kGold, 0, grey},
         {kGold, 1, red}},
        {"needs check / needs build",
         [](fake_game::Home& h) {
             make_dir(h.copy("tvrm") + "/exefs");
             make_dir(h.copy("tvrm") + "/romfs");
             h.add_ini_lines("[tvrm]\ncopy = " + h.copy("tvrm") + "\ncopy_manifest = 0000\n");
             h.add_checked_copy("tvff");
         },
         {kGold, 1, amber},
         {kGold, 2, amber}},
        {"needs shaders / ready",
         [](fake_game::Home& h) {
             h.add_checked_copy("tvrm");
             h.install_build("tvrm");
             write_file(h.build("tvrm") + "/shader-list.bin", "shaders");
             h.add_checked_copy("tvff");
             h.install_build("tvff", "GAME=tvff\n");
         },
         {kPlayGreen, 2, amber},
         {kPlayGreen, 1, green}},
        {"update available / not installed",
         [](fake_game::Home& h) {
             h.add_checked_copy("tvrm");
             h.install_build("tvrm", "VERSION=1.0.0\n");
         },
         {kPlayGreen, 2, blue},
         {kGold, 0, grey}},
    };
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.what);
        fake_game::Home home;
        s.make(home);
        TempDir shots;
        const RunResult r = run_window(home, {"--shot-dir", shots.path(), "--auto", "shot:cards"});
        ASSERT_EQ(r.code, 0) << r.err;
        const Shot shot = read_shot(shots / "cards.png", both_cards());
        expect_card(shot, 0, s.tvrm, "tvrm");
        expect_card(shot, 7, s.tvff, "tvff");
        // The jungle sunset for the first game, the icy sky for the second.
        EXPECT_GT(shot.at(6).r, shot.at(6).b + 80);
        EXPECT_GT(shot.at(13).b, shot.at(13).r + 60);
    }
}

TEST(WindowRun, RunningGameDimsTheWindow) {
    fake_game::Home home;
    home.add_checked_copy("tvrm");
    home.install_build("tvrm", "PLAY=sleep:5\n");
    TempDir shots;
    // Once the first frames have settled the focus, "pad" shows the navigation cursor and "a"
    // presses the focused button, the first card's PLAY; the game sleeps for 5 s.
    const RunResult r = run_window(
        home, {"--shot-dir", shots.path(), "--auto", "shot:before;frames:3;pad;key:a;frames:2;shot:running;nav"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("shot " + shots / "running.png"), std::string::npos);
    EXPECT_NE(r.out.find("nav: id "), std::string::npos);
    EXPECT_NE(home.record("tvrm", "calls.log").find("play\t"), std::string::npos);

    // The overlay darkens everything, the tabs included, and its spinner is gold.
    const std::vector<std::string> pts = {"340,205", "560,205", "100,700", "1100,100"};
    const Shot before = read_shot(shots / "before.png", pts);
    const Shot running = read_shot(shots / "running.png", pts);
    for (size_t i = 0; i < pts.size(); ++i) EXPECT_LT(brightness(running.at(i)) * 2, brightness(before.at(i))) << pts[i];
}

TEST(WindowRun, LargerWindowScalesTheLayout) {
    fake_game::Home home;
    TempDir shots;
    const RunResult r = run_window(home, {"--resolution", "1920x1080", "--shot-dir", shots.path(), "--auto", "shot:big"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "shot " + shots / "big.png (1920x1080)\n");
    // Scale min(1920/1280, 1080/800) = 1.35: the Games tab spans x 531..801, y 216..294.
    const Shot s = read_shot(shots / "big.png", {"555,280", "850,280", "560,205"});
    EXPECT_EQ(s.probe.w, 1920);
    EXPECT_EQ(s.probe.h, 1080);
    EXPECT_TRUE(near(s.at(0), kGold));
    EXPECT_TRUE(near(s.at(1), kTabGreen));
    EXPECT_FALSE(near(s.at(2), kGold));  // where the tab lies at scale 1, it does not here
}

TEST(WindowRun, ScriptEdgeCases) {
    fake_game::Home home;
    TempDir shots;
    // Empty steps do nothing and the window closes by itself; a frames step of 0 waits nothing,
    // so "nav" runs before the first frame, when nothing has the focus yet.
    RunResult r = run_window(home, {"--auto", ";;frames:0;nav;frames:4;nav"});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> navs = lines_of(r.out);
    ASSERT_EQ(navs.size(), 2u) << r.out;
    EXPECT_EQ(navs[0], "nav: id 00000000 window - cursor 0");
    EXPECT_EQ(navs[1].rfind("nav: id ", 0), 0u);
    EXPECT_EQ(navs[1].substr(16), " window hub cursor 0");

    // A screenshot that cannot be written is reported and the script goes on.
    r = run_window(home, {"--shot-dir", shots / "missing", "--auto", "shot:a;shot:b"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("launcher: screenshot " + shots / "missing/a.png failed: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("launcher: screenshot " + shots / "missing/b.png failed: "), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");

    // The pad step shows the focus mark on the focused button (the first card's primary).
    r = run_window(home, {"--shot-dir", shots.path(), "--auto", "frames:3;pad;frames:2;shot:pad;nav"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(" window hub cursor 1\n"), std::string::npos) << r.out;
    // The focus ring: kBanana 3 px outside the button's edge (x 182 - 3).
    const Shot s = read_shot(shots / "pad.png", {"180,670", "690,670"});
    EXPECT_TRUE(near(s.at(0), kGold, 40));
    EXPECT_FALSE(near(s.at(1), kGold, 40));
}

TEST(WindowRun, NoDisplayFailsWithOneLine) {
    fake_game::Home home;
    const RunResult r = home.launcher({"--auto", "quit"}, {{"SDL_VIDEO_DRIVER", std::nullopt}, {"FW_LAUNCHER_NO_UPDATE", "1"}});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("launcher: SDL_", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST(WindowRun, SkipWithNothingReadyOpensTheWindow) {
    fake_game::Home home;
    TempDir shots;
    const RunResult r = run_window(home, {"--skip", "--shot-dir", shots.path(), "--auto", "shot:skip"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "shot " + shots / "skip.png (1280x800)\n");
}

TEST(WindowRun, CopyCheckIsRecordedAndAFailedPrepareShowsItsNotice) {
    // The test launcher knows the synthetic manifests, so a synthetic copy passes its check.
    TempDir tmp;
    const std::string copy = tmp / "copy", home = tmp / "home";
    synthetic::write_copy(copy, synthetic::load_manifest(FW_FIXTURES_DIR "/manifests", "1-tvrm-1.0.0.txt"));
    const std::string steps = "add:tvrm:" + copy + ";wait-check;shot:result;key:b;frames:2;" +
                              "prepare:tvrm;wait-prep;shot:notice;frames:3;pad;key:a;shot:after";
    const RunResult r = run_program(FW_BIN_DIR "/fernwick-launcher-synthetic",
                                    {"--home", home, "--shot-dir", tmp.path(), "--auto", steps}, tmp / "user",
                                    {{"SDL_VIDEO_DRIVER", "offscreen"}, {"FW_LAUNCHER_NO_UPDATE", "1"}});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_of(r.out).size(), 3u) << r.out;
    // The good check was recorded in library.ini.
    EXPECT_NE(slurp(home + "/library.ini").find("copy = " + copy + "\n"), std::string::npos) << slurp(home + "/library.ini");

    const std::vector<std::string> pts = {"340,205", "640,500", "560,685"};
    // In the result flow there is no tab row.
    const Shot result = read_shot(tmp / "result.png", pts);
    EXPECT_FALSE(near(result.at(0), kGold));
    // No build kit comes with the test launcher, so the preparation stops: its notice (dark window)
    // with the gold Done button below.
    const Shot notice = read_shot(tmp / "notice.png", pts);
    EXPECT_TRUE(near(notice.at(1), Rgb{28, 17, 8}));
    EXPECT_TRUE(near(notice.at(2), kGold));
    // Done ends the flow: the tabs are back.
    const Shot after = read_shot(tmp / "after.png", pts);
    EXPECT_TRUE(near(after.at(0), kGold));
}

TEST(WindowRun, BusyWindowIsPacedToAtMostSixtyFramesASecond) {
    // The offscreen driver does not wait when presenting; the loop then paces itself, so 30
    // frames take at least about half a second however fast the machine draws them.
    fake_game::Home home;
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = run_window(home, {"--auto", "frames:30"});
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_GE(took, 0.45) << "30 frames in " << took << " s";
}
