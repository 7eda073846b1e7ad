// The window's release check, the offer of a newer release, the update progress and result
// screens, and the restart into an installed launcher.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <SDL3/SDL.h>
#include <imgui.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "launcher/src/env.h"
#include "launcher/src/files.h"
#include "launcher/src/library.h"
#include "launcher/src/proc.h"
#include "launcher/src/relocate.h"
#include "launcher/src/ui.h"

using namespace art;

namespace fs = std::filesystem;

namespace {

constexpr char kUpdateNote[] = "Download the Windows ZIP and extract it over your Fernwick folder.";
constexpr ImU32 kLater = rgba(70, 54, 30, 255);
constexpr ImU32 kStop = rgba(90, 60, 34, 255);

}  // namespace

// Starts a background query and leaves checked_ false until take_update_check() collects its
// answer. When the environment turns checks off, the early return leaves checked_ and any earlier
// update_info_ as they were.
void Ui::start_update_check() {
    if (env_has("FW_LAUNCHER_NO_UPDATE") || under_hearthdeck()) return;
    checked_ = false;
    // A check that still runs is waited for when the new one replaces it.
    checker_ = std::make_unique<UpdateChecker>(lib_.home());
}

// Polls without blocking: until the checker reports done(), a call changes nothing. The done()
// test must come before info(), because the worker thread may still be writing the result until
// then.
void Ui::take_update_check() {
    if (!checker_ || !checker_->done()) return;
    // info() refers to a member of the checker, so the result is taken before reset() destroys it.
    update_info_ = checker_->info();
    checker_.reset();
    checked_ = true;
    // The offer may not interrupt another flow or a scripted run. The declined version is compared
    // as plain text: with "declined" at 1.4.0, release 1.4.0 stays quiet while 1.5.0 is offered.
    // update_info_ is filled either way, so start_update() still works for a release that was not
    // offered. A failed check is reported only to a player on the About tab.
    if (update_info_.available && flow_ == None && !scripted_ &&
        update_ini_value(lib_.home(), "declined") != update_info_.version)
        show_update_ask();
    else if (!update_info_.err.empty() && tab_ == About)
        toast("Update check failed: " + update_info_.err, kBad);
}

// Moves a finished job's result into update_outcome_ and switches to the result screen. That
// screen reads only update_outcome_, so the job can be destroyed here. The job's plain fields are
// written by its thread and may be read only once done() is true.
void Ui::take_update_job() {
    if (!update_ || !update_->done()) return;
    // This reference points into the job owned by update_, so it must not be used after the
    // reset() below.
    const UpdateJob& j = *update_;
    update_outcome_.ok = j.ok;
    update_outcome_.cancelled = j.cancelled;
    update_outcome_.err = j.err;
    update_outcome_.from = j.from_version;
    update_outcome_.to = j.to_version;
    update_outcome_.installed = j.installed_dir;
    update_outcome_.backup = j.backup_dir;
    update_outcome_.saved = j.saved;
    update_outcome_.need_prepare = j.need_prepare;
    // An installed version is not offered again.
    if (update_outcome_.ok && !update_outcome_.to.empty()) update_ini_set(lib_.home(), "declined", update_outcome_.to);
    update_.reset();
    flow_ = UpdateResult;
    request_focus();
}

// Sends the player to the release page; no UpdateJob is created here. The call does nothing
// without an available release or while a job exists.
void Ui::start_update() {
    if (!update_info_.available || update_ || under_hearthdeck()) return;
    // Success means that the system accepted the request to open the address, not that the page
    // has loaded.
    if (SDL_OpenURL(kReleasePage)) {
        toast("Extract the new ZIP over your Fernwick folder.", kGood);
    } else {
        std::fprintf(stderr, "launcher: cannot open %s: %s\n", kReleasePage, SDL_GetError());
        // The player still needs the address to get the new version by hand; it stands on a line
        // of its own, so that wrapping never breaks it.
        toast(std::string("The release page could not be opened. Get the new ZIP from\n") + kReleasePage +
                  "\nand extract it over your Fernwick folder.",
              kBad);
    }
    // The offer closes whether or not the page opened, since the toast carries the next step. Any
    // other flow is left as it is.
    if (flow_ == UpdateAsk) finish_flow();
}

