/*
 * Translates small guest programs and compares all or part of the resulting listing with the text
 * expected for the given stage, header and host state. A test sets Host.GraphicsState, Options or
 * a HeaderFields, then calls EmitText, or SetCode followed by EmitCode when the program has calls;
 * both give one listing per function, the entry at index 0. Host state stays set for later
 * translations in the same test. Float constants are listed as their bits in signed decimal:
 * 1065353216 is 1.0, -1082130432 is -1.0.
 */
#include "tests/Kovrin.Graphics.Shader/Translation/GuestCallPrograms.h"
#include "tests/Kovrin.Graphics.Shader/Translation/StageRulePrograms.h"
#include "tests/Kovrin.Graphics.Shader/Translation/TranslationHarness.h"

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;
using Translation::TranslationFlags;

namespace {

class Emission : public TranslationHarness {};

// The prologue stands before L0: the point size comes from a constant buffer and the position
// starts as (0, 0, 0, 1), so components the program never stores still have a value. Guest address
// 0x80 is user attribute 0, read as input 37; 0x70 is the position, output 23.
TEST_F(Emission, VertexStoresPointSizeAndInitialPositionBeforeItsCode) {
    const std::string expected =
        "%0 = Load{storage=ConstantBuffer} 0, 8\n"
        "Store{storage=Output} 22, %0\n"
        "Store{storage=Output} 23, 0, 0\n"
        "Store{storage=Output} 23, 1, 0\n"
        "Store{storage=Output} 23, 2, 0\n"
        "Store{storage=Output} 23, 3, 1065353216\n"
        "MarkLabel L0\n"
        "%1 = Load{storage=Input} 37, 0, 0\n"
        "R0 = Copy %1\n"
        "%2 = Load{storage=Input} 37, 0, 1\n"
        "R1 = Copy %2\n"
        "%3 = Load{storage=Input} 37, 0, 2\n"
        "R2 = Copy %3\n"
        "%4 = Load{storage=Input} 37, 0, 3\n"
        "R3 = Copy %4\n"
        "Store{storage=Output} 23, 0, R0\n"
        "Store{storage=Output} 23, 1, R1\n"
        "Store{storage=Output} 23, 2, R2\n"
        "Store{storage=Output} 23, 3, R3\n"
        "Return\n";
    EXPECT_EQ(EmitText({Ald(0, 0x80, 4), Ast(0, 0x70, 4), Exit()}, Header({}))[0], expected);
}

// The epilogue reads the position back, multiplies x and y by factors from the constant buffer and
// subtracts 1; z and w stay as they are. With a factor of 2/1280, for example, a window x of 640
// becomes 0 and 1280 becomes 1.
TEST_F(Emission, ViewportFixTurnsWindowCoordinatesIntoNormalisedOnesAtExit) {
    Host.GraphicsState.ViewportTransformDisable = true;
    const std::string text = EmitText({Exit()}, Header({}))[0];
    const std::string epilogue =
        "MarkLabel L0\n"
        "%1 = Load{storage=Output} 23, 0\n"
        "%2 = Load{storage=Output} 23, 1\n"
        "%3 = Load{storage=ConstantBuffer} 0, 2, 0\n"
        "%4 = Load{storage=ConstantBuffer} 0, 2, 1\n"
        "%5 = FusedMultiplyAdd.FP32 %1, %3, -1082130432\n"
        "Store{storage=Output} 23, 0, %5\n"
        "%6 = FusedMultiplyAdd.FP32 %2, %4, -1082130432\n"
        "Store{storage=Output} 23, 1, %6\n"
        "Return\n";
    // For a shorter text the unsigned subtraction below would wrap and substr would throw, so the
    // test must stop here.
    ASSERT_GE(text.size(), epilogue.size());
    EXPECT_EQ(text.substr(text.size() - epilogue.size()), epilogue) << text;
}

// Only targets that are written get registers: target 0 takes R0 to R3 and target 2 follows at
// once with R4 to R7. Depth is read from R9, with R8 passed over. The alpha test reads R3, target
// 0's alpha, and jumps over the Discard when it passes.
TEST_F(Emission, FragmentOutputsPackRegistersByTargetAfterDepthAndAlphaTest) {
    HeaderFields fs{ShaderStage::Fragment};
    // Each target has four mask bits, red lowest, so 0xF0F leaves target 1, bits 4 to 7, empty.
    fs.OmapTargets = 0xF0F;  // targets 0 and 2
    fs.OmapDepth = true;
    Host.GraphicsState.AlphaTestCompare = AlphaTestOp::Less;
    Host.GraphicsState.AlphaTestReference = 0.5f;
    const std::string expected =
        "MarkLabel L0\n"
        "%0 = Load{storage=Input} 37, 0, 0\n"
        "R4 = Copy %0\n"
        "Store{storage=Output} 11, R9\n"
        "%1 = CompareLess.FP32 R3, 1056964608\n"
        "BranchIfTrue L1, %1\n"
        "Discard\n"
        "MarkLabel L1\n"
        "Store{storage=Output} 10, 0, 0, R0\n"
        "Store{storage=Output} 10, 0, 1, R1\n"
        "Store{storage=Output} 10, 0, 2, R2\n"
        "Store{storage=Output} 10, 0, 3, R3\n"
        "Store{storage=Output} 10, 2, 0, R4\n"
        "Store{storage=Output} 10, 2, 1, R5\n"
        "Store{storage=Output} 10, 2, 2, R6\n"
        "Store{storage=Output} 10, 2, 3, R7\n"
        "Return\n";
    EXPECT_EQ(EmitText({Ipa(4, 0x80), Exit()}, Header(fs))[0], expected);
}

TEST_F(Emission, AlphaOnlyTargetAndNeverPassingAlphaTest) {
    HeaderFields fs{ShaderStage::Fragment};
    // 0x18 sets bits 3 and 4. A target with a single component written still takes four registers,
    // so target 0's alpha is in R3 and target 1's red in R4, not in R0 and R1.
    fs.OmapTargets = 0x18;  // target 0 alpha only, target 1 red
    EXPECT_EQ(EmitText({Exit()}, Header(fs))[0],
              "MarkLabel L0\n"
              "Store{storage=Output} 10, 0, 3, R3\n"
              "Store{storage=Output} 10, 1, 0, R4\n"
              "Return\n");

    Host.GraphicsState.AlphaTestCompare = AlphaTestOp::Never;
    EXPECT_EQ(EmitText({Exit()}, Header(fs))[0], "MarkLabel L0\nDiscard\n");

    // A test of alpha when target 0 writes no alpha is left out.
    Host.GraphicsState.AlphaTestCompare = AlphaTestOp::Greater;
    fs.OmapTargets = 0x7;
    EXPECT_EQ(EmitText({Exit()}, Header(fs))[0],
              "MarkLabel L0\n"
              "Store{storage=Output} 10, 0, 0, R0\n"
              "Store{storage=Output} 10, 0, 1, R1\n"
              "Store{storage=Output} 10, 0, 2, R2\n"
              "Return\n");
}

// The low bits of x and y form an index 0 to 3 inside the 2x2 quad. Alpha is clamped to 0..1,
// multiplied by 8 (1090519040) and capped at 7, since 1.0 would otherwise give level 8 and a shift
// past bit 31. Level times 4 plus the index picks one bit of the constant, 0xFBB99110 in
// hexadecimal. Alpha 0.5 gives level 4, bits 16 to 19, which hold 9, so two of the four pixels
// survive; alpha 1.0 keeps all four.
TEST_F(Emission, AlphaToCoverageDitherDiscardsByQuadPosition) {
    HeaderFields fs{ShaderStage::Fragment};
    fs.OmapTargets = 0x8;
    Host.GraphicsState.AlphaToCoverageEnable = true;
    Host.GraphicsState.AlphaToCoverageDitherEnable = true;
    EXPECT_EQ(EmitText({Exit()}, Header(fs))[0],
              "MarkLabel L0\n"
              "%0 = Load{storage=Input} 9, 0\n"
              "%1 = Load{storage=Input} 9, 1\n"
              "%2 = ConvertFP32ToU32 %0\n"
              "%3 = BitwiseAnd %2, 1\n"
              "%4 = ConvertFP32ToU32 %1\n"
              "%5 = BitwiseAnd %4, 1\n"
              "%6 = ShiftLeft %5, 1\n"
              "%7 = BitwiseOr %3, %6\n"
              "%8 = Clamp.FP32 R3, 0, 1065353216\n"
              "%9 = Multiply.FP32 %8, 1090519040\n"
              "%10 = ConvertFP32ToU32 %9\n"
              "%11 = MinimumU32 %10, 7\n"
              "%12 = ShiftLeft %11, 2\n"
              "%13 = BitwiseOr %12, %7\n"
              "%14 = ShiftRightU32 -71724784, %13\n"
              "%15 = BitwiseAnd %14, 1\n"
              "BranchIfTrue L1, %15\n"
              "Discard\n"
              "MarkLabel L1\n"
              "Store{storage=Output} 10, 0, 3, R3\n"
              "Return\n");
}

// TrianglesAdjacency brings in six vertices, of which 0, 2 and 4 are the triangle's corners; only
// those may be copied, four position components each.
TEST_F(Emission, PassthroughGeometryCopiesTheTopologysVertices) {
    HeaderFields gs{ShaderStage::Geometry};
    gs.Passthrough = true;
    Host.GraphicsState.Topology = InputTopology::TrianglesAdjacency;
    const std::string text = EmitText({Exit()}, Header(gs))[0];
    std::string vertices;
    for (std::size_t at = text.find("Load{storage=Input} 23, "); at != std::string::npos;
         at = text.find("Load{storage=Input} 23, ", at + 1)) {
        // The searched text is 24 characters long, so this is the vertex index right behind it;
        // one digit is enough for six vertices.
        vertices += text.substr(at + 24, 1);
    }
    EXPECT_EQ(vertices, "000022224444");
    EXPECT_NE(text.find("EmitVertex\nEndPrimitive\nReturn\n"), std::string::npos) << text;

    Host.GraphicsState.Topology = InputTopology::Points;
    const std::string points = EmitText({Exit()}, Header(gs))[0];
    EXPECT_EQ(points.find("Input} 23, 1, "), std::string::npos) << points;
    EXPECT_NE(points.find("EmitVertex\nEndPrimitive\nReturn\n"), std::string::npos) << points;
}

// The stage before a passthrough geometry program may write any user attribute: each vertex hands
// every one on, after the position, except one the program writes itself, which keeps its own
// value (initialised, then stored).
TEST_F(Emission, PassthroughGeometryHandsOnEveryUserAttributeItDoesNotWrite) {
    HeaderFields gs{ShaderStage::Geometry};
    gs.Passthrough = true;
    Host.GraphicsState.Topology = InputTopology::Points;
    // 0xA8 lies 0x28 past 0x80, where the user attributes start; at 16 bytes each that is
    // attribute 2, component 2. RZ reads as 0, so the store writes the constant 0.
    const std::string text = EmitText({Ast(RZ, 0xA8), Exit()}, Header(gs))[0];
    std::string expected =
        "Store{storage=Output} 37, 2, 0, 0\n"
        "Store{storage=Output} 37, 2, 1, 0\n"
        "Store{storage=Output} 37, 2, 2, 0\n"
        "Store{storage=Output} 37, 2, 3, 1065353216\n"
        "MarkLabel L0\n"
        "Store{storage=Output} 37, 2, 2, 0\n"
        "%0 = Load{storage=Input} 23, 0, 0\n"
        "%1 = Load{storage=Input} 23, 0, 1\n"
        "%2 = Load{storage=Input} 23, 0, 2\n"
        "%3 = Load{storage=Input} 23, 0, 3\n"
        "Store{storage=Output} 23, 0, %0\n"
        "Store{storage=Output} 23, 1, %1\n"
        "Store{storage=Output} 23, 2, %2\n"
        "Store{storage=Output} 23, 3, %3\n";
    int next = 4;
    for (int a = 0; a < 32; a++) {
        // One stored component keeps the whole attribute out of the copy. It uses up no
        // temporaries, because next is not advanced.
        if (a == 2) continue;
        const std::string at = std::to_string(a) + ", ";
        for (int c = 0; c < 4; c++) {
            expected += "%" + std::to_string(next + c) + " = Load{storage=Input} 37, " + at + "0, " + std::to_string(c) + "\n";
        }
        for (int c = 0; c < 4; c++) {
            expected += "Store{storage=Output} 37, " + at + std::to_string(c) + ", %" + std::to_string(next + c) + "\n";
        }
        next += 4;
    }
    expected += "EmitVertex\nEndPrimitive\nReturn\n";
    EXPECT_EQ(text, expected);
}

// The times `needle` stands in `text`.
int Occurrences(const std::string& text, const std::string& needle) {
    // The search resumes one character further on, so overlapping matches would count too.
    int count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) count++;
    return count;
}

