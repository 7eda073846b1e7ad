// Generated tables of the guest instruction set (field-value enums).
// Transcribed mechanically from the instruction set's encoding tables, one entry per table line;
// an entry changes only together with those tables.
#pragma once

#include <cstdint>

namespace Kovrin::Graphics::Shader::Decoders {

// Values of instruction-word fields. A field may hold a value without a member; it is passed
// on unchanged.
enum class AtomOp : int32_t {
    Add = 0,
    Min = 1,
    Max = 2,
    Inc = 3,
    Dec = 4,
    And = 5,
    Or = 6,
    Xor = 7,
    Exch = 8,
    // Value 9 has no member, so a range check from Add to Safeadd would also let 9 through.
    Safeadd = 10,
};

// Signedness has no bit of its own here: U32 and S32 are 0 and 1, but U64 and S64 are 2 and 5.
enum class AtomSize : int32_t {
    U32 = 0,
    S32 = 1,
    U64 = 2,
    F32FtzRn = 3,
    F16x2FtzRn = 4,
    S64 = 5,
};

enum class BarOp : int32_t {
    Sync = 0,
    Arv = 1,
    Red = 2,
    Scan = 3,
    SyncAll = 4,
};

// Numbered one above the F16 and F32 of HalfSwizzle and OFmt, so values can't be cast between
// them.
enum class DstFmt : int32_t {
    F16 = 1,
    F32 = 2,
    F64 = 3,
};

// A mask of accepted outcomes: 1 less, 2 equal, 4 greater, 8 unordered. Leu is 1 + 2 + 8 = 11.
enum class FComp : int32_t {
    F = 0,
    Lt = 1,
    Eq = 2,
    Le = 3,
    Gt = 4,
    Ne = 5,
    Ge = 6,
    Num = 7,
    Nan = 8,
    Ltu = 9,
    Equ = 10,
    Leu = 11,
    Gtu = 12,
    Neu = 13,
    Geu = 14,
    T = 15,
};

enum class HalfSelect : int32_t {
    B32 = 0,
    H0 = 1,
    H1 = 2,
};

enum class HalfSwizzle : int32_t {
    F16 = 0,
    F32 = 1,
    H0H0 = 2,
    H1H1 = 3,
};

// The low three bits of FComp without the unordered one, so 7 is T here but Num there.
enum class IComp : int32_t {
    F = 0,
    Lt = 1,
    Eq = 2,
    Le = 3,
    Gt = 4,
    Ne = 5,
    Ge = 6,
    T = 7,
};

// Adding 4 to an unsigned format gives the signed one: U16 is 1, S16 is 5.
enum class IDstFmt : int32_t {
    U16 = 1,
    U32 = 2,
    U64 = 3,
    S16 = 5,
    S32 = 6,
    S64 = 7,
};

enum class ISrcDstFmt : int32_t {
    U8 = 0,
    U16 = 1,
    U32 = 2,
    S8 = 4,
    S16 = 5,
    S32 = 6,
};

// Here signedness is the low bit, and only below B32.
enum class LsSize2 : int32_t {
    U8 = 0,
    S8 = 1,
    U16 = 2,
    S16 = 3,
    B32 = 4,
    B64 = 5,
    B128 = 6,
};

enum class MufuOp : int32_t {
    Cos = 0,
    Sin = 1,
    Ex2 = 2,
    Lg2 = 3,
    Rcp = 4,
    Rsq = 5,
    Rcp64h = 6,
    Rsq64h = 7,
    Sqrt = 8,
};

enum class MultiplyScale : int32_t {
    NoScale = 0,
    D2 = 1,
    D4 = 2,
    D8 = 3,
    M8 = 4,
    M4 = 5,
    M2 = 6,
};

enum class OFmt : int32_t {
    F16 = 0,
    F32 = 1,
    MrgH0 = 2,
    MrgH1 = 3,
};

// Bits combine: 1 | 2 gives EmitThenCut.
enum class OutType : int32_t {
    Emit = 1,
    Cut = 2,
    EmitThenCut = 3,
};

// The low bit marks an array: _2d is 2, Array2d is 3.
enum class TexDim : int32_t {
    _1d = 0,
    Array1d = 1,
    _2d = 2,
    Array2d = 3,
    _3d = 4,
    Array3d = 5,
    Cube = 6,
    ArrayCube = 7,
};

enum class TexQuery : int32_t {
    TexHeaderDimension = 1,
    TexHeaderTextureType = 2,
    TexHeaderSamplerPos = 5,
    TexSamplerFilter = 16,
    TexSamplerLod = 18,
    TexSamplerWrap = 20,
    TexSamplerBorderColor = 22,
};

enum class VoteMode : int32_t {
    All = 0,
    Any = 1,
    Eq = 2,
};

enum class XmadCop : int32_t {
    Cfull = 0,
    Clo = 1,
    Chi = 2,
    Csfu = 3,
    Cbcc = 4,
};

// Matches the first four values of XmadCop; Cbcc has no counterpart.
enum class XmadCop2 : int32_t {
    Cfull = 0,
    Clo = 1,
    Chi = 2,
    Csfu = 3,
};

}  // namespace Kovrin::Graphics::Shader::Decoders
