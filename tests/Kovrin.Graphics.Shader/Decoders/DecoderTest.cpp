/*
 * Assembles small guest programs, decodes them and checks the blocks, edges, push and pop pairs,
 * jump tables and usage flags that come out, or the exact text of the failure. A test fills a
 * GuestAssembler; the fixture's Decode or Failure then puts the bytes into the host, which also
 * serves and logs constant buffer 1, and runs the decoder on it. Block shapes are mostly compared
 * as dumped text, the rest field by field. Buffer contents must be in the host before decoding,
 * since jump tables are read from it while the decoder runs.
 */
#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Decoders/Decoder.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "tests/Kovrin.Graphics.Shader/Decoders/DecodedProgramDump.h"
#include "tests/Kovrin.Graphics.Shader/Decoders/GuestAssembler.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Decoders;
using namespace Kovrin::Graphics::Shader::Testing;
using Translation::FeatureFlags;

namespace {

// A host whose constant buffer 1 is `Cb1`, which records every read of it.
class DecodeHost : public FakeGpuAccessor {
public:
    std::vector<uint8_t> Cb1;
    // When false, the size query answers -1, and the decoder has to bound its jump tables without
    // knowing the size.
    bool Cb1SizeKnown = true;
    // Offsets in the order they were asked for, repeats included, which lets tests count how often
    // a table was read.
    std::vector<int> Cb1Reads;

    // The offset is logged before the bounds check, so reads past the end count as well; they
    // yield 0, which a jump table takes as "the base itself". The word is assembled little-endian,
    // and the top byte is cast first so that its shift does not reach the sign bit of an int.
    uint32_t ConstantBuffer1Read(int offset) override {
        Cb1Reads.push_back(offset);
        if (offset < 0 || static_cast<size_t>(offset) + 4 > Cb1.size()) return 0;
        return Cb1[offset] | Cb1[offset + 1] << 8 | Cb1[offset + 2] << 16 | static_cast<uint32_t>(Cb1[offset + 3]) << 24;
    }
    int QueryConstantBuffer1Size() override { return Cb1SizeKnown ? static_cast<int>(Cb1.size()) : -1; }

    // Writes little-endian words from `offset` on and grows the buffer when needed. A gap in front
    // is filled with zeros, and the buffer never shrinks: three words at 0x10 make an empty buffer
    // 0x1C bytes long.
    void SetCb1Words(uint32_t offset, std::initializer_list<uint32_t> words) {
        for (uint32_t word : words) {
            if (Cb1.size() < offset + 4) Cb1.resize(offset + 4);
            for (int b = 0; b < 4; b++) Cb1[offset + b] = static_cast<uint8_t>(word >> (8 * b));
            offset += 4;
        }
    }
};

class DecoderTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the scope ends before the arena it refers to.
    // Keep these two declarations in this order.
    Kovrin::Common::Arena Arena;
    Kovrin::Common::ArenaScope Scope{Arena};
    DecodeHost Host;
    Translation::ShaderDefinitions Definitions{ShaderStage::Compute, 64, 1, 1};

    // Replaces the host's code but leaves Cb1, its read log and Definitions as they were, so a
    // test that decodes several programs has to reset whatever it compares.
    DecodedProgram Decode(const GuestAssembler& code, uint64_t start = 0) {
        Host.Code = code.Bytes(start);
        return Decoder::Decode(Definitions, Host, start);
    }

    // The failure text of decoding `code`, or "" when it decodes.
    std::string Failure(const std::vector<uint8_t>& code, uint64_t start = 0) {
        Host.Code = code;
        // Only ShaderException is turned into text. Another kind of exception leaves this method
        // and fails the test, so it cannot pass for an expected message.
        try {
            Decoder::Decode(Definitions, Host, start);
        } catch (const ShaderException& e) {
            return ErrorText(e);
        }
        return "";
    }
};

// A raw branch-like word at `address` whose target is `target` (any 64-bit value).
uint64_t BranchTo(InstEmitterId form, uint64_t address, uint64_t target, uint64_t fields = 0) {
    // The displacement counts from the word after the branch and keeps 24 bits at bit 20. From
    // address 8 to target 0 it is 0 - 8 - 8 = -16, stored as 0xFFFFF0; the unsigned subtraction
    // wraps, which is how targets before the code are written.
    return Word(form, fields | At(20, (target - address - 8) & 0xFFFFFF));
}

// The jump-table idiom through registers 0-3, for a table at `offset` of constant buffer `slot`.
void JumpTableIdiom(GuestAssembler& a, uint32_t maxIndex, uint32_t offset, int slot = 1) {
    // Register 0 is the raw index, 1 the clamped one, 2 its byte offset and 3 the loaded entry, so
    // a Brx on register 3 has to follow. `maxIndex` is inclusive: 2 with offset 0x10 describes
    // three entries, at 0x10, 0x14 and 0x18.
    a.Emit(ImnmxI(1, 0, maxIndex));
    a.Emit(ShlI(2, 1, 2));
    a.Emit(Ldc(3, 2, slot, offset));
}

// Build emits into an empty assembler, and Expected is the complete Dump text, so an additional
// function or block fails the case too.
struct ShapeCase {
    const char* Name;
    std::function<void(GuestAssembler&)> Build;
    const char* Expected;
};

