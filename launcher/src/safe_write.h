// The one way the launcher replaces a file it owns (library.ini, update.ini, library-location,
// library-choice, last-played, the stamps of a build).
//
// write_file_safely (path, data) writes `data` to a new temporary file beside `path` (a name of
// its own per call, path + ".tmp-PID-N", so that several threads or launchers may replace the same
// file at once), flushes it and checks the write, syncs it to the disk, closes it and checks the
// close, then renames it over `path` and syncs the folder. A failure at any step leaves `path`
// exactly as it was and removes the temporary file: a failed write never replaces the old file
// with a partial one and never leaves anything behind. When several writers replace one file at
// once, each rename is whole and the last one wins (a read-modify-write that must keep the others'
// changes takes a lock of its own around it, file_lock.h).
//
// A writer killed before its rename cannot remove its temporary file; the next write_file_safely of
// the same `path` removes such leftovers first (remove_leftovers below, for that one name).
// Nothing else beside `path` is touched.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

enum class WriteFailure {
    None,     // `path` now holds `data`
    Write,    // the temporary file could not be created, written, synced or closed
    Replace,  // the temporary file was complete but could not be renamed over `path`
};

// `sys_error` (when given) receives the system's text for the failing step. The folder holding
// `path` must exist. A failure to sync the folder after the rename is not reported: the new
// file is in place by then.
WriteFailure write_file_safely(const std::string& path, std::string_view data,
                               std::string* sys_error = nullptr);

// Creates a new file beside `path` under a name no other writer uses (path + ".tmp-PID-N",
// opened exclusively, so never through a link), for a caller that fills it and renames it over
// `path` itself. Its name goes to `tmp`. Gives the descriptor, or -1 with errno set; the
// descriptor holds the writer's lock on the file until it is closed.
int create_temporary(const std::string& path, std::string& tmp, mode_t mode = 0644);

// Removes from `folder` what writers that are gone left there, and nothing else:
// - the temporary files of each name in `bases`, named exactly BASE + ".tmp-PID-N" as
//   create_temporary names them, whose process PID no longer runs;
// - the files named exactly as one of `orphans`, whose writers the caller knows are gone (it
//   holds the lock that every writer of those names holds while it works).
// Each only when it is a regular file of this user that no one holds a lock on (a writer keeps the
// lock on its temporary file until it is renamed or removed, even one whose process id this
// system cannot see), and the name still leads to the file that was checked. Links, folders and
// the files of other users stay.
void remove_leftovers(const std::string& folder, const std::vector<std::string>& bases,
                      const std::vector<std::string>& orphans = {});

// Syncs the folder `folder` to the disk, so that the renames and removals done in it so far stay
// after a power cut. Errors are ignored.
void sync_folder(const std::string& folder);

// Test hook: with FW_TEST_KILL_AT="STEP PATH" in its environment the launcher kills itself (as a
// power cut or a kill would stop it) at that step of replacing the file PATH: "write" once the
// temporary file is complete, before it is renamed over PATH; "rename" right after the rename.
// With FW_TEST_PAUSE_AT="STEP PATH" (one such line or several) and FW_TEST_PAUSE_GATE=FILE it
// pauses the first time it reaches each named point instead: it writes the point into FILE and
// waits until FILE is gone (at most 60 s), so that a test can act while it stands there.
// Only the tests set them.
void test_stop_point(const char* step, const std::string& path);
