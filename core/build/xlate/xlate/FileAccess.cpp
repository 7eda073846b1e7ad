#include "core/build/xlate/xlate/FileAccess.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace TvshXlate {

using Kovrin::Graphics::Shader::IOException;

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void Fail(std::string_view what, const std::filesystem::path& path, int error) {
    std::string message = std::string(what) + " \"";
    message += reinterpret_cast<const char*>(path.u8string().c_str());
    message += "\": ";
    message += std::generic_category().message(error);
    throw IOException(message);
}

template <class Bytes>
Bytes ReadAll(const std::filesystem::path& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) Fail("Cannot open", path, errno);
    Bytes bytes;
    char buffer[65536];
    for (;;) {
        std::size_t count = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.insert(bytes.end(), buffer, buffer + count);
        if (count < sizeof buffer) break;
    }
    if (std::ferror(file.get())) Fail("Cannot read", path, errno ? errno : EIO);
    return bytes;
}

void WriteAll(const std::filesystem::path& path, const void* data, std::size_t size) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) Fail("Cannot create", path, errno);
    if (size != 0 && std::fwrite(data, 1, size, file.get()) != size) Fail("Cannot write", path, errno ? errno : EIO);
    if (std::fclose(file.release()) != 0) Fail("Cannot write", path, errno ? errno : EIO);
}

}  // namespace

std::filesystem::path Utf8Path(std::string_view text) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::vector<std::uint8_t> ReadAllBytes(const std::filesystem::path& path) {
    return ReadAll<std::vector<std::uint8_t>>(path);
}

std::string ReadAllText(const std::filesystem::path& path) { return ReadAll<std::string>(path); }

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
