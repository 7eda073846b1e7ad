// Feeds arbitrary request lines to the serve loop's handler. Every line must get either no answer
// (an empty line) or one answer line of UTF-8 without a line end, "ok KEY" or "fail KEY ERROR";
// anything else, a crash or a sanitizer report is a failure.
//
// The handler makes the folders that requests name and reads the code files that jobs name. The
// target runs in a fresh folder of its own, makes folders only below it, and leaves out requests
// whose code file lies outside it, so that no input can touch the rest of the machine.

#include "core/build/xlate/xlate/FileAccess.h"
#include "core/build/xlate/xlate/JobValues.h"
#include "core/build/xlate/xlate/ServeProtocol.h"
#include "core/build/xlate/xlate/Utf8Text.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

std::filesystem::path g_sandbox;

// A relative path without ".." stays below the working folder.
bool StaysInside(const std::filesystem::path& path) {
    if (path.empty() || path.is_absolute() || path.has_root_name()) return false;
    for (const auto& part : path) {
        if (part == "..") return false;
    }
    return true;
}

void MakeFolderInside(const std::filesystem::path& path) {
    if (!StaysInside(path)) throw Kovrin::Graphics::Shader::IOException("The folder lies outside the fuzz folder.");
    TvshXlate::CreateFolders(path);
}

// Whether the request names a code file outside the fuzz folder. A line the program cannot read
// names none.
bool ReadsOutside(std::string_view line) {
    try {
        TvshXlate::Json request = TvshXlate::ParseJson(line);
        const TvshXlate::Json* job = TvshXlate::FindMember(request, "job");
        const TvshXlate::Json* code = job ? TvshXlate::FindMember(*job, "code") : nullptr;
        return code && code->is_string() && !StaysInside(TvshXlate::Utf8Path(code->get<std::string>()));
    } catch (const Kovrin::Graphics::Shader::ShaderException&) {
        return false;
    }
}

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        if (TvshXlate::NextCodePoint(text, i) == 0xFFFD && text.substr(start, 3) != "\xEF\xBF\xBD") return false;
    }
    return true;
}

void RemoveSandbox() {
    std::error_code ignored;
    std::filesystem::remove_all(g_sandbox, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    unsetenv("ZNSH_STACK");
    std::string pattern = (std::filesystem::temp_directory_path() / "shadecast-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) std::abort();
    g_sandbox = pattern;
    std::atexit(RemoveSandbox);
    // Code files that seeds and mutations can name.
    TvshXlate::WriteAllText("code.bin", std::string(160, '\x01'));
    TvshXlate::WriteAllText("empty.bin", "");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // Each line of the input is one request line, as the serve loop reads them.
    for (std::size_t start = 0; start <= input.size();) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        std::string_view line = input.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (ReadsOutside(line)) continue;

        std::optional<std::string> answer = TvshXlate::ServeProtocol::Answer(line, MakeFolderInside);
        if (line.empty() != !answer.has_value()) {
            std::fprintf(stderr, "an empty line must get no answer, any other line one\n");
            std::abort();
        }
        if (answer && ((!answer->starts_with("ok ") && !answer->starts_with("fail ")) ||
                       answer->find_first_of("\r\n") != std::string::npos || !IsUtf8(*answer))) {
            std::fprintf(stderr, "malformed answer: %s\n", answer->c_str());
            std::abort();
        }
    }
    return 0;
}
