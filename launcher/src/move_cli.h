// The command line's side of library moves: --move-library and the start-up migration.
#pragma once

#include <string>

struct Migration;

// --move-library DIR: moves the library at `library` into DIR with the Desktop copy of the saves,
// printing "progress %.3f moving the library" on standard error every 300 ms while it copies, then
// the move report on standard output. 0 when moved, else 1.
int move_library_now(const std::string& library, const std::string& dir);

// Start-up with a migration plan `mig` (plan_migration; all false when the data folder is fixed):
// applies --library-choice `choice`, keeps the old folder the default data folder while it holds
// the library, and moves it now when an answer was given or the player cannot be asked. `ask` is
// set when the window is to ask (only when `action` is empty); `notice` receives what the window
// should say. True when a plan was found (stay or needed).
bool settle_migration(const std::string& choice, const std::string& action, const Migration& mig, bool& ask,
                      std::string& notice);
