#pragma once

#include "Kovrin.Graphics.Shader/ShaderProgramInfo.h"
#include "Kovrin.Graphics.Shader/Translation/TargetLanguage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kovrin::Graphics::Shader {

// The result of one translation.
struct ShaderProgram {
    ShaderProgramInfo Info;
    Translation::TargetLanguage Language = Translation::TargetLanguage::Spirv;
    // GLSL text; set only for Glsl.
    std::string Code;
    // The SPIR-V module; set only for Spirv.
    std::vector<std::uint8_t> ModuleBytes;
};

}  // namespace Kovrin::Graphics::Shader
