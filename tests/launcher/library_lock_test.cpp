// library.ini shared by several launchers at once (a frontend's commands, the window): each save
// keeps what the others recorded, a save that cannot get the lock in time changes nothing and says
// why, and the temporary files of saves that were killed are cleared by the next save.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/synthetic_copy.h"
#include "launcher/fake_game_home.h"
#include "launcher/launcher_run.h"
#include "launcher/src/library.h"
#include "launcher/src/manifest.h"
#include "launcher/src/safe_write.h"

namespace {

namespace fs = std::filesystem;

std::string synthetic_launcher() { return FW_BIN_DIR "/fernwick-launcher-synthetic"; }

// Runs both at the same moment and waits for both.
std::pair<RunResult, RunResult> at_once(const std::function<RunResult()>& a, const std::function<RunResult()>& b) {
    RunResult ra, rb;
    std::thread other([&] { rb = b(); });
    ra = a();
    other.join();
    return {ra, rb};
}

// The value of `key` in the section of game `id` in the library.ini text `ini`; "(none)" when
// the section or the key is not there.
std::string ini_value(const std::string& ini, const std::string& id, const std::string& key) {
    bool in_section = false;
    for (const std::string& line : lines_of(ini)) {
        if (!line.empty() && line.front() == '[') {
            in_section = line == "[" + id + "]";
        } else if (in_section && line.starts_with(key + " = ")) {
            return line.substr(key.size() + 3);
        }
    }
    return "(none)";
}

// Runs `body` in a child process that reports one line back (through a pipe) and then waits until
// it is ended. Gives the child's process id; the line goes to `said`.
pid_t child_saying(const std::function<std::string()>& body, std::string& said) {
    int p[2];
    if (::pipe(p) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        const std::string line = body() + "\n";
        [[maybe_unused]] ssize_t n = ::write(p[1], line.data(), line.size());
        for (;;)
            ::pause();
    }
    ::close(p[1]);
    said.clear();
    char c;
    while (::read(p[0], &c, 1) == 1 && c != '\n')
        said += c;
    ::close(p[0]);
    return pid;
}

// Installs the fake game program (tests/fixtures/fake-game.sh) in `dir`, reporting game `game`.
void install_fake_game(const std::string& dir, const std::string& game) {
    make_dir(dir);
    fs::copy_file(FW_FIXTURES_DIR "/fake-game.sh", dir + "/fernwick", fs::copy_options::overwrite_existing);
    fs::permissions(dir + "/fernwick", fs::perms::owner_all, fs::perm_options::add);
    write_file(dir + "/fake-game.ctl", "GAME=" + game + "\n");
}

void end_child(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Takes the library's lock the way another launcher holds it while it saves: flock on
// library.ini.lock, naming the holder's process id. Held until the descriptor is closed.
int hold_library_lock(const std::string& home, pid_t holder) {
    int fd = ::open((home + "/library.ini.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX), 0);
    const std::string text = std::to_string(holder) + "\n";
    EXPECT_EQ(::pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    return fd;
}

TEST(LibraryLock, ConcurrentSetBuildsOfTwoGamesKeepBothRecords) {
    fake_game::Home home;
    home.install_build("tvrm");
    home.install_build("tvff", "GAME=tvff\n");
    const std::string ini = home.path() + "/library.ini";
    for (int pair = 0; pair < 20; ++pair) {
        fs::remove(ini);
        auto [rm, ff] = at_once([&] { return home.launcher({"--set-build", "tvrm", home.build("tvrm")}); },
                                [&] { return home.launcher({"--set-build", "tvff", home.build("tvff")}); });
        EXPECT_EQ(rm.code, 0) << rm.err;
        EXPECT_EQ(ff.code, 0) << ff.err;
        const std::string text = slurp(ini);
        EXPECT_EQ(ini_value(text, "tvrm", "build"), home.build("tvrm")) << "pair " << pair << "\n" << text;
        EXPECT_EQ(ini_value(text, "tvff", "build"), home.build("tvff")) << "pair " << pair << "\n" << text;
    }
    EXPECT_TRUE(temporaries_beside(ini).empty());
}

TEST(LibraryLock, ConcurrentAddsOfTwoGamesKeepBothCopies) {
    TempDir tmp;
    const std::string home = tmp / "home", ini = home + "/library.ini";
    const std::string remaster = tmp / "copy-tvrm", frostfall = tmp / "copy-tvff";
    synthetic::write_copy(remaster, synthetic::load_manifest(FW_FIXTURES_DIR "/manifests", "1-tvrm-1.0.0.txt"));
    synthetic::write_copy(frostfall, synthetic::load_manifest(FW_FIXTURES_DIR "/manifests", "2-tvff-1.0.0.txt"));
    auto add = [&](const std::string& game, const std::string& copy) {
        return run_program(synthetic_launcher(), {"--home", home, "--add", game, copy, "--quick"}, tmp / "user");
    };
    for (int pair = 0; pair < 20; ++pair) {
        fs::remove(ini);
        auto [rm, ff] = at_once([&] { return add("tvrm", remaster); }, [&] { return add("tvff", frostfall); });
        EXPECT_EQ(rm.code, 0) << rm.out << rm.err;
        EXPECT_EQ(ff.code, 0) << ff.out << ff.err;
        const std::string text = slurp(ini);
        EXPECT_EQ(ini_value(text, "tvrm", "copy"), remaster) << "pair " << pair << "\n" << text;
        EXPECT_EQ(ini_value(text, "tvff", "copy"), frostfall) << "pair " << pair << "\n" << text;
    }
}

// The window's library saves over what a frontend's command recorded meanwhile: the other game's
// record and the other keys of the same game survive, and the window's games take them over.
TEST(LibraryLock, TheWindowsSaveKeepsWhatAnotherLauncherRecordedSinceItsLoad) {
    fake_game::Home home;
    const std::string chosen = home.path() + "/chosen-tvrm", frostfall_build = home.path() + "/chosen-tvff";
    install_fake_game(frostfall_build, "tvff");
    make_dir(home.copy("tvrm") + "/exefs");
    make_dir(home.copy("tvrm") + "/romfs");

    ::Library lib(home.path());
    lib.load();
    ASSERT_EQ(home.launcher({"--set-build", "tvff", frostfall_build}).code, 0);
    ASSERT_EQ(home.launcher({"--set-build", "tvrm", chosen}).code, 1);  // no game program there yet

    Game& remaster = *lib.find("tvrm");
    std::string err;
    ASSERT_TRUE(lib.set_copy(remaster, home.copy("tvrm"), nullptr, &err)) << err;
    ASSERT_TRUE(lib.save(&err)) << err;

    const std::string text = slurp(home.path() + "/library.ini");
    EXPECT_EQ(ini_value(text, "tvrm", "copy"), home.copy("tvrm")) << text;
    EXPECT_EQ(ini_value(text, "tvrm", "copy_manifest"), manifest_get("tvrm")->id) << text;
    EXPECT_EQ(ini_value(text, "tvrm", "build"), chosen) << text;
    EXPECT_EQ(ini_value(text, "tvff", "build"), frostfall_build) << text;
    EXPECT_EQ(ini_value(text, "tvff", "copy"), "(none)") << text;

    EXPECT_TRUE(remaster.build_set);
    EXPECT_EQ(remaster.build_dir, chosen);
    const Game& frostfall = *lib.find("tvff");
    EXPECT_TRUE(frostfall.build_set);
    EXPECT_EQ(frostfall.exe, frostfall_build + "/fernwick");  // refreshed with the new record
    EXPECT_EQ(frostfall.build_game, "tvff");
}

TEST(LibraryLock, ALockKeptPastTheWaitFailsTheSaveAndLeavesTheFile) {
    TempDir tmp;
    const std::string home = tmp / "home", ini = home + "/library.ini";
    const std::string copy = tmp / "copy";
    synthetic::write_copy(copy, synthetic::load_manifest(FW_FIXTURES_DIR "/manifests", "1-tvrm-1.0.0.txt"));
    const std::string before = "# written by hand\n\n[tvff]\nbuild = /somewhere/else\n";
    write_file(ini, before);
    const pid_t holder = ::getpid();
    const std::string refusal = "launcher: library.ini was not saved: another Fernwick launcher (process " +
                                std::to_string(holder) + ") kept it locked for more than 5 seconds. " +
                                "Try again when it has finished.\n";

    // Both wait for the lock at the same time.
    const int lock = hold_library_lock(home, holder);
    auto run = [&](const std::vector<std::string>& args) {
        std::vector<std::string> all{"--home", home};
        all.insert(all.end(), args.begin(), args.end());
        return run_program(synthetic_launcher(), all, tmp / "user");
    };
    auto [set_build, add] = at_once([&] { return run({"--set-build", "tvrm", tmp / "build"}); },
                                    [&] { return run({"--add", "tvrm", copy, "--quick"}); });
    EXPECT_EQ(set_build.code, 1) << set_build.out << set_build.err;
    EXPECT_EQ(set_build.err, refusal);
    EXPECT_EQ(add.code, 1) << add.out << add.err;
    EXPECT_EQ(add.err, refusal);
    EXPECT_NE(add.out.find(", \"result\": \"ok\""), std::string::npos) << add.out;  // the check's report comes first
    EXPECT_EQ(slurp(ini), before);
    EXPECT_TRUE(temporaries_beside(ini).empty());
    ::close(lock);

    // A holder that is killed leaves no lock behind.
    std::string said;
    const pid_t killed = child_saying([&] {
        hold_library_lock(home, ::getpid());
        return std::string("held");
    }, said);
    ASSERT_EQ(said, "held");
    end_child(killed);
    RunResult r = run({"--set-build", "tvrm", tmp / "build"});
    EXPECT_EQ(r.code, 1) << r.err;  // no game program in that folder: saved, but not playable
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ini_value(slurp(ini), "tvrm", "build"), tmp / "build");
    EXPECT_EQ(ini_value(slurp(ini), "tvff", "build"), "/somewhere/else");
}

// A lock that cannot be taken at all (something else where library.ini.lock belongs) fails the
// save with the reason; nothing is written, a link there is not followed, and a file there that
// is not a lock file of the launcher's own is neither emptied nor written.
TEST(LibraryLock, ALockFileThatCannotBeOpenedFailsTheSave) {
    TempDir tmp;
    const std::string before = "[tvff]\nbuild = /kept\n";
    write_file(tmp / "target", "someone else's file\n");
    struct Case {
        const char* name;
        std::function<void(const std::string& lock)> make;
        std::string reason;
    };
    const std::string refused = "it is not a lock file of Fernwick's: ";
    const Case cases[] = {
        {"a folder", [](const std::string& lock) { make_dir(lock); }, "Is a directory"},
        {"a link", [&](const std::string& lock) { fs::create_symlink(tmp / "target", lock); },
         "Too many levels of symbolic links"},
        {"a hard link", [&](const std::string& lock) { fs::create_hard_link(tmp / "target", lock); },
         refused + "it has 2 names (a hard link), so it is left as it is"},
        {"a file of another user",
         [](const std::string& lock) {
             write_file(lock, "");
             ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
         },
         refused + "it belongs to another user (uid 65534), so it is left as it is"},
        {"a file with other contents", [](const std::string& lock) { write_file(lock, "12 and more\n"); },
         refused + "it holds more than a process id, so it is left as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string home = tmp / c.name, ini = home + "/library.ini", lock = ini + ".lock";
        write_file(ini, before);
        c.make(lock);
        // What a file there holds (a folder or a link reads as nothing).
        auto lock_text = [&] { return fs::is_regular_file(fs::symlink_status(lock)) ? slurp(lock) : std::string(); };
        const std::string before_lock = lock_text();
        RunResult r = run_program(launcher_path(), {"--home", home, "--set-build", "tvrm", "/b"}, tmp / "user");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "launcher: cannot lock library.ini (" + lock + ": " + c.reason + ")\n");
        EXPECT_EQ(slurp(ini), before);
        EXPECT_EQ(lock_text(), before_lock);
    }
    EXPECT_EQ(slurp(tmp / "target"), "someone else's file\n");
}

// A save holds library.ini.lock only to read, merge and write the file: the game whose record
// another launcher changed is refreshed (its game program asked, slowly here) after the lock is
// released, so a third launcher saving meanwhile is not refused, and every record is kept.
TEST(LibraryLock, ASlowGameProgramDoesNotHoldUpOtherSaves) {
    fake_game::Home home;
    const std::string frostfall_build = home.path() + "/chosen-tvff", remaster_build = home.path() + "/chosen-tvrm";
    install_fake_game(frostfall_build, "tvff");
    const std::string frostfall_copy = home.path() + "/copy-tvff";
    synthetic::write_copy(frostfall_copy, synthetic::load_manifest(FW_FIXTURES_DIR "/manifests", "2-tvff-1.0.0.txt"));

    // The window has loaded the library; then a frontend records the frostfall build.
    ::Library window(home.path());
    window.load();
    ASSERT_EQ(home.launcher({"--set-build", "tvff", frostfall_build}).code, 0);

    // The window's save finds that record and asks its game program, which now takes 8 seconds.
    write_file(frostfall_build + "/fake-game.ctl", "GAME=tvff\nDUMP=sleep:8\n");
    const std::size_t asked = lines_of(slurp(frostfall_build + "/calls.log")).size();
    std::string window_err;
    bool window_saved = false;
    std::thread save([&] {
        window_saved = window.set_build(*window.find("tvrm"), remaster_build, &window_err) && window.save(&window_err);
    });
    while (lines_of(slurp(frostfall_build + "/calls.log")).size() == asked)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // Meanwhile a third launcher adds the frostfall copy (the program answers at once for it).
    write_file(frostfall_build + "/fake-game.ctl", "GAME=tvff\n");
    RunResult add = run_program(synthetic_launcher(), {"--home", home.path(), "--add", "tvff", frostfall_copy, "--quick"},
                                home.path() + "/user");
    save.join();
    EXPECT_EQ(add.code, 0) << add.out << add.err;
    EXPECT_EQ(add.err, "");
    EXPECT_TRUE(window_saved) << window_err;

    const std::string text = slurp(home.path() + "/library.ini");
    EXPECT_EQ(ini_value(text, "tvrm", "build"), remaster_build) << text;
    EXPECT_EQ(ini_value(text, "tvff", "build"), frostfall_build) << text;
    EXPECT_EQ(ini_value(text, "tvff", "copy"), frostfall_copy) << text;
    EXPECT_EQ(window.find("tvff")->build_game, "tvff");  // refreshed with the new record
}

// What a later save finds beside library.ini, and whether it is removed.
TEST(LibraryLock, ASaveRemovesTheTemporaryFilesOfKilledSavesOnly) {
    fake_game::Home home;
    const std::string ini = home.path() + "/library.ini";
    write_file(ini, "");

    // A save in another process that has begun writing its temporary file and has not renamed it
    // yet; gives the process id, the file's name goes to `tmp`.
    auto save_under_way = [&](const std::string& begun, std::string& tmp) {
        return child_saying([&] {
            std::string name;
            const int fd = create_temporary(ini, name);
            [[maybe_unused]] ssize_t n = ::write(fd, begun.data(), begun.size());
            return name;
        }, tmp);
    };

    // A save killed before its rename: its temporary file, half written, names a process that is gone.
    std::string killed_tmp;
    const pid_t killed = save_under_way("[tvrm]\ncop", killed_tmp);
    end_child(killed);
    ASSERT_TRUE(fs::is_regular_file(killed_tmp)) << killed_tmp;
    const std::string gone = std::to_string(killed);

    // A save still writing, in a process that runs.
    std::string live_tmp;
    const pid_t writer = save_under_way("[tvff]\n", live_tmp);
    ASSERT_TRUE(fs::is_regular_file(live_tmp)) << live_tmp;

    // A writer whose process id this system does not show (another process namespace) still holds
    // the lock on its file.
    const std::string unseen = ini + ".tmp-" + gone + "-77";
    write_file(unseen, "x");
    const int unseen_lock = ::open(unseen.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(unseen_lock, LOCK_EX), 0);

    // Names of another pattern, and things of the pattern that are no regular file.
    const std::string outside = home.path() + "/outside";
    write_file(outside, "keep me");
    std::vector<std::string> kept = {live_tmp, unseen};
    for (const std::string& name : std::vector<std::string>{
             "library.ini.tmp", "library.ini.tmp-" + gone, "library.ini.tmp-" + gone + "-", "library.ini.tmp-" + gone + "-5x",
          "library.ini.tmp-0" + gone + "-1", "library.ini.tmp-" + gone + "-01", "library.ini.tmp--1",
          "library.ini.tmp-" + gone + "-1.bak", "xlibrary.ini.tmp-" + gone + "-1", "update.ini.tmp-" + gone + "-1",
          "library.ini.lock.tmp-" + gone + "-1"}) {
        write_file(home.path() + "/" + name, "not ours");
        kept.push_back(home.path() + "/" + name);
    }
    fs::create_symlink(outside, ini + ".tmp-" + gone + "-8");
    kept.push_back(ini + ".tmp-" + gone + "-8");
    make_dir(ini + ".tmp-" + gone + "-9");
    kept.push_back(ini + ".tmp-" + gone + "-9");

    RunResult r = home.launcher({"--set-build", "tvrm", home.build("tvrm")});
    EXPECT_EQ(r.code, 1) << r.err;  // saved; no game program there
    EXPECT_EQ(ini_value(slurp(ini), "tvrm", "build"), home.build("tvrm"));

    EXPECT_FALSE(fs::exists(fs::symlink_status(killed_tmp))) << killed_tmp;
    for (const std::string& path : kept)
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
    EXPECT_EQ(slurp(outside), "keep me");

    ::close(unseen_lock);
    end_child(writer);
}

}  // namespace
