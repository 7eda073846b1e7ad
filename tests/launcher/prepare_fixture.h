// A data folder, a checked copy and a private copy of the fake build kit (tests/fixtures/fake_kit)
// for running Prepare end to end. The kit's tools record how they were started in `record`.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

class PrepareKit : public ::testing::Test {
protected:
    TempDir tmp;
    std::string home = tmp / "home";
    std::string kit = tmp / "kit";
    std::string copy = tmp / "copy";
    std::string record = tmp / "record.jsonl";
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