// Every EXIT of a passthrough geometry program's entry branches to one epilogue, which emits each
// input vertex of the triangle once however many EXITs there are, also when a store through a
// register address makes it select between the attributes written and those handed on.
TEST_F(Emission, PassthroughGeometryExitsShareOneEpilogue) {
    HeaderFields gs{ShaderStage::Geometry};
    gs.Passthrough = true;
    Host.GraphicsState.Topology = InputTopology::Triangles;
    // P0 depends on R10, which is loaded from an input, so translation cannot settle whether the
    // guarded EXITs are taken.
    const uint64_t setP0 = GuestCalls::IsetpU32(0, 10, 0, GuestCalls::Eq);
    const std::pair<const char*, std::vector<uint64_t>> cases[] = {
        {"one EXIT", {Exit()}},
        {"two EXITs", {Ald(10, 0x60), setP0, Exit(Guard(0)), Exit()}},
        {"three EXITs and a register store", {Ald(10, 0x60), setP0, Exit(Guard(0)), Mov32i(9, 0xD0), StageRules::AstAt(12, 9, 4),
                                              Exit(Guard(0, true)), Exit()}},
    };
    for (const auto& [name, ops] : cases) {
        SCOPED_TRACE(name);
        const std::string text = EmitText(ops, Header(gs))[0];
        // Three vertices give three emits; an epilogue copied to each of two EXITs would give six.
        EXPECT_EQ(Occurrences(text, "EmitVertex\n"), 3) << text;
        EXPECT_EQ(Occurrences(text, "EndPrimitive\n"), 1) << text;
        EXPECT_EQ(Occurrences(text, "Return\n"), 1) << text;
        EXPECT_TRUE(text.ends_with("EmitVertex\nEndPrimitive\nReturn\n")) << text;
    }
}

