// The window's state operations and its per-frame driver.
#define IMGUI_DEFINE_MATH_OPERATORS
#include "launcher/src/ui.h"

#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "launcher/src/library.h"
#include "launcher/src/ui_buttons.h"

using namespace art;

Ui::Ui(Library& lib) : lib_(lib) {}

Ui::~Ui() {
    // A running prepare is cancelled; the members' destruction then joins the jobs' threads. A
    // running import or library move is waited for, not interrupted.
    if (prep_) prep_->cancel();
    if (update_) update_->cancel();
    // The import thread writes into this object's members, so it has to end before they are
    // destroyed. Destroying a std::thread that is still joinable would also terminate the program.
    if (import_thread_.joinable()) import_thread_.join();
    if (move_thread_.joinable()) move_thread_.join();
}

// True while something is in progress that can change the window without any input. A thread stays
// joinable after its function has returned, so a finished import counts until it is joined.
bool Ui::busy() const {
    if (prep_ || job_) return true;
    if (import_thread_.joinable()) return true;
    if (update_ || checker_) return true;
    if (lib_.any_running()) return true;
    if (toast_until_ > t_) return true;
    if (move_ && !move_->finished.load()) return true;
    // The arrow's movement takes 0.29 seconds: one started at 10.0 keeps the window busy until
    // 10.29.
    if (arrow_dir_ != 0 && arrow_at_ + 0.29f > t_) return true;
    return false;
}

// Replaces a toast still showing. The end is counted from the time of the latest frame, so a toast
// raised at 12.0 lasts until 16.0.
void Ui::toast(const std::string& text, ImU32 col) {
    toast_ = text;
    toast_col_ = col;
    toast_until_ = t_ + 4.0f;
}

// For a failure that should outlast its toast: notice_ keeps the text after the four seconds are
// over.
void Ui::notice(const std::string& text) {
    notice_ = text;
    toast(text, kBad);
}

void Ui::set_tab(int t) {
    if (t == tab_) return;
    tab_ = t;
    if (t == Games) lib_.refresh();
    if (t == Settings) load_settings();
    request_focus();
}

// Leaves whichever flow is open and returns to the tabs. Each job is cancelled before it is
// dropped, because dropping it waits for its thread and an uncancelled one would hold up the
// window.
void Ui::finish_flow() {
    if (job_) {
        job_->cancel();
        job_.reset();
    }
    if (prep_) {
        prep_->cancel();
        prep_.reset();
    }
    // A running import goes on (its thread stays joinable, so the window stays busy); a finished
    // one is joined.
    if (import_thread_.joinable() && import_done_.load()) import_thread_.join();
    if (update_) {
        update_->cancel();
        update_.reset();
    }
    browse_import_ = false;
    browse_library_ = false;
    migrate_pick_ = false;
    flow_ = None;
    lib_.refresh();
    request_focus();
}

// With neither a prepare nor an import present, this is true.
bool Ui::prep_finished() const {
    return (!prep_ || prep_->stage.load() == PrepareJob::Finished) && (!import_thread_.joinable() || import_done_.load());
}

// For stage 2 and n 3, true once three items of stage 2 are done or a later stage has begun.
// Finished is tested by itself, so the answer does not hang on its place among the stage values.
// Without a prepare, the import's end decides.
bool Ui::prep_reached(int stage, int n) const {
    if (!prep_) return !import_thread_.joinable() || import_done_.load();
    const int st = prep_->stage.load();
    return st > stage || (st == stage && prep_->stage_done.load() >= n) || st == PrepareJob::Finished;
}

bool Ui::moving_finished() const { return !move_ || move_->finished.load(); }

bool Ui::update_checking() const { return checker_ || !checked_; }

void Ui::start_check(const std::string& game, const std::string& dir) {
    job_ = std::make_unique<VerifyJob>(game, dir, true);
    flow_game_ = game;
    flow_ = Checking;
    request_focus();
}

// An unknown game changes nothing. The job is kept after it has finished, and leaving the flow
// through finish_flow drops it.
void Ui::start_prepare(const std::string& game, bool shaders_only) {
    Game* g = lib_.find(game);
    if (!g) return;
    prep_game_ = game;
    prep_shaders_only_ = shaders_only;
    prep_ = std::make_unique<PrepareJob>(lib_.home(), *g, shaders_only ? PrepareJob::ShadersOnly : PrepareJob::Full);
    flow_game_ = game;
    flow_ = Prepare;
    request_focus();
}

