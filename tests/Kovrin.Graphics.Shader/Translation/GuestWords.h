/*
 * Packs operands into 64-bit guest instruction words and header fields into bytes, so that tests
 * can write guest programs as C++ calls. The instruction builders shift operands to their bit
 * positions with At and hand the result to Word together with the opcode, and some also pass a
 * guard predicate. Words reach a GuestAssembler either through Program or from a caller that needs
 * labels and branches. A graphics program also needs a header in front of its code: fill a
 * HeaderFields, directly or through StageHeader, turn it into bytes with Header, and put the code
 * after it.
 */
#pragma once

// Guest instruction words and program headers for the translator's tests, benchmark and fuzz
// target (fields as the instruction records name them).

#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "tests/Kovrin.Graphics.Shader/Decoders/GuestAssembler.h"

#include <cstdint>
#include <vector>

namespace Kovrin::Graphics::Shader::Testing {

// Reads as zero when used as a source, so IscaddR(1, 0, RZ, 2) leaves just 4 * R0 in R1.
constexpr uint32_t RZ = 255;
// The count is stored less one, so words = 4 puts 3 at bit 47, and words must be at least 1.
inline uint64_t Ald(int dest, int offset, int words = 1, uint32_t srcB = RZ, bool output = false) {
    return Word(InstEmitterId::Ald, At(0, dest) | At(8, RZ) | At(20, offset) | At(32, output ? 1 : 0) |
                                        At(39, srcB) | At(47, words - 1));
}
inline uint64_t Ast(int first, int offset, int words = 1) {
    return Word(InstEmitterId::Ast, At(0, first) | At(8, RZ) | At(20, offset) | At(39, RZ) | At(47, words - 1));
}
inline uint64_t Ipa(int dest, int offset, int ipaOp = 0, uint32_t srcB = RZ) {
    return Word(InstEmitterId::Ipa, At(0, dest) | At(8, RZ) | At(20, srcB) | At(28, offset) | At(54, ipaOp));
}
inline uint64_t S2r(int dest, int specialReg) { return Word(InstEmitterId::S2r, At(0, dest) | At(20, specialReg)); }
inline uint64_t MovR(int dest, int src, uint64_t guard = Always) {
    return Word(InstEmitterId::MovR, At(0, dest) | At(20, src), guard);
}
// The 20-bit immediate is split: 19 bits go to bit 20 and the top one to bit 56, so 0x80001 sets
// bits 20 and 56. The top part is not masked, so imm20 must stay below 0x100000.
inline uint64_t MovI(int dest, uint32_t imm20) {
    return Word(InstEmitterId::MovI, At(0, dest) | At(20, imm20 & 0x7FFFF) | At(56, imm20 >> 19));
}
// Unlike the byte offsets of the memory instructions below, this offset counts words: the call
// programs pass 4 and 8 for descriptor words 4 and 8.
inline uint64_t MovC(int dest, int slot, int offset) {
    return Word(InstEmitterId::MovC, At(0, dest) | At(20, offset) | At(34, slot));
}
inline uint64_t Out(int type) { return Word(InstEmitterId::OutI, At(39, type)); }
inline uint64_t Kil(uint64_t guard = Always) { return Word(InstEmitterId::Kil, CcAlways, guard); }

// Memory instructions: global (`Ldg`, `Stg`, `Atom`, `Red`), local and shared (`LocalShared` with
// the form), shared atomics (`Atoms`, offset in words) and sized constant loads; offsets in bytes
// unless said otherwise. Access sizes:
enum LsSize { U8, S8, U16, S16, B32, B64, B128 };

// A negative offset is cut to 24-bit two's complement, -4 becoming 0xFFFFFC; without the mask its
// sign bits would run into the extended flag at bit 45 and the size at bit 48.
inline uint64_t Ldg(int dest, int srcA, int32_t offset, int size, bool extended = false) {
    return Word(InstEmitterId::Ldg, At(0, dest) | At(8, srcA) | At(20, static_cast<uint32_t>(offset) & 0xFFFFFF) |
                                        At(45, extended) | At(48, size));
}
inline uint64_t Stg(int first, int srcA, int32_t offset, int size, bool extended = false) {
    return Word(InstEmitterId::Stg, At(0, first) | At(8, srcA) | At(20, static_cast<uint32_t>(offset) & 0xFFFFFF) |
                                        At(45, extended) | At(48, size));
}
inline uint64_t LocalShared(InstEmitterId form, int reg, int srcA, int32_t offset, int size) {
    return Word(form, At(0, reg) | At(8, srcA) | At(20, static_cast<uint32_t>(offset) & 0xFFFFFF) | At(48, size));
}
// The offset has 20 bits here, ending just below the extended flag at bit 48, and the size sits
// one bit higher than in Ldg and Stg.
inline uint64_t Atom(int dest, int srcA, int srcB, int32_t offset, int size, int op, bool extended = true) {
    return Word(InstEmitterId::Atom, At(0, dest) | At(8, srcA) | At(20, srcB) |
                                         At(28, static_cast<uint32_t>(offset) & 0xFFFFF) | At(48, extended) |
                                         At(49, size) | At(52, op));
}
inline uint64_t Atoms(int dest, int srcA, int srcB, int32_t offset, int size, int op) {
    return Word(InstEmitterId::Atoms, At(0, dest) | At(8, srcA) | At(20, srcB) | At(28, size) |
                                          At(30, static_cast<uint32_t>(offset) & 0x3FFFFF) | At(52, op));
}
inline uint64_t LdcSized(int dest, int srcA, int slot, uint32_t offset, int size, int addressMode = 0) {
    return Word(InstEmitterId::Ldc, At(0, dest) | At(8, srcA) | At(20, offset & 0xFFFF) | At(36, slot) |
                                        At(44, addressMode) | At(48, size));
}
// The offset is unsigned and not masked: a value of 0x100000 or more would spill into the extended
// flag at bit 48.
inline uint64_t Red(int value, int srcA, uint32_t offset, int size, int op, bool extended = true) {
    return Word(InstEmitterId::Red, At(0, value) | At(8, srcA) | At(20, size) | At(23, op) | At(28, offset) |
                                        At(48, extended));
}

// The 80-byte program header of a graphics stage.
struct HeaderFields {
    ShaderStage Stage = ShaderStage::Vertex;
    uint32_t OmapTargets = 0;
    bool OmapDepth = false;
    bool Passthrough = false;
    int OutputTopology = 1;
    int MaxOutputVertices = 1;
    int ThreadsPerInputPrimitive = 1;
    uint32_t Imap0 = 0;  // input map of user attributes 0-3
    int LocalMemoryLow = 0;
};

// The header fields of `stage` writing the colour components of `omap`, all else default.
inline HeaderFields StageHeader(ShaderStage stage, uint32_t omap = 0) {
    HeaderFields h;
    h.Stage = stage;
    h.OmapTargets = omap;
    return h;
}

// Words without a field stay zero. Bytes are written lowest first whatever the host's byte order:
// 0x01000400 becomes 00 04 00 01.
inline std::vector<uint8_t> Header(const HeaderFields& h) {
    uint32_t words[20] = {};
    words[0] = static_cast<uint32_t>(h.Stage) << 10 | (h.Passthrough ? 1u << 24 : 0);
    words[1] = static_cast<uint32_t>(h.LocalMemoryLow);
    words[2] = static_cast<uint32_t>(h.ThreadsPerInputPrimitive) << 24;
    words[3] = static_cast<uint32_t>(h.OutputTopology) << 24;
    words[4] = static_cast<uint32_t>(h.MaxOutputVertices);
    words[6] = h.Imap0;
    words[18] = h.OmapTargets;
    words[19] = h.OmapDepth ? 2 : 0;
    std::vector<uint8_t> bytes;
    for (uint32_t word : words) {
        for (int b = 0; b < 4; b++) bytes.push_back(static_cast<uint8_t>(word >> (8 * b)));
    }
    return bytes;
}

// The code bytes of `ops` (control words added) after `header`.
inline std::vector<uint8_t> Program(const std::vector<uint64_t>& ops, const std::vector<uint8_t>& header = {}) {
    // The code is assembled by itself and then appended, so an empty header yields bare code, the
    // form a compute program takes.
    GuestAssembler a;
    for (uint64_t op : ops) a.Emit(op);
    std::vector<uint8_t> bytes = header;
    std::vector<uint8_t> code = a.Bytes();
    bytes.insert(bytes.end(), code.begin(), code.end());
    return bytes;
}

}  // namespace Kovrin::Graphics::Shader::Testing
