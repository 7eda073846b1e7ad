// The copy check end to end: --verify and --add through the real launcher, on synthetic copies in
// temporary folders. Most runs use the test launcher (fernwick-launcher-synthetic), whose compiled-in
// manifests are tests/fixtures/manifests; the shipped launcher, whose manifests list no files yet,
// is run for the check that must refuse to vouch for a copy.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/synthetic_copy.h"
#include "launcher/launcher_run.h"
#include "launcher/src/files.h"
#include "launcher/src/json.h"
#include "launcher/src/proc.h"

namespace {

namespace fs = std::filesystem;

// File names below the fixture manifest folder. Each one doubles as the key of the cache in
// manifest(), so the tests name a game version by its file.
const std::string kRemaster = "1-tvrm-1.0.0.txt";
const std::string kFrostfall = "2-tvff-1.0.0.txt";
const std::string kFrostfall102 = "3-tvff-1.0.2.txt";
const std::string kRemaster110 = "4-tvrm-1.1.0.txt";
const std::string kFrostfallSlow = "5-tvff-1.9.0.txt";
const std::string kFrostfallLarge = "6-tvff-2.0.0.txt";

// Hint shared by the missing and damaged reports; ReportTextIsExact and
// MissingDamagedAndExtraFiles both compare against it.
const std::string kAgain = "Extract the game again, or copy the whole folder again if you moved it.";

// Loads a manifest on first use and keeps it for the life of the test program. Inserting into a
// std::map leaves its other elements where they are, so a test may hold the returned reference
// while it asks for further manifests. There is no lock: call it from the test's own thread.
const Manifest& manifest(const std::string& file) {
    static std::map<std::string, Manifest> loaded;
    auto it = loaded.find(file);
    if (it == loaded.end())
        it = loaded.emplace(file, synthetic::load_manifest(FW_FIXTURES_DIR "/manifests", file)).first;
    return it->second;
}

std::string synthetic_launcher() { return FW_BIN_DIR "/fernwick-launcher-synthetic"; }

// Copies a JSON array of strings into a vector, so that a whole detail list can be compared in one
// EXPECT_EQ, order included.
std::vector<std::string> strings(const Json& array) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < array.size(); ++i)
        out.push_back(array[i].s());
    return out;
}

// The bytes_hashed a full check must report for a good copy. Program files below exefs/ are left
// out of the sum: the launcher compares them too, even in a quick check, but does not count them
// in that number.
std::uint64_t romfs_bytes(const Manifest& m) {
    std::uint64_t n = 0;
    for (const ManifestFile& f : m.files)
        n += f.path.starts_with("romfs/") ? f.size : 0;
    return n;
}

// Changes one byte in the middle of `path`, keeping its size.
void flip_byte(const std::string& path) {
    // Opening for reading and writing together keeps the contents; output mode alone would
    // truncate the file.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(0, std::ios::end);
    // The end position is the size, so a 10-byte file gives offset 5. The file must hold at least
    // one byte, or there is nothing to read at the middle.
    auto mid = f.tellg() / 2;
    f.seekg(mid);
    char c = 0;
    f.get(c);
    // Reading moved the shared file position one byte on, and a file stream needs a seek between a
    // read and a write. Without this the next byte would be the one at risk, not the one just
    // read.
    f.seekp(mid);
    // XOR with a nonzero value changes whatever byte was there, 0x00 to 0x5A for instance. A
    // second call on the same file would put the old byte back.
    f.put(static_cast<char>(c ^ 0x5A));
}

// Fixture for runs of the launcher on copies in a temporary folder. GoogleTest builds a new
// fixture for each test, so tests share no copies and no library, while the runs inside one test
// share the same data folder and see what an earlier --add recorded there.
class VerifyCli : public ::testing::Test {
protected:
    TempDir tmp;

    // Data folder handed to each launcher run. The fixture itself puts nothing in it, so a
    // library.ini found here was written by the launcher.
    std::string home() const { return tmp / "home"; }

    // A copy of the manifest `file` at `rel` below the temporary folder; gives its path.
    std::string copy_of(const std::string& file, const std::string& rel = "copy") const {
        // Give each copy in a test its own `rel`: a second copy at the same place would be written
        // over the first, leftovers and spoiled files included.
        std::string root = tmp / rel;
        synthetic::write_copy(root, manifest(file));
        return root;
    }

    // Takes the arguments by value because --home goes in front of them. A call with {"--verify",
    // "tvrm", root} thus starts the program with --home HOME --verify tvrm ROOT.
    RunResult run(std::vector<std::string> args, const std::string& program = synthetic_launcher()) const {
        args.insert(args.begin(), {"--home", home()});
        return run_program(program, args, tmp / "user");
    }

