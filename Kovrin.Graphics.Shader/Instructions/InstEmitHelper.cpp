/*
 * Builds the operands the instruction emitters read and writes back their results and flags.
 * Immediate fields become constants at translation time, while registers, half selections and flag
 * updates become operands or appended operations. Half-precision work runs as a pair of FP32
 * values: GetHalfUnpacked or GetHalfSrc makes the pair, FPAbsNeg adjusts it, and GetHalfPacked
 * folds it into one 32-bit value for SetDest. Predicates and compare results are masks, all ones
 * for true and zero for false, which is why the bitwise operations can act as logic throughout.
 */
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"

#include <bit>
#include <cmath>
#include <string>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Kovrin::Graphics::Shader::Instructions {

using Decoders::HalfSwizzle;
using Decoders::IDstFmt;
using Decoders::ISrcDstFmt;
using Decoders::OFmt;
using Decoders::Register;
using Decoders::RegisterType;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using E = Translation::EmitterContextInsts;
using Context = Translation::EmitterContext;

namespace {

Operand* Const(int32_t value) { return OperandHelper::MakeConstant(value); }

Operand* PredicateRegister(uint32_t index) {
    return OperandHelper::Register(Register(static_cast<int32_t>(index), RegisterType::Predicate));
}

// IEEE half-precision bits to the float they stand for.
float HalfToFloat(uint16_t half) {
    const int sign = half >> 15;
    const int exponent = (half >> 10) & 0x1F;
    const int mantissa = half & 0x3FF;
    float value;
    // Zero and subnormals have no implicit leading bit, so the value is the mantissa times 2^-24.
    // Zero also takes this path and keeps its sign through the negation at the end.
    if (exponent == 0) {
        value = std::ldexp(static_cast<float>(mantissa), -24);
    } else if (exponent == 31) {
        // Every NaN pattern becomes the same quiet NaN apart from its sign; the payload is not
        // carried over.
        value = mantissa == 0 ? INFINITY : NAN;
    } else {
        // Adds the implicit leading bit; 25 is the exponent bias of 15 plus the 10 mantissa bits.
        // For 0x3C00 the exponent is 15 and the mantissa 0, so 0x400 times 2^-10 gives 1.0.
        value = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    }
    return sign ? -value : value;
}

Operand* HalfConstant(uint32_t bits) { return OperandHelper::MakeFloatConstant(HalfToFloat(static_cast<uint16_t>(bits))); }

[[noreturn]] void InvalidSwizzle(int32_t value) {
    throw ArgumentException("Invalid swizzle \"" + std::to_string(value) + "\".");
}

[[noreturn]] void UnsupportedType(const char* name) {
    throw ArgumentException(std::string("The type \"") + name + "\" is not a supported integer type.");
}

// Names just the two known formats that have no 32-bit limit. For any other value it gives null,
// and the callers print the number instead.
const char* Name(IDstFmt type) {
    switch (type) {
        case IDstFmt::U64: return "U64";
        case IDstFmt::S64: return "S64";
        default: return nullptr;
    }
}

}  // namespace

Operand* InstEmitHelper::GetRegisterSource(uint32_t index) {
    return OperandHelper::Register(Register(static_cast<int32_t>(index), RegisterType::Gpr));
}

Operand* InstEmitHelper::GetImm20Source(uint32_t imm20) {
    // Moving bit 19 up to bit 31 lets the arithmetic shift back copy it downwards: 0xFFFFF becomes
    // 0xFFFFF000 and then -1, while 0x7FFFF stays 524287.
    return Const(static_cast<int32_t>(imm20 << 12) >> 12);
}

// The low 12 mantissa bits are zero, so 0x3F800 becomes 0x3F800000, which is 1.0. No sign
// extension is needed, as the float's sign is already the top bit.
Operand* InstEmitHelper::GetFloatImm20Source(uint32_t imm20) { return Const(static_cast<int32_t>(imm20 << 12)); }

Operand* InstEmitHelper::GetImm32Source(uint32_t imm32) { return Const(static_cast<int32_t>(imm32)); }

