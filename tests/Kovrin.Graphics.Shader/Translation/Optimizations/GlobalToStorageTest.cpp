// Rewriting global memory accesses into storage-buffer accesses, as IR text before and after.

#include <gtest/gtest.h>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IrDump.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/GlobalToStorage.h"
#include "tests/Kovrin.Graphics.Shader/StructuringHarness.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::StorageKind;
using Translation::HelperFunctionManager;
using Translation::Optimizations::GlobalToStorage;

// A fake host that keeps the log and can report unaligned storage buffers.
class LoggingAccessor : public FakeGpuAccessor {
public:
    // Holds the messages in the order they were logged. The tests compare the whole vector, so an
    // extra message or a changed order fails them as well as a wrong text.
    std::vector<std::string> Messages;
    bool Unaligned = false;
    int Alignment = 16;
    void Log(std::string_view message) override { Messages.emplace_back(message); }
    bool QueryHasUnalignedStorageBuffer() override { return Unaligned; }
    int QueryHostStorageBufferOffsetAlignment() override { return Alignment; }
};

// Holds the state for one run of the pass. Resources is built from Accessor and Hfm from
// Functions, so those two must stay declared ahead of their users. A test that needs another
// language or alignment sets it before calling Run.
struct Rewrite {
    IrTestBuilder B;
    LoggingAccessor Accessor;
    Translation::ResourceManager Resources{ShaderStage::Compute, Accessor, Translation::ResourceReservations(false, false)};
    // The null in slot 0 stands for the main function, so the first helper lands at index 1, the
    // number its Call prints. A size of 1 after the pass therefore means that no helper was made.
    std::vector<IR::Function*> Functions{nullptr};
    HelperFunctionManager Hfm{Functions, ShaderStage::Compute};
    Translation::TargetLanguage Language = Translation::TargetLanguage::Spirv;

    // The second number counts 32-bit words, not bytes: word 4 is byte offset 16.
    Operand* Cb(int slot, int word) { return OperandHelper::MakeConstantBuffer(slot, word); }
    // Appends an operation with a fresh local as its result and gives that local back, so that
    // calls can be chained. The %n numbers in a dump are counted after the pass, so instructions
    // it inserts shift those of later operations.
    Operand* Emit(Instruction inst, std::initializer_list<Operand*> sources, StorageKind kind = StorageKind::None) {
        Operand* dest = B.Local();
        B.Op(inst, dest, sources)->StorageKind = kind;
        return dest;
    }
    // A global address arrives as two operands, the low and the high word, before the value. A
    // store has no result, hence the null destination.
    void Store(Operand* low, Operand* high, Operand* value, StorageKind kind = StorageKind::GlobalMemory) {
        B.Op(Instruction::Store, nullptr, {low, high, value})->StorageKind = kind;
    }

    // Runs the pass over the builder's operations as one function; gives its blocks' dump.
    std::string Run() {
        // The Return closes the builder's operation list, so Run comes once, after the last Emit
        // or Store.
        B.Return();
        IR::Function* function = StructuringHarness::MakeFunction(B.Ops());
        GlobalToStorage::RunPass(Hfm, function->Blocks, Resources, Accessor, Language);
        return IR::IrDump::Blocks(function->Blocks);
    }
    // Takes the number printed in a Call. Index 0 holds null and must not be asked for.
    std::string Helper(size_t index) const { return IR::IrDump::Blocks(Functions.at(index)->Blocks); }
};

