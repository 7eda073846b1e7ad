// The notice that takes the place of the Prepare dialog when a preparation stopped with a failure.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

#include "launcher/src/library.h"
#include "launcher/src/ui.h"

using namespace art;

bool Ui::prep_notice(const std::string& headline, const std::string& explain, const std::string& hint,
                     const std::string& log, ImVec2 mn, ImVec2 mx) {
    // The read-only hint box shows this copy of the hint; it must outlive the frame.
    static char hint_buf[8192];
    const float s = s_;
    const float cx = (mn.x + mx.x) / 2;
    const float nw = std::min(1000 * s, (mx.x - mn.x) - 80 * s);
    const float top = mn.y + 40 * s;
    ImGui::SetNextWindowPos(ImVec2(cx - nw / 2, top));
    ImGui::SetNextWindowSize(ImVec2(nw, std::max(mx.y - 120 * s - top, 1.0f)));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, rgba(28, 17, 8, 248));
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
        const size_t n = std::min(hint.size(), sizeof hint_buf - 1);
        std::memcpy(hint_buf, hint.data(), n);
        hint_buf[n] = 0;
        const float lh = ImGui::GetTextLineHeightWithSpacing();
        const float feeds = (float)std::count(hint.begin(), hint.end(), '\n');
        float h = lh * (3.5f + feeds);
        h = std::min(h, ImGui::GetContentRegionAvail().y - 2.5f * lh);
        h = std::max(h, 60 * s);
        ImGui::InputTextMultiline("##hint", hint_buf, sizeof hint_buf, ImVec2(-FLT_MIN, h), ImGuiInputTextFlags_ReadOnly);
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
