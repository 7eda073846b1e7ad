#include "launcher/src/library_move.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "launcher/src/env.h"
#include "launcher/src/files.h"
#include "launcher/src/game_lock.h"
#include "launcher/src/json.h"
#include "launcher/src/lock_file_posix.h"
#include "launcher/src/manifest.h"
#include "launcher/src/migration.h"
#include "launcher/src/move_guard.h"
#include "launcher/src/relocate.h"
#include "launcher/src/safe_write.h"
#include "launcher/src/saves_backup.h"
#include "launcher/src/tree_copy.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kSpare = 67108864;  // kept free beyond the library's size on the new disk

template <std::size_t N>
bool in_set(const char* const (&set)[N], const std::string& name) {
    for (const char* s : set)
        if (name == s)
            return true;
    return false;
}

bool in_stay(bool migration, const std::string& name) {
    return migration ? in_set(kStayMigration, name) : in_set(kStay, name);
}

// The file status could be read and is not "not found".
bool exists_status(const std::string& p) {
    std::error_code ec;
    fs::file_status st = fs::status(p, ec);
    return !ec && st.type() != fs::file_type::not_found;
}

std::string join(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

void remove_tree(const std::string& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
}



// The entry itself (a link is not followed) is there.
bool lexists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// Puts the entries of folder `dir` (names made, renamed or removed in it) on the disk.
void sync_dir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Asks the file system holding `dir` to put everything written so far on the disk.
void sync_disk_of(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

bool starts_below(const std::string& value, const std::string& dir) {
    return value.size() > dir.size() && value.compare(0, dir.size(), dir) == 0 && value[dir.size()] == '/';
}

// The text of a library.ini with every `build` value equal to `from` or below it moved below
// `to`, each line ending with a newline; `changed` tells whether any value was.
std::string repointed_ini(const std::string& text, const std::string& from, const std::string& to, bool& changed) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        start = nl == std::string::npos ? text.size() : nl + 1;
        std::size_t eq = line.find('=');
        std::string key = eq == std::string::npos ? std::string() : line.substr(0, eq);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        if (key == "build") {
            std::size_t v = line.find_first_not_of(" \t", eq + 1);
            std::string value = v == std::string::npos ? std::string() : line.substr(v);
            if (value == from || starts_below(value, from)) {
                line = "build = " + to + value.substr(from.size());
                changed = true;
            }
        }
        out += line + "\n";
    }
    return out;
}

// Whether the library.ini `there` is `here` with its build folders re-pointed from `from` to `to`,
// as a move writes it into the destination; otherwise `err` names it. Anything else than two
// regular files is checked as a copy of `here`.
bool same_moved_ini(const std::string& here, const std::string& there, const std::string& from, const std::string& to,
                    std::string& err) {
    std::string old_text, new_text;
    if (read_regular_file(here, old_text) != ReadStatus::Ok || read_regular_file(there, new_text) != ReadStatus::Ok)
        return same_tree(here, there, &err);
    bool changed = false;
    const std::string want = repointed_ini(old_text, from, to, changed);
    if ((changed ? want : old_text) == new_text)
        return true;
    err = there + ": contents differ";
    return false;
}

// Test hooks, set only by the tests: with FW_TEST_MOVE_KILL_AFTER=N in its environment the
// launcher kills itself right after the Nth item a move renamed or copied into its staging folder;
// with FW_TEST_MOVE_KILL_AT=POINT right at the named point of the move's last steps ("repointed":
// library.ini of the copy re-pointed; "located": library-location names the new place, the record
// does not say so yet; "recorded": the record says so too; "placed": every item in
// place; "removing": the first old item removed; "dropped": the record dropped), as a power cut or
// a kill would stop it there; FW_TEST_MOVE_DELAY_MS=N makes every item and every last step take N
// ms longer, so that other launchers can be started while a move runs.
void test_delay() {
    static const long ms = std::strtol(env_get("FW_TEST_MOVE_DELAY_MS").c_str(), nullptr, 10);
    if (ms > 0 && ms < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void test_kill_point() {
    static const long limit = std::strtol(env_get("FW_TEST_MOVE_KILL_AFTER").c_str(), nullptr, 10);
    static std::atomic<long> steps{0};
    if (limit > 0 && ++steps >= limit)
        ::kill(::getpid(), SIGKILL);
    test_delay();
}

void test_kill_at(const char* point) {
    static const std::string at = env_get("FW_TEST_MOVE_KILL_AT");
    if (at == point)
        ::kill(::getpid(), SIGKILL);
    test_delay();
}

// Whether this launcher settles a cut-off move now (undo_interrupted_move): only then does
// settle_test_step count.
std::atomic<bool> g_settling{false};

// The record of a running move (kMoveRecord), as one JSON object: {"copy": true |false, "done":
// true |false, "recorded": true |false, "made_to": ..., "place": ..., "everything": ..., "from":
// ..., "to": ..., "to_id": ..., "token": ..., "items": [...]}. The copy, done and recorded flags
// always take five bytes at kCopyAt, kDoneAt and kRecordedAt, so the mover changes them in place
// with one small write (a move that finds it cannot rename falls back to copying; a move that has
// written library-location is recorded; a move past its point of no return is done).
//
// The items go first into the staging folder to/.fernwick-move-TOKEN, whose name holds the
// record's random token: only a folder of that name is the move's own, and only what lies in it
// is ever removed or carried back by a take-back. Once every item is there (copied and verified,
// or renamed) and library.ini there re-pointed, the new place is written into library-location
// and then the record marked recorded; a move cut off before that mark is taken back, whatever
// library-location names (it may have named the destination before the move began). Then the
// record is marked done; the items are renamed up into the destination, the old items of a copy
// removed, and the record dropped. A record left behind is finished from there at the next start,
// which marks it done first when the move had not (see finish_move): a start that finds it later,
// whether or not the destination can be reached then, never takes back what was begun to be put
// in place.
//
// Records of earlier versions have no token; what they name cannot be told apart from a player's
// own folders, so they are left as they are. Records of the version before the recorded flag
// (`recorded` is absent) count as recorded when library-location names the destination and every
// item lies in the staging folder or in the destination, as such a move left them once it had
// recorded its new place.
constexpr std::size_t kCopyAt = 9;
constexpr std::size_t kDoneAt = 24;
constexpr std::size_t kRecordedAt = 43;
constexpr std::size_t kMaxRecordBytes = 1 << 20;
constexpr std::size_t kMaxRecordItems = 100000;
constexpr std::size_t kTokenChars = 32;
constexpr char kStagingPrefix[] = ".fernwick-move-";

struct MoveRecord {
    bool copy = false;
    bool done = false;
    bool recorded = false;    // library-location names `to`, written by this move itself
    bool unmarked = false;    // a record of the version before the recorded flag
    bool made_to = false;
    bool place = true;        // the move records the new place in library-location
    bool everything = false;  // the whole older per-user data folder moves beside the launcher
    std::string from;         // the library folder the items leave
    std::string to;           // where they go
    std::string to_id;        // "DEVICE:INODE" of `to` once it exists
    std::string token;        // names the staging folder; empty in a record of an earlier version
    std::vector<std::string> items;

    std::string staging() const { return to + "/" + kStagingPrefix + token; }
};

std::string folder_id(const std::string& dir) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0)
        return std::string();
    return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(st.st_ino));
}

