/*
 * Checks the decode table that turns the top 14 bits of a 64-bit instruction word into an emitter,
 * a name and operand flags. The expected contents come from the pattern rows in InstTableRows,
 * where an x lets a bit be 0 or 1 and the row with fewer x's wins an index that several rows
 * match. The tests of the real rows read the shared finished table, whole through GetEntries or
 * one word at a time through GetOp. The test of Add fills a table of its own, so it can watch
 * single rows compete.
 */
#include "Kovrin.Graphics.Shader/Decoders/InstTable.h"
#include "Kovrin.Graphics.Shader/Decoders/InstTableRows.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

using namespace Kovrin::Graphics::Shader::Decoders;

namespace {

// Places a table index where the decoder looks for it, in bits 50 to 63. The mask keeps low50 from
// spilling into the index, so WordWithTop(1, x) selects entry 1 whatever x is.
constexpr uint64_t WordWithTop(uint32_t top14, uint64_t low50 = 0) {
    return (uint64_t{top14} << 50) | (low50 & ((uint64_t{1} << 50) - 1));
}

// Tallies entries by owner. Entries no row reaches are counted too, under None.
std::map<InstEmitterId, int> OwnedEntryCounts() {
    std::map<InstEmitterId, int> counts;
    for (const TableEntry& e : InstTable::GetEntries()) {
        counts[e.Emitter]++;
    }
    return counts;
}

// Counts x only in the first 14 characters, the part that forms the index; n of them stand for 2^n
// entries. The pattern must have at least 14 characters, because indexing a string_view is not
// bounds-checked.
int Wildcards(std::string_view pattern) {
    int n = 0;
    for (int k = 0; k < 14; k++) {
        n += pattern[k] == 'x';
    }
    return n;
}

}  // namespace

TEST(InstTable, FillsExactlyTheEntriesTheRowsReach) {
    int filled = 0;
    for (const TableEntry& e : InstTable::GetEntries()) {
        // The emitter alone tells a filled entry from an empty one. A wildcard count of 0 cannot,
        // since a fully fixed pattern would have it as well.
        if (e.Emitter != InstEmitterId::None) {
            filled++;
            EXPECT_NE(e.Name, InstName::Invalid);
        } else {
            EXPECT_EQ(e.WildcardCount, 0);
            EXPECT_EQ(e.Props, InstProps::None);
            EXPECT_EQ(e.Name, InstName::Invalid);
        }
    }
    EXPECT_EQ(filled, 12262);
    EXPECT_EQ(InstTable::EntryCount - filled, 4122);
    EXPECT_EQ(InstTableRows.size(), 294u);
}

// Every row owns all 2^n entries of its pattern except the two rows that other, more specific
// rows cut into: SuatomCas (6 wildcards) loses 2 + 2 + 2 + 2 + 16 + 16 + 2 entries and Txd
// (5 wildcards) loses the 16 entries of TxdB. The two Cctlt rows share one emitter.
TEST(InstTable, EachRowOwnsItsEntriesExceptTheNamedLosses) {
    const std::map<InstEmitterId, int> owned = OwnedEntryCounts();
    std::map<InstEmitterId, int> expected;
    for (const InstTableRow& row : InstTableRows) {
        // Adds instead of assigning because rows may share an emitter: the two Cctlt rows have one
        // wildcard each and together expect 2 + 2 = 4 entries.
        expected[row.Emitter] += 1 << Wildcards(row.Pattern);
    }
    // Six wildcards give 64 entries, and 64 - 42 leaves the 22 checked below.
    expected[InstEmitterId::SuatomCas] -= 2 + 2 + 2 + 2 + 16 + 16 + 2;
    expected[InstEmitterId::Txd] -= 16;
    for (const auto& [emitter, count] : expected) {
        // If an emitter lost all its entries, at() would throw and fail the test instead of
        // comparing against a silent zero.
        EXPECT_EQ(owned.at(emitter), count) << GetName(emitter);
    }
    EXPECT_EQ(owned.at(InstEmitterId::SuatomCas), 22);
    EXPECT_EQ(owned.at(InstEmitterId::Txd), 16);
    EXPECT_EQ(owned.at(InstEmitterId::Cctlt), 4);
    EXPECT_EQ(owned.at(InstEmitterId::Ld), 2048);
    EXPECT_EQ(owned.at(InstEmitterId::St), 2048);
}