void Ui::show_update_ask() {
    flow_ = UpdateAsk;
    request_focus();
}

// Stores the version that take_update_check() compares against, so this release is not offered
// again but a later one is. An empty version is not written, as it would replace the stored one
// with nothing.
void Ui::decline_update() {
    if (!update_info_.version.empty()) update_ini_set(lib_.home(), "declined", update_info_.version);
    finish_flow();
}

// Starts the new program first and sets quit_ only when that worked. Each failure leaves this
// window running with a toast that names the path.
void Ui::restart_launcher() {
    std::string program;
    // The first match wins: the AppImage, then the portable folder if it exists, then the copy
    // installed under the library's home. For example, FW_PORTABLE_EXE=/opt/fw gives
    // /opt/fw/AppRun when /opt/fw is a folder.
    if (env_nonempty("APPIMAGE"))
        program = env_get("APPIMAGE");
    else if (env_nonempty("FW_PORTABLE_EXE") && exists_dir(env_get("FW_PORTABLE_EXE")))
        program = env_get("FW_PORTABLE_EXE") + "/AppRun";
    else
        program = lib_.home() + "/app/current/fernwick-launcher";
    std::error_code ec;
    const fs::path absolute = fs::absolute(program, ec);
    // Normalising works on the text alone: /opt/a/../b becomes /opt/b, and symbolic links are not
    // resolved. If absolute() fails, the path stays as it was chosen.
    if (!ec) program = absolute.lexically_normal().string();
    if (::access(program.c_str(), X_OK) != 0) {
        toast("The new launcher is not at " + program, kBad);
        return;
    }
    // Passing ec keeps a failure from throwing, so a missing log folder does not by itself stop
    // the restart.
    fs::create_directories(lib_.home() + "/logs", ec);
    std::vector<std::string> argv = {program};
    // The new launcher keeps the library that this run was told to use.
    if (launcher_home_fixed()) {
        argv.push_back("--home");
        argv.push_back(lib_.home());
    }
    if (proc_spawn(argv, fs::path(program).parent_path().string(), lib_.home() + "/logs/launcher.log") > 0)
        quit_ = true;
    else
        toast("The new launcher could not be started (" + program + ").", kBad);
}

// Text is laid out downwards from the top edge through y, while the buttons hang from the bottom
// edge. Longer notes therefore never move the buttons.
void Ui::draw_update_ask(ImVec2 mn, ImVec2 mx) {
    const float s = s_;
    const float m = (mn.x + mx.x) / 2;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    panel(mn, mx, s);

    float y = mn.y + 36 * s;
    const char* title = "Update available";
    // The width is needed to find the left edge of the centred title. With s = 1, m = 500 and a
    // width of 200, the title starts at 400 and the icon's centre lies at 371.
    const float tw = text_size(fonts.title, title).x;
    text_center(fonts.title, m, y, kBanana, title);
    // The icon's box of 34 starts 46 left of the title and 8 below its top.
    icon_alert(dl, ImVec2(m - tw / 2 - 46 * s + 17 * s, y + 8 * s + 17 * s), 17 * s, kBanana);

    y += fonts.title->LegacySize + 12 * s;
    char line[160];
    std::snprintf(line, sizeof line, "Fernwick %s  ·  %s", update_info_.version.c_str(),
                  human_bytes(update_info_.asset_size).c_str());
    text_center(fonts.body, m, y, kCream, line);

    y += fonts.body->LegacySize + 14 * s;
    if (!update_info_.notes.empty()) {
        const std::string text = "What changed:\n" + update_info_.notes;
        const float wrap = mx.x - mn.x - 80 * s;
        // The block is as tall as its text, up to the room left above the note and buttons, and
        // that room counts as at least 90. With s = 1, mx.y = 700 and y = 200 the room is 250:
        // text 400 tall is cut to 250, text 60 tall takes 60.
        const float h = std::min(std::max(mx.y - y - 250 * s, 90 * s), text_size(fonts.small, text.c_str(), wrap).y);
        // Long notes are cut at the block's end rather than running under the buttons.
        dl->PushClipRect(ImVec2(mn.x + 40 * s, y), ImVec2(mx.x - 40 * s, y + h), true);
        text_at(fonts.small, ImVec2(mn.x + 40 * s, y), alpha(kCream, 0.9f), text.c_str(), wrap);
        dl->PopClipRect();
        y += 12 * s + h;
    }
    // The note follows the text but starts no lower than 190 above the bottom edge, which is 88
    // above the tops of the buttons.
    text_center(fonts.small, m, std::min(mx.y - 190 * s, y), kMuted, kUpdateNote);

    const float by = mx.y - 102 * s;
    // Drawn before "Not now", so a focus request still pending here lands on this button.
    if (button("##updnow", kUpdateLabel, ImVec2(mx.x - 380 * s, by), ImVec2(340 * s, 66 * s), kBanana, true, fonts.big))
        start_update();
    if (button("##updnot", "Not now", ImVec2(mn.x + 40 * s, by), ImVec2(280 * s, 66 * s), kLater, true, fonts.big))
        decline_update();
}

