// The shared IR queries: operand identity, input loads, looking through phis by branch
// conditions, and deleting an operation.

#include <gtest/gtest.h>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/Utils.h"
#include "tests/Kovrin.Graphics.Shader/Translation/Optimizations/OptimizerTestSupport.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::BasicBlock;
using IR::PhiNode;
using Translation::Optimizations::Utils;

// Checks the shared IR helpers on operations, phis and blocks that the tests build by hand,
// without running an optimization pass. The fixture's two builders supply the shapes the phi
// lookup needs: EnteredThrough gives a block whose predecessor ends in a chosen conditional
// branch, and Phi pairs such blocks with the values they supply. A test passes the phi's
// destination and an asking block to the lookup, which can then compare the branch before the
// asking block with the one before a supplying block.
class UtilsTest : public OptimizerFixture {
protected:
    // A block entered by falling through a conditional branch `inst` on `condition`.
    BasicBlock* EnteredThrough(Instruction inst, Operand* condition) {
        BasicBlock* from = BasicBlock::New();
        from->Nodes.AddLast(Operation::New(inst, b.Label(), {condition}));
        BasicBlock* block = BasicBlock::New();
        // The fall-through edge must exist before the block is handed out: a match rests on the
        // branch that ends `from`, and the block reaches it just through this link.
        from->SetNext(block);
        return block;
    }

    PhiNode* Phi(std::initializer_list<std::pair<BasicBlock*, Operand*>> sources) {
        PhiNode* phi = PhiNode::New(b.Local());
        for (auto [block, operand] : sources) {
            phi->AddSource(block, operand);
        }
        return phi;
    }
};

TEST_F(UtilsTest, OperandIdentity) {
    EXPECT_TRUE(Utils::IsSameOperand(b.Const(5), b.Const(5)));
    EXPECT_FALSE(Utils::IsSameOperand(b.Const(5), b.Const(6)));
    // Constant buffer operands compare by content: two separate objects made from the pair 1, 4
    // are the same operand.
    EXPECT_TRUE(Utils::IsSameOperand(IR::OperandHelper::MakeConstantBuffer(1, 4),
                                     IR::OperandHelper::MakeConstantBuffer(1, 4)));
    Operand* x = b.Local();
    EXPECT_TRUE(Utils::IsSameOperand(x, x));
    // Locals compare by object, so two fresh ones differ. Two undefined operands count as
    // different too, since nothing says they hold one value.
    EXPECT_FALSE(Utils::IsSameOperand(b.Local(), b.Local()));
    EXPECT_FALSE(Utils::IsSameOperand(IR::OperandHelper::MakeUndefined(), IR::OperandHelper::MakeUndefined()));

    Operand* y = b.Local();
    Operation* first = Operation::New(Instruction::Add, b.Local(), {x, b.Const(1)});
    Operation* second = Operation::New(Instruction::Add, b.Local(), {x, b.Const(1)});
    Operation* third = Operation::New(Instruction::Add, b.Local(), {y, b.Const(1)});
    EXPECT_TRUE(Utils::AreAllSourcesEqual(first, second));
    EXPECT_FALSE(Utils::AreAllSourcesEqual(first, third));
    EXPECT_TRUE(Utils::AreAllSourcesTheSameOperand(Phi({{BasicBlock::New(), b.Const(2)}, {BasicBlock::New(), b.Const(2)}})));
    EXPECT_FALSE(Utils::AreAllSourcesTheSameOperand(Phi({{BasicBlock::New(), x}, {BasicBlock::New(), y}})));
}

