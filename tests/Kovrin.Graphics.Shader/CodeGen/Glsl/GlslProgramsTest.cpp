// Whole GLSL texts of small programs: the control flow and the stage declarations that the SPIR-V
// back end's tests build, the same programs printed as GLSL; every text compiles with
// glslangValidator for Vulkan 1.1 and its module passes spirv-val.

#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <string>

#include "Kovrin.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstDump.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/Glsl/GlslTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/IrPrograms.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::IoVariable;
using IR::StorageKind;
using StructuredIr::AstDump;

// Each search resumes one character after the start of the previous match, so overlapping matches
// count separately: "aa" occurs twice in "aaa". The match is plain text, so a needle that is also
// part of a longer token is counted there too.
int Count(const std::string& text, const std::string& needle) {
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

// The lines every text of the job's host starts with, up to the stage's own extensions.
const std::string kHeader =
    "#version 460 core\n"
    "#extension GL_ARB_gpu_shader_int64 : enable\n"
    "#extension GL_ARB_shader_ballot : enable\n"
    "#extension GL_ARB_shader_group_vote : enable\n"
    "#extension GL_EXT_shader_image_load_formatted : enable\n"
    "#extension GL_EXT_texture_shadow_lod : enable\n";

// The support buffer that every program declares.
const std::string kSupportBuffer =
    "layout (set = 0, binding = 0, std140) uniform _support_buffer\n"
    "{\n"
    "    uint alpha_test;\n"
    "    uint is_bgra[8];\n"
    "    precise vec4 viewport_inverse;\n"
    "    precise vec4 viewport_size;\n"
    "    int frag_scale_count;\n"
    "    precise float render_scale[73];\n"
    "    ivec4 tfe_offset;\n"
    "    int tfe_vertex_count;\n"
    "    precise float point_size;\n"
    "} support_buffer;\n"
    "\n";

// Everything a compute text holds before its storage buffers.
const std::string kComputeHeader = kHeader +
                                   "#extension GL_ARB_compute_shader : enable\n"
                                   "#extension GL_NV_viewport_array2 : enable\n"
                                   "#pragma optionNV(fastmath off)\n"
                                   "\n"
                                   "const int undef = 0;\n"
                                   "\n" +
                                   kSupportBuffer;

// A compute program with a storage buffer (its control flow from IrPrograms).
class GlslControlFlowTest : public ::testing::Test {
protected:
    GlslControlFlowTest() : buffer(p.StorageBuffer()) {}

    // Must stay declared before buffer. Members are initialised in declaration order, and the
    // constructor gets buffer by calling p.StorageBuffer(), which needs a finished program.
    GlslProgram p;
    int buffer;
};

// Searches the raw text, where lines end in CRLF, so the needles carry \r\n. The tests that
// compare whole passages pass the text through Lines first and expect plain \n. The sum lives in a
// signed local while the buffer holds uint words, hence the uint() around the stored value.
TEST_F(GlslControlFlowTest, StraightLineComputeShader) {
    IrPrograms::StraightLine(p, buffer);
    const std::string text = p.Text();
    EXPECT_TRUE(Has(text, "temp_0 = temp_0 + 5;\r\n")) << text;
    EXPECT_TRUE(Has(text, "cp_s0.data[0] = uint(temp_0);\r\n")) << text;
}

// The whole text of a small if/else.
TEST_F(GlslControlFlowTest, IfElseText) {
    IrPrograms::IfElse(p, buffer);
    // An equality check on the complete text, so an extra declaration, a missing blank line or a
    // changed order fails here even if the GLSL still compiles. The word is read as uint and
    // converted to int because the comparison is signed. The store of 3 comes after both arms and
    // must be printed once, outside them.
    EXPECT_EQ(Lines(p.Text()), kComputeHeader +
              "layout (set = 0, binding = 1, std430) buffer _cp_s0\n"
              "{\n"
              "    uint data[];\n"
              "} cp_s0;\n"
              "\n"
              "layout (local_size_x = 64, local_size_y = 1, local_size_z = 1) in;\n"
              "\n"
              "\n"
              "void main()\n"
              "{\n"
              "    if (int(cp_s0.data[1]) < 10)\n"
              "    {\n"
              "        cp_s0.data[0] = 1u;\n"
              "    }\n"
              "    else\n"
              "    {\n"
              "        cp_s0.data[0] = 2u;\n"
              "    }\n"
              "    cp_s0.data[0] = 3u;\n"
              "    return;\n"
              "}\n");
}

// The needle for the loop holds the line break and exactly four spaces before "do", so it matches
// a loop at the top level of main and not one nested in another block. The exit has to appear as a
// single break, and the back edge as the closing while.
TEST_F(GlslControlFlowTest, LoopWithBreakAndBackEdge) {
    IrPrograms::LoopWithBreakAndBackEdge(p, buffer);
    const std::string text = p.Text();
    EXPECT_EQ(Count(text, "\r\n    do\r\n"), 1) << text;
    EXPECT_EQ(Count(text, "break;"), 1) << text;
    EXPECT_TRUE(Has(text, "    while (")) << text;
}

// Both back edges must end up in one loop. If the structuring made a loop for each of them, "do"
// would be printed twice and the count would be 2.
TEST_F(GlslControlFlowTest, LoopWithTwoBackEdgesContinues) {
    IrPrograms::LoopWithTwoBackEdges(p, buffer);
    const std::string text = p.Text();
    EXPECT_EQ(Count(text, "do\r\n"), 1) << text;
}

// The entry calls a second function with an in-argument and an out-argument: a prototype, the
// callee, then main.
TEST_F(GlslControlFlowTest, CallWithInAndOutArguments) {
    // Held in the test's own scope so that it outlives the generation on the next line, which
    // works on the functions the helper returns.
    std::optional<IrTestBuilder> callee;
    // The program has two functions, so the text is generated from the helper's list and handed to
    // Checked directly, where the single-function tests call p.Text().
    const std::string text = p.Checked(GenerateGlsl(p.h, IrPrograms::CallWithInAndOutArguments(p, buffer, callee)));
    // The semicolon makes the needle match the prototype and not the definition that follows it.
    // If the prototype is absent, find returns npos and substr throws std::out_of_range, so the
    // test fails with an exception instead of a text difference.
    const std::string tail = Lines(text.substr(text.find("void fun1(int a0, out int a1);")));
    // The first argument is a value: the loaded word sits in a float local and its bits are turned
    // back into an int for the call. The second is an out parameter, for which GLSL demands a
    // variable of the parameter's type, so temp_1 is declared int and passed bare, with no
    // conversion around it.
    EXPECT_EQ(tail,
              "void fun1(int a0, out int a1);\n"
              "\n"
              "void fun1(int a0, out int a1)\n"
              "{\n"
              "    a1 = a0 + 3;\n"
              "    return;\n"
              "}\n"
              "\n"
              "void main()\n"
              "{\n"
              "    precise float temp_0;\n"
              "    int temp_1;\n"
              "    temp_0 = uintBitsToFloat(cp_s0.data[1]);\n"
              "    fun1(floatBitsToInt(temp_0), temp_1);\n"
              "    cp_s0.data[0] = uint(temp_1);\n"
              "    return;\n"
              "}\n");
}

// Random reducible and irreducible programs over guest registers, renamed to SSA form,
// structured and printed: every text compiles, with and without the optimiser's folding.
TEST(GlslRandomProgramsTest, EveryStructuredProgramCompiles) {
    // 24 seeds, each reducible and irreducible, each with debugMode off and on, make 96 texts. The
    // seeds are fixed, so a failure can be repeated from the values in its message.
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        for (const bool irreducible : {false, true}) {
            for (const bool debugMode : {false, true}) {
                // A new harness and a newly built function for each combination, so that nothing
                // recorded while generating one text can reach the next. The same seed and shape
                // are built again for the second debugMode value.
                SpirvHarness h;
                IR::Function* function = IrPrograms::RandomFunction(h, seed, irreducible);
                const std::string text = GenerateGlsl(h, {function}, debugMode);
                // A fatal assertion: the first text that does not compile ends the whole test,
                // leaving one structured program dumped in the output instead of up to 96.
                ASSERT_TRUE(IsValidGlsl(text, ShaderStage::Compute))
                    << "seed " << seed << (irreducible ? " irreducible" : "") << (debugMode ? " debug" : "") << "\n"
                    << AstDump::Program(h.Info);
            }
        }
    }
}