void Ui::draw_updating(ImVec2 mn, ImVec2 mx) {
    const float s = s_;
    const float m = (mn.x + mx.x) / 2;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    panel(mn, mx, s);

    float y = mn.y + 40 * s;
    text_center(fonts.title, m, y, kBanana, "Updating Fernwick");

    // Each counter is loaded once, so the bar and the text of one frame agree. The three loads are
    // separate, though, and the job may advance between them. Without a job the screen shows an
    // idle download.
    const int phase = update_ ? update_->phase.load() : UpdateJob::Download;
    const long long done = update_ ? update_->done_bytes.load() : 0;
    const long long total = update_ ? update_->total_bytes.load() : 0;
    const char* what = phase == UpdateJob::Download ? "Downloading the new version…"
                       : phase == UpdateJob::Verify ? "Verifying the download…"
                                                    : "Backing up your saves and installing…";
    const bool counting = phase == UpdateJob::Download || phase == UpdateJob::Verify;
    // 30 of 120 bytes gives 0.25. An unknown total or a phase without byte counts gives a full
    // bar, which also avoids dividing by zero; the clamp holds the bar inside its frame if done
    // passes total.
    const float f = total > 0 && counting ? std::clamp((float)((double)done / (double)total), 0.0f, 1.0f) : 1.0f;

    y += fonts.title->LegacySize + 24 * s;
    const float w = std::min(mx.x - mn.x - 120 * s, 760 * s);
    const ImVec2 b0(m - w / 2, y), b1(m + w / 2, y + 34 * s);
    dl->AddRectFilled(b0, b1, rgba(0, 0, 0, 140), 17 * s);
    // The fill is at least as wide as the bar is high, so its rounded ends keep their shape. With
    // s = 1 and w = 760, 1% would be 7.6 wide and is drawn 34 wide.
    if (f > 0) dl->AddRectFilled(b0, ImVec2(b0.x + std::max(f * w, 34 * s), b1.y), kBanana, 17 * s);
    dl->AddRect(b0, b1, kPanelEdge, 17 * s, 0, 3 * s);
    banana(dl, ImVec2(b0.x + f * w, y - 26 * s), 52 * s, 0.15f * std::sin(4 * t_) - 0.4f);

    y += 24 * s + 34 * s;
    char line[160];
    std::snprintf(line, sizeof line, "%s  ·  %s of %s", what, human_bytes(done).c_str(), human_bytes(total).c_str());
    text_center(fonts.body, m, y, kCream, line);
    text_center(fonts.small, m, y + fonts.body->LegacySize + 12 * s, kMuted,
                "Your games, saves and settings are never touched by an update.");

    // Stop is offered only during the download and verify phases. cancel() merely sets a flag;
    // this screen stays until take_update_job() sees the job done.
    if (update_ && counting &&
        button("##updstop", "Stop", ImVec2(m - 120 * s, mx.y - 102 * s), ImVec2(240 * s, 62 * s), kStop, true, fonts.big))
        update_->cancel();
}

