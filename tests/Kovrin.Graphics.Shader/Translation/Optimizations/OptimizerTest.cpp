// The optimiser as the translation driver runs it: programs over guest registers, put into SSA
// form, optimised, and compared as IR text.

#include <gtest/gtest.h>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/BranchElimination.h"
#include "tests/Kovrin.Graphics.Shader/Translation/Optimizations/OptimizerTestSupport.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using Translation::Optimizations::BranchElimination;

// Checks what the optimiser rewrites and, just as much, what it must leave alone. A test writes a
// small register program through b, with Opaque loads as inputs that cannot be folded and Keep
// stores as the readers that stop a result from being removed. Optimized() then builds, optimises
// and dumps it, and the text is compared whole, so a leftover operation shows up directly and also
// shifts the %n numbers after it. Where only one rewrite matters, the dump is searched for a
// fragment instead. Tests that loop over cases call Reset() first, because b would otherwise go on
// adding to the previous program.
class OptimizerTest : public OptimizerFixture {
protected:
    // Adds to word 0 of storage buffer 1. The write to memory is the point: it has to happen even
    // when nothing reads dest.
    Operation* Atomic(Operand* dest, Operand* value) {
        Operation* op = b.Op(Instruction::AtomicAdd, dest, {b.Const(1), b.Const(0), value});
        op->StorageKind = StorageKind::StorageBuffer;
        return op;
    }
    // The variable goes in as its plain number, which is how the dump shows it: component 0 of
    // UserDefined prints as "37, 0".
    Operand* InputLoad(Operand* dest, IR::IoVariable variable, int component) {
        b.Op(Instruction::Load, dest, {b.Const(static_cast<int>(variable)), b.Const(component)})->StorageKind =
            StorageKind::Input;
        return dest;
    }
    static constexpr Instruction F32(Instruction inst) { return inst | Instruction::FP32; }
};

// Removal has to cascade. The load into R5 is unread and goes, which leaves the multiply in R3
// without a reader, so that goes too. The add in R1 survives only because the atomic reads it.
TEST_F(OptimizerTest, DeadCodeAndSideEffects) {
    Opaque(b.R(0), 0);
    b.Op(Instruction::Add, b.R(1), {b.R(0), b.Const(1)});
    Atomic(b.R(2), b.R(1));  // result unread: stays, with what feeds it
    b.Op(Instruction::Multiply, b.R(3), {b.R(0), b.R(0)});
    Opaque(b.R(4), 1);  // unread load
    b.Op(Instruction::Load, b.R(5), {b.Const(1), b.R(3)})->StorageKind = StorageKind::StorageBuffer;  // unread, fed by R3
    b.Return();
    EXPECT_EQ(Optimized(),
              "B0 preds()\n"
              "  %0 = Load{storage=StorageBuffer} 1, 0\n"
              "  %1 = Add %0, 1\n"
              "  %2 = AtomicAdd{storage=StorageBuffer} 1, 0, %1\n"
              "  Return\n");
}

// Each step becomes simple only after the one before it: 6 * 7 = 42, 42 - 2 = 40, then the
// multiply by 1 and the select on a true condition vanish. One add of 40 to the loaded value is
// left.
TEST_F(OptimizerTest, FoldingAndCopiesPropagate) {
    b.Op(Instruction::Copy, b.R(0), {b.Const(6)});
    b.Op(Instruction::Multiply, b.R(1), {b.R(0), b.Const(7)});
    b.Op(Instruction::Subtract, b.R(2), {b.R(1), b.Const(2)});
    Opaque(b.R(3), 0);
    b.Op(Instruction::Add, b.R(4), {b.R(3), b.R(2)});
    b.Op(Instruction::Multiply, b.R(5), {b.R(4), b.Const(1)});
    // -1 is the true value of a condition here, so the select yields R5, its second source, and R3
    // is not chosen.
    b.Op(Instruction::ConditionalSelect, b.R(6), {b.Const(-1), b.R(5), b.R(3)});
    Keep(b.R(6));
    b.Return();
    EXPECT_EQ(Optimized(),
              "B0 preds()\n"
              "  %0 = Load{storage=StorageBuffer} 1, 0\n"
              "  %1 = Add %0, 40\n"
              "  Store{storage=StorageBuffer} 2, 0, %1\n"
              "  Return\n");
}

