/*
 * Does the file work of preparation: replaces and copies files so that a reader of the target
 * never meets a half-written one, compares copies, fingerprints and counts lifted code, measures
 * folders and picks a worker count. The copy and the stamp comparison belong together: the copy
 * carries over the source's mode and modification time, and the comparison looks at just these and
 * the size, so a change to what one keeps must be made in the other. Folder walks take error codes
 * instead of exceptions, and an error on the walk itself ends it with what was gathered so far.
 */
#include "launcher/src/prepare_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/src/env.h"
#include "launcher/src/files.h"
#include "launcher/src/host_info.h"
#include "launcher/src/platform.h"
#include "launcher/src/safe_write.h"
#include "launcher/src/sha256.h"

namespace fs = std::filesystem;

bool is_regular_file(const std::string& path) {
    // The overload with an error code turns a missing or unreachable path into false instead of an
    // exception.
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool write_text(const std::string& path, const std::string& text, std::string* sys_error) {
    return write_file_safely(path, text, sys_error) == WriteFailure::None;
}

namespace {

// Copies the rest of `in` to `out`: in the kernel where it can, else through a buffer.
bool copy_bytes(int in, int out) {
    for (;;) {
        // Null offsets make the kernel use and advance both descriptors' own positions, which is
        // why the buffer loop below can go on from the same place after a partial copy.
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(1) << 30, 0);
        if (n == 0)
            return true;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM)
            break;  // not between these two files: copy by hand from where it stopped
        return false;
    }
    std::vector<char> buf(std::size_t(1) << 20);
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the input and a success; a negative count is a real error, as EINTR
        // was handled above.
        if (n <= 0)
            return n == 0;
        // One write may take fewer bytes than asked, so `off` moves on until the whole block is
        // out.
        for (ssize_t off = 0; off < n;) {
            ssize_t w = ::write(out, buf.data() + off, static_cast<std::size_t>(n - off));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            off += w;
        }
    }
}

bool fail_with(std::string* sys_error, const std::string& text) {
    // Returns false so that a caller can set the text and fail in one statement.
    if (sys_error)
        *sys_error = text;
    return false;
}

}  // namespace

