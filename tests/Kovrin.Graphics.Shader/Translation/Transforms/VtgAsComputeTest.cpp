// Vertex and geometry programs run as compute programs: their input, output and primitive
// operations as IR dumps after the transforms ran.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/GeometryToCompute.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/TransformPasses.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/VertexToCompute.h"
#include "tests/Kovrin.Graphics.Shader/Translation/Optimizations/OptimizerTestSupport.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::IoVariable;
using Translation::FeatureFlags;

// Builds a small guest program with the fixture's builder, runs the transform passes over it and
// compares the resulting IR text. A test sets the fields it needs (topology, invocations,
// attribute types), appends operations, ends with a return and then calls Transformed, which lays
// out the input and output words, creates the resource manager and dumps the blocks. Values that
// have to show up in the dump go through Keep, which appears there as a store to storage buffer 2.
// Fields must be set before Transformed, since it reads them only then.
class VtgAsComputeTest : public OptimizerFixture {
protected:
    // Vertex stage: outputs are the position, the point size and user attribute 0 (9 words);
    // inputs, for a geometry stage, the same.
    Translation::ShaderDefinitions Definitions(ShaderStage stage) {
        // The fields are read at call time, so a change to threads, topology or maxOutputVertices
        // counts only if it is made before Transformed. The strides in the geometry dumps come
        // from here: 4 vertices give 4 vertex slots and 5 index slots per invocation.
        return Translation::ShaderDefinitions(stage, state, false, threads, topology, maxOutputVertices, {}, 0, false,
                                              false, true, 0, {});
    }

    // Runs the whole sequence on the program built so far: word layout, resource manager, local
    // memories, blocks, passes, dump. The layout has to exist before the manager, which takes the
    // reservations, and the local memories before the passes, whose output addresses them by
    // number. The default feature flag turns the compute rewrite on; passing None shows a program
    // left alone.
    std::string Transformed(ShaderStage stage, FeatureFlags features = FeatureFlags::VtgAsCompute) {
        Translation::ResourceReservations reservations(false, true);
        Translation::IoUsage usage;
        // Bit 0 alone, so only user attribute 0 receives words. Tests that name attribute 5, 20 or
        // 31 rely on those locations having none.
        usage.UserAttributeMask = 1;
        // The returned count is the stride between vertices in the buffers. Position takes words 0
        // to 3, the point size word 4 and attribute 0 words 5 to 8, so both sides use 9, the
        // factor seen in the geometry dumps. Another attribute in the mask would change that
        // factor and the word numbers expected below.
        reservations.InputWordsPerVertex = reservations.FillIoOffsetMap(accessor, StorageKind::Input, usage);
        reservations.OutputWordsPerVertex = reservations.FillIoOffsetMap(accessor, StorageKind::Output, usage);
        const Translation::ShaderDefinitions definitions = Definitions(stage);
        // A new manager for each call, so a test that transforms several programs in a loop does
        // not carry resources from one case into the next.
        manager = std::make_unique<Translation::ResourceManager>(stage, accessor, reservations);
        // The numbers after LocalMemory in the dumps depend on the stage. Memory 0 holds the
        // output vertex in both. For a vertex program, 1 is the vertex index and 2 the index used
        // by attributes that do not step per vertex; for a geometry program, 1 maps the
        // primitive's vertices to vertex indices, 2 counts emitted vertices and 3 counts written
        // index slots.
        manager->SetVertexAsComputeLocalMemories(stage, definitions.InputTopology());
        Build();
        // The context takes the blocks, so it is set up after Build. API and target language are
        // fixed, which keeps the dumps the same for every test here.
        Translation::TransformContext context{&hfm, blocks, definitions, *manager, accessor, features,
                                              Translation::HostApi::Vulkan, Translation::TargetLanguage::Spirv, stage};
        Translation::Transforms::TransformPasses::RunAll(context);
        return Dump();
    }

    // The geometry program of `invocations` per primitive and up to 4 vertices that only ends its
    // primitive, transformed.
    std::string EndPrimitiveOnly(int invocations) {
        // Set before Transformed, which passes both values on through Definitions.
        threads = invocations;
        maxOutputVertices = 4;
        b.Op(Instruction::EndPrimitive, nullptr);
        b.Return();
        return Transformed(ShaderStage::Geometry);
    }

    // Appends a load of a graphics input and returns its result. The variable's number is the
    // first source and the indices follow in the order given: location then component for a vertex
    // attribute, location, vertex, component for a geometry one, and vertex then component for a
    // geometry position.
    Operand* In(IoVariable variable, std::initializer_list<Operand*> indices = {}) {
        std::vector<Operand*> sources{b.Const(static_cast<int>(variable))};
        sources.insert(sources.end(), indices.begin(), indices.end());
        Operation* load = Operation::New(Instruction::Load, StorageKind::Input, b.Local(), sources);
        b.Append(load);
        return load->Dest();
    }

