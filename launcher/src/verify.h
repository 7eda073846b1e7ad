#pragma once
// The copy check: a job that checks a player's extracted copy of one supported game (a folder
// holding exefs/ and romfs/) file by file, size and SHA-256, against the compiled-in manifests,
// and its result with the sentences shown to the player and the JSON report.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Manifest;

// The outcome of one check. A plain value: copied when handed out.
struct VerifyResult {
    // The values and words ("ok", "not_found", ...) are part of the JSON report.
    enum Kind : int {
        Ok = 0,
        NotFound = 1,
        Packed = 2,
        NotExtracted = 3,
        OtherGame = 4,
        UnknownGame = 5,
        WrongVersion = 6,
        MissingFiles = 7,
        DamagedFiles = 8,
        ReadError = 9,
        Cancelled = 10,
        // The version's manifest lists no files, so nothing could be compared: the launcher can't
        // vouch for the copy (never a success).
        NoFileList = 11,
    };

    Kind kind = Ok;
    const Manifest* matched = nullptr;  // version compared with; null until the folder was found
    std::string root;                   // folder holding exefs and romfs as used; "" when none found
    std::string note;                   // how the root was found when it is not the chosen folder
    std::string title_id;               // read from the copy; "" when unreadable or not read
    std::string other_game;             // id of the other supported game the copy belongs to
    std::string headline, explain, hint;
    std::vector<std::string> details;   // at most 12 problem lines, then at most one "…" line
    int missing = 0;                    // listed files not found
    int damaged = 0;                    // files whose size or content differs
    int extra = 0;                      // unlisted files under romfs (never changes the kind)
    std::uint64_t bytes = 0;            // bytes read hashing romfs (0 for a quick check)
    double seconds = 0;                 // how long the check took
};

// Checks one copy on a thread of its own, started by the constructor. The public counters are read
// by other threads while the job runs; result() only once done() is true. Destroying a running job
// cancels it and waits: it stops within one 4 MiB read per hashing thread.
class VerifyJob {
public:
    enum Phase : int { Starting = 0, Listing = 1, Hashing = 2, Finished = 3 };

    std::atomic<int> phase{Starting};
    std::atomic<std::int64_t> done_bytes{0};   // romfs bytes read so far
    std::atomic<std::int64_t> total_bytes{0};  // romfs bytes to hash; set when hashing starts
    std::atomic<int> files_done{0};            // romfs files finished (hashed, failed or abandoned)
    std::atomic<int> files_total{0};           // romfs files to hash; set when hashing starts

    // `game` is an id of manifest_games; `deep` hashes the romfs files too. Throws when the thread
    // cannot be started.
    VerifyJob(std::string game, std::string path, bool deep);
    ~VerifyJob();
    VerifyJob(const VerifyJob&) = delete;
    VerifyJob& operator=(const VerifyJob&) = delete;

    // The job then ends as Cancelled at its next hash, or with its ordinary outcome when no hash
    // is left to do.
    void cancel() { cancel_flag_ = 1; }
    bool done() const { return phase.load() == Finished; }
    const VerifyResult& result() const { return result_; }
    const std::string& game() const { return game_; }
    const std::string& path() const { return path_; }

private:
    void run();
    void finish();

    std::string game_;
    std::string path_;
    bool deep_;
    std::atomic<int> cancel_flag_{0};
    VerifyResult result_;
    std::mutex mutex_;  // guards result_'s counts and details while the hashing workers run
    std::thread thread_;
};

// How many threads hash romfs in a full check: half the hardware threads, at most 8 of them
// counted, at least one (2 give 1, 8 or 16 give 4; 0, an unknown count, gives 1).
int verify_worker_count(unsigned hardware_threads);

// Runs one job to its end (looking every 20 ms) and gives back its result.
VerifyResult verify_copy(const std::string& game, const std::string& folder, bool deep);

// Fills r.headline, r.explain and r.hint from r.kind and the other members, for a check started
// for `game`. The job calls it once, when it finishes.
void verify_words(VerifyResult& r, const std::string& game);

// The report object as one text without a final line feed:
// {"game", "ok", "result", "root", "title_id", "other_game", "missing", "damaged", "extra",
//  "bytes_hashed", "seconds", then on lines of their own "headline", "explain", "hint", "note",
//  "details"}.
std::string verify_json(const std::string& game, const VerifyResult& r);
