/*
 * Declares the translation routine of each instruction form, followed by helpers that several
 * forms can call. The form routines share one signature, taking the emitter context and returning
 * nothing, so a single table of plain function pointers can hold them. There are no data members
 * and no instances: input comes from the context, output goes into it, and whatever must last from
 * one instruction to the next has to live there as well. A declaration without a definition links
 * as long as nothing refers to it, but naming such a form in the table breaks the link, so the
 * definition must come first.
 */
#pragma once

#include <cstdint>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContext.h"
#include "Kovrin.Graphics.Shader/Translation/TranslatorContext.h"

namespace Kovrin::Graphics::Shader::Instructions {

// The emitters: one per instruction form of the opcode table, named by its emitter id, each
// reading the context's current op and appending its IR; and the routines that families of them
// share. A form is translated once its emitter is defined and entered in the emitter table
// (InstEmitterTable.cpp); the declarations of all forms stand here so that each family's file only
// adds definitions.
struct InstEmit {
    using Context = Translation::EmitterContext;
    using Operand = IntermediateRepresentation::Operand;

    // Forms, in emitter-id order.
    static void Al2p(Context& context);
    static void Ald(Context& context);
    static void Ast(Context& context);
    static void Atom(Context& context);
    static void AtomCas(Context& context);
    static void Atoms(Context& context);
    static void AtomsCas(Context& context);
    static void B2r(Context& context);
    static void Bar(Context& context);
    // Names that differ only in their ending are separate forms with separate emitter ids.
    // Defining one does not cover its siblings; each needs its own definition and its own entry in
    // the table.
    static void BfeR(Context& context);
    static void BfeI(Context& context);
    static void BfeC(Context& context);
    static void BfiR(Context& context);
    static void BfiI(Context& context);
    static void BfiC(Context& context);
    static void BfiRc(Context& context);
    static void Bpt(Context& context);
    static void Bra(Context& context);
    static void Brk(Context& context);
    static void Brx(Context& context);
    static void Cal(Context& context);
    static void Cctl(Context& context);
    static void Cctll(Context& context);
    static void Cctlt(Context& context);
    static void Cont(Context& context);
    static void Cset(Context& context);
    static void Csetp(Context& context);
    static void Cs2r(Context& context);
    static void DaddR(Context& context);
    static void DaddI(Context& context);
    static void DaddC(Context& context);
    static void Depbar(Context& context);
    static void DfmaR(Context& context);
    static void DfmaI(Context& context);
    static void DfmaC(Context& context);
    static void DfmaRc(Context& context);
    static void DmnmxR(Context& context);
    static void DmnmxI(Context& context);
    static void DmnmxC(Context& context);
    static void DmulR(Context& context);
    static void DmulI(Context& context);
    static void DmulC(Context& context);
    static void DsetR(Context& context);
    static void DsetI(Context& context);
    static void DsetC(Context& context);
    static void DsetpR(Context& context);
    static void DsetpI(Context& context);
    static void DsetpC(Context& context);
    static void Exit(Context& context);
    static void F2fR(Context& context);
    static void F2fI(Context& context);
    static void F2fC(Context& context);
    static void F2iR(Context& context);
    static void F2iI(Context& context);
    static void F2iC(Context& context);
    static void FaddR(Context& context);
    static void FaddI(Context& context);
    static void FaddC(Context& context);
    // The names ending in 32i are forms of their own next to the ones ending in I, so work done in
    // FaddI reaches this form only through a routine they both call.
    static void Fadd32i(Context& context);
    static void FchkR(Context& context);
    static void FchkI(Context& context);
    static void FchkC(Context& context);
    static void FcmpR(Context& context);
    static void FcmpI(Context& context);
    static void FcmpC(Context& context);
    static void FcmpRc(Context& context);
    static void FfmaR(Context& context);
    static void FfmaI(Context& context);
    static void FfmaC(Context& context);
    static void FfmaRc(Context& context);
    static void Ffma32i(Context& context);
    static void FloR(Context& context);
    static void FloI(Context& context);
    static void FloC(Context& context);
    static void FmnmxR(Context& context);
    static void FmnmxI(Context& context);
    static void FmnmxC(Context& context);
    static void FmulR(Context& context);
    static void FmulI(Context& context);
    static void FmulC(Context& context);
    static void Fmul32i(Context& context);
    static void FsetR(Context& context);
    static void FsetI(Context& context);
    static void FsetC(Context& context);
    static void FsetpR(Context& context);
    static void FsetpI(Context& context);
    static void FsetpC(Context& context);
    static void Fswzadd(Context& context);
    static void Getcrsptr(Context& context);
    static void Getlmembase(Context& context);
    static void Hadd2R(Context& context);
    static void Hadd2I(Context& context);
    static void Hadd2C(Context& context);
    static void Hadd232i(Context& context);
    static void Hfma2R(Context& context);
    static void Hfma2I(Context& context);
    static void Hfma2C(Context& context);
    static void Hfma2Rc(Context& context);
    static void Hfma232i(Context& context);
    static void Hmul2R(Context& context);
    static void Hmul2I(Context& context);
    static void Hmul2C(Context& context);
    static void Hmul232i(Context& context);
    static void Hset2R(Context& context);
    static void Hset2I(Context& context);
    static void Hset2C(Context& context);
    static void Hsetp2R(Context& context);
    static void Hsetp2I(Context& context);
    static void Hsetp2C(Context& context);
    static void I2fR(Context& context);
    static void I2fI(Context& context);
    static void I2fC(Context& context);
    static void I2iR(Context& context);
    static void I2iI(Context& context);
    static void I2iC(Context& context);
    static void IaddR(Context& context);
    static void IaddI(Context& context);
    static void IaddC(Context& context);
    static void Iadd32i(Context& context);
    static void Iadd3R(Context& context);
    static void Iadd3I(Context& context);
    static void Iadd3C(Context& context);
    static void IcmpR(Context& context);
    static void IcmpI(Context& context);
    static void IcmpC(Context& context);
    static void IcmpRc(Context& context);
    static void Ide(Context& context);
    static void IdpR(Context& context);
    static void IdpC(Context& context);
    static void ImadR(Context& context);
    static void ImadI(Context& context);
    static void ImadC(Context& context);
    static void ImadRc(Context& context);
    static void Imad32i(Context& context);
    static void ImadspR(Context& context);
    static void ImadspI(Context& context);
    static void ImadspC(Context& context);
    static void ImadspRc(Context& context);
    static void ImnmxR(Context& context);
    static void ImnmxI(Context& context);
    static void ImnmxC(Context& context);
    static void ImulR(Context& context);
    static void ImulI(Context& context);
    static void ImulC(Context& context);
    static void Imul32i(Context& context);
    static void Ipa(Context& context);
    static void Isberd(Context& context);
    static void IscaddR(Context& context);
    static void IscaddI(Context& context);
    static void IscaddC(Context& context);
    static void Iscadd32i(Context& context);
    static void IsetR(Context& context);
    static void IsetI(Context& context);
    static void IsetC(Context& context);
    static void IsetpR(Context& context);
    static void IsetpI(Context& context);
    static void IsetpC(Context& context);
    static void Jcal(Context& context);
    static void Jmp(Context& context);
    static void Jmx(Context& context);
    static void Kil(Context& context);
    static void Ld(Context& context);
    static void Ldc(Context& context);
    static void Ldg(Context& context);
    static void Ldl(Context& context);
    static void Lds(Context& context);
    static void LeaR(Context& context);
    static void LeaI(Context& context);
    static void LeaC(Context& context);
    static void LeaHiR(Context& context);
    static void LeaHiC(Context& context);
    static void Lepc(Context& context);
    static void Longjmp(Context& context);
    static void LopR(Context& context);
    static void LopI(Context& context);
    static void LopC(Context& context);
    static void Lop3R(Context& context);
    static void Lop3I(Context& context);
    static void Lop3C(Context& context);
    static void Lop32i(Context& context);
    static void Membar(Context& context);
    static void MovR(Context& context);
    static void MovI(Context& context);
    static void MovC(Context& context);
    static void Mov32i(Context& context);
    static void Mufu(Context& context);
    static void Nop(Context& context);
    static void OutR(Context& context);
    static void OutI(Context& context);
    static void OutC(Context& context);
    static void P2rR(Context& context);
    static void P2rI(Context& context);
    static void P2rC(Context& context);
    static void Pbk(Context& context);
    static void Pcnt(Context& context);
    static void Pexit(Context& context);
    static void Pixld(Context& context);
    static void Plongjmp(Context& context);
    static void PopcR(Context& context);
    static void PopcI(Context& context);
    static void PopcC(Context& context);
    static void Pret(Context& context);
    static void PrmtR(Context& context);
    static void PrmtI(Context& context);
    static void PrmtC(Context& context);
    static void PrmtRc(Context& context);
    static void Pset(Context& context);
    static void Psetp(Context& context);
    static void R2b(Context& context);
    static void R2pR(Context& context);
    static void R2pI(Context& context);
    static void R2pC(Context& context);
    static void Ram(Context& context);
    static void Red(Context& context);
    static void Ret(Context& context);
    static void RroR(Context& context);
    static void RroI(Context& context);
    static void RroC(Context& context);
    static void Rtt(Context& context);
    static void S2r(Context& context);
    static void Sam(Context& context);
    static void SelR(Context& context);
    static void SelI(Context& context);
    static void SelC(Context& context);
    static void Setcrsptr(Context& context);
    static void Setlmembase(Context& context);
    // The order here alternates L and R within each ending instead of finishing one side first.
    // The emitter ids set this order, so the lines should not be regrouped.
    static void ShfLR(Context& context);
    static void ShfRR(Context& context);
    static void ShfLI(Context& context);
    static void ShfRI(Context& context);
    static void Shfl(Context& context);
    static void ShlR(Context& context);
    static void ShlI(Context& context);
    static void ShlC(Context& context);
    static void ShrR(Context& context);
    static void ShrI(Context& context);
    static void ShrC(Context& context);
    static void Ssy(Context& context);
    static void St(Context& context);
    static void Stg(Context& context);
    static void Stl(Context& context);
    static void Stp(Context& context);
    static void Sts(Context& context);
    // The position of the B names varies too: SuatomB stands before Suatom, while Tex further down
    // stands before TexB. Sorting the list by name would break its match with the emitter ids.
    static void SuatomB(Context& context);
    static void Suatom(Context& context);
    static void SuatomB2(Context& context);
    static void SuatomCasB(Context& context);
    static void SuatomCas(Context& context);
    static void SuldDB(Context& context);
    static void SuldD(Context& context);
    static void SuldB(Context& context);
    static void Suld(Context& context);
    static void SuredB(Context& context);
    static void Sured(Context& context);
    static void SustDB(Context& context);
    static void SustD(Context& context);
    static void SustB(Context& context);
    static void Sust(Context& context);
    static void Sync(Context& context);
    static void Tex(Context& context);
    static void TexB(Context& context);
    static void Texs(Context& context);
    static void TexsF16(Context& context);
    static void Tld(Context& context);
    static void TldB(Context& context);
    static void Tlds(Context& context);
    static void TldsF16(Context& context);
    static void Tld4(Context& context);
    static void Tld4B(Context& context);
    static void Tld4s(Context& context);
    static void Tld4sF16(Context& context);
    static void Tmml(Context& context);
    static void TmmlB(Context& context);
    static void Txa(Context& context);
    static void Txd(Context& context);
    static void TxdB(Context& context);
    static void Txq(Context& context);
    static void TxqB(Context& context);
    static void Vabsdiff(Context& context);
    static void Vabsdiff4(Context& context);
    static void Vadd(Context& context);
    static void Vmad(Context& context);
    static void Vmnmx(Context& context);
    static void Vote(Context& context);
    static void Votevtg(Context& context);
    static void Vset(Context& context);
    static void Vsetp(Context& context);
    static void Vshl(Context& context);
    static void Vshr(Context& context);
    static void XmadR(Context& context);
    static void XmadI(Context& context);
    static void XmadC(Context& context);
    static void XmadRc(Context& context);

