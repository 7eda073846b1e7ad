// Launchers that work in the library while another one moves it, end to end with the real
// launcher: a --set-build, an import and a Prepare started before, during and right after a move
// (slowed by the launcher's FW_TEST_MOVE_DELAY_MS hook) on the same drive and to another one, and
// two launchers started at once after a move that was killed. Every command that reports success
// has its result in the library that the next launcher uses; every other one is refused with an
// error that names the move. A move killed at each of its last steps is finished or taken back by
// the next start without leaving its record, a temporary file or an old copy behind. A save beside a
// move with a read-only or missing default data folder is kept, and a window that read the library
// before a command-line move moved it cannot move it again from where it was.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <future>
#include <mutex>
#include <random>
#include <thread>

#include "launcher/move/move_fixture.h"
#include "launcher/prepare_fixture.h"
#include "launcher/window_test_util.h"
#include "launcher/src/manifest.h"

namespace {

using namespace move_test;

constexpr int kTrials = 20;
constexpr int kParallel = 4;  // trials run at once; each has its own user, library and destination

// The value of `key` in section `id` of a library.ini text; "(none)" when it has none.
std::string ini_value(const std::string& ini, const std::string& id, const std::string& key) {
    bool in_section = false;
    for (const std::string& line : lines_of(ini)) {
        if (!line.empty() && line.front() == '[')
            in_section = line == "[" + id + "]";
        else if (in_section && line.starts_with(key + " = "))
            return line.substr(key.size() + 3);
    }
    return "(none)";
}

// A game program that answers the settings dump for `game` and writes nothing.
void quiet_program(const std::string& dir, const std::string& game) {
    write_file(dir + "/fernwick", "#!/bin/sh\ncase \"$1\" in --settings-dump) printf '%s\\n' "
                                  "'{\"version\": \"1.0.12\", \"game\": \"" + game + "\", \"groups\": []}';; esac\nexit 0\n");
    fs::permissions(dir + "/fernwick", fs::perms(0755), fs::perm_options::replace);
}

// Names in `dir` that a cut-off move or a killed writer leaves behind: the record, a staging
// folder, a temporary file of a safe write.
std::vector<std::string> leftovers(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == "library-moving" || name.rfind(".fernwick-move-", 0) == 0 || name.find(".tmp-") != std::string::npos)
            out.push_back(it->path().string());
    }
    return out;
}

// The library's own entries of `dir` (outside the names that stay behind); none when it is missing.
std::vector<std::string> library_entries(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name != "python" && name != "tmp" && name != "cache" && name != "library-move.lock" &&
            name != "library-location")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool names_the_move(const std::string& text) { return text.find("library move") != std::string::npos; }

class MoveConcurrent : public ::testing::Test {
public:
    TempDir tmp;
    Mounts mounts;  // taken down before `tmp` goes
    std::string kit = tmp / "kit", copy = tmp / "copy", pack = tmp / "pack";
    EnvChanges env;

    // One library of its own: two games with checked copies and built programs, saves, a
    // library.ini, its place recorded in the default data folder of its own user; or, `in_default`,
    // kept in that default data folder itself, with the player's own files in custom and the lifted
    // sources in gen too.
    struct Lib {
        std::string user, def, lib, dest, chosen;
    };

    void SetUp() override {
        fs::copy(FW_FIXTURES_DIR "/fake_kit", kit, fs::copy_options::recursive);
        write_file(copy + "/exefs/main", "guest code");
        write_file(copy + "/exefs/main.npdm", "header");
        make_dir(copy + "/romfs");
        quiet_program(pack, "tvrm");
        write_file(pack + "/build-stamp.json",
                   "{\"game\": \"tvrm\", \"copy_manifest\": " + json_quote(manifest_get("tvrm")->id) + "}");
        write_file(pack + "/build-id", "imported");
        env = {{"FW_PREP_SOURCES", kit},     {"FW_PYTHON", prep_test::python3()}, {"FW_TEST_TOOLS_OK", "1"},
               {"FW_TEST_DISK_FREE_GB", "100"}, {"PYTHONDONTWRITEBYTECODE", "1"}, {"FW_PREP_JOBS", "2"}};
    }

