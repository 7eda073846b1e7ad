/*
 * Holds InstName to a written list of names in value order, then checks which of those names the
 * decode table can produce. The list is one string that Split cuts at whitespace, so the position
 * of a word is the value expected of its member. The second test walks the table entries and
 * collects their distinct names, which ties the enum to the opcode rows.
 */
#include "Kovrin.Graphics.Shader/Decoders/InstName.h"
#include "Kovrin.Graphics.Shader/Decoders/InstTable.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Kovrin::Graphics::Shader::Decoders;

namespace {

// All members in value order, 0 to 180.
const char* const kNames =
    "Invalid Al2p Ald Ast Atom AtomCas Atoms AtomsCas B2r Bar Bfe Bfi Bpt Bra Brk Brx Cal Cctl Cctll Cctlt "
    "Cont Cset Csetp Cs2r Dadd Depbar Dfma Dmnmx Dmul Dset Dsetp Exit F2f F2i Fadd Fadd32i Fchk Fcmp Ffma Ffma32i "
    "Flo Fmnmx Fmul Fmul32i Fset Fsetp Fswzadd Getcrsptr Getlmembase Hadd2 Hadd232i Hfma2 Hmul2 Hmul232i Hset2 "
    "Hsetp2 I2f I2i Iadd Iadd32i Iadd3 Icmp Ide Idp Imad Imad32i Imadsp Imnmx Imul Imul32i Ipa Isberd Iscadd "
    "Iscadd32i Iset Isetp Jcal Jmp Jmx Kil Ld Ldc Ldg Ldl Lds Lea LeaHi Lepc Longjmp Lop Lop3 Lop32i Membar Mov "
    "Mov32i Mufu Nop Out P2r Pbk Pcnt Pexit Pixld Plongjmp Popc Pret Prmt Pset Psetp R2b R2p Ram Red Ret Rro Rtt "
    "S2r Sam Sel Setcrsptr Setlmembase Shf Shf_2 Shf_3 Shf_4 Shfl Shl Shr Ssy St Stg Stl Stp Sts SuatomB Suatom "
    "SuatomB2 SuatomCasB SuatomCas SuldDB SuldD SuldB Suld SuredB Sured SustDB SustD SustB Sust Sync Tex TexB "
    "Texs TexsF16 Tld TldB Tlds TldsF16 Tld4 Tld4B Tld4s Tld4sF16 Tmml TmmlB Txa Txd TxdB Txq TxqB Vabsdiff "
    "Vabsdiff4 Vadd Vmad Vmnmx Vote Votevtg Vset Vsetp Vshl Vshr Xmad";

// Cuts at any run of whitespace and yields no empty words. The adjacent literals of kNames are
// joined without a separator, so the space that ends each line keeps two names from fusing into
// one.
std::vector<std::string> Split(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

}  // namespace

TEST(InstName, HasEveryMemberAtItsValue) {
    const std::vector<std::string> names = Split(kNames);
    // The fatal check comes first: with a name lost or added, the loop below would report a
    // mismatch for nearly every later value.
    ASSERT_EQ(names.size(), 181u);
    ASSERT_EQ(InstNameCount, 181);
    for (size_t value = 0; value < names.size(); value++) {
        EXPECT_EQ(GetName(static_cast<InstName>(value)), names[value]) << value;
    }
    // 181 is one past the last member, and a value without a name is printed as its decimal
    // number.
    EXPECT_EQ(GetName(static_cast<InstName>(181)), "181");
    EXPECT_EQ(GetName(InstEmitterId::None), "None");
    EXPECT_EQ(GetName(InstEmitterId::XmadRc), "XmadRc");
    static_assert(sizeof(InstName) == 1);
    static_assert(static_cast<int>(InstName::Shf_2) == 122 && static_cast<int>(InstName::Xmad) == 180);
}

// Every name but Invalid, Shf_2, Shf_3 and Shf_4 is reached by some word; Hfma2 also serves
// the Hfma232i form.
TEST(InstName, EveryNameButFourHasARow) {
    std::set<InstName> reached;
    for (const TableEntry& e : InstTable::GetEntries()) {
        // Entries without an emitter match no row, so their name does not count as reached.
        if (e.Emitter != InstEmitterId::None) {
            reached.insert(e.Name);
        }
    }
    // 181 members less the four unreachable ones leaves 177.
    EXPECT_EQ(reached.size(), 177u);
    for (InstName missing : {InstName::Invalid, InstName::Shf_2, InstName::Shf_3, InstName::Shf_4}) {
        EXPECT_EQ(reached.count(missing), 0u) << GetName(missing);
    }
    // The literal has 14 binary digits, so the shift by 50 puts them in bits 50-63, the top of the
    // word.
    const InstOp hfma232i = InstTable::GetOp(0, uint64_t{0b0010100'0000000} << 50);
    EXPECT_EQ(hfma232i.Emitter, InstEmitterId::Hfma232i);
    EXPECT_EQ(hfma232i.Name, InstName::Hfma2);
}
