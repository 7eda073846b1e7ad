#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "launcher/launcher_run.h"
#include "launcher/src/env.h"
#include "launcher/src/safe_write.h"

namespace {

namespace fs = std::filesystem;

TEST(SafeWrite, ReplacesTheFileWhole) {
    TempDir dir;
    const std::string path = dir / "f.ini";
    write_file(path, "old contents that are longer");
    EXPECT_EQ(write_file_safely(path, "new"), WriteFailure::None);
    EXPECT_EQ(slurp(path), "new");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST(SafeWrite, AFailedWriteLeavesTheOldFile) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    const std::string path = dir / "f.ini";
    write_file(path, "old");
    // Every write to /dev/full fails with "no space left"; the temporary file is a link to it.
    fs::create_symlink("/dev/full", path + ".tmp");
    std::string why;
    EXPECT_EQ(write_file_safely(path, std::string(100000, 'x'), &why), WriteFailure::Write);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(slurp(path), "old");
}

TEST(SafeWrite, AnUncreatableTemporaryFileLeavesTheOldFile) {
    TempDir dir;
    const std::string path = dir / "f.ini";
    write_file(path, "old");
    make_dir(path + ".tmp/inside");
    EXPECT_EQ(write_file_safely(path, "new"), WriteFailure::Write);
    EXPECT_EQ(slurp(path), "old");
}

TEST(SafeWrite, AFailedRenameKeepsTheTemporaryFile) {
    TempDir dir;
    const std::string path = dir / "f.ini";
    make_dir(path + "/not-empty");  // a rename over a non-empty folder fails
    std::string why;
    EXPECT_EQ(write_file_safely(path, "new", &why), WriteFailure::Replace);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(slurp(path + ".tmp"), "new");
    EXPECT_TRUE(fs::is_directory(path));
}

TEST(Environment, ChangesOnlyOnTheMainThread) {
    bool set_elsewhere = true;
    std::thread([&] { set_elsewhere = env_set("FW_TEST_ENV_RULE", "worker"); }).join();
    EXPECT_FALSE(set_elsewhere);
    EXPECT_FALSE(env_has("FW_TEST_ENV_RULE"));
    EXPECT_TRUE(env_set("FW_TEST_ENV_RULE", ""));
    EXPECT_TRUE(env_has("FW_TEST_ENV_RULE"));
    EXPECT_FALSE(env_nonempty("FW_TEST_ENV_RULE"));
}

}  // namespace
