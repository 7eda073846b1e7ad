#include "Kovrin.Graphics.Shader/Instructions/InstEmitterTable.h"

#include <array>

#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"

namespace Kovrin::Graphics::Shader::Instructions {

namespace {

using Decoders::InstEmitterId;

// Indexed by InstEmitterId, one line per form. An emitter replaces its nullptr when it is written
// (`&InstEmit::FaddR`); until then the form decodes normally but has no emitter to call.
constexpr std::array<Decoders::InstEmitter, Decoders::InstEmitterIdCount> kEmitters = {
    nullptr,  // None
    &InstEmit::Al2p,
    &InstEmit::Ald,
    &InstEmit::Ast,
    &InstEmit::Atom,
    &InstEmit::AtomCas,
    &InstEmit::Atoms,
    &InstEmit::AtomsCas,
    &InstEmit::B2r,
    nullptr,  // Bar
    nullptr,  // BfeR
    nullptr,  // BfeI
    nullptr,  // BfeC
    nullptr,  // BfiR
    nullptr,  // BfiI
    nullptr,  // BfiC
    nullptr,  // BfiRc
    &InstEmit::Bpt,
    &InstEmit::Bra,
    &InstEmit::Brk,
    &InstEmit::Brx,
    &InstEmit::Cal,
    &InstEmit::Cctl,
    &InstEmit::Cctll,
    &InstEmit::Cctlt,
    &InstEmit::Cont,
    nullptr,  // Cset
    nullptr,  // Csetp
    &InstEmit::Cs2r,
    &InstEmit::DaddR,
    &InstEmit::DaddI,
    &InstEmit::DaddC,
    nullptr,  // Depbar
    &InstEmit::DfmaR,
    &InstEmit::DfmaI,
    &InstEmit::DfmaC,
    &InstEmit::DfmaRc,
    &InstEmit::DmnmxR,
    &InstEmit::DmnmxI,
    &InstEmit::DmnmxC,
    &InstEmit::DmulR,
    &InstEmit::DmulI,
    &InstEmit::DmulC,
    &InstEmit::DsetR,
    &InstEmit::DsetI,
    &InstEmit::DsetC,
    &InstEmit::DsetpR,
    &InstEmit::DsetpI,
    &InstEmit::DsetpC,
    &InstEmit::Exit,
    &InstEmit::F2fR,
    &InstEmit::F2fI,
    &InstEmit::F2fC,
    &InstEmit::F2iR,
    &InstEmit::F2iI,
    &InstEmit::F2iC,
    &InstEmit::FaddR,
    &InstEmit::FaddI,
    &InstEmit::FaddC,
    &InstEmit::Fadd32i,
    &InstEmit::FchkR,
    &InstEmit::FchkI,
    &InstEmit::FchkC,
    &InstEmit::FcmpR,
    &InstEmit::FcmpI,
    &InstEmit::FcmpC,
    &InstEmit::FcmpRc,
    &InstEmit::FfmaR,
    &InstEmit::FfmaI,
    &InstEmit::FfmaC,
    &InstEmit::FfmaRc,
    &InstEmit::Ffma32i,
    nullptr,  // FloR
    nullptr,  // FloI
    nullptr,  // FloC
    &InstEmit::FmnmxR,
    &InstEmit::FmnmxI,
    &InstEmit::FmnmxC,
    &InstEmit::FmulR,
    &InstEmit::FmulI,
    &InstEmit::FmulC,
    &InstEmit::Fmul32i,
    &InstEmit::FsetR,
    &InstEmit::FsetI,
    &InstEmit::FsetC,
    &InstEmit::FsetpR,
    &InstEmit::FsetpI,
    &InstEmit::FsetpC,
    nullptr,  // Fswzadd
    &InstEmit::Getcrsptr,
    &InstEmit::Getlmembase,
    &InstEmit::Hadd2R,
    &InstEmit::Hadd2I,
    &InstEmit::Hadd2C,
    &InstEmit::Hadd232i,
    &InstEmit::Hfma2R,
    &InstEmit::Hfma2I,
    &InstEmit::Hfma2C,
    &InstEmit::Hfma2Rc,
    &InstEmit::Hfma232i,
    &InstEmit::Hmul2R,
    &InstEmit::Hmul2I,
    &InstEmit::Hmul2C,
    &InstEmit::Hmul232i,
    &InstEmit::Hset2R,
    &InstEmit::Hset2I,
    &InstEmit::Hset2C,
    &InstEmit::Hsetp2R,
    &InstEmit::Hsetp2I,
    &InstEmit::Hsetp2C,
    &InstEmit::I2fR,
    &InstEmit::I2fI,
    &InstEmit::I2fC,
    &InstEmit::I2iR,
    &InstEmit::I2iI,
    &InstEmit::I2iC,
    nullptr,  // IaddR
    nullptr,  // IaddI
    nullptr,  // IaddC
    nullptr,  // Iadd32i
    nullptr,  // Iadd3R
    nullptr,  // Iadd3I
    nullptr,  // Iadd3C
    nullptr,  // IcmpR
    nullptr,  // IcmpI
    nullptr,  // IcmpC
    nullptr,  // IcmpRc
    &InstEmit::Ide,
    &InstEmit::IdpR,
    &InstEmit::IdpC,
    nullptr,  // ImadR
    nullptr,  // ImadI
    nullptr,  // ImadC
    nullptr,  // ImadRc
    nullptr,  // Imad32i
    &InstEmit::ImadspR,
    &InstEmit::ImadspI,
    &InstEmit::ImadspC,
    &InstEmit::ImadspRc,
    nullptr,  // ImnmxR
    nullptr,  // ImnmxI
    nullptr,  // ImnmxC
    nullptr,  // ImulR
    nullptr,  // ImulI
    nullptr,  // ImulC
    nullptr,  // Imul32i
    &InstEmit::Ipa,
    &InstEmit::Isberd,
    nullptr,  // IscaddR
    nullptr,  // IscaddI
    nullptr,  // IscaddC
    nullptr,  // Iscadd32i
    nullptr,  // IsetR
    nullptr,  // IsetI
    nullptr,  // IsetC
    nullptr,  // IsetpR
    nullptr,  // IsetpI
    nullptr,  // IsetpC
    &InstEmit::Jcal,
    &InstEmit::Jmp,
    &InstEmit::Jmx,
    &InstEmit::Kil,
    &InstEmit::Ld,
    &InstEmit::Ldc,
    &InstEmit::Ldg,
    &InstEmit::Ldl,
    &InstEmit::Lds,
    nullptr,  // LeaR
    nullptr,  // LeaI
    nullptr,  // LeaC
    nullptr,  // LeaHiR
    nullptr,  // LeaHiC
    &InstEmit::Lepc,
    &InstEmit::Longjmp,
    nullptr,  // LopR
    nullptr,  // LopI
    nullptr,  // LopC
    nullptr,  // Lop3R
    nullptr,  // Lop3I
    nullptr,  // Lop3C
    nullptr,  // Lop32i
    nullptr,  // Membar
    &InstEmit::MovR,
    &InstEmit::MovI,
    &InstEmit::MovC,
    &InstEmit::Mov32i,
    nullptr,  // Mufu
    &InstEmit::Nop,
    &InstEmit::OutR,
    &InstEmit::OutI,
    &InstEmit::OutC,
    nullptr,  // P2rR
    nullptr,  // P2rI
    nullptr,  // P2rC
    &InstEmit::Pbk,
    &InstEmit::Pcnt,
    &InstEmit::Pexit,
    &InstEmit::Pixld,
    &InstEmit::Plongjmp,
    nullptr,  // PopcR
    nullptr,  // PopcI
    nullptr,  // PopcC
    &InstEmit::Pret,
    &InstEmit::PrmtR,
    &InstEmit::PrmtI,
    &InstEmit::PrmtC,
    &InstEmit::PrmtRc,
    nullptr,  // Pset
    nullptr,  // Psetp
    &InstEmit::R2b,
    nullptr,  // R2pR
    nullptr,  // R2pI
    nullptr,  // R2pC
    &InstEmit::Ram,
    &InstEmit::Red,
    &InstEmit::Ret,
    nullptr,  // RroR
    nullptr,  // RroI
    nullptr,  // RroC
    &InstEmit::Rtt,
    &InstEmit::S2r,
    &InstEmit::Sam,
    nullptr,  // SelR
    nullptr,  // SelI
    nullptr,  // SelC
    &InstEmit::Setcrsptr,
    &InstEmit::Setlmembase,
    nullptr,  // ShfLR
    nullptr,  // ShfRR
    nullptr,  // ShfLI
    nullptr,  // ShfRI
    nullptr,  // Shfl
    nullptr,  // ShlR
    nullptr,  // ShlI
    nullptr,  // ShlC
    nullptr,  // ShrR
    nullptr,  // ShrI
    nullptr,  // ShrC
    &InstEmit::Ssy,
    &InstEmit::St,
    &InstEmit::Stg,
    &InstEmit::Stl,
    &InstEmit::Stp,
    &InstEmit::Sts,
    nullptr,  // SuatomB
    nullptr,  // Suatom
    nullptr,  // SuatomB2
    nullptr,  // SuatomCasB
    nullptr,  // SuatomCas
    nullptr,  // SuldDB
    nullptr,  // SuldD
    nullptr,  // SuldB
    nullptr,  // Suld
    nullptr,  // SuredB
    nullptr,  // Sured
    nullptr,  // SustDB
    nullptr,  // SustD
    nullptr,  // SustB
    nullptr,  // Sust
    &InstEmit::Sync,
    nullptr,  // Tex
    nullptr,  // TexB
    nullptr,  // Texs
    nullptr,  // TexsF16
    nullptr,  // Tld
    nullptr,  // TldB
    nullptr,  // Tlds
    nullptr,  // TldsF16
    nullptr,  // Tld4
    nullptr,  // Tld4B
    nullptr,  // Tld4s
    nullptr,  // Tld4sF16
    nullptr,  // Tmml
    nullptr,  // TmmlB
    &InstEmit::Txa,
    nullptr,  // Txd
    nullptr,  // TxdB
    nullptr,  // Txq
    nullptr,  // TxqB
    &InstEmit::Vabsdiff,
    &InstEmit::Vabsdiff4,
    &InstEmit::Vadd,
    nullptr,  // Vmad
    nullptr,  // Vmnmx
    nullptr,  // Vote
    &InstEmit::Votevtg,
    &InstEmit::Vset,
    nullptr,  // Vsetp
    &InstEmit::Vshl,
    &InstEmit::Vshr,
    nullptr,  // XmadR
    nullptr,  // XmadI
    nullptr,  // XmadC
    nullptr,  // XmadRc
};

}  // namespace

Decoders::InstEmitter GetInstEmitter(InstEmitterId id) {
    const auto index = static_cast<size_t>(id);
    return index < kEmitters.size() ? kEmitters[index] : nullptr;
}

}  // namespace Kovrin::Graphics::Shader::Instructions
