// The build kit (the `prep` folder with the lifter, the build tool and the runtime's sources),
// the optional compiler toolkit, and the per-game profile of what a Prepare costs.
#pragma once

#include <string>

// Expected sizes (gigabytes of 2^30 bytes) and durations (seconds) of one game's Prepare.
struct PrepProfile {
    const char* game;
    double gen_gb;     // lifted code
    double build_gb;   // the build
    double lift_s;     // the lift
    double compile_s;  // the compile
};

// The profile of `game` ("tvrm" or "tvff" exactly; aliases and other spellings give null).
const PrepProfile* prep_profile(const std::string& game);

// The build kit folder for a launcher at `exe` (its own program path), canonical; empty when
// none is found. FW_PREP_SOURCES, when set and not empty, is the only place tried. A build kit
// holds core/recomp/gen.py and core/tools/build_linux.py as regular files.
std::string prep_payload_dir(const std::string& exe);

// The toolkit folder for a launcher at `exe`, canonical; empty when none is found. FW_TOOLKIT,
// when set and not empty, is the only place tried. A toolkit holds its compiler
// (toolkit_compiler) as a regular file.
std::string toolkit_dir(const std::string& exe);

// The compiler inside a toolkit folder, relative to it: "bin/clang" with this platform's ending.
std::string toolkit_compiler();
