#include "Kovrin.Graphics.Shader/Instructions/AttributeMap.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "tests/Kovrin.Graphics.Shader/Translation/TranslationHarness.h"

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;
using Instructions::InstEmitAluHelper;
using Instructions::InstEmitHelper;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IrDump;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using E = Translation::EmitterContextInsts;

namespace {

// The text between the entry function's first label and its end: the IR of the guest code alone
// (a vertex stage's prologue comes before the label).
std::string Body(const std::string& text) {
    const std::size_t at = text.find("MarkLabel L0\n");
    return at == std::string::npos ? text : text.substr(at + 13);
}

class AttributeEmitters : public TranslationHarness {
protected:
    std::string Emit(ShaderStage stage, const std::vector<uint64_t>& ops) {
        HeaderFields h;
        h.Stage = stage;
        return Body(EmitText(ops, Header(h)).at(0));
    }
};

TEST_F(AttributeEmitters, LoadsByStageAndOffset) {
    struct Case {
        ShaderStage Stage;
        uint64_t Op;
        std::string Ir;
    };
    const Case cases[] = {
        // Position w in a fragment shader is the fragment coordinate's w.
        {ShaderStage::Fragment, Ald(0, 0x7C), "%0 = Load{storage=Input} 9, 3\nR0 = Copy %0\n"},
        {ShaderStage::Fragment, Ipa(0, 0x2C8), "%0 = Load{storage=Input} 5, 2\nR0 = Copy %0\n"},
        // Point size is read by no stage: refused, reads 0.
        {ShaderStage::Vertex, Ald(0, 0x6C), "R0 = Copy 0\n"},
        // (A vertex stage's prologue has made %0.)
        {ShaderStage::Vertex, Ald(0, 0x2F8),
         "%1 = Load{storage=Input} 17\n%2 = Load{storage=Input} 3\n%3 = Subtract %1, %2\nR0 = Copy %3\n"},
        {ShaderStage::Vertex, Ald(0, 0x2FC), "%1 = Load{storage=Input} 39\nR0 = Copy %1\n"},
        // Instance and vertex ids are vertex inputs: another stage reads 0 (a tessellation stage
        // still copies its vertex index, RZ).
        {ShaderStage::TessellationEvaluation, Ald(0, 0x2F8), "%0 = Copy 0\nR0 = Copy 0\n"},
        {ShaderStage::Fragment, Ald(0, 0x2FC), "R0 = Copy 0\n"},
        // Position is no input of a vertex stage; only the registers up to R254 are written.
        {ShaderStage::Vertex, Ald(253, 0x70, 4), "R253 = Copy 0\nR254 = Copy 0\n"},
        {ShaderStage::Vertex, Ald(253, 0x84, 4),
         "%1 = Load{storage=Input} 37, 0, 1\nR253 = Copy %1\n%2 = Load{storage=Input} 37, 0, 2\nR254 = Copy %2\n"},
        // Back colours are constant: w 1.0, the others 0.0, not multiplied by SrcB.
        {ShaderStage::Fragment, Ipa(0, 0x2AC, 1, 2), "R0 = Copy 1065353216\n"},
        {ShaderStage::Fragment, Ipa(0, 0x2A0, 1, 2), "R0 = Copy 0\n"},
        {ShaderStage::Fragment, Ipa(0, 0x3FC), "%0 = Load{storage=Input} 14\nR0 = Copy %0\n"},
        {ShaderStage::Fragment, Ipa(0, 0x70),
         "%0 = Load{storage=Input} 9, 0\n%1 = Load{storage=ConstantBuffer} 0, 5, 0\n%2 = Divide.FP32 %0, %1\n"
         "R0 = Copy %2\n"},
        {ShaderStage::Geometry, Out(3), "EmitVertex\nEndPrimitive\n"},
        {ShaderStage::Geometry, Out(2), "EndPrimitive\n"},
    };
    for (const Case& c : cases) {
        const std::string ir = Emit(c.Stage, {c.Op, Exit()});
        EXPECT_EQ(ir, c.Ir + "Return\n") << std::hex << c.Op;
    }
    EXPECT_NE(std::find(Host.LogLines.begin(), Host.LogLines.end(),
                        "Attribute offset 0x6C (PointSize) is not valid for stage Vertex."),
              Host.LogLines.end());
}

TEST_F(AttributeEmitters, GeometryVertexIndexIsMaskedAndRangeChecked) {
    Host.GraphicsState.Topology = InputTopology::Triangles;
    const std::string ir = Emit(ShaderStage::Geometry, {Ald(0, 0xA4, 1, 5), Exit()});
    EXPECT_EQ(ir,
              "%0 = Copy R5\n"
              "%1 = CompareLessU32 %0, 3\n"
              "%2 = BitwiseAnd %0, 3\n"
              "%3 = Load{storage=Input} 37, 2, %2, 1\n"
              "%4 = ConditionalSelect %1, %3, 0\n"
              "R0 = Copy %4\n"
              "Return\n");
}

TEST_F(AttributeEmitters, StoresThroughTheMapAndFixedFunctionAttributes) {
    // Two words of user attribute 0, then the fog coordinate, which travels in the third component
    // of user attribute 16, whatever the program's own attributes are.
    const std::string ir = Emit(ShaderStage::Vertex, {Ast(4, 0x80, 2), Ast(255, 0x2E8), Exit()});
    EXPECT_EQ(ir,
              "Store{storage=Output} 37, 0, 0, R4\n"
              "Store{storage=Output} 37, 0, 1, R5\n"
              "Store{storage=Output} 37, 16, 2, 0\n"
              "Return\n");
}

TEST_F(AttributeEmitters, AttributeMapEntries) {
    using Instructions::AttributeMap;
    const AttributeMap::AttributeEntry* user = AttributeMap::Find(0xA4, false);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->BaseOffset, 0x80);
    EXPECT_EQ(user->IoVariable, IntermediateRepresentation::IoVariable::UserDefined);
    EXPECT_EQ(AttributeMap::Find(0x200, true), nullptr);
    EXPECT_EQ(AttributeMap::Find(0x1FC, true)->BaseOffset, 0x18);
    EXPECT_EQ(AttributeMap::Find(0x14, true)->IoVariable, IntermediateRepresentation::IoVariable::TessellationLevelInner);
    EXPECT_EQ(AttributeMap::Find(0x2DC, false)->IoVariable, IntermediateRepresentation::IoVariable::ClipDistance);
    EXPECT_EQ(AttributeMap::Find(0x2EC, false), nullptr);

