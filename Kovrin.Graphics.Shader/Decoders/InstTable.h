#pragma once

#include "Kovrin.Graphics.Shader/Decoders/InstEmitterId.h"
#include "Kovrin.Graphics.Shader/Decoders/InstName.h"
#include "Kovrin.Graphics.Shader/Decoders/InstOp.h"
#include "Kovrin.Graphics.Shader/Decoders/InstProps.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace Kovrin::Graphics::Shader::Decoders {

// Entry of the 16384-entry lookup, indexed by bits 63-50 of a word. An entry that no row
// reaches keeps { None, 0, None, Invalid }.
struct TableEntry {
    InstEmitterId Emitter = InstEmitterId::None;
    int32_t WildcardCount = 0;  // wildcards among the owning row's first 14 pattern characters
    InstProps Props = InstProps::None;
    InstName Name = InstName::Invalid;
};

// The opcode table: built once at compile time from the opcode rows, read-only afterwards,
// so lookups need no initialisation and are safe from any thread.
class InstTable {
public:
    static constexpr int EntryCount = 1 << 14;
    using Entries = std::array<TableEntry, EntryCount>;

    // The op of `word` at code `address`: one shift and one array access. Never fails.
    static InstOp GetOp(uint64_t address, uint64_t word) {
        const TableEntry& entry = s_entries[word >> 50];
        if (entry.Emitter == InstEmitterId::None) {
            return InstOp{InstEmitterId::None, address, word, InstProps::None, InstName::Invalid};
        }
        return InstOp{entry.Emitter, address, word, entry.Props, entry.Name};
    }

    static const Entries& GetEntries() { return s_entries; }

    // Fills `entries` with one row. Every index that the first 14 pattern characters reach
    // (each 'x' taking both values) is written unless it already belongs to a row with no more
    // wildcards than this one: the row with the fewest wildcards owns an entry, and of rows with
    // equal counts the earlier one. Throws std::out_of_range for a pattern shorter than 14
    // characters.
    static constexpr void Add(Entries& entries, std::string_view pattern, InstName name, InstEmitterId emitter,
                              InstProps props) {
        if (pattern.size() < 14) {
            throw std::out_of_range("An opcode pattern needs at least 14 characters.");
        }
        uint32_t fixed = 0;
        std::array<int, 14> wildcardBits{};  // index bit of each wildcard, most significant first
        int count = 0;
        for (int k = 0; k < 14; k++) {
            const int bit = 13 - k;
            if (pattern[k] == '1') {
                fixed |= 1u << bit;
            } else if (pattern[k] == 'x') {
                wildcardBits[count++] = bit;
            }
        }
        for (uint32_t j = 0; j < (1u << count); j++) {
            uint32_t index = fixed;
            for (int k = 0; k < count; k++) {
                index |= ((j >> k) & 1) << wildcardBits[k];
            }
            TableEntry& entry = entries[index];
            if (entry.Emitter != InstEmitterId::None && entry.WildcardCount <= count) {
                continue;
            }
            entry = TableEntry{emitter, count, props, name};
        }
    }

private:
    static const Entries s_entries;
};

}  // namespace Kovrin::Graphics::Shader::Decoders
