// Goto elimination on hand-made trees: gotos out of loops and ifs, into ifs, backwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstComment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstDump.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Kovrin.Graphics.Shader/StructuredIr/GotoElimination.h"

namespace Kovrin::Graphics::Shader::StructuredIr {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandType;
using Translation::AggregateType;

// Each test builds a tree by hand, registers its gotos, runs the elimination once and compares the
// dump of the rewritten function. A goto is a pair of nodes, an assignment to its flag and the
// jump right after it, while its label is an assignment of 0 to the same flag placed at the
// target. The jump is thus replaced by tests of the flag, and reaching the label clears it for the
// next use. A test must put the label into the tree itself, before calling Eliminate.
class GotoEliminationTest : public ::testing::Test {
protected:
    GotoEliminationTest() : scope_(arena_) {}

    // A Bool local, numbered in the dump in order of creation.
    AstOperand* Local() {
        AstOperand* operand = AstOperand::New();
        operand->Type = OperandType::LocalVariable;
        operand->VarType = AggregateType::Bool;
        function_.Locals.Add(operand);
        return operand;
    }
    static AstComment* S(const char* text) { return AstComment::New(text); }
    static AstBlock* Block(AstBlockType type, IAstNode* condition = nullptr) {
        return AstBlock::New(type, condition);
    }

    // A goto with a fresh flag: "flag = condition" and the goto node, appended to `block`; the
    // label is made but placed by the caller.
    GotoStatement& Goto(AstBlock* block, IAstNode* condition, Instruction inst = Instruction::BranchIfTrue,
                        bool isLoop = false) {
        // Arguments are evaluated before the call, so in Goto(Main(), Local()) the condition gets
        // the lower number and the flag the next: %0 and %1 when nothing was made before.
        AstOperand* flag = Local();
        block->Add(AstAssignment::New(flag, condition));
        AstOperation* node = AstOperation::New(inst, {});
        block->Add(node);
        // Callers hold references to earlier entries while making further gotos. With room for
        // eight, push_back does not move them; a ninth goto could leave those references dangling.
        gotos_.reserve(8);
        gotos_.push_back({node, AstAssignment::New(flag, AstOperand::NewConstant(0)), isLoop});
        return gotos_.back();
    }

    std::string Eliminate() {
        GotoElimination::Eliminate(gotos_);
        std::string dump = AstDump::Function(function_);
        // The inner find ends the heading and the outer one ends the locals line, so expected
        // texts start at the first statement.
        return dump.substr(dump.find('\n', dump.find('\n') + 1) + 1);  // without the header lines
    }

    AstBlock* Main() { return function_.MainBlock; }

