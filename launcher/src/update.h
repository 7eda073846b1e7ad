// The release check: the update settings file, the query of the latest published release, the
// background checker and update job, and their JSON reports.
//
// The launcher never downloads or installs a release itself: a newer release is reported (the
// command line's --check-update and --update, the window's offer), and the player installs the
// new package by hand from the release page.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class Library;

// ---------------------------------------------------------------------------------------------
// update.ini in the data folder: a header line, then "key = value" lines (and lines without "=",
// which readers ignore and the writer keeps). Keys: api_url (another release endpoint, set by the
// player) and declined (a release version the window shall not offer again).

inline constexpr char kUpdateIniHeader[] = "# Fernwick launcher: update settings, written by the launcher.";

// The trimmed value of the first line whose trimmed key is `key` (case-sensitive); empty when the
// file cannot be read or holds no such key.
std::string update_ini_value(const std::string& home, const std::string& key);
// Sets `key` to `value`: every line of that key is rewritten in place, or the pair is appended;
// other lines are kept in order (empty ones dropped) under one header line. Written through a
// temporary file and a rename; false when that failed (the old file then stays as it was).
bool update_ini_set(const std::string& home, const std::string& key, const std::string& value);

// The project's release endpoint and release page.
inline constexpr char kReleaseApi[] = "https://api.github.com/repos/fernwickhq/fernwick/releases/latest";
inline constexpr char kReleasePage[] = "https://github.com/fernwickhq/fernwick/releases/latest";

// The release endpoint to ask: FW_UPDATE_API when set and not empty, else update.ini's api_url
// when not empty, else kReleaseApi.
std::string update_api_url(const std::string& home);
// Makes home/leaf with its missing parents and gives its path, or empty (with "cannot create "
// and the path in *err when given) when it is not a folder afterwards.
std::string update_ensure_dir(const std::string& home, const std::string& leaf, std::string* err = nullptr);

// ---------------------------------------------------------------------------------------------
// The release query.

// The name ending of the package the release check looks for among a release's files.
inline constexpr char kPackageSuffix[] = "-Windows-x86_64.zip";

// The failure sentences of a query (besides kHttpUnreachable, http.h).
inline constexpr char kUpdateUnexpected[] = "the update server answered something unexpected";
inline constexpr char kUpdateNoPackage[] = "the release has no Fernwick package";
inline constexpr char kUpdateNoSha[] = "the release publishes no SHA-256 for the package";

struct UpdateInfo {
    bool available = false;       // a newer release with a known package and SHA-256; false with err
    std::string current;          // launcher_version()
    std::string version;          // the release's tag without one leading "v" or "V"
    std::string title;
    std::string notes;
    std::string asset_name;       // the chosen package's file name
    std::string asset_url;        // its download address
    std::int64_t asset_size = 0;  // its size as the release states it; 0 when not stated
    std::string sha256;           // lower-case hexadecimal, as published
    std::string sha256_from;      // "release digest" or "SHA256SUMS"
    std::string err;              // empty on success, else one failure sentence
};

// Asks the release endpoint of `home` (update_api_url) for its latest release and reads the
// package (the first file whose name ends with kPackageSuffix) and its SHA-256 (the file's
// "sha256:" digest, else its line in the release's SHA256SUMS file). Blocking; at most the
// time-outs of two requests. On failure err (and *err_out) holds the sentence and what was read
// before stays filled. Plain http is spoken only when the endpoint itself is an http address.
UpdateInfo update_check(const std::string& home, std::string* err_out = nullptr);

// The lower-cased digest that the SHA256SUMS text `sums` gives for the file `name` (first
// matching line: 64 digest characters, blanks, the name, optionally after "*" and/or "./");
// empty when no line names it.
std::string sha_from_sums(const std::string& sums, const std::string& name);
// `s` with ASCII capitals turned into small letters.
std::string lowercase(std::string s);

// ---------------------------------------------------------------------------------------------
// Background tasks. Each starts its one thread in its constructor and joins it in its destructor.

// One release query on a thread of its own, for the window. done() turns true once info() holds
// the finished result; destroying a checker waits for a running query (it ends within the
// request time-outs).
class UpdateChecker {
public:
    explicit UpdateChecker(std::string home);
    ~UpdateChecker();
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    bool done() const { return done_.load(); }
    // Only after done() gave true.
    const UpdateInfo& info() const { return info_; }

private:
    void run();

    std::string home_;
    std::atomic<bool> done_{false};
    UpdateInfo info_;
    std::thread thread_;
};

// The task that acts on an offered release. The launcher installs nothing itself: the job
// finishes at once with the sentence that tells the player to install the package by hand, and
// its installation fields stay empty. The owner polls done() and reads the fields after it.
class UpdateJob {
public:
    enum Phase { Download = 0, Verify = 1, Backup = 2, Install = 3, Finished = 4 };

    UpdateJob(UpdateInfo info, std::string home, std::vector<std::pair<std::string, std::string>> game_builds);
    ~UpdateJob();  // joins; does not cancel (the owner calls cancel first when it wants that)
    UpdateJob(const UpdateJob&) = delete;
    UpdateJob& operator=(const UpdateJob&) = delete;

    void cancel() { cancel_flag_.store(1); }
    bool done() const { return phase.load() == Finished; }

    std::atomic<int> phase{Download};
    std::atomic<std::int64_t> done_bytes{0}, total_bytes{0};
    // Read only after done().
    bool ok = false;
    bool cancelled = false;
    std::string err;
    std::string from_version, to_version;
    std::string installed_dir;
    std::string backup_dir;
    std::vector<std::string> saved;
    std::vector<std::string> need_prepare;

private:
    void run();

    UpdateInfo info_;
    std::string home_;
    std::vector<std::pair<std::string, std::string>> game_builds_;
    std::atomic<int> cancel_flag_{0};
    std::thread thread_;
};

// The sentence every update job finishes with.
inline constexpr char kUpdateByHand[] =
    "on Windows, download the new ZIP from the Releases page and extract it over this folder";

// ---------------------------------------------------------------------------------------------
// Reports: one JSON object each, as text without a line end.

// {"ok", "error"?, "current", "latest", "available", "title"?, "notes"?, "asset"?: {"name",
// "url", "size", "sha256", "sha256_from"}}
std::string update_check_json(const UpdateInfo& i);
// {"ok", "error"?, "cancelled"?, "from", "to", "installed", "backup", "saved", "need_prepare"}
// of a finished job.
std::string update_result_json(const UpdateJob& j);

// --check-update (install false) and --update (install true): the query, its report or the job's
// report on standard output, and the exit code.
int run_update_action(Library& lib, bool install);