// 32 hexadecimal digits from the system's random source; empty when it gives none.
std::string new_token() {
    unsigned char bytes[kTokenChars / 2];
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    const bool ok = ::read(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
    ::close(fd);
    if (!ok)
        return std::string();
    static const char hex[] = "0123456789abcdef";
    std::string t;
    for (unsigned char b : bytes) {
        t += hex[b >> 4];
        t += hex[b & 15];
    }
    return t;
}

bool is_token(const std::string& t) {
    return t.size() == kTokenChars && t.find_first_not_of("0123456789abcdef") == std::string::npos;
}

const char* flag(bool v) { return v ? "true " : "false"; }

std::string record_text(const MoveRecord& r) {
    std::string t = std::string("{\"copy\": ") + flag(r.copy) + ", \"done\": " + flag(r.done) +
                    ", \"recorded\": " + flag(r.recorded) + ", \"made_to\": " + (r.made_to ? "true" : "false") +
                    ", \"place\": " + (r.place ? "true" : "false") +
                    ", \"everything\": " + (r.everything ? "true" : "false") + ", \"from\": " + json_quote(r.from) +
                    ", \"to\": " + json_quote(r.to) + ", \"to_id\": " + json_quote(r.to_id) +
                    ", \"token\": " + json_quote(r.token) + ", \"items\": [";
    for (std::size_t i = 0; i < r.items.size(); ++i)
        t += (i ? ", " : "") + json_quote(r.items[i]);
    return t + "]}\n";
}

// A name of one entry of a folder.
bool plain_name(const std::string& n) {
    return !n.empty() && n != "." && n != ".." && n.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// An absolute folder name in the form canonical_text gives: no "." or ".." element, no empty
// element, no trailing separator, no line break.
bool plain_folder(const std::string& p) {
    if (p.empty() || p.front() != '/' || p.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return false;
    if (p == "/")
        return true;
    if (p.back() == '/')
        return false;
    std::size_t at = 1;
    while (at <= p.size()) {
        std::size_t next = p.find('/', at);
        if (next == std::string::npos)
            next = p.size();
        const std::string part = p.substr(at, next - at);
        if (part.empty() || part == "." || part == "..")
            return false;
        at = next + 1;
    }
    return true;
}

// Reads a record from `fd`; false with the reason in `why` when it is not one this launcher wrote.
// An empty file (the mover died before writing it) is a record without items.
bool read_record(int fd, MoveRecord& r, std::string& why) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kMaxRecordBytes)) {
        why = "not a small regular file";
        return false;
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    if (text.empty())
        return true;
    Json doc;
    if (!json_parse(text, doc, &why) || doc.type != Json::Object) {
        why = why.empty() ? "not a JSON object" : why;
        return false;
    }
    const Json& items = doc["items"];
    r.copy = doc["copy"].type == Json::Bool && doc["copy"].b;
    r.done = doc["done"].type == Json::Bool && doc["done"].b;
    r.recorded = doc["recorded"].type == Json::Bool && doc["recorded"].b;
    r.unmarked = doc["recorded"].type == Json::Null;
    r.made_to = doc["made_to"].type == Json::Bool && doc["made_to"].b;
    r.place = !(doc["place"].type == Json::Bool && !doc["place"].b);
    r.everything = doc["everything"].type == Json::Bool && doc["everything"].b;
    r.from = doc["from"].s();
    r.to = doc["to"].s();
    r.to_id = doc["to_id"].s();
    r.token = doc["token"].s();
    if (r.to.empty() || r.to.front() != '/' || r.to.find_first_of(std::string("\r\n\0", 3)) != std::string::npos ||
        items.type != Json::Array || items.size() > kMaxRecordItems) {
        why = "no destination or no list of items";
        return false;
    }
    if (doc["token"].type != Json::Null && !is_token(r.token)) {
        why = "a token that is not one";
        return false;
    }
    if (!r.token.empty() && (!plain_folder(r.to) || !plain_folder(r.from))) {
        why = "a folder that is not written out plainly";
        return false;
    }
    for (const Json& item : items.arr) {
        if (item.type != Json::String || !plain_name(item.str)) {
            why = "an item that is not a name";
            return false;
        }
        r.items.push_back(item.str);
    }
    return true;
}

// Opens the record at `file` and takes its lock without waiting. -1 when there is none, when
// another process holds it (`busy` set: its move still runs), or when it cannot be opened.
int lock_record(const std::string& file, bool& busy) {
    busy = false;
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    const int e = flock_within(fd, LOCK_EX, 0);
    struct stat a, b;
    if (e != 0 || ::fstat(fd, &a) != 0 || ::lstat(file.c_str(), &b) != 0 || a.st_ino != b.st_ino || a.st_dev != b.st_dev) {
        // Busy, or the record was dropped between the open and the lock: its move has ended.
        busy = e == EWOULDBLOCK;
        ::close(fd);
        return -1;
    }
    return fd;
}

// The record of the running move in the folder it leaves, locked from before it is written until
// it is dropped.
class RecordHold {
public:
    explicit RecordHold(std::string dir) : dir_(std::move(dir)), file_(join(dir_, kMoveRecord)) {}
    ~RecordHold() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RecordHold(const RecordHold&) = delete;
    RecordHold& operator=(const RecordHold&) = delete;

    bool written() const { return fd_ >= 0; }

    // Creates the record with `r`, locked, and puts it on the disk. False with the reason in `err`.
    bool write(const MoveRecord& r, std::string& err) {
        fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
        if (fd_ < 0) {
            err = "cannot write " + file_ + ": " + std::strerror(errno);
            return false;
        }
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            err = file_ + ": another move of this library is running";
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        const std::string text = record_text(r);
        if (::ftruncate(fd_, 0) != 0 || !put(text, 0) || ::fsync(fd_) != 0) {
            err = "cannot write " + file_ + ": " + std::strerror(errno);
            drop();
            return false;
        }
        sync_dir(dir_);
        return true;
    }
    // Marks the items as copied, not renamed.
    bool mark_copy(std::string& err) { return mark(kCopyAt, "copy", err); }
    // Marks the new place as recorded by this move.
    bool mark_recorded(std::string& err) { return mark(kRecordedAt, "recorded", err); }
    // Marks the move as past its point of no return.
    bool mark_done(std::string& err) { return mark(kDoneAt, "done", err); }
    // The move is finished or taken back: the record goes.
    void drop() {
        if (fd_ < 0)
            return;
        ::unlink(file_.c_str());
        sync_dir(dir_);
        ::close(fd_);
        fd_ = -1;
    }
    // Adopts the locked descriptor of a record found at start-up.
    void adopt(int fd) { fd_ = fd; }

private:
    // Sets the flag `key`, whose five bytes lie at `at`, to true. A record found at start-up that
    // is not laid out that way (made by hand) is not written to.
    bool mark(std::size_t at, const char* key, std::string& err) {
        const std::string before = std::string("\"") + key + "\": ";
        char now[64] = {};
        const std::size_t want = before.size() + 5;
        if (at < before.size() || want > sizeof now ||
            ::pread(fd_, now, want, static_cast<off_t>(at - before.size())) != static_cast<ssize_t>(want) ||
            std::string(now, before.size()) != before ||
            (std::string(now + before.size(), 5) != flag(true) && std::string(now + before.size(), 5) != flag(false))) {
            err = file_ + ": its \"" + key + "\" flag is not where this launcher writes it";
            return false;
        }
        // A record found at start-up is held through a read-only descriptor: the mark goes through
        // one opened for writing on the same file.
        int fd = fd_;
        const int mode = ::fcntl(fd_, F_GETFL);
        if (mode >= 0 && (mode & O_ACCMODE) == O_RDONLY) {
            fd = ::open(file_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            struct stat a, b;
            if (fd >= 0 && (::fstat(fd, &a) != 0 || ::fstat(fd_, &b) != 0 || a.st_ino != b.st_ino || a.st_dev != b.st_dev)) {
                ::close(fd);
                fd = -1;
                errno = ESTALE;
            }
        }
        const bool ok = fd >= 0 && write_all_at(fd, flag(true), static_cast<long long>(at)) && ::fsync(fd) == 0;
        const int e = errno;
        if (fd >= 0 && fd != fd_)
            ::close(fd);
        if (!ok)
            err = "cannot write " + file_ + ": " + std::strerror(e);
        return ok;
    }
    bool put(const std::string& text, std::size_t at) { return write_all_at(fd_, text, static_cast<long long>(at)); }

    std::string dir_, file_;
    int fd_ = -1;
};

// A folder itself (not a link to one).
bool is_real_dir(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder library-location names, canonical, whether or not it is there now (a drive may be
// unplugged); the default data folder when it names none.
std::string recorded_place() {
    const std::string pointer = library_location_file();
    std::string named = read_pointer_line(pointer);
    if (!named.empty() && named.front() != '/')
        named = (fs::path(pointer).parent_path() / named).string();
    return canonical_text(named.empty() ? default_launcher_home() : named);
}

// Whether the library is used in the record's destination once the move is finished: the move
// recorded the new place (before it marked its record done), or the whole older per-user data
// folder moves into this launcher's package data folder, which becomes the default data folder.
bool arrives_there(const MoveRecord& r) {
    if (r.everything)
        return r.from == canonical_text(legacy_launcher_home()) && !portable_data_dir().empty() &&
               r.to == canonical_text(portable_data_dir());
    return r.place && recorded_place() == r.to;
}

// Whether the move of `r`, cut off before it was done, had recorded its new place itself: its record
// says so, and library-location still names the destination. A record of the version before that
// mark counts as recorded when library-location names the destination and every item lies in the
// staging folder or in the destination: such a move staged every item before it recorded the place.
bool recorded_by_move(const MoveRecord& r) {
    if (r.everything || !arrives_there(r))
        return false;
    if (!r.unmarked)
        return r.recorded;
    for (const std::string& name : r.items)
        if (!lexists(join(r.staging(), name)) && !lexists(join(r.to, name)))
            return false;
    return true;
}

// Finishes a move whose record is done, or that recorded its new place (its record is marked done
// on the way, see below): renames the items up from the staging folder into the
// destination, then checks that the destination holds every item (for a copy, the same files as
// the old place) and that none is left in the staging folder. Only then is the new place recorded
// (again) and are the old copies removed; when the whole data folder moved, the place of a library
// kept elsewhere is recorded in the new data folder and the old folder tidied. The empty staging
// folder and the record go last. `where` receives the library's place. False with what stayed in
// `problem`; nothing of the old place is removed then.
bool finish_move(const MoveRecord& r, RecordHold& record, std::string& where, std::string& problem) {
    auto note = [&problem](const std::string& what) { problem += (problem.empty() ? "" : "; ") + what; };
    const std::string staging = r.staging();
    where = r.to;
    if (!exists_status(r.to)) {
        note(r.to + " is not there (is its drive plugged in?)");
        return false;
    }
    // Once the record is done no later start takes the move back, wherever the destination is then.
    // A move that recorded its new place is marked done at once, as the mover itself does next; one
    // whose record predates that mark only once its copy proved whole, before any old copy goes.
    bool done = r.done;
    auto mark_done = [&] {
        std::string err;
        if (done || record.mark_done(err)) {
            if (!done)
                settle_test_step();
            done = true;
            return true;
        }
        note(err);
        return false;
    };
    if (r.recorded && !mark_done())
        return false;
    if (is_real_dir(staging)) {
        for (const std::string& name : r.items) {
            const std::string part = join(staging, name), there = join(r.to, name);
            if (lexists(part) && !lexists(there)) {
                if (::rename(part.c_str(), there.c_str()) != 0)
                    note(there + ": " + std::strerror(errno));
                settle_test_step();
            }
        }
        sync_dir(r.to);
    }
    test_kill_at("placed");
    if (!problem.empty())
        return false;
    for (const std::string& name : r.items) {
        const std::string part = join(staging, name), there = join(r.to, name), here = join(r.from, name);
        std::string err;
        if (lexists(part))
            note(part + " could not be put in place: " + there + " is in the way");
        else if (!lexists(there))
            note(there + ": missing");
        else if (r.copy && lexists(here) &&
                 !(name == "library.ini" ? same_moved_ini(here, there, r.from, r.to, err) : same_tree(here, there, &err)))
            note(err);
    }
    if (!problem.empty())
        return false;
    std::string err;
    if (r.place && recorded_library() != r.to) {
        if (!write_location(r.to, err)) {
            note(err);
            return false;
        }
        settle_test_step();
    }
    if (r.copy) {
        if (!mark_done())
            return false;
        bool first = true;
        for (const std::string& name : r.items) {
            remove_tree(join(r.from, name));
            settle_test_step();
            if (lexists(join(r.from, name)))
                note(join(r.from, name) + ": could not be removed");
            if (first)
                test_kill_at("removing");
            first = false;
        }
        sync_disk_of(r.from);
    }
    if (!problem.empty())
        return false;
    if (r.everything && !leave_old_place(r.from, r.to, where, err)) {
        note(err);
        return false;
    }
    ::rmdir(staging.c_str());
    settle_test_step();
    record.drop();
    settle_test_step();
    test_kill_at("dropped");
    if (r.everything && is_empty_dir(r.from)) {
        ::rmdir(r.from.c_str());
        settle_test_step();
    }
    return true;
}

// Takes back a move whose record is not done: what lies in the staging folder goes back to the old
// place (renamed) or is removed (copied), the staging folder goes once nothing of the library is
// left in it, library-location names the old place again when it named the new one, and the
// destination goes when the move made it and it is empty. Nothing outside the staging folder is
// touched in the destination. Without the staging folder nothing of the move is left to take back:
// the items the old place lacks then are in `lost`. False with what stayed in `problem`.
bool take_back(const MoveRecord& r, std::vector<std::string>& lost, std::string& problem) {
    auto note = [&problem](const std::string& what) { problem += (problem.empty() ? "" : "; ") + what; };
    const std::string staging = r.staging();
    if (is_real_dir(staging)) {
        for (const std::string& name : r.items) {
            const std::string part = join(staging, name), here = join(r.from, name);
            if (!lexists(part))
                continue;
            if (r.copy) {
                // A partial copy: the library's own item is still whole in the old place.
                remove_tree(part);
                if (lexists(part))
                    note(part + ": could not be removed");
            } else if (lexists(here)) {
                note(part + " and " + here + " both exist");
            } else if (::rename(part.c_str(), here.c_str()) != 0) {
                note(part + ": " + std::strerror(errno));
            }
            settle_test_step();
        }
        if (!r.copy) {
            std::string ignored;
            rewrite_builds(join(r.from, "library.ini"), r.to, r.from, &ignored);
            settle_test_step();
        }
        sync_disk_of(r.from);
        // What is left in the staging folder is the move's own (a temporary file of a re-pointed
        // library.ini); with an item still there it stays whole.
        if (problem.empty()) {
            remove_tree(staging);
            settle_test_step();
        }
    } else {
        // A copy leaves the old place whole until it is done; what a rename took along went with
        // the staging folder (the player deleted it, or a take-back was cut off after removing it).
        for (const std::string& name : r.items)
            if (!lexists(join(r.from, name)))
                lost.push_back(join(r.from, name));
    }
    if (!problem.empty())
        return false;
    // library-location may name the destination even when it is not there now (a disk unplugged).
    std::string err;
    if (r.place && recorded_place() == r.to) {
        if (!write_location(r.from, err)) {
            note(err);
            return false;
        }
        settle_test_step();
    }
    if (r.made_to && is_empty_dir(r.to)) {
        ::rmdir(r.to.c_str());
        settle_test_step();
    }
    return true;
}

// Takes the lock of every game whose lock file the library holds: a lock that another holder has
// means that a Prepare or an import works in the library. The locks taken stay in `held` for the
// whole move, so none starts in the old place meanwhile. False with what runs in `who`.
bool lock_games(const std::string& from, std::vector<std::unique_ptr<GameLock>>& held, std::string& who) {
    for (const std::string& id : manifest_games()) {
        struct stat st;
        if (::lstat((from + "/games/" + id + ".lock").c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        auto lock = std::make_unique<GameLock>(from, id);
        if (lock->state() == GameLock::Busy) {
            const Manifest* mf = manifest_get(id);
            const std::string name = mf ? mf->name : id;
            who = lock->holder() > 0 ? "Fernwick process " + std::to_string(static_cast<long long>(lock->holder())) +
                                           " is preparing or importing " + name
                                     : "a Prepare or import of " + name + " is running";
            return false;
        }
        if (lock->held())
            held.push_back(std::move(lock));
    }
    return true;
}

struct Failure {
    LibraryMove& m;
    void operator()(const std::string& headline, const std::string& explain) {
        m.ok = false;
        m.headline = headline;
        m.explain = explain;
    }
};

}  // namespace


std::string canonical_text(const std::string& p) {
    if (p.empty())
        return std::string();
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec)
        return std::string();
    fs::path c = fs::weakly_canonical(abs, ec);
    if (ec)
        return std::string();
    std::string s = c.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string library_target(const std::string& picked) {
    std::string c = canonical_text(picked);
    if (c.empty())
        c = picked;
    if (c == canonical_text(default_launcher_home()))
        return c;
    if (exists_status(c) && !is_empty_dir(c))
        return join(c, "Fernwick");
    return c;
}

bool is_empty_dir(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec))
        return false;
    fs::directory_iterator it(path, ec);
    return !ec && it == fs::directory_iterator();
}

std::string human(double bytes) {
    char buf[64];
    if (bytes < 1e9)
        std::snprintf(buf, sizeof buf, "%.0f MB", bytes / 1e6);
    else
        std::snprintf(buf, sizeof buf, "%.1f GB", bytes / 1e9);
    return buf;
}

bool write_location(const std::string& to, std::string& err) {
    const std::string def = canonical_text(default_launcher_home());
    const std::string file = library_location_file();
    std::error_code ec;
    if (canonical_text(to) == def) {
        fs::remove(file, ec);
        return true;
    }
    fs::create_directories(def, ec);
    return write_record(file, to + "\n", err);
}

bool write_record(const std::string& file, const std::string& text, std::string& err) {
    std::string why;
    switch (write_file_safely(file, text, &why)) {
        case WriteFailure::None:
            return true;
        case WriteFailure::Write:
            err = "cannot write " + file + ".tmp";
            return false;
        case WriteFailure::Replace:
            err = "cannot write " + file + ": " + why;
            return false;
    }
    return false;
}

bool rewrite_builds(const std::string& ini, const std::string& from, const std::string& to, std::string* err) {
    std::error_code ec;
    if (fs::symlink_status(ini, ec).type() == fs::file_type::not_found)
        return true;
    std::string text;
    if (read_regular_file(ini, text) != ReadStatus::Ok) {
        if (err)
            *err = "cannot read " + ini;
        return false;
    }
    bool changed = false;
    const std::string out = repointed_ini(text, from, to, changed);
    if (!changed)
        return true;
    std::string why;
    if (write_file_safely(ini, out, &why) != WriteFailure::None) {
        if (err)
            *err = "cannot write " + ini + ": " + why;
        return false;
    }
    return true;
}

std::int64_t process_ran_ms(const std::string& pid) {
    // /proc/PID/stat: "PID (NAME) STATE ..." where NAME may hold blanks and parentheses; the
    // start time is the 22nd field, the 20th after the name, in clock ticks since the boot.
    const int fd = ::open(("/proc/" + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char buf[2048];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    const std::string text(buf, static_cast<std::size_t>(n));
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::size_t at = close + 1;
    for (int field = 3; field < 22; ++field) {
        at = text.find(' ', at + 1);
        if (at == std::string::npos)
            return -1;
    }
    char* end = nullptr;
    const unsigned long long ticks = std::strtoull(text.c_str() + at + 1, &end, 10);
    const long hz = ::sysconf(_SC_CLK_TCK);
    struct timespec now{};
    if (end == text.c_str() + at + 1 || hz <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    const long double started_ms = static_cast<long double>(ticks) * 1000.0L / hz;
    const long double now_ms = static_cast<long double>(now.tv_sec) * 1000.0L + now.tv_nsec / 1e6L;
    return now_ms > started_ms ? static_cast<std::int64_t>(now_ms - started_ms) : 0;
}

bool something_runs_from(const std::string& dir, std::string* who, std::int64_t* longest_ms) {
    const std::string folder = canonical_text(dir);
    const std::string root = folder + "/";
    if (root.size() < 2)
        return false;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    const std::string self = std::to_string(::getpid());
    bool found = false;
    if (longest_ms)
        *longest_ms = -1;
    // Without `longest_ms` the first process found will do; with it every one is looked at.
    while (!found || longest_ms) {
        struct dirent* e = ::readdir(proc);
        if (!e)
            break;
        const std::string name = e->d_name;
        if (name.empty() || name[0] < '0' || name[0] > '9' || name == self)
            continue;
        std::string exe;
        for (const char* link : {"exe", "cwd"}) {
            char buf[4096];
            ssize_t n = ::readlink(("/proc/" + name + "/" + link).c_str(), buf, 4095);
            if (n <= 0)
                continue;
            std::string target(buf, static_cast<std::size_t>(n));
            if (link == std::string("exe"))
                exe = target;
            // A program working in the folder itself counts too (a game works in its build folder).
            if (target == folder || target.compare(0, root.size(), root) == 0) {
                const std::int64_t ran = longest_ms ? process_ran_ms(name) : -1;
                if (!found || (longest_ms && ran > *longest_ms)) {
                    if (who)
                        *who = "process " + name + (exe.empty() ? std::string() : " (" + exe + ")");
                    if (longest_ms)
                        *longest_ms = ran;
                }
                found = true;
                break;
            }
        }
    }
    ::closedir(proc);
    return found;
}

void settle_test_step() {
    static const long limit = std::strtol(env_get("FW_TEST_SETTLE_KILL_AFTER").c_str(), nullptr, 10);
    static std::atomic<long> steps{0};
    if (g_settling.load() && limit > 0 && ++steps >= limit)
        ::kill(::getpid(), SIGKILL);
}

std::string recorded_library() {
    const std::string named = recorded_place();
    return exists_dir(named) ? named : canonical_text(default_launcher_home());
}

std::string unfinished_move_into(const std::string& home) {
    const std::string file = join(canonical_text(home), kMoveRecord);
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::string();
    MoveRecord r;
    std::string why;
    const bool done = read_record(fd, r, why) && !r.token.empty() && r.done && arrives_there(r);
    ::close(fd);
    return done ? r.to : std::string();
}

void move_library(const std::string& from, const std::string& picked, LibraryMove& m) {
    move_impl(from, picked, m);
    m.finished.store(true);
}

void move_impl(const std::string& from_in, const std::string& picked, LibraryMove& m) {
    Failure fail{m};
    const std::string from = canonical_text(from_in);
    const std::string to = library_target(picked);
    m.from = from;
    m.to = to;
    m.named.store(true);

    if (picked.empty())
        return fail("No folder was chosen.", "");
    if (to == from)
        return fail("Your library is already there.", m.to);
    if (starts_below(to, from))
        return fail("That folder is inside your library.", "Pick a folder outside " + m.from + ".");

    // library-location and library.ini are files of lines: a line break in the new place's name
    // would be read back as another folder.
    if (to.find_first_of("\r\n") != std::string::npos)
        return fail("That folder can't be used.", m.to + ": a folder whose name holds a line break cannot be recorded");

    const bool migration = m.everything;
    const std::string def = canonical_text(default_launcher_home());
    const bool to_default = to == def;

    if (exists_status(to) && !is_empty_dir(to)) {
        bool only_stay = to_default;
        std::error_code ec;
        fs::directory_iterator it(to, ec);
        if (ec)
            only_stay = false;
        for (; only_stay && !ec && it != fs::directory_iterator(); it.increment(ec))
            if (!in_set(kStay, it->path().filename().string()))
                only_stay = false;
        if (ec)
            only_stay = false;
        if (!only_stay)
            return fail("That folder is not empty.",
                        m.to + " already holds files. Pick an empty folder, or the folder that should hold it.");
    }

    // No other launcher writes into the library while it moves: every writer holds the move lock
    // shared. A Prepare or an import that runs is named at once; a save is waited for.
    auto guard = std::make_unique<MoveGuard>(MoveGuard::Exclusive, 0);
    if (guard->state() == MoveGuard::Busy)
        guard = std::make_unique<MoveGuard>(MoveGuard::Exclusive, kMoveWaitMs);

    std::vector<std::string> items;
    {
        std::error_code ec;
        fs::directory_iterator it(from, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (!in_stay(migration, name) && name != kMoveRecord && name.rfind(kStagingPrefix, 0) != 0)
                items.push_back(name);
        }
        if (ec && exists_status(from))
            return fail("Your library can't be read.", m.from + ": " + ec.message());
    }
    // Without the lock nothing keeps the writers out: a lock file that cannot be made (a read-only
    // default data folder) or is not the launcher's own (a hard link to another file, say) refuses
    // the move. A writer that finds no lock file writes on, which is sound only while no move can
    // run without one.
    if (guard->state() == MoveGuard::Failed)
        return fail("The library could not be moved.",
                    guard->error() + ". Nothing was moved; it is still in " + m.from + ".");

    // Nothing may run from the library while its files move: a game writing its saves or its log
    // into the old place would lose them once the old place is deleted, and a Prepare or import
    // would go on writing into folders that are no longer there.
    std::vector<std::unique_ptr<GameLock>> game_locks;
    {
        std::string who;
        if (m.own_game_runs)
            return fail("A game is running from your library.",
                        "Close the game first, then move the library. Nothing was moved; it is still in " + m.from + ".");
        // A Prepare's tools run from the library too: its lock names it first.
        if (!lock_games(from, game_locks, who))
            return fail("A game is being prepared or imported in your library.",
                        "Let it finish first (" + who + "). Nothing was moved; it is still in " + m.from + ".");
        if (something_runs_from(from, &who))
            return fail("A game is running from your library.",
                        "Close it first (" + who + " runs from " + m.from + "). Nothing was moved; it is still in " +
                            m.from + ".");
        if (guard->state() == MoveGuard::Busy)
            return fail("Another Fernwick is working in your library.",
                        "It is saving your games, preparing or importing one. Let it finish first, then move the "
                        "library. Nothing was moved; it is still in " + m.from + ".");
    }
    // A move of this library that was cut off is finished or taken back first.
    if (lexists(join(from, kMoveRecord)))
        return fail("An earlier move of your library did not finish.",
                    "Start Fernwick again to finish or take it back, then move the library. Nothing was moved; it is "
                    "still in " + m.from + ".");
    // Another launcher may have moved the library since this one read it: what is left here is not
    // the library any more.
    if (!migration) {
        if (const std::string now = library_moved_to(from); !now.empty())
            return fail("Another Fernwick moved your library meanwhile.",
                        "It is in " + now + " now, so nothing was moved. Start Fernwick again, then move it from there.");
    }

    const bool made_to = !exists_status(to);
    {
        std::error_code ec;
        fs::create_directories(to, ec);
        if (ec)
            return fail("That folder can't be used.", m.to + ": " + ec.message());
    }

    if (m.backup_saves) {
        std::string err;
        if (!backup_saves(m.from, m.to, m.backup, err)) {
            m.backup.clear();
            if (made_to)
                remove_tree(to);
            return fail("Your saves could not be copied to the Desktop first, so nothing was moved.",
                        err + ". Your library is still in " + m.from + ".");
        }
    }

    const bool place = !m.everything;
    if (items.empty()) {
        std::string err, where;
        if (place && !write_location(m.to, err))
            return fail("The new place could not be recorded.", err);
        if (migration && !leave_old_place(from, to, where, err))
            return fail("The data folder could not record where your library is.",
                        err + ". Your library is still in " + where + ".");
        if (from != def && is_empty_dir(from)) {
            std::error_code ec;
            fs::remove(from, ec);
        }
        m.ok = true;
        return;
    }

    struct stat sf, st;
    bool same_drive = ::stat(from.c_str(), &sf) == 0 && ::stat(to.c_str(), &st) == 0 && sf.st_dev == st.st_dev;

    // From here until the record is marked done, the record in the old folder lets the next start
    // take back a move that was cut off, and afterwards finish it. The move lock names the old
    // folder meanwhile, so that the next start finds the record wherever library-location points.
    MoveRecord rec{!same_drive, false, false, false, made_to, place, migration, from, to, folder_id(to), new_token(), items};
    const std::string staging = rec.staging();
    // Error texts name the place an item is going to, not the staging folder it passes through.
    auto shown = [&](std::string text) {
        const std::string from_text = staging + "/", to_text = to + "/";
        for (std::size_t at = text.find(from_text); at != std::string::npos; at = text.find(from_text, at + to_text.size()))
            text.replace(at, from_text.size(), to_text);
        return text;
    };
    RecordHold record(from);
    bool keep_record = false;  // a take-back that did not finish keeps it for the next start
    struct Leave {
        MoveGuard& guard;
        RecordHold& record;
        const bool& keep;
        ~Leave() {
            if (!keep && record.written())
                record.drop();
            if (!record.written())
                guard.set_leaving("");
        }
    } leave{*guard, record, keep_record};
    // Takes back what was done so far; the failure is reported by the caller.
    auto undo = [&] {
        std::string problem;
        std::vector<std::string> lost;
        keep_record = !take_back(rec, lost, problem);
    };
    {
        std::string err;
        if (rec.token.empty() || (guard->held() && !guard->set_leaving(from)) || !record.write(rec, err) ||
            ::mkdir(staging.c_str(), 0755) != 0) {
            if (err.empty())
                err = rec.token.empty() ? "the system gave no random numbers for " + staging
                                        : "cannot make " + staging + ": " + std::strerror(errno);
            undo();
            return fail("The library could not be moved.", err + ". Nothing was changed; it is still in " + m.from + ".");
        }
        sync_dir(to);
    }

    if (same_drive) {
        for (const std::string& name : items) {
            if (::rename(join(from, name).c_str(), join(staging, name).c_str()) == 0) {
                test_kill_point();
                continue;
            }
            const int e = errno;
            undo();
            if (e == EXDEV && !keep_record) {
                // One file system seen through two mount points: renames cannot cross them, so the
                // library is copied and verified like a move to another disk.
                same_drive = false;
                rec.copy = true;
                std::string err;
                std::error_code ec;
                fs::create_directories(to, ec);  // the take-back removed it when the move made it
                if (!record.mark_copy(err) || ::mkdir(staging.c_str(), 0755) != 0) {
                    if (err.empty())
                        err = "cannot make " + staging + ": " + std::strerror(errno);
                    undo();
                    return fail("The library could not be moved.",
                                err + ". Nothing was changed; it is still in " + m.from + ".");
                }
                break;
            }
            return fail("The library could not be moved.", join(from, name) + ": " + std::strerror(e));
        }
    }

    if (!same_drive) {
        std::int64_t total = 0;
        for (const std::string& name : items)
            total += tree_bytes(join(from, name));
        m.total.store(total);

        struct statvfs vfs;
        if (::statvfs(to.c_str(), &vfs) == 0) {
            const std::int64_t avail = static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
            if (avail < total + kSpare) {
                undo();
                return fail("There is not enough free space there.", "Your library needs " + human(double(total)) + "; " +
                                                                          m.to + " has " + human(double(avail)) + " free.");
            }
        }
        for (const std::string& name : items) {
            std::string err;
            if (!copy_tree(join(from, name), join(staging, name), m.done, &err)) {
                undo();
                return fail("The library could not be copied.",
                            shown(err) + ". Nothing was changed; it is still in " + m.from + ".");
            }
            test_kill_point();
        }
        for (const std::string& name : items) {
            std::string err;
            if (!same_tree(join(from, name), join(staging, name), &err)) {
                undo();
                return fail("The copy did not match the library.",
                            shown(err) + ". Nothing was changed; it is still in " + m.from + ".");
            }
        }
    }

    // The destination held nothing of these names when the move began; something that came since
    // is not put under the library.
    for (const std::string& name : items)
        if (lexists(join(to, name))) {
            undo();
            return fail("That folder is not empty.", join(to, name) + " appeared there while the library moved. Nothing "
                                                     "was changed; it is still in " + m.from + ".");
        }

    std::string err;
    if (!rewrite_builds(join(staging, "library.ini"), m.from, m.to, &err)) {
        undo();
        return fail("The new place could not be recorded.", shown(err));
    }
    test_kill_at("repointed");
    // The items are on the disk before the new place is recorded.
    sync_disk_of(to);
    if (place && !write_location(m.to, err)) {
        undo();
        return fail("The new place could not be recorded.", err);
    }
    test_kill_at("located");
    if (place && !record.mark_recorded(err)) {
        undo();
        return fail("The new place could not be recorded.", err);
    }
    rec.recorded = place;
    test_kill_at("recorded");
    if (!record.mark_done(err)) {
        undo();
        return fail("The new place could not be recorded.", err);
    }
    rec.done = true;

    std::string problem, where;
    if (!finish_move(rec, record, where, problem)) {
        keep_record = true;
        return fail("The library moved, but putting it in place did not finish.",
                    problem + ". The next start of Fernwick finishes it.");
    }
    if (from != def && is_empty_dir(from)) {
        std::error_code ec;
        fs::remove(from, ec);
    }
    m.ok = true;
}

namespace {

// Removes the empty folders of `dir` whose names are those of a move's staging folder.
void remove_empty_staging(const std::string& dir) {
    std::vector<std::string> doomed;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t n = sizeof kStagingPrefix - 1;
        if (name.size() == n + kTokenChars && name.compare(0, n, kStagingPrefix) == 0 && is_token(name.substr(n)))
            doomed.push_back(it->path().string());
    }
    for (const std::string& p : doomed)
        if (::rmdir(p.c_str()) == 0)  // only when empty
            settle_test_step();
}

// Whether the destination of `r` holds an entry of every item's name: the items were put in place
// there by a start that finished the move, since the move found none of those names there before
// it recorded the new place, and a take-back never puts anything there.
bool holds_every_item(const MoveRecord& r) {
    for (const std::string& name : r.items)
        if (!lexists(join(r.to, name)))
            return false;
    return true;
}

// Marks this launcher as settling a cut-off move while it lives.
struct Settling {
    Settling() { g_settling.store(true); }
    ~Settling() { g_settling.store(false); }
};

// Finishes or takes back the cut-off move whose record lies in `dir`, holding the move lock
// exclusive. Empty when there was nothing to do, else a sentence for the player.
std::string settle_record(const std::string& dir) {
    const std::string file = join(dir, kMoveRecord);
    if (!lexists(file))
        return std::string();
    bool busy = false;
    const int fd = lock_record(file, busy);
    if (fd < 0)  // gone meanwhile, or its move still runs in another launcher
        return busy ? "A library move is running in another Fernwick; your library may change place when it ends."
                    : std::string();
    RecordHold record(dir);
    record.adopt(fd);
    MoveRecord r;
    std::string why;
    if (!read_record(fd, r, why))
        return "An unfinished library move left " + file + ", which can't be read (" + why +
               "); your library was left as it is.";
    if (r.items.empty()) {
        record.drop();
        settle_test_step();
        return std::string();
    }
    if (r.token.empty())
        return "An unfinished library move of an earlier Fernwick left " + file + ". It can't be taken back safely, so " +
               "nothing was touched; parts of your library may be in " + r.to + ".";
    // A record that came along when the library folder was copied or moved by other means says
    // nothing about this folder: nothing is touched.
    if (r.from != dir) {
        record.drop();
        settle_test_step();
        return "An unfinished library move into " + r.to + " was found in " + dir +
               ", but it was made in " + r.from + "; nothing was touched.";
    }
    std::string problem;
    const bool arrives = arrives_there(r);
    // A move killed after it recorded the new place, before it marked its record done, had every
    // item in its staging folder already: it is finished too. So is one whose staging folder is
    // gone while the destination holds every item: a start that finished it was cut off after it
    // put the items in place (and removed the old copies and the empty staging folder), before it
    // dropped the record. A library-location that named the destination before the move began
    // does not make a move recorded.
    if (r.done || (recorded_by_move(r) && (is_real_dir(r.staging()) || holds_every_item(r)))) {
        if (!arrives) {
            // Marked done, yet the library is not recorded in the destination (a move records it
            // there before it marks its record done): the record says nothing true about the
            // library, which stays where it is recorded.
            std::string lacks;
            for (const std::string& name : r.items)
                if (!lexists(join(dir, name)))
                    lacks += (lacks.empty() ? "" : ", ") + join(dir, name);
            record.drop();
            settle_test_step();
            return "An unfinished library move to " + r.to + " was found in " + dir +
                   ", but your library is not recorded there; nothing was touched, and your library stays in " +
                   recorded_library() + "." +
                   (lacks.empty() ? std::string()
                                  : " " + lacks + " cannot be found there; look for them in " + r.to + ".");
        }
        std::string where;
        if (finish_move(r, record, where, problem)) {
            if (is_empty_dir(dir) && dir != canonical_text(default_launcher_home()) && ::rmdir(dir.c_str()) == 0)
                settle_test_step();
            return "A library move to " + r.to + " was cut off; it is finished now and your library is in " + where + ".";
        }
        return "Your library moved to " + r.to + ", but finishing the move did not work (" + problem + "). " +
               (r.copy ? "The copy left in " + dir + " is older and is not used for saving; " : std::string()) +
               "the next start tries again.";
    }
    // A migration's record lies in the old data folder, which holds the library unless its
    // library-location names the folder the library is kept in.
    const std::string kept = r.everything ? library_kept_elsewhere(dir) : std::string();
    const std::string stays = kept.empty() ? dir : kept;
    // A partial copy on a drive that is not plugged in stays there; nothing of the library is in it.
    // (The take-back itself may remove a destination the move made: that is no drive away.)
    const bool copy_away = r.copy && !exists_status(r.to);
    std::vector<std::string> lost;
    if (!take_back(r, lost, problem))
        return "A library move to " + r.to + " was cut off, and taking it back did not finish (" + problem +
               "). Your library is in " + stays + "; the next start tries again.";
    record.drop();
    settle_test_step();
    if (!lost.empty()) {
        std::string names;
        for (const std::string& p : lost)
            names += (names.empty() ? "" : ", ") + p;
        return "A library move to " + r.to + " was cut off, and what it had put in " + r.to +
               " is gone: your library stays in " + stays + ", but " + names + (lost.size() == 1 ? " is" : " are") +
               " missing.";
    }
    const std::string left =
        copy_away ? " If " + r.to + " comes back, the unfinished copy in " + r.staging() + " can be deleted." : std::string();
    return "A library move to " + r.to + " was cut off; your library stays in " + stays + "." + left;
}

}  // namespace

std::string undo_interrupted_move(const std::string& home_in) {
    const std::string home = canonical_text(home_in);
    if (home.empty())
        return std::string();
    const std::string running = "A library move is running in another Fernwick; your library may change place when it ends.";
    // A look under the shared lock first: a start waits for a move that runs, so that it finds the
    // library where the move leaves it, and one with nothing to settle never waits for writers.
    std::string leaving;
    {
        auto look = std::make_unique<MoveGuard>(MoveGuard::Shared, 0);
        if (look->state() == MoveGuard::Busy)
            look = std::make_unique<MoveGuard>(MoveGuard::Shared, kMoveWaitMs);
        if (look->state() == MoveGuard::Busy)
            return running;
        leaving = look->leaving();
    }
    if (leaving.empty() && !lexists(join(home, kMoveRecord)))
        return std::string();
    // No move ran when the look was taken: a holder now is a writer (or a move just begun).
    MoveGuard guard(MoveGuard::Exclusive, kMoveWaitMs);
    if (guard.state() == MoveGuard::Busy)
        return "Another Fernwick is working in your library, so a library move that was cut off is finished or taken "
               "back at a later start.";
    std::string note;
    auto add = [&note](const std::string& s) {
        if (!s.empty())
            note += (note.empty() ? "" : " ") + s;
    };
    leaving = guard.leaving();
    const Settling settling;
    if (!leaving.empty() && canonical_text(leaving) == leaving && leaving != home)
        add(settle_record(leaving));
    add(settle_record(home));
    if (guard.held() && !leaving.empty() && !lexists(join(leaving, kMoveRecord))) {
        // A move killed right after it dropped its record leaves its staging folder, empty, in the
        // library's new place.
        remove_empty_staging(recorded_library());
        guard.set_leaving("");
        settle_test_step();
    }
    return note;
}
