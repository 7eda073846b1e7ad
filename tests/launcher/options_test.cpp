// The command line end to end: help, version, usage errors and the order of the options.
#include <gtest/gtest.h>

#include "launcher/launcher_run.h"

namespace {

// The usage text as the command-line contract gives it, line for line.
const char kUsage[] =
    "Fernwick 1.0.12\n"
    "usage: fernwick [OPTIONS] [ACTION]\n"
    "\n"
    "With no action the launcher window opens. Start the game straight away, without the launcher:\n"
    "  --skip [GAME]            the game played last (or GAME, or the one that is ready); opens the launcher\n"
    "                           only when no game is ready to play\n"
    "  --play GAME              that game; says why in a window when it can't start yet\n"
    "  --remaster, --frostfall      the same as --play remaster / --play frostfall\n"
    "\n"
    "Window (the launcher's, or the game's for this run with --skip / --play):\n"
    "  --fullscreen             full screen\n"
    "  --windowed               a window\n"
    "  --resolution WxH         window size, e.g. 1920x1080 (--size WxH is the same)\n"
    "\n"
    "Folders:\n"
    "  --data-dir DIR           keep everything (builds, saves, settings, logs, caches) in DIR for this run\n"
    "                           (--home DIR and FW_LAUNCHER_HOME=DIR are the same). Default: the folder\n"
    "                           Fernwick-data next to the AppImage or the extracted Fernwick folder\n"
    "  --add [GAME] FOLDER      check your extracted copy (the folder with exefs/ and romfs/) and keep it;\n"
    "                           without GAME the copy says which game it is\n"
    "  --verify [GAME] FOLDER [--quick]  only check a copy (JSON; exit 0 when it is good)\n"
    "  --set-build GAME DIR     play the build in DIR (DIR/fernwick) instead of the data folder's\n"
    "  --move-library DIR       move the library to DIR (or DIR/Fernwick when DIR has files)\n"
    "  --library-choice keep|here|DIR  first start of 1.0.7 with a library in ~/.local/share: keep it there,\n"
    "                           move it next to Fernwick, or to DIR, without asking (the window asks)\n"
    "\n"
    "Building and updating:\n"
    "  --prepare GAME [--shaders]    build the game from your checked copy (resumable)\n"
    "  --import-build GAME PATH      install a build made on another computer (folder or .tar)\n"
    "  --setup GAME=FOLDER...        check and prepare in one go (GAME: tvrm, tvff or auto)\n"
    "  --openh264 on|off             (Windows) use Cisco's OpenH264 video codec, or remove it\n"
    "  --check-update | --update     look for / install a new Fernwick (asks nothing)\n"
    "  --no-update                   don't look for updates this run (FW_LAUNCHER_NO_UPDATE=1)\n"
    "\n"
    "Other: --status (JSON), --version, --help. Scripted screenshots: --shot-dir DIR --auto STEPS.\n"
    "Games: remaster or tvrm (Remaster HD), frostfall or tvff (Glacial Frostfall).\n"
    "Update channel: FW_UPDATE_API or <data>/update.ini api_url (default: this project's GitHub Releases).\n";

// Each test runs the launcher as a separate process and compares its exit code, standard output or
// standard error, so what counts is what a caller in a shell would see.
class Options : public ::testing::Test {
protected:
    TempDir tmp;
    // Sets no data folder itself: callers name one through --home or env, or use options that end
    // the run before any action.
    RunResult run(const std::vector<std::string>& args, const EnvChanges& env = {}) {
        return run_program(launcher_path(), args, tmp / "user", env);
    }
    // Runs with a data folder of its own, so that nothing outside the test folder is read.
    RunResult run_home(std::vector<std::string> args, const EnvChanges& env = {}) {
        // Put in front because the examination stops at the first error or at --help: the folder
        // is then set before any option the test passes. args is taken by value, so the caller's
        // list stays as it was.
        args.insert(args.begin(), {"--home", tmp / "data"});
        return run(args, env);
    }
};

TEST_F(Options, HelpPrintsTheThirtySevenLineUsageOnStandardOutput) {
    ASSERT_EQ(lines_of(kUsage).size(), 37u);
    for (const char* opt : {"--help", "-h"}) {
        RunResult r = run({opt});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, kUsage);
    }
}

