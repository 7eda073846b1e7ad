// The transform driver and the transforms that mark, rewrite or replace single operations: what a
// function looks like (as an IR dump) after all transforms ran on it.

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <typeinfo>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/DrawParametersReplace.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/ForcePreciseEnable.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/SharedAtomicSignedCas.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/SharedStoreSmallIntCas.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/ShufflePass.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/TransformPasses.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/TransformSupport.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/VectorComponentSelect.h"
#include "tests/Kovrin.Graphics.Shader/Translation/Optimizations/OptimizerTestSupport.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using Translation::FeatureFlags;
using Translation::TargetLanguage;
using namespace Translation::Transforms;

// Tests append operations through `b`, end them with a Return, then call Transform and compare the
// dump, the returned flags or the helper names. Results a test wants to follow go through Keep,
// which shows up in the dumps as a Store to storage buffer 2 at the given word.
class TransformsTest : public OptimizerFixture {
protected:
    // Builds the function and runs every transform on it; gives the used features afterwards.
    FeatureFlags Transform(ShaderStage stage, FeatureFlags features = FeatureFlags::None,
                           TargetLanguage language = TargetLanguage::Spirv) {
        // The operations must all be appended before this point: the context below is given the
        // blocks of the built function, so anything added to `b` afterwards would not be part of
        // what the transforms see.
        Build();
        Translation::ShaderDefinitions definitions(stage, 1, 1, 1);
        Translation::TransformContext context{&hfm, blocks, definitions, resources, accessor, features,
                                              Translation::HostApi::Vulkan, language, stage};
        // The transforms add flags through the context to the local `features`, so the returned
        // value is the caller's set plus whatever they turned on.
        TransformPasses::RunAll(context);
        return features;
    }
    // Names of the helpers made so far, in order of creation. The walk starts at 1 because slot 0
    // holds a null pointer that must not be dereferenced. The position in `functions` is also the
    // first operand of a Call in the dumps, so the first name here belongs to `Call 1`.
    std::vector<std::string> HelperNames() const {
        std::vector<std::string> names;
        for (size_t i = 1; i < functions.size(); i++) names.push_back(functions[i]->Name);
        return names;
    }
    // Gives a value that is not a constant: a load of `word` from storage buffer 1, which the
    // dumps print as `Load{storage=StorageBuffer} 1, word`. The load is appended at the moment of
    // the call, so calling this inside another operation's source list still puts the load ahead
    // of that operation.
    Operand* Input(int word) {
        Operand* dest = b.Local();
        Opaque(dest, word);
        return dest;
    }

    // Slot 0 is taken by a null entry for the function under test, so helpers are numbered from 1.
    // This member must stay declared before `hfm`, which is constructed from it and appends the
    // helpers to it.
    std::vector<IR::Function*> functions{nullptr};
    Translation::HelperFunctionManager hfm{functions, ShaderStage::Compute};
};

// The transform only sets a feature flag. It needs the vertex stage, slot 0 and a word from 400 to
// 402 at the same time, and it leaves the reading operation as it was.
TEST_F(TransformsTest, DrawParametersAreMarkedForVertexReadsOfWords400To402OfSlot0) {
    struct Case {
        ShaderStage Stage;
        int Slot;
        int Offset;
        bool Marked;
    };
    // 399 and 403 sit directly outside the range on either side. The last two rows keep word 400
    // and change only the slot or only the stage.
    const Case cases[] = {
        {ShaderStage::Vertex, 0, 400, true},    {ShaderStage::Vertex, 0, 401, true},
        {ShaderStage::Vertex, 0, 402, true},    {ShaderStage::Vertex, 0, 399, false},
        {ShaderStage::Vertex, 0, 403, false},   {ShaderStage::Vertex, 1, 400, false},
        {ShaderStage::Fragment, 0, 400, false},
    };
    for (const Case& c : cases) {
        Reset();
        Keep(b.Op(Instruction::Add, b.Local(), {b.Const(1), OperandHelper::MakeConstantBuffer(c.Slot, c.Offset)})->Dest());
        b.Return();
        // Starting with Store already set shows that DrawParameters is added to the existing flags
        // and does not replace them.
        const FeatureFlags features = Transform(c.Stage, FeatureFlags::Store);
        EXPECT_EQ(features, c.Marked ? FeatureFlags::Store | FeatureFlags::DrawParameters : FeatureFlags::Store)
            << c.Slot << ":" << c.Offset;
        // The same text is expected for marked and unmarked cases, for example `%0 = Add 1,
        // cb0[400]`, since the code must not change either way.
        EXPECT_EQ(Dump(),
                  "B0 preds()\n"
                  "  %0 = Add 1, cb" + std::to_string(c.Slot) + "[" + std::to_string(c.Offset) + "]\n"
                  "  Store{storage=StorageBuffer} 2, 0, %0\n"
                  "  Return\n");
    }
}

