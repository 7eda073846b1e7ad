/*
 * Computes SHA-256 through libcrypto when that can be loaded at run time, and otherwise through a
 * built-in compression chosen for the processor. A context comes from one of the sha256_new
 * functions, takes bytes through sha256_update or sha256_update2, and ends in sha256_final, which
 * also frees it. A non-null evp marks a context run by libcrypto; the others carry their own
 * compress function and hold fewer than 64 unprocessed bytes in buf between calls. The file
 * functions read a descriptor piece by piece into such a context and write the digest as hex.
 */
#include "launcher/src/sha256.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

// libcrypto's EVP digest functions, resolved once. `ok` is non-zero only when all six were found.
struct EvpTable {
    int ok;
    void* (*ctx_new)();
    const void* (*sha256)();
    int (*init)(void* ctx, const void* md, void* engine);
    int (*update)(void* ctx, const void* data, std::size_t n);
    int (*final)(void* ctx, unsigned char* out, unsigned int* len);
    void (*ctx_free)(void* ctx);
};

// Zero until load_library fills it, so `ok` stays 0 when the library is missing. It is written
// only inside the call_once and must be read after load_once.
EvpTable g_evp;
std::once_flag g_once;

// 4 MiB, the size of one read and so also the distance between two looks at the cancel flag in
// sha256_fd.
constexpr std::size_t kReadSize = 4u << 20;

// The initial hash value that SHA-256 prescribes; each built-in context starts from a copy.
constexpr std::uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The SHA-256 round constants, one per round. The SHA extension code loads them four at a time.
constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Fills g_evp from libcrypto. The environment variable is tested for existence alone, so even an
// empty value keeps the library out, and only its state at the first call matters.
void load_library() {
    if (std::getenv("FW_LAUNCHER_PORTABLE_SHA"))
        return;
    void* lib = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        lib = dlopen("libcrypto.so", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return;
    // The library stays loaded for the rest of the process.
    EvpTable t{};
    t.ctx_new = reinterpret_cast<decltype(t.ctx_new)>(dlsym(lib, "EVP_MD_CTX_new"));
    t.sha256 = reinterpret_cast<decltype(t.sha256)>(dlsym(lib, "EVP_sha256"));
    t.init = reinterpret_cast<decltype(t.init)>(dlsym(lib, "EVP_DigestInit_ex"));
    t.update = reinterpret_cast<decltype(t.update)>(dlsym(lib, "EVP_DigestUpdate"));
    t.final = reinterpret_cast<decltype(t.final)>(dlsym(lib, "EVP_DigestFinal_ex"));
    t.ctx_free = reinterpret_cast<decltype(t.ctx_free)>(dlsym(lib, "EVP_MD_CTX_free"));
    // One missing function rules out the whole table, so callers test `ok` and not each pointer.
    t.ok = t.ctx_new && t.sha256 && t.init && t.update && t.final && t.ctx_free;
    g_evp = t;
}

// Threads that arrive together wait until the table is complete; later calls return without
// loading again.
void load_once() { std::call_once(g_once, load_library); }

// `n` must lie between 1 and 31, since a shift by 32 is undefined for a 32-bit value.
inline std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Bytes 12 34 56 78 give 0x12345678 on a host of either byte order. The casts come before the
// shifts because a plain int could overflow at the top byte.
inline std::uint32_t load_be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// One FIPS 180-4 compression of the 64-byte block at `p` into `h`.
void compress_block(std::uint32_t h[8], const unsigned char* p) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = load_be32(p + 4 * i);
    // Each new word depends on words up to 16 places back, so the schedule has to be filled in
    // ascending order.
    for (int i = 16; i < 64; ++i) {
        std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The eighth working variable is called k here, as h is the state array.
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t t1 = k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                           kRound[i] + w[i];
        std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The variables shift by one place from the last to the first; another order would
        // overwrite a value before it is passed on.
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding the result to the old state chains this block to the ones before it.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
}

// `blocks` 64-byte blocks at `p` compressed into `h`, one after another, in plain C++.
void compress_plain(std::uint32_t h[8], const unsigned char* p, std::size_t blocks) {
    for (; blocks; --blocks, p += 64)
        compress_block(h, p);
}

#if defined(__x86_64__)
// The x86-64 SHA extensions keep the state as the lane pairs ABEF and CDGH, so the chaining value
// is reordered on the way in and out; each step runs four rounds and, for the first twelve steps,
// computes the message words four steps ahead (w[i-16] + s0(w[i-15]) + w[i-7], then + s1(w[i-2])).
struct ShaLane {
    // `w` is a ring of the latest 16 message words, four to a vector; step g uses slot g & 3.
    __m128i abef, cdgh, w[4];
};

__attribute__((target("sha,sse4.1,ssse3"), always_inline)) inline void lane_load(ShaLane& l,
                                                                                  const std::uint32_t* h) {
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&h[0]));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&h[4]));
    // Vector names list the lanes from high to low. The two shuffles give CDAB and EFGH; the align
    // then joins AB with EF, and the blend joins CD with GH.
    __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    l.abef = _mm_alignr_epi8(cdab, efgh, 8);
    l.cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
}

