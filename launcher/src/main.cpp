// fernwick-launcher: start-up, options and the command-line actions in their fixed order, and
// the launcher window's host loop.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

#include "launcher/src/art_layers.h"
#include "launcher/src/cli.h"
#include "launcher/src/env.h"
#include "launcher/src/import_build.h"
#include "launcher/src/library.h"
#include "launcher/src/library_move.h"
#include "launcher/src/move_guard.h"
#include "launcher/src/manifest.h"
#include "launcher/src/migration.h"
#include "launcher/src/move_cli.h"
#include "launcher/src/options.h"
#include "launcher/src/png.h"
#include "launcher/src/prepare_cli.h"
#include "launcher/src/proc.h"
#include "launcher/src/relocate.h"
#include "launcher/src/roboto.h"
#include "launcher/src/ui.h"
#include "launcher/src/update.h"
#include "launcher/src/verify.h"

namespace {

// What start-up hands to the window besides the options.
struct Startup {
    bool fixed = false;   // the data folder was fixed by --home/--data-dir or FW_LAUNCHER_HOME
    std::string notice;   // sentences for the window to show at start
    Migration mig;        // the plan for a library in the older per-user folder
    bool ask = false;     // the window puts `mig` to the player
};

// Before anything else: signal state inherited from whoever started the launcher. An ignored
// SIGCHLD makes the system reap every child at once, so no child's exit status could be read; a
// blocked signal would never reach the launcher. Both go back to the defaults; signals that a
// caller chose to ignore for good reason (SIGINT and SIGQUIT of a background job, SIGHUP under
// nohup) stay ignored.
void reset_inherited_signals() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGCHLD, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Step 1: a packaged launcher's start script saved the caller's LD_LIBRARY_PATH; give it back so
// that children see the caller's value, not the package's.
void repair_environment() {
    if (!env_has("FW_APPRUN"))
        return;
    env_set("LD_LIBRARY_PATH", env_nonempty("FW_APPRUN_LD_LIBRARY_PATH") ? env_get("FW_APPRUN_LD_LIBRARY_PATH") : "");
    env_set("FW_APPRUN", "");
    env_set("FW_APPRUN_LD_LIBRARY_PATH", "");
}

// Step 4: the window choices of this run, for a game that is about to start.
void pass_window_choice_to_game(const Options& o) {
    if (o.action != "--play" && o.action != "--skip")
        return;
    if (o.game_fullscreen == 0 || o.game_fullscreen == 1)
        env_set("GX9_FULLSCREEN", o.game_fullscreen == 1 ? "1" : "0");
    if (!o.game_size.empty())
        env_set("GX9_WINDOW_SIZE", o.game_size);
}

// Steps 5-9: where the data folder is, and what to tell the player about it.
void settle_data_folder(const Options& o, Startup& st) {
    st.fixed = !o.home.empty() || env_nonempty("FW_LAUNCHER_HOME");
    // A migration that was cut off is finished or taken back before the plan looks at the old
    // folder: the plan then sees the library where it is.
    std::string cut_off;
    if (!st.fixed) {
        cut_off = finish_cut_off_migration();
        if (!cut_off.empty())
            std::fprintf(stderr, "launcher: %s\n", cut_off.c_str());
        st.mig = plan_migration();
    }
    if (!settle_migration(o.library_choice, o.action, st.mig, st.ask, st.notice) && !st.fixed && !base_note().empty()) {
        st.notice = base_note();
        std::fprintf(stderr, "launcher: %s\n", st.notice.c_str());
    }
    if (!cut_off.empty())
        st.notice = cut_off + (st.notice.empty() ? "" : " " + st.notice);
}

// Step 12: saves that an earlier package-local installation left behind, adopted when an outside
// launcher handed over the data folder (never, on this platform: adopt_old_saves then finds none).
void adopt_saves_left_behind(const Library& lib, Startup& st) {
    std::string problem;
    for (const std::string& line : adopt_old_saves(lib.home(), problem))
        std::fprintf(stderr, "launcher: your saves came over from the old Fernwick-data folder (%s); that folder was left as it was\n",
                     line.c_str());
    if (problem.empty())
        return;
    const std::string why = "Your saves are still in the old Fernwick-data folder; bringing them over failed (" + problem +
                            "). The next start tries again.";
    st.notice += (st.notice.empty() ? "" : " ") + why;
    std::fprintf(stderr, "launcher: %s\n", why.c_str());
}

// ---------------------------------------------------------------------------------------------
// The launcher window's host loop.

// Builds the five fonts from the compiled-in Roboto Medium at the given scale. Dear ImGui bakes
// glyphs on demand into a texture that its renderer backend creates, updates and destroys itself,
// so a rebuilt atlas needs no texture call here.
void load_fonts(UiFonts& fonts, float s) {
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas* atlas = io.Fonts;
    atlas->Clear();
    static const ImWchar kRanges[] = {0x20, 0xFF, 0x100, 0x17F, 0x400, 0x4FF, 0x2010, 0x2027, 0x2190, 0x2193, 0};
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;
    cfg.OversampleH = 2;
    cfg.GlyphRanges = kRanges;
    auto add = [&](float px) {
        return atlas->AddFontFromMemoryTTF((void*)kRoboto, (int)kRobotoSize, px * s, &cfg);
    };
    fonts.body = add(24);
    fonts.small = add(19);
    fonts.big = add(29);
    fonts.title = add(40);
    fonts.logo = add(66);
    io.FontDefault = fonts.body;
}

void style(float s) {
    ImGuiStyle& st = ImGui::GetStyle();
    st = ImGuiStyle();
    ImGui::StyleColorsDark(&st);
    st.WindowPadding = ImVec2(0, 0);
    st.ItemSpacing = ImVec2(0, 0);
    st.Colors[ImGuiCol_NavCursor] = ImVec4(0, 0, 0, 0);
    st.Colors[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    st.ScrollbarSize = 10 * s;
    st.ChildRounding = 14 * s;
}

bool save_shot(SDL_Renderer* renderer, const char* path) {
    SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
    if (!shot) return false;
    SDL_Surface* rgba = SDL_ConvertSurface(shot, SDL_PIXELFORMAT_RGBA32);
    SDL_DestroySurface(shot);
    if (!rgba) return false;
    const int rc = png_write_rgba(path, (const unsigned char*)rgba->pixels, rgba->w, rgba->h, rgba->pitch);
    if (rc != 0) SDL_SetError("%s", std::strerror(errno ? errno : EIO));
    SDL_DestroySurface(rgba);
    return rc == 0;
}

// State of the --auto script between loop iterations.
struct Script {
    std::vector<std::string> steps;
    size_t next = 0;
    int wait = 0;                        // frames until the next step may run
    ImGuiKey release = ImGuiKey_None;    // key pressed by a step, released in the next iteration
    std::string shot;                    // screenshot asked for in this iteration
    bool quit = false;                   // a "quit" step was taken

    bool pending() const { return next < steps.size(); }
};

ImGuiKey step_key(const std::string& name) {
    static const struct {
        const char* name;
        ImGuiKey key;
    } kKeys[] = {
        {"down", ImGuiKey_DownArrow}, {"up", ImGuiKey_UpArrow},   {"left", ImGuiKey_LeftArrow}, {"right", ImGuiKey_RightArrow},
        {"a", ImGuiKey_Space},        {"b", ImGuiKey_Escape},     {"lb", ImGuiKey_PageUp},      {"rb", ImGuiKey_PageDown},
    };
    for (const auto& k : kKeys)
        if (name == k.name) return k.key;
    return ImGuiKey_None;
}

// Everything after the n-th ":" of a step (colons included), empty when there are fewer.
std::string after_colon(const std::string& step, int n) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        at = step.find(':', at);
        if (at == std::string::npos) return std::string();
        ++at;
    }
    return step.substr(at);
}