bool copy_file_safely(const std::string& from, const std::string& to, std::string* sys_error) {
    // Opened without waiting (a FIFO in a file's place must not hang the copy), then checked.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0)
        return fail_with(sys_error, "could not read " + from + ": " + std::strerror(errno));
    struct stat st{};
    // The check is made on the open descriptor, not the path, so the file checked is the one that
    // gets read.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return fail_with(sys_error, "not a regular file: " + from);
    }
    // A name of its own per copy: two Prepares that refresh the shared kit mirror at once never
    // write into one temporary file.
    std::string tmp;
    // Mode 0600 keeps the unfinished copy to its owner until fchmod gives it the source's bits.
    const int out = create_temporary(to, tmp, 0600);
    if (out < 0) {
        // Saved first, because close may change errno.
        const int e = errno;
        ::close(in);
        return fail_with(sys_error, std::strerror(e));
    }
    // The copy takes the source's permission bits (a program stays runnable) and its
    // modification time (what tells the next look that the copy is current).
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    // The order matters: writing would move the modification time, so the stamp is set after the
    // data, and the sync comes before the rename so that the new name does not stand for data
    // still unwritten. UTIME_OMIT leaves the access time alone.
    bool ok = copy_bytes(in, out) && ::fchmod(out, st.st_mode & 07777) == 0 && ::futimens(out, times) == 0 &&
              ::fsync(out) == 0;
    int e = errno;
    // Closing can report a late write error. It counts only when nothing failed before, so the
    // first error's text is the one given.
    if (::close(out) != 0 && ok) {
        ok = false;
        e = errno;
    }
    ::close(in);
    if (ok)
        test_stop_point("write", to);
    // The rename swaps the finished file in as one step; until then `to` keeps its old content.
    if (ok && ::rename(tmp.c_str(), to.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (ok)
        test_stop_point("rename", to);
    if (!ok) {
        ::unlink(tmp.c_str());
        return fail_with(sys_error, std::strerror(e));
    }
    return true;
}

bool same_file_stamp(const std::string& a, const std::string& b) {
    struct stat sa{}, sb{};
    // The mode is compared under the same 07777 mask that copy_file_safely passes to fchmod.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && S_ISREG(sa.st_mode) && S_ISREG(sb.st_mode) &&
           sa.st_size == sb.st_size && sa.st_mtim.tv_sec == sb.st_mtim.tv_sec &&
           sa.st_mtim.tv_nsec == sb.st_mtim.tv_nsec && (sa.st_mode & 07777) == (sb.st_mode & 07777);
}

std::string local_iso() { return local_time_text("%Y-%m-%dT%H:%M"); }

std::string exefs_hash_line(const std::string& exefs) {
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    // An error while listing ends the loop, so a missing folder, like an empty one, gives the hash
    // of an empty text and not an empty string.
    for (fs::directory_iterator it(exefs, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (!it->is_regular_file(fec))
            continue;
        // 64 hex digits and the closing null.
        char hex[65];
        if (sha256_file(it->path().c_str(), hex, nullptr, nullptr) != 0)
            continue;
        files.emplace_back(it->path().filename().string(), hex);
    }
    // Directory order is unspecified; without the sort the same files could give different
    // fingerprints.
    std::sort(files.begin(), files.end());
    std::string text;
    for (const auto& [name, digest] : files)
        text += name + " " + digest + "\n";
    Sha256* s = sha256_new();
    if (!s)
        return std::string();
    sha256_update(s, text.data(), text.size());
    unsigned char digest[32];
    sha256_final(s, digest);
    char hex[65];
    sha256_hex(digest, sizeof digest, hex);
    return hex;
}

int chunk_count(const std::string& moddir, const std::string& mod) {
    std::error_code ec;
    if (!fs::is_directory(moddir, ec))
        return 0;
    const std::string prefix = mod + "_";
    int n = 0;
    for (fs::directory_iterator it(moddir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The 3 stands for at least one digit and ".c". With mod "main" the prefix is "main_":
        // "main_12.c" passes, while "main_.c" has 7 characters where 8 are needed. This also keeps
        // all_of below from accepting an empty digit string.
        if (name.size() < prefix.size() + 3 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 2, 2, ".c") != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 2);
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            ++n;
    }
    return n;
}

int prep_jobs(bool compile) {
    // Text that is no number reads as 0 and falls through to the computed count.
    const int forced = std::atoi(env_get("FW_PREP_JOBS").c_str());
    if (forced >= 1)
        return forced;
    int n = logical_processors();
    std::uint64_t avail = 0;
    if (compile && available_memory_bytes(&avail)) {
        // One worker per 1.5 GiB: 8 GiB available gives 5, so 16 processors come down to 5
        // workers. Below 1.5 GiB the division gives 0, which max lifts to 1.
        const std::uint64_t by_memory = std::max<std::uint64_t>(1, avail / 1610612736ull);
        n = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(n), by_memory));
    }
    return n;
}

std::uint64_t dir_bytes(const std::string& dir) {
    std::uint64_t sum = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // A separate code for each entry, so a file that vanishes during the walk is left out of
        // the sum without ending it.
        std::error_code fec;
        if (it->is_regular_file(fec)) {
            std::uintmax_t size = it->file_size(fec);
            if (!fec)
                sum += size;
        }
    }
    return sum;
}

std::string build_program(const std::string& dir) {
    const std::string p = dir + "/" + kGameProgram;
    if (is_regular_file(p))
        return p;
    if (is_regular_file(p + kGameProgramAltSuffix))
        return p + kGameProgramAltSuffix;
    return std::string();
}
