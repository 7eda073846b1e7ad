// Operands, operations, phis, blocks: use and definition bookkeeping and the small rules of
// the IR types.

#include <gtest/gtest.h>

#include <vector>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IrDump.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Kovrin.Graphics.Shader/IrTestSupport.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::BasicBlock;
using IR::CommentNode;
using IR::INode;
using IR::InstructionExtensions;
using IR::OperandType;
using IR::PhiNode;
using IR::TextureFlags;
using IR::TextureOperation;

// Copies the use entries in iteration order, so comparing with a vector checks both content and
// count: an extra or repeated entry fails a test as surely as a missing one.
std::vector<INode*> UsesOf(const Operand* operand) {
    return {operand->Uses.begin(), operand->Uses.end()};
}

// A copy of the pointers rather than a view, so it stays as it was when the operation is edited
// afterwards.
std::vector<Operand*> SourcesOf(const Operation* op) {
    return {op->Sources().begin(), op->Sources().end()};
}

// IR objects live in the translation's arena; making one with no arena open is a clear failure.
TEST(IrArenaTest, MakingOperandsNeedsAnOpenArena) {
    EXPECT_THROW(OperandHelper::MakeLocal(), std::logic_error);
    {
        // The builder opens the arena and its destructor closes it. The same kind of call
        // therefore throws before this block, works inside it, and throws again after it.
        IrTestBuilder b;
        EXPECT_NE(OperandHelper::MakeLocal(), nullptr);
    }
    EXPECT_THROW(Operation::New(Instruction::Return, nullptr, {}), std::logic_error);
}

// Google Test builds a new fixture object for each test, so each test has its own builder and
// arena. Operands and nodes must not be kept from one test to the next.
class IrTest : public ::testing::Test {
protected:
    IrTestBuilder b;
};

TEST_F(IrTest, RegisterOperandsOfTheZeroAndTrueRegistersAreConstants) {
    struct Case {
        Register reg;
        OperandType type;
        int32_t value;
    };
    // Indices 7 and 255 each appear with both types, because neither is special by itself: 255 is
    // constant 0 only as Gpr, and 7 is constant -1 only as Predicate. Real registers pack the type
    // above the index, so Gpr 7 gives 0x01000007 and Predicate 255 gives 0x020000FF.
    const Case cases[] = {
        {Register(255, RegisterType::Gpr), OperandType::Constant, 0},
        {Register(7, RegisterType::Predicate), OperandType::Constant, -1},
        {Register(7, RegisterType::Gpr), OperandType::Register, 0x01000007},
        {Register(255, RegisterType::Predicate), OperandType::Register, 0x020000FF},
        {Register(2, RegisterType::Flag), OperandType::Register, 0x00000002},
    };
    for (const Case& c : cases) {
        Operand* operand = OperandHelper::Register(c.reg);
        EXPECT_EQ(operand->Type, c.type);
        EXPECT_EQ(operand->Value, c.value);
        // Only operands that stayed registers are turned back, which shows that the packed value
        // loses neither index nor type.
        if (c.type == OperandType::Register) {
            EXPECT_EQ(operand->GetRegister(), c.reg);
        }
    }
    // Every read is a new object.
    EXPECT_NE(b.R(3), b.R(3));
}

TEST_F(IrTest, OperandMakersEncodeTheirValues) {
    EXPECT_EQ(OperandHelper::MakeFloatConstant(1.0f)->Value, 0x3F800000);
    // The slot sits in the top 5 bits and the offset in the low 27: slot 17 with offset 0x1234
    // packs to 0x88001234. That is negative as int32_t, so the slot is read through uint32_t; a
    // signed shift would give -15 instead of 17.
    Operand* cb = OperandHelper::MakeConstantBuffer(17, 0x1234);
    EXPECT_EQ(cb->Type, OperandType::ConstantBuffer);
    EXPECT_EQ(static_cast<uint32_t>(cb->Value) >> 27, 17u);
    EXPECT_EQ(cb->Value & 0x7FFFFFF, 0x1234);
    EXPECT_EQ(OperandHelper::MakeArgument(3)->Value, 3);
    EXPECT_EQ(OperandHelper::MakeUndefined()->Type, OperandType::Undefined);
}