// Runs the script's steps for this iteration: until one holds, asks for frames to pass, or ends
// the iteration's steps (a key, a mouse button, a screenshot, quit).
void run_steps(Script& sc, Ui& ui, const std::string& shot_dir, int pw, int ph) {
    ImGuiIO& io = ImGui::GetIO();
    while (sc.pending() && sc.wait <= 0 && !sc.quit) {
        const std::string& step = sc.steps[sc.next];
        const std::vector<std::string> w = split(step, ':');
        const std::string& name = w[0];
        const size_t nw = w.size();

        // Steps that hold while their condition is true.
        if (name == "wait-check" && ui.flow() == Ui::Checking) return;
        if (name == "wait-prep" && !ui.prep_finished()) return;
        if (name == "wait-stage" && nw >= 2 && !ui.prep_reached(std::atoi(w[1].c_str()), nw >= 3 ? std::atoi(w[2].c_str()) : 0)) return;
        if (name == "update-wait" && ui.update_checking()) return;
        if (name == "wait-move" && !ui.moving_finished()) return;

        ++sc.next;
        if (name == "frames" && nw >= 2) {
            sc.wait = std::atoi(w[1].c_str());
        } else if (name == "tab" && nw >= 2) {
            ui.set_tab(w[1] == "about" ? Ui::About : w[1] == "settings" ? Ui::Settings : Ui::Games);
        } else if (name == "browse" && nw >= 3) {
            ui.open_browse(w[1], after_colon(step, 2));
        } else if (name == "add" && nw >= 3) {
            ui.start_check(w[1], after_colon(step, 2));
        } else if (name == "prepare" && nw >= 2) {
            ui.start_prepare(w[1], nw >= 3 && w[2] == "shaders");
        } else if (name == "import" && nw >= 2) {
            ui.start_import(w[1], after_colon(step, 2));
        } else if (name == "wheel" && nw >= 4) {
            io.AddMousePosEvent((float)std::atof(w[1].c_str()) * pw, (float)std::atof(w[2].c_str()) * ph);
            io.AddMouseWheelEvent(0, -(float)std::atof(w[3].c_str()));
            sc.wait = 3;
        } else if (name == "mouse" && nw >= 4) {
            io.AddMousePosEvent((float)std::atof(w[1].c_str()) * pw, (float)std::atof(w[2].c_str()) * ph);
            io.AddMouseButtonEvent(0, w[3] == "1");
            sc.wait = 2;
            return;
        } else if (name == "pad") {
            ImGui::SetNavCursorVisible(true);
            ImGui::GetCurrentContext()->NavHighlightItemUnderNav = true;
        } else if (name == "key" && nw >= 2) {
            const ImGuiKey key = step_key(w[1]);
            if (key != ImGuiKey_None) {
                io.AddKeyEvent(key, true);
                sc.release = key;
            }
            sc.wait = 3;
            return;
        } else if (name == "shot" && nw >= 2) {
            sc.shot = shot_dir + "/" + w[1] + ".png";
            sc.wait = 1;
            return;
        } else if (name == "nav") {
            const ImGuiContext& g = *ImGui::GetCurrentContext();
            std::printf("nav: id %08x window %s cursor %d\n", (unsigned)g.NavId, g.NavWindow ? g.NavWindow->Name : "-",
                        g.NavCursorVisible ? 1 : 0);
            std::fflush(stdout);
        } else if (name == "use-folder") {
            ui.start_import_dir(ui.flow_game(), ui.browse_dir());
        } else if (name == "go") {
            ui.browse_go(after_colon(step, 1));
        } else if (name == "system-picker") {
            ui.open_system_picker();
        } else if (name == "library-browse") {
            ui.start_library_browse();
        } else if (name == "settings-game" && nw >= 2) {
            ui.select_settings_game(w[1]);
        } else if (name == "move-here") {
            ui.start_library_move(ui.browse_dir());
        } else if (name == "choose" && nw >= 2) {
            ui.migration_choice(w[1]);
        } else if (name == "quit") {
            sc.quit = true;
        } else if (name == "update-ask") {
            ui.show_update_ask();
        } else if (name == "update-now") {
            ui.start_update();
        } else if (name == "update-notnow") {
            ui.decline_update();
        }
    }
}

