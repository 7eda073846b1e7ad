// Library moves in the window: starting a move or the migration of the older per-user library,
// the screen that shows it running and its outcome, and the question where the library should
// live.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>

#include <algorithm>

#include "launcher/src/library.h"
#include "launcher/src/relocate.h"
#include "launcher/src/ui.h"

using namespace art;

void Ui::start_library_move(const std::string& picked) {
    if (migrate_pick_) {
        start_migration(migration_, picked);
        return;
    }
    if (move_thread_.joinable()) {
        if (move_ && !move_->finished.load()) return;  // one move at a time
        move_thread_.join();
    }
    move_ = std::make_unique<LibraryMove>();
    move_->own_game_runs = lib_.any_running();
    flow_ = Moving;
    request_focus();
    LibraryMove* m = move_.get();
    move_thread_ = std::thread([m, from = lib_.home(), picked] { move_library(from, picked, *m); });
}

void Ui::start_migration(const Migration& plan, const std::string& picked) {
    if (move_thread_.joinable()) return;
    migration_ = plan;
    browse_library_ = false;
    migrate_pick_ = false;
    move_ = std::make_unique<LibraryMove>();
    move_->own_game_runs = lib_.any_running();
    flow_ = Moving;
    request_focus();
    LibraryMove* m = move_.get();
    move_thread_ = std::thread([m, plan, picked] { migrate_library(plan, picked, *m); });
}

void Ui::ask_migration(const Migration& plan) {
    migration_ = plan;
    flow_ = Choose;
    request_focus();
}

void Ui::migration_choice(const std::string& what) {
    if (!migration_.needed) return;
    if (what == "folder") {
        migrate_pick_ = true;
        browse_import_ = false;
        browse_library_ = true;
        open_browse("", "");
        return;
    }
    if (what == "here") {
        start_migration(migration_, "");
        return;
    }
    if (what == "keep") {
        std::string err;
        if (keep_library_here(migration_, err))
            toast("Your library stays in " + migration_.from + ". You can move it any time: About, Move library.", kGood);
        else
            toast("Your library stays where it is, but that choice could not be saved: " + err, kBad);
    }
    migration_ = Migration();
    finish_flow();
}

void Ui::draw_moving(ImVec2 mn, ImVec2 mx) {
    const float s = s_;
    const bool done = move_ && move_->finished.load();
    const bool mig = migration_.needed;
    const float cx = (mn.x + mx.x) / 2;
    const float wrap = (mx.x - mn.x) - 120 * s;
    float y = mn.y + 40 * s;

    panel(mn, mx, s, kPanel);
    const bool ok = done && move_->ok;
    text_center(fonts.title, cx, y, kBanana,
                !done ? "Moving your library" : ok ? "Your library moved" : "The library stayed where it was");
    if (mig && !done) {
        y += 12 * s + fonts.title->LegacySize;
        std::string line = "From " + migration_.from;
        if (move_ && move_->named.load() && !move_->to.empty()) line += " to " + move_->to;
        line += ".";
        text_center(fonts.small, cx, y, kMuted, line.c_str(), wrap);
    }
    y += 30 * s + fonts.title->LegacySize;

    if (done) {
        if (ok) {
            text_center(fonts.body, cx, y, kCream, move_->to.c_str(), wrap);
            y += 12 * s + fonts.body->LegacySize;
            text_center(fonts.small, cx, y, kMuted,
                        mig ? "Builds, saves, settings and logs are there now, and Fernwick will keep using that folder."
                            : "Builds, saves and logs are there now, and the launcher will keep using that folder.",
                        wrap);
            if (!move_->backup.empty()) {
                y += 22 * s + 2 * fonts.small->LegacySize;
                text_center(fonts.body, cx, y, kGood,
                            "Don't worry about your saves: they are in your games, and a copy is on your Desktop:", wrap);
                y += 14 * s + 2 * fonts.body->LegacySize;
                text_center(fonts.small, cx, y, kCream, move_->backup.c_str(), wrap);
            }
        } else {
            text_center(fonts.big, cx, y, kCream, move_->headline.c_str(), wrap);
            if (!move_->explain.empty()) {
                y += 12 * s + fonts.big->LegacySize;
                text_center(fonts.small, cx, y, kMuted, move_->explain.c_str(), wrap);
            }
        }
        if (button("##mvdone", "Done", ImVec2(cx - 140 * s, mx.y - 34 * s - 62 * s), ImVec2(280 * s, 62 * s), kBanana, true,
                   fonts.big)) {
            if (move_thread_.joinable()) move_thread_.join();
            if (ok && mig) {
                contain_temp_files(default_launcher_home());
                lib_.relocate(launcher_home(""));
            } else if (ok) {
                lib_.relocate(move_->to);
            } else if (mig) {
                notice_ = "Your library stays in " + migration_.from + ": " + move_->headline;
            }
            migration_ = Migration();
            move_.reset();
            finish_flow();
            set_tab(About);
        }
        return;
    }

    const long long d = move_ ? move_->done.load() : 0;
    const long long t = move_ ? move_->total.load() : 0;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (t < 1) {
        spinner(dl, ImVec2(cx, y + 20 * s), 30 * s, t_, kBanana, 6 * s);
        y += 70 * s;
    } else {
        const float bw = std::min(wrap, 820 * s), bh = 34 * s;
        const ImVec2 b0(cx - bw / 2, y);
        dl->AddRectFilled(b0, b0 + ImVec2(bw, bh), rgba(0, 0, 0, 140), bh / 2);
        if ((double)d / (double)t > 0) {
            const float fill = std::max(bw * (float)((double)d / (double)t), bh);
            dl->AddRectFilled(b0, b0 + ImVec2(std::min(fill, bw), bh), kBanana, bh / 2);
        }
        dl->AddRect(b0, b0 + ImVec2(bw, bh), kPanelEdge, bh / 2, 0, 3 * s);
        y += 24 * s + bh;
        const std::string counts = human_bytes(d) + " of " + human_bytes(t);
        text_center(fonts.body, cx, y, kCream, counts.c_str());
    }
    y += 16 * s + fonts.body->LegacySize;
    text_center(fonts.small, cx, y, kMuted,
                "Keep the launcher open. Your saves are copied to your Desktop first; if anything goes wrong, your "
                "library stays where it was.",
                wrap);
}

