#pragma once

#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

namespace Kovrin::Graphics::Shader::Translation {

struct AggregateTypeExtensions {
    // Element size (Bool, FP32, S32, U32: 4; FP64: 8; anything else 0) times the vector size;
    // the Array bit plays no part (an array type gives the size of one element).
    static int GetSizeInBytes(AggregateType type);
};

}  // namespace Kovrin::Graphics::Shader::Translation