TEST_F(OptimizerTest, PhisOfTheSameConstantCollapse) {
    // if (p) r0 = 5 else r0 = 5: two constant objects with one value.
    Operand* otherwise = b.Label();
    Operand* end = b.Label();
    Opaque(b.R(9), 0);
    b.Op(Instruction::CompareLess, b.P(0), {b.R(9), b.Const(0)});
    b.BranchIfTrue(otherwise, b.P(0));
    b.Op(Instruction::Copy, b.R(0), {b.Const(5)});
    b.Op(Instruction::Copy, b.R(1), {b.R(9)});
    b.Branch(end);
    b.Mark(otherwise);
    b.Op(Instruction::Copy, b.R(0), {b.Const(5)});
    // This reads the same word as R9, yet it is a separate load that may see different memory. R1
    // therefore keeps its phi, while the phi of R0 gives way to the constant 5.
    Opaque(b.R(1), 0);  // looks alike, but another value
    b.Mark(end);
    Keep(b.R(0), 0);
    Keep(b.R(1), 1);
    b.Return();
    EXPECT_EQ(Optimized(),
              "B0 preds() next(B1) branch(B2)\n"
              "  %0 = Load{storage=StorageBuffer} 1, 0\n"
              "  %1 = CompareLess %0, 0\n"
              "  BranchIfTrue L0, %1\n"
              "B1 preds(B0) branch(B3)\n"
              "  Branch L1\n"
              "B2 preds(B0) next(B3)\n"
              "  %2 = Load{storage=StorageBuffer} 1, 0\n"
              "B3 preds(B1 B2)\n"
              "  %3 = Phi [B1: %0], [B2: %2]\n"
              "  Store{storage=StorageBuffer} 2, 0, 5\n"
              "  Store{storage=StorageBuffer} 2, 1, %3\n"
              "  Return\n");
}

