#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <system_error>
#include <vector>

#include "launcher/src/copy_folder.h"
#include "launcher/src/files.h"
#include "launcher/src/manifest.h"
#include "launcher/src/npdm.h"
#include "launcher/src/sha256.h"
#include "launcher/src/verify.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026
constexpr std::size_t kMaxDetails = 12;

// Appends `line` while fewer than 12 details are held; at the 13th problem of the kind being
// counted (`count`), one ellipsis line instead.
void add_detail(VerifyResult& r, const std::string& line, int count) {
    if (r.details.size() < kMaxDetails)
        r.details.push_back(line);
    else if (count == static_cast<int>(kMaxDetails) + 1)
        r.details.push_back(kEllipsis);
}

bool is_dir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool has_both(const fs::path& p) { return is_dir(p / "exefs") && is_dir(p / "romfs"); }

bool packed_name(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".nsp" || ext == ".xci" || ext == ".nca" || ext == ".nsz" || ext == ".xcz";
}

// What `scan` saw below the chosen folder.
struct ScanFindings {
    bool packed_file = false;
    std::vector<fs::path> copies;
};

// Lists `dir`: packed game files, folders holding both exefs and romfs, and, while `depth` allows,
// every other folder once more. An unreadable folder reads as empty; another error ends its
// listing.
void scan(const fs::path& dir, int depth, ScanFindings& found) {
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& e = *it;
        std::error_code kind_ec;
        if (e.is_regular_file(kind_ec)) {
            if (packed_name(e.path()))
                found.packed_file = true;
        } else if (e.is_directory(kind_ec)) {
            if (has_both(e.path()))
                found.copies.push_back(e.path());
            else if (depth > 1)
                scan(e.path(), depth - 1, found);
        }
    }
}

// Hashes the regular file `path`; a FIFO or device put in a file's place is never opened for a
// read that could block. 0 on success, as sha256_fd.
int hash_file(const fs::path& path, char hex[65], std::atomic<std::int64_t>* progress,
              const std::atomic<int>* cancel) {
    return sha256_fd(open_regular(path.string()), hex, progress, cancel);
}

// Finds the folder holding exefs and romfs from the chosen folder `p`. On failure sets r.kind
// (and a detail line where one applies) and gives false.
bool find_root(const fs::path& p, VerifyResult& r, fs::path& root) {
    if (!is_dir(p)) {
        r.kind = VerifyResult::NotFound;
        return false;
    }
    if (has_both(p)) {
        root = p;
        return true;
    }
    const std::string last = p.filename().string();
    if (last == "exefs" || last == "romfs") {
        fs::path parent = p.has_parent_path() ? p.parent_path() : fs::path(".");
        if (has_both(parent)) {
            root = parent;
            r.note = "You chose the " + last +
                     " folder; the folder above it holds both exefs and romfs, so that one was checked.";
            return true;
        }
    }
    ScanFindings found;
    scan(p, 2, found);
    if (found.copies.size() == 1) {
        root = found.copies.front();
        r.note = "The game folders were found inside " + root.lexically_relative(p).string() + ".";
        return true;
    }
    if (found.packed_file) {
        r.kind = VerifyResult::Packed;
        return false;
    }
    r.kind = VerifyResult::NotExtracted;
    if (is_dir(p / "exefs"))
        r.details.push_back("exefs is there, but romfs is missing.");
    else if (is_dir(p / "romfs"))
        r.details.push_back("romfs is there, but exefs is missing.");
    else if (found.copies.size() >= 2)
        r.details.push_back("More than one game was found inside; choose one of them.");
    return false;
}

const ManifestFile* entry_named(const Manifest& m, const std::string& path) {
    for (const ManifestFile& f : m.files)
        if (f.path == path)
            return &f;
    return nullptr;
}

// The version of `game` whose exefs/main the copy holds; the base version when none matches.
const Manifest* pick_version(const std::string& game, const CopyFolder& copy) {
    const auto& versions = manifest_versions(game);
    if (versions.size() == 1)
        return versions.front();
    const Manifest* base = versions.front();
    fs::path main;
    std::uint64_t size;
    if (copy.file_size("exefs/main", main, size) != CopyFolder::Found)
        return base;
    std::string digest;
    for (const Manifest* m : versions) {
        const ManifestFile* f = entry_named(*m, "exefs/main");
        if (!f || f->size != size)
            continue;
        if (digest.empty()) {
            char hex[65];
            if (hash_file(main, hex, nullptr, nullptr) != 0)
                return base;
            digest = hex;
        }
        if (f->matches(digest))
            return m;
    }
    return base;
}

// A listed file that passed the size check, with its resolved path.
struct Kept {
    const ManifestFile* file;
    fs::path path;
};

