// The Prepare screen: the stages of a running preparation with their progress, the overall bar,
// the time, the tool's last line and Cancel; the outcome and Done once it has finished.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "launcher/src/library.h"
#include "launcher/src/manifest.h"
#include "launcher/src/prepare_kit.h"
#include "launcher/src/ui.h"

using namespace art;

namespace {

// Draws one frame of a preparation from the PrepareJob in prep_, choosing between three views. A
// running job gets the stage rows, the overall bar, the clock and Cancel, and the function returns
// there. A job that failed is handed to draw_prep_notice, while a finished or cancelled one keeps
// the rows and gains an outcome text with Done. Done drops the job, ends the flow and refreshes
// the game's library entry, in that order. The clock's start and the seen-running flag below carry
// over from frame to frame.
struct StageRow {
    const char* text;
    int stage;
};
// draw_prepare indexes these rows and its weights array alike and starts a shaders-only run at
// index 3, so a new order must be made in all of them. A row is done once the job's stage number
// exceeds its own.
constexpr StageRow kRows[4] = {
    {"Checking the tools and the space", PrepareJob::Preflight},
    {"Turning your copy's code into C", PrepareJob::Lift},
    {"Compiling and linking", PrepareJob::Compile},
    {"Preparing the shaders", PrepareJob::Shaders},
};

// The window time at which the elapsed clock started: moved while a preparation's first stage
// runs, so the clock shows the time since the tools were found.
double prep_t0 = 0;
// A preparation was seen running: when it ends, its Cancel button (which had the focus) goes, so
// the outcome's Done button takes the focus instead.
bool prep_was_running = false;

// `text` shortened with "…" to fit `width` in `font`, cut at a character boundary.
std::string fit_line(ImFont* font, const std::string& text, float width) {
    if (text_size(font, text.c_str()).x <= width) return text;
    size_t n = text.size();
    while (n > 8 && text_size(font, (text.substr(0, n) + "…").c_str()).x > width) {
        // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut moves back to a
        // character's first byte. In a 10-byte text ending in a two-byte "é", n goes from 10 to 9,
        // then to 8, and the whole letter goes.
        --n;
        while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80) --n;
    }
    return text.substr(0, n) + "…";
}

}  // namespace

