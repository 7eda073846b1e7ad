/*
 * Builds a small copy folder on disk, with plain files, a folder and links that lead inside,
 * outside, nowhere and in a circle, then asks CopyFolder for manifest paths in it. The text of a
 * path may not leave the root, while a link on disk may. Each answer is Found with a place and a
 * size, Missing, or Unreachable.
 */
#include "launcher/src/copy_folder.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "launcher/launcher_run.h"

namespace {

namespace fs = std::filesystem;

TEST(CopyFolder, RefusesUnsafeManifestPathsAndFollowsLinks) {
    TempDir tmp;
    const std::string root = tmp / "copy";
    // Every file holds three bytes, so a size of 3 shows that a link was followed: the link in.bin
    // itself would measure 5, the length of its target's name.
    write_file(root + "/romfs/a.bin", "abc");
    write_file(root + "/romfs/b.bin", "abc");
    write_file(tmp / "other-disk.bin", "abc");
    // On Linux a backslash is an ordinary character in a name. The file exists, so Missing can
    // only come from how the path is written.
    write_file(root + "/romfs/x\\y.bin", "abc");
    make_dir(root + "/romfs/dir");
    fs::create_symlink(tmp / "other-disk.bin", root + "/romfs/out.bin");
    fs::create_symlink("b.bin", root + "/romfs/in.bin");
    fs::create_symlink("../../other-disk.bin", root + "/romfs/up.bin");
    fs::create_symlink(tmp / "gone.bin", root + "/romfs/dangling.bin");
    fs::create_symlink("loop2.bin", root + "/romfs/loop1.bin");
    fs::create_symlink("loop1.bin", root + "/romfs/loop2.bin");

    CopyFolder copy(root);
    struct Case {
        const char* rel;
        CopyFolder::Reach reach;
    } cases[] = {
        {"romfs/a.bin", CopyFolder::Found},
        {"romfs/in.bin", CopyFolder::Found},
        {"romfs//a.bin", CopyFolder::Found},
        {"romfs/./a.bin", CopyFolder::Found},
        // Links lead wherever the player put the files.
        {"romfs/out.bin", CopyFolder::Found},
        {"romfs/up.bin", CopyFolder::Found},
        // The manifest path itself decides nothing outside the copy.
        {"romfs/../romfs/a.bin", CopyFolder::Missing},
        {"../other-disk.bin", CopyFolder::Missing},
        {"romfs/x\\y.bin", CopyFolder::Missing},
        {"/romfs/a.bin", CopyFolder::Missing},
        {"", CopyFolder::Missing},
        // Not a file, not there, or a link to nothing.
        {"romfs/dir", CopyFolder::Missing},
        {"romfs/missing", CopyFolder::Missing},
        {"romfs/dir/missing", CopyFolder::Missing},
        {"romfs/a.bin/below", CopyFolder::Missing},
        {"romfs/dangling.bin", CopyFolder::Missing},
        // Something is there that cannot be reached.
        {"romfs/loop1.bin", CopyFolder::Unreachable},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a result left by an earlier one cannot pass the checks.
        fs::path where;
        std::uint64_t size = 0;
        EXPECT_EQ(copy.file_size(c.rel, where, size), c.reach) << c.rel;
        if (c.reach == CopyFolder::Found) {
            EXPECT_EQ(size, 3u) << c.rel;
            // This holds for out.bin and up.bin too: the place given is the path inside the copy,
            // not the link's target.
            EXPECT_TRUE(where.string().starts_with(root + "/")) << where;
        }
    }
    fs::path where;
    // The length of 33 keeps what follows the null byte. A C file call would stop at that byte and
    // find a.bin, so the whole path has to be refused.
    EXPECT_FALSE(copy.resolve(std::string("romfs/a.bin\0/../../other-disk.bin", 33), where));

    // A root reached through a link works as well.
    fs::create_directory_symlink(root, tmp / "link");
    std::uint64_t size = 0;
    EXPECT_EQ(CopyFolder(tmp / "link").file_size("romfs/a.bin", where, size), CopyFolder::Found);
    // A root that does not exist counts as Missing, not as Unreachable.
    EXPECT_EQ(CopyFolder(tmp / "nowhere").file_size("romfs/a.bin", where, size), CopyFolder::Missing);
}

}  // namespace
