// The progress of a Prepare as other threads see it: the stage, the item counts of the stage, an
// estimate of the seconds left and, for the shader stage, a fraction from the tool's phases.
//
// The job thread is the only writer; any thread reads the atomics at will. Two values read one
// after the other may come from different moments, so readers treat a total <= 0 or a negative
// count as nothing done.
#pragma once

#include <atomic>
#include <string>

struct PrepProgress {
    enum Stage : int { Starting = 0, Preflight = 1, Lift = 2, Compile = 3, Shaders = 4, Finished = 5 };

    std::atomic<int> stage{Starting};     // never goes back
    std::atomic<int> stage_done{0};       // items done in the stage
    std::atomic<int> stage_total{-1};     // items in the stage, -1 unknown
    std::atomic<double> eta_s{-1};        // seconds left in the stage, -1 unknown
    std::atomic<double> stage_frac{-1};   // shader stage's fraction by phase, -1: use the counts

    // The stage's completed share, 0 to 1: stage_frac when it is known, else done / total.
    double stage_fraction() const;

    // Job thread only below.

    // Starts `st` at time `now` (seconds): no items done, `total` items, no estimate. The shader
    // stage also forgets the fraction; the other stages leave it alone.
    void enter_stage(Stage st, int total, double now);

    // Takes one trimmed, non-empty output line of a tool run with the parse word `word` ("lift":
    // "emitted D/T chunks"; "compile": "[D/T]"; "shaders": "prepare-shaders: PHASE D / T  elapsed
    // S" with an optional "about S s left"; any other word: no progress form). `now` is the
    // monotonic time in seconds.
    void take_line(const char* word, const std::string& line, double now);

    // Raises stage_frac to the point that `done` of `total` items of `phase` reach; never lowers
    // it. Unknown phases change nothing; "done" means 1.
    void shader_progress(const char* phase, int done, int total);

    double stage_elapsed_base = 0;  // monotonic seconds at the start of the current stage
};

// The monotonic clock in whole milliseconds, as seconds.
double prep_now_s();
