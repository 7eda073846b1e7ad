// The Settings tab: the built games, the groups of the chosen game's settings, one row per
// setting with its value and stepping arrows, and the focused row's description.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "launcher/src/library.h"
#include "launcher/src/ui.h"

using namespace art;

namespace {

// Draws the tab from dump_, the settings of settings_game_, and sends changes back through
// step_setting and set_setting. Each row is one invisible button; its focus, the arrow keys and
// the mouse position become a step or a bar value first, and the row is painted afterwards from
// whatever dump_ then holds. A new game is only noted while the buttons are drawn and loaded after
// them, because that replaces dump_. A step that succeeds is kept in arrow_key_, arrow_dir_ and
// arrow_at_, from which settings_arrow draws a short pulse.
constexpr ImU32 kArrowOrange = rgba(255, 106, 20);
constexpr ImU32 kArrowStopped = rgba(110, 110, 102);
// Seconds of an arrow's pulse: rise, hold and fade, 0.29 in all.
constexpr float kArrowIn = 0.076f, kArrowHold = 0.1f, kArrowOut = 0.114f;
constexpr float kArrowPulse = kArrowIn + kArrowHold + kArrowOut;

// Must give the same answer as `locked` in ui_settings.cpp: that one decides whether a step
// happens, this one how the row looks. An "unavailable" of type string counts even when empty.
bool row_locked(const Json& row) { return !row["unavailable"].is_null() || row["set_by_env"].truthy(); }

// A small outlined label at (*lx, ty); *lx moves past it.
void chip(ImFont* font, float s, float* lx, float ty, const char* text, ImU32 c) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 ts = text_size(font, text);
    dl->AddRect(ImVec2(*lx, ty - s), ImVec2(*lx + ts.x + 18 * s, ty + ts.y + 3 * s), c, 20 * s, 0, 2 * s);
    dl->AddText(font, font->LegacySize, ImVec2(*lx + 9 * s, ty + s), c, text);
    *lx += ts.x + 28 * s;
}

// The extra line of a row's description: why the row, or some of its options, cannot be chosen now.
std::string unavailable_line(const Json& row) {
    const Json& u = row["unavailable"];
    if (u.type == Json::String && !u.str.empty()) return "Not available yet: " + u.str;
    const Json& options = row["options"];
    if (options.type != Json::Array && options.type != Json::Object) return std::string();
    std::map<std::string, std::string> by_reason;  // reason -> labels; byte order of the reasons
    for (const Json& o : options.arr) {
        if (o["unavailable"].is_null()) continue;
        std::string& labels = by_reason[o["unavailable"].s()];
        if (!labels.empty()) labels += ", ";
        labels += o["label"].s();
    }
    if (by_reason.empty()) return std::string();
    // Only the reason that sorts first is told, with all the labels that share it; others are left
    // out.
    return by_reason.begin()->second + " not available yet: " + by_reason.begin()->first;
}

}  // namespace

void Ui::settings_arrow(const Json& row, int side, float x, float cy, bool hot) {
    const float s = s_;
    // With no output string the call is a trial: it changes nothing and tells whether a step to
    // this side is possible.
    ImU32 col = setting_step_value(row, side, nullptr) ? (hot ? kBanana : alpha(kCream, 0.6f)) : kArrowStopped;
    float strength = 0;
    if (side == arrow_dir_ && row["key"].s() == arrow_key_) {
        const float e = t_ - arrow_at_;
        if (e >= 0 && e < kArrowPulse) {
            // Climbs to 1, stays there and falls: 0.038 s gives 0.5, 0.1 s gives 1 and 0.233 s
            // gives 0.5 again.
            float level = e < kArrowIn ? e / kArrowIn : e < kArrowIn + kArrowHold ? 1.0f : (kArrowPulse - e) / kArrowOut;
            level = std::clamp(level, 0.0f, 1.0f);
            // Smooths the ramp's ends: 0.25 becomes 0.156 and 0.5 stays 0.5.
            strength = level * level * (3 - 2 * level);
        }
    }
    // Mixed over the base colour, so the step that reaches the end of a range still pulses
    // although the arrow is now grey.
    if (strength > 0) col = mix(col, kArrowOrange, strength);
    triangle(ImGui::GetWindowDrawList(), ImVec2(x, cy), 9 * s * (1 + 0.1f * strength), side, col);
}

