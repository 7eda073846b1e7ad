// The window's state machine and widgets driven in process, frame by frame, without a display.
#define IMGUI_DEFINE_MATH_OPERATORS
#include "launcher/src/ui.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <optional>
#include <string>

#include "launcher/fake_game_home.h"
#include "launcher/launcher_run.h"
#include "launcher/release_server.h"
#include "launcher/src/json.h"
#include "launcher/src/library.h"
#include "launcher/src/update.h"
#include "launcher/src/manifest.h"

namespace {

// The first game card's PLAY button.
constexpr ImVec2 kPlay(202, 632);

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
    // A click of the window at `at` (design pixels): the mouse moves there, then its left button
    // goes down and up, a frame each.
    void click(ImVec2 at) {
        ImGui::GetIO().AddMousePosEvent(at.x, at.y);
        frame();
        ImGui::GetIO().AddMouseButtonEvent(0, true);
        frame();
        ImGui::GetIO().AddMouseButtonEvent(0, false);
        frame();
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

TEST_F(UiTest, APressThatDragsTheListOpensNothing) {
    const std::string root = std::filesystem::canonical(dir_.path()).string();
    for (int i = 0; i < 30; ++i) make_dir(root + "/d" + std::to_string(100 + i));
    frame();
    ui_->open_browse("tvrm", root);
    for (int i = 0; i < 3; ++i) frame();
    ImGuiIO& io = ImGui::GetIO();
    // With this scale and font the list spans y 307 to 632, its rows 58 apart from y 315. The
    // pointer goes down on a folder's row and moves up within the list, the row's content
    // following it, so it is released over the same row.
    io.AddMousePosEvent(600, 570);
    frame();
    io.AddMouseButtonEvent(0, true);
    frame();
    for (int y = 560; y >= 430; y -= 10) {
        io.AddMousePosEvent(600, (float)y);
        frame();
    }
    io.AddMouseButtonEvent(0, false);
    frame();
    frame();
    EXPECT_EQ(ui_->flow(), Ui::Browse);
    EXPECT_EQ(ui_->browse_dir(), root);

    // A press that stays put opens the folder under it.
    io.AddMousePosEvent(600, 400);
    frame();
    ImGuiWindow* list = nullptr;
    for (ImGuiWindow* w : ImGui::FindWindowByName("hub")->DC.ChildWindows)
        if (std::string(w->Name).find("##dirs") != std::string::npos) list = w;
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->Scroll.y, 100);  // the drag scrolled the list
    io.AddMouseButtonEvent(0, true);
    frame();
    io.AddMouseButtonEvent(0, false);
    frame();
    frame();
    EXPECT_EQ(ui_->flow(), Ui::Browse);
    EXPECT_NE(ui_->browse_dir(), root);
    EXPECT_EQ(ui_->browse_dir().rfind(root + "/d1", 0), 0u) << ui_->browse_dir();
}

// The environment variable `name` set to `value` for the object's life, then put back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A build of tvrm packed into the archive b.tar in `dir` (the stand-in game program, a stamp that
// names `game`, build-id "new"), and the stand-in tar first on PATH, which unpacks it only once
// the file `gate` exists; for the object's life.
class GatedArchive {
public:
    GatedArchive(const std::string& dir, const std::string& game)
        : archive(dir + "/b.tar"),
          gate(dir + "/gate"),
          path_("PATH", dir + "/bin:" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")),
          held_("FAKE_TAR_GATE", gate) {
        const std::string pack = dir + "/pack/b", bin = dir + "/bin";
        make_dir(pack);
        std::filesystem::copy_file(FW_FIXTURES_DIR "/fake-game.sh", pack + "/fernwick");
        write_file(pack + "/build-stamp.json",
                   "{\"game\": " + json_quote(game) + ", \"copy_manifest\": " + json_quote(manifest_get("tvrm")->id) + "}");
        write_file(pack + "/build-id", "new");
        TempDir user;
        const RunResult tar = run_program("/bin/tar", {"-cf", archive, "-C", dir + "/pack", "b"}, user.path());
        EXPECT_EQ(tar.code, 0) << tar.err;
        make_dir(bin);
        std::filesystem::copy_file(FW_FIXTURES_DIR "/fake-tar.sh", bin + "/tar");
        std::filesystem::permissions(bin + "/tar", std::filesystem::perms(0755), std::filesystem::perm_options::replace);
    }

    const std::string archive, gate;

private:
    ScopedEnv path_, held_;
};

TEST_F(UiTest, GoingToAPathFollowsTheBrowsersMode) {
    const std::string root = std::filesystem::canonical(dir_.path()).string();
    make_dir(root + "/copy/exefs");
    make_dir(root + "/copy/romfs");
    write_file(root + "/build/fernwick", "");
    write_file(root + "/build/build-stamp.json", "{}");
    write_file(root + "/exe-only/fernwick.exe", "");
    write_file(root + "/sub/file.txt", "");
    make_dir(root + "/Sub2");
    frame();

    ui_->open_browse("tvrm", root);
    ASSERT_EQ(ui_->flow(), Ui::Browse);
    EXPECT_EQ(ui_->browse_dir(), root);
    std::vector<std::string> names;
    for (const Ui::Entry& e : ui_->browse_entries()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"copy", "build", "exe-only", "sub", "Sub2"}));

