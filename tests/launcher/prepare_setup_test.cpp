// --setup end to end: the test launcher (synthetic manifests) checks synthetic copies and prepares
// them with the fake build kit.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "fixtures/synthetic_copy.h"
#include "launcher/prepare_fixture.h"

namespace {

using namespace prep_test;

// Both names stand in the launcher's progress and error lines. kRemasterName is also pasted
// unescaped into std::regex patterns further down, so it must stay free of characters that mean
// something in a regex.
const char kRemasterName[] = "Thornvale Remaster HD";
const char kFrostfallName[] = "Thornvale: Glacial Frostfall";

// Runs the synthetic launcher on top of the fixture's kit, home folder and environment. A test
// writes a copy with copy_of, hands it to setup as GAME=FOLDER and reads the shares back through
// progress.
class Setup : public PrepareKit {
protected:
    void SetUp() override {
        PrepareKit::SetUp();
        // With no library.ini at the start, one that exists later was written by the run under
        // test. The check that a failed copy leaves none behind depends on this.
        fs::remove(home + "/library.ini");
    }
    // A good copy of the synthetic manifest `file`; gives its folder.
    std::string copy_of(const std::string& file, const std::string& rel) {
        std::string root = tmp / rel;
        synthetic::write_copy(root, synthetic::load_manifest(FW_FIXTURES_DIR "/manifests", file));
        return root;
    }
    // Takes the pairs by value because the fixed arguments are put in front of them. The changes
    // go into a copy of the fixture's environment, so they last for this one run.
    RunResult setup(std::vector<std::string> pairs, const EnvChanges& extra = {}) {
        pairs.insert(pairs.begin(), {"--home", home, "--setup"});
        EnvChanges all = env;
        // Assigning by key lets a test's own value win over the fixture's value for the same
        // variable.
        for (const auto& [k, v] : extra)
            all[k] = v;
        return run_program(FW_BIN_DIR "/fernwick-launcher-synthetic", pairs, tmp / "user", all);
    }
    // The progress lines, each checked for its form; the shares never go back.
    static std::vector<std::string> progress(const RunResult& r) {
        std::vector<std::string> lines = lines_of(r.out);
        // Carried from line to line. Equal shares in a row are accepted; only a smaller one fails.
        double last = 0;
        for (const std::string& line : lines) {
            std::smatch m;
            // regex_match must cover the whole line, so text before or after the form fails too.
            // The pattern alone would still let 1.250 through, which is why the upper bound is
            // checked separately.
            EXPECT_TRUE(std::regex_match(line, m, std::regex("progress ([01]\\.[0-9]{3}) .+"))) << line;
            // After a failed match m is empty. Skipping the number then keeps std::stod from
            // throwing on an empty string, and the remaining lines still get checked.
            if (m.size() > 1) {
                double share = std::stod(m[1]);
                EXPECT_GE(share, last) << line;
                EXPECT_LE(share, 1.0);
                last = share;
            }
        }
        return lines;
    }
    // Compares whole lines, so both the share and the text have to be exact.
    static bool has(const std::vector<std::string>& lines, const std::string& want) {
        return std::find(lines.begin(), lines.end(), want) != lines.end();
    }
};

TEST_F(Setup, OnePairGoesFromCopyToReadyWithWeightedProgress) {
    const std::string rm = copy_of("1-tvrm-1.0.0.txt", "rm");
    // The lift gets a pause in this run, and the test looks for the early 3/40 line as well as the
    // final 40/40 one.
    RunResult r = setup({"tvrm=" + rm}, {{"FAKE_KIT_PAUSE_LIFT", "1.3"}});
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    std::vector<std::string> lines = progress(r);
    ASSERT_GE(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines.front(), std::string("progress 0.000 Checking your copy of ") + kRemasterName);
    // Preflight (2), then 3 of 40 of the lift (106): (2 + 106 * 3 / 40) / 619.75.
    EXPECT_TRUE(has(lines, std::string("progress 0.016 ") + kRemasterName + ": turning its code into C 3/40")) << r.out;
    // The whole lift is now counted: (2 + 106) / 619.75 = 0.1743, printed with three decimals as
    // 0.174.
    EXPECT_TRUE(has(lines, std::string("progress 0.174 ") + kRemasterName + ": turning its code into C 40/40")) << r.out;
    EXPECT_EQ(lines.back(), "progress 1.000 Ready to play");
    EXPECT_EQ(r.err, "");

    // The copy is recorded and the game is ready.
    const std::string ini = slurp(home + "/library.ini");
    // The newline at the end of the searched text makes the folder match in full and not just as
    // the start of a longer path.
    EXPECT_NE(ini.find("copy = " + rm + "\n"), std::string::npos) << ini;
    RunResult status = run_program(FW_BIN_DIR "/fernwick-launcher-synthetic", {"--home", home, "--status"}, tmp / "user", env);
    Json doc;
    ASSERT_TRUE(json_parse(status.out, doc)) << status.out;
    EXPECT_EQ(doc["games"][0]["state"].s(), "ready");
}

TEST_F(Setup, SeveralPairsAutoAndPlaceholders) {
    const std::string ff = copy_of("2-tvff-1.0.0.txt", "ff");
    const std::string rm = copy_of("1-tvrm-1.0.0.txt", "rm");
    // Four pairs, two of them usable. "auto" finds the game from the folder and "remaster" is
    // another name for tvrm, while an unfilled {input:folder} placeholder and an empty folder are
    // passed over without an error.
    RunResult r = setup({"auto=" + ff, "tvff={input:folder}", "tvrm=", "remaster=" + rm});
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    std::vector<std::string> lines = progress(r);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), std::string("progress 0.000 Checking your copy of ") + kFrostfallName);
    // Two usable pairs get half of the scale each, so the second check starts at 0.500. If the two
    // blank pairs took a share as well, the fourth pair would start at 0.750.
    EXPECT_TRUE(has(lines, std::string("progress 0.500 Checking your copy of ") + kRemasterName)) << r.out;
    EXPECT_EQ(lines.back(), "progress 1.000 Ready to play");
    EXPECT_TRUE(fs::exists(home + "/games/tvff/fernwick"));
    EXPECT_TRUE(fs::exists(home + "/games/tvrm/fernwick"));
}

