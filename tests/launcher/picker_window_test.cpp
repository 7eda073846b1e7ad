// The folder browser, the system folder dialog and the copy check they start, driven by --auto
// scripts on SDL's offscreen driver with the test launcher (which knows the synthetic manifests).
// Screenshots are read back by an independent PNG decoder at points whose colour the layout fixes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launcher_run.h"
#include "launcher/window_test_util.h"
#include "fixtures/synthetic_copy.h"

namespace fs = std::filesystem;

namespace {

constexpr Rgb kGood{92, 196, 92};
constexpr Rgb kTagGreen{70, 120, 40};
constexpr Rgb kTagBrown{110, 70, 30};
constexpr Rgb kFolderTan{196, 160, 96};
constexpr Rgb kListBg{5, 19, 12};
constexpr Rgb kCancelBrown{90, 60, 34};
constexpr Rgb kToastOrange{150, 90, 40};

// Points of the browser at 1280 x 800: the folder icons and the right ends of the tags of the
// list's second, third and fourth rows (the first is "up one folder"), the "Use this folder"
// button, and the top edge of the toast.
const std::vector<std::string> kBrowse = {"394,436", "1172,444", "394,494", "1172,502", "394,552", "1172,560",
                                          "925,680", "640,650"};
enum { kIcon1, kTag1, kIcon2, kTag2, kIcon3, kTag3, kUse, kToastEdge };

class PickerWindow : public ::testing::Test {
protected:
    TempDir tmp;
    std::string home = tmp / "home";
    std::string root = tmp / "root";
    std::string shots = tmp / "shots";

    void SetUp() override {
        make_dir(shots);
        synthetic::write_copy(root + "/Remaster", synthetic::load_manifest(FW_FIXTURES_DIR "/manifests", "1-tvrm-1.0.0.txt"));
        make_dir(root + "/odd copy/exefs");
        make_dir(root + "/odd copy/romfs");
        write_file(root + "/a-build/fernwick", "#!/bin/sh\n");
        write_file(root + "/a-build/build-stamp.json", "{}");
        for (const char* name : {"zeta", "Alpha", "beta", ".hidden"}) make_dir(root + "/" + name);
        write_file(root + "/notes.txt", "not a folder");
        ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0600), 0);
        for (int i = 0; i < 1000; ++i) make_dir(root + "/many/d" + std::to_string(i));
        make_dir(root + "/locked");
        chmod((root + "/locked").c_str(), 0);
    }
    void TearDown() override { chmod((root + "/locked").c_str(), 0755); }

    // The test launcher on the offscreen driver. Run as root, it gives up the right to read any
    // folder, so that a folder without permissions is unreadable to it as to a player.
    RunResult window(const std::string& script, EnvChanges env = {}) {
        env["SDL_VIDEO_DRIVER"] = "offscreen";
        env["FW_LAUNCHER_NO_UPDATE"] = "1";
        // No desktop portal: the system dialog fails at once.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + tmp / "no-bus";
        if (!env.count("FW_SYSTEM_PICKER")) env["FW_SYSTEM_PICKER"] = "1";
        std::vector<std::string> args = {"--home", home, "--shot-dir", shots, "--auto", script};
        std::string program = FW_BIN_DIR "/fernwick-launcher-synthetic";
        if (geteuid() == 0) {
            args.insert(args.begin(), {"--bounding-set=-dac_override,-dac_read_search", "--", program});
            program = "/usr/bin/setpriv";
        }
        return run_program(program, args, tmp / "user", env);
    }

    PngProbe shot(const std::string& name, const std::vector<std::string>& points = kBrowse) {
        PngProbe p = png_probe(shots + "/" + name + ".png", points);
        EXPECT_TRUE(p.ok) << p.text;
        EXPECT_EQ(p.pixels.size(), points.size());
        return p;
    }
};