// To follow the addresses: a control word sits at 0, 0x20, 0x40 and so on, with three instructions
// after it, hence 8, 10, 18, then 28, 30, 38. A label bound where a control word is due resolves
// to the instruction behind it, so a label bound after the one at 18 means 28.
const ShapeCase kShapes[] = {
    {"the first block starts at the control word",
     [](GuestAssembler& a) { a.Emit(Exit()); },
     "function 0 Ordinary callers -\n"
     "  0-10: Exit@8 -> - <- -\n"},
    {"a branch into its own block splits it",
     [](GuestAssembler& a) {
         // The branch at 18 goes back to 10, inside the block 0-20 that holds it, which is cut
         // into 0-10 and 10-20. The expected predecessor list of 10 names 0 twice: once for the
         // fall-through and once for the loop edge, which is listed under the address of the block
         // before the cut.
         auto loop = a.NewLabel();
         a.Emit(Nop());
         a.Bind(loop);
         a.Emit(Nop());
         a.Bra(loop);
     },
     "function 0 Ordinary callers -\n"
     "  0-10: Nop@8 -> 10 <- -\n"
     "  10-20: Nop@10 Bra@18 -> 10 <- 0 0\n"},
    {"conditional branches and exits fall through first; a control word alone is an empty block",
     [](GuestAssembler& a) {
         // The exit at 10 has an always-true guard but the condition code 7, which is enough to
         // make it conditional. The guarded exit at 18 falls through to 20, where there is just
         // the control word before the known block at 28. That gives a block with no operations
         // and, in the expected text, no successors.
         auto end = a.NewLabel();
         a.Bra(end, Guard(0));
         a.Emit(Exit(Always, 0x7));
         a.Emit(Exit(Guard(1, true)));
         a.Bind(end);
         a.Emit(Exit());
     },
     "function 0 Ordinary callers -\n"
     "  0-10: Bra@8 -> 10 28 <- -\n"
     "  10-18: Exit@10 -> 18 <- 0\n"
     "  18-20: Exit@18 -> 20 <- 10\n"
     "  20-28: - -> - <- 18\n"
     "  28-30: Exit@28 -> - <- 0\n"},
    {"a block stops at the next known block and falls through to it",
     [](GuestAssembler& a) {
         // Block 28 is known from the first branch before 10 is discovered through the guarded
         // branch back. Decoding from 10 therefore ends at 28, across the control word at 20, and
         // adds a fall-through edge instead of decoding 28 a second time.
         auto later = a.NewLabel();
         auto body = a.NewLabel();
         a.Bra(later);
         a.Bind(body);
         a.Emit(Nop());
         a.Emit(Nop());
         a.Bind(later);
         a.Bra(body, Guard(0));
         a.Emit(Exit());
     },
     "function 0 Ordinary callers -\n"
     "  0-10: Bra@8 -> 28 <- -\n"
     "  10-28: Nop@10 Nop@18 -> 28 <- 28\n"
     "  28-30: Bra@28 -> 30 10 <- 0 10\n"
     "  30-38: Exit@30 -> - <- 28\n"},
    {"calls make functions with one caller entry per calling function",
     [](GuestAssembler& a) {
         // A call ends its block, but the edge leads to the next word and not to the callee, so
         // the callee's first block has no predecessors. The function at 38 is called from 0 and
         // from 28 and lists both.
         auto f = a.NewLabel();
         auto g = a.NewLabel();
         a.Cal(f);
         a.Cal(g);
         a.Emit(Exit());
         a.Bind(f);
         a.Cal(g);
         a.Emit(Ret());
         a.Bind(g);
         a.Emit(Ret());
     },
     "function 0 Ordinary callers -\n"
     "  0-10: Cal@8 -> 10 <- -\n"
     "  10-18: Cal@10 -> 18 <- 0\n"
     "  18-20: Exit@18 -> - <- 10\n"
     "function 28 Ordinary callers 0\n"
     "  28-30: Cal@28 -> 30 <- -\n"
     "  30-38: Ret@30 -> - <- 28\n"
     "function 38 Ordinary callers 0 28\n"
     "  38-40: Ret@38 -> - <- -\n"},
    {"each sync of a push is paired with it",
     [](GuestAssembler& a) {
         // Both arms of the branch end in a Sync while the push at 8 is on the stack, so both get
         // an edge to 30. The push lists the consumer at the branch target, 28, before the
         // fall-through 18, and the predecessors of 30 have the same order.
         auto merge = a.NewLabel();
         auto other = a.NewLabel();
         a.Ssy(merge);
         a.Bra(other, Guard(0));
         a.Emit(Sync());
         a.Bind(other);
         a.Emit(Sync());
         a.Bind(merge);
         a.Emit(Exit());
     },
     "function 0 Ordinary callers -\n"
     "  0-18: Ssy@8 Bra@10 -> 18 28 <- - push Ssy@8>30{28 18}\n"
     "  18-20: Sync@18 -> 30 <- 0 sync 8#0\n"
     "  28-30: Sync@28 -> 30 <- 0 sync 8#0\n"
     "  30-38: Exit@30 -> - <- 28 18\n"},
    {"a break pops the inner sync entry; the second push's walk starts with it alone",
     [](GuestAssembler& a) {
         // The Brk at 28 runs with the Ssy still on top of the Pbk; it drops the Ssy and leaves
         // for 48. The Sync at 30 takes just the Ssy and goes on to 38, where the Pbk is alone on
         // the stack and the second Brk takes it.
         auto breakTo = a.NewLabel();
         auto syncTo = a.NewLabel();
         auto other = a.NewLabel();
         a.Pbk(breakTo);
         a.Ssy(syncTo);
         a.Bra(other, Guard(0));
         a.Emit(Brk());
         a.Bind(other);
         a.Emit(Sync());
         a.Bind(syncTo);
         a.Emit(Brk());
         a.Bind(breakTo);
         a.Emit(Exit());
     },
     "function 0 Ordinary callers -\n"
     "  0-20: Pbk@8 Ssy@10 Bra@18 -> 20 30 <- - push Pbk@8>48{38 20} Ssy@10>38{30}\n"
     "  20-30: Brk@28 -> 48 <- 0 sync 8#0\n"
     "  30-38: Sync@30 -> 38 <- 0 sync 10#0\n"
     "  38-40: Brk@38 -> 48 <- 30 sync 8#0\n"
     "  48-50: Exit@48 -> - <- 38 20\n"},
    {"a loop's break push pairs through a nested sync region: the region's sync joins, its break leaves the loop",
     [](GuestAssembler& a) {
         // The back edge to 10 cuts the first block between the two pushes, so Pbk stays with
         // block 0 and Ssy moves to block 10. Each way back to `top` has taken its Ssy off again
         // at 30, so the stack there is the same in every round: the Pbk alone.
         auto breakTo = a.NewLabel();
         auto top = a.NewLabel();
         auto syncTo = a.NewLabel();
         auto other = a.NewLabel();
         a.Pbk(breakTo);
         a.Bind(top);
         a.Ssy(syncTo);
         a.Bra(other, Guard(0));
         a.Emit(Brk());
         a.Bind(other);
         a.Emit(Sync());
         a.Bind(syncTo);
         a.Emit(Brk(Guard(1)));
         a.Bra(top);
         a.Bind(breakTo);
         a.Emit(Exit());
     },
     "function 0 Ordinary callers -\n"
     "  0-10: Pbk@8 -> 10 <- - push Pbk@8>50{38 20}\n"
     "  10-20: Ssy@10 Bra@18 -> 20 30 <- 40 0 push Ssy@10>38{30}\n"
     "  20-30: Brk@28 -> 50 <- 0 sync 8#0\n"
     "  30-38: Sync@30 -> 38 <- 0 sync 10#0\n"
     "  38-40: Brk@38 -> 40 50 <- 30 sync 8#0\n"
     "  40-50: Bra@48 -> 10 <- 38\n"
     "  50-58: Exit@50 -> - <- 38 20\n"},
    {"a run of pushes in one block: each pairs with the pops that go back to it past the later ones' joins",
     [](GuestAssembler& a) {
         // Two paths come out of the branch at 28. Through 30 the pops unwind one push at a time:
         // 30 to 48, 48 to 50, 50 to 58. The Brk at 38 drops the Ssy at 18 and takes the Pbk
         // directly, so the Pbk has two consumers and the last Ssy has one.
         auto j0 = a.NewLabel(), j1 = a.NewLabel(), j2 = a.NewLabel(), other = a.NewLabel();
         a.Ssy(j0);
         a.Pbk(j1);
         a.Ssy(j2);
         a.Bra(other, Guard(0));
         a.Emit(Sync());
         a.Bind(other);
         a.Emit(Brk());
         a.Bind(j2);
         a.Emit(Brk());
         a.Bind(j1);
         a.Emit(Sync());
         a.Bind(j0);
         a.Emit(Exit());
     },
     "function 0 Ordinary callers -\n"
     "  0-30: Ssy@8 Pbk@10 Ssy@18 Bra@28 -> 30 38 <- - push Ssy@8>58{50} Pbk@10>50{38 48} Ssy@18>48{30}\n"
     "  30-38: Sync@30 -> 48 <- 0 sync 18#0\n"
     "  38-40: Brk@38 -> 50 <- 0 sync 10#0\n"
     "  48-50: Brk@48 -> 50 <- 30 sync 10#0\n"
     "  50-58: Sync@50 -> 58 <- 38 48 sync 8#0\n"
     "  58-60: Exit@58 -> - <- 50\n"},
    {"a run of pushes popped in its own block, the middle one returning inside the reach of the last",
     [](GuestAssembler& a) {
         // The labels are bound in another order than they are pushed. The Sync at 28 pops the
         // push at 18 within the same block, so block 0 is its own consumer, and leads to 38.
         // There the guarded Sync either pops the push at 10 or falls through with the stack
         // unchanged to 48, which pops the same push. Both arrive at 30, whose Sync pops the push
         // at 8 and goes to 50.
         auto l1 = a.NewLabel(), l2 = a.NewLabel(), l3 = a.NewLabel();
         a.Ssy(l3);
         a.Ssy(l1);
         a.Ssy(l2);
         a.Emit(Sync());
         a.Bind(l1);
         a.Emit(Sync());
         a.Bind(l2);
         a.Emit(Sync(Guard(1)));
         a.Emit(Sync());
         a.Bind(l3);
         a.Emit(Exit());
     },
     "function 0 Ordinary callers -\n"
     "  0-30: Ssy@8 Ssy@10 Ssy@18 Sync@28 -> 38 <- - push Ssy@8>50{30} Ssy@10>30{38 40} Ssy@18>38{0} sync 18#0\n"
     "  30-38: Sync@30 -> 50 <- 38 40 sync 8#0\n"
     "  38-40: Sync@38 -> 40 30 <- 0 sync 10#0\n"
     "  40-50: Sync@48 -> 30 <- 38 sync 10#0\n"
     "  50-58: Exit@50 -> - <- 30\n"},
    {"a pop without a push links nothing",
     [](GuestAssembler& a) { a.Emit(Sync()); },
     "function 0 Ordinary callers -\n"
     "  0-10: Sync@8 -> - <- -\n"},
    {"a jump-table target inside a paired block moves its sync target and consumer to the right part",
     [](GuestAssembler& a) {
         // Block 48-60 is found through the branch at 10 and holds the Sync that belongs to the
         // push at 8. The table entry then leads to 50 and cuts the block there. The pop lies in
         // the second half, so the sync target and the consumer must name 50; the predecessor of
         // 68 is still listed as 48.
         auto merge = a.NewLabel();
         auto body = a.NewLabel();
         a.Ssy(merge);
         a.Bra(body, Guard(0));
         JumpTableIdiom(a, 0, 0);
         a.Emit(Brx(3));
         a.Bind(body);
         a.Emit(Nop());
         a.Emit(Nop());  // the table's one entry leads here
         a.Emit(Sync());
         a.Bind(merge);
         a.Emit(Exit());
     },
     "function 0 Ordinary callers -\n"
     "  0-18: Ssy@8 Bra@10 -> 18 48 <- - push Ssy@8>68{50}\n"
     "  18-40: Imnmx@18 Shl@28 Ldc@30 Brx@38 -> 50 <- 0\n"
     "  48-50: Nop@48 -> 50 <- 0\n"
     "  50-60: Nop@50 Sync@58 -> 68 <- 18 48 sync 8#0\n"
     "  68-70: Exit@68 -> - <- 48\n"},
};

