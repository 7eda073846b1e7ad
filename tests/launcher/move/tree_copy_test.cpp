// Copying and checking folder trees: what a copy makes, what the check accepts and refuses, and
// which files are compared byte for byte.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include <sys/stat.h>

#include "launcher/launcher_run.h"
#include "launcher/src/tree_copy.h"

namespace {

namespace fs = std::filesystem;

// The rows pin the edges of the rule: a path that starts with "profile" counts whatever follows,
// so "profiles.txt" is precious, but deeper down the word needs a slash after it, so
// "games/tvrm/profile-notes" is not.
TEST(TreeCopy, PreciousFilesAreTheSavesSettingsRecordsAndLocation) {
    const struct {
        const char* rel;
        bool precious;
    } cases[] = {
        {"games/tvrm/profile/slot1.sav", true},
        {"Fernwick/games/tvff/profile/deep/er/x", true},
        {"profile", true},
        {"profiles.txt", true},          // begins with "profile"
        {"gen/myprofile/a.bin", true},   // "profile/" after other letters
        {"games/tvrm/gx9.ini", true},
        {"library.ini", true},
        {"games/tvrm/build-stamp.json", true},
        {"gen/tvrm/layout.JSON", false},
        {"Fernwick/library-location", true},
        {"library-location.old", false},
        {"games/tvrm/runtime.bin", false},
        {"logs/tvrm-20250301-180700.log", false},
        {"games/tvrm/profile-notes", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(precious(c.rel), c.precious) << c.rel;
}

// Each test gets a fresh source tree of three regular files and two links; dst is left uncreated,
// so a test can choose what already stands there.
class Trees : public ::testing::Test {
protected:
    // Declared first because src and dst are initialised from it, and members are initialised in
    // order of declaration.
    TempDir tmp;
    std::string src = tmp / "src";
    std::string dst = tmp / "dst";
    // copy_tree adds the bytes of regular files here; the tree below gives 10 + 70000 + 0 = 70010,
    // with nothing for links.
    std::atomic<std::int64_t> counter{0};
    std::string err;

    void SetUp() override {
        write_file(src + "/profile/slot.sav", "saved game");
        write_file(src + "/runtime.bin", std::string(70000, 'r'));
        write_file(src + "/empty", "");
        // The target is relative, so a link copied as text points at the copy's own runtime.bin
        // instead of back into src.
        fs::create_symlink("runtime.bin", src + "/link");
        fs::create_symlink("/nowhere", src + "/profile/dangling");
    }
};

// The FIFO has no writer, so opening it for reading would block. The final same_tree still passes,
// which shows that a pipe absent from the copy is no difference.
TEST_F(Trees, ACopyHoldsEveryFileAndLinkAndCountsItsBytes) {
    ::mkfifo((src + "/pipe").c_str(), 0600);
    ASSERT_TRUE(copy_tree(src, dst, counter, &err)) << err;
    EXPECT_EQ(slurp(dst + "/profile/slot.sav"), "saved game");
    EXPECT_EQ(slurp(dst + "/runtime.bin"), std::string(70000, 'r'));
    EXPECT_TRUE(fs::exists(dst + "/empty"));
    EXPECT_EQ(fs::read_symlink(dst + "/link"), "runtime.bin");
    EXPECT_EQ(fs::read_symlink(dst + "/profile/dangling"), "/nowhere");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dst + "/pipe"))) << "pipes are not copied";
    EXPECT_EQ(counter.load(), 70010);
    EXPECT_EQ(tree_bytes(src), 70010);
    EXPECT_TRUE(same_tree(src, dst, &err)) << err;
}

