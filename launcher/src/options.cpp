/*
 * Turns argv into an Options record in one pass, and answers --help, --version and bad input on
 * the spot. Each argument runs down a chain of comparisons that sets a field, records an action or
 * keeps the text as a positional argument. Actions are only recorded here, not run, and whether
 * their arguments fit is not checked. Errors go through one helper that prints the reason, then
 * the usage text, and yields exit code 2. Fields are written as the arguments are met, so those
 * set before an early return stay set.
 */
#include "launcher/src/options.h"

#include <cstdio>

#include "launcher/src/env.h"
#include "launcher/src/files.h"
#include "launcher/src/version.h"

namespace {

// This is a printf format whose single conversion takes the version, so a literal percent sign
// added to the text must be written as %%.
constexpr char kUsage[] =
    "Fernwick %s\n"
    "usage: fernwick [OPTIONS] [ACTION]\n"
    "\n"
    "With no action the launcher window opens. Start the game straight away, without the launcher:\n"
    "  --skip [GAME]            the game played last (or GAME, or the one that is ready); opens the launcher\n"
    "                           only when no game is ready to play\n"
    "  --play GAME              that game; says why in a window when it can't start yet\n"
    "  --remaster, --frostfall      the same as --play remaster / --play frostfall\n"
    "\n"
    "Window (the launcher's, or the game's for this run with --skip / --play):\n"
    "  --fullscreen             full screen\n"
    "  --windowed               a window\n"
    "  --resolution WxH         window size, e.g. 1920x1080 (--size WxH is the same)\n"
    "\n"
    "Folders:\n"
    "  --data-dir DIR           keep everything (builds, saves, settings, logs, caches) in DIR for this run\n"
    "                           (--home DIR and FW_LAUNCHER_HOME=DIR are the same). Default: the folder\n"
    "                           Fernwick-data next to the AppImage or the extracted Fernwick folder\n"
    "  --add [GAME] FOLDER      check your extracted copy (the folder with exefs/ and romfs/) and keep it;\n"
    "                           without GAME the copy says which game it is\n"
    "  --verify [GAME] FOLDER [--quick]  only check a copy (JSON; exit 0 when it is good)\n"
    "  --set-build GAME DIR     play the build in DIR (DIR/fernwick) instead of the data folder's\n"
    "  --move-library DIR       move the library to DIR (or DIR/Fernwick when DIR has files)\n"
    "  --library-choice keep|here|DIR  first start of 1.0.7 with a library in ~/.local/share: keep it there,\n"
    "                           move it next to Fernwick, or to DIR, without asking (the window asks)\n"
    "\n"
    "Building and updating:\n"
    "  --prepare GAME [--shaders]    build the game from your checked copy (resumable)\n"
    "  --import-build GAME PATH      install a build made on another computer (folder or .tar)\n"
    "  --setup GAME=FOLDER...        check and prepare in one go (GAME: tvrm, tvff or auto)\n"
    "  --openh264 on|off             (Windows) use Cisco's OpenH264 video codec, or remove it\n"
    "  --check-update | --update     look for / install a new Fernwick (asks nothing)\n"
    "  --no-update                   don't look for updates this run (FW_LAUNCHER_NO_UPDATE=1)\n"
    "\n"
    "Other: --status (JSON), --version, --help. Scripted screenshots: --shot-dir DIR --auto STEPS.\n"
    "Games: remaster or tvrm (Remaster HD), frostfall or tvff (Glacial Frostfall).\n"
    "Update channel: FW_UPDATE_API or <data>/update.ini api_url (default: this project's GitHub Releases).\n";

// Options that name an action; what the action needs comes from the positional arguments.
constexpr const char* kActions[] = {
    "--status", "--verify", "--add", "--set-build", "--play", "--prepare", "--import-build",
    "--check-update", "--update", "--setup", "--move-library", "--skip", "--openh264",
};

bool is_action(const std::string& a) {
    // Comparison is of the whole string, so "--play" matches while "--play=remaster" does not and
    // ends as an unknown option.
    for (const char* x : kActions)
        if (a == x)
            return true;
    return false;
}

// `format` with its one "%s" replaced by `arg` (of any length).
std::string message(const char* format, const std::string& arg) {
    // The format must contain "%s": without it find gives npos and replace throws
    // std::out_of_range. Only the first one is replaced, and a "%s" inside the argument stays as
    // typed.
    std::string out = format;
    return out.replace(out.find("%s"), 2, arg);
}

}  // namespace

