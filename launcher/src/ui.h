#pragma once
// The launcher window's whole state and its per-frame driver. One `Ui` lives while the window is
// open: the host loop (run_hub) builds it, calls `frame` once per rendered frame between Dear
// ImGui's new-frame and render calls, asks `busy` whether it may sleep, and destroys it after the
// SDL window has gone. The window shows one of three tabs or, instead of them, one modal flow.
// Everything is drawn with draw lists over invisible ImGui buttons (ui_widgets.cpp); the games
// row, the footer and the overlays are in ui_card.cpp. Main thread only.
#include <imgui.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "launcher/src/art.h"
#include "launcher/src/folder_list.h"
#include "launcher/src/import_build.h"
#include "launcher/src/json.h"
#include "launcher/src/library_move.h"
#include "launcher/src/migration.h"
#include "launcher/src/prepare.h"
#include "launcher/src/update.h"
#include "launcher/src/verify.h"

class Library;
struct Game;

// The five fonts, every size multiplied by the UI scale when the host loop builds them.
struct UiFonts {
    ImFont* body = nullptr;   // 24 px, Dear ImGui's default font
    ImFont* small = nullptr;  // 19 px
    ImFont* big = nullptr;    // 29 px
    ImFont* title = nullptr;  // 40 px
    ImFont* logo = nullptr;   // 66 px
};

// The value one step of a settings row in `dir` (+1 or -1) would send, in *value (may be null);
// false when the row is locked or the step changes nothing. Ranges move by their step within
// min..max; choices walk the options cyclically, skipping unavailable ones.
bool setting_step_value(const Json& row, int dir, std::string* value);
// The value a click at fraction `f` (0 at the left end, 1 at the right) of a range row's bar
// sends, in *value; false when the row cannot take one (no usable step, not finite).
bool setting_bar_value(const Json& row, double f, std::string* value);

// Colours of the window code besides the artwork palette.
inline constexpr ImU32 kPanel = art::rgba(10, 30, 19, 225);
inline constexpr ImU32 kPanelEdge = art::rgba(120, 84, 40, 255);
inline constexpr ImU32 kButton = art::rgba(46, 112, 66, 255);
inline constexpr ImU32 kButtonDim = art::rgba(40, 60, 46, 255);

// The label of the button that acts on a newer release (the About tab and the offer).
inline constexpr char kUpdateLabel[] = "Download page";

// Text helpers shared by every screen. Sizes are the font's own pixel size.
// Size of `text` in `font`, wrapped at `wrap` (0: no wrapping).
ImVec2 text_size(ImFont* font, const char* text, float wrap = 0);
// Draws `text` with its top-left corner at `pos` on the current window's draw list, wrapped at
// `wrap` when above 0. Text never runs under a button of the previous frame: when such a button's
// top edge lies strictly inside the text's vertical span (and they overlap horizontally), the text
// is clipped 2 pixels above the highest such edge.
void text_at(ImFont* font, ImVec2 pos, ImU32 col, const char* text, float wrap = 0);
// `text` centred on x = cx with its top at y; with `wrap` the block is centred, lines left-aligned.
void text_center(ImFont* font, float cx, float y, ImU32 col, const char* text, float wrap = 0);
// `text` at p + (off, off) in translucent black, then at p in `col`.
void shadow_text(ImFont* font, ImVec2 p, ImU32 col, const char* text, float off);
// A rounded card with a drop shadow and a wooden edge.
void panel(ImVec2 min, ImVec2 max, float s, ImU32 fill = kPanel);
// "%.1f GB", "%.0f MB" or "%.0f KB" in decimal units.
std::string human_bytes(long long bytes);
// The navigation cursor is visible and the focused item was reached by navigation.
bool nav_visible();
// 0.30 R + 0.59 G + 0.11 B, channels in 0..1, alpha ignored.
float luminance(ImU32 col);
// `text` with a line break wherever a line would grow wider than `width` in `font` at `size`
// (between words when it can, inside a word that is wider than a whole line). `made`, when
// given, receives one mark per byte of the result: 0 kept from the text, 1 a blank that became
// the break, 2 a break put in.
std::string wrap_text(ImFont* font, float size, const std::string& text, float width,
                      std::vector<unsigned char>* made = nullptr);
// A read-only text box as wide as the space left on the row, showing `text` wrapped to its width
// in the current font, in the failure notice's colours; as high as the wrapped text, at most
// `max_height` and at least 60 * s. The player can select and copy the text; a copy gives it back
// without the breaks the wrapping added.
void hint_box(const char* id, const std::string& text, float max_height, float s);

class Ui {
public:
    enum Tab { Games = 0, Settings = 1, About = 2 };
    // One row of the folder browser's list.
    using Entry = FolderEntry;
    enum Flow {
        None = 0,
        Browse = 1,
        Checking = 2,
        Result = 3,
        Prepare = 4,
        Import = 5,
        UpdateAsk = 6,
        Updating = 7,
        UpdateResult = 8,
        Moving = 9,
        Choose = 10,
        QuitAsk = 11,
    };