    // Flow control: a branch to the block at `address` under the current op's guard predicate and
    // condition code; the push side and the pop side of the guest's branch stack.
    static void EmitBranch(Context& context, uint64_t address);
    // The push side. It has no target parameter, unlike EmitBranch, so what it pushes must be
    // found through the context. Its signature equals that of a form, which means the compiler
    // would accept it in the emitter table, but it is a shared helper without an emitter id.
    static void EmitPbkPcntSsy(Context& context);
    // The pop side, also working from the context alone. The two sides must agree on how a pushed
    // target is recorded and recognised, so a change to one has to be matched in the other.
    static void EmitBrkContSync(Context& context);

    // The IR boolean of guest condition code `cond` over the condition flags; `defaultCond` (a
    // constant boolean) for the codes 24-29 that test nothing.
    static Operand* GetCondition(Context& context, uint32_t cond, int defaultCond);

    // Special registers adapted to the host's subgroup size.
    static Operand* EmitLoadSubgroupLaneId(Context& context);
    // The caller names the mask variable to load, so one routine can serve several mask registers.
    // The lane id has a separate routine because it needs no such choice.
    static Operand* EmitLoadSubgroupMask(Context& context, IntermediateRepresentation::IoVariable ioVariable);

    // Attributes.
    static bool HasPrimitiveVertex(int attr);
    // Takes the translator context as const and no emitter context, so this is a computation on
    // attribute numbers during translation and not a place to append IR. The direction is passed
    // in because the same attribute number can stand for an input or an output.
    static int FixedFuncToUserAttribute(const Translation::TranslatorContext& translatorContext, int attr,
                                        bool isOutput);
    // `attr` moved to user attribute `userAttribute`, refused when the program uses that one itself.
    static int FixedFuncToUserAttribute(const Translation::TranslatorContext& translatorContext, int attr,
                                        int userAttribute, bool isOutput);
    // The operand is a reference to a pointer, so the routine can hand back a different operand,
    // while the bool carries the outcome. Callers need to look at both.
    static bool TryFixedFuncToUserAttributeIpa(Context& context, int attr, Operand*& selectedAttr);
    // Follows the same pattern, with the result passed back through a reference to the caller's
    // operand pointer and the outcome as a bool.
    static bool TryConvertIdToIndexForVulkan(Context& context, int attr, Operand*& value);
    // Both flags are C++ booleans and not IR operands, so they must be known when the instruction
    // is translated; a value computed by the shader cannot be passed here.
    static void EmitOut(Context& context, bool emit, bool cut);
};

}  // namespace Kovrin::Graphics::Shader::Instructions
