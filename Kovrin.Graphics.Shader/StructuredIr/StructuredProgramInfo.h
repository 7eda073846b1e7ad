#pragma once

#include <algorithm>
#include <bit>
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
    // On a side whose user attributes are indexed through a register (one array), bit n: user
    // attribute n is also reached by a constant location (a fixed-function attribute travelling in
    // user attribute 16 + i, an attribute a passthrough geometry program hands on).
    uint32_t IndexedInputLocations = 0;
    uint32_t IndexedOutputLocations = 0;

    // What a register address reaches on each side (AttributeUsage::IndexedUserAttributeCount),
    // whose emitted accesses stay below it.
    int IndexedInputReach = 16;
    int IndexedOutputReach = 16;

    // The length of that side's array: what a register address reaches there, and on up to any
    // later location that a constant location reaches, so that the attribute keeps its own
    // location as an element. Element n is location n in every program, so a program translated
    // without the next one still agrees with it wherever both reach.
    int IndexedUserAttributeCount(bool isOutput) const {
        const uint32_t named = isOutput ? IndexedOutputLocations : IndexedInputLocations;
        return std::max(isOutput ? IndexedOutputReach : IndexedInputReach, static_cast<int>(std::bit_width(named)));
    }
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
