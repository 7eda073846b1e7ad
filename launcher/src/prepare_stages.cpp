// The stages after the preflight: video codec, lift with its stamp, compile with the runtime
// files and the build stamp, and the shader preparation.
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/src/files.h"
#include "launcher/src/json.h"
#include "launcher/src/platform.h"
#include "launcher/src/prepare.h"
#include "launcher/src/prepare_files.h"
#include "launcher/src/version.h"
#include "launcher/src/video_codec.h"

namespace fs = std::filesystem;

namespace {

// Where a player can fetch the codec by hand.
constexpr char kCodecDownload[] = "https://ciscobinary.openh264.org/openh264-2.6.0-win64.dll.bz2";

const char* const kShaderLists[] = {"shader-list.bin", "pipeline-list.bin", "shader-patches.bin"};

// The build kit's folder of a game's shader lists.
std::string shader_list_folder(const std::string& payload, const std::string& game) {
    return payload + "/games/" + (game == "tvff" ? "tvfr" : game);
}

// The module a layout.json element names: an array's first element or an object's "name", when
// it is a non-empty string; empty otherwise.
std::string layout_module(const Json& e) {
    const Json& name = e.type == Json::Array ? e[0] : e.type == Json::Object ? e["name"] : kNull;
    return name.s();
}

std::string lifter_id(const std::string& payload) { return trim(read_text(payload + "/lifter.id")); }

// The names under which the state refresh finds a game program, and the name a program waits
// under while the files it needs are placed: one the refresh never takes for a game program.
std::vector<std::string> game_program_names() {
    return {kGameProgram, std::string(kGameProgram) + kGameProgramAltSuffix};
}
std::string held_name(const std::string& name) { return name + ".incomplete"; }

}  // namespace

bool PrepareJob::fetch_h264(const std::string& python) {
    if (!h264_enabled(home_))
        return true;
    set_line_text("getting Cisco's OpenH264 video codec");
    if (child({python, payload_ + "/core/tools/openh264.py", home_ + "/openh264"}, payload_, "openh264"))
        return true;
    if (outcome_.kind == "cancelled")
        return false;
    fail("openh264", "Cisco's OpenH264 video codec could not be downloaded.", "The game's videos need it. " + tool_line_,
         std::string("Check your connection and press Prepare to try again, or download it yourself:\n") +
             kCodecDownload + "\nPut that file (no need to unpack it) in this folder, then press Prepare:\n" + home_ +
             "/openh264");
    return false;
}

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
            if (chunk_count(gen_dir + "/" + chunks.keys[i], chunks.keys[i]) != expected) {
                *why = "the previous lift did not finish";
                return false;
            }
        }
    }
    *why = "the lifted code is up to date";
    return true;
}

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
        chunks += json_quote(mod) + ":" + std::to_string(chunk_count(gen_dir_ + "/" + mod, mod));
    }
    const std::string text = "{\n \"lifter\": " + json_quote(lifter_id(payload_)) + ",\n \"exefs\": " +
                             json_quote(exefs_hash_line(copy_ + "/exefs")) + ",\n \"chunks\": {" + chunks +
                             "},\n \"date\": " + json_quote(local_iso()) + "\n}\n";
    return write_text(gen_dir_ + "/gen-stamp.json", text);
}

