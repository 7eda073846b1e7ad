// The AST optimiser: folding expressions into their readers, deleting unread assignments,
// removing empty blocks, and never moving a read across a write to what it reads.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kovrin.Graphics.Shader/StructuredIr/AstComment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstDump.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOptimizer.h"
#include "tests/Kovrin.Graphics.Shader/StructuringHarness.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::StorageKind;
using StructuredIr::AstAssignment;
using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
using StructuredIr::AstComment;
using StructuredIr::AstDump;
using StructuredIr::AstHelper;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::AstOptimizer;
using StructuredIr::IAstNode;
using StructuredIr::StructuredProgramContext;
using Translation::AggregateType;

// Each test builds a small tree of assignments, stores and blocks in one function's main block,
// runs the optimiser over it and compares the text dump with the expected program. Start must run
// first: it makes the context that Local, main and Optimize depend on, and calling it again gives
// a test's next round a fresh function. The dump numbers just the locals it lists, so once folding
// drops a local the later ones move down, and %1 in the expected text need not be the second local
// the test made.
class AstOptimizerTest : public ::testing::Test {
protected:
    void Start(bool debugMode = false) {
        context = std::make_unique<StructuredProgramContext>(harness.Usage, harness.Definitions, harness.Resources,
                                                             debugMode);
        context->EnterFunction(1, "f", AggregateType::Void, {}, {});
        main = context->CurrentFunction->MainBlock;
    }

    AstOperand* Local() { return context->NewTemp(AggregateType::S32); }
    static AstOperand* C(int value) { return AstOperand::NewConstant(value); }
    static AstOperation* Op(Instruction inst, std::initializer_list<IAstNode*> sources) {
        return AstOperation::New(inst, std::span<IAstNode* const>(sources.begin(), sources.size()));
    }
    // Separate from Op because the storage kind decides which writes a read may pass. The dump
    // prints it as {storage=...}.
    static AstOperation* Memory(Instruction inst, StorageKind kind, std::initializer_list<IAstNode*> sources) {
        return AstOperation::New(inst, kind, false, std::span<IAstNode* const>(sources.begin(), sources.size()),
                                 static_cast<int>(sources.size()));
    }
    static AstAssignment* Set(IAstNode* dest, IAstNode* source) { return AstAssignment::New(dest, source); }

    // Cuts the heading off by its length, so the literal must match what Start declares: a
    // function named f, returning Void, without arguments. Any other name or signature there would
    // shift the expected text of the tests that compare the whole dump. What remains begins with
    // the locals line.
    std::string Optimize() {
        AstOptimizer::Optimize(*context);
        return AstDump::Function(*context->CurrentFunction).substr(std::string("function f(; ) -> Void\n").size());
    }

    IrTestBuilder b;  // keeps an arena current
    StructuringHarness harness;
    // Built from members of harness, so it is declared after it and destroyed before it.
    std::unique_ptr<StructuredProgramContext> context;
    AstBlock* main = nullptr;
};

// Folding chains: y has one reader, the Multiply, and z has one reader, the Store, so the Add ends
// up two levels deep inside the Store. Both assignments vanish and y and z leave the locals line,
// which keeps a, bb and c as %0 to %2.
TEST_F(AstOptimizerTest, SingleUseIsFoldedAndItsAssignmentGoes) {
    Start();
    AstOperand *a = Local(), *bb = Local(), *c = Local(), *y = Local(), *z = Local();
    main->Add(Set(y, Op(Instruction::Add, {a, bb})));
    main->Add(Set(z, Op(Instruction::Multiply, {y, c})));
    main->Add(Memory(Instruction::Store, StorageKind::StorageBuffer, {C(1), C(0), z}));
    EXPECT_EQ(Optimize(),
              "locals %0:S32 %1:S32 %2:S32\n"
              "  Store{storage=StorageBuffer}(1, 0, Multiply(Add(%0, %1), %2))\n");
}

// Folding y into both stores would compute the Add twice, so a binary operation with two readers
// keeps its local.
TEST_F(AstOptimizerTest, BinaryValueReadTwiceStays) {
    Start();
    AstOperand *a = Local(), *y = Local();
    main->Add(Set(y, Op(Instruction::Add, {a, C(1)})));
    main->Add(Memory(Instruction::Store, StorageKind::StorageBuffer, {C(1), C(0), y}));
    main->Add(Memory(Instruction::Store, StorageKind::StorageBuffer, {C(1), C(1), y}));
    EXPECT_EQ(Optimize(),
              "locals %0:S32 %1:S32\n"
              "  %1 = Add(%0, 1)\n"
              "  Store{storage=StorageBuffer}(1, 0, %1)\n"
              "  Store{storage=StorageBuffer}(1, 1, %1)\n");
}

