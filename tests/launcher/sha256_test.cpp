#include "launcher/src/sha256.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/launcher_run.h"

namespace {

namespace fs = std::filesystem;

std::string digest(Sha256* s, const std::string& text, std::size_t piece) {
    for (std::size_t i = 0; i < text.size(); i += piece)
        sha256_update(s, text.data() + i, std::min(piece, text.size() - i));
    unsigned char d[32];
    sha256_final(s, d);
    char hex[65];
    sha256_hex(d, 32, hex);
    return hex;
}

struct Vector {
    std::string text;
    const char* sha;
};

// FIPS 180-4 examples and the usual long-message vector.
std::vector<Vector> fips_vectors() {
    return {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
}

fs::path file_with(const TempDir& dir, const std::string& name, const std::string& content) {
    write_file(dir / name, content);
    return dir / name;
}

TEST(Sha256, FipsVectorsThroughBothPathsAndAnyPieceSize) {
    for (const Vector& v : fips_vectors()) {
        for (std::size_t piece : {std::size_t(1), std::size_t(63), std::size_t(64), std::size_t(65),
                                  std::size_t(1) << 20}) {
            if (v.text.size() > 200000 && piece < 64)
                continue;  // byte-by-byte over a megabyte proves nothing more
            EXPECT_EQ(digest(sha256_new(), v.text, piece), v.sha) << "piece " << piece;
            EXPECT_EQ(digest(sha256_new_portable(), v.text, piece), v.sha) << "portable, piece " << piece;
            EXPECT_EQ(digest(sha256_new_plain(), v.text, piece), v.sha) << "plain, piece " << piece;
        }
    }
}

// The processor's SHA instructions (where this machine has them) and the plain code must agree on
// every length around the block boundaries and on a few megabytes, fed in uneven pieces.
TEST(Sha256, ProcessorInstructionsAgreeWithThePlainCode) {
    std::printf("built-in engine on this machine: %s\n", sha256_builtin_engine());
    std::mt19937 rng(20261217);
    std::string data(3u << 20 | 4093, '\0');
    for (char& c : data)
        c = static_cast<char>(rng());
    for (std::size_t len = 0; len <= 1024; ++len) {
        std::string text = data.substr(len * 7, len);
        ASSERT_EQ(digest(sha256_new_portable(), text, 1 << 16), digest(sha256_new_plain(), text, 1 << 16))
            << "length " << len;
    }
    for (std::size_t piece : {std::size_t(1000), std::size_t(4096), std::size_t(1) << 20})
        EXPECT_EQ(digest(sha256_new_portable(), data, piece), digest(sha256_new_plain(), data, 777))
            << "piece " << piece;
}

// Two streams fed together must each give the digest it gives alone, whatever the two lengths,
// the pieces they arrive in, and the kind of state on either side (the paired engine, the plain
// code, the library).
TEST(Sha256, TwoStreamsFedTogetherGiveTheirOwnDigests) {
    std::printf("two streams at once on this machine: %s\n", sha256_two_streams() ? "yes" : "no");
    std::mt19937 rng(20261218);
    std::string data(5u << 20, '\0');
    for (char& c : data)
        c = static_cast<char>(rng());
    const std::size_t big = (4u << 20) + 77;
    struct Pair {
        std::size_t a, b;
    };
    const Pair pairs[] = {{0, 0},     {1, 1},      {55, 55},        {56, 56},        {63, 63},
                          {64, 64},   {65, 65},    {0, 64},         {64, 0},         {1, 4096},
                          {127, 128}, {200, 55},   {big, big},      {big, 63},       {65, big},
                          {big, 100000}, {3u << 20, big}};
    // Each side's bytes come from a different place, so that two equal lengths are two messages.
    auto text_a = [&](std::size_t n) { return data.substr(0, n); };
    auto text_b = [&](std::size_t n) { return data.substr(data.size() - n, n); };
    auto feed = [&](Sha256* a, Sha256* b, const std::string& ta, const std::string& tb, std::size_t piece) {
        std::size_t ia = 0, ib = 0;
        do {
            const std::size_t na = std::min(piece, ta.size() - ia), nb = std::min(piece, tb.size() - ib);
            sha256_update2(a, ta.data() + ia, na, b, tb.data() + ib, nb);
            ia += na;
            ib += nb;
        } while (ia < ta.size() || ib < tb.size());
        std::string out[2];
        Sha256* states[2] = {a, b};
        for (int k = 0; k < 2; ++k) {
            unsigned char d[32];
            char hex[65];
            sha256_final(states[k], d);
            sha256_hex(d, 32, hex);
            out[k] = hex;
        }
        return std::pair(out[0], out[1]);
    };
    using Make = Sha256* (*)();
    const std::pair<const char*, Make> kinds[] = {
        {"paired", sha256_new_paired}, {"plain", sha256_new_plain}, {"library", sha256_new}};
    for (const Pair& p : pairs) {
        const std::string ta = text_a(p.a), tb = text_b(p.b);
        const std::string want_a = digest(sha256_new_plain(), ta, 1 << 16);
        const std::string want_b = digest(sha256_new_plain(), tb, 1 << 16);
        ASSERT_EQ(digest(sha256_new(), ta, 1 << 16), want_a) << "library against the plain code";
        for (const auto& [name_a, make_a] : kinds) {
            for (const auto& [name_b, make_b] : kinds) {
                // Whole at once, then in pieces that leave partial blocks between calls.
                for (std::size_t piece : {std::max({p.a, p.b, std::size_t(1)}), std::size_t(100), std::size_t(262144 + 13)}) {
                    if (piece < 1000 && std::max(p.a, p.b) > 100000)
                        continue;  // a megabyte in 100-byte pieces proves nothing more
                    auto [got_a, got_b] = feed(make_a(), make_b(), ta, tb, piece);
                    EXPECT_EQ(got_a, want_a) << name_a << "+" << name_b << " lengths " << p.a << "," << p.b
                                             << " piece " << piece;
                    EXPECT_EQ(got_b, want_b) << name_a << "+" << name_b << " lengths " << p.a << "," << p.b
                                             << " piece " << piece;
                }
            }
        }
    }
}

TEST(Sha256, LibcryptoIsUsedWhereItLoads) {
    // The build machine has libcrypto.so.3 (libssl3 is a dependency of the build).
    if (std::getenv("FW_LAUNCHER_PORTABLE_SHA"))
        GTEST_SKIP() << "FW_LAUNCHER_PORTABLE_SHA is set for this run";
    EXPECT_STREQ(sha256_backend(), "libcrypto");
    Sha256* s = sha256_new();
    EXPECT_NE(s->evp, nullptr);
    unsigned char d[32];
    sha256_final(s, d);
}

TEST(Sha256, BothPathsAgreeOnFiles) {
    TempDir dir;
    // Sizes around the 4 MiB read and the 64-byte block, filled with varied bytes.
    for (std::size_t size : {std::size_t(0), std::size_t(55), std::size_t(56), std::size_t(4u << 20),
                             std::size_t((4u << 20) + 1), std::size_t(9u << 20) + 77}) {
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>((i * 2654435761u) >> 13);
        fs::path f = file_with(dir, "f" + std::to_string(size), content);
        char hex[65] = "untouched";
        std::atomic<std::int64_t> progress{5};
        ASSERT_EQ(sha256_file(f.c_str(), hex, &progress, nullptr), 0);
        EXPECT_EQ(progress.load(), 5 + static_cast<std::int64_t>(size));
        EXPECT_EQ(std::string(hex), digest(sha256_new_portable(), content, 1 << 16)) << size;
        char hex_w[65];
        ASSERT_EQ(sha256_file_w(f, hex_w, nullptr, nullptr), 0);
        EXPECT_STREQ(hex, hex_w);
    }
}

TEST(Sha256, FailuresLeaveHexUntouchedAndCloseTheDescriptor) {
    TempDir dir;
    fs::path f = file_with(dir, "a", std::string(100, 'x'));
    char hex[65] = "untouched";

    EXPECT_EQ(sha256_file((dir / "missing").c_str(), hex, nullptr, nullptr), -1);
    EXPECT_STREQ(hex, "untouched");
    EXPECT_EQ(sha256_fd(-1, hex, nullptr, nullptr), -1);

    // A folder opens but cannot be read.
    EXPECT_EQ(sha256_file(dir.path().c_str(), hex, nullptr, nullptr), -1);
    EXPECT_STREQ(hex, "untouched");

    // Cancel already set: nothing is read, the descriptor is still closed.
    int fd = ::open(f.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::atomic<int> cancel{1};
    std::atomic<std::int64_t> progress{0};
    EXPECT_EQ(sha256_fd(fd, hex, &progress, &cancel), -1);
    EXPECT_STREQ(hex, "untouched");
    EXPECT_EQ(progress.load(), 0);
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(Sha256, EmptyFileGivesEmptyDigestAndNoProgress) {
    TempDir dir;
    fs::path f = file_with(dir, "empty", "");
    char hex[65];
    std::atomic<std::int64_t> progress{0};
    ASSERT_EQ(sha256_file(f.c_str(), hex, &progress, nullptr), 0);
    EXPECT_STREQ(hex, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(progress.load(), 0);
}

// The library load happens once per process, so the switch is tried in a fresh process (a
// re-executed death-test child) that sets it before anything hashes.
TEST(Sha256, PortableSwitchForcesTheBuiltInAlgorithm) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* value : {"1", ""}) {
        EXPECT_EXIT(
            {
                ::setenv("FW_LAUNCHER_PORTABLE_SHA", value, 1);
                Sha256* s = sha256_new();
                bool builtin = s->evp == nullptr;
                bool right = digest(s, "abc", 3) ==
                             "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
                std::exit(builtin && right && std::strcmp(sha256_backend(), "portable") == 0 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << "FW_LAUNCHER_PORTABLE_SHA=\"" << value << "\"";
    }
}

}  // namespace
