// Prepare end to end where processes and the disk misbehave: stop signals, tools that ignore
// SIGTERM, flood their output or leave children behind, two Prepares at once, folders that cannot
// be written, and the kit mirror's copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "launcher/prepare_fixture.h"

namespace {

using namespace prep_test;

Json parse_report(const RunResult& r) {
    Json j;
    EXPECT_TRUE(json_parse(r.out, j)) << r.out << r.err;
    return j;
}

class PrepareProcesses : public PrepareKit {
protected:
    // A run of the launcher on a thread of its own, for a test that acts while it runs.
    class Background {
    public:
        Background(PrepareProcesses& kit, std::vector<std::string> args, EnvChanges extra)
            : thread_([this, &kit, args = std::move(args), extra = std::move(extra)] {
                  result_ = kit.launcher(args, extra);
              }) {}
        ~Background() {
            if (thread_.joinable())
                thread_.join();
        }
        RunResult finish() {
            thread_.join();
            return result_;
        }

    private:
        RunResult result_;
        std::thread thread_;
    };

    // Sends `sig` to the launcher that started the tool `tool_pid`.
    static bool signal_launcher_of(int tool_pid, int sig) { return signal_parent(tool_pid, sig, launcher_path()); }

    // Runs the launcher in a mount namespace of its own after `mounts` (a shell command line,
    // run as the namespace's root; $0 is the data folder). Nothing when this system gives no
    // such namespace to the tests.
    std::optional<RunResult> launcher_with_mounts(const std::string& mounts, std::vector<std::string> args,
                                                  const EnvChanges& extra = {}) {
        if (!fs::exists("/usr/bin/unshare"))
            return std::nullopt;
        make_dir(tmp / "probe");
        RunResult probe = run_program("/usr/bin/unshare", {"-rm", "sh", "-c", "mount -t tmpfs -o size=4k tmpfs \"$0\"", tmp / "probe"},
                                      tmp / "user");
        if (probe.code != 0)
            return std::nullopt;
        std::vector<std::string> all = {"-rm", "sh", "-c", mounts + " && exec \"$@\"", home, launcher_path(),
                                        "--home", home};
        all.insert(all.end(), args.begin(), args.end());
        EnvChanges e = env;
        for (const auto& [k, v] : extra)
            e[k] = v;
        return run_program("/usr/bin/unshare", all, tmp / "user", e);
    }
};

TEST_F(PrepareProcesses, StopSignalsCancelThePrepareAndEndEveryTool) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        // A signal this test program inherited as ignored stays ignored in the launcher, as it
        // should (nohup): nothing to see then.
        struct sigaction now{};
        if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)
            continue;
        fs::remove(pids);
        // The lifter and its grandchild both ignore SIGTERM.
        Background run(*this, {"--prepare", "tvrm"}, {{"FAKE_KIT_LIFT", "stubborn"}, {"FAKE_KIT_PIDS", pids}});
        const std::vector<int> ids = wait_for_pids(2);
        EXPECT_TRUE(ids.size() == 2 && signal_launcher_of(ids[1], sig));
        RunResult r = run.finish();
        // The launcher ended by the signal, after the job: the report says cancelled.
        EXPECT_EQ(r.signal, sig) << r.err;
        Json rep = parse_report(r);
        EXPECT_EQ(rep["kind"].s(), "cancelled");
        EXPECT_EQ(rep["headline"].s(), "Cancelled.");
        expect_gone(ids);
        EXPECT_FALSE(fs::exists(home + "/gen/tvrm/gen-stamp.json"));
    }
}

TEST_F(PrepareProcesses, AToolThatFloodsItsOutputIsStillCancelled) {
    Background run(*this, {"--prepare", "tvrm"}, {{"FAKE_KIT_LIFT", "flood"}, {"FAKE_KIT_PIDS", pids}});
    const std::vector<int> ids = wait_for_pids(1);
    EXPECT_TRUE(ids.size() == 1 && signal_launcher_of(ids[0], SIGINT));
    RunResult r = run.finish();
    EXPECT_EQ(r.signal, SIGINT) << r.err;
    EXPECT_EQ(parse_report(r)["kind"].s(), "cancelled");
    expect_gone(ids);
}

TEST_F(PrepareProcesses, WhatAToolLeavesRunningEndsWithIt) {
    // The lifter ends well but leaves a child that ignores SIGTERM and holds the output pipe.
    RunResult r = launcher({"--prepare", "tvrm"}, {{"FAKE_KIT_LIFT", "orphan"}, {"FAKE_KIT_PIDS", pids}});
    EXPECT_EQ(r.code, 0) << r.err << r.out;
    const std::vector<int> ids = wait_for_pids(1);
    EXPECT_EQ(ids.size(), 1u);
    expect_gone(ids);
    EXPECT_TRUE(fs::exists(home + "/gen/tvrm/gen-stamp.json"));
}