// The counterpart of the binary case: a LogicalNot whose source is a plain operand is repeated in
// both stores, and its assignment goes although y had two readers.
TEST_F(AstOptimizerTest, UnaryOverAnOperandIsFoldedIntoEveryReader) {
    Start();
    AstOperand *a = Local(), *y = Local();
    main->Add(Set(y, Op(Instruction::LogicalNot, {a})));
    main->Add(Memory(Instruction::Store, StorageKind::StorageBuffer, {C(1), C(0), y}));
    main->Add(Memory(Instruction::Store, StorageKind::StorageBuffer, {C(1), C(1), y}));
    EXPECT_EQ(Optimize(),
              "locals %0:S32\n"
              "  Store{storage=StorageBuffer}(1, 0, LogicalNot(%0))\n"
              "  Store{storage=StorageBuffer}(1, 1, LogicalNot(%0))\n");
}

// Three assignments that would go or fold if judged by read count alone. The atomic's result is
// unread, but the operation changes memory. The Add has a single reader, but that reader is a
// Call, whose argument stays in its local. The Call's own result is unread, but the call must
// still happen.
TEST_F(AstOptimizerTest, SideEffectsAndCallArgumentsStay) {
    Start();
    AstOperand *unread = Local(), *argument = Local(), *result = Local();
    main->Add(Set(unread, Memory(Instruction::AtomicAdd, StorageKind::StorageBuffer, {C(1), C(0), C(1)})));
    main->Add(Set(argument, Op(Instruction::Add, {C(2), C(3)})));
    main->Add(Set(result, Op(Instruction::Call, {C(1), argument})));
    EXPECT_EQ(Optimize(),
              "locals %0:S32 %1:S32 %2:S32\n"
              "  %0 = AtomicAdd{storage=StorageBuffer}(1, 0, 1)\n"
              "  %1 = Add(2, 3)\n"
              "  %2 = Call(1, %1)\n");
}

// With two assignments no single value stands for the local, so the store must read %0 itself. The
// first assignment stays even though 2 overwrites it before the read: what counts is whether the
// local is read at all, not which assignment reaches the reader. Both assignments to the unread
// local go, and it leaves the locals line.
TEST_F(AstOptimizerTest, LocalAssignedTwiceIsNeverFoldedAndGoesOnlyWhenUnread) {
    Start();
    AstOperand *twice = Local(), *unread = Local();
    main->Add(Set(twice, C(1)));
    main->Add(Set(twice, C(2)));
    main->Add(Memory(Instruction::Store, StorageKind::StorageBuffer, {C(1), C(0), twice}));
    main->Add(Set(unread, C(1)));
    main->Add(Set(unread, C(2)));
    EXPECT_EQ(Optimize(),
              "locals %0:S32\n"
              "  %0 = 1\n"
              "  %0 = 2\n"
              "  Store{storage=StorageBuffer}(1, 0, %0)\n");
}

// y is never read, so outside debug mode its assignment would be deleted. Here it stays, and the
// locals line still lists c as %1 although the If that tested it is gone.
TEST_F(AstOptimizerTest, DebugModeOnlyRemovesEmptyBlocks) {
    Start(true);
    AstOperand *y = Local(), *c = Local();
    main->Add(Set(y, Op(Instruction::Add, {C(1), C(2)})));
    main->Add(AstBlock::New(AstBlockType::If, c));
    EXPECT_EQ(Optimize(),
              "locals %0:S32 %1:S32\n"
              "  %0 = Add(1, 2)\n");
}

// Runs in debug mode so that block removal is the only thing acting on the tree; for the same
// reason the four locals keep their numbers, c to f being %0 to %3.
TEST_F(AstOptimizerTest, EmptyBlocks) {
    Start(true);
    AstOperand *c = Local(), *d = Local(), *e = Local(), *f = Local();
    // If (c) { } Else { x }: the else becomes an If over not c.
    main->Add(AstBlock::New(AstBlockType::If, c));
    AstBlock* otherwise = AstBlock::New(AstBlockType::Else);
    // A comment node counts as content, which is what keeps this else from being removed as empty.
    otherwise->Add(AstComment::New("x"));
    main->Add(otherwise);
    // If (d) { } Else { }: both go.
    main->Add(AstBlock::New(AstBlockType::If, d));
    main->Add(AstBlock::New(AstBlockType::Else));
    // If (e) { If (f) { } }: only the inner one goes.
    AstBlock* outer = AstBlock::New(AstBlockType::If, e);
    outer->Add(AstBlock::New(AstBlockType::If, f));
    // The outer If held a block when it was looked at and is not looked at again once that block
    // is gone, so the dump shows If %2 with nothing under it.
    main->Add(outer);
    // An empty DoWhile stays.
    main->Add(AstBlock::New(AstBlockType::DoWhile, c));
    EXPECT_EQ(Optimize(),
              "locals %0:S32 %1:S32 %2:S32 %3:S32\n"
              "  If LogicalNot(%0)\n"
              "    // x\n"
              "  If %2\n"
              "  DoWhile %0\n");
}