__attribute__((target("sha,sse4.1,ssse3"), always_inline)) inline void lane_store(const ShaLane& l,
                                                                                   std::uint32_t* h) {
    // Undoes lane_load: the shuffles give FEBA and DCHG, from which the blend makes DCBA and the
    // align HGFE, the order of `h` in memory.
    __m128i feba = _mm_shuffle_epi32(l.abef, 0x1B);
    __m128i dchg = _mm_shuffle_epi32(l.cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&h[0]), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&h[4]), _mm_alignr_epi8(dchg, feba, 8));
}

// Four rounds of one lane (step `g` of 16), and the message words four steps ahead.
__attribute__((target("sha,sse4.1,ssse3"), always_inline)) inline void lane_step(ShaLane& l, int g) {
    __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[4 * g]));
    __m128i msg = _mm_add_epi32(l.w[g & 3], k);
    // Each instruction runs two rounds and returns the new ABEF, while the old ABEF serves as the
    // next CDGH. The two results therefore change places, and after both lines each field again
    // holds what its name says. The shuffle brings the upper two message words down for the second
    // pair of rounds.
    l.cdgh = _mm_sha256rnds2_epu32(l.cdgh, l.abef, msg);
    l.abef = _mm_sha256rnds2_epu32(l.abef, l.cdgh, _mm_shuffle_epi32(msg, 0x0E));
    // Step 0 replaces words 0 to 3 with words 16 to 19, and step 11 makes words 60 to 63, the last
    // ones needed. Later steps only use up the ring.
    if (g < 12) {
        __m128i x = _mm_sha256msg1_epu32(l.w[g & 3], l.w[(g + 1) & 3]);
        // The align picks the words seven places back: for words 16 to 19 these are words 9 to 12,
        // which straddle two slots.
        x = _mm_add_epi32(x, _mm_alignr_epi8(l.w[(g + 3) & 3], l.w[(g + 2) & 3], 4));
        l.w[g & 3] = _mm_sha256msg2_epu32(x, l.w[(g + 3) & 3]);
    }
}

__attribute__((target("sha,sse4.1,ssse3"), always_inline)) inline void lane_begin(ShaLane& l,
                                                                                   const unsigned char* p) {
    // Reverses the bytes within each 32-bit word, because the message words are big-endian and the
    // processor is little-endian.
    const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    for (int i = 0; i < 4; ++i)
        l.w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), byte_swap);
}

