// What the launcher's locked files on POSIX share (the locks of file_lock_posix.cpp and
// move_guard_posix.cpp, and the record of a library move, which its mover holds locked): taking
// flock within a time limit, telling whether a lock file is one the launcher may write, and
// writing into one.
#pragma once

#include <string>

// Takes the flock `op` (LOCK_EX or LOCK_SH) on the open file `fd`, trying again at short, growing
// intervals for at most `wait_ms` milliseconds (flock has no wait with a time limit). Gives 0 when
// taken, EWOULDBLOCK when another holder kept it past the wait, else the errno of the failure.
// *waited, when given, tells whether the first try found the lock held.
int flock_within(int fd, int op, int wait_ms, bool* waited = nullptr);

// Why the open lock file `fd` is not one the launcher may empty and write; empty when it may. A
// launcher's lock file is a regular file of this user with one name: anything else at a lock's
// name (a hard link to a file of the player's, a file of another user) is left exactly as it is.
std::string foreign_lock_file(int fd);

// Writes all of `text` into the open file `fd` at offset `at`; false (errno set) when the system
// refused or wrote nothing.
bool write_all_at(int fd, const std::string& text, long long at);