// A folder of mode 0555 refuses new entries to an ordinary user, so its mode can be set only after
// inside.txt is written. The last two lines restore 0755 so that the temporary tree can be
// deleted.
TEST_F(Trees, FolderPermissionsFollowTheSourceOnceTheContentsAreIn) {
    write_file(src + "/locked/inside.txt", "x");
    ::chmod((src + "/locked").c_str(), 0555);
    ::chmod((src + "/runtime.bin").c_str(), 0640);
    ASSERT_TRUE(copy_tree(src, dst, counter, &err)) << err;
    struct stat st;
    ASSERT_EQ(::stat((dst + "/locked").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0555u);
    ASSERT_EQ(::stat((dst + "/runtime.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(slurp(dst + "/locked/inside.txt"), "x");
    ::chmod((src + "/locked").c_str(), 0755);
    ::chmod((dst + "/locked").c_str(), 0755);
}

TEST_F(Trees, ACopyNeverWritesOverAFile) {
    write_file(dst + "/runtime.bin", "mine");
    EXPECT_FALSE(copy_tree(src, dst, counter, &err));
    EXPECT_EQ(err, dst + "/runtime.bin: File exists");
    EXPECT_EQ(slurp(dst + "/runtime.bin"), "mine");
}

TEST_F(Trees, AMissingSourceFailsAtItsFirstStep) {
    EXPECT_FALSE(copy_tree(tmp / "gone", dst, counter, &err));
    EXPECT_EQ(err, dst + ": No such file or directory");
    EXPECT_EQ(tree_bytes(tmp / "gone"), 0);
}

TEST_F(Trees, TheCheckComparesPreciousFilesByBytesAndTheRestBySize) {
    ASSERT_TRUE(copy_tree(src, dst, counter, &err)) << err;
    write_file(dst + "/runtime.bin", std::string(69999, 'r') + "x");  // same size, other bytes
    EXPECT_TRUE(same_tree(src, dst, &err)) << err;
    // Ten bytes like the original, so only the byte comparison can tell them apart; the 11-byte
    // text below is already refused by its size.
    write_file(dst + "/profile/slot.sav", "saved gamf");
    EXPECT_FALSE(same_tree(src, dst, &err));
    EXPECT_EQ(err, dst + "/profile/slot.sav: contents differ");
    write_file(dst + "/profile/slot.sav", "saved game!");
    EXPECT_FALSE(same_tree(src, dst, &err));
    EXPECT_EQ(err, dst + "/profile/slot.sav: size differs");
    write_file(dst + "/profile/slot.sav", "saved game");
    fs::remove(dst + "/link");
    fs::create_symlink("elsewhere", dst + "/link");
    EXPECT_TRUE(same_tree(src, dst, &err)) << "any link at a link's place passes";
    fs::remove(dst + "/link");
    write_file(dst + "/link", "a file");
    EXPECT_FALSE(same_tree(src, dst, &err));
    EXPECT_EQ(err, dst + "/link: missing");
    // Puts a link back first, so that the next refusal can come only from the absent empty file,
    // which is reported as a size difference even though its source has 0 bytes.
    fs::remove(dst + "/link");
    fs::create_symlink("x", dst + "/link");
    fs::remove(dst + "/empty");
    EXPECT_FALSE(same_tree(src, dst, &err));
    EXPECT_EQ(err, dst + "/empty: size differs");
}

TEST_F(Trees, ASingleFileIsCopiedAndCheckedByItsOwnName) {
    ASSERT_TRUE(copy_tree(src + "/profile/slot.sav", tmp / "one.sav", counter, &err)) << err;
    EXPECT_TRUE(same_tree(src + "/profile/slot.sav", tmp / "one.sav", &err)) << err;
    write_file(tmp / "gx9.ini", "a");
    write_file(tmp / "gx9-copy.ini", "b");
    EXPECT_FALSE(same_tree(tmp / "gx9.ini", tmp / "gx9-copy.ini", &err)) << "an .ini is precious";
    // A link counts 0 even when named directly, although its target holds 70000 bytes.
    EXPECT_EQ(tree_bytes(src + "/link"), 0);
    EXPECT_EQ(tree_bytes(src + "/runtime.bin"), 70000);
}

TEST_F(Trees, SameBytes) {
    write_file(tmp / "a", "");
    write_file(tmp / "b", "");
    EXPECT_TRUE(same_bytes(tmp / "a", tmp / "b"));
    const std::string big(200000, 'z');
    write_file(tmp / "a", big);
    // b is a with one more byte, so a comparison that stopped at the end of the shorter file would
    // call them equal; both argument orders are tried.
    write_file(tmp / "b", big + "z");
    EXPECT_FALSE(same_bytes(tmp / "a", tmp / "b"));
    EXPECT_FALSE(same_bytes(tmp / "b", tmp / "a"));
    write_file(tmp / "b", big);
    EXPECT_TRUE(same_bytes(tmp / "a", tmp / "b"));
    EXPECT_FALSE(same_bytes(tmp / "a", tmp / "missing"));
}

}  // namespace
