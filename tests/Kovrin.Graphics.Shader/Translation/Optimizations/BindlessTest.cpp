// Bindless texture access: handles traced to constant-buffer words get fixed bindings, handles read
// at run time index the 32-entry arrays, handle tables become texture arrays, and accesses whose
// handle cannot be placed are removed with their results made 0.

#include <gtest/gtest.h>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IrDump.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Kovrin.Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/BindlessElimination.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/BindlessToArray.h"
#include "tests/Kovrin.Graphics.Shader/StructuringHarness.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::TextureFlags;
using IR::TextureOperation;
using Translation::Optimizations::BindlessElimination;
using Translation::Optimizations::BindlessToArray;

// Builds one small shader program per test, runs the bindless passes over it, and checks either
// the printed IR or the textures the resource manager registered. Bindless holds the builder, the
// accessor and the resource manager that a case shares. Sample appends the access under test, and
// Run closes the program, splits it into blocks and applies the passes to each in turn.
// SamplerTypeAccessor stands in for the host's answer about a texture's type. All operations have
// to be appended before Run, and each case needs a fresh Bindless because bindings, log lines and
// operations pile up in it.
class SamplerTypeAccessor : public FakeGpuAccessor {
public:
    // Reported for every handle alike. A test that wants another type sets it before Run, since
    // the passes query it while they run.
    SamplerType Answer = SamplerType::Texture2D;
    SamplerType QuerySamplerType(int, int) override { return Answer; }
};

struct Bindless {
    // Builder of the program under test. Its locals are numbered in the dump by order of
    // appearance, so the %n in the expected texts follow the order of the appended operations.
    IrTestBuilder B;
    SamplerTypeAccessor Accessor;
    // Takes Accessor by reference, so it has to stay declared after it: members are constructed in
    // declaration order.
    Translation::ResourceManager Resources{ShaderStage::Fragment, Accessor,
                                           Translation::ResourceReservations(false, false)};

    // The offset counts 32-bit words, not bytes.
    static Operand* Cb(int slot, int offset) { return IR::OperandHelper::MakeConstantBuffer(slot, offset); }

    // A bindless sample of a 2D texture with `coords` float coordinates into `dest`.
    TextureOperation* Sample(Operand* handle, Operand* dest, SamplerType type = SamplerType::Texture2D,
                             TextureFlags flags = TextureFlags::None, int coords = 2) {
        // The handle has to be source 0, ahead of the coordinates. Each coordinate is the bit
        // pattern of 0.5f, which the dumps print as 1056964608.
        std::vector<Operand*> sources{handle};
        for (int i = 0; i < coords; i++) sources.push_back(B.Const(0x3F000000));
        // Set and binding start as 0, 0 and are filled in by the passes. The Bindless flag is
        // added here whatever the caller gives, and flags=0x0 in the dumps shows that a placed
        // access has lost it.
        auto* op = TextureOperation::New(IR::Instruction::TextureSample, type, TextureFormat::Unknown,
                                         flags | TextureFlags::Bindless, 0, 0, 1, std::vector<Operand*>{dest}, sources);
        B.Append(op);
        return op;
    }

    // BindlessToArray goes first, so it meets table loads while their accesses are still bindless;
    // BindlessElimination then deals with the accesses that remain. With toArray false only the
    // second pass runs.
    std::string Run(bool toArray = true) {
        // Appends the final Return itself, so a test neither adds one nor calls Run twice.
        B.Return();
        Translation::ControlFlowGraph graph = Translation::ControlFlowGraph::Create(B.Ops());
        for (IR::BasicBlock* block : graph.Blocks) {
            if (toArray) BindlessToArray::RunPass(block, Resources, Accessor);
            BindlessElimination::RunPass(block, Resources, Accessor);
        }
        return IR::IrDump::Blocks(graph.Blocks);
    }
};

TEST(BindlessElimination, AHandleWordGetsAFixedBindingAndLosesItsSource) {
    Bindless b;
    b.Sample(Bindless::Cb(0, 0x40), b.B.Local());
    EXPECT_EQ(b.Run(),
              "B0 preds()\n"
              "  %0 = TextureSample{index=1, type=0x3, format=0, flags=0x0, set=0, binding=1} 1056964608, 1056964608\n"
              "  Return\n");
    ASSERT_EQ(b.Resources.Properties.Textures.Count(), 1);
    // The name is built from the stage, the buffer slot and the word offset in hexadecimal.
    EXPECT_EQ(b.Resources.Properties.Textures.begin()->Value.Name, "fp_t_cb0_40");
}

