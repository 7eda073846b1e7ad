/*
 * Copies a file, a link or a folder tree, and compares a copy with its source afterwards. Copying
 * and checking share one walk, which gives a folder before its contents, so a parent folder exists
 * by the time its children are copied. Each entry is handled by its kind: file bytes are pumped
 * across, links are made anew, and folders are created with their final permission bits put on a
 * list for the end. The first entry that fails stops the walk and leaves its reason in err. Only
 * the per-thread read buffers outlive a call.
 */
#include "launcher/src/tree_copy.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string sys_text(int errnum) { return std::strerror(errnum); }

void fail(std::string* err, const std::string& path, const std::string& why) {
    if (err)
        *err = path + ": " + why;
}

// Owns one descriptor and closes it on every way out of a scope. A negative number means that
// nothing is held, so the result of a failed open can be put in directly and tested through get().
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Closes now; the close's own error is the last chance to hear of a failed write.
    int close() {
        int rc = ::close(fd_);
        // Forgetting the number keeps the destructor from closing it a second time, when another
        // thread may already have been given the same number for a new file.
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// write may take fewer bytes than asked, so the loop moves on by what was taken until nothing is
// left. On false, errno still holds the reason for the caller to report.
bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Copies the rest of `in` into `out`: in the kernel while it can, by reads and writes otherwise.
// Gives the bytes copied, or -1 with errno set.
std::int64_t pump(int in, int out) {
    std::int64_t total = 0;
    bool kernel = true;
    for (;;) {
        if (kernel) {
            // The null offsets make the kernel use and advance the descriptors' own positions,
            // which is what lets the read loop below carry on after any part already copied here.
            // One call asks for at most 1 GiB.
            ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(1) << 30, 0);
            if (n > 0) {
                total += n;
                continue;
            }
            if (n == 0)
                return total;
            if (errno == EINTR)
                continue;
            // These errors mean that this pair of files or this kernel cannot do the copy, so
            // plain reads and writes get a try. Others, such as a full disk, would hit those too
            // and end the copy.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM)
                return -1;
            kernel = false;  // nothing was copied by the failed call; go on from the same offset
        }
        // One 1 MiB buffer per thread, kept between files so that a tree of many small ones does
        // not allocate it each time.
        static thread_local std::vector<char> buf(std::size_t(1) << 20);
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            return total;
        if (!write_all(out, buf.data(), static_cast<std::size_t>(n)))
            return -1;
        total += n;
    }
}