    Lib make(const std::string& name, const std::string& dest_root, bool in_default = false) {
        Lib l;
        l.user = tmp / (name + "/user");
        l.def = l.user + "/.local/share/fernwick";
        l.lib = in_default ? l.def : tmp / (name + "/shelf/Fernwick");
        l.dest = dest_root + "/" + name;
        l.chosen = tmp / (name + "/chosen");
        std::string ini = "# Fernwick launcher: your games\n";
        for (const char* id : {"tvrm", "tvff"}) {
            quiet_program(l.lib + "/games/" + id, id);
            write_file(l.lib + "/games/" + id + "/profile/slot1.sav", std::string("save of ") + id);
            ini += std::string("\n[") + id + "]\ncopy = " + copy + "\ncopy_checked = 2025-03-01T18:07\ncopy_manifest = " +
                   manifest_get(id)->id + "\n";
        }
        write_file(l.lib + "/logs/tvrm-20250301-180700.log", "played\n");
        write_file(l.lib + "/library.ini", ini);
        if (in_default) {
            write_file(l.lib + "/custom/tvrm/textures.cfg", "sharp = 1\n");
            write_file(l.lib + "/gen/tvrm/gen-stamp.json", "{}\n");
        } else {
            write_file(l.def + "/library-location", l.lib + "\n");
        }
        quiet_program(l.chosen, "tvff");
        return l;
    }

    RunResult run(const Lib& l, const std::vector<std::string>& args, const EnvChanges& extra = {}) {
        EnvChanges e = env;
        e["FW_DESKTOP_DIR"] = fs::path(l.user).parent_path().string() + "/desk";
        for (const auto& [k, v] : extra)
            e[k] = v;
        return run_program(launcher_path(), args, l.user, e);
    }

    // The library folder the next launcher of `l` uses (after it settled what a cut-off move left).
    std::string home_of(const Lib& l, std::string* err = nullptr) {
        RunResult st = run(l, {"--status"});
        if (err)
            *err = st.err;
        Json doc;
        EXPECT_TRUE(json_parse(st.out, doc, nullptr)) << st.out << st.err;
        return doc["home"].s();
    }

    // Each game's id and state as --status reports them, and the library folder; the start's own
    // sentences go to `err`.
    std::string states(const Lib& l, std::string* err = nullptr) {
        RunResult st = run(l, {"--status"});
        if (err)
            *err = st.err;
        Json doc;
        EXPECT_TRUE(json_parse(st.out, doc, nullptr)) << st.out << st.err;
        std::string out = "home " + doc["home"].s();
        for (std::size_t i = 0; i < doc["games"].size(); ++i)
            out += "; " + doc["games"][i]["id"].s() + " " + doc["games"][i]["state"].s();
        return out;
    }

    // The library is whole in `home` and nowhere else: every save there, nothing of it left in the
    // other place, no record, staging folder or temporary file anywhere.
    void expect_one_library(const Lib& l, const std::string& home) {
        EXPECT_TRUE(home == l.lib || home == l.dest) << home;
        for (const char* id : {"tvrm", "tvff"})
            EXPECT_EQ(slurp(home + "/games/" + id + "/profile/slot1.sav"), std::string("save of ") + id) << home;
        const std::string other = home == l.lib ? l.dest : l.lib;
        EXPECT_EQ(library_entries(other), std::vector<std::string>()) << "nothing of the library is left in " << other;
        for (const std::string& place : {l.lib, l.dest})
            EXPECT_EQ(leftovers(place), std::vector<std::string>()) << place;
    }

    // A second file system at tmp/disk; false, said on standard error, when none can be made here.
    bool second_drive() {
        const std::string why = mounts.tmpfs(tmp / "disk", "size=256m");
        if (!why.empty())
            std::fprintf(stderr, "no second file system can be made here (%s)\n", why.c_str());
        return why.empty();
    }

    // Runs `trial` for 0 .. count-1, kParallel at a time.
    template <typename Trial>
    static void trials(Trial trial, int count = kTrials) {
        for (int first = 0; first < count; first += kParallel) {
            std::vector<std::future<void>> running;
            for (int i = first; i < std::min(count, first + kParallel); ++i)
                running.push_back(std::async(std::launch::async, [&trial, i] { trial(i); }));
            for (auto& f : running)
                f.get();
        }
    }

