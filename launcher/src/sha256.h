#pragma once
// SHA-256 for the whole launcher: the built-in FIPS 180-4 algorithm (with the processor's SHA
// instructions where it has them), or OpenSSL's libcrypto
// (loaded at run time with dlopen, never linked) when it can be loaded and the environment
// variable FW_LAUNCHER_PORTABLE_SHA is not set. Plain functions over one state record; whole files
// are hashed in 4 MiB reads with an optional shared progress counter and cancel flag.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>

// The state of one running hash. Made zero-filled by sha256_new, freed by sha256_final; used by
// one thread at a time.
struct Sha256 {
    void* evp;            // libcrypto digest context when hashing through the library, else null
    std::uint32_t h[8];   // chaining value of the built-in algorithm
    std::uint64_t len;    // bytes fed so far (built-in algorithm)
    unsigned char buf[64];  // bytes of an incomplete block
    std::size_t fill;     // bytes of buf in use, 0-63 between calls
    // The built-in compression of `blocks` whole blocks (plain C++ or the processor's SHA
    // instructions); unused when hashing through the library.
    void (*compress)(std::uint32_t* h, const unsigned char* p, std::size_t blocks);
};

// A new state, or null when memory runs out. Performs the one-time library load first.
Sha256* sha256_new();
// Feeds `n` bytes (any count, zero included).
void sha256_update(Sha256* s, const void* data, std::size_t n);
// Feeds `na` bytes to `a` and `nb` bytes to `b`, two different states, as two sha256_update calls
// would. Where both states hash with the built-in algorithm and the processor can run two streams
// at once (sha256_two_streams), the blocks the two have in common are compressed together, in
// well under twice the time of one stream.
void sha256_update2(Sha256* a, const void* data_a, std::size_t na, Sha256* b, const void* data_b,
                    std::size_t nb);
// Writes the 32-byte digest to `out` and frees `s`; `s` must not be used again.
void sha256_final(Sha256* s, unsigned char out[32]);

// Hashes everything readable from `fd` in 4 MiB reads. 0 on success with `hex` holding 64 lower-case
// hex digits and a terminating zero; -1 on any failure (bad descriptor, read error, cancel, no
// memory) with `hex` untouched. `progress` (may be null) is increased atomically by every read's
// byte count, also for reads made before a failure; `cancel` (may be null) is looked at before each
// read. The descriptor is always closed unless it was negative.
int sha256_fd(int fd, char hex[65], std::atomic<std::int64_t>* progress,
              const std::atomic<int>* cancel);
// The same with the caller's buffer of `size` bytes, read `size` bytes at a time (a buffer that
// stays in the processor's cache between a read and its hashing saves a trip through memory).
int sha256_fd_using(int fd, unsigned char* buf, std::size_t size, char hex[65], std::atomic<std::int64_t>* progress,
                    const std::atomic<int>* cancel);
// Opens `path` read-only and hands it to sha256_fd; -1 when it cannot be opened.
int sha256_file(const char* path, char hex[65], std::atomic<std::int64_t>* progress,
                const std::atomic<int>* cancel);
// The same for a path in the platform's native form (the form the copy check uses).
int sha256_file_w(const std::filesystem::path& path, char hex[65],
                  std::atomic<std::int64_t>* progress, const std::atomic<int>* cancel);

// A state that always hashes with the built-in algorithm, whatever the library load found (for
// comparing the two paths); freed by sha256_final like any other.
Sha256* sha256_new_portable();
// A state that hashes with the plain C++ compression even where the processor has SHA
// instructions (the built-in algorithm's reference, kept tested on every machine).
Sha256* sha256_new_plain();
// A state to be fed through sha256_update2: the built-in algorithm where the processor hashes two
// streams at once (two such streams outrun the library's one), else the state sha256_new makes.
Sha256* sha256_new_paired();
// True when the processor hashes two built-in streams at once (the SHA extensions).
bool sha256_two_streams();
// "sha-extensions" when the built-in algorithm uses the processor's SHA instructions, else "plain".
const char* sha256_builtin_engine();

// "libcrypto" when the library path is in use, else "portable". Performs the one-time load first.
const char* sha256_backend();

// Writes `n` bytes as two lower-case hex digits each, then a terminating zero (`out` holds 2n+1).
void sha256_hex(const unsigned char* bytes, std::size_t n, char* out);