    // Tests change attribute types or the topology in here before transforming. GoogleTest makes a
    // new fixture object for each test, so such a change does not reach the next test; within one
    // test it stays until overwritten.
    GpuGraphicsState state{};
    int threads = 1;
    OutputTopology topology = OutputTopology::TriangleStrip;
    int maxOutputVertices = 4;
    std::unique_ptr<Translation::ResourceManager> manager;
    // Declared before the helper manager on purpose: members are initialised in declaration order,
    // and the manager is constructed from this list.
    std::vector<IR::Function*> functions{nullptr};
    Translation::HelperFunctionManager hfm{functions, ShaderStage::Vertex};
};

TEST_F(VtgAsComputeTest, VertexBuiltInsReadTheGlobalIdTheVertexInfoAndTheIndexTheProloguePrepared) {
    // The instance id becomes component 1 of the global id (input 15), so one row of the dispatch
    // is one instance. The instance index on the next line adds word 3 of the constant buffer's
    // first entry to the same component.
    Keep(In(IoVariable::InstanceId), 0);
    Keep(In(IoVariable::InstanceIndex), 1);
    // Vertex id and vertex index both turn into a plain read of local memory 1, with no base added
    // at the load. The base vertex is read apart from them, as word 2 of the constant buffer's
    // first entry.
    Keep(In(IoVariable::VertexId), 2);
    Keep(In(IoVariable::VertexIndex), 3);
    Keep(In(IoVariable::BaseVertex), 4);
    // A load of the global id is already valid in a compute program, so it passes through with its
    // component unchanged.
    Keep(In(IoVariable::GlobalId, {b.Const(0)}), 5);
    b.Return();
    EXPECT_EQ(Transformed(ShaderStage::Vertex),
              "B0 preds()\n"
              "  %0 = Load{storage=Input} 15, 1\n"
              "  Store{storage=StorageBuffer} 2, 0, %0\n"
              "  %1 = Load{storage=ConstantBuffer} 1, 0, 3\n"
              "  %2 = Load{storage=Input} 15, 1\n"
              "  %3 = Add %1, %2\n"
              "  Store{storage=StorageBuffer} 2, 1, %3\n"
              "  %4 = Load{storage=LocalMemory} 1\n"
              "  Store{storage=StorageBuffer} 2, 2, %4\n"
              "  %5 = Load{storage=LocalMemory} 1\n"
              "  Store{storage=StorageBuffer} 2, 3, %5\n"
              "  %6 = Load{storage=ConstantBuffer} 1, 0, 2\n"
              "  Store{storage=StorageBuffer} 2, 4, %6\n"
              "  %7 = Load{storage=Input} 15, 0\n"
              "  Store{storage=StorageBuffer} 2, 5, %7\n"
              "  Return\n");
}

// The texel is offset + index × stride + component. Word 1 of the attribute's offset entry picks
// the index: local memory 2 when it is set, local memory 1 otherwise. With offset 10, index 4 and
// stride 3, component 2 is read at 10 + 12 + 2 = 24. The binding follows the location: attribute 3
// uses binding 5, while attribute 1 in the packed test uses binding 3.
TEST_F(VtgAsComputeTest, AVertexAttributeIsFetchedFromItsVertexBuffer) {
    // Component 2 may be absent from the bound format, so a constant buffer word chooses between
    // the fetched value and 0.
    Keep(In(IoVariable::UserDefined, {b.Const(3), b.Const(2)}), 0);
    // Component 0 needs neither the added offset nor the select, which is why its half of the dump
    // is shorter.
    Keep(In(IoVariable::UserDefined, {b.Const(3), b.Const(0)}), 1);
    b.Return();
    EXPECT_EQ(Transformed(ShaderStage::Vertex),
              "B0 preds()\n"
              "  %0 = Load{storage=LocalMemory} 1\n"
              "  %1 = Load{storage=LocalMemory} 2\n"
              "  %2 = Load{storage=ConstantBuffer} 1, 3, 3, 0\n"
              "  %3 = Load{storage=ConstantBuffer} 1, 3, 3, 1\n"
              "  %4 = ConditionalSelect %3, %1, %0\n"
              "  %5 = Load{storage=ConstantBuffer} 1, 2, 3, 0\n"
              "  %6 = Multiply %4, %5\n"
              "  %7 = Add %2, %6\n"
              "  %8 = Add %7, 2\n"
              "  %9 = TextureSample{index=1, type=0x2, format=0, flags=0x8, set=2, binding=5} %8\n"
              "  %10 = Load{storage=ConstantBuffer} 1, 2, 3, 2\n"
              "  %11 = ConditionalSelect %10, %9, 0\n"
              "  Store{storage=StorageBuffer} 2, 0, %11\n"
              "  %12 = Load{storage=LocalMemory} 1\n"
              "  %13 = Load{storage=LocalMemory} 2\n"
              "  %14 = Load{storage=ConstantBuffer} 1, 3, 3, 0\n"
              "  %15 = Load{storage=ConstantBuffer} 1, 3, 3, 1\n"
              "  %16 = ConditionalSelect %15, %13, %12\n"
              "  %17 = Load{storage=ConstantBuffer} 1, 2, 3, 0\n"
              "  %18 = Multiply %16, %17\n"
              "  %19 = Add %14, %18\n"
              "  %20 = TextureSample{index=1, type=0x2, format=0, flags=0x8, set=2, binding=5} %19\n"
              "  Store{storage=StorageBuffer} 2, 1, %20\n"
              "  Return\n");
}