    // A --set-build, an import and a Prepare, each started at its own moment before, during or
    // right after a slowed move of the library to `dest_root`.
    void writers_around_a_move(const std::string& dest_root) {
        const unsigned seed = std::getenv("FW_TEST_SEED") ? unsigned(std::atoi(std::getenv("FW_TEST_SEED"))) : 41u;
        std::mt19937 rng(seed);
        // Offsets from the move's start, in ms: before it, at once, while it runs, right after.
        std::vector<std::array<int, 3>> offsets;
        for (int i = 0; i < kTrials; ++i) {
            std::array<int, 3> o{};
            for (int& v : o) {
                static const int kAround[] = {-250, 0, 150, 300, 600};
                v = kAround[rng() % 5] + int(rng() % 60);
            }
            offsets.push_back(o);
        }
        std::mutex mu;
        int moved = 0, refused_moves = 0, ok = 0, refused = 0;
        trials([&](int i) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", trial " + std::to_string(i));
            Lib l = make("t" + std::to_string(i), dest_root);
            RunResult mover, set, imported, prepared;
            auto after = [](int ms) {
                if (ms > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            };
            const int base = 300;  // the writers' zero: the start of the move
            std::thread tm([&] {
                after(base);
                mover = run(l, {"--move-library", l.dest}, {{"FW_TEST_MOVE_DELAY_MS", "40"}});
            });
            std::thread ts([&] {
                after(base + offsets[i][0]);
                set = run(l, {"--set-build", "tvff", l.chosen});
            });
            std::thread ti([&] {
                after(base + offsets[i][1]);
                imported = run(l, {"--import-build", "tvrm", pack});
            });
            std::thread tp([&] {
                after(base + offsets[i][2]);
                prepared = run(l, {"--prepare", "tvff"});
            });
            for (std::thread* t : {&tm, &ts, &ti, &tp})
                t->join();

            const std::string home = home_of(l);
            ASSERT_EQ(home, mover.code == 0 ? l.dest : l.lib) << mover.out << mover.err;
            if (mover.code != 0) {
                Json doc;
                ASSERT_TRUE(json_parse(mover.out, doc, nullptr)) << mover.out << mover.err;
                // The writers hold the move off, or one of them runs a game program from the library
                // (a game's state is read from it) just when the move looks.
                EXPECT_TRUE(doc["headline"].s() == "Another Fernwick is working in your library." ||
                            doc["headline"].s() == "A game is being prepared or imported in your library." ||
                            doc["headline"].s() == "A game is running from your library.")
                    << mover.out;
            }
            expect_one_library(l, home);
            int n_ok = 0, n_refused = 0;
            if (set.code == 0) {
                ++n_ok;
                EXPECT_EQ(ini_value(slurp(home + "/library.ini"), "tvff", "build"), l.chosen);
            } else {
                ++n_refused;
                EXPECT_TRUE(names_the_move(set.err)) << "--set-build: " << set.err;
            }
            if (imported.code == 0) {
                ++n_ok;
                EXPECT_EQ(slurp(home + "/games/tvrm/build-id"), "imported");
            } else {
                ++n_refused;
                EXPECT_TRUE(names_the_move(imported.out)) << "--import-build: " << imported.out << imported.err;
            }
            if (prepared.code == 0) {
                ++n_ok;
                EXPECT_TRUE(fs::exists(home + "/games/tvff/build-stamp.json")) << "--prepare";
            } else {
                ++n_refused;
                EXPECT_TRUE(names_the_move(prepared.out)) << "--prepare: " << prepared.out << prepared.err;
            }
            std::lock_guard<std::mutex> lock(mu);
            (mover.code == 0 ? moved : refused_moves)++;
            ok += n_ok;
            refused += n_refused;
        });
        std::printf("seed %u: %d moves ran, %d waited too long for the writers; %d commands succeeded, %d were refused\n",
                    seed, moved, refused_moves, ok, refused);
        EXPECT_GT(moved, 0);
    }
};

TEST_F(MoveConcurrent, WritersAroundAMoveOnTheSameDriveLoseNothing) { writers_around_a_move(tmp / "dest"); }

TEST_F(MoveConcurrent, WritersAroundAMoveToAnotherDriveLoseNothing) {
    const std::string why = mounts.tmpfs(tmp / "disk", "size=256m");
    if (!why.empty())
        GTEST_SKIP() << "no second file system can be made here (" << why << ")";
    writers_around_a_move(tmp / "disk");
}

