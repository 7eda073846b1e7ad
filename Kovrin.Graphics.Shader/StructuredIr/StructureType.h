#pragma once

#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kovrin::Graphics::Shader::StructuredIr {

struct StructureField {
    Translation::AggregateType Type = Translation::AggregateType::Invalid;
    std::string Name;
    // Element count of an array field; 0 for an array whose length the buffer's size decides.
    std::int32_t ArrayLength = 0;
};

// Layout of a buffer: its fields in declaration order.
struct StructureType {
    std::vector<StructureField> Fields;
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
