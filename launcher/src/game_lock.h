// The per-game lock of a data folder: one Prepare or build import of a game at a time, across
// every launcher process that uses the same data folder.
//
// The lock is the file <data folder>/games/ID.lock, held for as long as the GameLock object
// lives (a FileLock that does not wait). The system drops it when the holder ends in any way, so
// a crashed launcher leaves no stale lock behind. The file itself stays; while the lock is held it
// names the holder's process id.
#pragma once

#include <string>

#include "launcher/src/file_lock.h"

class GameLock : public FileLock {
public:
    // Tries once, without waiting, to take the lock of game `game` in the data folder `home`
    // (creating its games/ folder when needed).
    GameLock(const std::string& home, const std::string& game);
};
