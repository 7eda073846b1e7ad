// The game card of the Games tab and the window's overlays: the footer with the controller hints,
// the dimming layer while a game runs, and the toast.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "launcher/src/library.h"
#include "launcher/src/manifest.h"
#include "launcher/src/ui.h"
#include "launcher/src/version.h"

using namespace art;

namespace {

// Draws the game card and the layers around and above the tabs. A card turns its game's state into
// a colour, a label and one to three buttons, and each button passes the game's id on to a flow or
// starts the game. Parts that do not move go through still_layer under a key, while moving parts
// and texts that change are drawn on top each frame. The running notice and the toast use the
// foreground draw list, so they cover the windows, and they measure and place their own text.
// Everything here reads the window's state; starting a flow or showing a toast is left to the
// methods called.
constexpr ImU32 kWhiteText = rgba(250, 242, 220, 255);
constexpr ImU32 kGold = rgba(246, 201, 69, 255);
constexpr ImU32 kPlayGreen = rgba(64, 168, 80, 255);
constexpr ImU32 kDark = rgba(70, 54, 30, 255);
constexpr ImU32 kGreen = rgba(92, 196, 92, 255);
constexpr ImU32 kRed = rgba(232, 86, 64, 255);
constexpr ImU32 kAmber = rgba(244, 168, 50, 255);
constexpr ImU32 kBlue = rgba(96, 176, 236, 255);
constexpr ImU32 kGrey = rgba(170, 178, 160, 255);
constexpr ImU32 kCardFill = rgba(16, 40, 26, 238);
constexpr ImU32 kCardFrame = rgba(16, 40, 26, 255);
constexpr ImU32 kCardBorder = rgba(120, 84, 40, 255);
constexpr ImU32 kShadow = rgba(0, 0, 0, 90);
constexpr ImU32 kPillFill = rgba(12, 18, 12, 225);
constexpr ImU32 kFooterFill = rgba(4, 14, 8, 200);
constexpr ImU32 kDim = rgba(0, 0, 0, 170);
constexpr ImU32 kToastFill = rgba(20, 26, 20, 240);

ImU32 state_color(GameState st) {
    // Indexed by the enumerator's value, so the entries must stay in the order of GameState. Seven
    // entries serve the values 0 to 6; a value outside them, such as 7, gets amber.
    static constexpr ImU32 kByState[] = {kGrey, kRed, kAmber, kAmber, kAmber, kGreen, kBlue};
    const int i = (int)st;
    return i >= 0 && i < (int)(sizeof kByState / sizeof kByState[0]) ? kByState[i] : kAmber;
}

// The pointer refers to text owned by the game or its manifest, so it holds only while those stay
// alive and unchanged.
const char* display_name(const Game& g) {
    return g.manifest ? g.manifest->name.c_str() : g.id.c_str();
}

// Text centred on cx with its top at y, on the given draw list (the overlays draw in front of
// every window, so they do not go through text_at).
void centred_on(ImDrawList* dl, ImFont* font, float cx, float y, ImU32 col, const char* text) {
    const ImVec2 ts = text_size(font, text);
    dl->AddText(font, font->LegacySize, ImVec2(cx - ts.x / 2, y), col, text);
}

}  // namespace

void Ui::draw_card(Game& game, ImVec2 mn, ImVec2 mx) {
    const float s = s_;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // r is both the corner radius and the inner margin. A card 500 wide at scale 1 leaves 500 - 44
    // = 456 for texts and buttons.
    const float r = 22 * s, w = (mx.x - mn.x) - 2 * r;

    // The panel and the still bottom of its picture are one still layer; the scene's moving parts
    // and its frame go on top.
    const float ah = std::min(0.42f * (mx.y - mn.y), 196 * s);
    // The picture sits 10 inside the card. At scale 1 a card 400 high gives it 0.42 * 400 = 168;
    // from about 467 upwards it stays at 196.
    const ImVec2 a0(mn.x + 10 * s, mn.y + 10 * s), a1(mx.x - 10 * s, mn.y + 10 * s + ah);
    const std::string key = "card:" + game.id;
    // The bounds reach 6 and 8 beyond the card because the shadow falls there. The lambda holds
    // copies of all it draws with, including the id, and the id in the key gives each game its own
    // layer.
    still_layer(dl, layers, key.c_str(), mn, mx + ImVec2(6 * s, 8 * s), s, [=, id = game.id](ImDrawList* d) {
        d->AddRectFilled(mn + ImVec2(6 * s, 8 * s), mx + ImVec2(6 * s, 8 * s), kShadow, r);
        d->AddRectFilled(mn, mx, kCardFill, r);
        d->AddRect(mn, mx, kCardBorder, r, 0, 3 * s);
        card_scene_under(d, a0, a1, id.c_str());
    });
    // The picture's still bottom hides whatever lies below it.
    if (layers) layers->solid(a0, a1);
    // Artwork with rounded corners: the scene, then a thick frame in the opaque card colour.
    card_scene(dl, a0, a1, game.id.c_str(), s, t_, layers, true);
    // Must follow the scene, since it hides the picture's square corners. The stroke is 12 wide
    // and centred 6 outside the picture, so its inner edge meets the picture's sides and rounds
    // with a radius of 24 - 6 = 18.
    dl->AddRect(a0 - ImVec2(6 * s, 6 * s), a1 + ImVec2(6 * s, 6 * s), kCardFrame, 24 * s, 0, 12 * s);

    // State pill.
    const ImU32 sc = state_color(game.state);
    // A live process overrides the state's label but not its colour, which still comes from the
    // state.
    const char* label = game.pid > 0 ? "Playing" : game_state_label(game.state);
    const ImVec2 ts = text_size(fonts.small, label);
    // Built upwards from the picture's bottom edge. The extra width of 44 is 32 for the dot and
    // its margins plus 12 after the text; the height is the text's plus 14.
    const ImVec2 p0(a0.x + 14 * s, a1.y - ts.y - 26 * s);
    const ImVec2 p1(p0.x + ts.x + 44 * s, a1.y - 12 * s);
    dl->AddRectFilled(p0, p1, kPillFill, 40 * s);
    dl->AddRect(p0, p1, sc, 40 * s, 0, 2.5f * s);
    const float pcy = (p0.y + p1.y) / 2;
    dl->AddCircleFilled(ImVec2(p0.x + 18 * s, pcy), 6 * s, sc);
    text_at(fonts.small, ImVec2(p0.x + 32 * s, pcy - ts.y / 2), kWhiteText, label);

    // Name and detail.
    const float ny = a1.y + 16 * s;
    text_at(fonts.big, ImVec2(mn.x + r, ny), kWhiteText, display_name(game), w);
    // Measured with the same wrap as the drawing, so a name that takes two lines pushes the detail
    // text down instead of running into it.
    const float dy = ny + text_size(fonts.big, display_name(game), w).y + 8 * s;
    text_at(fonts.small, ImVec2(mn.x + r, dy), alpha(kWhiteText, 0.78f), game.detail.c_str(), w);

    // Buttons.
    const bool second_row = !game.copy.empty();
    const float row_h = 46 * s, prim_h = 66 * s;
    const float row_y = mx.y - r - row_h;
    // Buttons are placed from the card's bottom edge, whatever the texts above need. At scale 1
    // the main button starts 22 + 46 + 12 + 66 = 146 above that edge with a second row, and 22 +
    // 66 = 88 without.
    const float prim_y = second_row ? row_y - 12 * s - prim_h : mx.y - r - prim_h;
    // Asks the library as a whole, so a running game disables the buttons on the other cards too.
    const bool idle = !lib_.any_running();
    const std::string& id = game.id;
    const GameState st = game.state;

    // The game's id keeps the button ids of several cards apart; ImGui would treat equal ids in
    // one window as the same item.
    const std::string primary = "##primary" + id;
    const ImVec2 ppos(mn.x + r, prim_y), psize(w, prim_h);
    switch (st) {
    case GameState::NotInstalled:
        // The empty folder lets the browser start at its default place.
        if (button(primary.c_str(), "Add your copy", ppos, psize, kGold, idle, fonts.big)) open_browse(id, "");
        break;
    case GameState::CopyMissing:
    case GameState::NeedsCheck:
        if (button(primary.c_str(), "Check your copy", ppos, psize, kGold, idle, fonts.big)) start_check(id, game.copy);
        break;
    case GameState::NeedsBuild:
        if (button(primary.c_str(), "PREPARE", ppos, psize, kGold, idle, fonts.title)) start_prepare(id, false);
        break;
    case GameState::NeedsShaders:
    case GameState::Ready:
    case GameState::UpdateAvailable:
        if (game.pid > 0) {
            // Drawn disabled and its result ignored: it keeps the place and id of PLAY while the
            // game runs.
            button(primary.c_str(), "Playing", ppos, psize, kPlayGreen, false, fonts.title);
        } else if (button(primary.c_str(), "PLAY", ppos, psize, kPlayGreen, idle, fonts.title)) {
            std::string err;
            if (!lib_.play(game, &err)) toast(err, kRed);
        }
        break;
    default:
        break;
    }
    if (!second_row) return;

    const std::string second = "##second" + id, change = "##change" + id, import = "##import" + id;
    // Two equal buttons with a gap of 12: a width of 456 at scale 1 gives 222 each, with the right
    // one starting 234 in.
    const float half = (w - 12 * s) / 2;
    const ImVec2 left(mn.x + r, row_y), right(mn.x + r + half + 12 * s, row_y);
    // Opens the browser one level above the present copy, so that its neighbours are listed:
    // D:/games/copy gives D:/games.
    const std::string copy_parent = std::filesystem::path(game.copy).parent_path().string();
    switch (st) {
    case GameState::NeedsBuild:
        if (button(second.c_str(), "Import a build", left, ImVec2(half, row_h), kDark, idle)) start_import(id, "");
        if (button(change.c_str(), "Change copy", right, ImVec2(half, row_h), kDark, idle)) open_browse(id, copy_parent);
        break;
    case GameState::NeedsShaders:
        // The true asks for shaders only; the other preparation buttons pass false for the full
        // job.
        if (button(second.c_str(), "Prepare shaders", left, ImVec2(half, row_h), kDark, idle)) start_prepare(id, true);
        if (button(change.c_str(), "Change copy", right, ImVec2(half, row_h), kDark, idle)) open_browse(id, copy_parent);
        break;
    case GameState::UpdateAvailable:
        if (button(second.c_str(), "Prepare update", left, ImVec2(half, row_h), kDark, idle)) start_prepare(id, false);
        if (button(import.c_str(), "Import a build", right, ImVec2(half, row_h), kDark, idle)) start_import(id, "");
        break;
    default:
        // The remaining states have just one secondary action, so it takes the full width.
        if (button(second.c_str(), "Change copy", left, ImVec2(w, row_h), kDark, idle)) open_browse(id, copy_parent);
        break;
    }
}