// The operations printed as calls of helper sources and of subgroup functions compile with the
// sources and extensions the declarations add, with the ARB ballot forms and with the KHR
// subgroup forms.
TEST(GlslHelperProgramsTest, HelperCallsCompile) {
    for (const bool ballot : {true, false}) {
        GlslProgram p;
        // Has to be set before p.Text(), because the choice between the ARB and the KHR names is
        // made when the text is generated.
        p.h.Host.SupportsShaderBallot = ballot;
        const int buffer = p.StorageBuffer();
        // Both words are sources of many operations below, so they are kept in temp_0 and temp_1
        // instead of being repeated inline. The expected helper call relies on those names and
        // converts them with floatBitsToInt, since the locals are floats.
        Operand* a = p.LoadWord(buffer, 0);
        Operand* b = p.LoadWord(buffer, 1);
        Operand* high = p.b().Local();
        p.b().Op(Instruction::MultiplyHighS32, high, {a, b});
        p.StoreWord(buffer, high, 2);
        Operand* highU = p.b().Local();
        p.b().Op(Instruction::MultiplyHighU32, highU, {a, b});
        p.StoreWord(buffer, highU, 3);
        Operand* sum = p.b().Local();
        p.b().Op(Instruction::SwizzleAdd, sum, {a, b, p.C(0x1B)});
        p.StoreWord(buffer, sum, 4);
        // One load of the lane id serves both shuffles. It is also what the last check looks for:
        // the ARB name when ballot is true, the KHR name when it is false.
        Operand* lane = p.Load(IR::StorageKind::Input, {p.V(IR::IoVariable::SubgroupLaneId)});
        Operand* shuffled = p.b().Local();
        p.b().Op(Instruction::ShuffleXor, shuffled, {a, lane});
        p.StoreWord(buffer, shuffled, 5);
        Operand* down = p.b().Local();
        p.b().Op(Instruction::ShuffleDown, down, {a, lane});
        p.StoreWord(buffer, down, 6);
        Operand* notEqual = p.b().Local();
        p.b().Op(Instruction::CompareNotEqual | Instruction::FP32, notEqual, {a, b});
        p.StoreWord(buffer, notEqual, 7);
        // Two 32-bit words are packed into one double so that the comparison below needs the
        // double form of the helper. GLSL overloads functions by parameter type, so the float and
        // the double form share one name and must both be declared.
        Operand* pair = p.b().Local();
        p.b().Op(Instruction::PackDouble2x32, pair, {a, b});
        Operand* notEqualDouble = p.b().Local();
        p.b().Op(Instruction::CompareNotEqual | Instruction::FP64, notEqualDouble, {pair, pair});
        p.StoreWord(buffer, notEqualDouble, 8);
        const std::string text = p.Text();
        EXPECT_TRUE(Has(text, "Helper_MultiplyHighS32(floatBitsToInt(temp_0), floatBitsToInt(temp_1))")) << text;
        EXPECT_TRUE(Has(text, "bool Helper_OrderedNotEqual(float a, float b)")) << text;
        EXPECT_TRUE(Has(text, "bool Helper_OrderedNotEqual(double a, double b)")) << text;
        EXPECT_TRUE(Has(text, "#extension GL_KHR_shader_subgroup_shuffle_relative : enable\r\n")) << text;
        // The needle has " : enable" straight after "shuffle", so the line of the shuffle_relative
        // extension does not match and is not counted. Exactly one line is expected in both ballot
        // modes.
        EXPECT_EQ(Count(text, "#extension GL_KHR_shader_subgroup_shuffle : enable\r\n"), 1) << text;
        EXPECT_TRUE(Has(text, ballot ? "gl_SubGroupInvocationARB" : "gl_SubgroupInvocationID")) << text;
    }
}

