#pragma once

// Guest instructions that have a host form in some stages only: an emitter that meets one outside
// them fails the translation, since the host would refuse the module.

#include <cstdio>
#include <string>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContext.h"

namespace Kovrin::Graphics::Shader::Instructions {

// Fails with "NAME at 0xADDRESS: RULE" for the current op.
[[noreturn]] inline void ThrowOutsideItsStage(const Translation::EmitterContext& context, const char* name,
                                              const char* rule) {
    char address[24];
    std::snprintf(address, sizeof address, "0x%llX", static_cast<unsigned long long>(context.CurrentOp.Address));
    throw InvalidOperationException(std::string(name) + " at " + address + ": " + rule);
}

}  // namespace Kovrin::Graphics::Shader::Instructions