    // Runs and reads the one report object of standard output.
    Json report(const std::vector<std::string>& args, int want_code,
                const std::string& program = synthetic_launcher()) const {
        // These checks are EXPECT rather than ASSERT because GoogleTest's fatal assertions return
        // without a value and so work only in void functions. After a failed parse the caller
        // carries on with whatever `j` holds, so the first failure printed is the one to read.
        RunResult r = run(args, program);
        EXPECT_EQ(r.code, want_code) << r.out << r.err;
        Json j;
        std::string err;
        EXPECT_TRUE(json_parse(r.out, j, &err)) << err << ": " << r.out << r.err;
        return j;
    }

    // The report of `--verify GAME FOLDER` (full check unless `quick`), expecting `kind`.
    Json verify(const std::string& game, const std::string& folder, const std::string& kind,
                bool quick = false) const {
        std::vector<std::string> args{"--verify", game, folder};
        if (quick)
            args.push_back("--quick");
        // The exit code follows from the result: 0 for "ok", 1 for any other report. Bad usage,
        // with code 2, gives no report and is tested through run() instead.
        Json j = report(args, kind == "ok" ? 0 : 1);
        EXPECT_EQ(j["result"].s(), kind) << folder;
        // The report states the outcome twice, as `ok` and as `result`; the two must agree for
        // each kind.
        EXPECT_EQ(j["ok"].truthy(), kind == "ok");
        return j;
    }
};

TEST_F(VerifyCli, AGoodCopyPassesTheFullAndTheQuickCheck) {
    const Manifest& m = manifest(kRemaster);
    std::string root = copy_of(kRemaster);
    // exefs/main.npdm's listed sha256 is a decoy: its alt_sha256 is what makes it pass.
    ASSERT_FALSE(m.files[1].alt_sha256.empty());

    // Both spellings of the game are accepted on the command line, but the report names it by the
    // short id in either case.
    for (const char* game : {"tvrm", "remaster"}) {
        Json j = verify(game, root, "ok");
        EXPECT_EQ(j["game"].s(), "tvrm");
        EXPECT_EQ(j["root"].s(), root);
        EXPECT_EQ(j["title_id"].s(), "0100E7A2F3C41000");
        EXPECT_EQ(j["other_game"].s(), "");
        EXPECT_EQ(j["missing"].n(), 0);
        EXPECT_EQ(j["damaged"].n(), 0);
        EXPECT_EQ(j["extra"].n(), 0);
        // JSON numbers are compared as doubles here, which hold whole byte counts exactly up to
        // 2^53.
        EXPECT_EQ(j["bytes_hashed"].n(), static_cast<double>(romfs_bytes(m)));
        EXPECT_EQ(j["headline"].s(), "Your copy of Thornvale Remaster HD is complete and correct.");
        EXPECT_EQ(j["explain"].s(), "Version 1.0.0, every file checked (12 files).");
        EXPECT_EQ(j["hint"].s(), "");
        EXPECT_EQ(j["note"].s(), "");
        EXPECT_TRUE(strings(j["details"]).empty());
    }
    // A quick check of the same copy passes as well, but reads no romfs contents, hence zero bytes
    // hashed.
    Json quick = verify("tvrm", root, "ok", true);
    EXPECT_EQ(quick["bytes_hashed"].n(), 0);
}

// Checks copies of three versions with only the game named on the command line. The launcher has
// to work out the version itself: 1.0.0 and 1.0.2 of the second game both have 9 files, so the
// number of files could not tell them apart.
TEST_F(VerifyCli, TheVersionIsPickedByTheProgramFile) {
    struct Case {
        std::string file, game, explain;
    };
    for (const Case& c : {Case{kRemaster110, "tvrm", "Version 1.1.0, every file checked (11 files)."},
                          Case{kFrostfall, "tvff", "Version 1.0.0, every file checked (9 files)."},
                          Case{kFrostfall102, "tvff", "Version 1.0.2, every file checked (9 files)."}}) {
        // The manifest's file name serves as the folder name too, which keeps the three copies
        // apart.
        std::string root = copy_of(c.file, c.file);
        Json j = verify(c.game, root, "ok");
        EXPECT_EQ(j["explain"].s(), c.explain);
        EXPECT_EQ(j["headline"].s(), "Your copy of " + manifest(c.file).name + " is complete and correct.");
    }
}