TEST_F(PrepareProcesses, OnePrepareOfAGameAtATime) {
    Background first(*this, {"--prepare", "tvrm"}, {{"FAKE_KIT_LIFT", "hang"}, {"FAKE_KIT_PIDS", pids}});
    const std::vector<int> ids = wait_for_pids(1);
    ASSERT_EQ(ids.size(), 1u);
    const int holder = parent_of(ids[0]);

    // A second Prepare of the same game is refused before it runs anything or writes a log.
    RunResult second = launcher({"--prepare", "remaster"});
    EXPECT_EQ(second.code, 1);
    Json rep = parse_report(second);
    EXPECT_EQ(rep["kind"].s(), "busy");
    EXPECT_EQ(rep["headline"].s(), "This game is already being prepared.");
    EXPECT_EQ(rep["explain"].s(), "Another Prepare or import of this game is running (Fernwick process " +
                                      std::to_string(holder) + "); only one at a time can work on a game's folders.");
    EXPECT_EQ(rep["hint"].s(), "Wait for it to finish, then press Prepare again if it is still needed.");
    EXPECT_EQ(rep["log"].s(), "");
    EXPECT_EQ(tools_run(), (std::vector<std::string>{"codec", "lift"}));
    int tvrm_logs = 0;
    for (const auto& e : fs::directory_iterator(home + "/logs"))
        tvrm_logs += e.path().filename().string().rfind("prepare-tvrm-", 0) == 0;
    EXPECT_EQ(tvrm_logs, 1);

    // The other game is not held up.
    RunResult other = launcher({"--prepare", "tvff"});
    EXPECT_EQ(other.code, 0) << other.out << other.err;

    EXPECT_TRUE(signal_launcher_of(ids[0], SIGTERM));
    EXPECT_EQ(parse_report(first.finish())["kind"].s(), "cancelled");
    expect_gone(ids);

    // Once the first has ended, the game can be prepared again.
    RunResult again = launcher({"--prepare", "tvrm"});
    EXPECT_EQ(again.code, 0) << again.out << again.err;
}

// A launcher killed while its build tool runs leaves the tool, and what the tool started, at work
// in the game's folders (they run in process groups of their own). Whatever takes the game's lock
// next, started at once, ends them first: a Prepare never runs a tool beside them (every tool of
// the second one checks), and it ends ready; an import is never copied in beside them either. So
// also for a worker that stays in the tool's process group with an emptied environment and ignores
// SIGTERM, which outlives the tool (the group's leader) once that ends on SIGTERM.
TEST_F(PrepareProcesses, WhatAKilledPrepareLeftRunningEndsBeforeTheNextOneWorks) {
    const std::string other = tmp / "other-computer";
    const std::pair<const char*, const char*> runs[] = {
        {"grandchild", "--prepare"}, {"grandchild", "--import-build"}, {"worker", "--prepare"}};
    for (const auto& [left, next] : runs) {
        SCOPED_TRACE(std::string(left) + ", then " + next);
        fs::remove(pids);
        Background first(*this, {"--prepare", "tvrm"}, {{"FAKE_KIT_BUILD", left}, {"FAKE_KIT_PIDS", pids}});
        const std::vector<int> ids = wait_for_pids(2);  // the build tool's child, then the tool
        ASSERT_EQ(ids.size(), 2u);
        ASSERT_TRUE(signal_launcher_of(ids[1], SIGKILL));
        EXPECT_EQ(first.finish().signal, SIGKILL);
        for (int pid : ids)
            EXPECT_TRUE(process_alive(pid)) << "process " << pid << " did not outlive its launcher";

        if (next == std::string("--prepare")) {
            RunResult second = launcher({"--prepare", "tvrm"}, {{"FAKE_KIT_ALONE", pids}});
            EXPECT_EQ(second.code, 0) << second.out << second.err;
            EXPECT_EQ(state_of("tvrm"), "ready");
            if (!fs::exists(other))
                fs::copy(home + "/games/tvrm", other, fs::copy_options::recursive);
        } else {
            RunResult imported = launcher({"--import-build", "tvrm", other});
            EXPECT_EQ(imported.code, 0) << imported.out << imported.err;
        }
        expect_gone(ids);
    }
}