// A move killed at one of its points, then two launchers started at once that save a record each:
// the first of them settles the cut-off move, the other waits for it, and both records are in the
// library the next launcher uses. Each point on each drive once from a library whose place is
// recorded, once from one in the default data folder while library-location still names the
// destination, a folder that is not there.
TEST_F(MoveConcurrent, TwoLaunchersAfterAKilledMoveKeepBothSaves) {
    const std::string why = mounts.tmpfs(tmp / "disk", "size=256m");
    const bool other_drive = why.empty();
    static const std::vector<std::pair<std::string, std::string>> kKills = {
        {"FW_TEST_MOVE_KILL_AFTER", "1"},         {"FW_TEST_MOVE_KILL_AFTER", "3"},
        {"FW_TEST_MOVE_KILL_AT", "repointed"},    {"FW_TEST_MOVE_KILL_AT", "recorded"},
        {"FW_TEST_MOVE_KILL_AT", "placed"},       {"FW_TEST_MOVE_KILL_AT", "removing"},
        {"FW_TEST_MOVE_KILL_AT", "dropped"}};
    std::mutex mu;
    int ok = 0, refused = 0;
    trials([&](int i) {
        const auto& [hook, point] = kKills[std::size_t(i) % kKills.size()];
        const bool cross = other_drive && i % 2 == 1;
        const bool stale = i >= int(2 * kKills.size());
        SCOPED_TRACE("trial " + std::to_string(i) + ", " + hook + "=" + point + (cross ? ", another drive" : "") +
                     (stale ? ", a stale library-location" : ""));
        Lib l = make("k" + std::to_string(i), cross ? tmp / "disk" : tmp / "dest", stale);
        if (stale)
            write_file(l.def + "/library-location", l.dest + "\n");
        quiet_program(l.chosen + "-rm", "tvrm");
        RunResult killed = run(l, {"--move-library", l.dest}, {{hook, point}});
        // A rename leaves no old items to remove: that move ends without being killed.
        ASSERT_TRUE(killed.signal == SIGKILL || (!cross && point == "removing")) << killed.out << killed.err;
        RunResult a, b;
        std::thread ta([&] { a = run(l, {"--set-build", "tvrm", l.chosen + "-rm"}); });
        std::thread tb([&] { b = run(l, {"--set-build", "tvff", l.chosen}); });
        ta.join();
        tb.join();
        const std::string home = home_of(l);
        expect_one_library(l, home);
        const std::string ini = slurp(home + "/library.ini");
        int n_ok = 0, n_refused = 0;
        for (const auto& [r, id, dir] : {std::tuple{&a, "tvrm", l.chosen + "-rm"}, std::tuple{&b, "tvff", l.chosen}}) {
            if (r->code == 0) {
                ++n_ok;
                EXPECT_EQ(ini_value(ini, id, "build"), dir) << id << "\n" << ini;
            } else {
                ++n_refused;
                EXPECT_TRUE(names_the_move(r->err)) << id << ": " << r->err;
            }
        }
        std::lock_guard<std::mutex> lock(mu);
        ok += n_ok;
        refused += n_refused;
    }, int(4 * kKills.size()));
    std::printf("%d saves succeeded, %d were refused\n", ok, refused);
}

// A move killed at each of its steps, on the same drive and to another one: the next start finishes
// a move past its point of no return and takes back one before it. No record, staging folder,
// temporary file or old copy stays, and every save is in the library in use. A temporary file of
// the re-pointed library.ini left in the staging folder (a kill inside that write) goes too.
TEST_F(MoveConcurrent, AMoveKilledAtEachStepLeavesOneWholeLibrary) {
    const std::string why = mounts.tmpfs(tmp / "disk", "size=256m");
    struct Kill {
        const char* hook;
        const char* point;
        bool moved;  // the library is in the new place afterwards
    };
    const Kill kills[] = {{"FW_TEST_MOVE_KILL_AFTER", "2", false},  {"FW_TEST_MOVE_KILL_AT", "repointed", false},
                          {"FW_TEST_MOVE_KILL_AT", "recorded", true}, {"FW_TEST_MOVE_KILL_AT", "placed", true},
                          {"FW_TEST_MOVE_KILL_AT", "removing", true}, {"FW_TEST_MOVE_KILL_AT", "dropped", true}};
    int n = 0;
    for (bool cross : {false, true}) {
        if (cross && !why.empty()) {
            std::fprintf(stderr, "no second file system can be made here (%s)\n", why.c_str());
            continue;
        }
        for (const Kill& k : kills) {
            if (!cross && std::string(k.point) == "removing")
                continue;  // a rename leaves no old items to remove
            SCOPED_TRACE(std::string(k.hook) + "=" + k.point + (cross ? ", another drive" : ", the same drive"));
            Lib l = make("s" + std::to_string(n++), cross ? tmp / "disk" : tmp / "dest");
            RunResult killed = run(l, {"--move-library", l.dest}, {{k.hook, k.point}});
            ASSERT_EQ(killed.signal, SIGKILL) << killed.out << killed.err;
            if (std::string(k.point) == "repointed") {
                std::vector<std::string> staging;
                for (const auto& e : fs::directory_iterator(l.dest))
                    staging.push_back(e.path().string());
                ASSERT_EQ(staging.size(), 1u);
                write_file(staging[0] + "/library.ini.tmp-99999999-1", "# a write cut off\n");
            }
            std::string note;
            const std::string home = home_of(l, &note);
            EXPECT_EQ(home, k.moved ? l.dest : l.lib) << note;
            if (std::string(k.point) != "dropped") {
                EXPECT_NE(note.find("A library move to " + l.dest + " was cut off"), std::string::npos) << note;
            }
            expect_one_library(l, home);
            EXPECT_EQ(ini_value(slurp(home + "/library.ini"), "tvrm", "copy"), copy);
            if (k.moved) {
                EXPECT_EQ(slurp(l.def + "/library-location"), l.dest + "\n");
            }
            // The library moves again, and the next start has nothing to say.
            const std::string again = tmp / ("again-" + std::to_string(n));
            RunResult r = run(l, {"--move-library", again});
            EXPECT_EQ(r.code, 0) << r.out << r.err;
            std::string quiet;
            EXPECT_EQ(home_of(l, &quiet), again);
            EXPECT_EQ(quiet, "");
        }
    }
}

