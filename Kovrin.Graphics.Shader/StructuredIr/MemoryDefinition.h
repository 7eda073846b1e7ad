#pragma once

#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>
#include <string>

namespace Kovrin::Graphics::Shader::StructuredIr {

// A local or shared memory array as the back ends declare it.
struct MemoryDefinition {
    std::string Name;
    Translation::AggregateType Type = Translation::AggregateType::Invalid;
    std::int32_t ArrayLength = 0;
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
