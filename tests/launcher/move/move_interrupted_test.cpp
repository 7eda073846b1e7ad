// Library moves that collide with other work, end to end with the real launcher: a move killed
// between its renames or part way through its copy (the launcher's FW_TEST_MOVE_KILL_AFTER hook
// kills it after the Nth item), also when its destination is gone afterwards, a record of a
// finished move planted in the library, and a move asked for while an import of the library runs.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <thread>

#include <sys/mount.h>

#include "launcher/move/move_fixture.h"
#include "launcher/src/manifest.h"

namespace {

using namespace move_test;

class MoveInterrupted : public ::testing::Test {
public:
    TempDir tmp;
    Mounts mounts;  // taken down before `tmp` goes
    std::string user = tmp / "user";
    std::string def = user + "/.local/share/fernwick";
    std::string lib = tmp / "shelf/Fernwick";
    EnvChanges env;

    // A library whose two games have checked copies and builds (the stand-in game program), with
    // saves, logs, lifted sources, the lock file of concurrent saves beside library.ini, and its
    // place recorded in the default data folder.
    void SetUp() override {
        make_library(lib);
        std::string ini = "# Fernwick launcher: your games\n";
        for (const std::string& id : {std::string("tvrm"), std::string("tvff")}) {
            make_dir(tmp / ("copy-" + id + "/exefs"));
            make_dir(tmp / ("copy-" + id + "/romfs"));
            fs::copy_file(FW_FIXTURES_DIR "/fake-game.sh", lib + "/games/" + id + "/fernwick",
                          fs::copy_options::overwrite_existing);
            fs::permissions(lib + "/games/" + id + "/fernwick", fs::perms(0755), fs::perm_options::replace);
            ini += "\n[" + id + "]\ncopy = " + tmp / ("copy-" + id) + "\ncopy_checked = 2025-03-01T18:07\ncopy_manifest = " +
                   manifest_get(id)->id + "\nbuild = " + lib + "/games/" + id + "\n";
        }
        write_file(lib + "/library.ini", ini);
        write_file(lib + "/library.ini.lock", "");
        write_file(def + "/library-location", lib + "\n");
        env["FW_DESKTOP_DIR"] = tmp / "desk";
    }

    RunResult launcher(const std::vector<std::string>& args, EnvChanges extra = {}) {
        EnvChanges e = env;
        for (const auto& [k, v] : extra)
            e[k] = v;
        return run_program(launcher_path(), args, user, e);
    }
    Json status() {
        RunResult r = launcher({"--status"});
        Json doc;
        EXPECT_TRUE(json_parse(r.out, doc, nullptr)) << r.out << r.err;
        return doc;
    }
    // Each game's state and build folder as --status reports them, and the library folder.
    std::string states(const Json& doc) {
        std::string out = "home " + doc["home"].s();
        for (std::size_t i = 0; i < doc["games"].size(); ++i)
            out += "; " + doc["games"][i]["id"].s() + " " + doc["games"][i]["state"].s() + " " +
                   doc["games"][i]["build"].s();
        return out;
    }
    // What --status said before the move, with the library folder `home` in place of lib.
    std::string states_in(const std::string& before, const std::string& home) {
        std::string out = before;
        for (std::size_t at = out.find(lib); at != std::string::npos; at = out.find(lib, at + home.size()))
            out.replace(at, lib.size(), home);
        return out;
    }
    // Every save and setting of the library is whole in `home`.
    void expect_saves_in(const std::string& home, const std::map<std::string, std::string>& saves) {
        for (const auto& [f, bytes] : saves)
            EXPECT_EQ(slurp(home + "/" + f), bytes) << home << "/" << f;
    }
    std::map<std::string, std::string> saves_now() {
        std::map<std::string, std::string> saves;
        for (const std::string& f : save_files())
            saves[f] = slurp(lib + "/" + f);
        return saves;
    }
    // A move of the library to a second disk (a tmpfs at tmp/disk that `disk` mounts) killed after
    // it copied two items; its destination. Empty when no second disk can be made here.
    std::string cut_off_copy(Mounts& disk) {
        const std::string why = disk.tmpfs(tmp / "disk", "size=256m");
        if (!why.empty()) {
            std::fprintf(stderr, "no second file system can be made here (%s)\n", why.c_str());
            return std::string();
        }
        const std::string to = tmp / "disk/library";
        RunResult r = launcher({"--move-library", to}, {{"FW_TEST_MOVE_KILL_AFTER", "2"}});
        EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
        return to;
    }