    Translation::ShaderDefinitions vertex(ShaderStage::Vertex, GpuGraphicsState{}, false, 1, OutputTopology::PointList,
                                          0, {}, 0, false, false, true, 0, {});
    int location = -1;
    EXPECT_EQ(AttributeMap::GetIoVariable(vertex, 0xA4, location), IntermediateRepresentation::IoVariable::UserDefined);
    EXPECT_EQ(location, 2);
    EXPECT_EQ(AttributeMap::GetIoVariable(vertex, 0x2E0, location), IntermediateRepresentation::IoVariable::Invalid);
    EXPECT_TRUE(AttributeMap::HasPrimitiveVertex(ShaderStage::Geometry, false));
    EXPECT_FALSE(AttributeMap::HasPrimitiveVertex(ShaderStage::Geometry, true));
    EXPECT_FALSE(AttributeMap::HasPrimitiveVertex(ShaderStage::Vertex, false));
}

class FlowEmitters : public TranslationHarness {};

TEST_F(FlowEmitters, BranchesExitsAndSyncTargets) {
    GuestAssembler a;
    auto skip = a.NewLabel();
    auto next = a.NewLabel();
    auto join = a.NewLabel();
    a.Ssy(join);
    a.Bra(skip, Guard(1));  // guarded by P1: one BranchIfTrue on P1
    a.Emit(Mov32i(0, 1));
    a.Bind(skip);
    a.Bra(next);            // to the very next word: nothing
    a.Bind(next);
    a.Emit(Exit(Always, 0));  // condition code 0 never exits: nothing
    a.Emit(Sync());
    a.Bind(join);
    a.Emit(Exit());
    Host.Code = a.Bytes();
    Options.Flags = Translation::TranslationFlags::Compute;

    Kovrin::Common::Arena arena;
    Kovrin::Common::ArenaScope scope(arena);
    auto context = Translation::Translator::DecodeShader(0, Host, Options);
    Translation::ResourceManager resources(context->Definitions.Stage, Host, context->GetResourceReservations());
    auto code = Translation::Translator::EmitShader(*context, resources, context->Program, false, true);
    EXPECT_EQ(IrDump::Operations(code.at(0)),
              "MarkLabel L0\n"
              "%0 = Copy 0\n"  // the push's index for the one SYNC that returns to it
              "BranchIfTrue L1, P1\n"
              "MarkLabel L2\n"
              "R0 = Copy 1\n"
              "MarkLabel L1\n"
              "MarkLabel L3\n"
              "MarkLabel L4\n"
              "Branch L5\n"  // the SYNC with one target: a plain branch past the control word
              "MarkLabel L5\n"
              "Return\n");
}

// A host whose constant buffer 1 holds a jump table.
class JumpTableHost : public FakeGpuAccessor {
public:
    std::vector<uint32_t> Cb1Words;
    uint32_t ConstantBuffer1Read(int offset) override {
        const size_t index = static_cast<size_t>(offset) / 4;
        return offset >= 0 && index < Cb1Words.size() ? Cb1Words[index] : 0;
    }
    int QueryConstantBuffer1Size() override { return static_cast<int>(Cb1Words.size() * 4); }
};