// A move asked for while a Prepare runs is refused, naming the Prepare (its build tool, which runs
// from the library's prep folder, is no game).
TEST_F(PrepareProcesses, AMoveAskedForWhileAPrepareRunsNamesThePrepare) {
    Background run(*this, {"--prepare", "tvrm"}, {{"FAKE_KIT_BUILD", "hang"}, {"FAKE_KIT_PIDS", pids}});
    const std::vector<int> ids = wait_for_pids(1);
    ASSERT_EQ(ids.size(), 1u);
    const int holder = parent_of(ids[0]);
    // The library is found where the default data folder's record says: a library named by
    // --home is never moved.
    write_file(tmp / "user/.local/share/fernwick/library-location", home + "\n");
    RunResult move = run_program(launcher_path(), {"--move-library", tmp / "elsewhere"}, tmp / "user", env);
    EXPECT_EQ(move.code, 1) << move.out << move.err;
    Json rep = parse_report(move);
    const std::string lib = fs::canonical(home).string();
    EXPECT_EQ(rep["headline"].s(), "A game is being prepared or imported in your library.");
    EXPECT_EQ(rep["explain"].s(), "Let it finish first (Fernwick process " + std::to_string(holder) +
                                      " is preparing or importing " + manifest_get("tvrm")->name +
                                      "). Nothing was moved; it is still in " + lib + ".");
    EXPECT_TRUE(signal_launcher_of(ids[0], SIGTERM));
    EXPECT_EQ(parse_report(run.finish())["kind"].s(), "cancelled");
    expect_gone(ids);
    EXPECT_FALSE(fs::exists(tmp / "elsewhere"));
}

// On a file system that refuses the exchanging rename, an import swaps the builds in two renames.
// Killed between them (or after them, before the old build is removed), the player's save is in
// the game's build again after whatever the player runs next: a start, a Prepare, an import.
TEST_F(PrepareProcesses, AnImportKilledInsideItsSwapLosesNoSave) {
    const std::string build = home + "/games/tvrm";
    const std::string aside = home + "/games/.tvrm.previous";
    ASSERT_EQ(launcher({"--prepare", "tvrm"}).code, 0);
    write_file(build + "/profile/save1.dat", "player save");
    // A build of the same copy, made on another computer.
    const std::string other = tmp / "other-computer";
    fs::copy(build, other, fs::copy_options::recursive);
    fs::remove_all(other + "/profile");
    write_file(other + "/profile/foreign.sav", "someone else's save");
    write_file(other + "/build-id", "imported");

    const EnvChanges no_exchange = {{"FW_TEST_NO_EXCHANGE", "1"}};
    const std::vector<std::string> import = {"--import-build", "tvrm", other};
    auto kill_import_at = [&](const std::string& renamed_to) {
        EnvChanges e = no_exchange;
        e["FW_TEST_KILL_AT"] = "rename " + renamed_to;
        RunResult r = launcher(import, e);
        EXPECT_EQ(r.signal, SIGKILL) << r.out << r.err;
    };
    auto expect_save = [&] {
        EXPECT_EQ(slurp(build + "/profile/save1.dat"), "player save");
        EXPECT_FALSE(fs::exists(build + "/profile/foreign.sav"));
        EXPECT_FALSE(fs::exists(aside));
    };

    // Killed between the renames: the old build, with the save, is set aside, and no build is in
    // place. The next Prepare puts it back before it builds; the import after it is whole.
    kill_import_at(aside);
    ASSERT_EQ(slurp(aside + "/profile/save1.dat"), "player save");
    ASSERT_FALSE(fs::exists(build));
    RunResult prepared = launcher({"--prepare", "tvrm"});
    EXPECT_EQ(prepared.code, 0) << prepared.out << prepared.err;
    expect_save();
    EXPECT_EQ(state_of("tvrm"), "ready");
    RunResult imported = launcher(import, no_exchange);
    EXPECT_EQ(imported.code, 0) << imported.out << imported.err;
    expect_save();
    EXPECT_EQ(slurp(build + "/build-id"), "imported");

    const struct {
        const char* name;
        std::string at;
        std::vector<std::string> next;
    } cases[] = {
        {"between the renames, then an import", aside, import},
        {"between the renames, then a start", aside, {"--status"}},
        {"after the renames, then a Prepare", build, {"--prepare", "tvrm"}},
        {"after the renames, then an import", build, import},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kill_import_at(c.at);
        ASSERT_TRUE(fs::exists(aside));
        RunResult r = launcher(c.next, no_exchange);
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        expect_save();
    }
}

// What is at `path`: a file's bytes, or every entry below a folder with a file's bytes; links are
// not followed.
std::string contents(const std::string& path) {
    if (!fs::is_directory(fs::symlink_status(path)))
        return fs::is_regular_file(fs::symlink_status(path)) ? "file: " + slurp(path) : "(not a file or folder)";
    std::vector<std::string> lines;
    for (const auto& it : fs::recursive_directory_iterator(path))
        lines.push_back(it.path().lexically_relative(path).string() +
                        (it.is_symlink() ? " (link)" : it.is_directory() ? "/" : ": " + slurp(it.path().string())));
    std::sort(lines.begin(), lines.end());
    std::string out = "folder:";
    for (const std::string& l : lines)
        out += "\n" + l;
    return out;
}