    // A move to another disk killed part way through its copy, whose destination is then gone:
    // the player deleted the half-made folder, or the disk is not there any more. The next start
    // drops the record and says where the library is (and, for a disk that may come back, where a
    // partial copy is); the library is whole where it was, a later start has nothing to say, and
    // the library moves again.
    void destination_gone(bool unplugged) {
        Mounts disk;
        const std::string before = states(status());
        const auto saves = saves_now();
        const auto entries = library_entries(lib);
        const std::string to = cut_off_copy(disk);
        if (to.empty())
            GTEST_SKIP() << "no second file system can be made here";
        const std::vector<std::string> staged = library_entries(to);
        ASSERT_EQ(staged.size(), 1u);
        if (unplugged)
            ASSERT_EQ(::umount2((tmp / "disk").c_str(), MNT_DETACH), 0) << std::strerror(errno);
        else
            fs::remove_all(to);

        RunResult st = launcher({"--status"});
        // A folder that is gone cannot be told from a disk that may come back.
        EXPECT_EQ(st.err, "launcher: A library move to " + to + " was cut off; your library stays in " + lib + ". If " +
                              to + " comes back, the unfinished copy in " + to + "/" + staged[0] + " can be deleted.\n");
        Json doc;
        ASSERT_TRUE(json_parse(st.out, doc, nullptr)) << st.out;
        EXPECT_EQ(states(doc), before);
        EXPECT_EQ(library_entries(lib), entries) << "the record is gone";
        expect_saves_in(lib, saves);
        EXPECT_EQ(launcher({"--status"}).err, "");

        const std::string again = tmp / "again";
        RunResult moved = launcher({"--move-library", again});
        ASSERT_EQ(moved.code, 0) << moved.out << moved.err;
        EXPECT_EQ(states(status()), states_in(before, again));
        expect_saves_in(again, saves);
    }

    // The files of `dir` (snapshot), without those the stand-in game program writes when a start
    // reads its state.
    static std::map<std::string, std::string> files_of(const std::string& dir) {
        auto files = snapshot(dir);
        std::erase_if(files, [](const auto& f) {
            return f.first.ends_with("/calls.log") || f.first.ends_with("/dump.env");
        });
        return files;
    }

