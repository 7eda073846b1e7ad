// The lock that keeps a library move apart from everything else that writes into the library.
//
// The lock file is library-move.lock in the default data folder, beside library-location. That
// folder does not move with the library, and every launcher that finds the library through
// library-location (or uses the default data folder itself) reads library-location from there, so
// launchers started before, during and after a move all meet on the same file. A launcher whose
// data folder is fixed by --home or FW_LAUNCHER_HOME takes the same file (it still has a default
// data folder); it cannot follow a move, since its folder is fixed, but it never writes while one
// runs.
//
// Every writer of the library (a library.ini save, an import, a Prepare) holds the lock shared
// for as long as it writes; a move and the take-back or completion of a cut-off move hold it
// exclusive, and a move that cannot hold it does not run. A writer waits for a running move at
// most kMoveWaitMs, then checks that the library is still where it found it: when it is not, it
// refuses with nothing changed; a move checks the same. The system drops the lock when its holder
// ends in any way.
//
// While a move holds the lock, the file names the library folder the move leaves (one line), so
// that the next start finds that folder's record of the move even when library-location already
// names the new place. The file is empty otherwise.
#pragma once

#include <string>

// How long a writer waits for a running move, and a move for the writers already at work.
inline constexpr int kMoveWaitMs = 5000;

// The lock file: default data folder + "/library-move.lock".
std::string move_guard_file();

class MoveGuard {
public:
    enum Mode { Shared, Exclusive };
    enum State {
        Held,    // this object holds the lock
        Busy,    // another holder kept it past the wait
        Failed,  // the lock file could not be opened or locked; error() tells why
    };

    // Takes the lock in `mode`, waiting at most `wait_ms` for other holders. The default data
    // folder is made when missing.
    MoveGuard(Mode mode, int wait_ms);
    ~MoveGuard();
    MoveGuard(const MoveGuard&) = delete;
    MoveGuard& operator=(const MoveGuard&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == Held; }
    // Whether another holder had the lock when this one first tried.
    bool waited() const { return waited_; }
    const std::string& error() const { return error_; }

    // Exclusive holder only: records `folder` as the library folder a move leaves (empty: none).
    // False when it could not be put on the disk.
    bool set_leaving(const std::string& folder);
    // The folder a cut-off move was leaving, as the file names it; empty when it names none or
    // what it holds is not one absolute folder name.
    std::string leaving() const;

private:
    // Closes the lock file and fails with the reason when it is not one the launcher may write
    // (lock_file_posix.h); true when it may.
    bool refuse_foreign();

    State state_ = Failed;
    bool waited_ = false;
    std::string error_;
    int fd_ = -1;
};

// Changes whenever a move starts or ends (the lock file is written then): its status times, size
// and inode as text; empty when there is no lock file.
std::string move_stamp();

// Whether this run follows the library to where library-location names it (its data folder was
// not fixed). main sets it once the data folder of the run is settled; false until then.
void follow_recorded_library(bool follow);

// Where the library this run follows is recorded now, when that is no longer `home` (another
// launcher moved it since this run read it); empty otherwise, and always empty in a run whose data
// folder is fixed.
std::string library_moved_to(const std::string& home);

// What every writer of the library holds while it writes: the lock shared, and the knowledge
// that the library at `home` is still the one this run uses. A run that follows the recorded
// library makes the default data folder first when it is missing. When ok() is false nothing may
// be written and error() is the sentence for the player, which names the move.
class LibraryWriteGuard {
public:
    explicit LibraryWriteGuard(const std::string& home);
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    MoveGuard guard_;
    std::string error_;
};