void Ui::draw_footer(ImVec2 mn, ImVec2 mx) {
    const float s = s_;
    ImFont* font = fonts.small;
    const bool flow = flow_ != None;
    const int tab = tab_;
    // The footer changes only with the flow and the tab: it is one still layer. No button reaches
    // down into it, so its texts need none of text_at's clipping.
    const std::string key = "footer " + std::to_string(flow ? -1 : tab);
    // Whatever the drawing depends on besides bounds and scale has to be in the key, or a stale
    // image could stay. Every flow shares -1 because they all show the same hints; the tabs use 0
    // to 2.
    still_layer(ImGui::GetWindowDrawList(), layers, key.c_str(), mn, mx, s, [=](ImDrawList* dl) {
        dl->AddRectFilled(mn, mx, kFooterFill);
        dl->AddLine(mn, ImVec2(mx.x, mn.y), alpha(kCardBorder, 0.8f), 2 * s);

        const float cy = (mn.y + mx.y) / 2, g = 15 * s;
        float x = mn.x + 28 * s;
        auto text_left = [&](float left, const char* text, ImU32 col) {
            const ImVec2 ts = text_size(font, text);
            dl->AddText(font, font->LegacySize, ImVec2(left, cy - ts.y / 2), col, text);
            // Returns the width so that label_at can move x past the text; the version at the
            // right end ignores it.
            return ts.x;
        };
        auto label_at = [&](const char* text, ImU32 col) { x += text_left(x, text, col) + 30 * s; };
        auto hint = [&](const char* glyph, ImU32 col, const char* text) {
            pad_glyph(dl, ImVec2(x + g, cy), g, glyph, col, font, 19 * s);
            // A second character means a wider glyph: at scale 1, g is 15, so a single letter
            // advances 36 and a longer name 48.
            x += (glyph[1] ? 3.2f : 2.4f) * g;
            label_at(text, kWhiteText);
        };
        hint("A", kGreen, "Select");
        // The flow is tested first, because while one is active it stands in place of the tabs.
        hint("B", kRed, flow ? "Back" : tab != Games ? "Games" : "Exit");
        if (!flow) {
            const ImU32 shoulder = alpha(kWhiteText, 0.85f);
            // Drawn without hint because LB has no text of its own: it shares "Switch tab" with
            // the RB that follows.
            pad_glyph(dl, ImVec2(x + 1.2f * g, cy), g, "LB", shoulder, font, 19 * s);
            x += 3 * g;
            hint("RB", shoulder, "Switch tab");
            if (tab == Settings) {
                triangle(dl, ImVec2(x + 8 * s, cy), 9 * s, -1, kWhiteText);
                triangle(dl, ImVec2(x + 26 * s, cy), 9 * s, 1, kWhiteText);
                x += 44 * s;
                label_at("Change", kWhiteText);
            }
        }

        const std::string version = "Fernwick " + launcher_version() + " - Windows (experimental)";
        // Right-aligned by measuring first, so a longer version grows to the left and keeps its
        // margin of 28.
        text_left(mx.x - 28 * s - text_size(font, version.c_str()).x, version.c_str(), alpha(kWhiteText, 0.7f));
    });
}

