// Child processes: short runs whose output is captured, long runs whose output is streamed to a
// caller, and detached runs whose output goes to a log file.
//
// Every child starts from an argument vector (never a shell line), in a session and process group
// of its own, with an environment built for it explicitly (the launcher's own, with `env` entries
// put over it; the launcher's environment is never changed here). A time-out or a cancel ends the
// child's whole process group: SIGTERM, then SIGKILL after a short grace. When a child of
// proc_stream or proc_run ends on its own, whatever is left of its group (grandchildren it started
// and did not wait for) gets SIGTERM, then SIGKILL after the output drain; a child of proc_spawn
// (the game) is never ended. Reading a child's output never blocks for ever, even when a
// grandchild keeps the write end of the pipe open. A wait for output also wakes when the child
// ends, so a run returns as soon as its child has ended and its output is read.
//
// All operations may be called from several threads at once. The environment is read when a child
// starts; changing the launcher's environment (setenv) while another thread starts a child is a
// data race, so pass variables for a child through `env` instead.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// How a child run ended.
struct ProcResult {
    enum Kind {
        NotStarted,  // no argument list, no pipe, or the program could not be started
        Exited,      // the child ended on its own; `code` is its exit code
        Signaled,    // the child was killed by a signal it did not expect; `code` is the signal
        TimedOut,    // the time limit passed; the child's group was ended
        Cancelled,   // the cancel flag was set; the child's group was ended
        Unknown,     // the child ended but its status could not be read
    };
    Kind kind = NotStarted;
    int code = -1;

    // True only for a child that exited on its own with code 0.
    bool ok() const { return kind == Exited && code == 0; }
};

// One streamed run. `on_output` receives the child's standard output (and standard error when
// `join_stderr`) in pieces of at most `chunk` bytes, on the calling thread, in order; it may be
// empty, and the output is then read and dropped.
struct ProcStream {
    std::vector<std::string> argv;    // program first; a name without "/" is looked up in the
                                      // child's PATH (the launcher's unless `env` gives one)
    std::string cwd;                  // working folder; empty: the launcher's own
    std::vector<std::string> env;     // "NAME=VALUE" entries put over the launcher's environment
    bool join_stderr = false;         // standard error to the pipe too (else the launcher's own)
    std::string err_log;              // without join_stderr: standard error appended to this file
                                      // (created when missing); the launcher's own when empty or
                                      // when it cannot be opened
    int timeout_ms = 0;               // 0 or less: no limit
    int wait_ms = 10;                 // longest wait between looks at the cancel flag and the clock
    std::size_t chunk = 16384;        // largest piece handed to on_output
    const std::atomic<bool>* cancel = nullptr;  // set by another thread to end the child
    std::function<void(std::string_view)> on_output;
};

// Runs the child to its end. Standard input is the launcher's own. Output that arrives after the
// child has ended is still read, for at most a short drain period.
ProcResult proc_stream(const ProcStream& run);

// Runs argv to its end and captures its standard output in `out` (emptied first; on failure it
// holds what was read). Gives the child's exit code; -1 when argv is empty, the start failed, the
// time limit (`timeout_ms`, none when 0 or less) passed, the child printed more than `max_output`
// bytes (no limit when 0; the child's group is then ended as on a cancel, and `out` keeps the
// first `max_output` bytes), the child was killed by a signal or its status could not be read. A
// child that exits with code 255 or -1 cannot be told apart from such failures; callers do not
// need to.
int proc_run(const std::vector<std::string>& argv, const std::string& cwd,
             const std::vector<std::string>& env, std::string& out, int timeout_ms,
             std::size_t max_output = 0);

// Starts argv detached: it keeps running after the launcher ends. Its standard output and standard
// error are appended to `log` (created when missing); when `log` is empty or cannot be opened the
// child uses the launcher's own. Gives the child's process id, or -1 when argv is empty or the
// start failed. The child stays in the process table until proc_poll reports its end.
std::int64_t proc_spawn(const std::vector<std::string>& argv, const std::string& cwd, const std::string& log);

// Asks whether a child started by proc_spawn still runs, without waiting. Gives 1 while it runs;
// 0 when it has ended, storing through `status` (when given) its exit code, or 128 + the signal
// for a child killed by a signal; -1 when no such process is known or its end could not be read
// (nothing is stored then). A process that is not in the table gives 1 while a process of that id
// exists, else -1.
int proc_poll(std::int64_t pid, int* status);

// The command line that the Windows process start gets for argv: arguments joined with one blank,
// each quoted so that the platform's own argument parser gives it back unchanged.
std::string build_cmdline(const std::vector<std::string>& argv);

// The environment for a child: `base` ("NAME=VALUE" entries) with each entry of `over` replacing
// the entry of the same name, or added after the others when there is none. Entries of `over`
// without "=" are ignored.
std::vector<std::string> proc_child_env(const std::vector<std::string>& base, const std::vector<std::string>& over);

// For tests: false makes the runner wake on a child's end through its SIGCHLD fallback, as on a
// system without process descriptors; true (the default) uses them where the system has them.
void proc_testing_use_pidfd(bool on);
