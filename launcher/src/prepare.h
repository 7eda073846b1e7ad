// PrepareJob: turns the player's checked copy of one game into a built game in the data folder
// (preflight, video codec, lift, compile, runtime files, shaders), or prepares only the shaders
// of a game that is already built.
//
// The constructor starts the job's own thread; the caller polls the progress atomics (the
// PrepProgress base), `line` and `done`, may `cancel`, and reads `outcome` once `done`. The
// destructor cancels and joins. The tools run as children of the job's runner with an
// environment of their own (the toolkit's PATH and FW_PYTHON); the launcher's environment is
// never changed.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "launcher/src/prepare_progress.h"

struct Game;
class GameLock;

class PrepareJob : public PrepProgress {
public:
    enum Mode : int { Full = 0, ShadersOnly = 1 };

    // The result; complete once `stage` is Finished.
    struct Outcome {
        bool ok = false;
        std::string kind;      // failure word, empty on success: "cancelled", "shaders", "payload",
                               // "missing_tools", "disk", "openh264", "lift", "compile", "busy"
                               // (another Prepare or import of the game holds its lock)
        std::string headline;  // one sentence for the player
        std::string explain;   // what happened
        std::string hint;      // what the player can do (may be empty)
        std::string log;       // this run's Prepare log; empty when none could be created
        double elapsed_s = 0;  // seconds from the start of the run to its end
    };

    // Gathers the job's data from `g` and the launcher's position and starts the job thread. A
    // full Prepare always builds into `home`/games/ID, whatever build folder the player chose;
    // ShadersOnly prepares the build folder the player recorded, when there is one. The job
    // holds the game's lock (GameLock) in `home` while it runs; a job that cannot take it ends
    // at once with the word "busy" (or "disk" when the lock file cannot be made). Taking it ends
    // the tools that a killed launcher's Prepare left running, and every tool of this job carries
    // the lock's mark for the next holder to find. Once it holds the lock, an old build that an
    // import stopped inside its swap set aside is put back before anything else. It holds the
    // library's move lock shared too (move_guard.h): while a library move runs, or when the library
    // was moved away from `home`, it ends at once with "busy" and nothing written.
    PrepareJob(std::string home, const Game& g, Mode mode);
    ~PrepareJob();
    PrepareJob(const PrepareJob&) = delete;
    PrepareJob& operator=(const PrepareJob&) = delete;

    // Asks the job to stop; a running tool is ended (its whole process group) at the runner's next
    // look, within one 20 ms wait.
    void cancel() { cancel_flag_ = true; }
    bool done() const { return stage.load() == Finished; }
    // The last status or tool-output line.
    std::string line() const;
    // Only once done() is true.
    const Outcome& outcome() const { return outcome_; }

    // Runs one job to its end: until done, calls `progress` (when given) with `ctx` (a true answer
    // cancels the job) and sleeps 200 ms. Gives a copy of the outcome.
    static Outcome run_sync(const std::string& home, const Game& g, Mode mode, bool (*progress)(void*), void* ctx);

private:
    void run();
    void open_log();
    // Appends "# " + `text` to this run's log, when there is one.
    void log_note(const std::string& text);
    void refuse_locked(const GameLock& lock);
    bool preflight(std::string* python);
    void use_toolkit();
    std::string missing_tools(std::string* python);
    std::string sync_payload(const std::string& kit, const std::string& mirror);
    bool fetch_h264(const std::string& python);
    bool write_lift_stamp();
    bool do_lift(const std::string& python);
    bool do_compile(const std::string& python);
    bool place_runtime_files();
    // Copies `from` into the build folder as `name`; on failure fails the compile stage.
    bool place_runtime_file(const std::string& from, const std::string& name);
    // Fails the compile stage for a file that could not be placed, with `explain`.
    void fail_placing(const std::string& explain);
    // The runtime files, the codec and the shader lists, placed beside the game program.
    bool place_beside_program();
    // Clears what stopped Prepares left in the build folder, then marks the folder unfinished
    // (kUnfinishedBuild) before the build tool writes into it; on failure fails the run ("disk").
    bool mark_unfinished();
    // Removes the mark once everything is in place; on failure fails the stage.
    bool mark_finished();
    bool do_shaders();
    // Runs `argv` in `cwd` to its end as a child of the runner, logging and parsing its output by
    // `word`; true when it exited on its own with code 0 and was not cancelled.
    bool child(const std::vector<std::string>& argv, const std::string& cwd, const char* word);
    void handle_line(std::string_view raw, const char* word, std::FILE* log);
    void set_line_text(const std::string& text);
    void fail(const char* kind, std::string headline, std::string explain, std::string hint = std::string());
    // The program that the job's PATH gives for `name` (as the children see it).
    std::string which_for_job(const std::string& name) const;

    std::string home_;
    std::string game_;
    std::string copy_;
    std::string manifest_id_;
    std::string version_key_;
    std::string build_dir_;
    std::string gen_dir_;
    std::string payload_;
    std::string log_;
    std::string toolchain_;
    std::string toolkit_;
    // What the job's children get over the launcher's environment: empty, or the toolkit's PATH
    // (and FW_PYTHON when the toolkit brings its own Python).
    std::vector<std::string> child_env_;
    std::string path_;    // PATH as the job's children see it
    std::string python_;  // FW_PYTHON as the job's children see it
    bool toolkit_used_ = false;
    Mode mode_;
    std::atomic<bool> cancel_flag_{false};
    mutable std::mutex line_mu_;
    std::string line_;
    std::string tool_line_;  // the running tool's last output line (job thread only)
    Outcome outcome_;
    std::thread thread_;
};

// The full path of the program `name` as found through the search list `path` (folders separated
// by ":"; empty parts skipped; the current folder only when named). A name holding "/" is given
// back when it is a regular file. Empty when not found.
std::string which(const std::string& name, const std::string& path);
// The same through the launcher's own PATH.
std::string which(const std::string& name);

// Bytes free for `folder` (measured at its nearest existing parent); FW_TEST_DISK_FREE_GB, when
// set and not empty, gives that many gigabytes instead. 0 when the drive cannot be asked.
std::uint64_t free_bytes(const std::string& folder);
// "%.1f GB" of gigabytes of 2^30 bytes.
std::string human_gb(std::uint64_t bytes);
// Whether the lifted code in `gen_dir` (its gen-stamp.json and chunk files) still matches the
// build kit's lifter (`payload`/lifter.id) and the copy's code (`copy`/exefs), so that the lift
// can be skipped. Always sets *why to the reason, for the player.
bool lift_up_to_date(const std::string& gen_dir, const std::string& payload, const std::string& copy, std::string* why);

// The hint of the "missing_tools" refusal for the missing-tools list `missing`.
std::string missing_tools_hint(const std::string& missing);
