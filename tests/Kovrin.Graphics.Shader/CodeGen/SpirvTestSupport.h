#pragma once

// Generating SPIR-V from small IR programs in tests: the IR is structured with the real builder,
// generated with the real back end, and checked with the Khronos tools.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/CodeGen/CodeGenParameters.h"
#include "Kovrin.Graphics.Shader/CodeGen/Spirv/SpirvGenerator.h"
#include "Kovrin.Graphics.Shader/Translation/HostCapabilities.h"
#include "tests/Kovrin.Graphics.Shader/StructuringHarness.h"
#include "tests/Spv.Generator/SpirvTools.h"

namespace Kovrin::Graphics::Shader::Testing {

// The graphics state the translator's front end fixes for every job.
inline GpuGraphicsState JobGraphicsState() {
    GpuGraphicsState state;
    state.OriginUpperLeft = true;
    state.TessellationPatchType = TessPatchType::Triangles;
    return state;
}

// Graphics definitions for `stage` with an all-perspective input map and `state`.
inline Translation::ShaderDefinitions GraphicsDefinitions(ShaderStage stage,
                                                          const GpuGraphicsState& state = JobGraphicsState(),
                                                          int threadsPerInputPrimitive = 1,
                                                          OutputTopology outputTopology = OutputTopology::TriangleStrip,
                                                          int maxOutputVertices = 3, bool passthrough = false) {
    std::array<Translation::ImapPixelType, 32> imap{};
    for (auto& entry : imap) {
        entry = Translation::ImapPixelType(0xAA);  // every component perspective-correct
    }
    return Translation::ShaderDefinitions(stage, state, passthrough, threadsPerInputPrimitive, outputTopology,
                                          maxOutputVertices, imap, 0xF, false, false, false, 0, {});
}

// One translation's worth of IR, structuring and generation.
class SpirvHarness {
public:
    explicit SpirvHarness(Translation::ShaderDefinitions definitions =
                              Translation::ShaderDefinitions(ShaderStage::Compute, 64, 1, 1))
        : Structuring(std::move(definitions)) {}

    IrTestBuilder B;
    StructuringHarness Structuring;
    Translation::HostCapabilities Host;
    int32_t HostApi = 1;
    StructuredIr::StructuredProgramInfo Info;

    // The builder's operations as the entry function.
    IR::Function* MainFunction() { return StructuringHarness::MakeFunction(B.Ops(), "fun0"); }

    // Structures `functions` (in `Info`) and generates their module.
    std::vector<uint8_t> Generate(const std::vector<IR::Function*>& functions, bool debugMode = false) {
        Info = Structuring.Structure(functions, debugMode);
        return GenerateStructured();
    }
    std::vector<uint8_t> Generate() { return Generate({MainFunction()}); }

    // Generates `Info` as it stands.
    std::vector<uint8_t> GenerateStructured() {
        const CodeGen::CodeGenParameters parameters{Structuring.Usage, Structuring.Definitions,
                                                    Structuring.Resources.Properties, Host, &Structuring.Accessor,
                                                    HostApi};
        return CodeGen::Spirv::SpirvGenerator::Generate(Info, parameters);
    }
};

// spirv-val (Vulkan 1.1) of `module`, with the disassembly in the failure message.
inline ::testing::AssertionResult IsValidModule(const std::vector<uint8_t>& module) {
    SpvTest::SpirvTools tools;
    if (!tools.Ready()) {
        return ::testing::AssertionFailure() << "no temporary folder";
    }
    std::string messages;
    if (tools.Validate(module, messages)) {
        return ::testing::AssertionSuccess();
    }
    std::string ignored;
    return ::testing::AssertionFailure() << messages << "\n" << tools.Disassemble(module, ignored);
}

// The module's disassembly without its header comments (the generator and bound lines).
inline std::string Disassembly(const std::vector<uint8_t>& module) {
    SpvTest::SpirvTools tools;
    std::string messages;
    const std::string text = tools.Disassemble(module, messages);
    std::string body;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        if (!line.starts_with(";")) {
            body += line + "\n";
        }
        start = end + 1;
    }
    return body;
}

}  // namespace Kovrin::Graphics::Shader::Testing
