// The processes that a Prepare's tools leave when the launcher that runs them is killed.
//
// A tool runs in a process group of its own, so nothing ends it when its launcher dies: a killed
// launcher leaves its build tool (and everything the tool started) working in the game's folders.
// Every tool that a Prepare starts therefore carries one environment entry, the mark of the game's
// lock (GameLock::tool_mark), which everything it starts inherits. Whoever takes the game's lock
// next ends every process that carries the mark before it works in those folders.
#pragma once

#include <string>

// Ends every process of this user that carries the environment entry `mark` (exactly, as
// "NAME=VALUE"), and every process of a process group whose leader carries it, also once that
// leader has ended (the groups found are remembered until none of their processes is left):
// SIGTERM first, SIGKILL to whatever is left after a short grace, as the Prepare's runner ends a
// tool it cancels.
// Waits at most `wait_ms` for them to be gone. Gives how many are still there (0 when none; a
// zombie counts as gone). The calling process itself is never ended.
int end_marked_processes(const std::string& mark, int wait_ms);
