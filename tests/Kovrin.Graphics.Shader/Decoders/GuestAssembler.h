#pragma once

// A small assembler of guest code for the decoder's tests, fuzz target and benchmarks: words are
// built from the opcode table's own rows (so no opcode bits are typed here), control words are
// placed at every 32nd byte, and branch-like ops name labels that are bound later.

#include "Kovrin.Graphics.Shader/Decoders/InstTable.h"
#include "Kovrin.Graphics.Shader/Decoders/InstTableRows.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kovrin::Graphics::Shader::Testing {

using Decoders::InstEmitterId;

// `value` placed at bit `lo` of a word.
constexpr uint64_t At(int lo, uint64_t value) { return value << lo; }

// Guard fields: predicate `pred` (7 = PT), inverted or not.
constexpr uint64_t Guard(int pred, bool inverted = false) { return At(16, pred) | At(19, inverted ? 1 : 0); }
constexpr uint64_t Always = Guard(7);

// The word of operand form `form`: the fixed bits of its first opcode row, the guard and `fields`.
// Throws when the table would decode the word as another form.
inline uint64_t Word(InstEmitterId form, uint64_t fields = 0, uint64_t guard = Always) {
    for (const Decoders::InstTableRow& row : Decoders::InstTableRows) {
        if (row.Emitter != form) continue;
        uint64_t word = 0;
        for (size_t k = 0; k < row.Pattern.size() && k < 64; k++) {
            if (row.Pattern[k] == '1') word |= uint64_t{1} << (63 - k);
        }
        word |= fields | guard;
        if (Decoders::InstTable::GetOp(0, word).Emitter != form) {
            throw std::logic_error("The word " + std::to_string(word) + " does not decode as " + GetName(form));
        }
        return word;
    }
    throw std::logic_error("No opcode row has the form " + GetName(form));
}

// Condition-code test "always" (bits 0-4) of `Bra`, `Exit`, `Ret`, `Brk`, `Cont` and `Sync`.
constexpr uint64_t CcAlways = 0xF;

inline uint64_t Nop() { return Word(InstEmitterId::Nop); }
inline uint64_t Exit(uint64_t guard = Always, uint64_t cc = CcAlways) { return Word(InstEmitterId::Exit, cc, guard); }
inline uint64_t Ret(uint64_t guard = Always) { return Word(InstEmitterId::Ret, CcAlways, guard); }
inline uint64_t Sync(uint64_t guard = Always) { return Word(InstEmitterId::Sync, CcAlways, guard); }
inline uint64_t Brk(uint64_t guard = Always) { return Word(InstEmitterId::Brk, CcAlways, guard); }
inline uint64_t Cont(uint64_t guard = Always) { return Word(InstEmitterId::Cont, CcAlways, guard); }
inline uint64_t Mov32i(int dest, uint32_t imm) { return Word(InstEmitterId::Mov32i, At(0, dest) | At(20, imm)); }
inline uint64_t Brx(int srcA, uint64_t guard = Always) { return Word(InstEmitterId::Brx, At(8, srcA), guard); }
// Load of a 32-bit word of constant buffer `slot` at register `srcA` + `offset`.
inline uint64_t Ldc(int dest, int srcA, int slot, uint32_t offset, int addressMode = 0) {
    return Word(InstEmitterId::Ldc, At(0, dest) | At(8, srcA) | At(20, offset & 0xFFFF) | At(36, slot) |
                                        At(44, addressMode) | At(48, 4));
}
inline uint64_t ShlI(int dest, int srcA, uint32_t imm) {
    return Word(InstEmitterId::ShlI, At(0, dest) | At(8, srcA) | At(20, imm & 0x7FFFF) | At(56, imm >> 19));
}
// Minimum (predicate PT) of register `srcA` and `imm`, unsigned unless `isSigned`.
inline uint64_t ImnmxI(int dest, int srcA, uint32_t imm, bool isSigned = false, int srcPred = 7) {
    return Word(InstEmitterId::ImnmxI, At(0, dest) | At(8, srcA) | At(20, imm & 0x7FFFF) | At(56, imm >> 19) |
                                           At(39, srcPred) | At(48, isSigned ? 1 : 0));
}

// Builds a code image. Ops are appended in address order from address 0; a zero control word is
// put at every address that is a multiple of 32.
class GuestAssembler {
public:
    struct Label {
        int Id;
    };

    Label NewLabel() {
        labels_.push_back(~uint64_t{0});
        return {static_cast<int>(labels_.size()) - 1};
    }

    // Binds `label` to the address of the next op.
    void Bind(Label label) { labels_[label.Id] = Here(); }

    // Address of the next op.
    uint64_t Here() {
        SkipControl();
        return words_.size() * 8;
    }

    uint64_t Emit(uint64_t word) {
        const uint64_t address = Here();
        words_.push_back(word);
        return address;
    }

    // A branch-like op whose displacement (bits 20-43) will lead to `target`.
    uint64_t Emit(uint64_t word, Label target) {
        const uint64_t address = Emit(word);
        fixups_.push_back({address, target.Id});
        return address;
    }

    uint64_t Bra(Label target, uint64_t guard = Always, uint64_t cc = CcAlways) {
        return Emit(Word(InstEmitterId::Bra, cc, guard), target);
    }
    uint64_t Cal(Label target) { return Emit(Word(InstEmitterId::Cal, At(6, 1)), target); }
    uint64_t Ssy(Label target) { return Emit(Word(InstEmitterId::Ssy), target); }
    uint64_t Pbk(Label target) { return Emit(Word(InstEmitterId::Pbk), target); }
    uint64_t Pcnt(Label target) { return Emit(Word(InstEmitterId::Pcnt), target); }

    uint64_t AddressOf(Label label) const { return labels_.at(label.Id); }

    // The words with every branch displacement filled in.
    std::vector<uint64_t> Words() const {
        std::vector<uint64_t> words = words_;
        for (const Fixup& fixup : fixups_) {
            const uint64_t target = labels_.at(fixup.Label);
            if (target == ~uint64_t{0}) throw std::logic_error("A label was never bound.");
            const uint64_t displacement = (target - (fixup.Address + 8)) & 0xFFFFFF;
            uint64_t& word = words[fixup.Address / 8];
            word = (word & ~At(20, 0xFFFFFF)) | At(20, displacement);
        }
        return words;
    }

    // The code as little-endian bytes after `header` bytes of zeros.
    std::vector<uint8_t> Bytes(size_t header = 0) const {
        std::vector<uint8_t> bytes(header, 0);
        for (uint64_t word : Words()) {
            for (int b = 0; b < 8; b++) bytes.push_back(static_cast<uint8_t>(word >> (8 * b)));
        }
        return bytes;
    }

private:
    struct Fixup {
        uint64_t Address;
        int Label;
    };

    void SkipControl() {
        if (words_.size() % 4 == 0) words_.push_back(0);
    }

    std::vector<uint64_t> words_;
    std::vector<uint64_t> labels_;
    std::vector<Fixup> fixups_;
};

}  // namespace Kovrin::Graphics::Shader::Testing
