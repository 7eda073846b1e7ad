// The stages after the preflight: video codec, lift with its stamp, compile with the runtime
// files and the build stamp, and the shader preparation.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "launcher/src/files.h"
#include "launcher/src/json.h"
#include "launcher/src/library.h"
#include "launcher/src/platform.h"
#include "launcher/src/prepare.h"
#include "launcher/src/prepare_files.h"
#include "launcher/src/safe_write.h"
#include "launcher/src/version.h"
#include "launcher/src/video_codec.h"

namespace fs = std::filesystem;

namespace {

// Where a player can fetch the codec by hand.
constexpr char kCodecDownload[] = "https://ciscobinary.openh264.org/openh264-2.6.0-win64.dll.bz2";

// place_beside_program copies these from the kit, and placed_names lists them for clearing up.
// do_shaders runs the preparation only when the first of them is in the build folder.
const char* const kShaderLists[] = {"shader-list.bin", "pipeline-list.bin", "shader-patches.bin"};
constexpr char kSdlLibrary[] = "SDL3.dll";
constexpr char kStampFile[] = "build-stamp.json";

// The build kit's folder of a game's shader lists.
std::string shader_list_folder(const std::string& payload, const std::string& game) {
    // For "tvff" this gives payload/games/tvfr; any other id names its own folder.
    return payload + "/games/" + (game == "tvff" ? "tvfr" : game);
}

// The module a layout.json element names: an array's first element or an object's "name", when
// it is a non-empty string; empty otherwise.
std::string layout_module(const Json& e) {
    // Both ["main", ...] and {"name": "main"} give "main"; an element of another type falls to
    // kNull.
    const Json& name = e.type == Json::Array ? e[0] : e.type == Json::Object ? e["name"] : kNull;
    return name.s();
}

// Trimmed so that a line feed at the end of the file cannot make the id in the stamp differ from
// the one it is compared with later.
std::string lifter_id(const std::string& payload) { return trim(read_text(payload + "/lifter.id")); }

// What a Prepare writes into the build folder by the safe-write helpers, whose temporary files a
// killed Prepare may leave there.
std::vector<std::string> placed_names() {
    // Keep this in step with what is written into build_dir_: a file placed there under a name
    // missing here is not covered by the clearing up in mark_unfinished, so its temporary file
    // could stay.
    std::vector<std::string> names = {kSdlLibrary, std::string(kTranslatorProgram) + kExeSuffix, kCodecLibrary,
                                      kStampFile, kUnfinishedBuild};
    names.insert(names.end(), std::begin(kShaderLists), std::end(kShaderLists));
    return names;
}

// What a Prepare of an earlier version left when it was stopped while it held the game program
// aside under another name.
std::vector<std::string> held_programs() {
    return {std::string(kGameProgram) + ".incomplete", std::string(kGameProgram) + kGameProgramAltSuffix + ".incomplete"};
}

}  // namespace

// Returns true at once when the codec is switched off, so the caller goes on without it. Otherwise
// the script's exit code decides, and the failure text ends its explanation with tool_line_, the
// last non-empty line the script printed.
bool PrepareJob::fetch_h264(const std::string& python) {
    if (!h264_enabled(home_))
        return true;
    set_line_text("getting Cisco's OpenH264 video codec");
    if (child({python, payload_ + "/core/tools/openh264.py", home_ + "/openh264"}, payload_, "openh264"))
        return true;
    // child has already recorded the cancel in outcome_; going on to fail would treat a cancel as
    // a failed download.
    if (outcome_.kind == "cancelled")
        return false;
    fail("openh264", "Cisco's OpenH264 video codec could not be downloaded.", "The game's videos need it. " + tool_line_,
         std::string("Check your connection and press Prepare to try again, or download it yourself:\n") +
             kCodecDownload + "\nPut that file (no need to unpack it) in this folder, then press Prepare:\n" + home_ +
             "/openh264");
    return false;
}

