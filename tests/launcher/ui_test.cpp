// The window's state machine and widgets driven in process, frame by frame, without a display.
#define IMGUI_DEFINE_MATH_OPERATORS
#include "launcher/src/ui.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "launcher/fake_game_home.h"
#include "launcher/launcher_run.h"
#include "launcher/release_server.h"
#include "launcher/src/json.h"
#include "launcher/src/library.h"
#include "launcher/src/update.h"

namespace {

class UiTest : public ::testing::Test {
protected:
    UiTest() : lib_(home_.path()) {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 800);
        io.DeltaTime = 1.0f / 60;
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures | ImGuiBackendFlags_HasGamepad;
        ImFont* f = io.Fonts->AddFontDefault();
        ImGui::GetStyle().ItemSpacing = ImVec2(0, 0);
        lib_.load();
        ui_ = std::make_unique<Ui>(lib_);
        ui_->fonts = {f, f, f, f, f};
    }
    ~UiTest() override {
        ui_.reset();
        ImGui::DestroyContext();
    }

    // One whole frame of the window at time t_ (advanced by 1/60 s per frame).
    void frame() {
        ImGui::NewFrame();
        ui_->frame(1, t_);
        ImGui::Render();
        t_ += 1.0f / 60;
    }
    // A key pressed in one frame and released in the next.
    void press(ImGuiKey key) {
        ImGui::GetIO().AddKeyEvent(key, true);
        frame();
        ImGui::GetIO().AddKeyEvent(key, false);
        frame();
    }
    // A frame with one window "t" in which `draw` runs (for widget tests).
    void widget_frame(const std::function<void()>& draw) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 800));
        ImGui::Begin("t", nullptr, ImGuiWindowFlags_NoDecoration);
        draw();
        ImGui::End();
        ImGui::Render();
        t_ += 1.0f / 60;
    }
    // Four frames of `draw`: the mouse moves to (x, y), then its left button goes down and up.
    void click_frames(float x, float y, const std::function<void()>& draw) {
        for (int i = 0; i < 4; ++i) {
            if (i == 1) ImGui::GetIO().AddMousePosEvent(x, y);
            if (i == 2) ImGui::GetIO().AddMouseButtonEvent(0, true);
            if (i == 3) ImGui::GetIO().AddMouseButtonEvent(0, false);
            widget_frame(draw);
        }
    }
    static ImGuiID id_in(const char* window, const char* id) { return ImGui::FindWindowByName(window)->GetID(id); }
    static ImGuiID nav_id() { return ImGui::GetCurrentContext()->NavId; }
    // Whether the window's draw list holds a vertex of colour `col`.
    static bool has_colour(const char* window, ImU32 col) {
        for (const ImDrawVert& v : ImGui::FindWindowByName(window)->DrawList->VtxBuffer)
            if (v.col == col) return true;
        return false;
    }

    fake_game::Home home_;
    TempDir dir_;
    Library lib_;
    std::unique_ptr<Ui> ui_;
    float t_ = 0;
};

}  // namespace

TEST_F(UiTest, BackOnGamesAsksToQuitAndElsewhereGoesBack) {
    for (int i = 0; i < 4; ++i) frame();
    press(ImGuiKey_Escape);
    EXPECT_EQ(ui_->flow(), Ui::QuitAsk);
    // Back in the quit question is "Go Back".
    press(ImGuiKey_GamepadFaceRight);
    EXPECT_EQ(ui_->flow(), Ui::None);
    EXPECT_FALSE(ui_->wants_quit());
    // On another tab Back returns to Games.
    ui_->set_tab(Ui::About);
    press(ImGuiKey_Escape);
    EXPECT_EQ(ui_->tab(), Ui::Games);
    EXPECT_EQ(ui_->flow(), Ui::None);
}

TEST_F(UiTest, TabKeysWrapAround) {
    for (int i = 0; i < 4; ++i) frame();
    press(ImGuiKey_PageUp);
    EXPECT_EQ(ui_->tab(), Ui::About);
    press(ImGuiKey_PageDown);
    EXPECT_EQ(ui_->tab(), Ui::Games);
    press(ImGuiKey_GamepadR1);
    EXPECT_EQ(ui_->tab(), Ui::Settings);
    press(ImGuiKey_GamepadL1);
    EXPECT_EQ(ui_->tab(), Ui::Games);
    // No tab keys inside a flow.
    press(ImGuiKey_Escape);
    ASSERT_EQ(ui_->flow(), Ui::QuitAsk);
    press(ImGuiKey_PageDown);
    EXPECT_EQ(ui_->tab(), Ui::Games);
}