// The precise mark goes on the addition that feeds the divisor, not on the division itself. The
// pattern has to match as a whole: an FP32 division, a dividend of exactly 1, and a divisor that
// is an FP32 addition of a variable and a constant, in a fragment shader on a host with reduced
// precision.
TEST_F(TransformsTest, OneOverAVariablePlusAConstantMakesTheAdditionPrecise) {
    const Instruction divide = Instruction::Divide | Instruction::FP32;
    const Instruction add = Instruction::Add | Instruction::FP32;
    struct Case {
        const char* Name;
        float Dividend;
        Instruction Divide;
        bool ConstantAddend;
        bool ReducedPrecision;
        ShaderStage Stage;
        bool Precise;
    };
    // The first row meets every condition and each later row breaks exactly one of them, so a
    // failing name points at the condition that is no longer checked. The NaN row makes sure the
    // dividend test does not accept a value that compares unordered with 1.
    const Case cases[] = {
        {"1/(x+c)", 1.0f, divide, true, true, ShaderStage::Fragment, true},
        {"2/(x+c)", 2.0f, divide, true, true, ShaderStage::Fragment, false},
        {"NaN/(x+c)", std::bit_cast<float>(0x7FC00000u), divide, true, true, ShaderStage::Fragment, false},
        {"FP64", 1.0f, Instruction::Divide | Instruction::FP64, true, true, ShaderStage::Fragment, false},
        {"1/(x+y)", 1.0f, divide, false, true, ShaderStage::Fragment, false},
        {"full precision host", 1.0f, divide, true, false, ShaderStage::Fragment, false},
        {"vertex", 1.0f, divide, true, true, ShaderStage::Vertex, false},
    };
    for (const Case& c : cases) {
        Reset();
        accessor.ReducedPrecision = c.ReducedPrecision;
        Operand* x = Input(0);
        Operand* addend = c.ConstantAddend ? OperandHelper::MakeFloatConstant(0.5f) : Input(1);
        Operation* addition = b.Op(add, b.Local(), {x, addend});
        Operation* division = b.Op(c.Divide, b.Local(), {OperandHelper::MakeFloatConstant(c.Dividend), addition->Dest()});
        Keep(division->Dest());
        b.Return();
        Transform(c.Stage);
        // ForcePrecise is read from the operations themselves through the pointers the builder
        // returned, which works because this transform marks operations in place and does not
        // replace them.
        EXPECT_EQ(addition->ForcePrecise, c.Precise) << c.Name;
        EXPECT_FALSE(division->ForcePrecise) << c.Name;
    }
}

// Adds a host that needs the select chain and a constant buffer with one field of each kind: field
// 0 is an array of 4096 four-component vectors, field 1 a single float. Loads name them by
// binding, then field, then an array index where there is one, with the element last.
class VectorComponentSelectTest : public TransformsTest {
protected:
    VectorComponentSelectTest() {
        accessor.NeedsVectorComponentSelect = true;
        // The key has to equal the first source of the loads in these tests, because the transform
        // looks the buffer up by that number to learn the type of the field.
        StructuredIr::BufferDefinition& buffer = resources.Properties.ConstantBuffers.GetOrAdd(5);
        buffer.Name = "cb1";
        buffer.Binding = 5;
        buffer.Type.Fields = {{Translation::AggregateType::Vector4 | Translation::AggregateType::FP32, "data", 4096},
                              {Translation::AggregateType::FP32, "scalar", 0}};
    }
};

