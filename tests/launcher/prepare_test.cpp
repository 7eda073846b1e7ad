// Prepare end to end: the real launcher runs the fake build kit's tools (tests/fixtures/fake_kit).
#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>

#include "launcher/prepare_fixture.h"
#include "launcher/src/sha256.h"

namespace {

using namespace prep_test;

// SHA-256 of `text` as 64 lower-case hex digits.
std::string sha_hex(const std::string& text) {
    // One pass over the text: create the state, feed it the bytes with their length, then take the
    // digest. Passing the size means a NUL inside the text would be hashed too.
    Sha256* s = sha256_new();
    sha256_update(s, text.data(), text.size());
    unsigned char d[32];
    sha256_final(s, d);
    // Two digits for each of the 32 bytes plus the closing NUL make 65. The return builds a
    // std::string that ends at that NUL.
    char hex[65];
    sha256_hex(d, 32, hex);
    return hex;
}

// The one PrepareReport line of standard output, read back; fails the test unless the line has
// the report's exact shape.
Json report(const RunResult& r) {
    // Fixes the order of the keys, the spacing and one decimal for the seconds. A dot does not
    // match a line break, so texts of several lines must arrive escaped within the one line.
    static const std::regex shape(
        R"re(\{"ok": (true|false), "game": "[a-z]+", "kind": ".*", "headline": ".*", "explain": ".*", "hint": ".*", "log": ".*", "elapsed_s": [0-9]+\.[0-9]\}\n)re");
    // EXPECT and not ASSERT, because gtest's fatal checks can only be used in functions that
    // return void.
    EXPECT_TRUE(std::regex_match(r.out, shape)) << r.out;
    Json j;
    EXPECT_TRUE(json_parse(r.out, j)) << r.out;
    return j;
}

// A regex piece for the date in both stamps: minutes are the smallest unit, with no seconds and no
// zone.
const char kDate[] = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}";

class Prepare : public PrepareKit {};