// The new operands are binding 1, field 0 and a word index, which is the byte offset shifted right
// by 2. With x = 12 the load reads word 3, and the store, at 12 + 16 = 28, writes word 7. Both
// share one descriptor.
TEST(GlobalToStorage, AnAccessAtTheBasePlusAnOffsetUsesTheDescriptorsBuffer) {
    Rewrite r;
    Operand* x = r.Emit(Instruction::Copy, {r.B.Const(12)});
    Operand* address = r.Emit(Instruction::Add, {r.Cb(0, 4), x});
    Operand* value = r.Emit(Instruction::Load, {address, r.Cb(0, 5)}, StorageKind::GlobalMemory);
    // The base is now two additions away, so the pass must follow the chain back to cb0[4] and
    // build a matching sum on the offset alone: %5 = %0 + 16.
    Operand* plus16 = r.Emit(Instruction::Add, {address, r.B.Const(16)});
    r.Store(plus16, r.Cb(0, 5), value);
    EXPECT_EQ(r.Run(),
              "B0 preds()\n"
              "  %0 = Copy 12\n"
              "  %1 = Add cb0[4], %0\n"
              "  %2 = ShiftRightU32 %0, 2\n"
              "  %3 = Load{storage=StorageBuffer} 1, 0, %2\n"
              "  %4 = Add %1, 16\n"
              "  %5 = Add %0, 16\n"
              "  %6 = ShiftRightU32 %5, 2\n"
              "  Store{storage=StorageBuffer} 1, 0, %6, %3\n"
              "  Return\n");
    EXPECT_EQ(r.Functions.size(), 1u);
    const std::vector<BufferDescriptor> buffers = r.Resources.GetStorageBufferDescriptors();
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(buffers[0].CbSlot, 0);
    EXPECT_EQ(buffers[0].CbOffset, 16);  // the byte offset of cb0[4]
    EXPECT_EQ(buffers[0].Flags, 1u);  // written
}

// The offset has to include the part of the base lost by rounding down. With a base of 0x1234 the
// buffer starts at 0x1200, so the offset is 0x34 + 12 = 64 and the load reads word 16.
TEST(GlobalToStorage, UnalignedBuffersCountFromTheBaseRoundedDown) {
    Rewrite r;
    r.Accessor.Unaligned = true;
    // This alignment gives the mask -256 in the dump, which clears the low eight bits of the base.
    r.Accessor.Alignment = 256;
    Operand* x = r.Emit(Instruction::Copy, {r.B.Const(12)});
    Operand* address = r.Emit(Instruction::Add, {r.Cb(0, 4), x});
    r.Emit(Instruction::Load, {address, r.Cb(0, 5)}, StorageKind::GlobalMemory);
    EXPECT_EQ(r.Run(),
              "B0 preds()\n"
              "  %0 = Copy 12\n"
              "  %1 = Add cb0[4], %0\n"
              "  %2 = BitwiseAnd cb0[4], -256\n"
              "  %3 = Subtract %1, %2\n"
              "  %4 = ShiftRightU32 %3, 2\n"
              "  %5 = Load{storage=StorageBuffer} 1, 0, %4\n"
              "  Return\n");
}

// The pair starts at word 5, so no descriptor is accepted. The load becomes a call that is still
// given both words of the original address, although the helper's body returns 0 without using
// them.
TEST(GlobalToStorage, ADescriptorAtAnOddWordIsNoneAndTheAccessGivesZero) {
    Rewrite r;
    Operand* x = r.Emit(Instruction::Copy, {r.B.Const(12)});
    Operand* address = r.Emit(Instruction::Add, {r.Cb(0, 5), x});
    r.Emit(Instruction::Load, {address, r.Cb(0, 6)}, StorageKind::GlobalMemory);
    EXPECT_EQ(r.Run(),
              "B0 preds()\n"
              "  %0 = Copy 12\n"
              "  %1 = Add cb0[5], %0\n"
              "  %2 = Call 1, %1, cb0[6]\n"
              "  %3 = Copy %2\n"
              "  Return\n");
    EXPECT_EQ(r.Accessor.Messages,
              (std::vector<std::string>{"Failed to find storage buffer for global memory operation \"Load\"."}));
    ASSERT_EQ(r.Functions.size(), 2u);
    EXPECT_EQ(r.Functions[1]->Name, "LoadMulti");
    EXPECT_EQ(r.Helper(1), "B0 preds()\n  Return 0\n");
}

