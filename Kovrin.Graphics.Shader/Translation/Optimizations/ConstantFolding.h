#pragma once

#include <cstdint>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Kovrin::Graphics::Shader::Translation {
class ResourceManager;
}

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

// Evaluates an operation whose sources are all constants and turns it in place into a Copy of a
// fresh constant; turns a constant-buffer Load at a constant address into a Copy of a
// ConstantBuffer operand.
//
// Every fold computes what the generated code computes at run time, in defined C++: integer
// arithmetic wraps modulo 2^32, shift counts are taken modulo 32, a division by zero gives 0 and
// the most negative value divided by -1 gives itself. Booleans are -1 (true) and 0 (false).
struct ConstantFolding {
    using Operation = IntermediateRepresentation::Operation;

    // Leaves `operation` alone unless every source is a constant and its full instruction
    // (type bits included) has a fold. A clamp whose lower limit is above its upper limit raises
    // ArgumentException "'<lower>' cannot be greater than <upper>.".
    static void RunPass(ResourceManager& resourceManager, Operation* operation);

    // True for an operation without sources.
    static bool AreAllSourcesConstant(const Operation* operation);

    static int32_t BitCount(int32_t value);

    // The single-precision value of the IEEE half in the low 16 bits of `bits`, exactly.
    static float HalfToSingle(uint32_t bits);
};

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
