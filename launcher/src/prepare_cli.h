// The command-line actions of game preparation: --prepare, --openh264 and --setup.
#pragma once

#include <string>
#include <vector>

class Library;
struct Game;

// --prepare GAME [--shaders] for a game whose copy is checked: runs the job, printing a
// "prepare: " line on standard error whenever the stage or its count changes, then the
// PrepareReport on standard output. Gives 0 when done, 2 when the shaders failed, else 1.
int act_prepare(Library& lib, Game& g, bool shaders_only);

// --openh264 on|off (`value` already checked): switches the codec for every build and prints
// the codec line. Gives 0.
int act_openh264(Library& lib, const std::string& value);

// --setup GAME=FOLDER...: checks each copy fully, records it and prepares the game, printing
// weighted "progress" lines on standard output. Gives 0 when every pair is set up, 1 when
// saving or preparing failed, 2 on a usage error, 4 when a copy check failed.
int run_setup(Library& lib, const std::vector<std::string>& args);
