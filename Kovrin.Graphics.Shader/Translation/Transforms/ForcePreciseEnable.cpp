/*
 * Matches a small pattern backwards: from an FP32 division with a constant 1.0 dividend, through
 * the divisor's defining node, to an FP32 addition whose second source is constant. The only
 * change is the ForcePrecise flag on that addition, and a mismatch at any step leaves everything
 * as it was.
 */
#include "Kovrin.Graphics.Shader/Translation/Transforms/ForcePreciseEnable.h"

#include <bit>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;

bool ForcePreciseEnable::IsEnabled(IGpuAccessor& accessor, ShaderStage stage, TargetLanguage, FeatureFlags) {
    return stage == ShaderStage::Fragment && accessor.QueryHostReducedPrecision();
}

INode* ForcePreciseEnable::RunPass(TransformContext, INode* node) {
    Operation* operation = As<Operation>(node);
    if (operation->Inst != (Instruction::Divide | Instruction::FP32) || operation->SourcesCount() < 2) return node;
    const Operand* dividend = operation->GetSource(0);
    const Operand* divisor = operation->GetSource(1);
    // An ordered comparison: a NaN pattern is never 1.0.
    if (dividend == nullptr || dividend->Type != OperandType::Constant ||
        !(std::bit_cast<float>(dividend->Value) == 1.0f)) {
        return node;
    }
    if (divisor == nullptr) return node;
    // The divisor may come from something other than an operation, such as a phi, so the result is
    // checked before use.
    Operation* addition = As<Operation>(divisor->DefiningNode);
    if (addition == nullptr || addition->Inst != (Instruction::Add | Instruction::FP32) ||
        addition->SourcesCount() < 2) {
        return node;
    }
    // Only the second source is tested, so the constant has to stand there for the addition to be
    // marked.
    const Operand* addend = addition->GetSource(1);
    if (addend != nullptr && addend->Type == OperandType::Constant) addition->ForcePrecise = true;
    return node;
}

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
