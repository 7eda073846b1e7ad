#include "launcher/src/game_lock.h"

#include <filesystem>
#include <system_error>

namespace {

// The lock file of game `game` in the data folder `home`, after making its folder.
std::string lock_file(const std::string& home, const std::string& game) {
    std::error_code ec;
    std::filesystem::create_directories(home + "/games", ec);
    return home + "/games/" + game + ".lock";
}

}  // namespace

GameLock::GameLock(const std::string& home, const std::string& game) : FileLock(lock_file(home, game), 0) {}
