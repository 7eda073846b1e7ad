// The Result screen: the outcome of a finished copy check and what to do next.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "launcher/src/library.h"
#include "launcher/src/manifest.h"
#include "launcher/src/ui.h"

using namespace art;

// Draws a finished copy check from result_, top to bottom: icon, headline and texts, then the
// confirmed facts, the folder, the details and a hint. Each block is placed at a running y that
// the block before has moved, so their order in the code is their order on screen, while the
// buttons sit at a fixed height at the bottom. A good result offers only Done; others offer
// Cancel, another folder and, for another game's copy, adding it there. A press hands over to
// finish_flow, start_check or open_browse, and drawing ends.
void Ui::draw_result(ImVec2 mn, ImVec2 mx) {
    const float s = s_;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    panel(mn, mx, s);
    const VerifyResult& r = result_;
    const bool ok = r.kind == VerifyResult::Ok;
    const ImU32 kind_col = ok ? kGood : (r.kind == VerifyResult::Cancelled || r.kind == VerifyResult::OtherGame) ? kWarn : kBad;

    const float x = mn.x + 40 * s, right = mx.x - 40 * s, tx = x + 110 * s, wrap = right - tx;
    float y = mn.y + 36 * s;
    if (ok)
        icon_check(dl, ImVec2(x + 44 * s, y + 44 * s), 44 * s, kGood);
    else
        icon_alert(dl, ImVec2(x + 44 * s, y + 44 * s), 44 * s, kind_col);

    // Draws `text` at (tx + dx, y) and moves y below it by `gap`.
    auto para = [&](ImFont* f, ImU32 col, const std::string& text, float gap, float dx = 0) {
        text_at(f, ImVec2(tx + dx, y), col, text.c_str(), wrap - dx);
        y += text_size(f, text.c_str(), wrap - dx).y + gap;
    };
    para(fonts.title, ok ? kBanana : kCream, r.headline, 12 * s);
    if (!ok && !r.explain.empty()) para(fonts.body, alpha(kCream, 0.9f), r.explain, 12 * s);
    if (!r.note.empty()) para(fonts.small, kMuted, r.note, 10 * s);

    if (ok) {
        // Both sources can give null, so each use of m below has a fallback.
        const Manifest* m = r.matched ? r.matched : manifest_get(result_game_);
        char files[160];
        // The time is raised to at least 1, so a check of 0.2 s reads "checked in 1 s".
        std::snprintf(files, sizeof files, "All %d files present and identical to the original (%s, checked in %.0f s)",
                      m ? (int)m->files.size() : 0, human_bytes(m ? (long long)m->bytes : 0).c_str(),
                      std::max(r.seconds, 1.0));
        const std::string lines[4] = {
            "It is " + (m ? m->name : result_game_) + " (title " + r.title_id + ")",
            "Version " + (m ? m->version : std::string("?")) +
                (!m || m->version == "1.0.0" ? ": the base game, no update applied" : ": the base game with its update applied"),
            files,
            "Nothing was changed: Fernwick only reads your copy",
        };
        y += 6 * s;
        for (const std::string& l : lines) {
            // Drawn before para, which moves y on to the next line.
            icon_check(dl, ImVec2(tx + 16 * s, y + fonts.body->LegacySize / 2), 13 * s, kGood);
            para(fonts.body, kCream, l, 14 * s, 44 * s);
        }
        y += 4 * s;
    }
    para(fonts.small, kMuted, "Folder: " + (r.root.empty() ? result_path_ : r.root), 16 * s);

    if (!r.details.empty()) {
        const float lh = fonts.small->LegacySize + 6 * s;
        // Lines that fit above the 220 units kept free at the bottom, but at least one. At scale
        // 1, 130 units and a line height of 26 give 5; of 12 details four are shown and the fifth
        // line reads "… and more".
        const int room = std::max(1, (int)(((mx.y - 220 * s) - y) / lh));
        const int n = (int)r.details.size();
        const int shown = std::min(n, room);
        dl->AddRectFilled(ImVec2(tx, y), ImVec2(right, y + 20 * s + shown * lh), rgba(0, 0, 0, 110), 12 * s);
        for (int i = 0; i < shown; ++i) {
            const char* text = (i == shown - 1 && shown < n) ? "… and more" : r.details[(size_t)i].c_str();
            dl->AddCircleFilled(ImVec2(tx + 22 * s, y + 10 * s + i * lh + 0.45f * lh), 4 * s, kind_col);
            text_at(fonts.small, ImVec2(tx + 38 * s, y + 10 * s + i * lh), kCream, text);
        }
        y += 20 * s + shown * lh + 16 * s;
    }

    if (!r.hint.empty()) {
        const float hw = (right - tx) - 180 * s;
        // Measured with the width it is drawn with, since the box behind the text goes in first
        // and needs its height.
        const float h = text_size(fonts.body, r.hint.c_str(), hw).y;
        dl->AddRectFilled(ImVec2(tx, y), ImVec2(right, y + h + 28 * s), alpha(kBanana, 36 / 255.0f), 14 * s);
        dl->AddRectFilled(ImVec2(tx, y), ImVec2(tx + 8 * s, y + h + 28 * s), kBanana, 4 * s);
        text_at(fonts.body, ImVec2(tx + 26 * s, y + 14 * s), kBanana, "What to do:");
        text_at(fonts.body, ImVec2(tx + 160 * s, y + 14 * s), kCream, r.hint.c_str(), hw);
    }

    const float by = mx.y - 36 * s - 64 * s, bh = 64 * s;
    if (ok) {
        if (button("##done", "Done", ImVec2(right - 280 * s, by), ImVec2(280 * s, bh), kBanana, true, fonts.big)) {
            finish_flow();
            return;
        }
        // A passed check does not mean the game is built; a non-empty exe does.
        const Game* g = lib_.find(result_game_);
        if (g && !g->exe.empty())
            text_at(fonts.body, ImVec2(tx, by + 16 * s), kGood, "Ready to play.");
        else
            text_at(fonts.body, ImVec2(tx, by + 16 * s), alpha(kCream, 0.85f), "Next: the game gets built for this computer.");
        return;
    }
    // The right edge for the next button, which moves left when the button for the other game is
    // there.
    float bx = right;
    const bool other = r.kind == VerifyResult::OtherGame;
    if (other) {
        const std::string label = std::string("Add to ") + (r.other_game == "tvff" ? "Glacial Frostfall" : "Remaster HD");
        if (button("##other", label.c_str(), ImVec2(bx - 380 * s, by), ImVec2(380 * s, bh), kBanana, true, fonts.big)) {
            start_check(r.other_game, r.root);
            return;
        }
        bx -= 380 * s + 24 * s;
    }
    if (button("##again", "Choose another folder", ImVec2(bx - 340 * s, by), ImVec2(340 * s, bh), other ? kButton : kBanana,
               true, fonts.big)) {
        const std::string from = r.root.empty() ? result_path_ : r.root;
        // Browsing starts beside the folder just checked: "/games/copy" opens "/games". A bare
        // name such as "copy" has no parent and opens itself.
        const std::filesystem::path parent = std::filesystem::path(from).parent_path();
        open_browse(result_game_, parent.empty() ? from : parent.string());
        return;
    }
    if (button("##close", "Cancel", ImVec2(bx - 340 * s - 24 * s - 200 * s, by), ImVec2(200 * s, bh), rgba(90, 60, 34), true,
               fonts.big))
        finish_flow();
}
