// The folder browser's file-system side: typed and pasted paths, the listing (its order, its cap,
// what it passes over) and the quick places.
#include "launcher/src/folder_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launcher_run.h"
#include "fixtures/synthetic_copy.h"

namespace fs = std::filesystem;

namespace {

// Keeps only the names, in list order, so one comparison checks both which folders are listed and
// how they are ordered.
std::vector<std::string> names(const std::vector<FolderEntry>& entries) {
    std::vector<std::string> out;
    for (const FolderEntry& e : entries) out.push_back(e.name);
    return out;
}

}  // namespace

TEST(FolderList, TypedAndPastedTextBecomesAPath) {
    const struct {
        // A C string ends at its first NUL, so a NUL in a row never reaches the function. The
        // check after the loop passes a std::string of explicit length 8 instead: the six
        // characters of /games and two NULs.
        const char* text;
        const char* home;  // null: HOME unset
        const char* path;
    } cases[] = {
        {"/games/copy", "/home/me", "/games/copy"},
        {"  '/mnt/c/My Games/copy'   \nsecond line", "/home/me", "/mnt/c/My Games/copy"},
        {"\t\r\n \"C:\\Games\\Copy\" \r\n", "/home/me", "C:\\Games\\Copy"},
        {"/games/copy\t\n\r \0", "/home/me", "/games/copy"},
        {"'/only/one/quote", "/home/me", "'/only/one/quote"},
        {"'", "/home/me", "'"},
        {"''", "/home/me", ""},
        {"file:///home/me/My%20Games", "/home/me", "/home/me/My Games"},
        {"file:///a%2fb%zz%4%", "/home/me", "/a/b%zz%4%"},
        {"file:///nul%00here", "/home/me", "/nul%00here"},
        {"'file:///x/%C3%A9t%C3%A9'", "/home/me", "/x/\xC3\xA9t\xC3\xA9"},
        {"/x/%20", "/home/me", "/x/%20"},
        {"~/games", "/home/me", "/home/me/games"},
        {"~", "/home/me", "/home/me"},
        {"~/games", nullptr, "~/games"},
        {"~other/games", "/home/me", "~other/games"},
        {"   \n  ", "/home/me", ""},
        {"first\nsecond", "/home/me", "first"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_typed_path(c.text, c.home), c.path) << "[" << c.text << "]";
    // A NUL at the end of pasted text is trimmed too.
    EXPECT_EQ(normalize_typed_path(std::string("/games\0\0", 8), nullptr), "/games");
}

TEST(FolderList, CopiesComeFirstThenNamesWithoutRegardToCase) {
    const struct {
        std::vector<std::pair<const char*, bool>> in;  // name, copy
        std::vector<const char*> out;
    } cases[] = {
        {{{"b", false}, {"A", false}, {"c", false}}, {"A", "b", "c"}},
        {{{"zeta", false}, {"Copy2", true}, {"alpha", false}, {"copy1", true}}, {"copy1", "Copy2", "alpha", "zeta"}},
        {{{"B", false}, {"b", false}, {"a", false}}, {"a", "B", "b"}},  // equal names keep their order
        {{{"Z", false}, {"_x", false}, {"1", false}}, {"1", "_x", "Z"}},  // "_" sorts before letters as lower case
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<FolderEntry> entries;
        // Only the name and the copy mark differ between entries in a way that matters here; the
        // path just follows the name, and the game and build fields are the same throughout.
        for (const auto& [name, copy] : c.in) entries.push_back({name, std::string("/") + name, "", copy, false});
        sort_folders(entries);
        // The expected names become std::string so that text is compared, not pointers.
        EXPECT_EQ(names(entries), std::vector<std::string>(c.out.begin(), c.out.end()));
    }
}

TEST(FolderList, ListingMarksCopiesAndBuildsAndPassesOverEverythingElse) {
    TempDir tmp;
    const std::string root = tmp / "root";
    synthetic::write_copy(root + "/Remaster", synthetic::load_manifest(FW_FIXTURES_DIR "/manifests", "1-tvrm-1.0.0.txt"));
    // The two folders alone make a copy. With no program header to read a title from, its game
    // stays empty.
    make_dir(root + "/odd/exefs");
    make_dir(root + "/odd/romfs");
    make_dir(root + "/half/exefs");
    // Both names exist here, but romfs is a file, so the folder is listed as a plain one.
    write_file(root + "/half/romfs", "a file, not a folder");
    write_file(root + "/build/fernwick", "#!/bin/sh\n");
    write_file(root + "/build/build-stamp.json", "{}");
    // The stamp is present but fernwick is a folder, so this must not count as a build.
    make_dir(root + "/fake-build/fernwick");
    write_file(root + "/fake-build/build-stamp.json", "{}");
    make_dir(root + "/.hidden");
    make_dir(root + "/plain");
    write_file(root + "/notes.txt", "x");
    ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0600), 0);
    // A link to a folder is listed under its own name and path. The two links below, to nothing
    // and to a file, are left out.
    fs::create_directory_symlink(root + "/plain", root + "/link");
    fs::create_symlink(root + "/nowhere", root + "/dangling");
    fs::create_symlink(root + "/notes.txt", root + "/file-link");
    // A copy whose program header is a FIFO: reading its title must not wait for a writer.
    make_dir(root + "/fifo-copy/exefs");
    make_dir(root + "/fifo-copy/romfs");
    ASSERT_EQ(mkfifo((root + "/fifo-copy/exefs/main.npdm").c_str(), 0600), 0);

    std::vector<FolderEntry> entries;
    ASSERT_TRUE(list_folders(root, entries));
    // The system returns folder entries in no fixed order, so the list is sorted before it is
    // compared by position.
    sort_folders(entries);
    // Must be an ASSERT: the loop below indexes the eight rows of want by position, and a longer
    // list would run past them.
    ASSERT_EQ(names(entries), (std::vector<std::string>{"fifo-copy", "odd", "Remaster", "build", "fake-build", "half", "link",
                                                        "plain"}));
    const struct {
        const char* game;
        bool copy, build;
    } want[] = {{"", true, false},  {"", true, false},  {"tvrm", true, false}, {"", false, true},
                {"", false, false}, {"", false, false}, {"", false, false},    {"", false, false}};
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(entries[i].path, root + "/" + entries[i].name);
        EXPECT_EQ(entries[i].game, want[i].game);
        EXPECT_EQ(entries[i].copy, want[i].copy);
        EXPECT_EQ(entries[i].build, want[i].build);
    }

    // A missing folder, a file and a FIFO cannot be listed.
    for (const char* bad : {"/missing", "/notes.txt", "/pipe"}) {
        // Emptied before each call, so the check below shows that a failed listing adds nothing.
        entries.clear();
        EXPECT_FALSE(list_folders(root + bad, entries)) << bad;
        EXPECT_TRUE(entries.empty());
    }
}

