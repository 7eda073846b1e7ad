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
    nullptr,  // DaddR
    nullptr,  // DaddI
    nullptr,  // DaddC
    nullptr,  // Depbar
    nullptr,  // DfmaR
    nullptr,  // DfmaI
    nullptr,  // DfmaC
    nullptr,  // DfmaRc
    nullptr,  // DmnmxR
    nullptr,  // DmnmxI
    nullptr,  // DmnmxC
    nullptr,  // DmulR
    nullptr,  // DmulI
    nullptr,  // DmulC
    nullptr,  // DsetR
    nullptr,  // DsetI
    nullptr,  // DsetC
    nullptr,  // DsetpR
    nullptr,  // DsetpI
    nullptr,  // DsetpC
    &InstEmit::Exit,
    nullptr,  // F2fR
    nullptr,  // F2fI
    nullptr,  // F2fC
    nullptr,  // F2iR
    nullptr,  // F2iI
    nullptr,  // F2iC
    nullptr,  // FaddR
    nullptr,  // FaddI
    nullptr,  // FaddC
    nullptr,  // Fadd32i
    &InstEmit::FchkR,
    &InstEmit::FchkI,
    &InstEmit::FchkC,
    nullptr,  // FcmpR
    nullptr,  // FcmpI
    nullptr,  // FcmpC
    nullptr,  // FcmpRc
    nullptr,  // FfmaR
    nullptr,  // FfmaI
    nullptr,  // FfmaC
    nullptr,  // FfmaRc
    nullptr,  // Ffma32i
    nullptr,  // FloR
    nullptr,  // FloI
    nullptr,  // FloC
    nullptr,  // FmnmxR
    nullptr,  // FmnmxI
    nullptr,  // FmnmxC
    nullptr,  // FmulR
    nullptr,  // FmulI
    nullptr,  // FmulC
    nullptr,  // Fmul32i
    nullptr,  // FsetR
    nullptr,  // FsetI
    nullptr,  // FsetC
    nullptr,  // FsetpR
    nullptr,  // FsetpI
    nullptr,  // FsetpC
    nullptr,  // Fswzadd
    &InstEmit::Getcrsptr,
    &InstEmit::Getlmembase,
    nullptr,  // Hadd2R
    nullptr,  // Hadd2I
    nullptr,  // Hadd2C
    nullptr,  // Hadd232i
    nullptr,  // Hfma2R
    nullptr,  // Hfma2I
    nullptr,  // Hfma2C
    nullptr,  // Hfma2Rc
    nullptr,  // Hfma232i
    nullptr,  // Hmul2R
    nullptr,  // Hmul2I
    nullptr,  // Hmul2C
    nullptr,  // Hmul232i
    nullptr,  // Hset2R
    nullptr,  // Hset2I
    nullptr,  // Hset2C
    nullptr,  // Hsetp2R
    nullptr,  // Hsetp2I
    nullptr,  // Hsetp2C
    nullptr,  // I2fR
    nullptr,  // I2fI
    nullptr,  // I2fC
    nullptr,  // I2iR
    nullptr,  // I2iI
    nullptr,  // I2iC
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
    &InstEmit::SuatomB,
    &InstEmit::Suatom,
    &InstEmit::SuatomB2,
    &InstEmit::SuatomCasB,
    &InstEmit::SuatomCas,
    &InstEmit::SuldDB,
    &InstEmit::SuldD,
    &InstEmit::SuldB,
    &InstEmit::Suld,
    &InstEmit::SuredB,
    &InstEmit::Sured,
    &InstEmit::SustDB,
    &InstEmit::SustD,
    &InstEmit::SustB,
    &InstEmit::Sust,
    &InstEmit::Sync,
    &InstEmit::Tex,
    &InstEmit::TexB,
    &InstEmit::Texs,
    &InstEmit::TexsF16,
    &InstEmit::Tld,
    &InstEmit::TldB,
    &InstEmit::Tlds,
    &InstEmit::TldsF16,
    &InstEmit::Tld4,
    &InstEmit::Tld4B,
    &InstEmit::Tld4s,
    &InstEmit::Tld4sF16,
    &InstEmit::Tmml,
    &InstEmit::TmmlB,
    &InstEmit::Txa,
    &InstEmit::Txd,
    &InstEmit::TxdB,
    &InstEmit::Txq,
    &InstEmit::TxqB,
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