// The plain compression's work with the SHA extensions, one block after another.
__attribute__((target("sha,sse4.1,ssse3"))) void compress_sha_ext(std::uint32_t h[8],
                                                                    const unsigned char* p,
                                                                    std::size_t blocks) {
    ShaLane a;
    lane_load(a, h);
    for (; blocks; --blocks, p += 64) {
        // The state before the block is kept, to be added back after its 64 rounds.
        const __m128i abef = a.abef, cdgh = a.cdgh;
        lane_begin(a, p);
#pragma GCC unroll 16
        for (int g = 0; g < 16; ++g)
            lane_step(a, g);
        a.abef = _mm_add_epi32(a.abef, abef);
        a.cdgh = _mm_add_epi32(a.cdgh, cdgh);
    }
    lane_store(a, h);
}

// Two independent streams of `blocks` blocks each, `pa` into `ha` and `pb` into `hb`. A round
// instruction waits for the one before it, so one stream leaves the SHA unit idle between rounds;
// the other stream's rounds fill those gaps, up to the rate at which the unit takes rounds.
__attribute__((target("sha,sse4.1,ssse3"))) void compress_sha_ext_pair(std::uint32_t* ha,
                                                                         const unsigned char* pa,
                                                                         std::uint32_t* hb,
                                                                         const unsigned char* pb,
                                                                         std::size_t blocks) {
    ShaLane a, b;
    lane_load(a, ha);
    lane_load(b, hb);
    for (; blocks; --blocks, pa += 64, pb += 64) {
        const __m128i a_abef = a.abef, a_cdgh = a.cdgh, b_abef = b.abef, b_cdgh = b.cdgh;
        lane_begin(a, pa);
        lane_begin(b, pb);
#pragma GCC unroll 16
        for (int g = 0; g < 16; ++g) {
            lane_step(a, g);
            lane_step(b, g);
        }
        a.abef = _mm_add_epi32(a.abef, a_abef);
        a.cdgh = _mm_add_epi32(a.cdgh, a_cdgh);
        b.abef = _mm_add_epi32(b.abef, b_abef);
        b.cdgh = _mm_add_epi32(b.cdgh, b_cdgh);
    }
    lane_store(a, ha);
    lane_store(b, hb);
}

// True when the processor has the SHA extensions and the SSSE3/SSE4.1 shuffles they are used with.
bool cpu_has_sha_ext() {
    unsigned a, b, c, d;
    // Leaf 1 reports the shuffles in ecx. The next query overwrites the same variables, so these
    // bits are tested first.
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSSE3) || !(c & bit_SSE4_1))
        return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    return (b & bit_SHA) != 0;
}
#endif

using CompressFn = void (*)(std::uint32_t*, const unsigned char*, std::size_t);

// The fastest built-in compression this processor runs, chosen once.
CompressFn best_compress() {
#if defined(__x86_64__)
    // A local static is initialised once even with several threads, so the processor is queried a
    // single time.
    static const CompressFn chosen = cpu_has_sha_ext() ? compress_sha_ext : compress_plain;
    return chosen;
#else
    return compress_plain;
#endif
}

using PairFn = void (*)(std::uint32_t*, const unsigned char*, std::uint32_t*, const unsigned char*, std::size_t);

// The two-stream compression that goes with best_compress, or null where there is none.
PairFn pair_compress() {
#if defined(__x86_64__)
    return best_compress() == compress_sha_ext ? compress_sha_ext_pair : nullptr;
#else
    return nullptr;
#endif
}

// Expects a zeroed context: a null evp is what routes later calls to the built-in code, and len
// and fill must start at 0.
Sha256* new_builtin(Sha256* s, CompressFn compress) {
    std::memcpy(s->h, kInit, sizeof kInit);
    s->compress = compress;
    return s;
}

}  // namespace

Sha256* sha256_new() {
    load_once();
    auto* s = static_cast<Sha256*>(std::calloc(1, sizeof(Sha256)));
    if (!s)
        return nullptr;
    // If libcrypto cannot create or start a digest, the same context falls through to the built-in
    // code, so null is returned only when the allocation fails.
    if (g_evp.ok) {
        s->evp = g_evp.ctx_new();
        if (s->evp) {
            if (g_evp.init(s->evp, g_evp.sha256(), nullptr) == 1)
                return s;
            g_evp.ctx_free(s->evp);
        }
        s->evp = nullptr;
    }
    return new_builtin(s, best_compress());
}

