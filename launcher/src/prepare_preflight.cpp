// The first stage of every Prepare: the build kit and its mirror, the toolkit, the tools and
// Python, the compiler's version and the free disk space.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "launcher/src/env.h"
#include "launcher/src/files.h"
#include "launcher/src/platform.h"
#include "launcher/src/host_info.h"
#include "launcher/src/prepare.h"
#include "launcher/src/prepare_files.h"
#include "launcher/src/prepare_kit.h"
#include "launcher/src/proc.h"

namespace fs = std::filesystem;

namespace {

constexpr double kGiB = 1073741824.0;
// Room kept free beyond what a Prepare still needs: 1.2 GiB.
constexpr std::uint64_t kFreeMargin = 1288490188ull;

const char* const kBuildTools[] = {"clang", "clang++", "ld.lld", "ninja"};

// `p` made canonical as far as it exists; empty on failure.
fs::path canonical_part(const fs::path& p) {
    // Resolves links and ".." in the part that exists and keeps the rest, so a mirror folder not
    // made yet can still be compared.
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    return ec ? fs::path() : c;
}

// Whether `inner` is `outer` or lies below it (both canonical).
bool within(const fs::path& inner, const fs::path& outer) {
    if (inner.empty() || outer.empty())
        return false;
    // Compared component by component, not as text, so "/home/kit2" does not count as lying below
    // "/home/kit".
    auto o = outer.begin(), i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty() && std::next(o) == outer.end())
            break;  // a trailing "/" of `outer`
        // `inner` running out first means it is an ancestor of `outer`, not below it.
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

// `name` itself, then with this platform's executable ending, when it is a regular file.
std::string program_file(const std::string& name) {
    if (is_regular_file(name))
        return name;
    if (*kExeSuffix && is_regular_file(name + kExeSuffix))
        return name + kExeSuffix;
    return std::string();
}

}  // namespace

std::string which(const std::string& name, const std::string& path) {
    if (name.empty())
        return std::string();
    // A name with a slash is a path already and is not searched for.
    if (name.find('/') != std::string::npos)
        return program_file(name);
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        // Empty entries are skipped: in "/a::/b" only /a and /b are searched, not the current
        // folder.
        if (end > start) {
            std::string found = program_file(path.substr(start, end - start) + "/" + name);
            if (!found.empty())
                return found;
        }
        start = end + 1;
    }
    return std::string();
}

std::string which(const std::string& name) { return which(name, env_get("PATH")); }

// Searches the job's own PATH, which use_toolkit may have extended, so it finds what the job's
// child processes would find.
std::string PrepareJob::which_for_job(const std::string& name) const { return which(name, path_); }

std::uint64_t free_bytes(const std::string& folder) {
    // This variable replaces the measured value: "2" gives 2147483648 bytes, and zero, a negative
    // number or unreadable text gives 0.
    if (env_nonempty("FW_TEST_DISK_FREE_GB")) {
        double gb = std::strtod(env_get("FW_TEST_DISK_FREE_GB").c_str(), nullptr);
        return gb > 0 ? static_cast<std::uint64_t>(gb * kGiB) : 0;
    }
    fs::path p = canonical_part(folder);
    // The folder may not exist yet, so the walk climbs to the nearest parent that can be measured.
    // A folder that exists but cannot be measured gives 0.
    while (!p.empty()) {
        std::uint64_t n = 0;
        if (disk_free_bytes(p.string(), &n))
            return n;
        std::error_code ec;
        if (fs::exists(p, ec))
            return 0;
        fs::path parent = p.parent_path();
        // The root is its own parent; without this test the loop would not end there.
        if (parent.empty() || parent == p)
            return 0;
        p = parent;
    }
    return 0;
}

std::string human_gb(std::uint64_t bytes) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f GB", static_cast<double>(bytes) / kGiB);
    return buf;
}

std::string missing_tools_hint(const std::string& missing) {
    return "Fernwick needs " + missing +
           " to build the game.\n"
           "Ensure Python 3 is installed with capstone, unicorn and numpy:\n"
           "pip install capstone unicorn numpy\n"
           "The toolchain can also be placed in Fernwick's toolchain/ folder.\n"
           "Then press Prepare again.";
}

