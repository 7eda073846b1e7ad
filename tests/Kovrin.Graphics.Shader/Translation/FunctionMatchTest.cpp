/*
 * Assembles guest programs from hand-written interlock routines, decodes them and checks how
 * FunctionMatch classifies each routine. Small helpers encode single instructions, the routine
 * builders string them together, and a Shape says which routine to leave out, call differently or
 * give other registers. KindsAfterMatching carries a Shape through assembly, decoding and the
 * pass, and returns the resulting kinds as one string. A second test prints the trees that
 * BuildTree makes from a routine's blocks, which shows the form in which instructions are
 * compared.
 */
#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Decoders/Decoder.h"
#include "Kovrin.Graphics.Shader/Translation/FunctionMatch.h"
#include "tests/Kovrin.Graphics.Shader/Decoders/DecodedProgramDump.h"
#include "tests/Kovrin.Graphics.Shader/Decoders/GuestAssembler.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Decoders;
using namespace Kovrin::Graphics::Shader::Testing;
using Translation::FunctionMatch;

namespace {

// Guest instructions of the interlock routines, in the operand forms their patterns expect.
uint64_t S2r(int d, int special) { return Word(InstEmitterId::S2r, At(0, d) | At(20, special)); }
uint64_t And32i(int d, int a, uint32_t imm) { return Word(InstEmitterId::Lop32i, At(0, d) | At(8, a) | At(20, imm)); }
// Computes (a << shift) + b. With cc set, the carry out is kept for a following IaddCX, which is
// how a 64-bit address is added in two halves.
uint64_t IscaddR(int d, int a, int b, int shift, bool cc) {
    return Word(InstEmitterId::IscaddR, At(0, d) | At(8, a) | At(20, b) | At(39, shift) | At(47, cc));
}
uint64_t IscaddC(int d, int a, int slot, int offset, int shift, bool cc) {
    return Word(InstEmitterId::IscaddC, At(0, d) | At(8, a) | At(20, offset) | At(34, slot) | At(39, shift) | At(47, cc));
}
uint64_t ShrU32W(int d, int a, uint32_t imm) { return Word(InstEmitterId::ShrI, At(0, d) | At(8, a) | At(20, imm) | At(39, 1)); }
uint64_t Iadd32i(int d, int a, uint32_t imm) { return Word(InstEmitterId::Iadd32i, At(0, d) | At(8, a) | At(20, imm)); }
// Adds with the carry left by an earlier instruction that had cc set, so nothing between the two
// may write the condition code.
uint64_t IaddCX(int d, int a, int slot, int offset) {
    return Word(InstEmitterId::IaddC, At(0, d) | At(8, a) | At(20, offset) | At(34, slot) | At(43, 1));
}
// Inserts low bits of a into c. The low byte of imm is the bit position and the next byte is the
// width.
uint64_t BfiI(int d, int a, uint32_t imm, int c) {
    return Word(InstEmitterId::BfiI, At(0, d) | At(8, a) | At(20, imm) | At(39, c));
}
// comp 2 is equal and 5 is not equal. The second destination and the combining predicate are both
// 7, the constant true predicate, so pd gets the plain comparison.
uint64_t IsetpU32(int pd, int a, int b, int comp) {
    return Word(InstEmitterId::IsetpR, At(0, 7) | At(3, pd) | At(8, a) | At(20, b) | At(39, 7) | At(49, comp));
}
uint64_t FloU32(int d, int b) { return Word(InstEmitterId::FloR, At(0, d) | At(20, b)); }
// Writes to d the mask of threads whose predicate ps holds; the predicate result is discarded into
// 7.
uint64_t Vote(int d, int mode, int ps) { return Word(InstEmitterId::Vote, At(0, d) | At(39, ps) | At(45, 7) | At(48, mode)); }
// A logic operation that passes its second operand through, inverted by bit 40, so d becomes ~b.
uint64_t PassNotB(int d, int a, int b) {
    return Word(InstEmitterId::LopR, At(0, d) | At(8, a) | At(20, b) | At(40, 1) | At(41, 3) | At(48, 7));
}
// Bit 45 selects a 64-bit address taken from registers a and a + 1, so the two halves of the lock
// address must be neighbours.
uint64_t LdgE(int d, int a) { return Word(InstEmitterId::Ldg, At(0, d) | At(8, a) | At(45, 1) | At(46, 1) | At(48, 4)); }
uint64_t Membar(int level) { return Word(InstEmitterId::Membar, At(8, level)); }
uint64_t RedAddU32(int a, int data, uint64_t guard) { return Word(InstEmitterId::Red, At(0, data) | At(8, a) | At(48, 1), guard); }
uint64_t Xmad(int d, int a, int b, int c, int cop, bool psl, bool mrg, bool hiloA, bool hiloB) {
    return Word(InstEmitterId::XmadR, At(0, d) | At(8, a) | At(20, b) | At(35, hiloB) | At(36, psl) | At(37, mrg) |
                                          At(39, c) | At(50, cop) | At(53, hiloA));
}
uint64_t Popc(int d, int b) { return Word(InstEmitterId::PopcR, At(0, d) | At(20, b)); }

// The registers the lock-address routine leaves: the low and high halves of the lock address, the
// lock word's expected value and the high 16 bits of the thread's tag.
struct AddressRegs {
    int Low = 4;
    int High = 5;
    int Added = 6;
    int Shifted = 7;
};

void AddressRoutine(GuestAssembler& a, const AddressRegs& r) {
    a.Emit(S2r(0, 28));
    a.Emit(And32i(0, 0, 0xFF));
    a.Emit(S2r(1, 15));  // read by three instructions below
    a.Emit(And32i(2, 1, 0xFF));
    // Joins the two 8-bit values into one index: with 3 in R0 and 5 in R2 it gives 3 * 256 + 5 =
    // 773. The next instruction scales that by 4 and adds it to the low half of the base address.
    a.Emit(IscaddR(0, 0, 2, 8, false));
    a.Emit(IscaddC(r.Low, 0, 0, 404, 2, true));
    a.Emit(ShrU32W(r.Shifted, 1, 16));
    a.Emit(And32i(3, 1, 0xFE00));
    a.Emit(Iadd32i(r.Added, 3, 0x200));
    // Register 255 reads as zero, so this is the high half of the base plus the carry from the low
    // half. The instructions in between leave the condition code alone.
    a.Emit(IaddCX(r.High, 255, 0, 405));
    a.Emit(Ret());
}

// Leaves the same results in the same registers as AddressRoutine, by another order of
// instructions and with a bit insert in place of one shift and add.
void AddressRoutineV2(GuestAssembler& a, const AddressRegs& r) {
    a.Emit(S2r(1, 15));
    a.Emit(ShrU32W(r.Shifted, 1, 16));
    a.Emit(And32i(3, 1, 0xFE00));
    a.Emit(Iadd32i(r.Added, 3, 0x200));
    a.Emit(S2r(0, 28));
    a.Emit(And32i(2, 1, 0xFF));
    // 0x808 means 8 bits at position 8, so R0 goes above the low byte held in R2, the same value
    // as (R0 << 8) + R2.
    a.Emit(BfiI(0, 0, 0x808, 2));
    a.Emit(IscaddC(r.Low, 0, 0, 404, 2, true));
    a.Emit(IaddCX(r.High, 255, 0, 405));
    a.Emit(Ret());
}

// Sets P1 when the thread is the last active one of its warp.
void LastWarpThread(GuestAssembler& a) {
    a.Emit(S2r(0, 19));
    a.Emit(PassNotB(0, 255, 0));
    a.Emit(IsetpU32(0, 0, 255, 5));
    // R1 gets the mask of threads where P0 holds, and the next instruction finds its highest set
    // bit. For mask 0b0101 that is 2, so only thread 2 sees P1 set by the final comparison.
    a.Emit(Vote(1, 1, 0));
    a.Emit(FloU32(2, 1));
    a.Emit(S2r(3, 0));
    a.Emit(IsetpU32(1, 2, 3, 2));
    a.Emit(Ret());
}

// Returns at once unless the callee set P1, then tests the lock once and spins until the high 16
// bits of the lock word equal the tag. The registers lock and tag are never written here; they
// must come from the address routine.
void BeginRoutine(GuestAssembler& a, GuestAssembler::Label callee, int lock, int tag, bool loopAtFirstLoad) {
    auto loop = a.NewLabel();
    a.Cal(callee);
    a.Emit(Ret(Guard(1, true)));
    // Binding here makes the loop jump back to the first load instead of the second, which changes
    // only the label's place and the branch target.
    if (loopAtFirstLoad) a.Bind(loop);
    a.Emit(LdgE(0, lock));
    a.Emit(ShrU32W(0, 0, 16));
    a.Emit(IsetpU32(2, 0, tag, 2));
    a.Emit(Ret(Guard(2)));
    if (!loopAtFirstLoad) a.Bind(loop);
    a.Emit(LdgE(0, lock));
    a.Emit(ShrU32W(0, 0, 16));
    a.Emit(IsetpU32(2, 0, tag, 2));
    a.Bra(loop, Guard(2, true));
    a.Emit(Ret());
}

void EndRoutine(GuestAssembler& a, GuestAssembler::Label callee, int lock, int added) {
    a.Cal(callee);
    a.Emit(Ret(Guard(1, true)));
    a.Emit(Membar(3));
    a.Emit(S2r(0, 19));
    a.Emit(IsetpU32(3, 0, 255, 5));
    a.Emit(Ret(Guard(3)));
    // Predicate 7 is always true, so R10 is the mask of active threads. Only the highest of them
    // gets P4 and performs the atomic add, on behalf of the whole warp.
    a.Emit(Vote(10, 0, 7));
    a.Emit(FloU32(11, 10));
    a.Emit(S2r(12, 0));
    a.Emit(IsetpU32(4, 11, 12, 2));
    a.Emit(Popc(13, 10));
    // These three instructions build the low 32 bits of added * R13 from 16-bit products. With
    // 0x200 in added and mask 0b1011 the count is 3, so the lock word grows by 0x600.
    a.Emit(Xmad(14, added, 13, 255, 0, false, false, false, false));
    a.Emit(Xmad(15, added, 13, 255, 0, false, true, false, true));
    a.Emit(Xmad(16, added, 15, 14, 4, true, false, true, true));
    a.Emit(RedAddU32(lock, 16, Guard(4)));
    a.Emit(Ret());
}

struct Shape {
    bool Address = true;
    bool V2 = false;
    AddressRegs Regs;
    bool SecondAddress = false;
    // These repeat the defaults of Regs.Low and Regs.Shifted, and do not follow them: an edit that
    // moves those registers must change these too, or begin reads the wrong ones.
    int BeginLock = 4;
    int BeginTag = 7;
    bool BeginCallsLastWarp = true;
    bool LoopAtFirstLoad = false;
    bool MainCallsLastWarp = false;
};

class FunctionMatchTest : public ::testing::Test {
protected:
    Kovrin::Common::Arena Arena;
    // Declared after Arena because members are built in order and the scope needs the arena; it
    // stays open for the whole test.
    Kovrin::Common::ArenaScope Scope{Arena};
    FakeGpuAccessor Host;
    Translation::ShaderDefinitions Definitions{ShaderStage::Compute, 1, 1, 1};