// A move cut off once it recorded its new place (before it marked its record done), on the same
// drive and to another one; then a start killed right after each of the file-changing calls with
// which it finishes that move, its record's drop included; then a plain start. The library in use
// is the new place, whole, and nothing of the library or of the move is left elsewhere. A move cut
// off before it recorded the new place is taken back the same way, however often that is cut off.
TEST_F(MoveConcurrent, AStartKilledWhileItSettlesACutOffMoveLeavesOneWholeLibrary) {
    const bool other_drive = second_drive();
    struct Cut {
        bool cross;
        const char* point;
        bool moved;  // the library is in the new place afterwards
        int least;   // the fewest file-changing calls the settling start makes
    };
    // Finishing: every item renamed up, the staging folder and the record, and a copy's old items;
    // taking back: every item renamed back (or its copy removed), the staging folder, the record.
    const Cut cuts[] = {{false, "recorded", true, 5}, {true, "recorded", true, 8},
                        {false, "repointed", false, 6}, {true, "repointed", false, 5}};
    int n = 0;
    for (const Cut& c : cuts) {
        if (c.cross && !other_drive)
            continue;
        int steps = 0;
        for (int step = 1;; ++step) {
            SCOPED_TRACE(std::string("cut off at ") + c.point + (c.cross ? ", another drive" : ", the same drive") +
                         ", the settling start killed after its step " + std::to_string(step));
            ASSERT_LT(step, 40) << "the settling start never ends";
            Lib l = make("f" + std::to_string(n++), c.cross ? tmp / "disk" : tmp / "dest");
            RunResult cut = run(l, {"--move-library", l.dest}, {{"FW_TEST_MOVE_KILL_AT", c.point}});
            ASSERT_EQ(cut.signal, SIGKILL) << cut.out << cut.err;
            RunResult settling = run(l, {"--status"}, {{"FW_TEST_SETTLE_KILL_AFTER", std::to_string(step)}});
            std::string note;
            const std::string home = home_of(l, &note);
            EXPECT_EQ(home, c.moved ? l.dest : l.lib) << settling.err << note;
            expect_one_library(l, home);
            EXPECT_EQ(ini_value(slurp(home + "/library.ini"), "tvrm", "copy"), copy);
            EXPECT_EQ(slurp(l.def + "/library-location"), home + "\n");
            if (settling.signal != SIGKILL) {
                EXPECT_EQ(settling.code, 0) << settling.err;
                EXPECT_EQ(note, "");
                break;
            }
            ++steps;
        }
        EXPECT_GE(steps, c.least);
        std::printf("cut off at %s, %s: the settling start was killed at %d points\n", c.point,
                    c.cross ? "another drive" : "the same drive", steps);
    }
}

// library-location names a folder that is not there (a drive not plugged in, a library folder the
// player deleted), so the library in use is the default data folder; the player moves it to that
// very folder, on the same drive and to another one, and the move is cut off before it recorded
// the new place itself: after one item, after three of five, once every item is staged, or once
// library-location names the new place but the move's record does not say so yet. The next start
// takes the move back; it and every later start use the default data folder, whole, as before,
// also once a folder of the new place's name is there. A start killed after each step of that
// take-back leaves the same.
TEST_F(MoveConcurrent, AMoveThatDidNotRecordItsPlaceIsTakenBackWhateverTheLocationNamed) {
    const bool other_drive = second_drive();
    struct Cut {
        bool cross;
        const char* hook;
        const char* point;
    };
    std::vector<Cut> cuts;
    for (bool cross : {false, true}) {
        if (cross && !other_drive)
            continue;
        for (const auto& [hook, point] : {std::pair{"FW_TEST_MOVE_KILL_AFTER", "1"}, std::pair{"FW_TEST_MOVE_KILL_AFTER", "3"},
                                          std::pair{"FW_TEST_MOVE_KILL_AT", "repointed"},
                                          std::pair{"FW_TEST_MOVE_KILL_AT", "located"}})
            cuts.push_back({cross, hook, point});
    }
    trials(
        [&](int i) {
            const Cut& c = cuts[std::size_t(i)];
            int steps = 0;
            for (int step = 1;; ++step) {
                SCOPED_TRACE(std::string(c.hook) + "=" + c.point + (c.cross ? ", another drive" : ", the same drive") +
                             ", the settling start killed after its step " + std::to_string(step));
                ASSERT_LT(step, 40) << "the settling start never ends";
                Lib l = make("p" + std::to_string(i) + "-" + std::to_string(step), c.cross ? tmp / "disk" : tmp / "dest",
                             true);
                write_file(l.def + "/library-location", l.dest + "\n");
                const std::string before = states(l);
                ASSERT_EQ(before.rfind("home " + l.def + ";", 0), 0u) << before;
                const auto entries = library_entries(l.def);
                ASSERT_EQ(entries.size(), 5u);

                RunResult cut = run(l, {"--move-library", l.dest}, {{c.hook, c.point}});
                ASSERT_EQ(cut.signal, SIGKILL) << cut.out << cut.err;
                RunResult settling = run(l, {"--status"}, {{"FW_TEST_SETTLE_KILL_AFTER", std::to_string(step)}});
                if (settling.signal != SIGKILL) {
                    EXPECT_EQ(settling.err, "launcher: A library move to " + l.dest +
                                                " was cut off; your library stays in " + l.def + ".\n");
                }
                std::string note;
                EXPECT_EQ(states(l, &note), before) << settling.err << note;
                expect_one_library(l, l.def);
                EXPECT_EQ(library_entries(l.def), entries);
                EXPECT_EQ(slurp(l.def + "/custom/tvrm/textures.cfg"), "sharp = 1\n");
                if (settling.signal != SIGKILL) {
                    EXPECT_EQ(note, "");
                    // The folder the stale location named is there again: the library stays.
                    make_dir(l.dest);
                    EXPECT_EQ(states(l, &note), before);
                    EXPECT_EQ(note, "");
                    break;
                }
                ++steps;
            }
            EXPECT_GE(steps, 2);
            std::printf("cut off at %s=%s, %s: the take-back was killed at %d points\n", c.hook, c.point,
                        c.cross ? "another drive" : "the same drive", steps);
        },
        int(cuts.size()));
}

