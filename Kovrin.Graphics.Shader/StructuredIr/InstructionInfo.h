#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// The types of an instruction's destination and sources, for typing the structured program.
// In the table, Invalid means that the operation's own type bit decides (GetFinalVarType).
class InstructionInfo {
public:
    struct InstInfo {
        Translation::AggregateType DestType = Translation::AggregateType::Invalid;
        // -1: the row has no source list at all (an instruction without a row).
        int8_t SrcCount = -1;
        std::array<Translation::AggregateType, 4> SrcTypes{};

        bool HasRow() const { return SrcCount >= 0; }
        std::span<const Translation::AggregateType> Sources() const {
            return {SrcTypes.data(), static_cast<size_t>(SrcCount < 0 ? 0 : SrcCount)};
        }
    };

    // The row of an instruction value without its type bits (0 to Count - 1).
    static const InstInfo& GetRow(IntermediateRepresentation::Instruction inst);

    // The row's DestType through GetFinalVarType; a Void destination raises ArgumentException.
    static Translation::AggregateType GetDestVarType(IntermediateRepresentation::Instruction inst);
    // Call, Load, Store: S32; image and texture reads: FP32; atomics: S32 at every index; else the
    // row's type at `index` through GetFinalVarType. An index past the row raises std::out_of_range.
    static Translation::AggregateType GetSrcVarType(IntermediateRepresentation::Instruction inst, int index);
    // Invalid: FP32 or FP64 by the type bit of `inst`, S32 without one; Void raises
    // ArgumentException "Invalid operand for instruction "<name>".".
    static Translation::AggregateType GetFinalVarType(Translation::AggregateType type,
                                                      IntermediateRepresentation::Instruction inst);
    // Copy: true; TextureSample: false; otherwise the row has exactly one source type.
    static bool IsUnary(IntermediateRepresentation::Instruction inst);
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