void Ui::draw_update_result(ImVec2 mn, ImVec2 mx) {
    const float s = s_;
    const auto& o = update_outcome_;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    panel(mn, mx, s);

    const float x = mn.x + 40 * s;
    float y = mn.y + 36 * s;
    // The icon's box of 44 starts at (x + 44, y + 44).
    const ImVec2 ic(x + 44 * s + 22 * s, y + 44 * s + 22 * s);
    if (o.ok)
        icon_check(dl, ic, 22 * s, kGood);
    else
        icon_alert(dl, ic, 22 * s, o.cancelled ? kWarn : kBad);

    const float tx = x + 110 * s;
    const float W = (mx.x - 40 * s) - tx;
    const std::string title = o.ok ? "Fernwick " + o.to + " installed" : o.cancelled ? "Update stopped" : "Update failed";
    text_at(fonts.title, ImVec2(tx, y), o.ok ? kBanana : kCream, title.c_str(), W);
    y += 12 * s + text_size(fonts.title, "Fernwick installed", W).y;

    if (o.ok) {
        std::string saves;
        if (o.saved.empty()) {
            saves = "No saves found to back up (nothing had been played yet).";
        } else {
            // saved[0] is valid because the empty case was handled above. Three entries read as
            // the first one "and 2 more".
            saves = "Saves backed up to " + o.backup + ": " + o.saved[0];
            if (o.saved.size() >= 2) saves += " and " + std::to_string(o.saved.size() - 1) + " more";
        }
        const std::string lines[3] = {"The previous version (" + o.from + ") stays in app/ for a rollback.", saves,
                                      "Your games, copies and settings were not touched."};
        for (const std::string& l : lines) {
            icon_check(dl, ImVec2(x + 126 * s, y + fonts.body->LegacySize / 2), 13 * s, kGood);
            // The text starts 44 right of tx, so its wrap width is 44 less than W and its right
            // edge still matches the title's. The height below must be measured with the same
            // width, or wrapped lines would overlap.
            text_at(fonts.body, ImVec2(x + 154 * s, y), kCream, l.c_str(), W - 44 * s);
            y += text_size(fonts.body, l.c_str(), W - 44 * s).y + 14 * s;
        }
        if (!o.need_prepare.empty()) {
            std::string p = "Each game now needs preparing once for the new version (its card says so after the restart): " +
                            o.need_prepare[0];
            if (o.need_prepare.size() >= 2) p += ", " + o.need_prepare[1];
            p += ".";
            text_at(fonts.body, ImVec2(tx, y), kBanana, p.c_str(), W);
        }
    } else {
        if (!o.err.empty()) {
            const std::string e = o.cancelled ? "Nothing was changed." : o.err;
            text_at(fonts.body, ImVec2(tx, y), alpha(kCream, 0.9f), e.c_str(), W);
            y += text_size(fonts.body, e.c_str(), W).y + 10 * s;
        }
        text_at(fonts.small, ImVec2(tx, y), kMuted, "You can try again from the About tab.");
    }

    const float by = mx.y - 100 * s;
    if (o.ok) {
        // The flow is not finished here: if the restart fails, this screen stays and the player
        // can press again or choose "Later".
        if (button("##updrestart", "Restart now", ImVec2(mx.x - 380 * s, by), ImVec2(340 * s, 64 * s), kBanana, true, fonts.big))
            restart_launcher();
        if (button("##updlater", "Later", ImVec2(tx, by), ImVec2(240 * s, 64 * s), kLater, true, fonts.big)) finish_flow();
    } else if (button("##updok", "OK", ImVec2(mx.x - 280 * s, by), ImVec2(240 * s, 64 * s), kBanana, true, fonts.big)) {
        finish_flow();
    }
}
