#pragma once

// Generating GLSL from small IR programs in tests: the IR is structured with the real builder for
// the GLSL target, printed by the real back end, compiled by glslangValidator for Vulkan 1.1, and
// glslang's module checked by spirv-val.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/CodeGen/Glsl/GlslGenerator.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstDump.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/IrPrograms.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/SpirvTestSupport.h"
#include "tests/Spv.Generator/SpirvTools.h"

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
    // The SPIR-V module of `source` for Vulkan 1.1; empty with the compiler's output in
    // `messages` when it refuses the text.
    std::vector<uint8_t> Compile(const std::string& source, ShaderStage stage, std::string& messages) {
        if (!tools_.Ready()) {
            messages = "no temporary folder";
            return {};
        }
        const auto input = tools_.Folder() / (std::string("shader.") + GlslangStage(stage));
        std::ofstream(input, std::ios::binary) << source;
        const auto output = tools_.Folder() / "shader.spv";
        std::filesystem::remove(output);
        using SpvTest::SpirvTools;
        if (tools_.Run("glslangValidator -V --target-env vulkan1.1 " + SpirvTools::Quote(input) + " -o " +
                           SpirvTools::Quote(output),
                       messages) != 0) {
            return {};
        }
        const std::string bytes = SpirvTools::ReadText(output);
        return {bytes.begin(), bytes.end()};
    }

private:
    SpvTest::SpirvTools tools_;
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

// A shader of one stage written as IR (compute by default), printed as GLSL.
class GlslProgram : public IrProgram {
public:
    using IrProgram::IrProgram;

    // The text of the builder's program (a return appended), checked by the Khronos tools.
    std::string Text(bool debugMode = false) {
        b().Return();
        return Checked(GenerateGlsl(h, {h.MainFunction()}, debugMode));
    }
    std::string Checked(const std::string& text) {
        EXPECT_TRUE(IsValidGlsl(text, h.Structuring.Definitions.Stage)) << StructuredIr::AstDump::Program(h.Info);
        return text;
    }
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
