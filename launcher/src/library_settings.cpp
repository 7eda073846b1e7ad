// The game program's settings calls: --settings-dump and --settings-set.
#include <vector>

#include "launcher/src/game_lock.h"
#include "launcher/src/json.h"
#include "launcher/src/library.h"
#include "launcher/src/move_guard.h"
#include "launcher/src/proc.h"

namespace {

bool fail(std::string* err, const std::string& text) {
    if (err)
        *err = text;
    return false;
}

}  // namespace

bool Library::settings_dump(const Game& g, Json& dump, std::string* err) const {
    if (g.exe.empty())
        return fail(err, "The game isn't built yet.");
    std::string out;
    int code = proc_run({g.exe, "--settings-dump"}, g.build_dir, {}, out, settings_timeout_ms_, kSettingsOutputLimit);
    if (code != 0)
        return fail(err, "The game's settings could not be read (exit " + std::to_string(code) + ").");
    std::string why;
    if (!json_parse(out, dump, &why) || dump["groups"].type != Json::Array)
        return fail(err, "The game answered something unexpected (" + why + ").");
    return true;
}

bool Library::settings_set(const Game& g, const std::vector<std::string>& pairs, Json& answer,
                           std::string* err) const {
    if (g.exe.empty())
        return fail(err, "The game isn't built yet.");
    // The game program writes the settings into its build folder in the library: not while a move
    // runs, nor into what a move past its point of no return left behind.
    const LibraryWriteGuard moving(home_);
    if (!moving.ok())
        return fail(err, moving.error());
    // Nor while an import replaces its build or a Prepare writes it: a change saved into the old
    // build after the import carried its settings over would be lost with it. The import and
    // Prepare hold the game's lock throughout; this call holds it until the program has answered.
    // A lock that cannot be taken at all keeps every import out as well.
    const GameLock working(home_, g.id);
    if (working.state() == GameLock::Busy)
        return fail(err, "This game is being prepared or imported; change its settings once that has finished.");
    std::vector<std::string> argv = {g.exe, "--settings-set"};
    argv.insert(argv.end(), pairs.begin(), pairs.end());
    std::string out;
    int code = proc_run(argv, g.build_dir, {}, out, settings_timeout_ms_, kSettingsOutputLimit);
    if ((code == 0 || code == 2) && json_parse(out, answer))
        return true;
    return fail(err, "The setting could not be saved (exit " + std::to_string(code) + ").");
}