TEST_F(UiTest, FocusStartsOnTheFirstCardAndQuitIsReachedByNavigation) {
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(nav_id(), id_in("hub", "##primarytvrm"));
    press(ImGuiKey_Escape);
    frame();
    EXPECT_EQ(nav_id(), id_in("hub", "##quitback"));
    EXPECT_TRUE(ImGui::GetCurrentContext()->NavCursorVisible);
    press(ImGuiKey_RightArrow);
    EXPECT_EQ(nav_id(), id_in("hub", "##quityes"));
    press(ImGuiKey_Space);
    EXPECT_TRUE(ui_->wants_quit());
}

TEST_F(UiTest, DisabledButtonIsDimIgnoresClicksAndLeavesTheFocusRequest) {
    const ImVec2 pos(100, 100), size(200, 60);
    bool pressed = false;
    click_frames(150, 130, [&] {
        ui_->request_focus();
        pressed |= ui_->button("##off", "Off", pos, size, art::kBanana, false);
        // The request passes on to the next enabled button.
        ui_->button("##on", "On", ImVec2(100, 300), size, kButton, true);
    });
    EXPECT_FALSE(pressed);
    EXPECT_EQ(nav_id(), id_in("t", "##on"));
    EXPECT_TRUE(has_colour("t", kButtonDim));
    EXPECT_FALSE(has_colour("t", art::kBanana));
    EXPECT_TRUE(has_colour("t", art::rgba(150, 160, 150)));  // grey label
}

TEST_F(UiTest, EnabledButtonReportsTheClickAndInksItsLabelByBrightness) {
    bool pressed = false;
    click_frames(150, 130, [&] { pressed |= ui_->button("##go", "Go", ImVec2(100, 100), ImVec2(200, 60), art::kBanana, true); });
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(has_colour("t", art::kInk));    // dark label on the bright fill
    EXPECT_FALSE(has_colour("t", art::kCream));
    widget_frame([&] { ui_->button("##dim", "Dim", ImVec2(100, 300), ImVec2(200, 60), kButton, true); });
    EXPECT_TRUE(has_colour("t", art::kCream));  // cream label on the dark fill
}

TEST_F(UiTest, TextStopsAboveAButtonOfThePreviousFrame) {
    ImFont* f = ui_->fonts.body;
    // Frame 1 draws a button whose top edge cuts through the text's lines; frame 2 draws the text.
    widget_frame([&] { ui_->button("##b", "B", ImVec2(0, 210), ImVec2(300, 50), kButton, true); });
    ImGui::NewFrame();
    ui_->frame(1, t_);  // starts the new button list
    ImGui::Begin("t");
    text_at(f, ImVec2(10, 200), art::kCream, "one\ntwo\nthree\nfour");
    // Text beside the button (no horizontal overlap) and text wholly above it stay unclipped.
    text_at(f, ImVec2(400, 200), art::kCream, "one\ntwo\nthree\nfour");
    text_at(f, ImVec2(10, 150), art::kCream, "one");
    int clipped = 0;
    for (const ImDrawCmd& c : ImGui::GetWindowDrawList()->CmdBuffer)
        if (c.ElemCount > 0 && c.ClipRect.w == 208) ++clipped;
    ImGui::End();
    ImGui::Render();
    EXPECT_EQ(clipped, 1);  // 2 pixels above the button's top edge at 210
}

TEST_F(UiTest, ToastKeepsTheWindowBusyForFourSeconds) {
    frame();
    EXPECT_FALSE(ui_->busy());
    ui_->toast("Hello", art::kInfo);
    EXPECT_TRUE(ui_->busy());
    t_ += 3.9f;
    frame();
    EXPECT_TRUE(ui_->busy());
    t_ += 0.2f;
    frame();
    EXPECT_FALSE(ui_->busy());
}

TEST_F(UiTest, CopyCheckEndsInItsResultAndUnknownGamesPrepareNothing) {
    frame();
    ui_->start_prepare("nosuchgame", false);
    EXPECT_EQ(ui_->flow(), Ui::None);
    EXPECT_FALSE(ui_->busy());

    ui_->start_check("tvrm", dir_ / "no-copy-here");
    EXPECT_EQ(ui_->flow(), Ui::Checking);
    EXPECT_EQ(ui_->flow_game(), "tvrm");
    EXPECT_TRUE(ui_->busy());
    for (int i = 0; i < 2000 && ui_->flow() == Ui::Checking; ++i) frame();
    EXPECT_EQ(ui_->flow(), Ui::Result);
    EXPECT_FALSE(ui_->busy());
    // Nothing was recorded for a failed check.
    EXPECT_TRUE(lib_.find("tvrm")->copy.empty());
    press(ImGuiKey_Escape);
    EXPECT_EQ(ui_->flow(), Ui::None);
}

