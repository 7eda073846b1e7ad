#pragma once

#include "Kovrin.Graphics.Shader/StructuredIr/StructureType.h"

#include <cstdint>
#include <string>

namespace Kovrin::Graphics::Shader::StructuredIr {

// A constant or storage buffer as the back ends declare it.
struct BufferDefinition {
    std::string Name;
    StructureType Type;
    // 0: std140 rules (constant buffers), 1: std430 rules (storage buffers).
    std::int32_t Layout = 0;
    std::int32_t Set = 0;
    std::int32_t Binding = 0;
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