// Follows one full run from the report through the mirror, the command lines, the stamps, the
// placed files, the log and the progress to the final state.
TEST_F(Prepare, FullPrepareRunsEveryStageAndPlacesTheBuild) {
    RunResult r = launcher({"--prepare", "tvrm"}, {{"FAKE_KIT_PAUSE", "0.8"}});
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    Json rep = report(r);
    EXPECT_TRUE(rep["ok"].truthy());
    EXPECT_EQ(rep["game"].s(), "tvrm");
    // A successful report keeps these four keys but leaves their texts empty.
    for (const char* k : {"kind", "headline", "explain", "hint"})
        EXPECT_EQ(rep[k].s(), "") << k;
    const std::string log = rep["log"].s();
    // The log's name carries the game id and the start as eight digits, a dash and six digits.
    EXPECT_TRUE(std::regex_match(log, std::regex(home + "/logs/prepare-tvrm-[0-9]{8}-[0-9]{6}\\.log"))) << log;

    // The kit is mirrored and the tools run from the mirror, with the exact command lines.
    const std::string prep = home + "/prep";
    EXPECT_EQ(slurp(prep + "/core/recomp/gen.py"), slurp(kit + "/core/recomp/gen.py"));
    // The kit's folder is called tvfr although the game's id is tvff. The mirror keeps the folder
    // name as it is.
    EXPECT_EQ(slurp(prep + "/games/tvfr/shader-list.bin"), "tvff shader list\n");
    const std::string py = python3();
    std::vector<Json> recs = records();
    // The records are in the order the tools ran. The ASSERT also guards the reads of recs[0] to
    // recs[3] below.
    ASSERT_EQ(tools_run(), (std::vector<std::string>{"codec", "lift", "build", "shaders"}));
    // The recorded arguments start with the script's path; the interpreter is not among them. The
    // codec goes to a folder in home that the builds of both games can take it from.
    EXPECT_EQ(argv_of(recs[0]), (std::vector<std::string>{prep + "/core/tools/openh264.py", home + "/openh264"}));
    EXPECT_EQ(recs[0]["cwd"].s(), prep);
    EXPECT_EQ(argv_of(recs[1]), (std::vector<std::string>{prep + "/core/recomp/gen.py", "--exefs", copy + "/exefs",
                                                          "--out", home + "/gen/tvrm", "--jobs", "3"}));
    // Working folders differ by tool: the codec script runs at the top of the mirror, the lifter
    // and the build script each in their own folder.
    EXPECT_EQ(recs[1]["cwd"].s(), prep + "/core/recomp");
    // --gen must name the same folder as the lifter's --out above, since that is how the generated
    // C reaches the build.
    EXPECT_EQ(argv_of(recs[2]),
              (std::vector<std::string>{prep + "/core/tools/build_linux.py", "--gen", home + "/gen/tvrm", "--exefs",
                                        copy + "/exefs", "--romfs", copy + "/romfs", "--out", home + "/games/tvrm",
                                        "--jobs", "3", "--game", "tvrm", "--version",
                                        manifest_get("tvrm")->version_key}));
    EXPECT_EQ(recs[2]["cwd"].s(), prep + "/core/tools");
    // The last step starts the freshly built program itself and not a script, so it can only come
    // after a build that produced one.
    EXPECT_EQ(argv_of(recs[3]), (std::vector<std::string>{home + "/games/tvrm/fernwick", "--prepare-shaders", "--exefs",
                                                          copy + "/exefs", "--romfs", copy + "/romfs"}));
    EXPECT_EQ(recs[3]["cwd"].s(), home + "/games/tvrm");

    // The lift stamp: lifter id, fingerprint of exefs, chunk counts in layout order, date.
    const std::string fingerprint =
        sha_hex("main " + sha_hex("guest code") + "\nmain.npdm " + sha_hex("header") + "\n");
    // Matched down to the spaces and line breaks. Only the date is left open, because it depends
    // on when the test runs.
    EXPECT_TRUE(std::regex_match(slurp(home + "/gen/tvrm/gen-stamp.json"),
                                 std::regex("\\{\n \"lifter\": \"lifter-7\",\n \"exefs\": \"" + fingerprint +
                                            "\",\n \"chunks\": \\{\"main\":3,\"sdk\":1\\},\n \"date\": \"" + kDate +
                                            "\"\n\\}\n")))
        << slurp(home + "/gen/tvrm/gen-stamp.json");
    // The build stamp; no compiler is found on this PATH, so the toolchain line is empty.
    EXPECT_TRUE(std::regex_match(
        slurp(home + "/games/tvrm/build-stamp.json"),
        std::regex("\\{\n \"fernwick\": \"1.0.12\",\n \"game\": \"tvrm\",\n \"copy_manifest\": \"" +
                   manifest_get("tvrm")->id + "\",\n \"toolchain\": \"[^\"\n]*\",\n \"gen_opt\": \"-O1\",\n \"xlate\": \"xlate-42\",\n \"date\": \"" +
                   kDate + "\"\n\\}\n")))
        << slurp(home + "/games/tvrm/build-stamp.json");

    // Runtime files: the translator stays runnable, the codec and the game's lists are placed.
    const std::string build = home + "/games/tvrm/";
    EXPECT_EQ(slurp(build + "shadecast"), slurp(kit + "/build/xlate/shadecast"));
    struct stat st{};
    ASSERT_EQ(stat((build + "shadecast").c_str(), &st), 0);
    // The translator is a program, so a copy that carried over only its bytes and not its execute
    // permission would be useless.
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    EXPECT_EQ(slurp(build + "openh264.dll"), "fake codec library\n");
    EXPECT_EQ(slurp(build + "shader-list.bin"), "tvrm shader list\n");
    EXPECT_EQ(slurp(build + "pipeline-list.bin"), "tvrm pipeline list\n");
    EXPECT_EQ(slurp(build + "shader-patches.bin"), "tvrm shader patches\n");
    EXPECT_FALSE(fs::exists(build + "SDL3.dll"));  // no toolkit in use
    // The finished stamp must stand alone, with no temporary file left beside it.
    EXPECT_FALSE(fs::exists(build + "build-stamp.json.tmp"));

    // The log: the first line, then every tool line trimmed, the lifter's unterminated last one too.
    EXPECT_EQ(slurp(log), "# prepare tvrm mode 0 payload " + fs::canonical(kit).string() +
                              "\nfetching the codec\nemitted 3/40 chunks\nemitted 40/40 chunks\nlift done\n[12/345]\n"
                              "[345/345] linking fernwick\nprepare-shaders: scan 1 / 1  elapsed 0.2\n"
                              "prepare-shaders: translate 5 / 10  elapsed 1.0  about 3 s left\n"
                              "prepare-shaders: done 10 / 10  elapsed 2.0\n");

    // Progress lines: one per change of stage or count, the first at the start.
    std::vector<std::string> progress;
    // Standard error may carry other lines as well, so only those with the progress prefix are
    // kept.
    for (const std::string& line : lines_of(r.err))
        if (line.rfind("prepare: ", 0) == 0)
            progress.push_back(line);
    ASSERT_FALSE(progress.empty()) << r.err;
    // The first look comes right after the job started: still starting, or already checking.
    EXPECT_TRUE(progress.front() == "prepare: starting 0/-1  " || progress.front().rfind("prepare: checking 0/1  ", 0) == 0)
        << progress.front();
    // Each line holds the stage, done/total, two spaces and the tool's own last line. The counts
    // are read from three forms of output: "emitted 3/40 chunks", "[12/345]" and "translate 5 /
    // 10".
    for (const char* want : {"prepare: lifting 3/40  emitted 3/40 chunks", "prepare: compiling 12/345  [12/345]",
                             "prepare: shaders 5/10  prepare-shaders: translate 5 / 10  elapsed 1.0  about 3 s left"})
        EXPECT_NE(std::find(progress.begin(), progress.end(), want), progress.end()) << want << "\n" << r.err;
    // The minus sign is allowed because a total that is not known yet is shown as -1, as in
    // "starting 0/-1".
    for (const std::string& line : progress)
        EXPECT_TRUE(std::regex_match(line, std::regex("prepare: (starting|checking|lifting|compiling|shaders) -?[0-9]+/-?[0-9]+  .*")))
            << line;

    // The game program marked its shaders prepared: the game is ready to play.
    RunResult status = launcher({"--status"});
    Json doc;
    ASSERT_TRUE(json_parse(status.out, doc)) << status.out;
    EXPECT_EQ(doc["games"][0]["state"].s(), "ready");
}

