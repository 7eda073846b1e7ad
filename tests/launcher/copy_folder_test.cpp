#include "launcher/src/copy_folder.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "launcher/launcher_run.h"

namespace {

namespace fs = std::filesystem;

TEST(CopyFolder, JoinsManifestPathsBelowTheRootOnly) {
    TempDir tmp;
    const std::string root = tmp / "copy";
    write_file(root + "/romfs/a.bin", "abc");
    write_file(root + "/romfs/b.bin", "abc");
    write_file(tmp / "secret.bin", "abc");
    write_file(root + "/romfs/x\\y.bin", "abc");
    make_dir(root + "/romfs/dir");
    fs::create_symlink(tmp / "secret.bin", root + "/romfs/out.bin");
    fs::create_symlink("b.bin", root + "/romfs/in.bin");
    fs::create_symlink("../../secret.bin", root + "/romfs/up.bin");

    CopyFolder copy(root);
    struct Case {
        const char* rel;
        bool found;
    };
    for (const Case& c : {Case{"romfs/a.bin", true}, Case{"romfs/in.bin", true}, Case{"romfs//a.bin", true},
                          Case{"romfs/./a.bin", true},
                          Case{"romfs/../romfs/a.bin", false}, Case{"../secret.bin", false},
                          Case{"romfs/out.bin", false}, Case{"romfs/up.bin", false},
                          Case{"romfs/x\\y.bin", false}, Case{"/romfs/a.bin", false},
                          Case{"", false}, Case{"romfs/dir", false}, Case{"romfs/missing", false}}) {
        fs::path where;
        std::uint64_t size = 0;
        EXPECT_EQ(copy.file_size(c.rel, where, size), c.found) << c.rel;
        if (c.found) {
            EXPECT_EQ(size, 3u) << c.rel;
            EXPECT_TRUE(where.string().starts_with(fs::canonical(root).string() + "/")) << where;
        }
    }
    fs::path where;
    EXPECT_FALSE(copy.resolve(std::string("romfs/a.bin\0/../../secret.bin", 29), where));

    // A root reached through a link is resolved once; paths below it still work.
    fs::create_directory_symlink(root, tmp / "link");
    std::uint64_t size = 0;
    EXPECT_TRUE(CopyFolder(tmp / "link").file_size("romfs/a.bin", where, size));
    EXPECT_FALSE(CopyFolder(tmp / "nowhere").file_size("romfs/a.bin", where, size));
}

}  // namespace
