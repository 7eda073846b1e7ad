// The per-game lock of a data folder: one Prepare or build import of a game at a time, across
// every launcher process that uses the same data folder.
//
// The lock is the file <data folder>/games/ID.lock, held for as long as the GameLock object
// lives. The system drops it when the holder ends in any way, so a crashed launcher leaves no
// stale lock behind. The file itself stays; while the lock is held it names the holder's process
// id.
#pragma once

#include <cstdint>
#include <string>

class GameLock {
public:
    enum State {
        Held,    // this object holds the lock
        Busy,    // another holder (another process, or another object of this one) has it
        Failed,  // the lock file could not be opened or locked; error() tells why
    };

    // Tries once, without waiting, to take the lock of game `game` in the data folder `home`
    // (creating its games/ folder when needed).
    GameLock(const std::string& home, const std::string& game);
    ~GameLock();
    GameLock(const GameLock&) = delete;
    GameLock& operator=(const GameLock&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == Held; }
    // Busy: the holder's process id as its lock file names it; -1 when it names none.
    std::int64_t holder() const { return holder_; }
    // Failed: the system's text.
    const std::string& error() const { return error_; }
    // The lock file's path.
    const std::string& path() const { return path_; }

private:
    std::string path_;
    State state_ = Failed;
    std::int64_t holder_ = -1;
    std::string error_;
    int fd_ = -1;
};