// ---- No read moves across a write.

// The loop of "a' = b; b' = a + b" after phi removal: ta and tb carry a and b around the loop.
TEST_F(AstOptimizerTest, LoopCarriedSwapKeepsItsCopies) {
    Start();
    AstOperand *ta = Local(), *tb = Local(), *a1 = Local(), *b1 = Local(), *s = Local(), *c = Local();
    main->Add(Set(ta, C(0)));
    main->Add(Set(tb, C(1)));
    AstBlock* loop = AstBlock::New(AstBlockType::DoWhile, c);
    main->Add(loop);
    loop->Add(Set(a1, ta));
    loop->Add(Set(b1, tb));
    // This sum reads ta through a1, and its only reader comes after ta is assigned. In the first
    // pass ta is 0 and tb is 1, so s is 0 + 1 = 1. Moved down into the assignment of tb, it would
    // read the new ta and give 1 + 1 = 2. The copy a1 can fold, since its one reader stands before
    // that write, while b1 has two readers and stays.
    loop->Add(Set(s, Op(Instruction::Add, {a1, b1})));
    loop->Add(Set(ta, b1));
    loop->Add(Set(tb, s));
    main->Add(Memory(Instruction::Store, StorageKind::StorageBuffer, {C(1), C(0), tb}));
    EXPECT_EQ(Optimize(),
              "locals %0:S32 %1:S32 %2:S32 %3:S32 %4:S32\n"
              "  %0 = 0\n"
              "  %1 = 1\n"
              "  DoWhile %4\n"
              "    %2 = %1\n"
              "    %3 = Add(%0, %2)\n"
              "    %0 = %2\n"
              "    %1 = %3\n"
              "  Store{storage=StorageBuffer}(1, 0, %1)\n");
}

// The store puts 5 into the very slot x was loaded from, so a load folded into the last statement
// would yield 5 instead of the old value. Each kind gets a fresh context through Start. Only the
// start of the load's line is checked, since the rest of it names the kind.
TEST_F(AstOptimizerTest, LoadStaysBeforeAStoreToTheSameMemory) {
    for (StorageKind kind : {StorageKind::StorageBuffer, StorageKind::SharedMemory, StorageKind::LocalMemory,
                             StorageKind::GlobalMemory}) {
        SCOPED_TRACE(IR::GetName(kind));
        Start();
        AstOperand* x = Local();
        main->Add(Set(x, Memory(Instruction::Load, kind, {C(1), C(0)})));
        main->Add(Memory(Instruction::Store, kind, {C(1), C(0), C(5)}));
        main->Add(Memory(Instruction::Store, StorageKind::Output, {C(37), C(0), x}));
        std::string dump = Optimize();
        EXPECT_NE(dump.find("  %0 = Load"), std::string::npos) << dump;
    }
}

// A write to shared memory cannot change a storage buffer, so the load may pass it. The reader is
// itself a store to the same kind of memory, which does not stop the fold: a store evaluates its
// sources before it writes. With x gone no locals are left, hence the bare locals line.
TEST_F(AstOptimizerTest, LoadMovesWhenNothingWritesItsMemory) {
    Start();
    AstOperand* x = Local();
    main->Add(Set(x, Memory(Instruction::Load, StorageKind::StorageBuffer, {C(1), C(0)})));
    main->Add(Memory(Instruction::Store, StorageKind::SharedMemory, {C(1), C(0), C(5)}));
    main->Add(Memory(Instruction::Store, StorageKind::StorageBuffer, {C(1), C(1), x}));
    EXPECT_EQ(Optimize(),
              "locals\n"
              "  Store{storage=SharedMemory}(1, 0, 5)\n"
              "  Store{storage=StorageBuffer}(1, 1, Load{storage=StorageBuffer}(1, 0))\n");
}

