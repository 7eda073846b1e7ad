#pragma once

#include <cstdint>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

// Algebraic identities on integer operations (the full instruction is compared, so float forms
// never match): neutral and absorbing constants, the XOR swap, a redundant test of a comparison
// against 0, and a select on a constant condition. Every rewrite keeps the destination and
// turns the operation into a Copy.
struct Simplification {
    using Operand = IntermediateRepresentation::Operand;
    using Operation = IntermediateRepresentation::Operation;

    static void RunPass(Operation* operation);

    static void TryEliminateBitwiseAnd(Operation* operation);
    static void TryEliminateBitwiseOr(Operation* operation);
    static void TryEliminateCompareNotEqual(Operation* operation);
    static void TryEliminateConditionalSelect(Operation* operation);

    // z = x ^ y where x = a ^ b and y = x ^ b, x read only by y and z: x becomes b, y becomes a
    // and z becomes x. Gives whether it rewrote.
    static bool TryEliminateXorSwap(Operation* operation);

    // A constant `neutral` on either side gives the other side.
    static void TryEliminateBinaryOpCommutative(Operation* operation, int32_t neutral);

    // `operand` is a Constant whose value is `value`.
    static bool IsConstEqual(const Operand* operand, int32_t value);
};

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
