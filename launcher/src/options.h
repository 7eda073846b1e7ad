// The launcher's command line: the option table, the usage text and usage errors.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct Options {
    std::string action;             // the action option given (the last wins); empty opens the window
    std::vector<std::string> args;  // positional arguments, in order
    int w = 1280, h = 800;          // the launcher window's size
    std::string home;               // --home / --data-dir, made absolute
    std::string shot_dir = ".";     // --shot-dir
    std::string auto_steps;         // --auto
    std::string game_size;          // "WxH" for the game's window (--resolution / --size)
    std::string library_choice;     // --library-choice keep|here|DIR (DIR made absolute)
    int game_fullscreen = -1;       // the game's choice: -1 not given, 0 windowed, 1 full screen
    bool fullscreen = false;        // the launcher window starts full screen
    bool quick = false;             // --quick
    bool shaders_only = false;      // --shaders
};

// Prints the usage text (37 lines) to `out`.
void usage(std::FILE* out);

// Prints `message` (when not empty, as it is) and the usage text on standard error; gives 2.
int usage_error(const std::string& message = std::string());

// Examines argv[1..] from left to right into `o` (whose window defaults the caller has set).
// Gives -1 to go on; otherwise the exit code after --help or --version (0) or a usage error (2),
// whose texts are already printed. --no-update sets FW_LAUNCHER_NO_UPDATE=1 on the way.
int parse_options(int argc, char** argv, Options& o);