// Combines the fixture's host and decode helper with a ShapeCase parameter, so each table row runs
// as its own test with a new host and arena.
class DecoderShapes : public DecoderTest, public ::testing::WithParamInterface<ShapeCase> {};

// The table word is set for all cases, but only the last one contains a Brx and depends on it. The
// case name is added to the message because the generated test names carry just an index.
TEST_P(DecoderShapes, DecodeIntoTheExpectedFunctionsAndBlocks) {
    const ShapeCase& c = GetParam();
    GuestAssembler a;
    c.Build(a);
    Host.SetCb1Words(0, {0x10});  // the split case's one table entry: base 0x40 + 0x10
    EXPECT_EQ(Dump(Decode(a)), c.Expected) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DecoderShapes, ::testing::ValuesIn(kShapes));

TEST_F(DecoderTest, JumpTablesGiveOneEdgePerDistinctTargetAndCoverTheLastEntryRead) {
    // With `clampFlags` 0 the plain idiom is emitted. The values 1 and 2 each change one detail of
    // it, the signedness of the clamp or the shift amount, while keeping the instruction count, so
    // the addresses stay equal in all cases.
    auto build = [](GuestAssembler& a, uint64_t brxGuard, int slot, uint32_t clampFlags) {
        if (clampFlags == 1) {
            a.Emit(ImnmxI(1, 0, 2, /*isSigned=*/true));
            a.Emit(ShlI(2, 1, 2));
            a.Emit(Ldc(3, 2, slot, 0x10));
        } else if (clampFlags == 2) {
            a.Emit(ImnmxI(1, 0, 2));
            a.Emit(ShlI(2, 1, 3));
            a.Emit(Ldc(3, 2, slot, 0x10));
        } else {
            JumpTableIdiom(a, 2, 0x10, slot);
        }
        a.Emit(Brx(3, brxGuard));  // at 0x28: the table's base is 0x30
        a.Emit(Exit());
        a.Emit(Exit());
        a.Emit(Exit());  // at 0x48
    };
    // The entries are added to the base 0x30, which gives the targets 0x30, 0x48 and 0x30. The
    // repeated one must not add a second edge.
    Host.SetCb1Words(0x10, {0, 0x18, 0});

    struct Case {
        const char* Name;
        uint64_t Guard;
        int Slot;
        uint32_t ClampFlags;
        const char* FirstBlock;
        int32_t Cb1DataSize;
    };
    // The last entry read is at 0x18, so the data size is 0x18 + 4 = 0x1C. The conditional case
    // has 30 twice because the fall-through edge is kept beside the table's edge to the same
    // block. In the last three cases the idiom is not recognised: no edges, and no buffer data
    // counted.
    const Case cases[] = {
        {"resolved", Always, 1, 0, "0-30: Imnmx@8 Shl@10 Ldc@18 Brx@28 -> 30 48 <- -", 0x1C},
        {"conditional", Guard(0), 1, 0, "0-30: Imnmx@8 Shl@10 Ldc@18 Brx@28 -> 30 30 48 <- -", 0x1C},
        {"another constant buffer", Always, 2, 0, "0-30: Imnmx@8 Shl@10 Ldc@18 Brx@28 -> - <- -", 0},
        {"a signed clamp", Always, 1, 1, "0-30: Imnmx@8 Shl@10 Ldc@18 Brx@28 -> - <- -", 0},
        {"a shift by 3", Always, 1, 2, "0-30: Imnmx@8 Shl@10 Ldc@18 Brx@28 -> - <- -", 0},
    };
    for (const Case& c : cases) {
        // Each case decodes within its own arena scope, and the program is examined before that
        // scope closes at the end of the loop body.
        Kovrin::Common::Arena arena;
        Kovrin::Common::ArenaScope scope(arena);
        GuestAssembler a;
        build(a, c.Guard, c.Slot, c.ClampFlags);
        DecodedProgram program = Decode(a);
        EXPECT_EQ(BlockText(*program.MainFunction->Blocks()[0]), c.FirstBlock) << c.Name;
        EXPECT_EQ(program.Cb1DataSize, c.Cb1DataSize) << c.Name;
    }
}