// "0x" and the 16 hexadecimal digits of an instruction word.
std::string WordText(uint64_t word) {
    // Prefix, 16 digits and terminator need 19 characters. The cast below matches %llX where
    // uint64_t is unsigned long.
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(word));
    return text;
}

// Debug mode puts a comment with address, word and name ahead of each op's code. The addresses
// skip 0x20 because every group of four words starts with one that is not an op, here at 0x00 and
// 0x20. The guarded op becomes a branch round its own code.
TEST_F(Emission, DebugCommentsGuardsAndOpsThatNeverRun) {
    Options.Flags = TranslationFlags::DebugMode;
    const uint64_t guarded = MovR(1, 2, Guard(0));
    // Predicate 7 is constantly true, so its inverse never holds: the op keeps its debug comment
    // but yields no code.
    const uint64_t never = MovR(3, 4, Guard(7, true));
    EXPECT_EQ(EmitText({guarded, never, S2r(0, 33), Exit()}).at(0),
              "MarkLabel L0\n"
              "Comment \"0x000008: " + WordText(guarded) + " Mov\"\n"
              "BranchIfFalse L1, P0\n"
              "R1 = Copy R2\n"
              "MarkLabel L1\n"
              "Comment \"0x000010: " + WordText(never) + " Mov\"\n"
              "Comment \"0x000018: " + WordText(S2r(0, 33)) + " S2r\"\n"
              "%0 = Load{storage=Input} 35, 0\n"
              "R0 = Copy %0\n"
              "Comment \"0x000028: " + WordText(Exit()) + " Exit\"\n"
              "Return\n");

    Options.Flags = TranslationFlags::None;
    EXPECT_EQ(EmitText({never, Exit()}).at(0), "MarkLabel L0\nReturn\n");
}

