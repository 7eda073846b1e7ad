// Constant folding: every fold as a table of sources and results, the folds that must not
// happen, the clamp failure and constant-buffer loads at constant addresses.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/ConstantFolding.h"
#include "tests/Kovrin.Graphics.Shader/Translation/Optimizations/OptimizerTestSupport.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using Translation::Optimizations::ConstantFolding;

// Runs the folding pass on single operations, without blocks or a graph, and reads the outcome
// from the same operation, which the pass rewrites in place into a Copy of the result. Fold does
// this for the tables of cases: it takes sources as 32-bit patterns and gives back the folded
// pattern, or nothing when the operation stayed. Float cases pass their values through Bits and
// mark the instruction with F32. Loads need a buffer binding from the fixture's resources, so
// their test builds its operations itself.
constexpr Instruction F32(Instruction inst) { return inst | Instruction::FP32; }
// Keeps the exact bits, so comparing results as integers tells 0.0 from -0.0 and lets a NaN equal
// itself, neither of which a float comparison would do.
int32_t Bits(float value) { return std::bit_cast<int32_t>(value); }
const int32_t kNaN = Bits(std::numeric_limits<float>::quiet_NaN());
// Also the pattern with only the sign bit set, which is how the float cases use it to flip the
// sign of a NaN.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

class ConstantFoldingTest : public OptimizerFixture {
protected:
    // Folds `inst` over constant sources; the folded value, or nothing when it stayed.
    std::optional<int32_t> Fold(Instruction inst, std::initializer_list<int32_t> values, int index = 0) {
        std::vector<Operand*> sources;
        for (int32_t value : values) {
            sources.push_back(b.Const(value));
        }
        Operation* op = Operation::New(inst, 0, {b.Local()}, sources);
        // Matters to UnpackHalf2x16, where it selects the half to unpack; the other cases leave it
        // at 0.
        op->Index = index;
        ConstantFolding::RunPass(resources, op);
        // A Copy is the one sign of a fold. Anything else has to be the untouched instruction,
        // type flags included, so a rewrite into some third form fails here.
        if (op->Inst != Instruction::Copy) {
            EXPECT_EQ(op->Inst, inst);
            return std::nullopt;
        }
        // The fold must leave one constant and drop the old sources. EXPECT is used because the
        // ASSERT macros return without a value, which a function with a result cannot do.
        EXPECT_EQ(op->SourcesCount(), 1);
        EXPECT_EQ(op->GetSource(0)->Type, IR::OperandType::Constant);
        return op->GetSource(0)->Value;
    }
};

