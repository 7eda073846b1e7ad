// --setup GAME=FOLDER...: check, record and prepare each copy in one command, with progress lines
// on standard output for a frontend's single progress bar.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "launcher/src/library.h"
#include "launcher/src/manifest.h"
#include "launcher/src/options.h"
#include "launcher/src/prepare.h"
#include "launcher/src/prepare_cli.h"
#include "launcher/src/prepare_kit.h"
#include "launcher/src/verify.h"

namespace {

// What each stage (Preflight to Shaders) is called on the progress line.
const char* const kStageWhat[] = {"checking the tools", "turning its code into C", "compiling", "preparing the shaders"};

struct WorkItem {
    Game* game;
    std::string folder;
};

void say(double share, const std::string& text) {
    std::printf("progress %.3f %s\n", std::clamp(share, 0.0, 1.0), text.c_str());
    std::fflush(stdout);
}

// The weights of the stages Preflight, Lift, Compile and Shaders, from the game's profile.
std::vector<double> stage_weights(const std::string& game) {
    const PrepProfile* p = prep_profile(game);
    const double lift = p ? p->lift_s : 100.0, comp = p ? p->compile_s : 500.0;
    return {2.0, lift, comp, 0.15 * std::max(lift, comp)};
}

// Reads the arguments into `work`; gives -1 to go on, else the exit code (messages printed).
int read_pairs(Library& lib, const std::vector<std::string>& args, std::vector<WorkItem>& work) {
    for (const std::string& a : args) {
        const std::size_t eq = a.find('=');
        const std::string usage_line = "launcher: --setup takes GAME=FOLDER, not '" + a + "'\n";
        if (eq == std::string::npos)
            return usage_error(usage_line);
        const std::string name = a.substr(0, eq), folder = a.substr(eq + 1);
        Game* g = lib.find(name);
        if (name == "auto" && !folder.empty()) {
            // The copy decides: a quick check as the first game names its game.
            VerifyResult q = verify_copy(lib.games().front().id, folder, false);
            g = q.kind == VerifyResult::OtherGame ? lib.find(q.other_game)
                : q.kind == VerifyResult::Ok      ? &lib.games().front()
                                                  : nullptr;
            if (!g) {
                std::fprintf(stderr, "launcher: %s %s %s\n", q.headline.c_str(), q.explain.c_str(), q.hint.c_str());
                return 4;
            }
        }
        if (!g)
            return usage_error(usage_line);
        if (folder.empty() || folder.rfind("{input:", 0) == 0)
            continue;
        work.push_back({g, folder});
    }
    if (work.empty())
        return usage_error("launcher: --setup got no game folder\n");
    return -1;
}

// The full check of one copy; a stop signal cancels it.
VerifyResult check_copy(const std::string& game, const std::string& folder, StopSignals& stop) {
    VerifyJob job(game, folder, true);
    while (!job.done()) {
        if (stop.caught())
            job.cancel();
        stop.wait(20);
    }
    return job.result();
}

// Every pair in turn; gives the exit code. A stop signal ends the command after the check or the
// job in hand.
int set_up(Library& lib, const std::vector<WorkItem>& work, StopSignals& stop) {
    const double n = static_cast<double>(work.size());
    for (std::size_t i = 0; i < work.size() && !stop.caught(); ++i) {
        Game& g = *work[i].game;
        const std::string name = g.manifest ? g.manifest->name : g.id;
        say(static_cast<double>(i) / n, "Checking your copy of " + name);

        VerifyResult r = check_copy(g.id, work[i].folder, stop);
        if (r.kind != VerifyResult::Ok) {
            std::fprintf(stderr, "launcher: %s: %s %s %s\n", name.c_str(), r.headline.c_str(), r.explain.c_str(),
                         r.hint.c_str());
            return 4;
        }
        std::string err;
        if (!lib.set_copy(g, r.root, r.matched, &err) || !lib.save(&err)) {
            std::fprintf(stderr, "launcher: %s\n", err.c_str());
            return 1;
        }

        const std::vector<double> w = stage_weights(g.id);
        const double total = w[0] + w[1] + w[2] + w[3];
        PrepareJob::Outcome outcome;
        {
            PrepareJob job(lib.home(), g, PrepareJob::Full);
            std::string last;
            while (!job.done()) {
                const int st = job.stage.load(), d = job.stage_done.load(), t = job.stage_total.load();
                if (st >= PrepareJob::Preflight && st <= PrepareJob::Shaders) {
                    double done = 0;
                    for (int k = PrepareJob::Preflight; k < st; ++k)
                        done += w[k - 1];
                    done += w[st - 1] * job.stage_fraction();
                    std::string text = name + ": " + kStageWhat[st - 1];
                    if (t > 0 && d >= 0)
                        text += " " + std::to_string(d) + "/" + std::to_string(t);
                    if (text != last) {
                        say((static_cast<double>(i) + done / total) / n, text);
                        last = text;
                    }
                }
                if (stop.caught())
                    job.cancel();
                stop.wait(500);
            }
            outcome = job.outcome();
        }

        lib.refresh(g);
        if (outcome.ok)
            continue;  // a stop signal that the job did not notice still ends the command
        const bool playable = g.state == GameState::NeedsShaders || g.state == GameState::Ready ||
                              g.state == GameState::UpdateAvailable;
        if (outcome.kind == "missing_tools" && !g.exe.empty() && playable) {
            std::fprintf(stderr, "launcher: %s: %s Playing the build already here (Fernwick %s).\n", name.c_str(),
                         outcome.headline.c_str(), g.build_version.c_str());
            continue;
        }
        // A run whose log could not be created names none.
        const std::string log = outcome.log.empty() ? std::string() : " (log: " + outcome.log + ")";
        std::fprintf(stderr, "launcher: %s: %s %s %s%s\n", name.c_str(), outcome.headline.c_str(),
                     outcome.explain.c_str(), outcome.hint.c_str(), log.c_str());
        return 1;
    }
    if (stop.caught())
        return 1;
    say(1.0, "Ready to play");
    return 0;
}

}  // namespace

int run_setup(Library& lib, const std::vector<std::string>& args) {
    std::vector<WorkItem> work;
    if (int code = read_pairs(lib, args, work); code >= 0)
        return code;
    StopSignals stop;
    const int code = set_up(lib, work, stop);
    stop.end_if_caught();
    return code;
}