// Compares the stamp left by write_lift_stamp with the present state: the lifter's id, the hash
// line of the copy's exefs, then the chunk count of each recorded module. The first difference
// ends the check. `why` must not be null: it receives a reason on every path, including the one
// that returns true, and do_lift shows it.
bool lift_up_to_date(const std::string& gen_dir, const std::string& payload, const std::string& copy, std::string* why) {
    Json stamp;
    if (!json_parse(read_text(gen_dir + "/gen-stamp.json"), stamp) || stamp.type != Json::Object) {
        *why = "no finished lift on record";
        return false;
    }
    if (stamp["lifter"].s() != lifter_id(payload)) {
        *why = "Fernwick's lifter changed";
        return false;
    }
    if (stamp["exefs"].s() != exefs_hash_line(copy + "/exefs")) {
        *why = "your copy's code differs from the copy this was lifted from";
        return false;
    }
    const Json& chunks = stamp["chunks"];
    if (chunks.type == Json::Object) {
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const Json& v = chunks.arr[i];
            const int expected = v.type == Json::Number ? static_cast<int>(v.num) : -1;
            // keys[i] and arr[i] belong together. A stamp with "main": 120 needs chunk_count to
            // give 120 for gen_dir/main now; any other number, higher or lower, asks for a new
            // lift.
            if (chunk_count(gen_dir + "/" + chunks.keys[i], chunks.keys[i]) != expected) {
                *why = "the previous lift did not finish";
                return false;
            }
        }
    }
    *why = "the lifted code is up to date";
    return true;
}

// Builds the record that lift_up_to_date reads, using the same helpers for the id, the hash line
// and the counts, so a change to the form of one side must be made in both. Call it only after the
// lifter has succeeded: the counts are taken from the folder as it stands, and a half-written lift
// would be recorded as complete. Returns false when layout.json is not a readable array or the
// write fails.
bool PrepareJob::write_lift_stamp() {
    Json layout;
    if (!json_parse(read_text(gen_dir_ + "/layout.json"), layout) || layout.type != Json::Array)
        return false;
    std::string chunks;
    for (const Json& e : layout.arr) {
        const std::string mod = layout_module(e);
        if (mod.empty())
            continue;
        if (!chunks.empty())
            chunks += ",";
        // With modules main (120 chunks) and sdk (45 chunks) the text grows to
        // "main":120,"sdk":45, the body of the "chunks" object.
        chunks += json_quote(mod) + ":" + std::to_string(chunk_count(gen_dir_ + "/" + mod, mod));
    }
    const std::string text = "{\n \"lifter\": " + json_quote(lifter_id(payload_)) + ",\n \"exefs\": " +
                             json_quote(exefs_hash_line(copy_ + "/exefs")) + ",\n \"chunks\": {" + chunks +
                             "},\n \"date\": " + json_quote(local_iso()) + "\n}\n";
    return write_text(gen_dir_ + "/gen-stamp.json", text);
}

// Skips the lifter when the stamp still fits, otherwise runs it and stamps the result. The stamp
// is written only after child reports success, so a run that fails or is cancelled leaves no
// record of having finished.
bool PrepareJob::do_lift(const std::string& python) {
    // A total of -1 keeps the stage's share at 0 until the first "emitted D/T chunks" line brings
    // a real one.
    enter_stage(Lift, -1, prep_now_s());
    std::string why;
    if (lift_up_to_date(gen_dir_, payload_, copy_, &why)) {
        set_line_text("lift skipped: " + why);
        return true;
    }
    set_line_text("lifting the code from your copy (" + why + ")");
    std::error_code ec;
    fs::create_directories(gen_dir_, ec);
    const std::vector<std::string> argv = {python,       payload_ + "/core/recomp/gen.py", "--exefs", copy_ + "/exefs",
                                           "--out",      gen_dir_,
                                           "--jobs",     std::to_string(prep_jobs(false))};
    if (child(argv, payload_ + "/core/recomp", "lift")) {
        if (write_lift_stamp())
            return true;
        fail("lift", "The lift's bookmark could not be written.",
             "The C was generated in " + gen_dir_ +
                 ", but its stamp (what lets the next Prepare skip the lift) could not be written.",
             "Check that the drive is writable, then Prepare again: without its stamp the lift cannot be skipped, so it "
             "runs once more.");
        return false;
    }
    if (outcome_.kind == "cancelled")
        return false;
    fail("lift", "Turning your copy's code into C did not finish.",
         "The lifter stopped before all of the game's code was written out.",
         "Prepare again — it picks up where it stopped. If it stops in the same place, report the problem with the "
         "log below.");
    return false;
}

