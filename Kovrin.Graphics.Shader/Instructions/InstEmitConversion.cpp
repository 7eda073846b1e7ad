// Conversions between floating-point formats, from floating point to integers, from integers to
// floating point and between integer formats. A half-precision value is carried as a
// single-precision one: it is unpacked on reading and packed on writing.

#include <string>

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitFloatHelper.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Kovrin::Graphics::Shader::Instructions {

using namespace Decoders;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using E = Translation::EmitterContextInsts;
using H = InstEmitHelper;
using A = InstEmitAluHelper;
using F = InstEmitFloatHelper;
using Context = Translation::EmitterContext;

namespace {

constexpr Instruction FP32 = Instruction::FP32;
constexpr Instruction FP64 = Instruction::FP64;

Operand* Reg(uint32_t index) { return H::GetRegisterSource(index); }
Operand* Const(int32_t value) { return OperandHelper::MakeConstant(value); }

// A format field that names no floating-point format fails the translation: no value of a known
// width could be read or written for it.
[[noreturn]] void InvalidFloatType(DstFmt format) {
    throw ArgumentException("Invalid floating point type \"" + std::to_string(static_cast<int32_t>(format)) + "\".");
}

void CheckFloatType(DstFmt format) {
    if (format != DstFmt::F16 && format != DstFmt::F32 && format != DstFmt::F64) InvalidFloatType(format);
}

Instruction FPType(DstFmt format) { return format == DstFmt::F64 ? FP64 : FP32; }

// The floating-point source of `format` whose 32-bit word is `low` and, for a double, whose high
// word is `high` (built only for a double). `highHalf` takes the upper half of a half-precision
// word.
template <typename HighWord>
Operand* Unpack(Context& context, DstFmt format, bool highHalf, Operand* low, HighWord high) {
    switch (format) {
        case DstFmt::F32: return low;
        case DstFmt::F16: return H::GetHalfUnpacked(context, low, HalfSwizzle::F16)[highHalf ? 1 : 0];
        case DstFmt::F64: return E::PackDouble2x32(context, low, high());
    }
    InvalidFloatType(format);
}

Operand* UnpackReg(Context& context, DstFmt format, bool highHalf, uint32_t index) {
    return Unpack(context, format, highHalf, Reg(index), [&] { return Reg(index | 1); });
}

Operand* UnpackCbuf(Context& context, DstFmt format, bool highHalf, uint32_t slot, uint32_t offset) {
    return Unpack(context, format, highHalf, H::GetCbufSource(slot, offset),
                  [&] { return H::GetCbufSource(slot, offset + 1); });
}

// The immediate is the high word of a double (whose low word is 0).
Operand* UnpackImm(Context& context, DstFmt format, bool highHalf, uint32_t value) {
    if (format == DstFmt::F64) return F::GetDoubleImm(context, Const(static_cast<int32_t>(value)));
    return Unpack(context, format, highHalf, Const(static_cast<int32_t>(value)), [] { return nullptr; });
}

// Writes a floating-point result of `format` (checked by the caller) to `rd`: a half into the low
// half with the high half zero, a double into the pair (rd, rd | 1).
void WriteFP(Context& context, DstFmt format, Operand* value, uint32_t rd) {
    switch (format) {
        case DstFmt::F32: E::Copy(context, Reg(rd), value); return;
        case DstFmt::F16: E::Copy(context, Reg(rd), E::PackHalf2x16(context, value, Const(0))); return;
        default: H::SetDest(context, value, rd, true); return;
    }
}

// F2F. Rounding to an integral value applies only between equal formats; the value changes
// precision whenever its single- or double-precision carrier changes (a half is carried as a
// single-precision value, so F16 to F64 converts too).
void EmitF2F(Context& context, DstFmt srcFmt, DstFmt dstFmt, uint32_t roundMode, Operand* src, uint32_t rd,
             bool absolute, bool negate, bool saturate) {
    const Instruction srcType = FPType(srcFmt);
    const Instruction dstType = FPType(dstFmt);
    Operand* value = F::AbsNeg(context, src, absolute, negate, srcType);
    if (srcFmt == dstFmt) {
        switch (roundMode) {
            case 4: value = E::FPRound(context, value, dstType); break;
            case 5: value = E::FPFloor(context, value, dstType); break;
            case 6: value = E::FPCeiling(context, value, dstType); break;
            case 7: value = E::FPTruncate(context, value, dstType); break;
            default: break;
        }
    }
    if (srcType == FP32 && dstType == FP64) value = E::FP32ConvertToFP64(context, value);
    if (srcType == FP64 && dstType == FP32) value = E::FP64ConvertToFP32(context, value);
    if (saturate) value = E::FPSaturate(context, value, dstType);
    WriteFP(context, dstFmt, value, rd);
}

// F2I. Unsigned results clamp negative values to 0 first; 16-bit results are clamped to their
// range, 64-bit ones are converted as 32-bit and write only `rd`.
void EmitF2I(Context& context, DstFmt srcFmt, IDstFmt dstFmt, uint32_t roundMode, Operand* src, uint32_t rd,
             bool absolute, bool negate) {
    const bool isSigned = dstFmt == IDstFmt::S16 || dstFmt == IDstFmt::S32 || dstFmt == IDstFmt::S64;
    const Instruction fpType = FPType(srcFmt);
    Operand* value = F::AbsNeg(context, src, absolute, negate, fpType);
    switch (roundMode & 3) {
        case 0: value = E::FPRound(context, value, fpType); break;
        case 1: value = E::FPFloor(context, value, fpType); break;
        case 2: value = E::FPCeiling(context, value, fpType); break;
        default: value = E::FPTruncate(context, value, fpType); break;
    }
    if (!isSigned) {
        Operand* zero = fpType == FP64 ? E::PackDouble2x32(context, 0.0) : Const(0);
        value = E::FPMaximum(context, value, zero, fpType);
    }
    if (fpType == FP64) {
        value = isSigned ? E::FP64ConvertToS32(context, value) : E::FP64ConvertToU32(context, value);
    } else {
        value = isSigned ? E::FP32ConvertToS32(context, value) : E::FP32ConvertToU32(context, value);
    }
    if (dstFmt == IDstFmt::U16 || dstFmt == IDstFmt::S16) {
        Operand* min = Const(A::GetIntMin(dstFmt));
        Operand* max = Const(A::GetIntMax(dstFmt));
        value = isSigned ? E::IClampS32(context, value, min, max) : E::IClampU32(context, value, min, max);
    }
    E::Copy(context, Reg(rd), value);
}

bool IsSignedFormat(uint32_t format) { return (format & 4) != 0; }

bool IsNarrowFormat(uint32_t format) {
    const auto f = static_cast<ISrcDstFmt>(format);
    return f == ISrcDstFmt::U8 || f == ISrcDstFmt::U16 || f == ISrcDstFmt::S8 || f == ISrcDstFmt::S16;
}

// The byte or half that `byteSelect` names of a narrow source format, sign- or zero-extended.
Operand* ExtractNarrow(Context& context, Operand* value, uint32_t srcFmt, uint32_t byteSelect) {
    const auto f = static_cast<ISrcDstFmt>(srcFmt);
    const int32_t size = f == ISrcDstFmt::U16 || f == ISrcDstFmt::S16 ? 16 : 8;
    Operand* offset = Const(static_cast<int32_t>(byteSelect * 8));
    return IsSignedFormat(srcFmt) ? E::BitfieldExtractS32(context, value, offset, Const(size))
                                  : E::BitfieldExtractU32(context, value, offset, Const(size));
}

// I2F. Absolute value and negation apply to the whole 32-bit source, before the narrow value is
// taken out of it.
void EmitI2F(Context& context, uint32_t srcFmt, DstFmt dstFmt, Operand* src, uint32_t byteSelect, uint32_t rd,
             bool absolute, bool negate) {
    CheckFloatType(dstFmt);
    const bool isSigned = IsSignedFormat(srcFmt);
    Operand* value = src;
    if (absolute) value = E::IAbsolute(context, value);
    if (negate) value = E::INegate(context, value);
    if (IsNarrowFormat(srcFmt)) value = ExtractNarrow(context, value, srcFmt, byteSelect);
    if (dstFmt == DstFmt::F64) {
        value = isSigned ? E::IConvertS32ToFP64(context, value) : E::IConvertU32ToFP64(context, value);
    } else {
        value = isSigned ? E::IConvertS32ToFP32(context, value) : E::IConvertU32ToFP32(context, value);
    }
    WriteFP(context, dstFmt, value, rd);
}

bool IsIntegerFormat(uint32_t format) { return format <= 6 && format != 3; }

// I2I. The narrow source is extracted first, then absolute value and negation; only saturation
// limits the value to the destination format.
void EmitI2I(Context& context, uint32_t srcFmt, uint32_t dstFmt, Operand* src, uint32_t byteSelect, uint32_t rd,
             bool absolute, bool negate, bool saturate, bool writeCC) {
    if (!IsIntegerFormat(srcFmt) || !IsIntegerFormat(dstFmt)) return;
    Operand* value = src;
    if (IsNarrowFormat(srcFmt)) value = ExtractNarrow(context, value, srcFmt, byteSelect);
    if (absolute) value = E::IAbsolute(context, value);
    if (negate) value = E::INegate(context, value);
    if (saturate) {
        const auto format = static_cast<ISrcDstFmt>(dstFmt);
        Operand* min = Const(A::GetIntMin(format));
        Operand* max = Const(A::GetIntMax(format));
        value = IsSignedFormat(dstFmt) ? E::IClampS32(context, value, min, max)
                                       : E::IClampU32(context, value, min, max);
    }
    E::Copy(context, Reg(rd), value);
    A::SetZnFlags(context, value, writeCC);
}

}  // namespace

// F2F: the I form's immediate is the top 20 bits of its 32-bit value.

void InstEmit::F2fR(Context& context) {
    const InstF2fR op = context.GetOp<InstF2fR>();
    CheckFloatType(op.DstFmt());
    Operand* src = UnpackReg(context, op.SrcFmt(), op.Sh(), op.SrcB());
    EmitF2F(context, op.SrcFmt(), op.DstFmt(), op.RoundMode(), src, op.Dest(), op.AbsB(), op.NegB(), op.Sat());
}

void InstEmit::F2fI(Context& context) {
    const InstF2fI op = context.GetOp<InstF2fI>();
    CheckFloatType(op.DstFmt());
    Operand* src = UnpackImm(context, op.SrcFmt(), op.Sh(), op.Imm20() << 12);
    EmitF2F(context, op.SrcFmt(), op.DstFmt(), op.RoundMode(), src, op.Dest(), op.AbsB(), op.NegB(), op.Sat());
}

void InstEmit::F2fC(Context& context) {
    const InstF2fC op = context.GetOp<InstF2fC>();
    CheckFloatType(op.DstFmt());
    Operand* src = UnpackCbuf(context, op.SrcFmt(), op.Sh(), op.CbufSlot(), op.CbufOffset());
    EmitF2F(context, op.SrcFmt(), op.DstFmt(), op.RoundMode(), src, op.Dest(), op.AbsB(), op.NegB(), op.Sat());
}

// F2I.

void InstEmit::F2iR(Context& context) {
    const InstF2iR op = context.GetOp<InstF2iR>();
    Operand* src = UnpackReg(context, op.SrcFmt(), op.Sh(), op.SrcB());
    EmitF2I(context, op.SrcFmt(), op.IDstFmt(), op.IRoundMode(), src, op.Dest(), op.AbsB(), op.NegB());
}

void InstEmit::F2iI(Context& context) {
    const InstF2iI op = context.GetOp<InstF2iI>();
    Operand* src = UnpackImm(context, op.SrcFmt(), op.Sh(), op.Imm20() << 12);
    EmitF2I(context, op.SrcFmt(), op.IDstFmt(), op.IRoundMode(), src, op.Dest(), op.AbsB(), op.NegB());
}

void InstEmit::F2iC(Context& context) {
    const InstF2iC op = context.GetOp<InstF2iC>();
    Operand* src = UnpackCbuf(context, op.SrcFmt(), op.Sh(), op.CbufSlot(), op.CbufOffset());
    EmitF2I(context, op.SrcFmt(), op.IDstFmt(), op.IRoundMode(), src, op.Dest(), op.AbsB(), op.NegB());
}

// I2F: the I form's immediate is sign-extended from 20 bits.

void InstEmit::I2fR(Context& context) {
    const InstI2fR op = context.GetOp<InstI2fR>();
    EmitI2F(context, op.ISrcFmt(), op.DstFmt(), Reg(op.SrcB()), op.ByteSelect(), op.Dest(), op.AbsB(), op.NegB());
}

void InstEmit::I2fI(Context& context) {
    const InstI2fI op = context.GetOp<InstI2fI>();
    EmitI2F(context, op.ISrcFmt(), op.DstFmt(), H::GetImm20Source(op.Imm20()), op.ByteSelect(), op.Dest(), op.AbsB(),
            op.NegB());
}

void InstEmit::I2fC(Context& context) {
    const InstI2fC op = context.GetOp<InstI2fC>();
    EmitI2F(context, op.ISrcFmt(), op.DstFmt(), H::GetCbufSource(op.CbufSlot(), op.CbufOffset()), op.ByteSelect(),
            op.Dest(), op.AbsB(), op.NegB());
}

// I2I: the destination format field holds integer source-and-destination format values.

void InstEmit::I2iR(Context& context) {
    const InstI2iR op = context.GetOp<InstI2iR>();
    EmitI2I(context, op.ISrcFmt(), static_cast<uint32_t>(op.IDstFmt()), Reg(op.SrcB()), op.ByteSelect(), op.Dest(),
            op.AbsB(), op.NegB(), op.Sat(), op.WriteCC());
}

void InstEmit::I2iI(Context& context) {
    const InstI2iI op = context.GetOp<InstI2iI>();
    EmitI2I(context, op.ISrcFmt(), static_cast<uint32_t>(op.IDstFmt()), H::GetImm20Source(op.Imm20()),
            op.ByteSelect(), op.Dest(), op.AbsB(), op.NegB(), op.Sat(), op.WriteCC());
}

void InstEmit::I2iC(Context& context) {
    const InstI2iC op = context.GetOp<InstI2iC>();
    EmitI2I(context, op.ISrcFmt(), static_cast<uint32_t>(op.IDstFmt()), H::GetCbufSource(op.CbufSlot(), op.CbufOffset()),
            op.ByteSelect(), op.Dest(), op.AbsB(), op.NegB(), op.Sat(), op.WriteCC());
}

}  // namespace Kovrin::Graphics::Shader::Instructions
