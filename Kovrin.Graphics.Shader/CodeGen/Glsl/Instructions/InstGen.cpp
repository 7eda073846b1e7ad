/*
 * Builds the GLSL text of an expression tree by recursion. GetExpression looks up the
 * instruction's table row and picks one of three forms: a function call, an operator, or a special
 * form made by a dedicated generator. Each form fetches its operands through GetSourceExpr, which
 * converts them to the type needed at that position and so leads back into this code for nested
 * operations. An empty result means the statement has no form on the host, and GetText turns that
 * into an exception where a value is required.
 */
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGen.h"

#include "Kovrin.Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGenHelper.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGenMemory.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGenSpecials.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/TypeConversion.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Kovrin.Graphics.Shader/StructuredIr/InstructionInfo.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionExtensions;
using IntermediateRepresentation::StorageKind;
using Kovrin::Common::HasFlag;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::IAstNode;
using StructuredIr::InstructionInfo;
using Translation::AggregateType;

namespace {

[[noreturn]] void ThrowUnexpectedType(InstType type) {
    throw InvalidOperationException("Unexpected instruction type \"" + InstTypeName(type) + "\".");
}

std::string CallForm(CodeGenContext& context, const AstOperation* operation, const InstInfo& info, int arity) {
    std::string arguments;
    auto append = [&arguments](const std::string& argument) {
        arguments += arguments.empty() ? argument : ", " + argument;
    };
    const Instruction inst = operation->Inst;
    // Atomics on buffers and shared memory take the memory location itself as first argument, so
    // the sources that address it are merged into one expression instead of being passed one by
    // one.
    if (HasFlag(info.Type, InstType::Atomic) &&
        (operation->StorageKind == StorageKind::StorageBuffer || operation->StorageKind == StorageKind::SharedMemory)) {
        append(InstGenMemory::GenerateLoadOrStore(context, operation, false));
        // GLSL picks the signed or unsigned atomicMin and atomicMax by argument type, so only the
        // S32 variants pass signed values.
        const AggregateType type =
            inst == Instruction::AtomicMinS32 || inst == Instruction::AtomicMaxS32 ? AggregateType::S32 : AggregateType::U32;
        // Only the trailing sources are values; the arity is two more than their number. With four
        // sources and arity 3 the loop starts at 3 and passes one value; a compare-and-swap with
        // five sources and arity 4 passes sources 3 and 4.
        for (int i = operation->SourcesCount() - arity + 2; i < operation->SourcesCount(); i++) {
            append(InstGen::GetSourceExpr(context, operation, i, type));
        }
    } else {
        for (int i = 0; i < arity; i++) {
            append(InstGen::GetSourceExpr(context, operation, i));
        }
    }
    return std::string(info.OpName) + "(" + arguments + ")";
}

std::string OperatorForm(CodeGenContext& context, const AstOperation* operation, const InstInfo& info, int arity) {
    const Instruction inst = operation->Inst;
    // The table lists return with no operands, so a returned value must be handled here or it
    // would be lost. It is converted to the return type of the function being printed.
    if (inst == Instruction::Return && operation->SourcesCount() > 0) {
        return "return " + InstGen::GetSourceExpr(context, operation, 0, context.CurrentFunction->ReturnType);
    }
    std::string operands[3];
    // Keeps the index within the three slots of the array above.
    if (arity > 3) {
        ThrowUnexpectedType(info.Type);
    }
    for (int i = 0; i < arity; i++) {
        operands[i] = InstGen::GetSourceExpr(context, operation, i);
        // Only the first operand of a two-operand operator counts as the left side. Unary and
        // ternary operands never do, so a select nested in a select keeps its parentheses.
        if (InstGenHelper::NeedsParenthesis(operation->GetSource(i), inst, info, arity == 2 && i == 0)) {
            operands[i] = "(" + operands[i] + ")";
        }
    }
    switch (arity) {
        case 0: return info.OpName;
        case 1: return info.OpName + operands[0];
        case 2: return operands[0] + " " + info.OpName + " " + operands[1];
        default:
            // The name of the ternary operator holds two characters, split here to give "c ? a :
            // b".
            return operands[0] + " " + info.OpName[0] + " " + operands[1] + " " + info.OpName[1] + " " + operands[2];
    }
}

std::optional<std::string> SpecialForm(CodeGenContext& context, const AstOperation* operation, const InstInfo& info) {
    // Inst may carry type bits such as FP32, with which it would equal none of these labels, so
    // the switch goes through Op. Each row marked Special in the table needs a case here, or it
    // ends in the exception.
    switch (InstructionExtensions::Op(operation->Inst)) {
        case Instruction::Ballot: return InstGenBallot::Ballot(context, operation);
        case Instruction::Call: return InstGenCall::Call(context, operation);
        case Instruction::FSIBegin: return InstGenFSI::FSIBegin(context);
        case Instruction::FSIEnd: return InstGenFSI::FSIEnd(context);
        case Instruction::ImageLoad:
        case Instruction::ImageStore:
        case Instruction::ImageAtomic: return InstGenMemory::ImageLoadOrStore(context, operation);
        case Instruction::Load: return InstGenMemory::GenerateLoadOrStore(context, operation, false);
        case Instruction::Store: return InstGenMemory::GenerateLoadOrStore(context, operation, true);
        case Instruction::Lod: return InstGenMemory::Lod(context, operation);
        case Instruction::Negate: return InstGen::Negate(context, operation, info);
        case Instruction::PackDouble2x32: return InstGenPacking::PackDouble2x32(context, operation);
        case Instruction::PackHalf2x16: return InstGenPacking::PackHalf2x16(context, operation);
        case Instruction::UnpackDouble2x32: return InstGenPacking::UnpackDouble2x32(context, operation);
        case Instruction::UnpackHalf2x16: return InstGenPacking::UnpackHalf2x16(context, operation);
        case Instruction::Shuffle: return InstGenShuffle::Shuffle(context, operation);
        case Instruction::TextureSample: return InstGenMemory::TextureSample(context, operation);
        case Instruction::TextureQuerySamples: return InstGenMemory::TextureQuerySamples(context, operation);
        case Instruction::TextureQuerySize: return InstGenMemory::TextureQuerySize(context, operation);
        case Instruction::VectorExtract: return InstGenVector::VectorExtract(context, operation);
        default: ThrowUnexpectedType(info.Type);
    }
}

}  // namespace

