/*
 * Writes images with png_write_rgba and reads them back in two ways: png_probe decodes the file
 * and returns pixels, while stored_blocks walks the raw bytes to see how the image data was split.
 * Together they check pixel values, padded rows, the 65535-byte block limit, identical output for
 * identical input, and the -1 returned on failure.
 */
#include "launcher/src/png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/window_test_util.h"

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first byte is cast because it would otherwise be promoted to int, and 0x80 or more shifted
// up by 24 does not fit a signed 32-bit value.
uint32_t be32(const unsigned char* p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The stored-deflate block headers of the file's one IDAT: (final flag, length) per block.
std::vector<std::pair<int, int>> stored_blocks(const std::vector<unsigned char>& f, uint32_t* idat_len) {
    // Skips the 8-byte PNG signature; each chunk after it is a 4-byte length, a 4-byte type, the
    // data and a 4-byte CRC, hence the step of 12 + n below.
    size_t pos = 8;
    std::vector<std::pair<int, int>> out;
    while (pos + 8 <= f.size()) {
        uint32_t n = be32(&f[pos]);
        std::string type(f.begin() + pos + 4, f.begin() + pos + 8);
        if (type == "IDAT") {
            *idat_len = n;
            // Past the chunk's length and type, then the 2-byte zlib header, to the first block.
            size_t z = pos + 8 + 2;
            for (;;) {
                int final = f[z];
                // Deflate stores the length low byte first, unlike PNG's own chunk lengths, and
                // follows it with its one's complement.
                int len = f[z + 1] | f[z + 2] << 8;
                int nlen = f[z + 3] | f[z + 4] << 8;
                EXPECT_EQ(len ^ 0xFFFF, nlen);
                out.push_back({final, len});
                z += 5 + len;
                if (final) break;
            }
        }
        pos += 12 + n;
    }
    return out;
}

}  // namespace

TEST(Png, DecodesToTheSamePixelsWithPaddedRows) {
    TempDir dir;
    const int w = 7, h = 5, pitch = w * 4 + 12;  // padded rows: the padding must not leak
    std::vector<unsigned char> px(pitch * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &px[y * pitch + x * 4];
            p[0] = (unsigned char)(x * 30);
            p[1] = (unsigned char)(y * 50);
            p[2] = (unsigned char)(x + y);
            p[3] = (unsigned char)(255 - x);
        }
    const fs::path file = fs::path(dir / "img.png");
    ASSERT_EQ(png_write_rgba(file.c_str(), px.data(), w, h, pitch), 0);

    std::vector<std::string> points;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) points.push_back(std::to_string(x) + "," + std::to_string(y));
    const PngProbe probe = png_probe(file.string(), points);
    ASSERT_TRUE(probe.ok) << probe.text;
    EXPECT_EQ(probe.w, w);
    EXPECT_EQ(probe.h, h);
    ASSERT_EQ(probe.pixels.size(), (size_t)(w * h));
    for (const PngPixel& p : probe.pixels) {
        EXPECT_EQ(p.r, p.x * 30) << p.x << "," << p.y;
        EXPECT_EQ(p.g, p.y * 50);
        EXPECT_EQ(p.b, p.x + p.y);
        EXPECT_EQ(p.a, 255 - p.x);
    }
}

TEST(Png, StoredBlocksSplitAt65535Bytes) {
    TempDir dir;
    // The data is h * (4w + 1) bytes, with one filter byte per row: 16384x1 gives 65537, so a
    // block of 65535 and a final one of 2, while 1x13107 gives exactly 65535. The 1x1 IDAT is 2 +
    // 5 + 5 + 4 = 16 bytes: zlib header, block header, data, checksum.
    struct Case {
        int w, h;
        std::vector<std::pair<int, int>> blocks;
        uint32_t idat;
    };
    // A 1x1 image is one final block of 5 bytes; 16383 pixels make a row of exactly 65535 bytes
    // (one final block); one pixel more spills 4 bytes into a second block.
    const Case cases[] = {
        {1, 1, {{1, 5}}, 16},
        {16383, 1, {{1, 65533}}, 0},
        {1, 13107, {{1, 65535}}, 0},
        {16384, 1, {{0, 65535}, {1, 2}}, 0},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> px((size_t)c.w * c.h * 4, 9);
        const fs::path file = fs::path(dir / "b.png");
        ASSERT_EQ(png_write_rgba(file.c_str(), px.data(), c.w, c.h, c.w * 4), 0);
        uint32_t idat = 0;
        auto blocks = stored_blocks(read_bytes(file), &idat);
        EXPECT_EQ(blocks, c.blocks) << c.w << "x" << c.h;
        if (c.idat) {
            EXPECT_EQ(idat, c.idat);
        }
        const PngProbe probe = png_probe(file.string(), {"0,0"});
        ASSERT_TRUE(probe.ok) << probe.text;
        EXPECT_EQ(probe.w, c.w);
        EXPECT_EQ(probe.h, c.h);
    }
}

TEST(Png, SameImageGivesSameBytesAndFailuresGiveMinusOne) {
    TempDir dir;
    unsigned char px[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const fs::path a = dir / "a.png", b = dir / "b.png";
    ASSERT_EQ(png_write_rgba(a.c_str(), px, 2, 2, 8), 0);
    ASSERT_EQ(png_write_rgba(b.c_str(), px, 2, 2, 8), 0);
    EXPECT_EQ(read_bytes(a), read_bytes(b));

    EXPECT_EQ(png_write_rgba(fs::path(dir / "no/such/folder/x.png").c_str(), px, 2, 2, 8), -1);
    EXPECT_EQ(png_write_rgba(fs::path(dir / "z.png").c_str(), px, 0, 2, 8), -1);
    EXPECT_EQ(png_write_rgba(fs::path(dir / "z.png").c_str(), px, 2, 0, 8), -1);
    // Opening /dev/full succeeds but writing to it fails for lack of space, so this reaches the
    // write errors that the missing folder above cannot; systems without the device skip it.
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(png_write_rgba("/dev/full", px, 2, 2, 8), -1);
    }
}