// A shuffle followed by a SwizzleAdd of the shuffled and the original value becomes one
// derivative, but only when mask and swizzle belong together.
TEST_F(OptimizerTest, DerivativeIdioms) {
    struct Case {
        int mask;
        int swizzle;
        const char* result;  // the instruction the SwizzleAdd becomes, or null
    };
    // The last two cases each break one pair: mask 1 with the swizzle that goes with mask 2, and
    // swizzle 0x99 with a mask other than 1. Both must come out unchanged.
    const Case cases[] = {{1, 0x99, "Ddx"}, {2, 0xA5, "Ddy"}, {1, 0xA5, nullptr}, {3, 0x99, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        Reset();
        Opaque(b.R(0), 0);
        b.Op(Instruction::ShuffleXor, b.R(1), {b.R(0), b.Const(c.mask), b.Const(0x1C03)});
        b.Op(Instruction::SwizzleAdd, b.R(2), {b.R(1), b.R(0), b.Const(c.swizzle)});
        Keep(b.R(2));
        b.Return();
        // When the rewrite applies, the shuffle loses its only reader and disappears, so the
        // derivative is %1. Otherwise the shuffle stays as %1 and the SwizzleAdd is %2. The dump
        // prints constants in decimal, hence 7171 for 0x1C03.
        std::string expected = "B0 preds()\n  %0 = Load{storage=StorageBuffer} 1, 0\n";
        if (c.result != nullptr) {
            expected += std::string("  %1 = ") + c.result + " %0\n  Store{storage=StorageBuffer} 2, 0, %1\n";
        } else {
            expected += "  %1 = ShuffleXor %0, " + std::to_string(c.mask) +
                        ", 7171\n  %2 = SwizzleAdd %1, %0, " + std::to_string(c.swizzle) +
                        "\n  Store{storage=StorageBuffer} 2, 0, %2\n";
        }
        EXPECT_EQ(Optimized(), expected + "  Return\n");
    }
}

// The SwizzleAdd still becomes Ddy of the original value, but the second store reads the shuffle
// itself, so the rewrite may not take the shuffle away with it.
TEST_F(OptimizerTest, ShuffleStaysWhileAnotherReaderNeedsIt) {
    Opaque(b.R(0), 0);
    b.Op(Instruction::ShuffleXor, b.R(1), {b.R(0), b.Const(2), b.Const(0x1C03)});
    b.Op(Instruction::SwizzleAdd, b.R(2), {b.R(1), b.R(0), b.Const(0xA5)});
    Keep(b.R(2), 0);
    Keep(b.R(1), 1);
    b.Return();
    EXPECT_EQ(Optimized(),
              "B0 preds()\n"
              "  %0 = Load{storage=StorageBuffer} 1, 0\n"
              "  %1 = ShuffleXor %0, 2, 7171\n"
              "  %2 = Ddy %0\n"
              "  Store{storage=StorageBuffer} 2, 0, %2\n"
              "  Store{storage=StorageBuffer} 2, 1, %1\n"
              "  Return\n");
}

TEST_F(OptimizerTest, PackedHalvesForwardToUnpacks) {
    Opaque(b.R(0), 0);
    Opaque(b.R(1), 1);
    b.Op(Instruction::PackHalf2x16, b.R(2), {b.R(0), b.R(1)});
    // Index picks the half: 1 gives the pack's second source and 0 the first. The unpacks are
    // stored in crossed order, so mixing up the two halves would change the expected text. With
    // both forwarded, the pack has no reader left.
    b.Op(Instruction::UnpackHalf2x16, b.R(3), {b.R(2)})->Index = 1;
    b.Op(Instruction::UnpackHalf2x16, b.R(4), {b.R(2)})->Index = 0;
    Keep(b.R(3), 0);
    Keep(b.R(4), 1);
    b.Return();
    EXPECT_EQ(Optimized(),
              "B0 preds()\n"
              "  %0 = Load{storage=StorageBuffer} 1, 0\n"
              "  %1 = Load{storage=StorageBuffer} 1, 1\n"
              "  Store{storage=StorageBuffer} 2, 0, %1\n"
              "  Store{storage=StorageBuffer} 2, 1, %0\n"
              "  Return\n");
}

// The program computes (value * w) * (1 / w), which may shrink to value. The match is narrow: w
// must be the second source of the first multiply, and the stage must be Fragment.
TEST_F(OptimizerTest, MultiplyByFragmentCoordWAndItsReciprocal) {
    struct Case {
        ShaderStage stage;
        bool swapped;
        bool removed;
    };
    const Case cases[] = {
        {ShaderStage::Fragment, false, true},
        {ShaderStage::Fragment, true, false},
        {ShaderStage::Vertex, false, false},
    };
    for (const Case& c : cases) {
        // Gives each case its own number in a failure message, since two of them share a stage.
        SCOPED_TRACE(static_cast<int>(c.stage) * 10 + c.swapped);
        Reset();
        InputLoad(b.R(0), IR::IoVariable::UserDefined, 0);
        InputLoad(b.R(1), IR::IoVariable::FragmentCoord, 3);
        if (c.swapped) {
            b.Op(F32(Instruction::Multiply), b.R(2), {b.R(1), b.R(0)});
        } else {
            b.Op(F32(Instruction::Multiply), b.R(2), {b.R(0), b.R(1)});
        }
        // w is loaded a second time, so the divisor and the earlier factor are different
        // operations. They have to be recognised as equal by what they load, not by being the same
        // operand.
        InputLoad(b.R(3), IR::IoVariable::FragmentCoord, 3);
        // 0x3F800000 is the bit pattern of 1.0f, which makes this the reciprocal of w.
        b.Op(F32(Instruction::Divide), b.R(4), {b.Const(0x3F800000), b.R(3)});
        b.Op(F32(Instruction::Multiply), b.R(5), {b.R(2), b.R(4)});
        Keep(b.R(5));
        b.Return();
        std::string dump = Optimized(c.stage);
        if (c.removed) {
            EXPECT_EQ(dump,
                      "B0 preds()\n"
                      "  %0 = Load{storage=Input} 37, 0\n"
                      "  Store{storage=StorageBuffer} 2, 0, %0\n"
                      "  Return\n");
        } else {
            // Only the tail is checked, because the source order of the first multiply differs
            // between the kept cases. %5 shows that all five earlier results are still there.
            EXPECT_NE(dump.find("%5 = Multiply.FP32 %2, %4\n  Store{storage=StorageBuffer} 2, 0, %5"), std::string::npos)
                << dump;
        }
    }
}

TEST_F(OptimizerTest, RedundantBranchIsRemoved) {
    // B0 jumps to L; B1 and B2 are empty; B3 begins with a jump to L.
    Operand* l = b.Label();
    Opaque(b.R(0), 0);
    b.Op(Instruction::CompareLess, b.P(0), {b.R(0), b.Const(0)});
    b.BranchIfTrue(l, b.P(0));
    // A mark cuts the code into blocks even if nothing jumps to its label. The first falls where
    // the block after the branch begins, so three marks give B1 and B2, both empty, and B3, which
    // holds the jump. With the branch gone, the compare is unread and goes as well.
    b.Mark(b.Label());
    b.Mark(b.Label());
    b.Mark(b.Label());
    b.Branch(l);
    b.Mark(l);
    Keep(b.R(0));
    b.Return();
    EXPECT_EQ(Optimized(),
              "B0 preds() next(B1)\n"
              "  %0 = Load{storage=StorageBuffer} 1, 0\n"
              "B1 preds(B0) next(B2)\n"
              "B2 preds(B1) next(B3)\n"
              "B3 preds(B2) branch(B4)\n"
              "  Branch L0\n"
              "B4 preds(B3)\n"
              "  Store{storage=StorageBuffer} 2, 0, %0\n"
              "  Return\n");
}

TEST_F(OptimizerTest, BranchChoosingBetweenTwoValuesStays) {
    // r0 = p ? 1 : 2, written with branches: once the copy of 2 is propagated, B1 is empty and
    // B2 begins with a jump to the join, but the join's phi takes 1 over one edge and 2 over
    // the other.
    Operand* join = b.Label();
    Opaque(b.R(9), 0);
    b.Op(Instruction::CompareLess, b.P(0), {b.R(9), b.Const(0)});
    b.Op(Instruction::Copy, b.R(0), {b.Const(1)});
    b.BranchIfTrue(join, b.P(0));
    b.Op(Instruction::Copy, b.R(0), {b.Const(2)});
    b.Mark(b.Label());
    b.Branch(join);
    b.Mark(join);
    Keep(b.R(0));
    b.Return();
    // The phi names B1 for the value 2, the block where the copy stood, although the edge into the
    // join comes from B2.
    EXPECT_EQ(Optimized(),
              "B0 preds() next(B1) branch(B3)\n"
              "  %0 = Load{storage=StorageBuffer} 1, 0\n"
              "  %1 = CompareLess %0, 0\n"
              "  BranchIfTrue L0, %1\n"
              "B1 preds(B0) next(B2)\n"
              "B2 preds(B1) branch(B3)\n"
              "  Branch L0\n"
              "B3 preds(B0 B2)\n"
              "  %2 = Phi [B0: 1], [B1: 2]\n"
              "  Store{storage=StorageBuffer} 2, 0, %2\n"
              "  Return\n");
}

TEST_F(OptimizerTest, EmptyBlockWithAJumpFails) {
    Operand* l = b.Label();
    b.BranchIfTrue(l, b.P(0));
    b.Return();
    b.Mark(l);
    b.Return();
    Build();
    // An empty block that still jumps: only a broken pass leaves one.
    IR::BasicBlock* first = blocks[0];
    IR::BasicBlock* empty = IR::BasicBlock::New(7);
    // Fetch the old successor before relinking, as SetNext replaces it. The blocks vector is not
    // updated, since the pass is handed only the first block.
    IR::BasicBlock* after = first->Next();
    first->SetNext(empty);
    empty->SetNext(after);
    empty->SetBranch(after);
    try {
        BranchElimination::RunPass(first);
        // Without this the test would pass silently if the pass accepted the block.
        FAIL() << "no failure";
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Found a bogus empty block that \"ends with a branch\".");
    }
}