TEST_F(UtilsTest, InputLoads) {
    auto load = [&](StorageKind kind, std::initializer_list<Operand*> sources) {
        Operation* op = Operation::New(Instruction::Load, kind, b.Local(), sources);
        return op;
    };
    const int coord = static_cast<int>(IR::IoVariable::FragmentCoord);
    EXPECT_TRUE(Utils::IsInputLoad(load(StorageKind::Input, {b.Const(coord), b.Const(3)}), IR::IoVariable::FragmentCoord, 3));
    EXPECT_TRUE(Utils::IsInputLoad(load(StorageKind::Input, {b.Const(coord), b.Const(3), b.Const(0)})));
    // The form that names a variable and an element wants exactly those two sources, so a third
    // one, even a zero, makes it answer no, while the form without them accepts the load.
    EXPECT_FALSE(Utils::IsInputLoad(load(StorageKind::Input, {b.Const(coord), b.Const(3), b.Const(0)}),
                                    IR::IoVariable::FragmentCoord, 3));
    EXPECT_FALSE(Utils::IsInputLoad(load(StorageKind::Input, {b.Const(coord), b.Const(2)}), IR::IoVariable::FragmentCoord, 3));
    EXPECT_FALSE(Utils::IsInputLoad(load(StorageKind::Output, {b.Const(coord), b.Const(3)})));
}

TEST_F(UtilsTest, LookingThroughPhis) {
    Operand* x = b.Local();
    Operand* y = b.Local();
    BasicBlock* asked = BasicBlock::New();

    // Only one source is defined.
    PhiNode* single = Phi({{BasicBlock::New(), IR::OperandHelper::MakeUndefined()},
                           {BasicBlock::New(), x},
                           {BasicBlock::New(), IR::OperandHelper::MakeUndefined()}});
    // The asked block has no predecessor whose branch could be compared, so x is found purely
    // because the undefined sources are passed over.
    EXPECT_EQ(Utils::FindLastOperation(single->Dest, asked), x);

    // No condition matches: the phi's own value.
    PhiNode* two = Phi({{BasicBlock::New(), x}, {BasicBlock::New(), y}});
    EXPECT_EQ(Utils::FindLastOperation(two->Dest, asked), two->Dest);

    // The block supplying y and the asked block both follow a BranchIfTrue on one condition.
    Operand* condition = b.Local();
    BasicBlock* supplier = EnteredThrough(Instruction::BranchIfTrue, condition);
    BasicBlock* current = EnteredThrough(Instruction::BranchIfTrue, condition);
    PhiNode* matched = Phi({{BasicBlock::New(), x}, {supplier, y}});
    EXPECT_EQ(Utils::FindLastOperation(matched->Dest, current), y);
    // Another kind of branch on the same condition does not match.
    BasicBlock* other = EnteredThrough(Instruction::BranchIfFalse, condition);
    EXPECT_EQ(Utils::FindLastOperation(matched->Dest, other), matched->Dest);
    // Conditions computed alike from the same sources match.
    Operand* a = b.Local();
    Operand* c1 = b.Local();
    Operand* c2 = b.Local();
    Operation::New(Instruction::CompareLess, c1, {a, b.Const(3)});
    Operation::New(Instruction::CompareLess, c2, {a, b.Const(3)});
    PhiNode* alike = Phi({{EnteredThrough(Instruction::BranchIfFalse, c1), x}, {BasicBlock::New(), y}});
    // c1 and c2 are different locals, so the match goes through their defining operations: both
    // are CompareLess of a and 3. The constants are separate objects too and match by value.
    EXPECT_EQ(Utils::FindLastOperation(alike->Dest, EnteredThrough(Instruction::BranchIfFalse, c2)), x);

    // A value not made by a phi is its own answer.
    EXPECT_EQ(Utils::FindLastOperation(x, asked), x);
}

TEST_F(UtilsTest, DeleteNodeLeavesNoUseRecords) {
    Operand* x = b.Local();
    Operand* y = b.Local();
    BasicBlock* block = BasicBlock::New();
    Operation* op = Operation::New(Instruction::Add, b.Local(), {x, y});
    block->Nodes.AddLast(op);
    // Proves that the use record was there beforehand, so the checks after the deletion cannot
    // pass on a record that was missing from the start.
    ASSERT_TRUE(x->Uses.Contains(op));
    Utils::DeleteNode(op, op);
    EXPECT_TRUE(block->Nodes.Empty());
    EXPECT_FALSE(x->Uses.Contains(op));
    EXPECT_FALSE(y->Uses.Contains(op));
    // The operation object can still be read after its removal from the block, and its destination
    // list must be empty by then.
    EXPECT_EQ(op->DestsCount(), 0);
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
