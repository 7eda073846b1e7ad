// The library end to end: library.ini read and written by the real launcher, the game states
// reachable without running a game program, and the status report.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "launcher/launcher_run.h"
#include "launcher/src/json.h"
#include "launcher/src/manifest.h"

namespace {

namespace fs = std::filesystem;

// Tests compare a saved library.ini byte for byte, so this text must change together with the
// header the launcher writes.
const char kHeader[] =
    "# Fernwick launcher: your games, written by the launcher (fernwick-launcher --add / --set-build).\n"
    "# copy = the checked folder with exefs/ and romfs/; build = the folder of the game binary (fernwick).\n";

// SHA-256 of the three bytes "abc".
const char kAbcSha[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Falls back to the id when a game has no manifest, so the expected status text can still be
// built.
std::string display_name(const std::string& id) {
    const Manifest* m = manifest_get(id);
    return m ? m->name : id;
}

// Each test starts the real launcher as its own process and shares nothing with it but files:
// ini() sets up library.ini, run() starts the program, and status() reads the result back as JSON.
// Two runs in one test therefore also show that the first one's changes reached the disk.
class Library : public ::testing::Test {
protected:
    // Must stay above home, whose initializer uses it: members are initialized in the order of
    // their declaration.
    TempDir tmp;
    std::string home = tmp / "data";

    // Puts --home and the data folder in front of the test's own arguments. The "user" folder
    // stands in for the player's home folder, which keeps the default data folder inside tmp as
    // well.
    RunResult run(std::vector<std::string> args, const std::string& cwd = std::string()) {
        args.insert(args.begin(), {"--home", home});
        return run_program(launcher_path(), args, tmp / "user", {}, cwd);
    }
    // The status report of the data folder, read back.
    Json status() {
        // The checks are EXPECT, not ASSERT, because a fatal assertion can only be used in a
        // function that returns void. After a failure the test goes on with whatever was parsed.
        RunResult r = run({"--status"});
        EXPECT_EQ(r.code, 0) << r.err;
        Json doc;
        std::string err;
        EXPECT_TRUE(json_parse(r.out, doc, &err)) << err << "\n" << r.out;
        return doc;
    }
    // The result refers into doc, so doc has to outlive it. Passing status() directly is fine
    // within one expression; a reference kept for later lines needs a named Json.
    static const Json& game(const Json& doc, const std::string& id) {
        for (std::size_t i = 0; i < doc["games"].size(); ++i)
            if (doc["games"][i]["id"].s() == id)
                return doc["games"][i];
        return kNull;
    }
    // The callers don't create the data folder first, so this relies on write_file to make missing
    // parent folders.
    void ini(const std::string& text) { write_file(home + "/library.ini", text); }
    // Two empty folders are enough for the launcher to see a copy as present; their contents play
    // no part in the state. `/` binds tighter than `+`, so the suffix is added to the finished
    // path.
    std::string copy_folder(const std::string& name = "copy") {
        make_dir(tmp / name + "/exefs");
        make_dir(tmp / name + "/romfs");
        return tmp / name;
    }
    std::string build_folder(const std::string& name, const char* program = "fernwick") {
        std::string dir = tmp / name;
        write_file(dir + "/" + program, "#!/bin/sh\nexit 0\n");
        // Without the execute bit the folder doesn't count as a build, as the "program not
        // executable" case shows.
        chmod((dir + "/" + program).c_str(), 0755);
        return dir;
    }
    // A missing manifest is recorded as a failure here but can't end the test from a function with
    // a result, so callers have to return on null themselves.
    const Manifest* base(const char* id) {
        const Manifest* m = manifest_get(id);
        if (!m)
            ADD_FAILURE() << "no manifest for " << id;
        return m;
    }
};

// Compares the whole output as text, which pins key order, spacing and line breaks too. The other
// tests parse the JSON and would not notice a change in those.
TEST_F(Library, StatusOfAnEmptyLibraryIsExact) {
    RunResult r = run({"--status"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    // The default folder below the user's home is reported as "base" even though --home chose
    // another one.
    const std::string base = tmp / "user/.local/share/fernwick";
    std::string want = "{\"version\": \"1.0.12\", \"home\": \"" + home + "\", \"data_folder\": \"\", \"base\": \"" + base +
                       "\", \"portable\": false, \"note\": \"\", \"games\": [\n";
    const char* ids[] = {"tvrm", "tvff"};
    for (int i = 0; i < 2; ++i) {
        std::string id = ids[i];
        want += "  {\"id\": \"" + id + "\", \"name\": " + json_quote(display_name(id)) +
                ", \"state\": \"not_installed\", \"detail\": \"Add your own extracted copy of the game to start.\", "
                "\"copy\": \"\", \"build\": \"" + home + "/games/" + id + "\", \"build_version\": \"\", \"build_game\": \"\"}";
        // Only the first of the two entries is followed by a comma, since JSON allows none after
        // the last.
        want += i == 0 ? ",\n" : "\n";
    }
    want += "]}\n";
    EXPECT_EQ(r.out, want);
    EXPECT_FALSE(fs::exists(home + "/library.ini"));  // nothing is written by --status
}

// The aliases [remaster] and [glacial-frostfall] lead to tvrm and tvff, while [TVFF], [ tvff ] and
// [other] match no game and their lines are dropped. Blanks around the brackets are accepted,
// blanks inside them are not.
TEST_F(Library, ReadsCrlfAliasesCommentsJunkAndUnknownSections) {
    ini("# comment\r\n"
        "copy = /before/any/section\r\n"
        "\r\n"
        "  [remaster]  \r\n"
        "   copy   =   /games/a=b   \r\n"
        "junk line without equals\r\n"
        "# copy = /commented\r\n"
        "unknown_key = 1\r\n"
        "[TVFF]\r\n"
        "copy = /capital/section\r\n"
        "[ tvff ]\r\n"
        "copy = /blank/inside\r\n"
        "[other]\r\n"
        "copy = /unknown/section\r\n"
        "[glacial-frostfall]\r\n"
        "build = /first\r\n"
        "[tvff]\r\n"
        "build = /second\r\n");
    Json doc = status();
    // The line is split at its first "=" only, so "copy = /games/a=b" keeps the second one in the
    // value. The blanks around the value and the carriage return are gone.
    EXPECT_EQ(game(doc, "tvrm")["copy"].s(), "/games/a=b");
    // No build line was given for tvrm, so the default folder below the data folder is reported.
    EXPECT_EQ(game(doc, "tvrm")["build"].s(), home + "/games/tvrm");
    EXPECT_EQ(game(doc, "tvrm")["state"].s(), "copy_missing");
    EXPECT_EQ(game(doc, "tvrm")["detail"].s(),
              "Your copy isn't at /games/a=b anymore. Connect its drive or add it again.");
    EXPECT_EQ(game(doc, "tvff")["copy"].s(), "");
    // tvff gets a build twice, first under its alias and then under its id; the later line wins.
    EXPECT_EQ(game(doc, "tvff")["build"].s(), "/second");
}

// "build =" differs from having no build line at all: the empty value is kept, and the default
// games/tvrm folder does not take its place.
TEST_F(Library, AnEmptyBuildValueIsAChosenEmptyFolder) {
    ini("[tvrm]\nbuild =\n");
    EXPECT_EQ(game(status(), "tvrm")["build"].s(), "");
}

// Every case gives the launcher one library.ini and checks the state with its exact message. The
// build programs here give no usable answer, so the state comes from the files and the recorded
// values alone.
TEST_F(Library, StatesReachableWithoutAGameProgramAnswer) {
    const Manifest* m = base("tvrm");
    if (!m)
        return;
    const std::string copy = copy_folder();
    // Only exefs is made, so this folder exists but is not a complete copy.
    make_dir(tmp / "half/exefs");
    const std::string ready = build_folder("ready");
    const std::string win = build_folder("win", "fernwick.exe");
    const std::string noexec = tmp / "noexec";
    write_file(noexec + "/fernwick", "not executable");
    const std::string first = build_folder("first");
    // A shader-list.bin is what makes a build ask for prepared shaders. The "ready" build has none
    // and needs no marker.
    write_file(first + "/shader-list.bin", "abc");
    const std::string empty_marker = build_folder("empty-marker");
    write_file(empty_marker + "/shader-list.bin", "abc");
    // A marker without content is treated like a missing one: the message speaks of a first start,
    // not of changed lists.
    write_file(empty_marker + "/shader-prepared.id", "");
    const std::string changed = build_folder("changed");
    write_file(changed + "/shader-list.bin", "abc");
    // The hash is the right one for "abc". Only the carriage return before the line end makes the
    // recorded value differ, so the lists count as changed.
    write_file(changed + "/shader-prepared.id", std::string("other 1\nshader-list ") + kAbcSha + "\r\n");
    const std::string prepared = build_folder("prepared");
    write_file(prepared + "/shader-list.bin", "abc");
    // The same hash with a plain line end matches. It stands on the second of three lines, so the
    // other lines of the marker don't get in the way.
    write_file(prepared + "/shader-prepared.id", std::string("lifter x\nshader-list ") + kAbcSha + "\nmore\n");

    struct Case {
        std::string name, copy, checked, manifest, build, state, detail;
    } cases[] = {
        {"no copy, but a build", "", "", "", ready, "not_installed",
         "Add your own extracted copy of the game to start."},
        {"copy without romfs", tmp / "half", "", m->id, ready, "copy_missing",
         "Your copy isn't at " + tmp / "half" + " anymore. Connect its drive or add it again."},
        {"never checked", copy, "", "", ready, "needs_check",
         "Fernwick changed what it checks. Check your copy again (it takes a minute)."},
        {"unknown manifest", copy, "", std::string(64, '0'), ready, "needs_check",
         "Fernwick changed what it checks. Check your copy again (it takes a minute)."},
        {"no build", copy, "", m->id, tmp / "nothing", "needs_build",
         "Your copy is checked. The game still has to be built for this computer."},
        {"program not executable", copy, "", m->id, noexec, "needs_build",
         "Your copy is checked. The game still has to be built for this computer."},
        {"ready", copy, "2025-03-01T18:07", m->id, ready, "ready", "Version " + m->version + " checked on 2025-03-01."},
        {"ready, no time", copy, "", m->id, win, "ready", "Version " + m->version + " checked."},
        {"shaders first start", copy, "", m->id, first, "needs_shaders",
         "Shaders get prepared when you press PLAY (first start; about a minute, only once)."},
        {"empty marker", copy, "", m->id, empty_marker, "needs_shaders",
         "Shaders get prepared when you press PLAY (first start; about a minute, only once)."},
        {"marker ends in CR", copy, "", m->id, changed, "needs_shaders",
         "Shaders get prepared when you press PLAY (the shader lists changed; about a minute, only once)."},
        {"shaders prepared", copy, "", m->id, prepared, "ready", "Version " + m->version + " checked."},
    };
    // library.ini is overwritten for each case and read by a new process, so nothing carries over
    // from the case before.
    for (const Case& c : cases) {
        std::string text = "[tvrm]\n";
        // With a copy, the other two lines are written even when empty, as a save does.
        // "2025-03-01T18:07" then appears as "checked on 2025-03-01", and an empty time leaves the
        // date out of the message.
        if (!c.copy.empty())
            text += "copy = " + c.copy + "\ncopy_checked = " + c.checked + "\ncopy_manifest = " + c.manifest + "\n";
        text += "build = " + c.build + "\n";
        ini(text);
        const Json doc = status();
        const Json& g = game(doc, "tvrm");
        EXPECT_EQ(g["state"].s(), c.state) << c.name;
        EXPECT_EQ(g["detail"].s(), c.detail) << c.name;
        EXPECT_EQ(g["name"].s(), m->name) << c.name;
        EXPECT_EQ(g["build_version"].s(), "") << c.name;
    }
}

// The recorded copy_manifest picks the version. The message must name the second version, not the
// first one that manifest_get returns.
TEST_F(Library, ACopyCheckedAgainstAnotherVersionIsJudgedByThatVersion) {
    const std::vector<const Manifest*>& versions = manifest_versions("tvff");
    if (versions.size() < 2)
        GTEST_SKIP() << "one version of tvff only";
    const Manifest* later = versions[1];
    ini("[tvff]\ncopy = " + copy_folder() + "\ncopy_checked = 2026-01-02T03:04\ncopy_manifest = " + later->id +
        "\nbuild = " + build_folder("b") + "\n");
    const Json doc = status();
    const Json& g = game(doc, "tvff");
    EXPECT_EQ(g["state"].s(), "ready");
    EXPECT_EQ(g["detail"].s(), "Version " + later->version + " checked on 2026-01-02.");
}

// The id is a real one, but ids are looked up among the versions of the same game, so a tvrm id
// under tvff means the copy has to be checked again.
TEST_F(Library, AManifestOfTheOtherGameIsNotAccepted) {
    const Manifest* other = base("tvrm");
    if (!other)
        return;
    ini("[tvff]\ncopy = " + copy_folder() + "\ncopy_manifest = " + other->id + "\n");
    EXPECT_EQ(game(status(), "tvff")["state"].s(), "needs_check");
}

// "builds/./x/../tvrm/" is recorded as "builds/tvrm". The folder x is never made, so the cleaning
// must not depend on it being there. The alias is saved under the game's id, and tvff gets no
// section because nothing is recorded for it.
TEST_F(Library, SetBuildRecordsTheFolderAndReportsTheStatus) {
    const std::string dir = build_folder("builds/tvrm");
    RunResult r = run({"--set-build", "remaster", tmp / "builds/./x/../tvrm/"});
    EXPECT_EQ(r.code, 0) << r.err;
    Json doc;
    ASSERT_TRUE(json_parse(r.out, doc)) << r.out;
    EXPECT_EQ(game(doc, "tvrm")["build"].s(), dir);
    EXPECT_EQ(slurp(home + "/library.ini"), std::string(kHeader) + "\n[tvrm]\nbuild = " + dir + "\n");
    EXPECT_EQ(game(status(), "tvrm")["build"].s(), dir);  // read back
}

// The folder is taken relative to the launcher's working directory, and the final slash is
// dropped. Exit code 1 only reports that no game program is there; the folder is saved and the
// status printed all the same.
TEST_F(Library, SetBuildMakesARelativeFolderAbsolute) {
    make_dir(tmp / "work");
    RunResult r = run({"--set-build", "tvff", "b/"}, tmp / "work");
    EXPECT_EQ(r.code, 1) << r.err;  // no game program there
    EXPECT_EQ(slurp(home + "/library.ini"), std::string(kHeader) + "\n[tvff]\nbuild = " + tmp / "work/b" + "\n");
    Json doc;
    ASSERT_TRUE(json_parse(r.out, doc)) << r.out;
    EXPECT_EQ(game(doc, "tvff")["build"].s(), tmp / "work/b");
}

// The input has tvff first, the saved file tvrm. A game with a copy gets all three copy lines,
// empty ones included, and the new build of tvrm leaves the tvff values as they were.
TEST_F(Library, SaveWritesEveryRecordedGameInLibraryOrder) {
    const std::string copy = copy_folder();
    ini("[tvff]\ncopy = " + copy + "\ncopy_checked = 2025-03-01T18:07\ncopy_manifest = abc\nbuild = /b/ff\n"
        "[tvrm]\ncopy = " + copy + "\n");
    ASSERT_EQ(run({"--set-build", "tvrm", "/b/rm"}).code, 1);
    EXPECT_EQ(slurp(home + "/library.ini"),
              std::string(kHeader) + "\n[tvrm]\ncopy = " + copy + "\ncopy_checked = \ncopy_manifest = \nbuild = /b/rm\n" +
                  "\n[tvff]\ncopy = " + copy + "\ncopy_checked = 2025-03-01T18:07\ncopy_manifest = abc\nbuild = /b/ff\n");
}

TEST_F(Library, AFailedSaveLeavesLibraryIniAsItWasAndNothingBehind) {
    const std::string before = "[tvff]\nbuild = /kept\n";
    ini(before);
    // No write may make a file grow: the temporary copy of library.ini is made, but its bytes
    // can't be written (as on a full disk).
    std::vector<std::string> args = {"-c", "ulimit -f 0; trap '' XFSZ; exec \"$0\" \"$@\"", launcher_path(),
                                     "--home", home, "--set-build", "tvrm", "/b"};
    // The limit is set in a shell that then turns into the launcher, so it doesn't touch the test
    // itself. The ignored XFSZ signal stays ignored across exec; otherwise the signal would kill
    // the launcher at its first write instead of letting that write fail with "File too large".
    RunResult r = run_program("/bin/sh", args, tmp / "user");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "launcher: cannot write " + home + "/library.ini (File too large)\n");
    EXPECT_EQ(slurp(home + "/library.ini"), before);
    // library.ini.lock, the lock of every save, stays for good.
    for (const fs::directory_entry& e : fs::directory_iterator(home))
        EXPECT_FALSE(e.path().filename().string().starts_with("library.ini.") &&
                     e.path().filename() != "library.ini.lock")
            << e.path();
}

TEST_F(Library, ALibraryIniThatIsNoFileIsNeitherReadNorReplaced) {
    // A FIFO would block a plain read for ever; a folder can't be read at all.
    struct Case {
        const char* name;
        // An ASSERT inside one of these functions leaves only that function, so the loop below
        // goes on even if the FIFO could not be made.
        void (*make)(const std::string& path);
    } cases[] = {
        {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
        {"folder", [](const std::string& path) { make_dir(path + "/inside"); }},
    };
    for (const Case& c : cases) {
        // Each case puts something else at the same path, so the whole data folder is cleared
        // first.
        fs::remove_all(home);
        make_dir(home);
        c.make(home + "/library.ini");
        RunResult r = run({"--set-build", "tvrm", "/b"});
        EXPECT_EQ(r.code, 1) << c.name;
        // Two messages are expected from one run: the first from reading the file, the second from
        // the save that --set-build then attempts.
        EXPECT_EQ(r.err,
                  "launcher: " + home + "/library.ini can't be read (it is not a regular file). Fernwick leaves it as "
                  "it is and saves nothing over it until it can be read.\n"
                  "launcher: cannot replace library.ini: it could not be read (it is not a regular file), so it is "
                  "left as it is\n")
            << c.name;
        EXPECT_FALSE(fs::is_regular_file(home + "/library.ini")) << c.name;
    }
}

// Written as it stands, the first value would end the build line and start a [tvff] section with a
// copy of its own. A lone carriage return is refused as well. The message quotes the value as
// JSON, which keeps it on one line.
TEST_F(Library, RefusesToRecordALineBreak) {
    const std::string before = "[tvff]\nbuild = /kept\n";
    for (const char* bad : {"/b\n[tvff]\ncopy = /injected", "/b\rc"}) {
        ini(before);
        RunResult r = run({"--set-build", "tvrm", bad});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "launcher: cannot record a folder whose name contains a line break (" + json_quote(bad) + ")\n");
        EXPECT_EQ(slurp(home + "/library.ini"), before);
    }
}

TEST_F(Library, AValueWithALineBreakFromAHandEditIsLeftOutWithANote) {
    // A carriage return inside a line survives reading, but could never be written back: the
    // value is dropped, the player is told which one, and saving works again.
    ini("[tvrm]\nbuild = /rm\n[tvff]\ncopy = /a\rb\nbuild = /kept\n");
    RunResult r = run({"--set-build", "tvrm", "/b"});
    EXPECT_EQ(r.code, 1);  // no game program in /b
    EXPECT_EQ(r.err,
              "launcher: library.ini: the copy value of tvff was left out because it holds a line break "
              "(\"/a\\u000db\").\n");
    // Only the bad value is lost: tvff keeps its build, and without a copy none of its copy lines
    // are written.
    EXPECT_EQ(slurp(home + "/library.ini"), std::string(kHeader) + "\n[tvrm]\nbuild = /b\n\n[tvff]\nbuild = /kept\n");
}

// library.ini has no escapes, so backslashes and quotes are taken as they stand. They have to be
// escaped in the report, and parsing it must give back the same text.
TEST_F(Library, StatusEscapesQuotesAndBackslashes) {
    ini("[tvrm]\ncopy = C:\\Games\\\"q\"\n");
    RunResult r = run({"--status"});
    Json doc;
    ASSERT_TRUE(json_parse(r.out, doc)) << r.out;
    EXPECT_EQ(game(doc, "tvrm")["copy"].s(), "C:\\Games\\\"q\"");
}

}  // namespace
