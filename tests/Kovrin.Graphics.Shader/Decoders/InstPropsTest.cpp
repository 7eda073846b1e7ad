/*
 * Compares the operand and behaviour flags in the decode table with lists written out by hand. One
 * test fixes the bit values of InstProps, one compares the full combination of every row, and one
 * turns the question round and asks which instructions carry a given flag. The helpers reduce the
 * table entries to sets, so neither the order of entries nor their repetition matters. Rows are
 * compared by emitter name, such as DsetpR, and flags by instruction name, such as Dsetp.
 */
#include "Kovrin.Graphics.Shader/Decoders/InstTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace Kovrin::Graphics::Shader::Decoders;

namespace {

std::vector<std::string> Split(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

// Every (emitter, props) pair that some entry of the lookup holds.
std::set<std::pair<std::string, uint16_t>> PairsInTable() {
    // The key is the pair and not the emitter alone, because one emitter may have rows with
    // different properties: Cctlt occurs both with None and with Rc. The set keeps a pair once,
    // however many entries repeat it.
    std::set<std::pair<std::string, uint16_t>> pairs;
    for (const TableEntry& e : InstTable::GetEntries()) {
        // Entries without an emitter belong to no row and would add a pair that the expected list
        // does not have.
        if (e.Emitter != InstEmitterId::None) {
            pairs.emplace(GetName(e.Emitter), static_cast<uint16_t>(e.Props));
        }
    }
    return pairs;
}

// Names of the instructions whose rows carry `flag`.
std::set<std::string> NamesWith(InstProps flag) {
    std::set<std::string> names;
    for (const TableEntry& e : InstTable::GetEntries()) {
        // HasFlag asks for all bits of `flag`, which is exact for single-bit flags only. The
        // predicate-destination codes share bits: asking for Pd (0x80) would also match SPd
        // (0x180) and VPd (0x280). Those codes have to be compared under PdMask, as the last test
        // does.
        if (e.Emitter != InstEmitterId::None && Kovrin::Common::HasFlag(e.Props, flag)) {
            names.insert(GetName(e.Name));
        }
    }
    return names;
}

// Going through a set makes the order of the words in a list irrelevant, and a word written twice
// counts once.
std::set<std::string> SetOf(const std::string& text) {
    const std::vector<std::string> words = Split(text);
    return {words.begin(), words.end()};
}

}  // namespace

TEST(InstProps, MemberValues) {
    // Bits 7-9 hold one code and not three flags: Pd is 1, LPd 2, SPd 3, TPd 4 and VPd 5, each
    // shifted left by 7, and PdMask covers all three bits. The other nonzero members are single
    // bits.
    const std::pair<InstProps, uint16_t> members[] = {
        {InstProps::None, 0},       {InstProps::Rd, 0x1},      {InstProps::Rd2, 0x2},    {InstProps::Ra, 0x4},
        {InstProps::Rb, 0x8},       {InstProps::Rb2, 0x10},    {InstProps::Ib, 0x20},    {InstProps::Rc, 0x40},
        {InstProps::Pd, 0x80},      {InstProps::LPd, 0x100},   {InstProps::SPd, 0x180},  {InstProps::TPd, 0x200},
        {InstProps::VPd, 0x280},    {InstProps::PdMask, 0x380}, {InstProps::Pdn, 0x400}, {InstProps::Ps, 0x800},
        {InstProps::Tex, 0x1000},   {InstProps::TexB, 0x2000}, {InstProps::Bra, 0x4000}, {InstProps::NoPred, 0x8000},
    };
    for (const auto& [member, value] : members) {
        EXPECT_EQ(static_cast<uint16_t>(member), value);
    }
    // The members already take up all 16 bits, with NoPred as the top one, so a further flag would
    // need a wider type, and the uint16_t casts in this file would then cut it off.
    static_assert(sizeof(InstProps) == 2);
    EXPECT_TRUE(Kovrin::Common::HasFlag(InstProps::Rd | InstProps::Ra, InstProps::Ra));
    // A partial match is not enough: Ra is missing, so the test for both flags fails.
    EXPECT_FALSE(Kovrin::Common::HasFlag(InstProps::Rd, InstProps::Rd | InstProps::Ra));
    // SPd shares its bits with Pd and LPd, so the code is read by masking and comparing: 0x181 &
    // 0x380 = 0x180.
    EXPECT_EQ((InstProps::SPd | InstProps::Rd) & InstProps::PdMask, InstProps::SPd);
}

// The rows' properties, grouped by combination: each line lists the emitters of every row that
// carries exactly that combination. Together the lines cover all 294 rows.
TEST(InstProps, EveryRowCarriesItsCombination) {
    using P = InstProps;
    const std::vector<std::pair<InstProps, std::string>> groups = {
        {P::Rd | P::Ra,
         "Al2p Ald BfeC DaddC DmulC FaddC Fadd32i Ffma32i FmulC Fmul32i Hadd2R Hadd2C Hadd232i Hfma232i Hmul2C "
         "Hmul232i IaddC Iadd32i Imad32i ImulC Imul32i Isberd IscaddC Iscadd32i Ld Ldc Ldg Ldl Lds Lop32i MovR Mufu "
         "OutC P2rC ShlC ShrC St Stg Stl Sts Sured"},
        {P::Ra | P::Rb2 | P::Rc, "Ast"},
        {P::Rd | P::Ra | P::Rb,
         "Atom AtomCas Atoms AtomsCas BfeR DaddR DmulR FaddR FmulR Fswzadd Hmul2R IaddR ImulR IscaddR OutR P2rR ShlR "
         "ShrR Suatom"},
        {P::VPd | P::Rd | P::Ra, "B2r Pixld"},
        {P::Ra | P::Ps, "Bar"},
        {P::Rd | P::Ra | P::Ib, "BfeI DaddI DmulI FaddI FmulI Hadd2I Hmul2I IaddI ImulI IscaddI OutI P2rI ShlI ShrI"},
        {P::Rd | P::Ra | P::Rb | P::Rc,
         "BfiR DfmaR FcmpR FfmaR Hfma2R Iadd3R IcmpR IdpR ImadR ImadspR Ipa PrmtR ShfLR ShfRR SuatomB SuatomB2 "
         "Vabsdiff Vabsdiff4 Vadd Vmad Vmnmx Vset Vshl Vshr XmadR"},
        {P::Rd | P::Ra | P::Ib | P::Rc,
         "BfiI DfmaI FcmpI FfmaI Hfma2I Iadd3I IcmpI ImadI ImadspI Lop3I PrmtI ShfLI ShfRI XmadI"},
        {P::Rd | P::Ra | P::Rc,
         "BfiC BfiRc DfmaC DfmaRc FcmpC FcmpRc FfmaC FfmaRc Hfma2C Hfma2Rc Iadd3C IcmpC IcmpRc IdpC ImadC ImadRc "
         "ImadspC ImadspRc Lop3C PrmtC PrmtRc SuredB XmadC XmadRc"},
        {P::NoPred, "Bpt Ide Pbk Pcnt Pret Ram Rtt Sam Ssy Stp"},
        {P::Bra, "Bra Brk Cont Exit Jcal Kil Longjmp Ret Sync"},
        {P::Ra | P::Bra, "Brx Jmp Jmx"},
        {P::Bra | P::NoPred, "Cal Plongjmp"},
        {P::Ra, "Cctl Cctll R2pC"},
        {P::None, "Cctlt Depbar Lepc Membar Nop Pexit Votevtg"},
        {P::Rc, "Cctlt"},
        {P::Rd | P::Ps, "Cset Pset"},
        {P::Pd | P::Pdn | P::Ps, "Csetp Psetp"},
        {P::Rd, "Cs2r F2fC F2iC FloC I2fC I2iC MovC Mov32i PopcC RroC S2r"},
        {P::Rd | P::Ra | P::Rb | P::Ps, "DmnmxR DsetR FmnmxR FsetR Hset2R ImnmxR IsetR SelR"},
        {P::Rd | P::Ra | P::Ib | P::Ps, "DmnmxI DsetI FmnmxI FsetI Hset2I ImnmxI IsetI SelI"},
        {P::Rd | P::Ra | P::Ps, "DmnmxC DsetC FmnmxC FsetC Hset2C ImnmxC IsetC SelC"},
        {P::Pd | P::Ra | P::Rb | P::Pdn | P::Ps, "DsetpR FsetpR Hsetp2R IsetpR Vsetp"},
        {P::Pd | P::Ra | P::Ib | P::Pdn | P::Ps, "DsetpI FsetpI Hsetp2I IsetpI"},
        {P::Pd | P::Ra | P::Pdn | P::Ps, "DsetpC FsetpC Hsetp2C IsetpC"},
        {P::Rd | P::Rb, "F2fR F2iR FloR I2fR I2iR PopcR RroR"},
        {P::Rd | P::Ib, "F2fI F2iI FloI I2fI I2iI MovI PopcI RroI"},
        {P::Pd | P::Ra | P::Rb, "FchkR"},
        {P::Pd | P::Ra | P::Ib, "FchkI"},
        {P::Pd | P::Ra, "FchkC"},
        {P::Rd | P::NoPred, "Getcrsptr Getlmembase"},
        {P::LPd | P::Rd | P::Ra | P::Rb, "LeaR LopR"},
        {P::LPd | P::Rd | P::Ra | P::Ib, "LeaI LopI"},
        {P::LPd | P::Rd | P::Ra, "LeaC LopC"},
        {P::LPd | P::Rd | P::Ra | P::Rb | P::Rc, "LeaHiR Lop3R Shfl"},
        {P::LPd | P::Rd | P::Ra | P::Rc, "LeaHiC"},
        {P::Rb, "R2b"},
        {P::Ra | P::Rb, "R2pR"},
        {P::Ra | P::Ib, "R2pI"},
        {P::Ra | P::Rb2, "Red"},
        {P::Ra | P::NoPred, "Setcrsptr Setlmembase"},
        {P::SPd | P::Rd | P::Ra | P::Rb | P::Rc, "SuatomCasB"},
        {P::SPd | P::Rd | P::Ra | P::Rb, "SuatomCas"},
        {P::SPd | P::Rd | P::Ra | P::Rc | P::TexB, "SuldDB SuldB"},
        {P::SPd | P::Rd | P::Ra | P::Tex, "SuldD Suld"},
        {P::Rd | P::Ra | P::Rc | P::TexB, "SustDB SustB"},
        {P::Rd | P::Ra | P::Tex, "SustD Sust Txa Txq"},
        {P::TPd | P::Rd | P::Ra | P::Rb | P::Tex, "Tex Tld Tld4 Txd"},
        {P::TPd | P::Rd | P::Ra | P::Rb | P::TexB, "TexB TldB Tld4B TxdB"},
        {P::Rd | P::Rd2 | P::Ra | P::Rb | P::Tex, "Texs TexsF16 Tlds TldsF16 Tld4s Tld4sF16"},
        {P::Rd | P::Ra | P::Rb | P::Tex, "Tmml"},
        {P::Rd | P::Ra | P::Rb | P::TexB, "TmmlB"},
        {P::Rd | P::Ra | P::TexB, "TxqB"},
        {P::VPd | P::Rd | P::Ps, "Vote"},
    };
    // Built in the same shape as the result of PairsInTable, so that one comparison finds missing,
    // extra and wrongly flagged rows alike.
    std::set<std::pair<std::string, uint16_t>> expected;
    size_t rows = 0;
    for (const auto& [props, emitters] : groups) {
        for (const std::string& emitter : Split(emitters)) {
            expected.emplace(emitter, static_cast<uint16_t>(props));
            // Counts words before the set drops repeats, so an emitter listed twice in a group
            // shows up in the total even though the set hides it.
            rows++;
        }
    }
    // These two totals check the list itself; only the comparison after them looks at the table.
    EXPECT_EQ(groups.size(), 54u);
    EXPECT_EQ(rows, 294u);
    EXPECT_EQ(PairsInTable(), expected);
}

// The instructions that each behavioural flag names, and the predicate-destination codes.
TEST(InstProps, FlagsAreCarriedByTheNamedInstructions) {
    // Fchk is absent although it writes a predicate: its rows have Pd without Pdn, so it turns up
    // under code 0x80 below but not here.
    EXPECT_EQ(NamesWith(InstProps::Pdn), SetOf("Csetp Dsetp Fsetp Hsetp2 Isetp Psetp Vsetp"));
    // Tex and TexB go to different names, with the B forms under TexB only. Sured, SuredB and the
    // Suatom family carry neither flag.
    EXPECT_EQ(NamesWith(InstProps::Tex),
              SetOf("SuldD Suld SustD Sust Tex Texs TexsF16 Tld Tlds TldsF16 Tld4 Tld4s Tld4sF16 Tmml Txa Txd Txq"));
    EXPECT_EQ(NamesWith(InstProps::TexB), SetOf("SuldDB SuldB SustDB SustB TexB TldB Tld4B TmmlB TxdB TxqB"));
    // Cal and Plongjmp appear both here and under NoPred, as their rows combine the two flags.
    // Ssy, Pbk and Pcnt have NoPred alone, so they do not count as branches.
    EXPECT_EQ(NamesWith(InstProps::Bra),
              SetOf("Bra Brk Brx Cal Cont Exit Jcal Jmp Jmx Kil Longjmp Plongjmp Ret Sync"));
    EXPECT_EQ(NamesWith(InstProps::NoPred), SetOf("Bpt Cal Getcrsptr Getlmembase Ide Pbk Pcnt Plongjmp Pret Ram Rtt "
                                                  "Sam Setcrsptr Setlmembase Ssy Stp"));

    // Groups names by the whole masked code, which keeps SPd and VPd apart from Pd where a plain
    // flag test would mix them.
    std::map<uint16_t, std::set<std::string>> byCode;
    for (const TableEntry& e : InstTable::GetEntries()) {
        if (e.Emitter != InstEmitterId::None) {
            byCode[static_cast<uint16_t>(e.Props & InstProps::PdMask)].insert(GetName(e.Name));
        }
    }
    // The six keys are codes 1 to 5 and also 0, under which the names of rows without a predicate
    // destination gather.
    EXPECT_EQ(byCode.size(), 6u);  // no row uses codes 6 and 7
    EXPECT_EQ(byCode[0x80], SetOf("Csetp Dsetp Fchk Fsetp Hsetp2 Isetp Psetp Vsetp"));
    EXPECT_EQ(byCode[0x100], SetOf("Lea LeaHi Lop Lop3 Shfl"));
    EXPECT_EQ(byCode[0x180], SetOf("SuatomCasB SuatomCas SuldDB SuldD SuldB Suld"));
    EXPECT_EQ(byCode[0x200], SetOf("Tex TexB Tld TldB Tld4 Tld4B Txd TxdB"));
    EXPECT_EQ(byCode[0x280], SetOf("B2r Pixld Vote"));
}
