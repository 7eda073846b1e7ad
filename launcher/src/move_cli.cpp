/*
 * Carries out library moves for the command line and settles the start-up migration. Both run the
 * mover on a second thread while the calling thread polls the atomics of a shared LibraryMove, and
 * read its results only after the join. Progress goes to standard error, so standard output
 * carries just the JSON report. The migration side picks one outcome from the plan and the given
 * choice: stay, postpone, ask or move now.
 */
#include "launcher/src/move_cli.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "launcher/src/json.h"
#include "launcher/src/library_move.h"
#include "launcher/src/migration.h"
#include "launcher/src/relocate.h"

namespace {

// Runs `work` on a thread and prints a progress line every 300 ms while it copies; `to` is
// filled in on the line when asked (the mover writes it before it sets `total`).
template <typename Work>
void wait_for_move(LibraryMove& m, const char* format, bool with_to, Work work) {
    std::thread mover(work);
    // The loop ends only once `work` has set `finished`, so it must do so on failure too. Sleeping
    // first means even a quick move takes about 300 ms.
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const long long total = m.total.load();
        // `total` is 0 until the mover has set it; skipping that avoids dividing by zero. With 250
        // of 1000 done the line shows 0.250.
        if (total > 0) {
            const double f = double(m.done.load()) / double(total);
            if (with_to)
                std::fprintf(stderr, format, f, m.to.c_str());
            else
                std::fprintf(stderr, format, f);
            std::fflush(stderr);
        }
    } while (!m.finished.load());
    mover.join();
}

}  // namespace

int move_library_now(const std::string& library, const std::string& dir) {
    LibraryMove m;
    wait_for_move(m, "progress %.3f moving the library\n", false, [&] { move_library(library, dir, m); });
    std::printf("{\"ok\": %s, \"from\": %s, \"to\": %s, \"backup\": %s, \"headline\": %s, \"explain\": %s}\n",
                m.ok ? "true" : "false", json_quote(m.from).c_str(), json_quote(m.to).c_str(),
                json_quote(m.backup).c_str(), json_quote(m.headline).c_str(), json_quote(m.explain).c_str());
    std::fflush(stdout);
    return m.ok ? 0 : 1;
}

bool settle_migration(const std::string& choice, const std::string& action, const Migration& mig, bool& ask,
                      std::string& notice) {
    ask = false;
    if (!choice.empty() && !mig.ask())
        std::fprintf(stderr, "launcher: --library-choice: nothing to choose (%s)\n",
                     mig.stay ? "already kept where it is"
                     : mig.busy ? "a game is running from the old place"
                                : "no old library to move");
    // Tested before `needed`, because plan_migration returns a stay plan with `needed` still
    // false.
    if (mig.stay) {
        set_base_home(mig.from);
        return true;
    }
    if (!mig.needed)
        return false;

    // Set before any outcome is chosen, so a postponed, declined or failed migration leaves the
    // old folder as default; migrate_library switches it once everything has moved.
    set_base_home(mig.from);
    const bool run_now = !choice.empty() || !mig.ask();
    // Must come first: a busy plan makes ask() false and so `run_now` true, which would otherwise
    // start the move under a running game.
    if (mig.busy) {
        notice = "Your library stays in " + mig.from +
                 " for now: a game is running from there. Open Fernwick again afterwards to choose where it goes.";
    } else if (mig.ask() && choice == "keep") {
        std::string err;
        if (keep_library_here(mig, err))
            std::fprintf(stderr, "launcher: your library stays in %s\n", mig.from.c_str());
        else
            notice = "Your library stays in " + mig.from + ", but that choice could not be recorded: " + err;
    } else if (!run_now) {
        ask = action.empty();
        if (!action.empty())
            notice = "Your library is still in " + mig.from + ". Open Fernwick to choose where it goes (new in 1.0.7).";
    } else {
        // Empty means beside the launcher. "/mnt/games" is used as given when the player could be
        // asked, but dropped when the library is already kept elsewhere.
        const std::string picked = mig.ask() && choice != "here" ? choice : std::string();
        LibraryMove mv;
        wait_for_move(mv, "progress %.3f moving your library to %s\n", true,
                      [&] { migrate_library(mig, picked, mv); });
        if (mv.ok) {
            // A library kept elsewhere stays there: only the data folder around it moved.
            if (mig.library != mig.from)
                std::fprintf(stderr, "launcher: Fernwick's data moved from %s to %s; your library stays in %s\n",
                             mig.from.c_str(), mv.to.c_str(), mig.library.c_str());
            else
                std::fprintf(stderr, "launcher: your library moved from %s to %s\n", mig.from.c_str(), mv.to.c_str());
            if (!mv.backup.empty())
                std::fprintf(stderr, "launcher: a copy of your saves is on your Desktop: %s\n", mv.backup.c_str());
        } else {
            notice = "Your library stays in " + mig.from + ": moving it failed. " + mv.headline + " " + mv.explain;
        }
    }
    return true;
}
