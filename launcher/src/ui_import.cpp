// The Import flow: a spinner while the build is copied in, then the outcome with a Done button.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>

#include "launcher/src/library.h"
#include "launcher/src/manifest.h"
#include "launcher/src/ui.h"

using namespace art;

void Ui::draw_import(ImVec2 mn, ImVec2 mx) {
    const float s = s_;
    const float cx = (mn.x + mx.x) / 2;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    panel(mn, mx, s);

    float y = mn.y + 40 * s;
    text_center(fonts.title, cx, y, kBanana, "Importing a build");
    y += fonts.title->LegacySize + 10 * s;
    const Manifest* m = manifest_get(flow_game_);
    text_center(fonts.body, cx, y, kCream, m ? m->name.c_str() : flow_game_.c_str());
    y += 60 * s;

    if (!import_done_.load()) {
        spinner(dl, ImVec2(cx, y), 30 * s, t_, kBanana, 6 * s);
        y += 70 * s;
        text_center(fonts.body, cx, y, kCream, "Copying the build into this computer…");
        text_center(fonts.small, cx, y + fonts.body->LegacySize + 16 * s, kMuted,
                    "Your saves and settings here are not touched.");
        return;
    }

    const ImportOutcome& r = import_out_;
    const char* headline = r.ok ? "The build is in" : r.headline.c_str();
    // The check mark stands left of the headline, clear of its letters.
    if (r.ok) icon_check(dl, ImVec2(cx - text_size(fonts.big, headline).x / 2 - 30 * s, y + 20 * s), 22 * s, kGood);
    text_center(fonts.big, cx, y, r.ok ? kBanana : kCream, headline);
    y += fonts.big->LegacySize + 12 * s;
    if (r.ok) {
        text_center(fonts.body, cx, y, kCream, r.build.c_str());
        text_center(fonts.small, cx, y + fonts.body->LegacySize + 10 * s, kMuted,
                    "Checked against your copy of the game. Saves and settings stayed as they were.");
    } else {
        const float wrap = (mx.x - mn.x) - 120 * s;
        if (!r.explain.empty()) {
            text_center(fonts.small, cx, y, kMuted, r.explain.c_str(), wrap);
            // A wrapped explanation pushes the hint down by all its lines.
            y += text_size(fonts.small, r.explain.c_str(), wrap).y + 10 * s;
        }
        if (!r.hint.empty()) text_center(fonts.small, cx, y, kBanana, r.hint.c_str(), wrap);
    }

    if (button("##idone", "Done", ImVec2(cx - 140 * s, mx.y - 34 * s - 62 * s), ImVec2(280 * s, 62 * s), kBanana, true,
               fonts.big)) {
        if (import_thread_.joinable()) import_thread_.join();
        finish_flow();
        if (Game* g = lib_.find(flow_game_)) lib_.refresh(*g);
    }
}