// Element 0 is the starting value and elements 1 to 3 each replace it when the index matches. With
// an index of 2, %4 keeps %1, %7 takes %5 because %6 is true, and %10 passes %7 on, so the result
// is element 2. An index outside 0 to 3 matches no comparison and ends up as element 0. The
// original operation remains as a Copy, so its destination still serves its readers.
TEST_F(VectorComponentSelectTest, AVariableElementOfAVector4BecomesFourLoadsAndASelectChain) {
    Operand* element = Input(0);
    Operation* load = b.Op(Instruction::Load, b.Local(), {b.Const(5), b.Const(0), b.Const(7), element});
    load->StorageKind = StorageKind::ConstantBuffer;
    Keep(load->Dest());
    b.Return();
    Transform(ShaderStage::Fragment);
    EXPECT_EQ(Dump(),
              "B0 preds()\n"
              "  %0 = Load{storage=StorageBuffer} 1, 0\n"
              "  %1 = Load{storage=ConstantBuffer} 5, 0, 7, 0\n"
              "  %2 = Load{storage=ConstantBuffer} 5, 0, 7, 1\n"
              "  %3 = CompareEqual %0, 1\n"
              "  %4 = ConditionalSelect %3, %2, %1\n"
              "  %5 = Load{storage=ConstantBuffer} 5, 0, 7, 2\n"
              "  %6 = CompareEqual %0, 2\n"
              "  %7 = ConditionalSelect %6, %5, %4\n"
              "  %8 = Load{storage=ConstantBuffer} 5, 0, 7, 3\n"
              "  %9 = CompareEqual %0, 3\n"
              "  %10 = ConditionalSelect %9, %8, %7\n"
              "  %11 = Copy{storage=ConstantBuffer} %10\n"
              "  Store{storage=StorageBuffer} 2, 0, %11\n"
              "  Return\n");
}

// The rewrite needs a vector field, an element index that is not constant and a host that asks for
// it. Each row takes away one of the three, and the load must come out unchanged.
TEST_F(VectorComponentSelectTest, ScalarFieldsConstantElementsAndOtherHostsStay) {
    struct Case {
        const char* Name;
        int Field;
        bool ConstantElement;
        bool HostNeedsIt;
    };
    const Case cases[] = {
        {"scalar field", 1, false, true},
        {"constant element", 0, true, true},
        {"host selects itself", 0, false, false},
    };
    for (const Case& c : cases) {
        Reset();
        accessor.NeedsVectorComponentSelect = c.HostNeedsIt;
        Operand* element = c.ConstantElement ? b.Const(2) : Input(0);
        Operation* load = b.Op(Instruction::Load, b.Local(), {b.Const(5), b.Const(c.Field), element});
        load->StorageKind = StorageKind::ConstantBuffer;
        Keep(load->Dest());
        b.Return();
        Transform(ShaderStage::Fragment);
        // The constant case appends no input load, so the numbering in its dump starts one lower:
        // the tested load is %0 there and %1 in the other cases.
        const std::string index = c.ConstantElement ? "2" : "%0";
        EXPECT_EQ(Dump(), std::string("B0 preds()\n") + (c.ConstantElement ? "" : "  %0 = Load{storage=StorageBuffer} 1, 0\n") +
                              "  " + (c.ConstantElement ? "%0" : "%1") + " = Load{storage=ConstantBuffer} 5, " +
                              std::to_string(c.Field) + ", " + index + "\n" +
                              "  Store{storage=StorageBuffer} 2, 0, " + (c.ConstantElement ? "%0" : "%1") + "\n" +
                              "  Return\n")
            << c.Name;
    }
}

// The fixture declares binding 5, while this load names binding 9. The element is variable, so the
// transform has to look up the field's type, and the failed lookup must leave Transform as an
// exception and not be swallowed along the way.
TEST_F(VectorComponentSelectTest, AnUndeclaredBindingEndsTheTranslation) {
    Operation* load = b.Op(Instruction::Load, b.Local(), {b.Const(9), b.Const(0), Input(0)});
    load->StorageKind = StorageKind::ConstantBuffer;
    Keep(load->Dest());
    b.Return();
    EXPECT_THROW(Transform(ShaderStage::Fragment), std::out_of_range);
}