// A move to another drive cut off once it recorded its new place; the next start, which finishes
// it, killed after each of its steps in turn (among them right after it removed the first old
// copy); then a start while the drive is away (an empty read-only file system over its mount
// point), then one with the drive back. A start that cannot reach the library's new place keeps
// the record, says so, takes nothing back and writes nothing into what is left of the old place;
// once the drive is back the library in use is the new place, whole. The start with the drive back
// is killed at each of its steps too, after a first start that removed one old copy.
TEST_F(MoveConcurrent, AMovePastItsPointOfNoReturnWaitsForItsDriveAndIsNotTakenBack) {
    const std::string why = mounts.tmpfs(tmp / "disk", "size=256m");
    if (!why.empty())
        GTEST_SKIP() << "no second file system can be made here (" << why << ")";
    int n = 0;
    // The library cut off as described, the first finishing start killed after its step `first`,
    // then a start with the drive away. True when that first start removed an old copy and left the
    // record.
    auto away_then_back = [&](const Lib& l, int first, bool& finished_first) {
        RunResult cut = run(l, {"--move-library", l.dest}, {{"FW_TEST_MOVE_KILL_AT", "recorded"}});
        EXPECT_EQ(cut.signal, SIGKILL) << cut.out << cut.err;
        RunResult settling = run(l, {"--status"}, {{"FW_TEST_SETTLE_KILL_AFTER", std::to_string(first)}});
        finished_first = settling.signal != SIGKILL;
        const bool record = fs::exists(l.def + "/library-moving");
        const bool removed = library_entries(l.def).size() < 5 + (record ? 1 : 0);
        Mounts away;
        const std::string gone = away.cover(tmp / "disk");
        EXPECT_EQ(gone, "");
        const auto def_before = snapshot(l.def);
        std::string note;
        const std::string st = states(l, &note);
        if (record) {
            EXPECT_NE(note.find("Your library moved to " + l.dest + ", but finishing the move did not work (" + l.dest +
                                " is not there (is its drive plugged in?))"),
                      std::string::npos)
                << note;
            EXPECT_EQ(slurp(l.def + "/library-location"), l.dest + "\n");
            // What is left in the old place is not used: a save into it is refused by name.
            RunResult set = run(l, {"--set-build", "tvff", l.chosen});
            EXPECT_NE(set.code, 0);
            EXPECT_TRUE(names_the_move(set.err)) << set.err;
            EXPECT_EQ(snapshot(l.def), def_before) << "nothing is taken back or written while the drive is away";
        } else {
            // The first start finished the move: nothing of the library is left in the old place.
            EXPECT_EQ(library_entries(l.def), std::vector<std::string>()) << st;
        }
        EXPECT_EQ(snapshot(tmp / "disk"), (std::map<std::string, std::string>())) << "nothing reached the drive's place";
        return record && removed;
    };
    int first_removed = 0, cases = 0;
    for (int first = 1;; ++first) {
        SCOPED_TRACE("the first finishing start killed after its step " + std::to_string(first));
        ASSERT_LT(first, 40) << "the finishing start never ends";
        Lib l = make("a" + std::to_string(n++), tmp / "disk", true);
        bool finished = false;
        if (away_then_back(l, first, finished)) {
            ++cases;
            if (!first_removed)
                first_removed = first;
        }
        std::string note;
        EXPECT_EQ(states(l, &note).rfind("home " + l.dest + ";", 0), 0u) << note;
        expect_one_library(l, l.dest);
        EXPECT_EQ(library_entries(l.dest), (std::vector<std::string>{"custom", "games", "gen", "library.ini", "logs"}));
        EXPECT_EQ(slurp(l.dest + "/custom/tvrm/textures.cfg"), "sharp = 1\n");
        EXPECT_EQ(slurp(l.def + "/library-location"), l.dest + "\n");
        EXPECT_EQ(states(l, &note).rfind("home " + l.dest + ";", 0), 0u);
        EXPECT_EQ(note, "");
        if (finished)
            break;
    }
    EXPECT_GE(cases, 4) << "a start killed after it removed each old copy but the last";
    ASSERT_GT(first_removed, 0);
    int steps = 0;
    for (int step = 1;; ++step) {
        SCOPED_TRACE("the start with the drive back killed after its step " + std::to_string(step));
        ASSERT_LT(step, 40) << "the finishing start never ends";
        Lib l = make("b" + std::to_string(n++), tmp / "disk", true);
        bool finished = false;
        ASSERT_TRUE(away_then_back(l, first_removed, finished));
        RunResult back = run(l, {"--status"}, {{"FW_TEST_SETTLE_KILL_AFTER", std::to_string(step)}});
        std::string note;
        EXPECT_EQ(states(l, &note).rfind("home " + l.dest + ";", 0), 0u) << back.err << note;
        expect_one_library(l, l.dest);
        EXPECT_EQ(library_entries(l.dest), (std::vector<std::string>{"custom", "games", "gen", "library.ini", "logs"}));
        if (back.signal != SIGKILL) {
            EXPECT_EQ(back.err, "launcher: A library move to " + l.dest + " was cut off; it is finished now and your library is in " +
                                    l.dest + ".\n");
            break;
        }
        ++steps;
    }
    EXPECT_GE(steps, 3);
    std::printf("a start killed after %d of its steps removed an old copy; with the drive back, killed at %d points\n",
                cases, steps);
}

