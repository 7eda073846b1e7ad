#pragma once

#include <cstdint>

namespace Kovrin::Graphics::Shader::Decoders {

// How the translation driver treats a decoded guest function. Every function starts `Ordinary`;
// `NotEmitted` marks one that nothing calls any more or that function matching replaced, and
// `FSIBegin`/`FSIEnd` the guest routines that open and close a fragment-shader-interlock section.
enum class FunctionKind : uint8_t {
    Ordinary = 0,
    NotEmitted = 1,
    FSIBegin = 2,
    FSIEnd = 3,
};

}  // namespace Kovrin::Graphics::Shader::Decoders
