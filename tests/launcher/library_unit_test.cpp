// Library operations that the command line does not reach yet: lookups, recording a checked
// copy, forgetting it and switching data folders; and the action helper split.
#include <gtest/gtest.h>

#include "launcher/launcher_run.h"
#include "launcher/src/cli.h"
#include "launcher/src/library.h"
#include "launcher/src/manifest.h"

namespace {

// The wanted results are addresses of the entries in games(), so find must return the library's
// own record and not a duplicate. Case and blanks count, and an empty name finds nothing.
TEST(LibraryFind, IdsAndAliasesExactly) {
    TempDir tmp;
    ::Library lib(tmp.path());
    // Both games exist right after construction, before any load().
    ASSERT_EQ(lib.games().size(), 2u);
    EXPECT_EQ(lib.games()[0].id, "tvrm");
    EXPECT_EQ(lib.games()[1].id, "tvff");
    Game* rm = &lib.games()[0];
    Game* ff = &lib.games()[1];
    struct Case {
        const char* name;
        Game* want;
    } cases[] = {
        {"tvrm", rm},     {"remaster", rm},  {"remaster-hd", rm}, {"tvff", ff},      {"frostfall", ff},
        {"glacial-frostfall", ff}, {"TVRM", nullptr}, {"Remaster", nullptr}, {" tvrm", nullptr}, {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lib.find(c.name), c.want) << c.name;
}

// Follows one record through set_copy and forget_copy. Neither call is followed by an explicit
// refresh, so the state checked after each shows that they do it themselves.
TEST(LibraryRecord, SetCopyStampsTheCheckAndRefreshes) {
    TempDir tmp;
    make_dir(tmp / "copy/exefs");
    make_dir(tmp / "copy/romfs");
    ::Library lib(tmp / "data");
    Game& g = lib.games()[1];
    // A new record already points to a manifest; it is kept here to compare with after each step.
    const Manifest* base = g.manifest;
    ASSERT_NE(base, nullptr);
    std::string err;
    // Null for the manifest means that the copy counts as checked against the one the game already
    // has.
    ASSERT_TRUE(lib.set_copy(g, tmp / "copy", nullptr, &err)) << err;
    EXPECT_EQ(g.copy, tmp / "copy");
    EXPECT_EQ(g.manifest, base);
    EXPECT_EQ(g.copy_manifest, base->id);
    ASSERT_EQ(g.copy_checked.size(), 16u);  // YYYY-mm-ddTHH:MM
    EXPECT_EQ(g.copy_checked[10], 'T');
    // The copy is complete and checked, but the new data folder holds no build.
    EXPECT_EQ(g.state, GameState::NeedsBuild);

    const std::vector<const Manifest*>& versions = manifest_versions("tvff");
    if (versions.size() > 1) {
        ASSERT_TRUE(lib.set_copy(g, tmp / "copy", versions[1]));
        EXPECT_EQ(g.manifest, versions[1]);
        EXPECT_EQ(g.copy_manifest, versions[1]->id);
    }

    // A refused path must leave the record unchanged, which the next checks confirm.
    EXPECT_FALSE(lib.set_copy(g, tmp / "co\npy", nullptr, &err));
    EXPECT_NE(err.find("line break"), std::string::npos);
    EXPECT_EQ(g.copy, tmp / "copy");

    lib.forget_copy(g);
    EXPECT_EQ(g.copy, "");
    EXPECT_EQ(g.copy_checked, "");
    EXPECT_EQ(g.copy_manifest, "");
    // Forgetting the copy also goes back to the first manifest, even after a later version was
    // recorded above.
    EXPECT_EQ(g.manifest, base);
    EXPECT_EQ(g.state, GameState::NotInstalled);
}

TEST(LibraryRecord, RelocateForgetsTheOldFolderAndReadsTheNewOne) {
    TempDir tmp;
    write_file(tmp / "old/library.ini", "[tvrm]\ncopy = /old/copy\nbuild = /old/build\n");
    write_file(tmp / "new/library.ini", "[tvff]\nbuild = /new/build\n");
    ::Library lib(tmp / "old");
    lib.load();
    // These references are used again after relocate, which must therefore update the records in
    // place and not rebuild the list.
    Game& rm = lib.games()[0];
    Game& ff = lib.games()[1];
    ASSERT_EQ(rm.copy, "/old/copy");
    rm.pid = 42;  // a running game stays known
    lib.relocate(tmp / "new");
    EXPECT_EQ(lib.home(), tmp / "new");
    EXPECT_EQ(rm.copy, "");
    EXPECT_FALSE(rm.build_set);
    // A build folder that was not chosen follows the data folder, while the one read from the new
    // library.ini is taken as written.
    EXPECT_EQ(rm.build_dir, tmp / "new/games/tvrm");
    EXPECT_EQ(rm.pid, 42);
    EXPECT_EQ(ff.build_dir, "/new/build");
    EXPECT_TRUE(ff.build_set);
}

TEST(LibraryRecord, SaveThenLoadGivesTheSameRecords) {
    TempDir tmp;
    ::Library a(tmp.path());
    Game& g = a.games()[0];
    g.copy = "/c";
    g.copy_checked = "2025-03-01T18:07";
    g.copy_manifest = "m";
    // build_set marks the folder as chosen. The first game leaves it false, and it must still be
    // false after loading, so a default folder is not turned into a recorded one.
    a.games()[1].build_set = true;
    a.games()[1].build_dir = "/b";
    ASSERT_TRUE(a.save());
    ::Library b(tmp.path());
    b.load();
    EXPECT_EQ(b.games()[0].copy, "/c");
    EXPECT_EQ(b.games()[0].copy_checked, "2025-03-01T18:07");
    EXPECT_EQ(b.games()[0].copy_manifest, "m");
    EXPECT_FALSE(b.games()[0].build_set);
    EXPECT_EQ(b.games()[1].build_dir, "/b");
    EXPECT_TRUE(b.games()[1].build_set);
}

// The number of pieces is the number of separators plus one: "a;b;" has two and gives three
// pieces, the last one empty. An empty text gives one empty piece, not an empty list.
TEST(Split, KeepsEmptyPieces) {
    using V = std::vector<std::string>;
    EXPECT_EQ(split("", ';'), V{""});
    EXPECT_EQ(split("abc", ';'), V{"abc"});
    EXPECT_EQ(split("a;b;", ';'), (V{"a", "b", ""}));
    EXPECT_EQ(split(";;", ';'), (V{"", "", ""}));
}

}  // namespace