bool PrepareJob::do_lift(const std::string& python) {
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

bool PrepareJob::do_compile(const std::string& python) {
    enter_stage(Compile, -1, prep_now_s());
    set_line_text("compiling");
    std::vector<std::string> argv = {python,    payload_ + "/core/tools/build_linux.py",
                                     "--gen",   gen_dir_,
                                     "--exefs", copy_ + "/exefs",
                                     "--romfs", copy_ + "/romfs",
                                     "--out",   build_dir_,
                                     "--jobs",  std::to_string(prep_jobs(true)),
                                     "--game",  game_};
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
    if (build_program(build_dir_).empty()) {
        fail("compile", "The build ended without a game binary.",
             "The build tool reported success but " + build_dir_ + "/" + kGameProgram + " is not there.",
             "Report the problem with the log below.");
        return false;
    }
    return true;
}

bool PrepareJob::place_runtime_file(const std::string& from, const std::string& name) {
    std::string err;
    if (copy_file_safely(from, build_dir_ + "/" + name, &err))
        return true;
    fail_placing(name + " could not be copied into " + build_dir_ + ": " + err + ".");
    return false;
}

void PrepareJob::fail_placing(const std::string& explain) {
    fail("compile", "A file the game needs could not be placed next to it.", explain,
         "Check the drive (free space and permissions), then Prepare again — finished parts are kept.");
}

bool PrepareJob::hold_game_programs(std::vector<std::string>* held) {
    for (const std::string& name : game_program_names()) {
        const std::string path = build_dir_ + "/" + name;
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(path, ec);
        if (ec || !fs::exists(st) || fs::is_directory(st))
            continue;
        fs::rename(path, build_dir_ + "/" + held_name(name), ec);
        if (ec) {
            const std::string explain = name + " could not be set aside in " + build_dir_ + ": " + ec.message() + ".";
            return_game_programs(*held);
            fail_placing(explain);
            return false;
        }
        held->push_back(name);
    }
    return true;
}

bool PrepareJob::return_game_programs(const std::vector<std::string>& held) {
    for (const std::string& name : held) {
        std::error_code ec;
        fs::rename(build_dir_ + "/" + held_name(name), build_dir_ + "/" + name, ec);
        if (ec) {
            fail_placing(name + " could not be put back in " + build_dir_ + ": " + ec.message() + ".");
            return false;
        }
    }
    return true;
}

void PrepareJob::drop_game_programs(const std::vector<std::string>& held) {
    for (const std::string& name : held) {
        std::error_code ec;
        fs::remove(build_dir_ + "/" + held_name(name), ec);
    }
}

bool PrepareJob::place_beside_program() {
    // A file the kit does not have is skipped; one it has must arrive, or the game would count as
    // ready without its translator or its shader lists.
    if (toolkit_used_) {
        const std::string sdl = payload_ + "/toolchain/deps-mingw/bin/SDL3.dll";
        if (is_regular_file(sdl) && !place_runtime_file(sdl, "SDL3.dll"))
            return false;
    }
    const std::string translator = std::string(kTranslatorProgram) + kExeSuffix;
    if (is_regular_file(payload_ + "/build/xlate/" + translator) &&
        !place_runtime_file(payload_ + "/build/xlate/" + translator, translator))
        return false;

    const std::string codec = home_ + "/openh264/" + kCodecLibrary;
    std::error_code ec;
    if (!h264_enabled(home_)) {
        fs::remove(build_dir_ + "/" + kCodecLibrary, ec);
    } else if (is_regular_file(codec)) {
        std::string err;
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
    std::error_code ec;
    fs::create_directories(build_dir_, ec);
    // The game program that the build tool left waits under another name until every file it
    // needs is beside it, and comes back last. A run that stops on the way (a file that cannot
    // be placed, a full disk, a kill) leaves no program that the state refresh would take for a
    // playable build; a failed run takes it out for good, and the next Prepare builds it again.
    std::vector<std::string> held;
    if (!hold_game_programs(&held))
        return false;
    if (!place_beside_program()) {
        drop_game_programs(held);
        return false;
    }
    if (!return_game_programs(held))
        return false;

    // The stamp is not needed to play: the game program is back before it is written.
    const std::string stamp = "{\n \"fernwick\": " + json_quote(launcher_version()) + ",\n \"game\": " +
                              json_quote(game_) + ",\n \"copy_manifest\": " + json_quote(manifest_id_) +
                              ",\n \"toolchain\": " + json_quote(toolchain_) + ",\n \"gen_opt\": " + json_quote("-O1") +
                              ",\n \"xlate\": " + json_quote(trim(read_text(payload_ + "/build/xlate/shadecast.id"))) +
                              ",\n \"date\": " + json_quote(local_iso()) + "\n}\n";
    if (!write_text(build_dir_ + "/build-stamp.json", stamp)) {
        fail("compile", "The build's stamp could not be written.",
             "The game is built, but build-stamp.json — what “Import a build” checks on another computer — could not "
             "be written next to it.",
             "Check the drive, then Prepare again: nothing will be rebuilt.");
        return false;
    }
    return true;
}

bool PrepareJob::do_shaders() {
    if (!is_regular_file(build_dir_ + "/shader-list.bin"))
        return true;
    enter_stage(Shaders, -1, prep_now_s());
    set_line_text("preparing the shaders");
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
