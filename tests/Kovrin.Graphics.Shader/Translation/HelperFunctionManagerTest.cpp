// Generated helper functions: their keys, indices and names, and what their bodies compute, run
// through a small runner of their operation lists and compared with C++.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IrDump.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "tests/Kovrin.Graphics.Shader/AddressSanitized.h"
#include "tests/Kovrin.Graphics.Shader/Translation/HelperFunctionRunner.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using Translation::HelperFunctionManager;
using Translation::HelperFunctionName;
using IntermediateRepresentation::Function;

// The generators return raw pointers that no test deletes; the fixture keeps an arena and its
// scope alive for the length of a test.
class HelperFunctionTest : public ::testing::Test {
protected:
    HelperFunctionTest() : scope_(arena_) {}

    // Must be declared before scope_, which is constructed from it and has to be destroyed first.
    Kovrin::Common::Arena arena_;
    Kovrin::Common::ArenaScope scope_;
};

TEST_F(HelperFunctionTest, HelpersFollowTheGuestFunctionsAndAreMadeOncePerKey) {
    // The manager appends to this vector, and an id is an index into it. The three entries are
    // never looked into, so null will do; they just make the first helper's id 3.
    std::vector<Function*> functions(3, nullptr);  // three guest functions
    HelperFunctionManager manager(functions, ShaderStage::Compute);
    EXPECT_EQ(manager.GetOrCreateFunctionId(HelperFunctionName::SharedAtomicMaxS32, 0), 3);
    // The number is part of the key: 1 makes a second function, while asking for 0 again on the
    // next line gives back id 3.
    EXPECT_EQ(manager.GetOrCreateFunctionId(HelperFunctionName::SharedAtomicMaxS32, 1), 4);
    EXPECT_EQ(manager.GetOrCreateFunctionId(HelperFunctionName::SharedAtomicMaxS32, 0), 3);
    EXPECT_EQ(manager.GetOrCreateFunctionId(HelperFunctionName::SharedAtomicMinS32, 1), 5);
    EXPECT_EQ(manager.GetOrCreateFunctionId(HelperFunctionName::SharedStore16, 1), 6);
    EXPECT_EQ(manager.GetOrCreateFunctionId(HelperFunctionName::SharedStore8, 1), 7);
    EXPECT_EQ(manager.GetOrCreateFunctionId(HelperFunctionName::ConvertDoubleToFloat), 8);
    EXPECT_EQ(manager.GetOrCreateFunctionId(HelperFunctionName::ConvertFloatToDouble), 9);
    // The subgroup size is no part of a shuffle's key.
    EXPECT_EQ(manager.GetOrCreateShuffleFunctionId(HelperFunctionName::ShuffleUp, 32), 10);
    EXPECT_EQ(manager.GetOrCreateShuffleFunctionId(HelperFunctionName::ShuffleUp, 64), 10);
    EXPECT_EQ(manager.GetOrCreateFunctionId(HelperFunctionName::TexelFetchScale), 11);
    EXPECT_EQ(manager.GetOrCreateFunctionId(HelperFunctionName::TextureSizeUnscale), 12);
    // A repeat after other helpers were made still finds id 8 and appends nothing, which the size
    // of 13 below (3 guest functions and 10 helpers) confirms.
    EXPECT_EQ(manager.GetOrCreateFunctionId(HelperFunctionName::ConvertDoubleToFloat), 8);

    // In and Out count the arguments by direction. ConvertFloatToDouble has no return value and
    // hands back the two halves of the double through two out arguments; ShuffleUp returns the
    // value and uses its one out argument for the valid flag.
    struct Expected {
        const char* Name;
        bool ReturnsValue;
        int In;
        int Out;
    };
    const Expected expected[] = {
        {"SharedAtomicMax_0", true, 2, 0},   {"SharedAtomicMax_1", true, 2, 0},     {"SharedAtomicMin_1", true, 2, 0},
        {"SharedStore16_1", false, 2, 0},    {"SharedStore8_1", false, 2, 0},       {"ConvertDoubleToFloat", true, 2, 0},
        {"ConvertFloatToDouble", false, 1, 2}, {"ShuffleUp", true, 3, 1},           {"TexelFetchScale", true, 2, 0},
        {"TextureSizeUnscale", true, 2, 0},
    };
    // Asserted rather than expected, because the loop below indexes up to functions[12] and
    // dereferences what it finds.
    ASSERT_EQ(functions.size(), 13u);
    for (size_t i = 0; i < std::size(expected); i++) {
        // Row i belongs to id 3 + i, so the table must keep the order in which the ids were first
        // requested above.
        const Function& function = *functions[3 + i];
        EXPECT_EQ(function.Name, expected[i].Name);
        EXPECT_EQ(function.HasReturnValue, expected[i].ReturnsValue) << function.Name;
        EXPECT_EQ(function.InArgCount, expected[i].In) << function.Name;
        EXPECT_EQ(function.OutArgCount, expected[i].Out) << function.Name;
    }
}

