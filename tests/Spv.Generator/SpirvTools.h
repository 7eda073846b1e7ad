#pragma once

// Runs the Khronos SPIR-V tools (spirv-val, spirv-dis, spirv-as, found on PATH) over modules
// written to a private temporary folder; other tools' tests run theirs there through Run.

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace SpvTest {

class SpirvTools {
public:
    SpirvTools() {
        std::string pattern = (std::filesystem::temp_directory_path() / "spv-generator-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            _folder = pattern;
        }
    }
    ~SpirvTools() {
        std::error_code ignored;
        if (!_folder.empty()) {
            std::filesystem::remove_all(_folder, ignored);
        }
    }
    SpirvTools(const SpirvTools&) = delete;
    SpirvTools& operator=(const SpirvTools&) = delete;

    bool Ready() const { return !_folder.empty(); }
    // The private folder the tools' files go in (empty when it could not be made).
    const std::filesystem::path& Folder() const { return _folder; }

    // `spirv-val --target-env vulkan1.1`: true when valid; `messages` gets the tool's output.
    // With `nestingDepth`, structured control flow may nest only that deep (instead of 1023).
    bool Validate(const std::vector<uint8_t>& module, std::string& messages, int nestingDepth = 0) {
        const auto file = Write("validate.spv", module);
        const std::string limit =
            nestingDepth > 0 ? "--max-control-flow-nesting-depth " + std::to_string(nestingDepth) + " " : "";
        return Run("spirv-val --target-env vulkan1.1 " + limit + Quote(file), messages) == 0;
    }

    // `spirv-dis --raw-id`; empty text on failure (with the tool's output in `messages`).
    std::string Disassemble(const std::vector<uint8_t>& module, std::string& messages) {
        const auto input = Write("dis.spv", module);
        const auto output = _folder / "dis.spvasm";
        if (Run("spirv-dis --raw-id --no-color " + Quote(input) + " -o " + Quote(output), messages) != 0) {
            return {};
        }
        return ReadText(output);
    }

    // `spirv-as --preserve-numeric-ids` for SPIR-V 1.3; empty on failure.
    std::vector<uint8_t> Assemble(const std::string& text, std::string& messages) {
        const auto input = _folder / "as.spvasm";
        std::ofstream(input, std::ios::binary) << text;
        const auto output = _folder / "as.spv";
        if (Run("spirv-as --preserve-numeric-ids --target-env spv1.3 " + Quote(input) + " -o " + Quote(output),
                messages) != 0) {
            return {};
        }
        std::ifstream in(output, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

    static std::string ReadText(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Runs a command line of fixed words and quoted paths from this folder; output and errors
    // go to `output`. Gives the exit status (-1 when it could not run).
    int Run(const std::string& command, std::string& output) {
        const auto log = _folder / "tool.log";
        const int status = std::system((command + " > " + Quote(log) + " 2>&1").c_str());
        output = ReadText(log);
        return status == -1 ? -1 : WEXITSTATUS(status);
    }

private:
    std::filesystem::path Write(const char* name, const std::vector<uint8_t>& bytes) {
        const auto path = _folder / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::filesystem::path _folder;
};

}  // namespace SpvTest