// The player keeps the game's build in a folder B of their own, linked from games/ID, and has an
// entry of their own named .B.previous beside it: a file, or a folder holding settings and a
// profile. A start, a Prepare and an import (also one that swaps the builds in two renames) work
// in B through the link and leave that entry as it was; the player's save stays in B.
TEST_F(PrepareProcesses, APlayersEntryBesideALinkedBuildFolderIsLeftAlone) {
    ASSERT_EQ(launcher({"--prepare", "tvrm"}).code, 0);
    const std::string build = home + "/games/tvrm";
    const std::string other = tmp / "other-computer";
    fs::copy(build, other, fs::copy_options::recursive);
    write_file(other + "/build-id", "imported");
    const std::string mine = tmp / "my-builds", b = mine + "/thornvale";
    make_dir(mine);
    fs::rename(build, b);
    fs::create_directory_symlink(b, build);
    write_file(b + "/profile/save1.dat", "player save");

    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
    } entries[] = {
        {"a file", [](const std::string& p) { write_file(p, "the player's notes\n"); }},
        {"a folder",
         [](const std::string& p) {
             write_file(p + "/gx9.ini", "[video]\nvsync = 0\n");
             write_file(p + "/profile/save1.dat", "an older save of the player's");
         }},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        const std::string entry = mine + "/.thornvale.previous";
        fs::remove_all(entry);
        e.make(entry);
        const std::string before = contents(entry);
        auto expect_untouched = [&](const char* after) {
            EXPECT_EQ(contents(entry), before) << "after " << after;
            std::vector<std::string> names;
            for (const auto& it : fs::directory_iterator(mine))
                names.push_back(it.path().filename().string());
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, (std::vector<std::string>{".thornvale.previous", "thornvale"})) << "after " << after;
            EXPECT_EQ(slurp(b + "/profile/save1.dat"), "player save") << "after " << after;
            EXPECT_FALSE(fs::exists(home + "/games/.tvrm.previous")) << "after " << after;
        };
        RunResult st = launcher({"--status"});
        EXPECT_EQ(st.code, 0) << st.err;
        expect_untouched("a start");
        RunResult prepared = launcher({"--prepare", "tvrm"});
        EXPECT_EQ(prepared.code, 0) << prepared.out << prepared.err;
        EXPECT_EQ(state_of("tvrm"), "ready");
        expect_untouched("a Prepare");
        for (const bool exchange : {true, false}) {
            RunResult imported = launcher({"--import-build", "tvrm", other},
                                          exchange ? EnvChanges{} : EnvChanges{{"FW_TEST_NO_EXCHANGE", "1"}});
            EXPECT_EQ(imported.code, 0) << imported.out << imported.err;
            EXPECT_EQ(slurp(b + "/build-id"), "imported");
            EXPECT_TRUE(fs::is_symlink(build));
            expect_untouched(exchange ? "an import" : "an import in two renames");
        }
    }
}

TEST_F(PrepareProcesses, AReadOnlyDataFolderIsRefusedBeforeAnyTool) {
    make_dir(home + "/games");
    std::optional<RunResult> r =
        launcher_with_mounts("mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\"", {"--prepare", "tvrm"});
    if (!r)
        GTEST_SKIP() << "no mount namespace for a read-only data folder here";
    EXPECT_EQ(r->code, 1) << r->err;
    Json rep = parse_report(*r);
    EXPECT_EQ(rep["kind"].s(), "disk");
    EXPECT_EQ(rep["headline"].s(), "The data folder cannot be written.");
    EXPECT_EQ(rep["explain"].s(), "Fernwick could not create " + home + "/games/tvrm.lock: Read-only file system.");
    EXPECT_EQ(rep["log"].s(), "");
    EXPECT_TRUE(tools_run().empty());
}

TEST_F(PrepareProcesses, ALogThatCannotBeCreatedIsNamedNowhere) {
    write_file(home + "/logs", "a file where the logs folder would be\n");
    RunResult r = launcher({"--prepare", "tvrm"});
    EXPECT_EQ(r.code, 0) << r.err;
    Json rep = parse_report(r);
    EXPECT_TRUE(rep["ok"].truthy());
    EXPECT_EQ(rep["log"].s(), "");
}

