// A lock that every launcher process using the same file shares, taken on a lock file beside it
// (library.ini.lock beside library.ini) and held for as long as the FileLock object lives.
//
// It serialises a read-modify-write of the file: the holder reads the file again, applies its
// change and replaces the file before it lets go, so no process saves over a change it has not
// seen. The system drops the lock when the holder ends in any way, so a killed launcher never
// leaves it held; the lock file itself stays. While the lock is held the file names the holder's
// process id.
//
// The lock file is written only when it is the launcher's own: a regular file of this user with
// one name (no hard link), empty or holding a process id. Anything else at its name (a link, a
// folder, a hard link to a player's file, a file of another user or with other contents) is never
// truncated or written: the lock fails with the reason.
#pragma once

#include <cstdint>
#include <string>

class FileLock {
public:
    enum State {
        Held,    // this object holds the lock
        Busy,    // another holder (another process, or another object of this one) kept it past the wait
        Failed,  // the lock file could not be opened or locked, or is not the launcher's own; error() tells why
    };

    // Takes the lock on the file `path` (created when missing; its folder must exist), waiting
    // for another holder at most `wait_ms` milliseconds.
    FileLock(const std::string& path, int wait_ms);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == Held; }
    // Busy: the holder's process id as the lock file names it; -1 when it names none.
    std::int64_t holder() const { return holder_; }
    // Failed: the system's text.
    const std::string& error() const { return error_; }
    // The lock file's path.
    const std::string& path() const { return path_; }

protected:
    // Lets go of a held lock and reports it Busy with no holder named: for a holder that finds,
    // once it has the lock, that the work the lock guards still goes on and cannot be stopped.
    void yield_busy();

private:
    void release();

    std::string path_;
    State state_ = Failed;
    std::int64_t holder_ = -1;
    std::string error_;
    int fd_ = -1;
};