// Pins the report byte for byte: field order, spacing, line breaks and the closing newline. The
// other tests parse the JSON and would not notice a change in its layout.
TEST_F(VerifyCli, ReportTextIsExact) {
    std::string root = copy_of(kRemaster);
    fs::remove(root + "/romfs/text/en.txt");
    RunResult r = run({"--verify", "tvrm", root});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "");
    // The elapsed time differs from run to run, so it is replaced by S before the comparison. The
    // pattern also fixes its form, digits with exactly six decimals, and the assertion below fails
    // early if the field is absent or written another way.
    std::regex seconds("\"seconds\": [0-9]+\\.[0-9]{6},");
    ASSERT_TRUE(std::regex_search(r.out, seconds)) << r.out;
    // bytes_hashed is 0 although this is a full check: once a file is found missing, the romfs
    // contents are not hashed.
    EXPECT_EQ(std::regex_replace(r.out, seconds, "\"seconds\": S,"),
              "{\"game\": \"tvrm\", \"ok\": false, \"result\": \"missing_files\", \"root\": \"" + root +
                  "\", \"title_id\": \"0100E7A2F3C41000\", \"other_game\": \"\", \"missing\": 1, \"damaged\": 0, "
                  "\"extra\": 0, \"bytes_hashed\": 0, \"seconds\": S,\n"
                  " \"headline\": \"1 file is missing from your copy.\",\n"
                  " \"explain\": \"Without them the game can't start, or would stop later.\",\n"
                  " \"hint\": \"" + kAgain + "\",\n"
                  " \"note\": \"\",\n"
                  " \"details\": [\"romfs/text/en.txt\"]}\n");
}

// The player may choose the copy itself, one of its two folders, or a folder up to two levels
// above it. The report's root is the folder that was really checked, and the note tells the player
// when that is not the chosen one.
TEST_F(VerifyCli, FindsTheRootFromTheChosenFolder) {
    const std::string chose_exefs =
        "You chose the exefs folder; the folder above it holds both exefs and romfs, so that one was checked.";
    const std::string chose_romfs =
        "You chose the romfs folder; the folder above it holds both exefs and romfs, so that one was checked.";
    struct Case {
        std::string copy_at, chosen, root, note;
    };
    // For o5 the search goes down through a to copy, two levels, and the note gives that path
    // relative to the chosen folder. The trailing slash of c3/romfs/ must not keep the folder's
    // name from being recognised.
    const std::vector<Case> cases{
        {"c1", "c1", "c1", ""},
        {"c2", "c2/exefs", "c2", chose_exefs},
        {"c3", "c3/romfs/", "c3", chose_romfs},
        {"o4/copy", "o4", "o4/copy", "The game folders were found inside copy."},
        {"o5/a/copy", "o5", "o5/a/copy", "The game folders were found inside a/copy."},
    };
    for (const Case& c : cases) {
        copy_of(kRemaster, c.copy_at);
        // The quick check is enough here, as only the search for the root is under test.
        Json j = verify("tvrm", tmp / c.chosen, "ok", true);
        EXPECT_EQ(j["root"].s(), tmp / c.root) << c.chosen;
        EXPECT_EQ(j["note"].s(), c.note) << c.chosen;
    }
    // Three levels down is too deep.
    copy_of(kRemaster, "o6/a/b/copy");
    // The copy lies at a/b/copy below o6, one level more than the o5 case, so the result is the
    // same as for a folder with no game in it.
    Json deep = verify("tvrm", tmp / "o6", "not_extracted", true);
    EXPECT_EQ(deep["root"].s(), "");
    EXPECT_TRUE(strings(deep["details"]).empty());
}

