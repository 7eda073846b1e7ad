// The real launcher against what it is handed from outside: folders given relative to the working
// folder, a library.ini it may not read, FIFOs and folders where files belong, a game program
// that floods its output, a SIGCHLD ignored by whoever started it, and other launchers saving at
// the same time.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "fixtures/synthetic_copy.h"
#include "launcher/fake_game_home.h"
#include "launcher/launcher_run.h"
#include "launcher/src/json.h"

namespace {

namespace fs = std::filesystem;

const char kIniHeader[] =
    "# Fernwick launcher: your games, written by the launcher (fernwick-launcher --add / --set-build).\n"
    "# copy = the checked folder with exefs/ and romfs/; build = the folder of the game binary (fernwick).\n";

std::string synthetic_launcher() { return FW_BIN_DIR "/fernwick-launcher-synthetic"; }

Json parsed(const RunResult& r) {
    Json doc;
    std::string err;
    EXPECT_TRUE(json_parse(r.out, doc, &err)) << err << "\n" << r.out << r.err;
    return doc;
}

const Json& game_of(const Json& status, const std::string& id) {
    for (std::size_t i = 0; i < status["games"].size(); ++i)
        if (status["games"][i]["id"].s() == id)
            return status["games"][i];
    return kNull;
}

// Installs the fake game program as the build of `id` below the data folder `home`.
void install_fake_game(const std::string& home, const std::string& id, const std::string& control) {
    const std::string build = home + "/games/" + id;
    make_dir(build);
    fs::copy_file(FW_FIXTURES_DIR "/fake-game.sh", build + "/fernwick", fs::copy_options::overwrite_existing);
    fs::permissions(build + "/fernwick", fs::perms::owner_all, fs::perm_options::add);
    write_file(build + "/fake-game.ctl", control);
}

TEST(LauncherInputs, RelativeFoldersReachTheGameAndTheLibraryAbsolute) {
    TempDir tmp;
    const std::string user = tmp / "user";
    const std::string work = tmp / "work";
    synthetic::write_copy(work + "/c/copy", synthetic::load_manifest(FW_FIXTURES_DIR "/manifests", "1-tvrm-1.0.0.txt"));

    RunResult r = run_program(synthetic_launcher(), {"--home", "h", "--add", "tvrm", "c/copy", "--quick"}, user, {}, work);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string home = work + "/h", copy = work + "/c/copy", build = home + "/games/tvrm";
    EXPECT_EQ(parsed(r)["root"].s(), copy);
    EXPECT_NE(slurp(home + "/library.ini").find("\ncopy = " + copy + "\n"), std::string::npos) << slurp(home + "/library.ini");

    install_fake_game(home, "tvrm", "PLAY=exit:0\n");
    r = run_program(synthetic_launcher(), {"--home", "h", "--play", "tvrm"}, user, {}, work);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(slurp(build + "/play.args"), build + "/fernwick\n--exefs\n" + copy + "/exefs\n--romfs\n" + copy +
                                               "/romfs\n--profile\n" + build + "/profile\n");
    EXPECT_EQ(slurp(build + "/play.cwd"), build + "\n");
    const std::string env = slurp(build + "/play.env");
    for (const char* name : {"TMPDIR", "TEMP", "TMP"})
        EXPECT_NE(env.find(std::string("export ") + name + "='" + home + "/tmp'"), std::string::npos) << name << env;
    EXPECT_NE(env.find("export XDG_CACHE_HOME='" + home + "/cache'"), std::string::npos) << env;

    // From another working folder the recorded copy is still where it was.
    r = run_program(synthetic_launcher(), {"--home", home, "--status"}, user, {}, tmp.path());
    Json status = parsed(r);
    EXPECT_EQ(status["home"].s(), home);
    EXPECT_EQ(game_of(status, "tvrm")["copy"].s(), copy);
    EXPECT_EQ(game_of(status, "tvrm")["state"].s(), "ready") << game_of(status, "tvrm")["detail"].s();

    // The other ways of naming the data folder: the environment, taken from the working folder,
    // and library-location, taken from the folder that holds it.
    r = run_program(launcher_path(), {"--status"}, user, {{"FW_LAUNCHER_HOME", "./env//home/"}}, work);
    EXPECT_EQ(parsed(r)["home"].s(), work + "/env/home");
    const std::string per_user = user + "/.local/share/fernwick";
    make_dir(per_user + "/moved");
    write_file(per_user + "/library-location", "moved\n");
    r = run_program(launcher_path(), {"--status"}, user, {}, work);
    EXPECT_EQ(parsed(r)["home"].s(), per_user + "/moved");

    // A relative copy in library.ini (written by hand, or by an older launcher) names no place
    // for certain: it is a copy that is not there, and nothing relative reaches the game.
    write_file(home + "/library.ini", "[tvrm]\ncopy = c/copy\n");
    r = run_program(synthetic_launcher(), {"--home", "h", "--play", "tvrm"}, user, {}, work);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Your copy isn't at c/copy anymore."), std::string::npos) << r.err;
}

// One earlier run as another user, and library.ini can't be read: it must never be taken for
// an empty library and saved over.
TEST(LauncherInputs, AnUnreadableLibraryIniIsKeptByteForByte) {
    TempDir tmp;
    const bool as_root = geteuid() == 0;
    if (as_root && !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "needs setpriv to run the launcher as another user";
    chmod(tmp.path().c_str(), 0755);
    const std::string home = tmp / "home";
    make_dir(home);
    chmod(home.c_str(), 0777);
    const std::string ini = home + "/library.ini";
    const std::string before = std::string(kIniHeader) + "\n[tvrm]\ncopy = /games/rm\ncopy_checked = 2025-03-01T18:07\n";
    write_file(ini, before);
    chmod(ini.c_str(), as_root ? 0600 : 0000);
    // The launcher is copied where the other user may run it.
    const std::string launcher = tmp / "fernwick-launcher";
    fs::copy_file(launcher_path(), launcher);
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home});
        if (!as_root)
            return run_program(launcher, args, tmp / "user");
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", launcher});
        return run_program("/usr/bin/setpriv", args, tmp / "user");
    };
    const std::string note = "launcher: " + ini +
                             " can't be read (Permission denied). Fernwick leaves it as it is and saves nothing over "
                             "it until it can be read.\n";

    RunResult r = run({"--set-build", "tvrm", "/b"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, note + "launcher: cannot replace library.ini: it could not be read (Permission denied), so it is "
                            "left as it is\n");
    r = run({"--status"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, note);
    chmod(ini.c_str(), 0644);
    EXPECT_EQ(slurp(ini), before);
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(home))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"library.ini", "tmp", "cache"}));
}