TEST(UiSettings, StepValuesOfRangesAndChoices) {
    auto row = [](const char* text) {
        Json j;
        EXPECT_TRUE(json_parse(text, j)) << text;
        return j;
    };
    const Json volume = row(R"({"key": "volume", "type": "range", "value": "80", "min": 0, "max": 100, "step": 5})");
    const Json top = row(R"({"key": "volume", "type": "range", "value": "100", "min": 0, "max": 100, "step": 5})");
    const Json half = row(R"({"key": "gamma", "type": "range", "value": "2.5", "min": 0, "max": 10, "step": "x"})");
    const Json window = row(R"({"key": "window", "type": "choice", "value": "windowed", "options": [
        {"value": "windowed"}, {"value": "fullscreen"}, {"value": "borderless", "unavailable": "no"}]})");
    const Json unknown = row(R"({"key": "window", "type": "choice", "value": "tiled", "options": [
        {"value": "windowed"}, {"value": "fullscreen"}]})");
    const Json one = row(R"({"key": "k", "value": "a", "options": [{"value": "a"}]})");
    const Json none = row(R"({"key": "k", "value": "a", "options": []})");
    const Json env = row(R"({"key": "scale", "value": "1", "options": [{"value": "1"}, {"value": "2"}], "set_by_env": true})");
    const Json gone = row(R"({"key": "s", "value": "off", "options": [{"value": "off"}, {"value": "on"}], "unavailable": "x"})");
    struct Case {
        const Json* row;
        int dir;
        const char* value;  // null: no step
    };
    const Case cases[] = {
        {&volume, 1, "85"},       {&volume, -1, "75"},  {&top, 1, nullptr},         {&top, -1, "95"},
        {&half, 1, "4"},          {&half, -1, "2"},     {&window, 1, "fullscreen"}, {&window, -1, "fullscreen"},
        {&unknown, 1, "fullscreen"}, {&one, 1, nullptr}, {&none, 1, nullptr},       {&env, 1, nullptr},
        {&gone, 1, nullptr},
    };
    for (const Case& c : cases) {
        std::string v = "unchanged";
        const bool moved = setting_step_value(*c.row, c.dir, &v);
        EXPECT_EQ(moved, c.value != nullptr) << (*c.row)["key"].s() << " " << c.dir;
        if (c.value) {
            EXPECT_EQ(v, c.value) << (*c.row)["key"].s() << " " << c.dir;
        }
    }
    // From full screen forwards, the unavailable option is skipped and the walk wraps around.
    Json fs = window;
    fs.arr[2].str = "fullscreen";
    std::string v;
    EXPECT_TRUE(setting_step_value(fs, 1, &v));
    EXPECT_EQ(v, "windowed");
}

TEST_F(UiTest, SettingsTabReadsAndChangesTheGamesSettings) {
    home_.add_checked_copy("tvrm");
    home_.install_build("tvrm");
    frame();
    // tvff has no game program, so the first game that has one is shown.
    ui_->select_settings_game("tvff");
    EXPECT_EQ(ui_->settings_game(), "tvrm");
    ASSERT_EQ(ui_->settings()["groups"].size(), 2u) << ui_->settings_error();

    const Json& volume = ui_->settings()["groups"][(size_t)1]["rows"][(size_t)0];
    ASSERT_EQ(volume["key"].s(), "volume");
    EXPECT_TRUE(ui_->step_setting(volume, 1));
    EXPECT_EQ(ui_->settings()["groups"][(size_t)1]["rows"][(size_t)0]["value"].s(), "85");
    EXPECT_NE(home_.record("tvrm", "fake-game.values").find("volume=85"), std::string::npos);

    // A refused value changes nothing and says why.
    EXPECT_FALSE(ui_->set_setting("volume", "500"));
    EXPECT_TRUE(ui_->busy());  // the toast
    EXPECT_EQ(ui_->settings()["groups"][(size_t)1]["rows"][(size_t)0]["value"].s(), "85");

    // Showing the tab reloads the dump from the game program.
    ui_->set_tab(Ui::Settings);
    EXPECT_EQ(ui_->settings()["groups"][(size_t)1]["rows"][(size_t)0]["value"].s(), "85");
    EXPECT_EQ(ui_->tab(), Ui::Settings);
}