// Register 255 is the zero register, so the MovR into it leaves no line. Special register 32 packs
// three ids into one word, the second shifted by 16 and the third by 26: ids 1, 2 and 3 give
// 0x0C020001. Special registers 18 and 200 become the constants 1.0 and 0 without a load.
TEST_F(Emission, MovesAndSpecialRegisters) {
    const std::string text = EmitText({MovI(0, 0x80000), Mov32i(1, 0xDEADBEEF), MovR(255, 1), S2r(2, 32), S2r(3, 18),
                                       S2r(4, 200), S2r(5, 38), Exit()})[0];
    EXPECT_EQ(text,
              "MarkLabel L0\n"
              "R0 = Copy 524288\n"
              "R1 = Copy -559038737\n"
              "%0 = Load{storage=Input} 35, 0\n"
              "%1 = Load{storage=Input} 35, 1\n"
              "%2 = Load{storage=Input} 35, 2\n"
              "%3 = ShiftLeft %1, 16\n"
              "%4 = ShiftLeft %2, 26\n"
              "%5 = BitwiseOr %3, %4\n"
              "%6 = BitwiseOr %0, %5\n"
              "R2 = Copy %6\n"
              "R3 = Copy 1065353216\n"
              "R4 = Copy 0\n"
              "%7 = Load{storage=Input} 6, 1\n"
              "R5 = Copy %7\n"
              "Return\n");
}