TEST_F(HelperFunctionTest, ANameAskedOfTheWrongOperationIsAnInvalidArgument) {
    std::vector<Function*> functions;
    HelperFunctionManager manager(functions, ShaderStage::Compute);
    // A try block instead of EXPECT_THROW, so that the message can be compared as well as the
    // type.
    try {
        manager.GetOrCreateFunctionId(HelperFunctionName::Shuffle);
        FAIL() << "no failure";
    } catch (const ArgumentException& failure) {
        EXPECT_EQ(failure.message(), "Invalid function name Shuffle");
    }
    // The name is valid here, but this helper takes no number other than the default, so the 1 is
    // refused.
    EXPECT_THROW(manager.GetOrCreateFunctionId(HelperFunctionName::ConvertFloatToDouble, 1), ArgumentException);
    EXPECT_THROW(manager.GetOrCreateShuffleFunctionId(HelperFunctionName::Invalid, 32), ArgumentException);
    // A refused request must leave the vector as it was, or the ids of later helpers would shift.
    EXPECT_TRUE(functions.empty());
}

TEST_F(HelperFunctionTest, BitOffsetIsTheBytesPositionInItsWord) {
    Translation::EmitterContext context;
    // For byte address 6 the operations give 6 & 3 = 2, then 2 << 3 = 16: the byte starts at bit
    // 16 of its word.
    HelperFunctionManager::GetBitOffset(context, IntermediateRepresentation::OperandHelper::MakeArgument(0));
    EXPECT_EQ(IntermediateRepresentation::IrDump::Operations(context.Operations),
              "%0 = BitwiseAnd arg0, 3\n"
              "%1 = ShiftLeft %0, 3\n");
}

// ---- Conversions between doubles and floats ----

