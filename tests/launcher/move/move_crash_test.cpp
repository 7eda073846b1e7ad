// A move to another disk killed at random moments: whatever moment the launcher dies at, every
// save is whole in the old or the new place, every library.ini there parses, and the next start
// finds a library that holds the saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <thread>

#include <sys/wait.h>

#include "launcher/move/move_fixture.h"

namespace {

using namespace move_test;
using Clock = std::chrono::steady_clock;

// Each run starts the launcher twice, once to be killed and once for its status, so this number
// sets how long the test takes.
constexpr int kRuns = 60;

class MoveCrash : public ::testing::Test {
protected:
    // Has to stay declared before disk, whose initialiser reads it: members are initialised in the
    // order of declaration.
    TempDir tmp;
    Mounts mounts;
    std::string disk = tmp / "disk";

    // Paths of one run. Everything but dest lies under tmp; dest lies under disk, so once a tmpfs
    // is mounted there the move crosses file systems and a plain rename cannot do it.
    struct Run {
        std::string user, def, lib, desk, dest;
    };

    // The index only keeps folders apart: the runs use 0 to 59, calibrate 1000 to 1002 and the
    // reference copy -1.
    Run prepare(int i) {
        Run r;
        const std::string base = tmp / ("run-" + std::to_string(i));
        r.user = base + "/user";
        r.def = r.user + "/.local/share/fernwick";
        r.lib = base + "/lib";
        r.desk = base + "/desk";
        r.dest = disk + "/run-" + std::to_string(i);
        make_library(r.lib, 1 << 20);
        // These 150 files of 4096 bytes add 614400 bytes to the copy, in many small steps at which
        // a kill can land.
        for (int f = 0; f < 150; ++f)
            write_file(r.lib + "/gen/tvrm/chunk" + std::to_string(f) + ".c", std::string(4096, 'c'));
        write_file(r.def + "/library-location", r.lib + "\n");
        return r;
    }

    static pid_t start(const Run& r) {
        std::vector<std::string> env = {"HOME=" + r.user, "FW_DESKTOP_DIR=" + r.desk, "SDL_VIDEO_DRIVER=dummy",
                                        "PATH=/usr/bin:/bin"};
        // Holds pointers into the strings of env, so env must not change or go away before execve.
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string program = launcher_path();
        std::string action = "--move-library", dest = r.dest;
        char* argv[] = {const_cast<char*>(program.c_str()), action.data(), dest.data(), nullptr};
        // All strings and arrays are built before the fork, so the child has only system calls
        // left to make.
        pid_t pid = fork();
        if (pid == 0) {
            int null = ::open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execve(program.c_str(), argv, envp.data());
            // Reached only if execve fails. _exit ends the child without running the test
            // program's exit handlers or flushing its copied output buffers.
            _exit(127);
        }
        return pid;
    }

    // Waits until the process is gone, trying again when a signal interrupts the wait. After it
    // the launcher itself can change no more files. The exit status is dropped, as a kill is
    // expected.
    static void reap(pid_t pid) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }

    // When, after the start of the launcher, a move begins (its destination appears) and ends (the
    // old place is empty): the middle of three runs.
    std::pair<long long, long long> calibrate() {
        std::vector<long long> begins, ends;
        auto us = [](Clock::duration d) { return (long long)std::chrono::duration_cast<std::chrono::microseconds>(d).count(); };
        for (int i = 0; i < 3; ++i) {
            Run r = prepare(1000 + i);
            const auto t0 = Clock::now();
            // Both waits share this limit, so a launcher that never gets going cannot hang the
            // test.
            const auto limit = t0 + std::chrono::seconds(60);
            pid_t pid = start(r);
            while (!fs::exists(r.dest) && Clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            begins.push_back(us(Clock::now() - t0));
            while (fs::exists(r.lib + "/games") && Clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            ends.push_back(us(Clock::now() - t0));
            kill(pid, SIGKILL);
            reap(pid);
        }
        // The two lists are sorted apart, so the returned begin and end may come from different
        // runs.
        std::sort(begins.begin(), begins.end());
        std::sort(ends.begin(), ends.end());
        return {begins[1], ends[1]};
    }
};

TEST_F(MoveCrash, KilledAtAnyMomentNoSaveIsLostAndTheLibraryStillLoads) {
    const std::string why = mounts.tmpfs(disk, "size=1g");
    if (!why.empty())
        GTEST_SKIP() << "no second file system can be made here (" << why << ")";

    // The seed fixes the random sequence, not the exact delays: their range comes from calibrate,
    // which measures anew each time.
    const unsigned seed = std::getenv("FW_TEST_SEED") ? unsigned(std::atoi(std::getenv("FW_TEST_SEED"))) : 27u;
    std::mt19937 rng(seed);
    // Most kills land while the move runs; some before it starts and some after it ended.
    const auto [begin_us, end_us] = calibrate();
    // With a begin of 20000 us and an end of 120000 us, delays run from 10000 to 140000 us.
    std::uniform_int_distribution<long long> at(begin_us / 2, end_us + (end_us - begin_us) / 5);

    std::map<std::string, std::string> saves;
    {
        // The reference bytes come from a library no launcher has touched.
        Run r = prepare(-1);
        for (const std::string& f : save_files())
            saves[f] = slurp(r.lib + "/" + f);
    }

    // Sorted by what the kill left: only the old place filled is untouched, both filled is
    // halfway, and an old place without games is moved. A kill while the old files are being
    // deleted still counts as halfway as long as the games folder exists.
    int untouched = 0, halfway = 0, moved = 0;
    for (int i = 0; i < kRuns; ++i) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", run " + std::to_string(i));
        Run r = prepare(i);
        const long long delay = at(rng);
        pid_t pid = start(r);
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        // The kill must come before reap: until it is waited for, even a launcher that has already
        // ended keeps its pid, so the signal cannot hit another process.
        kill(pid, SIGKILL);
        reap(pid);

        // Where the library was when the launcher died (the copy goes first into a staging folder in
        // the destination).
        bool new_has = fs::exists(r.dest + "/games");
        std::error_code ec;
        // A destination that does not exist yet sets ec, and the loop is skipped instead of
        // throwing.
        for (fs::directory_iterator it(r.dest, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            new_has = new_has || it->path().filename().string().rfind(".fernwick-move-", 0) == 0;
        const bool old_has = fs::exists(r.lib + "/games");
        for (const auto& [f, bytes] : saves) {
            // Either place will do for each save separately, and a partly written copy fails the
            // comparison of bytes.
            const bool old_whole = fs::exists(r.lib + "/" + f) && slurp(r.lib + "/" + f) == bytes;
            const bool new_whole = fs::exists(r.dest + "/" + f) && slurp(r.dest + "/" + f) == bytes;
            EXPECT_TRUE(old_whole || new_whole) << f << " after " << delay << " us";
        }
        int inis = 0;
        for (const std::string& place : {r.lib, r.dest}) {
            if (!fs::exists(place + "/library.ini"))
                continue;
            ++inis;
            EXPECT_TRUE(ini_parses(slurp(place + "/library.ini"))) << place << "/library.ini after " << delay << " us";
        }
        // Without this, a run that left no library.ini in either place would pass the loop above.
        EXPECT_GE(inis, 1);

        // The next start finds a whole library.
        RunResult st = run_program(launcher_path(), {"--status"}, r.user, {{"FW_DESKTOP_DIR", r.desk}});
        Json doc;
        ASSERT_TRUE(json_parse(st.out, doc, nullptr)) << st.out << st.err;
        const std::string home = doc["home"].s();
        EXPECT_TRUE(home == r.lib || home == r.dest) << home;
        // Stricter than the check after the kill: now all saves must be in the one place the
        // launcher reports.
        for (const auto& [f, bytes] : saves)
            EXPECT_EQ(slurp(home + "/" + f), bytes) << home << "/" << f << " after " << delay << " us";
        // Nothing of the cut-off move stays: its record, its staging folder.
        EXPECT_FALSE(fs::exists(r.lib + "/library-moving")) << "after " << delay << " us";
        for (fs::directory_iterator it(r.dest, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            EXPECT_NE(it->path().filename().string().rfind(".fernwick-move-", 0), 0u) << "after " << delay << " us";

        (old_has && !new_has ? untouched : old_has ? halfway : moved)++;
        // Frees the space on the 1 GB tmpfs, so the copies of 60 runs do not pile up there.
        fs::remove_all(r.dest);
        fs::remove_all(tmp / ("run-" + std::to_string(i)));
    }
    std::printf("seed %u, a move ran from about %lld to %lld us: %d runs were killed before the copy, %d during it, "
                "%d after it\n",
                seed, begin_us, end_us, untouched, halfway, moved);
}

}  // namespace