// Accesses narrower than a word go through helpers that take the byte offset. Their names carry
// the slot and word of the base: c1o8 is cb1[8]. The result of a call is copied into the load's
// old destination, so later users, such as the store here, need no change.
TEST(GlobalToStorage, SmallAccessesAndTheirHelperBodies) {
    Rewrite r;
    Operand* x = r.Emit(Instruction::Copy, {r.B.Const(5)});
    Operand* address = r.Emit(Instruction::Add, {r.Cb(1, 8), x});
    Operand* value = r.Emit(Instruction::Load, {address, r.Cb(1, 9)}, StorageKind::GlobalMemoryS8);
    r.Store(address, r.Cb(1, 9), value, StorageKind::GlobalMemoryU8);
    // This load must call function 1 again, which keeps the function count at 3.
    r.Emit(Instruction::Load, {address, r.Cb(1, 9)}, StorageKind::GlobalMemoryS8);  // the same helper again
    EXPECT_EQ(r.Run(),
              "B0 preds()\n"
              "  %0 = Copy 5\n"
              "  %1 = Add cb1[8], %0\n"
              "  %2 = Call 1, %0\n"
              "  %3 = Copy %2\n"
              "  Call 2, %0, %3\n"
              "  %4 = Call 1, %0\n"
              "  %5 = Copy %4\n"
              "  Return\n");
    ASSERT_EQ(r.Functions.size(), 3u);
    EXPECT_EQ(r.Functions[1]->Name, "LoadS8_c1o8");
    EXPECT_EQ(r.Functions[2]->Name, "StoreU8_c1o8");
    // For arg0 = 5 the helper loads word 1 and shifts it right by (5 & 3) * 8 = 8 bits. The
    // extraction then sign-extends eight bits, so a byte of 0xF0 returns -16.
    EXPECT_EQ(r.Helper(1),
              "B0 preds()\n"
              "  %0 = ShiftRightU32 arg0, 2\n"
              "  %1 = Load{storage=StorageBuffer} 1, 0, %0\n"
              "  %2 = BitwiseAnd arg0, 3\n"
              "  %3 = ShiftLeft %2, 3\n"
              "  %4 = ShiftRightS32 %1, %3\n"
              "  %5 = BitfieldExtractS32 %4, 0, 8\n"
              "  Return %5\n");
    // A byte store must keep the other three bytes of its word. Storing 0xAB at offset 5 into
    // 0x11223344 proposes 0x1122AB44. If the swap returns something other than the value loaded,
    // the word changed in between, and the loop at B1 loads it again.
    EXPECT_EQ(r.Helper(2),
              "B0 preds() next(B1)\n"
              "  %0 = ShiftRightU32 arg0, 2\n"
              "  %1 = BitwiseAnd arg0, 3\n"
              "  %2 = ShiftLeft %1, 3\n"
              "B1 preds(B0 B1) next(B2) branch(B1)\n"
              "  %3 = Load{storage=StorageBuffer} 1, 0, %0\n"
              "  %4 = BitfieldInsert %3, arg1, %2, 8\n"
              "  %5 = AtomicCompareAndSwap{storage=StorageBuffer} 1, 0, %0, %3, %4\n"
              "  %6 = CompareNotEqual %5, %3\n"
              "  BranchIfTrue L0, %6\n"
              "B2 preds(B1)\n"
              "  Return\n");
}