// Covers folders in which no single copy can be settled on: packed game files, half a copy,
// several copies, nothing at all, or no folder.
TEST_F(VerifyCli, FoldersWithoutAnExtractedCopy) {
    struct Case {
        std::string name;
        std::vector<std::string> files, dirs;
        std::string kind;
        std::vector<std::string> details;
    };
    // Packed files are known by their last extension, in any mix of capitals, so game.nsp.txt is
    // not one. They are found in the folder and one level below it, but not two: sub/x.nca counts,
    // a/b/z.nsp does not. Where a packed file sits beside two copies, the packed message wins over
    // the one about several games.
    const std::vector<Case> cases{
        {"packed-nsp", {"game.nsp"}, {}, "packed", {}},
        {"packed-xci-capitals", {"GAME.XCI"}, {}, "packed", {}},
        {"packed-nca-below", {"sub/x.nca"}, {}, "packed", {}},
        {"packed-nsz", {"x.Nsz"}, {}, "packed", {}},
        {"packed-xcz-below", {"a/y.xcz"}, {}, "packed", {}},
        {"packed-too-deep", {"a/b/z.nsp"}, {}, "not_extracted", {}},
        {"not-packed", {"game.zip", "game.nsp.txt"}, {}, "not_extracted", {}},
        {"empty", {}, {}, "not_extracted", {}},
        {"exefs-only", {}, {"exefs"}, "not_extracted", {"exefs is there, but romfs is missing."}},
        {"romfs-only", {}, {"romfs"}, "not_extracted", {"romfs is there, but exefs is missing."}},
        {"two-copies", {}, {"a/exefs", "a/romfs", "b/c/exefs", "b/c/romfs"}, "not_extracted",
         {"More than one game was found inside; choose one of them."}},
        {"packed-and-two", {"g.xci"}, {"a/exefs", "a/romfs", "b/exefs", "b/romfs"}, "packed", {}},
    };
    for (const Case& c : cases) {
        std::string dir = tmp / c.name;
        make_dir(dir);
        // Names such as sub/x.nca rely on write_file making the folder in between.
        for (const std::string& f : c.files)
            write_file(dir + "/" + f, "x");
        for (const std::string& d : c.dirs)
            make_dir(dir + "/" + d);
        Json j = verify("tvrm", dir, c.kind, true);
        EXPECT_EQ(strings(j["details"]), c.details) << c.name;
        // The root stays empty as long as no copy was settled on, even where exefs or romfs alone
        // was found.
        EXPECT_EQ(j["root"].s(), "") << c.name;
        if (c.kind == "packed") {
            EXPECT_EQ(j["headline"].s(), "This folder holds a packed game file, not the extracted game.");
            EXPECT_EQ(j["explain"].s(), "Fernwick works with the extracted folders exefs and romfs. It never unpacks or decrypts game files.");
            EXPECT_EQ(j["hint"].s(), "Extract your own copy of the game so that one folder holds exefs and romfs, then choose that folder.");
        } else {
            EXPECT_EQ(j["headline"].s(), "This folder doesn't contain an extracted game.");
            EXPECT_EQ(j["explain"].s(), "An extracted copy is one folder with two folders inside it: exefs and romfs.");
            EXPECT_EQ(j["hint"].s(), "Choose the folder that holds both exefs and romfs.");
        }
    }

    // A packed file beside exactly one copy: the copy is checked.
    copy_of(kRemaster, "mixed/copy");
    write_file(tmp / "mixed/game.nsp", "x");
    EXPECT_EQ(verify("tvrm", tmp / "mixed", "ok", true)["note"].s(), "The game folders were found inside copy.");

    // A folder that is not there, and a file instead of a folder.
    write_file(tmp / "plain-file", "x");
    // The first path is never created and the second is a regular file; both get the same answer
    // as a drive that is not connected.
    for (const std::string& where : {tmp / "nowhere", tmp / "plain-file"}) {
        Json j = verify("tvrm", where, "not_found");
        EXPECT_EQ(j["headline"].s(), "That folder can't be found.");
        EXPECT_EQ(j["explain"].s(), "It may be on a drive or SD card that isn't connected right now.");
        EXPECT_EQ(j["hint"].s(), "Connect the drive, or choose the folder again.");
    }
}

TEST_F(VerifyCli, TellsTheGameByItsTitleId) {
    std::string frostfall = copy_of(kFrostfall, "ff");
    // The copy is intact but asked for under the wrong game. The title id in its program header
    // decides, and other_game names the game it belongs to.
    Json other = verify("tvrm", frostfall, "other_game");
    EXPECT_EQ(other["other_game"].s(), "tvff");
    EXPECT_EQ(other["title_id"].s(), "0100B8D45A6E2000");
    EXPECT_EQ(other["headline"].s(), "This is Thornvale: Glacial Frostfall, not Thornvale Remaster HD.");
    EXPECT_EQ(other["explain"].s(), "The copy is fine to use, it just belongs to the other game.");
    EXPECT_EQ(other["hint"].s(), "Add it to Thornvale: Glacial Frostfall instead.");
    // Asked for under its own game the same copy passes, and other_game is empty again.
    EXPECT_EQ(verify("frostfall", frostfall, "ok", true)["other_game"].s(), "");
}

