// Guest barriers in every stage that allows them: the IR each becomes, and the GLSL text of the
// whole program, which glslangValidator must accept (the SPIR-V modules are checked through the
// real shadecast in the program's own tests).

#include "tests/Kovrin.Graphics.Shader/CodeGen/Glsl/GlslTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/Translation/BarrierWords.h"
#include "tests/Kovrin.Graphics.Shader/Translation/TranslationHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Kovrin::Graphics::Shader::Testing {
namespace {

const ShaderStage kGraphicsStages[] = {ShaderStage::Vertex, ShaderStage::TessellationControl,
                                       ShaderStage::TessellationEvaluation, ShaderStage::Geometry,
                                       ShaderStage::Fragment};

class BarrierStages : public TranslationHarness {
protected:
    // The program header of `stage` (none for compute); a tessellation-control program writes
    // three vertices.
    static std::vector<uint8_t> HeaderOf(ShaderStage stage) {
        if (stage == ShaderStage::Compute) return {};
        HeaderFields h = StageHeader(stage, stage == ShaderStage::Fragment ? 0xF : 0);
        if (stage == ShaderStage::TessellationControl) h.MaxOutputVertices = 3;
        return Header(h);
    }

    // The GLSL text of `ops` in `stage`.
    std::string Glsl(const std::vector<uint64_t>& ops, ShaderStage stage) {
        Options = {Translation::TargetLanguage::Glsl, Translation::HostApi::Vulkan,
                   Translation::TranslationFlags::None};
        SetCode(ops, HeaderOf(stage));
        Kovrin::Common::Arena arena;
        Kovrin::Common::ArenaScope scope(arena);
        return Translation::Translator::DecodeShader(0, Host, Options)->Translate().Code;
    }

    // The entry function's IR of `ops` in `stage`.
    std::string Ir(const std::vector<uint64_t>& ops, ShaderStage stage) {
        Options.Flags = Translation::TranslationFlags::None;
        return EmitText(ops, HeaderOf(stage))[0];
    }
};

// MEMBAR at group level orders memory for the workgroup in compute programs; no other stage has a
// workgroup memory scope, so there it orders device memory, which covers the group.
TEST_F(BarrierStages, GroupLevelMemoryBarrierOutsideComputeOrdersDeviceMemory) {
    EXPECT_NE(Ir({Membar(0), Exit()}, ShaderStage::Compute).find("GroupMemoryBarrier"), std::string::npos);
    for (ShaderStage stage : kGraphicsStages) {
        const std::string text = Ir({Membar(0), Exit()}, stage);
        EXPECT_EQ(text.find("GroupMemoryBarrier"), std::string::npos) << static_cast<int>(stage) << "\n" << text;
        EXPECT_NE(text.find("MemoryBarrier"), std::string::npos) << static_cast<int>(stage) << "\n" << text;
    }
}

// Each barrier kind as GLSL in each stage that allows it.
TEST_F(BarrierStages, GlslOfEveryBarrierKindCompiles) {
    struct Case {
        const char* Name;
        uint64_t Word;
        const char* Call;
        bool GraphicsStages;  // else compute and tessellation control only
    };
    const Case cases[] = {
        {"BAR.SYNC", Bar(0), "barrier();", false},
        {"MEMBAR.CTA", Membar(0), "emoryBarrier();", true},
        {"MEMBAR.GL", Membar(1), "memoryBarrier();", true},
        {"MEMBAR.SYS", Membar(2), "memoryBarrier();", true},
    };
    for (const Case& c : cases) {
        std::vector<ShaderStage> stages = {ShaderStage::TessellationControl};
        if (c.GraphicsStages) stages.assign(std::begin(kGraphicsStages), std::end(kGraphicsStages));
        stages.insert(stages.begin(), ShaderStage::Compute);
        for (ShaderStage stage : stages) {
            SCOPED_TRACE(::testing::Message() << c.Name << " in stage " << static_cast<int>(stage));
            const std::string text = Glsl({c.Word, Exit()}, stage);
            EXPECT_NE(text.find(c.Call), std::string::npos) << text;
            EXPECT_TRUE(IsValidGlsl(text, stage));
        }
    }
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