// Votes, ballots, subgroup masks, derivatives, packing and the fragment interlock in a fragment
// shader, with each subgroup form.
TEST(GlslHelperProgramsTest, SubgroupPackingAndInterlockCompile) {
    for (const bool ballot : {true, false}) {
        GlslProgram p(GraphicsDefinitions(ShaderStage::Fragment));
        p.h.Host.SupportsShaderBallot = ballot;
        using IR::IoVariable;
        using IR::StorageKind;
        Operand* x = p.Load(StorageKind::Input, {p.V(IoVariable::UserDefined), p.C(0), p.C(0)});
        Operand* positive = p.b().Local();
        // This boolean feeds both the vote and the ballot. Having two uses, it gets its own local,
        // the temp_1 in the expected texts; x likewise has several uses and is temp_0.
        p.b().Op(Instruction::CompareGreater | Instruction::FP32, positive, {x, p.F(0.0f)});
        Operand* all = p.b().Local();
        p.b().Op(Instruction::VoteAll, all, {positive});
        Operand* word = p.b().Local();
        // Index selects which component of a vector result the operation returns. With 1 the
        // ballot prints with .y, and the unpack further down works the same way.
        p.b().Op(Instruction::Ballot, word, {positive})->Index = 1;
        Operand* mask = p.Load(StorageKind::Input, {p.V(IoVariable::SubgroupLtMask), p.C(0)});
        Operand* bits = p.b().Local();
        p.b().Op(Instruction::BitwiseAnd, bits, {word, mask});
        Operand* slope = p.b().Local();
        p.b().Op(Instruction::Ddx | Instruction::FP32, slope, {x});
        Operand* packed = p.b().Local();
        p.b().Op(Instruction::PackHalf2x16, packed, {x, slope});
        Operand* unpacked = p.b().Local();
        p.b().Op(Instruction::UnpackHalf2x16, unpacked, {packed})->Index = 1;
        // The begin and end operations have no result, hence the null destination. The three
        // colour stores stand between them, so they fall inside the interlocked section.
        p.b().Op(Instruction::FSIBegin, nullptr);
        p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(0), p.C(0), unpacked});
        p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(0), p.C(1), bits});
        p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(0), p.C(2), all});
        p.b().Op(Instruction::FSIEnd, nullptr);
        const std::string text = p.Text();
        // ballotARB and gl_SubGroupLtMaskARB are 64-bit integers, so a 32-bit word has to be taken
        // out with unpackUint2x32 before .x or .y applies. The KHR forms are uvec4 already and
        // take the component directly. The ballot was built with Index 1 and the mask with
        // component 0, which gives .y on the left and .x on the right.
        EXPECT_TRUE(Has(text, ballot ? "(unpackUint2x32(ballotARB(temp_1)).y) & int(unpackUint2x32(gl_SubGroupLtMaskARB).x)"
                                     : "(subgroupBallot(temp_1).y) & int(gl_SubgroupLtMask.x)"))
            << text;
        EXPECT_TRUE(Has(text, "    beginInvocationInterlockARB();\r\n")) << text;
        // Slope, packed and the unpacked value have one use each, so they nest into a single
        // expression. Only x, used several times, appears as a local.
        EXPECT_TRUE(Has(text, "= unpackHalf2x16(packHalf2x16(vec2(temp_0, dFdx(temp_0)))).y;")) << text;
    }
}