// Read size of the romfs workers: each read is hashed while it is still in the core's own cache.
constexpr std::size_t kWorkerRead = 256u << 10;

// What the romfs workers share: the files (largest first), the index of the next one to take,
// the job's cancel flag and progress counter, and what to do with each file's outcome (its digest,
// or null when it could not be hashed).
struct HashQueue {
    const std::vector<Kept>& files;
    std::atomic<std::size_t>& next;
    const std::atomic<int>& cancel;
    std::atomic<std::int64_t>& progress;
    std::function<void(std::size_t index, const char* hex)> finished;
};

// One romfs worker. It hashes two files at a time: a read of each, then both reads fed together
// (sha256_update2), which the processor's SHA instructions hash in well under twice the time of
// one. A file that ends makes room for the next at once, so that both reads of a round hold data.
// The cancel flag is looked at before every round of reads and before a file is taken.
void hash_worker(HashQueue& q) {
    struct Stream {
        std::size_t index = 0;
        int fd = -1;
        Sha256* state = nullptr;
        bool live = false;
    };
    std::vector<unsigned char> buf(2 * kWorkerRead);
    Stream streams[2];

    // Takes files until one opens as a regular file; false when none is left or the check stops.
    auto take = [&](Stream& s) {
        for (;;) {
            const std::size_t i = q.next++;
            if (i >= q.files.size() || q.cancel)
                return s.live = false;
            s.index = i;
            s.fd = open_regular(q.files[i].path.string());
            s.state = s.fd >= 0 ? sha256_new_paired() : nullptr;
            if (s.state)
                return s.live = true;
            if (s.fd >= 0)
                ::close(s.fd);
            q.finished(i, nullptr);
        }
    };
    auto finish = [&](Stream& s, bool hashed) {
        unsigned char digest[32];
        char hex[65];
        sha256_final(s.state, digest);
        sha256_hex(digest, 32, hex);
        ::close(s.fd);
        s.state = nullptr;
        s.fd = -1;
        q.finished(s.index, hashed ? hex : nullptr);
    };
    // The next piece of the stream's file, going on to the next file at the end of one; the byte
    // count, 0 when no file is left.
    auto read_some = [&](Stream& s, unsigned char* to) -> std::size_t {
        while (s.live) {
            ssize_t n;
            do
                n = ::read(s.fd, to, kWorkerRead);
            while (n < 0 && errno == EINTR);
            if (n > 0) {
                q.progress.fetch_add(n);
                return static_cast<std::size_t>(n);
            }
            finish(s, n == 0);
            take(s);
        }
        return 0;
    };

    take(streams[0]);
    take(streams[1]);
    while (streams[0].live || streams[1].live) {
        if (q.cancel) {
            for (Stream& s : streams)
                if (s.live)
                    finish(s, false);
            return;
        }
        unsigned char* to[2] = {buf.data(), buf.data() + kWorkerRead};
        const std::size_t got0 = read_some(streams[0], to[0]);
        const std::size_t got1 = read_some(streams[1], to[1]);
        if (got0 && got1)
            sha256_update2(streams[0].state, to[0], got0, streams[1].state, to[1], got1);
        else if (got0)
            sha256_update(streams[0].state, to[0], got0);
        else if (got1)
            sha256_update(streams[1].state, to[1], got1);
    }
}

}  // namespace

VerifyJob::VerifyJob(std::string game, std::string path, bool deep)
    : game_(std::move(game)), path_(std::move(path)), deep_(deep) {
    thread_ = std::thread([this] { run(); });
}

VerifyJob::~VerifyJob() {
    cancel_flag_ = 1;
    if (thread_.joinable())
        thread_.join();
}

void VerifyJob::finish() {
    verify_words(result_, game_);
    phase = Finished;
}

