// The Checking screen: progress of a running copy check, with a Stop button.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "launcher/src/manifest.h"
#include "launcher/src/ui.h"

using namespace art;

void Ui::draw_checking(ImVec2 mn, ImVec2 mx) {
    const float s = s_;
    const float cx = (mn.x + mx.x) / 2;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    panel(mn, mx, s);
    if (!job_) return;
    VerifyJob& job = *job_;

    const float y0 = mn.y + 40 * s;
    text_center(fonts.title, cx, y0, kBanana, "Checking your copy");
    const float y1 = y0 + fonts.title->LegacySize + 10 * s;
    const Manifest* m = manifest_get(job.game());
    text_center(fonts.body, cx, y1, kCream, m ? m->name.c_str() : job.game().c_str());
    const float y2 = y1 + fonts.body->LegacySize + 6 * s;
    text_center(fonts.small, cx, y2, kMuted, job.path().c_str());

    const long long done = job.done_bytes.load(), total = job.total_bytes.load();
    const float frac = total >= 1 ? (float)std::clamp((double)done / (double)total, 0.0, 1.0) : 0.0f;
    const float bw = std::min(mx.x - mn.x - 120 * s, 820 * s), bh = 34 * s;
    const float bx = cx - bw / 2, by = y2 + 70 * s;
    dl->AddRectFilled(ImVec2(bx, by), ImVec2(bx + bw, by + bh), rgba(0, 0, 0, 140), bh / 2);
    if (frac > 0) dl->AddRectFilled(ImVec2(bx, by), ImVec2(bx + std::max(frac * bw, bh), by + bh), kBanana, bh / 2);
    dl->AddRect(ImVec2(bx, by), ImVec2(bx + bw, by + bh), kPanelEdge, bh / 2, 0, 3 * s);
    for (float k = 0.1f; k < 1.0f; k += 0.1f)
        if (bx + k * bw > bx + frac * bw) dl->AddCircleFilled(ImVec2(bx + k * bw, by + bh / 2), 4 * s, alpha(kBanana, 0.35f));
    banana(dl, ImVec2(bx + frac * bw, by - 26 * s), 52 * s, std::sin(4 * t_) * 0.15f - 0.4f);

    const float y3 = by + bh + 24 * s;
    const int phase = job.phase.load();
    if (phase == VerifyJob::Starting || phase == VerifyJob::Listing) {
        text_center(fonts.body, cx, y3, kCream, "Looking at the files…");
    } else {
        char line[160];
        std::snprintf(line, sizeof line, "%s of %s  ·  %d of %d files", human_bytes(done).c_str(), human_bytes(total).c_str(),
                      job.files_done.load(), job.files_total.load());
        text_center(fonts.body, cx, y3, kCream, line);
    }
    text_center(fonts.small, cx, y3 + fonts.body->LegacySize + 12 * s, kMuted,
                "Every file is compared with the original game. Nothing is changed or uploaded.");

    if (button("##stop", "Stop", ImVec2(cx - 120 * s, mx.y - 40 * s - 62 * s), ImVec2(240 * s, 62 * s), rgba(90, 60, 34),
               true, fonts.big))
        job.cancel();
}