// Float sums keep the order the IR gives them: a right operand of the same strength stays in
// parentheses (reassociating would change the result, and precise would enforce it), while
// integer sums and left-leaning float chains print bare.
TEST(GlslPrecisionTest, FloatSumsKeepTheirOrder) {
    GlslProgram p;
    const int buffer = p.StorageBuffer();
    // Loads a word and copies it into a local of its own. Each of the three words has at least two
    // uses below, and the expected texts name them temp_0, temp_1 and temp_2 in the order they are
    // loaded.
    auto word = [&](int index) {
        Operand* value = p.b().Local();
        p.b().Op(Instruction::Copy, value, {p.LoadWord(buffer, index)});
        return value;
    };
    Operand* a = word(0);
    Operand* bb = word(1);
    Operand* c = word(2);
    Operand* inner = p.b().Local();
    p.b().Op(Instruction::Add | Instruction::FP32, inner, {bb, c});
    Operand* outer = p.b().Local();
    // Builds a + (b + c), where the parentheses matter. With a = -1e8, b = 1e8 and c = 1 in 32-bit
    // floats, b + c rounds back to 1e8 and the result is 0, while (a + b) + c gives 1.
    p.b().Op(Instruction::Add | Instruction::FP32, outer, {a, inner});
    Operand* left = p.b().Local();
    // Here the nested sum is the left operand. GLSL groups additions from the left, so it prints
    // without parentheses, as "... + temp_0".
    p.b().Op(Instruction::Add | Instruction::FP32, left, {outer, a});
    Operand* negated = p.b().Local();
    // Negation binds tighter than addition, so the whole sum must be wrapped: without the outer
    // parentheses the minus would apply to the first temp_0 alone.
    p.b().Op(Instruction::Negate | Instruction::FP32, negated, {left});
    p.StoreWord(buffer, negated, 3);
    Operand* integer = p.b().Local();
    p.b().Op(Instruction::Add, integer, {a, bb});
    Operand* integerOuter = p.b().Local();
    // The same right-leaning shape as the float case, c + (a + b), but printed bare. Integer
    // addition wraps modulo 2^32 and gives the same word in whichever order it is grouped.
    p.b().Op(Instruction::Add, integerOuter, {c, integer});
    p.StoreWord(buffer, integerOuter, 4);
    const std::string text = p.Text();
    EXPECT_TRUE(Has(text, "-(temp_0 + (temp_1 + temp_2) + temp_0)")) << text;
    EXPECT_TRUE(Has(text, "floatBitsToInt(temp_2) + floatBitsToInt(temp_0) + floatBitsToInt(temp_1)")) << text;
}

// Trees written directly, with terminators in the middle of blocks: GLSL takes unreachable
// statements as they stand.
class GlslTerminatorTest : public ::testing::Test {
protected:
    explicit GlslTerminatorTest(Translation::ShaderDefinitions definitions = GraphicsDefinitions(ShaderStage::Fragment))
        : h(std::move(definitions)) {
        main = StructuredIr::AstBlock::New(StructuredIr::AstBlockType::Main);
        // The function goes straight into the program's list, so what the tests add to main
        // reaches the printer without passing through structuring. It is created with new and
        // released in the destructor.
        h.Info.Functions.push_back(new StructuredIr::StructuredFunction(main, "fun0", Translation::AggregateType::Void,
                                                                        {}, {}));
        local = StructuredIr::AstOperand::New();
        local->Type = IR::OperandType::LocalVariable;
        local->VarType = Translation::AggregateType::S32;
        // The local has to be listed in the function for its declaration to be printed; S32 makes
        // it the "int temp_0;" at the top of the expected bodies.
        h.Info.Functions[0]->Locals.Add(local);
    }
    ~GlslTerminatorTest() override { delete h.Info.Functions[0]; }

    StructuredIr::IAstNode* Op(Instruction inst) {
        return StructuredIr::AstOperation::New(inst, std::vector<StructuredIr::IAstNode*>{});
    }
    // All assignments write the same local with different constants, so the number alone shows in
    // the text which statement was printed where.
    StructuredIr::IAstNode* Assign(int value) {
        return StructuredIr::AstAssignment::New(local, StructuredIr::AstOperand::NewConstant(value));
    }
    // An else block takes no condition of its own and gets null. Other blocks get a constant,
    // where the default 1 prints as true and 0 as false.
    StructuredIr::AstBlock* Block(StructuredIr::AstBlockType type, int conditionValue = 1) {
        return StructuredIr::AstBlock::New(type, type == StructuredIr::AstBlockType::Else
                                                     ? nullptr
                                                     : StructuredIr::AstOperand::NewConstant(conditionValue));
    }

    // The body of main, checked by the tools.
    std::string Body() {
        // Built anew on each call, so a change to h.Host between two calls of Body takes effect in
        // the second text.
        const CodeGen::CodeGenParameters parameters{h.Structuring.Usage, h.Structuring.Definitions,
                                                    h.Structuring.Resources.Properties, h.Host,
                                                    &h.Structuring.Accessor, h.HostApi};
        const std::string text = CodeGen::Glsl::GlslGenerator::Generate(h.Info, parameters);
        // A non-fatal check, since gtest's ASSERT macros can only be used in functions that return
        // void and this one returns the text.
        EXPECT_TRUE(IsValidGlsl(text, h.Structuring.Definitions.Stage));
        return Lines(text.substr(text.find("void main()")));
    }

    SpirvHarness h;
    StructuredIr::AstBlock* main = nullptr;
    StructuredIr::AstOperand* local = nullptr;
};