// Thousands of pushes of all three kinds in one block, each returned to by a pop of its kind at
// the join of the push after it (the last one's right after the pushes): every push pairs with
// exactly that pop, and every pop with exactly its push.
TEST_F(DecoderTest, ALongRunOfPushesInOneBlockPairsEachWithItsOwnPop) {
    // A multiple of three, so the last push is a Pcnt and the kinds come up equally often. The
    // number is large enough to make a separate walk of the whole run for each push costly.
    constexpr int kPushes = 3000;
    GuestAssembler a;
    std::vector<GuestAssembler::Label> joins;
    // Sync answers Ssy, Brk answers Pbk and Cont answers Pcnt, in step with the choice of push in
    // the loop below.
    auto pop = [&](int k) { return k % 3 == 0 ? Sync() : k % 3 == 1 ? Brk() : Cont(); };
    for (int k = 0; k < kPushes; k++) {
        joins.push_back(a.NewLabel());
        if (k % 3 == 0) a.Ssy(joins[k]);
        if (k % 3 == 1) a.Pbk(joins[k]);
        if (k % 3 == 2) a.Pcnt(joins[k]);
    }
    std::vector<uint64_t> pops(kPushes);  // the address of the pop that returns to push k
    // The first pop directly follows the pushes and returns to the newest of them. Each join then
    // holds the pop for the push before it, so execution would go from joins[2999] down to
    // joins[0], where the Exit is, with the matching push on top of the stack at each pop.
    pops[kPushes - 1] = a.Emit(pop(kPushes - 1));
    for (int k = kPushes - 1; k > 0; k--) {
        a.Bind(joins[k]);
        pops[k - 1] = a.Emit(pop(k - 1));
    }
    a.Bind(joins[0]);
    a.Emit(Exit());
    DecodedProgram program = Decode(a);

    const Block* pushes = program.MainFunction->Blocks()[0];
    ASSERT_EQ(pushes->PushOps.size(), static_cast<size_t>(kPushes));
    // Blocks are indexed by start address so that a push's target can be compared as a block
    // pointer. The at() call below throws if no block starts at that address.
    std::map<uint64_t, const Block*> blocks;
    for (const Block* block : program.MainFunction->Blocks()) blocks[block->Address] = block;
    for (int k = 0; k < kPushes; k++) {
        const PushOpInfo* push = pushes->PushOps[k];
        // These are ASSERTs because the lines after them dereference the first element, which must
        // not happen with an empty collection.
        ASSERT_EQ(push->Consumers.Count(), 1) << "push " << k;
        const Block* consumer = push->Consumers.begin()->Key;
        ASSERT_EQ(consumer->GetLastOp().Address, pops[k]) << "push " << k;
        ASSERT_EQ(consumer->SyncTargets.Count(), 1) << "push " << k;
        // The pairing is checked from both ends: the push names the consumer block, and that
        // block's single sync target points back to the same push object.
        EXPECT_EQ(consumer->SyncTargets.begin()->Value.PushOpInfo, push) << "push " << k;
        // The edge made by pairing is the last successor of the popping block.
        EXPECT_EQ(consumer->Successors.back(), blocks.at(push->Op.GetAbsoluteAddress())) << "push " << k;
    }
}

