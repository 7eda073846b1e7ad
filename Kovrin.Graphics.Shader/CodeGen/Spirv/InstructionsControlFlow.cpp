// Calls, function exits and loop exits. Every generator here that ends the current SPIR-V block
// records it in the context, so that the driver emits nothing more into that block.

#include <vector>

#include "Kovrin.Graphics.Shader/CodeGen/Spirv/InstructionRows.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"

namespace Kovrin::Graphics::Shader::CodeGen::Spirv::Rows {

using IntermediateRepresentation::OperandType;
using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using Translation::AggregateType;

namespace {

const AstOperand* OperandSource(const AstOperation* operation, int index) {
    const AstOperand* operand = StructuredIr::As<AstOperand>(operation->GetSource(index));
    if (operand == nullptr) {
        throw InvalidOperationException("Unable to cast object to type 'AstOperand'.");
    }
    return operand;
}

// The innermost do-while block around the current block.
AstBlock* InnermostLoop(CodeGenContext& context) {
    for (AstBlock* block = context.CurrentBlock; block != nullptr; block = block->Parent()) {
        if (block->Type == AstBlockType::DoWhile) {
            return block;
        }
    }
    throw InvalidOperationException("Loop exit outside of any loop.");
}

}  // namespace

OperationResult GenerateCall(CodeGenContext& context, AstOperation* operation) {
    const int32_t functionIndex = OperandSource(operation, 0)->Value;
    const auto& [callee, function] = context.Functions.at(functionIndex);
    std::vector<SpvInstruction*> arguments;
    for (int i = 1; i < operation->SourcesCount(); ++i) {
        arguments.push_back(context.Locals.at(OperandSource(operation, i)));
    }
    SpvInstruction* resultType = context.GetType(callee->ReturnType);
    return {context.FunctionCall(resultType, function, arguments), callee->ReturnType};
}

OperationResult GenerateReturn(CodeGenContext& context, AstOperation* operation) {
    context.MayHaveReturned = true;
    if (operation->SourcesCount() != 0) {
        context.ReturnValue(context.Get(context.CurrentFunction->ReturnType, operation->GetSource(0)));
    } else {
        context.Return();
    }
    context.MarkTerminated();
    return OperationResult::Invalid();
}

OperationResult GenerateDiscard(CodeGenContext& context, AstOperation*) {
    context.Kill();
    context.MarkTerminated();
    return OperationResult::Invalid();
}

OperationResult GenerateLoopBreak(CodeGenContext& context, AstOperation*) {
    AstBlock* loop = InnermostLoop(context);
    CodeGenContext::BlockState& parentState = context.GetBlockStateLazy(loop->Parent());
    context.Branch(parentState.GetLabel(context, parentState.EntryCount));
    context.MarkTerminated();
    return OperationResult::Invalid();
}

OperationResult GenerateLoopContinue(CodeGenContext& context, AstOperation*) {
    AstBlock* loop = InnermostLoop(context);
    context.Branch(context.LoopTargets.at(loop).second);
    context.MarkTerminated();
    return OperationResult::Invalid();
}

OperationResult GenerateComment(CodeGenContext&, AstOperation*) { return OperationResult::Invalid(); }

}  // namespace Kovrin::Graphics::Shader::CodeGen::Spirv::Rows