void Ui::draw_running(ImVec2 mn, ImVec2 mx) {
    const float s = s_;
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    dl->AddRectFilled(mn, mx, kDim);
    const Game* running = nullptr;
    // Goes through the whole list, so with several live games the last one is named; with none the
    // pointer stays null and the name below is left empty.
    for (const Game& g : lib_.games())
        if (g.pid > 0) running = &g;
    const ImVec2 c = (mn + mx) * 0.5f;
    spinner(dl, ImVec2(c.x, c.y - 60 * s), 34 * s, t_, kGold, 7 * s);
    const std::string line = std::string(running ? display_name(*running) : "") + " is running";
    centred_on(dl, fonts.big, c.x, c.y, kWhiteText, line.c_str());
    centred_on(dl, fonts.body, c.x, c.y + 52 * s, alpha(kWhiteText, 0.8f), "Close the game to come back here.");
}

void Ui::draw_toast(ImVec2 mn, ImVec2 mx) {
    // Expiry is only a comparison with the frame time; the text is kept afterwards, since
    // toast_text still returns it.
    if (t_ >= toast_until_ || toast_.empty()) return;
    const float s = s_;
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const float wrap = 700 * s;
    // The same wrap is passed to the drawing below, otherwise the box would not fit its text.
    const ImVec2 ts = text_size(fonts.body, toast_.c_str(), wrap);
    // Centred on mx.x / 2, which takes the area to begin at x = 0. The added 48 and 28 are twice
    // the text's inset of 24 and 14.
    const ImVec2 b0(mx.x / 2 - ts.x / 2 - 24 * s, mx.y - 150 * s);
    const ImVec2 b1(b0.x + ts.x + 48 * s, b0.y + ts.y + 28 * s);
    // Full strength until half a second is left, then a linear fade: 0.25 s before the end gives
    // 0.5. The early return above keeps the value over 0.
    const float a = std::min(2 * (toast_until_ - t_), 1.0f);
    dl->AddRectFilled(b0, b1, alpha(kToastFill, a), 16 * s);
    dl->AddRect(b0, b1, alpha(toast_col_, a), 16 * s, 0, 3 * s);
    dl->AddText(fonts.body, fonts.body->LegacySize, b0 + ImVec2(24 * s, 14 * s), alpha(kWhiteText, a), toast_.c_str(),
                nullptr, wrap);
}