TEST_F(IrTest, EqualConstantsAreDifferentOperandsAndShareNothing) {
    Operand* c1 = b.Const(5);
    Operand* c2 = b.Const(5);
    // Pointer identity says nothing about equal constants; code that wants to know whether two
    // constants match has to compare Type and Value.
    EXPECT_NE(c1, c2);
    Operand* d1 = b.Local();
    Operand* d2 = b.Local();
    Operation* op1 = Operation::New(Instruction::Copy, d1, {c1});
    Operation* op2 = Operation::New(Instruction::Copy, d2, {c2});
    EXPECT_EQ(op1->GetSource(0), c1);
    EXPECT_EQ(op2->GetSource(0), c2);
    // Both constants are sources at this point, so an empty use list on a constant does not mean
    // that nothing reads it.
    EXPECT_TRUE(c1->Uses.Empty());  // constants never get use entries
    EXPECT_TRUE(c2->Uses.Empty());
    EXPECT_EQ(d1->DefiningNode, op1);
    EXPECT_EQ(d2->DefiningNode, op2);
}

TEST_F(IrTest, AnOperationReadingALocalTwiceIsOneUseAndLosesItOnOneSetSource) {
    Operand* x = b.Local();
    Operand* y = b.Local();
    // Uses are kept per operation, not per source slot: x fills both slots and still gets a single
    // entry.
    Operation* add = Operation::New(Instruction::Add, b.Local(), {x, x});
    EXPECT_EQ(UsesOf(x), (std::vector<INode*>{add}));

    // Replacing a source drops the old operand's entry without looking at the other slots. Code
    // that walks x's uses after this edit no longer reaches add.
    add->SetSource(1, y);
    EXPECT_TRUE(x->Uses.Empty());  // although source 0 still reads x
    EXPECT_EQ(UsesOf(y), (std::vector<INode*>{add}));
    EXPECT_EQ(add->GetSource(0), x);
}

TEST_F(IrTest, SingleDestConstructorsDefineAnyDestButTheArrayFormOnlyLocals) {
    Operand* label = b.Label();
    Operation* mark = Operation::New(Instruction::MarkLabel, label, {});
    EXPECT_EQ(label->DefiningNode, mark);

    Operand* other = b.Label();
    // This form takes an index and a list of dests. It stores the label as dest but leaves
    // DefiningNode null, since a label is not a local.
    Operation* viaArray = Operation::New(Instruction::MarkLabel, 0, {other}, {});
    EXPECT_EQ(other->DefiningNode, nullptr);
    EXPECT_EQ(viaArray->Dest(), other);

    Operand* reg = b.R(1);
    // The form with a storage kind also takes a single dest, so it follows the first rule and
    // defines even a register.
    Operation* write = Operation::New(Instruction::Copy, IR::StorageKind::None, reg, {b.Const(1)});
    EXPECT_EQ(reg->DefiningNode, write);
}

TEST_F(IrTest, DestMembersKeepDefinitionsOfLocals) {
    Operand* a = b.Local();
    Operand* c = b.Local();
    Operation* op = Operation::New(Instruction::Copy, a, {b.Const(1)});
    op->SetDest(0, c);
    EXPECT_EQ(a->DefiningNode, nullptr);  // only SetDest(index) clears
    EXPECT_EQ(c->DefiningNode, op);

    Operand* d = b.Local();
    // Afterwards c and d both name op as their definition, although only d is its dest. A
    // DefiningNode left by this setter is no proof that the node still writes the operand.
    op->SetDest(d);  // the setter leaves the old dest as it was
    EXPECT_EQ(c->DefiningNode, op);
    EXPECT_EQ(d->DefiningNode, op);
    // Null removes the dest altogether: the count becomes 0, not one empty slot.
    op->SetDest(nullptr);
    EXPECT_EQ(op->DestsCount(), 0);
    EXPECT_EQ(op->Dest(), nullptr);

    Operand* e = b.Local();
    // Here null is a real slot. It counts towards DestsCount and keeps its position, while only e
    // receives a definition.
    op->AppendDests({nullptr, e});
    EXPECT_EQ(op->DestsCount(), 2);
    EXPECT_EQ(e->DefiningNode, op);
}