// Marks the folder, runs the build tool, then looks for the program. It returns true with the
// unfinished marker still in place; place_runtime_files has to follow, since mark_finished at its
// end takes the marker away.
bool PrepareJob::do_compile(const std::string& python) {
    enter_stage(Compile, -1, prep_now_s());
    set_line_text("compiling");
    // This comes before the build tool touches the folder, so that a build stopped halfway already
    // carries the marker.
    if (!mark_unfinished())
        return false;
    std::vector<std::string> argv = {python,    payload_ + "/core/tools/build_linux.py",
                                     "--gen",   gen_dir_,
                                     "--exefs", copy_ + "/exefs",
                                     "--romfs", copy_ + "/romfs",
                                     "--out",   build_dir_,
                                     "--jobs",  std::to_string(prep_jobs(true)),
                                     "--game",  game_};
    // An empty key leaves the option out altogether rather than passing an empty value.
    if (!version_key_.empty()) {
        argv.push_back("--version");
        argv.push_back(version_key_);
    }
    if (!child(argv, payload_ + "/core/tools", "compile")) {
        if (outcome_.kind == "cancelled")
            return false;
        fail("compile", "The compiler stopped with an error.",
             "Compiling or linking the game failed; everything it printed is in the log.",
             "Prepare again — finished parts are kept. If it fails in the same place, report the problem and attach "
             "the log below.");
        return false;
    }
    // An exit code of 0 alone does not count: the shader stage has to start this program, so its
    // absence is reported here and not there.
    if (build_program(build_dir_).empty()) {
        fail("compile", "The build ended without a game binary.",
             "The build tool reported success but " + build_dir_ + "/" + kGameProgram + " is not there.",
             "Report the problem with the log below.");
        return false;
    }
    return true;
}

// Copies one file into the build folder under `name`, which has to be listed in placed_names too.
// A failure is already reported when this returns false, so callers only pass the false on.
bool PrepareJob::place_runtime_file(const std::string& from, const std::string& name) {
    std::string err;
    if (copy_file_safely(from, build_dir_ + "/" + name, &err))
        return true;
    fail_placing(name + " could not be copied into " + build_dir_ + ": " + err + ".");
    return false;
}

// Placing files enters no stage of its own, so its failures carry the kind "compile".
void PrepareJob::fail_placing(const std::string& explain) {
    fail("compile", "A file the game needs could not be placed next to it.", explain,
         "Check the drive (free space and permissions), then Prepare again — finished parts are kept.");
}

bool PrepareJob::mark_unfinished() {
    // Only this Prepare works in the folder (it holds the game's lock): what earlier ones left
    // when they were stopped goes first.
    remove_leftovers(build_dir_, placed_names(), held_programs());
    std::error_code ec;
    // The error code is not tested here because a folder that is still missing makes the marker's
    // write below fail, and that failure is reported with its reason.
    fs::create_directories(build_dir_, ec);
    const std::string marker = build_dir_ + "/" + kUnfinishedBuild;
    std::string why;
    if (write_text(marker, "A Prepare of this game began here and has not finished: Fernwick plays this build once "
                           "a Prepare has finished.\n",
                   &why))
        return true;
    fail("disk", "The game's folder cannot be written.", "Fernwick could not write " + marker + ": " + why + ".",
         "Check that the drive is writable and not full, then Prepare again — finished parts are kept.");
    return false;
}

bool PrepareJob::mark_finished() {
    const std::string marker = build_dir_ + "/" + kUnfinishedBuild;
    // What was placed is on the disk before the mark goes: a power cut never leaves an unmarked
    // build with files missing.
    sync_folder(build_dir_);
    // A marker that is already gone (ENOENT) is the wanted state and counts as success.
    if (::unlink(marker.c_str()) != 0 && errno != ENOENT) {
        // Taken before the message strings are built, as a later library call may change errno.
        const std::string why = std::strerror(errno);
        fail("compile", "The build could not be marked as finished.",
             "Fernwick could not remove " + marker + ": " + why +
                 ". Until it is gone the game counts as not built.",
             "Check the drive (free space and permissions), then Prepare again — finished parts are kept.");
        return false;
    }
    // The removal is a change to the folder too: without this second sync a power cut could bring
    // the marker back, and the finished build would count as unfinished.
    sync_folder(build_dir_);
    return true;
}

