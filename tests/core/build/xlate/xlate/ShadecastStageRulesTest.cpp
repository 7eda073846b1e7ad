// Programs that only some stages, program headers or code layouts allow, translated by the real
// shadecast: each job either gives a module that spirv-val accepts or fails with its named error,
// and writes nothing then.

#include "ChildProcess.h"
#include "TempFolder.h"
#include "tests/Kovrin.Graphics.Shader/Translation/StageRulePrograms.h"
#include "tests/Spv.Generator/SpirvTools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace TvshXlateTests {
namespace {

using namespace Kovrin::Graphics::Shader::Testing;

// Each test hands one list of jobs to Check, which writes their code files, sends all requests to
// a single serve process and then pairs the answers with the jobs by position. A job whose Failure
// is empty must translate, and its module is read back and validated. Any other job must fail with
// that text and leave no module behind. The fixture's folder is both the place for the files and
// the folder that the relative paths in the requests start from.
const std::string kShadecast = FW_BIN_DIR "/shadecast";

class ShadecastStageRules : public ::testing::Test {
protected:
    // Serves every job; checks each answer, and the module of each job that translated.
    void Check(const std::vector<StageRuleJob>& jobs) {
        std::string input;
        for (const StageRuleJob& job : jobs) {
            Folder.Write(job.Key + ".bin", std::string(job.Code.begin(), job.Code.end()));
            // Members is pasted in as raw JSON after a comma, so it must hold at least one member
            // and no trailing comma. The key is not escaped and also names the files, so it has to
            // be unique within the list.
            input += R"({"job": {"key": ")" + job.Key + R"(", "code": ")" + job.Key + R"(.bin", )" + job.Members +
                     R"(}, "out": "o"})" "\n";
        }
        RunResult r = RunProgram(kShadecast, {"--serve"}, input, ChildOptions{{}, {"ZNSH_STACK"}, Folder.Path.string()});
        // Failing jobs are reported on standard output only: the process still has to end with 0
        // and an empty error stream.
        EXPECT_EQ(r.ExitCode, 0);
        EXPECT_EQ(r.Err, "");
        std::vector<std::string> answers;
        std::istringstream lines(r.Out);
        for (std::string line; std::getline(lines, line);) answers.push_back(line);
        // This has to stop the check, since the loop below indexes answers by job.
        ASSERT_EQ(answers.size(), jobs.size()) << r.Out;
        SpvTest::SpirvTools tools;
        ASSERT_TRUE(tools.Ready());
        for (size_t i = 0; i < jobs.size(); i++) {
            const StageRuleJob& job = jobs[i];
            const std::filesystem::path module = Folder.Path / "o" / (job.Key + ".spv");
            if (!job.Failure.empty()) {
                EXPECT_EQ(answers[i], "fail " + job.Key + " " + job.Failure);
                EXPECT_FALSE(std::filesystem::exists(module)) << job.Key;
                continue;
            }
            if (answers[i] != "ok " + job.Key) {
                ADD_FAILURE() << answers[i];
                // Without a translation there is no module to open, so validating would only add a
                // second, misleading failure.
                continue;
            }
            std::ifstream in(module, std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            std::string messages;
            if (!tools.Validate(bytes, messages)) {
                std::string text = tools.Disassemble(bytes, text);
                ADD_FAILURE() << job.Key << ": " << messages << "\n" << text;
            }
        }
    }

    // GoogleTest builds a new fixture for each test, so keys may recur between tests.
    TempFolder Folder;
};

TEST_F(ShadecastStageRules, TessellationControlOutputsAreWrittenAndReadBack) { Check(TessellationControlOutputJobs()); }

TEST_F(ShadecastStageRules, OutputsIndexedByARegisterInEveryStageThatHasThem) { Check(RegisterIndexedOutputJobs()); }

TEST_F(ShadecastStageRules, CompactTexturesWithoutTheirFirstOrAnyDestination) { Check(CompactTextureJobs()); }

TEST_F(ShadecastStageRules, OneHandleReadAsTwoKindsOfTextureFailsTheJob) { Check(SharedTextureJobs()); }

TEST_F(ShadecastStageRules, TessellationControlHeaderNeedsOutputVertices) { Check(TessellationHeaderJobs()); }

TEST_F(ShadecastStageRules, VertexEmitsAndDiscardsOnlyInTheirStages) { Check(StageBoundJobs()); }

TEST_F(ShadecastStageRules, AttributesThatStagesReadOrWriteInTheirOwnWay) { Check(StageAttributeJobs()); }

TEST_F(ShadecastStageRules, TargetsOutsideTheCodeFailTheJob) { Check(OutsideTargetJobs()); }

}  // namespace
}  // namespace TvshXlateTests