// Needs a job that is done. Everything wanted from it is taken before the reset destroys it. A
// good copy is recorded and saved at once; if either step fails a toast says so, and the result is
// shown all the same.
void Ui::take_check_result() {
    result_ = job_->result();
    result_game_ = job_->game();
    result_path_ = job_->path();
    job_.reset();
    flow_ = Result;
    if (result_.kind == VerifyResult::Ok) {
        if (Game* g = lib_.find(result_game_)) {
            std::string err;
            if (!lib_.set_copy(*g, result_.root, result_.matched, &err) || !lib_.save(&err)) toast(err, kBad);
        }
    }
    request_focus();
}

void Ui::start_import(const std::string& game, const std::string& dir) {
    flow_game_ = game;
    browse_import_ = true;
    open_browse(game, dir);
}

void Ui::start_import_dir(const std::string& game, const std::string& dir) {
    Game* g = lib_.find(game);
    // A finished import that nobody has joined also turns this away: assigning to a joinable
    // std::thread terminates the program.
    if (!g || import_thread_.joinable()) return;
    flow_game_ = game;
    import_game_ = game;
    // The flag and counters are reset before the thread starts, so neither side can see values of
    // an earlier import or wipe out new ones.
    import_done_ = false;
    import_bytes_ = 0;
    import_total_ = 0;
    flow_ = Import;
    request_focus();
    // The thread works on its own copies: the library refreshes its records on this thread while
    // the import runs.
    import_thread_ = std::thread([this, home = lib_.home(), record = *g, path = dir] {
        ImportOutcome out = import_build(home, record, path);
        import_out_ = std::move(out);
        // Set last, after the outcome is in place: whoever reads true here may read import_out_
        // without a lock.
        import_done_.store(true);
    });
}

// One step back from wherever the user is. Running work is cancelled first and its flow stays
// open, so a second step is what leaves a prepare once it has finished. The default covers flows
// with nothing to stop, and an import, which goes on behind the tabs.
void Ui::back() {
    switch (flow_) {
    case Browse:
        if (migrate_pick_) {
            browse_library_ = false;
            migrate_pick_ = false;
            flow_ = Choose;
            request_focus();
        } else {
            finish_flow();
        }
        break;
    case Checking:
        if (job_)
            job_->cancel();  // the check ends as cancelled and its result shows
        else
            finish_flow();
        break;
    case Prepare:
        if (prep_ && prep_->stage.load() != PrepareJob::Finished)
            prep_->cancel();
        else
            finish_flow();
        break;
    case UpdateAsk:
        decline_update();
        break;
    case Updating:
        if (update_)
            update_->cancel();
        else
            finish_flow();
        break;
    case Moving:
        break;  // a library move cannot be interrupted
    case Choose:
        migration_choice("later");
        break;
    case None:
        if (tab_ != Games) {
            set_tab(Games);
        } else if (!lib_.any_running()) {
            // Quitting is offered only from the Games tab with no game running.
            flow_ = QuitAsk;
            request_focus();
        }
        break;
    default:
        finish_flow();
        break;
    }
}

