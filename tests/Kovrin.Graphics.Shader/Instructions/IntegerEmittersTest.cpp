// The integer, bit-field, shift, condition-code, video, predicate, barrier, warp and multifunction
// instructions as the IR they emit: one compute program of one instruction (and EXIT) per case,
// its IR as text.

#include "tests/Kovrin.Graphics.Shader/Instructions/OneInstructionCases.h"

#include <iostream>

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;

namespace {

using IntegerEmitters = OneInstructionCases;
using Id = InstEmitterId;

// Temporaries are numbered in order of emission, so an added, dropped or moved instruction
// renumbers the lines after it. Constants are not folded: later cases expect operations on two
// literals as they stand. Imm20 operands are sign-extended here, so 0xFFFFF prints as -1. In IADD
// the two bits at 48 negate B (1) or A (2), and the value 3 negates neither. IADD32I has the same
// field at 55. The destination copy comes after the flag writes, so a destination that is also a
// source still holds its old value when the flags are worked out.
TEST_F(IntegerEmitters, AdditionsInEveryFormWithCarryAndFlags) {
    Check({
        {"IADD R", Word(Id::IaddR, Rd(0) | Ra(1) | Rb(2)),
         "%0 = Add R1, R2\n" "R0 = Copy %0\n"},
        {"IADD I negative", Word(Id::IaddI, Rd(0) | Ra(1) | Imm20(0xFFFFF)),
         "%0 = Add R1, -1\n" "R0 = Copy %0\n"},
        {"IADD C neg B", Word(Id::IaddC, Rd(0) | Ra(1) | Cbuf(3, 5) | At(48, 1)),
         "%0 = Negate cb3[5]\n" "%1 = Add R1, %0\n" "R0 = Copy %1\n"},
        {"IADD32I neg A", Word(Id::Iadd32i, Rd(0) | Ra(1) | Imm32(7) | At(55, 2)),
         "%0 = Negate R1\n" "%1 = Add %0, 7\n" "R0 = Copy %1\n"},
        {"IADD R mode 3", Word(Id::IaddR, Rd(0) | Ra(1) | Rb(2) | At(48, 3)),
         "%0 = Add R1, R2\n" "R0 = Copy %0\n"},
        {"IADD.X.CC", Word(Id::IaddR, Rd(0) | Ra(1) | Rb(2) | Bit(43) | Bit(47)),
         "%0 = Add R1, R2\n" "%1 = BitwiseAnd C, 1\n" "%2 = Add %0, %1\n" "%3 = CompareLessU32 %2, R1\n" "%4 = CompareEqual %2, R1\n" "%5 = BitwiseAnd %4, C\n" "%6 = BitwiseOr %5, %3\n" "C = Copy %6\n" "%7 = BitwiseExclusiveOr %2, R1\n" "%8 = BitwiseExclusiveOr R1, R2\n" "%9 = BitwiseNot %8\n" "%10 = BitwiseAnd %7, %9\n" "%11 = CompareLess %10, 0\n" "V = Copy %11\n" "%12 = CompareEqual %2, 0\n" "%13 = BitwiseAnd %12, Z\n" "Z = Copy %13\n" "%14 = CompareLess %2, 0\n" "N = Copy %14\n" "R0 = Copy %2\n"},
        {"IADD.CC", Word(Id::IaddR, Rd(0) | Ra(1) | Rb(2) | Bit(47)),
         "%0 = Add R1, R2\n" "%1 = CompareLessU32 %0, R1\n" "C = Copy %1\n" "%2 = BitwiseExclusiveOr %0, R1\n" "%3 = BitwiseExclusiveOr R1, R2\n" "%4 = BitwiseNot %3\n" "%5 = BitwiseAnd %2, %4\n" "%6 = CompareLess %5, 0\n" "V = Copy %6\n" "%7 = CompareEqual %0, 0\n" "Z = Copy %7\n" "%8 = CompareLess %0, 0\n" "N = Copy %8\n" "R0 = Copy %0\n"},
        {"IADD3 R shift parts neg", Word(Id::Iadd3R, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(37, 1) | At(35, 2) | At(33, 1) | Bit(49)),
         "%0 = ShiftRightU32 R1, 16\n" "%1 = BitwiseAnd R2, 65535\n" "%2 = Negate R3\n" "%3 = Add %0, %1\n" "%4 = ShiftRightU32 %3, 16\n" "%5 = Add %4, %2\n" "R0 = Copy %5\n"},
        {"IADD3 I", Word(Id::Iadd3I, Rd(0) | Ra(1) | Imm20(16) | Rc(3) | Bit(51)),
         "%0 = Negate R1\n" "%1 = Add %0, 16\n" "%2 = Add %1, R3\n" "R0 = Copy %2\n"},
        {"IADD3 C", Word(Id::Iadd3C, Rd(0) | Ra(1) | Cbuf(1, 2) | Rc(3)),
         "%0 = Add R1, cb1[2]\n" "%1 = Add %0, R3\n" "R0 = Copy %1\n"},
        {"ISCADD R neg A", Word(Id::IscaddR, Rd(0) | Ra(1) | Rb(2) | At(39, 4) | At(48, 2) | Bit(47)),
         "%0 = ShiftLeft R1, 4\n" "%1 = Negate %0\n" "%2 = Add %1, R2\n" "%3 = CompareLessU32 %2, %1\n" "C = Copy %3\n" "%4 = BitwiseExclusiveOr %2, %1\n" "%5 = BitwiseExclusiveOr %1, R2\n" "%6 = BitwiseNot %5\n" "%7 = BitwiseAnd %4, %6\n" "%8 = CompareLess %7, 0\n" "V = Copy %8\n" "%9 = CompareEqual %2, 0\n" "Z = Copy %9\n" "%10 = CompareLess %2, 0\n" "N = Copy %10\n" "R0 = Copy %2\n"},
        {"ISCADD I", Word(Id::IscaddI, Rd(0) | Ra(1) | Imm20(3) | At(39, 2)),
         "%0 = ShiftLeft R1, 2\n" "%1 = Add %0, 3\n" "R0 = Copy %1\n"},
        {"ISCADD C", Word(Id::IscaddC, Rd(0) | Ra(1) | Cbuf(0, 4) | At(39, 1) | At(48, 1)),
         "%0 = ShiftLeft R1, 1\n" "%1 = Negate cb0[4]\n" "%2 = Add %0, %1\n" "R0 = Copy %2\n"},
        {"ISCADD32I", Word(Id::Iscadd32i, Rd(0) | Ra(1) | Imm32(100) | At(53, 3)),
         "%0 = ShiftLeft R1, 3\n" "%1 = Add %0, 100\n" "R0 = Copy %1\n"},
        {"LEA R neg", Word(Id::LeaR, Rd(0) | Ra(1) | Rb(2) | At(39, 2) | Bit(45)),
         "%0 = ShiftLeft R1, 2\n" "%1 = Negate %0\n" "%2 = Add %1, R2\n" "R0 = Copy %2\n"},
        {"LEA I", Word(Id::LeaI, Rd(0) | Ra(1) | Imm20(8) | At(39, 4)),
         "%0 = ShiftLeft R1, 4\n" "%1 = Add %0, 8\n" "R0 = Copy %1\n"},
        {"LEA C", Word(Id::LeaC, Rd(0) | Ra(1) | Cbuf(2, 0) | At(39, 4)),
         "%0 = ShiftLeft R1, 4\n" "%1 = Add %0, cb2[0]\n" "R0 = Copy %1\n"},
        {"LEA.HI R", Word(Id::LeaHiR, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(28, 4)),
         "%0 = ShiftLeft R1, 4\n" "%1 = ShiftRightU32 R1, 28\n" "%2 = ShiftLeft R3, 4\n" "%3 = BitwiseOr %1, %2\n" "%4 = Add %3, R2\n" "R0 = Copy %4\n"},
        {"LEA.HI R shift 0 neg", Word(Id::LeaHiR, Rd(0) | Ra(1) | Rb(2) | Rc(3) | Bit(37)),
         "%0 = ShiftLeft R1, 0\n" "%1 = ShiftLeft R3, 0\n" "%2 = BitwiseOr 0, %1\n" "%3 = BitwiseNot %0\n" "%4 = Add %3, 1\n" "%5 = CompareLessU32 %4, %3\n" "%6 = Negate %5\n" "%7 = BitwiseNot %2\n" "%8 = Add %7, %6\n" "%9 = Add %8, R2\n" "R0 = Copy %9\n"},
        {"LEA.HI C", Word(Id::LeaHiC, Rd(0) | Ra(1) | Cbuf(1, 1) | Rc(3) | At(51, 2)),
         "%0 = ShiftLeft R1, 2\n" "%1 = ShiftRightU32 R1, 30\n" "%2 = ShiftLeft R3, 2\n" "%3 = BitwiseOr %1, %2\n" "%4 = Add %3, cb1[1]\n" "R0 = Copy %4\n"},
    });
}

// The low 32 bits of a product are the same for signed and unsigned operands, so signedness shows
// only in the high-word cases. For IMAD bit 54 picks the high word, bit 48 makes A signed and bit
// 53 makes B signed; IMUL uses bit 39 for the high word and bit 41 for a signed B. A mixed product
// starts from the unsigned high word and adds (signed operand >> 31) times the other one. With A =
// -1 and B = 2 the unsigned high word is 1, the correction is -2, and the result -1 is the high
// word of -2.
TEST_F(IntegerEmitters, MultipliesBySignednessAndHalf) {
    Check({
        {"IMAD R", Word(Id::ImadR, Rd(0) | Ra(1) | Rb(2) | Rc(3)),
         "%0 = Multiply R1, R2\n" "%1 = Add %0, R3\n" "R0 = Copy %1\n"},
        {"IMAD I neg C", Word(Id::ImadI, Rd(0) | Ra(1) | Imm20(5) | Rc(3) | At(51, 1)),
         "%0 = Negate R3\n" "%1 = Multiply R1, 5\n" "%2 = Add %1, %0\n" "R0 = Copy %2\n"},
        {"IMAD C neg B", Word(Id::ImadC, Rd(0) | Ra(1) | Cbuf(0, 2) | Rc(3) | At(51, 2)),
         "%0 = Negate cb0[2]\n" "%1 = Multiply R1, %0\n" "%2 = Add %1, R3\n" "R0 = Copy %2\n"},
        {"IMAD RC", Word(Id::ImadRc, Rd(0) | Ra(1) | Cbuf(0, 2) | Rc(3)),
         "%0 = Multiply R1, R3\n" "%1 = Add %0, cb0[2]\n" "R0 = Copy %1\n"},
        {"IMAD32I accumulates", Word(Id::Imad32i, Rd(4) | Ra(1) | Imm32(3)),
         "%0 = Multiply R1, 3\n" "%1 = Add %0, R4\n" "R4 = Copy %1\n"},
        {"IMAD.HI S S", Word(Id::ImadR, Rd(0) | Ra(1) | Rb(2) | Rc(3) | Bit(54) | Bit(48) | Bit(53)),
         "%0 = MultiplyHighS32 R1, R2\n" "%1 = Add %0, R3\n" "R0 = Copy %1\n"},
        {"IMAD.HI U U", Word(Id::ImadR, Rd(0) | Ra(1) | Rb(2) | Rc(3) | Bit(54)),
         "%0 = MultiplyHighU32 R1, R2\n" "%1 = Add %0, R3\n" "R0 = Copy %1\n"},
        {"IMAD.HI S U", Word(Id::ImadR, Rd(0) | Ra(1) | Rb(2) | Rc(3) | Bit(54) | Bit(48)),
         "%0 = ShiftRightS32 R1, 31\n" "%1 = Multiply R2, %0\n" "%2 = MultiplyHighU32 R1, R2\n" "%3 = Add %1, %2\n" "%4 = Add %3, R3\n" "R0 = Copy %4\n"},
        {"IMAD C = RZ", Word(Id::ImadR, Rd(0) | Ra(1) | Rb(2) | Rc(255)),
         "%0 = Multiply R1, R2\n" "R0 = Copy %0\n"},
        {"IMUL R", Word(Id::ImulR, Rd(0) | Ra(1) | Rb(2)),
         "%0 = Multiply R1, R2\n" "R0 = Copy %0\n"},
        {"IMUL I", Word(Id::ImulI, Rd(0) | Ra(1) | Imm20(9)),
         "%0 = Multiply R1, 9\n" "R0 = Copy %0\n"},
        {"IMUL C hi U S", Word(Id::ImulC, Rd(0) | Ra(1) | Cbuf(0, 2) | Bit(39) | Bit(41)),
         "%0 = ShiftRightS32 cb0[2], 31\n" "%1 = Multiply R1, %0\n" "%2 = MultiplyHighU32 R1, cb0[2]\n" "%3 = Add %1, %2\n" "R0 = Copy %3\n"},
        {"IMUL32I", Word(Id::Imul32i, Rd(0) | Ra(1) | Imm32(0x10000)),
         "%0 = Multiply R1, 65536\n" "R0 = Copy %0\n"},
    });
}

TEST_F(IntegerEmitters, XmadHalvesModesAndMerge) {
    Check({
        {"XMAD R", Word(Id::XmadR, Rd(0) | Ra(1) | Rb(2) | Rc(3)),
         "%0 = BitwiseAnd R1, 65535\n" "%1 = BitwiseAnd R2, 65535\n" "%2 = Multiply %0, %1\n" "%3 = Add %2, R3\n" "R0 = Copy %3\n"},
        {"XMAD R hi signed psl", Word(Id::XmadR, Rd(0) | Ra(1) | Rb(2) | Rc(3) | Bit(53) | Bit(35) | Bit(48) | Bit(49) | Bit(36)),
         "%0 = ShiftRightS32 R1, 16\n" "%1 = ShiftRightS32 R2, 16\n" "%2 = Multiply %0, %1\n" "%3 = ShiftLeft %2, 16\n" "%4 = Add %3, R3\n" "R0 = Copy %4\n"},
        {"XMAD R clo", Word(Id::XmadR, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(50, 1)),
         "%0 = BitwiseAnd R1, 65535\n" "%1 = BitwiseAnd R2, 65535\n" "%2 = Multiply %0, %1\n" "%3 = BitwiseAnd R3, 65535\n" "%4 = Add %2, %3\n" "R0 = Copy %4\n"},
        {"XMAD R chi", Word(Id::XmadR, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(50, 2)),
         "%0 = BitwiseAnd R1, 65535\n" "%1 = BitwiseAnd R2, 65535\n" "%2 = Multiply %0, %1\n" "%3 = ShiftRightU32 R3, 16\n" "%4 = Add %2, %3\n" "R0 = Copy %4\n"},
        {"XMAD R csfu", Word(Id::XmadR, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(50, 3) | Bit(48)),
         "%0 = BitfieldExtractS32 R1, 0, 16\n" "%1 = BitwiseAnd R2, 65535\n" "%2 = Multiply %0, %1\n" "%3 = ShiftRightU32 %0, 31\n" "%4 = ShiftLeft %3, 16\n" "%5 = ShiftRightU32 %1, 31\n" "%6 = ShiftLeft %5, 16\n" "%7 = Add %4, %6\n" "%8 = Subtract R3, %7\n" "%9 = Add %2, %8\n" "R0 = Copy %9\n"},
        {"XMAD R cbcc", Word(Id::XmadR, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(50, 4)),
         "%0 = BitwiseAnd R1, 65535\n" "%1 = BitwiseAnd R2, 65535\n" "%2 = Multiply %0, %1\n" "%3 = ShiftLeft R2, 16\n" "%4 = Add R3, %3\n" "%5 = Add %2, %4\n" "R0 = Copy %5\n"},
        {"XMAD R mode 5", Word(Id::XmadR, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(50, 5)),
         "%0 = BitwiseAnd R1, 65535\n" "%1 = BitwiseAnd R2, 65535\n" "%2 = Multiply %0, %1\n"},
        {"XMAD R mrg X CC", Word(Id::XmadR, Rd(0) | Ra(1) | Rb(2) | Rc(3) | Bit(37) | Bit(38) | Bit(47)),
         "%0 = BitwiseAnd R1, 65535\n" "%1 = BitwiseAnd R2, 65535\n" "%2 = Multiply %0, %1\n" "%3 = Add %2, R3\n" "%4 = BitwiseAnd C, 1\n" "%5 = Add %3, %4\n" "%6 = CompareLessU32 %5, %2\n" "%7 = CompareEqual %5, %2\n" "%8 = BitwiseAnd %7, C\n" "%9 = BitwiseOr %8, %6\n" "C = Copy %9\n" "%10 = BitwiseExclusiveOr %5, %2\n" "%11 = BitwiseExclusiveOr %2, R3\n" "%12 = BitwiseNot %11\n" "%13 = BitwiseAnd %10, %12\n" "%14 = CompareLess %13, 0\n" "V = Copy %14\n" "%15 = CompareEqual %5, 0\n" "%16 = BitwiseAnd %15, Z\n" "Z = Copy %16\n" "%17 = CompareLess %5, 0\n" "N = Copy %17\n" "%18 = BitwiseAnd %5, 65535\n" "%19 = ShiftLeft R2, 16\n" "%20 = BitwiseOr %18, %19\n" "R0 = Copy %20\n"},
        {"XMAD I", Word(Id::XmadI, Rd(0) | Ra(1) | At(20, 0xFFFF) | Rc(3)),
         "%0 = BitwiseAnd R1, 65535\n" "%1 = BitwiseAnd 65535, 65535\n" "%2 = Multiply %0, %1\n" "%3 = Add %2, R3\n" "R0 = Copy %3\n"},
        {"XMAD C", Word(Id::XmadC, Rd(0) | Ra(1) | Cbuf(1, 2) | Rc(3) | Bit(52) | Bit(56)),
         "%0 = BitwiseAnd R1, 65535\n" "%1 = ShiftRightU32 cb1[2], 16\n" "%2 = Multiply %0, %1\n" "%3 = Add %2, R3\n" "%4 = BitwiseAnd %3, 65535\n" "%5 = ShiftLeft cb1[2], 16\n" "%6 = BitwiseOr %4, %5\n" "R0 = Copy %6\n"},
        {"XMAD RC", Word(Id::XmadRc, Rd(0) | Ra(1) | Cbuf(1, 2) | Rc(3) | At(50, 1)),
         "%0 = BitwiseAnd R1, 65535\n" "%1 = BitwiseAnd R3, 65535\n" "%2 = Multiply %0, %1\n" "%3 = BitwiseAnd cb1[2], 65535\n" "%4 = Add %2, %3\n" "R0 = Copy %4\n"},
    });
}

// The condition at bit 49 runs 1 less, 2 equal, 3 less or equal, 4 greater, 5 not equal, 6 greater
// or equal; 0 and 7 become the constants 0 and -1 with no compare. Bit 48 makes the ordered
// compares signed. ICMP tests C against 0 and picks A when true, else B; in its RC form the
// constant buffer value is tested and the register is the second choice. ISET writes 0 or -1, or
// with bit 44 the float 1.0 (1065353216), and then its flags use float compares.
TEST_F(IntegerEmitters, ComparisonsAndMinimumMaximum) {
    Check({
        {"ICMP R lt signed", Word(Id::IcmpR, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(49, 1) | Bit(48)),
         "%0 = CompareLess R3, 0\n" "%1 = ConditionalSelect %0, R1, R2\n" "R0 = Copy %1\n"},
        {"ICMP I T", Word(Id::IcmpI, Rd(0) | Ra(1) | Imm20(4) | Rc(3) | At(49, 7)),
         "%0 = ConditionalSelect -1, R1, 4\n" "R0 = Copy %0\n"},
        {"ICMP C F", Word(Id::IcmpC, Rd(0) | Ra(1) | Cbuf(0, 1) | Rc(3)),
         "%0 = ConditionalSelect 0, R1, cb0[1]\n" "R0 = Copy %0\n"},
        {"ICMP RC le", Word(Id::IcmpRc, Rd(0) | Ra(1) | Cbuf(0, 1) | Rc(3) | At(49, 3)),
         "%0 = CompareLessOrEqualU32 cb0[1], 0\n" "%1 = ConditionalSelect %0, R1, R3\n" "R0 = Copy %1\n"},
        {"ISET R ge unsigned and P1", Word(Id::IsetR, Rd(0) | Ra(1) | Rb(2) | At(49, 6) | At(39, 1)),
         "%0 = CompareGreaterOrEqualU32 R1, R2\n" "%1 = BitwiseAnd %0, P1\n" "R0 = Copy %1\n"},
        {"ISET I bval cc", Word(Id::IsetI, Rd(0) | Ra(1) | Imm20(3) | At(49, 2) | At(39, 7) | At(45, 3) | Bit(44) | Bit(47)),
         "%0 = CompareEqual R1, 3\n" "%1 = ConditionalSelect %0, 1065353216, 0\n" "R0 = Copy %1\n" "%2 = CompareEqual.FP32 %1, 0\n" "Z = Copy %2\n" "%3 = CompareLess.FP32 %1, 0\n" "N = Copy %3\n"},
        {"ISET C X CC", Word(Id::IsetC, Rd(0) | Ra(1) | Cbuf(0, 0) | At(49, 5) | At(39, 7) | At(45, 3) | Bit(43) | Bit(47) | Bit(48)),
         "%0 = CompareNotEqual R1, cb0[0]\n" "%1 = BitwiseNot Z\n" "%2 = BitwiseOr %0, %1\n" "R0 = Copy %2\n" "%3 = CompareEqual %2, 0\n" "%4 = BitwiseAnd %3, Z\n" "Z = Copy %4\n" "%5 = CompareLess %2, 0\n" "N = Copy %5\n"},
        {"ISETP R op 3", Word(Id::IsetpR, At(3, 0) | At(0, 1) | Ra(1) | Rb(2) | At(49, 4) | Bit(48) | At(39, 2) | At(45, 3)),
         "%0 = CompareGreater R1, R2\n" "%1 = BitwiseNot %0\n" "P0 = Copy %0\n" "P1 = Copy %1\n"},
        {"ISETP I X eq", Word(Id::IsetpI, At(3, 0) | At(0, 7) | Ra(1) | Imm20(0) | At(49, 2) | At(39, 7) | Bit(43)),
         "%0 = CompareEqual R1, 0\n" "%1 = BitwiseAnd %0, Z\n" "%2 = BitwiseNot %1\n" "%3 = BitwiseAnd %1, -1\n" "%4 = BitwiseAnd %2, -1\n" "P0 = Copy %3\n"},
        {"ISETP C X lt or !P2", Word(Id::IsetpC, At(3, 2) | At(0, 3) | Ra(1) | Cbuf(0, 0) | At(49, 1) | At(39, 2) | Bit(42) | Bit(43) | At(45, 1)),
         "%0 = CompareLessU32 R1, cb0[0]\n" "%1 = CompareEqual R1, cb0[0]\n" "%2 = BitwiseNot C\n" "%3 = BitwiseAnd %1, %2\n" "%4 = BitwiseOr %0, %3\n" "%5 = BitwiseNot %4\n" "%6 = BitwiseNot P2\n" "%7 = BitwiseOr %4, %6\n" "%8 = BitwiseOr %5, %6\n" "P2 = Copy %7\n" "P3 = Copy %8\n"},
        {"IMNMX R signed", Word(Id::ImnmxR, Rd(0) | Ra(1) | Rb(2) | At(39, 7) | Bit(48)),
         "%0 = Minimum R1, R2\n" "%1 = Maximum R1, R2\n" "%2 = ConditionalSelect -1, %0, %1\n" "R0 = Copy %2\n"},
        {"IMNMX I !PT", Word(Id::ImnmxI, Rd(0) | Ra(1) | Imm20(9) | At(39, 7) | Bit(42) | Bit(47)),
         "%0 = BitwiseNot -1\n" "%1 = MinimumU32 R1, 9\n" "%2 = MaximumU32 R1, 9\n" "%3 = ConditionalSelect %0, %1, %2\n" "R0 = Copy %3\n" "%4 = CompareEqual %3, 0\n" "Z = Copy %4\n" "%5 = CompareLess %3, 0\n" "N = Copy %5\n"},
        {"IMNMX C", Word(Id::ImnmxC, Rd(0) | Ra(1) | Cbuf(0, 3) | At(39, 0)),
         "%0 = MinimumU32 R1, cb0[3]\n" "%1 = MaximumU32 R1, cb0[3]\n" "%2 = ConditionalSelect P0, %0, %1\n" "R0 = Copy %2\n"},
    });
}

// LOP takes its operation from bit 41: 0 AND, 1 OR, 2 XOR, 3 pass B. Bit 39 inverts A and bit 40
// inverts B before the operation, so pass B with bit 40 gives ~B. The field at 44 tests the result
// for zero (2) or nonzero (3) and the predicate at 48 receives it, written ahead of the register.
// With flags requested, logic touches just Z and N; C and V keep their values, and bit 43 merely
// ANDs the old Z into the new one.
TEST_F(IntegerEmitters, LogicAndTruthTables) {
    // Predicate 7: no predicate write.
    auto lop3 = [](uint32_t table) { return Word(Id::Lop3R, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(28, table) | At(48, 7)); };
    Check({
        {"LOP R and", Word(Id::LopR, Rd(0) | Ra(1) | Rb(2) | At(48, 7)),
         "%0 = BitwiseAnd R1, R2\n" "R0 = Copy %0\n"},
        {"LOP I or not A", Word(Id::LopI, Rd(0) | Ra(1) | Imm20(0xF0) | At(41, 1) | Bit(39) | At(48, 7)),
         "%0 = BitwiseNot R1\n" "%1 = BitwiseOr %0, 240\n" "R0 = Copy %1\n"},
        {"LOP C pass B zero pred", Word(Id::LopC, Rd(0) | Ra(1) | Cbuf(0, 0) | At(41, 3) | Bit(40) | At(44, 2) | At(48, 0)),
         "%0 = BitwiseNot cb0[0]\n" "%1 = CompareEqual %0, 0\n" "P0 = Copy %1\n" "R0 = Copy %0\n"},
        {"LOP R xor CC X nonzero", Word(Id::LopR, Rd(0) | Ra(1) | Rb(2) | At(41, 2) | Bit(43) | Bit(47) | At(44, 3) | At(48, 1)),
         "%0 = BitwiseExclusiveOr R1, R2\n" "%1 = CompareNotEqual %0, 0\n" "P1 = Copy %1\n" "R0 = Copy %0\n" "%2 = CompareEqual %0, 0\n" "%3 = BitwiseAnd %2, Z\n" "Z = Copy %3\n" "%4 = CompareLess %0, 0\n" "N = Copy %4\n"},
        {"LOP32I and", Word(Id::Lop32i, Rd(0) | Ra(1) | Imm32(0xFF)),
         "%0 = BitwiseAnd R1, 255\n" "R0 = Copy %0\n"},
        {"LOP3 F0", lop3(0xF0),
         "R0 = Copy R1\n"},
        {"LOP3 0F", lop3(0x0F),
         "%0 = BitwiseNot R1\n" "R0 = Copy %0\n"},
        {"LOP3 CC", lop3(0xCC),
         "R0 = Copy R2\n"},
        {"LOP3 AA", lop3(0xAA),
         "R0 = Copy R3\n"},
        {"LOP3 D8", lop3(0xD8),
         "%0 = BitwiseAnd R3, R2\n" "%1 = BitwiseNot R3\n" "%2 = BitwiseAnd %1, R1\n" "%3 = BitwiseOr %0, %2\n" "R0 = Copy %3\n"},
        {"LOP3 96", lop3(0x96),
         "%0 = BitwiseExclusiveOr R2, R3\n" "%1 = BitwiseExclusiveOr R1, %0\n" "R0 = Copy %1\n"},
        {"LOP3 00", lop3(0x00),
         "R0 = Copy 0\n"},
        {"LOP3 R pred", Word(Id::Lop3R, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(28, 0xC0) | At(36, 3) | At(48, 2)),
         "%0 = BitwiseAnd R1, R2\n" "%1 = CompareNotEqual %0, 0\n" "P2 = Copy %1\n" "R0 = Copy %0\n"},
        {"LOP3 I", Word(Id::Lop3I, Rd(0) | Ra(1) | Imm20(0xFF) | Rc(3) | At(48, 0x80) | Bit(47)),
         "%0 = BitwiseAnd 255, R3\n" "%1 = BitwiseAnd R1, %0\n" "R0 = Copy %1\n" "%2 = CompareEqual %1, 0\n" "Z = Copy %2\n" "%3 = CompareLess %1, 0\n" "N = Copy %3\n"},
        {"LOP3 C", Word(Id::Lop3C, Rd(0) | Ra(1) | Cbuf(0, 1) | Rc(3) | At(48, 0xFE)),
         "%0 = BitwiseOr cb0[1], R3\n" "%1 = BitwiseOr R1, %0\n" "R0 = Copy %1\n"},
    });
}

// BFE and BFI read one control operand: the low byte is the offset and the next byte the width, so
// 0x0804 means 8 bits from bit 4 and 0x1010 means 16 bits from bit 16. Bit reversal in BFE comes
// before the extraction. BFI inserts A into C, except that the RC form takes its control from the
// register and its base from the constant buffer. FLO with bit 41 reverses the value and finds the
// lowest set bit, which counts from the top: for 0x100 the highest set bit is 8 and the answer is
// 23.
TEST_F(IntegerEmitters, BitFieldsAndShifts) {
    Check({
        {"BFE R", Word(Id::BfeR, Rd(0) | Ra(1) | Rb(2)),
         "%0 = BitwiseAnd R2, 255\n" "%1 = BitfieldExtractU32 R2, 8, 8\n" "%2 = BitfieldExtractU32 R1, %0, %1\n" "R0 = Copy %2\n"},
        {"BFE I signed brev", Word(Id::BfeI, Rd(0) | Ra(1) | Imm20(0x0804) | Bit(48) | Bit(40)),
         "%0 = BitfieldReverse R1\n" "%1 = BitwiseAnd 2052, 255\n" "%2 = BitfieldExtractU32 2052, 8, 8\n" "%3 = BitfieldExtractS32 %0, %1, %2\n" "R0 = Copy %3\n"},
        {"BFE C", Word(Id::BfeC, Rd(0) | Ra(1) | Cbuf(0, 0)),
         "%0 = BitwiseAnd cb0[0], 255\n" "%1 = BitfieldExtractU32 cb0[0], 8, 8\n" "%2 = BitfieldExtractU32 R1, %0, %1\n" "R0 = Copy %2\n"},
        {"BFI R", Word(Id::BfiR, Rd(0) | Ra(1) | Rb(2) | Rc(3)),
         "%0 = BitwiseAnd R2, 255\n" "%1 = BitfieldExtractU32 R2, 8, 8\n" "%2 = BitfieldInsert R3, R1, %0, %1\n" "R0 = Copy %2\n"},
        {"BFI I", Word(Id::BfiI, Rd(0) | Ra(1) | Imm20(0x1010) | Rc(3)),
         "%0 = BitwiseAnd 4112, 255\n" "%1 = BitfieldExtractU32 4112, 8, 8\n" "%2 = BitfieldInsert R3, R1, %0, %1\n" "R0 = Copy %2\n"},
        {"BFI C", Word(Id::BfiC, Rd(0) | Ra(1) | Cbuf(0, 0) | Rc(3)),
         "%0 = BitwiseAnd cb0[0], 255\n" "%1 = BitfieldExtractU32 cb0[0], 8, 8\n" "%2 = BitfieldInsert R3, R1, %0, %1\n" "R0 = Copy %2\n"},
        {"BFI RC", Word(Id::BfiRc, Rd(0) | Ra(1) | Cbuf(0, 0) | Rc(3)),
         "%0 = BitwiseAnd R3, 255\n" "%1 = BitfieldExtractU32 R3, 8, 8\n" "%2 = BitfieldInsert cb0[0], R1, %0, %1\n" "R0 = Copy %2\n"},
        {"FLO R", Word(Id::FloR, Rd(0) | Rb(2)),
         "%0 = FindMSBU32 R2\n" "R0 = Copy %0\n"},
        {"FLO I signed", Word(Id::FloI, Rd(0) | Imm20(0x100) | Bit(48)),
         "%0 = FindMSBS32 256\n" "R0 = Copy %0\n"},
        {"FLO C sh neg", Word(Id::FloC, Rd(0) | Cbuf(0, 0) | Bit(41) | Bit(40) | Bit(48)),
         "%0 = BitwiseNot cb0[0]\n" "%1 = BitfieldReverse %0\n" "%2 = FindLSB %1\n" "R0 = Copy %2\n"},
        {"POPC R", Word(Id::PopcR, Rd(0) | Rb(2)),
         "%0 = BitCount R2\n" "R0 = Copy %0\n"},
        {"POPC I neg", Word(Id::PopcI, Rd(0) | Imm20(0xF) | Bit(40)),
         "%0 = BitwiseNot 15\n" "%1 = BitCount %0\n" "R0 = Copy %1\n"},
        {"POPC C", Word(Id::PopcC, Rd(0) | Cbuf(0, 0)),
         "%0 = BitCount cb0[0]\n" "R0 = Copy %0\n"},
        {"SHF.L R 32", Word(Id::ShfLR, Rd(0) | Ra(1) | Rb(2) | Rc(3)),
         "%0 = ShiftLeft R3, R2\n" "%1 = Subtract 31, R2\n" "%2 = ShiftRightU32 R1, 1\n" "%3 = ShiftRightU32 %2, %1\n" "%4 = BitwiseOr %0, %3\n" "%5 = CompareLessU32 R2, 32\n" "%6 = ConditionalSelect %5, %4, 0\n" "R0 = Copy %6\n"},
        {"SHF.R R 64 signed M CC", Word(Id::ShfRR, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(37, 3) | Bit(50) | Bit(47)),
         "%0 = BitwiseAnd R2, 63\n" "%1 = ShiftRightU32 R1, %0\n" "%2 = Subtract 31, %0\n" "%3 = ShiftLeft R3, 1\n" "%4 = ShiftLeft %3, %2\n" "%5 = BitwiseOr %1, %4\n" "%6 = Subtract %0, 32\n" "%7 = ShiftRightS32 R3, %6\n" "%8 = CompareGreaterOrEqualU32 %0, 32\n" "%9 = ConditionalSelect %8, %7, %5\n" "R0 = Copy %9\n" "%10 = CompareEqual %9, 0\n" "Z = Copy %10\n" "%11 = CompareLess %9, 0\n" "N = Copy %11\n"},
        {"SHF.L I 64", Word(Id::ShfLI, Rd(0) | Ra(1) | At(20, 40) | Rc(3) | At(37, 2)),
         "%0 = ShiftLeft R3, 40\n" "%1 = Subtract 31, 40\n" "%2 = ShiftRightU32 R1, 1\n" "%3 = ShiftRightU32 %2, %1\n" "%4 = BitwiseOr %0, %3\n" "%5 = CompareGreaterOrEqualU32 40, 32\n" "%6 = Subtract 40, 32\n" "%7 = ShiftLeft R1, %6\n" "%8 = ConditionalSelect %5, %7, %4\n" "%9 = CompareLessU32 40, 64\n" "%10 = ConditionalSelect %9, %8, 0\n" "R0 = Copy %10\n"},
        {"SHF.R I 64 unsigned", Word(Id::ShfRI, Rd(0) | Ra(1) | At(20, 40) | Rc(3) | At(37, 2)),
         "%0 = ShiftRightU32 R1, 40\n" "%1 = Subtract 31, 40\n" "%2 = ShiftLeft R3, 1\n" "%3 = ShiftLeft %2, %1\n" "%4 = BitwiseOr %0, %3\n" "%5 = Subtract 40, 32\n" "%6 = ShiftRightU32 R3, %5\n" "%7 = CompareGreaterOrEqualU32 40, 32\n" "%8 = ConditionalSelect %7, %6, %4\n" "%9 = CompareLessU32 40, 64\n" "%10 = ConditionalSelect %9, %8, 0\n" "R0 = Copy %10\n"},
        {"SHL R", Word(Id::ShlR, Rd(0) | Ra(1) | Rb(2)),
         "%0 = ShiftLeft R1, R2\n" "%1 = CompareLessU32 R2, 32\n" "%2 = ConditionalSelect %1, %0, 0\n" "R0 = Copy %2\n"},
        {"SHL I M", Word(Id::ShlI, Rd(0) | Ra(1) | Imm20(33) | Bit(39)),
         "%0 = BitwiseAnd 33, 31\n" "%1 = ShiftLeft R1, %0\n" "R0 = Copy %1\n"},
        {"SHL C", Word(Id::ShlC, Rd(0) | Ra(1) | Cbuf(0, 0)),
         "%0 = ShiftLeft R1, cb0[0]\n" "%1 = CompareLessU32 cb0[0], 32\n" "%2 = ConditionalSelect %1, %0, 0\n" "R0 = Copy %2\n"},
        {"SHR R signed", Word(Id::ShrR, Rd(0) | Ra(1) | Rb(2) | Bit(48)),
         "%0 = ShiftRightS32 R1, R2\n" "%1 = CompareLessU32 R2, 32\n" "%2 = ShiftRightS32 R1, 31\n" "%3 = ConditionalSelect %1, %0, %2\n" "R0 = Copy %3\n"},
        {"SHR I brev M", Word(Id::ShrI, Rd(0) | Ra(1) | Imm20(4) | Bit(40) | Bit(39)),
         "%0 = BitfieldReverse R1\n" "%1 = BitwiseAnd 4, 31\n" "%2 = ShiftRightU32 %0, %1\n" "R0 = Copy %2\n"},
        {"SHR C unsigned", Word(Id::ShrC, Rd(0) | Ra(1) | Cbuf(0, 0)),
         "%0 = ShiftRightU32 R1, cb0[0]\n" "%1 = CompareLessU32 cb0[0], 32\n" "%2 = ConditionalSelect %1, %0, 0\n" "R0 = Copy %2\n"},
    });
}

// The condition at bit 8 is built from the flags. Code 1 is (N & ~Z) ^ V, with the AND done before
// the XOR; codes 15 and 25 are the constant -1; code 22 is C. The result then meets the predicate
// at 39 by the operation at 45, where 3 skips the combination. CSETP combines the condition and
// its complement separately, so its two outputs need not be opposites: with P3 clear, !P3 is true
// and both P1 and P2 become true under OR.
TEST_F(IntegerEmitters, ConditionCodesToRegistersAndPredicates) {
    Check({
        {"CSET 15 and P1", Word(Id::Cset, Rd(0) | At(8, 15) | At(39, 1)),
         "%0 = BitwiseAnd -1, P1\n" "R0 = Copy %0\n"},
        {"CSET 1 bval op 3", Word(Id::Cset, Rd(0) | At(8, 1) | At(39, 7) | Bit(44) | At(45, 3)),
         "%0 = BitwiseNot Z\n" "%1 = BitwiseAnd N, %0\n" "%2 = BitwiseExclusiveOr %1, V\n" "%3 = ConditionalSelect %2, 1065353216, 0\n" "R0 = Copy %3\n"},
        {"CSET 25 is always", Word(Id::Cset, Rd(0) | At(8, 25) | At(39, 7) | At(45, 3)),
         "R0 = Copy -1\n"},
        {"CSETP 22 or !P3", Word(Id::Csetp, At(3, 1) | At(0, 2) | At(8, 22) | At(39, 3) | Bit(42) | At(45, 1)),
         "%0 = BitwiseNot C\n" "%1 = BitwiseNot P3\n" "%2 = BitwiseOr C, %1\n" "%3 = BitwiseOr %0, %1\n" "P1 = Copy %2\n" "P2 = Copy %3\n"},
    });
}

// The selects at 36 for A and 28 for B choose a part of the register: 0 and 1 are bytes 0 and 1, 4
// is the low half, 6 the whole word. A byte or half is extracted by a shift and a mask, and the
// shift is emitted even when it is 0. Bit 48 makes A signed, turning the mask into a signed
// extract. Bit 50 says that B is a register; without it B is the 16-bit immediate at bit 20, used
// whole as 65535 or 5 in these cases.
TEST_F(IntegerEmitters, VideoSelectionsAndModes) {
    Check({
        {"VMAD byte x half", Word(Id::Vmad, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(36, 1) | At(28, 4) | Bit(50)),
         "%0 = ShiftRightU32 R1, 8\n" "%1 = BitwiseAnd %0, 255\n" "%2 = ShiftRightU32 R2, 0\n" "%3 = BitwiseAnd %2, 65535\n" "%4 = Multiply %1, %3\n" "%5 = MultiplyHighU32 %1, %3\n" "%6 = Add %4, R3\n" "%7 = CompareLessU32 %6, %4\n" "%8 = Negate %7\n" "%9 = Add %5, %8\n" "R0 = Copy %6\n"},
        {"VMAD imm signed sat shift", Word(Id::Vmad, Rd(0) | Ra(1) | At(20, 0xFFFF) | Rc(3) | At(36, 6) | At(28, 0) | At(51, 1) | Bit(55)),
         "%0 = Multiply R1, 65535\n" "%1 = MultiplyHighU32 R1, 65535\n" "%2 = Add %0, R3\n" "%3 = CompareLessU32 %2, %0\n" "%4 = Negate %3\n" "%5 = Add %1, %4\n" "%6 = ShiftRightU32 %2, 7\n" "%7 = ShiftLeft %5, 25\n" "%8 = BitwiseOr %6, %7\n" "%9 = ShiftRightU32 %5, 7\n" "%10 = ShiftRightS32 %9, 31\n" "%11 = CompareNotEqual %9, 0\n" "%12 = BitwiseNot %10\n" "%13 = ConditionalSelect %11, %12, %8\n" "R0 = Copy %13\n"},
        {"VMAD negated product", Word(Id::Vmad, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(36, 6) | At(28, 6) | Bit(50) | At(53, 2)),
         "%0 = Multiply R1, R2\n" "%1 = MultiplyHighU32 R1, R2\n" "%2 = BitwiseNot %0\n" "%3 = Add %2, 1\n" "%4 = CompareLessU32 %3, %2\n" "%5 = Negate %4\n" "%6 = BitwiseNot %1\n" "%7 = Add %6, %5\n" "%8 = Add %3, R3\n" "%9 = CompareLessU32 %8, %3\n" "%10 = Negate %9\n" "%11 = Add %7, %10\n" "R0 = Copy %8\n"},
        // A is signed byte 0 (select 8), B the whole unsigned register: the high word is corrected.
        {"VMAD mixed signedness", Word(Id::Vmad, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(36, 0) | Bit(48) | At(28, 6) | Bit(50)),
         "%0 = ShiftRightU32 R1, 0\n" "%1 = BitfieldExtractS32 %0, 0, 8\n" "%2 = Multiply %1, R2\n" "%3 = ShiftRightS32 %1, 31\n" "%4 = Multiply R2, %3\n" "%5 = MultiplyHighU32 %1, R2\n" "%6 = Add %4, %5\n" "%7 = Add %2, R3\n" "%8 = CompareLessU32 %7, %2\n" "%9 = Negate %8\n" "%10 = Add %6, %9\n" "R0 = Copy %7\n"},
        {"VMAD plus one", Word(Id::Vmad, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(36, 6) | At(28, 6) | Bit(50) | At(53, 3)),
         "%0 = Multiply R1, R2\n" "%1 = MultiplyHighU32 R1, R2\n" "%2 = Add %0, R3\n" "%3 = CompareLessU32 %2, %0\n" "%4 = Negate %3\n" "%5 = Add %1, %4\n" "%6 = Add %2, 1\n" "%7 = CompareLessU32 %6, %2\n" "%8 = Negate %7\n" "%9 = Add %5, %8\n" "R0 = Copy %6\n"},
        {"VMNMX min unsigned", Word(Id::Vmnmx, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(36, 6) | At(28, 6) | Bit(50) | At(51, 7)),
         "%0 = MinimumU32 R1, R2\n" "R0 = Copy %0\n"},
        {"VMNMX max sat insert", Word(Id::Vmnmx, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(36, 6) | At(28, 6) | Bit(50) | Bit(56) | Bit(55) | Bit(54) | At(51, 1)),
         "%0 = MaximumU32 R1, R2\n" "%1 = MinimumU32 %0, 2147483647\n" "%2 = BitfieldInsert R3, %1, 0, 16\n" "R0 = Copy %2\n"},
        // A is the whole signed register (select 14), B unsigned: B with bit 31 set wins the minimum.
        {"VMNMX mixed minimum", Word(Id::Vmnmx, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(36, 6) | Bit(48) | At(28, 6) | Bit(50) | At(51, 7)),
         "%0 = Minimum R1, R2\n" "%1 = CompareLess R2, 0\n" "%2 = ConditionalSelect %1, R2, %0\n" "R0 = Copy %2\n"},
        {"VMNMX add", Word(Id::Vmnmx, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(36, 4) | At(28, 4) | Bit(50) | At(51, 4)),
         "%0 = ShiftRightU32 R1, 0\n" "%1 = BitwiseAnd %0, 65535\n" "%2 = ShiftRightU32 R2, 0\n" "%3 = BitwiseAnd %2, 65535\n" "%4 = MinimumU32 %1, %3\n" "%5 = Add %4, R3\n" "R0 = Copy %5\n"},
        {"VSETP eq and P1", Word(Id::Vsetp, At(3, 0) | At(0, 1) | Ra(1) | Rb(2) | At(36, 0) | At(28, 0) | Bit(50) | At(43, 2) | At(39, 1)),
         "%0 = ShiftRightU32 R1, 0\n" "%1 = BitwiseAnd %0, 255\n" "%2 = ShiftRightU32 R2, 0\n" "%3 = BitwiseAnd %2, 255\n" "%4 = CompareEqual %1, %3\n" "%5 = BitwiseNot %4\n" "%6 = BitwiseAnd %4, P1\n" "%7 = BitwiseAnd %5, P1\n" "P0 = Copy %6\n" "P1 = Copy %7\n"},
        {"VSETP imm", Word(Id::Vsetp, At(3, 0) | At(0, 7) | Ra(1) | At(20, 5) | At(36, 4) | At(43, 1) | At(39, 7) | At(45, 3)),
         "%0 = ShiftRightU32 R1, 0\n" "%1 = BitwiseAnd %0, 65535\n" "%2 = CompareLessU32 %1, 5\n" "%3 = BitwiseNot %2\n" "P0 = Copy %2\n"},
    });
}

// SEL takes A when its predicate is true; its immediate has bit 19 as the sign, so 0x80000 becomes
// -524288. PSET and PSETP join three predicates in two steps, first those at 12 and 29 by the
// operation at 24, then the one at 39 by the operation at 45. The PSET case is therefore (P1 |
// !P2) ^ !P3, and another grouping would change the value. PSETP sends its main result to
// predicate 7, which discards it, and P1 gets the complement of a value that read the old P1.
TEST_F(IntegerEmitters, PredicatesSelectionAndRegisterPredicateMoves) {
    Check({
        {"SEL R", Word(Id::SelR, Rd(0) | Ra(1) | Rb(2) | At(39, 1)),
         "%0 = ConditionalSelect P1, R1, R2\n" "R0 = Copy %0\n"},
        {"SEL I sign-extends", Word(Id::SelI, Rd(0) | Ra(1) | Imm20(0x80000) | At(39, 7) | Bit(42)),
         "%0 = BitwiseNot -1\n" "%1 = ConditionalSelect %0, R1, -524288\n" "R0 = Copy %1\n"},
        {"SEL C", Word(Id::SelC, Rd(0) | Ra(1) | Cbuf(0, 2) | At(39, 2)),
         "%0 = ConditionalSelect P2, R1, cb0[2]\n" "R0 = Copy %0\n"},
        {"PSET bval", Word(Id::Pset, Rd(0) | At(12, 1) | At(29, 2) | Bit(32) | At(24, 1) | At(39, 3) | Bit(42) | At(45, 2) | Bit(44)),
         "%0 = BitwiseNot P2\n" "%1 = BitwiseNot P3\n" "%2 = BitwiseOr P1, %0\n" "%3 = BitwiseExclusiveOr %2, %1\n" "%4 = ConditionalSelect %3, 1065353216, 0\n" "R0 = Copy %4\n"},
        {"PSETP to PT and P1", Word(Id::Psetp, At(3, 7) | At(0, 1) | At(12, 1) | At(29, 2) | At(24, 0) | At(39, 7) | At(45, 3)),
         "%0 = BitwiseAnd P1, P2\n" "%1 = BitwiseNot %0\n" "P1 = Copy %1\n"},
        {"R2P R", Word(Id::R2pR, Ra(1) | Rb(2)),
         "%0 = BitwiseAnd R2, 1\n" "%1 = CompareNotEqual %0, 0\n" "%2 = BitwiseAnd R1, 1\n" "%3 = CompareNotEqual %2, 0\n" "%4 = ConditionalSelect %1, %3, P0\n" "P0 = Copy %4\n" "%5 = BitwiseAnd R2, 2\n" "%6 = CompareNotEqual %5, 0\n" "%7 = BitwiseAnd R1, 2\n" "%8 = CompareNotEqual %7, 0\n" "%9 = ConditionalSelect %6, %8, P1\n" "P1 = Copy %9\n" "%10 = BitwiseAnd R2, 4\n" "%11 = CompareNotEqual %10, 0\n" "%12 = BitwiseAnd R1, 4\n" "%13 = CompareNotEqual %12, 0\n" "%14 = ConditionalSelect %11, %13, P2\n" "P2 = Copy %14\n" "%15 = BitwiseAnd R2, 8\n" "%16 = CompareNotEqual %15, 0\n" "%17 = BitwiseAnd R1, 8\n" "%18 = CompareNotEqual %17, 0\n" "%19 = ConditionalSelect %16, %18, P3\n" "P3 = Copy %19\n" "%20 = BitwiseAnd R2, 16\n" "%21 = CompareNotEqual %20, 0\n" "%22 = BitwiseAnd R1, 16\n" "%23 = CompareNotEqual %22, 0\n" "%24 = ConditionalSelect %21, %23, P4\n" "P4 = Copy %24\n" "%25 = BitwiseAnd R2, 32\n" "%26 = CompareNotEqual %25, 0\n" "%27 = BitwiseAnd R1, 32\n" "%28 = CompareNotEqual %27, 0\n" "%29 = ConditionalSelect %26, %28, P5\n" "P5 = Copy %29\n" "%30 = BitwiseAnd R2, 64\n" "%31 = CompareNotEqual %30, 0\n" "%32 = BitwiseAnd R1, 64\n" "%33 = CompareNotEqual %32, 0\n" "%34 = ConditionalSelect %31, %33, P6\n" "P6 = Copy %34\n"},
        {"R2P I CC byte 1", Word(Id::R2pI, Ra(1) | Imm20(0xF) | Bit(40) | At(41, 1)),
         "%0 = BitwiseAnd 15, 1\n" "%1 = CompareNotEqual %0, 0\n" "%2 = BitwiseAnd R1, 256\n" "%3 = CompareNotEqual %2, 0\n" "%4 = ConditionalSelect %1, %3, Z\n" "Z = Copy %4\n" "%5 = BitwiseAnd 15, 2\n" "%6 = CompareNotEqual %5, 0\n" "%7 = BitwiseAnd R1, 512\n" "%8 = CompareNotEqual %7, 0\n" "%9 = ConditionalSelect %6, %8, N\n" "N = Copy %9\n" "%10 = BitwiseAnd 15, 4\n" "%11 = CompareNotEqual %10, 0\n" "%12 = BitwiseAnd R1, 1024\n" "%13 = CompareNotEqual %12, 0\n" "%14 = ConditionalSelect %11, %13, C\n" "C = Copy %14\n" "%15 = BitwiseAnd 15, 8\n" "%16 = CompareNotEqual %15, 0\n" "%17 = BitwiseAnd R1, 2048\n" "%18 = CompareNotEqual %17, 0\n" "%19 = ConditionalSelect %16, %18, V\n" "V = Copy %19\n"},
        {"R2P C", Word(Id::R2pC, Ra(1) | Cbuf(0, 0)),
         "%0 = BitwiseAnd cb0[0], 1\n" "%1 = CompareNotEqual %0, 0\n" "%2 = BitwiseAnd R1, 1\n" "%3 = CompareNotEqual %2, 0\n" "%4 = ConditionalSelect %1, %3, P0\n" "P0 = Copy %4\n" "%5 = BitwiseAnd cb0[0], 2\n" "%6 = CompareNotEqual %5, 0\n" "%7 = BitwiseAnd R1, 2\n" "%8 = CompareNotEqual %7, 0\n" "%9 = ConditionalSelect %6, %8, P1\n" "P1 = Copy %9\n" "%10 = BitwiseAnd cb0[0], 4\n" "%11 = CompareNotEqual %10, 0\n" "%12 = BitwiseAnd R1, 4\n" "%13 = CompareNotEqual %12, 0\n" "%14 = ConditionalSelect %11, %13, P2\n" "P2 = Copy %14\n" "%15 = BitwiseAnd cb0[0], 8\n" "%16 = CompareNotEqual %15, 0\n" "%17 = BitwiseAnd R1, 8\n" "%18 = CompareNotEqual %17, 0\n" "%19 = ConditionalSelect %16, %18, P3\n" "P3 = Copy %19\n" "%20 = BitwiseAnd cb0[0], 16\n" "%21 = CompareNotEqual %20, 0\n" "%22 = BitwiseAnd R1, 16\n" "%23 = CompareNotEqual %22, 0\n" "%24 = ConditionalSelect %21, %23, P4\n" "P4 = Copy %24\n" "%25 = BitwiseAnd cb0[0], 32\n" "%26 = CompareNotEqual %25, 0\n" "%27 = BitwiseAnd R1, 32\n" "%28 = CompareNotEqual %27, 0\n" "%29 = ConditionalSelect %26, %28, P5\n" "P5 = Copy %29\n" "%30 = BitwiseAnd cb0[0], 64\n" "%31 = CompareNotEqual %30, 0\n" "%32 = BitwiseAnd R1, 64\n" "%33 = CompareNotEqual %32, 0\n" "%34 = ConditionalSelect %31, %33, P6\n" "P6 = Copy %34\n"},
        {"P2R I byte 2", Word(Id::P2rI, Rd(0) | Ra(1) | Imm20(0xFF) | At(41, 2)),
         "%0 = BitwiseAnd 255, 255\n" "%1 = ConditionalSelect P0, 65536, 0\n" "%2 = BitwiseOr 0, %1\n" "%3 = ConditionalSelect P1, 131072, 0\n" "%4 = BitwiseOr %2, %3\n" "%5 = ConditionalSelect P2, 262144, 0\n" "%6 = BitwiseOr %4, %5\n" "%7 = ConditionalSelect P3, 524288, 0\n" "%8 = BitwiseOr %6, %7\n" "%9 = ConditionalSelect P4, 1048576, 0\n" "%10 = BitwiseOr %8, %9\n" "%11 = ConditionalSelect P5, 2097152, 0\n" "%12 = BitwiseOr %10, %11\n" "%13 = ConditionalSelect P6, 4194304, 0\n" "%14 = BitwiseOr %12, %13\n" "%15 = ShiftLeft %0, 16\n" "%16 = BitwiseNot %15\n" "%17 = BitwiseAnd R1, %16\n" "%18 = BitwiseAnd %14, %15\n" "%19 = BitwiseOr %17, %18\n" "R0 = Copy %19\n"},
        {"P2R R CC", Word(Id::P2rR, Rd(0) | Ra(1) | Rb(2) | Bit(40)),
         "%0 = BitwiseAnd R2, 255\n" "%1 = ConditionalSelect Z, 1, 0\n" "%2 = BitwiseOr 0, %1\n" "%3 = ConditionalSelect N, 2, 0\n" "%4 = BitwiseOr %2, %3\n" "%5 = ConditionalSelect C, 4, 0\n" "%6 = BitwiseOr %4, %5\n" "%7 = ConditionalSelect V, 8, 0\n" "%8 = BitwiseOr %6, %7\n" "%9 = ShiftLeft %0, 0\n" "%10 = BitwiseNot %9\n" "%11 = BitwiseAnd R1, %10\n" "%12 = BitwiseAnd %8, %9\n" "%13 = BitwiseOr %11, %12\n" "R0 = Copy %13\n"},
        {"P2R C", Word(Id::P2rC, Rd(0) | Ra(1) | Cbuf(0, 0)),
         "%0 = BitwiseAnd cb0[0], 255\n" "%1 = ConditionalSelect P0, 1, 0\n" "%2 = BitwiseOr 0, %1\n" "%3 = ConditionalSelect P1, 2, 0\n" "%4 = BitwiseOr %2, %3\n" "%5 = ConditionalSelect P2, 4, 0\n" "%6 = BitwiseOr %4, %5\n" "%7 = ConditionalSelect P3, 8, 0\n" "%8 = BitwiseOr %6, %7\n" "%9 = ConditionalSelect P4, 16, 0\n" "%10 = BitwiseOr %8, %9\n" "%11 = ConditionalSelect P5, 32, 0\n" "%12 = BitwiseOr %10, %11\n" "%13 = ConditionalSelect P6, 64, 0\n" "%14 = BitwiseOr %12, %13\n" "%15 = ShiftLeft %0, 0\n" "%16 = BitwiseNot %15\n" "%17 = BitwiseAnd R1, %16\n" "%18 = BitwiseAnd %14, %15\n" "%19 = BitwiseOr %17, %18\n" "R0 = Copy %19\n"},
    });
}

// An empty expected text means that the instruction leaves no IR at all, as for BAR.ARV, DEPBAR
// and vote mode 3. VOTE writes the predicate at 45, and it adds a ballot only if the destination
// register is not 255. SHFL yields two values, the shuffled one and a predicate that is dropped
// when its destination is 7. Bits 28 and 29 make the index and the mask immediates, with the mask
// at bit 34: 0x1C1F prints as 7199. The field at 30 chooses the kind of shuffle, 0 by index and 3
// by XOR.
TEST_F(IntegerEmitters, BarriersWarpOperationsAndMultifunction) {
    Check({
        {"BAR.SYNC", Word(Id::Bar, At(32, 0)),
         "Barrier\n"},
        {"BAR.ARV", Word(Id::Bar, At(32, 1)), ""},
        {"MEMBAR.CTA", Word(Id::Membar, At(8, 0)),
         "GroupMemoryBarrier\n"},
        {"MEMBAR.GL", Word(Id::Membar, At(8, 1)),
         "MemoryBarrier\n"},
        {"DEPBAR", Word(Id::Depbar), ""},
        {"VOTE.ALL", Word(Id::Vote, Rd(0) | At(39, 1) | At(45, 2) | At(48, 0)),
         "%0 = VoteAll P1\n" "%1 = Ballot P1\n" "P2 = Copy %0\n" "R0 = Copy %1\n"},
        {"VOTE.ANY no dest", Word(Id::Vote, Rd(255) | At(39, 1) | Bit(42) | At(45, 2) | At(48, 1)),
         "%0 = BitwiseNot P1\n" "%1 = VoteAny %0\n" "P2 = Copy %1\n"},
        {"VOTE mode 3", Word(Id::Vote, Rd(255) | At(39, 1) | At(45, 2) | At(48, 3)), ""},
        {"SHFL idx imm", Word(Id::Shfl, Rd(0) | Ra(1) | At(20, 5) | Bit(28) | Bit(29) | At(34, 0x1C1F) | At(48, 1)),
         "%0, %1 = Shuffle R1, 5, 7199\n" "R0 = Copy %0\n" "P1 = Copy %1\n"},
        {"SHFL xor regs", Word(Id::Shfl, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(30, 3) | At(48, 7)),
         "%0, %1 = ShuffleXor R1, R2, R3\n" "R0 = Copy %0\n"},
        {"FSWZADD CC", Word(Id::Fswzadd, Rd(0) | Ra(1) | Rb(2) | At(28, 0x99) | Bit(47)),
         "%0 = SwizzleAdd R1, R2, 153\n" "R0 = Copy %0\n" "%1 = CompareEqual.FP32 R0, 0\n" "Z = Copy %1\n" "%2 = CompareLess.FP32 R0, 0\n" "N = Copy %2\n"},
        {"MUFU RCP abs neg sat", Word(Id::Mufu, Rd(0) | Ra(1) | At(20, 4) | Bit(46) | Bit(48) | Bit(50)),
         "%0 = Absolute.FP32 R1\n" "%1 = Negate.FP32 %0\n" "%2 = Divide.FP32 1065353216, %1\n" "%3 = Clamp.FP32 %2, 0, 1065353216\n" "R0 = Copy %3\n"},
        {"MUFU RCP64H", Word(Id::Mufu, Rd(0) | Ra(1) | At(20, 6)),
         "%0 = PackDouble2x32 0, R1\n" "%1 = PackDouble2x32 0, 1072693248\n" "%2 = Divide.FP64 %1, %0\n" "%3 = UnpackDouble2x32{index=1} %2\n" "R0 = Copy %3\n"},
        {"MUFU RSQ64H", Word(Id::Mufu, Rd(0) | Ra(1) | At(20, 7)),
         "%0 = PackDouble2x32 0, R1\n" "%1 = ReciprocalSquareRoot.FP64 %0\n" "%2 = UnpackDouble2x32{index=1} %1\n" "R0 = Copy %2\n"},
        {"MUFU EX2", Word(Id::Mufu, Rd(0) | Ra(1) | At(20, 2)),
         "%0 = ExponentB2.FP32 R1\n" "R0 = Copy %0\n"},
        {"MUFU 9", Word(Id::Mufu, Rd(0) | Ra(1) | At(20, 9)),
         "R0 = Copy R1\n"},
        {"RRO R", Word(Id::RroR, Rd(0) | Rb(2) | Bit(49) | Bit(45)),
         "%0 = Absolute.FP32 R2\n" "%1 = Negate.FP32 %0\n" "R0 = Copy %1\n"},
        {"RRO I", Word(Id::RroI, Rd(0) | Imm20(0x3F800)),
         "R0 = Copy 1065353216\n"},
        {"RRO C", Word(Id::RroC, Rd(0) | Cbuf(0, 0)),
         "R0 = Copy cb0[0]\n"},
    });
}

}  // namespace