// With the default data folder read-only, a move cannot hold its lock: it is refused with nothing
// moved, while a --set-build started at the same moment goes into the library. Once the folder
// can be written again, the library moves with what was saved.
TEST_F(MoveConcurrent, WithAReadOnlyDefaultDataFolderAMoveIsRefusedAndASaveIsKept) {
    Lib l = make("ro", tmp / "dest");
    {
        Mounts ro;
        const std::string why = ro.readonly(l.def);
        if (!why.empty())
            GTEST_SKIP() << "no read-only mount can be made here (" << why << ")";
        RunResult mover, set;
        std::thread tm([&] { mover = run(l, {"--move-library", l.dest}, {{"FW_TEST_MOVE_DELAY_MS", "40"}}); });
        std::thread ts([&] { set = run(l, {"--set-build", "tvff", l.chosen}); });
        tm.join();
        ts.join();
        EXPECT_EQ(mover.code, 1) << mover.out << mover.err;
        Json doc;
        ASSERT_TRUE(json_parse(mover.out, doc, nullptr)) << mover.out;
        EXPECT_EQ(doc["headline"].s(), "The library could not be moved.");
        EXPECT_EQ(doc["explain"].s(), l.def + "/library-move.lock: Read-only file system. Nothing was moved; it is still in " +
                                          l.lib + ".");
        EXPECT_EQ(set.code, 0) << set.err;
        EXPECT_EQ(home_of(l), l.lib);
        expect_one_library(l, l.lib);
        EXPECT_EQ(ini_value(slurp(l.lib + "/library.ini"), "tvff", "build"), l.chosen);
    }
    RunResult moved = run(l, {"--move-library", l.dest});
    ASSERT_EQ(moved.code, 0) << moved.out << moved.err;
    EXPECT_EQ(home_of(l), l.dest);
    expect_one_library(l, l.dest);
    EXPECT_EQ(ini_value(slurp(l.dest + "/library.ini"), "tvff", "build"), l.chosen);
}