// EXIT in a called function sets the exit flag (local memory 0 of this program) and returns; each
// call of a function that may exit tests the flag after the call and, when it is set, ends the
// invocation in turn: the entry with its epilogue (here a fragment program's colour), a subroutine
// by returning. The entry clears the flag first.
TEST_F(Emission, ExitInACalledFunctionEndsTheInvocationThroughEveryCaller) {
    GuestAssembler a;
    auto outer = a.NewLabel(), inner = a.NewLabel();
    a.Cal(outer);
    a.Emit(Exit());
    a.Bind(outer);
    a.Cal(inner);
    a.Emit(Ret());
    a.Bind(inner);
    // The guard leaves two ways out of inner: EXIT with the flag set, or RET with the flag still
    // 0, after which the callers carry on.
    a.Emit(Exit(Guard(0)));
    a.Emit(Ret());
    HeaderFields fs{ShaderStage::Fragment};
    fs.OmapTargets = 0x1;
    SetCode(a, Header(fs));
    const std::vector<std::string> functions = EmitCode();
    ASSERT_EQ(functions.size(), 3u);
    // The epilogue appears twice, once behind the flag test and once for the entry's own EXIT;
    // here the two are not merged as in a passthrough geometry program.
    EXPECT_EQ(functions[0],
              "Store{storage=LocalMemory} 0, 0\n"
              "MarkLabel L0\n"
              "Call 1\n"
              "%0 = Load{storage=LocalMemory} 0\n"
              "%1 = CompareNotEqual %0, 0\n"
              "BranchIfFalse L1, %1\n"
              "Store{storage=Output} 10, 0, 0, R0\n"
              "Return\n"
              "MarkLabel L1\n"
              "MarkLabel L2\n"
              "Store{storage=Output} 10, 0, 0, R0\n"
              "Return\n");
    // outer holds no EXIT of its own, yet it can end the invocation through inner, so the entry
    // has to test the flag after calling it.
    EXPECT_EQ(functions[1],
              "MarkLabel L0\n"
              "Call 2\n"
              "%0 = Load{storage=LocalMemory} 0\n"
              "%1 = CompareNotEqual %0, 0\n"
              "BranchIfFalse L1, %1\n"
              "Return\n"
              "MarkLabel L1\n"
              "MarkLabel L2\n"
              "Return\n");
    EXPECT_EQ(functions[2],
              "MarkLabel L0\n"
              "BranchIfFalse L1, P0\n"
              "Store{storage=LocalMemory} 0, 1\n"
              "Return\n"
              "MarkLabel L1\n"
              "Return\n");
}

// A called function gets its own list, without the stage's epilogue and, in a vertex program,
// without the entry's prologue: a point size stored there would undo one the program wrote before
// the call.
TEST_F(Emission, CalledFunctionsGetTheirOwnListAndNoPrologueOrEpilogue) {
    GuestAssembler a;
    auto callee = a.NewLabel();
    a.Cal(callee);
    a.Emit(Exit());
    a.Bind(callee);
    a.Emit(Mov32i(0, 7));
    a.Emit(Ret());
    // An empty header means a compute program. The callee holds no EXIT, so the entry neither
    // clears nor tests an exit flag.
    SetCode(a, {});
    std::vector<std::string> functions = EmitCode();
    ASSERT_EQ(functions.size(), 2u);
    EXPECT_EQ(functions[0], "MarkLabel L0\nCall 1\nMarkLabel L1\nReturn\n");
    EXPECT_EQ(functions[1], "MarkLabel L0\nR0 = Copy 7\nReturn\n");

    Options.Flags = TranslationFlags::None;
    SetCode(a, Header({}));
    functions = EmitCode();
    ASSERT_EQ(functions.size(), 2u);
    EXPECT_TRUE(functions[0].starts_with("%0 = Load{storage=ConstantBuffer} 0, 8\nStore{storage=Output} 22, %0\n"))
        << functions[0];
    EXPECT_EQ(functions[1], "MarkLabel L0\nR0 = Copy 7\nReturn\n");
}

}  // namespace