uint32_t DoubleToFloat(const HelperFunctionRunner& runner, uint64_t bits) {
    // The helper takes the double as two words, the low half first.
    std::vector<uint32_t> arguments{static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
    HelperFunctionRunner::Machine machine;
    return runner.Run(arguments, machine);
}

// The reference result is the host's own conversion, which in the default rounding mode rounds to
// nearest with ties to even.
uint32_t Expected(uint64_t bits) { return std::bit_cast<uint32_t>(static_cast<float>(std::bit_cast<double>(bits))); }

TEST_F(HelperFunctionTest, DoubleToFloatGivesTheStatedResults) {
    const HelperFunctionRunner runner(*HelperFunctionManager::GenerateConvertDoubleToFloatFunction());
    // A float keeps 23 of a double's 52 mantissa bits, so 29 are dropped and a tie has just bit 28
    // set among them. 0x3FF0000010000000 is such a tie with an even kept part, so it stays at 1;
    // in 0x3FF0000030000000 the kept part is 1, which is odd, so it goes up to 2. For a NaN the
    // kept bits survive and the quiet bit is added: 0xFFF4000020000000 keeps 0x200001, which with
    // 0x400000 makes 0xFFE00001.
    const struct {
        uint64_t Double;
        uint32_t Float;
    } cases[] = {
        {0x0000000000000000ull, 0x00000000u},  // +0
        {0x8000000000000000ull, 0x80000000u},  // -0
        {0x3FF8000000000000ull, 0x3FC00000u},  // 1.5
        {0xC006000000000000ull, 0xC0300000u},  // -2.75
        {0x7FF0000000000000ull, 0x7F800000u},  // +inf
        {0xFFF0000000000000ull, 0xFF800000u},  // -inf
        {0x7FF8000000000000ull, 0x7FC00000u},  // quiet NaN
        {0x7FF0000000000001ull, 0x7FC00000u},  // signalling NaN with a low payload becomes quiet
        {0xFFF4000020000000ull, 0xFFE00001u},  // negative NaN keeps its sign and high payload
        {0x47F0000000000000ull, 0x7F800000u},  // 2^128: beyond the largest float
        {0xC7F0000000000000ull, 0xFF800000u},
        {0x47EFFFFFF0000000ull, 0x7F800000u},  // rounds up past the largest float
        {0x47EFFFFFE0000000ull, 0x7F7FFFFFu},  // the largest float
        {0x47EFFFFFEFFFFFFFull, 0x7F7FFFFFu},  // just below the tie above it
        {0x36A0000000000000ull, 0x00000001u},  // 2^-149: the smallest denormal
        {0x3690000000000000ull, 0x00000000u},  // 2^-150: a tie, rounds to the even zero
        {0x3690000000000001ull, 0x00000001u},  // just above the tie
        {0xB690000000000001ull, 0x80000001u},
        {0x380FFFFFF0000000ull, 0x00800000u},  // rounds up from the largest denormal to the smallest normal
        {0x0000000000000001ull, 0x00000000u},  // a denormal double
        {0x8000000000000001ull, 0x80000000u},
        {0x3FF0000010000000ull, 0x3F800000u},  // 1 + 2^-24: a tie, stays at the even 1
        {0x3FF0000030000000ull, 0x3F800002u},  // 1 + 3 * 2^-24: a tie, rounds up to even
    };
    for (const auto& c : cases) {
        // The inputs go through the generated helper first; the line after holds the host to the
        // same row, so a failure tells whether the helper or the table disagrees.
        EXPECT_EQ(DoubleToFloat(runner, c.Double), c.Float) << std::hex << c.Double;
        EXPECT_EQ(Expected(c.Double), c.Float) << std::hex << c.Double;  // the table itself
    }
}

TEST_F(HelperFunctionTest, DoubleToFloatMatchesTheHostOnARandomSampleOfEveryKind) {
    const HelperFunctionRunner runner(*HelperFunctionManager::GenerateConvertDoubleToFloatFunction());
    // A fixed seed, so a failure can be reproduced by running the test again.
    std::mt19937_64 random(20);
    // Exponent fields drawn from each region: double denormals, below the float range, the float
    // denormal range, normal floats, above the float range, infinities and NaNs.
    const std::pair<uint64_t, uint64_t> exponents[] = {{0, 0},         {1, 0x369},     {0x36A, 0x380},
                                                       {0x381, 0x47E}, {0x47F, 0x7FE}, {0x7FF, 0x7FF}};
    // Counts mismatches, not inputs: the eleventh ends the test, so a broken helper does not flood
    // the log with up to 1.2 million failures.
    int checked = 0;
    for (const auto& [low, high] : exponents) {
        std::uniform_int_distribution<uint64_t> exponent(low, high);
        for (int i = 0; i < 200000; i++) {
            // Random mantissas almost never have 28 zero bits at the bottom, which a tie needs,
            // hence the clearing of 0 to 51 low bits below. Clearing 28 leaves a tie or an exact
            // value, and clearing 51 leaves just the top bit, so zero mantissas, and with exponent
            // 0x7FF infinities, turn up too.
            uint64_t mantissa = random() & 0xFFFFFFFFFFFFFull;
            // Every fourth input has its low bits cleared, to reach ties and exact values.
            if (i % 4 == 0) mantissa &= ~((1ull << (random() % 52)) - 1);
            // Sign in bit 63, the exponent field from bit 52, the mantissa below it.
            const uint64_t bits = (random() & 1) << 63 | exponent(random) << 52 | mantissa;
            const uint32_t got = DoubleToFloat(runner, bits);
            if (got != Expected(bits)) {
                ADD_FAILURE() << std::hex << "double " << bits << ": got " << got << ", expected " << Expected(bits);
                if (++checked > 10) return;
            }
        }
    }
}

TEST_F(HelperFunctionTest, FloatToDoubleGivesTheStatedResults) {
    const HelperFunctionRunner runner(*HelperFunctionManager::GenerateConvertFloatToDoubleFunction());
    // The smallest float denormal, 2^-149, is a normal double: its exponent field is 1023 - 149 =
    // 874 = 0x36A with a zero mantissa. Both NaN rows give the same double, since 0x7F800001
    // differs from 0x7FC00001 just in the quiet bit.
    const struct {
        uint32_t Float;
        uint64_t Double;
    } cases[] = {
        {0x00000000u, 0x0000000000000000ull}, {0x80000000u, 0x8000000000000000ull},
        {0x00000001u, 0x36A0000000000000ull}, {0x3FC00000u, 0x3FF8000000000000ull},
        {0x7F800000u, 0x7FF0000000000000ull}, {0xFF800000u, 0xFFF0000000000000ull},
        {0x7FC00001u, 0x7FF8000020000000ull}, {0x7F800001u, 0x7FF8000020000000ull},  // a signalling NaN is made quiet
    };
    for (const auto& c : cases) {
        // One input followed by two slots for the out arguments, which Run writes back into this
        // vector: the low half at 1, the high half at 2.
        std::vector<uint32_t> arguments{c.Float, 0, 0};
        HelperFunctionRunner::Machine machine;
        runner.Run(arguments, machine);
        EXPECT_EQ(arguments[1] | static_cast<uint64_t>(arguments[2]) << 32, c.Double) << std::hex << c.Float;
    }
}

// Every float; the sanitizer build checks one batch of kLanes floats in every 64, which still
// holds every exponent and both signs.
constexpr uint64_t kFloatBatchStride = kAddressSanitized ? 64 : 1;

TEST_F(HelperFunctionTest, FloatToDoubleIsExactForEveryFloat) {
    const HelperFunctionRunner runner(*HelperFunctionManager::GenerateConvertFloatToDoubleFunction());
    // One past the last float's bit pattern, so it needs 64 bits. No input can equal it, which
    // also lets it stand for "nothing wrong found".
    constexpr uint64_t kAll = 1ull << 32;
    constexpr size_t kThreads = 4;
    // Each thread writes just its own element, so no lock is needed, and the elements are read
    // after the joins. Failures are recorded here instead of being reported from the threads.
    std::vector<uint64_t> firstWrong(kThreads, kAll);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; t++) {
        // t is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference and outlives them, as they are joined below.
        threads.emplace_back([&, t] {
            // The runner is shared by the threads, but the argument lanes are written on each pass
            // and so belong to one thread.
            HelperFunctionRunner::Lanes arguments = runner.MakeLanes();
            // Threads take batches in turn: with a stride of 1, thread 1 runs batches 1, 5, 9 and
            // so on. With a stride of 64 it runs 1, 257, 513, and the four threads together cover
            // 4 batches in 256, one in 64.
            for (uint64_t first = t * HelperFunctionRunner::kLanes; first < kAll;
                 first += kThreads * HelperFunctionRunner::kLanes * kFloatBatchStride) {
                for (size_t l = 0; l < HelperFunctionRunner::kLanes; l++) {
                    // Just the input is filled in; rows 1 and 2 are the out arguments that the run
                    // overwrites.
                    arguments[0][l] = static_cast<uint32_t>(first + l);
                }
                runner.RunLanes(arguments);
                for (size_t l = 0; l < HelperFunctionRunner::kLanes; l++) {
                    const auto input = static_cast<uint32_t>(first + l);
                    const uint64_t expected = std::bit_cast<uint64_t>(static_cast<double>(std::bit_cast<float>(input)));
                    if ((arguments[1][l] | static_cast<uint64_t>(arguments[2][l]) << 32) != expected) {
                        // Keeps the lowest wrong input of this thread, so the report names at most
                        // one float per thread.
                        firstWrong[t] = std::min<uint64_t>(firstWrong[t], input);
                    }
                }
            }
        });
    }
    // Joining comes before the results are read, and a std::thread still joinable when destroyed
    // would end the process.
    for (std::thread& thread : threads) thread.join();
    for (uint64_t wrong : firstWrong) EXPECT_EQ(wrong, kAll) << "first wrong float: 0x" << std::hex << wrong;
}

