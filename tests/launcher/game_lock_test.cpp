#include "launcher/src/game_lock.h"
#include "launcher/launcher_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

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

}  // namespace