TEST_F(OptimizerTest, OperationWithAnotherReadDestinationKeepsItsSources) {
    // A shuffle with its valid flag: the value is read only by a dead add, the flag is kept.
    // Removing the add empties the value's readers, but the shuffle still runs.
    Opaque(b.R(0), 0);
    Operation* shuffle = b.Op(Instruction::Shuffle, b.R(1), {b.R(0), b.Const(3), b.Const(0x1F)});
    shuffle->AppendDests({b.P(1)});
    b.Op(Instruction::Add, b.R(2), {b.R(1), b.Const(1)});
    Keep(b.P(1));
    b.Return();
    EXPECT_EQ(Optimized(),
              "B0 preds()\n"
              "  %0 = Load{storage=StorageBuffer} 1, 0\n"
              "  %1, %2 = Shuffle %0, 3, 31\n"
              "  Store{storage=StorageBuffer} 2, 0, %2\n"
              "  Return\n");
    // The load still knows its reader.
    IR::Operation* load = IR::As<IR::Operation>(blocks[0]->Nodes.First());
    // The one use is the shuffle. A count of 0 would mean its sources had been detached while it
    // still reads them, and the load could then be taken for dead.
    EXPECT_EQ(load->Dest()->Uses.Count(), 1);
}

// Nothing here is constant, dead or redundant: the branch decides whether R0 is doubled, so the
// join needs its phi. Build and Optimize run separately so that the SSA form can be dumped in
// between.
TEST_F(OptimizerTest, NothingToRewriteLeavesTheFunctionAsItWas) {
    Operand* l = b.Label();
    Opaque(b.R(0), 0);
    b.Op(Instruction::CompareLess, b.P(0), {b.R(0), b.Const(0)});
    b.BranchIfFalse(l, b.P(0));
    b.Op(Instruction::Add, b.R(0), {b.R(0), b.R(0)});
    b.Mark(l);
    Keep(b.R(0));
    b.Return();
    Build();
    std::string before = Dump();
    Optimize();
    EXPECT_EQ(Dump(), before);
}

