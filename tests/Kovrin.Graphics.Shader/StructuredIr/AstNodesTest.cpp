// The tree's nodes: child lists, use and definition records, conditions and the block walk.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlockVisitor.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstComment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Kovrin::Graphics::Shader::StructuredIr {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandType;
using Translation::AggregateType;

class AstNodesTest : public ::testing::Test {
protected:
    AstNodesTest() : scope_(arena_) {}

    static AstOperand* Local() {
        AstOperand* operand = AstOperand::New();
        operand->Type = OperandType::LocalVariable;
        return operand;
    }

    // Walks `main` and writes what happens: "+Type" on entering, "-Type" on leaving, and the text
    // of every yielded comment.
    static std::string Walk(AstBlock* main, bool detachYielded = false) {
        std::string log;
        AstBlockVisitor visitor(main);
        visitor.BlockEntered.push_back([&](AstBlockVisitor& sender, const BlockVisitationEventArgs& e) {
            EXPECT_EQ(sender.Block, e.Block);
            log += " +" + GetName(e.Block->Type);
        });
        visitor.BlockLeft.push_back([&](AstBlockVisitor& sender, const BlockVisitationEventArgs& e) {
            EXPECT_EQ(sender.Block, e.Block);
            log += " -" + GetName(e.Block->Type);
        });
        for (IAstNode* node : visitor.Visit()) {
            EXPECT_EQ(node->Parent(), visitor.Block);
            log += " " + As<AstComment>(node)->Comment;
            if (detachYielded) {
                visitor.Block->Remove(node);
            }
        }
        return log;
    }

private:
    Kovrin::Common::Arena arena_;
    Kovrin::Common::ArenaScope scope_;
};

TEST_F(AstNodesTest, WalkOverEmptyMainYieldsNothing) {
    EXPECT_EQ(Walk(AstBlock::New(AstBlockType::Main)), "");
}

TEST_F(AstNodesTest, EmptyNestedBlockIsEnteredAndLeftAtOnce) {
    AstBlock* main = AstBlock::New(AstBlockType::Main);
    main->Add(AstBlock::New(AstBlockType::If, Local()));
    main->Add(AstComment::New("x"));
    EXPECT_EQ(Walk(main), " +If -If x");
}

TEST_F(AstNodesTest, NestedBlocksInOrder) {
    AstBlock* main = AstBlock::New(AstBlockType::Main);
    AstBlock* loop = AstBlock::New(AstBlockType::DoWhile, Local());
    AstBlock* inner = AstBlock::New(AstBlockType::If, Local());
    inner->Add(AstComment::New("a"));
    loop->Add(inner);
    loop->Add(AstComment::New("b"));
    main->Add(loop);
    main->Add(AstComment::New("c"));
    EXPECT_EQ(Walk(main), " +DoWhile +If a -If b -DoWhile c");
    // Detaching each yielded node keeps the walk going.
    EXPECT_EQ(Walk(main, true), " +DoWhile +If a -If b -DoWhile c");
    EXPECT_EQ(main->Count(), 1);
    EXPECT_EQ(loop->Count(), 1);
    EXPECT_EQ(inner->Count(), 0);
}

TEST_F(AstNodesTest, DeepNestingNeedsNoStack) {
    AstBlock* main = AstBlock::New(AstBlockType::Main);
    AstBlock* block = main;
    for (int i = 0; i < 100000; i++) {
        AstBlock* inner = AstBlock::New(AstBlockType::If, Local());
        block->Add(inner);
        block = inner;
    }
    block->Add(AstComment::New("deep"));
    int yielded = 0;
    int entered = 0;
    AstBlockVisitor visitor(main);
    visitor.BlockEntered.push_back([&](AstBlockVisitor&, const BlockVisitationEventArgs&) { entered++; });
    for (IAstNode* node : visitor.Visit()) {
        (void)node;
        yielded++;
    }
    EXPECT_EQ(yielded, 1);
    EXPECT_EQ(entered, 100000);
    EXPECT_EQ(visitor.Block, main);
}

