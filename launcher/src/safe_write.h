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
// the same `path` removes such leftovers first: files named exactly path + ".tmp-PID-N" whose
// process PID no longer runs and whose lock no writer holds (a writer keeps a lock on its
// temporary file until it is renamed or removed). Nothing else beside `path` is touched.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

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