// Frame pacing of a busy window. Presenting normally waits for the display's refresh; where it
// does not (offscreen and software drivers, vertical sync refused) the loop would spin, and a
// software rasteriser that falls behind queues the submitted frames without bound. So when the
// last present came back at once, the next frame is first drawn to the end (a one-pixel read-back
// waits for the renderer), and no two presents come closer than one refresh of the window's
// display, and never closer than a sixtieth of a second.
class FramePacer {
public:
    explicit FramePacer(Uint64 now) : last_ns_(now) {}

    void before_present(SDL_Renderer* renderer) {
        present_ns_ = SDL_GetTicksNS();
        if (!unpaced_) return;
        const SDL_Rect px = {0, 0, 1, 1};
        if (SDL_Surface* s = SDL_RenderReadPixels(renderer, &px)) SDL_DestroySurface(s);
    }

    void after_present(SDL_Window* window) {
        const Uint64 interval = interval_ns(window);
        const Uint64 now = SDL_GetTicksNS();
        unpaced_ = now - present_ns_ < interval / 4;
        const Uint64 spent = now - last_ns_;
        // A frame that took nearly the interval was paced by the display; sleeping the rest
        // would make it miss the next refresh.
        if (spent < interval - interval / 10) SDL_DelayPrecise(interval - spent);
        last_ns_ = SDL_GetTicksNS();
    }

private:
    static Uint64 interval_ns(SDL_Window* window) {
        float hz = 60;
        if (const SDL_DisplayMode* mode = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(window)))
            if (mode->refresh_rate > 0) hz = std::min(mode->refresh_rate, 60.0f);
        return (Uint64)(1e9 / hz);
    }

    Uint64 last_ns_;          // end of the last frame's pacing
    Uint64 present_ns_ = 0;   // start of this frame's present
    bool unpaced_ = false;    // the last present did not wait for the display
};

