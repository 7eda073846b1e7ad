/*
 * Gives a body to instruction handlers that produce no IR. Each one passes its own name to
 * NotTranslated and returns normally, so an instruction of this kind does not stop the translation
 * by itself. Votevtg is the exception: it returns without logging. The handlers share no state and
 * can be called in any order.
 */
#include <string>

#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"

namespace Kovrin::Graphics::Shader::Instructions {

namespace {

// Forms the translator decodes but does not turn into IR: registers, memory and control stay as
// they were. The host's log learns which.
void NotTranslated(InstEmit::Context& context, const char* name) {
    // The message is written while the shader is being translated, not while it runs, so it
    // appears once for each call of a handler.
    context.TranslatorContext->GpuAccessor.Log(std::string("Shader instruction ") + name + " is not implemented.");
}

}  // namespace

// Neither the exchange nor the copy to a destination is emitted, so later instructions that read
// the destination register see its earlier value. The name is a literal typed by hand and has to
// be kept equal to the handler's name for the log to be useful.
void InstEmit::AtomCas(Context& context) { NotTranslated(context, "AtomCas"); }
void InstEmit::AtomsCas(Context& context) { NotTranslated(context, "AtomsCas"); }
void InstEmit::B2r(Context& context) { NotTranslated(context, "B2r"); }
void InstEmit::Bpt(Context& context) { NotTranslated(context, "Bpt"); }
void InstEmit::Cctl(Context& context) { NotTranslated(context, "Cctl"); }
void InstEmit::Cctll(Context& context) { NotTranslated(context, "Cctll"); }
void InstEmit::Cctlt(Context& context) { NotTranslated(context, "Cctlt"); }
void InstEmit::Cs2r(Context& context) { NotTranslated(context, "Cs2r"); }
// The operand forms of one instruction have separate handlers, and the suffix in the name tells
// the log which form was met.
void InstEmit::FchkR(Context& context) { NotTranslated(context, "FchkR"); }
void InstEmit::FchkI(Context& context) { NotTranslated(context, "FchkI"); }
void InstEmit::FchkC(Context& context) { NotTranslated(context, "FchkC"); }
void InstEmit::Getcrsptr(Context& context) { NotTranslated(context, "Getcrsptr"); }
void InstEmit::Getlmembase(Context& context) { NotTranslated(context, "Getlmembase"); }
void InstEmit::Ide(Context& context) { NotTranslated(context, "Ide"); }
void InstEmit::IdpR(Context& context) { NotTranslated(context, "IdpR"); }
void InstEmit::IdpC(Context& context) { NotTranslated(context, "IdpC"); }
void InstEmit::ImadspR(Context& context) { NotTranslated(context, "ImadspR"); }
void InstEmit::ImadspI(Context& context) { NotTranslated(context, "ImadspI"); }
void InstEmit::ImadspC(Context& context) { NotTranslated(context, "ImadspC"); }
void InstEmit::ImadspRc(Context& context) { NotTranslated(context, "ImadspRc"); }
// No branch or call is emitted for the jump handlers, so they add no edge to the control flow.
void InstEmit::Jcal(Context& context) { NotTranslated(context, "Jcal"); }
void InstEmit::Jmp(Context& context) { NotTranslated(context, "Jmp"); }
void InstEmit::Jmx(Context& context) { NotTranslated(context, "Jmx"); }
void InstEmit::Ld(Context& context) { NotTranslated(context, "Ld"); }
void InstEmit::Lepc(Context& context) { NotTranslated(context, "Lepc"); }
void InstEmit::Longjmp(Context& context) { NotTranslated(context, "Longjmp"); }
void InstEmit::Pexit(Context& context) { NotTranslated(context, "Pexit"); }
void InstEmit::Pixld(Context& context) { NotTranslated(context, "Pixld"); }
void InstEmit::Plongjmp(Context& context) { NotTranslated(context, "Plongjmp"); }
void InstEmit::Pret(Context& context) { NotTranslated(context, "Pret"); }
// To translate one of these forms, remove its definition here when adding the new one: a member
// function defined twice does not link. The other forms can stay, as each has its own entry.
void InstEmit::PrmtR(Context& context) { NotTranslated(context, "PrmtR"); }
void InstEmit::PrmtI(Context& context) { NotTranslated(context, "PrmtI"); }
void InstEmit::PrmtC(Context& context) { NotTranslated(context, "PrmtC"); }
void InstEmit::PrmtRc(Context& context) { NotTranslated(context, "PrmtRc"); }
void InstEmit::R2b(Context& context) { NotTranslated(context, "R2b"); }
void InstEmit::Ram(Context& context) { NotTranslated(context, "Ram"); }
void InstEmit::Rtt(Context& context) { NotTranslated(context, "Rtt"); }
void InstEmit::Sam(Context& context) { NotTranslated(context, "Sam"); }
void InstEmit::Setcrsptr(Context& context) { NotTranslated(context, "Setcrsptr"); }
void InstEmit::Setlmembase(Context& context) { NotTranslated(context, "Setlmembase"); }
void InstEmit::St(Context& context) { NotTranslated(context, "St"); }
void InstEmit::Stp(Context& context) { NotTranslated(context, "Stp"); }
void InstEmit::Txa(Context& context) { NotTranslated(context, "Txa"); }
void InstEmit::Vabsdiff(Context& context) { NotTranslated(context, "Vabsdiff"); }
void InstEmit::Vabsdiff4(Context& context) { NotTranslated(context, "Vabsdiff4"); }
void InstEmit::Vadd(Context& context) { NotTranslated(context, "Vadd"); }
// Emits nothing and writes no message, so a shader that uses this instruction leaves no trace of
// it in the log.
void InstEmit::Votevtg(Context& context) { (void)context; }
void InstEmit::Vset(Context& context) { NotTranslated(context, "Vset"); }
void InstEmit::Vshl(Context& context) { NotTranslated(context, "Vshl"); }
void InstEmit::Vshr(Context& context) { NotTranslated(context, "Vshr"); }

}  // namespace Kovrin::Graphics::Shader::Instructions
