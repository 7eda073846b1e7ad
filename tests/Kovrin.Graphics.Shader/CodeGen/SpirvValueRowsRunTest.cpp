// The generator's selection, conversion, bit-scan, high-multiplication, packing and subgroup rows
// run on Mesa's CPU Vulkan driver, and each invocation's result is compared with the value the
// operation means, computed here in C++.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/StructuredIr/AstDump.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/SpirvTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::IoVariable;
using IR::StorageKind;
using StructuredIr::AstDump;

// Builds a small compute shader around one operation or a short sequence, runs it over 64
// invocations and checks each stored word against a C++ computation. A test holds a table of rows,
// each pairing an input maker, an emitter and an expected-value function, and hands them one by
// one to Check. Check places the emitted operations between the loads of a and b and a single
// store, so emitters and Check share a register convention. The one storage buffer has three runs
// of kThreads words: a at 0 to 63, b at 64 to 127, results at 128 to 191.
constexpr uint32_t kThreads = 64;

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }
float Float(uint32_t bits) { return std::bit_cast<float>(bits); }

// Operand values every row sees, one pair per invocation (a at word x, b at word 64 + x): the
// integer edges and float values whose conversions are exact or defined.
struct Inputs {
    // Both need kThreads entries, because Check appends B straight after A to place b at word 64
    // and indexes both by invocation.
    std::vector<uint32_t> A, B;
};

Inputs IntegerInputs() {
    const uint32_t edges[] = {0u, 1u, 2u, 3u, 0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFEu,
                              0x00010000u, 0x12345678u, 0x80000001u, 0xF0000000u, 0x00000100u, 40u, 0xFFFF0000u, 7u};
    Inputs inputs;
    for (uint32_t x = 0; x < kThreads; ++x) {
        // Invocations 16 to 31 flip bits 20 to 23 of a, so x = 16 gets 0x00F00000 where x = 0 gets
        // 0.
        inputs.A.push_back(edges[x % 16] ^ (x / 16 == 1 ? 0x00F00000u : 0u));
        // The step 5 shares no factor with 16, so b meets each edge once per 16 invocations but in
        // another order: x = 6 pairs 0xFFFFFFFF with 1. Invocations 32 to 47 add x modulo 2^32, so
        // x = 39 gets 0xFFFFFFFF + 39 = 38.
        inputs.B.push_back(edges[(x * 5 + 3) % 16] + (x / 16 == 2 ? x : 0u));
    }
    return inputs;
}

Inputs FloatInputs() {
    // The largest magnitude, 2.0e9, is below 2^31, so casting any of these to int32_t, or its
    // absolute value to uint32_t, is defined in C++. A NaN, an infinity or 3.0e9 added here would
    // break that for the signed conversion row.
    const float values[] = {0.0f,  -0.0f, 1.0f,       -1.0f,        1.5f,     -2.75f,   1000.25f, 65504.0f,
                            0.5f,  3.0f,  -100000.0f, 16777216.0f, 2.0e9f, 0.25f, 123.0f, -7.5f};
    Inputs inputs;
    for (uint32_t x = 0; x < kThreads; ++x) {
        inputs.A.push_back(Bits(values[x % 16]));
        inputs.B.push_back(Bits(values[(x * 3 + 1) % 16]));
    }
    return inputs;
}

// Float inputs with quiet and signalling NaNs of both signs among infinities and ordinary values.
Inputs NanInputs() {
    // A NaN has all exponent bits set and a nonzero mantissa, which holds for entries 0, 1, 2 and
    // 7. The two infinities have a zero mantissa, so a test that looked at the exponent alone
    // would wrongly accept them.
    const uint32_t values[] = {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0x7F800000u, 0xFF800000u, 0x00000000u,
                               0x3F800000u, 0x7FFFFFFFu};
    Inputs inputs;
    for (uint32_t x = 0; x < kThreads; ++x) {
        inputs.A.push_back(values[x % 8]);
        // The NaN row does not use b, yet it must be filled, because Check reads B[x] for each
        // invocation.
        inputs.B.push_back(0);
    }
    return inputs;
}

