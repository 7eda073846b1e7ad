// The folder browser: its places and listing, typed and pasted paths with their shortcuts, the
// Browse screen, and the hand-over from the system's folder dialog, which answers on a thread of
// its own.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

#include "launcher/src/library.h"
#include "launcher/src/manifest.h"
#include "launcher/src/relocate.h"
#include "launcher/src/ui.h"

using namespace art;

namespace {

constexpr ImU32 kOrange = rgba(150, 90, 40);
constexpr ImU32 kFolderTan = rgba(196, 160, 96);
constexpr ImU32 kTagGreen = rgba(70, 120, 40);
constexpr ImU32 kTagBrown = rgba(110, 70, 30);
constexpr ImU32 kHighlight = rgba(246, 201, 69, 50);
constexpr ImU32 kFieldBg = rgba(4, 16, 9, 200);
constexpr ImU32 kCancel = rgba(90, 60, 34);

// The system folder dialog's answer. Written by its callback on whatever thread the platform
// uses, read by the window; every field only under `m`.
struct PickerAnswer {
    std::mutex m;
    bool ready = false;
    bool failed = false;
    std::string path;
    std::string err;
};
PickerAnswer g_picker;

void SDLCALL picker_done(void*, const char* const* files, int) {
    std::lock_guard<std::mutex> lock(g_picker.m);
    g_picker.ready = true;
    g_picker.failed = files == nullptr;
    g_picker.err = files ? std::string() : std::string(SDL_GetError());
    g_picker.path = files && files[0] ? files[0] : "";
}

mode_t mode_of(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

std::string parent_of(const std::string& path) {
    const std::filesystem::path p = std::filesystem::path(path).parent_path();
    return p.empty() ? std::string("/") : p.string();
}

// The system picker button is offered unless FW_SYSTEM_PICKER says otherwise, or the window runs
// in a console-like session where a desktop dialog would not show.
bool system_picker_offered() {
    const char* v = std::getenv("FW_SYSTEM_PICKER");
    if (v && v[0] == '1') return true;
    if (v && v[0]) return false;
    return !std::getenv("GAMESCOPE_WAYLAND_DISPLAY") && !std::getenv("SteamGamepadUI");
}

}  // namespace

void Ui::open_browse(const std::string& game, const std::string& dir) {
    flow_game_ = game;
    flow_ = Browse;
    std::vector<std::string> copies;
    for (const Game& g : lib_.games()) copies.push_back(g.copy);
    const char* home = std::getenv("HOME");
    places_ = folder_places(home, copies);
    std::string start = dir;
    if (start.empty() || !S_ISDIR(mode_of(start))) start = home ? home : "/";
    list_dir(start);
    request_focus();
}

void Ui::start_library_browse() {
    if (!hearthdeck_data_dir().empty()) return;
    browse_import_ = false;
    browse_library_ = true;
    open_browse("", "");
}

void Ui::list_dir(const std::string& dir) {
    std::error_code ec;
    dir_ = std::filesystem::weakly_canonical(dir, ec).string();
    if (ec || dir_.empty()) dir_ = dir;
    std::snprintf(path_buf_, sizeof path_buf_, "%s", dir_.c_str());
    list_top_ = true;
    entries_.clear();
    browse_note_.clear();
    if (!list_folders(dir_, entries_)) browse_note_ = "This folder can't be opened.";
    sort_folders(entries_);
}

void Ui::browse_go(const std::string& text) {
    std::string p = normalize_typed_path(text, std::getenv("HOME"));
    if (p.empty()) return;
    // A relative path means a folder inside the one shown.
    if (p[0] != '/' && !dir_.empty() && dir_[0] == '/') p = (std::filesystem::path(dir_) / p).lexically_normal().string();
    if (S_ISREG(mode_of(p))) p = parent_of(p);
    if (!S_ISDIR(mode_of(p))) {
        toast("That folder doesn't exist: " + p, kOrange);
        std::snprintf(path_buf_, sizeof path_buf_, "%s", dir_.c_str());
        return;
    }
    if (!browse_library_) {
        if (!browse_import_ && is_copy_dir(p)) {
            start_check(flow_game_, p);
            return;
        }
        if (browse_import_ && is_build_dir(p)) {
            start_import_dir(flow_game_, p);
            return;
        }
    }
    list_dir(p);
    request_focus();
}

void Ui::open_system_picker() {
    {
        std::lock_guard<std::mutex> lock(g_picker.m);
        g_picker.ready = false;
    }
    picker_open_ = true;
    SDL_Window* window = nullptr;
    if (ImGuiViewport* vp = ImGui::GetMainViewport(); vp && vp->PlatformHandle)
        window = SDL_GetWindowFromID((SDL_WindowID)(std::uintptr_t)vp->PlatformHandle);
    SDL_ShowOpenFolderDialog(picker_done, nullptr, window, dir_.empty() ? nullptr : dir_.c_str(), false);
}

void Ui::take_picker_answer() {
    if (!picker_open_) return;
    std::string path, err;
    bool failed = false;
    {
        std::lock_guard<std::mutex> lock(g_picker.m);
        if (!g_picker.ready) return;
        g_picker.ready = false;
        path = g_picker.path;
        err = g_picker.err;
        failed = g_picker.failed;
    }
    picker_open_ = false;
    if (failed) {
        std::fprintf(stderr, "launcher: system folder picker: %s\n", err.c_str());
        std::fflush(stderr);
        toast("No system file picker here. Use the list, or paste the folder's path.", kOrange);
    } else if (!path.empty()) {
        browse_go(path);
    }
}

bool Ui::folder_row(const char* id, const char* label, const Entry* e, float rw, float rh) {
    const float s = s_;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(p + ImVec2(8 * s, 0));
    const bool pressed = ImGui::InvisibleButton(id, ImVec2(rw, rh), ImGuiButtonFlags_EnableNav) && !list_dragged_;
    if (focus_take()) {
        ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
        ImGui::SetNavCursorVisible(true);
        ImGui::GetCurrentContext()->NavHighlightItemUnderNav = true;
    }
    const ImVec2 a = p + ImVec2(8 * s, 0), b = a + ImVec2(rw, rh);
    if ((ImGui::IsItemHovered() && !list_dragged_) || (ImGui::IsItemFocused() && nav_visible())) {
        dl->AddRectFilled(a, b, kHighlight, 12 * s);
        dl->AddRect(a, b, kBanana, 12 * s, 0, 3 * s);
    }
    const bool gold = e && (e->copy || (browse_import_ && e->build));
    icon_folder(dl, p + ImVec2(14 * s, 14 * s), ImVec2(p.x + 50 * s, p.y + rh - 14 * s), gold ? kBanana : kFolderTan);
    text_at(fonts.body, ImVec2(p.x + 64 * s, p.y + (rh - fonts.body->LegacySize) / 2), kCream, label);

    std::string tag;
    ImU32 tag_col = kTagGreen;
    if (e && e->copy && !browse_import_ && !browse_library_) {
        const Manifest* m = e->game.empty() ? nullptr : manifest_get(e->game);
        if (m) {
            tag = "Game copy: " + m->name;
        } else {
            tag = "Game copy (not a supported game)";
            tag_col = kTagBrown;
        }
    } else if (e && e->build && browse_import_) {
        tag = "Fernwick build";
    }
    if (!tag.empty()) {
        const ImVec2 ts = text_size(fonts.small, tag.c_str());
        const ImVec2 t0(p.x + 8 * s + rw - ts.x - 34 * s, p.y + (rh - ts.y) / 2 - 5 * s);
        dl->AddRectFilled(t0, t0 + ImVec2(ts.x + 22 * s, ts.y + 10 * s), tag_col, 20 * s);
        dl->AddText(fonts.small, fonts.small->LegacySize, t0 + ImVec2(11 * s, 5 * s), kCream, tag.c_str());
    }
    ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + rh + 4 * s));
    return pressed;
}

