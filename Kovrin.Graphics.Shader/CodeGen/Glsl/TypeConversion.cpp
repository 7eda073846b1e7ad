/*
 * Converts the GLSL text of a value from one type to another by wrapping it in a built-in call, a
 * constructor, a comparison or a selection. The node overload tries a literal first and otherwise
 * has the node printed, then hands that text to the string overload. There the tests run in a
 * fixed order, float pairs before boolean ones, so each later branch can rely on the types already
 * ruled out. No state is kept between calls.
 */
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/TypeConversion.h"

#include "Kovrin.Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Declarations.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGen.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGenHelper.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl {

using Instructions::InstGenHelper;
using IntermediateRepresentation::Instruction;
using StructuredIr::AstOperand;
using StructuredIr::IAstNode;
using Translation::AggregateType;

namespace {

bool NeedsParenthesis(const IAstNode* node, Instruction parent) {
    return InstGenHelper::NeedsParenthesis(node, parent, InstGenHelper::GetInstructionInfo(parent), true);
}

[[noreturn]] void ThrowInvalidCast(AggregateType source, AggregateType wanted) {
    throw ArgumentException("Invalid reinterpret cast from \"" + Declarations::TypeName(source) + "\" to \"" +
                            Declarations::TypeName(wanted) + "\".");
}

}  // namespace

std::string TypeConversion::ReinterpretCast(CodeGenContext& context, const IAstNode* node, AggregateType source,
                                            AggregateType wanted) {
    // For a constant, the stored 32 bits are formatted directly for the wanted type, so the source
    // type plays no part. When the formatter has no literal for that type, control falls through
    // to the general conversion below.
    if (const AstOperand* operand = StructuredIr::As<AstOperand>(node);
        operand != nullptr && operand->Type == IntermediateRepresentation::OperandType::Constant) {
        std::string literal;
        if (NumberFormatter::TryFormat(operand->Value, wanted, literal)) {
            return literal;
        }
    }
    return ReinterpretCast(Instructions::InstGen::GetText(context, node), node, source, wanted);
}

std::string TypeConversion::ReinterpretCast(const std::string& expression, const IAstNode* node, AggregateType source,
                                            AggregateType wanted) {
    // Testing equality first also lets types that have no conversion, such as vectors, pass
    // through unchanged when both sides agree.
    if (source == wanted) {
        return expression;
    }
    if (source == AggregateType::FP32) {
        switch (wanted) {
            // The test is on the bits, not on the float value: -0.0 has the bits 0x80000000 and so
            // counts as true, though it compares equal to 0.0.
            case AggregateType::Bool: return "(floatBitsToInt(" + expression + ") != 0)";
            case AggregateType::S32: return "floatBitsToInt(" + expression + ")";
            case AggregateType::U32: return "floatBitsToUint(" + expression + ")";
            default: ThrowInvalidCast(source, wanted);
        }
    }
    if (wanted == AggregateType::FP32) {
        switch (source) {
            case AggregateType::Bool:
                // The boolean becomes an integer first because intBitsToFloat takes an int. True
                // therefore ends as a float with every bit set, not as 1.0.
                return "intBitsToFloat(" + ReinterpretBoolToInt(expression, node, AggregateType::S32) + ")";
            case AggregateType::S32: return "intBitsToFloat(" + expression + ")";
            case AggregateType::U32: return "uintBitsToFloat(" + expression + ")";
            default: ThrowInvalidCast(source, wanted);
        }
    }
    if (source == AggregateType::Bool) {
        return ReinterpretBoolToInt(expression, node, wanted);
    }
    if (wanted == AggregateType::Bool) {
        // In GLSL "!=" binds tighter than "&", so unwrapped text "a & b" would read as "a & (b !=
        // 0)".
        const bool wrap = NeedsParenthesis(node, Instruction::CompareNotEqual);
        return "(" + (wrap ? "(" + expression + ")" : expression) + " != 0)";
    }
    // Between the two 32-bit integer types the constructor keeps the bit pattern: int(0xFFFFFFFFu)
    // is -1, and uint(-1) gives 0xFFFFFFFFu back.
    if (wanted == AggregateType::S32) {
        return "int(" + expression + ")";
    }
    if (wanted == AggregateType::U32) {
        return "uint(" + expression + ")";
    }
    ThrowInvalidCast(source, wanted);
}

std::string TypeConversion::ReinterpretBoolToInt(const std::string& expression, const IAstNode* node,
                                                 AggregateType wanted) {
    const std::string trueLiteral = NumberFormatter::FormatInt(-1, wanted);
    const std::string falseLiteral = NumberFormatter::FormatInt(0, wanted);
    const Instruction select = Instruction::ConditionalSelect;
    const bool wrap = InstGenHelper::NeedsParenthesis(node, select, InstGenHelper::GetInstructionInfo(select), false);
    // The outer parentheses keep the selection whole inside a larger expression, since "?:" binds
    // looser than nearly every other GLSL operator.
    return "(" + (wrap ? "(" + expression + ")" : expression) + " ? " + trueLiteral + " : " + falseLiteral + ")";
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl
