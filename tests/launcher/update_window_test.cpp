// The real launcher's window and its release check, against a stand-in release service on
// 127.0.0.1: the scripted update steps, the offer's decline, and the About tab's picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/fake_game_home.h"
#include "launcher/launcher_run.h"
#include "launcher/release_server.h"
#include "launcher/window_test_util.h"

namespace {

constexpr Rgb kCream{250, 242, 220};
constexpr Rgb kMuted{170, 178, 160};
constexpr Rgb kTabGreen{46, 112, 66};

const std::string kRelease =
    R"({"tag_name": "v1.0.13", "name": "Fernwick 1.0.13", "body": "Faster.", "assets": [{"name": )"
    R"("Fernwick-1.0.13-Windows-x86_64.zip", "browser_download_url": "{base}/dl", "size": 48123456, "digest": )"
    R"("sha256:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"}]})";

std::string release_of(const std::string& tag) {
    std::string r = kRelease;
    r.replace(r.find("v1.0.13"), 7, tag);
    return r;
}

// The launcher's window on the offscreen driver with `home` as its fixed data folder (--home),
// asking `api` for releases (no check at all when empty), with `extra` over its environment.
RunResult run_window(const std::string& home, const std::string& api, const std::vector<std::string>& args,
                     const EnvChanges& extra = {}) {
    TempDir user;
    EnvChanges env = extra;
    env["SDL_VIDEO_DRIVER"] = "offscreen";
    if (api.empty())
        env["FW_LAUNCHER_NO_UPDATE"] = "";  // set, even empty, switches the check off
    else
        env["FW_UPDATE_API"] = api;
    std::vector<std::string> all = {"--home", home};
    all.insert(all.end(), args.begin(), args.end());
    return run_program(launcher_path(), all, user.path(), env);
}

// How many pixels of the rectangle (x0, y0)-(x1, y1), sampled every 2 pixels, are near `c`.
int count_near(const std::string& png, int x0, int y0, int x1, int y1, Rgb c) {
    std::vector<std::string> pts;
    for (int y = y0; y <= y1; y += 2)
        for (int x = x0; x <= x1; x += 2) pts.push_back(std::to_string(x) + "," + std::to_string(y));
    const PngProbe p = png_probe(png, pts);
    EXPECT_TRUE(p.ok) << p.text;
    int n = 0;
    for (const PngPixel& px : p.pixels) n += near(px, c, 14) ? 1 : 0;
    return n;
}

PngPixel pixel(const std::string& png, int x, int y) {
    const PngProbe p = png_probe(png, {std::to_string(x) + "," + std::to_string(y)});
    EXPECT_TRUE(p.ok) << p.text;
    return p.pixels.empty() ? PngPixel{} : p.pixels[0];
}

}  // namespace

TEST(UpdateWindow, AboutTabShowsVersionReleaseStateLibraryAndCodec) {
    ReleaseServer srv;
    srv.serve("newer", kRelease);
    srv.serve("same", release_of("v1.0.12"));
    TempDir tmp;
    const std::string steps = "update-wait;tab:about;frames:2;shot:about";
    for (const char* d : {"newer", "same", "off"}) make_dir(tmp / d);

    // A data folder fixed with --home still checks, and update-wait ends once the check is in.
    RunResult r = run_window(tmp / "a", srv.url("newer"), {"--shot-dir", tmp / "newer", "--auto", steps});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_of(srv.requests()).size(), 1u);
    r = run_window(tmp / "b", srv.url("same"), {"--shot-dir", tmp / "same", "--auto", steps});
    ASSERT_EQ(r.code, 0) << r.err;
    r = run_window(tmp / "c", std::string(), {"--shot-dir", tmp / "off", "--auto", "tab:about;frames:2;shot:about"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_of(srv.requests()).size(), 2u);  // no check when it is switched off

    const std::string newer = tmp / "newer/about.png", same = tmp / "same/about.png", off = tmp / "off/about.png";
    // Below the release state everything sits one small line (25 pixels) higher when there is no
    // state line.
    const struct {
        std::string png;
        int dy;
    } shots[] = {{newer, 0}, {same, 0}, {off, -25}};
    for (const auto& [png, dy] : shots) {
        SCOPED_TRACE(png);
        // "Fernwick 1.0.12" in gold at the top of the text column.
        EXPECT_GT(count_near(png, 325, 268, 570, 300, kGold), 20);
        // The library line in the muted colour, and the codec line in cream.
        EXPECT_GT(count_near(png, 130, 572 + dy, 930, 586 + dy, kMuted), 20);
        EXPECT_GT(count_near(png, 310, 597 + dy, 970, 610 + dy, kCream), 20);
        // The codec switch, on: a green button left of the centre.
        EXPECT_TRUE(near(pixel(png, 385, 650 + dy), kTabGreen));
    }
    // The release state: a line of text over the update button, which is gold for a newer
    // release ("Download page") and green otherwise ("Check again").
    EXPECT_GT(count_near(newer, 325, 492, 560, 510, kCream), 10);
    EXPECT_GT(count_near(same, 325, 492, 560, 510, kCream), 10);
    EXPECT_TRUE(near(pixel(newer, 335, 553), kGold));
    EXPECT_TRUE(near(pixel(same, 335, 553), kTabGreen));
    // Without a check there is no state line: the button ("Check for updates") sits in its place.
    EXPECT_EQ(count_near(off, 325, 492, 560, 496, kCream), 0);
    EXPECT_TRUE(near(pixel(off, 335, 528), kTabGreen));
}

