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

// Gives each test its own arena and scope for the nodes it creates through the static New
// functions; no test deletes a node itself.
class AstNodesTest : public ::testing::Test {
protected:
    AstNodesTest() : scope_(arena_) {}

    // Each call makes a distinct variable. The type matters: uses and definitions are recorded for
    // locals, while the constant in the record test below gets none.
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
        // The handlers are attached before Visit starts, so the first block is logged too. On
        // entering, the visitor's current block is already the new one; on leaving, it is still
        // the old one.
        visitor.BlockEntered.push_back([&](AstBlockVisitor& sender, const BlockVisitationEventArgs& e) {
            EXPECT_EQ(sender.Block, e.Block);
            log += " +" + GetName(e.Block->Type);
        });
        visitor.BlockLeft.push_back([&](AstBlockVisitor& sender, const BlockVisitationEventArgs& e) {
            EXPECT_EQ(sender.Block, e.Block);
            log += " -" + GetName(e.Block->Type);
        });
        for (IAstNode* node : visitor.Visit()) {
            // The walk yields a node while its parent is the current block, which is what lets a
            // caller edit around it through `visitor.Block`.
            EXPECT_EQ(node->Parent(), visitor.Block);
            // Nested blocks are reported through events and not yielded, so a tree made of blocks
            // and comments gives only comments here.
            log += " " + As<AstComment>(node)->Comment;
            if (detachYielded) {
                // Removing the node cuts it from its siblings in the middle of the walk, which
                // must still find the one that followed it.
                visitor.Block->Remove(node);
            }
        }
        return log;
    }

private:
    // Declared before `scope_` on purpose: members are built in this order and destroyed in
    // reverse, so the arena exists for the whole life of the scope.
    Kovrin::Common::Arena arena_;
    Kovrin::Common::ArenaScope scope_;
};

// The main block raises neither event; an empty log shows that only nested blocks are announced.
TEST_F(AstNodesTest, WalkOverEmptyMainYieldsNothing) {
    EXPECT_EQ(Walk(AstBlock::New(AstBlockType::Main)), "");
}

// A block without children still gives a matched pair of events, and the walk goes on to its next
// sibling.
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
    // Only yielded comments were detached. The blocks stay, so main still holds the loop and the
    // loop still holds the inner block, which is now empty.
    EXPECT_EQ(main->Count(), 1);
    EXPECT_EQ(loop->Count(), 1);
    EXPECT_EQ(inner->Count(), 0);
}

// Nests 100000 blocks, one inside the other, with a single comment at the bottom. A visitor that
// recursed once per level would risk exhausting the stack.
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
    // One event per nested block; main is not counted.
    EXPECT_EQ(entered, 100000);
    // After climbing out of all the levels the visitor is back at the block it started from.
    EXPECT_EQ(visitor.Block, main);
}

