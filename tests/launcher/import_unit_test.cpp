// The import's pure rules (which names are archives, which member names may be unpacked) and its
// tree copy, in-process.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "launcher/launcher_run.h"
#include "launcher/src/import_build.h"

namespace fs = std::filesystem;

namespace {

TEST(ImportArchiveName, EndingsDecide) {
    const struct {
        const char* path;
        bool archive;
    } cases[] = {
        {"/x/build.tar", true},       {"/x/BUILD.TAR.GZ", true},   {"build.tar.xz", true},
        {"/x/b.tar.zst", true},       {"/x/b.tar.bz2", true},      {"/x/b.tar/", true},
        {"/x/my.tarball", false},     {"/x/b.tar.gz.part", false}, {"/x/b.tar.zip", false},
        {"/x/.tar", false},           {"/x/b.tgz", false},         {"/x.tar/build", false},
        {"/x/builds.tar/tvrm", false}, {"", false},                {"/x/b.tar.", false},
    };
    for (const auto& c : cases) EXPECT_EQ(archive_name(c.path), c.archive) << c.path;
}

std::string verdict(const std::string& listing) {
    MemberNames names;
    names.feed(listing);
    return names.verdict();
}

TEST(ImportMemberNames, NamesThatStayInsideAreAccepted) {
    for (const char* listing : {
             "",
             "./\n./build-stamp.json\n./fernwick\n./data/\n./data/a.bin\n",
             "b/\nb/fernwick\nb/data/\nb/data/\nb/data/x\n",  // a folder may be given twice
             "b/fernwick\r\nb/data/x\r\n",                      // line ends of another system
             "b/..x\nb/x..\nb/.../y\n",                         // dots that are not a parent
             "b/last-without-line-feed",
         })
        EXPECT_EQ(verdict(listing), "") << listing;
}

TEST(ImportMemberNames, NamesThatReachOutAreRefused) {
    const struct {
        const char* listing;
        const char* verdict;
    } cases[] = {
        {"b/\n/etc/evil\n", "Its member /etc/evil would land outside the folder it is unpacked into."},
        {"../evil\n", "Its member ../evil would land outside the folder it is unpacked into."},
        {"b/../../evil\n", "Its member b/../../evil would land outside the folder it is unpacked into."},
        {"b/x/..\n", "Its member b/x/.. would land outside the folder it is unpacked into."},
        {"b/f\nb/f\n", "Its member b/f is given twice."},
        {"b/data/\nb/data\n", "Its member b/data is given twice."},
        {"./b/f\nb//f\n", "Its member b//f is given twice."},
        {"b/link\nb/link/evil\n", "Its member b/link is not a folder, yet b/link/evil lies below it."},
        {"b/link/evil\nb/link\n", "Its member b/link is not a folder, yet b/link/evil lies below it."},
    };
    for (const auto& c : cases) EXPECT_EQ(verdict(c.listing), c.verdict) << c.listing;
}

TEST(ImportMemberNames, ListingsArriveInPiecesAndAreBounded) {
    MemberNames split;
    for (const char* piece : {"b/da", "ta/\nb/data/x\n/e", "tc/passwd\n"}) split.feed(piece);
    EXPECT_EQ(split.verdict(), "Its member /etc/passwd would land outside the folder it is unpacked into.");

    MemberNames many;
    std::string listing;
    for (std::size_t i = 0; i <= MemberNames::kMaxMembers; ++i) listing += "f" + std::to_string(i) + "\n";
    EXPECT_FALSE(many.feed(listing));
    EXPECT_EQ(many.verdict(), "It lists more than 100000 members.");

    MemberNames long_name;
    EXPECT_FALSE(long_name.feed(std::string(MemberNames::kMaxLine + 1, 'a')));
    EXPECT_EQ(long_name.verdict(), "A member name in it is longer than 16384 bytes.");
}

class ImportCopyTree : public ::testing::Test {
protected:
    TempDir tmp;
    std::string from = tmp / "from";
    std::string to = tmp / "to";
};

TEST_F(ImportCopyTree, LeavesOutThePlayersTopLevelEntriesOnly) {
    write_file(from + "/fernwick", "program");
    write_file(from + "/profile", "a file named profile");
    write_file(from + "/gx9.ini", "settings");
    write_file(from + "/shader-prepared.id", "marker");
    write_file(from + "/sub/gx9.ini", "nested settings");
    write_file(from + "/sub/profile/x", "nested profile");
    write_file(from + "/profiles/y", "another name");
    std::atomic<std::int64_t> done{0}, total{0};
    std::string err;
    ASSERT_TRUE(copy_tree_keep_player(from, to, &done, &total, &err)) << err;
    EXPECT_EQ(slurp(to + "/fernwick"), "program");
    EXPECT_FALSE(fs::exists(to + "/profile"));
    EXPECT_FALSE(fs::exists(to + "/gx9.ini"));
    EXPECT_FALSE(fs::exists(to + "/shader-prepared.id"));
    EXPECT_EQ(slurp(to + "/sub/gx9.ini"), "nested settings");
    EXPECT_EQ(slurp(to + "/sub/profile/x"), "nested profile");
    EXPECT_EQ(slurp(to + "/profiles/y"), "another name");
    // The total counts every file, the left-out ones too; done counts what was copied.
    EXPECT_EQ(total.load(), 7 + 20 + 8 + 6 + 15 + 14 + 12);
    EXPECT_EQ(done.load(), 7 + 15 + 14 + 12);
}

TEST_F(ImportCopyTree, LinksStopTheCopyAndSpecialFilesAreLeftOut) {
    write_file(from + "/fernwick", "program");
    ASSERT_EQ(::mkfifo((from + "/pipe").c_str(), 0644), 0);
    std::string err;
    EXPECT_TRUE(copy_tree_keep_player(from, to, nullptr, nullptr, &err)) << err;
    EXPECT_FALSE(fs::exists(to + "/pipe"));

    write_file(tmp / "secret", "outside");
    fs::create_directory_symlink(tmp.path(), from + "/up");
    EXPECT_FALSE(copy_tree_keep_player(from, tmp / "to2", nullptr, nullptr, &err));
    EXPECT_EQ(err, "up is a link, which a build never holds");
    EXPECT_FALSE(fs::exists(tmp / "to2/up"));
}

TEST_F(ImportCopyTree, PermissionsAreKeptWithoutSetIdBits) {
    write_file(from + "/tool", "#!/bin/sh\n");
    ASSERT_EQ(::chmod((from + "/tool").c_str(), 04755), 0);
    write_file(from + "/data", "d");
    ASSERT_EQ(::chmod((from + "/data").c_str(), 0640), 0);
    std::string err;
    ASSERT_TRUE(copy_tree_keep_player(from, to, nullptr, nullptr, &err)) << err;
    struct stat st{};
    ASSERT_EQ(::stat((to + "/tool").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat((to + "/data").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// What an import stopped inside its two-step swap leaves, and what the next start, Prepare or
// import makes of it: the set-aside build goes back, or its saves join the build folder; it is
// removed only once the build folder holds every save it held.
class ImportSetAside : public ::testing::Test {
protected:
    TempDir tmp;
    std::string games = tmp / "games";
    std::string build = games + "/tvrm";
    std::string aside = games + "/.tvrm.previous";

    // The old build with the player's saves and settings, set aside.
    void set_aside() {
        write_file(aside + "/fernwick", "old program");
        write_file(aside + "/profile/save1.dat", "player save");
        write_file(aside + "/profile/slot/2.dat", "second save");
        write_file(aside + "/gx9.ini", "player settings");
    }
};

TEST_F(ImportSetAside, ABuildFolderThatIsMissingGetsTheOldBuildBack) {
    set_aside();
    std::string err;
    ASSERT_TRUE(restore_set_aside_build(build, &err)) << err;
    EXPECT_EQ(slurp(build + "/fernwick"), "old program");
    EXPECT_EQ(slurp(build + "/profile/save1.dat"), "player save");
    EXPECT_FALSE(fs::exists(aside));

    // Nothing set aside: nothing changes.
    ASSERT_TRUE(restore_set_aside_build(build, &err)) << err;
    EXPECT_EQ(slurp(build + "/fernwick"), "old program");

    // A file at the set-aside name is no build: it goes.
    write_file(aside, "stray");
    ASSERT_TRUE(restore_set_aside_build(build, &err)) << err;
    EXPECT_FALSE(fs::exists(aside));
}

// A build made since (a Prepare of an earlier version, or the swap's second rename done): the
// saves it lacks are moved over, the ones it holds as they are stay, its own files stay.
TEST_F(ImportSetAside, ABuildMadeSinceTakesOverTheSavesItLacks) {
    set_aside();
    write_file(build + "/fernwick", "new program");
    write_file(build + "/gx9.ini", "settings of the new build");
    make_dir(build + "/profile/slot");
    fs::create_hard_link(aside + "/profile/slot/2.dat", build + "/profile/slot/2.dat");  // as an import links it
    std::string err;
    ASSERT_TRUE(restore_set_aside_build(build, &err)) << err;
    EXPECT_EQ(slurp(build + "/fernwick"), "new program");
    EXPECT_EQ(slurp(build + "/profile/save1.dat"), "player save");
    EXPECT_EQ(slurp(build + "/profile/slot/2.dat"), "second save");
    EXPECT_EQ(slurp(build + "/gx9.ini"), "settings of the new build");
    EXPECT_FALSE(fs::exists(aside));

    // Without saves of its own the build takes the whole folder, and the settings.
    set_aside();
    fs::remove_all(build + "/profile");
    fs::remove(build + "/gx9.ini");
    ASSERT_TRUE(restore_set_aside_build(build, &err)) << err;
    EXPECT_EQ(slurp(build + "/profile/slot/2.dat"), "second save");
    EXPECT_EQ(slurp(build + "/gx9.ini"), "player settings");
    EXPECT_FALSE(fs::exists(aside));
}

// A save that the build folder holds with other content: neither is lost, and the set-aside build
// stays (an import is refused until the player has sorted them).
TEST_F(ImportSetAside, ASaveThatDiffersKeepsTheSetAsideBuild) {
    set_aside();
    write_file(build + "/fernwick", "new program");
    write_file(build + "/profile/save1.dat", "a newer save");
    std::string err;
    EXPECT_FALSE(restore_set_aside_build(build, &err));
    EXPECT_EQ(err, aside + " keeps saves that " + build + " does not hold as they are: " + aside +
                       "/profile/save1.dat differs from " + build + "/profile/save1.dat");
    EXPECT_EQ(slurp(aside + "/profile/save1.dat"), "player save");
    EXPECT_EQ(slurp(build + "/profile/save1.dat"), "a newer save");
    EXPECT_EQ(slurp(build + "/profile/slot/2.dat"), "second save");  // what it lacked came over

    // A build folder that is a file takes nothing.
    fs::remove_all(build);
    write_file(build, "a file");
    EXPECT_FALSE(restore_set_aside_build(build, &err));
    EXPECT_EQ(slurp(aside + "/profile/save1.dat"), "player save");
}

// The player's build folder is a link to a folder of their own: the old build was set aside in the
// games folder, and goes back where the link points (at nothing meanwhile). An entry of the
// player's named like a set-aside build beside that folder is not one, and stays.
TEST_F(ImportSetAside, ABuildFolderThatIsALinkIsRestoredWhereItPoints) {
    const std::string place = tmp / "mine/tvrm", beside_place = tmp / "mine/.tvrm.previous";
    set_aside();
    write_file(beside_place + "/gx9.ini", "the player's own");
    fs::create_directory_symlink(place, build);
    std::string err;
    ASSERT_TRUE(restore_set_aside_build(build, &err)) << err;
    EXPECT_TRUE(fs::is_symlink(build));
    EXPECT_EQ(slurp(place + "/profile/save1.dat"), "player save");
    EXPECT_FALSE(fs::exists(aside));
    EXPECT_EQ(slurp(beside_place + "/gx9.ini"), "the player's own");
    EXPECT_EQ(slurp(place + "/gx9.ini"), "player settings");
}

}  // namespace
