#pragma once

#include <cstdint>

#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContext.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Kovrin::Graphics::Shader::Instructions {

// Ties the guest's attribute byte offsets (position at 0x70, user attributes from 0x80, ...) to IO
// variables, with the stages that may read or write each 32-bit word, and builds the IR Load and
// Store of one word. Two fixed tables: ordinary attributes and the per-patch attributes of the
// tessellation stages.
struct AttributeMap {
    // One 32-bit attribute word.
    struct AttributeEntry {
        int32_t BaseOffset = 0;  // first word of its range
        Translation::AggregateType Type = Translation::AggregateType::Invalid;
        IntermediateRepresentation::IoVariable IoVariable = IntermediateRepresentation::IoVariable::Invalid;
        uint8_t InputMask = 0;   // bit s: stage s may read it
        uint8_t OutputMask = 0;  // bit s: stage s may write it
    };

    // The entry of `offset` in the ordinary or the per-patch table, or null.
    static const AttributeEntry* Find(int offset, bool isPerPatch);

    // The word at `offset` (with `vertex` as the vertex index when not null); the constant 0 when
    // the word is refused (reported to the host's log).
    static IntermediateRepresentation::Operand* GenerateAttributeLoad(Translation::EmitterContext& context,
                                                                      IntermediateRepresentation::Operand* vertex,
                                                                      int offset, bool isOutput, bool isPerPatch);
    // Stores `value` into the output word at `offset`; nothing when refused.
    static void GenerateAttributeStore(Translation::EmitterContext& context, int offset, bool isPerPatch,
                                       IntermediateRepresentation::Operand* value);

    static bool IsSupportedByHost(IGpuAccessor& gpuAccessor, ShaderStage stage,
                                  IntermediateRepresentation::IoVariable ioVariable);
    // The variable (Invalid when none) of output word `offset` of the definitions' stage, and its
    // location.
    static IntermediateRepresentation::IoVariable GetIoVariable(const Translation::ShaderDefinitions& definitions,
                                                                int offset, int& location);
    // Inputs of the tessellation and geometry stages are indexed by vertex; outputs never.
    static bool HasPrimitiveVertex(ShaderStage stage, bool isOutput);
    // 2, 3 or 4 for a vector, else 1.
    static int GetElementCount(Translation::AggregateType type);
};

}  // namespace Kovrin::Graphics::Shader::Instructions