TEST_F(ConstantFoldingTest, IntegerFolds) {
    struct Case {
        Instruction inst;
        // The listed values live as long as the array of cases, because the braces initialize this
        // member directly.
        std::initializer_list<int32_t> sources;
        // Comparisons give -1, all bits set, for true and 0 for false.
        int32_t result;
    };
    // Results wrap to 32 bits: 0x10000 * 0x10001 is 0x100010000, of which 0x10000 is left. Shift
    // counts use their low five bits, so 33 shifts by 1 and -1 by 31. Division by zero gives 0,
    // and kMin / -1 wraps to kMin. The U32 forms read -1 as 4294967295, the largest value.
    // Bitfield sources are value, offset and count: 0x1234 from bit 8 for 4 bits is 2, and the
    // signed form extends the field's top bit, so 0xF becomes -1.
    const Case cases[] = {
        {Instruction::Add, {kMax, 1}, kMin},
        {Instruction::Subtract, {kMin, 1}, kMax},
        {Instruction::Multiply, {0x10000, 0x10001}, 0x10000},
        {Instruction::Multiply, {kMin, -1}, kMin},
        {Instruction::Negate, {kMin}, kMin},
        {Instruction::Negate, {5}, -5},
        {Instruction::Divide, {7, 0}, 0},
        {Instruction::Divide, {-7, 2}, -3},
        {Instruction::Divide, {kMin, -1}, kMin},
        {Instruction::Divide, {kMin, 1}, kMin},
        {Instruction::BitwiseAnd, {0xF0F0, 0xFF00}, 0xF000},
        {Instruction::BitwiseOr, {0xF0F0, 0x0F00}, 0xFFF0},
        {Instruction::BitwiseExclusiveOr, {0xF0F0, 0xFF00}, 0x0FF0},
        {Instruction::BitwiseNot, {0}, -1},
        {Instruction::BitCount, {-1}, 32},
        {Instruction::BitCount, {0x1011}, 3},
        {Instruction::ShiftLeft, {1, 33}, 2},
        {Instruction::ShiftLeft, {1, 31}, kMin},
        {Instruction::ShiftLeft, {3, -1}, kMin},
        {Instruction::ShiftRightS32, {kMin, 31}, -1},
        {Instruction::ShiftRightS32, {-8, 32}, -8},
        {Instruction::ShiftRightU32, {kMin, 31}, 1},
        {Instruction::ShiftRightU32, {kMin, 63}, 1},
        {Instruction::Maximum, {-1, 1}, 1},
        {Instruction::Minimum, {-1, 1}, -1},
        {Instruction::MaximumU32, {-1, 1}, -1},
        {Instruction::MinimumU32, {-1, 1}, 1},
        {Instruction::Clamp, {-5, -2, 3}, -2},
        {Instruction::Clamp, {9, -2, 3}, 3},
        {Instruction::Clamp, {1, -2, 3}, 1},
        {Instruction::ClampU32, {-5, 2, 3}, 3},
        {Instruction::ClampU32, {1, 2, -1}, 2},
        {Instruction::CompareEqual, {4, 4}, -1},
        {Instruction::CompareNotEqual, {4, 4}, 0},
        {Instruction::CompareLess, {-1, 1}, -1},
        {Instruction::CompareLessOrEqual, {1, 1}, -1},
        {Instruction::CompareGreater, {-1, 1}, 0},
        {Instruction::CompareGreaterOrEqual, {1, 2}, 0},
        {Instruction::CompareLessU32, {-1, 1}, 0},
        {Instruction::CompareLessOrEqualU32, {1, -1}, -1},
        {Instruction::CompareGreaterU32, {-1, 1}, -1},
        {Instruction::CompareGreaterOrEqualU32, {0, -1}, 0},
        {Instruction::BitfieldExtractU32, {0x1234, 8, 4}, 2},
        {Instruction::BitfieldExtractU32, {0x12345678, 4, 0}, 0},  // empty field, as the device computes it
        {Instruction::BitfieldExtractU32, {kMin, 31, 1}, 1},
        {Instruction::BitfieldExtractS32, {0xF000, 12, 4}, -1},
        {Instruction::BitfieldExtractS32, {0x7000, 12, 4}, 7},
        {Instruction::BitfieldExtractS32, {kMin, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        // Names the instruction for failures raised inside Fold, which does not know the case.
        SCOPED_TRACE(IR::GetName(c.inst));
        // Compared as an optional, so an operation that did not fold cannot pass for a result of
        // 0.
        EXPECT_EQ(Fold(c.inst, c.sources), std::optional(c.result));
    }
}

TEST_F(ConstantFoldingTest, HalfUnpacking) {
    // Index 1 takes the high half, 0x3C00, which is 1.0; index 0 takes the low half, which is zero
    // here.
    EXPECT_EQ(Fold(Instruction::UnpackHalf2x16, {0x3C000000}, 1), std::optional(Bits(1.0f)));
    EXPECT_EQ(Fold(Instruction::UnpackHalf2x16, {0x3C000000}, 0), std::optional(Bits(0.0f)));
    struct Case {
        uint32_t half;
        float value;
    };
    // A half has 10 fraction bits, so subnormals are multiples of 2^-24: 0x03FF is 1023 of them,
    // and 0x0400 is the first normal value, 2^-14. 0x7BFF is the largest finite one.
    const Case cases[] = {
        {0x0001, std::ldexp(1.0f, -24)},  // smallest subnormal
        {0x03FF, std::ldexp(1023.0f, -24)},
        {0x0400, std::ldexp(1.0f, -14)},
        {0x7BFF, 65504.0f},
        {0xC000, -2.0f},
        {0x8000, -0.0f},
        {0x7C00, std::numeric_limits<float>::infinity()},
        {0xFC00, -std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fold(Instruction::UnpackHalf2x16, {static_cast<int32_t>(c.half)}), std::optional(Bits(c.value)))
            << std::hex << c.half;
    }
    // Checked only for being a NaN, as no particular payload is asked for. The ASSERT keeps an
    // empty optional from being read.
    std::optional<int32_t> nan = Fold(Instruction::UnpackHalf2x16, {0x7E00});
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(std::bit_cast<float>(*nan)));
}

TEST_F(ConstantFoldingTest, FloatFolds) {
    const float inf = std::numeric_limits<float>::infinity();
    // Its bits are the integer 1, so the sum of two has the bits 2; flushing subnormals to zero
    // would give 0 instead.
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct Case {
        Instruction inst;
        std::initializer_list<int32_t> sources;
        int32_t result;
    };
    // Overflow and division by zero give infinities, as IEEE arithmetic does. Negate flips just
    // the sign bit, on zero and NaN too, and Clamp hands a NaN value through unchanged.
    const Case cases[] = {
        {F32(Instruction::Add), {Bits(1.5f), Bits(2.25f)}, Bits(3.75f)},
        {F32(Instruction::Add), {Bits(tiny), Bits(tiny)}, Bits(2 * tiny)},  // subnormals kept
        {F32(Instruction::Subtract), {Bits(1.0f), Bits(3.0f)}, Bits(-2.0f)},
        {F32(Instruction::Multiply), {Bits(1e30f), Bits(1e30f)}, Bits(inf)},
        {F32(Instruction::Divide), {Bits(1.0f), Bits(0.0f)}, Bits(inf)},
        {F32(Instruction::Divide), {Bits(-1.0f), Bits(0.0f)}, Bits(-inf)},
        {F32(Instruction::Negate), {Bits(0.0f)}, Bits(-0.0f)},
        {F32(Instruction::Negate), {kNaN}, kNaN ^ kMin},
        {F32(Instruction::Clamp), {Bits(-3.0f), Bits(-1.0f), Bits(1.0f)}, Bits(-1.0f)},
        {F32(Instruction::Clamp), {Bits(3.0f), Bits(-1.0f), Bits(1.0f)}, Bits(1.0f)},
        {F32(Instruction::Clamp), {kNaN, Bits(-1.0f), Bits(1.0f)}, kNaN},
        {F32(Instruction::CompareEqual), {kNaN, kNaN}, 0},
        {F32(Instruction::CompareEqual), {Bits(0.0f), Bits(-0.0f)}, -1},
        {F32(Instruction::CompareLess), {kNaN, Bits(1.0f)}, 0},
        {F32(Instruction::CompareLess), {Bits(-1.0f), Bits(1.0f)}, -1},
        {F32(Instruction::CompareLessOrEqual), {Bits(1.0f), Bits(1.0f)}, -1},
        {F32(Instruction::CompareGreater), {Bits(2.0f), kNaN}, 0},
        {F32(Instruction::CompareGreaterOrEqual), {Bits(2.0f), Bits(1.0f)}, -1},
        {F32(Instruction::CompareNotEqual), {Bits(1.0f), Bits(2.0f)}, -1},
        {F32(Instruction::CompareNotEqual), {Bits(0.0f), Bits(-0.0f)}, 0},
        // Ordered, as the generated code compares: a NaN on either side gives false.
        {F32(Instruction::CompareNotEqual), {kNaN, kNaN}, 0},
        {F32(Instruction::CompareNotEqual), {kNaN, Bits(1.0f)}, 0},
    };
    for (const Case& c : cases) {
        // These instructions carry the FP32 flag, so the name is looked up through Op.
        SCOPED_TRACE(IR::GetName(IR::InstructionExtensions::Op(c.inst)));
        EXPECT_EQ(Fold(c.inst, c.sources), std::optional(c.result));
    }
}

TEST_F(ConstantFoldingTest, WhatIsNotFolded) {
    struct Case {
        Instruction inst;
        std::initializer_list<int32_t> sources;
    };
    // The list holds float Maximum and Minimum, although their integer forms fold, and FP64
    // operations, whose sources here are plain 32-bit constants. Negate with no sources checks
    // that an empty source list is not taken for one of constants only.
    const Case cases[] = {
        {F32(Instruction::Maximum), {Bits(1.0f), Bits(2.0f)}},
        {F32(Instruction::Minimum), {Bits(1.0f), Bits(2.0f)}},
        {Instruction::Add | Instruction::FP64, {1, 2}},
        {Instruction::Negate | Instruction::FP64, {1}},
        {F32(Instruction::IsNan), {kNaN}},
        {F32(Instruction::ConvertFP32ToS32), {kNaN}},
        {Instruction::ConvertFP32ToS32, {kNaN}},
        {Instruction::Modulo, {7, 0}},
        {Instruction::MultiplyHighS32, {kMin, kMin}},
        {Instruction::Negate, {}},
    };
    for (const Case& c : cases) {
        // Printed as a number that includes the type flags, so the FP64 Add can be told from a
        // plain one.
        EXPECT_EQ(Fold(c.inst, c.sources), std::nullopt) << static_cast<int>(c.inst);
    }

    // One source that is not a constant keeps the operation, even when the result would not
    // depend on it.
    Operation* op = Operation::New(Instruction::Multiply, 0, {b.Local()}, {b.Local(), b.Const(0)});
    // Called directly, because Fold can only make constant sources.
    ConstantFolding::RunPass(resources, op);
    EXPECT_EQ(op->Inst, Instruction::Multiply);
}

TEST_F(ConstantFoldingTest, ClampWithReversedLimitsFails) {
    // Gives the text of the exception, or a fixed text when none came, so a missing failure shows
    // up as a plain string mismatch.
    auto message = [&](Instruction inst, std::initializer_list<int32_t> sources) -> std::string {
        try {
            Fold(inst, sources);
        } catch (const ArgumentException& e) {
            return e.what();
        }
        return "no failure";
    };
    // Sources are value, lower limit, upper limit. The limits are checked whatever the value is,
    // and the message quotes the lower one first.
    EXPECT_EQ(message(Instruction::Clamp, {0, 3, -2}), "'3' cannot be greater than -2.");
    // The unsigned form reads the lower limit -1 as 4294967295, so these limits are reversed
    // although -1 < 2 as signed numbers.
    EXPECT_EQ(message(Instruction::ClampU32, {0, -1, 2}), "'4294967295' cannot be greater than 2.");
    EXPECT_EQ(message(F32(Instruction::Clamp), {0, Bits(2.5f), Bits(1.0f)}), "'2.5' cannot be greater than 1.");
    // A NaN limit is no failure.
    EXPECT_TRUE(Fold(F32(Instruction::Clamp), {Bits(1.0f), kNaN, Bits(0.0f)}));
}

TEST_F(ConstantFoldingTest, ConstantBufferLoadsAtConstantAddresses) {
    // The pass needs the slot behind a binding, so the binding has to be requested from the same
    // resources before any load is folded.
    const int binding = resources.GetConstantBufferBinding(3);
    auto load = [&](std::initializer_list<int32_t> values) {
        std::vector<Operand*> sources;
        for (int32_t value : values) {
            sources.push_back(b.Const(value));
        }
        Operation* op = Operation::New(Instruction::Load, StorageKind::ConstantBuffer, b.Local(), {});
        op->AppendSources(sources);
        ConstantFolding::RunPass(resources, op);
        return op;
    };

    Operation* folded = load({binding, 0, 2, 1});
    ASSERT_EQ(folded->Inst, Instruction::Copy);
    EXPECT_EQ(folded->GetSource(0)->Type, IR::OperandType::ConstantBuffer);
    // The operand packs the slot above bit 27 and the word offset below it: vector 2, element 1 is
    // word 2 * 4 + 1 = 9, in slot 3.
    EXPECT_EQ(folded->GetSource(0)->Value, 3 * (1 << 27) + 9);

    // Each entry breaks one condition of the fold and keeps the others. In the last, (1 << 25) * 4
    // is 1 << 27, the first offset that would run into the slot's bits.
    const std::initializer_list<int32_t> stays[] = {
        {binding, 1, 2, 1},        // a field other than 0
        {binding + 7, 0, 2, 1},    // a binding without a slot
        {binding, 0, 2},           // three sources
        {binding, 0, -1, 0},       // a word offset below 0
        {binding, 0, 1 << 25, 0},  // a word offset past the operand's 27 bits
    };
    for (auto sources : stays) {
        EXPECT_EQ(load(sources)->Inst, Instruction::Load);
    }
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
