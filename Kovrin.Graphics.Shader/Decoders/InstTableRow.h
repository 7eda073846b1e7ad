#pragma once

#include "Kovrin.Graphics.Shader/Decoders/InstEmitterId.h"
#include "Kovrin.Graphics.Shader/Decoders/InstName.h"
#include "Kovrin.Graphics.Shader/Decoders/InstProps.h"

#include <string_view>

namespace Kovrin::Graphics::Shader::Decoders {

// One row of the opcode table. Pattern character k (0-13) stands for word bit 63 - k:
// '1' a set bit, 'x' a wildcard, anything else a clear bit.
struct InstTableRow {
    std::string_view Pattern;
    InstName Name;
    InstEmitterId Emitter;
    InstProps Props;
};

}  // namespace Kovrin::Graphics::Shader::Decoders