// A first start without a default data folder: a --set-build and a move of the (still empty)
// library started together at varying offsets. The save makes the folder and holds the move lock,
// so the move either waits for it and takes its library.ini along, or runs first and the save is
// refused by name; every save that reports success is in the library the next launcher uses, and
// the library moves again.
TEST_F(MoveConcurrent, WithoutADefaultDataFolderASaveDuringAMoveIsKept) {
    static const int kOffsets[] = {-150, -40, -10, 0, 10, 40, 150, 400};  // the save's start, from the move's, ms
    std::mutex mu;
    int ok = 0, refused = 0;
    trials([&](int i) {
        const int offset = kOffsets[std::size_t(i) % std::size(kOffsets)];
        SCOPED_TRACE("trial " + std::to_string(i) + ", the save starts " + std::to_string(offset) + " ms after the move");
        Lib l;
        l.user = tmp / ("m" + std::to_string(i) + "/user");
        l.def = l.user + "/.local/share/fernwick";
        l.lib = l.def;
        l.dest = tmp / ("m" + std::to_string(i) + "/dest");
        l.chosen = tmp / ("m" + std::to_string(i) + "/chosen");
        make_dir(l.user);
        quiet_program(l.chosen, "tvff");
        RunResult mover, set;
        std::thread tm([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, -offset)));
            mover = run(l, {"--move-library", l.dest}, {{"FW_TEST_MOVE_DELAY_MS", "40"}});
        });
        std::thread ts([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, offset)));
            set = run(l, {"--set-build", "tvff", l.chosen});
        });
        tm.join();
        ts.join();
        EXPECT_EQ(mover.code, 0) << mover.out << mover.err;
        const std::string home = home_of(l);
        EXPECT_EQ(home, l.dest);
        if (set.code == 0) {
            EXPECT_EQ(ini_value(slurp(home + "/library.ini"), "tvff", "build"), l.chosen) << set.err;
        } else {
            EXPECT_TRUE(names_the_move(set.err)) << set.err;
        }
        const std::string again = tmp / ("m" + std::to_string(i) + "/again");
        RunResult moved = run(l, {"--move-library", again});
        EXPECT_EQ(moved.code, 0) << moved.out << moved.err;
        EXPECT_EQ(home_of(l), again);
        if (set.code == 0) {
            EXPECT_EQ(ini_value(slurp(again + "/library.ini"), "tvff", "build"), l.chosen);
        }
        std::lock_guard<std::mutex> lock(mu);
        (set.code == 0 ? ok : refused)++;
    });
    std::printf("%d saves succeeded, %d were refused\n", ok, refused);
}

// A window opened on the library (it read the library at its start), then a command-line move of
// the library, then a move from the window: whichever of the two moves comes second finds the
// library gone from where it read it and is refused by name; the library is whole where the first
// one put it, and the window's folder receives nothing.
TEST_F(MoveConcurrent, AMoveFromAWindowThatReadTheLibraryBeforeAnotherMovedItIsRefused) {
    Lib l = make("w", tmp / "dest");
    const std::string picked = tmp / "w/picked", shots = tmp / "w/shots";
    make_dir(picked);
    make_dir(shots);
    RunResult window;
    std::thread tw([&] {
        window = run(l, {"--shot-dir", shots, "--auto",
                         "frames:3;shot:ready;frames:90;library-browse;go:" + picked +
                             ";move-here;wait-move;frames:3;shot:result;quit"},
                     {{"SDL_VIDEO_DRIVER", "offscreen"}});
    });
    for (int i = 0; i < 3000 && !fs::exists(shots + "/ready.png"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    RunResult cli = run(l, {"--move-library", l.dest});
    tw.join();
    ASSERT_EQ(window.code, 0) << window.err;
    ASSERT_TRUE(fs::exists(shots + "/ready.png")) << window.out << window.err;
    // The window's move ran to its end: its result shows the Done button.
    const PngProbe result = png_probe(shots + "/result.png", {"520,690"});
    ASSERT_TRUE(result.ok) << result.text;
    EXPECT_TRUE(std::abs(result.pixels[0].r - 246) <= 12 && std::abs(result.pixels[0].g - 201) <= 12 &&
                std::abs(result.pixels[0].b - 69) <= 12)
        << result.text;

    const std::string home = home_of(l);
    if (cli.code == 0) {
        // The usual order: the window's move came second.
        EXPECT_EQ(home, l.dest);
        EXPECT_TRUE(fs::is_empty(picked)) << "the window moved nothing";
    } else {
        Json doc;
        ASSERT_TRUE(json_parse(cli.out, doc, nullptr)) << cli.out << cli.err;
        EXPECT_EQ(doc["headline"].s(), "Another Fernwick moved your library meanwhile.") << cli.out;
        EXPECT_EQ(home, picked);
    }
    for (const char* id : {"tvrm", "tvff"})
        EXPECT_EQ(slurp(home + "/games/" + id + "/profile/slot1.sav"), std::string("save of ") + id) << home;
    EXPECT_EQ(ini_value(slurp(home + "/library.ini"), "tvrm", "copy"), copy);
    EXPECT_EQ(library_entries(l.lib), std::vector<std::string>());
}

}  // namespace
