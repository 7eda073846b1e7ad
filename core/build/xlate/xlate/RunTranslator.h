#pragma once

#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/ShaderProgram.h"
#include "Kovrin.Graphics.Shader/Translation/TranslationOptions.h"

namespace TvshXlate {

// Translates the shader at address 0 of the accessor's code with `options` (no vertex-as-compute)
// and gives back the program. Failures of the translator pass through.
Kovrin::Graphics::Shader::ShaderProgram RunTranslator(Kovrin::Graphics::Shader::IGpuAccessor& accessor,
                                                      const Kovrin::Graphics::Shader::Translation::TranslationOptions& options);

}  // namespace TvshXlate