void Ui::draw_choose(ImVec2 mn, ImVec2 mx) {
    const float s = s_;
    const float m = (mn.x + mx.x) / 2;
    const float w = mx.x - mn.x - 80 * s;
    panel(mn, mx, s);
    float y = mn.y + 34 * s;
    text_center(fonts.title, m, y, kBanana, "New: Fernwick in one folder");
    y += fonts.title->LegacySize + 16 * s;
    const std::string intro =
        "This version can keep everything (your games, builds, saves and settings) together in one folder you choose, "
        "so it is tidier and easy to back up or remove. Right now it is in " +
        migration_.from + ".";
    text_center(fonts.body, m, y, kCream, intro.c_str(), w);
    y += text_size(fonts.body, intro.c_str(), w).y + 18 * s;
    const char* safe =
        "Your saves are safe: before anything moves, a copy of them goes to your Desktop, and they move with your games too.";
    text_center(fonts.small, m, y, kGood, safe, w);
    y += text_size(fonts.small, safe, w).y + 14 * s;
    text_center(fonts.small, m, y, kMuted, "If you keep it where it is, nothing changes and this is not asked again.", w);

    const float bh = 66 * s, gap = 20 * s;
    const float bw = std::min((w - 40 * s) / 3, 340 * s);
    const float left = m - (3 * bw + 2 * gap) / 2;
    const float top = mx.y - 176 * s;
    // Drawn right to left, so that a pending focus request lands on the recommended answer.
    if (button("##chhere", "Next to Fernwick", ImVec2(left + 2 * (bw + gap), top), ImVec2(bw, bh), kBanana, true, fonts.body))
        migration_choice("here");
    if (button("##chfolder", "Choose a folder\xE2\x80\xA6", ImVec2(left + bw + gap, top), ImVec2(bw, bh), kButton, true,
               fonts.body))
        migration_choice("folder");
    if (button("##chkeep", "Keep it where it is", ImVec2(left, top), ImVec2(bw, bh), kButton, true, fonts.body))
        migration_choice("keep");
    text_center(fonts.small, left + 2 * (bw + gap) + bw / 2, top + bh + 10 * s, kMuted, "(recommended)");
    if (button("##chlater", "Ask me later", ImVec2(m - 130 * s, mx.y - 82 * s), ImVec2(260 * s, 52 * s), rgba(70, 54, 30),
               true, fonts.small))
        migration_choice("later");
}
