/*
 * Turns the lines that the tools print into a completed share and an estimate of the seconds left.
 * enter_stage clears the counts, then take_line parses each line and stores its numbers in atomics
 * that stage_fraction reads. Shader lines also pass through shader_progress, which maps a phase
 * and its count onto one scale. The lift and compile estimates use stage_elapsed_base, so
 * enter_stage and take_line need the same clock.
 */
#include "launcher/src/prepare_progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

struct Phase {
    const char* name;
    double base, span;
};

// The game program's shader phases in the order it runs them; each owns a span of the stage.
constexpr Phase kPhases[] = {
    {"lists", 0.00, 0.01},
    {"scan", 0.01, 0.04},
    {"translate", 0.05, 0.35},
    {"pipelines", 0.40, 0.30},
    {"libraries", 0.70, 0.30},
};

}  // namespace

double prep_now_s() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<double>(ms.count()) / 1000.0;
}

double PrepProgress::stage_fraction() const {
    const double f = stage_frac.load();
    if (f >= 0)
        return std::min(f, 1.0);
    const int d = stage_done.load(), t = stage_total.load();
    if (t <= 0 || d < 0)
        return 0;
    return std::min(static_cast<double>(d) / t, 1.0);
}

void PrepProgress::enter_stage(Stage st, int total, double now) {
    stage = st;
    stage_done = 0;
    stage_total = total;
    eta_s = -1;
    if (st == Shaders)
        stage_frac = -1;
    stage_elapsed_base = now;
}

void PrepProgress::take_line(const char* word, const std::string& line, double now) {
    const char* s = line.c_str();
    if (std::strcmp(word, "shaders") == 0) {
        char phase[32] = "";
        int d = -1, t = -1;
        double elapsed = -1;
        if (std::sscanf(s, "prepare-shaders: %31s %d / %d  elapsed %lf", phase, &d, &t, &elapsed) != 4)
            return;
        stage_done = d;
        stage_total = t;
        shader_progress(phase, d, t);
        if (const char* about = std::strstr(s, "about ")) {
            double left = -1;
            if (std::sscanf(about, "about %lf s left", &left) == 1 && left >= 0)
                eta_s = left;
        } else if (t > 0 && d > 0 && elapsed >= 0) {
            // At 10 s elapsed with 25 of 100 done: 10 * 75 / 25 = 30 s left.
            eta_s = elapsed * (t - d) / d;
        }
        return;
    }
    int d = -1, t = -1;
    if (std::strcmp(word, "lift") == 0) {
        if (std::sscanf(s, "emitted %d/%d chunks", &d, &t) != 2)
            return;
    } else if (std::strcmp(word, "compile") == 0) {
        if (std::sscanf(s, "[%d/%d]", &d, &t) != 2)
            return;
    }
    // Words other than "lift" and "compile" leave both at -1 and end here.
    if (d < 0 || t <= 0)
        return;
    stage_done = d;
    stage_total = t;
    const double in_stage = now - stage_elapsed_base;
    if (d > 0 && in_stage > 1.0)
        eta_s = in_stage * (t - d) / d;
}

void PrepProgress::shader_progress(const char* phase, int done, int total) {
    double f;
    if (std::strcmp(phase, "done") == 0) {
        f = 1.0;
    } else {
        const Phase* p = nullptr;
        for (const Phase& ph : kPhases)
            if (std::strcmp(phase, ph.name) == 0)
                p = &ph;
        if (!p)
            return;
        // A scan with a total of 1 counts as no progress and holds at 0.01; a total of 0 must not
        // reach the division below.
        const bool counted = total > 1 || (total == 1 && std::strcmp(phase, "scan") != 0);
        const double share = counted && done >= 0 ? std::min(static_cast<double>(done) / total, 1.0) : 0.0;
        // "translate" at 50 of 200 gives 0.05 + 0.35 * 0.25 = 0.1375.
        f = p->base + p->span * share;
    }
    // Load and store are two separate steps, which is enough only because one thread writes.
    if (f > stage_frac.load())
        stage_frac = f;
}