// Brings `mirror` up to date with `kit` file by file (a file is copied, streaming, unless the
// mirror's copy has its size, modification time and mode) and gives the folder the job goes on with:
// the mirror after a complete walk, else the kit itself. The walk never enters the data folder or
// the mirror when they lie inside the kit, and a kit that lies inside the mirror is used as it is
// (the clean-up of the mirror would remove it).
std::string PrepareJob::sync_payload(const std::string& kit, const std::string& mirror) {
    if (kit.empty())
        return kit;
    const fs::path ckit = canonical_part(kit), cmirror = canonical_part(mirror), chome = canonical_part(home_);
    if (ckit.empty() || cmirror.empty() || ckit == cmirror || within(ckit, cmirror))
        return kit;

    // Kit entries by relative path. The clean-up below removes whatever the mirror holds beyond
    // them.
    std::set<std::string> kept;
    std::error_code ec;
    fs::recursive_directory_iterator it(ckit, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path& src = it->path();
        // Without this a mirror inside the kit would be copied into itself. Skipped folders are
        // not recorded in `kept` either.
        if (src == cmirror || src == chome) {
            it.disable_recursion_pending();
            continue;
        }
        fs::path rel = src.lexically_relative(ckit);
        if (rel.empty())
            return kit;
        kept.insert(rel.string());
        const fs::path target = fs::path(mirror) / rel;
        std::error_code fec;
        fs::file_status st = it->symlink_status(fec);
        // A link is judged by its target, so a linked file arrives in the mirror as a plain copy.
        if (fs::is_symlink(st))
            st = it->status(fec);
        if (fec)
            return kit;
        if (fs::is_directory(st)) {
            if (!fs::is_directory(target, fec) && !fs::create_directories(target, fec))
                return kit;
        } else if (fs::is_regular_file(st)) {
            // A copy of the same size, time and mode is current: copies take the kit file's time.
            if (same_file_stamp(src.string(), target.string()))
                continue;
            fs::create_directories(target.parent_path(), fec);
            // Files copied before a failure stay in the mirror, and their stamps let the next
            // Prepare pass over them.
            if (!copy_file_safely(src.string(), target.string()))
                return kit;
        }
    }
    // A walk cut short must not reach the clean-up: `kept` would lack entries, and good files
    // would be removed as stale.
    if (ec)
        return kit;

    // Gathered first and removed afterwards, so the tree does not change under the iterator.
    std::vector<fs::path> stale;
    for (fs::recursive_directory_iterator m(mirror, ec); !ec && m != end; m.increment(ec)) {
        if (kept.count(m->path().lexically_relative(mirror).string()))
            continue;
        stale.push_back(m->path());
        // A stale folder goes as a whole, so its content need not be listed.
        m.disable_recursion_pending();
    }
    for (const fs::path& p : stale) {
        std::error_code rec;
        // A leftover that cannot be removed is ignored; the mirror is still used.
        fs::remove_all(p, rec);
    }
    return mirror;
}

void PrepareJob::use_toolkit() {
    // The toolkit's folder comes first so that its tools win over the system's. An empty PATH adds
    // no closing colon, since an empty entry would mean the current folder.
    path_ = toolkit_ + "/bin:" + payload_ + "/toolchain/deps-mingw/bin" + (path_.empty() ? "" : ":" + path_);
    // Child processes get the same PATH that which_for_job searches.
    child_env_.push_back("PATH=" + path_);
    // Looks beside the toolkit, not in it: for /opt/fw/toolkit the path starts with
    // /opt/fw/python/python.
    const std::string own_python = fs::path(toolkit_).parent_path().string() + "/python/python" + kExeSuffix;
    // An FW_PYTHON that is present in the environment keeps its place over the Python beside the
    // toolkit.
    if (!env_has("FW_PYTHON") && is_regular_file(own_python)) {
        python_ = own_python;
        child_env_.push_back("FW_PYTHON=" + python_);
    }
    toolkit_used_ = true;
}

