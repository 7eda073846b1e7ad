#pragma once

#include <cstdint>
#include <vector>

#include "Kovrin.Common/EnumFlags.h"
#include "Kovrin.Common/OrderedSet.h"
#include "Kovrin.Graphics.Shader/StructuredIr/IoDefinition.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredFunction.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// Helper code a program needs from the back ends.
enum class ProgramHelperMask : int32_t {
    None = 0,
    MultiplyHighS32 = 0x4,
    MultiplyHighU32 = 0x8,
    SwizzleAdd = 0x400,
    FSI = 0x800,
};
KOVRIN_ENUM_FLAGS(ProgramHelperMask)

// The structured form of one shader: its functions in the order of the IR function list (the
// entry first), the inputs and outputs it touches (in order of first insertion) and the helper
// code it needs. The functions live in the translation's arena.
struct StructuredProgramInfo {
    std::vector<StructuredFunction*> Functions;
    Kovrin::Common::OrderedSet<IoDefinition, IoDefinition::Hash> IoDefinitions;
    ProgramHelperMask HelperFunctionsMask = ProgramHelperMask::None;
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