    std::vector<GotoStatement> gotos_;

private:
    Kovrin::Common::Arena arena_;
    Kovrin::Common::ArenaScope scope_;
    // Its initialiser already creates the main block, so it must be declared after scope_, which
    // makes the arena current first.
    StructuredFunction function_{AstBlock::New(AstBlockType::Main), "f", AggregateType::Void, {}, {}};
};

// The jump needs two tests of flag %2: one inside the loop to break out of it, and one behind the
// loop to skip y. With %1 true the flag is set, the loop breaks before b, y is skipped, the label
// clears the flag and z runs. With %1 false, b and y run as usual.
TEST_F(GotoEliminationTest, GotoOutOfALoop) {
    AstOperand* c = Local();
    AstOperand* x = Local();
    AstBlock* loop = Block(AstBlockType::DoWhile, c);
    Main()->Add(loop);
    loop->Add(S("a"));
    GotoStatement& g = Goto(loop, x);
    loop->Add(S("b"));
    Main()->Add(S("y"));
    Main()->Add(g.Label);
    Main()->Add(S("z"));
    EXPECT_EQ(Eliminate(),
              "  DoWhile %0\n"
              "    // a\n"
              "    %2 = %1\n"
              "    If %2\n"
              "      LoopBreak()\n"
              "    // b\n"
              "  If LogicalNot(%2)\n"
              "    // y\n"
              "  %2 = 0\n"
              "  // z\n");
}

// The goto is unconditional and ends the if, so y runs exactly when the if was not entered. An
// else says that without reading the flag, whose assignments still remain in the output.
TEST_F(GotoEliminationTest, JumpOverTheElsePartMakesAnElse) {
    AstOperand* c = Local();
    AstBlock* then = Block(AstBlockType::If, c);
    Main()->Add(then);
    then->Add(S("x"));
    GotoStatement& g = Goto(then, AstOperand::NewConstant(-1), Instruction::Branch);
    Main()->Add(S("y"));
    Main()->Add(g.Label);
    Main()->Add(S("z"));
    EXPECT_EQ(Eliminate(),
              "  If %0\n"
              "    // x\n"
              "    %1 = -1\n"
              "  Else\n"
              "    // y\n"
              "  %1 = 0\n"
              "  // z\n");
}

// The if must also be entered when only the jump asks for it, so the flag is joined to its
// condition with Or. With %0 true and %1 false, x is skipped, the if is entered through %2, y is
// skipped by the inner guard, and z runs after the label has cleared the flag.
TEST_F(GotoEliminationTest, GotoIntoAnIf) {
    AstOperand* c = Local();
    AstOperand* d = Local();
    GotoStatement& g = Goto(Main(), c);
    Main()->Add(S("x"));
    AstBlock* inner = Block(AstBlockType::If, d);
    Main()->Add(inner);
    inner->Add(S("y"));
    inner->Add(g.Label);
    inner->Add(S("z"));
    EXPECT_EQ(Eliminate(),
              "  %2 = %0\n"
              "  If LogicalNot(%2)\n"
              "    // x\n"
              "  If LogicalOr(%1, %2)\n"
              "    If LogicalNot(%2)\n"
              "      // y\n"
              "    %2 = 0\n"
              "    // z\n");
}

// An else has no condition of its own to extend, so the jump reaches it by making the if before it
// fail: even with %1 true, a set %2 turns the And false. The label is the first statement of the
// else, so nothing there needs a guard.
TEST_F(GotoEliminationTest, GotoIntoAnElseJoinsTheInverseIntoTheIf) {
    AstOperand* c = Local();
    AstOperand* d = Local();
    GotoStatement& g = Goto(Main(), c);
    AstBlock* then = Block(AstBlockType::If, d);
    AstBlock* otherwise = Block(AstBlockType::Else);
    Main()->Add(then);
    Main()->Add(otherwise);
    then->Add(S("t"));
    otherwise->Add(g.Label);
    otherwise->Add(S("e"));
    EXPECT_EQ(Eliminate(),
              "  %2 = %0\n"
              "  If LogicalAnd(%1, LogicalNot(%2))\n"
              "    // t\n"
              "  Else\n"
              "    %2 = 0\n"
              "    // e\n");
}

// The goto leaves an if for a label in a later if: the statements after the first if become its
// else part, so the label now comes before the goto, which then repeats both parts once more.
TEST_F(GotoEliminationTest, JumpIntoALaterIfThatBecomesTheElsePart) {
    AstOperand* c = Local();
    AstBlock* first = Block(AstBlockType::If, c);
    Main()->Add(first);
    first->Add(S("x"));
    GotoStatement& g = Goto(first, AstOperand::NewConstant(-1), Instruction::Branch);
    Main()->Add(S("y"));
    // Its condition is the constant 0, so z is reachable through the jump alone. With %0 true and
    // the flag clear, the first pass runs x and sets the flag, which repeats the loop. In the
    // second pass the set flag fails the outer If, skips y and enters this block, where the label
    // clears it; z and w run and the loop ends.
    AstBlock* later = Block(AstBlockType::If, AstOperand::NewConstant(0));
    Main()->Add(later);
    later->Add(g.Label);
    later->Add(S("z"));
    Main()->Add(S("w"));
    EXPECT_EQ(Eliminate(),
              "  DoWhile %1\n"
              "    If LogicalAnd(%0, LogicalNot(%1))\n"
              "      // x\n"
              "      %1 = -1\n"
              "    Else\n"
              "      If LogicalNot(%1)\n"
              "        // y\n"
              "      If LogicalOr(0, %1)\n"
              "        %1 = 0\n"
              "        // z\n"
              "      // w\n");
}

// Statements after an unconditional goto inside the if are entered through another goto's label
// and go on to what follows the if: that part does not become an else part.
TEST_F(GotoEliminationTest, NoElsePartWhenTheIfGoesOnAfterTheGoto) {
    AstOperand* c = Local();
    // Takes %1 as its condition and %2 as its flag; the goto made below it gets %3. That later
    // goto is eliminated first, and its guard over w takes in this label, so the guard's condition
    // must then let %2 in as well.
    GotoStatement& into = Goto(Main(), Local());
    AstBlock* then = Block(AstBlockType::If, c);
    Main()->Add(then);
    then->Add(S("x"));
    GotoStatement& over = Goto(then, AstOperand::NewConstant(-1), Instruction::Branch);
    then->Add(into.Label);
    then->Add(S("w"));
    Main()->Add(S("y"));
    Main()->Add(over.Label);
    Main()->Add(S("z"));
    EXPECT_EQ(Eliminate(),
              "  %2 = %1\n"
              "  If LogicalOr(%0, %2)\n"
              "    If LogicalNot(%2)\n"
              "      // x\n"
              "      %3 = -1\n"
              "    If LogicalOr(LogicalNot(%3), %2)\n"
              "      %2 = 0\n"
              "      // w\n"
              "  If LogicalNot(%3)\n"
              "    // y\n"
              "  %3 = 0\n"
              "  // z\n");
}

// A guard over no statements would be an empty If. None is made, but the label's assignment stays.
TEST_F(GotoEliminationTest, LabelRightAfterTheGotoEnclosesNothing) {
    GotoStatement& g = Goto(Main(), Local());
    Main()->Add(g.Label);
    Main()->Add(S("z"));
    EXPECT_EQ(Eliminate(),
              "  %1 = %0\n"
              "  %1 = 0\n"
              "  // z\n");
}

TEST_F(GotoEliminationTest, ExistingGuardOfTheSameFlagIsReused) {
    GotoStatement& g = Goto(Main(), Local());
    AstBlock* guard = Block(AstBlockType::If, AstHelper::InverseCond(g.Condition()));
    guard->Add(S("y"));
    Main()->Add(guard);
    Main()->Add(g.Label);
    std::string dump = Eliminate();
    EXPECT_EQ(dump,
              "  %1 = %0\n"
              "  If LogicalNot(%1)\n"
              "    // y\n"
              "  %1 = 0\n");
    // The dump alone cannot tell a reused guard from a new If holding the same statement, so the
    // node itself is compared. It directly follows the flag's assignment because the goto node
    // between them has been removed.
    EXPECT_EQ(AstHelper::Next(Main()->First()), guard);
}

// A LoopBreak leaves just the innermost loop, so the flag is tested again right behind the inner
// loop, before o can run. The label directly follows the outer loop, so no guard is needed there.
TEST_F(GotoEliminationTest, LeavingTwoLoopsBreaksFromEach) {
    AstBlock* outer = Block(AstBlockType::DoWhile, Local());
    AstBlock* inner = Block(AstBlockType::DoWhile, Local());
    Main()->Add(outer);
    outer->Add(inner);
    GotoStatement& g = Goto(inner, Local());
    inner->Add(S("i"));
    outer->Add(S("o"));
    Main()->Add(g.Label);
    EXPECT_EQ(Eliminate(),
              "  DoWhile %0\n"
              "    DoWhile %1\n"
              "      %3 = %2\n"
              "      If %3\n"
              "        LoopBreak()\n"
              "      // i\n"
              "    If %3\n"
              "      LoopBreak()\n"
              "    // o\n"
              "  %3 = 0\n");
}

// Continuing a DoWhile goes to its condition, not straight to its first statement, so the flag is
// joined to the condition with Or. With %0 false and %1 true, the loop would otherwise end at the
// jump; instead it runs again, and the label at its top clears %2.
TEST_F(GotoEliminationTest, BackwardGotoToTheStartOfALoopContinuesIt) {
    AstOperand* c = Local();
    AstBlock* loop = Block(AstBlockType::DoWhile, c);
    Main()->Add(loop);
    GotoStatement& g = Goto(loop, Local(), Instruction::BranchIfTrue, true);
    loop->AddFirst(g.Label);
    loop->Add(S("b"));
    EXPECT_EQ(Eliminate(),
              "  DoWhile LogicalOr(%0, %2)\n"
              "    %2 = 0\n"
              "    %2 = %1\n"
              "    If %2\n"
              "      LoopContinue()\n"
              "    // b\n");
}

TEST_F(GotoEliminationTest, BackwardGotoAtTheEndOfItsOwnLoopNeedsNoContinue) {
    AstOperand* flag = Local();
    AstBlock* loop = Block(AstBlockType::DoWhile, flag);
    Main()->Add(loop);
    // Built without the Goto helper, which would make a flag of its own: here the loop's condition
    // must be the same local as the goto's flag. The jump is the last statement, so control falls
    // to the condition anyway and a LoopContinue would add nothing. The Or is still joined on,
    // giving %0 twice.
    AstAssignment* label = AstAssignment::New(flag, AstOperand::NewConstant(0));
    loop->Add(label);
    loop->Add(S("a"));
    loop->Add(AstAssignment::New(flag, Local()));
    AstOperation* node = AstOperation::New(Instruction::BranchIfTrue, {});
    loop->Add(node);
    gotos_.push_back({node, label, true});
    EXPECT_EQ(Eliminate(),
              "  DoWhile LogicalOr(%0, %0)\n"
              "    %0 = 0\n"
              "    // a\n"
              "    %0 = %1\n");
}

TEST_F(GotoEliminationTest, BackwardGotoRepeatsTheStatementsBetween) {
    Main()->Add(S("a"));
    GotoStatement& g = Goto(Main(), Local(), Instruction::BranchIfTrue, true);
    // The helper has already appended the goto, so the label is inserted behind a, ahead of the
    // flag's assignment. The new DoWhile encloses everything from the label to the goto, which
    // leaves a and z to run once.
    Main()->AddAfter(Main()->First(), g.Label);
    Main()->Add(S("z"));
    EXPECT_EQ(Eliminate(),
              "  // a\n"
              "  DoWhile %1\n"
              "    %1 = 0\n"
              "    %1 = %0\n"
              "  // z\n");
}

// A backward goto repeats statements that hold the loop jumps of gotos eliminated before it,
// meant for the loop around: inside the new loop they leave it, and after it they are taken
// again for the loop they were meant for.
TEST_F(GotoEliminationTest, LoopJumpsKeepTheirLoopWhenANewLoopEnclosesThem) {
    AstOperand* c = Local();
    AstOperand* f = Local();
    AstOperand* h = Local();
    AstBlock* loop = Block(AstBlockType::DoWhile, c);
    Main()->Add(loop);
    loop->Add(S("z"));
    GotoStatement& g = Goto(loop, Local(), Instruction::BranchIfTrue, true);
    AstBlock* leave = Block(AstBlockType::If, f);
    leave->Add(AstOperation::New(Instruction::LoopBreak, {}));
    AstBlock* again = Block(AstBlockType::If, h);
    again->Add(AstOperation::New(Instruction::LoopContinue, {}));
    // The flag's assignment must stay right before its goto, so the statements to be repeated are
    // inserted ahead of it instead of being appended.
    IAstNode* assignment = AstHelper::Previous(g.Goto);
    loop->AddBefore(assignment, S("a"));
    loop->AddBefore(assignment, leave);
    loop->AddBefore(assignment, S("b"));
    loop->AddBefore(assignment, again);
    // The label goes behind z, which therefore stays outside the new loop. In that loop a
    // LoopContinue would test %4 instead of %0, so it becomes a LoopBreak there too. With %1 false
    // and %2 true, the new loop is left, the test of %1 fails, and the test of %2 then continues
    // the outer loop.
    loop->AddAfter(loop->First(), g.Label);
    EXPECT_EQ(Eliminate(),
              "  DoWhile %0\n"
              "    // z\n"
              "    DoWhile %4\n"
              "      %4 = 0\n"
              "      // a\n"
              "      If %1\n"
              "        LoopBreak()\n"
              "      // b\n"
              "      If %2\n"
              "        LoopBreak()\n"
              "      %4 = %3\n"
              "    If %1\n"
              "      LoopBreak()\n"
              "    If %2\n"
              "      LoopContinue()\n");
}

TEST_F(GotoEliminationTest, GotoLeavingAnIfWithElseMovesBehindTheElse) {
    AstBlock* then = Block(AstBlockType::If, Local());
    AstBlock* otherwise = Block(AstBlockType::Else);
    Main()->Add(then);
    Main()->Add(otherwise);
    // The jump leaves the if, but nothing may stand between an if and its else without parting
    // them. The flag is therefore tested behind the else, where both branches meet. As the goto is
    // conditional, t needs a guard inside the if as well.
    GotoStatement& g = Goto(then, Local());
    then->Add(S("t"));
    otherwise->Add(S("e"));
    Main()->Add(S("y"));
    Main()->Add(g.Label);
    EXPECT_EQ(Eliminate(),
              "  If %0\n"
              "    %2 = %1\n"
              "    If LogicalNot(%2)\n"
              "      // t\n"
              "  Else\n"
              "    // e\n"
              "  If LogicalNot(%2)\n"
              "    // y\n"
              "  %2 = 0\n");
}

TEST_F(GotoEliminationTest, GotosAreHandledFromTheLastMade) {
    // The second goto jumps over the first goto's label; handled first, its guard takes in the
    // first label, which then stands in a block nested in the first goto's block.
    Goto(Main(), Local());
    Main()->Add(S("a"));
    Goto(Main(), Local());
    Main()->Add(S("b"));
    // gotos_ keeps the order of creation, so index 0 is the goto over a, with flag %1, and index 1
    // the goto over b and c, with flag %3. With %0 true, a and the assignment of %3 are skipped,
    // the second block is entered through %1, b is skipped and c runs.
    Main()->Add(gotos_[0].Label);
    Main()->Add(S("c"));
    Main()->Add(gotos_[1].Label);
    EXPECT_EQ(Eliminate(),
              "  %1 = %0\n"
              "  If LogicalNot(%1)\n"
              "    // a\n"
              "    %3 = %2\n"
              "  If LogicalOr(LogicalNot(%3), %1)\n"
              "    If LogicalNot(%1)\n"
              "      // b\n"
              "    %1 = 0\n"
              "    // c\n"
              "  %3 = 0\n");
}

// A jump into an else works by changing the condition of the if before it. Here the nodes before
// the else are the goto and its flag's assignment, so there is no such if and the elimination
// throws. Returning normally reaches FAIL, and an exception that is not an
// InvalidOperationException escapes the catch and fails the test too.
TEST_F(GotoEliminationTest, ElseWithoutIfFails) {
    GotoStatement& g = Goto(Main(), Local());
    AstBlock* orphan = Block(AstBlockType::Else);
    Main()->Add(orphan);
    orphan->Add(g.Label);
    try {
        Eliminate();
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.message(), "Found an else without a matching if.");
    }
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::StructuredIr