// Skips libcrypto altogether, which leaves evp null, but still picks the fastest built-in
// compression.
Sha256* sha256_new_portable() {
    auto* s = static_cast<Sha256*>(std::calloc(1, sizeof(Sha256)));
    return s ? new_builtin(s, best_compress()) : nullptr;
}

Sha256* sha256_new_plain() {
    auto* s = static_cast<Sha256*>(std::calloc(1, sizeof(Sha256)));
    return s ? new_builtin(s, compress_plain) : nullptr;
}

const char* sha256_builtin_engine() {
    return best_compress() == compress_plain ? "plain" : "sha-extensions";
}

namespace {

// Counts `n` more bytes and completes the partial block in `buf` from them; `p` and `n` then
// describe what is left. Afterwards either `fill` is 0 or nothing is left.
void take_head(Sha256* s, const unsigned char*& p, std::size_t& n) {
    s->len += n;
    if (!s->fill)
        return;
    // With 60 bytes held and 10 arriving, 4 complete the block, which is compressed, and 6 are
    // left for take_tail. With 10 held and 5 arriving, all 5 are stored and nothing is left.
    std::size_t take = n < 64 - s->fill ? n : 64 - s->fill;
    std::memcpy(s->buf + s->fill, p, take);
    s->fill += take;
    p += take;
    n -= take;
    if (s->fill < 64)
        return;
    s->compress(s->h, s->buf, 1);
    s->fill = 0;
}

// Compresses the whole blocks of what take_head left and keeps the rest in `buf`.
void take_tail(Sha256* s, const unsigned char* p, std::size_t n) {
    // Needed for more than speed: when take_head used up the input, `fill` may count a partial
    // block, and the assignment at the end would reset it to 0 and lose those bytes.
    if (!n)
        return;
    std::size_t blocks = n / 64;
    if (blocks) {
        s->compress(s->h, p, blocks);
        p += 64 * blocks;
        n -= 64 * blocks;
    }
    std::memcpy(s->buf, p, n);
    s->fill = n;
}

}  // namespace

void sha256_update(Sha256* s, const void* data, std::size_t n) {
    if (s->evp) {
        g_evp.update(s->evp, data, n);
        return;
    }
    auto* p = static_cast<const unsigned char*>(data);
    take_head(s, p, n);
    take_tail(s, p, n);
}

void sha256_update2(Sha256* a, const void* data_a, std::size_t na, Sha256* b, const void* data_b,
                    std::size_t nb) {
    const PairFn pair = pair_compress();
    // Pairing needs two separate contexts that both use the SHA extension code. One context passed
    // twice must take its data in sequence, a before b, and libcrypto or plain contexts have no
    // paired form.
    if (!pair || a == b || a->evp || b->evp || a->compress != best_compress() || b->compress != best_compress()) {
        sha256_update(a, data_a, na);
        sha256_update(b, data_b, nb);
        return;
    }
    auto* pa = static_cast<const unsigned char*>(data_a);
    auto* pb = static_cast<const unsigned char*>(data_b);
    take_head(a, pa, na);
    take_head(b, pb, nb);
    // With empty buffers, 200 and 130 bytes share 2 blocks. After those 128 bytes each, 72 and 2
    // remain; take_tail compresses one more block of the first and stores 8 bytes, and stores 2 of
    // the second.
    const std::size_t common = std::min(na, nb) / 64;
    if (common) {
        pair(a->h, pa, b->h, pb, common);
        pa += 64 * common;
        pb += 64 * common;
        na -= 64 * common;
        nb -= 64 * common;
    }
    take_tail(a, pa, na);
    take_tail(b, pb, nb);
}

// Chooses a built-in context over libcrypto where pairing exists, because sha256_update2 cannot
// pair a context with an evp.
Sha256* sha256_new_paired() { return pair_compress() ? sha256_new_portable() : sha256_new(); }

bool sha256_two_streams() { return pair_compress() != nullptr; }