// ---- Shared-memory compare-and-swap helpers ----

TEST_F(HelperFunctionTest, SharedAtomicsGiveTheOldValueAndRetryAfterAnotherWrite) {
    // Stored is what the word must hold afterwards, whether or not the operation changed it; IsMax
    // = false asks for the minimum.
    struct Case {
        bool IsMax;
        uint32_t Memory;
        uint32_t Value;
        uint32_t Stored;
    };
    // The rows tell signed from unsigned comparison: unsigned, 0xFFFFFFFE would be above 5 and
    // 0x80000000 above 0x7FFFFFFF, and the results would be the other way round.
    const Case cases[] = {
        {true, 5, 0xFFFFFFFEu, 5},            // signed: -2 is below 5
        {true, 0xFFFFFFFEu, 3, 3},
        {false, 5, 0xFFFFFFFEu, 0xFFFFFFFEu},
        {false, 0x80000000u, 0x7FFFFFFFu, 0x80000000u},
    };
    for (const Case& c : cases) {
        const HelperFunctionRunner runner(*HelperFunctionManager::GenerateSharedAtomicSigned(1, c.IsMax));
        HelperFunctionRunner::Machine machine;
        // The address argument of the atomics counts words: 2 names Shared[2]. The store helpers
        // below take a byte offset instead.
        machine.Shared = {0, 0, c.Memory};
        std::vector<uint32_t> arguments{2, c.Value};
        EXPECT_EQ(runner.Run(arguments, machine), c.Memory);
        EXPECT_EQ(machine.Shared[2], c.Stored);
        // The count is the same where memory already holds the result, as with max(5, -2): the
        // swap is still made.
        EXPECT_EQ(machine.SharedAccesses, 2);  // one load, one swap
    }
    // Another invocation writes 7 between the first load and the swap: the loop reads again.
    const HelperFunctionRunner runner(*HelperFunctionManager::GenerateSharedAtomicSigned(0, true));
    HelperFunctionRunner::Machine machine;
    machine.Shared = {5};
    bool interfered = false;
    // Runs before a swap, and the flag limits the interference to the first one. The helper has
    // loaded 5 and wants to store 6, but finds 7, so this swap must fail. On the second round it
    // loads 7, max(7, 6) is 7, and the swap succeeds.
    machine.BeforeSwap = [&](std::vector<uint32_t>& shared) {
        if (!interfered) shared[0] = 7;
        interfered = true;
    };
    std::vector<uint32_t> arguments{0, 6};
    // The old value comes from the round that succeeded, so it is 7 and not the 5 read first.
    EXPECT_EQ(runner.Run(arguments, machine), 7u);
    EXPECT_EQ(machine.Shared[0], 7u);
    // Two rounds of one load and one swap.
    EXPECT_EQ(machine.SharedAccesses, 4);
}

