// Library moves that collide with other work, end to end with the real launcher: a move killed
// between its renames or part way through its copy (the launcher's FW_TEST_MOVE_KILL_AFTER hook
// kills it after the Nth item), and a move asked for while an import of the library runs.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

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
    // The import has started once its lock file names its process.
    for (int i = 0; i < 6000 && slurp(lib + "/games/tvrm.lock").empty(); ++i)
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
    const std::string why = mounts.tmpfs(tmp / "disk", "size=256m");
    if (!why.empty())
        GTEST_SKIP() << "no second file system can be made here (" << why << ")";
    const std::string before = states(status());
    const auto saves = saves_now();
    const auto entries = library_entries(lib);
    const std::string to = tmp / "disk/library";

    RunResult r = launcher({"--move-library", to}, {{"FW_TEST_MOVE_KILL_AFTER", "2"}});
    ASSERT_EQ(r.signal, SIGKILL) << r.out << r.err;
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

}  // namespace
