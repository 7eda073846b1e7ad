#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "launcher/launcher_run.h"
#include "launcher/src/env.h"
#include "launcher/src/safe_write.h"

namespace {

namespace fs = std::filesystem;

// The names in `dir`.
std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        out.insert(e.path().filename().string());
    return out;
}

// Writes a line to `path` from a child process (where no gtest assertion reaches the parent).
bool put(const std::string& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

// In a child process: makes `dir` a small tmpfs of its own (a private mount namespace, entered as
// the user's own root where the system allows it). False when the system does not allow it.
bool mount_small_tmpfs(const std::string& dir) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    if (uid != 0 && !(put("/proc/self/setgroups", "deny") &&
                      put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") &&
                      put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")))
        return false;
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("fw-full", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
}

// Fills the file system of `dir` with one file, `filler`, until no byte more fits.
void fill_up(const std::string& filler) {
    int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    static const char block[4096] = {};
    while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
    }
    // What is left below one block.
    while (fd >= 0 && ::write(fd, block, 1) > 0) {
    }
    if (fd >= 0)
        ::close(fd);
}

// Runs `body` in a child process and gives its exit code (-1 when it did not exit).
int in_child(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SafeWrite, ReplacesTheFileWhole) {
    TempDir dir;
    const std::string path = dir / "f.ini";
    write_file(path, "old contents that are longer");
    EXPECT_EQ(write_file_safely(path, "new"), WriteFailure::None);
    EXPECT_EQ(slurp(path), "new");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"f.ini"});
}

// A write that fails part way (a full disk) keeps the old file and removes its temporary file.
// The disk is a small full tmpfs where a private mount namespace can be had; elsewhere a limit on
// the size of written files makes the writes fail the same way.
TEST(SafeWrite, AFailedWriteLeavesTheOldFileAndNothingElse) {
    TempDir dir;
    const std::string disk = dir / "disk";
    make_dir(disk);
    const std::string path = disk + "/f.ini";
    enum { kOk = 0, kSetUp = 10, kNotFailed = 11, kNoReason = 12, kOldChanged = 13, kLeftBehind = 14 };
    bool full_disk = true;
    auto attempt = [&]() -> int {
        if (full_disk) {
            if (!mount_small_tmpfs(disk))
                return kSetUp;
            if (!put(path, "old"))
                return kSetUp;
            fill_up(disk + "/filler");
        } else {
            if (!put(path, "old"))
                return kSetUp;
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{1000, 1000};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return kSetUp;
        }
        std::string why;
        if (write_file_safely(path, std::string(100000, 'x'), &why) != WriteFailure::Write)
            return kNotFailed;
        if (why.empty())
            return kNoReason;
        std::string now;
        int fd = ::open(path.c_str(), O_RDONLY);
        char buf[16];
        ssize_t n = fd >= 0 ? ::read(fd, buf, sizeof buf) : -1;
        if (n != 3 || std::string(buf, 3) != "old")
            return kOldChanged;
        std::set<std::string> left = names_in(disk);
        left.erase("filler");
        return left == std::set<std::string>{"f.ini"} ? kOk : kLeftBehind;
    };
    int code = in_child(attempt);
    if (code == kSetUp) {
        full_disk = false;
        code = in_child(attempt);
    }
    EXPECT_EQ(code, kOk) << (full_disk ? "on a full tmpfs" : "under a file size limit");
}

TEST(SafeWrite, AnUncreatableTemporaryFileLeavesNothing) {
    TempDir dir;
    std::string why;
    EXPECT_EQ(write_file_safely(dir / "no-such-folder/f.ini", "new", &why), WriteFailure::Write);
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(SafeWrite, AFailedRenameRemovesTheTemporaryFile) {
    TempDir dir;
    const std::string path = dir / "f.ini";
    make_dir(path + "/not-empty");  // a rename over a non-empty folder fails
    std::string why;
    EXPECT_EQ(write_file_safely(path, "new", &why), WriteFailure::Replace);
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(fs::is_directory(path + "/not-empty"));
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"f.ini"});
}

TEST(SafeWrite, WritersAtOnceAllLandWhole) {
    TempDir dir;
    const std::string path = dir / "f.ini";
    constexpr int kWriters = 8, kWrites = 50;
    std::vector<std::string> texts;
    for (int w = 0; w < kWriters; ++w)
        texts.push_back(std::string(1000 + w, static_cast<char>('a' + w)));
    std::vector<int> failures(kWriters, 0);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < kWrites; ++i)
                failures[w] += write_file_safely(path, texts[w]) != WriteFailure::None;
        });
    for (std::thread& t : writers)
        t.join();
    for (int w = 0; w < kWriters; ++w)
        EXPECT_EQ(failures[w], 0) << "writer " << w;
    EXPECT_NE(std::find(texts.begin(), texts.end(), slurp(path)), texts.end());
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"f.ini"});
}

TEST(Environment, ChangesOnlyOnTheMainThread) {
    bool set_elsewhere = true;
    std::thread([&] { set_elsewhere = env_set("FW_TEST_ENV_RULE", "worker"); }).join();
    EXPECT_FALSE(set_elsewhere);
    EXPECT_FALSE(env_has("FW_TEST_ENV_RULE"));
    EXPECT_TRUE(env_set("FW_TEST_ENV_RULE", ""));
    EXPECT_TRUE(env_has("FW_TEST_ENV_RULE"));
    EXPECT_FALSE(env_nonempty("FW_TEST_ENV_RULE"));
}

}  // namespace