TEST_F(HelperFunctionTest, SharedStoresInsertTheLowBitsAtTheAddressedByte) {
    // Word1 is the expected second word; the byte offsets in the table, 4 to 7, all fall into it.
    struct Case {
        int Bits;
        uint32_t ByteOffset;
        uint32_t Word1;
    };
    // Byte 6 is in word 6 / 4 = 1 at bit (6 & 3) * 8 = 16, so the 16-bit store puts 0xABCD into
    // the upper half and leaves 0x1111 below it.
    const Case cases[] = {
        {8, 4, 0x111111CDu}, {8, 5, 0x1111CD11u}, {8, 7, 0xCD111111u}, {16, 4, 0x1111ABCDu}, {16, 6, 0xABCD1111u},
    };
    for (const Case& c : cases) {
        const HelperFunctionRunner runner(*HelperFunctionManager::GenerateSharedStore(0, c.Bits));
        HelperFunctionRunner::Machine machine;
        // A word on either side of the target shows a store that lands in the wrong word.
        machine.Shared = {0x11111111u, 0x11111111u, 0x11111111u};
        // The upper half of the value is set on purpose: the store has to drop it, or it would
        // overwrite neighbouring bytes.
        std::vector<uint32_t> arguments{c.ByteOffset, 0xFFFFABCDu};
        runner.Run(arguments, machine);
        EXPECT_EQ(machine.Shared, (std::vector<uint32_t>{0x11111111u, c.Word1, 0x11111111u}))
            << c.Bits << " bits at byte " << c.ByteOffset;
    }
}