// One table entry. Emit runs while the shader is being built, after a and b are loaded, and
// Expected runs on the CPU once per invocation after the dispatch. Emit must keep R0 unchanged,
// because Check derives the store address from it afterwards.
struct RowProgram {
    const char* Name;
    Inputs (*MakeInputs)();
    // Appends the operations computing R10 from a (R1) and b (R2).
    std::function<void(IrTestBuilder&)> Emit;
    // The expected result of invocation x from a and b.
    std::function<uint32_t(uint32_t x, uint32_t a, uint32_t b)> Expected;
};

class SpirvValueRowsRunTest : public ::testing::Test {
protected:
    // GoogleTest calls this before each TEST_F body, so the requirement is checked once per test
    // and not once per row.
    void SetUp() override { FW_REQUIRE_VULKAN(); }

    // Runs `row` over one 64-wide workgroup: each invocation x loads a and b, computes, and stores
    // the result at word 128 + x.
    void Check(const RowProgram& row) {
        // The local size is kThreads by 1 by 1, so the single group dispatched below gives exactly
        // one invocation per input pair.
        SpirvHarness h{Translation::ShaderDefinitions(ShaderStage::Compute, kThreads, 1, 1)};
        int binding = 0;
        ASSERT_TRUE(h.Structuring.Resources.TryGetStorageBufferBinding(0, 0, true, binding));
        IrTestBuilder& b = h.B;
        auto access = [&](Instruction inst, Operand* dest, Operand* index, Operand* value) {
            // The two operand lists are named because a conditional expression cannot choose
            // between braced lists. A null value means a load; the store list then holds a null
            // entry but is not passed on.
            std::initializer_list<Operand*> load{b.Const(binding), b.Const(0), index};
            std::initializer_list<Operand*> store{b.Const(binding), b.Const(0), index, value};
            b.Op(inst, dest, value == nullptr ? load : store)->StorageKind = StorageKind::StorageBuffer;
        };
        // With one group, component 0 of the thread id runs from 0 to 63. It is the word index of
        // a and the base of the other two addresses.
        b.Op(Instruction::Load, b.R(0), {b.Const(static_cast<int>(IoVariable::ThreadId)), b.Const(0)})->StorageKind =
            StorageKind::Input;
        access(Instruction::Load, b.R(1), b.R(0), nullptr);
        b.Op(Instruction::Add, b.R(3), {b.R(0), b.Const(kThreads)});
        access(Instruction::Load, b.R(2), b.R(3), nullptr);
        row.Emit(b);
        // Invocation 5 stores at word 5 + 128 = 133. R4 is written only here, after the row's
        // operations, so a row using it as scratch would not disturb the address.
        b.Op(Instruction::Add, b.R(4), {b.R(0), b.Const(2 * kThreads)});
        access(Instruction::Store, nullptr, b.R(4), b.R(10));
        b.Return();

        const auto module = h.Generate({StructuringHarness::MakeFunction(b.Ops(), "fun0", false, 0, 0, true)});
        // Validation comes before the run, so a malformed module fails with a dump of the program
        // and never reaches the driver.
        ASSERT_TRUE(IsValidModule(module)) << row.Name << "\n" << AstDump::Program(h.Info);
        const Inputs inputs = row.MakeInputs();
        std::vector<uint32_t> words = inputs.A;
        words.insert(words.end(), inputs.B.begin(), inputs.B.end());
        // Only the added words, 128 to 191, take the fill value. An invocation whose store is lost
        // therefore reads back as 0xDEADBEEF and not as a plausible zero.
        words.resize(3 * kThreads, 0xDEADBEEF);
        std::map<int, std::vector<uint32_t>> buffers{{binding, words}};
        std::string error;
        // The results come back in `buffers`, which the loop below reads. A failed ASSERT leaves
        // only Check, so the calling test still goes on to its next row.
        ASSERT_TRUE(VulkanCompute::Shared().RunBindings(module, 1, buffers, error)) << row.Name << ": " << error;
        for (uint32_t x = 0; x < kThreads; ++x) {
            const uint32_t a = inputs.A[x];
            const uint32_t bValue = inputs.B[x];
            // EXPECT continues after a mismatch, so one failing row shows which lanes are wrong.
            // The comparison is between words, so a float result must match in each bit, its zero
            // sign included.
            EXPECT_EQ(buffers[binding][2 * kThreads + x], row.Expected(x, a, bValue))
                << row.Name << ", invocation " << x << ", a " << std::hex << a << ", b " << bValue;
        }
    }
};

// r10 = inst(r1[, r2]) for a one-operation row.
std::function<void(IrTestBuilder&)> One(Instruction inst, int sources = 1) {
    // Captures by value because the returned function outlives this call. Any count other than 1
    // emits both operands.
    return [inst, sources](IrTestBuilder& b) {
        if (sources == 1) {
            b.Op(inst, b.R(10), {b.R(1)});
        } else {
            b.Op(inst, b.R(10), {b.R(1), b.R(2)});
        }
    };
}

// Finds the highest bit that differs from the sign bit, counted from bit 0. Negative values are
// inverted first: 0xF0000000 becomes 0x0FFFFFFF, which has 4 leading zeros and gives 27. Both 0
// and 0xFFFFFFFF have no such bit and give 0xFFFFFFFF.
uint32_t FindMsbSigned(uint32_t value) {
    const uint32_t magnitude = (value & 0x80000000u) != 0 ? ~value : value;
    return magnitude == 0 ? 0xFFFFFFFFu : 31u - static_cast<uint32_t>(std::countl_zero(magnitude));
}

TEST_F(SpirvValueRowsRunTest, SelectionAndBitScans) {
    const RowProgram rows[] = {
        {"select the signed minimum", IntegerInputs,
         [](IrTestBuilder& b) {
             // The comparison has to be signed. At x = 6, a is 0xFFFFFFFF and b is 1, so the
             // minimum is a, where an unsigned comparison would pick b.
             b.Op(Instruction::CompareLess, b.P(0), {b.R(1), b.R(2)});
             b.Op(Instruction::ConditionalSelect, b.R(10), {b.P(0), b.R(1), b.R(2)});
         },
         [](uint32_t, uint32_t a, uint32_t b) {
             return static_cast<int32_t>(a) < static_cast<int32_t>(b) ? a : b;
         }},
        {"FindLSB", IntegerInputs, One(Instruction::FindLSB),
         [](uint32_t, uint32_t a, uint32_t) {
             // Zero needs its own case because countr_zero(0) is 32, while the row expects
             // 0xFFFFFFFF. The edge 40 is 0b101000 and gives 3.
             return a == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(std::countr_zero(a));
         }},
        {"FindMSBU32", IntegerInputs, One(Instruction::FindMSBU32),
         [](uint32_t, uint32_t a, uint32_t) {
             // countl_zero counts from the top while the result counts from bit 0, hence the 31
             // minus: 0x00010000 has 15 leading zeros and gives 16.
             return a == 0 ? 0xFFFFFFFFu : 31u - static_cast<uint32_t>(std::countl_zero(a));
         }},
        {"FindMSBS32", IntegerInputs, One(Instruction::FindMSBS32),
         [](uint32_t, uint32_t a, uint32_t) { return FindMsbSigned(a); }},
        {"MultiplyHighS32", IntegerInputs, One(Instruction::MultiplyHighS32, 2),
         [](uint32_t, uint32_t a, uint32_t b) {
             // Both factors are sign-extended before multiplying, and their product always fits 64
             // bits. At x = 6 the product is -1 and its high word 0xFFFFFFFF; the unsigned row
             // below gets 0 from the same pair.
             const int64_t product = int64_t{static_cast<int32_t>(a)} * int64_t{static_cast<int32_t>(b)};
             return static_cast<uint32_t>(static_cast<uint64_t>(product) >> 32);
         }},
        {"MultiplyHighU32", IntegerInputs, One(Instruction::MultiplyHighU32, 2),
         [](uint32_t, uint32_t a, uint32_t b) { return static_cast<uint32_t>((uint64_t{a} * uint64_t{b}) >> 32); }},
        {"IsNan selects", NanInputs,
         [](IrTestBuilder& b) {
             // The predicate reaches the buffer through a select. Its two answers are 1 and 2, so
             // a stored zero matches neither.
             b.Op(Instruction::IsNan | Instruction::FP32, b.P(0), {b.R(1)});
             b.Op(Instruction::ConditionalSelect, b.R(10), {b.P(0), b.Const(1), b.Const(2)});
         },
         [](uint32_t, uint32_t a, uint32_t) { return std::isnan(Float(a)) ? 1u : 2u; }},
    };
    for (const RowProgram& row : rows) {
        Check(row);
    }
}

// Integer-to-float rows are compared bit for bit, so the device must round as C++ does by default,
// to nearest even: 0x7FFFFFFF becomes 2^31, 0x4F000000. The edge 0xFFFFFFFF tells signed from
// unsigned, giving -1.0 (0xBF800000) in one row and 2^32 (0x4F800000) in the other.
TEST_F(SpirvValueRowsRunTest, Conversions) {
    const RowProgram rows[] = {
        {"ConvertFP32ToS32", FloatInputs, One(Instruction::ConvertFP32ToS32),
         [](uint32_t, uint32_t a, uint32_t) { return static_cast<uint32_t>(static_cast<int32_t>(Float(a))); }},
        {"ConvertFP32ToU32 of |a|", FloatInputs,
         [](IrTestBuilder& b) {
             // A float of -1 or below has no defined unsigned conversion, so the sign is removed
             // first. -7.5 becomes 7.5 and then 7, truncated toward zero.
             b.Op(Instruction::Absolute | Instruction::FP32, b.R(5), {b.R(1)});
             b.Op(Instruction::ConvertFP32ToU32, b.R(10), {b.R(5)});
         },
         [](uint32_t, uint32_t a, uint32_t) { return static_cast<uint32_t>(std::fabs(Float(a))); }},
        {"ConvertS32ToFP32", IntegerInputs, One(Instruction::ConvertS32ToFP32),
         [](uint32_t, uint32_t a, uint32_t) { return Bits(static_cast<float>(static_cast<int32_t>(a))); }},
        {"ConvertU32ToFP32", IntegerInputs, One(Instruction::ConvertU32ToFP32),
         [](uint32_t, uint32_t a, uint32_t) { return Bits(static_cast<float>(a)); }},
        {"FP32 through FP64 and back", FloatInputs,
         [](IrTestBuilder& b) {
             // A double holds each of these floats exactly, so the input bits must return,
             // including the sign of -0.0 at x = 1.
             b.Op(Instruction::ConvertFP32ToFP64, b.R(5), {b.R(1)});
             b.Op(Instruction::ConvertFP64ToFP32, b.R(10), {b.R(5)});
         },
         [](uint32_t, uint32_t a, uint32_t) { return a; }},
        {"S32 through FP64 and back", IntegerInputs,
         [](IrTestBuilder& b) {
             // A double's 53-bit significand holds any 32-bit integer, so nothing is lost. A
             // device that went through single precision would turn 0x7FFFFFFF into 2^31 and fail
             // here.
             b.Op(Instruction::ConvertS32ToFP64, b.R(5), {b.R(1)});
             b.Op(Instruction::ConvertFP64ToS32, b.R(10), {b.R(5)});
         },
         [](uint32_t, uint32_t a, uint32_t) { return a; }},
        {"U32 through FP64 and back", IntegerInputs,
         [](IrTestBuilder& b) {
             b.Op(Instruction::ConvertU32ToFP64, b.R(5), {b.R(1)});
             b.Op(Instruction::ConvertFP64ToU32, b.R(10), {b.R(5)});
         },
         [](uint32_t, uint32_t a, uint32_t) { return a; }},
        {"U32 to FP64 to FP32", IntegerInputs,
         [](IrTestBuilder& b) {
             // The widening is exact, so only the narrowing rounds: 0xFFFFFFFF becomes
             // 4294967295.0 and then 2^32.
             b.Op(Instruction::ConvertU32ToFP64, b.R(5), {b.R(1)});
             b.Op(Instruction::ConvertFP64ToFP32, b.R(10), {b.R(5)});
         },
         [](uint32_t, uint32_t a, uint32_t) { return Bits(static_cast<float>(static_cast<double>(a))); }},
    };
    for (const RowProgram& row : rows) {
        Check(row);
    }
}

// Half-precision values that the inputs hold exactly, as their 16-bit patterns.
uint32_t HalfBits(float value) {
    // Zero has a stored exponent of 0, which the rebias below would turn into -112, so it is
    // handled apart and keeps its sign.
    if (value == 0.0f) {
        return std::signbit(value) ? 0x8000u : 0u;
    }
    const uint32_t bits = Bits(value);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    // Moves the exponent from bias 127 to bias 15, then keeps the top 10 mantissa bits without
    // rounding. For -2.75 (0xC0300000) the exponent is 128 - 127 + 15 = 16 and the mantissa 0x180,
    // giving 0xC180. The value must be a normal half, with a rebiased exponent from 1 to 30.
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 + 15;
    return sign | (static_cast<uint32_t>(exponent) << 10) | ((bits >> 13) & 0x3FFu);
}

// Float inputs that half precision holds exactly.
Inputs HalfInputs() {
    // Each value fits an 11-bit significand, up to 65504, the largest finite half. A value such as
    // 1000.25 would round when packed, and the unpack rows, which expect the input bits back,
    // would fail.
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 1.5f, -2.75f, 1000.5f, 65504.0f,
                            0.5f, 3.0f,  -1024.0f, 0.25f, 123.0f, -7.5f, 2048.0f, 0.125f};
    Inputs inputs;
    for (uint32_t x = 0; x < kThreads; ++x) {
        inputs.A.push_back(Bits(values[x % 16]));
        inputs.B.push_back(Bits(values[(x * 7 + 2) % 16]));
    }
    return inputs;
}

TEST_F(SpirvValueRowsRunTest, Packing) {
    auto unpackHalf = [](int index) {
        return [index](IrTestBuilder& b) {
            // Packs both floats and unpacks the half chosen by `index`, 0 for a and 1 for b. The
            // separate PackHalf2x16 row pins the layout: at x = 0 it packs 0.0 and 1.0 into
            // 0x3C000000.
            b.Op(Instruction::PackHalf2x16, b.R(5), {b.R(1), b.R(2)});
            b.Op(Instruction::UnpackHalf2x16, b.R(10), {b.R(5)})->Index = index;
        };
    };
    auto unpackDouble = [](int index) {
        return [index](IrTestBuilder& b) {
            // The words must pass through as plain bits, since some pairs form NaN patterns: at x
            // = 7 the high word is 0xFFFFFFFF and the low word 0xFFFFFFFE.
            b.Op(Instruction::PackDouble2x32, b.R(5), {b.R(1), b.R(2)});
            b.Op(Instruction::UnpackDouble2x32, b.R(10), {b.R(5)})->Index = index;
        };
    };
    const RowProgram rows[] = {
        {"PackHalf2x16", HalfInputs, One(Instruction::PackHalf2x16, 2),
         [](uint32_t, uint32_t a, uint32_t b) { return HalfBits(Float(a)) | (HalfBits(Float(b)) << 16); }},
        {"UnpackHalf2x16 low", HalfInputs, unpackHalf(0), [](uint32_t, uint32_t a, uint32_t) { return a; }},
        {"UnpackHalf2x16 high", HalfInputs, unpackHalf(1), [](uint32_t, uint32_t, uint32_t b) { return b; }},
        {"PackDouble2x32 low word", IntegerInputs, unpackDouble(0), [](uint32_t, uint32_t a, uint32_t) { return a; }},
        {"PackDouble2x32 high word", IntegerInputs, unpackDouble(1),
         [](uint32_t, uint32_t, uint32_t b) { return b; }},
        {"PackDouble2x32 is the double of both words", IntegerInputs,
         [](IrTestBuilder& b) {
             // Fixes which operand is the high word. The round trips above would still pass if
             // packing and unpacking both swapped the words, but here a swap would not yield 1.5.
             b.Op(Instruction::Copy, b.R(6), {b.Const(0x3FF80000)});  // high word of 1.5
             b.Op(Instruction::PackDouble2x32, b.R(5), {b.Const(0), b.R(6)});
             b.Op(Instruction::ConvertFP64ToFP32, b.R(10), {b.R(5)});
         },
         [](uint32_t, uint32_t, uint32_t) { return Bits(1.5f); }},
    };
    for (const RowProgram& row : rows) {
        Check(row);
    }
}

// The subgroup rows. The CPU driver's subgroups are runs of consecutive invocations, lane x modulo
// the subgroup size; the expectations rely on that and on a size of at least 4.
TEST_F(SpirvValueRowsRunTest, SubgroupOperations) {
    // Several rows move R0, the invocation number, so the result names the lane it came from:
    // invocation 6 gets 7 in the first row.
    const RowProgram rows[] = {
        {"ShuffleXor with 1 swaps neighbours", IntegerInputs,
         [](IrTestBuilder& b) { b.Op(Instruction::ShuffleXor, b.R(10), {b.R(0), b.Const(1)}); },
         [](uint32_t x, uint32_t, uint32_t) { return x ^ 1u; }},
        {"Shuffle reads the quad's first lane", IntegerInputs,
         [](IrTestBuilder& b) {
             b.Op(Instruction::Load, b.R(5), {b.Const(static_cast<int>(IoVariable::SubgroupLaneId))})->StorageKind =
                 StorageKind::Input;
             // Clearing the low two bits gives the quad's first lane, so invocations 4 to 7 all
             // read a from invocation 4, 0x80000000. Expected rebuilds the inputs because it is
             // passed only its own invocation's a.
             b.Op(Instruction::BitwiseAnd, b.R(6), {b.R(5), b.Const(~3)});
             b.Op(Instruction::Shuffle, b.R(10), {b.R(1), b.R(6)});
         },
         [](uint32_t x, uint32_t, uint32_t) { return IntegerInputs().A[x & ~3u]; }},
        {"ShuffleDown by 1 within each pair", IntegerInputs,
         [](IrTestBuilder& b) {
             // Each lane reads from the lane one above, which the subgroup's last lane does not
             // have. Only even invocations keep the result, 4 getting 5, and odd ones store 7.
             b.Op(Instruction::ShuffleDown, b.R(5), {b.R(0), b.Const(1)});
             b.Op(Instruction::BitwiseAnd, b.R(6), {b.R(0), b.Const(1)});
             b.Op(Instruction::CompareEqual, b.P(0), {b.R(6), b.Const(0)});
             b.Op(Instruction::ConditionalSelect, b.R(10), {b.P(0), b.R(5), b.Const(7)});
         },
         [](uint32_t x, uint32_t, uint32_t) { return (x & 1u) == 0 ? x + 1 : 7u; }},
        {"ShuffleUp by 1 within each pair", IntegerInputs,
         [](IrTestBuilder& b) {
             // The mirror case: lane 0 has no lane below it, so only odd invocations keep the
             // result, 5 getting 4.
             b.Op(Instruction::ShuffleUp, b.R(5), {b.R(0), b.Const(1)});
             b.Op(Instruction::BitwiseAnd, b.R(6), {b.R(0), b.Const(1)});
             b.Op(Instruction::CompareNotEqual, b.P(0), {b.R(6), b.Const(0)});
             b.Op(Instruction::ConditionalSelect, b.R(10), {b.P(0), b.R(5), b.Const(7)});
         },
         [](uint32_t x, uint32_t, uint32_t) { return (x & 1u) != 0 ? x - 1 : 7u; }},
        {"Ballot of odd invocations against the ballot of all", IntegerInputs,
         [](IrTestBuilder& b) {
             b.Op(Instruction::BitwiseAnd, b.R(5), {b.R(0), b.Const(1)});
             b.Op(Instruction::CompareNotEqual, b.P(0), {b.R(5), b.Const(0)});
             b.Op(Instruction::Ballot, b.R(6), {b.P(0)});
             // Comparing R0 with itself is true in each invocation, so this ballot has a bit for
             // each lane of the subgroup. Masked with 0xAAAAAAAA it must equal the odd ballot
             // whatever the subgroup size: with 8 lanes, 0xFF becomes 0xAA.
             b.Op(Instruction::CompareEqual, b.P(1), {b.R(0), b.R(0)});
             b.Op(Instruction::Ballot, b.R(7), {b.P(1)});
             b.Op(Instruction::BitwiseAnd, b.R(8), {b.R(7), b.Const(static_cast<int>(0xAAAAAAAAu))});
             b.Op(Instruction::CompareEqual, b.P(2), {b.R(6), b.R(8)});
             b.Op(Instruction::ConditionalSelect, b.R(10), {b.P(2), b.Const(1), b.Const(0)});
         },
         [](uint32_t, uint32_t, uint32_t) { return 1u; }},
        {"votes", IntegerInputs,
         [](IrTestBuilder& b) {
             b.Op(Instruction::CompareLessU32, b.P(0), {b.R(0), b.Const(kThreads)});  // true everywhere
             b.Op(Instruction::VoteAll, b.P(1), {b.P(0)});
             b.Op(Instruction::BitwiseAnd, b.R(5), {b.R(0), b.Const(1)});
             b.Op(Instruction::CompareNotEqual, b.P(2), {b.R(5), b.Const(0)});  // odd invocations
             b.Op(Instruction::VoteAny, b.P(3), {b.P(2)});
             b.Op(Instruction::VoteAll, b.P(4), {b.P(2)});
             b.Op(Instruction::VoteAllEqual, b.P(5), {b.P(2)});
             b.Op(Instruction::VoteAllEqual, b.P(6), {b.P(0)});
             // Each vote gets its own bit, so a wrong result tells which vote failed. A subgroup
             // holds odd and even invocations, so bits 4 and 8 stay clear and 1, 2 and 16 add up
             // to 19; a result of 23 would mean VoteAll accepted the mixed predicate.
             b.Op(Instruction::ConditionalSelect, b.R(11), {b.P(1), b.Const(1), b.Const(0)});
             b.Op(Instruction::ConditionalSelect, b.R(12), {b.P(3), b.Const(2), b.Const(0)});
             b.Op(Instruction::ConditionalSelect, b.R(13), {b.P(4), b.Const(4), b.Const(0)});
             b.Op(Instruction::ConditionalSelect, b.R(14), {b.P(5), b.Const(8), b.Const(0)});
             b.Op(Instruction::ConditionalSelect, b.R(15), {b.P(6), b.Const(16), b.Const(0)});
             b.Op(Instruction::BitwiseOr, b.R(16), {b.R(11), b.R(12)});
             b.Op(Instruction::BitwiseOr, b.R(17), {b.R(13), b.R(14)});
             b.Op(Instruction::BitwiseOr, b.R(18), {b.R(16), b.R(17)});
             b.Op(Instruction::BitwiseOr, b.R(10), {b.R(18), b.R(15)});
         },
         [](uint32_t, uint32_t, uint32_t) { return 1u | 2u | 16u; }},
        {"SwizzleAdd by the lane's field of the mask", FloatInputs,
         [](IrTestBuilder& b) {
             // Fields by quad lane: 0 x + y, 1 y - x, 2 x - y, 3 y.
             b.Op(Instruction::SwizzleAdd, b.R(10), {b.R(1), b.R(2), b.Const(0b11100100)});
         },
         [](uint32_t x, uint32_t a, uint32_t b) {
             const float fa = Float(a);
             const float fb = Float(b);
             // Each lane's two-bit field of 0b11100100 equals its own lane number, so one mask
             // covers the four modes. At x = 2, a is 1.0 and b is 65504.0, and mode 2 gives
             // -65503.0.
             switch (x & 3u) {
                 case 0: return Bits(fa * 1.0f + fb * 1.0f);
                 case 1: return Bits(fa * -1.0f + fb * 1.0f);
                 case 2: return Bits(fa * 1.0f + fb * -1.0f);
                 default: return Bits(fa * 0.0f + fb * 1.0f);
             }
         }},
    };
    for (const RowProgram& row : rows) {
        Check(row);
    }
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
