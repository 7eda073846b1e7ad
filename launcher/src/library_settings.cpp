// The game program's settings calls.
#include "launcher/src/json.h"
#include "launcher/src/library.h"

// SEAM: the settings dump runs the game program through the process runner; until that runner
// is part of this build, the game program is never asked and the refresh judges a build by its
// files alone.
bool Library::settings_dump(Game& g, Json& dump, std::string* err) {
    dump = Json();
    if (err)
        *err = "the game program can't be asked in this build";
    return false;
}