// A FIFO would block the start for ever when opened for reading, a folder is no program: where a
// file belongs, only a regular file counts.
TEST(LauncherInputs, FifosAndFoldersWhereFilesBelongAreNoFiles) {
    auto fifo = [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0755), 0) << path; };
    struct Case {
        const char* name;
        bool program;  // the fake game program is installed first
        std::function<void(const std::string& build)> make;
        const char* state;
    } cases[] = {
        {"program FIFO", false,
         [&](const std::string& b) {
             make_dir(b);
             fifo(b + "/fernwick");
         },
         "needs_build"},
        {"program folder", false,
         [](const std::string& b) {
             make_dir(b + "/fernwick");
             chmod((b + "/fernwick").c_str(), 0755);
         },
         "needs_build"},
        {"shader list FIFO", true,
         [&](const std::string& b) {
             fifo(b + "/shader-list.bin");
             write_file(b + "/shader-prepared.id", "shader-list 00\n");
         },
         "ready"},
        {"shader marker FIFO", true,
         [&](const std::string& b) {
             write_file(b + "/shader-list.bin", "list");
             fifo(b + "/shader-prepared.id");
         },
         "needs_shaders"},
    };
    for (const Case& c : cases) {
        fake_game::Home home;
        home.add_checked_copy("tvrm");
        if (c.program)
            home.install_build("tvrm");
        c.make(home.build("tvrm"));
        RunResult r = home.launcher({"--status"});
        EXPECT_EQ(r.code, 0) << c.name << r.err;
        EXPECT_EQ(game_of(parsed(r), "tvrm")["state"].s(), c.state) << c.name;
    }

    // The pointer files of the data folder: last-played (read by --skip, then written) and
    // library-location (read when no data folder is given).
    fake_game::Home home;
    home.add_checked_copy("tvrm");
    home.install_build("tvrm", "PLAY=exit:0\n");
    fifo(home.path() + "/last-played");
    EXPECT_EQ(home.launcher({"--skip"}).code, 0);
    EXPECT_EQ(slurp(home.path() + "/last-played"), "tvrm\n");

    TempDir tmp;
    const std::string per_user = tmp / "user/.local/share/fernwick";
    make_dir(per_user);
    fifo(per_user + "/library-location");
    RunResult r = run_program(launcher_path(), {"--status"}, tmp / "user");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(parsed(r)["home"].s(), per_user);
}

