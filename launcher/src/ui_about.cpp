// The About tab: the launcher's version, the release check, the library's place and the video
// codec switch.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <SDL3/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "launcher/src/library.h"
#include "launcher/src/relocate.h"
#include "launcher/src/ui.h"
#include "launcher/src/version.h"
#include "launcher/src/video_codec.h"

using namespace art;

namespace fs = std::filesystem;

namespace {

// Draws the About tab in one pass from top to bottom, with x, y and wrap as a shared cursor that
// each block of text moves down. What the buttons offer is worked out anew each frame from the
// window's state: the release check's members, the jobs that exist, the running games and the
// codec switch. A press is handled in the frame it happens, by handing over to the release check,
// the update offer or the folder picker, or by flipping the codec switch. Layout and input share
// this pass, so moving a block also moves the buttons below it.
constexpr char kPlatform[] = "natively on Windows, ";
constexpr char kCodecLicencePage[] = "https://www.openh264.org/BINARY_LICENSE.txt";
constexpr char kCredits[] =
    "Built with SDL (zlib License), Dear ImGui (MIT License), libcurl (curl License) and the Roboto font "
    "(Apache License 2.0). Game names and artwork belong to their owners.";

// The error_code overload makes a missing file or a failed lookup come back as false instead of
// throwing out of the frame.
bool is_file(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

void Ui::draw_about(ImVec2 mn, ImVec2 mx) {
    const float s = s_;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const std::string& home = lib_.home();

    // Leaves 40 design pixels free on each side, but grows no wider than 1100. An area 1280 wide
    // at scale 1 gives min(1200, 1100) = 1100, so the panel starts 90 from the left.
    const float W = std::min(mx.x - mn.x - 80 * s, 1100 * s);
    const float L = (mn.x + mx.x - W) / 2, R = L + W, T = mn.y, H = (mx.y - 14 * s) - T;
    panel(ImVec2(L, T), ImVec2(R, mx.y - 14 * s), s);

    // The artwork's size. The picture and the text column both derive from it, so a low window
    // shrinks the picture and widens the text. At the cap of 170 and scale 1 the column starts 100
    // + 136 = 236 right of the panel's edge.
    const float b = std::min(0.35f * H, 170 * s);
    barrel(dl, ImVec2(L + 60 * s + 0.4f * b, T + 40 * s + 0.55f * b), b, fonts.logo, "FW");
    banana(dl, ImVec2(L + 50 * s + 0.05f * b, T + 40 * s + 1.02f * b), 0.4f * b, 0.35f);

    float x = L + 100 * s + 0.8f * b;
    // A width, not a right edge: whenever x changes, this has to be computed again.
    float wrap = (R - 30 * s) - x;
    float y = T + 20 * s;
    const std::string title = "Fernwick " + launcher_version();
    shadow_text(fonts.title, ImVec2(x, y), kBanana, title.c_str(), 2 * s);
    y += fonts.title->LegacySize + 10 * s;
    // A wrapped text at the column, and the next element 6 below it.
    auto para = [&](ImFont* f, ImU32 col, const std::string& text) {
        text_at(f, ImVec2(x, y), col, text.c_str(), wrap);
        // Measures with the same font and wrap as the drawing, so y lands below the last wrapped
        // line. The lambda captures by reference and therefore follows later changes of x and
        // wrap.
        y += text_size(f, text.c_str(), wrap).y + 6 * s;
    };
    para(fonts.body, kCream,
         std::string("Plays Thornvale Remaster HD and Thornvale: Glacial Frostfall ") + kPlatform +
             "built on your computer from your own copy of the game.");
    para(fonts.small, alpha(kCream, 0.85f),
         "Fernwick contains no game files and never downloads, unpacks or decrypts any. Your saves and settings "
         "stay with your game and are never touched by an update.");
    para(fonts.big, kBanana, "Updates");
    para(fonts.small, kCream,
         "Updates come from this project's GitHub Releases and are checked when the launcher opens. The download "
         "is verified against its published SHA-256.");

    // The release check's state and its button.
    std::string state;
    ImU32 state_col = kCream;
    const char* label = "Check for updates";
    const char* id = "##upd";
    ImU32 col = kButton;
    bool enabled = true, check = true;
    // The order decides which state wins: an outside launcher first, then a check in progress,
    // then the last result, where an available release comes before an error. Before the first
    // check has finished, state stays empty and the button keeps its initial label.
    if (under_hearthdeck()) {
        state = "Started from Hearthdeck, which installs Fernwick's updates.";
        state_col = kMuted;
        enabled = false;
    } else if (checker_) {
        state = "Checking for updates…";
        state_col = kMuted;
        enabled = false;
    } else if (checked_ && update_info_.available) {
        state = "Fernwick " + update_info_.version + " is available.";
        label = kUpdateLabel;
        // ImGui tells widgets apart by id, so the download button is a different item from the
        // check button in the same place.
        id = "##updgo";
        col = kBanana;
        check = false;
    } else if (checked_ && !update_info_.err.empty()) {
        state = "The check failed: " + update_info_.err;
        label = "Check again";
    } else if (checked_) {
        state = "Fernwick is up to date.";
        label = "Check again";
    }
    if (!state.empty()) para(fonts.small, state_col, state);
    if (button(id, label, ImVec2(x, y), ImVec2(320 * s, 42 * s), col, enabled, fonts.body)) {
        if (check)
            start_update_check();
        else
            start_update();
    }

    const bool fixed = launcher_home_fixed();
    const bool handed_over = !hearthdeck_data_dir().empty();
    const bool running = lib_.any_running();
    // An import of the window's own writes into the library until it ends: no move meanwhile.
    const bool importing = import_thread_.joinable();
    // prep_ and update_ count for as long as the job object exists, and the import until its
    // thread is joined, so work that has finished but has not been cleared away still blocks a
    // move.
    const bool movable = !fixed && !handed_over && !running && !prep_ && !update_ && !importing;
    if (button("##movelib", "Move library…", ImVec2(x + 340 * s, y), ImVec2(260 * s, 42 * s), kButton, movable, fonts.body))
        start_library_browse();
    y += 52 * s;
    // Below the artwork the text takes the panel's whole width.
    if (y > T + 40 * s + 1.15f * b) {
        // With b = 170 at scale 1 this happens once y is more than 40 + 195.5 = 235.5 below the
        // panel's top.
        x = L + 40 * s;
        wrap = (R - 30 * s) - x;
    }

    std::string place = "Library (builds, saves, logs): " + home;
    // Only the first reason that applies is shown, from the most lasting to the one the player can
    // end at once.
    if (fixed)
        place += "  (set by --data-dir, --home or FW_LAUNCHER_HOME for this run)";
    else if (handed_over)
        place += "  (Hearthdeck keeps the library in its data folder; its own Move moves the whole game)";
    else if (running)
        place += "  (close the game to move it)";
    para(fonts.small, kMuted, place);
    if (!notice_.empty()) para(fonts.small, kBad, notice_);

    // The video codec: its line, its switch and its licence.
    const float c = (L + R) / 2;
    // Read once, so the line, the label and the click below agree within a frame; after a click
    // the new state shows from the next frame.
    const bool codec_on = h264_enabled(home);
    text_center(fonts.small, c, y, kCream,
                codec_on ? "OpenH264 Video Codec provided by Cisco Systems, Inc. Prepare downloads it from Cisco."
                         : "OpenH264 Video Codec provided by Cisco Systems, Inc. Off: the games will not start without a video codec.");
    y += fonts.small->LegacySize + 8 * s;
    if (button("##h264", codec_on ? "OpenH264: On" : "OpenH264: Off", ImVec2(c - 270 * s, y), ImVec2(260 * s, 38 * s),
               kButton, !running && !prep_, fonts.small)) {
        h264_set_enabled(home, !codec_on);
        // codec_on still holds the state from before the click, so its negation means the codec
        // was just switched on.
        if (!codec_on && !is_file(home + "/openh264/" + kCodecLibrary))
            toast("Press Prepare on a game to download the codec.", kGood);
    }
    if (button("##h264lic", "OpenH264 licence", ImVec2(c + 10 * s, y), ImVec2(260 * s, 38 * s), kButton, true, fonts.small)) {
        const std::string licence = home + "/openh264/BINARY_LICENSE.txt";
        std::string url = kCodecLicencePage;
        // Prefers the licence stored beside the codec, which opens without a network, and falls
        // back to the web page.
        if (is_file(licence)) {
            std::error_code ec;
            std::string path = fs::absolute(licence, ec).string();
            std::replace(path.begin(), path.end(), '\\', '/');
            url = "file://" + std::string(path.rfind('/', 0) == 0 ? "" : "/") + path;
        }
        SDL_OpenURL(url.c_str());
    }
    // y still marks the top of the codec buttons, so their height of 38 and a gap of 8 are added
    // here.
    text_at(fonts.small, ImVec2(x, y + 38 * s + 8 * s), kMuted, kCredits, wrap);

    // A focus request that no button took this frame is dropped.
    if (focus_ > 0) focus_ = 0;
}