// The fallback is written as raw bits: 1065353216 is 0x3F800000, the float 1.0, while the integer
// types take a plain 1. Using one pattern for both would give a shader a huge integer or a tiny
// denormal float.
TEST_F(VtgAsComputeTest, TheFourthComponentAnAttributeLacksIsOneOfItsType) {
    // Scaled attributes are converted to float after the read, so they take the integer 1 too.
    const std::pair<AttributeType, const char*> cases[] = {
        {AttributeType::Float, "1065353216"},   {AttributeType::Sint, "1"},    {AttributeType::Uint, "1"},
        {AttributeType::Sscaled, "1"},          {AttributeType::Uscaled, "1"},
    };
    for (const auto& [type, one] : cases) {
        // Starts an empty program; otherwise the operations of earlier cases would shift the
        // temporaries and the search for %10 and %9 would miss.
        Reset();
        state.AttributeTypes[2] = type;
        Keep(In(IoVariable::UserDefined, {b.Const(2), b.Const(3)}), 0);
        b.Return();
        const std::string dump = Transformed(ShaderStage::Vertex);
        // Only the select is searched for, since the address part is covered by the previous test.
        // The numbers are fixed by component 3: adding it gives %8, the fetch %9 and the presence
        // word %10.
        EXPECT_NE(dump.find("= ConditionalSelect %10, %9, " + std::string(one) + "\n"), std::string::npos)
            << AttributeTypeExtensions::Name(type) << "\n" << dump;
    }
}

// A packed attribute is a single texel, so the address has no component added and the component is
// chosen by a bit in the fetch: index=1 for x, index=8 (1 << 3) for w. Shifting left and then
// arithmetically right by 32 minus the field's width extends the sign: 22 for 10 bits, 30 for 2
// bits. The factors are raw floats, 989855744 being 1/512 and 1056964608 being 0.5, so raw x 0x200
// becomes -512 and then -1.0, and raw w 2 becomes -2 and then -1.0.
TEST_F(VtgAsComputeTest, APackedSignedAttributeIsSignExtendedAndNormalised) {
    state.AttributeTypes[1] = AttributeType::Float | AttributeType::Packed | AttributeType::PackedRgb10A2Signed;
    // x and w are read because their fields differ in width, which gives both shift amounts and
    // both factors.
    Keep(In(IoVariable::UserDefined, {b.Const(1), b.Const(0)}), 0);
    Keep(In(IoVariable::UserDefined, {b.Const(1), b.Const(3)}), 1);
    b.Return();
    EXPECT_EQ(Transformed(ShaderStage::Vertex),
              "B0 preds()\n"
              "  %0 = Load{storage=LocalMemory} 1\n"
              "  %1 = Load{storage=LocalMemory} 2\n"
              "  %2 = Load{storage=ConstantBuffer} 1, 3, 1, 0\n"
              "  %3 = Load{storage=ConstantBuffer} 1, 3, 1, 1\n"
              "  %4 = ConditionalSelect %3, %1, %0\n"
              "  %5 = Load{storage=ConstantBuffer} 1, 2, 1, 0\n"
              "  %6 = Multiply %4, %5\n"
              "  %7 = Add %2, %6\n"
              "  %8 = TextureSample{index=1, type=0x2, format=0, flags=0x8, set=2, binding=3} %7\n"
              "  %9 = ShiftLeft %8, 22\n"
              "  %10 = ShiftRightS32 %9, 22\n"
              "  %11 = ConvertS32ToFP32 %10\n"
              "  %12 = Multiply.FP32 %11, 989855744\n"
              "  Store{storage=StorageBuffer} 2, 0, %12\n"
              "  %13 = Load{storage=LocalMemory} 1\n"
              "  %14 = Load{storage=LocalMemory} 2\n"
              "  %15 = Load{storage=ConstantBuffer} 1, 3, 1, 0\n"
              "  %16 = Load{storage=ConstantBuffer} 1, 3, 1, 1\n"
              "  %17 = ConditionalSelect %16, %14, %13\n"
              "  %18 = Load{storage=ConstantBuffer} 1, 2, 1, 0\n"
              "  %19 = Multiply %17, %18\n"
              "  %20 = Add %15, %19\n"
              "  %21 = TextureSample{index=8, type=0x2, format=0, flags=0x8, set=2, binding=3} %20\n"
              "  %22 = ShiftLeft %21, 30\n"
              "  %23 = ShiftRightS32 %22, 30\n"
              "  %24 = ConvertS32ToFP32 %23\n"
              "  %25 = Multiply.FP32 %24, 1056964608\n"
              "  Store{storage=StorageBuffer} 2, 1, %25\n"
              "  Return\n");
}