    // Copy mode. A start folder that does not exist falls back to HOME.
    const struct {
        const char* text;  // typed as it stands, "@" standing for the root
        const char* dir;   // the listed folder afterwards ("@" for the root)
        int flow;
    } copy_mode[] = {
        {"@/sub/file.txt", "@/sub", Ui::Browse},  // a file: the folder holding it
        {"..", "@", Ui::Browse},                  // relative to the folder shown
        {"Sub2/", "@/Sub2", Ui::Browse},
        {"@/missing", "@/Sub2", Ui::Browse},      // refused with a toast; the listing stays
        {"", "@/Sub2", Ui::Browse},
        {"@/exe-only", "@/exe-only", Ui::Browse},
        {"@/build", "@/build", Ui::Browse},       // a build is only listed outside import mode
        {"file://@/copy", "@/build", Ui::Checking},  // a copy is checked at once
    };
    auto at_root = [&](const char* t) {
        std::string s = t;
        if (size_t at = s.find('@'); at != std::string::npos) s.replace(at, 1, root);
        return s;
    };
    for (const auto& c : copy_mode) {
        ui_->browse_go(at_root(c.text));
        EXPECT_EQ(ui_->flow(), c.flow) << c.text;
        EXPECT_EQ(ui_->browse_dir(), at_root(c.dir)) << c.text;
    }
    EXPECT_EQ(ui_->flow_game(), "tvrm");
    ui_->finish_flow();

    // Import mode: a copy is only listed, a folder with fernwick.exe alone too; a build starts its
    // import at once.
    {
        const ScopedEnv home("HOME", root + "/Sub2");
        ui_->start_import("tvrm", root + "/nowhere");  // no such folder: HOME instead
        EXPECT_EQ(ui_->browse_dir(), root + "/Sub2");
    }
    for (const char* listed : {"@/copy", "@/exe-only"}) {
        ui_->browse_go(at_root(listed));
        EXPECT_EQ(ui_->flow(), Ui::Browse) << listed;
        EXPECT_EQ(ui_->browse_dir(), at_root(listed));
    }
    ui_->browse_go(root + "/build");
    EXPECT_EQ(ui_->flow(), Ui::Import);
    for (int i = 0; i < 3000 && !ui_->prep_finished(); ++i) frame();
    ui_->finish_flow();

    // Library mode: nothing is a shortcut.
    ui_->start_library_browse();
    ASSERT_EQ(ui_->flow(), Ui::Browse);
    EXPECT_EQ(ui_->flow_game(), "");
    for (const char* listed : {"@/copy", "@/build"}) {
        ui_->browse_go(at_root(listed));
        EXPECT_EQ(ui_->flow(), Ui::Browse) << listed;
        EXPECT_EQ(ui_->browse_dir(), at_root(listed));
    }
    press(ImGuiKey_Escape);
    EXPECT_EQ(ui_->flow(), Ui::None);
}

