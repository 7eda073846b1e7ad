// The quit question, asked when Back is pressed on the Games tab.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include "launcher/src/ui.h"

using namespace art;

void Ui::draw_quit_ask(ImVec2 mn, ImVec2 mx) {
    const float s = s_;
    const ImVec2 c = (mn + mx) * 0.5f;
    const bool wanted_focus = focus_ > 0;
    panel(ImVec2(c.x - 380 * s, c.y - 130 * s), ImVec2(c.x + 380 * s, c.y + 130 * s), s);
    text_center(fonts.big, c.x, c.y - 70 * s, kCream, "Are you sure you want to QUIT?");
    const ImVec2 size(280 * s, 66 * s);
    if (button("##quitback", "Go Back", ImVec2(c.x - 300 * s, c.y + 20 * s), size, rgba(70, 54, 30), true, fonts.big)) {
        finish_flow();
    }
    if (wanted_focus) {
        // Show the focus mark on "Go Back" at once, without waiting for a key press.
        ImGuiContext& g = *ImGui::GetCurrentContext();
        ImGui::SetNavCursorVisible(true);
        g.NavHighlightItemUnderNav = true;
    }
    if (button("##quityes", "Quit", ImVec2(c.x + 20 * s, c.y + 20 * s), size, rgba(176, 44, 36), true, fonts.big)) {
        quit_ = true;
    }
}