// The IR of a compute program whose BRX at 0x28 jumps through the table at 0x10 of constant buffer
// 1 (entries relative to 0x30), clamped to `maxIndex`; `tail` follows the BRX.
std::string IndirectBranchIr(JumpTableHost& host, uint32_t maxIndex, const std::vector<uint64_t>& tail) {
    GuestAssembler a;
    a.Emit(ImnmxI(1, 0, maxIndex));
    a.Emit(ShlI(2, 1, 2));
    a.Emit(Ldc(3, 2, 1, 0x10));
    a.Emit(Brx(3));
    for (uint64_t op : tail) a.Emit(op);
    host.Code = a.Bytes();
    Translation::TranslationOptions options{Translation::TargetLanguage::Spirv, Translation::HostApi::Vulkan,
                                            Translation::TranslationFlags::Compute};
    Kovrin::Common::Arena arena;
    Kovrin::Common::ArenaScope scope(arena);
    auto context = Translation::Translator::DecodeShader(0, host, options);
    Translation::ResourceManager resources(context->Definitions.Stage, host, context->GetResourceReservations());
    auto code = Translation::Translator::EmitShader(*context, resources, context->Program, false, true);
    return IrDump::Operations(code.at(0));
}

TEST_F(FlowEmitters, IndirectBranchesChainOrCompareTheirTargets) {
    JumpTableHost host;
    host.Cb1Words = {0, 0, 0, 0, 0, 0x18, 0};  // targets 0x30, 0x48 and 0x30 again
    // Each target has one predecessor and lies after the branch: the chain form.
    EXPECT_EQ(IndirectBranchIr(host, 2, {Exit(), Exit(), Exit()}),
              "MarkLabel L0\n"
              "%0 = MinimumU32 R0, 2\n"  // the IMNMX that clamps the index
              "%1 = MaximumU32 R0, 2\n"
              "%2 = ConditionalSelect -1, %0, %1\n"
              "R1 = Copy %2\n"
              "%3 = ShiftLeft R1, 2\n"  // the SHL that scales it
              "%4 = CompareLessU32 2, 32\n"
              "%5 = ConditionalSelect %4, %3, 0\n"
              "R2 = Copy %5\n"
              "%6 = Add R2, 16\n"  // the LDC that reads the table entry
              "%7 = ShiftRightU32 %6, 2\n"
              "%8 = Add %7, 0\n"
              "%9 = ShiftRightU32 %8, 2\n"
              "%10 = BitwiseAnd %8, 3\n"
              "%11 = Load{storage=ConstantBuffer} 1, 0, %9, %10\n"
              "R3 = Copy %11\n"
              "%12 = Add R3, 48\n"
              "Branch L1\n"
              "MarkLabel L1\n"
              "%13 = CompareEqual %12, 48\n"
              "BranchIfFalse L2, %13\n"
              "Return\n"
              "MarkLabel L2\n"  // 0x38 is reached by nothing, so it is no block
              "Return\n");

    // The block at 0x38 is also reached by falling through from 0x30: the compare form, highest
    // address first, one test per address, the lowest reached by a plain branch.
    host.Cb1Words = {0, 0, 0, 0, 0, 0x8, 0x18};  // targets 0x30, 0x38 and 0x48
    EXPECT_EQ(IndirectBranchIr(host, 2, {Mov32i(0, 1), Exit(), Exit()}),
              "MarkLabel L0\n"
              "%0 = MinimumU32 R0, 2\n"
              "%1 = MaximumU32 R0, 2\n"
              "%2 = ConditionalSelect -1, %0, %1\n"
              "R1 = Copy %2\n"
              "%3 = ShiftLeft R1, 2\n"
              "%4 = CompareLessU32 2, 32\n"
              "%5 = ConditionalSelect %4, %3, 0\n"
              "R2 = Copy %5\n"
              "%6 = Add R2, 16\n"  // the LDC that reads the table entry
              "%7 = ShiftRightU32 %6, 2\n"
              "%8 = Add %7, 0\n"
              "%9 = ShiftRightU32 %8, 2\n"
              "%10 = BitwiseAnd %8, 3\n"
              "%11 = Load{storage=ConstantBuffer} 2, 0, %9, %10\n"
              "R3 = Copy %11\n"
              "%12 = Add R3, 48\n"
              "%13 = CompareEqual %12, 72\n"
              "BranchIfTrue L1, %13\n"
              "%14 = CompareEqual %12, 56\n"
              "BranchIfTrue L2, %14\n"
              "Branch L3\n"
              "MarkLabel L3\n"
              "R0 = Copy 1\n"
              "MarkLabel L2\n"
              "Return\n"
              "MarkLabel L1\n"
              "Return\n");
}