TEST_F(UiTest, AnArchiveImportRunsOnItsThreadAndBackLeavesItRunning) {
    home_.add_checked_copy("tvrm");
    lib_.load();
    // A build of tvrm packed into an archive, unpacked by the stand-in tar only once `gate` exists.
    const GatedArchive packed(dir_.path(), "tvrm");
    const std::string& gate = packed.gate;

    frame();
    ui_->start_import_dir("tvrm", packed.archive);
    EXPECT_EQ(ui_->flow(), Ui::Import);
    for (int i = 0; i < 5; ++i) frame();
    // The screen waits with its spinner while the stand-in tar holds the archive.
    EXPECT_FALSE(ui_->prep_finished());
    // A second import does not start while the first runs.
    ui_->start_import_dir("tvrm", packed.archive);
    EXPECT_EQ(ui_->flow(), Ui::Import);

    // Back leaves the screen; the copy goes on and keeps the window busy.
    press(ImGuiKey_Escape);
    EXPECT_EQ(ui_->flow(), Ui::None);
    EXPECT_TRUE(ui_->busy());
    EXPECT_FALSE(ui_->prep_finished());

    write_file(gate, "");
    for (int i = 0; i < 3000 && !ui_->prep_finished(); ++i) {
        frame();
        usleep(2000);
    }
    ASSERT_TRUE(ui_->prep_finished());
    frame();  // joins the thread and refreshes the card's game
    EXPECT_EQ(slurp(home_.build("tvrm") + "/build-id"), "new");
    EXPECT_FALSE(lib_.find("tvrm")->exe.empty());
    EXPECT_FALSE(ui_->busy());
}

// A game the window started writes its saves into its build folder: the window's own import of
// that game is refused while it runs, and every save stays.
TEST_F(UiTest, TheWindowsImportIsRefusedWhileTheGameItStartedRuns) {
    const fake_game::SavingPlay game(dir_.path());
    home_.add_checked_copy("tvrm");
    home_.install_build("tvrm", game.control());
    write_file(home_.build("tvrm") + "/build-id", "old");
    const std::string b = dir_ / "b";
    make_dir(b);
    std::filesystem::copy_file(FW_FIXTURES_DIR "/fake-game.sh", b + "/fernwick");
    write_file(b + "/build-stamp.json",
               "{\"game\": \"tvrm\", \"copy_manifest\": " + json_quote(manifest_get("tvrm")->id) + "}");
    write_file(b + "/build-id", "new");
    lib_.load();

    for (int i = 0; i < 4; ++i) frame();
    click(kPlay);
    ASSERT_GT(lib_.find("tvrm")->pid, 0);
    ASSERT_TRUE(game.wrote(20));

    ui_->start_import_dir("tvrm", b);
    for (int i = 0; i < 3000 && !ui_->prep_finished(); ++i) {
        frame();
        usleep(2000);
    }
    ASSERT_TRUE(ui_->prep_finished());
    EXPECT_EQ(slurp(home_.build("tvrm") + "/build-id"), "old");
    EXPECT_TRUE(game.wrote(game.written().size() + 20)) << "the game plays on";
    game.stop();
    for (int i = 0; i < 3000 && lib_.any_running(); ++i) {
        frame();
        usleep(2000);
    }
    EXPECT_FALSE(lib_.any_running());
    game.expect_kept_in(home_.build("tvrm") + "/profile");
    EXPECT_FALSE(std::filesystem::exists(home_.path() + "/games/.tvrm.import"));
}

// While the window's own import holds a game (left running with Back), PLAY on its card is
// refused and starts nothing.
TEST_F(UiTest, PlayIsRefusedWhileTheWindowsImportRuns) {
    const fake_game::SavingPlay game(dir_.path());
    home_.add_checked_copy("tvrm");
    home_.install_build("tvrm", game.control());
    lib_.load();
    // A build of tvrm packed into an archive, unpacked by the stand-in tar only once `gate` exists.
    const GatedArchive packed(dir_.path(), "tvrm");
    const std::string& gate = packed.gate;

    frame();
    ui_->start_import_dir("tvrm", packed.archive);
    const std::string log = home_.path() + "/logs/import-tvrm.log";
    for (int i = 0; i < 6000 && slurp(log).find("fake tar: -x") == std::string::npos; ++i) usleep(10000);
    ASSERT_NE(slurp(log).find("fake tar: -x"), std::string::npos);
    press(ImGuiKey_Escape);
    ASSERT_EQ(ui_->flow(), Ui::None);
    click(kPlay);
    EXPECT_EQ(lib_.find("tvrm")->pid, -1);
    for (const std::string& call : home_.calls("tvrm")) EXPECT_NE(call.rfind("play\t", 0), 0u) << call;
    EXPECT_TRUE(game.written().empty());

    write_file(gate, "");
    for (int i = 0; i < 3000 && !ui_->prep_finished(); ++i) {
        frame();
        usleep(2000);
    }
    ASSERT_TRUE(ui_->prep_finished());
    frame();
    EXPECT_EQ(slurp(home_.build("tvrm") + "/build-id"), "new");
}