// Each output access becomes a local memory access at a fixed word: position y is word 1,
// attribute 0 z is 5 + 2 = 7 and the point size is word 4. Nothing goes to the output buffer at
// the store itself.
TEST_F(VtgAsComputeTest, VertexOutputsAreWordsOfTheLocalVertexData) {
    b.Op(Instruction::Store, nullptr, {b.Const(static_cast<int>(IoVariable::Position)), b.Const(1), b.Const(7)})->StorageKind =
        StorageKind::Output;
    b.Op(Instruction::Store, nullptr, {b.Const(static_cast<int>(IoVariable::UserDefined)), b.Const(0), b.Const(2), b.Const(9)})
        ->StorageKind = StorageKind::Output;
    // A program may read back its own output. The load has to use the same word as a store would,
    // or it would return another variable's value.
    Operation* read = b.Op(Instruction::Load, b.Local(), {b.Const(static_cast<int>(IoVariable::PointSize))});
    read->StorageKind = StorageKind::Output;
    Keep(read->Dest());
    b.Op(Instruction::Store, nullptr, {b.Const(static_cast<int>(IoVariable::UserDefined)), b.Const(5), b.Const(0), b.Const(9)})
        ->StorageKind = StorageKind::Output;  // no word: logged, and the value goes nowhere
    b.Return();
    EXPECT_EQ(Transformed(ShaderStage::Vertex),
              "B0 preds()\n"
              "  Store{storage=LocalMemory} 0, 1, 7\n"
              "  Store{storage=LocalMemory} 0, 7, 9\n"
              "  %0 = Load{storage=LocalMemory} 0, 4\n"
              "  Store{storage=StorageBuffer} 2, 0, %0\n"
              "  %1 = Copy 9\n"
              "  Return\n");
    // Exactly one line: the store to attribute 5 is reported once, and the three accesses that
    // have words log nothing.
    EXPECT_EQ(accessor.LogLines, (std::vector<std::string>{"Invalid output \"UserDefined\"."}));
}