void VerifyJob::run() {
    const auto start = std::chrono::steady_clock::now();
    // Every way out: the run time, the sentences, then the phase that publishes the result.
    auto end = [&] {
        result_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        finish();
    };

    const Manifest* m = manifest_get(game_);
    phase = Listing;

    // The folder as the player named it, made absolute: the root found from it is recorded and
    // handed to the game, which runs in another working folder.
    fs::path root;
    if (!find_root(absolute_path(path_), result_, root))
        return end();
    result_.root = root.string();
    const CopyFolder copy(root);

    result_.title_id = npdm_title_id((root / "exefs").string());
    if (!m) {
        // A game without any compiled-in manifest: nothing to compare the copy with.
        result_.kind = VerifyResult::NoFileList;
        return end();
    }
    if (result_.title_id == m->title_id)
        m = pick_version(game_, copy);
    result_.matched = m;
    if (result_.title_id != m->title_id) {
        for (const std::string& g : manifest_games()) {
            const Manifest* base = manifest_get(g);
            if (g != game_ && base && base->title_id == result_.title_id)
                result_.other_game = g;
        }
        result_.kind = result_.other_game.empty() ? VerifyResult::UnknownGame : VerifyResult::OtherGame;
        return end();
    }
    // A manifest without a file list would otherwise pass every copy as complete.
    if (m->files.empty()) {
        result_.kind = VerifyResult::NoFileList;
        return end();
    }

    // Sizes, in manifest order. A file that is there but out of reach is a file that can't be
    // read, not a missing one; in exefs it ends the check at once, like a failed read there.
    std::set<std::string> listed;
    std::vector<Kept> exefs, romfs;
    bool exefs_differs = false;
    int unreadable = 0;
    for (const ManifestFile& f : m->files) {
        listed.insert(f.path);
        const bool in_exefs = f.path.starts_with("exefs/");
        fs::path where;
        std::uint64_t size = 0;
        const CopyFolder::Reach reach = copy.file_size(f.path, where, size);
        if (reach == CopyFolder::Unreachable) {
            ++unreadable;
            add_detail(result_, f.path + " (can't be read)", unreadable);
            if (in_exefs) {
                result_.kind = VerifyResult::ReadError;
                return end();
            }
        } else if (reach == CopyFolder::Missing) {
            ++result_.missing;
            add_detail(result_, f.path, result_.missing);
            exefs_differs |= in_exefs;
        } else if (size != f.size) {
            ++result_.damaged;
            add_detail(result_, f.path + " (size differs)", result_.damaged);
            exefs_differs |= in_exefs;
        } else {
            (in_exefs ? exefs : romfs).push_back({&f, where});
        }
    }

    // Unlisted files under romfs (reported only).
    {
        std::error_code ec;
        fs::recursive_directory_iterator it(root / "romfs", ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code kind_ec;
            if (it->is_regular_file(kind_ec) &&
                !listed.count(it->path().lexically_relative(root).generic_string()))
                ++result_.extra;
        }
    }

    // The program files.
    for (const Kept& k : exefs) {
        char hex[65];
        if (hash_file(k.path, hex, nullptr, &cancel_flag_) != 0) {
            result_.kind = cancel_flag_ ? VerifyResult::Cancelled : VerifyResult::ReadError;
            return end();
        }
        if (!k.file->matches(hex))
            exefs_differs = true;
    }
    if (exefs_differs) {
        result_.details.clear();
        result_.kind = VerifyResult::WrongVersion;
        return end();
    }
    if (result_.missing) {
        result_.kind = VerifyResult::MissingFiles;
        return end();
    }
    if (result_.damaged) {
        result_.kind = VerifyResult::DamagedFiles;
        return end();
    }
    if (unreadable) {
        result_.kind = VerifyResult::ReadError;
        return end();
    }
    if (!deep_)
        return end();

    // Full check: the romfs files, largest first, on 1-4 workers.
    std::sort(romfs.begin(), romfs.end(), [](const Kept& a, const Kept& b) { return a.file->size > b.file->size; });
    std::int64_t total = 0;
    for (const Kept& k : romfs)
        total += static_cast<std::int64_t>(k.file->size);
    total_bytes = total;
    files_total = static_cast<int>(romfs.size());
    phase = Hashing;

    std::atomic<std::size_t> next{0};
    HashQueue queue{romfs, next, cancel_flag_, done_bytes, [&](std::size_t i, const char* hex) {
                        std::lock_guard<std::mutex> lock(mutex_);
                        if (!hex && !cancel_flag_) {
                            ++unreadable;
                            add_detail(result_, romfs[i].file->path + " (can't be read)", result_.damaged + unreadable);
                        } else if (hex && !romfs[i].file->matches(hex)) {
                            ++result_.damaged;
                            add_detail(result_, romfs[i].file->path, result_.damaged + unreadable);
                        }
                        ++files_done;
                    }};
    auto work = [&] { hash_worker(queue); };
    std::vector<std::thread> workers;
    try {
        for (int i = 0, n = verify_worker_count(std::thread::hardware_concurrency()); i < n; ++i)
            workers.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones started (or this one) do the work.
    }
    if (workers.empty())
        work();
    for (std::thread& t : workers)
        t.join();

    result_.bytes = static_cast<std::uint64_t>(done_bytes.load());
    if (cancel_flag_)
        result_.kind = VerifyResult::Cancelled;
    else if (result_.damaged)
        result_.kind = VerifyResult::DamagedFiles;
    else if (unreadable)
        result_.kind = VerifyResult::ReadError;
    end();
}

int verify_worker_count(unsigned hardware_threads) {
    return std::max(1, static_cast<int>(std::min(hardware_threads, 8u) / 2));
}

VerifyResult verify_copy(const std::string& game, const std::string& folder, bool deep) {
    VerifyJob job(game, folder, deep);
    while (!job.done())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return job.result();
}