// A change of Volume on the Settings tab while an import of the game stands between carrying the
// settings over into the new build and the swap: in the importing window (its import left running
// with Back), and in a second launcher's window while --import-build runs. The change is refused
// by name and the tab shows the old value, or gx9.ini holds it once the import is over.
TEST_F(UiTest, ASettingsChangeDuringAnImportIsSavedOrRefused) {
    home_.add_checked_copy("tvrm");
    const std::string b = dir_ / "b", gate = dir_ / "pause";  // a build made elsewhere
    make_dir(b);
    std::filesystem::copy_file(FW_FIXTURES_DIR "/fake-game.sh", b + "/fernwick");
    write_file(b + "/build-stamp.json",
               "{\"game\": \"tvrm\", \"copy_manifest\": " + json_quote(manifest_get("tvrm")->id) + "}");
    write_file(b + "/build-id", "new");
    auto paused = [&](const std::function<bool()>& over) {
        for (int i = 0; i < 6000 && !over(); ++i) {
            const std::string text = slurp(gate);
            if (!text.empty() && text.back() == '\n') return text.substr(0, text.size() - 1);
            usleep(10000);
        }
        return std::string();
    };
    auto volume = [&] { return ui_->settings()["groups"][(size_t)1]["rows"][(size_t)0]; };

    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "in the importing window" : "in a second launcher's window");
        home_.install_build("tvrm");
        write_file(home_.build("tvrm") + "/build-id", "old");
        write_file(home_.build("tvrm") + "/fake-game.values", "volume=50 window=windowed\n");
        write_file(home_.build("tvrm") + "/gx9.ini", "[settings]\nvolume=50\nwindow=windowed\n");
        lib_.load();
        const std::string look = "look " + std::filesystem::canonical(home_.path() + "/games").string() + "/.tvrm.import";
        std::optional<ScopedEnv> at, held;
        std::shared_future<RunResult> other;
        if (own) {
            at.emplace("FW_TEST_PAUSE_AT", look);
            held.emplace("FW_TEST_PAUSE_GATE", gate);
            frame();
            ui_->start_import_dir("tvrm", b);
            ASSERT_EQ(paused([&] { return ui_->prep_finished(); }), look);
            press(ImGuiKey_Escape);  // Back: the import goes on
            ASSERT_EQ(ui_->flow(), Ui::None);
        } else {
            other = std::async(std::launch::async, [&] {
                        return home_.launcher({"--import-build", "tvrm", b},
                                              {{"FW_TEST_PAUSE_AT", look}, {"FW_TEST_PAUSE_GATE", gate}});
                    }).share();
            ASSERT_EQ(paused([&] {
                          return other.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                      }),
                      look);
            ui_->set_tab(Ui::Games);
        }
        ui_->set_tab(Ui::Settings);
        ASSERT_EQ(volume()["key"].s(), "volume") << ui_->settings_error();
        ASSERT_EQ(volume()["value"].s(), "50");
        const bool saved = ui_->step_setting(volume(), 1);
        if (saved) {
            EXPECT_EQ(volume()["value"].s(), "55");
        } else {
            EXPECT_EQ(volume()["value"].s(), "50");
            EXPECT_EQ(ui_->toast_text(),
                      "This game is being prepared or imported; change its settings once that has finished.");
        }
        std::filesystem::remove(gate);
        if (own) {
            for (int i = 0; i < 3000 && !ui_->prep_finished(); ++i) {
                frame();
                usleep(2000);
            }
            ASSERT_TRUE(ui_->prep_finished());
            frame();
        } else {
            EXPECT_EQ(other.get().code, 0) << other.get().out << other.get().err;
        }
        EXPECT_EQ(slurp(home_.build("tvrm") + "/build-id"), "new");
        EXPECT_EQ(slurp(home_.build("tvrm") + "/gx9.ini"),
                  saved ? "[settings]\nvolume=55\nwindow=windowed\n" : "[settings]\nvolume=50\nwindow=windowed\n");
    }
}

