#include "launcher/src/game_lock.h"
#include "launcher/launcher_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(GameLock, OneHolderPerGameAtATime) {
    TempDir dir;
    const std::string home = dir / "home";
    auto first = std::make_unique<GameLock>(home, "tvrm");
    ASSERT_EQ(first->state(), GameLock::Held) << first->error();
    EXPECT_EQ(first->path(), home + "/games/tvrm.lock");
    EXPECT_EQ(slurp(first->path()), std::to_string(::getpid()) + "\n");

    // A second holder, even in the same process, is turned away and told who holds it.
    GameLock second(home, "tvrm");
    EXPECT_EQ(second.state(), GameLock::Busy);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(second.holder(), ::getpid());

    // Another game has a lock of its own.
    GameLock other(home, "tvff");
    EXPECT_TRUE(other.held());

    // Released: the file stays, naming nobody, and the next one gets it.
    first.reset();
    EXPECT_TRUE(fs::exists(home + "/games/tvrm.lock"));
    EXPECT_EQ(slurp(home + "/games/tvrm.lock"), "");
    GameLock third(home, "tvrm");
    EXPECT_TRUE(third.held());
}

TEST(GameLock, ALockFileThatCannotBeMadeIsAFailureWithItsReason) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string home;
        std::string error;
    };
    write_file(dir / "file-home", "not a folder");
    make_dir(dir / "dir-lock/games/tvrm.lock");
    make_dir(dir / "link-lock/games");
    write_file(dir / "target", "someone else's file\n");
    fs::create_symlink(dir / "target", dir / "link-lock/games/tvrm.lock");
    make_dir(dir / "hard-lock/games");
    fs::create_hard_link(dir / "target", dir / "hard-lock/games/tvrm.lock");
    const Case cases[] = {
        {"the data folder is a file", dir / "file-home", "Not a directory"},
        {"a folder where the lock goes", dir / "dir-lock", "Is a directory"},
        {"a link where the lock goes", dir / "link-lock", "Too many levels of symbolic links"},
        {"a hard link where the lock goes", dir / "hard-lock",
         "it is not a lock file of Fernwick's: it has 2 names (a hard link), so it is left as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameLock lock(c.home, "tvrm");
        EXPECT_EQ(lock.state(), GameLock::Failed);
        EXPECT_EQ(lock.error(), c.error);
        EXPECT_EQ(lock.holder(), -1);
    }
    EXPECT_EQ(slurp(dir / "target"), "someone else's file\n");
}

// Starts argv in a session of its own with `entry` added to this process's environment, as the
// Prepare's runner starts a tool.
pid_t start_tool(std::vector<std::string> argv, const std::string& entry) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(entry);
    std::vector<char*> a, e;
    for (std::string& s : argv)
        a.push_back(s.data());
    a.push_back(nullptr);
    for (std::string& s : env)
        e.push_back(s.data());
    e.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        ::execve(a[0], a.data(), e.data());
        ::_exit(127);
    }
    return pid;
}

// Whether the process runs (a zombie counts as ended).
bool runs(pid_t pid) {
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Taking a game's lock ends what the Prepare of a holder that was killed left running: every
// process that carries the lock's mark, and the rest of a process group whose leader carries it
// (a program a tool started with an environment of its own), also when they ignore SIGTERM. The
// tools under another game's lock go on.
TEST(GameLock, TakingItEndsWhatAKilledHoldersToolsLeftRunning) {
    TempDir dir;
    const std::string home = dir / "home";
    std::string mark, other_mark;
    {
        GameLock first(home, "tvrm"), other(home, "tvff");
        ASSERT_TRUE(first.held() && other.held());
        mark = first.tool_mark();
        other_mark = other.tool_mark();
    }
    EXPECT_EQ(mark, "FW_PREPARE_LOCK=" + fs::canonical(home + "/games/tvrm.lock").string());

    const std::string pidfile = dir / "grandchild";
    const pid_t tool = start_tool({"/bin/sh", "-c", "trap '' TERM; env -i /bin/sleep 60 & echo $! > \"$0\"; wait", pidfile},
                                  mark);
    const pid_t stranger = start_tool({"/bin/sleep", "60"}, other_mark);
    ASSERT_GT(tool, 0);
    ASSERT_GT(stranger, 0);
    for (int i = 0; i < 500 && slurp(pidfile).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const pid_t grandchild = std::atoi(slurp(pidfile).c_str());
    ASSERT_GT(grandchild, 0);

    GameLock again(home, "tvrm");
    EXPECT_TRUE(again.held()) << again.error();
    EXPECT_FALSE(runs(tool));
    EXPECT_FALSE(runs(grandchild));
    EXPECT_TRUE(runs(stranger));

    for (pid_t pid : {tool, grandchild, stranger})
        ::kill(pid, SIGKILL);
    for (pid_t pid : {tool, stranger})
        ::waitpid(pid, nullptr, 0);
}


}  // namespace