// None of the three is a Store, yet each must hold the load in place: a call may write memory in
// its body, a barrier can make other invocations' writes visible, and an atomic changes the memory
// it reads. x is created before the atomic's result local, so it is %0 in every round.
TEST_F(AstOptimizerTest, CallsBarriersAndAtomicsAreWrites) {
    for (int kind = 0; kind < 3; kind++) {
        SCOPED_TRACE(kind);
        Start();
        AstOperand* x = Local();
        main->Add(Set(x, Memory(Instruction::Load, StorageKind::SharedMemory, {C(1), C(0)})));
        if (kind == 0) {
            main->Add(Op(Instruction::Call, {C(1)}));
        } else if (kind == 1) {
            main->Add(Op(Instruction::Barrier, {}));
        } else {
            main->Add(Set(Local(), Memory(Instruction::AtomicAdd, StorageKind::SharedMemory, {C(1), C(0), C(1)})));
        }
        main->Add(Memory(Instruction::Store, StorageKind::StorageBuffer, {C(1), C(1), x}));
        std::string dump = Optimize();
        EXPECT_NE(dump.find("  %0 = Load"), std::string::npos) << dump;
    }
}

// v = t + 1 before a loop that reads v and then assigns t: the second pass round the loop would
// see the new t if the addition moved into the loop.
TEST_F(AstOptimizerTest, NoFoldIntoALoopThatWritesWhatTheValueReads) {
    Start();
    AstOperand *t = Local(), *v = Local(), *c = Local();
    main->Add(Set(t, C(1)));
    main->Add(Set(v, Op(Instruction::Add, {t, C(1)})));
    AstBlock* loop = AstBlock::New(AstBlockType::DoWhile, c);
    main->Add(loop);
    loop->Add(Memory(Instruction::Store, StorageKind::StorageBuffer, {C(1), C(0), v}));
    // This write stands after the reader in the text, so looking only between the assignment and
    // the reader would miss it. v is 1 + 1 = 2 in every pass; folded, the second pass would store
    // 7 + 1 = 8.
    loop->Add(Set(t, C(7)));
    EXPECT_EQ(Optimize(),
              "locals %0:S32 %1:S32 %2:S32\n"
              "  %0 = 1\n"
              "  %1 = Add(%0, 1)\n"
              "  DoWhile %2\n"
              "    Store{storage=StorageBuffer}(1, 0, %1)\n"
              "    %0 = 7\n");
}

// The same reads folded where no write can come between: inside one pass of the loop.
TEST_F(AstOptimizerTest, FoldInsideOneLoopPassBeforeTheWrite) {
    Start();
    AstOperand *t = Local(), *v = Local(), *c = Local();
    main->Add(Set(t, C(1)));
    AstBlock* loop = AstBlock::New(AstBlockType::DoWhile, c);
    main->Add(loop);
    // Assigned and read in the same pass, v is recomputed each time: 2 in the first pass and 8 in
    // later ones, folded or not. t itself does not fold, because it is assigned twice.
    loop->Add(Set(v, Op(Instruction::Add, {t, C(1)})));
    loop->Add(Memory(Instruction::Store, StorageKind::StorageBuffer, {C(1), C(0), v}));
    loop->Add(Set(t, C(7)));
    EXPECT_EQ(Optimize(),
              "locals %0:S32 %1:S32\n"
              "  %0 = 1\n"
              "  DoWhile %1\n"
              "    Store{storage=StorageBuffer}(1, 0, Add(%0, 1))\n"
              "    %0 = 7\n");
}

// The assignment stands in an if inside the loop (as goto elimination guards statements): a
// later pass may skip it and reach the reader with the value of an earlier pass, after the write.
TEST_F(AstOptimizerTest, NoFoldFromAGuardedAssignmentInALoopThatWritesWhatItReads) {
    Start();
    AstOperand *t = Local(), *v = Local(), *c = Local(), *g = Local();
    main->Add(Set(t, C(1)));
    AstBlock* loop = AstBlock::New(AstBlockType::DoWhile, c);
    main->Add(loop);
    AstBlock* guard = AstBlock::New(AstBlockType::If, g);
    loop->Add(guard);
    // If g holds in the first pass only, v becomes 2 there and the second pass stores that 2
    // again, though t is 7 by then. Folded into the store, the addition would run in every pass
    // and give 8.
    guard->Add(Set(v, Op(Instruction::Add, {t, C(1)})));
    loop->Add(Memory(Instruction::Store, StorageKind::StorageBuffer, {C(1), C(0), v}));
    loop->Add(Set(t, C(7)));
    EXPECT_EQ(Optimize(),
              "locals %0:S32 %1:S32 %2:S32 %3:S32\n"
              "  %0 = 1\n"
              "  DoWhile %2\n"
              "    If %3\n"
              "      %1 = Add(%0, 1)\n"
              "    Store{storage=StorageBuffer}(1, 0, %1)\n"
              "    %0 = 7\n");
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
