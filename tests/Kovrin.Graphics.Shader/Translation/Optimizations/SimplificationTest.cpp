// Algebraic simplification and the XOR swap: which operand each rule leaves, and which shapes
// stay.

#include <gtest/gtest.h>

#include "Kovrin.Graphics.Shader/Translation/Optimizations/Simplification.h"
#include "tests/Kovrin.Graphics.Shader/Translation/Optimizations/OptimizerTestSupport.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using Translation::Optimizations::Simplification;

class SimplificationTest : public OptimizerFixture {
protected:
    // `inst` over `sources` into a fresh local, simplified.
    Operation* Simplify(Instruction inst, std::initializer_list<Operand*> sources) {
        Operation* op = Operation::New(inst, b.Local(), sources);
        Simplification::RunPass(op);
        return op;
    }

    // The operand a simplified operation copies, or null when it stayed.
    static Operand* Copied(const Operation* op) {
        return op->Inst == Instruction::Copy ? op->GetSource(0) : nullptr;
    }

    static bool IsConst(const Operand* operand, int32_t value) {
        return operand != nullptr && operand->Type == IR::OperandType::Constant && operand->Value == value;
    }

    Operand* x = b.Local();
    Operand* y = b.Local();
};

TEST_F(SimplificationTest, NeutralOperandsLeaveTheOtherSide) {
    struct Case {
        Instruction inst;
        int32_t neutral;
        bool left;   // the neutral constant on the left gives the right side
        bool right;  // the neutral constant on the right gives the left side
    };
    const Case cases[] = {
        {Instruction::Add, 0, true, true},
        {Instruction::Multiply, 1, true, true},
        {Instruction::BitwiseAnd, -1, true, true},
        {Instruction::BitwiseOr, 0, true, true},
        {Instruction::BitwiseExclusiveOr, 0, true, true},
        {Instruction::Subtract, 0, false, true},
        {Instruction::ShiftLeft, 0, false, true},
        {Instruction::ShiftRightS32, 0, false, true},
        {Instruction::ShiftRightU32, 0, false, true},
        {Instruction::Divide, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(IR::GetName(c.inst));
        EXPECT_EQ(Copied(Simplify(c.inst, {b.Const(c.neutral), x})), c.left ? x : nullptr);
        EXPECT_EQ(Copied(Simplify(c.inst, {x, b.Const(c.neutral)})), c.right ? x : nullptr);
        // The float forms never match.
        EXPECT_EQ(Copied(Simplify(c.inst | Instruction::FP32, {x, b.Const(c.neutral)})), nullptr);
    }
    // Float one and zero stay too.
    EXPECT_EQ(Copied(Simplify(Instruction::Multiply | Instruction::FP32, {x, b.Const(0x3F800000)})), nullptr);
    EXPECT_EQ(Copied(Simplify(Instruction::Add, {x, b.Const(1)})), nullptr);
}

TEST_F(SimplificationTest, AbsorbingOperandsGiveAConstant) {
    EXPECT_TRUE(IsConst(Copied(Simplify(Instruction::BitwiseAnd, {x, b.Const(0)})), 0));
    EXPECT_TRUE(IsConst(Copied(Simplify(Instruction::BitwiseAnd, {b.Const(0), x})), 0));
    EXPECT_TRUE(IsConst(Copied(Simplify(Instruction::BitwiseOr, {x, b.Const(-1)})), -1));
    EXPECT_TRUE(IsConst(Copied(Simplify(Instruction::BitwiseOr, {b.Const(-1), x})), -1));
    // The neutral rule comes first: -1 & zero copies that very zero operand.
    Operand* zero = b.Const(0);
    EXPECT_EQ(Copied(Simplify(Instruction::BitwiseAnd, {b.Const(-1), zero})), zero);
    Operand* ones = b.Const(-1);
    EXPECT_EQ(Copied(Simplify(Instruction::BitwiseOr, {b.Const(0), ones})), ones);
}

TEST_F(SimplificationTest, NotEqualToZeroOfAComparison) {
    Operand* less = b.Local();
    Operation::New(Instruction::CompareLess | Instruction::FP32, less, {x, y});
    Operand* sum = b.Local();
    Operation::New(Instruction::Add, sum, {x, y});

    EXPECT_EQ(Copied(Simplify(Instruction::CompareNotEqual, {b.Const(0), less})), less);
    EXPECT_EQ(Copied(Simplify(Instruction::CompareNotEqual, {less, b.Const(0)})), less);
    EXPECT_EQ(Copied(Simplify(Instruction::CompareNotEqual, {sum, b.Const(0)})), nullptr);
    EXPECT_EQ(Copied(Simplify(Instruction::CompareNotEqual, {less, b.Const(1)})), nullptr);
    EXPECT_EQ(Copied(Simplify(Instruction::CompareNotEqual | Instruction::FP32, {less, b.Const(0)})), nullptr);
}

TEST_F(SimplificationTest, SelectOnAConstantCondition) {
    EXPECT_EQ(Copied(Simplify(Instruction::ConditionalSelect, {b.Const(5), x, y})), x);
    EXPECT_EQ(Copied(Simplify(Instruction::ConditionalSelect, {b.Const(0), x, y})), y);
    Operand* condition = b.Local();
    EXPECT_EQ(Copied(Simplify(Instruction::ConditionalSelect, {condition, x, y})), nullptr);
}

TEST_F(SimplificationTest, XorSwap) {
    // x1 = a ^ b; y1 = x1 ^ b; z = x1 ^ y1: afterwards x1 holds b, y1 holds a and z holds x1.
    for (bool thirdReader : {false, true}) {
        SCOPED_TRACE(thirdReader);
        Operand* a = b.Local();
        Operand* bb = b.Local();
        Operand* x1 = b.Local();
        Operand* y1 = b.Local();
        Operation* p = Operation::New(Instruction::BitwiseExclusiveOr, x1, {a, bb});
        Operation* q = Operation::New(Instruction::BitwiseExclusiveOr, y1, {x1, bb});
        if (thirdReader) {
            Operation::New(Instruction::Add, b.Local(), {x1, b.Const(1)});
        }
        Operation* z = Simplify(Instruction::BitwiseExclusiveOr, {x1, y1});
        EXPECT_EQ(Copied(p), thirdReader ? nullptr : bb);
        EXPECT_EQ(Copied(q), thirdReader ? nullptr : a);
        EXPECT_EQ(Copied(z), thirdReader ? nullptr : x1);
    }

    // The second XOR must reuse the first one's right-hand operand object.
    Operand* a = b.Local();
    Operand* x1 = b.Local();
    Operand* y1 = b.Local();
    Operation::New(Instruction::BitwiseExclusiveOr, x1, {a, b.Const(3)});
    Operation::New(Instruction::BitwiseExclusiveOr, y1, {x1, b.Const(3)});
    EXPECT_EQ(Copied(Simplify(Instruction::BitwiseExclusiveOr, {x1, y1})), nullptr);
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
