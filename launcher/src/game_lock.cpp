#include "launcher/src/game_lock.h"

#include <filesystem>
#include <system_error>

#include "launcher/src/tool_processes.h"

namespace {

// How long the processes that an earlier holder left get to end.
constexpr int kLeftoverWaitMs = 5000;

// The lock file of game `game` in the data folder `home`, after making its folder.
std::string lock_file(const std::string& home, const std::string& game) {
    std::error_code ec;
    std::filesystem::create_directories(home + "/games", ec);
    return home + "/games/" + game + ".lock";
}

}  // namespace

GameLock::GameLock(const std::string& home, const std::string& game) : FileLock(lock_file(home, game), 0) {
    if (!held())
        return;
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::canonical(path(), ec);
    mark_ = "FW_PREPARE_LOCK=" + (ec ? path() : file.string());
    if (end_marked_processes(mark_, kLeftoverWaitMs) > 0) {
        mark_.clear();
        yield_busy();
    }
}