// A helper is made once for each pair of width and shared memory and then reused: both 8-bit
// stores call helper 1, the 16-bit store calls helper 2. The memory number moves from the operands
// into the helper's name, leaving the offset and the value as arguments, printed in decimal
// (0x3333 is 13107). The store of plain SharedMemory needs no helper.
TEST_F(TransformsTest, SmallSharedStoresBecomeCallsOfOneHelperPerWidthAndMemory) {
    b.Op(Instruction::Store, nullptr, {b.Const(0), b.Const(5), b.Const(0x11)})->StorageKind = StorageKind::SharedMemory8;
    b.Op(Instruction::Store, nullptr, {b.Const(0), b.Const(9), b.Const(0x22)})->StorageKind = StorageKind::SharedMemory8;
    b.Op(Instruction::Store, nullptr, {b.Const(0), b.Const(6), b.Const(0x3333)})->StorageKind = StorageKind::SharedMemory16;
    b.Op(Instruction::Store, nullptr, {b.Const(0), b.Const(3), b.Const(0x44)})->StorageKind = StorageKind::SharedMemory;
    b.Return();
    Transform(ShaderStage::Compute, FeatureFlags::SharedMemory);
    EXPECT_EQ(HelperNames(), (std::vector<std::string>{"SharedStore8_0", "SharedStore16_0"}));
    EXPECT_EQ(Dump(),
              "B0 preds()\n"
              "  Call 1, 5, 17\n"
              "  Call 1, 9, 34\n"
              "  Call 2, 6, 13107\n"
              "  Store{storage=SharedMemory} 0, 3, 68\n"
              "  Return\n");
}

// The compute stage and the SharedMemory feature are both required. Each case supplies only one of
// them, so no helper may be created and the store must keep its storage kind.
TEST_F(TransformsTest, SmallSharedStoresStayOutsideComputeOrWithoutSharedMemory) {
    struct Case {
        ShaderStage Stage;
        FeatureFlags Features;
    };
    for (const Case& c : {Case{ShaderStage::Vertex, FeatureFlags::SharedMemory}, Case{ShaderStage::Compute, FeatureFlags::None}}) {
        Reset();
        b.Op(Instruction::Store, nullptr, {b.Const(0), b.Const(5), b.Const(0x11)})->StorageKind = StorageKind::SharedMemory8;
        b.Return();
        Transform(c.Stage, c.Features);
        EXPECT_TRUE(HelperNames().empty());
        EXPECT_EQ(Dump(),
                  "B0 preds()\n"
                  "  Store{storage=SharedMemory8} 0, 5, 17\n"
                  "  Return\n");
    }
}

// Only signed minimum and maximum on shared memory are replaced. The unsigned maximum and the
// signed one on a storage buffer stand next to them as operations that must stay. Each call writes
// the destination of the atomic it replaces, so the stores behind it need no change.
TEST_F(TransformsTest, SignedSharedAtomicsBecomeCallsThatGiveTheOldValueOutsideSpirv) {
    Operand* value = Input(0);
    // Each result is kept at its own word, so the dump shows which operation every stored value
    // came from.
    auto atomic = [&](Instruction inst, int memory, int word, StorageKind kind, int keptAt) {
        Operation* operation = b.Op(inst, b.Local(), {b.Const(memory), b.Const(word), value});
        operation->StorageKind = kind;
        Keep(operation->Dest(), keptAt);
    };
    atomic(Instruction::AtomicMaxS32, 0, 4, StorageKind::SharedMemory, 0);
    atomic(Instruction::AtomicMinS32, 0, 5, StorageKind::SharedMemory, 1);
    atomic(Instruction::AtomicMaxU32, 0, 6, StorageKind::SharedMemory, 2);
    atomic(Instruction::AtomicMaxS32, 1, 6, StorageKind::StorageBuffer, 3);
    b.Return();
    Transform(ShaderStage::Compute, FeatureFlags::SharedMemory, TargetLanguage::Glsl);
    EXPECT_EQ(HelperNames(), (std::vector<std::string>{"SharedAtomicMax_0", "SharedAtomicMin_0"}));
    EXPECT_EQ(Dump(),
              "B0 preds()\n"
              "  %0 = Load{storage=StorageBuffer} 1, 0\n"
              "  %1 = Call 1, 4, %0\n"
              "  Store{storage=StorageBuffer} 2, 0, %1\n"
              "  %2 = Call 2, 5, %0\n"
              "  Store{storage=StorageBuffer} 2, 1, %2\n"
              "  %3 = AtomicMaxU32{storage=SharedMemory} 0, 6, %0\n"
              "  Store{storage=StorageBuffer} 2, 2, %3\n"
              "  %4 = AtomicMaxS32{storage=StorageBuffer} 1, 6, %0\n"
              "  Store{storage=StorageBuffer} 2, 3, %4\n"
              "  Return\n");
}

