#include "core/build/xlate/xlate/FileAccess.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace TvshXlate {

using Kovrin::Graphics::Shader::ArgumentException;
using Kovrin::Graphics::Shader::IOException;

namespace {

// A file descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : Fd(fd) {}
    ~Descriptor() {
        if (Fd >= 0) close(Fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return Fd; }
    int Release() {
        int fd = Fd;
        Fd = -1;
        return fd;
    }

private:
    int Fd;
};

[[noreturn]] void Fail(std::string_view what, const std::filesystem::path& path, std::string_view reason) {
    std::string message = std::string(what) + " \"";
    message += reinterpret_cast<const char*>(path.u8string().c_str());
    message += "\": ";
    message += reason;
    throw IOException(message);
}

[[noreturn]] void Fail(std::string_view what, const std::filesystem::path& path, int error) {
    Fail(what, path, std::generic_category().message(error));
}

[[noreturn]] void TooLarge(const std::filesystem::path& path, std::uint64_t maximumSize) {
    Fail("Cannot read", path, "it is larger than " + std::to_string(maximumSize) + " bytes");
}

// Reads `fd` to its end into `bytes`; more than `maximumSize` bytes are a failure.
template <class Bytes>
void ReadToEnd(int fd, const std::filesystem::path& path, std::uint64_t maximumSize, Bytes& bytes) {
    char buffer[65536];
    for (;;) {
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) Fail("Cannot read", path, errno);
        if (count == 0) return;
        if (bytes.size() + static_cast<std::uint64_t>(count) > maximumSize) TooLarge(path, maximumSize);
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
}

// Writes `data` as the whole content of the regular file `path` (made when missing). An existing
// FIFO, device or folder of that name is refused without blocking and without writing to it: the
// open does not wait for a reader, and the opened file's kind is checked before it is truncated.
void WriteAll(const std::filesystem::path& path, const void* data, std::size_t size) {
    Descriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644));
    if (file.Get() < 0) Fail("Cannot create", path, errno);
    struct stat info;
    if (fstat(file.Get(), &info) != 0) Fail("Cannot write", path, errno);
    if (!S_ISREG(info.st_mode)) Fail("Cannot write", path, "it is not a regular file");
    if (ftruncate(file.Get(), 0) != 0) Fail("Cannot write", path, errno);
    const char* bytes = static_cast<const char*>(data);
    while (size != 0) {
        ssize_t count = write(file.Get(), bytes, size);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) Fail("Cannot write", path, count < 0 ? errno : EIO);
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    if (close(file.Release()) != 0) Fail("Cannot write", path, errno);
}

}  // namespace

std::filesystem::path Utf8Path(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        std::string shown;
        for (char c : text) shown += c == '\0' ? std::string_view("\\0") : std::string_view(&c, 1);
        throw ArgumentException("The path \"" + shown + "\" holds a NUL character.");
    }
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::vector<std::uint8_t> ReadRegularFile(const std::filesystem::path& path, std::uint64_t maximumSize) {
    // The kind is checked before the file is opened, since opening a device can already act on it,
    // and again on the opened file, which may have been replaced in between. The open does not
    // block, so a FIFO without a writer is refused at once.
    struct stat info;
    if (stat(path.c_str(), &info) != 0) Fail("Cannot open", path, errno);
    if (!S_ISREG(info.st_mode)) Fail("Cannot read", path, "it is not a regular file");
    Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0) Fail("Cannot open", path, errno);
    if (fstat(file.Get(), &info) != 0) Fail("Cannot read", path, errno);
    if (!S_ISREG(info.st_mode)) Fail("Cannot read", path, "it is not a regular file");
    if (static_cast<std::uint64_t>(info.st_size) > maximumSize) TooLarge(path, maximumSize);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    ReadToEnd(file.Get(), path, maximumSize, bytes);
    return bytes;
}

std::string ReadAllText(const std::filesystem::path& path, std::uint64_t maximumSize) {
    Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0) Fail("Cannot open", path, errno);
    std::string text;
    ReadToEnd(file.Get(), path, maximumSize, text);
    return text;
}

void WriteAllBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    WriteAll(path, bytes.data(), bytes.size());
}

void WriteAllText(const std::filesystem::path& path, std::string_view text) { WriteAll(path, text.data(), text.size()); }

void CreateFolders(const std::filesystem::path& path) {
    if (path.empty()) throw IOException("No output folder was named.");
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) Fail("Cannot create the folder", path, error.value());
    if (!std::filesystem::is_directory(path, error)) Fail("Cannot create the folder", path, ENOTDIR);
}

}  // namespace TvshXlate
