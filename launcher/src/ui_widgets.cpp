// The window's one button, the text helpers every screen shares, the header and the tab row.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "launcher/src/ui.h"
#include "launcher/src/ui_buttons.h"

using namespace art;

namespace {

struct Rect {
    ImVec2 min, max;
};

// Rectangles of every button drawn in this frame and in the previous one; text_at keeps text
// from running under the previous frame's buttons. Swapped and cleared at each frame's start.
std::vector<Rect> g_buttons_cur;
std::vector<Rect> g_buttons_prev;

constexpr ImU32 kBlack = rgba(0, 0, 0);
constexpr ImU32 kWhite = rgba(255, 255, 255);

}  // namespace

// Must run once per frame, before any button or text is drawn. A second call in the same frame
// would discard the rectangles that text_at() needs.
void buttons_new_frame() {
    // Swapping first keeps the frame just drawn as the previous one; the clear then drops only the
    // older list, whose memory is reused.
    std::swap(g_buttons_prev, g_buttons_cur);
    g_buttons_cur.clear();
}

// A wrap of 0 means no wrapping, so lines break only at newlines. Drawing must use the same wrap
// value for this size to hold.
ImVec2 text_size(ImFont* font, const char* text, float wrap) {
    return font->CalcTextSizeA(font->LegacySize, 1e9f, wrap, text);
}

void text_at(ImFont* font, ImVec2 pos, ImU32 col, const char* text, float wrap) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 ts = text_size(font, text, wrap);
    const float top = pos.y, bottom = pos.y + ts.y, left = pos.x, right = pos.x + ts.x;
    float clip = 0;
    bool clipped = false;
    for (const Rect& b : g_buttons_prev) {
        // A button counts only if it overlaps the text sideways and its top edge lies strictly
        // between the text's top and bottom. Text that starts level with or below that edge is not
        // cut. For text from 100 to 140 and a button top at 130, drawing stops at 128.
        if (right > b.min.x && b.max.x > left && top < b.min.y && b.min.y < bottom) {
            // With several such buttons the highest top edge decides, since text must stop above
            // the first one it meets.
            clip = clipped ? std::min(clip, b.min.y) : b.min.y;
            clipped = true;
        }
    }
    // The huge rectangle limits only the bottom edge. Passing true intersects it with the current
    // clip, so an outer cut, such as the one around the release notes, stays in force.
    if (clipped) dl->PushClipRect(ImVec2(-1e9f, -1e9f), ImVec2(1e9f, clip - 2), true);
    dl->AddText(font, font->LegacySize, pos, col, text, nullptr, wrap);
    if (clipped) dl->PopClipRect();
}

// Centres the text block as a whole; wrapped lines remain left-aligned inside it.
void text_center(ImFont* font, float cx, float y, ImU32 col, const char* text, float wrap) {
    const ImVec2 ts = text_size(font, text, wrap);
    text_at(font, ImVec2(cx - ts.x / 2, y), col, text, wrap);
}

void shadow_text(ImFont* font, ImVec2 p, ImU32 col, const char* text, float off) {
    text_at(font, p + ImVec2(off, off), rgba(0, 0, 0, 150), text);
    text_at(font, p, col, text);
}

void panel(ImVec2 min, ImVec2 max, float s, ImU32 fill) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float r = 22 * s;
    dl->AddRectFilled(min + ImVec2(6 * s, 8 * s), max + ImVec2(6 * s, 8 * s), rgba(0, 0, 0, 90), r);
    dl->AddRectFilled(min, max, fill, r);
    dl->AddRect(min, max, kPanelEdge, r, 0, 3 * s);
}

// Units are decimal and chosen before rounding: 1500000000 gives "1.5 GB", but 999999999 is still
// below the GB limit and gives "1000 MB".
std::string human_bytes(long long bytes) {
    char buf[32];
    if (bytes >= 1000000000LL)
        std::snprintf(buf, sizeof buf, "%.1f GB", bytes / 1e9);
    else if (bytes >= 1000000LL)
        std::snprintf(buf, sizeof buf, "%.0f MB", bytes / 1e6);
    else
        std::snprintf(buf, sizeof buf, "%.0f KB", bytes / 1e3);
    return buf;
}