// Helpers on a bare context: the IR they append.
class Helpers : public ::testing::Test {
protected:
    Kovrin::Common::Arena Arena;
    Kovrin::Common::ArenaScope Scope{Arena};
    Translation::EmitterContext Context;

    std::string Text() const { return IrDump::Operations(Context.Operations); }
};

TEST_F(Helpers, DestinationsAndConstants) {
    InstEmitHelper::SetDest(Context, OperandHelper::MakeLocal(), 255, false);
    EXPECT_EQ(Text(), "");
    InstEmitHelper::SetDest(Context, OperandHelper::MakeLocal(), 3, true);
    EXPECT_EQ(Text(), "%0 = UnpackDouble2x32 %1\nR3 = Copy %0\n%2 = UnpackDouble2x32{index=1} %1\nR3 = Copy %2\n");

    const auto halves = InstEmitHelper::GetHalfSrc(240, 0);
    EXPECT_EQ(halves[0]->Value, 0x3F800000);
    EXPECT_EQ(halves[1]->Value, 0);
    EXPECT_EQ(InstEmitHelper::GetHalfSrc(0xC0003C00)[1]->Value, static_cast<int32_t>(0xC0000000));
    EXPECT_EQ(InstEmitHelper::GetImm20Source(0x80000)->Value, -524288);
    EXPECT_EQ(InstEmitHelper::GetFloatImm20Source(0x3F800)->Value, 0x3F800000);
    EXPECT_EQ(InstEmitHelper::GetCbufSource(2, 5)->Value, 2 << 27 | 5);
}

TEST_F(Helpers, ArithmeticHelpers) {
    Operand* a = OperandHelper::MakeLocal();
    EXPECT_EQ(InstEmitAluHelper::Extend(Context, a, 6), a);
    EXPECT_EQ(InstEmitAluHelper::GetPredLogicalOp(Context, 3, a, OperandHelper::MakeLocal()), a);
    InstEmitAluHelper::SetZnFlags(Context, a, false);
    EXPECT_EQ(Text(), "");

    InstEmitHelper::ZeroExtendTo32(Context, a, 16);
    InstEmitAluHelper::Extend(Context, a, 9);
    EXPECT_EQ(Text(),
              "%0 = BitwiseAnd %1, 65535\n"
              "%2 = ShiftRightU32 %1, 8\n"
              "%3 = BitfieldExtractS32 %2, 0, 8\n");

    Context.Operations.clear();
    InstEmitAluHelper::SetFPZnFlags(Context, a, true, Instruction::FP64);
    EXPECT_EQ(Text(),
              "%0 = ConvertFP32ToFP64 0\n"
              "%1 = CompareEqual.FP64 %2, %0\n"
              "Z = Copy %1\n"
              "%3 = CompareLess.FP64 %2, %0\n"
              "N = Copy %3\n");

    EXPECT_EQ(InstEmitAluHelper::GetIntMax(Decoders::IDstFmt::U32), -1);
    EXPECT_EQ(InstEmitAluHelper::GetIntMin(Decoders::ISrcDstFmt::S8), -128);
    try {
        InstEmitAluHelper::GetIntMin(Decoders::IDstFmt::U64);
        ADD_FAILURE() << "no failure";
    } catch (const ArgumentException& e) {
        EXPECT_EQ(ErrorText(e), "ArgumentException: The type \"U64\" is not a supported integer type.");
    }
    EXPECT_THROW(InstEmitHelper::GetHalfUnpacked(Context, a, static_cast<Decoders::HalfSwizzle>(4)), ArgumentException);
}

TEST_F(Helpers, BuilderForms) {
    Operand* a = OperandHelper::MakeLocal();
    E::FPSaturate(Context, a, Instruction::FP64);
    E::FPSaturate(Context, a, Instruction::FP32);
    E::Copy(Context, OperandHelper::MakeConstant(0), a);
    E::StoreIndexed(Context, IntermediateRepresentation::StorageKind::Output, 22, nullptr, {}, a);
    auto [result, valid] = E::Shuffle(Context, a, OperandHelper::MakeConstant(1), OperandHelper::MakeConstant(31));
    EXPECT_NE(result, valid);
    EXPECT_EQ(Text(),
              "%0 = PackDouble2x32 0, 0\n"
              "%1 = PackDouble2x32 0, 1072693248\n"
              "%2 = Clamp.FP64 %3, %0, %1\n"
              "%4 = Clamp.FP32 %3, 0, 1065353216\n"
              "Store{storage=Output} 22, %3\n"
              "%5, %6 = Shuffle %3, 1, 31\n");
    Operand* label = OperandHelper::MakeLabel();
    EXPECT_EQ(E::BranchIfTrue(Context, label, a), label);
}

}  // namespace