    explicit Ui(Library& lib);
    ~Ui();
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    // Refilled by the host loop whenever the scale changes.
    UiFonts fonts;
    // Images of the window's still layers (the artwork, the buttons), when the host loop keeps them
    // (null: all geometry).
    art::StillLayers* layers = nullptr;

    // One frame: polls the games and jobs, handles Back and the tab keys, and draws the header,
    // the tabs or the active flow, the footer and the overlays. `scale` is display pixels per
    // design pixel of the 1280 x 800 canvas, `t` seconds since the loop began.
    void frame(float scale, float t);
    // Something runs or animates, so the host loop must keep drawing instead of sleeping.
    bool busy() const;
    bool wants_quit() const { return quit_; }

    // Shows tab `t`: Games refreshes the library, Settings reloads the game's settings; then a
    // focus request. Showing the tab that is already shown does nothing.
    void set_tab(int t);
    void request_focus() { focus_ = 2; }
    // Takes a pending focus request (the first enabled button drawn after it gets the focus).
    bool focus_take();
    // Leaves the active flow: cancels and drops the finished or running jobs, clears the picker's
    // modes, refreshes the library and requests focus.
    void finish_flow();
    // One transient message in `col`, shown for 4 s; a newer one replaces it at once.
    void toast(const std::string& text, ImU32 col);
    // A start-up notice: kept for the About tab and shown as a red toast.
    void notice(const std::string& text);

    // Waiting conditions of the scripted steps.
    bool prep_finished() const;
    bool prep_reached(int stage, int n) const;
    bool moving_finished() const;
    bool update_checking() const;
    const std::string& flow_game() const { return flow_game_; }
    const std::string& browse_dir() const { return dir_; }
    void set_scripted(bool on) { scripted_ = on; }
    int flow() const { return flow_; }
    int tab() const { return tab_; }

    // Operations the game cards and the scripted steps start.
    void open_browse(const std::string& game, const std::string& dir);
    void start_check(const std::string& game, const std::string& dir);
    void start_prepare(const std::string& game, bool shaders_only);
    void start_import(const std::string& game, const std::string& dir);
    // Imports the build at `dir` (a folder or an archive) for `game` on a thread of its own and
    // shows the Import flow. Does nothing for an unknown game or while an earlier import's thread
    // has not been joined.
    void start_import_dir(const std::string& game, const std::string& dir);
    // Library moves (ui_moving.cpp). start_library_move moves the library into the picked folder
    // (or, while the picker chooses where a migration goes, starts that migration); a move asked
    // for while another runs is ignored. start_migration carries out `plan` into `picked` (empty:
    // beside the launcher). ask_migration keeps the plan and asks the player where the library
    // goes; migration_choice takes the answer: "here", "folder", "keep", or any other word for
    // "not now".
    void start_library_move(const std::string& picked);
    void start_migration(const Migration& plan, const std::string& picked);
    void ask_migration(const Migration& plan);
    void migration_choice(const std::string& what);
    // Starts the background release check, unless FW_LAUNCHER_NO_UPDATE is set (any value) or
    // an outside launcher that keeps Fernwick up to date started this one.
    void start_update_check();
    // Acts on an accepted offer of a newer release: opens the release page in the browser, with a
    // toast that says how to install it, and ends the offer. Nothing without a newer release.
    void start_update();
    // Offers the newer release (the UpdateAsk flow).
    void show_update_ask();
    // Declines the offered release: its version is recorded as declined in update.ini, so it is
    // not offered again; then the flow ends.
    void decline_update();
    // Starts the installed launcher in place of this one and closes the window; a toast when it
    // is not there or does not start.
    void restart_launcher();
    // Opens the folder picker to choose a new place for the library (not when an outside
    // launcher keeps it).
    void start_library_browse();

    // The folder browser. open_browse shows it for `game` (empty: a library place) at `dir` (or
    // HOME, or "/"); list_dir lists a folder; browse_go goes to typed or pasted text, starting the
    // check or the import at once when the folder is a copy or a build of the browser's mode.
    void list_dir(const std::string& dir);
    void browse_go(const std::string& text);
    // Opens the system's folder dialog; its answer is taken over by the browser in a later frame.
    void open_system_picker();
    void take_picker_answer();
    const std::vector<Entry>& browse_entries() const { return entries_; }
    const std::string& browse_note() const { return browse_note_; }

    // The Settings tab's data. load_settings refreshes the library and reads the settings of the
    // chosen game (or of the first game with a game program) through that program; it blocks
    // while the programs answer.
    void select_settings_game(const std::string& id);
    void load_settings();
    // Sends one setting to the game program and keeps the value now in force in the dump; false
    // (with a toast when the game answered) when nothing changed.
    bool set_setting(const std::string& key, const std::string& value);
    // Moves the setting of `row` (a row of the dump) one step in `dir` (+1 or -1) and sends it.
    bool step_setting(const Json& row, int dir);
    const std::string& settings_game() const { return settings_game_; }
    const Json& settings() const { return dump_; }
    const std::string& settings_error() const { return settings_err_; }
    // The text of the last toast (shown for 4 s after it came).
    const std::string& toast_text() const { return toast_; }