// (word 2 AND 0xFFFFF) OR (word 3 AND 0xFFF00000): identity (0x10000, 2 | 3 << 14 | 1 << 28).
TEST(BindlessElimination, MaskedHalvesJoinIntoOneIdentity) {
    Bindless b;
    Operand* texture = b.B.Local();
    Operand* sampler = b.B.Local();
    Operand* handle = b.B.Local();
    b.B.Op(IR::Instruction::BitwiseAnd, texture, {Bindless::Cb(0, 2), b.B.Const(0xFFFFF)});
    // This mask is the exact complement of 0xFFFFF, so the texture index takes the low 20 bits and
    // the sampler index the high 12, with no overlap.
    b.B.Op(IR::Instruction::BitwiseAnd, sampler, {Bindless::Cb(0, 3), b.B.Const(static_cast<int>(0xFFF00000u))});
    b.B.Op(IR::Instruction::BitwiseOr, handle, {texture, sampler});
    b.Sample(handle, b.B.Local());
    b.Run();
    ASSERT_EQ(b.Resources.Properties.Textures.Count(), 1);
    // 65536 is 0x10000 in decimal, while the second part is hexadecimal: 2 + 0xC000 (3 << 14) +
    // 0x10000000 (1 << 28) = 0x1000C002.
    EXPECT_EQ(b.Resources.Properties.Textures.begin()->Value.Name, "fp_t_cb65536_1000C002");
}

// Word OR 5 << 20 is a constant sampler index; word OR (5 << 20) + 1 cannot be placed at all.
TEST(BindlessElimination, ConstantSamplerIndexesAndUnplaceableHandles) {
    {
        Bindless b;
        Operand* handle = b.B.Local();
        b.B.Op(IR::Instruction::BitwiseOr, handle, {Bindless::Cb(0, 4), b.B.Const(5 << 20)});
        b.Sample(handle, b.B.Local());
        b.Run();
        ASSERT_EQ(b.Resources.Properties.Textures.Count(), 1);
        // Here the top bits hold 3 instead of the 1 of two joined words: 4 + 0x14000 (5 << 14) +
        // 0x30000000 (3 << 28) = 0x30014004.
        EXPECT_EQ(b.Resources.Properties.Textures.begin()->Value.Name, "fp_t_cb65536_30014004");
    }
    {
        Bindless b;
        Operand* handle = b.B.Local();
        // The extra 1 sets a bit in the low 20, the texture index's part, so the constant is no
        // longer a sampler index alone.
        b.B.Op(IR::Instruction::BitwiseOr, handle, {Bindless::Cb(0, 4), b.B.Const((5 << 20) + 1)});
        b.Sample(handle, b.B.Local());
        // The destination still gets a value, by a Copy of 0, so later uses of it stay defined.
        // The operation that computed the handle is left in place.
        EXPECT_EQ(b.Run(),
                  "B0 preds()\n"
                  "  %0 = BitwiseOr cb0[4], 5242881\n"
                  "  %1 = Copy 0\n"
                  "  Return\n");
        EXPECT_EQ(b.Resources.Properties.Textures.Count(), 0);
        ASSERT_EQ(b.Accessor.LogLines.size(), 1u);
        EXPECT_EQ(b.Accessor.LogLines[0], "Failed to find handle source for bindless access of type \"texture2D\".");
    }
}

// A handle loaded from a storage buffer indexes the 32-entry arrays; one from shared memory is
// removed.
TEST(BindlessElimination, RunTimeHandlesIndexTheArraysOrAreRemoved) {
    {
        Bindless b;
        Operand* handle = b.B.Local();
        // The storage kind is set on the returned operation because Op has no parameter for it.
        b.B.Op(IR::Instruction::Load, handle, {b.B.Const(0), b.B.Const(0), b.B.Const(0)})->StorageKind =
            IR::StorageKind::StorageBuffer;
        b.Sample(handle, b.B.Local());
        // The texture index is the low 20 bits (1048575 is 0xFFFFF) and the sampler index the bits
        // from 20 up. Each is limited to 31, the last of 32 entries, and the sampler gets a
        // binding of its own.
        EXPECT_EQ(b.Run(),
                  "B0 preds()\n"
                  "  %0 = Load{storage=StorageBuffer} 0, 0, 0\n"
                  "  %1 = BitwiseAnd %0, 1048575\n"
                  "  %2 = ShiftRightU32 %0, 20\n"
                  "  %3 = MinimumU32 %1, 31\n"
                  "  %4 = MinimumU32 %2, 31\n"
                  "  %5 = TextureSample{index=1, type=0x3, format=0, flags=0x0, set=0, binding=1, sampler=0/33} "
                  "%3, %4, 1056964608, 1056964608\n"
                  "  Return\n");
    }
    {
        Bindless b;
        Operand* handle = b.B.Local();
        b.B.Op(IR::Instruction::Load, handle, {b.B.Const(0), b.B.Const(0)})->StorageKind = IR::StorageKind::SharedMemory;
        b.Sample(handle, b.B.Local());
        EXPECT_EQ(b.Run(),
                  "B0 preds()\n"
                  "  %0 = Load{storage=SharedMemory} 0, 0\n"
                  "  %1 = Copy 0\n"
                  "  Return\n");
    }
}