std::optional<std::string> InstGen::GetExpression(CodeGenContext& context, const IAstNode* node) {
    if (const AstOperation* operation = StructuredIr::As<AstOperation>(node)) {
        return GetExpression(context, operation);
    }
    if (const AstOperand* operand = StructuredIr::As<AstOperand>(node)) {
        return context.OperandManager.GetExpression(context, operand);
    }
    throw ArgumentException("Invalid node type \"" + OperandManager::GetNodeClassName(node) + "\".");
}

// The test for "not equal" compares the whole Inst, type bits included, so an integer comparison
// passes it by and prints the plain operator from the table.
std::optional<std::string> InstGen::GetExpression(CodeGenContext& context, const AstOperation* operation) {
    // Float "not equal" is ordered (false when either side is NaN); GLSL's != is not, so it calls
    // the helper the header declares for it (each operand evaluated once).
    if (operation->Inst == (Instruction::CompareNotEqual | Instruction::FP32) ||
        operation->Inst == (Instruction::CompareNotEqual | Instruction::FP64)) {
        return "Helper_OrderedNotEqual(" + GetSourceExpr(context, operation, 0) + ", " +
               GetSourceExpr(context, operation, 1) + ")";
    }
    const InstInfo& info = InstGenHelper::GetInstructionInfo(operation->Inst);
    const int arity = static_cast<int>(info.Type & InstType::ArityMask);
    // Checked before any source is read. Sources beyond the arity are allowed: special forms have
    // arity 0 and pass here with any number of them.
    if (arity > operation->SourcesCount()) {
        throw IndexOutOfRangeException("Index was outside the bounds of the array.");
    }
    // Atomic types contain the Call bit too, so they take this branch and are told apart inside
    // CallForm.
    if (HasFlag(info.Type, InstType::Call)) {
        return CallForm(context, operation, info, arity);
    }
    if (HasFlag(info.Type, InstType::Op)) {
        return OperatorForm(context, operation, info, arity);
    }
    if (HasFlag(info.Type, InstType::Special)) {
        return SpecialForm(context, operation, info);
    }
    ThrowUnexpectedType(info.Type);
}

// For places where the text becomes part of a larger line, such as an assignment or a condition,
// and an empty result would leave broken GLSL.
std::string InstGen::GetText(CodeGenContext& context, const IAstNode* node) {
    auto text = GetExpression(context, node);
    if (!text) {
        throw InvalidOperationException("Expression has no text on this host.");
    }
    return *text;
}

std::string InstGen::Negate(CodeGenContext& context, const AstOperation* operation, const InstInfo& info) {
    // The parentheses are unconditional, so a negative operand gives "-(-1.0)" and never "--",
    // which GLSL reads as a decrement.
    return "-(" + GetSourceExpr(context, operation, 0) + ")";
}

std::string InstGen::GetSourceExpr(CodeGenContext& context, const AstOperation* operation, int index,
                                   AggregateType wanted) {
    // The source's own type has to be known as well as the wanted one, because the conversion is
    // chosen from the pair.
    const IAstNode* source = operation->GetSource(index);
    return TypeConversion::ReinterpretCast(context, source, OperandManager::GetNodeDestType(context, source), wanted);
}

// Used wherever the instruction alone fixes the operand type. Atomic values and return values call
// the other overload, since their type depends on the variant or on the current function.
std::string InstGen::GetSourceExpr(CodeGenContext& context, const AstOperation* operation, int index) {
    return GetSourceExpr(context, operation, index, InstructionInfo::GetSrcVarType(operation->Inst, index));
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions
