/*
 * Evaluates operations with constant sources at translation time and rewrites them in place.
 * RunPass first makes sure that all sources are constants, sends constant-buffer loads down a path
 * of their own, and offers the rest to the integer table and then, if that declines, to the float
 * table. The tables read their sources as raw 32-bit words, compute the value in host C++ and end
 * in FoldTo, which stores the result's bits in a new constant. An operation that neither table
 * knows is left as it was.
 */
#include "Kovrin.Graphics.Shader/Translation/Optimizations/ConstantFolding.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

using namespace IntermediateRepresentation;

namespace {

// These three read the same 32 bits in different ways; the instruction decides which reading is
// right, not the operand. They dereference the source unchecked, so RunPass must have established
// that it is a constant.
int32_t Int(const Operation* op, int index) { return op->GetSource(index)->Value; }
uint32_t UInt(const Operation* op, int index) { return static_cast<uint32_t>(op->GetSource(index)->Value); }
float Float(const Operation* op, int index) { return std::bit_cast<float>(op->GetSource(index)->Value); }
// True is all ones rather than 1, so that a folded BitwiseNot of true gives 0, which is false.
int32_t Flag(bool value) { return value ? -1 : 0; }

// The other overloads end here. The argument's type picks the overload, so the type of the folded
// expression decides how its bits are stored.
void FoldTo(Operation* op, int32_t value) {
    op->TurnInto(Instruction::Copy, OperandHelper::MakeConstant(value));
}
void FoldTo(Operation* op, uint32_t value) { FoldTo(op, static_cast<int32_t>(value)); }
// Keeps the bit pattern, not the numeric value: 1.0f is stored as 0x3F800000.
void FoldTo(Operation* op, float value) { FoldTo(op, std::bit_cast<int32_t>(value)); }

// Decimal, independent of the locale.
template <typename T>
std::string Text(T value) {
    // Large enough for any 32-bit integer (11 characters at most) and for the shortest round-trip
    // form of any float, so to_chars cannot run out of room.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

// a below the lower limit gives the lower, above the upper gives the upper (so a NaN stays).
template <typename T>
void FoldClamp(Operation* op, T a, T lower, T upper) {
    // Equal limits pass and give that limit. A NaN limit passes too, since comparisons with NaN
    // are false, and then never replaces the value.
    if (lower > upper) {
        throw ArgumentException("'" + Text(lower) + "' cannot be greater than " + Text(upper) + ".");
    }
    FoldTo(op, a < lower ? lower : a > upper ? upper : a);
}

// Signed division that never traps: x / 0 gives 0, INT32_MIN / -1 gives INT32_MIN (the
// quotient wrapped to 32 bits).
int32_t DivideS32(int32_t a, int32_t b) {
    // Must come before the division, which is undefined in C++ for a zero divisor.
    if (b == 0) {
        return 0;
    }
    // Divides in 64 bits because 2147483648, the quotient of INT32_MIN and -1, does not fit in 32;
    // keeping the low word turns it back into INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(a) / b));
}

// sources (value, offset, bits): the field, zero-extended.
// A field of width 0 is empty, as the generated code's bit-field extract makes it: folding it to
// every bit from the offset up would change what the shader computes.
uint32_t ExtractField(const Operation* op) {
    uint32_t value = UInt(op, 0);
    uint32_t offset = UInt(op, 1) & 31;
    uint32_t bits = UInt(op, 2);
    if (bits == 0)
        return 0;
    // For value 0xAABBCCDD, offset 8 and width 8 the mask is 0xFFFFFFFF >> 24 = 0xFF and the
    // result 0xCC. Width 32 gives a shift of 0 and so a full mask; width 0 would give the same
    // shift, hence the early return. The & 31 keeps the shift count defined for widths above 32.
    return (value >> offset) & (0xFFFFFFFFu >> ((32 - bits) & 31));
}

// Matches the whole instruction, type bits included, so a float variant falls to the default and
// the false result sends it on to FoldFloat. Add, subtract, multiply and negate use the unsigned
// readings because signed overflow is undefined in C++.
bool FoldInteger(Operation* op) {
    switch (op->Inst) {
        case Instruction::Add: FoldTo(op, UInt(op, 0) + UInt(op, 1)); return true;
        case Instruction::Subtract: FoldTo(op, UInt(op, 0) - UInt(op, 1)); return true;
        case Instruction::Multiply: FoldTo(op, UInt(op, 0) * UInt(op, 1)); return true;
        case Instruction::Negate: FoldTo(op, 0u - UInt(op, 0)); return true;
        case Instruction::Divide: FoldTo(op, DivideS32(Int(op, 0), Int(op, 1))); return true;
        case Instruction::BitwiseAnd: FoldTo(op, UInt(op, 0) & UInt(op, 1)); return true;
        case Instruction::BitwiseOr: FoldTo(op, UInt(op, 0) | UInt(op, 1)); return true;
        case Instruction::BitwiseExclusiveOr: FoldTo(op, UInt(op, 0) ^ UInt(op, 1)); return true;
        case Instruction::BitwiseNot: FoldTo(op, ~UInt(op, 0)); return true;
        case Instruction::BitCount: FoldTo(op, ConstantFolding::BitCount(Int(op, 0))); return true;
        case Instruction::ShiftLeft: FoldTo(op, UInt(op, 0) << (UInt(op, 1) & 31)); return true;
        // The signed reading makes this an arithmetic shift: -8 >> 1 gives -4, where the U32 form
        // gives 0x7FFFFFFC.
        case Instruction::ShiftRightS32: FoldTo(op, Int(op, 0) >> (UInt(op, 1) & 31)); return true;
        case Instruction::ShiftRightU32: FoldTo(op, UInt(op, 0) >> (UInt(op, 1) & 31)); return true;
        case Instruction::Maximum: FoldTo(op, std::max(Int(op, 0), Int(op, 1))); return true;
        case Instruction::Minimum: FoldTo(op, std::min(Int(op, 0), Int(op, 1))); return true;
        // Signedness changes the answer: for 0xFFFFFFFF and 1 this gives 0xFFFFFFFF, while Maximum
        // reads the first as -1 and gives 1.
        case Instruction::MaximumU32: FoldTo(op, std::max(UInt(op, 0), UInt(op, 1))); return true;
        case Instruction::MinimumU32: FoldTo(op, std::min(UInt(op, 0), UInt(op, 1))); return true;
        case Instruction::Clamp: FoldClamp(op, Int(op, 0), Int(op, 1), Int(op, 2)); return true;
        case Instruction::ClampU32: FoldClamp(op, UInt(op, 0), UInt(op, 1), UInt(op, 2)); return true;
        case Instruction::CompareEqual: FoldTo(op, Flag(Int(op, 0) == Int(op, 1))); return true;
        case Instruction::CompareNotEqual: FoldTo(op, Flag(Int(op, 0) != Int(op, 1))); return true;
        case Instruction::CompareLess: FoldTo(op, Flag(Int(op, 0) < Int(op, 1))); return true;
        case Instruction::CompareLessOrEqual: FoldTo(op, Flag(Int(op, 0) <= Int(op, 1))); return true;
        case Instruction::CompareGreater: FoldTo(op, Flag(Int(op, 0) > Int(op, 1))); return true;
        case Instruction::CompareGreaterOrEqual: FoldTo(op, Flag(Int(op, 0) >= Int(op, 1))); return true;
        case Instruction::CompareLessU32: FoldTo(op, Flag(UInt(op, 0) < UInt(op, 1))); return true;
        case Instruction::CompareLessOrEqualU32: FoldTo(op, Flag(UInt(op, 0) <= UInt(op, 1))); return true;
        case Instruction::CompareGreaterU32: FoldTo(op, Flag(UInt(op, 0) > UInt(op, 1))); return true;
        case Instruction::CompareGreaterOrEqualU32: FoldTo(op, Flag(UInt(op, 0) >= UInt(op, 1))); return true;
        case Instruction::BitfieldExtractU32: FoldTo(op, ExtractField(op)); return true;
        case Instruction::BitfieldExtractS32: {
            // Moves the field's top bit to bit 31, then shifts back arithmetically to copy it
            // down. A width of 8 gives shift 24: field 0xCC becomes 0xCC000000 and then -52. For
            // width 0 the field is already 0 and stays so.
            uint32_t shift = (32 - UInt(op, 2)) & 31;
            FoldTo(op, static_cast<int32_t>(ExtractField(op) << shift) >> shift);
            return true;
        }
        case Instruction::UnpackHalf2x16:
            // Index names the destination: 0 takes the low half of the word, 1 the high half.
            // HalfToSingle ignores the bits above 15, so the low half needs no mask.
            FoldTo(op, ConstantFolding::HalfToSingle(UInt(op, 0) >> (16 * (op->Index & 1))));
            return true;
        default: return false;
    }
}

bool FoldFloat(Operation* op) {
    Instruction inst = InstructionExtensions::Op(op->Inst);
    // Rebuilding the instruction from its base and FP32 lets through the single-precision form
    // alone; an integer or 64-bit form with the same base must not be read as a float.
    if (op->Inst != (inst | Instruction::FP32)) {
        return false;
    }
    switch (inst) {
        case Instruction::Add: FoldTo(op, Float(op, 0) + Float(op, 1)); return true;
        case Instruction::Subtract: FoldTo(op, Float(op, 0) - Float(op, 1)); return true;
        case Instruction::Multiply: FoldTo(op, Float(op, 0) * Float(op, 1)); return true;
        case Instruction::Divide: FoldTo(op, Float(op, 0) / Float(op, 1)); return true;
        // Flips the sign bit on the raw word, so 0.0 becomes -0.0 and a NaN keeps its payload.
        case Instruction::Negate: FoldTo(op, UInt(op, 0) ^ 0x80000000u); return true;
        case Instruction::Clamp: FoldClamp(op, Float(op, 0), Float(op, 1), Float(op, 2)); return true;
        case Instruction::CompareEqual: FoldTo(op, Flag(Float(op, 0) == Float(op, 1))); return true;
        case Instruction::CompareGreater: FoldTo(op, Flag(Float(op, 0) > Float(op, 1))); return true;
        case Instruction::CompareGreaterOrEqual:
            FoldTo(op, Flag(Float(op, 0) >= Float(op, 1)));
            return true;
        case Instruction::CompareLess: FoldTo(op, Flag(Float(op, 0) < Float(op, 1))); return true;
        case Instruction::CompareLessOrEqual:
            FoldTo(op, Flag(Float(op, 0) <= Float(op, 1)));
            return true;
        case Instruction::CompareNotEqual: {
            // Ordered, as the generated code compares: false when either side is NaN.
            float a = Float(op, 0), b = Float(op, 1);
            FoldTo(op, Flag(!std::isnan(a) && !std::isnan(b) && a != b));
            return true;
        }
        default: return false;
    }
}

// A Load of (binding, field 0, vector, element) from a constant buffer whose slot is known
// becomes a Copy of that word; a word offset outside the operand's 27 bits stays a load.
void FoldConstantBufferLoad(ResourceManager& resourceManager, Operation* op) {
    if (op->SourcesCount() != 4) {
        return;
    }
    int slot = 0;
    if (!resourceManager.TryGetConstantBufferSlot(Int(op, 0), slot) || Int(op, 1) != 0) {
        return;
    }
    // Vectors hold four words: vector 3, element 2 is word 14. The sum is made in 64 bits so that
    // a large vector index cannot wrap into the valid range.
    int64_t offset = static_cast<int64_t>(Int(op, 2)) * 4 + Int(op, 3);
    if (offset < 0 || offset >= (int64_t{1} << 27)) {
        return;
    }
    // The new source is a ConstantBuffer operand, not a constant, so running the pass again leaves
    // this Copy alone.
    op->TurnInto(Instruction::Copy, OperandHelper::MakeConstantBuffer(slot, static_cast<int32_t>(offset)));
}

}  // namespace

// A null source counts as not constant, which lets the folds dereference their sources.
bool ConstantFolding::AreAllSourcesConstant(const Operation* operation) {
    for (int i = 0; i < operation->SourcesCount(); i++) {
        const Operand* source = operation->GetSource(i);
        if (source == nullptr || source->Type != OperandType::Constant) {
            return false;
        }
    }
    return true;
}

int32_t ConstantFolding::BitCount(int32_t value) { return std::popcount(static_cast<uint32_t>(value)); }

// Rebuilds the number from the half's sign, 5-bit exponent and 10-bit mantissa. Each finite half
// fits a float exactly, so nothing is rounded.
float ConstantFolding::HalfToSingle(uint32_t bits) {
    uint32_t sign = (bits >> 15) & 1;
    uint32_t exponent = (bits >> 10) & 0x1F;
    uint32_t mantissa = bits & 0x3FF;
    float magnitude;
    if (exponent == 0x1F) {
        // Infinity, or a NaN keeping its payload in the top mantissa bits.
        return std::bit_cast<float>((sign << 31) | 0x7F800000u | (mantissa << 13));
    }
    if (exponent == 0) {
        // Zero and subnormals have no implicit leading bit: the value is mantissa * 2^-24, so
        // 0x0001 gives 2^-24.
        magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    } else {
        // 0x400 is the implicit leading bit, and 25 is the bias of 15 plus the 10 mantissa bits:
        // 0x3C00 gives 1024 * 2^-10 = 1.
        magnitude = std::ldexp(static_cast<float>(mantissa | 0x400), static_cast<int>(exponent) - 25);
    }
    // Negating, rather than subtracting from zero, keeps the sign of zero: 0x8000 gives -0.0.
    return sign != 0 ? -magnitude : magnitude;
}

void ConstantFolding::RunPass(ResourceManager& resourceManager, Operation* operation) {
    // The count is tested on its own because AreAllSourcesConstant is true for an operation
    // without sources, which has nothing to fold.
    if (operation->SourcesCount() == 0 || !AreAllSourcesConstant(operation)) {
        return;
    }
    if (operation->Inst == Instruction::Load && operation->StorageKind == StorageKind::ConstantBuffer) {
        FoldConstantBufferLoad(resourceManager, operation);
        return;
    }
    if (!FoldInteger(operation)) {
        FoldFloat(operation);
    }
}

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