Operand* InstEmitHelper::GetCbufSource(uint32_t slot, uint32_t offset) {
    return OperandHelper::MakeConstantBuffer(static_cast<int32_t>(slot), static_cast<int32_t>(offset));
}

InstEmitHelper::Pair InstEmitHelper::GetHalfSrc(uint32_t h0, uint32_t h1) {
    // The 10 bits land in bits 6 to 15 of the half: 0x0F0 becomes 0x3C00, or 1.0. The mask drops
    // anything above the field.
    Operand* low = HalfConstant((h0 << 6) & 0xFFFF);
    Operand* high = HalfConstant((h1 << 6) & 0xFFFF);
    return {low, high};
}

InstEmitHelper::Pair InstEmitHelper::GetHalfSrc(uint32_t imm32) {
    // For 0x40003C00 the low half gives 1.0 and the high half 2.0.
    Operand* low = HalfConstant(imm32 & 0xFFFF);
    Operand* high = HalfConstant(imm32 >> 16);
    return {low, high};
}

InstEmitHelper::Pair& InstEmitHelper::FPAbsNeg(Context& context, Pair& operands, bool abs, bool neg) {
    // Iterates by reference so that the new operands replace those in the caller's pair. With both
    // switches set, the result is minus the absolute value.
    for (Operand*& operand : operands) {
        if (abs) operand = E::FPAbsolute(context, operand, Instruction::FP32);
        if (neg) operand = E::FPNegate(context, operand, Instruction::FP32);
    }
    return operands;
}

InstEmitHelper::Pair InstEmitHelper::GetHalfUnpacked(Context& context, Operand* src, HalfSwizzle swizzle) {
    switch (swizzle) {
        case HalfSwizzle::F16: {
            Operand* low = E::UnpackHalf2x16(context, src, 0);
            Operand* high = E::UnpackHalf2x16(context, src, 1);
            return {low, high};
        }
        // The source is already one full float, so both elements name the same operand and nothing
        // is emitted.
        case HalfSwizzle::F32: return {src, src};
        case HalfSwizzle::H0H0: {
            Operand* first = E::UnpackHalf2x16(context, src, 0);
            Operand* second = E::UnpackHalf2x16(context, src, 0);
            return {first, second};
        }
        case HalfSwizzle::H1H1: {
            Operand* first = E::UnpackHalf2x16(context, src, 1);
            Operand* second = E::UnpackHalf2x16(context, src, 1);
            return {first, second};
        }
    }
    InvalidSwizzle(static_cast<int32_t>(swizzle));
}

Operand* InstEmitHelper::GetHalfPacked(Context& context, OFmt format, const Pair& results, uint32_t rd) {
    switch (format) {
        case OFmt::F16: return E::PackHalf2x16(context, results[0], results[1]);
        // A full float result uses only the first element; the second is dropped.
        case OFmt::F32: return results[0];
        // The merge forms replace one half of rd and keep the other, so they read rd's old value.
        // They must be emitted before anything writes rd. MrgH0 takes element 0 for the low half,
        // and MrgH1 takes element 1 for the high half.
        case OFmt::MrgH0: {
            Operand* upper = E::UnpackHalf2x16(context, GetRegisterSource(rd), 1);
            return E::PackHalf2x16(context, results[0], upper);
        }
        case OFmt::MrgH1: {
            Operand* lower = E::UnpackHalf2x16(context, GetRegisterSource(rd), 0);
            return E::PackHalf2x16(context, lower, results[1]);
        }
    }
    InvalidSwizzle(static_cast<int32_t>(format));
}

Operand* InstEmitHelper::GetPredicate(Context& context, uint32_t index, bool isNot) {
    Operand* predicate = PredicateRegister(index);
    return isNot ? E::BitwiseNot(context, predicate) : predicate;
}

