/*
 * Computes the byte size of a value type by splitting it into element type and element count,
 * which are masked out separately. A Vector3 of FP32 gives 4 * 3 = 12, and 0x703, an array of
 * Vector4, gives 16.
 */
#include "Kovrin.Graphics.Shader/Translation/AggregateTypeExtensions.h"

namespace Kovrin::Graphics::Shader::Translation {

int AggregateTypeExtensions::GetSizeInBytes(AggregateType type) {
    int elementSize;
    switch (type & AggregateType::ElementTypeMask) {
        case AggregateType::Bool:
        case AggregateType::FP32:
        case AggregateType::S32:
        case AggregateType::U32: elementSize = 4; break;
        case AggregateType::FP64: elementSize = 8; break;
        // Void and Invalid end up here, and their size stays 0 whatever the element count.
        default: elementSize = 0; break;
    }
    switch (type & AggregateType::ElementCountMask) {
        case AggregateType::Vector2: return elementSize * 2;
        case AggregateType::Vector3: return elementSize * 3;
        case AggregateType::Vector4: return elementSize * 4;
        default: return elementSize;
    }
}

}  // namespace Kovrin::Graphics::Shader::Translation