// Stops at the first file that cannot be placed, with that failure reported. It leaves the marker
// alone, so files copied before the failure stay in a folder that still counts as unfinished.
bool PrepareJob::place_beside_program() {
    // A file the kit does not have is skipped; one it has must arrive, or the game would count as
    // ready without its translator or its shader lists.
    if (toolkit_used_) {
        const std::string sdl = payload_ + "/toolchain/deps-mingw/bin/" + kSdlLibrary;
        if (is_regular_file(sdl) && !place_runtime_file(sdl, kSdlLibrary))
            return false;
    }
    const std::string translator = std::string(kTranslatorProgram) + kExeSuffix;
    if (is_regular_file(payload_ + "/build/xlate/" + translator) &&
        !place_runtime_file(payload_ + "/build/xlate/" + translator, translator))
        return false;

    const std::string codec = home_ + "/openh264/" + kCodecLibrary;
    std::error_code ec;
    if (!h264_enabled(home_)) {
        // A codec that an earlier Prepare copied must not stay once the codec is switched off.
        // Having nothing to remove is no error for this call, and passing ec keeps it from
        // throwing.
        fs::remove(build_dir_ + "/" + kCodecLibrary, ec);
    } else if (is_regular_file(codec)) {
        std::string err;
        // Copied directly and not through place_runtime_file, because this failure gets the kind
        // "openh264" and its own advice about closing a running game.
        if (!copy_file_safely(codec, build_dir_ + "/" + kCodecLibrary, &err)) {
            fail("openh264", "The video codec could not be placed next to the game.", err,
                 "Close the game if it is running, then Prepare again.");
            return false;
        }
    }

    const std::string lists = shader_list_folder(payload_, game_);
    for (const char* name : kShaderLists)
        if (is_regular_file(lists + "/" + name) && !place_runtime_file(lists + "/" + name, name))
            return false;
    return true;
}

bool PrepareJob::place_runtime_files() {
    // The build folder is marked unfinished (mark_unfinished) from before the build tool runs
    // until every file the game needs and the stamp are in place, so that a run that stops on the
    // way (a file that cannot be placed, a full disk, a cancel, a kill) leaves no build that the
    // state refresh takes for a playable one.
    if (!place_beside_program())
        return false;
    // Each value goes through json_quote, since a quote or backslash in an id read from a file
    // would otherwise break the object.
    const std::string stamp = "{\n \"fernwick\": " + json_quote(launcher_version()) + ",\n \"game\": " +
                              json_quote(game_) + ",\n \"copy_manifest\": " + json_quote(manifest_id_) +
                              ",\n \"toolchain\": " + json_quote(toolchain_) + ",\n \"gen_opt\": " + json_quote("-O1") +
                              ",\n \"xlate\": " + json_quote(trim(read_text(payload_ + "/build/xlate/shadecast.id"))) +
                              ",\n \"date\": " + json_quote(local_iso()) + "\n}\n";
    // This has to come before mark_finished: the sync there follows the stamp's write, and a
    // failed write returns with the marker still in place.
    if (!write_text(build_dir_ + "/" + kStampFile, stamp)) {
        fail("compile", "The build's stamp could not be written.",
             "The game is built, but build-stamp.json — what “Import a build” checks on another computer — could not "
             "be written next to it.",
             "Check the drive, then Prepare again: nothing will be rebuilt.");
        return false;
    }
    return mark_finished();
}

// Runs the built game program itself with --prepare-shaders, in the build folder; its
// "prepare-shaders:" lines drive the progress. Call it after place_runtime_files, which brings in
// the kit's shader lists. A failure here does not put the unfinished marker back, so the build
// keeps the state it had before.
bool PrepareJob::do_shaders() {
    // Without a shader list there is nothing to prepare: this is a success, and the shader stage
    // is not entered.
    if (!is_regular_file(build_dir_ + "/shader-list.bin"))
        return true;
    enter_stage(Shaders, -1, prep_now_s());
    set_line_text("preparing the shaders");
    // When no program is found, the default path is used so that the first argument is never
    // empty; if nothing can be started there, child returns false and the failure is reported
    // below as one of the shaders.
    std::string program = build_program(build_dir_);
    if (program.empty())
        program = build_dir_ + "/" + kGameProgram;
    if (child({program, "--prepare-shaders", "--exefs", copy_ + "/exefs", "--romfs", copy_ + "/romfs"}, build_dir_,
              "shaders"))
        return true;
    if (outcome_.kind == "cancelled")
        return false;
    fail("shaders", "The game is built; its shaders did not prepare now.",
         "The shader preparation stopped early. Nothing is lost.",
         "Press PLAY: the game prepares them on its own “Preparing shaders” screen (about a minute, once). If that "
         "fails too, report the problem with the log below.");
    return false;
}
