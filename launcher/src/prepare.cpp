// PrepareJob: construction, the run of the stages in order, and what the other threads read.
#include "launcher/src/prepare.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "launcher/src/files.h"
#include "launcher/src/game_lock.h"
#include "launcher/src/import_build.h"
#include "launcher/src/library.h"
#include "launcher/src/manifest.h"
#include "launcher/src/move_guard.h"
#include "launcher/src/prepare_files.h"
#include "launcher/src/prepare_kit.h"
#include "launcher/src/self_path.h"

namespace fs = std::filesystem;

PrepareJob::PrepareJob(std::string home, const Game& g, Mode mode)
    : home_(std::move(home)), game_(g.id), copy_(g.copy), mode_(mode) {
    if (g.manifest) {
        manifest_id_ = g.manifest->id;
        version_key_ = g.manifest->version_key;
    }
    std::error_code ec;
    fs::path abs = fs::absolute(home_, ec);
    if (!ec && !abs.empty())
        home_ = abs.lexically_normal().string();
    while (home_.size() > 1 && home_.back() == '/')
        home_.pop_back();
    // A full Prepare always builds into the data folder; preparing the shaders works on the build
    // the game plays, the one the player recorded when there is one.
    build_dir_ = mode_ == ShadersOnly && g.build_set && !g.build_dir.empty() ? g.build_dir : home_ + "/games/" + game_;
    gen_dir_ = home_ + "/gen/" + game_;

    const std::string exe = self_exe_path();
    payload_ = prep_payload_dir(exe);
    toolkit_ = toolkit_dir(exe);
    if (toolkit_.empty() && !payload_.empty() && is_regular_file(payload_ + "/toolchain/llvm/" + toolkit_compiler()))
        toolkit_ = payload_ + "/toolchain/llvm";

    thread_ = std::thread([this] { run(); });
}

PrepareJob::~PrepareJob() {
    cancel_flag_ = true;
    if (thread_.joinable())
        thread_.join();
}

std::string PrepareJob::line() const {
    std::lock_guard<std::mutex> lock(line_mu_);
    return line_;
}

void PrepareJob::set_line_text(const std::string& text) {
    std::lock_guard<std::mutex> lock(line_mu_);
    line_ = text;
}

void PrepareJob::fail(const char* kind, std::string headline, std::string explain, std::string hint) {
    outcome_.kind = kind;
    outcome_.headline = std::move(headline);
    outcome_.explain = std::move(explain);
    outcome_.hint = std::move(hint);
}

void PrepareJob::open_log() {
    std::error_code ec;
    fs::create_directories(home_ + "/logs", ec);
    log_ = home_ + "/logs/prepare-" + game_ + "-" + local_time_text("%Y%m%d-%H%M%S") + ".log";
    std::FILE* f = std::fopen(log_.c_str(), "ae");
    if (!f) {
        log_.clear();  // the run goes on; the outcome then names no log
        return;
    }
    std::fprintf(f, "# prepare %s mode %d payload %s\n", game_.c_str(), static_cast<int>(mode_), payload_.c_str());
    std::fclose(f);
}

void PrepareJob::log_note(const std::string& text) {
    std::FILE* f = log_.empty() ? nullptr : std::fopen(log_.c_str(), "ae");
    if (!f)
        return;
    std::fprintf(f, "# %s\n", text.c_str());
    std::fclose(f);
}

void PrepareJob::refuse_locked(const GameLock& lock) {
    if (lock.state() == GameLock::Busy) {
        const std::string who =
            lock.holder() > 0 ? " (Fernwick process " + std::to_string(static_cast<long long>(lock.holder())) + ")" : "";
        fail("busy", "This game is already being prepared.",
             "Another Prepare or import of this game is running" + who +
                 "; only one at a time can work on a game's folders.",
             "Wait for it to finish, then press Prepare again if it is still needed.");
        return;
    }
    fail("disk", "The data folder cannot be written.",
         "Fernwick could not create " + lock.path() + ": " + lock.error() + ".",
         "Check that the drive is writable and not full, then Prepare again.");
}

void PrepareJob::run() {
    const double start = prep_now_s();
    bool ok = false;
    {
        // Held until the steps are over, released before the job reports itself finished.
        const LibraryWriteGuard moving(home_);
        std::optional<GameLock> lock;
        if (!moving.ok()) {
            fail("busy", "Your library is being moved.", moving.error(), "Prepare again once the move has finished.");
        } else if (!lock.emplace(home_, game_).held()) {
            refuse_locked(*lock);
        } else {
            // Every tool carries the lock's mark: should this launcher be killed, the next holder
            // of the lock ends what it left running (game_lock.h).
            child_env_.push_back(lock->tool_mark());
            open_log();
            // An old build that an import stopped inside its swap set aside, with the saves, comes
            // back before anything is built.
            std::string kept;
            if (!restore_set_aside_build(home_ + "/games/" + game_, &kept))
                log_note(kept);
            std::string python;
            if (mode_ == Full)
                ok = preflight(&python) && fetch_h264(python) && do_lift(python) && do_compile(python) &&
                     place_runtime_files() && do_shaders();
            else
                ok = preflight(&python) && do_shaders();
        }
    }

    if (outcome_.kind == "cancelled")
        fail("cancelled", "Cancelled.", "Preparing stopped.", "Next Prepare picks up where this one stopped.");
    outcome_.ok = ok;
    outcome_.log = log_;
    outcome_.elapsed_s = prep_now_s() - start;
    stage = Finished;
}

PrepareJob::Outcome PrepareJob::run_sync(const std::string& home, const Game& g, Mode mode, bool (*progress)(void*),
                                         void* ctx) {
    PrepareJob job(home, g, mode);
    while (!job.done()) {
        if (progress && progress(ctx))
            job.cancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return job.outcome();
}