// Draws one frame on the window's thread. Finished work is collected first, then keys are handled,
// then everything is drawn, so the picture already shows what both have changed.
void Ui::frame(float scale, float t) {
    // Stored before anything else, since toasts raised during this frame count from t_.
    s_ = scale;
    t_ = t;
    const float s = s_;
    buttons_new_frame();
    if (ImGui::GetFrameCount() <= 3) request_focus();

    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float W = display.x, H = display.y;
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(W, H), ImGuiCond_Always);
    ImGui::Begin("hub", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    background(ImGui::GetBackgroundDrawList(), ImVec2(0, 0), ImVec2(W, H), s, t_, layers);

    if (lib_.poll_running()) toast("The game closed.", kInfo);
    take_update_check();
    take_update_job();
    if (job_ && job_->done()) take_check_result();
    // An import left running with Back: once it has ended, its game's card shows what it installed.
    if (flow_ != Import && import_thread_.joinable() && import_done_.load()) {
        // Returns almost at once, because import_done_ is the last thing the thread sets. While
        // the Import flow is open this block leaves the thread alone.
        import_thread_.join();
        if (Game* g = lib_.find(import_game_)) lib_.refresh(*g);
        // Nobody watched it end: a failure is told here, or it would never be seen.
        if (!import_out_.ok)
            notice("The build import failed: " + import_out_.headline +
                   (import_out_.explain.empty() ? "" : " " + import_out_.explain));
    }

    if (ImGui::IsKeyPressed(ImGuiKey_Escape, false) || ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false)) back();
    // Read after back(), which may just have opened or closed a flow; a press that opens the quit
    // question does not also switch tabs.
    if (flow_ == None) {
        int dir = 0;
        if (ImGui::IsKeyPressed(ImGuiKey_GamepadR1, false) || ImGui::IsKeyPressed(ImGuiKey_PageDown, false)) dir += 1;
        if (ImGui::IsKeyPressed(ImGuiKey_GamepadL1, false) || ImGui::IsKeyPressed(ImGuiKey_PageUp, false)) dir -= 1;
        // Wraps around the three tabs. Adding 3 keeps the sum from going negative: from tab 0 to
        // the left is (0 - 1 + 3) % 3 = 2, and from 2 to the right is 6 % 3 = 0.
        if (dir != 0) set_tab((tab_ + dir + 3) % 3);
    }

    draw_header(ImVec2(0, 0), ImVec2(W, 150 * s));
    if (flow_ == None) {
        draw_tabs(160 * s);
        if (tab_ == Games) draw_games(W, H);
        if (tab_ == Settings) draw_settings(ImVec2(0, 244 * s), ImVec2(W, H - 58 * s));
        if (tab_ == About) draw_about(ImVec2(0, 244 * s), ImVec2(W, H - 58 * s));
    } else {
        // The panel is centred and at most 1200 units wide, with 40 left at each side. At scale 1,
        // a width of 1920 gives 360 to 1560, and a width of 1000 gives 40 to 960.
        const ImVec2 min(std::max(W / 2 - 600 * s, 40 * s), 160 * s);
        const ImVec2 max(std::min(W / 2 + 600 * s, W - 40 * s), H - 58 * s - 10 * s);
        draw_flow(min, max);
    }
    draw_footer(ImVec2(0, H - 58 * s), ImVec2(W, H));
    if (lib_.any_running()) draw_running(ImVec2(0, 0), ImVec2(W, H));
    draw_toast(ImVec2(0, 0), ImVec2(W, H));
    ImGui::End();
}

void Ui::draw_games(float W, float H) {
    const float s = s_;
    auto& games = lib_.games();
    const int n = (int)games.size();
    if (n == 0) return;
    const float cw = 452 * s, g = 56 * s;
    // Centres the whole row. Two cards at scale 1 take 2 * 452 + 56 = 960, so in a width of 1920
    // they start at 480 and 988.
    const float x0 = (W - (n * cw + (n - 1) * g)) / 2;
    for (int i = 0; i < n; ++i) {
        const float x = x0 + i * (cw + g);
        draw_card(games[i], ImVec2(x, 244 * s), ImVec2(x + cw, H - 58 * s - 14 * s));
    }
}

// Draws the panel of the open flow in the given rectangle. A new flow needs a case here, or its
// panel stays empty.
void Ui::draw_flow(ImVec2 min, ImVec2 max) {
    switch (flow_) {
    case QuitAsk:
        draw_quit_ask(min, max);
        break;
    case Import:
        draw_import(min, max);
        break;
    case Browse:
        draw_browse(min, max);
        break;
    case Checking:
        draw_checking(min, max);
        break;
    case Result:
        draw_result(min, max);
        break;
    case Prepare:
        draw_prepare(min, max);
        break;
    case Moving:
        draw_moving(min, max);
        break;
    case Choose:
        draw_choose(min, max);
        break;
    case UpdateAsk:
        draw_update_ask(min, max);
        break;
    case Updating:
        draw_updating(min, max);
        break;
    case UpdateResult:
        draw_update_result(min, max);
        break;
    default:
        break;
    }
}