TEST_F(IrTest, SourceEditsMoveUsesAndReplaceTheArray) {
    Operand* x = b.Local();
    Operand* y = b.Local();
    Operand* z = b.Local();
    Operation* op = Operation::New(Instruction::Add, b.Local(), {x, b.Const(2)});
    // This view is held across the edits on purpose. It shows that an edit builds a new array, and
    // before[1] gives the later checks a name for the constant 2.
    std::span<Operand* const> before = op->Sources();

    // With 2 standing for the constant, the sources go from {x, 2} to {x, y, 2}, then {x, y, 2, z}
    // after the append and {y, 2, z} after the removal.
    op->InsertSource(1, y);
    EXPECT_EQ(SourcesOf(op), (std::vector<Operand*>{x, y, before[1]}));
    EXPECT_EQ(before.size(), 2u);  // the old array is untouched
    EXPECT_EQ(before[1]->Type, OperandType::Constant);
    EXPECT_EQ(UsesOf(y), (std::vector<INode*>{op}));

    op->AppendSources({z});
    EXPECT_EQ(op->SourcesCount(), 4);
    EXPECT_EQ(UsesOf(z), (std::vector<INode*>{op}));

    op->RemoveSource(0);
    EXPECT_TRUE(x->Uses.Empty());
    EXPECT_EQ(SourcesOf(op), (std::vector<Operand*>{y, before[1], z}));

    // Null is accepted here and ends y's use, but the slot remains. The operation still has three
    // sources, so index 3 is the first one out of range.
    op->SetSource(0, nullptr);
    EXPECT_TRUE(y->Uses.Empty());
    EXPECT_THROW(op->GetSource(3), std::out_of_range);
    EXPECT_THROW(op->SetSource(-1, z), std::out_of_range);
    EXPECT_THROW(op->InsertSource(5, z), std::out_of_range);
    // Construction is stricter than SetSource: a null source is refused.
    EXPECT_THROW(Operation::New(Instruction::Copy, b.Local(), {nullptr}), std::invalid_argument);
}

TEST_F(IrTest, TurnIntoDropsOldUsesAndKeepsDestsAndFields) {
    Operand* x = b.Local();
    Operand* y = b.Local();
    Operand* dest = b.Local();
    Operation* op =
        Operation::New(Instruction::Add | Instruction::FP32, IR::StorageKind::Output, dest, {x, y});
    op->Index = 3;
    // y is both an old and a new source, so old uses must be dropped before new ones are added; in
    // the other order y would end with no entry. The instruction is replaced whole, which is why
    // FP32 is gone as well.
    op->TurnInto(Instruction::Copy, y);
    EXPECT_EQ(op->Inst, Instruction::Copy);
    EXPECT_EQ(SourcesOf(op), (std::vector<Operand*>{y}));
    EXPECT_TRUE(x->Uses.Empty());
    EXPECT_EQ(UsesOf(y), (std::vector<INode*>{op}));
    EXPECT_EQ(op->Dest(), dest);
    EXPECT_EQ(op->StorageKind, IR::StorageKind::Output);
    EXPECT_EQ(op->Index, 3);
}

TEST_F(IrTest, TurnDoubleIntoFloat) {
    struct Case {
        Instruction from;
        Instruction to;
    };
    // FP64 becomes FP32 only when it is the sole type bit; with both bits set, or none, the value
    // stays. Conversions between FP32 and FP64 become Copy because both sides then have the same
    // type, and conversions with an integer side switch to their FP32 form.
    const Case cases[] = {
        {Instruction::Add | Instruction::FP64, Instruction::Add | Instruction::FP32},
        {Instruction::Add | Instruction::FP32 | Instruction::FP64,
         Instruction::Add | Instruction::FP32 | Instruction::FP64},
        {Instruction::Add, Instruction::Add},
        {Instruction::ConvertS32ToFP32, Instruction::ConvertS32ToFP32},
        {Instruction::ConvertFP32ToFP64, Instruction::Copy},
        {Instruction::ConvertFP64ToFP32, Instruction::Copy},
        {Instruction::ConvertFP64ToS32, Instruction::ConvertFP32ToS32},
        {Instruction::ConvertFP64ToU32, Instruction::ConvertFP32ToU32},
        {Instruction::ConvertS32ToFP64, Instruction::ConvertS32ToFP32},
        {Instruction::ConvertU32ToFP64, Instruction::ConvertU32ToFP32},
    };
    for (const Case& c : cases) {
        Operation* op = Operation::New(c.from, b.Local(), {b.Const(0)});
        op->TurnDoubleIntoFloat();
        EXPECT_EQ(op->Inst, c.to) << static_cast<int>(c.from);
    }
}

TEST_F(IrTest, AppendGoesBeforeAFinalControlFlowOperation) {
    BasicBlock* block = BasicBlock::New();
    Operation* branch = Operation::New(Instruction::BranchIfTrue, b.Label(), {b.Local()});
    block->Append(branch);
    Operation* copy = Operation::New(Instruction::Copy, b.Local(), {b.Const(1)});
    // Code can still be appended to a block that already ends in a branch: the copy lands in
    // front, and the branch stays last.
    block->Append(copy);
    EXPECT_EQ(block->Nodes.First(), copy);
    EXPECT_EQ(block->GetLastOp(), branch);

    BasicBlock* plain = BasicBlock::New();
    plain->Append(copy = Operation::New(Instruction::Copy, b.Local(), {b.Const(1)}));
    Operation* after = Operation::New(Instruction::Copy, b.Local(), {b.Const(2)});
    plain->Append(after);
    EXPECT_EQ(plain->GetLastOp(), after);

    // A phi last, and a control-flow value with type bits, do not count.
    BasicBlock* phis = BasicBlock::New();
    phis->Append(PhiNode::New(b.Local()));
    phis->Append(after = Operation::New(Instruction::Copy, b.Local(), {b.Const(2)}));
    EXPECT_EQ(phis->GetLastOp(), after);
    EXPECT_EQ(BasicBlock::New()->GetLastOp(), nullptr);
    // The whole value is compared, type bits included. The InstructionExtensions predicates
    // differ: they still recognise CompareLess with FP32 added.
    EXPECT_FALSE(BasicBlock::IsControlFlowInst(Instruction::Return | Instruction::FP32));
    EXPECT_TRUE(BasicBlock::IsControlFlowInst(Instruction::Discard));
}

TEST_F(IrTest, SuccessorSettersKeepPredecessorsInStep) {
    BasicBlock* block = BasicBlock::New(0);
    BasicBlock* x = BasicBlock::New(1);
    BasicBlock* y = BasicBlock::New(2);
    // Predecessors holds one entry per edge, not per block. Moving the edge from x to y removes
    // block from x, and setting the same target again adds nothing.
    block->SetNext(x);
    EXPECT_EQ(x->Predecessors, (std::vector<BasicBlock*>{block}));
    block->SetNext(y);
    EXPECT_TRUE(x->Predecessors.empty());
    EXPECT_EQ(y->Predecessors, (std::vector<BasicBlock*>{block}));
    block->SetNext(y);
    EXPECT_EQ(y->Predecessors, (std::vector<BasicBlock*>{block}));
    // Next and branch both lead to y now, so block is listed twice. Clearing next must take away
    // just one entry, because the branch edge remains.
    block->SetBranch(y);
    EXPECT_EQ(y->Predecessors, (std::vector<BasicBlock*>{block, block}));
    block->SetNext(nullptr);
    EXPECT_EQ(y->Predecessors, (std::vector<BasicBlock*>{block}));
    EXPECT_EQ(block->Next(), nullptr);
    EXPECT_EQ(block->Branch(), y);
}

TEST_F(IrTest, PhiKeepsTheFirstSourceOfABlock) {
    Operand* dest = b.Local();
    PhiNode* phi = PhiNode::New(dest);
    EXPECT_EQ(dest->DefiningNode, phi);
    EXPECT_EQ(phi->DestsCount(), 1);

    BasicBlock* p = BasicBlock::New(0);
    BasicBlock* q = BasicBlock::New(1);
    Operand* first = b.Local();
    Operand* second = b.Local();
    phi->AddSource(p, first);
    // Block p already has a source, so this call is ignored without an error, and second gets no
    // use entry. The phi ends with two sources, one for p and one for q.
    phi->AddSource(p, second);
    phi->AddSource(q, b.Const(7));
    ASSERT_EQ(phi->SourcesCount(), 2);
    EXPECT_EQ(phi->GetSource(0), first);
    EXPECT_EQ(UsesOf(first), (std::vector<INode*>{phi}));
    EXPECT_TRUE(second->Uses.Empty());

    // Only the operand changes; the slot stays tied to block p, and the use moves from first to
    // second.
    phi->SetSource(0, second);
    EXPECT_TRUE(first->Uses.Empty());
    EXPECT_EQ(UsesOf(second), (std::vector<INode*>{phi}));
    EXPECT_EQ(phi->Sources[0].Block, p);

    EXPECT_THROW(phi->GetDest(1), ArgumentOutOfRangeException);
    EXPECT_THROW(phi->GetSource(2), ArgumentOutOfRangeException);
    // Unlike an operation, a phi does not accept null in place of a source.
    EXPECT_THROW(phi->SetSource(0, nullptr), std::invalid_argument);

    // The constructor defines its dest whatever its type.
    Operand* reg = b.R(4);
    EXPECT_EQ(PhiNode::New(reg)->Dest, reg);
    EXPECT_NE(reg->DefiningNode, nullptr);
}

TEST_F(IrTest, BindingATextureOperation) {
    // Builds a bindless sample whose handle is source 0, ahead of the coordinates. Both cases
    // below start from this shape and treat the handle differently.
    auto make = [&](Operand* handle, Operand* x, Operand* y) {
        return TextureOperation::New(Instruction::TextureSample, SamplerType::Texture2D,
                                     TextureFormat::Unknown, TextureFlags::Bindless, 0, 0, 1,
                                     {b.Local()}, {handle, x, y});
    };
    Operand* handle = b.Local();
    Operand* x = b.Local();
    Operand* y = b.Local();
    TextureOperation* bound = make(handle, x, y);
    EXPECT_EQ(bound->SamplerSet, -1);
    EXPECT_EQ(bound->SamplerBinding, -1);
    // A fixed binding makes the handle needless, so source 0 is removed together with its use, and
    // the Bindless flag is cleared.
    bound->SetBinding({2, 5});
    EXPECT_EQ(SourcesOf(bound), (std::vector<Operand*>{x, y}));
    EXPECT_EQ(bound->Flags, TextureFlags::None);
    EXPECT_EQ(bound->Set, 2);
    EXPECT_EQ(bound->Binding, 5);
    EXPECT_TRUE(handle->Uses.Empty());

    TextureOperation* array = make(handle, x, y);
    // An array still needs the handle, so it stays as source 0 while Bindless is cleared. The
    // first pair gives the texture's set and binding, the second the sampler's, which were -1
    // until now.
    array->TurnIntoArray({1, 3}, {4, 6});
    EXPECT_EQ(SourcesOf(array), (std::vector<Operand*>{handle, x, y}));
    EXPECT_EQ(array->Flags, TextureFlags::None);
    EXPECT_EQ(array->Binding, 3);
    EXPECT_EQ(array->SamplerSet, 4);
    EXPECT_EQ(array->SamplerBinding, 6);

    // Not bindless: SetBinding keeps every source.
    bound->SetBinding({0, 9});
    EXPECT_EQ(bound->SourcesCount(), 2);
}

TEST_F(IrTest, InstructionPredicatesLookAtTheOperationPart) {
    // An atomic counts as a store because it writes the image too.
    EXPECT_TRUE(InstructionExtensions::IsImageStore(Instruction::ImageAtomic));
    EXPECT_TRUE(InstructionExtensions::IsImageStore(Instruction::ImageStore));
    EXPECT_FALSE(InstructionExtensions::IsImageStore(Instruction::ImageLoad));
    EXPECT_TRUE(InstructionExtensions::IsImage(Instruction::ImageLoad));
    EXPECT_TRUE(InstructionExtensions::IsAtomic(Instruction::AtomicAdd));
    EXPECT_TRUE(InstructionExtensions::IsAtomic(Instruction::AtomicXor));
    EXPECT_FALSE(InstructionExtensions::IsAtomic(Instruction::Ballot));
    EXPECT_TRUE(InstructionExtensions::IsComparison(Instruction::CompareLess | Instruction::FP32));
    EXPECT_FALSE(InstructionExtensions::IsComparison(Instruction::ConditionalSelect));
    EXPECT_TRUE(InstructionExtensions::IsTextureQuery(Instruction::Lod));
    EXPECT_FALSE(InstructionExtensions::IsTextureQuery(Instruction::TextureSample));
    EXPECT_EQ(IR::GetName(Instruction::VoteAny), "VoteAny");
    EXPECT_EQ(IR::GetName(Instruction::Count), "Count");
    // A value with type bits matches no single name and comes out as a decimal number. The dump
    // splits the two parts instead and prints Add.FP32.
    EXPECT_EQ(IR::GetName(Instruction::Add | Instruction::FP32), "65538");
}

TEST_F(IrTest, NodeListEdits) {
    BasicBlock* block = BasicBlock::New();
    Operation* a = Operation::New(Instruction::Copy, b.Local(), {b.Const(1)});
    Operation* c = Operation::New(Instruction::Copy, b.Local(), {b.Const(3)});
    Operation* d = Operation::New(Instruction::Copy, b.Local(), {b.Const(4)});
    // The list grows from {c} to {a, c}, {a, c, d} and finally {a, bb, c, d}, so each of the four
    // ways to insert is used once.
    block->Nodes.AddLast(c);
    block->Nodes.AddFirst(a);
    block->Nodes.AddAfter(c, d);
    Operation* bb = Operation::New(Instruction::Copy, b.Local(), {b.Const(2)});
    block->Nodes.AddBefore(c, bb);
    EXPECT_EQ(std::vector<INode*>(block->Nodes.begin(), block->Nodes.end()),
              (std::vector<INode*>{a, bb, c, d}));
    // A node belongs to one list at a time, and adding it again is refused even for the list it is
    // already in.
    EXPECT_THROW(block->Nodes.AddLast(a), std::invalid_argument);
    // Removing the first and then the last node makes both ends of the list move inwards, to bb
    // and c.
    block->Nodes.Remove(a);
    block->Nodes.Remove(d);
    EXPECT_EQ(block->Nodes.First(), bb);
    EXPECT_EQ(block->Nodes.Last(), c);
    EXPECT_EQ(block->Nodes.Count(), 2);
    EXPECT_EQ(a->List(), nullptr);
    BasicBlock* other = BasicBlock::New();
    other->Nodes.AddLast(a);  // free to join another list
    // Remove checks which list owns the node: a is in a list again, but not in this one.
    EXPECT_THROW(block->Nodes.Remove(a), std::invalid_argument);
}

TEST_F(IrTest, DumpShowsEveryOperationWithOperandNames) {
    Operand* l = b.Label();
    Operand* t = b.Local();
    b.Op(Instruction::Copy, b.R(1), {b.Const(5)});
    b.Op(Instruction::Add | Instruction::FP32, t, {b.R(1), OperandHelper::MakeConstantBuffer(1, 4)});
    b.BranchIfTrue(l, b.P(0));
    // t is written a second time and keeps the name %0, since names follow the operand object and
    // not the write. Storage is printed here because it is set; the other lines leave it out.
    b.Op(Instruction::Load, t, {b.Flag(2)})->StorageKind = IR::StorageKind::Input;
    b.Mark(l);
    // The null dest is printed as an underscore, so the position of the second dest stays visible.
    Operation* call = Operation::New(Instruction::Call, 0, {nullptr, b.Local()},
                                     {b.Const(1), OperandHelper::MakeArgument(0)});
    // The operations below are made without the builder, so they are added by hand to a copy of
    // its list, in the order of the expected text.
    std::vector<Operation*> ops(b.Ops());
    ops.push_back(call);
    ops.push_back(CommentNode::New("IADD R1"));
    TextureOperation* tex = TextureOperation::New(
        Instruction::TextureSample, SamplerType::Texture2D | SamplerType::Array,
        TextureFormat::Unknown, TextureFlags::Bindless | TextureFlags::LodLevel, 0, 3, 15,
        {b.Local(), b.Local()}, {b.R(8), OperandHelper::MakeFloatConstant(0.5f)});
    // Replaces binding 3 with set 2, binding 4 and clears Bindless, so the flags show 0x20 for
    // LodLevel alone. R8 remains the first source.
    tex->TurnIntoArray({2, 4}, {2, 5});
    ops.push_back(tex);
    // Constants are printed as their raw integer value, whatever they were made from: 0.5f has the
    // bits 0x3F000000, which is 1056964608.
    EXPECT_EQ(IR::IrDump::Operations(ops),
              "R1 = Copy 5\n"
              "%0 = Add.FP32 R1, cb1[4]\n"
              "BranchIfTrue L0, P0\n"
              "%0 = Load{storage=Input} C\n"
              "MarkLabel L0\n"
              "_, %1 = Call 1, arg0\n"
              "Comment \"IADD R1\"\n"
              "%2, %3 = TextureSample{index=15, type=0x103, format=0, flags=0x20, set=2, "
              "binding=4, sampler=2/5} R8, 1056964608\n");
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