bool nav_visible() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.NavCursorVisible && g.NavHighlightItemUnderNav;
}

// The weights add up to 1, so black gives 0 and white gives 1; alpha is ignored.
float luminance(ImU32 col) {
    const ImVec4 c = ImGui::ColorConvertU32ToFloat4(col);
    return 0.30f * c.x + 0.59f * c.y + 0.11f * c.z;
}

// Consumes a pending focus request, so only the first enabled button that asks gets it.
bool Ui::focus_take() {
    if (focus_ <= 0) return false;
    focus_ = 0;
    return true;
}

bool Ui::button(const char* id, const char* label, ImVec2 pos, ImVec2 size, ImU32 col, bool enabled, ImFont* font) {
    const float s = s_;
    ImGui::SetCursorScreenPos(pos);
    if (!enabled) ImGui::BeginDisabled();
    // Invisible buttons are skipped by keyboard and gamepad navigation unless EnableNav is given.
    const bool pressed = ImGui::InvisibleButton(id, size, ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_EnableNav);
    if (!enabled) ImGui::EndDisabled();
    // Disabled buttons are recorded too, because text must not run under them either.
    g_buttons_cur.push_back({pos, pos + size});

    bool hot = false, held = false;
    ImU32 base = col;
    if (enabled) {
        // This has to follow InvisibleButton, as GetItemID() names the item submitted last.
        // Setting the highlight flag as well satisfies one of the two conditions in nav_visible(),
        // so the focused button can show as hot.
        if (focus_take()) {
            ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
            ImGui::GetCurrentContext()->NavHighlightItemUnderNav = true;
        }
        hot = ImGui::IsItemHovered() || (ImGui::IsItemFocused() && nav_visible());
        held = ImGui::IsItemActive();
    } else {
        base = kButtonDim;
    }

    const ImVec2 end = pos + size;
    const float r = std::min(18 * s, size.y / 2);
    if (hot) base = mix(base, kWhite, 0.12f);
    if (held) base = mix(base, kBlack, 0.15f);
    // The ink is chosen from col rather than base, so hovering or pressing never flips the label
    // between dark and light.
    const ImU32 ink = !enabled ? rgba(150, 160, 150) : luminance(col) > 0.55f ? kInk : kCream;
    ImFont* f = font ? font : fonts.body;
    // Nothing of the button moves: it is one still layer, painted again when its look changes.
    auto paint = [=](ImDrawList* dl) {
        if (hot) {
            dl->AddRect(pos - ImVec2(5 * s, 5 * s), end + ImVec2(5 * s, 5 * s), alpha(kBanana, 0.35f), r + 5 * s, 0, 6 * s);
            dl->AddRect(pos - ImVec2(3 * s, 3 * s), end + ImVec2(3 * s, 3 * s), kBanana, r + 3 * s, 0, 3.5f * s);
        }
        dl->AddRectFilled(pos + ImVec2(0, 4 * s), end + ImVec2(0, 4 * s), rgba(0, 0, 0, 80), r);
        dl->AddRectFilled(pos, end, base, r);
        dl->AddRectFilled(pos + ImVec2(3 * s, 3 * s), ImVec2(end.x - 3 * s, pos.y + 0.48f * size.y),
                          rgba(255, 255, 255, enabled ? 34 : 12), std::max(r - 2 * s, 0.0f), ImDrawFlags_RoundCornersTop);
        dl->AddRect(pos, end, mix(base, kBlack, 0.45f), r, 0, 2 * s);
        const ImVec2 ts = text_size(f, label);
        // Drawn straight into the list that paint receives; text_at() would use the window's list
        // and apply its clipping.
        dl->AddText(f, f->LegacySize, pos + (size - ts) * 0.5f, ink, label);
    };
    char look[64];
    // The key must name everything that changes the picture, or an outdated layer could be shown.
    // A held button differs through base, and the label is appended below.
    std::snprintf(look, sizeof look, "button %08x %08x %d %d %p ", (unsigned)base, (unsigned)ink, hot ? 1 : 0, enabled ? 1 : 0,
                  (void*)f);
    still_layer(ImGui::GetWindowDrawList(), layers, (look + std::string(label)).c_str(), pos, end, s, paint);
    return enabled && pressed;
}