// The lift is skipped while the stamp still agrees with the kit's lifter and the copy. The other
// tools run each time.
TEST_F(Prepare, SecondRunSkipsTheLiftUntilTheCopyOrLifterChanges) {
    ASSERT_EQ(launcher({"--prepare", "tvrm"}).code, 0);
    const std::string stamp = slurp(home + "/gen/tvrm/gen-stamp.json");
    // The record gathers the tools of each run, so it is cleared before a run whose own tools are
    // to be listed.
    fs::remove(record);
    RunResult again = launcher({"--prepare", "tvrm"});
    EXPECT_EQ(again.code, 0) << again.out << again.err;
    EXPECT_EQ(tools_run(), (std::vector<std::string>{"codec", "build", "shaders"}));
    // Supports the check above but could not replace it: the stamp's date has only minutes, so a
    // second lift within the same minute would write the same text.
    EXPECT_EQ(slurp(home + "/gen/tvrm/gen-stamp.json"), stamp);

    // A new lifter in the kit reaches the mirror and makes the lift run again.
    write_file(kit + "/lifter.id", "lifter-8\n");
    fs::remove(record);
    EXPECT_EQ(launcher({"--prepare", "tvrm"}).code, 0);
    EXPECT_EQ(tools_run(), (std::vector<std::string>{"codec", "lift", "build", "shaders"}));
    EXPECT_NE(slurp(home + "/gen/tvrm/gen-stamp.json").find("\"lifter\": \"lifter-8\""), std::string::npos);
}

// One row of the failure table: what is changed for the run, then what the exit code, the report
// and the tool record must show. Rows are filled by position, so the order of the fields matters.
struct FailureCase {
    const char* name;
    EnvChanges env;
    std::vector<std::string> args;
    int code;
    const char* kind;
    // These are std::string and not const char* because some of the texts are put together at run
    // time with the test's home folder.
    std::string headline, explain, hint;
    std::vector<std::string> tools;  // the tools that ran
};