void Ui::draw_settings(ImVec2 mn, ImVec2 mx) {
    const float s = s_;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The width without the scale, so that the margin and the cap are in the same units: 1280
    // gives 1100, and 1000 gives 920.
    const float W = (mx.x - mn.x) / s;
    const float pw = std::min(W - 80, 1100.0f) * s;
    const float pl = mn.x + ((mx.x - mn.x) - pw) / 2, pr = pl + pw, pb = mx.y - 14 * s;
    panel(ImVec2(pl, mn.y), ImVec2(pr, pb), s, kPanel);
    const float pad = 26 * s, cl = pl + pad, top = mn.y + 20 * s;

    const Json& groups = dump_["groups"];
    const int n = (int)groups.size();
    // Besides showing why the tab is empty, the early return keeps n at 1 or more for the % n
    // below.
    if (settings_game_.empty() || n == 0) {
        const float cx = (pl + pr) / 2;
        icon_gear(dl, ImVec2(cx, mn.y + 120 * s), 50 * s, alpha(kCream, 0.5f), kPanel);
        const bool none = settings_game_.empty();
        text_center(fonts.big, cx, mn.y + 200 * s, kCream,
                    none ? "Settings appear once a game is ready." : "The game's settings could not be read.");
        text_center(fonts.body, cx, mn.y + 250 * s, kMuted,
                    none ? "They are the game's own options, the same ones as PC OPTIONS inside the game."
                         : settings_err_.c_str());
        if (button("##togames", "Go to Games", ImVec2(cx - 150 * s, mn.y + 310 * s), ImVec2(300 * s, 60 * s), kBanana, true,
                   fonts.big))
            set_tab(Games);
        return;
    }

    // The built games.
    float x = cl;
    std::string pick;
    for (const Game& g : lib_.games()) {
        if (g.exe.empty()) continue;
        const char* label = g.id == "tvff" ? "Glacial Frostfall" : "Remaster HD";
        const float w = text_size(fonts.body, label).x + 50 * s;
        const std::string id = "##sg" + g.id;
        if (button(id.c_str(), label, ImVec2(x, top), ImVec2(w, 48 * s), g.id == settings_game_ ? kBanana : kButton, true,
                   fonts.body))
            pick = g.id;
        x += w + 14 * s;
    }

    // The groups, right-aligned on the same row; L2 and R2 walk them.
    float total = 0;
    // The widths must be summed with the same formula the buttons use below, or the last one
    // misses the right margin.
    for (int i = 0; i < n; ++i) total += text_size(fonts.body, groups[i]["label"].s().c_str()).x + 50 * s + 12 * s;
    // Adding n - 1 steps back without going negative: with 5 groups, 0 becomes 4. The false turns
    // key repeat off.
    if (ImGui::IsKeyPressed(ImGuiKey_GamepadL2, false)) group_ = (group_ + n - 1) % n;
    if (ImGui::IsKeyPressed(ImGuiKey_GamepadR2, false)) group_ = (group_ + 1) % n;
    x = pr - pad - total + 12 * s;
    for (int i = 0; i < n; ++i) {
        const std::string label = groups[i]["label"].s();
        const float w = text_size(fonts.body, label.c_str()).x + 50 * s;
        const std::string id = "##grp" + std::to_string(i);
        if (button(id.c_str(), label.c_str(), ImVec2(x, top), ImVec2(w, 48 * s), i == group_ ? kBanana : kButton, true,
                   fonts.body))
            group_ = i;
        x += w + 12 * s;
    }
    if (!pick.empty()) {
        select_settings_game(pick);  // reloads the dump: nothing of the old one is drawn after this
        return;
    }

    // The rows.
    const float list_top = top + 64 * s, list_bottom = pb - pad - 84 * s;
    const float rw = pw - 2 * pad, rh = 56 * s;
    ImGui::SetCursorScreenPos(ImVec2(cl, list_top));
    // NavFlattened lets the arrow keys and pad move between the rows and the buttons above. The
    // height is held at 1 or more because 0 would mean all the remaining space.
    ImGui::BeginChild("##rows", ImVec2(rw, std::max(list_bottom - list_top, 1.0f)), ImGuiChildFlags_NavFlattened,
                      ImGuiWindowFlags_NoScrollbar);
    ImDrawList* cdl = ImGui::GetWindowDrawList();
    const Json& rows = dump_["groups"][group_]["rows"];
    const Json* focused = nullptr;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Json& row = rows.arr[i];
        const std::string key = row["key"].s();
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const std::string bid = "##row" + key;
        // Invisible buttons are left out of keyboard and gamepad movement unless EnableNav is
        // given.
        const bool pressed = ImGui::InvisibleButton(bid.c_str(), ImVec2(rw, rh), ImGuiButtonFlags_EnableNav);
        const ImGuiID item = ImGui::GetItemID();
        if (focus_take()) {
            ImGui::SetFocusID(item, ImGui::GetCurrentWindow());
            ImGui::GetCurrentContext()->NavHighlightItemUnderNav = true;
        }
        const bool foc = ImGui::IsItemFocused(), hov = ImGui::IsItemHovered();
        const bool locked = row_locked(row), range = row["type"].s() == "range";
        const ImVec2 b0(p.x + rw - 414 * s, p.y + 9 * s), b1(p.x + rw - 14 * s, p.y + rh - 9 * s);
        const float bx0 = b0.x + 40 * s, bx1 = b1.x - 110 * s, vcy = (b0.y + b1.y) / 2;

        int dir = 0;
        if (foc) {
            for (ImGuiKey k : {ImGuiKey_LeftArrow, ImGuiKey_GamepadDpadLeft, ImGuiKey_GamepadLStickLeft}) {
                // The focused row claims the key, otherwise ImGui would also use it to move the
                // focus.
                ImGui::SetKeyOwner(k, item);
                if (ImGui::IsKeyPressed(k, ImGuiInputFlags_Repeat, item)) dir -= 1;
            }
            for (ImGuiKey k : {ImGuiKey_RightArrow, ImGuiKey_GamepadDpadRight, ImGuiKey_GamepadLStickRight}) {
                ImGui::SetKeyOwner(k, item);
                if (ImGui::IsKeyPressed(k, ImGuiInputFlags_Repeat, item)) dir += 1;
            }
        }
        if (pressed) {
            const ImVec2 m = ImGui::GetIO().MousePos;
            // A click counts when the button is let go, so a release in this frame tells the mouse
            // from a key or pad press.
            const bool by_mouse = ImGui::IsMouseReleased(0);
            const bool in_box = m.x >= b0.x && m.x <= b1.x && m.y >= b0.y && m.y <= b1.y;
            if (by_mouse && !range && in_box) {
                dir = m.x >= (b0.x + b1.x) / 2 ? 1 : -1;
            } else if (by_mouse && range && m.x >= b0.x && m.x < b0.x + 50 * s) {
                // The arrow zone is 50 wide and the bar starts at 40, so the arrow is tested first
                // and wins the shared 10.
                dir = -1;
            } else if (by_mouse && range && m.x > b1.x - 50 * s && m.x <= b1.x) {
                dir = 1;
            } else if (by_mouse && range && m.x > bx0 && m.x < bx1 && !locked) {
                std::string text;
                // The share of the bar is rounded to a step: with 0 to 100 in steps of 5, a click
                // at 0.43 gives 43 and then 45.
                if (setting_bar_value(row, (m.x - bx0) / (bx1 - bx0), &text)) set_setting(key, text);
            } else if (!by_mouse && !range) {
                dir = 1;
            }
        }
        if (dir != 0) {
            const Json copy = row;  // a step may change the dump
            // Several keys in one frame can add up to 2 or more, but a frame takes one step.
            const int d = dir > 0 ? 1 : -1;
            if (step_setting(copy, d)) {
                arrow_key_ = key;
                arrow_dir_ = d;
                arrow_at_ = t_;
            }
        }
        // The dump may have changed above; draw from the current row.
        const Json& r = dump_["groups"][group_]["rows"][i];
        // With one row focused and another hovered, the lower of the two is described.
        if (foc || hov) focused = &r;

        if (hov || (foc && nav_visible())) {
            cdl->AddRectFilled(p, p + ImVec2(rw, rh), rgba(246, 201, 69, 40), 12 * s);
            cdl->AddRect(p, p + ImVec2(rw, rh), kBanana, 12 * s, 0, 3 * s);
        } else if (i % 2 == 0) {
            cdl->AddRectFilled(p, p + ImVec2(rw, rh), rgba(255, 255, 255, 8), 12 * s);
        }
        const ImU32 tc = locked ? kMuted : kCream;
        const std::string label = r["label"].s();
        text_at(fonts.body, ImVec2(p.x + 20 * s, p.y + (rh - fonts.body->LegacySize) / 2), tc, label.c_str());
        float lx = p.x + 20 * s + text_size(fonts.body, label.c_str()).x + 14 * s;
        const float ty = p.y + (rh - fonts.small->LegacySize) / 2;
        if (r["restart"].truthy()) chip(fonts.small, s, &lx, ty, "next start", kInfo);
        if (r["set_by_env"].truthy()) chip(fonts.small, s, &lx, ty, "set outside", kWarn);

        if (range) {
            const double v = std::atof(r["value"].s().c_str());
            const double lo = r["min"].n(0), hi = r["max"].n(0);
            // The share of the range: 50 within 0 to 200 gives 0.25. An empty range or a value
            // that is not finite puts the knob at the left end.
            float f = hi > lo && std::isfinite(v) ? (float)((v - lo) / (hi - lo)) : 0.0f;
            char shown[48];
            std::snprintf(shown, sizeof shown, "%g%s", v, r["unit"].s().c_str());
            cdl->AddRectFilled(ImVec2(bx0, vcy - 6 * s), ImVec2(bx1, vcy + 6 * s), rgba(0, 0, 0, 140), 6 * s);
            cdl->AddRectFilled(ImVec2(bx0, vcy - 6 * s), ImVec2(bx0 + (bx1 - bx0) * f, vcy + 6 * s), locked ? kMuted : kBanana,
                               6 * s);
            cdl->AddCircleFilled(ImVec2(bx0 + (bx1 - bx0) * f, vcy), 12 * s, tc);
            const ImVec2 ts = text_size(fonts.body, shown);
            text_at(fonts.body, ImVec2(b1.x - 40 * s - ts.x, vcy - ts.y / 2), tc, shown);
        } else {
            // The raw value is shown when no option has it; an unavailable row overrides both.
            std::string shown = r["value"].s();
            const Json& options = r["options"];
            if (options.type == Json::Array || options.type == Json::Object)
                for (const Json& o : options.arr)
                    if (o["value"].type == Json::String && o["value"].str == r["value"].s()) shown = o["label"].s();
            if (!r["unavailable"].is_null()) shown = "Not available yet";
            cdl->AddRectFilled(b0, b1, rgba(0, 0, 0, 110), 10 * s);
            const ImVec2 ts = text_size(fonts.body, shown.c_str());
            text_at(fonts.body, ImVec2((b0.x + b1.x - ts.x) / 2, vcy - ts.y / 2), tc, shown.c_str());
        }
        if (!locked) {
            settings_arrow(r, -1, b0.x + 18 * s, vcy, foc || hov);
            settings_arrow(r, 1, b1.x - 18 * s, vcy, foc || hov);
        }
        // Rows are set at a fixed pitch, in place of ImGui's own item spacing.
        ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + rh + 4 * s));
    }
    // An item after the last cursor move makes ImGui count that space in the scrolling height.
    ImGui::Dummy(ImVec2(1, 4 * s));
    ImGui::EndChild();

    // The description of the focused or hovered row.
    const ImVec2 d0(cl, list_bottom + 10 * s), d1(pr - pad, pb - pad);
    dl->AddRectFilled(d0, d1, rgba(0, 0, 0, 90), 12 * s);
    const float tw = (d1.x - d0.x) - 32 * s;
    if (focused) {
        const std::string desc = (*focused)["description"].s();
        text_at(fonts.small, ImVec2(cl + 16 * s, d0.y + 10 * s), kCream, desc.c_str(), tw);
        // Placed under the description, whose wrapped height is measured with the width it was
        // drawn with.
        const std::string extra = unavailable_line(*focused);
        if (!extra.empty())
            text_at(fonts.small, ImVec2(cl + 16 * s, d0.y + 14 * s + text_size(fonts.small, desc.c_str(), tw).y), kWarn,
                    extra.c_str(), tw);
    } else {
        text_at(fonts.small, ImVec2(cl + 16 * s, d0.y + 10 * s), kMuted,
                "These are the game's own settings, saved where the game reads them. Change them here or in PC OPTIONS "
                "inside the game.",
                tw);
    }
}