void Ui::draw_prepare(ImVec2 mn, ImVec2 mx) {
    const float s = s_;
    const float cx = (mn.x + mx.x) / 2;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    panel(mn, mx, s);
    if (!prep_) return;
    PrepareJob& job = *prep_;
    // Read once, so the whole frame shows one state even if the job ends while it is drawn.
    const bool running = !job.done();
    if (running) {
        prep_was_running = true;
    } else if (prep_was_running) {
        prep_was_running = false;
        // Happens in one frame only, since the flag is cleared first, and before the failure
        // branch, so the notice gets the request too.
        request_focus();
    }
    if (!running && !job.outcome().ok && job.outcome().kind != "cancelled") {
        draw_prep_notice(mn, mx);
        return;
    }

    float y = mn.y + 34 * s;
    text_center(fonts.title, cx, y, kBanana, prep_shaders_only_ ? "Preparing the shaders" : "Preparing the game");
    y += fonts.title->LegacySize + 8 * s;
    const Manifest* m = manifest_get(prep_game_);
    text_center(fonts.body, cx, y, kCream, m ? m->name.c_str() : prep_game_.c_str());
    y += fonts.body->LegacySize + 26 * s;

    // The overall share, each stage weighted by its usual duration.
    const int stage = job.stage.load();
    const PrepProfile* prof = prep_profile(prep_game_);
    const double lift_w = prof ? prof->lift_s : 100, comp_w = prof ? prof->compile_s : 500;
    // With no profile the weights are 2, 100, 500 and 0.15 * 500 = 75, 677 in all; half way
    // through compiling gives (2 + 100 + 250) / 677, shown as 52%. In a shaders-only run the bar
    // is that stage's own fraction.
    const double weights[4] = {
        prep_shaders_only_ ? 0.0 : 2.0,
        prep_shaders_only_ ? 0.0 : lift_w,
        prep_shaders_only_ ? 0.0 : comp_w,
        prep_shaders_only_ ? 1.0 : 0.15 * std::max(lift_w, comp_w),
    };
    double done_w = 0, total_w = 0;
    for (int i = 0; i < 4; ++i) {
        total_w += weights[i];
        if (stage > kRows[i].stage)
            done_w += weights[i];
        else if (running && stage == kRows[i].stage)
            done_w += weights[i] * std::clamp(job.stage_fraction(), 0.0, 1.0);
    }
    const double overall = total_w > 0 ? done_w / total_w : 0;

    const float pad = 40 * s;
    const float bar_w = std::min(mx.x - mn.x - 2 * pad, 900 * s);
    const float obx = cx - bar_w / 2;
    // From here the positions are stacked upwards from the bottom edge, each resting on the one
    // before: button, last line, time, percentage, bar.
    const float btn_y = mx.y - 34 * s - 60 * s;
    const float line_y = btn_y - 14 * s - fonts.small->LegacySize;
    const float time_y = line_y - 8 * s - fonts.small->LegacySize;
    const float pct_y = time_y - 6 * s - fonts.big->LegacySize;
    const float bar_y = pct_y - 12 * s - 26 * s;
    const float outcome_y = mx.y - 190 * s;
    // Taken from the higher of the bar and the outcome text in both views, so the rows do not jump
    // when the job ends.
    const float rows_end = std::min(outcome_y, bar_y) - 14 * s;
    const int nrows = prep_shaders_only_ ? 1 : 4;
    // At scale 1, 200 units for four rows give 50 each. With 120 units the share of 30 is raised
    // to 40, and the check in the loop leaves out the fourth row.
    const float row_h = std::clamp((rows_end - y - 6 * s) / nrows, 40 * s, 56 * s);

    int shown = 0;
    for (int i = prep_shaders_only_ ? 3 : 0; i < 4; ++i, ++shown) {
        const float ry = y + 6 * s + shown * row_h;
        if (ry + row_h > rows_end + 1) break;
        const bool is_done = stage > kRows[i].stage;
        const bool is_run = running && stage == kRows[i].stage;
        const ImVec2 mark(obx + 20 * s, ry + row_h / 2);
        if (is_done)
            icon_check(dl, mark, 16 * s, kGood);
        else if (is_run)
            spinner(dl, mark, 15 * s, t_, kBanana, 5 * s);
        else
            dl->AddCircle(mark, 12 * s, alpha(kCream, 0.35f), 0, 3 * s);
        text_at(fonts.big, ImVec2(obx + 56 * s, ry + (row_h - fonts.big->LegacySize) / 2),
                is_done || is_run ? kCream : alpha(kCream, 0.55f), kRows[i].text);
        if (!is_run) continue;
        const int d = job.stage_done.load(), t = job.stage_total.load();
        // Without a usable total the bar stays empty and the count is "…"; this also keeps the
        // division from meeting zero.
        const bool unknown = t < 1 || d < 0;
        const float f = unknown ? 0.0f : std::min((float)d / (float)t, 1.0f);
        const float x0 = obx + 0.58f * bar_w - 10 * s, w = 0.42f * bar_w, cy = ry + row_h / 2;
        dl->AddRectFilled(ImVec2(x0, cy - 8 * s), ImVec2(x0 + w, cy + 8 * s), rgba(0, 0, 0, 130), 8 * s);
        if (f > 0) dl->AddRectFilled(ImVec2(x0, cy - 8 * s), ImVec2(x0 + std::max(f * w, 16 * s), cy + 8 * s), kBanana, 8 * s);
        char count[48];
        if (unknown)
            std::snprintf(count, sizeof count, "…");
        else
            std::snprintf(count, sizeof count, "%d / %d", d, t);
        const ImVec2 ts = text_size(fonts.small, count);
        text_at(fonts.small, ImVec2(x0 - 14 * s - ts.x, cy - ts.y / 2), kMuted, count);
    }

    if (running) {
        dl->AddRectFilled(ImVec2(obx, bar_y), ImVec2(obx + bar_w, bar_y + 26 * s), rgba(0, 0, 0, 140), 13 * s);
        if (overall > 0)
            dl->AddRectFilled(ImVec2(obx, bar_y), ImVec2(obx + std::max((float)overall * bar_w, 26 * s), bar_y + 26 * s),
                              kBanana, 13 * s);
        dl->AddRect(ImVec2(obx, bar_y), ImVec2(obx + bar_w, bar_y + 26 * s), kPanelEdge, 13 * s, 0, 2.5f * s);
        char pct[16];
        std::snprintf(pct, sizeof pct, "%.0f%%", overall * 100);
        text_center(fonts.big, cx, pct_y, kCream, pct);

        if (stage == PrepareJob::Preflight && job.stage_total.load() <= 1 && job.stage_done.load() == 0) prep_t0 = t_;
        const int secs = (int)std::max(0.0, (double)t_ - prep_t0);
        const double eta = job.eta_s.load();
        char times[96];
        // A negative estimate is treated as none. Minutes run past 60: 3700 s reads 61:40.
        if (eta >= 0) {
            const int left = (int)eta;
            std::snprintf(times, sizeof times, "%d:%02d elapsed  ·  about %d:%02d left", secs / 60, secs % 60, left / 60,
                          left % 60);
        } else {
            std::snprintf(times, sizeof times, "%d:%02d elapsed", secs / 60, secs % 60);
        }
        text_center(fonts.small, cx, time_y, kMuted, times);
        text_center(fonts.small, cx, line_y, alpha(kCream, 0.55f), fit_line(fonts.small, job.line(), bar_w).c_str());
        if (button("##pcancel", "Cancel", ImVec2(cx - 120 * s, btn_y), ImVec2(240 * s, 60 * s), rgba(90, 60, 34), true,
                   fonts.big))
            job.cancel();
        return;
    }

    // Failures left above, so what is not ok here is a cancelled job.
    const bool ok = job.outcome().ok;
    const char* title = ok ? "Done — ready to play" : "Cancelled";
    text_center(fonts.big, cx, outcome_y, ok ? kBanana : kCream, title);
    if (ok)
        icon_check(dl, ImVec2(cx - text_size(fonts.big, title).x / 2 - 30 * s, outcome_y + fonts.big->LegacySize / 2),
                   18 * s, kGood);
    text_center(fonts.body, cx, outcome_y + fonts.big->LegacySize + 10 * s, kCream,
                ok ? "The game is built on this computer." : "Prepare again to continue where it stopped.", bar_w);
    if (button("##pdone", "Done", ImVec2(cx - 140 * s, mx.y - 34 * s - 62 * s), ImVec2(280 * s, 62 * s), kBanana, true,
               fonts.big)) {
        // `job` refers to what this releases, so it must not be used below.
        prep_.reset();
        finish_flow();
        if (Game* g = lib_.find(prep_game_)) lib_.refresh(*g);
    }
}