TEST_F(AstNodesTest, ChildListOperations) {
    AstBlock* main = AstBlock::New(AstBlockType::Main);
    AstBlock* other = AstBlock::New(AstBlockType::If, Local());
    AstComment* a = AstComment::New("a");
    AstComment* b = AstComment::New("b");
    AstComment* c = AstComment::New("c");
    AstComment* d = AstComment::New("d");
    main->Add(b);
    main->AddFirst(a);
    main->AddAfter(b, d);
    main->AddBefore(d, c);
    std::string order;
    for (IAstNode* node : *main) {
        order += As<AstComment>(node)->Comment;
    }
    EXPECT_EQ(order, "abcd");
    EXPECT_EQ(AstHelper::Next(d), nullptr);
    EXPECT_EQ(AstHelper::Previous(a), nullptr);
    EXPECT_EQ(AstHelper::Previous(c), b);

    try {
        other->Add(b);
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.message(), "Node already belongs to a block.");
    }
    main->Remove(b);
    EXPECT_EQ(b->Parent(), nullptr);
    other->Add(b);
    EXPECT_EQ(b->Parent(), other);
    EXPECT_EQ(main->Count(), 3);
    EXPECT_THROW(main->Remove(b), InvalidOperationException);
}

TEST_F(AstNodesTest, UseAndDefinitionRecords) {
    AstOperand* x = Local();
    AstOperand* y = Local();
    AstOperand* out = Local();
    AstOperand* constant = AstOperand::NewConstant(3);
    IAstNode* sources[] = {x, constant, out};
    AstOperation* operation = AstOperation::New(Instruction::Add, IntermediateRepresentation::StorageKind::None,
                                                false, sources, 2);
    EXPECT_TRUE(x->Uses.Contains(operation));
    EXPECT_TRUE(out->Defs.Contains(operation));
    EXPECT_FALSE(out->Uses.Contains(operation));
    EXPECT_TRUE(constant->Uses.Empty());

    operation->SetSource(0, y);
    EXPECT_FALSE(x->Uses.Contains(operation));
    EXPECT_TRUE(y->Uses.Contains(operation));

    AstAssignment* assignment = AstAssignment::New(x, operation);
    EXPECT_TRUE(x->Defs.Contains(assignment));
    assignment->SetSource(y);
    EXPECT_TRUE(y->Uses.Contains(assignment));
}

TEST_F(AstNodesTest, JoiningConditionsMovesUses) {
    AstOperand* x = Local();
    AstOperand* c = Local();
    AstBlock* block = AstBlock::New(AstBlockType::If, x);
    EXPECT_TRUE(x->Uses.Contains(block));
    block->AndCondition(c);
    auto* joined = As<AstOperation>(block->Condition());
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->Inst, Instruction::LogicalAnd);
    EXPECT_EQ(joined->GetSource(0), x);
    EXPECT_EQ(joined->GetSource(1), c);
    EXPECT_FALSE(x->Uses.Contains(block));
    EXPECT_TRUE(x->Uses.Contains(joined));
    block->OrCondition(c);
    EXPECT_EQ(As<AstOperation>(block->Condition())->Inst, Instruction::LogicalOr);

    AstOperation* inverse = AstHelper::InverseCond(x);
    EXPECT_EQ(inverse->Inst, Instruction::LogicalNot);
    EXPECT_EQ(inverse->InputsCount(), 1);
}

TEST_F(AstNodesTest, VectorTypeByComponentMask) {
    AstOperation* operation = AstOperation::New(Instruction::TextureSample, {});
    operation->Index = 0b0101;
    EXPECT_EQ(operation->GetVectorType(AggregateType::FP32), AggregateType::FP32 | AggregateType::Vector2);
    operation->Index = 0b0111;
    EXPECT_EQ(operation->GetVectorType(AggregateType::S32), AggregateType::S32 | AggregateType::Vector3);
    operation->Index = 0b1111;
    EXPECT_EQ(operation->GetVectorType(AggregateType::U32), AggregateType::U32 | AggregateType::Vector4);
    operation->Index = 0b11111;
    EXPECT_EQ(operation->GetVectorType(AggregateType::FP32), AggregateType::FP32);
    operation->Index = 0b1000;
    EXPECT_EQ(operation->GetVectorType(AggregateType::FP32), AggregateType::FP32);
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::StructuredIr
