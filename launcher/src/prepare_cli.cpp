// --prepare and --openh264.
#include "launcher/src/prepare_cli.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "launcher/src/json.h"
#include "launcher/src/library.h"
#include "launcher/src/prepare.h"
#include "launcher/src/video_codec.h"

namespace {

const char* const kStageWords[] = {"starting", "checking", "lifting", "compiling", "shaders", "done"};

// What the progress printer printed last.
struct Ctx {
    PrepareJob* job = nullptr;
    int last_stage = -1;
    int last_done = -1;
};

// Prints a "prepare: " line when the stage or its done count moved since the last one.
bool print_progress(void* p) {
    Ctx& c = *static_cast<Ctx*>(p);
    const int st = c.job->stage.load(), d = c.job->stage_done.load(), t = c.job->stage_total.load();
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

int act_prepare(Library& lib, Game& g, bool shaders_only) {
    PrepareJob::Outcome outcome;
    {
        PrepareJob job(lib.home(), g, shaders_only ? PrepareJob::ShadersOnly : PrepareJob::Full);
        Ctx ctx;
        ctx.job = &job;
        while (!job.done()) {
            if (print_progress(&ctx))
                job.cancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        outcome = job.outcome();
    }
    print_report(g.id, outcome);
    if (outcome.ok)
        return 0;
    return outcome.kind == "shaders" ? 2 : 1;
}

int act_openh264(Library& lib, const std::string& value) {
    h264_set_enabled(lib.home(), value == "on");
    std::printf("OpenH264 Video Codec provided by Cisco Systems, Inc.: %s\n", value.c_str());
    return 0;
}