// Each row breaks the preparation at another stage. The list of tools that ran shows that it
// stopped there and started nothing later.
TEST_F(Prepare, EveryFailureGivesItsWordTextsAndExitCode) {
    const std::string missing_hint = "Fernwick needs ld.lld, python with capstone, unicorn and numpy to build the game.\n"
                                     "Ensure Python 3 is installed with capstone, unicorn and numpy:\n"
                                     "pip install capstone unicorn numpy\n"
                                     "The toolchain can also be placed in Fernwick's toolchain/ folder.\n"
                                     "Then press Prepare again.";
    // A PATH with every build tool but ld.lld and a Python without the modules.
    const std::string bin = tmp / "bin";
    for (const char* tool : {"clang", "clang++", "ninja", "python"}) {
        // Being found on PATH is enough for clang, clang++ and ninja. The python stub fails
        // whatever it is asked, so the launcher finds an interpreter but not its modules and
        // reports "python with capstone, unicorn and numpy" instead of plain "python".
        write_file(bin + "/" + tool, "#!/bin/sh\nexit 1\n");
        // Without the execute permission the stubs would not count as programs on PATH.
        chmod((bin + "/" + tool).c_str(), 0755);
    }
    make_dir(tmp / "empty");
    const std::vector<std::string> full = {"--prepare", "tvrm"};
    const std::string retry_lift = "Prepare again — it picks up where it stopped. If it stops in the same place, report the problem with the log below.";
    const std::string compile_hint = "Prepare again — finished parts are kept. If it fails in the same place, report the problem and attach the log below.";
    // Exit code 1 means there is no finished build; code 2 belongs to the shader step. A codec
    // tool that ends by a signal prints no reason, so its explanation stops after the fixed
    // sentence. With a Python that does not exist the codec step is the first to need it, hence
    // the kind openh264 with no tool recorded. In the "no layout" row the lift itself ran and only
    // its stamp could not be written.
    const std::vector<FailureCase> cases = {
        {"no build kit", {{"FW_PREP_SOURCES", tmp / "empty"}}, full, 1, "payload",
         "This launcher has no build kit with it.",
         "Prepare needs the prep/ folder that ships with Fernwick (the lifter and the runtime's sources); it was not found next to the launcher.",
         "Reinstall Fernwick, or point FW_PREP_SOURCES at its prep/ folder.", {}},
        {"tools missing", {{"FW_TEST_TOOLS_OK", std::nullopt}, {"PATH", bin}, {"FW_PYTHON", std::nullopt}}, full, 1,
         "missing_tools", "This computer is missing the tools that build the game.",
         "Missing: ld.lld, python with capstone, unicorn and numpy.", missing_hint, {}},
        {"nothing found", {{"FW_TEST_TOOLS_OK", std::nullopt}, {"PATH", tmp / "empty"}, {"FW_PYTHON", std::nullopt}},
         full, 1, "missing_tools", "This computer is missing the tools that build the game.",
         "Missing: clang, clang++, ld.lld, ninja, python.",
         "Fernwick needs clang, clang++, ld.lld, ninja, python to build the game.\n"
         "Ensure Python 3 is installed with capstone, unicorn and numpy:\npip install capstone unicorn numpy\n"
         "The toolchain can also be placed in Fernwick's toolchain/ folder.\nThen press Prepare again.", {}},
        {"no room", {{"FW_TEST_DISK_FREE_GB", "0"}}, full, 1, "disk",
         "Not enough free space where the game gets built.",
         "Preparing this game needs about 5.4 GB free; there are 0.0 GB free for " + home + ".",
         "Free space there (or give Fernwick a home on a bigger drive) — or use “Import a build” from another computer, which needs no compiler and less space.",
         {}},
        {"codec fails", {{"FAKE_KIT_CODEC", "fail"}}, full, 1, "openh264",
         "Cisco's OpenH264 video codec could not be downloaded.",
         "The game's videos need it. error: codec failed on purpose",
         "Check your connection and press Prepare to try again, or download it yourself:\n"
         "https://ciscobinary.openh264.org/openh264-2.6.0-win64.dll.bz2\n"
         "Put that file (no need to unpack it) in this folder, then press Prepare:\n" + home + "/openh264",
         {"codec"}},
        {"codec silent", {{"FAKE_KIT_CODEC", "signal"}}, full, 1, "openh264",
         "Cisco's OpenH264 video codec could not be downloaded.", "The game's videos need it. ",
         "Check your connection and press Prepare to try again, or download it yourself:\n"
         "https://ciscobinary.openh264.org/openh264-2.6.0-win64.dll.bz2\n"
         "Put that file (no need to unpack it) in this folder, then press Prepare:\n" + home + "/openh264",
         {"codec"}},
        {"lifter fails", {{"FAKE_KIT_LIFT", "fail"}}, full, 1, "lift",
         "Turning your copy's code into C did not finish.",
         "The lifter stopped before all of the game's code was written out.", retry_lift, {"codec", "lift"}},
        {"lifter killed", {{"FAKE_KIT_LIFT", "signal"}}, full, 1, "lift",
         "Turning your copy's code into C did not finish.",
         "The lifter stopped before all of the game's code was written out.", retry_lift, {"codec", "lift"}},
        {"no interpreter", {{"FW_PYTHON", tmp / "no-such-python"}}, full, 1, "openh264",
         "Cisco's OpenH264 video codec could not be downloaded.", "The game's videos need it. ",
         "Check your connection and press Prepare to try again, or download it yourself:\n"
         "https://ciscobinary.openh264.org/openh264-2.6.0-win64.dll.bz2\n"
         "Put that file (no need to unpack it) in this folder, then press Prepare:\n" + home + "/openh264",
         {}},
        {"no layout", {{"FAKE_KIT_LIFT", "nolayout"}}, full, 1, "lift", "The lift's bookmark could not be written.",
         "The C was generated in " + home + "/gen/tvrm, but its stamp (what lets the next Prepare skip the lift) could not be written.",
         "Check that the drive is writable, then Prepare again: without its stamp the lift cannot be skipped, so it "
         "runs once more.",
         {"codec", "lift"}},
        {"build fails", {{"FAKE_KIT_BUILD", "fail"}}, full, 1, "compile", "The compiler stopped with an error.",
         "Compiling or linking the game failed; everything it printed is in the log.", compile_hint,
         {"codec", "lift", "build"}},
        {"no program", {{"FAKE_KIT_BUILD", "noprogram"}}, full, 1, "compile",
         "The build ended without a game binary.",
         "The build tool reported success but " + home + "/games/tvrm/fernwick is not there.",
         "Report the problem with the log below.", {"codec", "lift", "build"}},
        {"shaders fail", {{"FAKE_KIT_SHADERS", "fail"}}, full, 2, "shaders",
         "The game is built; its shaders did not prepare now.",
         "The shader preparation stopped early. Nothing is lost.",
         "Press PLAY: the game prepares them on its own “Preparing shaders” screen (about a minute, once). If that fails too, report the problem with the log below.",
         {"codec", "lift", "build", "shaders"}},
        {"shaders only, not built", {}, {"--prepare", "tvrm", "--shaders"}, 2, "shaders",
         "The game is not built here yet.", "Prepare it first.", "", {}},
    };
    for (const FailureCase& c : cases) {
        // Adds the row's name to a failure message, since the checks below are the same lines for
        // each row.
        SCOPED_TRACE(c.name);
        // Each row starts without builds. A program left by an earlier row would hide the missing
        // one in "no program" and would make the last row find a built game.
        fs::remove_all(home + "/games");
        // The "build fails" row, for one, leaves a finished lift with its stamp. If that stayed,
        // the next row would skip the lift and its list of tools would be wrong.
        fs::remove_all(home + "/gen");
        fs::remove(record);
        RunResult r = launcher(c.args, c.env);
        EXPECT_EQ(r.code, c.code) << r.err;
        Json rep = report(r);
        EXPECT_FALSE(rep["ok"].truthy());
        EXPECT_EQ(rep["kind"].s(), c.kind);
        EXPECT_EQ(rep["headline"].s(), c.headline);
        EXPECT_EQ(rep["explain"].s(), c.explain);
        EXPECT_EQ(rep["hint"].s(), c.hint);
        // The report names a log that exists even in the rows that stop before a tool has started.
        EXPECT_TRUE(fs::exists(rep["log"].s()));
        EXPECT_EQ(tools_run(), c.tools);
    }
}