TEST(InstTable, OverlapsGoToTheRowWithFewerWildcards) {
    struct Case {
        uint32_t top;
        int span;  // entries from `top` on, all owned by the same row
        InstEmitterId emitter;
        InstProps props;
    };
    // The digits after the separator show where the span starts within the fixed prefix. SuatomCas
    // after 1110101011 starts again at 0110, which is 6, and runs 10 entries to 15, because 4 and
    // 5 belong to SuatomCasB.
    const Case cases[] = {
        {0b1110101010'0000, 16, InstEmitterId::Suatom, InstProps::Rd | InstProps::Ra | InstProps::Rb},
        {0b1110101110'0000, 16, InstEmitterId::SuatomB2, InstProps::Rd | InstProps::Ra | InstProps::Rb | InstProps::Rc},
        {0b1110101111110'0, 2, InstEmitterId::Cctlt, InstProps::None},
        {0b1110101111101'0, 2, InstEmitterId::Cctlt, InstProps::Rc},
        {0b1110101111100'0, 2, InstEmitterId::OutC, InstProps::Rd | InstProps::Ra},
        {0b1110101111111'0, 2, InstEmitterId::Red, InstProps::Ra | InstProps::Rb2},
        {0b1110101011010'0, 2, InstEmitterId::SuatomCasB,
         InstProps::SPd | InstProps::Rd | InstProps::Ra | InstProps::Rb | InstProps::Rc},
        // What SuatomCas keeps: 1110101011 xxxx but SuatomCasB's pair 010x, and 1110101111 0xxx.
        {0b1110101011'0000, 4, InstEmitterId::SuatomCas, InstProps::SPd | InstProps::Rd | InstProps::Ra | InstProps::Rb},
        {0b1110101011'0110, 10, InstEmitterId::SuatomCas, InstProps::SPd | InstProps::Rd | InstProps::Ra | InstProps::Rb},
        {0b1110101111'0000, 8, InstEmitterId::SuatomCas, InstProps::SPd | InstProps::Rd | InstProps::Ra | InstProps::Rb},
        {0b1101111001'0000, 16, InstEmitterId::TxdB,
         InstProps::TPd | InstProps::Rd | InstProps::Ra | InstProps::Rb | InstProps::TexB},
        {0b1101111000'0000, 16, InstEmitterId::Txd,
         InstProps::TPd | InstProps::Rd | InstProps::Ra | InstProps::Rb | InstProps::Tex},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.span; i++) {
            const InstOp op = InstTable::GetOp(0, WordWithTop(c.top + i));
            EXPECT_EQ(op.Emitter, c.emitter) << std::hex << (c.top + i) << " " << GetName(op.Emitter);
            EXPECT_EQ(op.Props, c.props) << std::hex << (c.top + i);
        }
    }
    EXPECT_EQ(InstTable::GetOp(0, WordWithTop(0b1110101010'0101)).Name, InstName::Suatom);
    EXPECT_EQ(InstTable::GetOp(0, WordWithTop(0b1110101111'0110)).Name, InstName::SuatomCas);
}

// An independent, slow matcher: for each index, the matching row with the fewest wildcards,
// the earliest of equals. The table must agree on every one of the 16384 indices.
TEST(InstTable, AgreesWithANaiveMatcherOnEveryIndex) {
    for (uint32_t index = 0; index < InstTable::EntryCount; index++) {
        const InstTableRow* best = nullptr;
        // Any start value above 14, the largest possible wildcard count, lets the first matching
        // row win.
        int bestWildcards = 99;
        for (const InstTableRow& row : InstTableRows) {
            bool match = true;
            for (int k = 0; k < 14 && match; k++) {
                // Pattern character 0 stands for index bit 13, so patterns read from the most
                // significant bit down.
                const bool bit = (index >> (13 - k)) & 1;
                const char c = row.Pattern[k];
                match = c == 'x' || (c == '1') == bit;
            }
            // The strict comparison is what keeps the earlier row when two counts are equal.
            if (match && Wildcards(row.Pattern) < bestWildcards) {
                best = &row;
                bestWildcards = Wildcards(row.Pattern);
            }
        }
        const TableEntry& e = InstTable::GetEntries()[index];
        if (best == nullptr) {
            ASSERT_EQ(e.Emitter, InstEmitterId::None) << index;
        } else {
            ASSERT_EQ(e.Emitter, best->Emitter) << index;
            ASSERT_EQ(e.Name, best->Name) << index;
            ASSERT_EQ(e.Props, best->Props) << index;
            ASSERT_EQ(e.WildcardCount, bestWildcards) << index;
        }
    }
}

TEST(InstTable, GetOpKeepsAddressAndWordAndMarksUnmatchedWordsInvalid) {
    // The low bits are nonzero so that the RawWord check shows the whole word survives, not just
    // the 14 bits used for the lookup.
    const uint64_t fadd = WordWithTop(0b0101110001011'0, 0x123456789ABCull);
    const InstOp op = InstTable::GetOp(0x1238, fadd);
    EXPECT_EQ(op.Emitter, InstEmitterId::FaddR);
    EXPECT_EQ(op.Name, InstName::Fadd);
    EXPECT_EQ(op.Props, InstProps::Rd | InstProps::Ra | InstProps::Rb);
    EXPECT_EQ(op.Address, 0x1238u);
    EXPECT_EQ(op.RawWord, fadd);

    // These words select indices 0, 16383 and 16382, none of which a row reaches. Address and raw
    // word must still come back, so a caller can report what failed to decode.
    for (uint64_t word : {uint64_t{0}, ~uint64_t{0}, WordWithTop(0b1111111111111'0, 0x5555)}) {
        const InstOp bad = InstTable::GetOp(0x40, word);
        EXPECT_EQ(bad.Emitter, InstEmitterId::None);
        EXPECT_EQ(bad.Name, InstName::Invalid);
        EXPECT_EQ(bad.Props, InstProps::None);
        EXPECT_EQ(bad.Address, 0x40u);
        EXPECT_EQ(bad.RawWord, word);
    }

    const InstOp none{};
    EXPECT_EQ(none.Emitter, InstEmitterId::None);
    EXPECT_EQ(none.Address, 0u);
    EXPECT_EQ(none.RawWord, 0u);
    EXPECT_EQ(none.Props, InstProps::None);
    EXPECT_EQ(none.Name, InstName::Invalid);
}

// Only bits 63-50 choose the row, also for the two rows whose patterns fix lower bits.
TEST(InstTable, BitsBelowFiftyNeverChangeTheRow) {
    // The fixed seed makes a failure repeatable.
    std::mt19937_64 random(12345);
    for (int i = 0; i < 20000; i++) {
        const uint64_t word = random();
        // Keeps bits 50 to 63 of the first word and draws the other 50 afresh; shifting a 64-bit
        // random number right by 14 leaves exactly 50 bits.
        const uint64_t other = (word & ~((uint64_t{1} << 50) - 1)) | (random() >> 14);
        const InstOp a = InstTable::GetOp(0, word);
        const InstOp b = InstTable::GetOp(0, other);
        ASSERT_EQ(a.Emitter, b.Emitter);
        ASSERT_EQ(a.Name, b.Name);
        ASSERT_EQ(a.Props, b.Props);
    }
    // Cctlt row 24 fixes bits 36-48 to zero; Tld4B fixes bit 40 to zero: setting them changes nothing.
    const InstOp cctlt = InstTable::GetOp(0, WordWithTop(0b1110101111110'1, 0x1FFFull << 36));
    EXPECT_EQ(cctlt.Emitter, InstEmitterId::Cctlt);
    EXPECT_EQ(cctlt.Props, InstProps::None);
    const InstOp tld4b = InstTable::GetOp(0, WordWithTop(0b1101111011'0011, uint64_t{1} << 40));
    EXPECT_EQ(tld4b.Emitter, InstEmitterId::Tld4B);
    EXPECT_EQ(tld4b.Name, InstName::Tld4B);
}

TEST(InstTable, AddExpandsWildcardsMostSignificantFirstAndRejectsShortPatterns) {
    // Value-initialized entries have no emitter and a wildcard count of 0. Add must therefore
    // recognise an empty entry by its emitter; by count alone, no row with wildcards could ever
    // claim one.
    InstTable::Entries entries{};
    // The wildcards sit at index bits 12 and 2, giving the four indices listed below. Characters
    // after the fourteenth take no part.
    InstTable::Add(entries, "1x000000000x01trailing", InstName::Nop, InstEmitterId::Nop, InstProps::None);
    int filled = 0;
    for (const TableEntry& e : entries) {
        filled += e.Emitter != InstEmitterId::None;
    }
    EXPECT_EQ(filled, 4);
    for (uint32_t index : {0b10000000000001u, 0b11000000000001u, 0b10000000000101u, 0b11000000000101u}) {
        EXPECT_EQ(entries[index].Emitter, InstEmitterId::Nop) << index;
        EXPECT_EQ(entries[index].WildcardCount, 2);
    }
    // Equal counts: the earlier row keeps the entry; fewer wildcards: the later row takes it.
    InstTable::Add(entries, "10000000000x01", InstName::Mov, InstEmitterId::MovR, InstProps::Rd);
    // One wildcard beats two, so this entry changes hands.
    EXPECT_EQ(entries[0b10000000000001].Emitter, InstEmitterId::MovR);
    // This row also has two wildcards, at bits 12 and 1. It ties with Nop at 11000000000001 and
    // finds 11000000000011 empty.
    InstTable::Add(entries, "1x0000000000x1", InstName::Sel, InstEmitterId::SelR, InstProps::Rd);
    EXPECT_EQ(entries[0b11000000000001].Emitter, InstEmitterId::Nop);
    EXPECT_EQ(entries[0b11000000000011].Emitter, InstEmitterId::SelR);

    // Seven characters cannot name a 14-bit index, so Add has to throw.
    EXPECT_THROW(InstTable::Add(entries, "1110111", InstName::Nop, InstEmitterId::Nop, InstProps::None),
                 std::out_of_range);
}