TEST_F(PrepareProcesses, ARuntimeFileThatCannotBePlacedFailsTheStage) {
    const std::string build = home + "/games/tvrm";
    for (const char* name : {"shadecast", "shader-list.bin"}) {
        SCOPED_TRACE(name);
        fs::remove_all(build);
        // A folder with something in it stands where the file goes: the copy cannot replace it.
        write_file(build + "/" + name + "/keep", "in the way");
        RunResult r = launcher({"--prepare", "tvrm"});
        EXPECT_EQ(r.code, 1) << r.err;
        Json rep = parse_report(r);
        EXPECT_EQ(rep["kind"].s(), "compile");
        EXPECT_EQ(rep["headline"].s(), "A file the game needs could not be placed next to it.");
        EXPECT_EQ(rep["explain"].s(), std::string(name) + " could not be copied into " + build + ": Is a directory.");
        EXPECT_EQ(rep["hint"].s(), "Check the drive (free space and permissions), then Prepare again — finished parts are kept.");
        EXPECT_EQ(temporaries_beside(build + "/" + name), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(build + "/build-stamp.json"));
        // The game program the build left does not count: the build is marked unfinished.
        EXPECT_EQ(state_of("tvrm"), "needs_build");
        EXPECT_TRUE(fs::exists(build + "/prepare-unfinished"));
    }

    // A full disk: the build folder is a small file system that holds the game program but not
    // a translator larger than what is left.
    fs::remove_all(build);
    make_dir(build);
    write_file(kit + "/build/xlate/shadecast", "#!/bin/sh\n" + std::string(256 * 1024, '#') + "\n");
    // The Prepare runs in the namespace first, then --status on the same small file system.
    const std::string prepared = tmp / "prepared.json";
    std::optional<RunResult> status = launcher_with_mounts(
        "mount -t tmpfs -o size=64k tmpfs \"$0/games/tvrm\" && { \"$1\" --home \"$0\" --prepare tvrm >\"" + prepared +
            "\" 2>/dev/null || :; }",
        {"--status"});
    if (!status)
        GTEST_SKIP() << "no mount namespace for a small file system here";
    Json rep;
    ASSERT_TRUE(json_parse(slurp(prepared), rep)) << slurp(prepared);
    EXPECT_FALSE(rep["ok"].truthy());
    EXPECT_EQ(rep["kind"].s(), "compile");
    EXPECT_EQ(rep["explain"].s(), "shadecast could not be copied into " + build + ": No space left on device.");
    Json doc = parse_report(*status);
    EXPECT_EQ(doc["games"][0]["id"].s(), "tvrm");
    EXPECT_EQ(doc["games"][0]["state"].s(), "needs_build");
}

// A rebuild over a ready game that stops after the build tool made the new game program: only a
// failure that leaves every file the game needs in place may leave the game playable.
TEST_F(PrepareProcesses, ARebuildThatStopsOnTheWayLeavesNoReadyGame) {
    const std::string build = home + "/games/tvrm";
    struct Case {
        const char* name;
        const char* in_the_way;  // a folder (with a file in it) put where this file goes, or null
        EnvChanges env;
        int code;
        const char* kind;
        const char* state;  // afterwards
        bool unfinished;    // the build is marked unfinished afterwards
    };
    const Case cases[] = {
        {"translator not placed", "shadecast", {}, 1, "compile", "needs_build", true},
        {"shader list not placed", "shader-list.bin", {}, 1, "compile", "needs_build", true},
        {"last shader list not placed", "shader-patches.bin", {}, 1, "compile", "needs_build", true},
        {"codec not placed", "openh264.dll", {}, 1, "openh264", "needs_build", true},
        {"stamp not written", "build-stamp.json", {}, 1, "compile", "needs_build", true},
        // The build is whole; the game program writes its shader marker only when it has
        // prepared them.
        {"shaders not prepared", nullptr, {{"FAKE_KIT_SHADERS", "fail"}}, 2, "shaders", "needs_shaders", false},
    };
    ASSERT_EQ(launcher({"--prepare", "tvrm"}).code, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(state_of("tvrm"), "ready");
        // A new list, so that the shaders have to be prepared again.
        write_file(kit + "/games/tvrm/shader-list.bin", std::string("tvrm shader list of ") + c.name + "\n");
        if (c.in_the_way) {
            fs::remove(build + "/" + c.in_the_way);
            write_file(build + "/" + c.in_the_way + "/keep", "in the way");
        }
        RunResult r = launcher({"--prepare", "tvrm"}, c.env);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(parse_report(r)["kind"].s(), c.kind);
        EXPECT_EQ(state_of("tvrm"), c.state);
        EXPECT_EQ(fs::exists(build + "/prepare-unfinished"), c.unfinished);

        // Once the obstacle is gone, the next Prepare builds a ready game again.
        if (c.in_the_way)
            fs::remove_all(build + "/" + c.in_the_way);
        r = launcher({"--prepare", "tvrm"});
        EXPECT_EQ(r.code, 0) << r.err << r.out;
        EXPECT_EQ(state_of("tvrm"), "ready");
    }

    // A build folder that also holds the program under its other name (an imported build): that
    // one does not count either after a failure.
    fs::remove_all(build);
    ASSERT_EQ(launcher({"--prepare", "tvrm"}).code, 0);
    fs::copy_file(build + "/fernwick", build + "/fernwick.exe");
    fs::remove(build + "/shadecast");
    write_file(build + "/shadecast/keep", "in the way");
    EXPECT_EQ(launcher({"--prepare", "tvrm"}).code, 1);
    fs::remove(build + "/fernwick");
    EXPECT_EQ(state_of("tvrm"), "needs_build");
    fs::remove_all(build + "/shadecast");
    EXPECT_EQ(launcher({"--prepare", "tvrm"}).code, 0);
    EXPECT_EQ(state_of("tvrm"), "ready");
}