void sha256_final(Sha256* s, unsigned char out[32]) {
    if (s->evp) {
        unsigned int len = 32;
        g_evp.final(s->evp, out, &len);
        g_evp.ctx_free(s->evp);
    } else {
        // Taken before the padding, since the sha256_update calls below also add to `len`.
        std::uint64_t bits = s->len * 8;
        static constexpr unsigned char kOne = 0x80, kZero = 0;
        sha256_update(s, &kOne, 1);
        // The length needs the last 8 bytes of a block. A 3-byte message gets the 0x80 byte and 52
        // zeros to reach 56; a 60-byte one passes the end of its block, which is compressed on the
        // way, and then fills 56 bytes of another.
        while (s->fill != 56)
            sha256_update(s, &kZero, 1);
        unsigned char be[8];
        for (int i = 0; i < 8; ++i)
            be[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
        // These 8 bytes complete the block, so take_head compresses it and `h` holds the final
        // state.
        sha256_update(s, be, 8);
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j)
                out[4 * i + j] = static_cast<unsigned char>(s->h[i] >> (24 - 8 * j));
    }
    // The context is gone after this call in both cases and must not be used again.
    std::free(s);
}

// `out` needs room for 2 * n + 1 characters; the byte 0xa7 becomes "a7".
void sha256_hex(const unsigned char* bytes, std::size_t n, char* out) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    out[2 * n] = 0;
}

// Takes over `fd` and closes it on success, failure and cancellation alike. Returns 0 with `hex`
// written, or -1 with `hex` untouched; `progress` keeps what was added before a failure.
int sha256_fd_using(int fd, unsigned char* buf, std::size_t size, char hex[65], std::atomic<std::int64_t>* progress,
                    const std::atomic<int>* cancel) {
    if (fd < 0)
        return -1;
    Sha256* s = sha256_new();
    // A missing buffer or context skips the loop but still reaches the clean-up below.
    bool ok = buf && size && s;
    while (ok) {
        if (cancel && cancel->load()) {
            ok = false;
            break;
        }
        ssize_t got = ::read(fd, buf, size);
        if (got == 0)
            break;
        if (got < 0) {
            // A signal interrupted the read before it delivered data, so it is tried again.
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        sha256_update(s, buf, static_cast<std::size_t>(got));
        if (progress)
            progress->fetch_add(got);
    }
    // Runs after a failure too, because sha256_final is what frees the context; the digest of a
    // partial read is dropped.
    if (s) {
        unsigned char digest[32];
        sha256_final(s, digest);
        if (ok)
            sha256_hex(digest, 32, hex);
    }
    ::close(fd);
    return ok ? 0 : -1;
}

int sha256_fd(int fd, char hex[65], std::atomic<std::int64_t>* progress,
              const std::atomic<int>* cancel) {
    if (fd < 0)
        return -1;
    auto* buf = static_cast<unsigned char*>(std::malloc(kReadSize));
    // A failed allocation is passed on as null: sha256_fd_using then returns -1 and still closes
    // the descriptor.
    const int rc = sha256_fd_using(fd, buf, kReadSize, hex, progress, cancel);
    std::free(buf);
    return rc;
}

int sha256_file(const char* path, char hex[65], std::atomic<std::int64_t>* progress,
                const std::atomic<int>* cancel) {
    // A failed open gives a negative descriptor, which sha256_fd turns into -1. O_CLOEXEC keeps
    // the descriptor from programs started meanwhile.
    return sha256_fd(::open(path, O_RDONLY | O_CLOEXEC), hex, progress, cancel);
}

int sha256_file_w(const std::filesystem::path& path, char hex[65],
                  std::atomic<std::int64_t>* progress, const std::atomic<int>* cancel) {
    return sha256_file(path.c_str(), hex, progress, cancel);
}

// Names what sha256_new tries first, loading the table if no context has been made yet.
const char* sha256_backend() {
    load_once();
    return g_evp.ok ? "libcrypto" : "portable";
}