TEST_F(VtgAsComputeTest, AnOutputAddressedAtRunTimeFindsItsWordOrChangesNothing) {
    // Only user attribute 0 has words (5 to 8). Location and component come from memory: the word
    // is 5 + 4 × (the attributes with words below the location) + the component when the location
    // has words, else word 0, which a store writes back unchanged and a load reads as an attribute
    // never written: 1.0 as its fourth component, else 0.
    Operand* location = Opaque(b.Local(), 0);
    // Opaque values appear as loads from storage buffer 1, so the passes cannot fold them to
    // constants and have to emit the run-time address.
    Operand* component = Opaque(b.Local(), 1);
    // With location 0 and component 2, the bit test succeeds, no attribute lies below, and the
    // word is 5 + 0 × 4 + 2 = 7. With location 1 the bit is clear, so word 0 is loaded and stored
    // back. The comparison with 32 is needed because the shift uses only the low five bits:
    // location 32 would otherwise pass for location 0.
    b.Op(Instruction::Store, nullptr, {b.Const(static_cast<int>(IoVariable::UserDefined)), location, component, b.Const(9)})
        ->StorageKind = StorageKind::Output;
    // The load computes the address again, %19 to %33 repeating %2 to %16. It needs a second
    // select at the end, because word 0, read when the location has no words, belongs to the
    // position and must not be returned.
    Operation* read =
        b.Op(Instruction::Load, b.Local(), {b.Const(static_cast<int>(IoVariable::UserDefined)), location, component});
    read->StorageKind = StorageKind::Output;
    Keep(read->Dest());
    b.Return();
    EXPECT_EQ(Transformed(ShaderStage::Vertex),
              "B0 preds()\n"
              "  %0 = Load{storage=StorageBuffer} 1, 0\n"
              "  %1 = Load{storage=StorageBuffer} 1, 1\n"
              "  %2 = CompareLessU32 %0, 32\n"
              "  %3 = BitwiseAnd %0, 31\n"
              "  %4 = ShiftRightU32 1, %3\n"
              "  %5 = BitwiseAnd %4, 1\n"
              "  %6 = CompareNotEqual %5, 0\n"
              "  %7 = LogicalAnd %2, %6\n"
              "  %8 = ShiftLeft 1, %3\n"
              "  %9 = Subtract %8, 1\n"
              "  %10 = BitwiseAnd 1, %9\n"
              "  %11 = BitCount %10\n"
              "  %12 = BitwiseAnd %1, 3\n"
              "  %13 = ShiftLeft %11, 2\n"
              "  %14 = Add %13, %12\n"
              "  %15 = Add 5, %14\n"
              "  %16 = ConditionalSelect %7, %15, 0\n"
              "  %17 = Load{storage=LocalMemory} 0, %16\n"
              "  %18 = ConditionalSelect %7, 9, %17\n"
              "  Store{storage=LocalMemory} 0, %16, %18\n"
              "  %19 = CompareLessU32 %0, 32\n"
              "  %20 = BitwiseAnd %0, 31\n"
              "  %21 = ShiftRightU32 1, %20\n"
              "  %22 = BitwiseAnd %21, 1\n"
              "  %23 = CompareNotEqual %22, 0\n"
              "  %24 = LogicalAnd %19, %23\n"
              "  %25 = ShiftLeft 1, %20\n"
              "  %26 = Subtract %25, 1\n"
              "  %27 = BitwiseAnd 1, %26\n"
              "  %28 = BitCount %27\n"
              "  %29 = BitwiseAnd %1, 3\n"
              "  %30 = ShiftLeft %28, 2\n"
              "  %31 = Add %30, %29\n"
              "  %32 = Add 5, %31\n"
              "  %33 = ConditionalSelect %24, %32, 0\n"
              "  %34 = Load{storage=LocalMemory} 0, %33\n"
              "  %35 = CompareEqual %1, 3\n"
              "  %36 = ConditionalSelect %35, 1065353216, 0\n"
              "  %37 = ConditionalSelect %24, %34, %36\n"
              "  Store{storage=StorageBuffer} 2, 0, %37\n"
              "  Return\n");
}