// The same kind of atomic as in the previous test, with only the target language deciding: for
// SPIR-V it stays a native operation and no helper is created.
TEST_F(TransformsTest, SignedSharedAtomicsStayForSpirv) {
    Operation* atomic = b.Op(Instruction::AtomicMaxS32, b.Local(), {b.Const(0), b.Const(4), b.Const(-3)});
    atomic->StorageKind = StorageKind::SharedMemory;
    Keep(atomic->Dest());
    b.Return();
    Transform(ShaderStage::Compute, FeatureFlags::SharedMemory, TargetLanguage::Spirv);
    EXPECT_TRUE(HelperNames().empty());
    EXPECT_EQ(Dump(),
              "B0 preds()\n"
              "  %0 = AtomicMaxS32{storage=SharedMemory} 0, 4, -3\n"
              "  Store{storage=StorageBuffer} 2, 0, %0\n"
              "  Return\n");
}

// The guest form has two destinations, the shuffled value and the valid flag. As a Call gives back
// one value, the flag moves to the end of the argument list: %2 is an operand of `Call 1, %0, 1,
// 31, %2`, yet the later store reads it as a result the helper has written.
TEST_F(TransformsTest, GuestShufflesBecomeHelperCallsWithTheValidFlagAsOutArgument) {
    Operand* value = Input(0);
    Operand* result = b.Local();
    Operand* valid = b.Local();
    b.Append(Operation::New(Instruction::ShuffleXor, 0, {result, valid}, {value, b.Const(1), b.Const(0x1F)}));
    Keep(result, 0);
    Keep(valid, 1);
    // The host's plain shuffle: two sources and one destination.
    Keep(b.Op(Instruction::ShuffleUp, b.Local(), {value, b.Const(1)})->Dest(), 2);
    b.Return();
    Transform(ShaderStage::Fragment, FeatureFlags::Shuffle);
    EXPECT_EQ(HelperNames(), (std::vector<std::string>{"ShuffleXor"}));
    EXPECT_EQ(Dump(),
              "B0 preds()\n"
              "  %0 = Load{storage=StorageBuffer} 1, 0\n"
              "  %1 = Call 1, %0, 1, 31, %2\n"
              "  Store{storage=StorageBuffer} 2, 0, %1\n"
              "  Store{storage=StorageBuffer} 2, 1, %2\n"
              "  %3 = ShuffleUp %0, 1\n"
              "  Store{storage=StorageBuffer} 2, 2, %3\n"
              "  Return\n");
}

// Without the Shuffle flag the two-destination form has to survive untouched, with both results
// still on the left side of the dumped operation.
TEST_F(TransformsTest, ShufflesStayWithoutTheShuffleFeature) {
    Operand* result = b.Local();
    Operand* valid = b.Local();
    b.Append(Operation::New(Instruction::Shuffle, 0, {result, valid}, {Input(0), b.Const(3), b.Const(0x1F)}));
    Keep(result, 0);
    Keep(valid, 1);
    b.Return();
    Transform(ShaderStage::Compute);
    EXPECT_TRUE(HelperNames().empty());
    EXPECT_EQ(Dump(),
              "B0 preds()\n"
              "  %0 = Load{storage=StorageBuffer} 1, 0\n"
              "  %1, %2 = Shuffle %0, 3, 31\n"
              "  Store{storage=StorageBuffer} 2, 0, %1\n"
              "  Store{storage=StorageBuffer} 2, 1, %2\n"
              "  Return\n");
}

// A transform that replaces every Add by a Subtract inserted before it, records the operations it
// is handed, and continues with the node it inserted.
struct ReplaceAdds {
    // The driver is given this type and no object, so what the pass records has to be static. It
    // therefore outlives a single run, and a test must clear it before relying on its content.
    static inline std::vector<std::string> Seen;
    static inline bool Enabled = true;
    // The driver asks this before it hands over any operation; with false, RunPass is not called
    // at all.
    static bool IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags) { return Enabled; }
    // The returned node tells the driver where it stands: it goes on with the one after it. An
    // operation that is not an Add is returned as it came.
    static IR::INode* RunPass(Translation::TransformContext, IR::INode* node) {
        Operation* operation = IR::As<Operation>(node);
        Seen.push_back(IR::IrDump::InstructionText(operation->Inst));
        if (operation->Inst != Instruction::Add) return node;
        // The Subtract goes in while the Add is still in the block, because the Add's node marks
        // the place. It takes over the Add's destination, so later readers find their value
        // without being rewritten.
        Operation* subtract = TransformSupport::InsertBefore(
            node, Operation::New(Instruction::Subtract, operation->Dest(),
                                 {operation->GetSource(0), operation->GetSource(1)}));
        Translation::Optimizations::Utils::DeleteNode(node, operation);
        // The Add's node has just left the block, so the driver could not find its way on from
        // there. Going on from the Subtract leads to the operation that followed the Add.
        return subtract;
    }
};