TEST(UpdateWindow, CodecSwitchTurnsTheCodecOff) {
    TempDir tmp;
    // A click on "OpenH264: On" (about 500, 615 at 1280 x 800 without a release check; the mouse
    // comes to rest on it first) switches it off.
    const RunResult r = run_window(tmp / "home", std::string(),
                                   {"--shot-dir", tmp.path(), "--auto",
                                    "tab:about;frames:2;mouse:0.39:0.769:0;mouse:0.39:0.769:1;mouse:0.39:0.769:0;frames:2;shot:off"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(tmp / "home/openh264/disabled"));
    // The codec line now says the games need it.
    EXPECT_GT(count_near(tmp / "off.png", 250, 572, 1030, 585, kCream), 20);
}

TEST(UpdateWindow, DecliningRecordsTheVersion) {
    ReleaseServer srv;
    srv.serve("newer", kRelease);
    TempDir tmp;
    const std::string header = "# Fernwick launcher: update settings, written by the launcher.\n";

    // "Not now" by the script step, after a look at the offer.
    RunResult r = run_window(tmp / "a", srv.url("newer"),
                             {"--shot-dir", tmp.path(), "--auto", "update-wait;update-ask;frames:3;shot:ask;update-notnow;frames:2"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(slurp(tmp / "a/update.ini"), header + "declined = 1.0.13\n");
    // The offer: no tab row, the gold download button at the bottom right.
    EXPECT_FALSE(near(pixel(tmp / "ask.png", 340, 205), kGold));
    EXPECT_TRUE(near(pixel(tmp / "ask.png", 1100, 685), kGold));
    EXPECT_GT(count_near(tmp / "ask.png", 500, 200, 780, 235, kGold), 20);  // "Update available"

    // Back in the offer declines as well, and keeps what the file held.
    write_file(tmp / "b/update.ini", "# mine\napi_url = " + srv.url("newer") + "\n");
    r = run_window(tmp / "b", srv.url("newer"), {"--auto", "update-wait;update-ask;frames:3;key:b;frames:2"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(slurp(tmp / "b/update.ini"), header + "# mine\napi_url = " + srv.url("newer") + "\ndeclined = 1.0.13\n");

    // Without a check there is no version to decline: the offer closes and nothing is written.
    r = run_window(tmp / "c", std::string(), {"--auto", "update-ask;frames:3;update-notnow;frames:2"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(tmp / "c/update.ini"));
}

// "Update now" opens the release page through the desktop's URL opener, found on PATH. When the
// page opens, a green toast says what to do with the download; when it cannot be opened, a red
// one says so and gives the page's address, which takes a longer text over three lines.
TEST(UpdateWindow, UpdateNowSaysWhetherThePageOpened) {
    constexpr Rgb kGood{92, 196, 92}, kBad{232, 86, 64};
    const std::string page = "https://github.com/fernwickhq/fernwick/releases/latest";
    ReleaseServer srv;
    srv.serve("newer", kRelease);
    TempDir tmp;
    const std::string opened = tmp / "opened";
    write_file(tmp / "opener/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >>" + opened + "\n");
    std::filesystem::permissions(tmp / "opener/xdg-open", std::filesystem::perms::owner_all);
    make_dir(tmp / "none");

    // The toast's frame at the bottom of the window: its colour, its left edge on the row 10
    // pixels below its top (at y 650), and its bottom edge on the window's middle column.
    struct Frame {
        int left = -1, bottom = -1;
    };
    auto frame_of = [](const std::string& png, Rgb c) {
        Frame f;
        std::vector<std::string> pts;
        for (int x = 200; x <= 640; ++x) pts.push_back(std::to_string(x) + ",660");
        for (int y = 660; y < 800; ++y) pts.push_back("640," + std::to_string(y));
        const PngProbe p = png_probe(png, pts);
        EXPECT_TRUE(p.ok) << p.text;
        for (const PngPixel& px : p.pixels) {
            if (!near(px, c, 20)) continue;
            if (px.y == 660 && f.left < 0) f.left = px.x;
            if (px.x == 640 && px.y > 660) f.bottom = px.y;
        }
        return f;
    };

    struct Case {
        const char* name;
        std::string path;  // PATH of the launcher
        Rgb colour;
        bool opens;
    };
    const Case cases[] = {
        {"the opener is there", tmp / "opener", kGood, true},
        {"no opener on PATH", tmp / "none", kBad, false},
    };
    Frame frames[2];
    for (int i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        std::filesystem::remove(opened);
        const std::string dir = tmp / std::to_string(i);
        make_dir(dir);
        const RunResult r = run_window(dir + "/home", srv.url("newer"),
                                       {"--shot-dir", dir, "--auto", "update-wait;update-now;frames:3;shot:toast"},
                                       {{"PATH", c.path}});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(slurp(opened), c.opens ? page + "\n" : std::string());
        EXPECT_EQ(r.err.find("launcher: cannot open " + page + ": ") != std::string::npos, !c.opens) << r.err;
        frames[i] = frame_of(dir + "/toast.png", c.colour);
        EXPECT_GT(frames[i].left, 0) << "no toast frame in its colour";
        EXPECT_GT(frames[i].bottom, 0) << "no toast frame in its colour";
    }
    // One line of text for the hint (24 pixels, with 28 of margin); three for the failure, whose
    // address stands on a line of its own, and a wider toast.
    EXPECT_LT(frames[0].bottom - 650, 28 + 2 * 24);
    EXPECT_GE(frames[1].bottom - 650, 28 + 3 * 24 - 3);
    EXPECT_LT(frames[1].left, frames[0].left);
}
