#pragma once

// Generating GLSL from small IR programs in tests: the IR is structured with the real builder for
// the GLSL target, printed by the real back end, compiled by glslangValidator for Vulkan 1.1, and
// glslang's module checked by spirv-val.

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "Kovrin.Graphics.Shader/CodeGen/Glsl/GlslGenerator.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstDump.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/SpirvTestSupport.h"

namespace Kovrin::Graphics::Shader::Testing {

// The GLSL text of `functions` structured for the GLSL target in `h`.
inline std::string GenerateGlsl(SpirvHarness& h, const std::vector<IR::Function*>& functions,
                                bool debugMode = false) {
    h.Info = h.Structuring.Structure(functions, debugMode, Translation::TargetLanguage::Glsl);
    const CodeGen::CodeGenParameters parameters{h.Structuring.Usage, h.Structuring.Definitions,
                                                h.Structuring.Resources.Properties, h.Host, &h.Structuring.Accessor,
                                                h.HostApi};
    return CodeGen::Glsl::GlslGenerator::Generate(h.Info, parameters);
}

inline std::string GenerateGlsl(SpirvHarness& h) { return GenerateGlsl(h, {h.MainFunction()}); }

inline bool Has(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// glslangValidator's stage name of `stage`.
inline const char* GlslangStage(ShaderStage stage) {
    switch (stage) {
        case ShaderStage::Vertex: return "vert";
        case ShaderStage::TessellationControl: return "tesc";
        case ShaderStage::TessellationEvaluation: return "tese";
        case ShaderStage::Geometry: return "geom";
        case ShaderStage::Fragment: return "frag";
        default: return "comp";
    }
}

// Compiles GLSL with glslangValidator in a private temporary folder.
class Glslang {
public:
    Glslang() {
        std::string pattern = (std::filesystem::temp_directory_path() / "glsl-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            folder_ = pattern;
        }
    }
    ~Glslang() {
        std::error_code ignored;
        if (!folder_.empty()) {
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    Glslang(const Glslang&) = delete;
    Glslang& operator=(const Glslang&) = delete;

    // The SPIR-V module of `source` for Vulkan 1.1; empty with the compiler's output in
    // `messages` when it refuses the text.
    std::vector<uint8_t> Compile(const std::string& source, ShaderStage stage, std::string& messages) {
        if (folder_.empty()) {
            messages = "no temporary folder";
            return {};
        }
        const auto input = folder_ / (std::string("shader.") + GlslangStage(stage));
        std::ofstream(input, std::ios::binary) << source;
        const auto output = folder_ / "shader.spv";
        const auto log = folder_ / "glslang.log";
        std::filesystem::remove(output);
        const std::string command = "glslangValidator -V --target-env vulkan1.1 '" + input.string() + "' -o '" +
                                    output.string() + "' > '" + log.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        messages = Read(log);
        if (status == -1 || WEXITSTATUS(status) != 0) {
            return {};
        }
        const std::string bytes = Read(output);
        return {bytes.begin(), bytes.end()};
    }

private:
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path folder_;
};

// glslangValidator accepts `source` for Vulkan 1.1 and spirv-val accepts its module.
inline ::testing::AssertionResult IsValidGlsl(const std::string& source, ShaderStage stage) {
    Glslang glslang;
    std::string messages;
    const std::vector<uint8_t> module = glslang.Compile(source, stage, messages);
    if (module.empty()) {
        return ::testing::AssertionFailure() << messages << "\n" << source;
    }
    auto valid = IsValidModule(module);
    if (!valid) {
        return valid << "\n" << source;
    }
    return ::testing::AssertionSuccess();
}

// A shader of one stage written as IR through the harness's builder (compute by default).
class GlslProgram {
public:
    explicit GlslProgram(Translation::ShaderDefinitions definitions =
                         Translation::ShaderDefinitions(ShaderStage::Compute, 64, 1, 1))
        : h(std::move(definitions)) {}

    IrTestBuilder& b() { return h.B; }
    Operand* V(IR::IoVariable variable) { return b().Const(static_cast<int>(variable)); }
    Operand* C(int value) { return b().Const(value); }
    Operand* F(float value) { return b().Const(std::bit_cast<int>(value)); }

    Operand* Load(IR::StorageKind kind, std::initializer_list<Operand*> sources) {
        Operand* value = b().Local();
        b().Op(Instruction::Load, value, sources)->StorageKind = kind;
        return value;
    }
    void Store(IR::StorageKind kind, std::initializer_list<Operand*> sources) {
        b().Op(Instruction::Store, nullptr, sources)->StorageKind = kind;
    }

    // A storage buffer taken from constant buffer 0 at offset 0.
    int StorageBuffer() {
        int binding = 0;
        h.Structuring.Resources.TryGetStorageBufferBinding(0, 0, true, binding);
        return binding;
    }
    void StoreWord(int binding, Operand* value, int index) {
        Store(IR::StorageKind::StorageBuffer, {C(binding), C(0), C(index), value});
    }
    Operand* LoadWord(int binding, int index) { return Load(IR::StorageKind::StorageBuffer, {C(binding), C(0), C(index)}); }

    // The text of the builder's program (a return appended), checked by the Khronos tools.
    std::string Text(bool debugMode = false) {
        b().Return();
        return Checked(GenerateGlsl(h, {h.MainFunction()}, debugMode));
    }
    std::string Checked(const std::string& text) {
        EXPECT_TRUE(IsValidGlsl(text, h.Structuring.Definitions.Stage)) << StructuredIr::AstDump::Program(h.Info);
        return text;
    }

    SpirvHarness h;
};

// `text` with its CR LF line ends as LF, for readable golden texts; a bare LF (inside a helper
// source) stays.
inline std::string Lines(const std::string& text) {
    std::string lines;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        lines += text[i];
    }
    return lines;
}

}  // namespace Kovrin::Graphics::Shader::Testing
