// The per-game lock of a data folder: one Prepare or build import of a game at a time, across
// every launcher process that uses the same data folder.
//
// The lock is the file <data folder>/games/ID.lock, held for as long as the GameLock object
// lives (a FileLock that does not wait). The system drops it when the holder ends in any way, so
// a crashed launcher leaves no stale lock behind. The file itself stays; while the lock is held it
// names the holder's process id.
//
// What a killed holder started goes on without it: the tools of a Prepare run in process groups
// of their own. Each carries the lock's mark (tool_mark) in its environment, and whoever takes the
// lock ends every process that carries it before the lock counts as held (tool_processes.h). When
// they cannot be ended in time, the lock is let go again and reported Busy, naming no holder.
#pragma once

#include <string>

#include "launcher/src/file_lock.h"

class GameLock : public FileLock {
public:
    // Tries once, without waiting, to take the lock of game `game` in the data folder `home`
    // (creating its games/ folder when needed), then ends what earlier holders left running.
    GameLock(const std::string& home, const std::string& game);

    // Held only: the environment entry that every process started under this lock carries,
    // "FW_PREPARE_LOCK=" and the lock file's canonical path (the same for every launcher that
    // reaches the file, by whatever path it names the data folder).
    const std::string& tool_mark() const { return mark_; }

private:
    std::string mark_;
};