void InstEmitHelper::SetDest(Context& context, Operand* value, uint32_t rd, bool isFP64) {
    if (!isFP64) {
        E::Copy(context, GetRegisterSource(rd), value);
        return;
    }
    // For register 4 the low word goes to 4 and the high word to 5. The number is formed with OR,
    // not addition, so a pair is expected to start at an even register.
    E::Copy(context, GetRegisterSource(rd), E::UnpackDouble2x32(context, value, 0));
    E::Copy(context, GetRegisterSource(rd | 1), E::UnpackDouble2x32(context, value, 1));
}

Operand* InstEmitHelper::ZeroExtendTo32(Context& context, Operand* value, int size) {
    // Size 8 shifts by 24 and leaves 0xFF; size 32 shifts by 0 and keeps every bit. Size 0 would
    // also shift by 0 and keep everything, so it lies outside the usable range.
    const uint32_t mask = 0xFFFFFFFFu >> ((32 - size) & 31);
    return E::BitwiseAnd(context, value, Const(static_cast<int32_t>(mask)));
}

int32_t InstEmitAluHelper::GetIntMin(IDstFmt type) {
    switch (type) {
        case IDstFmt::U16:
        case IDstFmt::U32: return 0;
        case IDstFmt::S16: return -32768;
        case IDstFmt::S32: return INT32_MIN;
        default: break;
    }
    const char* name = Name(type);
    // The temporary string lives until the end of the full expression, so its characters stay
    // valid while the exception message is built.
    UnsupportedType(name ? name : std::to_string(static_cast<int32_t>(type)).c_str());
}

int32_t InstEmitAluHelper::GetIntMax(IDstFmt type) {
    switch (type) {
        case IDstFmt::U16: return 65535;
        // This is the bit pattern 0xFFFFFFFF. Anything that compares against it must do so as
        // unsigned, or the limit reads as minus one.
        case IDstFmt::U32: return -1;
        case IDstFmt::S16: return 32767;
        case IDstFmt::S32: return INT32_MAX;
        default: break;
    }
    const char* name = Name(type);
    UnsupportedType(name ? name : std::to_string(static_cast<int32_t>(type)).c_str());
}

int32_t InstEmitAluHelper::GetIntMin(ISrcDstFmt type) {
    switch (type) {
        case ISrcDstFmt::U8:
        case ISrcDstFmt::U16:
        case ISrcDstFmt::U32: return 0;
        case ISrcDstFmt::S8: return -128;
        case ISrcDstFmt::S16: return -32768;
        case ISrcDstFmt::S32: return INT32_MIN;
    }
    UnsupportedType(std::to_string(static_cast<int32_t>(type)).c_str());
}

int32_t InstEmitAluHelper::GetIntMax(ISrcDstFmt type) {
    switch (type) {
        case ISrcDstFmt::U8: return 255;
        case ISrcDstFmt::U16: return 65535;
        // As in the other overload, -1 stands for the unsigned maximum 0xFFFFFFFF.
        case ISrcDstFmt::U32: return -1;
        case ISrcDstFmt::S8: return 127;
        case ISrcDstFmt::S16: return 32767;
        case ISrcDstFmt::S32: return INT32_MAX;
    }
    UnsupportedType(std::to_string(static_cast<int32_t>(type)).c_str());
}

Operand* InstEmitAluHelper::GetPredLogicalOp(Context& context, uint32_t logicOp, Operand* a, Operand* b) {
    switch (logicOp) {
        case 0: return E::BitwiseAnd(context, a, b);
        case 1: return E::BitwiseOr(context, a, b);
        case 2: return E::BitwiseExclusiveOr(context, a, b);
        default: return a;
    }
}

void InstEmitAluHelper::SetPredicatePair(Context& context, uint32_t logicOp, Operand* first, Operand* second,
                                         Operand* predicate, uint32_t destPred, uint32_t destPredInv) {
    Operand* firstResult = GetPredLogicalOp(context, logicOp, first, predicate);
    Operand* secondResult = GetPredLogicalOp(context, logicOp, second, predicate);
    // If both destinations are the same predicate, the second write is the one that stands.
    E::Copy(context, PredicateRegister(destPred), firstResult);
    E::Copy(context, PredicateRegister(destPredInv), secondResult);
}