TEST_F(Setup, UsageErrorsComeBeforeAnyWork) {
    // Expected when each pair names a known game but none has a folder filled in.
    const std::string no_folder = "launcher: --setup got no game folder\n";
    struct Case {
        std::vector<std::string> args;
        std::string first_line;
    };
    make_dir(tmp / "empty");
    // A blank folder after a game name is skipped, but "auto=" is refused because it gives neither
    // a game nor a folder. The last case puts a well-formed pair before the bad one: the whole
    // command line is judged first, so that pair's folder is not looked at.
    const Case cases[] = {
        {{}, no_folder},
        {{"tvrm={input:Folder}", "tvff="}, no_folder},
        {{"tvrm"}, "launcher: --setup takes GAME=FOLDER, not 'tvrm'\n"},
        {{"nogame=" + tmp / "empty"}, "launcher: --setup takes GAME=FOLDER, not 'nogame=" + tmp / "empty" + "'\n"},
        {{"auto="}, "launcher: --setup takes GAME=FOLDER, not 'auto='\n"},
        {{"tvrm=" + tmp / "empty", "=x"}, "launcher: --setup takes GAME=FOLDER, not '=x'\n"},
    };
    for (const Case& c : cases) {
        RunResult r = setup(c.args);
        EXPECT_EQ(r.code, 2) << c.first_line;
        EXPECT_EQ(r.out, "") << c.first_line;
        // Only the beginning is compared, because the usage text follows the message.
        EXPECT_EQ(r.err.substr(0, c.first_line.size()), c.first_line);
        EXPECT_NE(r.err.find("--setup GAME=FOLDER..."), std::string::npos);  // the usage text follows
    }
    EXPECT_TRUE(tools_run().empty());
}

TEST_F(Setup, FailedChecksGiveFour) {
    const std::string ff = copy_of("2-tvff-1.0.0.txt", "ff");
    make_dir(tmp / "empty");
    // "auto" that finds neither game: the quick check's three sentences.
    RunResult r = setup({"auto=" + tmp / "empty"});
    EXPECT_EQ(r.code, 4);
    // No progress line appears, unlike the named pair below: no game was found that the line could
    // name.
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::regex_match(r.err, std::regex("launcher: [^\n]+\n"))) << r.err;

    // A copy of the other game named as this one fails its full check.
    r = setup({"tvrm=" + ff});
    EXPECT_EQ(r.code, 4);
    // The check was announced, then failed, and nothing was printed after it.
    EXPECT_EQ(r.out, std::string("progress 0.000 Checking your copy of ") + kRemasterName + "\n");
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.err.rfind(std::string("launcher: ") + kRemasterName + ": ", 0), 0u) << r.err;
    EXPECT_FALSE(fs::exists(home + "/library.ini"));
    EXPECT_TRUE(tools_run().empty());
}