TEST_F(DecoderTest, ATableWhoseOnlyTargetIsAnExistingSuccessorIsResolvedOnce) {
    GuestAssembler a;
    // One entry with the value 0 leads to 0x30, which the guarded Brx already reaches by falling
    // through. The table therefore brings no new block, yet its edge is still recorded, which
    // gives "30 30".
    JumpTableIdiom(a, 0, 0);
    a.Emit(Brx(3, Guard(0)));
    a.Emit(Exit());  // at 0x30: the table's base and the fall-through block
    Host.SetCb1Words(0, {0});
    DecodedProgram program = Decode(a);
    EXPECT_EQ(Dump(program),
              "function 0 Ordinary callers -\n"
              "  0-30: Imnmx@8 Shl@10 Ldc@18 Brx@28 -> 30 30 <- -\n"
              "  30-38: Exit@30 -> - <- 0 0\n");
    // A single logged read shows that the table was not evaluated again, although it led to no
    // block that was not known already.
    EXPECT_EQ(Host.Cb1Reads, std::vector<int>{0});
}

TEST_F(DecoderTest, TableEntriesAreBoundedByConstantBufferOne) {
    struct Case {
        const char* Name;
        size_t Cb1Bytes;
        bool SizeKnown;
        uint32_t Offset;
        // With 12 bytes the offsets 0, 4 and 8 lie inside and 12 is the first one past the end,
        // hence four reads. A table that starts past the end gives one read. With an unknown size
        // the reads run from 0x8000 up to and including 0x10000, which is 0x2000 + 1 words.
        size_t Reads;
        // The end of the last word read, even when that word lies past the buffer: 12 + 4 = 16,
        // 0x100 + 4 = 0x104, 0x10000 + 4 = 0x10004.
        int32_t Cb1DataSize;
    };
    // 2^20 entries asked for; entries past the buffer all lead to the base, so only the first of
    // them is read.
    const Case cases[] = {
        {"12 bytes", 12, true, 0, 4, 16},
        {"table beyond the buffer", 12, true, 0x100, 1, 0x104},
        {"no buffer", 0, true, 0, 1, 4},
        {"size unknown", 0, false, 0x8000, 0x2000 + 1, 0x10004},
    };
    for (const Case& c : cases) {
        Kovrin::Common::Arena arena;
        Kovrin::Common::ArenaScope scope(arena);
        // The buffer is all zeros, so entries inside and outside it both lead to the base 0x30.
        // That is why the expected first block is the same in each case and has one successor.
        Host.Cb1.assign(c.Cb1Bytes, 0);
        Host.Cb1SizeKnown = c.SizeKnown;
        // The host is shared by the cases, so the log must be emptied or the read counts would add
        // up.
        Host.Cb1Reads.clear();
        GuestAssembler a;
        JumpTableIdiom(a, 0xFFFFF, c.Offset);
        a.Emit(Brx(3));
        a.Emit(Exit());
        DecodedProgram program = Decode(a);
        EXPECT_EQ(Host.Cb1Reads.size(), c.Reads) << c.Name;
        EXPECT_EQ(program.Cb1DataSize, c.Cb1DataSize) << c.Name;
        EXPECT_EQ(BlockText(*program.MainFunction->Blocks()[0]), "0-30: Imnmx@8 Shl@10 Ldc@18 Brx@28 -> 30 <- -")
            << c.Name;
    }
}