TEST(FolderList, ListingStopsAtItsCaps) {
    TempDir tmp;
    for (int i = 0; i < 1000; ++i) make_dir(tmp / ("d" + std::to_string(i)));
    for (int i = 0; i < 50; ++i) write_file(tmp / ("f" + std::to_string(i)), "");
    std::vector<FolderEntry> entries;
    EXPECT_TRUE(list_folders(tmp.path(), entries));
    // 400 is the default cap on folders. Reaching it still returns true: a shortened list is a
    // success.
    EXPECT_EQ(entries.size(), 400u);
    entries.clear();
    EXPECT_TRUE(list_folders(tmp.path(), entries, 5));
    EXPECT_EQ(entries.size(), 5u);
    // Files count towards the entries looked at, not towards the folders listed.
    entries.clear();
    // With 1000 folders the cap of 2000 cannot be reached, so the limit of 10 entries looked at
    // decides. Some of those ten may be files, hence at most 10 and not exactly 10.
    EXPECT_TRUE(list_folders(tmp.path(), entries, 2000, 10));
    EXPECT_LE(entries.size(), 10u);
}

TEST(FolderList, PlacesListHomeDrivesCardsAndOtherCopies) {
    TempDir tmp;
    const std::string run = tmp / "run-media", media = tmp / "media", mnt = tmp / "mnt";
    make_dir(run + "/me/USB STICK");
    // Card devices sit directly under the root, while named drives are looked for in the folder of
    // the user, here me.
    make_dir(run + "/mmcblk0p1");
    make_dir(run + "/me/.x");  // hidden names are places too: the system mounted them
    make_dir(media + "/me");
    make_dir(media + "/mmcblk1");
    // Has nothing in it, so it is not offered as a drive, unlike data beside it.
    make_dir(mnt + "/empty");
    make_dir(mnt + "/data/games");
    // The user folder me comes from the last part of HOME, despite the trailing slash. The empty
    // copy path is skipped, and the others give their parent folders: /games/tvrm-copy gives
    // /games, and /copy gives /.
    const auto places = folder_places("/home/me/", {"/games/tvrm-copy", "", "/copy"}, {run, media, mnt});
    std::vector<std::string> got;
    for (const auto& [label, path] : places) got.push_back(label + "=" + path);
    // Sorts just positions 1 and 2, the two drives in one user folder. The order of all other
    // places is part of what is tested.
    std::sort(got.begin() + 1, got.begin() + 3);  // the order within one folder is the system's
    EXPECT_EQ(got, (std::vector<std::string>{
                       "Home=/home/me/",
                       "Drive: .x=" + run + "/me/.x",
                       "Drive: USB STICK=" + run + "/me/USB STICK",
                       "SD card=" + run + "/mmcblk0p1",
                       "SD card=" + media + "/mmcblk1",
                       "Drive: data=" + mnt + "/data",
                       "Next to your other copy=/games",
                       "Next to your other copy=/",
                   }));
    // Without HOME there is no home place and no user folder to look in; missing roots add nothing.
    const auto bare = folder_places(nullptr, {}, {tmp / "none", media, tmp / "none2"});
    // Only mmcblk1 remains: without HOME, the folder me in media is neither searched nor taken for
    // a drive.
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].first, "SD card");
}
