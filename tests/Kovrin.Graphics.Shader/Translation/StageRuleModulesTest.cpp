// The stage-rule programs through the library with both back ends: each gives a SPIR-V module that
// spirv-val accepts and a GLSL text that glslangValidator accepts, or fails the translation with
// its named error whatever the target language.

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/Translation/Translator.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/Glsl/GlslTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/SpirvTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"
#include "tests/Kovrin.Graphics.Shader/Translation/StageRulePrograms.h"

#include <gtest/gtest.h>

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using Translation::TargetLanguage;

// Translates `job` into `language`; checks the result with the Khronos tools, or the error text.
void CheckJob(const StageRuleJob& job, TargetLanguage language) {
    const std::string what = job.Key + (language == TargetLanguage::Glsl ? " (GLSL)" : " (SPIR-V)");
    FakeGpuAccessor host;
    host.Code = job.Code;
    host.GraphicsState = JobGraphicsState();
    // Compute jobs hold code without a program header and graphics jobs hold one, so the flag has
    // to follow the stage.
    Translation::TranslationOptions options{language, Translation::HostApi::Vulkan,
                                            job.Stage == ShaderStage::Compute ? Translation::TranslationFlags::Compute
                                                                              : Translation::TranslationFlags::None};
    // Declared before the program, so the arena and its scope are destroyed after it and stay in
    // place through the checks below.
    Kovrin::Common::Arena arena;
    Kovrin::Common::ArenaScope scope(arena);
    std::string error;
    ShaderProgram program;
    // Decoding and translating share one try block, so a job's error may come from either step.
    try {
        program = Translation::Translator::DecodeShader(0, host, options)->Translate();
    } catch (const std::exception& failure) {
        error = ErrorText(failure);
    }
    // The text must match exactly. A job that should fail but translates leaves the error empty
    // and so fails here too.
    if (!job.Failure.empty()) {
        EXPECT_EQ(error, job.Failure) << what;
        return;
    }
    // A fatal assertion returns from this function only: the validators never see an empty
    // program, and the remaining jobs still run.
    ASSERT_EQ(error, "") << what;
    if (language == TargetLanguage::Glsl) {
        EXPECT_TRUE(IsValidGlsl(program.Code, job.Stage)) << what;
    } else {
        EXPECT_TRUE(IsValidModule(program.ModuleBytes)) << what;
    }
}

void CheckJobs(const std::vector<StageRuleJob>& jobs) {
    for (const StageRuleJob& job : jobs) {
        for (TargetLanguage language : {TargetLanguage::Spirv, TargetLanguage::Glsl}) CheckJob(job, language);
    }
}

TEST(StageRuleModules, TessellationControlOutputs) { CheckJobs(TessellationControlOutputJobs()); }

// The failing jobs name 0x18 because a control word at 0x0 and two register loads at 0x8 and 0x10
// come first.
TEST(StageRuleModules, OutputsIndexedByARegister) { CheckJobs(RegisterIndexedOutputJobs()); }

TEST(StageRuleModules, CompactTexturesWithoutTheirFirstOrAnyDestination) { CheckJobs(CompactTextureJobs()); }

// Pairs run in both orders because the error names the earlier access first.
TEST(StageRuleModules, OneHandleReadAsTwoKindsOfTexture) { CheckJobs(SharedTextureJobs()); }

TEST(StageRuleModules, TessellationControlHeader) { CheckJobs(TessellationHeaderJobs()); }

TEST(StageRuleModules, VertexEmitsAndDiscardsOnlyInTheirStages) { CheckJobs(StageBoundJobs()); }

TEST(StageRuleModules, AttributesThatStagesReadOrWriteInTheirOwnWay) { CheckJobs(StageAttributeJobs()); }

// A displacement of -24 from 0x10 gives -8, reported as the wrapped 64-bit 0xFFFFFFFFFFFFFFF8; -16
// from there gives 0, which is accepted.
TEST(StageRuleModules, TargetsOutsideTheCode) { CheckJobs(OutsideTargetJobs()); }

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
