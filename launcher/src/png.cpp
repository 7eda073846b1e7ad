/*
 * Builds the whole image in memory before it opens the file. The rows are copied into one buffer,
 * each behind a filter byte, then wrapped as a zlib stream in a second buffer, which goes out as a
 * single IDAT chunk between IHDR and IEND. The chunk checksums share a table filled on the first
 * call.
 */
#include "launcher/src/png.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// CRC-32 of PNG and zlib (reflected polynomial 0xEDB88320); counts as not built while entry 1 is 0.
uint32_t crc_table[256];

void build_crc_table() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc_table[n] = c;
    }
}

// Takes and returns the running value without the initial and final inversion, so chunk can feed
// type and data in two calls. With n at 0 the pointer is not read, which lets IEND pass null.
uint32_t crc_update(uint32_t crc, const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) crc = crc_table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void put_be32(unsigned char* p, uint32_t v) {
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

// One chunk: length and type, the data (when n is not 0), then the CRC of type and data.
int chunk(FILE* f, const char* type, const unsigned char* data, size_t n) {
    unsigned char head[8];
    put_be32(head, (uint32_t)n);
    std::memcpy(head + 4, type, 4);
    if (std::fwrite(head, 1, 8, f) != 8) return -1;
    if (n != 0 && std::fwrite(data, 1, n, f) != n) return -1;
    uint32_t crc = crc_update(0xFFFFFFFFu, head + 4, 4);
    crc = crc_update(crc, data, n) ^ 0xFFFFFFFFu;
    unsigned char tail[4];
    put_be32(tail, crc);
    return std::fwrite(tail, 1, 4, f) == 4 ? 0 : -1;
}

// A stored block holds its length in 16 bits.
constexpr size_t kStoredMax = 65535;

}  // namespace

int png_write_rgba(const char* path, const unsigned char* pixels, int width, int height, int pitch) {
    if (crc_table[1] == 0) build_crc_table();
    if (width < 1 || height < 1) return -1;

    // One extra byte per row for the filter type: a width of 2 gives 9 bytes.
    const size_t row = (size_t)width * 4 + 1;
    const size_t raw_size = row * (size_t)height;
    unsigned char* raw = (unsigned char*)std::malloc(raw_size);
    if (!raw) return -1;
    for (int y = 0; y < height; ++y) {
        raw[(size_t)y * row] = 0;  // filter: none
        std::memcpy(raw + (size_t)y * row + 1, pixels + (size_t)y * (size_t)pitch, row - 1);
    }

    // Rounds up: 65536 raw bytes need 2 blocks, so z_size is 2 + 65536 + 10 + 4 = 65552.
    const size_t blocks = (raw_size + kStoredMax - 1) / kStoredMax;
    const size_t z_size = 2 + raw_size + 5 * blocks + 4;
    unsigned char* z = (unsigned char*)std::malloc(z_size);
    if (!z) {
        std::free(raw);
        return -1;
    }

    // Adler-32 of the uncompressed bytes, filter bytes included; both sums stay below 65521 and so
    // fit 16 bits each.
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < raw_size; ++i) {
        a = (a + raw[i]) % 65521;
        b = (b + a) % 65521;
    }
    size_t o = 0;
    // zlib header: read as one big-endian number, 0x7801 is a multiple of 31, as the format
    // demands.
    z[o++] = 0x78;
    z[o++] = 0x01;
    for (size_t at = 0; at < raw_size;) {
        const size_t n = raw_size - at < kStoredMax ? raw_size - at : kStoredMax;
        // Bit 0 marks the last block; the zero type bits mean stored. Length and its complement
        // follow, low byte first, unlike the big-endian checksum at the end.
        z[o++] = at + n == raw_size ? 1 : 0;
        z[o++] = (unsigned char)(n & 0xFF);
        z[o++] = (unsigned char)(n >> 8);
        z[o++] = (unsigned char)(~n & 0xFF);
        z[o++] = (unsigned char)((~n >> 8) & 0xFF);
        std::memcpy(z + o, raw + at, n);
        o += n;
        at += n;
    }
    put_be32(z + o, (b << 16) | a);
    o += 4;

    FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::free(raw);
        std::free(z);
        return -1;
    }
    static const unsigned char sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    unsigned char ihdr[13];
    put_be32(ihdr, (uint32_t)width);
    put_be32(ihdr + 4, (uint32_t)height);
    ihdr[8] = 8;   // bit depth
    ihdr[9] = 6;   // colour type RGBA
    ihdr[10] = 0;  // compression
    ihdr[11] = 0;  // filter
    ihdr[12] = 0;  // interlace
    // After the first failed write, rc skips the remaining chunks, but the file is still closed
    // and both buffers freed.
    int rc = std::fwrite(sig, 1, 8, f) == 8 ? 0 : -1;
    if (rc == 0) rc = chunk(f, "IHDR", ihdr, sizeof ihdr);
    if (rc == 0) rc = chunk(f, "IDAT", z, o);
    if (rc == 0) rc = chunk(f, "IEND", nullptr, 0);
    // Closing flushes buffered data, so a full disk may show up only here.
    if (std::fclose(f) != 0) rc = -1;
    std::free(raw);
    std::free(z);
    return rc;
}