// ---- Shuffles ----

struct ShuffleCall {
    HelperFunctionName Name;
    // A guest lane, 0 to 31; the test adds the base of the guest's group to get the host lane.
    uint32_t Lane;
    uint32_t Argument;  // source lane, delta or lane mask
    uint32_t Mask;      // clamp in bits 0-4, segment mask in bits 8-12
    bool Valid;
    uint32_t Source;    // the lane whose value comes back (the caller's own when not valid)
};

uint32_t RunShuffle(const ShuffleCall& call, int32_t subgroupSize, uint32_t hostLane, bool& valid) {
    Function* function = nullptr;
    switch (call.Name) {
        case HelperFunctionName::Shuffle: function = HelperFunctionManager::GenerateShuffle(subgroupSize); break;
        case HelperFunctionName::ShuffleDown: function = HelperFunctionManager::GenerateShuffleDown(subgroupSize); break;
        case HelperFunctionName::ShuffleUp: function = HelperFunctionManager::GenerateShuffleUp(subgroupSize); break;
        // ShuffleXor, and any other name too: a new kind of shuffle needs a case of its own here.
        default: function = HelperFunctionManager::GenerateShuffleXor(subgroupSize); break;
    }
    const HelperFunctionRunner runner(*function);
    HelperFunctionRunner::Machine machine;
    // Fails the test if the helper reads an input other than its own lane number.
    machine.Input = [&](int32_t variable) {
        EXPECT_EQ(variable, static_cast<int32_t>(IntermediateRepresentation::IoVariable::SubgroupLaneId));
        return hostLane;
    };
    // Every lane holds 1000 + its host lane number.
    machine.Shuffle = [](uint32_t, uint32_t lane) { return 1000 + lane; };
    // The caller's own value, the lane argument, the mask, and a slot for the valid flag. The
    // first is what an invalid shuffle must return, and it equals what the caller's lane holds.
    std::vector<uint32_t> arguments{1000 + hostLane, call.Argument, call.Mask, 0};
    const uint32_t result = runner.Run(arguments, machine);
    valid = arguments[3] != 0;
    return result;
}

TEST_F(HelperFunctionTest, ShufflesStayWithinTheSegmentAndClamp) {
    // Mask 0x1C03 holds clamp 3 and segment mask 0x1C. For lane 5 the segment starts at 5 & 0x1C =
    // 4 and ends at 4 + 3 = 7. Down by 2 reaches 7 and is valid, down by 3 would be lane 8; up by
    // 1 reaches 4, up by 2 would be lane 3; 5 xor 16 is 21, outside as well. In the last rows 35,
    // 34 and 33 count as 3, 2 and 1, and 0xFFFFFFE9 as 9.
    const ShuffleCall calls[] = {
        {HelperFunctionName::Shuffle, 5, 9, 0x1F, true, 9},
        {HelperFunctionName::Shuffle, 5, 3, 0x1C03, true, 7},     // segments of 4: lane 3 of lanes 4-7
        {HelperFunctionName::Shuffle, 5, 9, 0x0008, false, 5},    // beyond the clamp
        {HelperFunctionName::ShuffleDown, 5, 2, 0x1F, true, 7},
        {HelperFunctionName::ShuffleDown, 30, 2, 0x1F, false, 30},
        {HelperFunctionName::ShuffleDown, 5, 2, 0x1C03, true, 7},
        {HelperFunctionName::ShuffleDown, 5, 3, 0x1C03, false, 5},  // past the end of lanes 4-7
        {HelperFunctionName::ShuffleUp, 5, 1, 0x1C03, true, 4},
        {HelperFunctionName::ShuffleUp, 5, 2, 0x1C03, false, 5},    // before lane 4
        {HelperFunctionName::ShuffleUp, 1, 2, 0x00, false, 1},      // below lane 0
        {HelperFunctionName::ShuffleXor, 5, 1, 0x1F, true, 4},
        {HelperFunctionName::ShuffleXor, 5, 16, 0x1C03, false, 5},
        // A register argument counts by its low five bits only.
        {HelperFunctionName::Shuffle, 5, 35, 0x1C03, true, 7},
        {HelperFunctionName::Shuffle, 5, 0xFFFFFFE9u, 0x1F, true, 9},
        {HelperFunctionName::ShuffleDown, 5, 34, 0x1F, true, 7},
        {HelperFunctionName::ShuffleUp, 5, 33, 0x1C03, true, 4},
        {HelperFunctionName::ShuffleXor, 5, 33, 0x1F, true, 4},
    };
    for (const ShuffleCall& call : calls) {
        for (const int32_t subgroupSize : {32, 64}) {
            // On a 64-lane host the guest's group of 32 is the upper half: the source keeps bit 5.
            const uint32_t hostBase = subgroupSize == 64 ? 32 : 0;
            bool valid = false;
            const uint32_t result = RunShuffle(call, subgroupSize, hostBase + call.Lane, valid);
            EXPECT_EQ(valid, call.Valid) << GetName(call.Name) << " lane " << call.Lane << " on " << subgroupSize;
            // The value names the host lane it came from: the first call gives 1009 on 32 lanes
            // and 1041 on 64, so a source that lost bit 5 would show up as 1009 there.
            EXPECT_EQ(result, 1000 + hostBase + call.Source)
                << GetName(call.Name) << " lane " << call.Lane << " on " << subgroupSize;
        }
    }
}

// ---- Texel scaling ----

TEST_F(HelperFunctionTest, TexelScalingReadsTheScaleOfItsStage) {
    // Start is a piece of the dump that must occur in it, covering the load of the scale; the
    // operations after it are left open.
    struct Case {
        ShaderStage Stage;
        HelperFunctionName Name;
        int Arguments;
        const char* Start;
    };
    // Scales are loaded from field 5 of constant buffer 0 at index arg1 + 1, so arg1 = 2 reads
    // element 3. The vertex stage first adds the value of field 4 to arg1. The fragment version
    // takes a third argument, which selects the coordinate component in the test below.
    const Case cases[] = {
        {ShaderStage::Vertex, HelperFunctionName::TexelFetchScale, 2,
         "  %0 = Load{storage=ConstantBuffer} 0, 4\n"
         "  %1 = Add arg1, %0\n"
         "  %2 = Add 1, %1\n"
         "  %3 = Load{storage=ConstantBuffer} 0, 5, %2\n"},
        {ShaderStage::Fragment, HelperFunctionName::TexelFetchScale, 3,
         "  %0 = Add 1, arg1\n"
         "  %1 = Load{storage=ConstantBuffer} 0, 5, %0\n"},
        {ShaderStage::Compute, HelperFunctionName::TextureSizeUnscale, 2,
         "  %0 = Add 1, arg1\n"
         "  %1 = Load{storage=ConstantBuffer} 0, 5, %0\n"
         "  %2 = Absolute.FP32 %1\n"},
    };
    for (const Case& c : cases) {
        std::vector<Function*> functions;
        HelperFunctionManager manager(functions, c.Stage);
        // The vector starts empty, so the helper gets id 0; the call appends it before the element
        // is read.
        const Function& function = *functions[manager.GetOrCreateFunctionId(c.Name)];
        EXPECT_EQ(function.InArgCount, c.Arguments);
        const std::string dump = IntermediateRepresentation::IrDump::Blocks(function.Blocks);
        EXPECT_NE(dump.find(c.Start), std::string::npos) << dump;
    }
}

TEST_F(HelperFunctionTest, FragmentTexelScalingUsesTheFragmentCoordinateForNegativeScales) {
    std::vector<Function*> functions;
    HelperFunctionManager manager(functions, ShaderStage::Fragment);
    const Function& function = *functions[manager.GetOrCreateFunctionId(HelperFunctionName::TexelFetchScale)];
    // The whole dump is compared, so a change in the order or number of operations fails here. A
    // scale of 1 (1065353216 is the bit pattern of 1.0) returns arg0 unchanged, and a positive
    // scale multiplies it. A negative one multiplies by its magnitude and adds the remainder of
    // the fragment coordinate: with scale -2, arg0 = 10 and a coordinate of 21.5, that is 20 + 1.5
    // = 21.5 before the conversion to integer. A nonzero arg2 picks component 1 of the coordinate,
    // zero picks component 0.
    EXPECT_EQ(IntermediateRepresentation::IrDump::Blocks(function.Blocks),
              "B0 preds() next(B1) branch(B2)\n"
              "  %0 = Add 1, arg1\n"
              "  %1 = Load{storage=ConstantBuffer} 0, 5, %0\n"
              "  %2 = CompareEqual.FP32 %1, 1065353216\n"
              "  BranchIfFalse L0, %2\n"
              "B1 preds(B0)\n"
              "  Return arg0\n"
              "B2 preds(B0) next(B3) branch(B4)\n"
              "  %3 = CompareLess.FP32 %1, 0\n"
              "  BranchIfFalse L1, %3\n"
              "B3 preds(B2)\n"
              "  %4 = Negate.FP32 %1\n"
              "  %5 = ConvertS32ToFP32 arg0\n"
              "  %6 = Multiply.FP32 %5, %4\n"
              "  %7 = Load{storage=Input} 9, 0\n"
              "  %8 = Load{storage=Input} 9, 1\n"
              "  %9 = ConditionalSelect arg2, %8, %7\n"
              "  %10 = Modulo.FP32 %9, %4\n"
              "  %11 = Add.FP32 %6, %10\n"
              "  %12 = ConvertFP32ToS32 %11\n"
              "  Return %12\n"
              "B4 preds(B2)\n"
              "  %13 = ConvertS32ToFP32 arg0\n"
              "  %14 = Multiply.FP32 %13, %1\n"
              "  %15 = ConvertFP32ToS32 %14\n"
              "  Return %15\n");
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