// A game program that prints without end: the settings call gives up once the output is far
// past any settings document, the program is ended, and the refresh goes on without a version.
TEST(LauncherInputs, AFloodingGameProgramCostsLittleMemory) {
    fake_game::Home home;
    home.add_checked_copy("tvrm");
    home.install_build("tvrm", "DUMP=flood\n");
    RunResult r = home.launcher({"--status"});
    EXPECT_EQ(r.code, 0) << r.err;
    const Json status = parsed(r);
    const Json& g = game_of(status, "tvrm");
    EXPECT_EQ(g["build_version"].s(), "");
    EXPECT_EQ(g["state"].s(), "ready");
    EXPECT_LT(r.max_rss_kb, 128 * 1024);  // the output is kept up to 16 MiB
}

// A frontend that ignores SIGCHLD passes that on: every child would be reaped by the system
// before its exit status could be read.
TEST(LauncherInputs, AnIgnoredSigchldAtStartIsSetBack) {
    fake_game::Home home;
    home.add_checked_copy("tvrm");
    TempDir user;
    auto run = [&](const std::vector<std::string>& args) {
        std::vector<std::string> all = {"-c", "trap '' CHLD; exec \"$0\" \"$@\"", launcher_path()};
        all.insert(all.end(), args.begin(), args.end());
        return run_program("/bin/bash", all, user.path(), {{"FW_LAUNCHER_HOME", home.path()}});
    };
    for (int code : {0, 3}) {
        home.install_build("tvrm", "PLAY=exit:" + std::to_string(code) + "\n");
        RunResult r = run({"--status"});
        EXPECT_EQ(game_of(parsed(r), "tvrm")["build_version"].s(), "1.0.12");
        EXPECT_EQ(run({"--play", "tvrm"}).code, code);
    }
}

// Launchers that save library.ini at the same moment all succeed, and the file is always one of
// theirs, whole.
TEST(LauncherInputs, LaunchersSavingAtOnceAllSucceed) {
    TempDir tmp;
    const std::string home = tmp / "home";
    constexpr int kLaunchers = 8, kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<RunResult> results(kLaunchers);
        std::vector<std::thread> runs;
        for (int i = 0; i < kLaunchers; ++i)
            runs.emplace_back([&, i] {
                results[i] = run_program(launcher_path(), {"--home", home, "--set-build", "tvrm", "/b" + std::to_string(i)},
                                         tmp / "user");
            });
        for (std::thread& t : runs)
            t.join();
        std::set<std::string> wanted;
        for (int i = 0; i < kLaunchers; ++i) {
            EXPECT_EQ(results[i].err, "") << "launcher " << i << " of round " << round;
            EXPECT_NE(results[i].out, "") << "launcher " << i << " of round " << round;
            wanted.insert(std::string(kIniHeader) + "\n[tvrm]\nbuild = /b" + std::to_string(i) + "\n");
        }
        EXPECT_TRUE(wanted.count(slurp(home + "/library.ini"))) << slurp(home + "/library.ini");
    }
    // Nothing is left beside it but library.ini.lock, the lock of every save, which stays for good.
    for (const fs::directory_entry& e : fs::directory_iterator(home))
        EXPECT_FALSE(e.path().filename().string().starts_with("library.ini.") &&
                     e.path().filename() != "library.ini.lock")
            << e.path();
}

}  // namespace