TEST_F(Prepare, ShadersOnlyRunsTheGameProgramAlone) {
    ASSERT_EQ(launcher({"--prepare", "tvrm"}).code, 0);
    // Taking the marker away makes its return below a proof that this run prepared the shaders.
    fs::remove(home + "/games/tvrm/shader-prepared.id");
    fs::remove(record);
    // "remaster" is accepted here as another name for tvrm; the log's first line gives the id it
    // was turned into.
    RunResult r = launcher({"--prepare", "remaster", "--shaders"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(tools_run(), std::vector<std::string>{"shaders"});
    EXPECT_TRUE(fs::exists(home + "/games/tvrm/shader-prepared.id"));
    EXPECT_NE(slurp(report(r)["log"].s()).find("# prepare tvrm mode 1 payload "), std::string::npos);

    // A build without a shader list has nothing to prepare: done after the preflight.
    fs::remove(home + "/games/tvrm/shader-list.bin");
    // Cleared again, so the empty list below speaks for the second run alone.
    fs::remove(record);
    r = launcher({"--prepare", "tvrm", "--shaders"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(tools_run().empty());
}

TEST_F(Prepare, AGameWhoseCopyNeedsACheckIsRefusedWithoutAReport) {
    // The recorded manifest id 0000 is not the one the launcher has for this game, so the earlier
    // check of the copy no longer counts.
    write_file(home + "/library.ini", "[tvrm]\ncopy = " + copy + "\ncopy_manifest = 0000\n");
    RunResult r = launcher({"--prepare", "tvrm", "--shaders"});
    EXPECT_EQ(r.code, 1);
    // The refusal comes before a job starts, so there is no report to read and the reason goes to
    // standard error only.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "launcher: Fernwick changed what it checks. Check your copy again (it takes a minute).\n");
}

TEST_F(Prepare, FrostfallTakesItsListsFromItsOwnKitFolder) {
    RunResult r = launcher({"--prepare", "tvff"});
    ASSERT_EQ(r.code, 0) << r.err;
    // This list comes from the kit's tvfr folder, while the build goes into a folder named after
    // the id, tvff.
    EXPECT_EQ(slurp(home + "/games/tvff/shader-list.bin"), "tvff shader list\n");
    // A build without a pipeline list is accepted: the preparation has already ended with code 0.
    EXPECT_FALSE(fs::exists(home + "/games/tvff/pipeline-list.bin"));
}

TEST_F(Prepare, ToolOutputIsLoggedLineByLineWhateverItLooksLike) {
    // Both tools misbehave in one run: the lifter sends lines in pieces, the build script sends
    // bytes that are not text. Neither may make the preparation fail.
    RunResult r = launcher({"--prepare", "tvrm"}, {{"FAKE_KIT_LIFT", "split"}, {"FAKE_KIT_BUILD", "garbage"}});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> lines = lines_of(slurp(report(r)["log"].s()));
    // The line that came in two pieces and ended in CR LF is one line, without the CR.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "emitted 3/40 chunks"), 1);
    for (const std::string& line : lines) {
        // Fatal on purpose: back and front below must not be called on an empty string.
        ASSERT_FALSE(line.empty());
        EXPECT_NE(line.back(), '\r');
        EXPECT_NE(line.front(), ' ');
    }
    // It has the form of a progress line but no numbers. It must be logged as plain text and not
    // upset the count.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "emitted x/y chunks"), lines.end());
    // A NUL byte is kept in the log like any other byte.
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("\0\xff\xfe garbage", 11)), lines.end());
}

TEST_F(Prepare, TheCodecSwitchReachesEveryBuild) {
    for (const char* id : {"tvrm", "tvff"}) {
        // A folder under games counts as a build when it holds the fernwick program, so a
        // placeholder file is enough here.
        write_file(home + "/games/" + id + "/fernwick", "program");
        write_file(home + "/games/" + id + "/openh264.dll", "old codec");
    }
    // This folder has no program in it. Its file of the same name must survive the switch in both
    // directions.
    write_file(home + "/games/notes/openh264.dll", "not a build");

    RunResult off = launcher({"--openh264", "off"});
    EXPECT_EQ(off.code, 0);
    EXPECT_EQ(off.out, "OpenH264 Video Codec provided by Cisco Systems, Inc.: off\n");
    // The choice is kept as a marker file beside the fetched codec, which is how later runs learn
    // of it.
    EXPECT_EQ(slurp(home + "/openh264/disabled"), "turned off by the player\n");
    EXPECT_FALSE(fs::exists(home + "/games/tvrm/openh264.dll"));
    EXPECT_FALSE(fs::exists(home + "/games/tvff/openh264.dll"));
    EXPECT_EQ(slurp(home + "/games/notes/openh264.dll"), "not a build");

    // Switched on before the codec was fetched: only the marker goes.
    RunResult on = launcher({"--openh264", "on"});
    EXPECT_EQ(on.code, 0);
    EXPECT_EQ(on.out, "OpenH264 Video Codec provided by Cisco Systems, Inc.: on\n");
    EXPECT_FALSE(fs::exists(home + "/openh264/disabled"));
    // There is no fetched codec to copy yet, so the builds stay without one and the command still
    // succeeds.
    EXPECT_FALSE(fs::exists(home + "/games/tvrm/openh264.dll"));

    // With the codec fetched, switching on copies it into every build.
    write_file(home + "/openh264/openh264.dll", "codec");
    EXPECT_EQ(launcher({"--openh264", "on"}).code, 0);
    // The builds get the content of the fetched file and not the "old codec" they held before the
    // switch.
    EXPECT_EQ(slurp(home + "/games/tvrm/openh264.dll"), "codec");
    EXPECT_EQ(slurp(home + "/games/tvff/openh264.dll"), "codec");
    EXPECT_EQ(slurp(home + "/games/notes/openh264.dll"), "not a build");

    // No value, an unknown value and one value too many. The first element spells out its type
    // because the list's element type cannot be worked out from bare braces.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--openh264"}, {"--openh264", "maybe"},
                                         {"--openh264", "on", "off"}}) {
        RunResult r = launcher(bad);
        // Code 2 marks a wrong command line, as it does for --setup.
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Prepare, WithTheCodecOffNothingIsFetchedAndTheBuildLosesItsCopy) {
    EXPECT_EQ(launcher({"--openh264", "off"}).code, 0);
    // Written after the switch was turned off, so only the preparation that follows can be what
    // removes it.
    write_file(home + "/games/tvrm/openh264.dll", "old codec");
    RunResult r = launcher({"--prepare", "tvrm"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The codec step drops out and the remaining steps keep their order.
    EXPECT_EQ(tools_run(), (std::vector<std::string>{"lift", "build", "shaders"}));
    EXPECT_FALSE(fs::exists(home + "/games/tvrm/openh264.dll"));
}

TEST_F(Prepare, TheMirrorFollowsTheKit) {
    // Neither file is part of the fixture's own checks: one lies in a folder that will vanish, the
    // other will change its content.
    write_file(kit + "/extra/old.txt", "old");
    write_file(kit + "/games/tvrm/notes.txt", "abc");
    ASSERT_EQ(launcher({"--prepare", "tvrm"}).code, 0);
    EXPECT_EQ(slurp(home + "/prep/extra/old.txt"), "old");

    // Removed files and folders disappear; a change of the same size is copied.
    fs::remove_all(kit + "/extra");
    // Still three bytes long, so a mirror that compared sizes alone would keep the old "abc".
    write_file(kit + "/games/tvrm/notes.txt", "xyz");
    // Lies only in the mirror. The clean-up goes by what the kit has now, not by what an earlier
    // run copied.
    write_file(home + "/prep/stray.txt", "not in the kit");
    ASSERT_EQ(launcher({"--prepare", "tvrm"}).code, 0);
    EXPECT_FALSE(fs::exists(home + "/prep/extra"));
    EXPECT_FALSE(fs::exists(home + "/prep/stray.txt"));
    EXPECT_EQ(slurp(home + "/prep/games/tvrm/notes.txt"), "xyz");
}

TEST_F(Prepare, AKitThatIsTheMirrorIsUsedInPlace) {
    // The kit now lies exactly where the mirror would go, so source and target are the same
    // folder.
    fs::rename(kit, home + "/prep");
    fs::remove(record);
    RunResult r = launcher({"--prepare", "tvrm"}, {{"FW_PREP_SOURCES", home + "/prep"}});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<Json> recs = records();
    ASSERT_FALSE(recs.empty());
    // The first tool is the codec script, which runs at the top of whichever folder serves as the
    // kit.
    EXPECT_EQ(recs[0]["cwd"].s(), home + "/prep");
    // Clearing or rewriting the mirror would have hit the kit itself, so the scripts must still be
    // there after the run.
    EXPECT_TRUE(fs::exists(home + "/prep/core/recomp/gen.py"));
}

TEST_F(Prepare, AKitInsideTheMirrorIsUsedInPlaceAndKept) {
    // Mirroring it would make the mirror's clean-up remove the kit itself.
    const std::string inner = home + "/prep/kit";
    // A rename does not create missing parents, so the folder that takes the kit has to exist
    // first.
    make_dir(home + "/prep");
    fs::rename(kit, inner);
    RunResult r = launcher({"--prepare", "tvrm"}, {{"FW_PREP_SOURCES", inner}});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(inner + "/core/recomp/gen.py"));
    // A mirrored kit would have put core directly under prep. Its absence shows that nothing was
    // copied.
    EXPECT_FALSE(fs::exists(home + "/prep/core"));
    std::vector<Json> recs = records();
    ASSERT_FALSE(recs.empty());
    // The tools ran inside the kit's own folder and not from the usual mirror path.
    EXPECT_EQ(recs[0]["cwd"].s(), inner);
}

TEST_F(Prepare, ADataFolderInsideTheKitIsNeverCopiedIntoItself) {
    // The data folder lies inside the kit: the mirror (inside it too) must not take in the data
    // folder, or every Prepare would copy the mirror into itself once more.
    const std::string inner = kit + "/data";
    // The new data folder needs the entry for the copy, or the launcher would not know which copy
    // to prepare there.
    write_file(inner + "/library.ini", slurp(home + "/library.ini"));
    // One run is not enough: the first creates the mirror inside the kit, and only the second
    // could find it there and copy it.
    for (int run = 0; run < 2; ++run) {
        // Calls run_program directly, because --home has to be the folder inside the kit this
        // time.
        RunResult r = run_program(launcher_path(), {"--home", inner, "--prepare", "tvrm"}, tmp / "user", env);
        ASSERT_EQ(r.code, 0) << r.err << r.out;
    }
    // The kit's data folder must be left out of the mirror, while the rest of the kit is copied as
    // usual.
    EXPECT_FALSE(fs::exists(inner + "/prep/data"));
    EXPECT_TRUE(fs::exists(inner + "/prep/core/recomp/gen.py"));
    EXPECT_TRUE(fs::exists(inner + "/games/tvrm/fernwick"));
}

TEST_F(Prepare, AToolkitIsPutInFrontOfPathForTheToolsOnly) {
    const std::string toolkit = tmp / "llvm";
    // Prints two lines on purpose: the stamp's toolchain entry takes only the first.
    write_file(toolkit + "/bin/clang", "#!/bin/sh\necho 'clang version 99.1 (fake)'\necho 'Target: nowhere'\n");
    chmod((toolkit + "/bin/clang").c_str(), 0755);
    RunResult r = launcher({"--prepare", "tvrm"}, {{"FW_TOOLKIT", toolkit}, {"PATH", "/usr/bin:/bin"}});
    ASSERT_EQ(r.code, 0) << r.err;
    // The order decides which tool wins: the toolkit's programs come first, then the mirror's own
    // toolchain folder, then the PATH the launcher was started with, unchanged.
    for (const Json& rec : records())
        EXPECT_EQ(rec["path"].s(), toolkit + "/bin:" + home + "/prep/toolchain/deps-mingw/bin:/usr/bin:/bin")
            << rec["tool"].s();
    EXPECT_NE(slurp(home + "/games/tvrm/build-stamp.json").find("\"toolchain\": \"clang version 99.1 (fake)\",\n"),
              std::string::npos);
    // With a toolkit in use the SDL3 library is placed beside the game; the full run without a
    // toolkit checks that it is absent.
    EXPECT_EQ(slurp(home + "/games/tvrm/SDL3.dll"), "fake SDL3 library\n");
}

}  // namespace