// The steps add up to a * b modulo 2^32. With a = 0x00020003 and b = 0x00040005, the low product
// is 3 * 5 = 15, the middle one 3 * 4 = 12 and the high one 2 * 5 = 10, giving 15 + (12 << 16) +
// (10 << 16) = 0x0016000F.
TEST_F(OptimizerTest, XmadProducts) {
    // 32x32: low product (+ c), merged middle product, shifted high product, final add.
    for (bool withAddend : {true, false}) {
        SCOPED_TRACE(withAddend);
        Reset();
        Opaque(b.R(0), 0);  // a
        Opaque(b.R(1), 1);  // b
        Opaque(b.R(2), 2);  // c
        b.Op(Instruction::BitwiseAnd, b.R(3), {b.R(0), b.Const(0xFFFF)});
        b.Op(Instruction::BitwiseAnd, b.R(4), {b.R(1), b.Const(0xFFFF)});
        b.Op(Instruction::Multiply, b.R(5), {b.R(3), b.R(4)});
        if (withAddend) {
            b.Op(Instruction::Add, b.R(5), {b.R(5), b.R(2)});
        }
        b.Op(Instruction::ShiftRightU32, b.R(6), {b.R(1), b.Const(16)});
        b.Op(Instruction::Multiply, b.R(7), {b.R(3), b.R(6)});
        b.Op(Instruction::BitwiseAnd, b.R(8), {b.R(7), b.Const(0xFFFF)});
        b.Op(Instruction::ShiftLeft, b.R(9), {b.R(1), b.Const(16)});
        // Two values share R10: the low half of the middle product sits below, the low half of b
        // above. Shifting right by 16 later recovers b's half for the high product, and shifting
        // left by 16 moves the middle product into place.
        b.Op(Instruction::BitwiseOr, b.R(10), {b.R(8), b.R(9)});
        b.Op(Instruction::ShiftRightU32, b.R(11), {b.R(0), b.Const(16)});
        b.Op(Instruction::ShiftRightU32, b.R(12), {b.R(10), b.Const(16)});
        b.Op(Instruction::Multiply, b.R(13), {b.R(11), b.R(12)});
        b.Op(Instruction::ShiftLeft, b.R(14), {b.R(13), b.Const(16)});
        b.Op(Instruction::ShiftLeft, b.R(15), {b.R(10), b.Const(16)});
        b.Op(Instruction::Add, b.R(16), {b.R(5), b.R(15)});
        b.Op(Instruction::Add, b.R(17), {b.R(14), b.R(16)});
        Keep(b.R(17));
        b.Return();
        // The addend survives as a separate add after the fused multiply. Without it the load of c
        // has no reader and is dropped, so the multiply moves up to %2.
        EXPECT_EQ(Optimized(), withAddend ? "B0 preds()\n"
                                            "  %0 = Load{storage=StorageBuffer} 1, 0\n"
                                            "  %1 = Load{storage=StorageBuffer} 1, 1\n"
                                            "  %2 = Load{storage=StorageBuffer} 1, 2\n"
                                            "  %3 = Multiply %0, %1\n"
                                            "  %4 = Add %3, %2\n"
                                            "  Store{storage=StorageBuffer} 2, 0, %4\n"
                                            "  Return\n"
                                          : "B0 preds()\n"
                                            "  %0 = Load{storage=StorageBuffer} 1, 0\n"
                                            "  %1 = Load{storage=StorageBuffer} 1, 1\n"
                                            "  %2 = Multiply %0, %1\n"
                                            "  Store{storage=StorageBuffer} 2, 0, %2\n"
                                            "  Return\n");
    }
}