TEST_F(DecoderTest, CodeOutsideItsBoundsFailsTheJob) {
    // Builds the bytes without GuestAssembler, so that the code can stop at places of the test's
    // choosing. The caller supplies the leading control word, 0 here.
    auto words = [](std::initializer_list<uint64_t> list) {
        std::vector<uint8_t> bytes;
        for (uint64_t word : list) {
            for (int b = 0; b < 8; b++) bytes.push_back(static_cast<uint8_t>(word >> (8 * b)));
        }
        return bytes;
    };
    // Two whole words and four further bytes: the word at 0x10 starts inside the code but is not
    // complete, which must fail just like code that ends at 0x10.
    std::vector<uint8_t> truncated = words({0, Nop()});
    truncated.insert(truncated.end(), {1, 2, 3, 4});
    // Decoding starts at 80, directly after these bytes. The header alone leaves nothing to decode
    // there, while with `exitCode` appended it decodes, which the empty failure text expresses.
    std::vector<uint8_t> header(80, 0);
    std::vector<uint8_t> afterHeader = header;
    const std::vector<uint8_t> exitCode = words({0, Exit()});
    afterHeader.insert(afterHeader.end(), exitCode.begin(), exitCode.end());

    struct Case {
        const char* Name;
        std::vector<uint8_t> Code;
        uint64_t Start;
        const char* Failure;
    };
    // The negative targets check that the 24-bit displacement is sign-extended. The call uses the
    // lowest one there is: -0x7FFFF0 - 8 - 8 = -0x800000, so the message has to show
    // 0xFFFFFFFFFF800010.
    const Case cases[] = {
        {"a branch before the start", words({0, BranchTo(InstEmitterId::Bra, 8, 0 - 0xF0, CcAlways)}), 0,
         "ArgumentOutOfRangeException: The code address 0xFFFFFFFFFFFFFF10 lies outside the shader's 16 bytes of code."},
        {"a branch past the end", words({0, BranchTo(InstEmitterId::Bra, 8, 0x1008, CcAlways)}), 0,
         "ArgumentOutOfRangeException: The code address 0x1008 lies outside the shader's 16 bytes of code."},
        {"a call before the start", words({0, BranchTo(InstEmitterId::Cal, 8, 0 - 0x7FFFF0), Exit()}), 0,
         "ArgumentOutOfRangeException: The code address 0xFFFFFFFFFF800010 lies outside the shader's 24 bytes of code."},
        {"code that runs off its end", words({0, Nop()}), 0,
         "IndexOutOfRangeException: The shader code ends before the instruction word at 0x10 is complete."},
        {"a truncated last word", truncated, 0,
         "IndexOutOfRangeException: The shader code ends before the instruction word at 0x10 is complete."},
        {"empty code", {}, 0, "IndexOutOfRangeException: The shader code is empty."},
        {"a program header alone", header, 80,
         "IndexOutOfRangeException: The shader holds no code after its program header."},
        {"code behind a program header", afterHeader, 80, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Failure(c.Code, c.Start), c.Failure) << c.Name;
}

TEST_F(DecoderTest, RecursionAndCallsOfTheEntryFailTheJob) {
    struct Case {
        const char* Name;
        std::function<void(GuestAssembler&)> Build;
        const char* Failure;
    };
    const Case cases[] = {
        {"a function calling itself",
         [](GuestAssembler& a) {
             // Cal at 8 and Exit at 10 put `f` at 18, the address in the message. The entry itself
             // is not part of the cycle.
             auto f = a.NewLabel();
             a.Cal(f);
             a.Emit(Exit());
             a.Bind(f);
             a.Cal(f);
             a.Emit(Ret());
         },
         "InvalidOperationException: The guest function at 0x18 calls itself."},
        {"the entry calling itself",
         [](GuestAssembler& a) {
             // The entry starts at 0, where the control word is, so the target is given as a raw
             // address through BranchTo.
             a.Emit(BranchTo(InstEmitterId::Cal, 8, 0, At(6, 1)));
             a.Emit(Exit());
         },
         "InvalidOperationException: The guest function at 0x0 calls itself."},
        {"a function calling the entry",
         [](GuestAssembler& a) {
             auto f = a.NewLabel();
             a.Cal(f);
             a.Emit(Exit());
             a.Bind(f);  // at 0x18
             // The address passed here has to equal the place where the word is emitted, since the
             // displacement is relative to it: 0 - 0x18 - 8 = -0x20.
             a.Emit(BranchTo(InstEmitterId::Cal, 0x18, 0, At(6, 1)));
             a.Emit(Ret());
         },
         "InvalidOperationException: The guest function at 0x18 calls the entry function."},
        {"two functions calling each other",
         [](GuestAssembler& a) {
             // `f` lies at 18 with its Cal, and its Ret comes after the control word at 28, so `g`
             // starts at 30. Neither function calls itself directly; the cycle shows only when
             // both are looked at together.
             auto f = a.NewLabel();
             auto g = a.NewLabel();
             a.Cal(f);
             a.Emit(Exit());
             a.Bind(f);
             a.Cal(g);
             a.Emit(Ret());
             a.Bind(g);
             a.Cal(f);
             a.Emit(Ret());
         },
         "InvalidOperationException: The guest functions at 0x18 and 0x30 call each other."},
    };
    for (const Case& c : cases) {
        GuestAssembler a;
        c.Build(a);
        EXPECT_EQ(Failure(a.Bytes()), c.Failure) << c.Name;
    }
}

TEST_F(DecoderTest, CodeNeedingQuadraticDecodingFailsTheJob) {
    // Each call leads to the next word, and each function decodes the whole rest of the chain.
    auto chain = [](int calls) {
        // With n calls there are n + 1 functions, and the later a function starts, the fewer
        // instructions it has left: n + 1, n, and so on down to 1. Each call or exit also ends a
        // block.
        GuestAssembler a;
        for (int i = 0; i < calls; i++) {
            auto next = a.NewLabel();
            a.Cal(next);
            a.Bind(next);
        }
        a.Emit(Exit());
        return a.Bytes();
    };
    // For 300 calls the sum 301 + 300 + ... + 1 is 45451 instructions and as many blocks, far
    // below the limit. For 1100 calls it is 606651 of each, about 1.21 million together; neither
    // count alone would pass 1048576, so this also checks that the two are added.
    EXPECT_EQ(Failure(chain(300)), "");
    EXPECT_EQ(Failure(chain(1100)),
              "InvalidOperationException: The guest code needs more than 1048576 decoded blocks and instructions.");
}

TEST_F(DecoderTest, AJumpTableReadPastConstantBufferOneIsNotedOnceForAllFunctions) {
    // The entry calls a function that starts at the table's idiom and then runs into it itself.
    GuestAssembler a;
    // The call at 8 targets 10, which is also where the entry continues after it. Both functions
    // thus contain the same Brx at 30, with base 0x38.
    auto shared = a.NewLabel();
    a.Cal(shared);
    a.Bind(shared);
    JumpTableIdiom(a, 3, 0x40);
    a.Emit(Brx(3));
    a.Emit(Exit());
    Host.SetCb1Words(0, {0, 0, 0, 0});  // 16 bytes: the table lies past the end
    DecodedProgram program = Decode(a);
    EXPECT_EQ(program.FunctionsByAddress.Count(), 2);
    // Both functions resolve the table, and four entries are asked for, yet just the first offset
    // is read, and once for the whole program.
    EXPECT_EQ(Host.Cb1Reads, std::vector<int>{0x40});
    for (const DecodedFunction* function : program) {
        // Each function has its own block at 38 with a single predecessor. If the two shared their
        // blocks, the edges of both would end up in one list.
        EXPECT_EQ(BlockText(*function->Blocks().back()), "38-40: Exit@38 -> - <- 10") << function->Address;
    }
}

TEST_F(DecoderTest, AttributeAccessesAndMemoryOpsRecordWhatTheProgramUses) {
    // `offset` is in bytes, and `count` is the number of consecutive 32-bit components, stored
    // less one. A `srcA` of 255 is RZ and means a fixed offset; another register makes the access
    // indexed.
    auto ald = [](uint32_t offset, int count, int srcA, bool patch = false, bool output = false) {
        return Word(InstEmitterId::Ald, At(0, 4) | At(8, srcA) | At(20, offset) | At(31, patch) | At(32, output) |
                                            At(39, 255) | At(47, count - 1));
    };
    // The address register is fixed to 255 (RZ), so these stores are never indexed and the decoder
    // can tell exactly which outputs they touch.
    auto ast = [](uint32_t offset, int count, bool patch = false) {
        return Word(InstEmitterId::Ast, At(0, 4) | At(8, 255) | At(20, offset) | At(31, patch) | At(39, 8) |
                                            At(47, count - 1));
    };
    // Unlike in the two helpers above, the offset sits at bit 28, and indexing is requested by a
    // bit of its own, not by the choice of register.
    auto ipa = [](uint32_t offset, bool indexed) {
        return Word(InstEmitterId::Ipa, At(0, 4) | At(8, 255) | At(20, 255) | At(28, offset) | At(38, indexed) |
                                            At(39, 255));
    };

    struct Case {
        const char* Name;
        ShaderStage Stage;
        uint64_t Op;
        std::function<void(const DecodedProgram&, const Translation::ShaderDefinitions&)> Check;
    };
    const Case cases[] = {
        {"indexed load", ShaderStage::Fragment, ald(0, 1, 5),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions& d) {
             // With register 5 as index the load may reach any input, so all 16 user attributes
             // are marked although the offset is 0.
             EXPECT_TRUE(d.DynamicInputIndexing);
             EXPECT_FALSE(d.DynamicOutputIndexing);
             EXPECT_EQ(p.AttributeUsage.UsedInputAttributes, 0xFFFFu);
         }},
        {"load of offset 0 through RZ", ShaderStage::Fragment, ald(0, 1, 255),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions& d) {
             // The same offset without an index register touches no user attribute, and nothing
             // may be recorded for it.
             EXPECT_FALSE(d.DynamicInputIndexing);
             EXPECT_EQ(p.AttributeUsage.UsedInputAttributes, 0u);
             EXPECT_EQ(p.UsedFeatures, FeatureFlags::None);
         }},
        {"indexed output load", ShaderStage::TessellationControl, ald(0, 1, 5, false, true),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions& d) {
             EXPECT_TRUE(d.DynamicOutputIndexing);
             EXPECT_EQ(p.AttributeUsage.UsedOutputAttributes, 0xFFFFu);
         }},
        {"load of user attribute 2 component 1", ShaderStage::Vertex, ald(0x80 + 0x20 + 4, 1, 255),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions&) {
             // User attributes start at 0x80 and take 16 bytes each. 0xA4 is 0x24 past that:
             // attribute 2, component 1, which is bit 4 * 2 + 1 = 9.
             EXPECT_EQ(p.AttributeUsage.UsedInputAttributes, 1u << 2);
             EXPECT_EQ(p.AttributeUsage.UsedInputComponents, Translation::UInt128{1} << (4 * 2 + 1));
         }},
        {"clip distances from a vertex shader", ShaderStage::Vertex, ast(0x2C0, 4),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions&) { EXPECT_EQ(p.ClipDistancesWritten, 0x0F); }},
        {"clip distances from a fragment shader", ShaderStage::Fragment, ast(0x2C0, 4),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions&) { EXPECT_EQ(p.ClipDistancesWritten, 0); }},
        {"stores of user outputs, layer and viewport", ShaderStage::Geometry, ast(0x60, 4),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions&) {
             // One store covers the bytes 0x60 to 0x6F and has to be checked per component, since
             // it sets two different flags. No user attribute is involved.
             EXPECT_EQ(p.UsedFeatures, FeatureFlags::RtLayer | FeatureFlags::ViewportIndex);
             EXPECT_EQ(p.GetIoUsage().UserAttributeMask, 0u);
         }},
        {"store of user output 1", ShaderStage::Vertex, ast(0x90, 2),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions&) {
             EXPECT_EQ(p.GetIoUsage().UserAttributeMask, 1u << 1);
         }},
        // Fixed-function attribute i travels in user attribute 16 + i: fog 0, the colours 1-4,
        // texture coordinates 5-14. Their outputs take words of the vertex data; inputs do not.
        {"store of fog", ShaderStage::Vertex, ast(0x2E8, 1),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions&) {
             // The attribute counts in the usage mask from GetIoUsage but not among the ordinary
             // user outputs, which stay 0.
             EXPECT_EQ(p.AttributeUsage.UsedOutputAttributes, 0u);
             EXPECT_EQ(p.GetIoUsage().UserAttributeMask, 1u << 16);
         }},
        {"store of the back specular colour's z and w and clip distances 0 and 1", ShaderStage::Geometry, ast(0x2B8, 4),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions&) {
             // Four words from 0x2B8 cross a border: two still belong to colour 4, which is bit 16
             // + 4 = 20, and the two from 0x2C0 on are clip distances 0 and 1, giving 0x3.
             EXPECT_EQ(p.GetIoUsage().UserAttributeMask, 1u << 20);
             EXPECT_EQ(p.GetIoUsage().ClipDistanceMask, 0x3);
         }},
        {"store of texture coordinate 9", ShaderStage::Vertex, ast(0x390, 4),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions&) {
             // Texture coordinate 9 is fixed-function attribute 5 + 9 = 14, hence bit 16 + 14 =
             // 30.
             EXPECT_EQ(p.GetIoUsage().UserAttributeMask, 1u << 30);
         }},
        {"load of texture coordinate 9", ShaderStage::Fragment, ald(0x390, 4, 255),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions&) {
             // The same offset as in the store above, but a load: it leaves the mask at 0 and sets
             // the feature flag instead.
             EXPECT_EQ(p.GetIoUsage().UserAttributeMask, 0u);
             EXPECT_EQ(p.UsedFeatures, FeatureFlags::FixedFuncAttr);
         }},
        {"per-patch store", ShaderStage::TessellationControl, ast(0x18 + 16 * 3, 1, true),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions&) {
             // Patch attributes start at 0x18 and are 16 bytes apart, so 0x18 + 48 is number 3.
             EXPECT_TRUE(p.AttributeUsage.PerPatchOutputs.Contains(3));
             EXPECT_EQ(p.AttributeUsage.PerPatchOutputs.Count(), 1);
         }},
        {"fragment coordinates", ShaderStage::Fragment, ipa(0x70, false),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions&) {
             // Interpolating one component of the position is enough to set the flag that covers
             // both X and Y.
             EXPECT_EQ(p.UsedFeatures, FeatureFlags::FragCoordXY);
         }},
        {"indexed interpolation", ShaderStage::Fragment, ipa(0, true),
         [](const DecodedProgram&, const Translation::ShaderDefinitions& d) { EXPECT_TRUE(d.DynamicInputIndexing); }},
        {"instance id", ShaderStage::Vertex, ald(0x2F8, 1, 255),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions&) {
             EXPECT_EQ(p.UsedFeatures, FeatureFlags::InstanceId);
         }},
        {"shuffle", ShaderStage::Compute, Word(InstEmitterId::Shfl),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions&) { EXPECT_EQ(p.UsedFeatures, FeatureFlags::Shuffle); }},
        {"shared memory", ShaderStage::Compute, Word(InstEmitterId::Lds),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions&) {
             EXPECT_EQ(p.UsedFeatures, FeatureFlags::SharedMemory);
         }},
        {"local memory", ShaderStage::Compute, Word(InstEmitterId::Stl),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions&) {
             EXPECT_EQ(p.UsedFeatures, FeatureFlags::LocalMemory);
         }},
        {"global store", ShaderStage::Compute, Word(InstEmitterId::Stg),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions&) { EXPECT_EQ(p.UsedFeatures, FeatureFlags::Store); }},
        {"bindless texture", ShaderStage::Fragment, Word(InstEmitterId::TexB),
         [](const DecodedProgram& p, const Translation::ShaderDefinitions&) {
             EXPECT_EQ(p.UsedFeatures, FeatureFlags::Bindless);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Kovrin::Common::Arena arena;
        Kovrin::Common::ArenaScope scope(arena);
        // Decoding writes the dynamic indexing flags into the definitions, so each case needs a
        // new object. With a shared one the flag set by the first case would still be there in the
        // second, which expects it to be false.
        Translation::ShaderDefinitions definitions(ShaderStage::Compute, 1, 1, 1);
        definitions.Stage = c.Stage;
        GuestAssembler a;
        a.Emit(c.Op);
        a.Emit(Exit());
        Host.Code = a.Bytes();
        DecodedProgram program = Decoder::Decode(definitions, Host, 0);
        c.Check(program, definitions);
    }
}