    // The library's own entries of `dir` (outside the names that stay behind).
    static std::vector<std::string> library_entries(const std::string& dir) {
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name != "python" && name != "tmp" && name != "cache")
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Killed after each of the renames in turn (the library holds games, gen, logs, library.ini and
// its lock file): the next start finds the library whole where it was recorded, every game as it
// was, every save and build reachable; and the library can still be moved afterwards.
TEST_F(MoveInterrupted, ASameDriveMoveKilledBetweenItsRenamesIsTakenBackAtTheNextStart) {
    const std::string before = states(status());
    ASSERT_EQ(before.find("not_installed"), std::string::npos) << before;
    const auto saves = saves_now();
    const auto entries = library_entries(lib);
    ASSERT_EQ(entries.size(), 5u);
    const std::string to = tmp / "elsewhere";
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE("killed after rename " + std::to_string(n));
        RunResult r = launcher({"--move-library", to}, {{"FW_TEST_MOVE_KILL_AFTER", std::to_string(n)}});
        ASSERT_EQ(r.signal, SIGKILL) << r.out << r.err;
        RunResult st = launcher({"--status"});
        Json doc;
        ASSERT_TRUE(json_parse(st.out, doc, nullptr)) << st.out << st.err;
        const std::string home = doc["home"].s();
        if (home == lib) {
            EXPECT_EQ(st.err, "launcher: A library move to " + to + " was cut off; your library stays in " + lib + ".\n");
        }
        ASSERT_TRUE(home == lib || home == to) << home;
        EXPECT_EQ(states(doc), states_in(before, home));
        expect_saves_in(home, saves);
        EXPECT_EQ(library_entries(home), entries);
        const std::string other = home == lib ? to : lib;
        EXPECT_EQ(library_entries(other), std::vector<std::string>()) << "nothing of the library is left in " << other;
        if (home != lib)
            break;
    }
    // The library still moves as a whole.
    const std::string again = tmp / "again";
    RunResult r = launcher({"--move-library", again});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    Json moved;
    ASSERT_TRUE(json_parse(r.out, moved, nullptr)) << r.out;
    EXPECT_EQ(moved["to"].s(), again);
    EXPECT_EQ(states(status()), states_in(before, again));
    expect_saves_in(again, saves);
}

// An import of the library's game that runs (the stand-in tar waits for a gate file) holds the
// game's lock: a move is refused with what runs, nothing moves, and the import completes.
TEST_F(MoveInterrupted, AMoveWhileAnImportRunsIsRefusedAndTheImportCompletes) {
    const std::string pack = tmp / "pack/b", bin = tmp / "bin", gate = tmp / "gate";
    make_dir(pack);
    fs::copy_file(FW_FIXTURES_DIR "/fake-game.sh", pack + "/fernwick");
    write_file(pack + "/build-stamp.json", "{\"game\": \"tvrm\", \"copy_manifest\": " +
                                               json_quote(manifest_get("tvrm")->id) + "}");
    write_file(pack + "/build-id", "imported");
    RunResult tar = run_program("/bin/tar", {"-cf", tmp / "b.tar", "-C", tmp / "pack", "b"}, user);
    ASSERT_EQ(tar.code, 0) << tar.err;
    make_dir(bin);
    fs::copy_file(FW_FIXTURES_DIR "/fake-tar.sh", bin + "/tar");
    fs::permissions(bin + "/tar", fs::perms(0755), fs::perm_options::replace);
    const std::string path = bin + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");

    RunResult imported;
    std::thread importer([&] {
        imported = launcher({"--import-build", "tvrm", tmp / "b.tar"}, {{"PATH", path}, {"FAKE_TAR_GATE", gate}});
    });
    // The import holds its lock and has made its staging folder once the stand-in tar, waiting at
    // the gate, has written its line into the import log.
    for (int i = 0; i < 6000 && slurp(lib + "/logs/import-tvrm.log").find("fake tar:") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string holder = slurp(lib + "/games/tvrm.lock");
    const auto before = library_entries(lib);

    const std::string to = tmp / "elsewhere";
    RunResult r = launcher({"--move-library", to});
    write_file(gate, "");
    importer.join();

    ASSERT_FALSE(holder.empty()) << "the import never started: " << imported.out << imported.err;
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_EQ(r.out, report(false, lib, to, "", "A game is being prepared or imported in your library.",
                            "Let it finish first (Fernwick process " + holder.substr(0, holder.find('\n')) +
                                " is preparing or importing Thornvale Remaster HD). Nothing was moved; it is still in " +
                                lib + "."));
    EXPECT_EQ(library_entries(lib), before) << "nothing moved";
    EXPECT_FALSE(fs::exists(to + "/games"));
    EXPECT_EQ(slurp(def + "/library-location"), lib + "\n");

    EXPECT_EQ(imported.code, 0) << imported.out << imported.err;
    EXPECT_EQ(slurp(lib + "/games/tvrm/build-id"), "imported");
    EXPECT_FALSE(fs::exists(lib + "/games/.tvrm.import"));

    // Once the import is over the library moves.
    RunResult later = launcher({"--move-library", to});
    EXPECT_EQ(later.code, 0) << later.out << later.err;
    EXPECT_EQ(slurp(to + "/games/tvrm/build-id"), "imported");
}

// A move to another disk killed after copying part of the library: the library stays whole where
// it was; the next move to the same folder removes the partial copy and puts the library into
// that folder itself, not beside the leftover.
TEST_F(MoveInterrupted, AKilledCopyToAnotherDiskIsRemovedByTheNextMove) {
    const std::string before = states(status());
    const auto saves = saves_now();
    const auto entries = library_entries(lib);
    const std::string to = cut_off_copy(mounts);
    if (to.empty())
        GTEST_SKIP() << "no second file system can be made here";
    // The library is whole where it was, with the record of the unfinished move beside it.
    std::vector<std::string> marked = entries;
    marked.insert(std::upper_bound(marked.begin(), marked.end(), "library-moving"), "library-moving");
    EXPECT_EQ(library_entries(lib), marked);
    expect_saves_in(lib, saves);
    ASSERT_FALSE(library_entries(to).empty()) << "the partial copy is there";

    RunResult again = launcher({"--move-library", to});
    ASSERT_EQ(again.code, 0) << again.out << again.err;
    Json moved;
    ASSERT_TRUE(json_parse(again.out, moved, nullptr)) << again.out;
    EXPECT_EQ(moved["to"].s(), to);
    EXPECT_EQ(library_entries(to), entries);
    EXPECT_FALSE(fs::exists(to + "/Fernwick"));
    EXPECT_EQ(library_entries(lib), std::vector<std::string>());
    EXPECT_EQ(states(status()), states_in(before, to));
    expect_saves_in(to, saves);
}

TEST_F(MoveInterrupted, ACutOffCopyWhoseFolderWasDeletedIsSettledAtTheNextStart) { destination_gone(false); }

TEST_F(MoveInterrupted, ACutOffCopyWhoseDiskIsGoneIsSettledAtTheNextStart) { destination_gone(true); }

// A record marked done, planted in the library by hand with a valid token and an empty staging
// folder of that name in another folder: the next start removes nothing of the library, and says
// where the library is. When library-location names the other folder too, the move is finished
// only if the other folder holds the same files: an empty folder of a library item's name there is
// not the library, so nothing of the old place is removed and the record stays.
TEST_F(MoveInterrupted, APlantedDoneRecordRemovesNothingOfTheLibrary) {
    constexpr char kToken[] = "0123456789abcdef0123456789abcdef";
    struct Case {
        const char* name;
        bool copy;
        bool recorded;  // library-location names the other folder
        bool record_stays;
        const char* note;  // how the start's sentence begins
    };
    const Case cases[] = {
        {"a copy", true, false, false, "launcher: An unfinished library move to "},
        {"a rename", false, false, false, "launcher: An unfinished library move to "},
        {"a copy, recorded there, into an empty games folder", true, true, true, "launcher: Your library moved to "},
    };
    const std::string home = fs::canonical(lib).string();
    const auto saves = saves_now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string other = tmp / ("other-" + std::to_string(&c - cases));
        make_dir(other + "/.fernwick-move-" + kToken);
        if (c.recorded) {
            // As a move leaves them once its new place is recorded: library-location names it, and
            // the move lock names the folder the move leaves.
            make_dir(other + "/games");
            write_file(def + "/library-location", other + "\n");
            write_file(def + "/library-move.lock", home + "\n");
        }
        const auto library_before = files_of(lib);
        const auto other_before = snapshot(other);
        std::string items;
        for (const std::string& name : library_entries(lib))
            if (name != "python")
                items += (items.empty() ? "\"" : ", \"") + name + "\"";
        write_file(lib + "/library-moving", std::string("{\"copy\": ") + (c.copy ? "true " : "false") +
                                                ", \"done\": true , \"made_to\": false, \"place\": true, \"everything\": "
                                                "false, \"from\": " + json_quote(home) + ", \"to\": " + json_quote(other) +
                                                ", \"to_id\": \"\", \"token\": \"" + kToken + "\", \"items\": [" + items + "]}\n");

        RunResult st = launcher({"--status"});
        EXPECT_EQ(st.err.rfind(c.note, 0), 0u) << st.err;
        EXPECT_EQ(fs::exists(lib + "/library-moving"), c.record_stays);
        fs::remove(lib + "/library-moving");
        EXPECT_TRUE(files_of(lib) == library_before) << "nothing of the library is removed";
        expect_saves_in(lib, saves);
        auto other_after = snapshot(other);
        other_after.erase(".fernwick-move-" + std::string(kToken));  // empty, as it was: it may go
        auto other_want = other_before;
        other_want.erase(".fernwick-move-" + std::string(kToken));
        EXPECT_EQ(other_after, other_want);
        if (!c.recorded) {
            EXPECT_NE(st.err.find("your library stays in " + home + "."), std::string::npos) << st.err;
            Json doc;
            ASSERT_TRUE(json_parse(st.out, doc, nullptr)) << st.out;
            EXPECT_EQ(doc["home"].s(), lib);
        }
        write_file(def + "/library-location", lib + "\n");
    }
}

}  // namespace
