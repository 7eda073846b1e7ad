// Runs the real fernwick-launcher for end-to-end tests, with a clean environment and a temporary
// folder that is removed afterwards.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

struct RunResult {
    int code = -1;       // exit code; -1 when the program did not exit normally
    int signal = 0;      // the signal that ended the program; 0 when it exited
    std::string out;     // standard output
    std::string err;     // standard error
    long max_rss_kb = 0; // the largest resident size the program (or a child it waited for) reached
};

// Environment changes for one run: a name mapped to a value sets it, to nullopt removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// Runs `program` with `args` and the test environment: the current environment without the
// variables that would make the launcher look at the tester's own folders or open windows
// (HOME is set to `home_for_user`, display variables, proxies and FW_ overrides removed, and
// FW_UPDATE_API pointed at a loopback port that nothing serves), then `env`.
// The program runs in `cwd` when it is not empty.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& home_for_user, const EnvChanges& env = {},
                      const std::string& cwd = std::string());

// The launcher built with this tree.
std::string launcher_path();

// A fresh folder below the system's temporary folder, removed with everything in it when the
// object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Writes `text` to `path`, creating missing parent folders.
void write_file(const std::string& path, const std::string& text);
// The whole file; empty when it cannot be read.
std::string slurp(const std::string& path);
// Makes `path` a folder (with parents).
void make_dir(const std::string& path);
// The temporary files a safe write or copy of `path` may leave beside it (path + ".tmp" and
// path + ".tmp-..."); empty when none is there.
std::vector<std::string> temporaries_beside(const std::string& path);
// Splits `text` into lines at line feeds (no empty last piece after a final line feed).
std::vector<std::string> lines_of(const std::string& text);
