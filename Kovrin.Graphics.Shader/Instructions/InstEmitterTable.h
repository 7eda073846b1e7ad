#pragma once

#include "Kovrin.Graphics.Shader/Decoders/InstEmitter.h"
#include "Kovrin.Graphics.Shader/Decoders/InstEmitterId.h"

namespace Kovrin::Graphics::Shader::Instructions {

// The emitter of an instruction form, or null while that form has no emitter yet (and for
// `None`, the id of a word that matched no row).
Decoders::InstEmitter GetInstEmitter(Decoders::InstEmitterId id);

}  // namespace Kovrin::Graphics::Shader::Instructions