namespace {

// Frames until the release check has delivered (bounded by the request time-outs).
void until_checked(const std::function<void()>& frame, const Ui& ui) {
    for (int i = 0; i < 20000 && ui.update_checking(); ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(ui.update_checking());
}

const char kNewer[] =
    R"({"tag_name": "v1.0.13", "assets": [{"name": "Fernwick-1.0.13-Windows-x86_64.zip", "size": 5, "digest": )"
    R"("sha256:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"}]})";

}  // namespace

TEST_F(UiTest, NewerReleaseIsOfferedUntilDeclined) {
    ReleaseServer srv;
    srv.serve("newer", kNewer);
    setenv("FW_UPDATE_API", srv.url("newer").c_str(), 1);
    frame();
    EXPECT_TRUE(ui_->update_checking());  // no result yet
    ui_->start_update_check();
    EXPECT_TRUE(ui_->busy());
    until_checked([this] { frame(); }, *ui_);
    EXPECT_EQ(ui_->flow(), Ui::UpdateAsk);
    frame();
    EXPECT_EQ(nav_id(), id_in("hub", "##updnow"));  // the download button takes the focus

    // Back declines: the version is recorded and the offer does not come again.
    press(ImGuiKey_Escape);
    EXPECT_EQ(ui_->flow(), Ui::None);
    EXPECT_EQ(update_ini_value(lib_.home(), "declined"), "1.0.13");
    ui_->start_update_check();
    until_checked([this] { frame(); }, *ui_);
    EXPECT_EQ(ui_->flow(), Ui::None);

    // A scripted window is never interrupted by the offer.
    ASSERT_TRUE(update_ini_set(lib_.home(), "declined", "1.0.1"));
    ui_->set_scripted(true);
    ui_->start_update_check();
    until_checked([this] { frame(); }, *ui_);
    EXPECT_EQ(ui_->flow(), Ui::None);
    unsetenv("FW_UPDATE_API");
}

TEST_F(UiTest, FailedCheckIsToastedOnTheAboutTabOnly) {
    setenv("FW_UPDATE_API", "http://127.0.0.1:9/releases/latest", 1);
    frame();
    ui_->start_update_check();
    until_checked([this] { frame(); }, *ui_);
    EXPECT_FALSE(ui_->busy());  // on the Games tab: no toast

    ui_->set_tab(Ui::About);
    ui_->start_update_check();
    until_checked([this] { frame(); }, *ui_);
    EXPECT_TRUE(ui_->busy());  // the toast "Update check failed: ..."
    unsetenv("FW_UPDATE_API");

    // Switched off, even by an empty value: nothing starts, and nothing is ever delivered.
    setenv("FW_LAUNCHER_NO_UPDATE", "", 1);
    TempDir other;
    Library lib(other.path());
    Ui quiet(lib);
    quiet.start_update_check();
    EXPECT_TRUE(quiet.update_checking());
    EXPECT_FALSE(quiet.busy());
    unsetenv("FW_LAUNCHER_NO_UPDATE");
}

TEST_F(UiTest, RestartStartsTheInstalledLauncherWithTheSameLibrary) {
    const std::string program = lib_.home() + "/app/current/fernwick-launcher";
    const std::string args = dir_ / "args";
    frame();
    // Not installed: a red toast, and the window stays.
    ui_->restart_launcher();
    EXPECT_FALSE(ui_->wants_quit());
    EXPECT_TRUE(ui_->busy());

    write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" \"$PWD\" > " + args + ".tmp && mv " + args + ".tmp " + args + "\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // A data folder fixed for this run goes on to the new launcher. FW_PORTABLE_EXE naming a
    // file and an empty APPIMAGE do not count.
    const char* saved_home = std::getenv("FW_LAUNCHER_HOME");
    const std::string saved = saved_home ? saved_home : "";
    launcher_home(lib_.home());
    setenv("APPIMAGE", "", 1);
    setenv("FW_PORTABLE_EXE", program.c_str(), 1);
    ui_->restart_launcher();
    unsetenv("APPIMAGE");
    unsetenv("FW_PORTABLE_EXE");
    unsetenv("FW_LAUNCHER_HOME");
    launcher_home(std::string());  // no longer fixed
    if (saved_home) setenv("FW_LAUNCHER_HOME", saved.c_str(), 1);
    EXPECT_TRUE(ui_->wants_quit());
    for (int i = 0; i < 1000 && !std::filesystem::exists(args); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(slurp(args), program + "\n--home\n" + lib_.home() + "\n" + lib_.home() + "/app/current\n");
    EXPECT_TRUE(std::filesystem::exists(lib_.home() + "/logs/launcher.log"));
}