// One regular file, never over an existing destination. Where the file system allows, the bytes go
// into an unnamed file in the destination folder that gets its name only once it is complete, so
// that an interrupted copy never leaves a partial file under the real name.
bool copy_file(const std::string& s, const std::string& d, mode_t mode, std::atomic<std::int64_t>& counter,
               std::string* err) {
    Fd in(::open(s.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (in.get() < 0) {
        fail(err, d, sys_text(errno));
        return false;
    }
    const std::string::size_type slash = d.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : d.substr(0, slash);
    bool unnamed = true;
    Fd out(::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        unnamed = false;
        // The fallback creates the file under its real name, and O_EXCL makes that fail when
        // anything stands there, even a dangling link. As out held -1, reset closes nothing and
        // errno from this open survives for the check below.
        out.reset(::open(d.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    } else {
        struct stat there;
        // An unnamed file does not collide with d, so an existing destination is looked for here,
        // before the bytes are copied. Should d appear later, linkat still refuses to replace it.
        if (::lstat(d.c_str(), &there) == 0) {
            fail(err, d, sys_text(EEXIST));
            return false;
        }
    }
    if (out.get() < 0) {
        fail(err, d, sys_text(errno));
        return false;
    }
    std::int64_t n = pump(in.get(), out.get());
    // The file was opened with 0600, so the source's bits are set here, on the descriptor, where
    // the umask has no say. This comes before linkat, so the name appears with the contents and
    // the mode already in place.
    if (n < 0 || ::fchmod(out.get(), mode & 07777) != 0) {
        fail(err, d, sys_text(errno));
        return false;
    }
    if (unnamed) {
        // The entry under /proc/self/fd is a link to the open file. AT_SYMLINK_FOLLOW makes linkat
        // name the file behind it instead of the link itself.
        const std::string self = "/proc/self/fd/" + std::to_string(out.get());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, d.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            fail(err, d, sys_text(errno));
            return false;
        }
    }
    if (out.close() != 0) {
        fail(err, d, sys_text(errno));
        return false;
    }
    counter.fetch_add(n);
    return true;
}

// A folder whose permission bits are given once its contents are in, so that a read-only source
// folder does not stop its own copy.
struct PendingMode {
    std::string dir;
    mode_t mode;
};

// The copy of one entry, status read without following links.
bool copy_one(const std::string& s, const std::string& d, std::atomic<std::int64_t>& counter,
              std::vector<PendingMode>& modes, std::string* err) {
    struct stat st;
    if (::lstat(s.c_str(), &st) != 0) {
        fail(err, d, sys_text(errno));
        return false;
    }
    if (S_ISREG(st.st_mode))
        return copy_file(s, d, st.st_mode, counter, err);
    if (S_ISDIR(st.st_mode)) {
        if (::mkdir(d.c_str(), 0700) != 0) {
            // Kept aside because the stat in the next condition may overwrite errno before it is
            // reported. A folder that already exists is accepted and filled, and it gets the
            // source's mode at the end as well.
            int e = errno;
            struct stat dst;
            if (e != EEXIST || ::stat(d.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) {
                fail(err, d, sys_text(e));
                return false;
            }
        }
        modes.push_back({d, st.st_mode & 07777});
        return true;
    }
    if (S_ISLNK(st.st_mode)) {
        // One byte more than the link's reported length shows whether the target grew since lstat.
        // A 10-byte target gets 11 bytes of room: readlink giving 10 is complete, while 11 may be
        // cut short and fails. A reported size of 0 gets room for 255 bytes and the spare one.
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = ::readlink(s.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
            fail(err, d, n < 0 ? sys_text(errno) : "link target changed while copying");
            return false;
        }
        if (::symlink(std::string(target.data(), static_cast<std::size_t>(n)).c_str(), d.c_str()) != 0) {
            fail(err, d, sys_text(errno));
            return false;
        }
        return true;
    }
    return true;  // sockets, pipes and devices are not copied
}

std::string rel_text(const fs::path& rel) { return rel.generic_string(); }

// Every entry below `root` in walk order (links to folders not followed); false with `ec` set when
// the walk cannot start or stops early, or as soon as `visit` answers false.
template <typename Visit>
bool walk(const std::string& root, std::error_code& ec, Visit visit) {
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    if (ec)
        return false;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            return false;
        if (!visit(it->path(), *it))
            return false;
    }
    // A failing increment turns the iterator into the end iterator, so the loop stops without
    // reaching the check inside it; the error shows only here.
    return !ec;
}

// walk with `visit` (path) -> bool, which fills `err` when it answers false; a failed walk names
// `root` and the system's text in `err`.
template <typename Visit>
bool visit_all(const std::string& root, std::string* err, Visit visit) {
    std::error_code ec;
    // Tells a refusal by visit, whose reason is already in err, from a walk that broke off, so
    // that the first is not overwritten with the root's name.
    bool visited = true;
    bool walked = walk(root, ec, [&](const fs::path& path, const fs::directory_entry&) { return visited = visit(path); });
    if (!visited)
        return false;
    if (!walked)
        fail(err, root, ec.message());
    return walked;
}

bool is_dir_nofollow(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gathers short reads until want bytes are in. eof is set only when the file ends before that, so
// a file that ends exactly on a block reports it on the next call, with got at 0.
bool read_block(int fd, char* buf, std::size_t want, std::size_t& got, bool& eof) {
    got = 0;
    eof = false;
    while (got < want) {
        ssize_t n = ::read(fd, buf + got, want - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            eof = true;
            return true;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::int64_t tree_bytes(const std::string& p) {
    std::error_code ec;
    // Links are sorted out first because fs::status follows them and would count the target's
    // size.
    if (fs::is_symlink(fs::symlink_status(p, ec)))
        return 0;
    if (fs::is_regular_file(fs::status(p, ec)))
        return static_cast<std::int64_t>(fs::file_size(p, ec));
    std::int64_t sum = 0;
    walk(p, ec, [&](const fs::path& path, const fs::directory_entry& e) {
        // A separate error code per entry: a file whose size cannot be read is left out of the sum
        // and the walk goes on.
        std::error_code fe;
        if (!e.is_symlink(fe) && e.is_regular_file(fe)) {
            std::uintmax_t n = fs::file_size(path, fe);
            if (!fe)
                sum += static_cast<std::int64_t>(n);
        }
        return true;
    });
    return sum;
}

bool copy_tree(const std::string& src, const std::string& dst, std::atomic<std::int64_t>& counter, std::string* err) {
    std::vector<PendingMode> modes;
    auto give_modes = [&] {
        // Deepest folders first, the reverse of the order in which they were made. A parent that
        // loses its search permission would otherwise put its subfolders out of chmod's reach.
        for (auto it = modes.rbegin(); it != modes.rend(); ++it)
            ::chmod(it->dir.c_str(), it->mode);  // errors ignored
    };
    if (!copy_one(src, dst, counter, modes, err))
        return false;
    // A file or link is complete after copy_one. A link to a folder must stop here too, since the
    // walk would follow it at the root and copy the folder's contents.
    if (!is_dir_nofollow(src)) {
        give_modes();
        return true;
    }
    const fs::path root(src);
    if (!visit_all(src, err, [&](const fs::path& path) {
            return copy_one(path.string(), dst + "/" + rel_text(path.lexically_relative(root)), counter, modes, err);
        }))
        return false;
    give_modes();
    return true;
}

// Compares block by block. Two files of 70000 bytes take two rounds: 65536 bytes each, then 4464
// each with both ends reached.
bool same_bytes(const std::string& a, const std::string& b) {
    Fd fa(::open(a.c_str(), O_RDONLY | O_CLOEXEC));
    Fd fb(::open(b.c_str(), O_RDONLY | O_CLOEXEC));
    if (fa.get() < 0 || fb.get() < 0)
        return false;
    constexpr std::size_t kBlock = 65536;
    static thread_local std::vector<char> ba(kBlock), bb(kBlock);
    for (;;) {
        std::size_t na = 0, nb = 0;
        bool ea = false, eb = false;
        if (!read_block(fa.get(), ba.data(), kBlock, na, ea) || !read_block(fb.get(), bb.data(), kBlock, nb, eb))
            return false;
        if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0)
            return false;
        if (ea || eb)
            return ea && eb;
    }
}

bool precious(const std::string& rel) {
    const std::string s = fs::path(rel).generic_string();
    // A plain text match, not one by path component: "game/profile/slot1" is precious, and so is
    // "myprofile/slot1". A wider match only costs a byte comparison.
    if (s.find("profile/") != std::string::npos || s.rfind("profile", 0) == 0)
        return true;
    const fs::path p(rel);
    const std::string ext = p.extension().string();
    return ext == ".json" || ext == ".ini" || p.filename() == "library-location";
}

namespace {

// Judges one source entry. For a link only the kind of the copy is checked, not its target; a
// folder, socket, pipe or device passes. For regular files the size is compared first, so bytes
// are read only for precious files of equal size.
bool same_one(const std::string& s, const std::string& d, const std::string& rel, std::string* err) {
    struct stat ls;
    if (::lstat(s.c_str(), &ls) == 0 && S_ISLNK(ls.st_mode)) {
        struct stat ld;
        if (::lstat(d.c_str(), &ld) != 0 || !S_ISLNK(ld.st_mode)) {
            fail(err, d, "missing");
            return false;
        }
        return true;
    }
    struct stat ss;
    if (::stat(s.c_str(), &ss) != 0 || !S_ISREG(ss.st_mode))
        return true;
    struct stat ds;
    if (::stat(d.c_str(), &ds) == 0 && S_ISREG(ds.st_mode) && ds.st_size == ss.st_size) {
        if (precious(rel) && !same_bytes(s, d)) {
            fail(err, d, "contents differ");
            return false;
        }
        return true;
    }
    fail(err, d, "size differs");
    return false;
}

}  // namespace

bool same_tree(const std::string& src, const std::string& dst, std::string* err) {
    const fs::path root(src);
    const std::string name = root.filename().string();
    if (!is_dir_nofollow(src))
        return same_one(src, dst, name, err);
    return visit_all(src, err, [&](const fs::path& path) {
        const std::string rel = rel_text(path.lexically_relative(root));
        // The root's own name goes in front because precious expects it: with a root called
        // "profile", the entry "slot1" is tested as "profile/slot1" and gets the byte comparison.
        return same_one(path.string(), dst + "/" + rel, name + "/" + rel, err);
    });
}
