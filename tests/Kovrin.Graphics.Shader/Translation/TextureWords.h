#pragma once

// Guest words of the texture, compact texture and surface instructions (fields as the instruction
// records name them), for the emission tests and the flag sweep.

#include <initializer_list>

#include "tests/Kovrin.Graphics.Shader/Translation/GuestWords.h"

namespace Kovrin::Graphics::Shader::Testing {

struct TexFields {
    int Dest = 0, SrcA = 0, SrcB = RZ, Dim = 2, WMask = 15, Tid = 1;
};

inline uint64_t TexBase(const TexFields& f) {
    return At(0, f.Dest) | At(8, f.SrcA) | At(20, f.SrcB) | At(28, f.Dim) | At(31, f.WMask);
}
inline uint64_t Tex(const TexFields& f, int lodMode = 0, bool dc = false, bool aoffi = false) {
    return Word(InstEmitterId::Tex,
                TexBase(f) | At(36, f.Tid) | At(50, dc) | At(54, aoffi) | At(55, lodMode));
}
inline uint64_t TexB(const TexFields& f, int lodMode = 0, bool dc = false, bool aoffi = false) {
    return Word(InstEmitterId::TexB, TexBase(f) | At(36, aoffi) | At(37, lodMode) | At(50, dc));
}
inline uint64_t Tld(const TexFields& f, bool lod = false, bool ms = false, bool toff = false) {
    return Word(InstEmitterId::Tld, TexBase(f) | At(35, toff) | At(36, f.Tid) | At(50, ms) | At(55, lod));
}
inline uint64_t TldB(const TexFields& f, bool lod = false, bool ms = false, bool toff = false) {
    return Word(InstEmitterId::TldB, TexBase(f) | At(35, toff) | At(50, ms) | At(55, lod));
}
inline uint64_t Tld4(const TexFields& f, int offsetMode = 0, int comp = 0, bool dc = false) {
    return Word(InstEmitterId::Tld4, TexBase(f) | At(36, f.Tid) | At(50, dc) | At(54, offsetMode) | At(56, comp));
}
inline uint64_t Tld4B(const TexFields& f, int offsetMode = 0, int comp = 0, bool dc = false) {
    return Word(InstEmitterId::Tld4B, TexBase(f) | At(36, offsetMode) | At(38, comp) | At(50, dc));
}
inline uint64_t Tmml(const TexFields& f, bool bindless = false) {
    return Word(bindless ? InstEmitterId::TmmlB : InstEmitterId::Tmml, TexBase(f) | (bindless ? 0 : At(36, f.Tid)));
}
inline uint64_t Txd(const TexFields& f, bool toff = false, bool bindless = false) {
    return Word(bindless ? InstEmitterId::TxdB : InstEmitterId::Txd,
                TexBase(f) | At(35, toff) | (bindless ? 0 : At(36, f.Tid)));
}
inline uint64_t Txq(const TexFields& f, int query, bool bindless = false) {
    return Word(bindless ? InstEmitterId::TxqB : InstEmitterId::Txq,
                At(0, f.Dest) | At(8, f.SrcA) | At(22, query) | At(31, f.WMask) | (bindless ? 0 : At(36, f.Tid)));
}

// TEXS and TLDS (`form` Texs, TexsF16, Tlds or TldsF16).
inline uint64_t Texs(InstEmitterId form, int dest, int dest2, int srcA, int srcB, int target, int wmask, int tid = 1) {
    return Word(form, At(0, dest) | At(8, srcA) | At(20, srcB) | At(28, dest2) | At(36, tid) | At(50, wmask) |
                          At(53, target));
}
inline uint64_t Tld4s(InstEmitterId form, int dest, int dest2, int srcA, int srcB, int comp, bool dc, bool aoffi,
                      int tid = 1) {
    return Word(form, At(0, dest) | At(8, srcA) | At(20, srcB) | At(28, dest2) | At(36, tid) | At(50, dc) |
                          At(51, aoffi) | At(52, comp));
}

// A register of texture offsets: signed offsets packed `bits` apart, `width` bits each, from bit 0.
inline uint32_t Packed(std::initializer_list<int> offsets, int bits, int width) {
    uint32_t word = 0;
    int shift = 0;
    for (int offset : offsets) {
        word |= (static_cast<uint32_t>(offset) & ((1u << width) - 1)) << shift;
        shift += bits;
    }
    return word;
}

struct SurfaceFields {
    int Dest = 0, SrcA = 0, SrcB = RZ, SrcC = RZ, Dim = 3, Tid = 1;
};

// SUATOM forms; `op` is ignored by the compare-and-swap ones.
inline uint64_t Suatom(InstEmitterId form, const SurfaceFields& f, int size, int op = 0, bool ba = false) {
    const bool bindless = form == InstEmitterId::SuatomB || form == InstEmitterId::SuatomB2 ||
                          form == InstEmitterId::SuatomCasB;
    uint64_t w = At(0, f.Dest) | At(8, f.SrcA) | At(20, f.SrcB) | At(28, ba) | At(33, f.Dim);
    if (form != InstEmitterId::SuatomCas && form != InstEmitterId::SuatomCasB) w |= At(29, op);
    w |= bindless ? At(36, size) | At(39, f.SrcC) : At(36, f.Tid) | At(51, size);
    // The bound compare-and-swap's opcode leaves bits 56 and 54 open, and which of their values
    // keeps it apart from the other forms depends on the size: the first that decodes as it.
    if (form == InstEmitterId::SuatomCas) {
        for (uint64_t open : {At(54, 1), At(56, 1) | At(54, 1), At(56, 1)}) {
            try {
                return Word(form, w | open);
            } catch (const std::exception&) {
            }
        }
    }
    return Word(form, w);
}
// SULD, SUST and SURED forms: `sizeOrMask` is Size for the sized forms and SURED, Rgba else.
inline uint64_t Surface(InstEmitterId form, const SurfaceFields& f, int sizeOrMask, bool ba = false,
                        int cacheOpOrAtomicOp = 0) {
    const bool bindless = form == InstEmitterId::SuldDB || form == InstEmitterId::SuldB ||
                          form == InstEmitterId::SustDB || form == InstEmitterId::SustB ||
                          form == InstEmitterId::SuredB;
    const bool masked = form == InstEmitterId::Suld || form == InstEmitterId::SuldB ||
                        form == InstEmitterId::Sust || form == InstEmitterId::SustB;
    uint64_t w = At(0, f.Dest) | At(8, f.SrcA) | At(20, sizeOrMask) | At(24, cacheOpOrAtomicOp) | At(33, f.Dim);
    if (!masked) w |= At(23, ba);
    w |= bindless ? At(39, f.SrcC) : At(36, f.Tid);
    return Word(form, w);
}

}  // namespace Kovrin::Graphics::Shader::Testing