// The two partial products equal a * constant only while masking leaves the constant unchanged,
// that is below 0x10000. For a = 1 and 0x10000 the steps give 0, while a fused multiply would give
// 65536.
TEST_F(OptimizerTest, XmadProductBySixteenBitConstant) {
    for (int constant : {0x1234, 0x10000}) {
        SCOPED_TRACE(constant);
        Reset();
        Opaque(b.R(0), 0);
        b.Op(Instruction::BitwiseAnd, b.R(1), {b.R(0), b.Const(0xFFFF)});
        b.Op(Instruction::BitwiseAnd, b.R(2), {b.Const(constant), b.Const(0xFFFF)});
        b.Op(Instruction::Multiply, b.R(3), {b.R(1), b.R(2)});
        b.Op(Instruction::ShiftRightU32, b.R(4), {b.R(0), b.Const(16)});
        b.Op(Instruction::BitwiseAnd, b.R(5), {b.Const(constant), b.Const(0xFFFF)});
        b.Op(Instruction::Multiply, b.R(6), {b.R(4), b.R(5)});
        b.Op(Instruction::ShiftLeft, b.R(7), {b.R(6), b.Const(16)});
        b.Op(Instruction::Add, b.R(8), {b.R(7), b.R(3)});
        Keep(b.R(8));
        b.Return();
        std::string dump = Optimized();
        if (constant == 0x1234) {
            EXPECT_EQ(dump,
                      "B0 preds()\n"
                      "  %0 = Load{storage=StorageBuffer} 1, 0\n"
                      "  %1 = Multiply %0, 4660\n"
                      "  Store{storage=StorageBuffer} 2, 0, %1\n"
                      "  Return\n");
        } else {
            // 0x10000 & 0xFFFF folds to 0 and the whole product to 0, through the steps.
            EXPECT_EQ(dump.find("Multiply %0, 65536"), std::string::npos) << dump;
        }
    }
}

// The last add resembles the end of a product, but its other source is c, not a high product
// shifted left by 16. Fusing would bring in the upper halves: with a = 0x10000, b = 1 and c = 0
// the steps give 0, while a * b is 0x10000.
TEST_F(OptimizerTest, AddOfAnUnshiftedLowProductStays) {
    Opaque(b.R(0), 0);
    Opaque(b.R(1), 1);
    Opaque(b.R(2), 2);
    b.Op(Instruction::BitwiseAnd, b.R(3), {b.R(0), b.Const(0xFFFF)});
    b.Op(Instruction::BitwiseAnd, b.R(4), {b.R(1), b.Const(0xFFFF)});
    b.Op(Instruction::Multiply, b.R(5), {b.R(3), b.R(4)});
    b.Op(Instruction::Add, b.R(5), {b.R(5), b.R(2)});
    b.Op(Instruction::Add, b.R(6), {b.R(2), b.R(5)});
    Keep(b.R(6));
    b.Return();
    std::string dump = Optimized();
    EXPECT_NE(dump.find("BitwiseAnd"), std::string::npos) << dump;
    // The loads of a and b are %0 and %1, so a fused product would read them directly. The 16-bit
    // product reads the masked values instead.
    EXPECT_EQ(dump.find("Multiply %0, %1"), std::string::npos) << dump;
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
