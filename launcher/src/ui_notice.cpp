// The notice that takes the place of the Prepare dialog when a preparation stopped with a failure.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/src/library.h"
#include "launcher/src/ui.h"

using namespace art;

namespace {

// Colours of the notice window and of its hint box.
constexpr ImU32 kNoticeFill = rgba(28, 17, 8, 248);
constexpr ImU32 kHintFill = rgba(16, 10, 4, 255);

// Which bytes of a wrapped text the wrapping made: kept from the text, a blank that became a line
// break, or a line break put inside a word too long for the line.
enum WrapByte : unsigned char { Kept = 0, BlankBroken = 1, Inserted = 2 };

// The hint box's text as shown and where its breaks came from, for the copy below. One box is
// shown at a time; read-only text inputs read the shown buffer again every frame.
struct ShownHint {
    ImGuiID id = 0;
    std::string text;
    std::vector<unsigned char> made;
    void (*forward)(ImGuiContext*, const char*) = nullptr;
};
ShownHint g_hint;

// Clipboard hook while the hint box runs: what the player copies comes back as the hint said it,
// without the breaks that the wrapping added.
void copy_unwrapped(ImGuiContext* ctx, const char* copied) {
    std::string out;
    if (const ImGuiInputTextState* st = ImGui::GetInputTextState(g_hint.id)) {
        const int a = st->HasSelection() ? std::min(st->GetSelectionStart(), st->GetSelectionEnd()) : 0;
        const size_t n = std::strlen(copied);
        if (a >= 0 && a + n <= g_hint.made.size() && g_hint.text.compare(a, n, copied) == 0) {
            for (size_t i = 0; i < n; ++i) {
                const unsigned char m = g_hint.made[a + i];
                if (m == BlankBroken) out += ' ';
                else if (m == Kept) out += copied[i];
            }
            copied = out.c_str();
        }
    }
    if (g_hint.forward) g_hint.forward(ctx, copied);
}

}  // namespace

std::string wrap_text(ImFont* font, float size, const std::string& text, float width, std::vector<unsigned char>* made) {
    std::string out;
    std::vector<unsigned char> kinds;
    auto keep = [&](const char* a, const char* b) {
        out.append(a, b);
        kinds.insert(kinds.end(), (size_t)(b - a), Kept);
    };
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', (size_t)(end - p)));
        const char* const line_end = nl ? nl : end;
        const char* q = p;
        while (q < line_end) {
            const char* cut = font->CalcWordWrapPosition(size, q, line_end, std::max(width, 1.0f));
            if (cut >= line_end) {
                keep(q, line_end);
                break;
            }
            if (cut <= q) cut = q + std::max(ImTextCountUtf8BytesFromChar(q, line_end), 1);  // not one character fits
            keep(q, cut);
            out += '\n';
            if (*cut == ' ' || *cut == '\t') {
                kinds.push_back(BlankBroken);
                ++cut;
            } else {
                kinds.push_back(Inserted);
            }
            q = cut;
        }
        if (!nl) break;
        keep(nl, nl + 1);
        p = nl + 1;
    }
    if (made) *made = std::move(kinds);
    return out;
}

void hint_box(const char* id, const std::string& text, float max_height, float s) {
    ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 pad(10 * s, 8 * s);
    const float width = ImGui::GetContentRegionAvail().x;
    // The text wraps inside the box's padding, clear of the scroll bar that a long hint brings.
    const float wrap = width - 2 * pad.x - style.ScrollbarSize - 2 * s;
    g_hint.id = ImGui::GetID(id);
    g_hint.text = wrap_text(ImGui::GetFont(), ImGui::GetFontSize(), text, wrap, &g_hint.made);
    const float lines = 1 + (float)std::count(g_hint.text.begin(), g_hint.text.end(), '\n');
    const float h = std::max(std::min(lines * ImGui::GetTextLineHeight() + 2 * pad.y + 2 * s, max_height), 60 * s);

    ImGui::PushStyleColor(ImGuiCol_FrameBg, kHintFill);
    ImGui::PushStyleColor(ImGuiCol_Border, alpha(kBanana, 0.45f));
    ImGui::PushStyleColor(ImGuiCol_Text, kCream);
    ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, alpha(kBanana, 0.35f));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, kHintFill);
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, alpha(kBanana, 0.45f));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabHovered, alpha(kBanana, 0.65f));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabActive, kBanana);
    ImGui::PushStyleColor(ImGuiCol_NavCursor, alpha(kBanana, 0.8f));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, pad);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 8 * s);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.5f * s);
    ImGuiPlatformIO& pio = ImGui::GetPlatformIO();
    g_hint.forward = pio.Platform_SetClipboardTextFn;
    pio.Platform_SetClipboardTextFn = copy_unwrapped;
    // Read-only: the box shows the buffer and never writes to it.
    ImGui::InputTextMultiline(id, g_hint.text.data(), g_hint.text.size() + 1, ImVec2(width, h), ImGuiInputTextFlags_ReadOnly);
    pio.Platform_SetClipboardTextFn = g_hint.forward;
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(9);
}

bool Ui::prep_notice(const std::string& headline, const std::string& explain, const std::string& hint,
                     const std::string& log, ImVec2 mn, ImVec2 mx) {
    const float s = s_;
    const float cx = (mn.x + mx.x) / 2;
    const float nw = std::min(1000 * s, (mx.x - mn.x) - 80 * s);
    const float top = mn.y + 40 * s;
    ImGui::SetNextWindowPos(ImVec2(cx - nw / 2, top));
    ImGui::SetNextWindowSize(ImVec2(nw, std::max(mx.y - 120 * s - top, 1.0f)));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, kNoticeFill);
    ImGui::PushStyleColor(ImGuiCol_Border, kBanana);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 14 * s);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 2.5f * s);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(24 * s, 20 * s));
    ImGui::Begin("##prep_notice", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());

    ImGui::PushFont(fonts.big, fonts.big->LegacySize);
    ImGui::PushStyleColor(ImGuiCol_Text, kBanana);
    ImGui::TextUnformatted("Preparing stopped");
    ImGui::PopStyleColor();
    ImGui::PopFont();

    ImGui::PushFont(fonts.body, fonts.body->LegacySize);
    ImGui::PushStyleColor(ImGuiCol_Text, kCream);
    ImGui::TextWrapped("%s", headline.c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();

    ImGui::PushFont(fonts.small, fonts.small->LegacySize);
    if (!explain.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, kMuted);
        ImGui::TextWrapped("%s", explain.c_str());
        ImGui::PopStyleColor();
    }
    if (!hint.empty()) {
        ImGui::Dummy(ImVec2(0, 8 * s));
        hint_box("##hint", hint, ImGui::GetContentRegionAvail().y - 2.5f * ImGui::GetTextLineHeightWithSpacing(), s);
    }
    if (!log.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, alpha(kCream, 0.55f));
        ImGui::TextWrapped("Log: %s", log.c_str());
        ImGui::PopStyleColor();
    }
    ImGui::PopFont();
    ImGui::End();
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);

    return button("##pndone", "Done", ImVec2(cx - 140 * s, mx.y - 96 * s), ImVec2(280 * s, 62 * s), kBanana, true, fonts.big);
}

void Ui::draw_prep_notice(ImVec2 mn, ImVec2 mx) {
    const PrepareJob::Outcome& o = prep_->outcome();
    if (!prep_notice(o.headline, o.explain, o.hint, o.log, mn, mx)) return;
    prep_.reset();
    finish_flow();
    if (Game* g = lib_.find(prep_game_)) lib_.refresh(*g);
}