// What a stopped Prepare may leave in a build folder: temporary files, the mark of an unfinished
// build, and the game program that an earlier version held aside.
std::vector<std::string> leftovers_in(const std::string& build) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(build)) {
        const std::string name = e.path().filename().string();
        if (name.find(".tmp") != std::string::npos || name.ends_with(".incomplete") || name == "prepare-unfinished")
            out.push_back(name);
    }
    return out;
}

// A process id that no process has any more.
pid_t gone_pid() {
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// Every way a Prepare over a ready game can end other than success leaves the game not ready (a
// kill at any step of the build folder's file work too, at the next start); the next Prepare makes
// it ready again and leaves nothing of the stopped one behind.
TEST_F(PrepareProcesses, APrepareThatDoesNotFinishLeavesNoReadyGame) {
    const std::string build = home + "/games/tvrm";
    const std::string read_only = "mount --bind \"$0/games/tvrm\" \"$0/games/tvrm\" && mount -o remount,bind,ro \"$0/games/tvrm\"";

    // A game folder that cannot be written from the start: refused before the build tool runs.
    make_dir(build);
    std::optional<RunResult> ro = launcher_with_mounts(read_only, {"--prepare", "tvrm"});
    const bool mounts = ro.has_value();
    if (mounts) {
        EXPECT_EQ(ro->code, 1) << ro->err;
        Json rep = parse_report(*ro);
        EXPECT_EQ(rep["kind"].s(), "disk");
        EXPECT_EQ(rep["headline"].s(), "The game's folder cannot be written.");
        EXPECT_EQ(rep["explain"].s(), "Fernwick could not write " + build + "/prepare-unfinished: Read-only file system.");
        EXPECT_EQ(tools_run(), (std::vector<std::string>{"codec", "lift"}));
        EXPECT_EQ(state_of("tvrm"), "needs_build");
    }

    enum How { Kill, Cancel, InNamespace };
    struct Case {
        std::string name;
        How how;
        EnvChanges env;
        std::string explain;  // InNamespace: what the report says
    };
    std::vector<Case> cases = {
        {"cancelled after the build tool wrote the game program", Cancel, {{"FAKE_KIT_BUILD", "built-hang"}}, ""},
        {"the game folder turns read-only after the build", InNamespace, {{"FAKE_KIT_BUILD", "built-readonly"}},
         "shadecast could not be copied into " + build + ": Read-only file system."},
        {"killed once the folder is marked", Kill, {{"FW_TEST_KILL_AT", "rename " + build + "/prepare-unfinished"}}, ""},
    };
    for (const char* name :
         {"shadecast", "openh264.dll", "shader-list.bin", "pipeline-list.bin", "shader-patches.bin", "build-stamp.json"})
        for (const char* step : {"write", "rename"})
            cases.push_back({std::string("killed at the ") + step + " of " + name, Kill,
                             {{"FW_TEST_KILL_AT", std::string(step) + " " + build + "/" + name}}, ""});

    ASSERT_EQ(launcher({"--prepare", "tvrm"}).code, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(state_of("tvrm"), "ready");
        if (c.how == Kill) {
            RunResult r = launcher({"--prepare", "tvrm"}, c.env);
            EXPECT_EQ(r.signal, SIGKILL) << r.err;
            const std::string& at = c.env.at("FW_TEST_KILL_AT").value();
            if (at.starts_with("write ")) {  // its temporary file is left
                EXPECT_EQ(temporaries_beside(at.substr(6)).size(), 1u);
            }
        } else if (c.how == Cancel) {
            fs::remove(pids);
            EnvChanges e = c.env;
            e["FAKE_KIT_PIDS"] = pids;
            Background run(*this, {"--prepare", "tvrm"}, e);
            const std::vector<int> ids = wait_for_pids(1);
            EXPECT_TRUE(ids.size() == 1 && signal_launcher_of(ids[0], SIGINT));
            EXPECT_EQ(parse_report(run.finish())["kind"].s(), "cancelled");
            expect_gone(ids);
            EXPECT_TRUE(fs::exists(build + "/fernwick"));
        } else {
            if (!mounts)
                continue;
            std::optional<RunResult> r = launcher_with_mounts("true", {"--prepare", "tvrm"}, c.env);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->code, 1) << r->err;
            EXPECT_EQ(parse_report(*r)["explain"].s(), c.explain);
        }
        EXPECT_EQ(state_of("tvrm"), "needs_build");

        RunResult again = launcher({"--prepare", "tvrm"});
        EXPECT_EQ(again.code, 0) << again.out << again.err;
        EXPECT_EQ(state_of("tvrm"), "ready");
        EXPECT_EQ(leftovers_in(build), std::vector<std::string>{});
    }
    if (!mounts)
        GTEST_SKIP() << "no mount namespace for a read-only game folder here";
}