TEST_F(Setup, PreparationAndSavingFailuresGiveOne) {
    const std::string rm = copy_of("1-tvrm-1.0.0.txt", "rm");
    RunResult r = setup({"tvrm=" + rm}, {{"FAKE_KIT_BUILD", "fail"}});
    EXPECT_EQ(r.code, 1);
    // The message joins headline, explanation and hint with spaces and ends with the log's path.
    // home becomes part of the pattern here, and the digits and dashes after the game id stand for
    // the time in the log's name.
    EXPECT_TRUE(std::regex_match(
        r.err, std::regex(std::string("launcher: ") + kRemasterName +
                          ": The compiler stopped with an error\\. Compiling or linking the game failed; everything it "
                          "printed is in the log\\. Prepare again — finished parts are kept\\. If it fails in the same "
                          "place, report the problem and attach the log below\\. \\(log: " +
                          home + "/logs/prepare-tvrm-[0-9-]+\\.log\\)\n")))
        << r.err;
    EXPECT_NE(progress(r).back(), "progress 1.000 Ready to play");
    // The copy stays recorded.
    EXPECT_NE(slurp(home + "/library.ini").find("copy = " + rm + "\n"), std::string::npos);

    // library.ini cannot be replaced: a folder has taken its name.
    fs::remove(home + "/library.ini");
    // The folder inside keeps library.ini from being empty, so neither a rename over it nor a
    // plain remove can clear the name.
    make_dir(home + "/library.ini/inside");
    r = setup({"tvrm=" + rm});
    EXPECT_EQ(r.code, 1);
    // Progress and the preparation come on other lines; only the last error line is about saving.
    EXPECT_EQ(lines_of(r.err).back().rfind("launcher: cannot replace library.ini: ", 0), 0u) << r.err;
}

TEST_F(Setup, AStopSignalCancelsThePreparationAndEndsItsTools) {
    const std::string rm = copy_of("1-tvrm-1.0.0.txt", "rm");
    RunResult r;
    // setup blocks until the launcher ends, so it runs on a thread of its own while this one sends
    // the signal. r belongs to that thread until the join and is not read before it.
    std::thread run([&] { r = setup({"tvrm=" + rm}, {{"FAKE_KIT_LIFT", "stubborn"}, {"FAKE_KIT_PIDS", pids}}); });
    const std::vector<int> ids = wait_for_pids(2);
    // This must not be an ASSERT: leaving the test before the join would destroy a joinable thread
    // and terminate the program. The size test comes first so that ids[1] is read only when it
    // exists.
    EXPECT_TRUE(ids.size() == 2 && signal_parent(ids[1], SIGTERM, FW_BIN_DIR "/fernwick-launcher-synthetic"));
    run.join();
    // The launcher still prints its message, yet it ends by the signal itself and not with an
    // ordinary exit code.
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_TRUE(std::regex_match(r.err, std::regex(std::string("launcher: ") + kRemasterName +
                                                   ": Cancelled\\. Preparing stopped\\. Next Prepare picks up where "
                                                   "this one stopped\\. \\(log: [^)]+\\)\n")))
        << r.err;
    EXPECT_NE(progress(r).back(), "progress 1.000 Ready to play");
    expect_gone(ids);
}

TEST_F(Setup, AFailureWithoutALogNamesNone) {
    const std::string rm = copy_of("1-tvrm-1.0.0.txt", "rm");
    // A plain file at this path means no folder can be made there, so no log can be opened.
    write_file(home + "/logs", "a file where the logs folder would be\n");
    RunResult r = setup({"tvrm=" + rm}, {{"FAKE_KIT_BUILD", "fail"}});
    EXPECT_EQ(r.code, 1);
    // Compared in full, which shows that the "(log: ...)" ending is left out when there is no log
    // to name.
    EXPECT_EQ(r.err, std::string("launcher: ") + kRemasterName +
                         ": The compiler stopped with an error. Compiling or linking the game failed; everything it "
                         "printed is in the log. Prepare again — finished parts are kept. If it fails in the same "
                         "place, report the problem and attach the log below.\n");
}

TEST_F(Setup, MissingToolsWithAPlayableBuildStillSucceed) {
    const std::string rm = copy_of("1-tvrm-1.0.0.txt", "rm");
    // The first run leaves a finished build behind; the second one can then fall back on it.
    ASSERT_EQ(setup({"tvrm=" + rm}).code, 0);
    make_dir(tmp / "empty");
    RunResult r = setup({"tvrm=" + rm},
                        {{"FW_TEST_TOOLS_OK", std::nullopt}, {"PATH", tmp / "empty"}, {"FW_PYTHON", std::nullopt}});
    EXPECT_EQ(r.code, 0) << r.err;
    // The missing tools become a notice on standard error, while the exit code and the last
    // progress line still report success.
    EXPECT_EQ(r.err, std::string("launcher: ") + kRemasterName +
                         ": This computer is missing the tools that build the game. Playing the build already here "
                         "(Fernwick 1.0.12).\n");
    EXPECT_EQ(progress(r).back(), "progress 1.000 Ready to play");
}

}  // namespace