    // The one clickable widget: an invisible ImGui button (reachable by mouse, keyboard and
    // gamepad) drawn with a shadow, gloss, focus rings and a label. `font` null means the body
    // font. True in the frame an enabled button was activated.
    bool button(const char* id, const char* label, ImVec2 pos, ImVec2 size, ImU32 col, bool enabled,
                ImFont* font = nullptr);

private:
    void draw_header(ImVec2 min, ImVec2 max);
    void draw_tabs(float y);
    void draw_games(float w, float h);
    void draw_card(Game& game, ImVec2 min, ImVec2 max);
    void draw_footer(ImVec2 min, ImVec2 max);
    void draw_running(ImVec2 min, ImVec2 max);
    void draw_toast(ImVec2 min, ImVec2 max);
    // The failure notice of a finished preparation, drawn over the Prepare panel (min, max) with
    // the outcome's texts; true when its Done button was pressed. The Prepare screen shows it
    // instead of itself when the job ended with a failure other than "cancelled"; Done then drops
    // the job, ends the flow and refreshes the prepared game.
    bool prep_notice(const std::string& headline, const std::string& explain, const std::string& hint,
                     const std::string& log, ImVec2 min, ImVec2 max);
    void draw_prep_notice(ImVec2 min, ImVec2 max);
    // The finished copy check: its result becomes the Result flow, and a good check is recorded.
    void take_check_result();
    void draw_quit_ask(ImVec2 min, ImVec2 max);
    void draw_import(ImVec2 min, ImVec2 max);
    void draw_moving(ImVec2 min, ImVec2 max);
    void draw_choose(ImVec2 min, ImVec2 max);
    void draw_about(ImVec2 min, ImVec2 max);
    void draw_update_ask(ImVec2 min, ImVec2 max);
    void draw_updating(ImVec2 min, ImVec2 max);
    void draw_update_result(ImVec2 min, ImVec2 max);
    // A finished release check: its result is kept, and a newer release that was not declined
    // is offered. A finished update job: its result becomes the UpdateResult flow.
    void take_update_check();
    void take_update_job();
    void draw_browse(ImVec2 min, ImVec2 max);
    bool folder_row(const char* id, const char* label, const Entry* entry, float rw, float rh);
    void draw_checking(ImVec2 min, ImVec2 max);
    void draw_result(ImVec2 min, ImVec2 max);
    void draw_prepare(ImVec2 min, ImVec2 max);
    void draw_settings(ImVec2 min, ImVec2 max);
    void settings_arrow(const Json& row, int side, float x, float cy, bool hot);
    void back();
    void draw_flow(ImVec2 min, ImVec2 max);

    Library& lib_;
    float s_ = 1;
    float t_ = 0;
    int tab_ = Games;
    int flow_ = None;
    std::string flow_game_;
    int focus_ = 2;
    bool quit_ = false;
    std::string dir_;
    std::vector<Entry> entries_;
    std::vector<std::pair<std::string, std::string>> places_;
    std::string browse_note_;
    char path_buf_[4096] = {};
    bool list_top_ = false;
    bool list_drag_ = false;
    bool list_dragged_ = false;
    bool picker_open_ = false;
    bool browse_import_ = false;
    bool browse_library_ = false;
    bool migrate_pick_ = false;
    std::unique_ptr<LibraryMove> move_;
    std::thread move_thread_;
    Migration migration_;
    std::unique_ptr<VerifyJob> job_;
    VerifyResult result_;
    std::string result_game_;
    std::string result_path_;
    std::unique_ptr<PrepareJob> prep_;
    std::string prep_game_;
    bool prep_shaders_only_ = false;
    // The build import: the thread writes import_out_, then sets import_done_; the window reads
    // import_out_ only after it has seen import_done_.
    ImportOutcome import_out_;
    std::atomic<bool> import_done_{false};
    std::atomic<std::int64_t> import_bytes_{0};
    std::atomic<std::int64_t> import_total_{0};
    std::thread import_thread_;
    std::string import_game_;  // the game of the last import started
    std::string notice_;
    std::string settings_game_;
    Json dump_;
    std::string settings_err_;
    int group_ = 0;
    std::unique_ptr<UpdateChecker> checker_;
    std::unique_ptr<UpdateJob> update_;  // no operation of the window creates one
    UpdateInfo update_info_;
    // The last successful step of a settings row (its key, direction and time) flashes its arrow.
    std::string arrow_key_;
    int arrow_dir_ = 0;
    float arrow_at_ = -1000;
    bool checked_ = false;
    bool scripted_ = false;
    // A finished update job's result, as the UpdateResult flow shows it.
    struct {
        bool ok = false, cancelled = false;
        std::string err, from, to, installed, backup;
        std::vector<std::string> saved, need_prepare;
    } update_outcome_;
    std::string toast_;
    ImU32 toast_col_ = 0;
    float toast_until_ = 0;
};
