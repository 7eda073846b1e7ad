// Playing a game: starting the game program detached, noticing its end, and last-played.
#include <filesystem>
#include <vector>

#include "launcher/src/files.h"
#include "launcher/src/game_lock.h"
#include "launcher/src/library.h"
#include "launcher/src/move_guard.h"
#include "launcher/src/proc.h"
#include "launcher/src/safe_write.h"

namespace {

bool fail(std::string* err, const std::string& text) {
    if (err)
        *err = text;
    return false;
}

// The game program's command line for playing: the copy's two folders and the build's saves.
std::vector<std::string> game_command_line(const Game& g) {
    return {g.exe, "--exefs", g.copy + "/exefs", "--romfs", g.copy + "/romfs", "--profile", g.build_dir + "/profile"};
}

}  // namespace

bool Library::play(Game& g, std::string* err) {
    refresh(g);
    if (g.pid > 0)
        return fail(err, "The game is already running.");
    if (g.exe.empty() || g.copy.empty() || g.state == GameState::CopyMissing || g.state == GameState::NeedsCheck)
        return fail(err, g.detail);

    // A game writes its log, its saves and last-played into the library: it does not start while
    // a move runs. The lock is held until the game runs, so a move that starts next finds it.
    const LibraryWriteGuard moving(home_);
    if (!moving.ok())
        return fail(err, moving.error());
    // Nor while an import replaces its build or a Prepare writes it: the saves the game wrote
    // into the build folder meanwhile would stay with the old build. An import looks for a running
    // game once it holds the game's lock; this start holds that lock until the game runs (in its
    // build folder, where the import looks for it), so the two never miss each other. A lock that
    // cannot be taken at all keeps every import out as well.
    const GameLock working(home_, g.id);
    if (working.state() == GameLock::Busy)
        return fail(err, "This game is being prepared or imported; start it once that has finished.");

    std::error_code ec;
    std::filesystem::create_directories(home_ + "/logs", ec);
    g.log = home_ + "/logs/" + g.id + "-" + local_time_text("%Y%m%d-%H%M%S") + ".log";
    g.pid = proc_spawn(game_command_line(g), g.build_dir, g.log);
    if (g.pid < 0) {
        g.pid = -1;
        return fail(err, "The game could not be started.");
    }
    write_file_safely(home_ + "/last-played", g.id + "\n");  // a failure only loses the choice of --skip
    return true;
}

bool Library::poll_running() {
    bool ended = false;
    for (Game& g : games_) {
        if (g.pid <= 0)
            continue;
        int status = 1;  // an end whose outcome cannot be read counts as a failure
        if (proc_poll(g.pid, &status) == 1)
            continue;
        g.pid = -1;
        g.last_exit = status;
        refresh(g);
        ended = true;
    }
    return ended;
}

bool Library::any_running() const {
    for (const Game& g : games_)
        if (g.pid > 0)
            return true;
    return false;
}

Game* Library::last_played() {
    std::string line = read_pointer_line(home_ + "/last-played");
    if (line.empty())
        return nullptr;
    return find(trim(line));
}

bool Library::playable(const Game& g) {
    return !g.exe.empty() &&
           (g.state == GameState::NeedsShaders || g.state == GameState::Ready || g.state == GameState::UpdateAvailable);
}