    // Decodes a program made of the routines `shape` asks for, runs the pass, and names the kind of
    // each routine in order of discovery.
    std::string KindsAfterMatching(const Shape& shape) {
        GuestAssembler a;
        auto address = a.NewLabel(), address2 = a.NewLabel(), begin = a.NewLabel(), end = a.NewLabel(),
             lastWarp = a.NewLabel(), other = a.NewLabel();
        // The order of these calls sets the order of the names in the result. Every routine is
        // assembled below in any case, but one that nothing calls is not decoded and so does not
        // show up.
        if (shape.Address) a.Cal(address);
        if (shape.SecondAddress) a.Cal(address2);
        if (shape.MainCallsLastWarp) a.Cal(lastWarp);
        a.Cal(begin);
        a.Cal(end);
        a.Emit(Exit());
        a.Bind(address);
        shape.V2 ? AddressRoutineV2(a, shape.Regs) : AddressRoutine(a, shape.Regs);
        a.Bind(address2);
        AddressRoutine(a, shape.Regs);
        a.Bind(begin);
        BeginRoutine(a, shape.BeginCallsLastWarp ? lastWarp : other, shape.BeginLock, shape.BeginTag,
                     shape.LoopAtFirstLoad);
        a.Bind(end);
        EndRoutine(a, lastWarp, shape.Regs.Low, shape.Regs.Added);
        a.Bind(lastWarp);
        LastWarpThread(a);
        a.Bind(other);
        a.Emit(Ret());

        // The decoder reads the program through Host, so the bytes must be in place before Decode.
        Host.Code = a.Bytes();
        DecodedProgram program = Decoder::Decode(Definitions, Host, 0);
        FunctionMatch::RunPass(program);

        std::string kinds;
        const std::pair<GuestAssembler::Label, const char*> names[] = {
            {address, "address"}, {address2, "address2"}, {begin, "begin"},
            {end, "end"},         {lastWarp, "lastWarp"}, {other, "other"},
        };
        // The main function matches none of the labels and is left out of the text.
        for (const DecodedFunction* function : program) {
            for (const auto& [label, name] : names) {
                if (a.AddressOf(label) == function->Address) {
                    kinds += std::string(kinds.empty() ? "" : " ") + name + "=" + KindText(function->Kind);
                }
            }
        }
        return kinds;
    }
};

// The default shape with one change.
template <typename Edit>
Shape With(Edit edit) {
    Shape shape;
    edit(shape);
    return shape;
}

TEST_F(FunctionMatchTest, InterlockRoutinesAreRecognised) {
    struct Case {
        const char* Name;
        Shape Routines;
        const char* Kinds;
    };
    // Without a recognised address routine nothing else is matched, since begin and end are tied
    // to its registers. The last-warp routine becomes NotEmitted only when no ordinary routine
    // still calls it: an unmatched begin or a call from main keeps it Ordinary.
    const Case cases[] = {
        {"all five routines", Shape{}, "address=NotEmitted begin=FSIBegin end=FSIEnd lastWarp=NotEmitted"},
        {"the second address variant", With([](Shape& s) { s.V2 = true; }), "address=NotEmitted begin=FSIBegin end=FSIEnd lastWarp=NotEmitted"},
        {"no address routine", With([](Shape& s) { s.Address = false; }), "begin=Ordinary end=Ordinary lastWarp=Ordinary"},
        {"high half not next to the low half", With([](Shape& s) { s.Regs.High = 9; }),
         "address=Ordinary begin=Ordinary end=Ordinary lastWarp=Ordinary"},
        {"expected value next to the low half", With([](Shape& s) { s.Regs.Added = 5; }),
         "address=Ordinary begin=Ordinary end=Ordinary lastWarp=Ordinary"},
        {"only the first address routine counts", With([](Shape& s) { s.SecondAddress = true; }),
         "address=NotEmitted address2=Ordinary begin=FSIBegin end=FSIEnd lastWarp=NotEmitted"},
        {"lock word read through another register", With([](Shape& s) { s.BeginLock = 8; }),
         "address=NotEmitted begin=Ordinary end=FSIEnd lastWarp=Ordinary"},
        {"tag compared with another register", With([](Shape& s) { s.BeginTag = 9; }),
         "address=NotEmitted begin=Ordinary end=FSIEnd lastWarp=Ordinary"},
        {"begin calling something else", With([](Shape& s) { s.BeginCallsLastWarp = false; }),
         "address=NotEmitted begin=Ordinary end=FSIEnd other=Ordinary lastWarp=NotEmitted"},
        {"loop label before the first load", With([](Shape& s) { s.LoopAtFirstLoad = true; }),
         "address=NotEmitted begin=Ordinary end=FSIEnd lastWarp=Ordinary"},
        {"last-warp routine with another caller", With([](Shape& s) { s.MainCallsLastWarp = true; }),
         "address=NotEmitted lastWarp=Ordinary begin=FSIBegin end=FSIEnd"},
    };
    for (const Case& c : cases) EXPECT_EQ(KindsAfterMatching(c.Routines), c.Kinds) << c.Name;
}

// "Name[use, use]" with "-" for PT/RZ, "in N" for an input and ":1" for destination 1.
std::string TreeText(const FunctionMatch::TreeNode& node) {
    if (node.Type == FunctionMatch::TreeNodeType::Label) return "Label" + std::to_string(node.Order);
    std::string text = GetName(node.Op.Name);
    // Order tells apart nodes that would otherwise look the same, such as the loads before and
    // after the loop label.
    if (node.Order != 0) text += "#" + std::to_string(node.Order);
    std::string uses;
    for (const FunctionMatch::TreeNodeUse& use : node.Uses) {
        std::string one = use.Inverted ? "!" : "";
        if (use.Node) {
            one += TreeText(*use.Node) + (use.Index == 1 ? ":1" : "");
        } else {
            // Index -1 is the constant register or predicate, and anything lower encodes input N
            // as -2 - N: -6 prints as "in 4". Registers and predicates print alike.
            one += use.Index == -1 ? "-" : "in " + std::to_string(-use.Index - 2);
        }
        uses += (uses.empty() ? "" : ", ") + one;
    }
    return text + "[" + uses + "]";
}

TEST_F(FunctionMatchTest, TreesRepeatSharedValuesAndKeepOnlyUnreadValuesOnTop) {
    GuestAssembler a;
    auto lastWarp = a.NewLabel();
    auto begin = a.NewLabel();
    a.Cal(begin);
    a.Emit(Exit());
    a.Bind(begin);
    BeginRoutine(a, lastWarp, 4, 7, false);
    a.Bind(lastWarp);
    LastWarpThread(a);
    Host.Code = a.Bytes();
    DecodedProgram program = Decoder::Decode(Definitions, Host, 0);

    std::string text;
    for (const FunctionMatch::TreeNode* node :
         FunctionMatch::BuildTree(program.GetFunctionByAddress(a.AddressOf(begin))->Blocks()).TopLevel) {
        text += TreeText(*node) + "\n";
    }
    // P1 is written by the callee, so within this routine it shows up as an input, just like the
    // lock and tag registers 4 and 7. The load after the label is a node of its own, Ldg#1,
    // because memory may have changed.
    EXPECT_EQ(text,
              "Cal[]\n"
              "Ret[!in 1]\n"
              "Ret[Isetp[-, -, Shr[-, Ldg[-, in 4]], in 7]]\n"
              "Label0\n"
              "Bra[!Isetp[-, -, Shr[-, Ldg#1[-, in 4]], in 7], Label0]\n"
              "Ret[-]\n");

    text.clear();
    for (const FunctionMatch::TreeNode* node :
         FunctionMatch::BuildTree(program.GetFunctionByAddress(a.AddressOf(lastWarp))->Blocks()).TopLevel) {
        text += TreeText(*node) + "\n";
    }
    // Each value but P1 is read by a later instruction, so the whole routine folds into the one
    // comparison that sets P1, plus the return. The :1 marks are register results of instructions
    // whose first destination is a predicate.
    EXPECT_EQ(text,
              "Isetp[-, -, Flo[-, Vote[-, Isetp[-, -, Lop[-, -, S2r[-]]:1, -]]:1], S2r[-]]\n"
              "Ret[-]\n");
}

}  // namespace