TEST_F(VtgAsComputeTest, AnAttributeWithoutWordsReadsAsNeverWrittenAndNoInputOrOutputStays) {
    // Only user attribute 0 has words. A compute module has no graphics input or output to leave a
    // load of another one to: it reads what an attribute never written reads, 1.0 as the fourth
    // component and 0 otherwise, and so does any other variable without a word (0).
    struct Case {
        // Shown by the trace when a case fails, since the cases share one expectation.
        const char* Name;
        ShaderStage Stage;
        StorageKind Kind;
        IoVariable Variable;
        // Geometry inputs list location, vertex and component; outputs have no vertex index, so
        // they list location and component.
        std::vector<int> Indices;
        // The expected constant as the dump prints it, in raw bits: 1065353216 is the float 1.0.
        const char* Value;
        // A geometry input without words is silent, whereas the output and vertex input cases each
        // log one line.
        const char* Logged;  // null: nothing
    };
    const Case cases[] = {
        {"geometry input 20.w", ShaderStage::Geometry, StorageKind::Input, IoVariable::UserDefined, {20, 1, 3},
         "1065353216", nullptr},
        {"geometry input 20.y", ShaderStage::Geometry, StorageKind::Input, IoVariable::UserDefined, {20, 1, 1}, "0",
         nullptr},
        {"geometry output 20.w", ShaderStage::Geometry, StorageKind::Output, IoVariable::UserDefined, {20, 3},
         "1065353216", "Invalid output \"UserDefined\"."},
        {"vertex output 31.x", ShaderStage::Vertex, StorageKind::Output, IoVariable::UserDefined, {31, 0}, "0",
         "Invalid output \"UserDefined\"."},
        {"vertex output layer", ShaderStage::Vertex, StorageKind::Output, IoVariable::Layer, {}, "0",
         "Invalid output \"Layer\"."},
        {"vertex input front facing", ShaderStage::Vertex, StorageKind::Input, IoVariable::FrontFacing, {}, "0",
         "Invalid input \"FrontFacing\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        // The accessor is shared by the cases, so lines left from one would fail the comparison in
        // the next.
        accessor.LogLines.clear();
        std::vector<Operand*> sources{b.Const(static_cast<int>(c.Variable))};
        for (int index : c.Indices) sources.push_back(b.Const(index));
        Operation* load = Operation::New(Instruction::Load, c.Kind, b.Local(), sources);
        b.Append(load);
        Keep(load->Dest());
        b.Return();
        // The load must shrink to one copy of a constant, with no buffer or local memory access
        // left and no graphics input or output.
        EXPECT_EQ(Transformed(c.Stage), std::string("B0 preds()\n"
                                                     "  %0 = Copy ") +
                                            c.Value +
                                            "\n"
                                            "  Store{storage=StorageBuffer} 2, 0, %0\n"
                                            "  Return\n");
        // Compares the whole list, so an extra line fails as well as a missing one.
        EXPECT_EQ(accessor.LogLines, c.Logged ? std::vector<std::string>{c.Logged} : std::vector<std::string>{});
    }
}

// Two ways to be left alone: a vertex program without the feature flag, and a fragment program
// with it. Both conditions, flag and stage, have to hold before anything is rewritten.
TEST_F(VtgAsComputeTest, OtherStagesAndProgramsNotRunAsComputeStay) {
    for (auto [stage, features] : {std::pair{ShaderStage::Vertex, FeatureFlags::None},
                                   std::pair{ShaderStage::Fragment, FeatureFlags::VtgAsCompute}}) {
        Reset();
        Keep(In(IoVariable::InstanceId));
        // Placed in stages that are not geometry just to show that the operation survives; under
        // the rewrite a geometry program's EmitVertex turns into buffer stores.
        b.Op(Instruction::EmitVertex, nullptr);
        b.Return();
        EXPECT_EQ(Transformed(stage, features),
                  "B0 preds()\n"
                  "  %0 = Load{storage=Input} 16\n"
                  "  Store{storage=StorageBuffer} 2, 0, %0\n"
                  "  EmitVertex\n"
                  "  Return\n");
    }
}

// Both operations take the old value of a counter as their slot and store it back plus one. The
// primitive number is global id y × a constant buffer word + x. If that word is 3 and the global
// id is (1, 2, 0), the primitive is 7: vertices start at 7 × 4 = 28 and index slots at 7 × 5 = 35.
// EmitVertex writes 28 to slot 35 and copies the 9 local words to 252 through 260; EndPrimitive
// writes -1 to slot 36.
TEST_F(VtgAsComputeTest, GeometryEmitVertexAndEndPrimitiveAppendToTheOutputBuffers) {
    b.Op(Instruction::EmitVertex, nullptr);
    // Advances only the index counter, in local memory 3. The vertex counter stays as it was, so
    // the next vertex would follow the last one without a gap in the vertex buffer.
    b.Op(Instruction::EndPrimitive, nullptr);
    b.Return();
    EXPECT_EQ(Transformed(ShaderStage::Geometry),
              "B0 preds()\n"
              "  %0 = Load{storage=LocalMemory} 2\n"
              "  %1 = Add %0, 1\n"
              "  Store{storage=LocalMemory} 2, %1\n"
              "  %2 = Load{storage=ConstantBuffer} 1, 0, 0\n"
              "  %3 = Load{storage=Input} 15, 0\n"
              "  %4 = Load{storage=Input} 15, 1\n"
              "  %5 = Multiply %4, %2\n"
              "  %6 = Add %5, %3\n"
              "  %7 = Multiply %6, 4\n"
              "  %8 = Load{storage=Input} 15, 2\n"
              "  %9 = Multiply %8, 4\n"
              "  %10 = Add %7, %9\n"
              "  %11 = Add %10, %0\n"
              "  %12 = Load{storage=LocalMemory} 3\n"
              "  %13 = Add %12, 1\n"
              "  Store{storage=LocalMemory} 3, %13\n"
              "  %14 = Load{storage=ConstantBuffer} 1, 0, 0\n"
              "  %15 = Load{storage=Input} 15, 0\n"
              "  %16 = Load{storage=Input} 15, 1\n"
              "  %17 = Multiply %16, %14\n"
              "  %18 = Add %17, %15\n"
              "  %19 = Multiply %18, 5\n"
              "  %20 = Load{storage=Input} 15, 2\n"
              "  %21 = Multiply %20, 5\n"
              "  %22 = Add %19, %21\n"
              "  %23 = Add %22, %12\n"
              "  Store{storage=StorageBuffer} 2, 0, %23, %11\n"
              "  %24 = Multiply %11, 9\n"
              "  %25 = Load{storage=LocalMemory} 0, 0\n"
              "  Store{storage=StorageBuffer} 1, 0, %24, %25\n"
              "  %26 = Add %24, 1\n"
              "  %27 = Load{storage=LocalMemory} 0, 1\n"
              "  Store{storage=StorageBuffer} 1, 0, %26, %27\n"
              "  %28 = Add %24, 2\n"
              "  %29 = Load{storage=LocalMemory} 0, 2\n"
              "  Store{storage=StorageBuffer} 1, 0, %28, %29\n"
              "  %30 = Add %24, 3\n"
              "  %31 = Load{storage=LocalMemory} 0, 3\n"
              "  Store{storage=StorageBuffer} 1, 0, %30, %31\n"
              "  %32 = Add %24, 4\n"
              "  %33 = Load{storage=LocalMemory} 0, 4\n"
              "  Store{storage=StorageBuffer} 1, 0, %32, %33\n"
              "  %34 = Add %24, 5\n"
              "  %35 = Load{storage=LocalMemory} 0, 5\n"
              "  Store{storage=StorageBuffer} 1, 0, %34, %35\n"
              "  %36 = Add %24, 6\n"
              "  %37 = Load{storage=LocalMemory} 0, 6\n"
              "  Store{storage=StorageBuffer} 1, 0, %36, %37\n"
              "  %38 = Add %24, 7\n"
              "  %39 = Load{storage=LocalMemory} 0, 7\n"
              "  Store{storage=StorageBuffer} 1, 0, %38, %39\n"
              "  %40 = Add %24, 8\n"
              "  %41 = Load{storage=LocalMemory} 0, 8\n"
              "  Store{storage=StorageBuffer} 1, 0, %40, %41\n"
              "  %42 = Load{storage=LocalMemory} 3\n"
              "  %43 = Add %42, 1\n"
              "  Store{storage=LocalMemory} 3, %43\n"
              "  %44 = Load{storage=ConstantBuffer} 1, 0, 0\n"
              "  %45 = Load{storage=Input} 15, 0\n"
              "  %46 = Load{storage=Input} 15, 1\n"
              "  %47 = Multiply %46, %44\n"
              "  %48 = Add %47, %45\n"
              "  %49 = Multiply %48, 5\n"
              "  %50 = Load{storage=Input} 15, 2\n"
              "  %51 = Multiply %50, 5\n"
              "  %52 = Add %49, %51\n"
              "  %53 = Add %52, %42\n"
              "  Store{storage=StorageBuffer} 2, 0, %53, -1\n"
              "  Return\n");
}

// A geometry program that only ends its primitive, run as compute: EndPrimitive marks the next
// index slot of the invocation's own, `primitiveStride` slots per primitive (from global ids x and
// y) and `invocationStride` per invocation (global id z).
std::string EndPrimitiveDump(int primitiveStride, int invocationStride) {
    // %0 is the counter before the increment and so the slot used, relative to the invocation's
    // first one. The strides are the only parts that differ between the tests; the rest must match
    // to the letter.
    return "B0 preds()\n"
           "  %0 = Load{storage=LocalMemory} 3\n"
           "  %1 = Add %0, 1\n"
           "  Store{storage=LocalMemory} 3, %1\n"
           "  %2 = Load{storage=ConstantBuffer} 1, 0, 0\n"
           "  %3 = Load{storage=Input} 15, 0\n"
           "  %4 = Load{storage=Input} 15, 1\n"
           "  %5 = Multiply %4, %2\n"
           "  %6 = Add %5, %3\n"
           "  %7 = Multiply %6, " + std::to_string(primitiveStride) + "\n"
           "  %8 = Load{storage=Input} 15, 2\n"
           "  %9 = Multiply %8, " + std::to_string(invocationStride) + "\n"
           "  %10 = Add %7, %9\n"
           "  %11 = Add %10, %0\n"
           "  Store{storage=StorageBuffer} 2, 0, %11, -1\n"
           "  Return\n";
}

// Two invocations of 5 slots make 10 per primitive. Invocation 1 of primitive 1 owns slots 15 to
// 19 and primitive 2 starts at 20, so parallel invocations never write to each other's slots.
TEST_F(VtgAsComputeTest, GeometryInvocationsOfOnePrimitiveShareItsIndexSlots) {
    EXPECT_EQ(EndPrimitiveOnly(2), EndPrimitiveDump(10, 5));
}

// A header of no invocations runs one per primitive: the primitive's slots are those of one
// invocation, where dividing them among none failed.
TEST_F(VtgAsComputeTest, GeometryHeaderOfNoInvocationsRunsOne) { EXPECT_EQ(EndPrimitiveOnly(0), EndPrimitiveDump(5, 5)); }

// The word is (global id y × a constant buffer word + the remapped vertex) × 9 + the variable's
// own word, read from storage buffer 0. With the constant 4, y = 1 and a remap of 2, the vertex is
// 6 and position y is word 6 × 9 + 1 = 55.
TEST_F(VtgAsComputeTest, GeometryInputsAreReadFromTheVertexStageOutput) {
    Keep(In(IoVariable::Position, {b.Const(2), b.Const(1)}), 0);
    // Location 0, vertex 1, component 3: the remap is read at 1 and the word within the vertex is
    // 5 + 3 = 8.
    Keep(In(IoVariable::UserDefined, {b.Const(0), b.Const(1), b.Const(3)}), 1);
    // The primitive id is global id x and the invocation id is z, the same components that
    // EmitVertex and EndPrimitive use to find their slots.
    Keep(In(IoVariable::PrimitiveId), 2);
    Keep(In(IoVariable::InvocationId), 3);
    // Has no word in the vertex layout, so it reads as 0 and is the only load here that logs.
    Keep(In(IoVariable::FrontFacing), 4);
    b.Return();
    EXPECT_EQ(Transformed(ShaderStage::Geometry),
              "B0 preds()\n"
              "  %0 = Load{storage=ConstantBuffer} 1, 0, 0\n"
              "  %1 = Load{storage=LocalMemory} 1, 2\n"
              "  %2 = Load{storage=Input} 15, 1\n"
              "  %3 = Multiply %2, %0\n"
              "  %4 = Add %3, %1\n"
              "  %5 = Multiply %4, 9\n"
              "  %6 = Add %5, 1\n"
              "  %7 = Load{storage=StorageBuffer} 0, 0, %6\n"
              "  Store{storage=StorageBuffer} 2, 0, %7\n"
              "  %8 = Load{storage=ConstantBuffer} 1, 0, 0\n"
              "  %9 = Load{storage=LocalMemory} 1, 1\n"
              "  %10 = Load{storage=Input} 15, 1\n"
              "  %11 = Multiply %10, %8\n"
              "  %12 = Add %11, %9\n"
              "  %13 = Multiply %12, 9\n"
              "  %14 = Add %13, 8\n"
              "  %15 = Load{storage=StorageBuffer} 0, 0, %14\n"
              "  Store{storage=StorageBuffer} 2, 1, %15\n"
              "  %16 = Load{storage=Input} 15, 0\n"
              "  Store{storage=StorageBuffer} 2, 2, %16\n"
              "  %17 = Load{storage=Input} 15, 2\n"
              "  Store{storage=StorageBuffer} 2, 3, %17\n"
              "  %18 = Copy 0\n"
              "  Store{storage=StorageBuffer} 2, 4, %18\n"
              "  Return\n");
    EXPECT_EQ(accessor.LogLines, (std::vector<std::string>{"Invalid input \"FrontFacing\"."}));
}

// The vertex number is checked before it indexes local memory 1: 2 passes and is used as it is,
// while 3 fails the unsigned comparison and selects 0. Being unsigned, the comparison also turns
// negative values into 0.
TEST_F(VtgAsComputeTest, AGeometryInputOfAVertexKnownAtRunTimeStaysWithinThePrimitive) {
    // A triangle has 3 vertices; the program's vertex register may hold 3 (the load's emitter
    // discards what such a read gives): the remap word read is then vertex 0's, inside its memory.
    state.Topology = InputTopology::Triangles;
    // Loaded from memory, so the bound has to be tested at run time; the constant vertices of the
    // previous test get no such comparison.
    Operand* vertex = Opaque(b.Local(), 0);
    Keep(In(IoVariable::Position, {vertex, b.Const(2)}));
    b.Return();
    EXPECT_EQ(Transformed(ShaderStage::Geometry),
              "B0 preds()\n"
              "  %0 = Load{storage=StorageBuffer} 1, 0\n"
              "  %1 = CompareLessU32 %0, 3\n"
              "  %2 = ConditionalSelect %1, %0, 0\n"
              "  %3 = Load{storage=ConstantBuffer} 1, 0, 0\n"
              "  %4 = Load{storage=LocalMemory} 1, %2\n"
              "  %5 = Load{storage=Input} 15, 1\n"
              "  %6 = Multiply %5, %3\n"
              "  %7 = Add %6, %4\n"
              "  %8 = Multiply %7, 9\n"
              "  %9 = Add %8, 2\n"
              "  %10 = Load{storage=StorageBuffer} 0, 0, %9\n"
              "  Store{storage=StorageBuffer} 2, 0, %10\n"
              "  Return\n");
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