TEST(GlobalToStorage, SignedAtomicMinimumIsInlineOnlyForSpirv) {
    for (const auto language : {Translation::TargetLanguage::Spirv, Translation::TargetLanguage::Glsl}) {
        Rewrite r;
        r.Language = language;
        Operand* x = r.Emit(Instruction::Copy, {r.B.Const(8)});
        // The base is the second operand here, unlike in the other tests, so it has to be found on
        // either side of the addition.
        Operand* address = r.Emit(Instruction::Add, {x, r.Cb(0, 4)});
        r.Emit(Instruction::AtomicMinS32, {address, r.Cb(0, 5), r.B.Const(-3)}, StorageKind::GlobalMemory);
        const std::string dump = r.Run();
        if (language == Translation::TargetLanguage::Spirv) {
            EXPECT_NE(dump.find("AtomicMinS32{storage=StorageBuffer} 1, 0, %2, -3"), std::string::npos) << dump;
            EXPECT_EQ(r.Functions.size(), 1u);
        } else {
            // The helper receives the byte offset %0 = 8, whereas the inline form above takes the
            // word index %2.
            EXPECT_NE(dump.find("Call 1, %0, -3"), std::string::npos) << dump;
            ASSERT_EQ(r.Functions.size(), 2u);
            EXPECT_EQ(r.Functions[1]->Name, "AtomicMinS32_c0o4");
        }
    }
}

// The two functions contain the same access and share one helper manager. Each run of the pass
// still adds its own helper, and the suffix _1 keeps the names distinct.
TEST(GlobalToStorage, HelpersOfASecondFunctionGetNamesOfTheirOwn) {
    Rewrite r;
    for (int f = 0; f < 2; f++) {
        Operand* x = r.B.Local();
        Operand* address = r.B.Local();
        Operation* load = Operation::New(Instruction::Load, r.B.Local(), {address, r.Cb(0, 5)});
        load->StorageKind = StorageKind::GlobalMemoryU16;
        // The operations are built by hand because the harness's Run turns the whole builder list
        // into a single function.
        const std::vector<Operation*> ops{Operation::New(Instruction::Copy, x, {r.B.Const(2)}),
                                          Operation::New(Instruction::Add, address, {r.Cb(0, 4), x}), load,
                                          Operation::New(Instruction::Return, nullptr, {})};
        IR::Function* function = StructuringHarness::MakeFunction(ops);
        GlobalToStorage::RunPass(r.Hfm, function->Blocks, r.Resources, r.Accessor, r.Language);
    }
    ASSERT_EQ(r.Functions.size(), 3u);
    EXPECT_EQ(r.Functions[1]->Name, "LoadU16_c0o4");
    EXPECT_EQ(r.Functions[2]->Name, "LoadU16_c0o4_1");
}

TEST(GlobalToStorage, WithoutAFreeStorageBufferTheAccessBecomesZero) {
    Rewrite r;
    Operand* x = r.Emit(Instruction::Copy, {r.B.Const(0)});
    for (int descriptor = 0; descriptor < 17; descriptor++) {
        // The word index is 4 * descriptor, so the pairs start at words 0, 4 and so on up to 64.
        // The first sixteen take the available buffers and the one at word 64 gets none.
        Operand* address = r.Emit(Instruction::Add, {r.Cb(2, 2 * descriptor * 2), x});
        r.Emit(Instruction::Load, {address, r.Cb(2, 2 * descriptor * 2 + 1)}, StorageKind::GlobalMemory);
    }
    Operand* last = r.Emit(Instruction::Add, {r.Cb(2, 68), x});
    r.Store(last, r.Cb(2, 69), x);
    const std::string dump = r.Run();
    // %0 is the copy, and each of the sixteen rewritten loads takes three numbers (sum, shift,
    // load), up to %48. The last sum is %49, which makes the failed load %50.
    EXPECT_NE(dump.find("  %50 = Copy 0\n"), std::string::npos) << dump;  // the 17th load
    // The high word cb2[69] is used by the store alone, so its absence shows that the store was
    // removed, even if the sum with cb2[68] remains.
    EXPECT_EQ(dump.find("cb2[69]"), std::string::npos) << dump;           // the store is gone
    EXPECT_EQ(r.Accessor.Messages,
              (std::vector<std::string>{
                  "Failed to reserve storage buffer for global memory operation \"Load\".",
                  "Failed to reserve storage buffer for global memory operation \"Store\"."}));
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
