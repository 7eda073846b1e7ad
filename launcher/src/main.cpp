// fernwick-launcher: start-up, options and the command-line actions in their fixed order.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "launcher/src/cli.h"
#include "launcher/src/env.h"
#include "launcher/src/library.h"
#include "launcher/src/manifest.h"
#include "launcher/src/options.h"
#include "launcher/src/prepare_cli.h"
#include "launcher/src/proc.h"
#include "launcher/src/relocate.h"
#include "launcher/src/verify.h"

namespace {

// What start-up hands to the window besides the options.
struct Startup {
    bool fixed = false;   // the data folder was fixed by --home/--data-dir or FW_LAUNCHER_HOME
    std::string notice;   // sentences for the window to show at start
};

// Step 1: a packaged launcher's start script saved the caller's LD_LIBRARY_PATH; give it back so
// that children see the caller's value, not the package's.
void repair_environment() {
    if (!env_has("FW_APPRUN"))
        return;
    env_set("LD_LIBRARY_PATH", env_nonempty("FW_APPRUN_LD_LIBRARY_PATH") ? env_get("FW_APPRUN_LD_LIBRARY_PATH") : "");
    env_set("FW_APPRUN", "");
    env_set("FW_APPRUN_LD_LIBRARY_PATH", "");
}

// Step 4: the window choices of this run, for a game that is about to start.
void pass_window_choice_to_game(const Options& o) {
    if (o.action != "--play" && o.action != "--skip")
        return;
    if (o.game_fullscreen == 0 || o.game_fullscreen == 1)
        env_set("GX9_FULLSCREEN", o.game_fullscreen == 1 ? "1" : "0");
    if (!o.game_size.empty())
        env_set("GX9_WINDOW_SIZE", o.game_size);
}

// Steps 5-9: where the data folder is, and what to tell the player about it.
void settle_data_folder(const Options& o, Startup& st) {
    st.fixed = !o.home.empty() || env_nonempty("FW_LAUNCHER_HOME");

    // SEAM (start-up migration): without a fixed data folder, plan the move of a library left in
    // the older per-user folder, apply --library-choice, keep the old folder as the default while
    // it holds the library, and move it now when an answer was given. Until the library move is
    // part of this build no plan is made, which is the plan "nothing to move".
    const bool migration_needed = false;
    if (!o.library_choice.empty())
        std::fprintf(stderr, "launcher: --library-choice: nothing to choose (%s)\n", "no old library to move");

    if (!migration_needed && !st.fixed && !base_note().empty()) {
        st.notice = base_note();
        std::fprintf(stderr, "launcher: %s\n", st.notice.c_str());
    }
}

// Step 12: saves that an earlier package-local installation left behind.
// SEAM (adopting old saves): only an outside launcher that hands over its data folder leaves
// such saves, and no such launcher exists on this platform; nothing is adopted.
void adopt_saves_left_behind(const Library& lib, Startup& st) { (void)lib; (void)st; }

// The window (no action, or --skip with nothing to play).
// SEAM (window): run_hub (lib, o.w, o.h, o.fullscreen, o.shot_dir, o.auto_steps, migration, notice).
int open_window(Library& lib, const Options& o, const Startup& st) {
    (void)lib; (void)o; (void)st;
    return not_available("the launcher window");
}

int act_status(Library& lib) {
    std::printf("%s\n", lib.status_json().c_str());
    return 0;
}

int act_set_build(Library& lib, Game& g, const Options& o) {
    if (o.args.size() < 2)
        return usage_error();
    std::string err;
    if (!lib.set_build(g, o.args[1], &err) || !lib.save(&err)) {
        std::fprintf(stderr, "launcher: %s\n", err.c_str());
        return 1;
    }
    std::printf("%s\n", lib.status_json().c_str());
    return g.exe.empty() ? 1 : 0;
}

// The game --skip plays: the named one, else the one played last, as long as it is playable;
// without a name, else the first playable game. Null when there is none.
Game* skip_to(Library& lib, const Options& o) {
    Game* g = o.args.empty() ? lib.last_played() : lib.find(o.args[0]);
    if (g && !Library::playable(*g))
        g = nullptr;
    if (!g && o.args.empty())
        for (Game& candidate : lib.games())
            if (Library::playable(candidate))
                return &candidate;
    return g;
}

// Starts the game and waits for it; the game's own exit code is the launcher's.
int act_play(Library& lib, Game& g) {
    std::string err;
    if (!lib.play(g, &err)) {
        const std::string name = g.manifest ? g.manifest->name : g.id;
        tell_player(name, name + " can't start yet: " + err + "\nOpen Fernwick to finish setting it up.");
        return 1;
    }
    std::fprintf(stderr, "launcher: %s started (pid %lld), log %s\n", g.id.c_str(), static_cast<long long>(g.pid),
                 g.log.c_str());
    int status = 1;  // an end whose outcome cannot be read counts as a failure
    while (proc_poll(g.pid, &status) == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return status;
}

// --verify/--add with only a folder: a quick check as the first game says whose copy it is, and
// that game's id goes in front of the arguments. Gives -1 to go on, else the exit code (the copy
// is of neither game: its report was printed).
int name_the_copys_game(Library& lib, Options& o) {
    const std::string& first = lib.games().front().id;
    VerifyResult r = verify_copy(first, o.args[0], false);
    if (r.kind == VerifyResult::OtherGame) {
        o.args.insert(o.args.begin(), r.other_game);
    } else if (r.kind == VerifyResult::Ok) {
        o.args.insert(o.args.begin(), first);
    } else {
        std::printf("%s\n", verify_json(first, r).c_str());
        return 1;
    }
    return -1;
}

// --verify/--add GAME FOLDER: the check (full unless --quick), its report, and for --add the
// record of a good copy in library.ini.
int act_verify(Library& lib, Game& g, const Options& o) {
    if (o.args.size() < 2)
        return usage_error();
    VerifyResult r = verify_copy(g.id, o.args[1], !o.quick);
    std::printf("%s\n", verify_json(g.id, r).c_str());
    if (r.kind != VerifyResult::Ok)
        return 1;
    if (o.action == "--verify")
        return 0;
    std::string err;
    if (!lib.set_copy(g, r.root, r.matched, &err) || !lib.save(&err)) {
        std::fprintf(stderr, "launcher: %s\n", err.c_str());
        return 1;
    }
    return 0;
}

// The actions in their fixed order; the first that matches gives the exit code.
int run_action(Library& lib, Options& o, const Startup& st) {
    const std::string game_name = o.args.empty() ? std::string() : o.args[0];

    if (o.action == "--openh264") {
        if (o.args.size() != 1 || (o.args[0] != "on" && o.args[0] != "off"))
            return usage_error();
        return act_openh264(lib, o.args[0]);
    }

    if (o.action == "--skip") {
        if (!o.args.empty() && !lib.find(o.args[0])) {
            std::fprintf(stderr, "launcher: unknown game '%s'\n", o.args[0].c_str());
            return usage_error();
        }
        Game* g = skip_to(lib, o);
        if (!g) {
            std::fprintf(stderr, "launcher: no game is ready to play yet; opening Fernwick\n");
            return open_window(lib, o, st);
        }
        o.action = "--play";
        o.args = {g->id};
    }

    if (o.action.empty())
        return open_window(lib, o, st);

    if (o.action == "--update" && under_hearthdeck()) {
        std::fprintf(stderr, "launcher: started by Hearthdeck, which installs Fernwick's updates; nothing was changed\n");
        return 1;
    }

    if (o.action == "--check-update" || o.action == "--update")
        return not_available(o.action);  // SEAM (release check)

    if (o.action == "--setup")
        return not_available("--setup");  // SEAM (one-step set-up): run_setup (lib, o.args)

    if (o.action == "--move-library") {
        if (o.args.size() != 1)
            return usage_error();
        if (launcher_home_fixed()) {
            std::fprintf(stderr, "launcher: the library folder is set by --home or FW_LAUNCHER_HOME for this run; it can't be moved\n");
            return 1;
        }
        if (!hearthdeck_data_dir().empty()) {
            std::fprintf(stderr, "launcher: started by Hearthdeck, which keeps the library in its data folder (its own Move moves the whole game); nothing was moved\n");
            return 1;
        }
        return not_available("--move-library");  // SEAM (library move): move, progress, MoveReport
    }

    if ((o.action == "--verify" || o.action == "--add") && o.args.size() == 1) {
        if (int code = name_the_copys_game(lib, o); code >= 0)
            return code;
    }

    Game* g = o.args.empty() ? nullptr : lib.find(o.args[0]);
    if (!g && o.action != "--status") {
        if (o.action == "--play")
            tell_player("Fernwick", "Unknown game '" + game_name + "'. Use --play remaster or --play frostfall.");
        else
            std::fprintf(stderr, "launcher: unknown game '%s'\n", game_name.c_str());
        return usage_error();
    }

    if (o.action == "--status")
        return act_status(lib);

    if (o.action == "--verify" || o.action == "--add")
        return act_verify(lib, *g, o);

    if (o.action == "--set-build")
        return act_set_build(lib, *g, o);

    if (o.action == "--prepare") {
        if (g->copy.empty() || g->state == GameState::CopyMissing || g->state == GameState::NeedsCheck) {
            std::fprintf(stderr, "launcher: %s\n", g->detail.c_str());
            return 1;
        }
        return act_prepare(lib, *g, o.shaders_only);
    }

    if (o.action == "--import-build") {
        if (o.args.size() < 2)
            return usage_error();
        return not_available("--import-build");  // SEAM (build import): import, ImportReport
    }

    return act_play(lib, *g);
}

}  // namespace

int main(int argc, char** argv) {
    repair_environment();

    Options o;
    o.fullscreen = env_has("GAMESCOPE_WAYLAND_DISPLAY") || env_has("SteamDeck");
    int code = parse_options(argc, argv, o);
    if (code >= 0)
        return code;

    pass_window_choice_to_game(o);

    Startup st;
    settle_data_folder(o, st);

    Library lib(launcher_home(o.home));

    if (st.fixed)
        contain_temp_files(lib.home());
    else if (!portable_data_dir().empty())
        contain_temp_files(default_launcher_home());

    if (!st.fixed)
        adopt_saves_left_behind(lib, st);

    lib.load();
    return run_action(lib, o, st);
}
