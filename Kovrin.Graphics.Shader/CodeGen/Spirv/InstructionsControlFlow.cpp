// Calls, function exits, loop exits, geometry output and the fragment interlock. Every generator here that ends the current SPIR-V block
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

// Casts one source to an operand. A source that is another kind of node, such as a nested
// operation, throws here instead of reaching callers as a null pointer, so they can dereference
// the result directly.
const AstOperand* OperandSource(const AstOperation* operation, int index) {
    const AstOperand* operand = StructuredIr::As<AstOperand>(operation->GetSource(index));
    if (operand == nullptr) {
        throw InvalidOperationException("Unable to cast object to type 'AstOperand'.");
    }
    return operand;
}

// The innermost do-while block around the current block.
AstBlock* InnermostLoop(CodeGenContext& context) {
    // The walk starts at the current block itself and moves outward through the parents, so with
    // nested loops the nearest one wins and if-blocks in between are skipped. Running out of
    // parents means the exit has no target, which throws.
    for (AstBlock* block = context.CurrentBlock; block != nullptr; block = block->Parent()) {
        if (block->Type == AstBlockType::DoWhile) {
            return block;
        }
    }
    throw InvalidOperationException("Loop exit outside of any loop.");
}

}  // namespace

// Source 0 is an operand whose Value indexes context.Functions, and the call's arguments follow
// it, so argument n sits in source n + 1. The entry supplies both the callee's description, for
// its types, and the SPIR-V function to call.
OperationResult GenerateCall(CodeGenContext& context, AstOperation* operation) {
    const int32_t functionIndex = OperandSource(operation, 0)->Value;
    StructuredIr::StructuredFunction* callee = context.Functions.at(functionIndex).first;
    SpvInstruction* function = context.Functions.at(functionIndex).second;
    SpvInstruction* resultType = context.GetType(callee->ReturnType);
    if (callee->ArgumentsInVariables()) {
        // The in-arguments are copied into the callee's variables before the call, the
        // out-arguments out of them after it.
        const std::vector<SpvInstruction*>& variables = context.ArgumentVariables.at(callee);
        const int inCount = static_cast<int>(callee->InArguments.size());
        // Copies one argument between the caller's local and the callee's variable, as a load
        // followed by a store. The flag picks the direction: true goes from local to variable,
        // false from variable to local.
        auto copy = [&](int argument, bool in) {
            SpvInstruction* type = context.GetType(callee->GetArgumentType(argument));
            SpvInstruction* local = context.Locals.at(OperandSource(operation, argument + 1));
            SpvInstruction* variable = variables.at(static_cast<size_t>(argument));
            context.Store(in ? variable : local, context.Load(type, in ? local : variable));
        };
        for (int i = 0; i < inCount; ++i) copy(i, true);
        SpvInstruction* result = context.FunctionCall(resultType, function, {});
        // Out-arguments follow the in-arguments, and the bound allows for the function index in
        // source 0. With two in-arguments and one out-argument there are four sources: arguments 0
        // and 1 are copied before the call, and only argument 2 here.
        for (int i = inCount; i + 1 < operation->SourcesCount(); ++i) copy(i, false);
        return {result, callee->ReturnType};
    }
    std::vector<SpvInstruction*> arguments;
    for (int i = 1; i < operation->SourcesCount(); ++i) {
        // The locals are passed as pointers, without a load, so an out-argument can be written
        // through its pointer and needs no copy after the call.
        arguments.push_back(context.Locals.at(OperandSource(operation, i)));
    }
    return {context.FunctionCall(resultType, function, arguments), callee->ReturnType};
}

// The number of sources decides the form: with one, the value is fetched as the current function's
// return type, so it matches the function's signature; with none, a plain return is emitted.
// MayHaveReturned is set in both cases.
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

// Leaves the innermost loop by branching to a label of the loop's parent block, the one numbered
// by the parent's current EntryCount, so control resumes in the parent rather than in the loop.
OperationResult GenerateLoopBreak(CodeGenContext& context, AstOperation*) {
    AstBlock* loop = InnermostLoop(context);
    CodeGenContext::BlockState& parentState = context.GetBlockStateLazy(loop->Parent());
    context.Branch(parentState.GetLabel(context, parentState.EntryCount));
    context.MarkTerminated();
    return OperationResult::Invalid();
}

// Branches to the second label stored for the loop in LoopTargets. The loop's entry must therefore
// be registered before its body is generated.
OperationResult GenerateLoopContinue(CodeGenContext& context, AstOperation*) {
    AstBlock* loop = InnermostLoop(context);
    context.Branch(context.LoopTargets.at(loop).second);
    context.MarkTerminated();
    return OperationResult::Invalid();
}

// Emitting a vertex doesn't end the SPIR-V block, so the block isn't marked terminated and later
// operations still go into it.
OperationResult GenerateEmitVertex(CodeGenContext& context, AstOperation*) {
    context.EmitVertex();
    return OperationResult::Invalid();
}

OperationResult GenerateEndPrimitive(CodeGenContext& context, AstOperation*) {
    context.EndPrimitive();
    return OperationResult::Invalid();
}

// Without host support for the interlock nothing is emitted. GenerateFSIEnd tests the same
// capability, so a begin and its end are either both emitted or both dropped.
OperationResult GenerateFSIBegin(CodeGenContext& context, AstOperation*) {
    if (context.HostCapabilities.SupportsFragmentShaderInterlock) {
        context.BeginInvocationInterlockEXT();
    }
    return OperationResult::Invalid();
}

OperationResult GenerateFSIEnd(CodeGenContext& context, AstOperation*) {
    if (context.HostCapabilities.SupportsFragmentShaderInterlock) {
        context.EndInvocationInterlockEXT();
    }
    return OperationResult::Invalid();
}

OperationResult GenerateComment(CodeGenContext&, AstOperation*) { return OperationResult::Invalid(); }

}  // namespace Kovrin::Graphics::Shader::CodeGen::Spirv::Rows
