// A data folder, a checked copy and a private copy of the fake build kit (tests/fixtures/fake_kit)
// for running Prepare end to end. The kit's tools record how they were started in `record`.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

#include "launcher/launcher_run.h"
#include "launcher/src/json.h"
#include "launcher/src/manifest.h"

namespace prep_test {

namespace fs = std::filesystem;

// The Python 3 the fake kit's tools run under.
inline std::string python3() {
    for (const char* p : {"/usr/bin/python3", "/usr/local/bin/python3"})
        if (fs::exists(p))
            return p;
    return "python3";
}

// Whether a process of that id still exists (a zombie counts as gone).
inline bool process_alive(int pid) {
    std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty())
        return false;
    std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'Z';
}

// The parent process id of a process; -1 when it cannot be read.
inline int parent_of(int pid) {
    std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    // After the name: the state, then the parent's id.
    return std::atoi(stat.c_str() + std::min(stat.size(), close + 4));
}

// Sends `sig` to the parent of the tool `tool_pid` after making sure that it runs `program` (a
// launcher of this tree). False when it does not.
inline bool signal_parent(int tool_pid, int sig, const std::string& program) {
    const int parent = parent_of(tool_pid);
    std::error_code ec;
    if (parent <= 1 || fs::read_symlink("/proc/" + std::to_string(parent) + "/exe", ec) != fs::path(program))
        return false;
    return ::kill(parent, sig) == 0;
}

class PrepareKit : public ::testing::Test {
protected:
    TempDir tmp;
    std::string home = tmp / "home";
    std::string kit = tmp / "kit";
    std::string copy = tmp / "copy";
    std::string record = tmp / "record.jsonl";
    // Where tools with FAKE_KIT_PIDS set write their process ids.
    std::string pids = tmp / "pids";
    // The launcher's environment for every run of this test; tests add to it.
    EnvChanges env;

    void SetUp() override {
        fs::copy(FW_FIXTURES_DIR "/fake_kit", kit, fs::copy_options::recursive);
        write_file(copy + "/exefs/main", "guest code");
        write_file(copy + "/exefs/main.npdm", "header");
        make_dir(copy + "/romfs");
        std::string ini;
        for (const char* id : {"tvrm", "tvff"})
            ini += std::string("[") + id + "]\ncopy = " + copy + "\ncopy_manifest = " + manifest_get(id)->id + "\n";
        write_file(home + "/library.ini", ini);
        env = {{"FW_PREP_SOURCES", kit},        {"FW_PYTHON", python3()},
               {"FW_TEST_TOOLS_OK", "1"},       {"FW_TEST_DISK_FREE_GB", "100"},
               {"FAKE_KIT_RECORD", record},     {"PYTHONDONTWRITEBYTECODE", "1"},
               {"FW_PREP_JOBS", "3"}};
    }

    RunResult launcher(std::vector<std::string> args, const EnvChanges& extra = {}) {
        args.insert(args.begin(), {"--home", home});
        EnvChanges all = env;
        for (const auto& [k, v] : extra)
            all[k] = v;
        return run_program(launcher_path(), args, tmp / "user", all);
    }

    // The state that --status gives for `game` (by id), as the card and a frontend read it.
    std::string state_of(const std::string& game) {
        RunResult r = launcher({"--status"});
        Json doc;
        EXPECT_TRUE(json_parse(r.out, doc)) << r.out << r.err;
        for (const Json& g : doc["games"].arr)
            if (g["id"].s() == game)
                return g["state"].s();
        ADD_FAILURE() << "no " << game << " in " << r.out;
        return std::string();
    }

    // The process ids the kit's tools wrote to `pids`, once `count` are there (up to 60 s on a
    // loaded machine).
    std::vector<int> wait_for_pids(std::size_t count) const {
        using Clock = std::chrono::steady_clock;
        for (auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end;) {
            std::vector<std::string> lines = lines_of(slurp(pids));
            if (lines.size() >= count) {
                std::vector<int> out;
                for (const std::string& l : lines)
                    out.push_back(std::atoi(l.c_str()));
                return out;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the tool did not start";
        return {};
    }
    // Expects every process of `ids` to be gone within a second (a zombie counts as gone); kills
    // any that is not, so that no test leaves one behind.
    static void expect_gone(const std::vector<int>& ids) {
        for (int pid : ids) {
            bool alive = true;
            for (int i = 0; i < 100 && (alive = process_alive(pid)); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_FALSE(alive) << "process " << pid << " is still there";
            if (alive)
                ::kill(pid, SIGKILL);
        }
    }

    // The tools started so far, in order, each {"tool", "argv", "cwd", "path", "fw_python"}.
    std::vector<Json> records() const {
        std::vector<Json> out;
        for (const std::string& line : lines_of(slurp(record))) {
            Json j;
            EXPECT_TRUE(json_parse(line, j)) << line;
            out.push_back(j);
        }
        return out;
    }
    std::vector<std::string> tools_run() const {
        std::vector<std::string> out;
        for (const Json& r : records())
            out.push_back(r["tool"].s());
        return out;
    }
    static std::vector<std::string> argv_of(const Json& r) {
        std::vector<std::string> out;
        for (const Json& a : r["argv"].arr)
            out.push_back(a.s());
        return out;
    }
};

}  // namespace prep_test
