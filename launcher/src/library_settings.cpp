// The game program's settings calls: --settings-dump and --settings-set.
#include <vector>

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
    std::vector<std::string> argv = {g.exe, "--settings-set"};
    argv.insert(argv.end(), pairs.begin(), pairs.end());
    std::string out;
    int code = proc_run(argv, g.build_dir, {}, out, settings_timeout_ms_, kSettingsOutputLimit);
    if ((code == 0 || code == 2) && json_parse(out, answer))
        return true;
    return fail(err, "The setting could not be saved (exit " + std::to_string(code) + ").");
}