// Gives the missing tools as one list joined by ", ", empty when all are there, and puts the
// Python to use into `python`.
std::string PrepareJob::missing_tools(std::string* python) {
    // With this variable set nothing is looked up, and `python` receives a name that may not be a
    // full path.
    if (env_has("FW_TEST_TOOLS_OK")) {
        *python = python_.empty() ? "python3" : python_;
        return std::string();
    }
    std::string missing;
    auto add = [&missing](const std::string& what) { missing += (missing.empty() ? "" : ", ") + what; };
    for (const char* tool : kBuildTools)
        if (which_for_job(tool).empty())
            add(tool);
    // The chosen Python, or "python" when none was chosen, is tried first and "python3" after it.
    std::string p = which_for_job(python_.empty() ? "python" : python_);
    if (p.empty())
        p = which_for_job("python3");
    if (!p.empty()) {
        std::string out;
        // Importing the three modules proves that this very interpreter has them; any result but 0
        // lists it as missing.
        if (proc_run({p, "-c", "import capstone, unicorn, numpy"}, "", child_env_, out, 30000) != 0)
            add("python with capstone, unicorn and numpy");
    } else {
        add("python");
    }
    *python = p;
    return missing;
}

// Each step feeds the next: the mirror settles payload_, use_toolkit builds path_ from it, and the
// tool check and the version query search that path_. Every failure is recorded through fail()
// before false is returned.
bool PrepareJob::preflight(std::string* python) {
    enter_stage(Preflight, 1, prep_now_s());
    python->clear();
    // Shaders alone need only a built game, so the kit, tool and disk checks are passed over and
    // `python` stays empty.
    if (mode_ == ShadersOnly) {
        if (build_program(build_dir_).empty()) {
            fail("shaders", "The game is not built here yet.", "Prepare it first.");
            return false;
        }
        stage_done = 1;
        return true;
    }

    set_line_text("checking the tools and the disk");
    if (payload_.empty()) {
        fail("payload", "This launcher has no build kit with it.",
             "Prepare needs the prep/ folder that ships with Fernwick (the lifter and the runtime's sources); it was "
             "not found next to the launcher.",
             "Reinstall Fernwick, or point FW_PREP_SOURCES at its prep/ folder.");
        return false;
    }

    set_line_text("checking the build kit");
    // From here payload_ is the mirror, or the kit itself when the mirror could not be completed.
    // This has to come before use_toolkit, which puts payload_ into the PATH.
    payload_ = sync_payload(payload_, home_ + "/prep");

    // Both start from the environment; use_toolkit then adds to the one and may replace the other.
    path_ = env_get("PATH");
    python_ = env_get("FW_PYTHON");
    if (!toolkit_.empty())
        use_toolkit();

    const std::string missing = missing_tools(python);
    if (!missing.empty()) {
        fail("missing_tools", "This computer is missing the tools that build the game.", "Missing: " + missing + ".",
             missing_tools_hint(missing));
        return false;
    }

    std::string version;
    // The result is not checked, as the version is no condition of the build; toolchain_ takes the
    // first line of whatever was printed.
    proc_run({which_for_job("clang"), "--version"}, "", child_env_, version, 5000);
    toolchain_ = version.substr(0, version.find('\n'));

    // A game without a profile skips the disk check.
    if (const PrepProfile* profile = prep_profile(game_)) {
        const std::uint64_t need = static_cast<std::uint64_t>((profile->gen_gb + profile->build_gb) * kGiB);
        const std::uint64_t have = dir_bytes(gen_dir_) + dir_bytes(build_dir_);
        // Space already taken by lifted code and build counts as paid. For "tvrm", 4.2 GiB needed
        // and 1.0 present leave 3.2, and with the margin 4.4 must be free. The comparison comes
        // first because the unsigned difference would wrap when more is present than needed; then
        // the margin alone is asked for.
        const std::uint64_t want = have >= need ? 0 : need - have;
        const std::uint64_t got = free_bytes(home_);
        if (got < want + kFreeMargin) {
            fail("disk", "Not enough free space where the game gets built.",
                 "Preparing this game needs about " + human_gb(want + kFreeMargin) + " free; there are " +
                     human_gb(got) + " free for " + home_ + ".",
                 "Free space there (or give Fernwick a home on a bigger drive) — or use “Import a build” from "
                 "another computer, which needs no compiler and less space.");
            return false;
        }
    }
    stage_done = 1;
    stage_total = 1;
    return true;
}