Operand* InstEmitAluHelper::Extend(Context& context, Operand* src, uint32_t select) {
    // Selects 0 to 3 pick a byte, zero-extended. With 0x12345678 and select 2, the shift by 16
    // gives 0x1234 and the mask leaves 0x34.
    if (select <= 3) {
        return InstEmitHelper::ZeroExtendTo32(context, E::ShiftRightU32(context, src, Const(select * 8)), 8);
    }
    if (select == 4 || select == 5) {
        return InstEmitHelper::ZeroExtendTo32(context, E::ShiftRightU32(context, src, Const((select - 4) * 16)), 16);
    }
    // Selects 8 to 11 pick the same bytes with their sign: 0x0000F000 with select 9 shifts to
    // 0xF0, which extends to -16.
    if (select >= 8 && select <= 11) {
        return E::BitfieldExtractS32(context, E::ShiftRightU32(context, src, Const((select - 8) * 8)), Const(0),
                                     Const(8));
    }
    if (select == 12 || select == 13) {
        return E::BitfieldExtractS32(context, E::ShiftRightU32(context, src, Const((select - 12) * 16)), Const(0),
                                     Const(16));
    }
    return src;
}

void InstEmitAluHelper::SetZnFlags(Context& context, Operand* dest, bool setCC, bool extended) {
    if (!setCC) return;
    Operand* zero = E::ICompareEqual(context, dest, Const(0));
    if (extended) {
        // Used for the upper word of a wider result, which is zero only if the lower words were
        // zero too. The old Z must be read before the copy below replaces it, and the lower word's
        // flags must have been set first.
        zero = E::BitwiseAnd(context, zero, OperandHelper::Register(Register(0, RegisterType::Flag)));
    }
    E::Copy(context, OperandHelper::Register(Register(0, RegisterType::Flag)), zero);
    Operand* negative = E::ICompareLess(context, dest, Const(0));
    E::Copy(context, OperandHelper::Register(Register(1, RegisterType::Flag)), negative);
}

void InstEmitAluHelper::SetFPZnFlags(Context& context, Operand* dest, bool setCC, Instruction fpType) {
    if (!setCC) return;
    Operand* zero = Const(0);
    // The integer constant 0 has the same bits as the FP32 value 0.0, so only the 64-bit compare
    // needs a conversion.
    if (fpType == Instruction::FP64) zero = E::FP32ConvertToFP64(context, zero);
    E::Copy(context, OperandHelper::Register(Register(0, RegisterType::Flag)),
            E::FPCompareEqual(context, dest, zero, fpType));
    E::Copy(context, OperandHelper::Register(Register(1, RegisterType::Flag)),
            E::FPCompareLess(context, dest, zero, fpType));
}

std::array<Operand*, 2> InstEmitAluHelper::NegateLong(Context& context, Operand* low, Operand* high) {
    Operand* carry = nullptr;
    // Inverts and adds one, with the carry passed to the high word. For low 0 and high 1, the low
    // sum wraps to 0 with carry 1, and the high word becomes 0xFFFFFFFE + 1 = 0xFFFFFFFF, which
    // together is -2^32.
    low = AddWithCarry(context, E::BitwiseNot(context, low), Const(1), carry);
    high = E::IAdd(context, E::BitwiseNot(context, high), carry);
    return {low, high};
}

Operand* InstEmitAluHelper::AddWithCarry(Context& context, Operand* a, Operand* b, Operand*& carryOut) {
    Operand* sum = E::IAdd(context, a, b);
    // An unsigned sum smaller than an addend means it wrapped: 0xFFFFFFFF + 1 gives 0. The compare
    // yields -1 for true, so the negation turns it into a carry of 1. The test holds for two
    // addends, not for a third one added in.
    carryOut = E::INegate(context, E::ICompareLessUnsigned(context, sum, a));
    return sum;
}

}  // namespace Kovrin::Graphics::Shader::Instructions
