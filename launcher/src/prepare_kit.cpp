/*
 * Locates the build kit and the compiler toolkit, and holds what each known game's Prepare is
 * expected to cost. Both searches run through one helper: an environment variable decides alone
 * when it is set, otherwise a list of places relative to the launcher's own folder is tried in
 * order and the first that holds the marker files wins.
 */
#include "launcher/src/prepare_kit.h"

#include <filesystem>
#include <initializer_list>

#include "launcher/src/env.h"
#include "launcher/src/platform.h"

namespace fs = std::filesystem;

namespace {

constexpr PrepProfile kProfiles[] = {
    {"tvrm", 1.6, 2.6, 106, 445},
    {"tvff", 0.5, 1.1, 47, 232},
};

bool regular_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool valid_kit(const fs::path& dir) {
    return !dir.empty() && regular_file(dir / "core/recomp/gen.py") && regular_file(dir / "core/tools/build_linux.py");
}

bool valid_toolkit(const fs::path& dir) { return !dir.empty() && regular_file(dir / toolkit_compiler()); }

// `env_name` alone when it is set and not empty; otherwise the first of `tails` (appended to the
// program's folder) that passes `valid` once made canonical as far as it exists.
std::string find_folder(const std::string& exe, const char* env_name, std::initializer_list<const char*> tails,
                        bool (*valid)(const fs::path&)) {
    // A set variable that fails the check gives empty rather than falling back to the list; a good
    // one is returned as written, not made canonical.
    if (env_nonempty(env_name)) {
        std::string v = env_get(env_name);
        return valid(v) ? v : std::string();
    }
    const std::string dir = fs::path(exe).parent_path().string();
    for (const char* tail : tails) {
        std::error_code ec;
        // An error clears the path, which both checks reject, so the search moves on to the next
        // place.
        fs::path p = fs::weakly_canonical(fs::path(dir + tail), ec);
        if (ec)
            p.clear();
        if (valid(p))
            return p.string();
    }
    return std::string();
}

}  // namespace

const PrepProfile* prep_profile(const std::string& game) {
    for (const PrepProfile& p : kProfiles)
        if (game == p.game)
            return &p;
    return nullptr;
}

std::string toolkit_compiler() { return std::string("bin/clang") + kExeSuffix; }

std::string prep_payload_dir(const std::string& exe) {
    return find_folder(exe, "FW_PREP_SOURCES", {"/prep", "/../share/fernwick/prep", "/../..", "/..", ""}, valid_kit);
}

std::string toolkit_dir(const std::string& exe) {
    return find_folder(exe, "FW_TOOLKIT",
                       {"/toolkit", "/../share/fernwick/toolkit", "/../../toolchain/llvm", "/../toolchain/llvm",
                        "/toolchain/llvm"},
                       valid_toolkit);
}
