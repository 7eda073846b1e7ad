// --prepare and --openh264, and the stop signals of the long command-line actions.
#include "launcher/src/prepare_cli.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <pthread.h>
#include <unistd.h>

#include "launcher/src/json.h"
#include "launcher/src/library.h"
#include "launcher/src/prepare.h"
#include "launcher/src/video_codec.h"

namespace {

// Indexed by the job's stage number, so the order must follow the stage values and every value
// from 0 to PrepareJob::Finished needs a word: that is the bound print_progress checks.
const char* const kStageWords[] = {"starting", "checking", "lifting", "compiling", "shaders", "done"};

// What the progress printer printed last.
struct Ctx {
    PrepareJob* job = nullptr;
    // With both fields at -1, the first look at a job that stands at stage 0, count 0 already
    // prints a line.
    int last_stage = -1;
    int last_done = -1;
};

// Prints a "prepare: " line when the stage or its done count moved since the last one.
bool print_progress(void* p) {
    Ctx& c = *static_cast<Ctx*>(p);
    const int st = c.job->stage.load(), d = c.job->stage_done.load(), t = c.job->stage_total.load();
    // A change of the total or of the job's line text alone prints nothing; it shows with the next
    // move of the stage or count.
    if (st == c.last_stage && d == c.last_done)
        return false;
    c.last_stage = st;
    c.last_done = d;
    const char* word = st >= 0 && st <= PrepareJob::Finished ? kStageWords[st] : "?";
    std::fprintf(stderr, "prepare: %s %d/%d  %s\n", word, d, t, c.job->line().c_str());
    return false;
}

void print_report(const std::string& game, const PrepareJob::Outcome& o) {
    std::printf("{\"ok\": %s, \"game\": %s, \"kind\": %s, \"headline\": %s, \"explain\": %s, \"hint\": %s, \"log\": %s, "
                "\"elapsed_s\": %.1f}\n",
                o.ok ? "true" : "false", json_quote(game).c_str(), json_quote(o.kind).c_str(),
                json_quote(o.headline).c_str(), json_quote(o.explain).c_str(), json_quote(o.hint).c_str(),
                json_quote(o.log).c_str(), o.elapsed_s);
    std::fflush(stdout);
}

}  // namespace

StopSignals::StopSignals() {
    sigemptyset(&set_);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now{};
        // Given no new action, sigaction only reads the present one. sa_handler has a meaning only
        // without SA_SIGINFO, hence the flag test first. Under nohup SIGHUP reads as SIG_IGN and
        // stays out of the set.
        if (::sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN)
            continue;
        sigaddset(&set_, sig);
    }
    pthread_sigmask(SIG_BLOCK, &set_, &old_mask_);
}

StopSignals::~StopSignals() {
    // A signal that came after the last wait is taken here rather than on unblocking.
    const struct timespec zero = {0, 0};
    // The zero limit makes this a poll that takes one pending signal per round, so a pending
    // SIGINT and SIGTERM need two rounds before the old mask returns.
    while (::sigtimedwait(&set_, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

bool StopSignals::wait(int ms) {
    // Split because tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
    const struct timespec limit = {ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    int sig;
    do {
        // EINTR comes from a signal outside the set; the wait then starts again with the full
        // limit. A timeout gives EAGAIN and ends the loop.
        sig = ::sigtimedwait(&set_, nullptr, &limit);
    } while (sig < 0 && errno == EINTR);
    // The first signal is kept, so a later one does not change what the launcher ends by.
    if (sig > 0 && !caught_)
        caught_ = sig;
    return caught();
}

void StopSignals::end_if_caught() {
    if (!caught_)
        return;
    // Neither death by a signal nor _exit flushes stdio, so buffered output has to go out here.
    std::fflush(nullptr);
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(caught_, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, caught_);
    ::raise(caught_);  // stays pending while blocked, and acts on unblocking
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    // The shell's way of reporting a signal: SIGINT (2) gives 130.
    _exit(128 + caught_);  // not reached unless the signal could not end the launcher
}

int act_prepare(Library& lib, Game& g, bool shaders_only) {
    StopSignals stop;
    PrepareJob::Outcome outcome;
    {
        // The inner block destroys the job before the report is printed and the signal acted on;
        // the outcome is declared outside it so that it survives.
        PrepareJob job(lib.home(), g, shaders_only ? PrepareJob::ShadersOnly : PrepareJob::Full);
        Ctx ctx;
        ctx.job = &job;
        while (!job.done()) {
            // A cancel does not leave the loop: it is repeated each round until the job itself
            // says it is done.
            if (print_progress(&ctx) || stop.caught())
                job.cancel();
            stop.wait(200);
        }
        outcome = job.outcome();
    }
    print_report(g.id, outcome);
    stop.end_if_caught();
    if (outcome.ok)
        return 0;
    return outcome.kind == "shaders" ? 2 : 1;
}

int act_openh264(Library& lib, const std::string& value) {
    std::string err;
    if (!h264_set_enabled(lib.home(), value == "on", &err)) {
        std::fprintf(stderr, "launcher: the video codec could not be switched %s: %s\n", value.c_str(), err.c_str());
        return 1;
    }
    std::printf("OpenH264 Video Codec provided by Cisco Systems, Inc.: %s\n", value.c_str());
    return 0;
}
