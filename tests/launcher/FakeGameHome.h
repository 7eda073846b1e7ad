// A data folder for tests that drive the library or the real launcher against the fake game
// program (tests/fixtures/fake-game.sh), which is installed as a game's build.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "launcher/src/manifest.h"
#include "launcher/src/proc.h"

namespace fake_game {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// What one run of the launcher gave.
struct LauncherRun {
    int code = -1;
    std::string out, err;
};

class Home {
public:
    Home() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() /
                ("fw-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" + test->name());
        fs::remove_all(root_);
        home_ = root_ / "data";
        fs::create_directories(home_);
    }
    ~Home() { fs::remove_all(root_); }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    const fs::path& path() const { return home_; }
    fs::path build(const std::string& id) const { return home_ / "games" / id; }
    fs::path copy(const std::string& id) const { return root_ / ("copy-" + id); }

    // Installs the fake game program as the build of game `id`, steered by `control` (the lines of
    // its fake-game.ctl).
    void install_build(const std::string& id, const std::string& control = std::string()) {
        fs::create_directories(build(id));
        fs::copy_file(FW_FIXTURES_DIR "/fake-game.sh", build(id) / "fernwick", fs::copy_options::overwrite_existing);
        fs::permissions(build(id) / "fernwick", fs::perms::owner_all, fs::perm_options::add);
        steer(id, control);
    }
    void steer(const std::string& id, const std::string& control) { write_file(build(id) / "fake-game.ctl", control); }

    // Adds a copy of game `id` (exefs/ and romfs/) checked against its base manifest on 2025-03-01,
    // and records it in library.ini.
    void add_checked_copy(const std::string& id) {
        fs::create_directories(copy(id) / "exefs");
        fs::create_directories(copy(id) / "romfs");
        ini_ += "[" + id + "]\ncopy = " + copy(id).string() + "\ncopy_checked = 2025-03-01T18:07\ncopy_manifest = " +
                manifest_get(id)->id + "\n";
        write_file(home_ / "library.ini", ini_);
    }
    void add_ini_lines(const std::string& text) {
        ini_ += text;
        write_file(home_ / "library.ini", ini_);
    }

    // A file the fake game program wrote beside itself (calls.log, play.args, play.env, ...).
    std::string record(const std::string& id, const std::string& name) const { return read_file(build(id) / name); }
    std::vector<std::string> calls(const std::string& id) const { return lines(record(id, "calls.log")); }

    // Runs the real launcher with this data folder and `args`; its standard error goes to a file.
    // No message box can open: the video driver is the dummy one and there is no display.
    LauncherRun launcher(const std::vector<std::string>& args, std::vector<std::string> env = {}, int timeout_ms = 60000) const {
        const fs::path err_file = root_ / "launcher.err";
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$FW_TEST_ERR\"",
                                         FW_BIN_DIR "/fernwick-launcher"};
        argv.insert(argv.end(), args.begin(), args.end());
        env.insert(env.begin(), {"FW_LAUNCHER_HOME=" + home_.string(), "FW_TEST_ERR=" + err_file.string(),
                                 "FW_LAUNCHER_NO_UPDATE=1", "SDL_VIDEO_DRIVER=dummy", "DISPLAY=", "WAYLAND_DISPLAY="});
        LauncherRun r;
        r.code = proc_run(argv, "", env, r.out, timeout_ms);
        r.err = read_file(err_file);
        return r;
    }

private:
    fs::path root_, home_;
    std::string ini_;
};

}  // namespace fake_game