// The launcher window: runs until the window is closed, the player quits, or the script of
// `auto_steps` has run to its end. 0 when the loop ended; 1 when SDL could not start.
int run_hub(Library& library, int w, int h, bool fullscreen, const std::string& shot_dir, const std::string& auto_steps,
            const Migration* migrate, const std::string& notice) {
    SDL_SetHint(SDL_HINT_APP_NAME, "Fernwick");
    SDL_SetHint(SDL_HINT_APP_ID, "fernwick-launcher");
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) {
        std::fprintf(stderr, "launcher: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    // A renderer that draws with OpenGL needs no depth buffer for flat 2D drawing (SDL asks for
    // one by default): a window-sized buffer the driver would keep and clear for nothing.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("Fernwick", w, h, SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN : 0));
    if (!window) {
        std::fprintf(stderr, "launcher: SDL_CreateWindow: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, nullptr);
    if (!renderer) {
        std::fprintf(stderr, "launcher: SDL_CreateRenderer: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    SDL_SetRenderVSync(renderer, 1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    io.ConfigNavCursorVisibleAuto = true;
    if (std::getenv("FW_LAUNCHER_DEBUG_NAV"))
        ImGui::GetCurrentContext()->DebugLogFlags |=
            ImGuiDebugLogFlags_EventFocus | ImGuiDebugLogFlags_EventNav | ImGuiDebugLogFlags_OutputToTTY;
    ImGui_ImplSDL3_InitForSDLRenderer(window, renderer);
    ImGui_ImplSDLRenderer3_Init(renderer);

    auto ui = std::make_unique<Ui>(library);
    ui->set_scripted(!auto_steps.empty());
    // The artwork's still layers are painted once per size; FW_LAUNCHER_NO_ART_CACHE draws all
    // of it as geometry every frame (for comparing the two).
    auto layers = std::make_unique<SdlStillLayers>(renderer, !env_has("FW_LAUNCHER_NO_ART_CACHE"));
    ui->layers = layers.get();
    FrameStats stats;
    const bool count_frames = env_has("FW_LAUNCHER_FRAME_STATS");
    if (migrate) ui->ask_migration(*migrate);
    if (!notice.empty()) ui->notice(notice);
    ui->start_update_check();

    Script sc;
    if (!auto_steps.empty()) sc.steps = split(auto_steps, ';');
    const bool scripted = !sc.steps.empty();

    const Uint64 t0 = SDL_GetTicksNS();
    FramePacer pacer(t0);
    float scale = -1;
    long frames = 0;
    bool running = true;
    auto take = [&](SDL_Event& ev) {
        ImGui_ImplSDL3_ProcessEvent(&ev);
        if (ev.type == SDL_EVENT_QUIT) running = false;
        // Textures drawn into by the renderer may have lost their pixels: the layers are painted anew.
        if (ev.type == SDL_EVENT_RENDER_TARGETS_RESET || ev.type == SDL_EVENT_RENDER_DEVICE_RESET) layers->clear();
    };
    while (running) {
        // Nothing of a minimized or hidden window can be seen: it waits for events and draws
        // nothing. While something runs, its frames are still built (a few a second) so that
        // finished jobs are taken and recorded as usual.
        const SDL_WindowFlags kUnseen = SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN | SDL_WINDOW_OCCLUDED;
        const bool unseen = !sc.pending() && sc.wait <= 0 && frames >= 3 && (SDL_GetWindowFlags(window) & kUnseen);
        if (unseen) {
            SDL_Event ev;
            if (SDL_WaitEventTimeout(&ev, 250)) take(ev);
            if (!ui->busy()) continue;
        }
        if (!sc.pending() && !ui->busy() && frames >= 3) {
            SDL_Event ev;
            if (SDL_WaitEventTimeout(&ev, 50)) take(ev);
        }
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) take(ev);

        int pw = 0, ph = 0;
        SDL_GetWindowSizeInPixels(window, &pw, &ph);
        const float s = std::min(pw / 1280.0f, ph / 800.0f);
        if (std::fabs(s - scale) > 0.01f) {
            load_fonts(ui->fonts, s);
            style(s);
            scale = s;
        }

        if (sc.release != ImGuiKey_None) {
            io.AddKeyEvent(sc.release, false);
            sc.release = ImGuiKey_None;
        }
        run_steps(sc, *ui, shot_dir, pw, ph);
        const bool waiting = sc.wait > 0;

        const Uint64 build0 = SDL_GetTicksNS();
        ImGui_ImplSDLRenderer3_NewFrame();
        ImGui_ImplSDL3_NewFrame();
        ImGui::NewFrame();
        const float t = (float)((double)(build0 - t0) / 1e9);
        ui->frame(scale, t);
        ImGui::Render();
        if (unseen) {
            layers->skip_frame();
            if (ui->wants_quit()) running = false;
            continue;
        }
        const Uint64 paint0 = SDL_GetTicksNS();
        const double painted = layers->paint_pending();
        const Uint64 submit0 = SDL_GetTicksNS();
        SDL_SetRenderDrawColor(renderer, 6, 22, 14, 255);
        SDL_RenderClear(renderer);
        ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer);
        if (count_frames) {
            ++stats.frames;
            stats.build_ns += (double)(paint0 - build0);
            stats.paint_ns += (double)(submit0 - paint0);
            stats.submit_ns += (double)(SDL_GetTicksNS() - submit0);
            stats.fill += painted + draw_data_fill(ImGui::GetDrawData());
            stats.area += (double)pw * ph;
        }

        if (!sc.shot.empty()) {
            if (save_shot(renderer, sc.shot.c_str())) {
                std::printf("shot %s (%dx%d)\n", sc.shot.c_str(), pw, ph);
                std::fflush(stdout);
            } else {
                std::fprintf(stderr, "launcher: screenshot %s failed: %s\n", sc.shot.c_str(), SDL_GetError());
            }
            sc.shot.clear();
        }
        pacer.before_present(renderer);
        SDL_RenderPresent(renderer);
        pacer.after_present(window);

        if (waiting) --sc.wait;
        if (sc.quit) running = false;
        if (scripted && !sc.pending() && sc.wait <= 0) running = false;
        if (ui->wants_quit()) running = false;
        ++frames;
    }

    if (count_frames) stats.print();
    ui->layers = nullptr;
    layers.reset();
    ImGui_ImplSDLRenderer3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    ui.reset();
    return 0;
}


// The window (no action, or --skip with nothing to play).
int open_window(Library& lib, const Options& o, const Startup& st) {
    return run_hub(lib, o.w, o.h, o.fullscreen, o.shot_dir, o.auto_steps, st.ask ? &st.mig : nullptr, st.notice);
}

int act_status(Library& lib) {
    std::printf("%s\n", lib.status_json().c_str());
    return 0;
}

int act_set_build(Library& lib, Game& g, const Options& o) {
    if (o.args.size() < 2)
        return usage_error();
    std::string err;
    if (!lib.set_build(g, o.args[1], &err) || !lib.save(&err)) {
        std::fprintf(stderr, "launcher: %s\n", err.c_str());
        return 1;
    }
    std::printf("%s\n", lib.status_json().c_str());
    return g.exe.empty() ? 1 : 0;
}

// The game --skip plays: the named one, else the one played last, as long as it is playable;
// without a name, else the first playable game. Null when there is none.
Game* skip_to(Library& lib, const Options& o) {
    Game* g = o.args.empty() ? lib.last_played() : lib.find(o.args[0]);
    if (g && !Library::playable(*g))
        g = nullptr;
    if (!g && o.args.empty())
        for (Game& candidate : lib.games())
            if (Library::playable(candidate))
                return &candidate;
    return g;
}

// Starts the game and waits for it; the game's own exit code is the launcher's.
int act_play(Library& lib, Game& g) {
    std::string err;
    if (!lib.play(g, &err)) {
        const std::string name = g.manifest ? g.manifest->name : g.id;
        tell_player(name, name + " can't start yet: " + err + "\nOpen Fernwick to finish setting it up.");
        return 1;
    }
    std::fprintf(stderr, "launcher: %s started (pid %lld), log %s\n", g.id.c_str(), static_cast<long long>(g.pid),
                 g.log.c_str());
    int status = 1;  // an end whose outcome cannot be read counts as a failure
    while (proc_poll(g.pid, &status) == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return status;
}

// --verify/--add with only a folder: a quick check as the first game says whose copy it is, and
// that game's id goes in front of the arguments. Gives -1 to go on, else the exit code (the copy
// is of neither game: its report was printed).
int name_the_copys_game(Library& lib, Options& o) {
    const std::string& first = lib.games().front().id;
    VerifyResult r = verify_copy(first, o.args[0], false);
    if (r.kind == VerifyResult::OtherGame) {
        o.args.insert(o.args.begin(), r.other_game);
    } else if (r.kind == VerifyResult::Ok) {
        o.args.insert(o.args.begin(), first);
    } else {
        std::printf("%s\n", verify_json(first, r).c_str());
        return 1;
    }
    return -1;
}

// --verify/--add GAME FOLDER: the check (full unless --quick), its report, and for --add the
// record of a good copy in library.ini.
int act_verify(Library& lib, Game& g, const Options& o) {
    if (o.args.size() < 2)
        return usage_error();
    VerifyResult r = verify_copy(g.id, o.args[1], !o.quick);
    std::printf("%s\n", verify_json(g.id, r).c_str());
    if (r.kind != VerifyResult::Ok)
        return 1;
    if (o.action == "--verify")
        return 0;
    std::string err;
    if (!lib.set_copy(g, r.root, r.matched, &err) || !lib.save(&err)) {
        std::fprintf(stderr, "launcher: %s\n", err.c_str());
        return 1;
    }
    return 0;
}

// The actions in their fixed order; the first that matches gives the exit code.
int run_action(Library& lib, Options& o, const Startup& st) {
    const std::string game_name = o.args.empty() ? std::string() : o.args[0];

    if (o.action == "--openh264") {
        if (o.args.size() != 1 || (o.args[0] != "on" && o.args[0] != "off"))
            return usage_error();
        return act_openh264(lib, o.args[0]);
    }

    if (o.action == "--skip") {
        if (!o.args.empty() && !lib.find(o.args[0])) {
            std::fprintf(stderr, "launcher: unknown game '%s'\n", o.args[0].c_str());
            return usage_error();
        }
        Game* g = skip_to(lib, o);
        if (!g) {
            std::fprintf(stderr, "launcher: no game is ready to play yet; opening Fernwick\n");
            return open_window(lib, o, st);
        }
        o.action = "--play";
        o.args = {g->id};
    }

    if (o.action.empty())
        return open_window(lib, o, st);

    if (o.action == "--update" && under_hearthdeck()) {
        std::fprintf(stderr, "launcher: started by Hearthdeck, which installs Fernwick's updates; nothing was changed\n");
        return 1;
    }

    if (o.action == "--check-update" || o.action == "--update")
        return run_update_action(lib, o.action == "--update");

    if (o.action == "--setup")
        return run_setup(lib, o.args);

    if (o.action == "--move-library") {
        if (o.args.size() != 1)
            return usage_error();
        if (launcher_home_fixed()) {
            std::fprintf(stderr, "launcher: the library folder is set by --home or FW_LAUNCHER_HOME for this run; it can't be moved\n");
            return 1;
        }
        if (!hearthdeck_data_dir().empty()) {
            std::fprintf(stderr, "launcher: started by Hearthdeck, which keeps the library in its data folder (its own Move moves the whole game); nothing was moved\n");
            return 1;
        }
        return move_library_now(lib.home(), o.args[0]);
    }

    if ((o.action == "--verify" || o.action == "--add") && o.args.size() == 1) {
        if (int code = name_the_copys_game(lib, o); code >= 0)
            return code;
    }

    Game* g = o.args.empty() ? nullptr : lib.find(o.args[0]);
    if (!g && o.action != "--status") {
        if (o.action == "--play")
            tell_player("Fernwick", "Unknown game '" + game_name + "'. Use --play remaster or --play frostfall.");
        else
            std::fprintf(stderr, "launcher: unknown game '%s'\n", game_name.c_str());
        return usage_error();
    }

    if (o.action == "--status")
        return act_status(lib);

    if (o.action == "--verify" || o.action == "--add")
        return act_verify(lib, *g, o);

    if (o.action == "--set-build")
        return act_set_build(lib, *g, o);

    if (o.action == "--prepare") {
        if (g->copy.empty() || g->state == GameState::CopyMissing || g->state == GameState::NeedsCheck) {
            std::fprintf(stderr, "launcher: %s\n", g->detail.c_str());
            return 1;
        }
        return act_prepare(lib, *g, o.shaders_only);
    }

    if (o.action == "--import-build") {
        if (o.args.size() < 2)
            return usage_error();
        const ImportOutcome r = import_build(lib.home(), *g, o.args[1]);
        std::printf("%s\n", import_report_json(g->id, r).c_str());
        return r.ok ? 0 : 1;
    }

    return act_play(lib, *g);
}

}  // namespace

int main(int argc, char** argv) {
    reset_inherited_signals();
    repair_environment();

    Options o;
    o.fullscreen = env_has("GAMESCOPE_WAYLAND_DISPLAY") || env_has("SteamDeck");
    int code = parse_options(argc, argv, o);
    if (code >= 0)
        return code;

    pass_window_choice_to_game(o);

    Startup st;
    settle_data_folder(o, st);

    // A library move that runs in another launcher is waited for, and one that was cut off part
    // way is taken back or finished, before anything reads the library; it may be elsewhere then.
    if (const std::string note = undo_interrupted_move(launcher_home(o.home)); !note.empty()) {
        std::fprintf(stderr, "launcher: %s\n", note.c_str());
        st.notice += (st.notice.empty() ? "" : " ") + note;
    }
    std::string stamp = move_stamp();
    const std::string home = launcher_home(o.home);
    follow_recorded_library(!launcher_home_fixed());
    Library lib(home);

    if (st.fixed)
        contain_temp_files(lib.home());
    else if (!portable_data_dir().empty())
        contain_temp_files(default_launcher_home());

    if (!st.fixed)
        adopt_saves_left_behind(lib, st);

    lib.load();
    // A move that started while the library was read may have taken its files away meanwhile: the
    // library is read again where the move left it.
    for (int again = 0; again < 3; ++again) {
        const MoveGuard look(MoveGuard::Shared, 0);
        if (look.state() != MoveGuard::Busy && move_stamp() == stamp)
            break;
        const MoveGuard wait(MoveGuard::Shared, kMoveWaitMs);
        stamp = move_stamp();
        lib.relocate(launcher_home(o.home));
    }
    for (const std::string& note : lib.load_notes()) {
        std::fprintf(stderr, "launcher: %s\n", note.c_str());
        st.notice += (st.notice.empty() ? "" : " ") + note;
    }
    return run_action(lib, o, st);
}