void Ui::draw_browse(ImVec2 mn, ImVec2 mx) {
    const float s = s_;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    panel(mn, mx, s);
    const float x = mn.x + 28 * s, E = mx.x - 28 * s;

    // Header.
    const Manifest* m = manifest_get(flow_game_);
    const std::string N = m ? m->name : flow_game_;
    const char* title;
    std::string line;
    if (browse_library_) {
        title = migrate_pick_ ? "Where should Fernwick live?" : "Move your library";
        line = "Choose where your games, builds and saves go. A folder with files gets a Fernwick folder inside.";
    } else if (browse_import_) {
        title = "Import a build";
        line = "of " + N + ", made on another of your computers. Choose its folder.";
    } else {
        title = "Add your copy";
        line = "of " + N + ". Choose the folder that holds exefs and romfs.";
    }
    float y = mn.y + 22 * s;
    shadow_text(fonts.title, ImVec2(x, y), kBanana, title, 2 * s);
    y += fonts.title->LegacySize + 2 * s;
    text_at(fonts.body, ImVec2(x, y), kCream, line.c_str(), E - x);
    y += fonts.body->LegacySize + 18 * s;

    // Places.
    text_at(fonts.small, ImVec2(x, y), kMuted, "Places");
    float py = y + fonts.small->LegacySize + 8 * s;
    std::string target;
    for (size_t i = 0; i < places_.size() && py + 50 * s <= mx.y - 110 * s; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "##place%zu", i);
        if (button(id, places_[i].first.c_str(), ImVec2(x, py), ImVec2(270 * s, 50 * s), kButton, true, fonts.small))
            target = places_[i].second;
        py += 60 * s;
    }

    take_picker_answer();
    if (flow_ != Browse) return;

    // The path field and Paste.
    const float x2 = x + 294 * s, W2 = E - x2;
    text_at(fonts.small, ImVec2(x2, y), kMuted, "Folder (type or paste a path, then Enter)");
    const ImVec2 field(x2, y + fonts.small->LegacySize + 8 * s);
    const float fw = W2 - 142 * s, fh = 46 * s;
    ImGui::SetCursorScreenPos(field);
    ImGui::PushFont(fonts.small, fonts.small->LegacySize);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(14 * s, (fh - fonts.small->LegacySize) / 2));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 12 * s);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2 * s);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, kFieldBg);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, rgba(10, 30, 16, 220));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, rgba(10, 30, 16, 230));
    ImGui::PushStyleColor(ImGuiCol_Border, kPanelEdge);
    ImGui::PushStyleColor(ImGuiCol_Text, kCream);
    ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, alpha(kBanana, 0.4f));
    ImGui::SetNextItemWidth(fw);
    const bool entered = ImGui::InputText("##path", path_buf_, sizeof path_buf_,
                                          ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    const bool field_focused = ImGui::IsItemFocused(), field_active = ImGui::IsItemActive();
    ImGui::PopStyleColor(6);
    ImGui::PopStyleVar(3);
    ImGui::PopFont();
    if (field_focused && nav_visible() && !field_active)
        dl->AddRect(field - ImVec2(3 * s, 3 * s), field + ImVec2(fw + 3 * s, fh + 3 * s), kBanana, 15 * s, 0, 3.5f * s);
    if (entered) browse_go(path_buf_);
    if (flow_ == Browse &&
        button("##paste", "Paste", ImVec2(field.x + fw + 12 * s, field.y), ImVec2(130 * s, fh), kButton, true, fonts.small)) {
        char* clip = SDL_GetClipboardText();
        const std::string text = clip ? clip : "";
        SDL_free(clip);
        if (text.empty())
            toast("There is no text to paste.", kOrange);
        else
            browse_go(text);
    }
    if (flow_ != Browse) return;

    // The folder list.
    const ImVec2 lp(x2, field.y + fh + 12 * s);
    const ImVec2 lsize(W2, std::max(mx.y - 100 * s - lp.y, 1.0f));
    ImGui::SetCursorScreenPos(lp);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, kFieldBg);
    ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, rgba(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, alpha(kBanana, 0.55f));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabHovered, alpha(kBanana, 0.8f));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabActive, kBanana);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 14 * s);
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 14 * s);
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarRounding, 7 * s);
    ImGui::BeginChild("##dirs", lsize, ImGuiChildFlags_NavFlattened, 0);
    if (list_top_) {
        ImGui::SetScrollY(0);
        list_top_ = false;
    }
    // Drag-scrolling with the mouse or a finger; a press that moved the list opens nothing.
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 wmin = ImGui::GetWindowPos(), wmax = wmin + ImGui::GetWindowSize();
    if (ImGui::IsMouseClicked(0) && ImGui::IsWindowHovered() && io.MousePos.x < wmax.x - 20 * s) {
        list_drag_ = true;
        list_dragged_ = false;
    }
    if (list_drag_ && ImGui::IsMouseDragging(0, 8 * s)) {
        list_dragged_ = true;
        ImGui::SetScrollY(ImGui::GetScrollY() - io.MouseDelta.y);
    }
    if (!ImGui::IsMouseDown(0) && !ImGui::IsMouseReleased(0)) list_drag_ = list_dragged_ = false;

    const float rw = W2 - 30 * s, rh = 54 * s;
    ImGui::SetCursorScreenPos(ImVec2(wmin.x, wmin.y + 8 * s));
    if (dir_ != "/" && folder_row("##up", "..  (up one folder)", nullptr, rw, rh)) target = parent_of(dir_);
    const ImVec2 first = ImGui::GetCursorScreenPos();
    for (size_t i = 0; i < entries_.size(); ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "##d%zu", i);
        if (folder_row(id, entries_[i].name.c_str(), &entries_[i], rw, rh)) {
            if (!browse_import_ && !browse_library_ && entries_[i].copy) {
                const std::string path = entries_[i].path;
                ImGui::EndChild();
                ImGui::PopStyleVar(3);
                ImGui::PopStyleColor(5);
                start_check(flow_game_, path);
                return;
            }
            target = entries_[i].path;
        }
    }
    if (entries_.empty())
        text_at(fonts.small, first + ImVec2(24 * s, 12 * s), kMuted,
                browse_note_.empty() ? "No folders here." : browse_note_.c_str());
    ImGui::Dummy(ImVec2(1, 8 * s));
    ImGui::EndChild();
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(5);
    if (!target.empty()) {
        list_dir(target);
        request_focus();
    }

    // The bottom row.
    const float by = mx.y - 84 * s;
    if (system_picker_offered() &&
        button("##system", "System picker…", ImVec2(x, by), ImVec2(270 * s, 62 * s), kButton, true, fonts.body))
        open_system_picker();
    if (browse_library_) {
        if (button("##use", "Move it here", ImVec2(E - 300 * s, by), ImVec2(300 * s, 62 * s), kBanana,
                   flow_ == Browse, fonts.big)) {
            start_library_move(dir_);
            return;
        }
    } else if (button("##use", "Use this folder", ImVec2(E - 300 * s, by), ImVec2(300 * s, 62 * s), kBanana,
                      flow_ == Browse, fonts.big)) {
        if (browse_import_)
            start_import_dir(flow_game_, dir_);
        else
            start_check(flow_game_, dir_);
        return;
    }
    // Back to the migration question, or Cancel: what the Back key does here.
    if (button("##cancel", migrate_pick_ ? "Back" : "Cancel", ImVec2(E - 524 * s, by), ImVec2(200 * s, 62 * s), kCancel,
               true, fonts.big))
        back();
}