TEST_F(GlslTerminatorTest, DiscardFollowedByStatements) {
    main->Add(Assign(1));
    main->Add(Op(Instruction::Discard));
    main->Add(Assign(2));
    main->Add(Op(Instruction::Return));
    EXPECT_EQ(Body(),
              "void main()\n{\n    int temp_0;\n    temp_0 = 1;\n    discard;\n    temp_0 = 2;\n    return;\n}\n");
}

// Blocks are attached to their parent first and filled afterwards. The else block must follow its
// if block directly in main, because the two are siblings in the tree and the text joins them by
// position. The tree ends without a return, and none is added to the text.
TEST_F(GlslTerminatorTest, ReturnInsideIfAndElse) {
    auto* arm = Block(StructuredIr::AstBlockType::If);
    main->Add(arm);
    arm->Add(Op(Instruction::Return));
    arm->Add(Assign(1));
    auto* nested = Block(StructuredIr::AstBlockType::If, 0);
    arm->Add(nested);
    nested->Add(Assign(2));
    auto* otherwise = Block(StructuredIr::AstBlockType::Else);
    main->Add(otherwise);
    otherwise->Add(Op(Instruction::Discard));
    main->Add(Assign(4));
    EXPECT_EQ(Body(),
              "void main()\n"
              "{\n"
              "    int temp_0;\n"
              "    if (true)\n"
              "    {\n"
              "        return;\n"
              "        temp_0 = 1;\n"
              "        if (false)\n"
              "        {\n"
              "            temp_0 = 2;\n"
              "        }\n"
              "    }\n"
              "    else\n"
              "    {\n"
              "        discard;\n"
              "    }\n"
              "    temp_0 = 4;\n"
              "}\n");
}

// The loop's condition is the constant 1, so it prints as "while (true)" and the break is the way
// out. A continue in a do loop jumps to that condition, not to the top of the body.
TEST_F(GlslTerminatorTest, BreakAndContinueInALoop) {
    auto* loop = Block(StructuredIr::AstBlockType::DoWhile);
    main->Add(loop);
    auto* first = Block(StructuredIr::AstBlockType::If);
    loop->Add(first);
    first->Add(Op(Instruction::LoopContinue));
    loop->Add(Assign(2));
    loop->Add(Op(Instruction::LoopBreak));
    main->Add(Assign(4));
    EXPECT_EQ(Body(),
              "void main()\n"
              "{\n"
              "    int temp_0;\n"
              "    do\n"
              "    {\n"
              "        if (true)\n"
              "        {\n"
              "            continue;\n"
              "        }\n"
              "        temp_0 = 2;\n"
              "        break;\n"
              "    }\n"
              "    while (true);\n"
              "    temp_0 = 4;\n"
              "}\n");
}

class GlslBarrierTest : public GlslTerminatorTest {
protected:
    // Replaces the fixture's default fragment stage with compute, because GLSL has no barrier() in
    // fragment shaders and the text would not compile.
    GlslBarrierTest() : GlslTerminatorTest(Translation::ShaderDefinitions(ShaderStage::Compute, 32, 1, 1)) {}
};

// Without barrier divergence support, only a barrier at the top level of main before any return
// is printed.
TEST_F(GlslBarrierTest, BarriersWithoutDivergenceSupport) {
    h.Host.SupportsShaderBarrierDivergence = false;
    // Three barriers: this one at the top level before any return, one inside the if, and one back
    // at the top level but after the if that holds a return. Only the first meets both conditions.
    main->Add(Op(Instruction::Barrier));
    auto* arm = Block(StructuredIr::AstBlockType::If);
    main->Add(arm);
    arm->Add(Op(Instruction::Barrier));
    arm->Add(Op(Instruction::Return));
    main->Add(Op(Instruction::Barrier));
    const std::string body = Body();
    EXPECT_EQ(Count(body, "barrier();"), 1) << body;
    EXPECT_TRUE(Has(body, "    int temp_0;\n    barrier();\n")) << body;
    // The same tree is printed a second time with the support switched on, and now all three
    // barriers appear. The first generation must therefore leave the tree as it was.
    h.Host.SupportsShaderBarrierDivergence = true;
    EXPECT_EQ(Count(Body(), "barrier();"), 3);
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
