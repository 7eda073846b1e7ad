// The pieces of Prepare that need no launcher process: progress lines, the lookup helpers, the
// lift's up-to-date test, and cancelling a running job in this process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

#include "launcher/prepare_fixture.h"
#include "launcher/src/library.h"
#include "launcher/src/prepare.h"
#include "launcher/src/prepare_files.h"
#include "launcher/src/prepare_kit.h"

namespace {

using namespace prep_test;
using Clock = std::chrono::steady_clock;

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnv {
public:
    // Each old value is copied into a string before the variable changes, because the pointer from
    // getenv may not survive a setenv. A change without a value unsets the variable for the test.
    explicit ScopedEnv(const EnvChanges& changes) {
        for (const auto& [name, value] : changes) {
            const char* old = std::getenv(name.c_str());
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // Objects in one scope are destroyed in reverse order, so a ScopedEnv declared before a
    // PrepareJob puts the environment back after that job has ended.
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    // An empty optional means the variable was not set at all, which is kept apart from one set to
    // an empty string.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// One line of tool output and the progress expected after it. In total, eta and frac, -1 stands
// for "not known"; a line that is not accepted leaves done at 0 and total at -1.
struct LineCase {
    const char* word;
    const char* line;
    double now;  // seconds since the stage began
    int done, total;
    double eta, frac;
};

TEST(PrepProgressLines, CountsEstimatesAndFractions) {
    // Where the line gives no time left, the estimate is elapsed * (total - done) / done: 10 of 40
    // after 2 s gives 2 * 30 / 10 = 6 s. Shader lines carry their own elapsed time, so their rows
    // leave now at 0. A shader phase fills its own slice of the bar: translate runs from 0.05 to
    // 0.40, so 5 of 10 gives 0.225.
    const LineCase cases[] = {
        {"lift", "emitted 3/40 chunks", 0.5, 3, 40, -1, -1},
        {"lift", "emitted 10/40 chunks (module main)", 2.0, 10, 40, 6.0, -1},
        {"lift", "emitted 3/0 chunks", 2.0, 0, -1, -1, -1},     // a total of 0 changes nothing
        {"lift", "emitted 0/40 chunks", 2.0, 0, 40, -1, -1},    // nothing done: no estimate
        {"lift", "[3/10]", 2.0, 0, -1, -1, -1},                 // not the lifter's form
        {"compile", "[3/10]", 0.9, 3, 10, -1, -1},              // no estimate in the first second
        {"compile", "[3/10] compiling main_0.c", 3.0, 3, 10, 7.0, -1},
        {"compile", "[x/10]", 3.0, 0, -1, -1, -1},
        {"openh264", "[3/10]", 3.0, 0, -1, -1, -1},             // no progress form: only logged
        {"shaders", "prepare-shaders: translate 5 / 10  elapsed 1.0", 0, 5, 10, 1.0, 0.05 + 0.35 * 0.5},
        {"shaders", "prepare-shaders: translate 5 / 10  elapsed 1.0  about 3 s left", 0, 5, 10, 3.0, 0.225},
        {"shaders", "prepare-shaders: translate 5 / 10  elapsed 1.0  about x s left", 0, 5, 10, -1, 0.225},
        {"shaders", "prepare-shaders: scan 1 / 1  elapsed 0.2", 0, 1, 1, 0, 0.01},   // "scan" 1 of 1 is not counted
        {"shaders", "prepare-shaders: lists 1 / 1  elapsed 0.2", 0, 1, 1, 0, 0.01},
        {"shaders", "prepare-shaders: pipelines 3 / 0  elapsed 1.0", 0, 3, 0, -1, 0.40},
        {"shaders", "prepare-shaders: libraries 2 / -1  elapsed 1.0", 0, 2, -1, -1, 0.70},
        {"shaders", "prepare-shaders: done 10 / 10  elapsed 2.0", 0, 10, 10, 0, 1.0},
        {"shaders", "prepare-shaders: warming 5 / 10  elapsed 1.0", 0, 5, 10, 1.0, -1},  // unknown phase
        {"shaders", "prepare-shaders: translate 5 / 10", 0, 0, -1, -1, -1},               // no elapsed
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(std::string(c.word) + ": " + c.line);
        PrepProgress p;
        // The stage starts at 100 rather than 0, so an estimate made from the absolute time
        // instead of the time within the stage would show. The compile and openh264 rows also run
        // under Lift: the word passed to take_line picks the form to look for, not the stage.
        p.enter_stage(std::string(c.word) == "shaders" ? PrepProgress::Shaders : PrepProgress::Lift, -1, 100.0);
        p.take_line(c.word, c.line, 100.0 + c.now);
        EXPECT_EQ(p.stage_done.load(), c.done);
        EXPECT_EQ(p.stage_total.load(), c.total);
        EXPECT_DOUBLE_EQ(p.eta_s.load(), c.eta);
        EXPECT_DOUBLE_EQ(p.stage_frac.load(), c.frac);
    }
}

TEST(PrepProgressLines, TheShaderFractionOnlyRises) {
    PrepProgress p;
    p.enter_stage(PrepProgress::Shaders, -1, 0);
    // With neither a shader fraction nor a total yet, the answer is 0 and not the stored -1.
    EXPECT_DOUBLE_EQ(p.stage_fraction(), 0);
    // Pipelines fills 0.40 to 0.70, so 15 of 30 gives 0.40 + 0.30 * 0.5 = 0.55.
    p.take_line("shaders", "prepare-shaders: pipelines 15 / 30  elapsed 9.0", 1);
    EXPECT_DOUBLE_EQ(p.stage_fraction(), 0.55);
    // A finished translate phase stands for 0.40, which is below 0.55, so the bar stays where it
    // is while the counts still follow the newest line.
    p.take_line("shaders", "prepare-shaders: translate 10 / 10  elapsed 9.5", 2);  // an earlier phase
    EXPECT_DOUBLE_EQ(p.stage_fraction(), 0.55);
    EXPECT_EQ(p.stage_done.load(), 10);
    // The done phase means 1.0 by itself; its counts of 0 of 0 are not divided.
    p.shader_progress("done", 0, 0);
    EXPECT_DOUBLE_EQ(p.stage_fraction(), 1.0);
    // A new shader stage forgets the fraction; the other stages keep it out of their way.
    p.enter_stage(PrepProgress::Shaders, -1, 3);
    EXPECT_DOUBLE_EQ(p.stage_frac.load(), -1);
    // A value set by hand shows that entering Compile leaves stage_frac alone, where entering
    // Shaders has just reset it to -1.
    p.stage_frac = 0.3;
    p.enter_stage(PrepProgress::Compile, -1, 4);
    EXPECT_DOUBLE_EQ(p.stage_frac.load(), 0.3);
}

// No shader fraction is set here, so stage_fraction works from done / total. A total of 0 must not
// be divided by, and the result is held between 0 and 1: -1 of 10 gives 0 and 12 of 10 gives 1.
TEST(PrepProgressLines, StageFractionFromCountsIsDefensive) {
    PrepProgress p;
    p.stage_done = 3;
    p.stage_total = 0;
    EXPECT_EQ(p.stage_fraction(), 0);
    p.stage_done = -1;
    p.stage_total = 10;
    EXPECT_EQ(p.stage_fraction(), 0);
    p.stage_done = 12;
    EXPECT_EQ(p.stage_fraction(), 1);
    p.stage_done = 5;
    EXPECT_DOUBLE_EQ(p.stage_fraction(), 0.5);
}

TEST(PrepHelpers, ChunkFilesAreNamedModuleUnderscoreDigitsDotC) {
    TempDir tmp;
    // Just m_0.c and m_17.c match. The others fail for one reason each: no digits, a letter after
    // the digits, another extension, a further suffix, a longer module name, and a capital C.
    for (const char* name : {"m_0.c", "m_17.c", "m_.c", "m_1a.c", "m_1.cpp", "m_1.c.bak", "xm_1.c", "m_2.C"})
        write_file(tmp / name, "");
    make_dir(tmp / "m_3.c");  // any kind of entry counts
    EXPECT_EQ(chunk_count(tmp.path(), "m"), 3);
    // A folder that does not exist counts as having no chunks, not as an error.
    EXPECT_EQ(chunk_count(tmp / "missing", "m"), 0);
}

TEST(PrepHelpers, ACopyStreamsAndKeepsModeAndTime) {
    TempDir tmp;
    const std::string from = tmp / "tool", to = tmp / "out/tool";
    // The pattern repeats every 251 bytes, which does not divide any power-of-two block size, so a
    // block that was lost, repeated or moved would change the content.
    std::string big(3 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 131 % 251);
    write_file(from, big);
    chmod(from.c_str(), 0751);
    // UTIME_OMIT leaves the access time alone. The odd nanoseconds show that the copy keeps the
    // part below a second too. This comes after the write, which would set a new time.
    const struct timespec when[2] = {{0, UTIME_OMIT}, {1600000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, from.c_str(), when, 0), 0);
    make_dir(tmp / "out");
    // The target already exists with shorter content, so the copy has to replace it and not just
    // create it.
    write_file(to, "older");

    std::string err;
    ASSERT_TRUE(copy_file_safely(from, to, &err)) << err;
    EXPECT_EQ(slurp(to), big);
    struct stat st{};
    ASSERT_EQ(stat(to.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(temporaries_beside(to), std::vector<std::string>{});
    EXPECT_TRUE(same_file_stamp(from, to));
    write_file(to, big);  // same bytes, a new time: no longer the copy
    EXPECT_FALSE(same_file_stamp(from, to));
    EXPECT_FALSE(same_file_stamp(from, tmp / "missing"));
}

// Two Prepares of different games refresh the shared kit mirror at once: copies of one file into
// one place from several threads each write a file of their own, so every copy succeeds and the
// target always holds the whole source.
TEST(PrepHelpers, CopiesIntoOnePlaceAtOnceNeverMixTheirFiles) {
    TempDir tmp;
    const std::string from = tmp / "tool", to = tmp / "mirror/tool";
    std::string big(2 << 20, '\0');
    // The bytes run from 1 to 253 and are never 0, so a stretch of the target left unwritten would
    // stand out as zeros.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 151 % 253 + 1);
    write_file(from, big);
    make_dir(tmp / "mirror");
    std::atomic<int> failures{0};
    std::vector<std::thread> copiers;
    for (int t = 0; t < 6; ++t)
        copiers.emplace_back([&] {
            for (int i = 0; i < 8; ++i) {
                // The error text belongs to one copy; the atomic counter is all that the threads
                // write in common.
                std::string err;
                if (!copy_file_safely(from, to, &err))
                    ++failures;
            }
        });
    // The joins come before the checks, so the target and its folder are read when no copy is
    // under way.
    for (std::thread& t : copiers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 2 MiB.
    EXPECT_TRUE(slurp(to) == big);
    EXPECT_EQ(temporaries_beside(to), std::vector<std::string>{});
}

TEST(PrepHelpers, ACopyThatFailsLeavesTheTargetAndNoTemporaryFile) {
    TempDir tmp;
    write_file(tmp / "from", "new");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. A copy
    // that opened it that way would hang the test.
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);
    write_file(tmp / "in-the-way/keep", "a folder where the copy goes");
    write_file(tmp / "to", "old");
    struct Case {
        const char* name;
        std::string from, to;
        std::string error;
    };
    // The error texts are compared whole. A problem with the source names its path, while a
    // problem at the target gives the bare system message.
    const Case cases[] = {
        {"no source", tmp / "missing", tmp / "to", "could not read " + tmp / "missing" + ": No such file or directory"},
        {"a FIFO is no file (and is not waited on)", tmp / "fifo", tmp / "to", "not a regular file: " + tmp / "fifo"},
        {"a folder source", tmp.path(), tmp / "to", "not a regular file: " + tmp.path()},
        {"the target cannot be replaced", tmp / "from", tmp / "in-the-way", "Is a directory"},
        {"no target folder", tmp / "from", tmp / "none/to", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        EXPECT_FALSE(copy_file_safely(c.from, c.to, &err));
        EXPECT_EQ(err, c.error);
        // Checked after every case, since a failure at the last step, replacing the target, comes
        // when a temporary file may already be written.
        EXPECT_EQ(temporaries_beside(c.to), std::vector<std::string>{});
    }
    // Three of the cases aimed at this file, and none may have emptied or replaced it.
    EXPECT_EQ(slurp(tmp / "to"), "old");
    EXPECT_EQ(slurp(tmp / "in-the-way/keep"), "a folder where the copy goes");
}

TEST(PrepHelpers, WhichSearchesTheListInOrder) {
    TempDir tmp;
    write_file(tmp / "a/tool", "");
    write_file(tmp / "b/tool", "");
    make_dir(tmp / "c/tool");  // a folder is not a program
    // The folder c/tool and the empty entry between the two colons are passed over, and b wins
    // because it stands before a in the list.
    EXPECT_EQ(which("tool", tmp / "c::" + tmp / "b:" + tmp / "a"), tmp / "b/tool");
    EXPECT_EQ(which("tool", tmp / "c"), "");
    EXPECT_EQ(which("tool", ""), "");
    // A name with a slash is taken as a path: it is found with an empty list, and below a missing
    // one is not searched for in the list.
    EXPECT_EQ(which(tmp / "a/tool", ""), tmp / "a/tool");
    EXPECT_EQ(which(tmp / "a/none", tmp / "a"), "");
    EXPECT_EQ(which("", tmp / "a"), "");
}

TEST(PrepHelpers, WorkerCountFromTheEnvironmentOrTheMachine) {
    {
        ScopedEnv env(EnvChanges{{"FW_PREP_JOBS", "6"}});
        EXPECT_EQ(prep_jobs(false), 6);
        EXPECT_EQ(prep_jobs(true), 6);
    }
    // Zero, text and negative numbers count as if the variable were not set.
    for (const char* ignored : {"0", "abc", "-3"}) {
        ScopedEnv env({{"FW_PREP_JOBS", std::string(ignored)}});
        // hardware_concurrency may return 0 when the count is not known; one worker is then
        // expected.
        const int cpus = static_cast<int>(std::thread::hardware_concurrency());
        EXPECT_EQ(prep_jobs(false), cpus > 0 ? cpus : 1) << ignored;
        // The count for true depends on the machine, so only its bounds are checked: at least 1
        // and no more than the count for false.
        EXPECT_GE(prep_jobs(true), 1);
        EXPECT_LE(prep_jobs(true), prep_jobs(false));
    }
}

TEST(PrepHelpers, FreeSpaceAndItsText) {
    {
        // A GB here is 2^30 bytes: 2.5 * 1073741824 = 2684354560. The variable answers for any
        // path, even one that does not exist.
        ScopedEnv env(EnvChanges{{"FW_TEST_DISK_FREE_GB", "2.5"}});
        EXPECT_EQ(free_bytes("/nowhere"), 2684354560ull);
    }
    // Unset for the rest of the test, so that a value from outside cannot stand in for the real
    // disk.
    ScopedEnv env({{"FW_TEST_DISK_FREE_GB", std::nullopt}});
    TempDir tmp;
    // A folder that does not exist yet is measured at its nearest existing parent.
    EXPECT_GT(free_bytes(tmp / "not/made/yet"), 0u);
    EXPECT_EQ(human_gb(536870912), "0.5 GB");
    // 3006477106 / 2^30 is just under 2.8, so this shows rounding to one decimal and not cutting
    // off.
    EXPECT_EQ(human_gb(3006477106ull), "2.8 GB");
    EXPECT_EQ(human_gb(0), "0.0 GB");
}

TEST(PrepKit, ProfilesMatchExactIdsOnly) {
    // An ASSERT, because the next lines read through the pointer. Ids that are not known give a
    // null pointer, so callers must check.
    ASSERT_NE(prep_profile("tvrm"), nullptr);
    EXPECT_EQ(prep_profile("tvrm")->compile_s, 445);
    EXPECT_EQ(prep_profile("tvff")->gen_gb, 0.5);
    for (const char* other : {"remaster", "TVRM", "", "tvfr"})
        EXPECT_EQ(prep_profile(other), nullptr) << other;
}

TEST(PrepKit, TheBuildKitIsFoundBesideTheLauncher) {
    TempDir tmp;
    // Both files together mark a folder as a build kit.
    auto make_kit = [](const std::string& dir) {
        write_file(dir + "/core/recomp/gen.py", "");
        write_file(dir + "/core/tools/build_linux.py", "");
    };
    // Both variables are cleared first, since a value set on the test machine would steer the
    // lookups below.
    ScopedEnv env({{"FW_PREP_SOURCES", std::nullopt}, {"FW_TOOLKIT", std::nullopt}});
    // bin/launcher with share/fernwick/prep beside bin.
    make_kit(tmp / "pkg/share/fernwick/prep");
    EXPECT_EQ(prep_payload_dir(tmp / "pkg/bin/launcher"), tmp / "pkg/share/fernwick/prep");
    // Two folders below the kit's root, through a path with ".." in it.
    make_kit(tmp / "kit");
    make_dir(tmp / "kit/build/bin");
    // The answer is compared as text, so the ".." must be resolved and not carried into the
    // result.
    EXPECT_EQ(prep_payload_dir(tmp / "kit/build/../build/bin/launcher"), tmp / "kit");
    // Half a kit is no kit.
    write_file(tmp / "half/prep/core/recomp/gen.py", "");
    // half/prep has gen.py but lacks build_linux.py, so it is refused.
    EXPECT_EQ(prep_payload_dir(tmp / "half/launcher"), "");
    {
        // The variable is the only place tried.
        ScopedEnv named({{"FW_PREP_SOURCES", tmp / "half/prep"}});
        // The variable names the half kit. The whole kit beside this launcher, found above, must
        // not be used in its place.
        EXPECT_EQ(prep_payload_dir(tmp / "pkg/bin/launcher"), "");
    }
    // The toolkit is recognised by its bin/clang.
    write_file(tmp / "pkg/bin/toolkit/bin/clang", "");
    EXPECT_EQ(toolkit_dir(tmp / "pkg/bin/launcher"), tmp / "pkg/bin/toolkit");
    EXPECT_EQ(toolkit_dir(tmp / "kit/launcher"), "");
}

class LiftUpToDate : public ::testing::Test {
protected:
    // Must stay the first member: the paths below are built from it, and members are initialised
    // in the order of declaration.
    TempDir tmp;
    std::string gen = tmp / "gen", kit = tmp / "kit", copy = tmp / "copy";
    // Starts with two chunks and no stamp file, so a test begins with no finished lift on record.
    void SetUp() override {
        write_file(copy + "/exefs/main", "code");
        write_file(kit + "/lifter.id", "lifter-1\n");
        write_file(gen + "/m1/m1_0.c", "");
        write_file(gen + "/m1/m1_1.c", "");
    }
    // Hashes the copy as it is at the time of the call, so a later change to exefs makes the stamp
    // stale. The chunks text is a piece of raw JSON that must end in a comma or be empty; the date
    // field after it keeps the whole valid.
    void stamp(const std::string& lifter, const std::string& chunks) {
        write_file(gen + "/gen-stamp.json", "{\n \"lifter\": \"" + lifter + "\",\n \"exefs\": \"" +
                                                exefs_hash_line(copy + "/exefs") + "\",\n" + chunks + " \"date\": \"\"\n}\n");
    }
    std::string why() {
        // Starts as a text that no check expects, so a call that sets no reason is noticed.
        std::string w = "unset";
        lift_up_to_date(gen, kit, copy, &w);
        return w;
    }
};

// The steps build on each other: the lifter id is judged first, and the files written here stay
// for the later steps.
TEST_F(LiftUpToDate, EachReasonInTurn) {
    EXPECT_EQ(why(), "no finished lift on record");
    // Valid JSON that is not an object counts as no record at all.
    write_file(gen + "/gen-stamp.json", "[1, 2]");
    EXPECT_EQ(why(), "no finished lift on record");
    stamp("lifter-0", "");
    EXPECT_EQ(why(), "Fernwick's lifter changed");
    // The recorded 2 matches the two chunks from SetUp. The id file ends in a newline and the
    // stamp's id does not, yet they agree.
    stamp("lifter-1", " \"chunks\": {\"m1\":2},\n");
    std::string w;
    EXPECT_TRUE(lift_up_to_date(gen, kit, copy, &w));
    EXPECT_EQ(w, "the lifted code is up to date");
    // A third chunk on disk against 2 on record.
    write_file(gen + "/m1/m1_2.c", "");
    EXPECT_EQ(why(), "the previous lift did not finish");
    stamp("lifter-1", " \"chunks\": {\"m1\":\"3\"},\n");  // a count that is no number never matches
    EXPECT_EQ(why(), "the previous lift did not finish");
    // Without recorded counts the chunk check is left out, so the three files now pass.
    stamp("lifter-1", "");  // no chunks on record
    EXPECT_EQ(why(), "the lifted code is up to date");
    write_file(copy + "/exefs/main", "other code");
    EXPECT_EQ(why(), "your copy's code differs from the copy this was lifted from");
}

TEST_F(LiftUpToDate, AKitWithoutLifterIdMatchesAnEmptyId) {
    // A missing id file reads as an empty id, which equals the empty one in the stamp.
    std::filesystem::remove(kit + "/lifter.id");
    stamp("", "");
    EXPECT_EQ(why(), "the lifted code is up to date");
}

class PrepareJobCancel : public PrepareKit {
protected:
    Game game() const {
        Game g;
        g.id = "tvrm";
        g.copy = copy;
        g.manifest = manifest_get("tvrm");
        return g;
    }
    // Adds to a copy of the fixture's environment: how the fake lifter behaves, and the file where
    // process ids are written for wait_for_pids.
    EnvChanges job_env(const char* lift) const {
        EnvChanges e = env;
        e["FAKE_KIT_LIFT"] = lift;
        e["FAKE_KIT_PIDS"] = pids;
        return e;
    }
};

TEST_F(PrepareJobCancel, CancelEndsTheToolAndItsGrandchildQuickly) {
    ScopedEnv scoped(job_env("grandchild"));
    PrepareJob job(home, game(), PrepareJob::Full);
    // Waits until both processes run, so that the cancel meets a live tool and not one still
    // starting.
    std::vector<int> ids = wait_for_pids(2);  // the grandchild holds the output pipe open
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(job.stage.load(), PrepareJob::Lift);
    const auto start = Clock::now();
    job.cancel();
    // The 30 s limit just keeps a stuck job from looping here for good; the check after the loop
    // sets the real limit of 2 s.
    while (!job.done() && Clock::now() - start < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    ASSERT_TRUE(job.done());
    const PrepareJob::Outcome& o = job.outcome();
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.kind, "cancelled");
    EXPECT_EQ(o.headline, "Cancelled.");
    EXPECT_EQ(o.explain, "Preparing stopped.");
    EXPECT_EQ(o.hint, "Next Prepare picks up where this one stopped.");
    // rfind with position 0 gives 0 just when the path starts with this text.
    EXPECT_EQ(o.log.rfind(home + "/logs/prepare-tvrm-", 0), 0u);
    EXPECT_NE(slurp(o.log).find("lift is busy\n"), std::string::npos);
    expect_gone(ids);
    // Without a stamp the next Prepare sees no finished lift, so a half-done one is not taken for
    // complete.
    EXPECT_FALSE(std::filesystem::exists(home + "/gen/tvrm/gen-stamp.json"));
}

TEST_F(PrepareJobCancel, DestroyingARunningJobCancelsAndWaits) {
    ScopedEnv scoped(job_env("hang"));
    // Declared outside the block so that the ids outlive the job and can be checked after its
    // destructor.
    std::vector<int> ids;
    const auto start = Clock::now();
    {
        PrepareJob job(home, game(), PrepareJob::Full);
        // The job is destroyed at the end of this block, with its tool known to be running.
        ids = wait_for_pids(1);
    }
    // A loose limit, as it also covers starting the job and waiting for its tool.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
    expect_gone(ids);
}

TEST_F(PrepareJobCancel, RunSyncCancelsWhenTheProgressAnswersTrue) {
    ScopedEnv scoped(job_env("hang"));
    // Reaches the callback through a void pointer, since a lambda passed as a plain function
    // pointer cannot capture.
    struct Seen {
        std::string pids;
        int calls = 0;
    } seen{pids};
    auto progress = [](void* p) {
        Seen& s = *static_cast<Seen*>(p);
        ++s.calls;
        // The id file has content once the fake lifter has started, so returning true cancels a
        // running tool; until then the answer is false and the job goes on.
        return !slurp(s.pids).empty();  // cancel once the lifter runs
    };
    // Blocks until the job has ended, so seen can live on this stack.
    PrepareJob::Outcome o = PrepareJob::run_sync(home, game(), PrepareJob::Full, progress, &seen);
    EXPECT_EQ(o.kind, "cancelled");
    EXPECT_GT(seen.calls, 0);
}

}  // namespace