TEST_F(Options, VersionPrintsOnlyTheVersion) {
    RunResult r = run({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "1.0.12\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Options, HelpAndVersionStopTheExaminationButAnEarlierErrorWins) {
    // Options are examined from left to right, so --bogus is never reached; likewise the --home
    // below lacks its folder, but --version has already ended the run.
    EXPECT_EQ(run({"--help", "--bogus"}).code, 0);
    EXPECT_EQ(run({"--version", "--home"}).out, "1.0.12\n");
    // In the other order the unknown option is met first: nothing goes to standard output, and the
    // usage follows the message on standard error.
    RunResult r = run({"--bogus", "--help"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("launcher: unknown option --bogus\n") + kUsage);
}

// A size must be at least 320 by 200, so 319x200 and 320x199 each fail by one pixel, and the
// separator must be a small x. The message repeats whichever of --size and --resolution was given.
TEST_F(Options, UsageErrorsPrintTheirMessageThenTheUsageAndExitTwo) {
    // Rows with several possible complaints fix which comes first: --x --home reports the unknown
    // --x and not the missing folder, and --status --play x fails on the game, since the later
    // action replaces the earlier one.
    struct Case {
        std::vector<std::string> args;
        std::string message;  // empty: the usage text alone
    } cases[] = {
        {{"--home"}, "launcher: --home needs a folder\n"},
        {{"--data-dir"}, "launcher: --data-dir needs a folder\n"},
        {{"--home", ""}, "launcher: --home needs a folder\n"},
        {{"--size", "319x200"}, "launcher: --size takes WIDTHxHEIGHT, e.g. 1920x1080\n"},
        {{"--resolution", "320x199"}, "launcher: --resolution takes WIDTHxHEIGHT, e.g. 1920x1080\n"},
        {{"--resolution", "1920X1080"}, "launcher: --resolution takes WIDTHxHEIGHT, e.g. 1920x1080\n"},
        {{"--resolution"}, "launcher: --resolution takes WIDTHxHEIGHT, e.g. 1920x1080\n"},
        {{"--library-choice"}, "launcher: --library-choice takes keep, here or a folder\n"},
        {{"--library-choice", ""}, "launcher: --library-choice takes keep, here or a folder\n"},
        {{"--x", "--home"}, "launcher: unknown option --x\n"},
        {{"-"}, "launcher: unknown option -\n"},
        {{"--Status"}, "launcher: unknown option --Status\n"},
        {{"--home", "H", "--openh264"}, ""},
        {{"--home", "H", "--openh264", "maybe"}, ""},
        {{"--home", "H", "--openh264", "on", "off"}, ""},
        {{"--home", "H", "--move-library"}, ""},
        {{"--home", "H", "--move-library", "a", "b"}, ""},
        {{"--home", "H", "--set-build", "tvrm"}, ""},
        {{"--home", "H", "--import-build", "tvff"}, ""},
        {{"--home", "H", "--verify"}, "launcher: unknown game ''\n"},
        {{"--home", "H", "--set-build"}, "launcher: unknown game ''\n"},
        {{"--home", "H", "--prepare", "TVRM"}, "launcher: unknown game 'TVRM'\n"},
        {{"--home", "H", "--verify", "nope", "folder"}, "launcher: unknown game 'nope'\n"},
        {{"--home", "H", "--skip", "Remaster"}, "launcher: unknown game 'Remaster'\n"},
        {{"--home", "H", "--play", "nosuchgame"},
         "launcher: Unknown game 'nosuchgame'. Use --play remaster or --play frostfall.\n"},
        {{"--home", "H", "--play"}, "launcher: Unknown game ''. Use --play remaster or --play frostfall.\n"},
        {{"--home", "H", "--status", "--play", "x"},
         "launcher: Unknown game 'x'. Use --play remaster or --play frostfall.\n"},
    };
    for (Case& c : cases) {
        // H stands for the test's data folder, whose path is known only at run time; the table is
        // not const so that the argument can be replaced in place.
        for (std::string& a : c.args)
            if (a == "H")
                a = tmp / "data";
        RunResult r = run(c.args);
        std::string shown;
        // Brackets keep an empty argument visible in a failure: --home with an empty folder shows
        // as [--home][].
        for (const std::string& a : c.args)
            shown += "[" + a + "]";
        EXPECT_EQ(r.code, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(r.err, c.message + kUsage) << shown;
    }
}

TEST_F(Options, SizesTakeTwoNumbersAndIgnoreWhatFollows) {
    // Reading stops after the second number, so 1920x1080abc is accepted like 1920x1080; --status
    // gives the run an action that ends by itself.
    RunResult r = run_home({"--resolution", "1920x1080abc", "--fullscreen", "--status"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(run_home({"--size", "320x200", "--status"}).code, 0);
}

TEST_F(Options, TheLastActionWins) {
    RunResult r = run_home({"--play", "tvrm", "--status"});
    EXPECT_EQ(r.code, 0) << r.err;
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with the version and leaves the rest of the JSON open.
    EXPECT_EQ(r.out.rfind("{\"version\": \"1.0.12\"", 0), 0u) << r.out;
}

// Unlike --verify or --prepare, --status does not check the words after it: no-such-game is not
// refused as an unknown game.
TEST_F(Options, StatusIgnoresItsArguments) {
    RunResult r = run_home({"--status", "no-such-game", "more"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(Options, LibraryChoiceWithAFixedFolderHasNothingToChoose) {
    // run_home passes --home, which fixes the folder; the choice then brings only a remark on
    // standard error and not a failure, hence code 0.
    RunResult r = run_home({"--library-choice", "keep", "--status"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "launcher: --library-choice: nothing to choose (no old library to move)\n");
}

TEST_F(Options, MoveLibraryRefusesAFixedFolder) {
    // The folder can be fixed in two ways, and the empty environment stands for the first,
    // run_home with --home. The other goes through run, so that only FW_LAUNCHER_HOME sets it.
    for (const EnvChanges& env : {EnvChanges{}, EnvChanges{{"FW_LAUNCHER_HOME", tmp / "env-home"}}}) {
        RunResult r = env.empty() ? run_home({"--move-library", tmp / "elsewhere"})
                                  : run({"--move-library", tmp / "elsewhere"}, env);
        // Code 1, not 2: the command line is well formed, and the refusal comes without the usage
        // text.
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "launcher: the library folder is set by --home or FW_LAUNCHER_HOME for this run; it can't be moved\n");
    }
}

}  // namespace
