/*
 * Builds small main.npdm files and checks that npdm_title_id, given the folder holding one,
 * returns the id as 16 upper-case hexadecimal digits, or an empty string when the file is invalid
 * or can't be read. header makes the bytes for each case, and the loop asks twice per case, with
 * and without a slash after the folder.
 */
#include "launcher/src/npdm.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "launcher/launcher_run.h"

namespace {

// A program header of `size` bytes with the access-control block at `aci` holding `id`; "ACI0" is
// written only where it fits.
std::string header(std::size_t size, std::uint32_t aci, std::uint64_t id, const char* magic = "META") {
    std::string h(size, '\0');
    std::memcpy(h.data(), magic, std::min<std::size_t>(4, size));
    if (size >= 0x74)
        std::memcpy(h.data() + 0x70, &aci, 4);
    if (std::uint64_t(aci) + 4 <= size)
        std::memcpy(h.data() + aci, "ACI0", 4);
    // The id lies at 0x10 in the block and takes 8 bytes, so the block needs 0x18 bytes: at 0x80 a
    // size of 0x98 just fits. Adding in 64 bits keeps offset 0xFFFFFFF0 from wrapping round to 8,
    // which would pass the check and write far outside the string.
    if (std::uint64_t(aci) + 0x18 <= size)
        std::memcpy(h.data() + aci + 0x10, &id, 8);
    return h;
}

TEST(NpdmTitleId, ReadsOnlyValidHeaders) {
    struct Case {
        const char* what;
        std::string content;
        const char* id;
    };
    const Case cases[] = {
        {"128 bytes, block inside", header(128, 0x50, 0x0100E7A2F3C41000ull), "0100E7A2F3C41000"},
        {"small id is zero-padded", header(0x100, 0x80, 0x1000), "0000000000001000"},
        {"127 bytes", header(127, 0x50, 1), ""},
        {"wrong magic", header(0x100, 0x80, 1, "MOTA"), ""},
        {"block runs past the end", header(0x90, 0x80, 1), ""},
        {"block ends exactly at the end", header(0x98, 0x80, 7), "0000000000000007"},
        {"huge offset", header(0x100, 0xFFFFFFF0u, 1), ""},
        {"no ACI0", header(0x100, 0x84, 1).replace(0x84, 4, "ACI1"), ""},
    };
    TempDir tmp;
    for (const Case& c : cases) {
        std::string exefs = tmp / c.what;
        write_file(exefs + "/main.npdm", c.content);
        EXPECT_EQ(npdm_title_id(exefs), c.id) << c.what;
        EXPECT_EQ(npdm_title_id(exefs + "/"), c.id) << c.what;
    }
    // Missing folder or file, a folder in its place, a FIFO (never waited on).
    EXPECT_EQ(npdm_title_id(tmp / "nowhere"), "");
    make_dir(tmp / "dir/main.npdm");
    EXPECT_EQ(npdm_title_id(tmp / "dir"), "");
    make_dir(tmp / "fifo");
    ASSERT_EQ(::mkfifo((tmp / "fifo/main.npdm").c_str(), 0600), 0);
    EXPECT_EQ(npdm_title_id(tmp / "fifo"), "");
}

}  // namespace
