// The floating-point arithmetic, comparison and conversion instructions as the IR they emit:
// one compute program of one instruction (and EXIT) per case, its IR as text.

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "tests/Kovrin.Graphics.Shader/Instructions/OneInstructionCases.h"

#include <iostream>

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;

namespace {

using FloatEmitters = OneInstructionCases;
using Id = InstEmitterId;

// Each row gives a label, the instruction word and the IR text expected for it. Results are
// numbered in the order they are emitted, so an added, dropped or moved operation renames those
// after it and the text no longer agrees with the row. Constants appear as the signed 32-bit value
// of their bits: 1065353216 is 0x3F800000, the float 1.0. The steps keep a fixed order: modifiers
// of A, modifiers of B, the addition, saturation, the write to the destination, then Z and N,
// which test the saturated value.
TEST_F(FloatEmitters, SinglePrecisionAddInEveryFormWithItsModifiers) {
    // A 20-bit immediate holds the upper bits of the float: 0x3F800 moved up by 12 bits is
    // 0x3F800000, or 1.0, while the 32I form carries all 32 bits. The absolute value comes before
    // the negation, since the other order would lose the sign: 2.0 with both modifiers must give
    // -2.0, not 2.0. Saturation is the clamp between 0 and 1065353216, that is 0.0 to 1.0. The
    // modifier bits sit at other positions in the 32I encoding, so bits cannot be carried over
    // from one form to another.
    Check({
        {"FADD R", Word(Id::FaddR, Rd(0) | Ra(1) | Rb(2)), "%0 = Add.FP32 R1, R2\nR0 = Copy %0\n"},
        {"FADD I", Word(Id::FaddI, Rd(0) | Ra(1) | Imm20(0x3F800)),
         "%0 = Add.FP32 R1, 1065353216\n" "R0 = Copy %0\n"},
        {"FADD C", Word(Id::FaddC, Rd(0) | Ra(1) | Cbuf(3, 5)),
         "%0 = Add.FP32 R1, cb3[5]\n" "R0 = Copy %0\n"},
        {"FADD32I", Word(Id::Fadd32i, Rd(0) | Ra(1) | Imm32(0x40000000)),
         "%0 = Add.FP32 R1, 1073741824\n" "R0 = Copy %0\n"},
        // |a| then -a, |b| then -b, saturate, Z and N.
        {"FADD R modifiers", Word(Id::FaddR, Rd(0) | Ra(1) | Rb(2) | Bit(45) | Bit(46) | Bit(47) | Bit(48) | Bit(49) | Bit(50)),
         "%0 = Absolute.FP32 R1\n" "%1 = Negate.FP32 %0\n" "%2 = Absolute.FP32 R2\n" "%3 = Negate.FP32 %2\n" "%4 = Add.FP32 %1, %3\n" "%5 = Clamp.FP32 %4, 0, 1065353216\n" "R0 = Copy %5\n" "%6 = CompareEqual.FP32 %5, 0\n" "Z = Copy %6\n" "%7 = CompareLess.FP32 %5, 0\n" "N = Copy %7\n"},
        {"FADD32I modifiers", Word(Id::Fadd32i, Rd(0) | Ra(1) | Imm32(0x3F800000) | Bit(52) | Bit(53) | Bit(54) | Bit(56) | Bit(57)),
         "%0 = Absolute.FP32 R1\n" "%1 = Negate.FP32 %0\n" "%2 = Absolute.FP32 1065353216\n" "%3 = Negate.FP32 %2\n" "%4 = Add.FP32 %1, %3\n" "R0 = Copy %4\n" "%5 = CompareEqual.FP32 %4, 0\n" "Z = Copy %5\n" "%6 = CompareLess.FP32 %4, 0\n" "N = Copy %6\n"},
        // A write to RZ keeps the computation and the flags.
        {"FADD to RZ", Word(Id::FaddR, Rd(RZ) | Ra(1) | Rb(2) | Bit(47)),
         "%0 = Add.FP32 R1, R2\n" "%1 = CompareEqual.FP32 %0, 0\n" "Z = Copy %1\n" "%2 = CompareLess.FP32 %0, 0\n" "N = Copy %2\n"},
    });
}

// The product takes its sign on B alone, because -a times b equals a times -b, so A is left as it
// is in the negating rows. In the fused form the addend has a negation of its own, and both
// negations are emitted ahead of the single FusedMultiplyAdd. Clamping follows the whole operation
// and the flags test the value that was stored: if the exact result is 2.5, a saturating row
// writes 1.0 and leaves both Z and N false.
TEST_F(FloatEmitters, SinglePrecisionFusedMultiplyAddAndMultiply) {
    // The scale of FMUL R sits at bit 41 and becomes a separate multiplication of A ahead of the
    // main one. Code 1 multiplies by 1056964608, which is 0.5, and code 4 by 1090519040, which is
    // 8.0: with R1 = 3.0 and R2 = 2.0 the M8 row computes 24.0 and then 48.0. Code 0, as in the
    // plain rows, emits no scaling step, whereas code 7 still emits one with 1.0, so the two
    // differ in the IR though not in the product.
    Check({
        {"FFMA R", Word(Id::FfmaR, Rd(0) | Ra(1) | Rb(2) | Rc(3)),
         "%0 = FusedMultiplyAdd.FP32 R1, R2, R3\n" "R0 = Copy %0\n"},
        // 0x3F800 is the immediate 1.0.
        {"FFMA I", Word(Id::FfmaI, Rd(0) | Ra(1) | Imm20(0x3F800) | Rc(3)),
         "%0 = FusedMultiplyAdd.FP32 R1, 1065353216, R3\n" "R0 = Copy %0\n"},
        {"FFMA C", Word(Id::FfmaC, Rd(0) | Ra(1) | Cbuf(2, 7) | Rc(3)),
         "%0 = FusedMultiplyAdd.FP32 R1, cb2[7], R3\n" "R0 = Copy %0\n"},
        // Rc: B from the register field of C, C from the constant buffer.
        {"FFMA RC", Word(Id::FfmaRc, Rd(0) | Ra(1) | Cbuf(2, 7) | Rc(3)),
         "%0 = FusedMultiplyAdd.FP32 R1, R3, cb2[7]\n" "R0 = Copy %0\n"},
        // The destination's old value is the addend.
        {"FFMA32I", Word(Id::Ffma32i, Rd(4) | Ra(1) | Imm32(0x40400000)),
         "%0 = FusedMultiplyAdd.FP32 R1, 1077936128, R4\n" "R4 = Copy %0\n"},
        // -a negates b; -c; saturate; flags.
        {"FFMA R modifiers", Word(Id::FfmaR, Rd(0) | Ra(1) | Rb(2) | Rc(3) | Bit(47) | Bit(48) | Bit(49) | Bit(50)),
         "%0 = Negate.FP32 R2\n" "%1 = Negate.FP32 R3\n" "%2 = FusedMultiplyAdd.FP32 R1, %0, %1\n" "%3 = Clamp.FP32 %2, 0, 1065353216\n" "R0 = Copy %3\n" "%4 = CompareEqual.FP32 %3, 0\n" "Z = Copy %4\n" "%5 = CompareLess.FP32 %3, 0\n" "N = Copy %5\n"},
        {"FFMA32I modifiers", Word(Id::Ffma32i, Rd(4) | Ra(1) | Imm32(0x3F800000) | Bit(52) | Bit(55) | Bit(56) | Bit(57)),
         "%0 = Negate.FP32 1065353216\n" "%1 = Negate.FP32 R4\n" "%2 = FusedMultiplyAdd.FP32 R1, %0, %1\n" "%3 = Clamp.FP32 %2, 0, 1065353216\n" "R4 = Copy %3\n" "%4 = CompareEqual.FP32 %3, 0\n" "Z = Copy %4\n" "%5 = CompareLess.FP32 %3, 0\n" "N = Copy %5\n"},
        {"FMUL R", Word(Id::FmulR, Rd(0) | Ra(1) | Rb(2)),
         "%0 = Multiply.FP32 R1, R2\n" "R0 = Copy %0\n"},
        {"FMUL I", Word(Id::FmulI, Rd(0) | Ra(1) | Imm20(0xBF800)),
         "%0 = Multiply.FP32 R1, -1082130432\n" "R0 = Copy %0\n"},
        {"FMUL C", Word(Id::FmulC, Rd(0) | Ra(1) | Cbuf(0, 1)),
         "%0 = Multiply.FP32 R1, cb0[1]\n" "R0 = Copy %0\n"},
        {"FMUL32I", Word(Id::Fmul32i, Rd(0) | Ra(1) | Imm32(0x40000000) | Bit(52) | Bit(55)),
         "%0 = Multiply.FP32 R1, 1073741824\n" "%1 = Clamp.FP32 %0, 0, 1065353216\n" "R0 = Copy %1\n" "%2 = CompareEqual.FP32 %1, 0\n" "Z = Copy %2\n" "%3 = CompareLess.FP32 %1, 0\n" "N = Copy %3\n"},
        // Scale D2 multiplies A by 0.5 first; negation goes to B.
        {"FMUL R D2", Word(Id::FmulR, Rd(0) | Ra(1) | Rb(2) | At(41, 1) | Bit(48) | Bit(50)),
         "%0 = Negate.FP32 R2\n" "%1 = Multiply.FP32 R1, 1056964608\n" "%2 = Multiply.FP32 %1, %0\n" "%3 = Clamp.FP32 %2, 0, 1065353216\n" "R0 = Copy %3\n"},
        {"FMUL R M8", Word(Id::FmulR, Rd(0) | Ra(1) | Rb(2) | At(41, 4) | Bit(47)),
         "%0 = Multiply.FP32 R1, 1090519040\n" "%1 = Multiply.FP32 %0, R2\n" "R0 = Copy %1\n" "%2 = CompareEqual.FP32 %1, 0\n" "Z = Copy %2\n" "%3 = CompareLess.FP32 %1, 0\n" "N = Copy %3\n"},
        // Scale 7 names no factor: A times 1.0.
        {"FMUL R scale 7", Word(Id::FmulR, Rd(0) | Ra(1) | Rb(2) | At(41, 7)),
         "%0 = Multiply.FP32 R1, 1065353216\n" "%1 = Multiply.FP32 %0, R2\n" "R0 = Copy %1\n"},
    });
}

// A double takes two words, the low one first: R2 and R3 are packed into one FP64 value before the
// operation, and the result is unpacked again, with index 1 naming the high word. A constant
// buffer operand takes two neighbouring words in the same way, cb1[4] and cb1[5]. The operands are
// packed in the order A, B, C before any modifier is applied, because absolute value and negation
// act on the whole number and not on one word. The flags test the FP64 result after both registers
// have been written.
TEST_F(FloatEmitters, DoublePrecisionReadsAndWritesRegisterPairs) {
    // As a high word, 0x3FF00 moved up by 12 bits is 0x3FF00000, printed as 1072693248, which
    // makes the double 1.0; 0x40000 gives 2.0 in the same way. In the RC form B comes from R6 and
    // R7 and the addend from the constant buffer, so the second pack reads registers and the third
    // reads cb1. In the odd row R3 is packed with itself, and R5 is written twice, so the order of
    // the two copies decides which word it holds at the end.
    Check({
        {"DADD R", Word(Id::DaddR, Rd(0) | Ra(2) | Rb(4)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 R4, R5\n" "%2 = Add.FP64 %0, %1\n" "%3 = UnpackDouble2x32 %2\n" "R0 = Copy %3\n" "%4 = UnpackDouble2x32{index=1} %2\n" "R1 = Copy %4\n"},
        // The immediate is the high word, the low word 0.
        {"DADD I", Word(Id::DaddI, Rd(0) | Ra(2) | Imm20(0x3FF00)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 0, 1072693248\n" "%2 = Add.FP64 %0, %1\n" "%3 = UnpackDouble2x32 %2\n" "R0 = Copy %3\n" "%4 = UnpackDouble2x32{index=1} %2\n" "R1 = Copy %4\n"},
        {"DADD C", Word(Id::DaddC, Rd(0) | Ra(2) | Cbuf(1, 4)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 cb1[4], cb1[5]\n" "%2 = Add.FP64 %0, %1\n" "%3 = UnpackDouble2x32 %2\n" "R0 = Copy %3\n" "%4 = UnpackDouble2x32{index=1} %2\n" "R1 = Copy %4\n"},
        {"DADD R modifiers", Word(Id::DaddR, Rd(0) | Ra(2) | Rb(4) | Bit(45) | Bit(46) | Bit(47) | Bit(48) | Bit(49)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 R4, R5\n" "%2 = Absolute.FP64 %0\n" "%3 = Negate.FP64 %2\n" "%4 = Absolute.FP64 %1\n" "%5 = Negate.FP64 %4\n" "%6 = Add.FP64 %3, %5\n" "%7 = UnpackDouble2x32 %6\n" "R0 = Copy %7\n" "%8 = UnpackDouble2x32{index=1} %6\n" "R1 = Copy %8\n" "%9 = ConvertFP32ToFP64 0\n" "%10 = CompareEqual.FP64 %6, %9\n" "Z = Copy %10\n" "%11 = CompareLess.FP64 %6, %9\n" "N = Copy %11\n"},
        {"DFMA R", Word(Id::DfmaR, Rd(0) | Ra(2) | Rb(4) | Rc(6) | Bit(48) | Bit(49)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 R4, R5\n" "%2 = PackDouble2x32 R6, R7\n" "%3 = Negate.FP64 %1\n" "%4 = Negate.FP64 %2\n" "%5 = FusedMultiplyAdd.FP64 %0, %3, %4\n" "%6 = UnpackDouble2x32 %5\n" "R0 = Copy %6\n" "%7 = UnpackDouble2x32{index=1} %5\n" "R1 = Copy %7\n"},
        {"DFMA I", Word(Id::DfmaI, Rd(0) | Ra(2) | Imm20(0x40000) | Rc(6)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 0, 1073741824\n" "%2 = PackDouble2x32 R6, R7\n" "%3 = FusedMultiplyAdd.FP64 %0, %1, %2\n" "%4 = UnpackDouble2x32 %3\n" "R0 = Copy %4\n" "%5 = UnpackDouble2x32{index=1} %3\n" "R1 = Copy %5\n"},
        {"DFMA C", Word(Id::DfmaC, Rd(0) | Ra(2) | Cbuf(1, 4) | Rc(6)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 cb1[4], cb1[5]\n" "%2 = PackDouble2x32 R6, R7\n" "%3 = FusedMultiplyAdd.FP64 %0, %1, %2\n" "%4 = UnpackDouble2x32 %3\n" "R0 = Copy %4\n" "%5 = UnpackDouble2x32{index=1} %3\n" "R1 = Copy %5\n"},
        {"DFMA RC", Word(Id::DfmaRc, Rd(0) | Ra(2) | Cbuf(1, 4) | Rc(6) | Bit(47)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 R6, R7\n" "%2 = PackDouble2x32 cb1[4], cb1[5]\n" "%3 = FusedMultiplyAdd.FP64 %0, %1, %2\n" "%4 = UnpackDouble2x32 %3\n" "R0 = Copy %4\n" "%5 = UnpackDouble2x32{index=1} %3\n" "R1 = Copy %5\n" "%6 = ConvertFP32ToFP64 0\n" "%7 = CompareEqual.FP64 %3, %6\n" "Z = Copy %7\n" "%8 = CompareLess.FP64 %3, %6\n" "N = Copy %8\n"},
        // An odd register is both words of its pair; the high word is written last.
        {"DMUL R odd", Word(Id::DmulR, Rd(5) | Ra(2) | Rb(3)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 R3, R3\n" "%2 = Multiply.FP64 %0, %1\n" "%3 = UnpackDouble2x32 %2\n" "R5 = Copy %3\n" "%4 = UnpackDouble2x32{index=1} %2\n" "R5 = Copy %4\n"},
        // Flags compare with 0.0 converted to double.
        {"DMUL I flags", Word(Id::DmulI, Rd(0) | Ra(2) | Imm20(0x3FF00) | Bit(47) | Bit(48)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 0, 1072693248\n" "%2 = Negate.FP64 %1\n" "%3 = Multiply.FP64 %0, %2\n" "%4 = UnpackDouble2x32 %3\n" "R0 = Copy %4\n" "%5 = UnpackDouble2x32{index=1} %3\n" "R1 = Copy %5\n" "%6 = ConvertFP32ToFP64 0\n" "%7 = CompareEqual.FP64 %3, %6\n" "Z = Copy %7\n" "%8 = CompareLess.FP64 %3, %6\n" "N = Copy %8\n"},
        {"DMUL C", Word(Id::DmulC, Rd(0) | Ra(2) | Cbuf(1, 4)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 cb1[4], cb1[5]\n" "%2 = Multiply.FP64 %0, %1\n" "%3 = UnpackDouble2x32 %2\n" "R0 = Copy %3\n" "%4 = UnpackDouble2x32{index=1} %2\n" "R1 = Copy %4\n"},
    });
}

// Each operand becomes two FP32 values, one for each lane. The operation and its clamp are emitted
// for the low lane and then for the high lane, and the output format decides how the results reach
// the register. MrgH1 keeps the low half of the old destination and replaces the high half, MrgH0
// does the reverse, so these rows read the register they write. With F32 output only the low
// lane's result is stored, although both additions are emitted. A destination of RZ reads as 0 in
// the merge, and the packed value is then not copied anywhere.
TEST_F(FloatEmitters, PackedHalfArithmeticWorksLaneByLane) {
    // Swizzles: 0 F16, 1 F32, 2 H0H0, 3 H1H1; output formats: 0 F16, 1 F32, 2 MrgH0, 3 MrgH1.
    Check({
        {"HADD2 R", Word(Id::Hadd2R, Rd(0) | Ra(1) | Rb(2)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = UnpackHalf2x16 R2\n" "%3 = UnpackHalf2x16{index=1} R2\n" "%4 = Add.FP32 %0, %2\n" "%5 = Add.FP32 %1, %3\n" "%6 = PackHalf2x16 %4, %5\n" "R0 = Copy %6\n"},
        {"HADD2 R swizzles abs neg sat", Word(Id::Hadd2R, Rd(0) | Ra(1) | Rb(2) | At(47, 2) | At(28, 3) | Bit(44) | Bit(43) | Bit(30) | Bit(31) | Bit(32)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16 R1\n" "%2 = Absolute.FP32 %0\n" "%3 = Negate.FP32 %2\n" "%4 = Absolute.FP32 %1\n" "%5 = Negate.FP32 %4\n" "%6 = UnpackHalf2x16{index=1} R2\n" "%7 = UnpackHalf2x16{index=1} R2\n" "%8 = Absolute.FP32 %6\n" "%9 = Negate.FP32 %8\n" "%10 = Absolute.FP32 %7\n" "%11 = Negate.FP32 %10\n" "%12 = Add.FP32 %3, %9\n" "%13 = Clamp.FP32 %12, 0, 1065353216\n" "%14 = Add.FP32 %5, %11\n" "%15 = Clamp.FP32 %14, 0, 1065353216\n" "%16 = PackHalf2x16 %13, %15\n" "R0 = Copy %16\n"},
        {"HADD2 R F32 source", Word(Id::Hadd2R, Rd(0) | Ra(1) | Rb(2) | At(47, 1) | At(28, 1) | At(49, 1)),
         "%0 = Add.FP32 R1, R2\n" "%1 = Add.FP32 R1, R2\n" "R0 = Copy %0\n"},
        {"HADD2 R MrgH1", Word(Id::Hadd2R, Rd(0) | Ra(1) | Rb(2) | At(49, 3)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = UnpackHalf2x16 R2\n" "%3 = UnpackHalf2x16{index=1} R2\n" "%4 = Add.FP32 %0, %2\n" "%5 = Add.FP32 %1, %3\n" "%6 = UnpackHalf2x16 R0\n" "%7 = PackHalf2x16 %6, %5\n" "R0 = Copy %7\n"},
        {"HADD2 R MrgH0 into RZ", Word(Id::Hadd2R, Rd(RZ) | Ra(1) | Rb(2) | At(49, 2)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = UnpackHalf2x16 R2\n" "%3 = UnpackHalf2x16{index=1} R2\n" "%4 = Add.FP32 %0, %2\n" "%5 = Add.FP32 %1, %3\n" "%6 = UnpackHalf2x16{index=1} 0\n" "%7 = PackHalf2x16 %4, %6\n"},
        // Half 1.0 is 0x3C00, the 10-bit immediate 0xF0.
        {"HADD2 I", Word(Id::Hadd2I, Rd(0) | Ra(1) | At(20, 0xF0) | At(30, 0x100) | Bit(52)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = Add.FP32 %0, 1065353216\n" "%3 = Clamp.FP32 %2, 0, 1065353216\n" "%4 = Add.FP32 %1, 1073741824\n" "%5 = Clamp.FP32 %4, 0, 1065353216\n" "%6 = PackHalf2x16 %3, %5\n" "R0 = Copy %6\n"},
        {"HADD2 C", Word(Id::Hadd2C, Rd(0) | Ra(1) | Cbuf(2, 3) | Bit(54) | Bit(56)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = Absolute.FP32 cb2[3]\n" "%3 = Negate.FP32 %2\n" "%4 = Absolute.FP32 cb2[3]\n" "%5 = Negate.FP32 %4\n" "%6 = Add.FP32 %0, %3\n" "%7 = Add.FP32 %1, %5\n" "%8 = PackHalf2x16 %6, %7\n" "R0 = Copy %8\n"},
        {"HADD2_32I", Word(Id::Hadd232i, Rd(0) | Ra(1) | Imm32(0x40003C00) | Bit(56) | Bit(52)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = Negate.FP32 %0\n" "%3 = Negate.FP32 %1\n" "%4 = Add.FP32 %2, 1065353216\n" "%5 = Clamp.FP32 %4, 0, 1065353216\n" "%6 = Add.FP32 %3, 1073741824\n" "%7 = Clamp.FP32 %6, 0, 1065353216\n" "%8 = PackHalf2x16 %5, %7\n" "R0 = Copy %8\n"},
        {"HMUL2 R", Word(Id::Hmul2R, Rd(0) | Ra(1) | Rb(2) | Bit(44) | Bit(31)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = Absolute.FP32 %0\n" "%3 = Absolute.FP32 %1\n" "%4 = UnpackHalf2x16 R2\n" "%5 = UnpackHalf2x16{index=1} R2\n" "%6 = Negate.FP32 %4\n" "%7 = Negate.FP32 %5\n" "%8 = Multiply.FP32 %2, %6\n" "%9 = Multiply.FP32 %3, %7\n" "%10 = PackHalf2x16 %8, %9\n" "R0 = Copy %10\n"},
        {"HMUL2 I", Word(Id::Hmul2I, Rd(0) | Ra(1) | At(20, 0xF0) | Bit(43)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = Negate.FP32 %0\n" "%3 = Negate.FP32 %1\n" "%4 = Multiply.FP32 %2, 1065353216\n" "%5 = Multiply.FP32 %3, 0\n" "%6 = PackHalf2x16 %4, %5\n" "R0 = Copy %6\n"},
        // The negation flag of A negates the constant-buffer pair.
        {"HMUL2 C", Word(Id::Hmul2C, Rd(0) | Ra(1) | Cbuf(2, 3) | Bit(43) | Bit(54)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = Absolute.FP32 cb2[3]\n" "%3 = Negate.FP32 %2\n" "%4 = Absolute.FP32 cb2[3]\n" "%5 = Negate.FP32 %4\n" "%6 = Multiply.FP32 %0, %3\n" "%7 = Multiply.FP32 %1, %5\n" "%8 = PackHalf2x16 %6, %7\n" "R0 = Copy %8\n"},
        {"HMUL2_32I", Word(Id::Hmul232i, Rd(0) | Ra(1) | Imm32(0x3C00BC00)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = Multiply.FP32 %0, -1082130432\n" "%3 = Multiply.FP32 %1, 1065353216\n" "%4 = PackHalf2x16 %2, %3\n" "R0 = Copy %4\n"},
        {"HFMA2 R", Word(Id::Hfma2R, Rd(0) | Ra(1) | Rb(2) | Rc(3) | Bit(31) | Bit(30) | Bit(32)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = UnpackHalf2x16 R2\n" "%3 = UnpackHalf2x16{index=1} R2\n" "%4 = Negate.FP32 %2\n" "%5 = Negate.FP32 %3\n" "%6 = UnpackHalf2x16 R3\n" "%7 = UnpackHalf2x16{index=1} R3\n" "%8 = Negate.FP32 %6\n" "%9 = Negate.FP32 %7\n" "%10 = FusedMultiplyAdd.FP32 %0, %4, %8\n" "%11 = Clamp.FP32 %10, 0, 1065353216\n" "%12 = FusedMultiplyAdd.FP32 %1, %5, %9\n" "%13 = Clamp.FP32 %12, 0, 1065353216\n" "%14 = PackHalf2x16 %11, %13\n" "R0 = Copy %14\n"},
        {"HFMA2 I", Word(Id::Hfma2I, Rd(0) | Ra(1) | At(20, 0xF0) | Rc(3) | Bit(51)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = UnpackHalf2x16 R3\n" "%3 = UnpackHalf2x16{index=1} R3\n" "%4 = Negate.FP32 %2\n" "%5 = Negate.FP32 %3\n" "%6 = FusedMultiplyAdd.FP32 %0, 1065353216, %4\n" "%7 = FusedMultiplyAdd.FP32 %1, 0, %5\n" "%8 = PackHalf2x16 %6, %7\n" "R0 = Copy %8\n"},
        {"HFMA2 C", Word(Id::Hfma2C, Rd(0) | Ra(1) | Cbuf(2, 3) | Rc(3) | Bit(56)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = Negate.FP32 cb2[3]\n" "%3 = Negate.FP32 cb2[3]\n" "%4 = UnpackHalf2x16 R3\n" "%5 = UnpackHalf2x16{index=1} R3\n" "%6 = FusedMultiplyAdd.FP32 %0, %2, %4\n" "%7 = FusedMultiplyAdd.FP32 %1, %3, %5\n" "%8 = PackHalf2x16 %6, %7\n" "R0 = Copy %8\n"},
        {"HFMA2 RC", Word(Id::Hfma2Rc, Rd(0) | Ra(1) | Cbuf(2, 3) | Rc(3) | Bit(56) | Bit(51)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = UnpackHalf2x16 R3\n" "%3 = UnpackHalf2x16{index=1} R3\n" "%4 = Negate.FP32 %2\n" "%5 = Negate.FP32 %3\n" "%6 = Negate.FP32 cb2[3]\n" "%7 = Negate.FP32 cb2[3]\n" "%8 = FusedMultiplyAdd.FP32 %0, %4, %6\n" "%9 = FusedMultiplyAdd.FP32 %1, %5, %7\n" "%10 = PackHalf2x16 %8, %9\n" "R0 = Copy %10\n"},
        // The destination (as two halves) is the addend.
        {"HFMA2_32I", Word(Id::Hfma232i, Rd(4) | Ra(1) | Imm32(0x3C003C00)),
         "%0 = UnpackHalf2x16{index=1} R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = UnpackHalf2x16 R4\n" "%3 = UnpackHalf2x16{index=1} R4\n" "%4 = FusedMultiplyAdd.FP32 %0, 1065353216, %2\n" "%5 = FusedMultiplyAdd.FP32 %1, 1065353216, %3\n" "%6 = PackHalf2x16 %4, %5\n" "R4 = Copy %6\n"},
    });
}

// A comparison yields a mask, -1 for true and 0 for false, so bitwise operations serve as logic.
// Adding 8 to a code makes it true for NaN as well: 9 is 1 + 8, a less-than joined with a NaN test
// of each operand. The predicate at bit 39, inverted by bit 42, is combined afterwards; 7 is PT
// and reads as -1. FSETP negates the comparison before combining, so under AND a false predicate
// makes both destinations false. With BVal the mask becomes 1.0 or 0.0, and the flags then use
// float comparisons instead of integer ones.
TEST_F(FloatEmitters, ComparisonsIntoRegistersAndPredicates) {
    // FComp: 1 Lt, 2 Eq, 5 Ne, 7 Num, 8 Nan, 9 Ltu, 15 T; logical op 0 AND, 1 OR, 2 XOR, 3 none.
    Check({
        {"FSET R Lt", Word(Id::FsetR, Rd(0) | Ra(1) | Rb(2) | At(48, 1) | At(39, 7)),
         "%0 = CompareLess.FP32 R1, R2\n" "%1 = BitwiseAnd %0, -1\n" "R0 = Copy %1\n"},
        {"FSET R Ltu OR !P1 flags", Word(Id::FsetR, Rd(0) | Ra(1) | Rb(2) | At(48, 9) | At(39, 1) | Bit(42) | At(45, 1) | Bit(47)),
         "%0 = CompareLess.FP32 R1, R2\n" "%1 = IsNan.FP32 R1\n" "%2 = BitwiseOr %0, %1\n" "%3 = IsNan.FP32 R2\n" "%4 = BitwiseOr %2, %3\n" "%5 = BitwiseNot P1\n" "%6 = BitwiseOr %4, %5\n" "R0 = Copy %6\n" "%7 = CompareEqual %6, 0\n" "Z = Copy %7\n" "%8 = CompareLess %6, 0\n" "N = Copy %8\n"},
        {"FSET I BVal flags", Word(Id::FsetI, Rd(0) | Ra(1) | Imm20(0x3F800) | At(48, 2) | At(39, 7) | Bit(52) | Bit(47)),
         "%0 = CompareEqual.FP32 R1, 1065353216\n" "%1 = BitwiseAnd %0, -1\n" "%2 = ConditionalSelect %1, 1065353216, 0\n" "R0 = Copy %2\n" "%3 = CompareEqual.FP32 %2, 0\n" "Z = Copy %3\n" "%4 = CompareLess.FP32 %2, 0\n" "N = Copy %4\n"},
        {"FSET C abs neg", Word(Id::FsetC, Rd(0) | Ra(1) | Cbuf(0, 2) | At(48, 5) | At(39, 7) | At(45, 3) | Bit(54) | Bit(43) | Bit(44) | Bit(53)),
         "%0 = Absolute.FP32 R1\n" "%1 = Negate.FP32 %0\n" "%2 = Absolute.FP32 cb0[2]\n" "%3 = Negate.FP32 %2\n" "%4 = CompareNotEqual.FP32 %1, %3\n" "R0 = Copy %4\n"},
        {"FSET R Num", Word(Id::FsetR, Rd(0) | Ra(1) | Rb(2) | At(48, 7) | At(39, 7) | At(45, 3)),
         "%0 = IsNan.FP32 R1\n" "%1 = IsNan.FP32 R2\n" "%2 = BitwiseOr %0, %1\n" "%3 = BitwiseNot %2\n" "R0 = Copy %3\n"},
        {"FSET R T", Word(Id::FsetR, Rd(0) | Ra(1) | Rb(2) | At(48, 15) | At(39, 7) | At(45, 3)),
         "R0 = Copy -1\n"},
        {"DSET R BVal", Word(Id::DsetR, Rd(0) | Ra(2) | Rb(4) | At(48, 4) | At(39, 7) | Bit(52)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 R4, R5\n" "%2 = CompareGreater.FP64 %0, %1\n" "%3 = BitwiseAnd %2, -1\n" "%4 = ConditionalSelect %3, 1065353216, 0\n" "R0 = Copy %4\n"},
        {"DSET I", Word(Id::DsetI, Rd(0) | Ra(2) | Imm20(0x3FF00) | At(48, 6) | At(39, 7) | At(45, 3)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 0, 1072693248\n" "%2 = CompareGreaterOrEqual.FP64 %0, %1\n" "R0 = Copy %2\n"},
        {"DSET C", Word(Id::DsetC, Rd(0) | Ra(2) | Cbuf(1, 4) | At(48, 3) | At(39, 7) | At(45, 3)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 cb1[4], cb1[5]\n" "%2 = CompareLessOrEqual.FP64 %0, %1\n" "R0 = Copy %2\n"},
        {"FSETP R", Word(Id::FsetpR, At(3, 1) | At(0, 2) | Ra(1) | Rb(2) | At(48, 1) | At(39, 7)),
         "%0 = CompareLess.FP32 R1, R2\n" "%1 = BitwiseNot %0\n" "%2 = BitwiseAnd %0, -1\n" "%3 = BitwiseAnd %1, -1\n" "P1 = Copy %2\n" "P2 = Copy %3\n"},
        // Into PT and P0 by XOR with P3; WriteCC writes nothing here.
        {"FSETP I Nan", Word(Id::FsetpI, At(3, 7) | At(0, 0) | Ra(1) | Imm20(0) | At(48, 8) | At(39, 3) | At(45, 2) | Bit(47)),
         "%0 = IsNan.FP32 R1\n" "%1 = IsNan.FP32 0\n" "%2 = BitwiseOr %0, %1\n" "%3 = BitwiseNot %2\n" "%4 = BitwiseExclusiveOr %2, P3\n" "%5 = BitwiseExclusiveOr %3, P3\n" "P0 = Copy %5\n"},
        {"FSETP C", Word(Id::FsetpC, At(3, 1) | At(0, 7) | Ra(1) | Cbuf(0, 2) | At(48, 12) | At(39, 7) | At(45, 3) | Bit(7) | Bit(6)),
         "%0 = Absolute.FP32 R1\n" "%1 = Negate.FP32 cb0[2]\n" "%2 = CompareGreater.FP32 %0, %1\n" "%3 = IsNan.FP32 %0\n" "%4 = BitwiseOr %2, %3\n" "%5 = IsNan.FP32 %1\n" "%6 = BitwiseOr %4, %5\n" "%7 = BitwiseNot %6\n" "P1 = Copy %6\n"},
        {"DSETP R", Word(Id::DsetpR, At(3, 1) | At(0, 2) | Ra(2) | Rb(4) | At(48, 2) | At(39, 7) | Bit(43) | Bit(44)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 R4, R5\n" "%2 = Negate.FP64 %0\n" "%3 = Absolute.FP64 %1\n" "%4 = CompareEqual.FP64 %2, %3\n" "%5 = BitwiseNot %4\n" "%6 = BitwiseAnd %4, -1\n" "%7 = BitwiseAnd %5, -1\n" "P1 = Copy %6\n" "P2 = Copy %7\n"},
        {"DSETP I", Word(Id::DsetpI, At(3, 1) | At(0, 2) | Ra(2) | Imm20(0x3FF00) | At(48, 13) | At(39, 7)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 0, 1072693248\n" "%2 = CompareNotEqual.FP64 %0, %1\n" "%3 = IsNan.FP64 %0\n" "%4 = BitwiseOr %2, %3\n" "%5 = IsNan.FP64 %1\n" "%6 = BitwiseOr %4, %5\n" "%7 = BitwiseNot %6\n" "%8 = BitwiseAnd %6, -1\n" "%9 = BitwiseAnd %7, -1\n" "P1 = Copy %8\n" "P2 = Copy %9\n"},
        {"DSETP C", Word(Id::DsetpC, At(3, 1) | At(0, 2) | Ra(2) | Cbuf(1, 4) | At(48, 1) | At(39, 7) | At(45, 3)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 cb1[4], cb1[5]\n" "%2 = CompareLess.FP64 %0, %1\n" "%3 = BitwiseNot %2\n" "P1 = Copy %2\n" "P2 = Copy %3\n"},
    });
}

// FCMP tests its third source against 0 and picks A when the test holds, otherwise B. With code 1,
// R3 = -1.0 selects R1 and R3 = 1.0 selects R2. In the RC form the tested value comes from the
// constant buffer and R3 becomes the alternative to A. The unordered codes test the constant 0 for
// NaN as well, because the comparison is built the same way whatever its operands are, so the Ltu
// row has an IsNan of 0 in it.
TEST_F(FloatEmitters, CompareWithZeroSelectsAndPackedHalfComparisons) {
    // HSET2 builds one word from two masks. The low mask is cut to 65535, as its upper bits would
    // otherwise fill the high lane, and the high one is shifted up by 16: with only the low lane
    // true the word is 0x0000FFFF, with both it is -1. With Bval a true lane holds half 1.0, so
    // the low lane alone gives 0x00003C00. HSETP2 sends the low lane to the first predicate and
    // the high lane to the second; with HAnd it joins the lanes and stores that result and its
    // negation. Its C row both reads and writes P2, so the inversion precedes the copies.
    Check({
        {"FCMP R Lt", Word(Id::FcmpR, Rd(0) | Ra(1) | Rb(2) | Rc(3) | At(48, 1)),
         "%0 = CompareLess.FP32 R3, 0\n" "%1 = ConditionalSelect %0, R1, R2\n" "R0 = Copy %1\n"},
        {"FCMP I Ltu", Word(Id::FcmpI, Rd(0) | Ra(1) | Imm20(0x3F800) | Rc(3) | At(48, 9)),
         "%0 = CompareLess.FP32 R3, 0\n" "%1 = IsNan.FP32 R3\n" "%2 = BitwiseOr %0, %1\n" "%3 = IsNan.FP32 0\n" "%4 = BitwiseOr %2, %3\n" "%5 = ConditionalSelect %4, R1, 1065353216\n" "R0 = Copy %5\n"},
        {"FCMP C", Word(Id::FcmpC, Rd(0) | Ra(1) | Cbuf(0, 2) | Rc(3) | At(48, 6)),
         "%0 = CompareGreaterOrEqual.FP32 R3, 0\n" "%1 = ConditionalSelect %0, R1, cb0[2]\n" "R0 = Copy %1\n"},
        {"FCMP RC", Word(Id::FcmpRc, Rd(0) | Ra(1) | Cbuf(0, 2) | Rc(3) | At(48, 2)),
         "%0 = CompareEqual.FP32 cb0[2], 0\n" "%1 = ConditionalSelect %0, R1, R3\n" "R0 = Copy %1\n"},
        // HSET2 R takes its comparison from bits 35-38, the I and C forms from bits 49-52.
        {"HSET2 R", Word(Id::Hset2R, Rd(0) | Ra(1) | Rb(2) | At(35, 1) | At(39, 7) | Bit(44) | Bit(31)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = Absolute.FP32 %0\n" "%3 = Absolute.FP32 %1\n" "%4 = UnpackHalf2x16 R2\n" "%5 = UnpackHalf2x16{index=1} R2\n" "%6 = Negate.FP32 %4\n" "%7 = Negate.FP32 %5\n" "%8 = CompareLess.FP32 %2, %6\n" "%9 = CompareLess.FP32 %3, %7\n" "%10 = BitwiseAnd %8, -1\n" "%11 = BitwiseAnd %9, -1\n" "%12 = BitwiseAnd %10, 65535\n" "%13 = ShiftLeft %11, 16\n" "%14 = BitwiseOr %12, %13\n" "R0 = Copy %14\n"},
        {"HSET2 I Bval", Word(Id::Hset2I, Rd(0) | Ra(1) | At(20, 0xF0) | At(49, 4) | At(39, 7) | Bit(53) | At(45, 3)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = CompareGreater.FP32 %0, 1065353216\n" "%3 = CompareGreater.FP32 %1, 0\n" "%4 = ConditionalSelect %2, 1065353216, 0\n" "%5 = ConditionalSelect %3, 1065353216, 0\n" "%6 = PackHalf2x16 %4, %5\n" "R0 = Copy %6\n"},
        {"HSET2 C", Word(Id::Hset2C, Rd(0) | Ra(1) | Cbuf(0, 2) | At(49, 2) | At(39, 7) | Bit(56)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = Negate.FP32 cb0[2]\n" "%3 = Negate.FP32 cb0[2]\n" "%4 = CompareEqual.FP32 %0, %2\n" "%5 = CompareEqual.FP32 %1, %3\n" "%6 = BitwiseAnd %4, -1\n" "%7 = BitwiseAnd %5, -1\n" "%8 = BitwiseAnd %6, 65535\n" "%9 = ShiftLeft %7, 16\n" "%10 = BitwiseOr %8, %9\n" "R0 = Copy %10\n"},
        {"HSETP2 R", Word(Id::Hsetp2R, At(3, 1) | At(0, 2) | Ra(1) | Rb(2) | At(35, 1) | At(39, 7)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = UnpackHalf2x16 R2\n" "%3 = UnpackHalf2x16{index=1} R2\n" "%4 = CompareLess.FP32 %0, %2\n" "%5 = CompareLess.FP32 %1, %3\n" "%6 = BitwiseAnd %4, -1\n" "%7 = BitwiseAnd %5, -1\n" "P1 = Copy %6\n" "P2 = Copy %7\n"},
        {"HSETP2 I HAnd", Word(Id::Hsetp2I, At(3, 1) | At(0, 2) | Ra(1) | At(20, 0xF0) | At(49, 3) | At(39, 7) | Bit(53) | At(45, 3)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = CompareLessOrEqual.FP32 %0, 1065353216\n" "%3 = CompareLessOrEqual.FP32 %1, 0\n" "%4 = BitwiseAnd %2, %3\n" "%5 = BitwiseNot %4\n" "P1 = Copy %4\n" "P2 = Copy %5\n"},
        {"HSETP2 C", Word(Id::Hsetp2C, At(3, 1) | At(0, 2) | Ra(1) | Cbuf(0, 2) | At(49, 5) | At(39, 2) | Bit(42)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = CompareNotEqual.FP32 %0, cb0[2]\n" "%3 = CompareNotEqual.FP32 %1, cb0[2]\n" "%4 = BitwiseNot P2\n" "%5 = BitwiseAnd %2, %4\n" "%6 = BitwiseAnd %3, %4\n" "P1 = Copy %5\n" "P2 = Copy %6\n"},
    });
}

// The minimum and the maximum are both computed, and a select chooses between them: a true
// predicate takes the minimum, a false one the maximum. In the !PT row the predicate is -1
// inverted, hence 0, so with R1 = 3.0 against the immediate 1.0 the result is 3.0. The inversion
// is emitted ahead of both candidates. Absolute value and negation are applied to the operands
// once, before either candidate, so that both work on the same inputs.
TEST_F(FloatEmitters, MinimumAndMaximumByPredicate) {
    // The select takes 32-bit words here, so the double forms split both candidates and select
    // twice with the same predicate; two different choices would join halves of different numbers.
    // The registers are written after both selects, whereas DADD, DFMA and DMUL copy each word as
    // soon as it is unpacked. For the flags the chosen halves are packed into a double again, %10
    // in the R row, because Z depends on the whole value: a high word of 0 with a low word of 1 is
    // not zero.
    Check({
        {"FMNMX R PT", Word(Id::FmnmxR, Rd(0) | Ra(1) | Rb(2) | At(39, 7)),
         "%0 = Minimum.FP32 R1, R2\n" "%1 = Maximum.FP32 R1, R2\n" "%2 = ConditionalSelect -1, %0, %1\n" "R0 = Copy %2\n"},
        {"FMNMX I !PT flags", Word(Id::FmnmxI, Rd(0) | Ra(1) | Imm20(0x3F800) | At(39, 7) | Bit(42) | Bit(47)),
         "%0 = BitwiseNot -1\n" "%1 = Minimum.FP32 R1, 1065353216\n" "%2 = Maximum.FP32 R1, 1065353216\n" "%3 = ConditionalSelect %0, %1, %2\n" "R0 = Copy %3\n" "%4 = CompareEqual.FP32 %3, 0\n" "Z = Copy %4\n" "%5 = CompareLess.FP32 %3, 0\n" "N = Copy %5\n"},
        {"FMNMX C abs neg P2", Word(Id::FmnmxC, Rd(0) | Ra(1) | Cbuf(0, 2) | At(39, 2) | Bit(45) | Bit(46) | Bit(48) | Bit(49)),
         "%0 = Absolute.FP32 R1\n" "%1 = Negate.FP32 %0\n" "%2 = Absolute.FP32 cb0[2]\n" "%3 = Negate.FP32 %2\n" "%4 = Minimum.FP32 %1, %3\n" "%5 = Maximum.FP32 %1, %3\n" "%6 = ConditionalSelect P2, %4, %5\n" "R0 = Copy %6\n"},
        {"DMNMX R", Word(Id::DmnmxR, Rd(0) | Ra(2) | Rb(4) | At(39, 1) | Bit(47)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 R4, R5\n" "%2 = Minimum.FP64 %0, %1\n" "%3 = Maximum.FP64 %0, %1\n" "%4 = UnpackDouble2x32 %2\n" "%5 = UnpackDouble2x32 %3\n" "%6 = ConditionalSelect P1, %4, %5\n" "%7 = UnpackDouble2x32{index=1} %2\n" "%8 = UnpackDouble2x32{index=1} %3\n" "%9 = ConditionalSelect P1, %7, %8\n" "R0 = Copy %6\n" "R1 = Copy %9\n" "%10 = PackDouble2x32 %6, %9\n" "%11 = ConvertFP32ToFP64 0\n" "%12 = CompareEqual.FP64 %10, %11\n" "Z = Copy %12\n" "%13 = CompareLess.FP64 %10, %11\n" "N = Copy %13\n"},
        {"DMNMX I", Word(Id::DmnmxI, Rd(0) | Ra(2) | Imm20(0x3FF00) | At(39, 7)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 0, 1072693248\n" "%2 = Minimum.FP64 %0, %1\n" "%3 = Maximum.FP64 %0, %1\n" "%4 = UnpackDouble2x32 %2\n" "%5 = UnpackDouble2x32 %3\n" "%6 = ConditionalSelect -1, %4, %5\n" "%7 = UnpackDouble2x32{index=1} %2\n" "%8 = UnpackDouble2x32{index=1} %3\n" "%9 = ConditionalSelect -1, %7, %8\n" "R0 = Copy %6\n" "R1 = Copy %9\n"},
        {"DMNMX C", Word(Id::DmnmxC, Rd(0) | Ra(2) | Cbuf(1, 4) | At(39, 7)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = PackDouble2x32 cb1[4], cb1[5]\n" "%2 = Minimum.FP64 %0, %1\n" "%3 = Maximum.FP64 %0, %1\n" "%4 = UnpackDouble2x32 %2\n" "%5 = UnpackDouble2x32 %3\n" "%6 = ConditionalSelect -1, %4, %5\n" "%7 = UnpackDouble2x32{index=1} %2\n" "%8 = UnpackDouble2x32{index=1} %3\n" "%9 = ConditionalSelect -1, %7, %8\n" "R0 = Copy %6\n" "R1 = Copy %9\n"},
    });
}

// Conversion format fields: F2F/F2I source bits 10-11, F2F and I2F destination bits 8-9 (1 F16,
// 2 F32, 3 F64); F2I/I2I destination bits 8-9 and 12 (signed); I2F/I2I source bits 10-11 and 13.
uint64_t Formats(uint32_t src, uint32_t dst) {
    // Bit 2 of either argument is the signed flag and goes to a bit of its own, apart from the
    // two-bit size. Formats(6, 5), S32 to S16, puts size 2 at bits 10-11 and its sign at bit 13,
    // then size 1 at bits 8-9 and its sign at bit 12. The floating-point codes 1 to 3 have bit 2
    // clear, so one helper serves every conversion and leaves the sign bits at 0 for them.
    // Anything above bit 2 of an argument is masked away.
    return At(10, src & 3) | At(13, (src >> 2) & 1) | At(8, dst & 3) | At(12, (dst >> 2) & 1);
}

// A conversion reads the source in its own width and writes the result in the destination's. Half
// values are carried as FP32 in between, so an F16 source is unpacked first, and an F16 result is
// packed last with 0 as the high half, which clears whatever the register held there. Both halves
// of an F16 source are unpacked even though one of them goes unused; bit 41 picks the high one. An
// F64 result takes a register pair, so a row with destination R2 also writes R3.
TEST_F(FloatEmitters, FloatToFloatConversions) {
    // The rounding mode is the two-bit value at bit 39 plus 4 for bit 42: the floor row has 1 + 4
    // = 5, ceiling is 6, truncation 7, and bit 42 alone gives 4, Round. It has an effect only
    // while both formats agree: the F64 to F32 row sets bit 42 and still gets a bare conversion.
    // In the trunc row 2.5 becomes -2.5, then -2.0, and the clamp turns it into 0.0. An F64
    // destination needs its clamp bounds as doubles, so 0.0 and 1.0 are packed from (0, 0) and (0,
    // 1072693248).
    Check({
        // Equal formats: rounding modes 4-7 round, 0-3 add nothing.
        {"F2F F32 floor", Word(Id::F2fR, Rd(0) | Rb(1) | Formats(2, 2) | At(39, 1) | At(42, 1)),
         "%0 = Floor.FP32 R1\n" "R0 = Copy %0\n"},
        {"F2F F32 mode 1", Word(Id::F2fR, Rd(0) | Rb(1) | Formats(2, 2) | At(39, 1)),
         "R0 = Copy R1\n"},
        {"F2F F32 abs neg sat trunc", Word(Id::F2fR, Rd(0) | Rb(1) | Formats(2, 2) | At(39, 3) | At(42, 1) | Bit(45) | Bit(49) | Bit(50)),
         "%0 = Absolute.FP32 R1\n" "%1 = Negate.FP32 %0\n" "%2 = Truncate.FP32 %1\n" "%3 = Clamp.FP32 %2, 0, 1065353216\n" "R0 = Copy %3\n"},
        // Saturation after the conversion, in double precision.
        {"F2F F32 to F64 sat", Word(Id::F2fR, Rd(2) | Rb(1) | Formats(2, 3) | Bit(50)),
         "%0 = ConvertFP32ToFP64 R1\n" "%1 = PackDouble2x32 0, 0\n" "%2 = PackDouble2x32 0, 1072693248\n" "%3 = Clamp.FP64 %0, %1, %2\n" "%4 = UnpackDouble2x32 %3\n" "R2 = Copy %4\n" "%5 = UnpackDouble2x32{index=1} %3\n" "R3 = Copy %5\n"},
        {"F2F F64 to F32 round", Word(Id::F2fR, Rd(0) | Rb(2) | Formats(3, 2) | At(42, 1)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = ConvertFP64ToFP32 %0\n" "R0 = Copy %1\n"},
        {"F2F F64 round", Word(Id::F2fR, Rd(0) | Rb(2) | Formats(3, 3) | At(42, 1)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = Round.FP64 %0\n" "%2 = UnpackDouble2x32 %1\n" "R0 = Copy %2\n" "%3 = UnpackDouble2x32{index=1} %1\n" "R1 = Copy %3\n"},
        // The high half of the source.
        {"F2F F16 high to F32", Word(Id::F2fR, Rd(0) | Rb(1) | Formats(1, 2) | Bit(41)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "R0 = Copy %1\n"},
        {"F2F F32 to F16", Word(Id::F2fR, Rd(0) | Rb(1) | Formats(2, 1)),
         "%0 = PackHalf2x16 R1, 0\n" "R0 = Copy %0\n"},
        // Between half and double the value changes precision too.
        {"F2F F16 to F64", Word(Id::F2fR, Rd(2) | Rb(1) | Formats(1, 3)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = ConvertFP32ToFP64 %0\n" "%3 = UnpackDouble2x32 %2\n" "R2 = Copy %3\n" "%4 = UnpackDouble2x32{index=1} %2\n" "R3 = Copy %4\n"},
        {"F2F F64 to F16", Word(Id::F2fR, Rd(0) | Rb(2) | Formats(3, 1)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = ConvertFP64ToFP32 %0\n" "%2 = PackHalf2x16 %1, 0\n" "R0 = Copy %2\n"},
        {"F2F I F32", Word(Id::F2fI, Rd(0) | Imm20(0xBF800) | Formats(2, 2) | At(39, 2) | At(42, 1)),
         "%0 = Ceiling.FP32 -1082130432\n" "R0 = Copy %0\n"},
        {"F2F I F64", Word(Id::F2fI, Rd(0) | Imm20(0x3FF00) | Formats(3, 2)),
         "%0 = PackDouble2x32 0, 1072693248\n" "%1 = ConvertFP64ToFP32 %0\n" "R0 = Copy %1\n"},
        {"F2F I F16", Word(Id::F2fI, Rd(0) | Imm20(0x3C000) | Formats(1, 2)),
         "%0 = UnpackHalf2x16 1006632960\n" "%1 = UnpackHalf2x16{index=1} 1006632960\n" "R0 = Copy %0\n"},
        {"F2F C F64", Word(Id::F2fC, Rd(0) | Cbuf(1, 4) | Formats(3, 3) | At(39, 3) | At(42, 1)),
         "%0 = PackDouble2x32 cb1[4], cb1[5]\n" "%1 = Truncate.FP64 %0\n" "%2 = UnpackDouble2x32 %1\n" "R0 = Copy %2\n" "%3 = UnpackDouble2x32{index=1} %1\n" "R1 = Copy %3\n"},
        {"F2F C F16", Word(Id::F2fC, Rd(0) | Cbuf(1, 4) | Formats(1, 1) | Bit(41)),
         "%0 = UnpackHalf2x16 cb1[4]\n" "%1 = UnpackHalf2x16{index=1} cb1[4]\n" "%2 = PackHalf2x16 %1, 0\n" "R0 = Copy %2\n"},
    });
}

// Rounding is done in floating point before the conversion, and here the two bits at 39 suffice: 0
// Round, 1 Floor, 2 Ceiling, 3 Truncate. Absolute value and negation come earlier still, which
// matters for floor: 2.5 negated is -2.5 and floors to -3, while flooring first would end at -2.
// An unsigned destination raises the value to at least 0 before converting, so -3.7 truncates to
// -3.0 and then becomes 0. A 16-bit destination converts to 32 bits and is clamped as an integer:
// in the U16 row 70000.2 becomes 70001 and is stored as 65535.
TEST_F(FloatEmitters, FloatToIntegerConversions) {
    // Integer destinations: 1 U16, 2 U32, 3 U64, 5 S16, 6 S32, 7 S64.
    Check({
        {"F2I F32 to U32 trunc", Word(Id::F2iR, Rd(0) | Rb(1) | Formats(2, 2) | At(39, 3)),
         "%0 = Truncate.FP32 R1\n" "%1 = Maximum.FP32 %0, 0\n" "%2 = ConvertFP32ToU32 %1\n" "R0 = Copy %2\n"},
        {"F2I F32 to S32 round", Word(Id::F2iR, Rd(0) | Rb(1) | Formats(2, 6)),
         "%0 = Round.FP32 R1\n" "%1 = ConvertFP32ToS32 %0\n" "R0 = Copy %1\n"},
        {"F2I F32 to S16 floor abs neg", Word(Id::F2iR, Rd(0) | Rb(1) | Formats(2, 5) | At(39, 1) | Bit(45) | Bit(49)),
         "%0 = Absolute.FP32 R1\n" "%1 = Negate.FP32 %0\n" "%2 = Floor.FP32 %1\n" "%3 = ConvertFP32ToS32 %2\n" "%4 = Clamp %3, -32768, 32767\n" "R0 = Copy %4\n"},
        {"F2I F32 to U16 ceil", Word(Id::F2iR, Rd(0) | Rb(1) | Formats(2, 1) | At(39, 2)),
         "%0 = Ceiling.FP32 R1\n" "%1 = Maximum.FP32 %0, 0\n" "%2 = ConvertFP32ToU32 %1\n" "%3 = ClampU32 %2, 0, 65535\n" "R0 = Copy %3\n"},
        {"F2I F64 to U32", Word(Id::F2iR, Rd(0) | Rb(2) | Formats(3, 2) | At(39, 3)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = Truncate.FP64 %0\n" "%2 = PackDouble2x32 0, 0\n" "%3 = Maximum.FP64 %1, %2\n" "%4 = ConvertFP64ToU32 %3\n" "R0 = Copy %4\n"},
        {"F2I F64 to S64", Word(Id::F2iR, Rd(0) | Rb(2) | Formats(3, 7) | At(39, 3)),
         "%0 = PackDouble2x32 R2, R3\n" "%1 = Truncate.FP64 %0\n" "%2 = ConvertFP64ToS32 %1\n" "R0 = Copy %2\n"},
        {"F2I F16 high to S32", Word(Id::F2iR, Rd(0) | Rb(1) | Formats(1, 6) | At(39, 3) | Bit(41)),
         "%0 = UnpackHalf2x16 R1\n" "%1 = UnpackHalf2x16{index=1} R1\n" "%2 = Truncate.FP32 %1\n" "%3 = ConvertFP32ToS32 %2\n" "R0 = Copy %3\n"},
        {"F2I I", Word(Id::F2iI, Rd(0) | Imm20(0xC0000) | Formats(2, 6) | At(39, 3)),
         "%0 = Truncate.FP32 -1073741824\n" "%1 = ConvertFP32ToS32 %0\n" "R0 = Copy %1\n"},
        {"F2I C", Word(Id::F2iC, Rd(0) | Cbuf(1, 4) | Formats(3, 2) | At(39, 1)),
         "%0 = PackDouble2x32 cb1[4], cb1[5]\n" "%1 = Floor.FP64 %0\n" "%2 = PackDouble2x32 0, 0\n" "%3 = Maximum.FP64 %1, %2\n" "%4 = ConvertFP64ToU32 %3\n" "R0 = Copy %4\n"},
    });
}

// The field at bit 41 counts bytes, so 3 means bit offset 24 and 2 means 16. I2F applies absolute
// value and negation to the whole word and then takes the field; I2I takes the field first. With
// R1 = 0x05000001 the S8 row negates to 0xFAFFFFFF and takes 0xFA, which is -6, where I2I's order
// would take 5 and end at -5. Saturation uses the limits of the destination, so 300 becomes 255
// for U8. Immediates are sign-extended from 20 bits: 0x80000 reads as -524288, which S16
// saturation raises to -32768.
TEST_F(FloatEmitters, IntegerToFloatAndIntegerConversions) {
    // Integer sources: 0 U8, 1 U16, 2 U32, 4 S8, 5 S16, 6 S32.
    Check({
        {"I2F S32 to F32", Word(Id::I2fR, Rd(0) | Rb(1) | Formats(6, 2)),
         "%0 = ConvertS32ToFP32 R1\n" "R0 = Copy %0\n"},
        {"I2F U32 to F64", Word(Id::I2fR, Rd(2) | Rb(1) | Formats(2, 3)),
         "%0 = ConvertU32ToFP64 R1\n" "%1 = UnpackDouble2x32 %0\n" "R2 = Copy %1\n" "%2 = UnpackDouble2x32{index=1} %0\n" "R3 = Copy %2\n"},
        // Negated whole, then the top byte taken and sign-extended.
        {"I2F S8 byte 3 neg", Word(Id::I2fR, Rd(0) | Rb(1) | Formats(4, 2) | At(41, 3) | Bit(45)),
         "%0 = Negate R1\n" "%1 = BitfieldExtractS32 %0, 24, 8\n" "%2 = ConvertS32ToFP32 %1\n" "R0 = Copy %2\n"},
        {"I2F U16 byte 2 abs", Word(Id::I2fR, Rd(0) | Rb(1) | Formats(1, 2) | At(41, 2) | Bit(49)),
         "%0 = Absolute R1\n" "%1 = BitfieldExtractU32 %0, 16, 16\n" "%2 = ConvertU32ToFP32 %1\n" "R0 = Copy %2\n"},
        {"I2F S32 to F16", Word(Id::I2fR, Rd(0) | Rb(1) | Formats(6, 1)),
         "%0 = ConvertS32ToFP32 R1\n" "%1 = PackHalf2x16 %0, 0\n" "R0 = Copy %1\n"},
        {"I2F I", Word(Id::I2fI, Rd(0) | Imm20(0xFFFFF) | Formats(6, 2)),
         "%0 = ConvertS32ToFP32 -1\n" "R0 = Copy %0\n"},
        {"I2F C", Word(Id::I2fC, Rd(0) | Cbuf(1, 4) | Formats(2, 2)),
         "%0 = ConvertU32ToFP32 cb1[4]\n" "R0 = Copy %0\n"},
        {"I2I S32 to U8", Word(Id::I2iR, Rd(0) | Rb(1) | Formats(6, 0)),
         "R0 = Copy R1\n"},
        {"I2I S32 to U8 sat", Word(Id::I2iR, Rd(0) | Rb(1) | Formats(6, 0) | Bit(50)),
         "%0 = ClampU32 R1, 0, 255\n" "R0 = Copy %0\n"},
        {"I2I S16 half 1 to S8 abs neg sat flags", Word(Id::I2iR, Rd(0) | Rb(1) | Formats(5, 4) | At(41, 2) | Bit(45) | Bit(47) | Bit(49) | Bit(50)),
         "%0 = BitfieldExtractS32 R1, 16, 16\n" "%1 = Absolute %0\n" "%2 = Negate %1\n" "%3 = Clamp %2, -128, 127\n" "R0 = Copy %3\n" "%4 = CompareEqual %3, 0\n" "Z = Copy %4\n" "%5 = CompareLess %3, 0\n" "N = Copy %5\n"},
        {"I2I U32 to S32 sat", Word(Id::I2iR, Rd(0) | Rb(1) | Formats(2, 6) | Bit(50)),
         "%0 = Clamp R1, -2147483648, 2147483647\n" "R0 = Copy %0\n"},
        // A format outside the integer table leaves no trace.
        {"I2I source 3", Word(Id::I2iR, Rd(0) | Rb(1) | Formats(3, 2)), ""},
        {"I2I destination 7", Word(Id::I2iR, Rd(0) | Rb(1) | Formats(2, 7)), ""},
        {"I2I I", Word(Id::I2iI, Rd(0) | Imm20(0x80000) | Formats(6, 5) | Bit(50)),
         "%0 = Clamp -524288, -32768, 32767\n" "R0 = Copy %0\n"},
        {"I2I C", Word(Id::I2iC, Rd(0) | Cbuf(1, 4) | Formats(0, 2) | At(41, 1)),
         "%0 = BitfieldExtractU32 cb1[4], 8, 8\n" "R0 = Copy %0\n"},
    });
}

// The other format in each word is a valid one, so only the zero can cause the failure. For I2F a
// source of 0 would mean U8 and is allowed, which is why that row carries the zero as its
// destination. This differs from I2I, whose formats outside its table emit no IR and raise no
// error.
TEST_F(FloatEmitters, AFloatingPointFormatOfZeroFailsTheTranslation) {
    // Format 0 names no floating-point format: neither as a source nor as a destination is there a
    // value of known width to read or write, so the translation fails with a named error.
    const uint64_t words[] = {
        Word(Id::F2fR, Rd(0) | Rb(1) | Formats(0, 2)),
        Word(Id::F2fR, Rd(0) | Rb(1) | Formats(2, 0)),
        Word(Id::F2fI, Rd(0) | Imm20(0x3F800) | Formats(3, 0)),
        Word(Id::F2iC, Rd(0) | Cbuf(1, 4) | Formats(0, 6)),
        Word(Id::I2fR, Rd(0) | Rb(1) | Formats(6, 0)),
    };
    // Each word is translated in a try block of its own, so a missing failure or a wrong message
    // is recorded for that word and the loop goes on with the next.
    for (uint64_t word : words) {
        try {
            Body(word);
            // Reached only when Body returns normally. The word is printed in hexadecimal to show
            // which encoding was accepted, and the base applies to this one message.
            ADD_FAILURE() << "no failure for " << std::hex << word;
        } catch (const ArgumentException& e) {
            // what() returns a C string, so the contents have to be compared and not the two
            // addresses. The 0 inside the message is the format code from the word. An exception
            // of another type is not caught here: it ends the test, and the remaining words are
            // not tried.
            EXPECT_STREQ(e.what(), "Invalid floating point type \"0\".");
        }
    }
}

// The tests above look at the IR of one instruction, while this one sends the forms together
// through to a finished module. The registers are divided so that rows do not disturb each other's
// inputs: R0 is the base of the stores, R1 to R9 are inputs that no form writes, results go to R10
// and above, and R40 holds the value made from a predicate. A new row must keep to this plan, and
// a double result needs the register after its destination as well.
TEST_F(FloatEmitters, AProgramOfEveryFormTranslatesToAValidModule) {
    // One word of each form after registers R1-R9 were given values, each result stored to global
    // memory (a predicate through FMNMX), so that the optimiser keeps every form's IR; the module
    // is checked by spirv-val.
    std::vector<uint64_t> ops{MovC(0, 1, 4)};
    // Starts at 1 because R0 was set by the MovC above and is needed by the stores. Each register
    // gets a different float just above 1.0, R1 being 0x3F800001 and R2 0x3F800002, so the minimum
    // and the maximum of two of them differ. Read as a pair, R2 and R3 have the high word
    // 0x3F800003, a finite double near 0.0078.
    for (uint32_t r = 1; r < 10; r++) ops.push_back(Word(Id::Mov32i, Rd(r) | Imm32(0x3F800000 + r)));
    struct Form {
        // Shares its name with the encoding helper but is reached only as form.Word, so the calls
        // to Word in the table, which stand outside the struct, still mean the helper.
        uint64_t Word;
        int Dest;  // a register, or minus a predicate
    };
    const Form forms[] = {
        {Word(Id::FaddR, Rd(10) | Ra(1) | Rb(2) | Bit(47) | Bit(50)), 10},
        {Word(Id::FaddI, Rd(10) | Ra(1) | Imm20(0x3F800)), 10},
        {Word(Id::FaddC, Rd(10) | Ra(1) | Cbuf(3, 5)), 10},
        {Word(Id::Fadd32i, Rd(10) | Ra(1) | Imm32(0x40000000) | Bit(52)), 10},
        {Word(Id::FfmaR, Rd(11) | Ra(1) | Rb(2) | Rc(3) | Bit(48) | Bit(50)), 11},
        {Word(Id::FfmaI, Rd(11) | Ra(1) | Imm20(0x3F800) | Rc(3)), 11},
        {Word(Id::FfmaC, Rd(11) | Ra(1) | Cbuf(2, 7) | Rc(3)), 11},
        {Word(Id::FfmaRc, Rd(11) | Ra(1) | Cbuf(2, 7) | Rc(3)), 11},
        {Word(Id::Ffma32i, Rd(11) | Ra(1) | Imm32(0x40400000)), 11},
        {Word(Id::FmulR, Rd(12) | Ra(1) | Rb(2) | At(41, 1) | Bit(47)), 12},
        {Word(Id::FmulI, Rd(12) | Ra(1) | Imm20(0xBF800)), 12},
        {Word(Id::FmulC, Rd(12) | Ra(1) | Cbuf(0, 1)), 12},
        {Word(Id::Fmul32i, Rd(12) | Ra(1) | Imm32(0x40000000) | Bit(55)), 12},
        {Word(Id::DaddR, Rd(14) | Ra(2) | Rb(4) | Bit(47)), 14},
        {Word(Id::DaddI, Rd(14) | Ra(2) | Imm20(0x3FF00)), 14},
        {Word(Id::DaddC, Rd(14) | Ra(2) | Cbuf(1, 4)), 14},
        {Word(Id::DfmaR, Rd(16) | Ra(2) | Rb(4) | Rc(6)), 16},
        {Word(Id::DfmaI, Rd(16) | Ra(2) | Imm20(0x40000) | Rc(6)), 16},
        {Word(Id::DfmaC, Rd(16) | Ra(2) | Cbuf(1, 4) | Rc(6)), 16},
        {Word(Id::DfmaRc, Rd(16) | Ra(2) | Cbuf(1, 4) | Rc(6) | Bit(47)), 16},
        {Word(Id::DmulR, Rd(18) | Ra(2) | Rb(4)), 18},
        {Word(Id::DmulI, Rd(18) | Ra(2) | Imm20(0x3FF00) | Bit(47)), 18},
        {Word(Id::DmulC, Rd(18) | Ra(2) | Cbuf(1, 4)), 18},
        {Word(Id::Hadd2R, Rd(20) | Ra(1) | Rb(2) | At(49, 3) | Bit(32)), 20},
        {Word(Id::Hadd2I, Rd(20) | Ra(1) | At(20, 0xF0)), 20},
        {Word(Id::Hadd2C, Rd(20) | Ra(1) | Cbuf(2, 3) | At(49, 2)), 20},
        {Word(Id::Hadd232i, Rd(20) | Ra(1) | Imm32(0x40003C00)), 20},
        {Word(Id::Hmul2R, Rd(21) | Ra(1) | Rb(2) | At(49, 1)), 21},
        {Word(Id::Hmul2I, Rd(21) | Ra(1) | At(20, 0xF0)), 21},
        {Word(Id::Hmul2C, Rd(21) | Ra(1) | Cbuf(2, 3)), 21},
        {Word(Id::Hmul232i, Rd(21) | Ra(1) | Imm32(0x3C00BC00)), 21},
        {Word(Id::Hfma2R, Rd(22) | Ra(1) | Rb(2) | Rc(3)), 22},
        {Word(Id::Hfma2I, Rd(22) | Ra(1) | At(20, 0xF0) | Rc(3)), 22},
        {Word(Id::Hfma2C, Rd(22) | Ra(1) | Cbuf(2, 3) | Rc(3)), 22},
        {Word(Id::Hfma2Rc, Rd(22) | Ra(1) | Cbuf(2, 3) | Rc(3)), 22},
        {Word(Id::Hfma232i, Rd(22) | Ra(1) | Imm32(0x3C003C00)), 22},
        {Word(Id::FsetR, Rd(23) | Ra(1) | Rb(2) | At(48, 9) | At(39, 1) | Bit(47)), 23},
        {Word(Id::FsetI, Rd(23) | Ra(1) | Imm20(0x3F800) | At(48, 2) | At(39, 7) | Bit(52) | Bit(47)), 23},
        {Word(Id::FsetC, Rd(23) | Ra(1) | Cbuf(0, 2) | At(48, 7) | At(39, 7)), 23},
        {Word(Id::DsetR, Rd(24) | Ra(2) | Rb(4) | At(48, 4) | At(39, 7) | Bit(52)), 24},
        {Word(Id::DsetI, Rd(24) | Ra(2) | Imm20(0x3FF00) | At(48, 14) | At(39, 7)), 24},
        {Word(Id::DsetC, Rd(24) | Ra(2) | Cbuf(1, 4) | At(48, 8) | At(39, 7)), 24},
        {Word(Id::FsetpR, At(3, 1) | At(0, 2) | Ra(1) | Rb(2) | At(48, 1) | At(39, 7)), -1},
        {Word(Id::FsetpI, At(3, 3) | At(0, 7) | Ra(1) | Imm20(0) | At(48, 8) | At(39, 1) | At(45, 2)), -3},
        {Word(Id::FsetpC, At(3, 4) | At(0, 5) | Ra(1) | Cbuf(0, 2) | At(48, 12) | At(39, 7)), -4},
        {Word(Id::DsetpR, At(3, 1) | At(0, 2) | Ra(2) | Rb(4) | At(48, 2) | At(39, 3)), -1},
        {Word(Id::DsetpI, At(3, 1) | At(0, 2) | Ra(2) | Imm20(0x3FF00) | At(48, 13) | At(39, 7)), -1},
        {Word(Id::DsetpC, At(3, 1) | At(0, 2) | Ra(2) | Cbuf(1, 4) | At(48, 1) | At(39, 7)), -1},
        {Word(Id::FcmpR, Rd(25) | Ra(1) | Rb(2) | Rc(3) | At(48, 1)), 25},
        {Word(Id::FcmpI, Rd(25) | Ra(1) | Imm20(0x3F800) | Rc(3) | At(48, 9)), 25},
        {Word(Id::FcmpC, Rd(25) | Ra(1) | Cbuf(0, 2) | Rc(3) | At(48, 6)), 25},
        {Word(Id::FcmpRc, Rd(25) | Ra(1) | Cbuf(0, 2) | Rc(3) | At(48, 2)), 25},
        {Word(Id::Hset2R, Rd(26) | Ra(1) | Rb(2) | At(35, 1) | At(39, 1)), 26},
        {Word(Id::Hset2I, Rd(26) | Ra(1) | At(20, 0xF0) | At(49, 4) | At(39, 7) | Bit(53)), 26},
        {Word(Id::Hset2C, Rd(26) | Ra(1) | Cbuf(0, 2) | At(49, 2) | At(39, 7)), 26},
        {Word(Id::Hsetp2R, At(3, 1) | At(0, 2) | Ra(1) | Rb(2) | At(35, 1) | At(39, 7)), -1},
        {Word(Id::Hsetp2I, At(3, 1) | At(0, 2) | Ra(1) | At(20, 0xF0) | At(49, 3) | At(39, 7) | Bit(53)), -1},
        {Word(Id::Hsetp2C, At(3, 1) | At(0, 2) | Ra(1) | Cbuf(0, 2) | At(49, 5) | At(39, 2) | Bit(42)), -1},
        {Word(Id::FmnmxR, Rd(27) | Ra(1) | Rb(2) | At(39, 1) | Bit(47)), 27},
        {Word(Id::FmnmxI, Rd(27) | Ra(1) | Imm20(0x3F800) | At(39, 7)), 27},
        {Word(Id::FmnmxC, Rd(27) | Ra(1) | Cbuf(0, 2) | At(39, 2)), 27},
        {Word(Id::DmnmxR, Rd(28) | Ra(2) | Rb(4) | At(39, 1) | Bit(47)), 28},
        {Word(Id::DmnmxI, Rd(28) | Ra(2) | Imm20(0x3FF00) | At(39, 7)), 28},
        {Word(Id::DmnmxC, Rd(28) | Ra(2) | Cbuf(1, 4) | At(39, 7)), 28},
        {Word(Id::F2fR, Rd(30) | Rb(1) | Formats(1, 3) | Bit(41) | Bit(50)), 30},
        {Word(Id::F2fI, Rd(30) | Imm20(0x3C000) | Formats(1, 2)), 30},
        {Word(Id::F2fC, Rd(30) | Cbuf(1, 4) | Formats(3, 1)), 30},
        {Word(Id::F2iR, Rd(32) | Rb(1) | Formats(2, 1) | At(39, 2)), 32},
        {Word(Id::F2iI, Rd(32) | Imm20(0xC0000) | Formats(2, 6) | At(39, 3)), 32},
        {Word(Id::F2iC, Rd(32) | Cbuf(1, 4) | Formats(3, 2) | At(39, 1)), 32},
        {Word(Id::I2fR, Rd(34) | Rb(1) | Formats(4, 3) | At(41, 3) | Bit(45)), 34},
        {Word(Id::I2fI, Rd(34) | Imm20(0xFFFFF) | Formats(6, 1)), 34},
        {Word(Id::I2fC, Rd(34) | Cbuf(1, 4) | Formats(2, 2)), 34},
        {Word(Id::I2iR, Rd(36) | Rb(1) | Formats(5, 4) | At(41, 2) | Bit(45) | Bit(47) | Bit(49) | Bit(50)), 36},
        {Word(Id::I2iI, Rd(36) | Imm20(0x80000) | Formats(6, 5) | Bit(50)), 36},
        {Word(Id::I2iC, Rd(36) | Cbuf(1, 4) | Formats(0, 2) | At(41, 1)), 36},
    };
    // Byte offset of the next result from the address in R0. It grows with every row, so no store
    // overwrites an earlier one and makes that row's result removable.
    uint32_t offset = 0;
    for (const Form& form : forms) {
        ops.push_back(form.Word);
        // For a predicate row this wraps, -1 becoming 4294967295, but the value is replaced by 40
        // before anything uses it.
        uint32_t dest = static_cast<uint32_t>(form.Dest);
        // Stg stores a register, so a predicate is first turned into a register value: FMNMX gives
        // the minimum of R1 and R2 when it is true and the maximum when it is false. A destination
        // of -3 puts 3 into the field at bit 39, which selects P3. Because R1 and R2 differ, the
        // stored word depends on the predicate. Only the first predicate of a comparison is kept
        // this way; the second one is not stored.
        if (form.Dest < 0) {
            dest = 40;
            ops.push_back(Word(Id::FmnmxR, Rd(dest) | Ra(1) | Rb(2) | At(39, static_cast<uint32_t>(-form.Dest))));
        }
        // Writes 32 bits of the result. For a double that is the low word alone, R14 but not R15
        // for DADD, and it still depends on the complete FP64 operation.
        ops.push_back(Stg(static_cast<int>(dest), 0, static_cast<int32_t>(offset), B32));
        // Steps of 8 bytes leave 4 unused after each 32-bit store: the rows go to 0, 8, 16 and so
        // on.
        offset += 8;
    }
    // A single EXIT after the last store keeps all the rows on one straight path through the
    // program.
    ops.push_back(Exit());
    // The rows share one module, so a failure here does not name the form behind it; translating
    // only part of the table narrows it down.
    EXPECT_FALSE(Module(ops).empty());
}

}  // namespace
