#pragma once

// Guest instruction words and program headers for the translator's tests, benchmark and fuzz
// target (fields as the instruction records name them).

#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "tests/Kovrin.Graphics.Shader/Decoders/GuestAssembler.h"

#include <cstdint>
#include <vector>

namespace Kovrin::Graphics::Shader::Testing {

constexpr uint32_t RZ = 255;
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
inline uint64_t MovI(int dest, uint32_t imm20) {
    return Word(InstEmitterId::MovI, At(0, dest) | At(20, imm20 & 0x7FFFF) | At(56, imm20 >> 19));
}
inline uint64_t Out(int type) { return Word(InstEmitterId::OutI, At(39, type)); }
inline uint64_t Kil(uint64_t guard = Always) { return Word(InstEmitterId::Kil, CcAlways, guard); }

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
    GuestAssembler a;
    for (uint64_t op : ops) a.Emit(op);
    std::vector<uint8_t> bytes = header;
    std::vector<uint8_t> code = a.Bytes();
    bytes.insert(bytes.end(), code.begin(), code.end());
    return bytes;
}

}  // namespace Kovrin::Graphics::Shader::Testing