void usage(std::FILE* out) { std::fprintf(out, kUsage, launcher_version().c_str()); }

int usage_error(const std::string& text) {
    // fputs prints the text as it is, so percent signs in an argument the user typed are not taken
    // as conversions.
    std::fputs(text.c_str(), stderr);
    usage(stderr);
    return 2;
}

int parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option with a value takes the next argument whatever it looks like; none gives "".
        auto value = [&]() -> std::string { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--home" || a == "--data-dir") {
            o.home = value();
            if (o.home.empty())
                return usage_error(message("launcher: %s needs a folder\n", a));
            o.home = absolute_path(o.home);
        } else if (a == "--size" || a == "--resolution") {
            // value() moves i forward, so the loop does not see the consumed text as an option of
            // its own.
            std::string v = value();
            int w = 0, h = 0;
            // Both numbers must be read and reach the minimum: "800x600" passes, "800" yields one
            // number and fails, and "300x200" fails on its width. Text after the second number is
            // ignored.
            if (std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w < 320 || h < 200)
                return usage_error(message("launcher: %s takes WIDTHxHEIGHT, e.g. 1920x1080\n", a));
            o.w = w;
            o.h = h;
            // Rebuilt from the parsed numbers, so "1920x1080abc" is stored as "1920x1080".
            o.game_size = std::to_string(w) + "x" + std::to_string(h);
            // For the launcher window the later option wins: "--size 800x600 --fullscreen" ends
            // full screen with the size kept. game_fullscreen is not touched here.
            o.fullscreen = false;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
            o.game_fullscreen = 1;
        } else if (a == "--windowed") {
            o.fullscreen = false;
            o.game_fullscreen = 0;
        } else if (a == "--no-update") {
            env_set("FW_LAUNCHER_NO_UPDATE", "1");
        } else if (a == "--shot-dir") {
            // Given as the last argument, this stores "" over the default, without an error.
            o.shot_dir = value();
        } else if (a == "--auto") {
            o.auto_steps = value();
        } else if (a == "--library-choice") {
            o.library_choice = value();
            if (o.library_choice.empty())
                return usage_error("launcher: --library-choice takes keep, here or a folder\n");
            // The two words must stay as they are to be recognised later. A folder that is itself
            // called keep can be given as "./keep", which differs from the word and is made
            // absolute.
            if (o.library_choice != "keep" && o.library_choice != "here")
                o.library_choice = absolute_path(o.library_choice);
        } else if (a == "--quick") {
            o.quick = true;
        } else if (a == "--shaders") {
            o.shaders_only = true;
        } else if (is_action(a)) {
            // The action does not consume what follows: "--play remaster" sets the action here,
            // and "remaster" becomes a positional argument on the next turn. This test has to come
            // before the one for a leading dash, which would reject the action as unknown.
            o.action = a;
        } else if (a == "--remaster" || a == "--frostfall") {
            o.action = "--play";
            // The game goes to the front, so it is the first argument even after other positional
            // ones: "x --frostfall" gives "frostfall", "x".
            o.args.insert(o.args.begin(), a.substr(2));
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("%s\n", launcher_version().c_str());
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            // A positional argument cannot start with a dash, so a folder named "-old" has to be
            // written "./-old". An empty argument passes on as positional.
            return usage_error(message("launcher: unknown option %s\n", a));
        } else {
            o.args.push_back(a);
        }
    }
    return -1;
}