TEST_F(PickerWindow, BrowseAndGoListSortTagAndRefuse) {
    const RunResult r = window("browse:tvrm:" + root + ";frames:2;shot:browse;" +
                               "go:  '" + root + "/many'  \nsecond line;frames:2;shot:many;" +
                               "go:" + root + "/locked;frames:2;shot:locked;" +
                               "go:" + root + "/missing;frames:2;shot:missing;" +
                               "import:tvrm:" + root + ";frames:2;shot:import;" +
                               "go:file://" + root + "/notes.txt;frames:2;shot:file;" +
                               "go:" + root + "/a-build;wait-prep;frames:2;shot:imported");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines_of(r.out).size(), 7u) << r.out;
    EXPECT_EQ(r.err, "");

    // Copies first: the unsupported one (brown tag), then the synthetic Remaster (green tag, a
    // known game), then the other folders by name without regard to case: "a-build" (a build,
    // neither gold nor tagged outside import mode), "Alpha", "beta", "many", "zeta".
    const PngProbe browse = shot("browse");
    EXPECT_TRUE(near(browse.pixels[kIcon1], kGold));
    EXPECT_TRUE(near(browse.pixels[kTag1], kTagBrown));
    EXPECT_TRUE(near(browse.pixels[kIcon2], kGold));
    EXPECT_TRUE(near(browse.pixels[kTag2], kTagGreen));
    EXPECT_TRUE(near(browse.pixels[kIcon3], kFolderTan));
    EXPECT_TRUE(near(browse.pixels[kTag3], kListBg));
    EXPECT_TRUE(near(browse.pixels[kUse], kGold));

    // The pasted block's first line, unquoted: a listing of plain folders.
    const PngProbe many = shot("many");
    EXPECT_TRUE(near(many.pixels[kIcon1], kFolderTan));
    EXPECT_TRUE(near(many.pixels[kTag1], kListBg));

    // An unreadable folder lists nothing (its note stands where the rows would be).
    const PngProbe locked = shot("locked");
    EXPECT_TRUE(near(locked.pixels[kIcon1], kListBg));
    EXPECT_TRUE(near(locked.pixels[kIcon2], kListBg));

    // A missing folder: the toast in warning orange, and the listing stays.
    const PngProbe missing = shot("missing");
    EXPECT_TRUE(near(missing.pixels[kToastEdge], kToastOrange, 40));
    EXPECT_TRUE(near(missing.pixels[kIcon1], kListBg));

    // In import mode the build is gold with its tag and the copies are untagged.
    const PngProbe import = shot("import");
    EXPECT_TRUE(near(import.pixels[kIcon1], kGold));
    EXPECT_TRUE(near(import.pixels[kTag1], kListBg));
    EXPECT_TRUE(near(import.pixels[kTag2], kListBg));
    EXPECT_TRUE(near(import.pixels[kIcon3], kGold));
    EXPECT_TRUE(near(import.pixels[kTag3], kTagGreen));

    // A file URL of a file goes to the folder holding it: the same listing again.
    const PngProbe file = shot("file");
    EXPECT_TRUE(near(file.pixels[kIcon1], kGold));

    // Going to a build in import mode imports it at once; this one is no real build, so the
    // Import screen ends with its refusal and Done.
    const PngProbe imported = shot("imported", {"520,643", "925,680"});  // above the toast
    EXPECT_TRUE(near(imported.pixels[0], kGold, 30));  // the button's lighter top half
    EXPECT_FALSE(near(imported.pixels[1], kGold));
}

TEST_F(PickerWindow, TheSystemDialogWithoutAPortalPointsToTheList) {
    const RunResult r = window("browse:tvrm:" + root + ";system-picker;frames:3;shot:picker");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_EQ(lines[0].rfind("launcher: system folder picker: ", 0), 0u) << r.err;
    EXPECT_GT(lines[0].size(), std::string("launcher: system folder picker: ").size());
    const PngProbe picker = shot("picker");
    EXPECT_TRUE(near(picker.pixels[kToastEdge], kToastOrange, 40));
    EXPECT_TRUE(near(picker.pixels[kTag2], kTagGreen));  // the browser is still there

    // With FW_SYSTEM_PICKER=0 there is no button for it.
    const RunResult hidden = window("browse:tvrm:" + root + ";frames:2;shot:hidden", {{"FW_SYSTEM_PICKER", "0"}});
    ASSERT_EQ(hidden.code, 0) << hidden.err;
    const PngProbe no_button = shot("hidden", {"100,680"});
    EXPECT_FALSE(near(no_button.pixels[0], Rgb{46, 112, 66}));
    const PngProbe button = shot("picker", {"100,680"});
    EXPECT_TRUE(near(button.pixels[0], Rgb{46, 112, 66}, 20));
}

TEST_F(PickerWindow, GoingToACopyChecksItAndRecordsTheResult) {
    const std::vector<std::string> result_points = {"124,205", "930,668", "870,668", "650,668", "340,205"};
    enum { kMark, kDone, kAgain, kCancel, kGamesTab };
    const RunResult r = window("browse:tvrm:" + root + ";go:" + root + "/Remaster;shot:checking;wait-check;frames:2;shot:good;" +
                               "mouse:0.83:0.835:1;mouse:0.83:0.835:0;frames:3;shot:tabs;" +
                               "browse:tvrm:" + root + ";go:" + root + "/odd copy;wait-check;frames:2;shot:bad;" +
                               "mouse:0.8:0.835:1;mouse:0.8:0.835:0;frames:3;shot:again");
    ASSERT_EQ(r.code, 0) << r.err;
    // The first picture shows the Checking screen, or already the result of this small copy.
    EXPECT_EQ(lines_of(r.out).size(), 5u) << r.out;
    // The good check went into library.ini.
    const std::string ini = slurp(home + "/library.ini");
    EXPECT_NE(ini.find("copy = " + root + "/Remaster\n"), std::string::npos) << ini;

    const PngProbe good = shot("good", result_points);
    EXPECT_TRUE(near(good.pixels[kMark], kGood));
    EXPECT_TRUE(near(good.pixels[kDone], kGold));
    EXPECT_FALSE(near(good.pixels[kGamesTab], kGold));
    const PngProbe tabs = shot("tabs", result_points);
    EXPECT_TRUE(near(tabs.pixels[kGamesTab], kGold));

    // A copy of no supported game: the alert, "Choose another folder" in gold beside Cancel.
    const PngProbe bad = shot("bad", result_points);
    EXPECT_FALSE(near(bad.pixels[kMark], kGood));
    EXPECT_TRUE(near(bad.pixels[kAgain], kGold, 30));  // under the pointer, a little lighter
    EXPECT_TRUE(near(bad.pixels[kCancel], kCancelBrown));
    // Choosing another folder opens the browser one level above the copy: the same listing.
    const PngProbe again = shot("again");
    EXPECT_TRUE(near(again.pixels[kTag1], kTagBrown));
    EXPECT_TRUE(near(again.pixels[kTag2], kTagGreen));
}

}  // namespace
