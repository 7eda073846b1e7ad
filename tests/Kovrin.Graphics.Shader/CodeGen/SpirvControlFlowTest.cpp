// Structured control flow of generated modules: if/else, loops with break and continue, calls,
// returns and discards, and code that follows a block's terminator; every module passes spirv-val.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Kovrin.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstDump.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/IrPrograms.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/SpirvTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/RandomPrograms.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::IoVariable;
using IR::StorageKind;
using StructuredIr::AstAssignment;
using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
using StructuredIr::AstDump;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::IAstNode;
using StructuredIr::StructuredFunction;
using Translation::AggregateType;

// The number of times `needle` occurs in `text`.
int Count(const std::string& text, const std::string& needle) {
    // The search resumes one character after each match, so overlapping matches count too.
    // Matching is by plain substring: "OpReturn" would also be found in "OpReturnValue", and
    // callers that mean the bare instruction end the needle with a newline.
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

// A compute program with a storage buffer (its control flow from IrPrograms).
class SpirvControlFlowTest : public ::testing::Test {
protected:
    // The buffer comes from p, so p has to be declared before it below: members are initialised in
    // the order of their declarations, not in that of this list.
    SpirvControlFlowTest() : buffer(p.StorageBuffer()) {}

    // Generates and validates the builder's program, a return appended; gives the disassembly.
    std::string GenerateValid() {
        // Each call appends one more return to the builder's program, so a test calls this once,
        // after it has built the whole body.
        p.b().Return();
        const auto module = p.h.Generate();
        // EXPECT is used because an ASSERT cannot return from a function with a result. An invalid
        // module therefore still yields its text, and the failure carries a dump of the structured
        // tree it came from.
        EXPECT_TRUE(IsValidModule(module)) << AstDump::Program(p.h.Info);
        return Disassembly(module);
    }

    IrProgram p;
    int buffer;
};

TEST_F(SpirvControlFlowTest, StraightLineComputeShader) {
    IrPrograms::StraightLine(p, buffer);
    const std::string text = GenerateValid();
    // The newline in the needle keeps a return with a value from being counted.
    EXPECT_EQ(Count(text, "OpReturn\n"), 1);
    EXPECT_NE(text.find("OpIAdd"), std::string::npos);
}

// The whole module of a small if/else, as text.
TEST_F(SpirvControlFlowTest, IfElseModuleText) {
    // The program loads word 1 of the buffer and tests it as a signed value below 10. It then
    // stores 1 or 2 to word 0 in the two arms, and 3 to the same word after the merge.
    IrPrograms::IfElse(p, buffer);
    // The comparison is exact, down to ids and the order of declarations. Constants take their ids
    // among the instructions that use them (%28 lies between %27 and %29) although they are
    // printed before the function, so one more type or constant can renumber much of this text.
    EXPECT_EQ(GenerateValid(),
              "               OpCapability Shader\n"
              "               OpCapability GroupNonUniformBallot\n"
              "               OpCapability GroupNonUniformShuffle\n"
              "               OpCapability GroupNonUniformVote\n"
              "               OpCapability ImageBuffer\n"
              "               OpCapability ImageGatherExtended\n"
              "               OpCapability ImageQuery\n"
              "               OpCapability SampledBuffer\n"
              "               OpCapability Float64\n"
              "               OpMemoryModel Logical GLSL450\n"
              "               OpEntryPoint GLCompute %19 \"main\"\n"
              "               OpExecutionMode %19 LocalSize 64 1 1\n"
              "               OpName %12 \"support_buffer\"\n"
              "               OpName %16 \"cp_s0\"\n"
              "               OpDecorate %3 ArrayStride 16\n"
              "               OpDecorate %8 ArrayStride 16\n"
              "               OpDecorate %10 Block\n"
              "               OpMemberDecorate %10 0 Offset 0\n"
              "               OpMemberDecorate %10 1 Offset 16\n"
              "               OpMemberDecorate %10 2 Offset 144\n"
              "               OpMemberDecorate %10 3 Offset 160\n"
              "               OpMemberDecorate %10 4 Offset 176\n"
              "               OpMemberDecorate %10 5 Offset 192\n"
              "               OpMemberDecorate %10 6 Offset 1360\n"
              "               OpMemberDecorate %10 7 Offset 1376\n"
              "               OpMemberDecorate %10 8 Offset 1392\n"
              "               OpDecorate %12 DescriptorSet 0\n"
              "               OpDecorate %12 Binding 0\n"
              "               OpDecorate %13 ArrayStride 4\n"
              "               OpDecorate %14 BufferBlock\n"
              "               OpMemberDecorate %14 0 Offset 0\n"
              "               OpDecorate %16 DescriptorSet 0\n"
              "               OpDecorate %16 Binding 1\n"
              "          %1 = OpTypeInt 32 0\n"
              "          %2 = OpConstant %1 8\n"
              "          %3 = OpTypeArray %1 %2\n"
              "          %4 = OpTypeFloat 32\n"
              "          %5 = OpTypeVector %4 4\n"
              "          %6 = OpTypeInt 32 1\n"
              "          %7 = OpConstant %1 73\n"
              "          %8 = OpTypeArray %4 %7\n"
              "          %9 = OpTypeVector %6 4\n"
              "         %10 = OpTypeStruct %1 %3 %5 %5 %6 %8 %9 %6 %4\n"
              "         %11 = OpTypePointer Uniform %10\n"
              "         %12 = OpVariable %11 Uniform\n"
              "         %13 = OpTypeRuntimeArray %1\n"
              "         %14 = OpTypeStruct %13\n"
              "         %15 = OpTypePointer Uniform %14\n"
              "         %16 = OpVariable %15 Uniform\n"
              "         %17 = OpTypeVoid\n"
              "         %18 = OpTypeFunction %17\n"
              "         %21 = OpTypeBool\n"
              "         %22 = OpConstant %6 0\n"
              "         %23 = OpConstant %6 1\n"
              "         %24 = OpTypePointer Uniform %1\n"
              "         %28 = OpConstant %6 10\n"
              "         %32 = OpConstant %1 1\n"
              "         %35 = OpConstant %1 2\n"
              "         %38 = OpConstant %1 3\n"
              "         %19 = OpFunction %17 None %18\n"
              "         %20 = OpLabel\n"
              "         %25 = OpAccessChain %24 %16 %22 %23\n"
              "         %26 = OpLoad %1 %25\n"
              "         %27 = OpBitcast %6 %26\n"
              "         %29 = OpSLessThan %21 %27 %28\n"
              "               OpSelectionMerge %36 None\n"
              "               OpBranchConditional %29 %30 %33\n"
              "         %30 = OpLabel\n"
              "         %31 = OpAccessChain %24 %16 %22 %22\n"
              "               OpStore %31 %32\n"
              "               OpBranch %36\n"
              "         %33 = OpLabel\n"
              "         %34 = OpAccessChain %24 %16 %22 %22\n"
              "               OpStore %34 %35\n"
              "               OpBranch %36\n"
              "         %36 = OpLabel\n"
              "         %37 = OpAccessChain %24 %16 %22 %22\n"
              "               OpStore %37 %38\n"
              "               OpReturn\n"
              "               OpFunctionEnd\n");
}

TEST_F(SpirvControlFlowTest, LoopWithBreakAndBackEdge) {
    IrPrograms::LoopWithBreakAndBackEdge(p, buffer);
    const std::string text = GenerateValid();
    // Each structured loop has one OpLoopMerge in its header, so this counts the loops. The break
    // is looked for in the tree instead, because in SPIR-V it is a plain branch to the merge block
    // with no opcode of its own.
    EXPECT_EQ(Count(text, "OpLoopMerge"), 1);
    EXPECT_NE(AstDump::Program(p.h.Info).find("LoopBreak"), std::string::npos) << AstDump::Program(p.h.Info);
}

TEST_F(SpirvControlFlowTest, LoopWithTwoBackEdgesContinues) {
    IrPrograms::LoopWithTwoBackEdges(p, buffer);
    const std::string text = GenerateValid();
    // SPIR-V allows a loop header only one back edge. The two in the source must therefore meet in
    // a single continue block of one loop, not turn into two loops.
    EXPECT_EQ(Count(text, "OpLoopMerge"), 1);
}

// Two guest functions: the entry calls one with an in-argument and an out-argument.
TEST_F(SpirvControlFlowTest, CallWithInAndOutArguments) {
    // The second function's builder is held here, outside the call that fills it, so that it lives
    // through generation and the dump below.
    std::optional<IrTestBuilder> callee;
    // GenerateValid is not used here: the functions are passed explicitly, and no return is
    // appended to the builder's program.
    const auto module = p.h.Generate(IrPrograms::CallWithInAndOutArguments(p, buffer, callee));
    EXPECT_TRUE(IsValidModule(module)) << AstDump::Program(p.h.Info);
    const std::string text = Disassembly(module);
    EXPECT_EQ(Count(text, "OpFunctionCall"), 1);
    // Both arguments become parameters. The out-argument is not turned into a return value, which
    // would leave only one.
    EXPECT_EQ(Count(text, "OpFunctionParameter"), 2);
}

// Trees written directly: terminators in the middle of a block, which the builder's own programs
// rarely hold. Whatever follows a terminator is unreachable and is not emitted.
class SpirvTerminatorTest : public ::testing::Test {
protected:
    IAstNode* Op(Instruction inst) { return TreeProgram::Op(inst); }
    // Each assignment targets the same local with a constant, so the number of OpStore
    // instructions tells how many assignments were emitted.
    IAstNode* Assign(int value) { return TreeProgram::Assign(local, TreeProgram::Constant(value)); }
    static AstBlock* Block(AstBlockType type) { return TreeProgram::Block(type); }

    // Unlike the fixture above, this appends no return: the tree goes to the generator exactly as
    // the test wrote it.
    std::string GenerateTree() {
        const auto module = tree.Generate();
        EXPECT_TRUE(IsValidModule(module)) << AstDump::Program(tree.H.Info);
        return Disassembly(module);
    }

    // The tree must stay the first member, since the two below are initialised from it.
    TreeProgram tree;  // its harness keeps the tree's arena current
    AstBlock* main = tree.Main;
    AstOperand* local = tree.Local(AggregateType::S32);
};

TEST_F(SpirvTerminatorTest, DiscardFollowedByStatementsEndsTheFunction) {
    main->Add(Assign(1));
    main->Add(Op(Instruction::Discard));
    main->Add(Assign(2));  // what an epilogue after an unconditional discard looks like
    main->Add(Op(Instruction::Return));
    const std::string text = GenerateTree();
    // A SPIR-V block ends at its first terminator, so OpKill may be followed only by a new label
    // or the end of the function. The store of 1 survives, while the store of 2 and the return are
    // dropped.
    EXPECT_EQ(Count(text, "OpStore"), 1);
    EXPECT_EQ(Count(text, "OpKill"), 1);
    EXPECT_EQ(Count(text, "OpReturn"), 0);
}

TEST_F(SpirvTerminatorTest, ReturnInsideIfSkipsTheRestOfTheArm) {
    AstBlock* arm = Block(AstBlockType::If);
    main->Add(arm);
    arm->Add(Op(Instruction::Return));
    arm->Add(Assign(1));
    AstBlock* nested = Block(AstBlockType::If);
    // If the nested construct were only partly skipped, its header would add a second
    // OpSelectionMerge or its body a second OpStore; the counts below rule out both.
    arm->Add(nested);  // a whole construct after the return
    nested->Add(Assign(2));
    AstBlock* otherwise = Block(AstBlockType::Else);
    // The else is a sibling that follows its if in main, not a child of it.
    main->Add(otherwise);
    otherwise->Add(Op(Instruction::Discard));
    otherwise->Add(Assign(3));
    // Both arms end in a terminator, yet this assignment is still emitted: a terminator cuts off
    // the rest of its own block, not what follows the enclosing construct.
    main->Add(Assign(4));
    const std::string text = GenerateTree();
    EXPECT_EQ(Count(text, "OpSelectionMerge"), 1);
    EXPECT_EQ(Count(text, "OpStore"), 1);  // only the assignment after the if/else
    // One return is the arm's. The other closes the function, although main holds no Return node.
    EXPECT_EQ(Count(text, "OpReturn\n"), 2);
}

TEST_F(SpirvTerminatorTest, BreakAndContinueFollowedByStatements) {
    AstBlock* loop = Block(AstBlockType::DoWhile);
    main->Add(loop);
    AstBlock* first = Block(AstBlockType::If);
    loop->Add(first);
    // The continue ends this arm only. The rest of the loop body is reached when the condition
    // fails, so the assignment of 2 stays while that of 1 is dropped.
    first->Add(Op(Instruction::LoopContinue));
    first->Add(Assign(1));
    loop->Add(Assign(2));
    loop->Add(Op(Instruction::LoopBreak));
    loop->Add(Assign(3));
    main->Add(Assign(4));
    const std::string text = GenerateTree();
    EXPECT_EQ(Count(text, "OpLoopMerge"), 1);
    EXPECT_EQ(Count(text, "OpStore"), 2);  // 2 in the loop and 4 after it
}

TEST_F(SpirvTerminatorTest, LoopBodyThatAlwaysReturnsKeepsItsContinueBlock) {
    AstBlock* loop = Block(AstBlockType::DoWhile);
    main->Add(loop);
    loop->Add(Assign(1));
    loop->Add(Op(Instruction::Return));
    main->Add(Assign(2));
    const std::string text = GenerateTree();
    // No path of the body gets to the loop's end, but OpLoopMerge must still name a continue
    // target and a merge block, and the continue block must branch back to the header. Leaving
    // that block out as dead code would make the module invalid.
    EXPECT_EQ(Count(text, "OpLoopMerge"), 1);
}

// Random reducible and irreducible programs over guest registers, renamed to SSA form, structured
// and generated: every module validates, with and without the optimiser's folding.
TEST(SpirvRandomProgramsTest, EveryStructuredProgramValidates) {
    // The loops give 40 * 2 * 2 = 160 modules. The first invalid one ends the test, and its
    // message holds the seed and both flags needed to rebuild it.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        for (const bool irreducible : {false, true}) {
            for (const bool debugMode : {false, true}) {
                // A new harness for each combination keeps state from one program out of the next,
                // and lets the same seed be built afresh for both debug modes.
                SpirvHarness h;
                IR::Function* function = IrPrograms::RandomFunction(h, seed, irreducible);
                const auto module = h.Generate({function}, debugMode);
                ASSERT_TRUE(IsValidModule(module)) << "seed " << seed << (irreducible ? " irreducible" : "")
                                                   << (debugMode ? " debug" : "") << "\n"
                                                   << AstDump::Program(h.Info);
            }
        }
    }
}

// The bytes depend only on the program: two runs, and runs on several threads at once (each with
// its own borrowed pools), give the same module.
TEST(SpirvRandomProgramsTest, GenerationIsDeterministicAcrossRunsAndThreads) {
    // The lambda captures nothing and builds its own harness, so concurrent calls share no program
    // through it.
    auto generate = [] {
        SpirvHarness h;
        RandomProgram(h.B, 7).Structured(40);
        return h.Generate({StructuringHarness::MakeFunction(h.B.Ops(), "fun0", false, 0, 0, true)});
    };
    const std::vector<uint8_t> first = generate();
    // Validity is checked first, because two runs that fail in the same way would also compare
    // equal.
    ASSERT_TRUE(IsValidModule(first));
    EXPECT_EQ(generate(), first);
    // The vector has its full size before any thread starts, so the references handed out below
    // stay valid. Each thread writes its own element, which is why no lock is needed.
    std::vector<std::vector<uint8_t>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&result, &generate] { result = generate(); });
    }
    // Joining makes the results visible to this thread before they are compared. It is also
    // required before the vector goes away, since destroying a joinable std::thread terminates the
    // process.
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        EXPECT_EQ(result, first);
    }
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