// While the window's own import runs (left with Back), the About tab's Move library is disabled;
// when that import fails without anyone watching, the About tab says so.
TEST_F(UiTest, AnImportLeftRunningKeepsTheLibraryInPlaceAndItsFailureIsShown) {
    launcher_home("");  // the data folder is not fixed for this window, so it could be moved
    home_.add_checked_copy("tvrm");
    lib_.load();
    // A build of the other game packed into an archive: the import fails once the stand-in tar,
    // which waits for `gate`, has unpacked it.
    const GatedArchive packed(dir_.path(), "tvff");
    const std::string& gate = packed.gate;
    const ImU32 dim_label = art::rgba(150, 160, 150);  // the label of a disabled button
    // The vertices drawn in the red of warnings (the artwork has some too).
    auto red = [] {
        std::size_t n = 0;
        for (const ImDrawVert& v : ImGui::FindWindowByName("hub")->DrawList->VtxBuffer) n += v.col == art::kBad;
        return n;
    };

    ui_->set_tab(Ui::About);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(has_colour("hub", dim_label)) << "every button of the About tab is enabled";
    const std::size_t red_before = red();

    ui_->start_import_dir("tvrm", packed.archive);
    frame();
    press(ImGuiKey_Escape);
    ASSERT_EQ(ui_->flow(), Ui::None);
    ASSERT_EQ(ui_->tab(), Ui::About);
    frame();
    EXPECT_TRUE(has_colour("hub", dim_label)) << "Move library is disabled while the import runs";

    write_file(gate, "");
    for (int i = 0; i < 3000 && !ui_->prep_finished(); ++i) {
        frame();
        usleep(2000);
    }
    ASSERT_TRUE(ui_->prep_finished());
    frame();  // joins the import
    EXPECT_TRUE(ui_->busy()) << "the failure is toasted";
    t_ += 5;  // the toast is over; the failure stays on the About tab
    frame();
    EXPECT_FALSE(ui_->busy());
    EXPECT_FALSE(has_colour("hub", dim_label)) << "Move library is enabled again";
    EXPECT_GT(red(), red_before) << "the failure is on the About tab";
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
    const Json fine = row(R"({"key": "fine", "type": "range", "value": "1.5", "min": 0, "max": 2, "step": 0.5})");
    const Json nonum = row(R"({"key": "nonum", "type": "range", "value": "loud", "min": 0, "max": 10, "step": 2})");
    const Json zero = row(R"({"key": "zero", "type": "range", "value": "3", "min": 0, "max": 10, "step": 0})");
    const Json negative = row(R"({"key": "neg", "type": "range", "value": "3", "min": 0, "max": 10, "step": -1})");
    const Json nan = row(R"({"key": "nan", "type": "range", "value": "nan", "min": 0, "max": 10, "step": 1})");
    const Json inf = row(R"({"key": "inf", "type": "range", "value": "-inf", "min": 0, "max": 10, "step": 1})");
    const Json wide = row(R"({"key": "wide", "type": "range", "value": "3", "min": -1e999, "max": 10, "step": 1})");
    const Json optobj = row(R"({"key": "o", "value": "a", "options": {"x": {"value": "a"}, "y": {"value": "b"}}})");
    const Json lonely = row(R"({"key": "l", "value": "a", "options": [{"value": "a"}, {"value": "b", "unavailable": 1}]})");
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
        // A range at its maximum sends nothing; a value that is no number steps from 0.
        {&fine, 1, "2"},          {&fine, -1, "1"},     {&nonum, 1, "2"},           {&nonum, -1, nullptr},
        // Without a usable step or a finite value a range cannot be stepped at all.
        {&zero, 1, nullptr},      {&negative, 1, nullptr}, {&negative, -1, nullptr}, {&nan, 1, nullptr},
        {&inf, 1, nullptr},       {&wide, 1, nullptr},
        // Options given as an object; a choice whose other options are all unavailable.
        {&optobj, 1, "b"},        {&lonely, 1, nullptr}, {&lonely, -1, nullptr},
    };
    for (const Case& c : cases) {
        std::string v = "unchanged";
        const bool moved = setting_step_value(*c.row, c.dir, &v);
        EXPECT_EQ(moved, c.value != nullptr) << (*c.row)["key"].s() << " " << c.dir;
        if (c.value) {
            EXPECT_EQ(v, c.value) << (*c.row)["key"].s() << " " << c.dir;
        }
    }
    // A click on a range's bar: the nearest step to that point within min..max; never for an
    // unusable range.
    const struct {
        const Json* row;
        double f;
        const char* value;
    } bar[] = {{&volume, 0.5, "50"}, {&volume, 0.52, "50"}, {&volume, 0.53, "55"}, {&volume, 1.7, "100"},
               {&volume, -1, "0"},   {&fine, 0.3, "0.5"},   {&zero, 0.5, nullptr},  {&nan, 0.5, nullptr},
               {&env, 0.5, nullptr}};
    for (const auto& c : bar) {
        std::string v;
        EXPECT_EQ(setting_bar_value(*c.row, c.f, &v), c.value != nullptr) << (*c.row)["key"].s() << " " << c.f;
        if (c.value) {
            EXPECT_EQ(v, c.value) << (*c.row)["key"].s() << " " << c.f;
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
