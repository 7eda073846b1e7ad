// The environment that children of the launcher inherit: the tmp and cache folders of a given
// data folder, and LD_LIBRARY_PATH given back after a packaged start (FW_APPRUN). The child here
// is a stand-in game program that the state refresh asks for its settings; it writes what it
// sees next to itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>

#include "launcher/launcher_run.h"

namespace {

namespace fs = std::filesystem;

class ChildEnvironment : public ::testing::Test {
protected:
    TempDir tmp;
    std::string home = tmp / "data";
    std::string build = home + "/games/tvrm";

    void SetUp() override {
        const std::string program = build + "/fernwick";
        write_file(program,
                   "#!/bin/sh\n"
                   "env > \"$(dirname \"$0\")/seen-env\"\n"
                   "echo '{\"version\": \"1.0.12\", \"game\": \"tvrm\", \"groups\": []}'\n");
        chmod(program.c_str(), 0755);
    }

    // The variables the stand-in saw, or nullopt when the launcher never started it.
    std::optional<std::map<std::string, std::string>> seen(const EnvChanges& env) {
        fs::remove(build + "/seen-env");
        RunResult r = run_program(launcher_path(), {"--home", home, "--status"}, tmp / "user", env);
        EXPECT_EQ(r.code, 0) << r.err;
        if (!fs::exists(build + "/seen-env"))
            return std::nullopt;
        std::map<std::string, std::string> vars;
        for (const std::string& line : lines_of(slurp(build + "/seen-env"))) {
            auto eq = line.find('=');
            if (eq != std::string::npos)
                vars[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return vars;
    }
};

TEST_F(ChildEnvironment, TemporaryFilesStayInAGivenDataFolder) {
    auto vars = seen({{"TMPDIR", "/elsewhere"}, {"XDG_CACHE_HOME", "/elsewhere"}});
    ASSERT_TRUE(vars) << "the state refresh did not ask the game program";
    EXPECT_EQ((*vars)["TMPDIR"], home + "/tmp");
    EXPECT_EQ((*vars)["TEMP"], home + "/tmp");
    EXPECT_EQ((*vars)["TMP"], home + "/tmp");
    EXPECT_EQ((*vars)["XDG_CACHE_HOME"], home + "/cache");
}

TEST_F(ChildEnvironment, APackagedStartGivesLibraryPathBack) {
    struct Case {
        EnvChanges env;
        std::string library_path;
    } cases[] = {
        {{{"FW_APPRUN", "1"}, {"FW_APPRUN_LD_LIBRARY_PATH", "/callers/libs"}, {"LD_LIBRARY_PATH", "/pkg/lib"}},
         "/callers/libs"},
        {{{"FW_APPRUN", ""}, {"LD_LIBRARY_PATH", "/pkg/lib"}}, ""},
        {{{"FW_APPRUN", "1"}, {"FW_APPRUN_LD_LIBRARY_PATH", ""}, {"LD_LIBRARY_PATH", "/pkg/lib"}}, ""},
        {{{"LD_LIBRARY_PATH", "/kept"}, {"FW_APPRUN_LD_LIBRARY_PATH", "/unused"}}, "/kept"},
    };
    for (const Case& c : cases) {
        auto vars = seen(c.env);
        ASSERT_TRUE(vars) << "the state refresh did not ask the game program";
        ASSERT_EQ(vars->count("LD_LIBRARY_PATH"), 1u);
        EXPECT_EQ((*vars)["LD_LIBRARY_PATH"], c.library_path);
        if (c.env.count("FW_APPRUN")) {
            EXPECT_EQ((*vars)["FW_APPRUN"], "");
            EXPECT_EQ((*vars)["FW_APPRUN_LD_LIBRARY_PATH"], "");
        }
    }
}

}  // namespace