TEST_F(VerifyCli, UnreadableOrForeignProgramHeaders) {
    const Manifest& m = manifest(kRemaster);
    // The cached manifest is const and shared by other tests, so the foreign title id goes into a
    // copy of it.
    Manifest foreign = m;
    foreign.title_id = "0100000000001234";

    std::string unknown = copy_of(kRemaster, "unknown");
    // Replaces only the program header; the rest of the copy stays as the real manifest has it.
    // The title id alone must make the game unknown.
    synthetic::write_file(unknown, foreign, "exefs/main.npdm", synthetic::kNpdmSize);
    Json j = verify("tvrm", unknown, "unknown_game");
    EXPECT_EQ(j["title_id"].s(), "0100000000001234");
    EXPECT_EQ(j["other_game"].s(), "");
    EXPECT_EQ(j["headline"].s(), "This is not a game Fernwick supports.");
    EXPECT_EQ(j["explain"].s(), "Its title id is 0100000000001234. Fernwick supports Thornvale Remaster HD and Thornvale: Glacial Frostfall.");
    EXPECT_EQ(j["hint"].s(), "Choose the folder of one of the supported games.");

    // Missing, cut short, a folder, a FIFO (which must not make the check wait for a writer).
    struct Case {
        std::string name;
        void (*spoil)(const std::string& npdm);
    };
    // Each entry spoils the header of a fresh copy. The functions capture nothing, so they convert
    // to the plain function pointer in Case, and they return void, which the ASSERT_EQ in the last
    // one needs.
    const std::vector<Case> cases{
        {"missing", [](const std::string& p) { fs::remove(p); }},
        {"short", [](const std::string& p) { fs::resize_file(p, 127); }},
        {"folder", [](const std::string& p) { fs::remove(p); fs::create_directory(p); }},
        {"fifo", [](const std::string& p) { fs::remove(p); ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        std::string root = copy_of(kRemaster, c.name);
        c.spoil(root + "/exefs/main.npdm");
        Json n = verify("tvrm", root, "unknown_game", true);
        // This result has two forms: with a title id the game is a foreign one, and with an empty
        // id the header could not be read. The headline and the hint differ accordingly.
        EXPECT_EQ(n["title_id"].s(), "") << c.name;
        EXPECT_EQ(n["headline"].s(), "This copy has no readable program header (exefs/main.npdm).");
        EXPECT_EQ(n["explain"].s(), "The file exefs/main.npdm is missing or damaged, so the game can't be identified.");
        EXPECT_EQ(n["hint"].s(), "Extract the game again.");
    }
}

TEST_F(VerifyCli, TheOneArgumentFormNamesTheGameFromTheCopy) {
    std::string remaster = copy_of(kRemaster, "rm");
    std::string frostfall = copy_of(kFrostfall, "ff");
    // Without a game name the launcher takes the game from the copy's title id, so both copies go
    // through the same command and come back under different games.
    Json rm = report({"--verify", remaster}, 0);
    EXPECT_EQ(rm["game"].s(), "tvrm");
    EXPECT_EQ(rm["bytes_hashed"].n(), static_cast<double>(romfs_bytes(manifest(kRemaster))));  // full check
    Json ff = report({"--verify", frostfall}, 0);
    EXPECT_EQ(ff["game"].s(), "tvff");
    EXPECT_EQ(ff["result"].s(), "ok");
    EXPECT_EQ(ff["bytes_hashed"].n(), static_cast<double>(romfs_bytes(manifest(kFrostfall))));
    Json quick = report({"--verify", frostfall, "--quick"}, 0);
    EXPECT_EQ(quick["bytes_hashed"].n(), 0);

    // A copy of neither game: the first game's report.
    make_dir(tmp / "empty");
    Json none = report({"--verify", tmp / "empty"}, 1);
    EXPECT_EQ(none["game"].s(), "tvrm");
    EXPECT_EQ(none["result"].s(), "not_extracted");
    // None of the --verify runs above may record anything; that is left to --add.
    EXPECT_FALSE(fs::exists(home() + "/library.ini"));
}

TEST_F(VerifyCli, AProgramOfAnotherVersionIsAWrongVersion) {
    std::string changed = copy_of(kRemaster, "changed");
    // The changed byte is in a program file, which the quick check reads too. The same change in
    // romfs would pass it, as MissingDamagedAndExtraFiles shows.
    flip_byte(changed + "/exefs/main");
    Json j = verify("tvrm", changed, "wrong_version", true);
    EXPECT_EQ(j["headline"].s(), "This is a different version of Thornvale Remaster HD.");
    EXPECT_EQ(j["explain"].s(), "Its program files don't match version 1.0.0 or 1.1.0, the versions Fernwick is made for. Usually that means another update was applied when the game was extracted.");
    EXPECT_EQ(j["hint"].s(), "Extract the game as version 1.0.0 or 1.1.0 (the base game, or the base game with that update) and choose that folder.");
    EXPECT_TRUE(strings(j["details"]).empty());

    // A missing or resized program file also means another version; the counts stay, the list goes.
    std::string gaps = copy_of(kRemaster, "gaps");
    // Two files go, sdk and en.txt, and rtld changes its size, which gives missing 2 and damaged
    // 1. Since program files are among them, wrong_version takes precedence over missing_files and
    // damaged_files.
    fs::remove(gaps + "/exefs/sdk");
    fs::remove(gaps + "/romfs/text/en.txt");
    fs::resize_file(gaps + "/exefs/rtld", 10);
    Json g = verify("tvrm", gaps, "wrong_version");
    EXPECT_EQ(g["missing"].n(), 2);
    EXPECT_EQ(g["damaged"].n(), 1);
    EXPECT_TRUE(strings(g["details"]).empty());

    std::string ff = copy_of(kFrostfall, "ff");
    flip_byte(ff + "/exefs/subsdk0");
    EXPECT_EQ(verify("tvff", ff, "wrong_version", true)["headline"].s(),
              "This is a different version of Thornvale: Glacial Frostfall.");
}

TEST_F(VerifyCli, MissingDamagedAndExtraFiles) {
    struct Case {
        std::string name;
        // A plain function pointer, so an entry can use nothing but the copy's root it is given.
        void (*spoil)(const std::string& root);
        std::string kind;
        int missing, damaged, extra;
        std::vector<std::string> details;
        std::string headline;
    };
    // A folder in the place of a file counts as that file missing. A wrong size is marked in the
    // detail line, while a changed byte of the right size gives the bare path. Extra files are
    // counted but neither listed nor held against the copy, so the result stays ok.
    const std::vector<Case> cases{
        {"deleted", [](const std::string& r) { fs::remove(r + "/romfs/sound/bank.bin"); },
         "missing_files", 1, 0, 0, {"romfs/sound/bank.bin"}, "1 file is missing from your copy."},
        {"folder-for-file",
         [](const std::string& r) {
             fs::remove(r + "/romfs/empty.bin");
             fs::create_directory(r + "/romfs/empty.bin");
         },
         "missing_files", 1, 0, 0, {"romfs/empty.bin"}, "1 file is missing from your copy."},
        {"two-deleted",
         [](const std::string& r) {
             // Deleted in the opposite order to the one expected in the report: details follow the
             // manifest, not the order in which files went away.
             fs::remove(r + "/romfs/text/fr.txt");
             fs::remove(r + "/romfs/data/level1.bin");
         },
         "missing_files", 2, 0, 0, {"romfs/data/level1.bin", "romfs/text/fr.txt"}, "2 files are missing from your copy."},
        {"truncated", [](const std::string& r) { fs::resize_file(r + "/romfs/movie/intro.bin", 1000); },
         "damaged_files", 0, 1, 0, {"romfs/movie/intro.bin (size differs)"}, "1 file in your copy is damaged."},
        {"byte-changed", [](const std::string& r) { flip_byte(r + "/romfs/data/level0.bin"); },
         "damaged_files", 0, 1, 0, {"romfs/data/level0.bin"}, "1 file in your copy is damaged."},
        {"two-changed",
         [](const std::string& r) {
             flip_byte(r + "/romfs/data/level0.bin");
             flip_byte(r + "/romfs/text/en.txt");
         },
         "damaged_files", 0, 2, 0, {}, "2 files in your copy are damaged."},
        {"extra", [](const std::string& r) { write_file(r + "/romfs/new/extra.bin", "x"); },
         "ok", 0, 0, 1, {}, "Your copy of Thornvale Remaster HD is complete and correct."},
    };
    for (const Case& c : cases) {
        std::string root = copy_of(kRemaster, c.name);
        // Each entry works on its own copy, so the damage of one never adds to that of the next.
        c.spoil(root);
        Json j = verify("tvrm", root, c.kind);
        EXPECT_EQ(j["missing"].n(), c.missing) << c.name;
        EXPECT_EQ(j["damaged"].n(), c.damaged) << c.name;
        EXPECT_EQ(j["extra"].n(), c.extra) << c.name;
        if (c.name != "two-changed")  // the workers finish in any order
            EXPECT_EQ(strings(j["details"]), c.details) << c.name;
        else
            EXPECT_EQ(j["details"].size(), 2u);
        EXPECT_EQ(j["headline"].s(), c.headline) << c.name;
        if (c.kind != "ok") {
            EXPECT_EQ(j["hint"].s(), kAgain);
        }
        if (c.name == "byte-changed")  // the quick check does not read romfs
            verify("tvrm", root, "ok", true);
    }
    // Uses the folder the "truncated" entry left behind. The quick check finds this damage too,
    // because comparing sizes needs no reading of contents.
    Json damaged = verify("tvrm", tmp / "truncated", "damaged_files", true);
    EXPECT_EQ(damaged["explain"].s(), "They differ from the original game files: a copy that stopped halfway, or a failing disk or SD card.");
}

TEST_F(VerifyCli, TheDetailListStopsAtTwelveLinesAndAnEllipsis) {
    // The large version's program files alone: its 2006 romfs files are all missing.
    const Manifest& m = manifest(kFrostfallLarge);
    std::string root = tmp / "bare";
    // Only the program files are written, and they have to be right: they tell the version, and
    // without them the result would be wrong_version instead of a long list of missing files.
    for (const ManifestFile& f : m.files)
        if (f.path.starts_with("exefs/"))
            synthetic::write_file(root, m, f.path, f.size);
    // An empty romfs is needed beside exefs, or the folder would not count as an extracted copy at
    // all.
    make_dir(root + "/romfs");
    Json j = verify("tvff", root, "missing_files", true);
    EXPECT_EQ(j["missing"].n(), 2006);
    EXPECT_EQ(j["headline"].s(), "2006 files are missing from your copy.");
    std::vector<std::string> details = strings(j["details"]);
    // Twelve paths and the closing ellipsis make 13 lines, while the count and the headline still
    // give all 2006.
    ASSERT_EQ(details.size(), 13u);
    std::vector<std::string> listed;
    for (const ManifestFile& f : m.files)
        if (f.path.starts_with("romfs/") && listed.size() < 12)
            listed.push_back(f.path);
    // The first twelve romfs paths in manifest order, so the shortened list is the same on each
    // run.
    EXPECT_EQ(std::vector<std::string>(details.begin(), details.begin() + 12), listed);
    EXPECT_EQ(details[12], "\xE2\x80\xA6");
}

TEST_F(VerifyCli, LinksLeadWhereThePlayerKeepsTheFiles) {
    // romfs on another disk: the whole folder is a link, and so are files and folders in it.
    std::string outside = copy_of(kRemaster, "other-disk");
    std::string root = copy_of(kRemaster, "linked");
    fs::remove_all(root + "/romfs");
    fs::create_directory_symlink(outside + "/romfs", root + "/romfs");
    Json j = verify("tvrm", root, "ok");
    EXPECT_EQ(j["bytes_hashed"].n(), static_cast<double>(romfs_bytes(manifest(kRemaster))));
    // Files reached through the link are matched with the manifest as usual and not taken for
    // extra ones.
    EXPECT_EQ(j["extra"].n(), 0);

    std::string parts = copy_of(kRemaster, "parts");
    fs::remove_all(parts + "/romfs/text");
    fs::create_directory_symlink(outside + "/romfs/text", parts + "/romfs/text");
    fs::remove(parts + "/romfs/data/level1.bin");
    // A relative target is resolved from the folder the link is in. From parts/romfs/data three
    // steps up lead to the temporary folder, where other-disk lies.
    fs::create_symlink("../../../other-disk/romfs/data/level1.bin", parts + "/romfs/data/level1.bin");
    verify("tvrm", parts, "ok");

    // A link whose target is gone is a missing file; one that can't be followed is no missing
    // file but one that can't be read.
    fs::remove(outside + "/romfs/text/en.txt");
    // The text folder of `parts` is still a link into the outside copy, so removing the file there
    // leaves this copy without it.
    j = verify("tvrm", parts, "missing_files", true);
    EXPECT_EQ(strings(j["details"]), std::vector<std::string>{"romfs/text/en.txt"});
    // Removes the link itself; the folder it points to stays.
    fs::remove(parts + "/romfs/text");
    // The link now names itself, so following it fails with an error other than "not there". The
    // files below it must be reported as unreadable, with the missing count at 0.
    fs::create_directory_symlink("text", parts + "/romfs/text");
    j = verify("tvrm", parts, "read_error", true);
    EXPECT_EQ(j["missing"].n(), 0);
    EXPECT_EQ(j["headline"].s(), "Some files could not be read.");
    for (const std::string& line : strings(j["details"]))
        EXPECT_TRUE(line.starts_with("romfs/text/") && line.ends_with(" (can't be read)")) << line;
}

TEST_F(VerifyCli, AFileThatVanishesDuringTheCheckIsAReadError) {
    // The slow version's eight 512 MiB zero files (as many as four workers hash at once) are taken
    // before its small last file; that one is removed as soon as the launcher has opened one of
    // the large ones, so its size was read but its content can't be.
    std::string root = copy_of(kFrostfallSlow);
    std::string log = tmp / "verify.log";
    // Started with proc_spawn because the test has to act while the launcher is still running. Its
    // output goes to a log that is read after it ends.
    std::int64_t pid = proc_spawn({synthetic_launcher(), "--home", home(), "--verify", "tvff", root}, "", log);
    ASSERT_GT(pid, 0);
    // On Linux this folder holds one link for each file the process has open, which shows from
    // outside when hashing has begun.
    const std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
    bool hashing = false;
    // Looks again every millisecond, for at most 60 seconds, so a launcher that never opens a
    // large file fails the test instead of hanging it.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !hashing && std::chrono::steady_clock::now() < until;) {
        // The launcher opens and closes files, and may even end, while its folder is being listed.
        // The error codes turn that into one more round of the loop; the overloads without them
        // would throw. A link already gone reads as an empty path and does not match.
        std::error_code ec;
        for (fs::directory_iterator it(fd_dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code link_ec;
            if (fs::read_symlink(it->path(), link_ec).string().find("/romfs/big/") != std::string::npos)
                hashing = true;
        }
        if (!hashing)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(hashing);
    // By now the file's size has been taken but its turn to be hashed has not come. Removed any
    // earlier, it would be reported as missing.
    fs::remove(root + "/romfs/small/last.bin");
    int status = -1;
    // A result of 1 means the process is still running; once it has ended, `status` holds its exit
    // code.
    while (proc_poll(pid, &status) == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(status, 1);
    Json j;
    ASSERT_TRUE(json_parse(read_text(log), j)) << read_text(log);
    EXPECT_EQ(j["result"].s(), "read_error");
    EXPECT_EQ(j["damaged"].n(), 0);
    // The eight large files are counted in full and the vanished one adds nothing. 8 x 512 MiB is
    // 4294967296, one more than 32 bits can hold, so the product is formed as a double, which
    // keeps it exact.
    EXPECT_EQ(j["bytes_hashed"].n(), 8.0 * synthetic::kSparseSize);
    EXPECT_EQ(strings(j["details"]), std::vector<std::string>{"romfs/small/last.bin (can't be read)"});
    EXPECT_EQ(j["headline"].s(), "Some files could not be read.");
    EXPECT_EQ(j["explain"].s(), "The disk or SD card returned an error, or the files are not readable by your user.");
    EXPECT_EQ(j["hint"].s(), "Check the drive and try again.");
}

TEST_F(VerifyCli, AddRecordsOnlyAGoodCopy) {
    const std::string ini = home() + "/library.ini";
    std::string bad = copy_of(kRemaster, "bad");
    // The damage is in romfs, where the full check sees it and the quick one does not. The same
    // copy can therefore be refused first and recorded afterwards.
    flip_byte(bad + "/romfs/data/level1.bin");
    EXPECT_EQ(report({"--add", "tvrm", bad}, 1)["result"].s(), "damaged_files");
    EXPECT_FALSE(fs::exists(ini));

    // The quick check does not read romfs, so --quick records this copy.
    EXPECT_EQ(report({"--add", "tvrm", bad, "--quick"}, 0)["result"].s(), "ok");
    std::string text = read_text(ini);
    // The search text runs over the line ends, so it also pins that the copy's path comes straight
    // after the section name and the time of the check straight after the path.
    EXPECT_NE(text.find("[tvrm]\ncopy = " + bad + "\ncopy_checked = "), std::string::npos) << text;
    EXPECT_NE(text.find("\ncopy_manifest = " + manifest(kRemaster).id + "\n"), std::string::npos) << text;
    // The time goes down to the minute, with no seconds and no time zone, such as
    // 2001-02-03T04:05.
    std::regex stamp("copy_checked = [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}\n");
    EXPECT_TRUE(std::regex_search(text, stamp)) << text;

    // The one-argument form records a copy of the second game under that game, with the id of
    // the version it matched.
    std::string ff = copy_of(kFrostfall102, "ff");
    EXPECT_EQ(report({"--add", ff}, 0)["game"].s(), "tvff");
    text = read_text(ini);
    EXPECT_NE(text.find("[tvff]\ncopy = " + ff + "\ncopy_checked = "), std::string::npos) << text;
    EXPECT_NE(text.find("\ncopy_manifest = " + manifest(kFrostfall102).id + "\n"), std::string::npos) << text;
    // Adding the second game must leave the entry of the first one in the file.
    EXPECT_NE(text.find("[tvrm]\ncopy = " + bad), std::string::npos) << text;
}

// The shipped manifests list no files yet: a copy of the right game must not pass.
TEST_F(VerifyCli, WithoutAFileListTheCheckNeverPasses) {
    const std::string shipped = launcher_path();
    std::string root = copy_of(kRemaster);
    // Full and quick check, with and without the game's name, and both forms of --add. The first
    // list is spelled out as a vector because the element type of the outer braces is deduced from
    // it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--verify", "tvrm", root}, {"--verify", "tvrm", root, "--quick"},
          {"--verify", root}, {"--add", "tvrm", root}, {"--add", root}}) {
        Json j = report(args, 1, shipped);
        EXPECT_EQ(j["game"].s(), "tvrm");
        EXPECT_EQ(j["result"].s(), "no_file_list");
        EXPECT_FALSE(j["ok"].truthy());
        EXPECT_EQ(j["title_id"].s(), "0100E7A2F3C41000");
        // Nothing is reported missing because there is no list to compare with; the result alone
        // says that the check proved nothing.
        EXPECT_EQ(j["missing"].n(), 0);
        EXPECT_EQ(j["headline"].s(), "Fernwick can't vouch for this copy of Thornvale Remaster HD.");
        EXPECT_EQ(j["explain"].s(), "This Fernwick has no file list for version 1.0.0, so it can't check that every file of the game is there and correct.");
        EXPECT_EQ(j["hint"].s(), "Use a Fernwick release that comes with the game's file lists, then check the copy again.");
    }
    // Both --add runs above were refused, so no library may have been written.
    EXPECT_FALSE(fs::exists(home() + "/library.ini"));
    // Telling the games apart still works.
    std::string ff = copy_of(kFrostfall, "ff");
    EXPECT_EQ(report({"--verify", "tvrm", ff}, 1, shipped)["result"].s(), "other_game");
}

TEST_F(VerifyCli, UsageErrors) {
    // No folder given, an unknown game, and a name one letter short of "frostfall": names must
    // match in full, a beginning is not enough.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--verify"}, {"--add"}, {"--verify", "nogame", "x"}, {"--add", "frostfal", "x"}}) {
        RunResult r = run(args);
        // Code 2 sets a wrong command line apart from a copy that fails its check, which gives 1.
        // Standard output stays empty, so a program reading the report is not handed anything
        // else.
        EXPECT_EQ(r.code, 2) << args.size();
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