// A buffer texture that the host reports as one-dimensional becomes a 2D access of height 1; a
// texel fetch of it also gets an explicit level 0.
TEST(BindlessElimination, OneDimensionalBufferTexturesBecomeTwoDimensional) {
    Bindless b;
    b.Accessor.Answer = SamplerType::Texture1D;
    // The one coordinate becomes x; the two zeros in the result are y, for the single row, and the
    // level.
    b.Sample(Bindless::Cb(0, 8), b.B.Local(), SamplerType::TextureBuffer, TextureFlags::IntCoords, 1);
    EXPECT_EQ(b.Run(),
              "B0 preds()\n"
              "  %0 = TextureSample{index=1, type=0x3, format=0, flags=0x28, set=0, binding=1} 1056964608, 0, 0\n"
              "  Return\n");
}

// Handle tables: slot 3 gives a 1024-entry array, any other slot a 32-entry one.
TEST(BindlessToArray, TableLoadsBecomeArrayIndexes) {
    for (int slot : {3, 1}) {
        Bindless b;
        // Asked for before the load is built, so that the manager can map the binding back to its
        // slot. The texture then comes out at binding 2, not 1 as in the tests that use no such
        // buffer.
        const int binding = b.Resources.GetConstantBufferBinding(slot);
        Operand* vector = b.B.Local();
        Operand* element = b.B.Local();
        Operand* handle = b.B.Local();
        b.B.Op(IR::Instruction::Load, vector, {b.B.Const(0), b.B.Const(0), b.B.Const(0)})->StorageKind =
            IR::StorageKind::StorageBuffer;
        b.B.Op(IR::Instruction::Load, element, {b.B.Const(0), b.B.Const(0), b.B.Const(1)})->StorageKind =
            IR::StorageKind::StorageBuffer;
        // Sources are binding, field, vector index and element. The word read is vector * 4 +
        // element.
        b.B.Op(IR::Instruction::Load, handle, {b.B.Const(binding), b.B.Const(0), vector, element})->StorageKind =
            IR::StorageKind::ConstantBuffer;
        b.Sample(handle, b.B.Local());
        const std::string limit = slot == 3 ? "1023" : "31";
        const std::string text = b.Run();
        // A handle takes two words, so its index is vector * 2 + element / 2: vector 5, element 2
        // is word 22 and handle 11. Only this part of the dump is searched for, which leaves out
        // the three loads before it.
        EXPECT_NE(text.find("  %3 = ShiftLeft %0, 1\n"
                            "  %4 = ShiftRightU32 %1, 1\n"
                            "  %5 = Add %3, %4\n"
                            "  %6 = MinimumU32 %5, " + limit + "\n"
                            "  %7 = TextureSample{index=1, type=0x3, format=0, flags=0x0, set=0, binding=2} %6, "),
                  std::string::npos)
            << text;
        ASSERT_EQ(b.Resources.Properties.Textures.Count(), 1);
        EXPECT_EQ(b.Resources.Properties.Textures.begin()->Value.ArrayLength, slot == 3 ? 1024 : 32);
    }
}

// The OpenGL-style table: a handle read at ((x + 16) >> 2) >> 2 of slot 2 is element x >> 3 of a
// 4-entry array.
TEST(BindlessToArray, OpenGlTablesIndexByTheByteOffset) {
    Bindless b;
    const int binding = b.Resources.GetConstantBufferBinding(2);
    Operand* x = b.B.Local();
    Operand* address = b.B.Local();
    Operand* words = b.B.Local();
    Operand* vector = b.B.Local();
    Operand* handle = b.B.Local();
    b.B.Op(IR::Instruction::Load, x, {b.B.Const(0), b.B.Const(0), b.B.Const(0)})->StorageKind =
        IR::StorageKind::StorageBuffer;
    b.B.Op(IR::Instruction::Add, address, {x, b.B.Const(16)});
    b.B.Op(IR::Instruction::ShiftRightU32, words, {address, b.B.Const(2)});
    b.B.Op(IR::Instruction::ShiftRightU32, vector, {words, b.B.Const(2)});
    b.B.Op(IR::Instruction::Load, handle, {b.B.Const(binding), b.B.Const(0), vector, b.B.Const(0)})->StorageKind =
        IR::StorageKind::ConstantBuffer;
    b.Sample(handle, b.B.Local());
    b.B.Return();
    Translation::ControlFlowGraph graph = Translation::ControlFlowGraph::Create(b.B.Ops());
    // RunPassOgl is a separate entry point that Run does not call, so the test adds the Return and
    // makes the graph itself.
    for (IR::BasicBlock* block : graph.Blocks) BindlessToArray::RunPassOgl(block, b.Resources);
    const std::string text = IR::IrDump::Blocks(graph.Blocks);
    // The constant 16 does not enter the index, which comes from x alone: x = 24 gives element 3.
    EXPECT_NE(text.find("  %5 = ShiftRightU32 %0, 3\n  %6 = TextureSample{index=1, type=0x3, format=0, flags=0x0, set=0, binding=2} %5, "), std::string::npos) << text;
    ASSERT_EQ(b.Resources.Properties.Textures.Count(), 1);
    EXPECT_EQ(b.Resources.Properties.Textures.begin()->Value.ArrayLength, 4);
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