// The next Prepare removes what stopped Prepares left in the game folder, of its own kinds and of
// writers that are gone only; what an earlier version held aside goes too, when it is a file.
TEST_F(PrepareProcesses, TheNextPrepareClearsWhatStoppedPreparesLeft) {
    const std::string build = home + "/games/tvrm";
    ASSERT_EQ(launcher({"--prepare", "tvrm"}).code, 0);
    const std::string gone = std::to_string(gone_pid());

    std::vector<std::string> removed;
    for (const char* name : {"shadecast", "openh264.dll", "SDL3.dll", "shader-list.bin", "pipeline-list.bin",
                             "shader-patches.bin", "build-stamp.json", "prepare-unfinished"})
        removed.push_back(std::string(name) + ".tmp-" + gone + "-1");
    removed.push_back("fernwick.incomplete");
    removed.push_back("fernwick.exe.incomplete");
    for (const std::string& name : removed)
        write_file(build + "/" + name, "left behind");

    // A writer that runs (this test), a file of another user, one that a writer holds locked, a
    // name of another kind, and the same names in the player's folder.
    const std::vector<std::string> kept = {"shadecast.tmp-" + std::to_string(::getpid()) + "-1",
                                           "shader-list.bin.tmp-" + gone + "-2", "build-stamp.json.tmp-" + gone + "-3",
                                           "gx9.ini.tmp-" + gone + "-1", "profile/shadecast.tmp-" + gone + "-1",
                                           "profile/fernwick.incomplete"};
    for (const std::string& name : kept)
        write_file(build + "/" + name, "not a leftover to remove");
    ASSERT_EQ(::chown((build + "/" + kept[1]).c_str(), 65534, 65534), 0);
    const int held = ::open((build + "/" + kept[2]).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    RunResult r = launcher({"--prepare", "tvrm"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(state_of("tvrm"), "ready");
    for (const std::string& name : removed)
        EXPECT_FALSE(fs::exists(fs::symlink_status(build + "/" + name))) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(slurp(build + "/" + name), "not a leftover to remove") << name;
    ::close(held);

    // A folder or a link at the names an earlier version held the program under is not its
    // leftover: it stays, and blocks nothing.
    write_file(build + "/fernwick.incomplete/keep", "in the way");
    fs::create_symlink(build + "/profile/fernwick.incomplete", build + "/fernwick.exe.incomplete");
    r = launcher({"--prepare", "tvrm"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(state_of("tvrm"), "ready");
    EXPECT_EQ(slurp(build + "/fernwick.incomplete/keep"), "in the way");
    EXPECT_TRUE(fs::is_symlink(build + "/fernwick.exe.incomplete"));
}

// A hard link where the game's lock file goes is never written through: the Prepare is refused
// and the linked file is unchanged.
TEST_F(PrepareProcesses, AGameLockFileThatIsNotTheLaunchersOwnIsLeftAlone) {
    write_file(tmp / "notes.txt", "the player's notes\n");
    make_dir(home + "/games");
    fs::create_hard_link(tmp / "notes.txt", home + "/games/tvrm.lock");
    RunResult r = launcher({"--prepare", "tvrm"});
    EXPECT_EQ(r.code, 1) << r.err;
    Json rep = parse_report(r);
    EXPECT_EQ(rep["kind"].s(), "disk");
    EXPECT_EQ(rep["explain"].s(), "Fernwick could not create " + home +
                                      "/games/tvrm.lock: it is not a lock file of Fernwick's: it has 2 names (a hard "
                                      "link), so it is left as it is.");
    EXPECT_TRUE(tools_run().empty());
    EXPECT_EQ(slurp(tmp / "notes.txt"), "the player's notes\n");
}

TEST_F(PrepareProcesses, PreparingTheShadersUsesTheRecordedBuild) {
    ASSERT_EQ(launcher({"--prepare", "tvrm"}).code, 0);
    const std::string elsewhere = tmp / "elsewhere";
    fs::rename(home + "/games/tvrm", elsewhere);
    fs::remove(elsewhere + "/shader-prepared.id");
    RunResult set = launcher({"--set-build", "tvrm", elsewhere});
    ASSERT_EQ(set.code, 0) << set.err << set.out;
    fs::remove(record);

    RunResult r = launcher({"--prepare", "tvrm", "--shaders"});
    EXPECT_EQ(r.code, 0) << r.err << r.out;
    std::vector<Json> recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0]["tool"].s(), "shaders");
    EXPECT_EQ(recs[0]["cwd"].s(), elsewhere);
    EXPECT_EQ(argv_of(recs[0])[0], elsewhere + "/fernwick");
    EXPECT_TRUE(fs::exists(elsewhere + "/shader-prepared.id"));
    EXPECT_FALSE(fs::exists(home + "/games/tvrm/fernwick"));
}

TEST_F(PrepareProcesses, TheCodecSwitchReportsWhatItCouldNotDo) {
    write_file(home + "/games/tvrm/fernwick", "program");
    struct Case {
        const char* name;
        std::vector<std::string> in_the_way;  // folders (with a file in them) made before the run
        const char* value;
        int code;
        std::string err;
    };
    const std::string marker = home + "/openh264/disabled";
    const Case cases[] = {
        {"a marker folder cannot be removed", {marker}, "on", 1,
         "launcher: the video codec could not be switched on: the marker " + marker +
             " could not be removed: Directory not empty\n"},
        {"a marker folder already means off", {marker}, "off", 0, ""},
        {"a build's copy cannot be removed", {home + "/games/tvrm/openh264.dll"}, "off", 1,
         "launcher: the video codec could not be switched off: the codec next to the game in " + home +
             "/games/tvrm could not be removed: Directory not empty\n"},
        {"a build's copy cannot be placed", {home + "/games/tvrm/openh264.dll"}, "on", 1,
         "launcher: the video codec could not be switched on: the codec could not be placed next to the game in " +
             home + "/games/tvrm: Is a directory\n"},
    };
    write_file(home + "/openh264/openh264.dll", "codec");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(marker);
        fs::remove_all(home + "/games/tvrm/openh264.dll");
        for (const std::string& dir : c.in_the_way)
            write_file(dir + "/keep", "in the way");
        RunResult r = launcher({"--openh264", c.value});
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.code == 0 ? std::string("OpenH264 Video Codec provided by Cisco Systems, Inc.: ") + c.value + "\n"
                                     : std::string());
    }

    // A data folder that cannot be written at all.
    fs::remove_all(marker);
    fs::remove_all(home + "/games/tvrm/openh264.dll");
    std::optional<RunResult> ro = launcher_with_mounts("mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\"",
                                                       {"--openh264", "off"});
    if (!ro)
        GTEST_SKIP() << "no mount namespace for a read-only data folder here";
    EXPECT_EQ(ro->code, 1);
    EXPECT_EQ(ro->out, "");
    EXPECT_EQ(ro->err, "launcher: the video codec could not be switched off: the marker " + marker +
                           " could not be written: Read-only file system\n");
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(PrepareProcesses, TheMirrorCopiesWhatChangedByStreaming) {
    // A kit file far larger than what the launcher may hold in memory.
    constexpr std::uintmax_t kBig = 64u << 20;
    {
        std::FILE* f = std::fopen((kit + "/core/big.bin").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        fs::resize_file(kit + "/core/big.bin", kBig);
    }
    // The launcher runs under a small Python that reports its children's peak resident size (a
    // child of this test program would start from this program's own size).
    const char* const peak =
        "import os, resource, sys\n"
        "code = os.spawnv(os.P_WAIT, sys.argv[1], sys.argv[1:])\n"
        "print('peak %d' % resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, file=sys.stderr)\n"
        "sys.exit(code)\n";
    // No compiler on PATH: its version probe alone would weigh more than the file.
    EnvChanges no_compiler = env;
    no_compiler["PATH"] = tmp / "empty";
    make_dir(tmp / "empty");
    RunResult r = run_program(python3(), {"-c", peak, launcher_path(), "--home", home, "--prepare", "tvrm"}, tmp / "user",
                              no_compiler);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fs::file_size(home + "/prep/core/big.bin"), kBig);
    const std::size_t at = r.err.rfind("peak ");
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_LT(std::atol(r.err.c_str() + at + 5), static_cast<long>(kBig / 1024 / 2)) << "the launcher held the file in memory";

    // A copy takes the kit file's time and mode.
    struct stat k{}, m{};
    ASSERT_EQ(stat((kit + "/lifter.id").c_str(), &k), 0);
    ASSERT_EQ(stat((home + "/prep/lifter.id").c_str(), &m), 0);
    EXPECT_EQ(m.st_mtim.tv_sec, k.st_mtim.tv_sec);
    EXPECT_EQ(m.st_mtim.tv_nsec, k.st_mtim.tv_nsec);
    EXPECT_EQ(m.st_mode, k.st_mode);

    // A mirror file of the same size, time and mode counts as current and is not read again;
    // one whose kit file changed is copied again.
    write_file(home + "/prep/lifter.id", std::string(slurp(kit + "/lifter.id").size(), 'x'));
    const struct timespec times[2] = {{0, UTIME_OMIT}, k.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, (home + "/prep/lifter.id").c_str(), times, 0), 0);
    write_file(kit + "/games/tvrm/shader-list.bin", "tvrm shader list, changed\n");
    ASSERT_EQ(launcher({"--prepare", "tvrm"}).code, 0);
    EXPECT_EQ(slurp(home + "/prep/lifter.id"), std::string(slurp(kit + "/lifter.id").size(), 'x'));
    EXPECT_EQ(slurp(home + "/prep/games/tvrm/shader-list.bin"), "tvrm shader list, changed\n");
    EXPECT_EQ(slurp(home + "/games/tvrm/shader-list.bin"), "tvrm shader list, changed\n");
}

}  // namespace
