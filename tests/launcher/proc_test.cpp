#include "launcher/src/proc.h"
#include "launcher/launcher_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Whether a process is gone: no such process, or only a zombie waiting for its reaper.
bool process_gone(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z';
}

// Waits up to two seconds for a process to go (its reaper may need a moment).
bool process_goes(long pid) {
    Clock::time_point t0 = Clock::now();
    while (!process_gone(pid)) {
        if (seconds_since(t0) > 2.0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::vector<std::string> sh(const std::string& script) { return {"/bin/sh", "-c", script}; }

int poll_until_end(std::int64_t pid, int* status) {
    Clock::time_point t0 = Clock::now();
    int r;
    while ((r = proc_poll(pid, status)) == 1 && seconds_since(t0) < 30) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return r;
}

}  // namespace

TEST(BuildCmdline, WindowsQuotingRule) {
    struct Case { std::vector<std::string> argv; std::string line; };
    const Case cases[] = {
        {{"x", "a b", "", "c\\d"}, "x \"a b\" \"\" c\\d"},
        {{"say", "he said \"hi\""}, "say \"he said \\\"hi\\\"\""},
        {{"p", "a\"b"}, "p \"a\\\"b\""},
        {{"p", "C:\\My Dir\\\\"}, "p \"C:\\My Dir\\\\\\\\\""},
        {{"p", "C:\\My Dir\\"}, "p \"C:\\My Dir\\\\\""},
        {{"p", "a\\\\\"b c"}, "p \"a\\\\\\\\\\\"b c\""},
        {{"p", "tab\there", "nl\nx", "vt\vx"}, "p \"tab\there\" \"nl\nx\" \"vt\vx\""},
        {{"p", "C:\\plain\\path\\"}, "p C:\\plain\\path\\"},
        {{""}, "\"\""},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(build_cmdline(c.argv), c.line);
}

TEST(ProcChildEnv, ReplacesAndAppendsByName) {
    std::vector<std::string> base = {"A=1", "PATH=/bin", "AB=2", "EMPTY="};
    EXPECT_EQ(proc_child_env(base, {}), base);
    EXPECT_EQ(proc_child_env(base, {"A=9", "NEW=x=y", "noequals", "EMPTY=full"}),
              (std::vector<std::string>{"A=9", "PATH=/bin", "AB=2", "EMPTY=full", "NEW=x=y"}));
    EXPECT_EQ(proc_child_env(base, {"AB="}), (std::vector<std::string>{"A=1", "PATH=/bin", "AB=", "EMPTY="}));
}

TEST(ProcRun, CapturesOutputAndExitCode) {
    std::string out = "stale";
    EXPECT_EQ(proc_run(sh("printf 'one\\ntwo'; exit 3"), "", {}, out, 5000), 3);
    EXPECT_EQ(out, "one\ntwo");

    // Far more than a pipe holds: the runner must keep reading while the child writes.
    EXPECT_EQ(proc_run(sh("head -c 1000000 /dev/zero | tr '\\0' x"), "", {}, out, 20000), 0);
    EXPECT_EQ(out.size(), 1000000u);
    EXPECT_EQ(out.find_first_not_of('x'), std::string::npos);

    // Arguments pass as they are: no shell sees them.
    EXPECT_EQ(proc_run({"/bin/echo", "$HOME", "a b", "*", ";", "`x`"}, "", {}, out, 5000), 0);
    EXPECT_EQ(out, "$HOME a b * ; `x`\n");
}

TEST(ProcRun, FailuresGiveMinusOne) {
    std::string out = "stale";
    EXPECT_EQ(proc_run({}, "", {}, out, 1000), -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(proc_run({"/nonexistent/program"}, "", {}, out, 1000), -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(proc_run({"/bin/true"}, "/nonexistent/folder", {}, out, 1000), -1);
    // Killed by a signal: a failure, never a success.
    EXPECT_EQ(proc_run(sh("echo before; kill -KILL $$"), "", {}, out, 5000), -1);
    EXPECT_EQ(out, "before\n");
    EXPECT_EQ(proc_run(sh("kill -SEGV $$"), "", {}, out, 5000), -1);
}

TEST(ProcRun, WorkingFolderAndEnvironment) {
    TempDir dir;
    std::string out;
    EXPECT_EQ(proc_run({"/bin/pwd"}, dir.path(), {}, out, 5000), 0);
    EXPECT_EQ(out, fs::canonical(dir.path()).string() + "\n");

    ::setenv("FW_PROC_TEST_INHERITED", "kept", 1);
    EXPECT_EQ(proc_run(sh("echo \"$FW_PROC_TEST_INHERITED|$FW_PROC_TEST_CHILD|$HOME\""), "",
                       {"FW_PROC_TEST_CHILD=only here", "HOME=/elsewhere"}, out, 5000), 0);
    EXPECT_EQ(out, "kept|only here|/elsewhere\n");
    // The launcher's own environment is untouched.
    EXPECT_EQ(std::getenv("FW_PROC_TEST_CHILD"), nullptr);
    EXPECT_STRNE(std::getenv("HOME"), "/elsewhere");
    ::unsetenv("FW_PROC_TEST_INHERITED");
}

TEST(ProcRun, ProgramLookup) {
    TempDir dir;
    const std::string probe = dir / "bin/fw-proc-probe";
    write_file(probe, "#!/bin/sh\necho \"probe in $PWD\"\n");
    fs::permissions(probe, fs::perms::owner_all);
    make_dir(dir / "other/fw-proc-probe");  // a folder of that name is no program
    std::string out;

    // A bare name is looked up in the child's PATH: the launcher's, or the one given for the child.
    EXPECT_EQ(proc_run({"fw-proc-probe"}, "", {}, out, 5000), -1);
    EXPECT_EQ(proc_run({"fw-proc-probe"}, "/", {"PATH=" + (dir / "other") + "::" + (dir / "bin")}, out, 5000), 0);
    EXPECT_EQ(out, "probe in /\n");
    EXPECT_EQ(proc_run({"sh", "-c", "exit 5"}, "", {}, out, 5000), 5);

    // A relative path names the program from the launcher's working folder, also when the child
    // starts in another folder.
    const std::string relative = fs::relative(probe, fs::current_path()).string();
    ASSERT_NE(relative.find('/'), std::string::npos);
    EXPECT_EQ(proc_run({relative}, "/", {}, out, 5000), 0);
    EXPECT_EQ(out, "probe in /\n");
}

TEST(ProcRun, TimeLimitEndsTheChild) {
    std::string out;
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(proc_run(sh("echo $$; exec sleep 30"), "", {}, out, 300), -1);
    EXPECT_LT(seconds_since(t0), 2.3);
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(process_goes(std::stol(out)));
}

// A grandchild that keeps the pipe open (and ignores SIGTERM) must neither hold up a time-out nor
// survive it.
TEST(ProcRun, TimeLimitEndsGrandchildrenHoldingThePipe) {
    std::string out;
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(proc_run(sh("trap '' TERM; sleep 30 & echo $!; sleep 30"), "", {}, out, 200), -1);
    EXPECT_LT(seconds_since(t0), 2.2);
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(process_goes(std::stol(out)));
}

// A child that ends normally while its own children live on: the run still ends soon, with the
// child's exit code, and what it left in its group is ended with it, whether it holds the pipe,
// ignores SIGTERM, or both.
TEST(ProcRun, NormalEndEndsWhatTheChildLeftInItsGroup) {
    const char* const scripts[] = {
        "sleep 30 & echo $!; exit 4",                                // holds the pipe
        "sleep 30 >/dev/null 2>&1 & echo $!; exit 4",                // lets go of it
        "(trap '' TERM; exec sleep 30) & echo $!; exit 4",           // ignores SIGTERM, holds the pipe
        "(trap '' TERM; exec sleep 30 >/dev/null) & echo $!; exit 4",  // ignores it and lets go
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        std::string out;
        Clock::time_point t0 = Clock::now();
        EXPECT_EQ(proc_run(sh(script), "", {}, out, 20000), 4);
        EXPECT_LT(seconds_since(t0), 2.0);
        ASSERT_FALSE(out.empty());
        const long grandchild = std::stol(out);
        EXPECT_TRUE(process_goes(grandchild));
        if (!process_gone(grandchild)) ::kill(static_cast<pid_t>(grandchild), SIGKILL);
    }
}

TEST(ProcStream, CancelEndsTheWholeGroupWithin2Seconds) {
    std::atomic<bool> cancel{false};
    std::string out;
    ProcStream run;
    run.argv = sh("trap '' TERM; sleep 30 & echo $!; while :; do sleep 1; done");
    run.wait_ms = 20;
    run.cancel = &cancel;
    run.on_output = [&](std::string_view piece) {
        out.append(piece);
        cancel = true;  // as soon as the grandchild's id is known
    };
    Clock::time_point t0 = Clock::now();
    ProcResult r = proc_stream(run);
    EXPECT_EQ(r.kind, ProcResult::Cancelled);
    EXPECT_FALSE(r.ok());
    EXPECT_LT(seconds_since(t0), 2.0);
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(process_goes(std::stol(out)));
}

// A cancel is seen between any two pieces of output: a child that writes faster than the caller
// takes its output cannot keep the runner reading. (Were the flag looked at only when the pipe
// runs dry, all of the 64 MB below would be read first.)
TEST(ProcStream, ACancelIsSeenBetweenPiecesOfAFlood) {
    std::atomic<bool> cancel{false};
    std::size_t bytes = 0, at_cancel = 0;
    ProcStream run;
    run.argv = sh("head -c 67108864 /dev/zero");
    run.wait_ms = 20;
    run.cancel = &cancel;
    run.on_output = [&](std::string_view piece) {
        bytes += piece.size();
        std::this_thread::sleep_for(std::chrono::microseconds(50));  // slower than the child: the pipe stays full
        if (!cancel && bytes >= (1u << 20)) {
            cancel = true;
            at_cancel = bytes;
        }
    };
    ProcResult r = proc_stream(run);
    EXPECT_EQ(r.kind, ProcResult::Cancelled);
    // After the cancel only what the pipe still held is read.
    EXPECT_LT(bytes - at_cancel, std::size_t(16) << 20);
}

// Both ways of waking on a child's end (a process descriptor, or the SIGCHLD self-pipe of systems
// without one) give the same results.
TEST(ProcWait, BothWaysOfWakingOnTheEndAgree) {
    for (bool pidfd : {true, false}) {
        SCOPED_TRACE(pidfd ? "process descriptor" : "SIGCHLD");
        proc_testing_use_pidfd(pidfd);
        std::string out;
        EXPECT_EQ(proc_run(sh("printf 'a\\nb'; exit 3"), "", {}, out, 5000), 3);
        EXPECT_EQ(out, "a\nb");
        EXPECT_EQ(proc_run({"/bin/true"}, "", {}, out, 5000), 0);
        EXPECT_EQ(proc_run(sh("exec 1>&-; sleep 0.2; exit 6"), "", {}, out, 5000), 6);  // ends after its output
        EXPECT_EQ(proc_run(sh("echo $$; exec sleep 30"), "", {}, out, 200), -1);
        ASSERT_FALSE(out.empty());
        EXPECT_TRUE(process_goes(std::stol(out)));
        EXPECT_EQ(proc_run(sh("sleep 30 & echo $!; exit 4"), "", {}, out, 5000), 4);
        ASSERT_FALSE(out.empty());
        EXPECT_TRUE(process_goes(std::stol(out)));

        // Several at once: every run comes back with its own code.
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([t, &wrong] {
                std::string o;
                for (int i = 0; i < 5; ++i)
                    if (proc_run({"/bin/sh", "-c", "exit $0", std::to_string(t + i)}, "", {}, o, 10000) != t + i)
                        ++wrong;
            });
        for (std::thread& th : threads)
            th.join();
        EXPECT_EQ(wrong.load(), 0);
    }
    proc_testing_use_pidfd(true);
}

// A launcher started with SIGCHLD ignored would have its children reaped by the system and lose
// their exit codes; the runner puts the default back.
TEST(ProcWait, AnInheritedIgnoredSigchldKeepsExitCodes) {
    struct sigaction ignore{}, old{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGCHLD, &ignore, &old), 0);
    std::string out;
    EXPECT_EQ(proc_run(sh("exit 3"), "", {}, out, 5000), 3);
    std::int64_t pid = proc_spawn(sh("exit 5"), "", "");
    int status = -1;
    EXPECT_EQ(poll_until_end(pid, &status), 0);
    EXPECT_EQ(status, 5);
    sigaction(SIGCHLD, &old, nullptr);
}

TEST(ProcStream, PiecesJoinedStreamsAndEndKinds) {
    std::vector<std::string> pieces;
    ProcStream run;
    run.argv = sh("head -c 20000 /dev/zero; echo err >&2");
    run.chunk = 8192;
    run.join_stderr = true;
    run.on_output = [&](std::string_view p) { pieces.emplace_back(p); };
    ProcResult r = proc_stream(run);
    EXPECT_TRUE(r.ok());
    std::string all;
    for (const std::string& p : pieces) {
        EXPECT_LE(p.size(), 8192u);
        all += p;
    }
    EXPECT_EQ(all.size(), 20004u);
    EXPECT_EQ(all.substr(20000), "err\n");

    run.on_output = nullptr;  // output read and dropped
    run.argv = sh("exit 7");
    r = proc_stream(run);
    EXPECT_EQ(r.kind, ProcResult::Exited);
    EXPECT_EQ(r.code, 7);
    run.argv = sh("kill -TERM $$");
    r = proc_stream(run);
    EXPECT_EQ(r.kind, ProcResult::Signaled);
    EXPECT_EQ(r.code, SIGTERM);
    run.argv = {"/nonexistent/program"};
    EXPECT_EQ(proc_stream(run).kind, ProcResult::NotStarted);
    run.argv = sh("sleep 5");
    run.timeout_ms = 50;
    EXPECT_EQ(proc_stream(run).kind, ProcResult::TimedOut);
}

TEST(ProcSpawn, AppendsOutputToTheLogAndReportsTheEnd) {
    TempDir dir;
    std::string log = dir / "game.log";
    {
        std::ofstream(log) << "earlier\n";
    }
    std::int64_t pid = proc_spawn(sh("pwd; echo to-err >&2; exit 3"), dir.path(), log);
    ASSERT_GT(pid, 0);
    int status = -7;
    EXPECT_EQ(poll_until_end(pid, &status), 0);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(slurp(log), "earlier\n" + fs::canonical(dir.path()).string() + "\nto-err\n");
    // Reported once; afterwards the id is no longer known.
    status = -7;
    EXPECT_EQ(proc_poll(pid, &status), -1);
    EXPECT_EQ(status, -7);
}

TEST(ProcSpawn, EdgeCases) {
    TempDir dir;
    EXPECT_EQ(proc_spawn({}, "", ""), -1);
    EXPECT_EQ(proc_spawn({"/nonexistent/program"}, "", ""), -1);
    EXPECT_EQ(proc_spawn({"/bin/true"}, "/nonexistent/folder", ""), -1);

    // A log that cannot be opened is no failure: the child starts with the launcher's own output.
    std::int64_t pid = proc_spawn({"/bin/true"}, "", dir / "missing/x.log");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(poll_until_end(pid, nullptr), 0);  // a null status pointer is fine

    // Killed by a signal: 128 + the signal, never 0.
    pid = proc_spawn(sh("kill -KILL $$"), "", "");
    ASSERT_GT(pid, 0);
    int status = 0;
    EXPECT_EQ(poll_until_end(pid, &status), 0);
    EXPECT_EQ(status, 128 + SIGKILL);

    // Running, then ended.
    pid = proc_spawn({"/bin/sleep", "30"}, "", "");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(proc_poll(pid, &status), 1);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    EXPECT_EQ(poll_until_end(pid, &status), 0);
    EXPECT_EQ(status, 128 + SIGTERM);

    // Ids that are no child of ours.
    EXPECT_EQ(proc_poll(0, &status), -1);
    EXPECT_EQ(proc_poll(-1, &status), -1);
    EXPECT_EQ(proc_poll(std::int64_t(1) << 40, &status), -1);
    EXPECT_EQ(proc_poll(::getpid(), &status), 1);  // exists, but cannot be waited for
}

// The child leads its own session: it is neither in the launcher's process group nor stopped by
// the terminal, and survives when the launcher's group is signalled.
TEST(ProcSpawn, ChildHasItsOwnSessionAndGroup) {
    std::string out;
    ASSERT_EQ(proc_run(sh("read pid comm state ppid pgrp sid rest < /proc/$$/stat; echo $pid $pgrp $sid"), "", {}, out, 5000), 0);
    std::istringstream fields(out);
    long pid = 0, pgid = 0, sid = 0;
    fields >> pid >> pgid >> sid;
    EXPECT_EQ(pgid, pid);
    EXPECT_EQ(sid, pid);
    EXPECT_NE(pgid, static_cast<long>(::getpgrp()));
}

// Runs, spawns and polls from several threads at once; every answer must belong to its own call.
TEST(ProcThreads, ParallelCallsKeepTheirOwnResults) {
    constexpr int kThreads = 8, kRounds = 12;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < kRounds; ++i) {
                int code = (t * kRounds + i) % 100;
                std::string out;
                std::string word = "t" + std::to_string(t) + "-" + std::to_string(i);
                if (proc_run({"/bin/sh", "-c", "echo $0; exit $1", word, std::to_string(code)}, "",
                             {"FW_WORD=" + word}, out, 10000) != code ||
                    out != word + "\n") {
                    ++failures;
                }
                std::int64_t pid = proc_spawn({"/bin/sh", "-c", "exit $0", std::to_string(code + 1)}, "", "");
                int status = -1;
                if (pid <= 0 || poll_until_end(pid, &status) != 0 || status != code + 1) ++failures;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}