TEST_F(AstNodesTest, ChildListOperations) {
    AstBlock* main = AstBlock::New(AstBlockType::Main);
    AstBlock* other = AstBlock::New(AstBlockType::If, Local());
    AstComment* a = AstComment::New("a");
    AstComment* b = AstComment::New("b");
    AstComment* c = AstComment::New("c");
    AstComment* d = AstComment::New("d");
    // The list grows as b, ab, abd, abcd, so each of the four ways of inserting is used once.
    main->Add(b);
    main->AddFirst(a);
    main->AddAfter(b, d);
    main->AddBefore(d, c);
    std::string order;
    for (IAstNode* node : *main) {
        order += As<AstComment>(node)->Comment;
    }
    EXPECT_EQ(order, "abcd");
    // Siblings end in null at both ends of the list; there is no wrapping round.
    EXPECT_EQ(AstHelper::Next(d), nullptr);
    EXPECT_EQ(AstHelper::Previous(a), nullptr);
    EXPECT_EQ(AstHelper::Previous(c), b);

    try {
        // A node has at most one parent. It must be removed from its block before another can take
        // it, and the refused call leaves it where it was, as the removal below relies on.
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
    // The node has a parent, but not this one, so the removal is refused instead of corrupting the
    // other block's list.
    EXPECT_THROW(main->Remove(b), InvalidOperationException);
}

// A run of children moves into an empty block, which may stand among the children itself: the run
// keeps its order, the rest closes up around the gap, and every node's parent, the counts and the
// ends of both lists are right whichever side was the smaller (the work counted is that side), and
// stay right through later edits of both blocks.
TEST_F(AstNodesTest, MovingARunOfChildren) {
    struct Case {
        int Count, First, Last;  // the run is [First, Last) of Count children; Last == Count: to the end
        int Into;                // where the receiving block stands among the children (-1: detached)
        // The smaller of the run's length and the number of children left behind: [1, 7) of 8
        // moves 6 and leaves 2, so the work is 2.
        int Work;
    };
    const Case cases[] = {
        {8, 1, 3, -1, 2},  // the run is the smaller side
        {8, 1, 7, -1, 2},  // the rest is
        {8, 0, 8, -1, 0},  // everything: the list changes hands whole
        {8, 0, 1, -1, 1},  {8, 7, 8, -1, 1}, {8, 0, 7, -1, 1}, {8, 1, 8, -1, 1},
        {8, 3, 8, 2, 3},   // the receiving block stands just before the run, as goto elimination puts it
        {8, 3, 5, 2, 2},   {8, 1, 8, 0, 1},
        {1, 0, 1, -1, 0},  {2, 1, 2, 0, 1}, {8, 4, 4, -1, 0},  // the last: an empty run moves nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Count) + " [" + std::to_string(c.First) + ", " + std::to_string(c.Last) +
                     ") into " + std::to_string(c.Into));
        AstBlock* main = AstBlock::New(AstBlockType::Main);
        AstBlock* into = AstBlock::New(AstBlockType::If, Local());
        std::vector<IAstNode*> children;
        for (int i = 0; i < c.Count; i++) {
            // The cast gives both branches a common pointer type; a block pointer and a comment
            // pointer have none of their own.
            children.push_back(i == c.Into ? static_cast<IAstNode*>(into) : AstComment::New(std::to_string(i)));
            main->Add(children.back());
        }
        // Null stands for the end of the list, so a run reaching the last child has no node to
        // stop at.
        IAstNode* last = c.Last < c.Count ? children[c.Last] : nullptr;
        EXPECT_EQ(main->MoveChildren(children[c.First], last, into), c.Work);

        // Spells a block's children as text, with "B" for the receiving block, and checks each
        // parent link along the way.
        auto names = [](const AstBlock* block) {
            std::string text;
            for (IAstNode* node : *block) {
                const AstComment* comment = As<AstComment>(node);
                text += comment != nullptr ? comment->Comment : "B";
                EXPECT_EQ(node->Parent(), block);
            }
            return text;
        };
        // The expected lists are built from the indices alone: for [3, 5) of 8 with the block at
        // 2, the run is "34" and the rest "01B567".
        std::string run, rest;
        for (int i = 0; i < c.Count; i++) {
            const std::string name = i == c.Into ? "B" : std::to_string(i);
            (i >= c.First && i < c.Last ? run : rest) += name;
        }
        EXPECT_EQ(names(into), run);
        EXPECT_EQ(names(main), rest);
        // Holds because each child is spelled with one character, so a case must not have more
        // than ten children.
        EXPECT_EQ(into->Count(), static_cast<int>(run.size()));
        EXPECT_EQ(main->Count(), static_cast<int>(rest.size()));
        // The end pointers must be null exactly when the list is empty; a stale one would still
        // point at a node that moved away.
        EXPECT_EQ(into->First() == nullptr, run.empty());
        EXPECT_EQ(main->Last() == nullptr, rest.empty());

        // Both lists go on working: an edit at each end of each.
        main->AddFirst(AstComment::New("x"));
        main->Add(AstComment::New("y"));
        into->AddFirst(AstComment::New("p"));
        into->Add(AstComment::New("q"));
        EXPECT_EQ(names(main), "x" + rest + "y");
        EXPECT_EQ(names(into), "p" + run + "q");
        // An empty run is skipped because its first node never left main. Otherwise the node goes
        // back, showing that a moved child can be removed from its new block.
        if (c.First < c.Last) {
            into->Remove(children[c.First]);
            main->Add(children[c.First]);
            EXPECT_EQ(children[c.First]->Parent(), main);
        }
    }

    AstBlock* main = AstBlock::New(AstBlockType::Main);
    AstBlock* other = AstBlock::New(AstBlockType::Main);
    AstBlock* full = AstBlock::New(AstBlockType::If, Local());
    AstComment* a = AstComment::New("a");
    AstComment* b = AstComment::New("b");
    main->Add(a);
    other->Add(b);
    full->Add(AstComment::New("c"));
    EXPECT_THROW(main->MoveChildren(b, nullptr, full), InvalidOperationException);  // not a child
    EXPECT_THROW(main->MoveChildren(a, nullptr, full), InvalidOperationException);  // not empty
    EXPECT_THROW(main->MoveChildren(a, nullptr, main), InvalidOperationException);  // itself
}

TEST_F(AstNodesTest, UseAndDefinitionRecords) {
    AstOperand* x = Local();
    AstOperand* y = Local();
    AstOperand* out = Local();
    AstOperand* constant = AstOperand::NewConstant(3);
    IAstNode* sources[] = {x, constant, out};
    // The last argument says how many entries are inputs: the first two are read, and the third,
    // `out`, is the destination. One array thus feeds both the use and the definition records.
    AstOperation* operation = AstOperation::New(Instruction::Add, IntermediateRepresentation::StorageKind::None,
                                                false, sources, 2);
    EXPECT_TRUE(x->Uses.Contains(operation));
    EXPECT_TRUE(out->Defs.Contains(operation));
    EXPECT_FALSE(out->Uses.Contains(operation));
    EXPECT_TRUE(constant->Uses.Empty());

    // Replacing a source has to drop the old operand's record as well as add the new one, or x
    // would still seem to be read.
    operation->SetSource(0, y);
    EXPECT_FALSE(x->Uses.Contains(operation));
    EXPECT_TRUE(y->Uses.Contains(operation));

    // The left side is a definition, not a use. Its source is an operation at first and is then
    // swapped for a local, which gains a use.
    AstAssignment* assignment = AstAssignment::New(x, operation);
    EXPECT_TRUE(x->Defs.Contains(assignment));
    assignment->SetSource(y);
    EXPECT_TRUE(y->Uses.Contains(assignment));
}

// A block counts as a user of its condition. Joining puts a new operation between them, so the use
// of x passes from the block to that operation.
TEST_F(AstNodesTest, JoiningConditionsMovesUses) {
    AstOperand* x = Local();
    AstOperand* c = Local();
    AstBlock* block = AstBlock::New(AstBlockType::If, x);
    EXPECT_TRUE(x->Uses.Contains(block));
    block->AndCondition(c);
    auto* joined = As<AstOperation>(block->Condition());
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->Inst, Instruction::LogicalAnd);
    // The old condition stays on the left and the added one goes to the right.
    EXPECT_EQ(joined->GetSource(0), x);
    EXPECT_EQ(joined->GetSource(1), c);
    EXPECT_FALSE(x->Uses.Contains(block));
    EXPECT_TRUE(x->Uses.Contains(joined));
    // Wraps the joined condition again, giving (x and c) or c, so the outermost operation is now
    // the LogicalOr.
    block->OrCondition(c);
    EXPECT_EQ(As<AstOperation>(block->Condition())->Inst, Instruction::LogicalOr);

    AstOperation* inverse = AstHelper::InverseCond(x);
    EXPECT_EQ(inverse->Inst, Instruction::LogicalNot);
    EXPECT_EQ(inverse->InputsCount(), 1);
}

// The number of set bits picks the vector size, not their position: 0b0101 has two and gives
// Vector2.
TEST_F(AstNodesTest, VectorTypeByComponentMask) {
    AstOperation* operation = AstOperation::New(Instruction::TextureSample, {});
    operation->Index = 0b0101;
    EXPECT_EQ(operation->GetVectorType(AggregateType::FP32), AggregateType::FP32 | AggregateType::Vector2);
    operation->Index = 0b0111;
    EXPECT_EQ(operation->GetVectorType(AggregateType::S32), AggregateType::S32 | AggregateType::Vector3);
    operation->Index = 0b1111;
    EXPECT_EQ(operation->GetVectorType(AggregateType::U32), AggregateType::U32 | AggregateType::Vector4);
    // Five bits match no vector size, so the scalar type comes back unchanged, as it does for the
    // single bit of 0b1000.
    operation->Index = 0b11111;
    EXPECT_EQ(operation->GetVectorType(AggregateType::FP32), AggregateType::FP32);
    operation->Index = 0b1000;
    EXPECT_EQ(operation->GetVectorType(AggregateType::FP32), AggregateType::FP32);
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::StructuredIr