// The pass is not one of the built-in transforms, so the test builds the function and the context
// itself and calls RunPass in place of the fixture's Transform.
TEST_F(TransformsTest, TheDriverGoesOnAfterTheNodeAPassGivesBackAndSkipsPhis) {
    Operand* x = Input(0);
    Operand* end = b.Label();
    b.BranchIfTrue(end, x);
    // Register 1 is written only on the path that does not branch. At the label two different
    // values can arrive, which is what makes the join need a phi.
    b.Op(Instruction::Copy, OperandHelper::Register(Decoders::Register(1, Decoders::RegisterType::Gpr)), {b.Const(7)});
    b.Mark(end);
    Operand* sum = b.Op(Instruction::Add, b.Local(), {OperandHelper::Register(Decoders::Register(1, Decoders::RegisterType::Gpr)), b.Const(2)})->Dest();
    Keep(sum);
    b.Return();
    Build();
    ReplaceAdds::Seen.clear();
    Translation::ShaderDefinitions definitions(ShaderStage::Compute, 1, 1, 1);
    FeatureFlags features = FeatureFlags::None;
    Translation::TransformContext context{&hfm, blocks, definitions, resources, accessor, features,
                                          Translation::HostApi::Vulkan, TargetLanguage::Spirv, ShaderStage::Compute};
    // The disabled run comes first, while the Add is still there, so an empty record shows that
    // the driver skipped the pass and not that nothing was left to visit.
    ReplaceAdds::Enabled = false;
    TransformPasses::RunPass<ReplaceAdds>(context);
    EXPECT_TRUE(ReplaceAdds::Seen.empty());
    ReplaceAdds::Enabled = true;
    TransformPasses::RunPass<ReplaceAdds>(context);
    // The phi of the join is never handed over; the inserted Subtract is not seen again.
    EXPECT_EQ(ReplaceAdds::Seen, (std::vector<std::string>{"Load", "BranchIfTrue", "Copy", "Add", "Store", "Return"}));
    // The record alone would not prove the rewrite, so the final code is checked too: the Subtract
    // is present and no Add remains.
    EXPECT_NE(Dump().find("Subtract"), std::string::npos) << Dump();
    EXPECT_EQ(Dump().find("= Add"), std::string::npos) << Dump();
}

// Maps a transform type to a readable name at compile time, so a wrong order is reported by name.
// A type that is not listed gives "?", so a transform newly added to the driver fails the order
// test until it gets a name here and a place in the expected list.
template <typename T>
std::string TransformName() {
    if constexpr (std::is_same_v<T, DrawParametersReplace>) return "DrawParametersReplace";
    if constexpr (std::is_same_v<T, ForcePreciseEnable>) return "ForcePreciseEnable";
    if constexpr (std::is_same_v<T, VectorComponentSelect>) return "VectorComponentSelect";
    if constexpr (std::is_same_v<T, TexturePass>) return "TexturePass";
    if constexpr (std::is_same_v<T, SharedStoreSmallIntCas>) return "SharedStoreSmallIntCas";
    if constexpr (std::is_same_v<T, SharedAtomicSignedCas>) return "SharedAtomicSignedCas";
    if constexpr (std::is_same_v<T, ShufflePass>) return "ShufflePass";
    if constexpr (std::is_same_v<T, VertexToCompute>) return "VertexToCompute";
    if constexpr (std::is_same_v<T, GeometryToCompute>) return "GeometryToCompute";
    return "?";
}

TEST(TransformOrder, TheNineTransformsRunInTheirFixedOrder) {
    std::vector<std::string> order;
    // The driver calls the lambda once for each transform with the type as its template argument.
    // No transform runs here, so neither a function nor a context is needed.
    TransformPasses::ForEachInOrder([&]<typename T>() { order.push_back(TransformName<T>()); });
    EXPECT_EQ(order, (std::vector<std::string>{"DrawParametersReplace", "ForcePreciseEnable", "VectorComponentSelect",
                                               "TexturePass", "SharedStoreSmallIntCas", "SharedAtomicSignedCas",
                                               "ShufflePass", "VertexToCompute", "GeometryToCompute"}));
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