void Ui::draw_header(ImVec2 min, ImVec2 max) {
    const float s = s_;
    ImFont* lf = fonts.logo;
    ImFont* sf = fonts.small;
    const char* title = "FERNWICK";
    const ImVec2 ts = text_size(lf, title);
    const float bh = 112 * s, gap = 22 * s;
    // Barrel, gap and title are centred as one group. With s = 1 and a title 300 wide, total is
    // 89.6 + 22 + 300 = 411.6, so in a width of 1280 the group starts at 434.2 and the title at
    // 545.8.
    const float total = 0.8f * bh + gap + ts.x;
    const float x0 = (min.x + max.x - total) / 2, cy = min.y + 82 * s;
    const float tx = x0 + 0.80f * bh + gap, ty = cy - 0.62f * ts.y;
    // Nothing of the header moves: it is one still layer. No button reaches up into it, so its
    // texts need none of text_at's clipping.
    still_layer(ImGui::GetWindowDrawList(), layers, "header", ImVec2(x0, cy - bh / 2), ImVec2(x0 + total, cy + bh / 2), s,
                [=](ImDrawList* dl) {
                    barrel(dl, ImVec2(x0 + 0.40f * bh, cy), bh, lf, "FW");
                    banana(dl, ImVec2(x0 + 0.82f * bh, cy + 0.38f * bh), 0.42f * bh, -0.5f);
                    dl->AddText(lf, lf->LegacySize, ImVec2(tx + 4 * s, ty + 5 * s), rgba(60, 34, 12), title);
                    dl->AddText(lf, lf->LegacySize, ImVec2(tx, ty), kBanana, title);
                    dl->AddText(sf, sf->LegacySize, ImVec2(tx + 4 * s, ty + ts.y - 4 * s), alpha(kCream, 0.85f),
                                "Native ports from your own copy");
                });
}

void Ui::draw_tabs(float y) {
    const float s = s_;
    const float W = ImGui::GetIO().DisplaySize.x;
    const float bw = 200 * s, bh = 58 * s, gap = 18 * s;
    // With s = 1 and W = 1280 the row is 636 wide and starts at 322, which puts the tabs at 322,
    // 540 and 758.
    const float x = (W - (3 * bw + 2 * gap)) / 2;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    pad_glyph(dl, ImVec2(x - 46 * s, y + bh / 2), 17 * s, "LB", alpha(kCream, 0.8f), fonts.small, 18 * s);
    pad_glyph(dl, ImVec2(x + 3 * bw + 2 * gap + 46 * s, y + bh / 2), 17 * s, "RB", alpha(kCream, 0.8f), fonts.small, 18 * s);
    // A pending focus request is set aside while the tabs are drawn; otherwise the first tab would
    // take it from the screen's own buttons.
    const int keep = focus_;
    focus_ = 0;
    static const char* const kLabels[3] = {"Games", "Settings", "About"};
    for (int i = 0; i < 3; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "##tab%d", i);
        if (button(id, kLabels[i], ImVec2(x + i * (bw + gap), y), ImVec2(bw, bh), i == tab_ ? kBanana : kButton, true, fonts.big))
            set_tab(i);
    }
    // The request is handed back for the buttons drawn next, unless a new one was made during the
    // loop, which then takes precedence.
    if (focus_ == 0) focus_ = keep;
}