TEST_F(DecoderTest, BlockAndFunctionHelpers) {
    // A block without operations still answers GetLastOp, with an Invalid operation whose word is
    // 0, so callers can test the name without checking for emptiness first.
    Block empty(0);
    EXPECT_EQ(empty.GetLastOp().Name, InstName::Invalid);
    EXPECT_EQ(empty.GetLastOp().RawWord, 0u);
    EXPECT_FALSE(empty.HasNext());

    // `left` holds no operations, so there is nothing to hand over to a block at 0x10, and Split
    // must refuse.
    Block left(0);
    Block right(0x10);
    EXPECT_THROW(left.Split(right), ArgumentException);

    // A Cal falls through whatever its guard; a guarded Bra or Exit never counts as unconditional.
    const InstOp calNever = InstTable::GetOp(8, Word(InstEmitterId::Cal, At(6, 1), Guard(7, true)));
    EXPECT_FALSE(Decoder::IsUnconditionalBranch(calNever));
    EXPECT_TRUE(Decoder::IsUnconditionalBranch(InstTable::GetOp(8, Exit())));
    EXPECT_FALSE(Decoder::IsUnconditionalBranch(InstTable::GetOp(8, Exit(Guard(2)))));
    // A guard that always passes is not sufficient: the condition code counts as well, and here it
    // is 0.
    EXPECT_FALSE(Decoder::IsUnconditional(InstTable::GetOp(8, Exit(Always, 0))));
    EXPECT_TRUE(Decoder::IsUnconditional(InstTable::GetOp(8, Sync())));
    // A Nop also runs unconditionally, but it is not a branch, so it must not end a block.
    EXPECT_FALSE(Decoder::IsUnconditionalBranch(InstTable::GetOp(8, Nop())));

    DecodedFunction function(0x40);
    DecodedFunction a(0), b(0x80);
    function.Callers.Add(&a);
    function.Callers.Add(&b);
    // One caller is left, so the function stays Ordinary. Removing the same caller again must
    // change nothing; only when the last one goes does the kind become NotEmitted.
    function.RemoveCaller(&a);
    EXPECT_EQ(function.Kind, FunctionKind::Ordinary);
    function.RemoveCaller(&a);
    EXPECT_EQ(function.Kind, FunctionKind::Ordinary);
    function.RemoveCaller(&b);
    EXPECT_EQ(function.Kind, FunctionKind::NotEmitted);

    // HasBlocks tells whether SetBlocks has been called, not whether there are blocks: an empty
    // list counts. The list can be set just once, and a second call throws even though the first
    // was empty.
    EXPECT_FALSE(function.HasBlocks());
    function.SetBlocks({});
    EXPECT_TRUE(function.HasBlocks());
    EXPECT_THROW(function.SetBlocks({}), InvalidOperationException);
}

TEST_F(DecoderTest, ProgramsAreLookedUpByAddressAndEnumerateInOrderOfDiscovery) {
    GuestAssembler a;
    // `f` is placed before `g` in the code, but `g` is called first. The expected order 0, `g`,
    // `f` thus differs from the order of addresses, so sorting by address would be noticed.
    auto f = a.NewLabel();
    auto g = a.NewLabel();
    a.Cal(g);
    a.Cal(f);
    a.Emit(Exit());
    a.Bind(f);
    a.Emit(Ret());
    a.Bind(g);
    a.Emit(Ret());
    DecodedProgram program = Decode(a);
    std::vector<uint64_t> order;
    for (DecodedFunction* function : program) order.push_back(function->Address);
    EXPECT_EQ(order, (std::vector<uint64_t>{0, a.AddressOf(g), a.AddressOf(f)}));
    EXPECT_EQ(program.GetFunctionByAddress(a.AddressOf(f))->Address, a.AddressOf(f));
    // Address 8 lies inside the entry function but is not its start, and the lookup matches start
    // addresses only.
    EXPECT_EQ(program.GetFunctionByAddress(8), nullptr);
    EXPECT_TRUE(program.FunctionsWithId.empty());
}

}  // namespace
