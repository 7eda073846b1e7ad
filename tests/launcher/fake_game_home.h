// A data folder for tests that drive the library or the real launcher against the fake game
// program (tests/fixtures/fake-game.sh), which is installed as a game's build.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launcher_run.h"
#include "launcher/src/manifest.h"

namespace fake_game {

namespace fs = std::filesystem;

class Home {
public:
    Home() { make_dir(home_); }

    const std::string& path() const { return home_; }
    std::string build(const std::string& id) const { return home_ + "/games/" + id; }
    std::string copy(const std::string& id) const { return tmp_ / ("copy-" + id); }

    // Installs the fake game program as the build of game `id`, steered by `control` (the lines of
    // its fake-game.ctl).
    void install_build(const std::string& id, const std::string& control = std::string()) {
        make_dir(build(id));
        fs::copy_file(FW_FIXTURES_DIR "/fake-game.sh", build(id) + "/fernwick", fs::copy_options::overwrite_existing);
        fs::permissions(build(id) + "/fernwick", fs::perms::owner_all, fs::perm_options::add);
        steer(id, control);
    }
    void steer(const std::string& id, const std::string& control) { write_file(build(id) + "/fake-game.ctl", control); }

    // Adds a copy of game `id` (exefs/ and romfs/) checked against its base manifest on
    // 2025-03-01, and records it in library.ini.
    void add_checked_copy(const std::string& id) {
        make_dir(copy(id) + "/exefs");
        make_dir(copy(id) + "/romfs");
        add_ini_lines("[" + id + "]\ncopy = " + copy(id) + "\ncopy_checked = 2025-03-01T18:07\ncopy_manifest = " +
                      manifest_get(id)->id + "\n");
    }
    void add_ini_lines(const std::string& text) {
        ini_ += text;
        write_file(home_ + "/library.ini", ini_);
    }

    // A file the fake game program wrote beside itself (calls.log, play.args, play.env, ...).
    std::string record(const std::string& id, const std::string& name) const { return slurp(build(id) + "/" + name); }
    std::vector<std::string> calls(const std::string& id) const { return lines_of(record(id, "calls.log")); }

    // Runs the real launcher on this data folder (FW_LAUNCHER_HOME) with `args`.
    RunResult launcher(const std::vector<std::string>& args, EnvChanges env = {}) const {
        env["FW_LAUNCHER_HOME"] = home_;
        return run_program(launcher_path(), args, tmp_ / "user", env);
    }

private:
    TempDir tmp_;
    std::string home_ = tmp_ / "data";
    std::string ini_;
};

// The saves of the fake game program playing with the control lines control(): it writes
// save-1.sav, save-2.sav, ... (holding "save N") into its saves folder, one every few
// milliseconds, and names each in a log in `dir` once written, until stop() (or the object goes).
class SavingPlay {
public:
    explicit SavingPlay(const std::string& dir) : log_(dir + "/saves.log"), stop_(dir + "/saves.stop") {}
    // No game is left playing once the test is over.
    ~SavingPlay() { stop(); }
    SavingPlay(const SavingPlay&) = delete;
    SavingPlay& operator=(const SavingPlay&) = delete;

    std::string control() const { return "PLAY=saves\nSAVES_LOG='" + log_ + "'\nSAVES_STOP='" + stop_ + "'\n"; }
    std::vector<std::string> written() const { return lines_of(slurp(log_)); }
    // Waits until the game has written `n` saves in all; false when it has not within a minute
    // (a loaded machine is given that long).
    bool wrote(std::size_t n) const {
        for (int i = 0; i < 6000 && written().size() < n; ++i) ::usleep(10000);
        return written().size() >= n;
    }
    void stop() const { write_file(stop_, ""); }

    // Every save written so far (at least one) is in the saves folder `profile` as it was written.
    void expect_kept_in(const std::string& profile) const {
        const std::vector<std::string> saves = written();
        EXPECT_FALSE(saves.empty());
        std::size_t missing = 0;
        for (std::size_t i = 0; i < saves.size(); ++i) {
            EXPECT_EQ(saves[i], "save-" + std::to_string(i + 1) + ".sav");
            if (slurp(profile + "/" + saves[i]) != "save " + std::to_string(i + 1) + "\n") ++missing;
        }
        EXPECT_EQ(missing, 0u) << "of " << saves.size() << " saves";
    }

private:
    std::string log_, stop_;
};

}  // namespace fake_game
