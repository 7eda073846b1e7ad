/*
 * Turns a structured program into one GLSL text by appending to a CodeGenContext that lives for a
 * single Generate call. The declarations go first, then prototypes and bodies of the other
 * functions, and function 0 last as main. Each body is printed by walking its block tree: visitor
 * handlers write the control-flow headers and braces, while the loop in PrintBlock writes the
 * statements between them. Expression text comes from InstGen, and TypeConversion fits it to the
 * type its place requires.
 */
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/GlslGenerator.h"

#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Declarations.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGen.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/TypeConversion.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlockVisitor.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstComment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl {

using Instructions::InstGen;
using IntermediateRepresentation::Instruction;
using StructuredIr::AstAssignment;
using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
using StructuredIr::AstBlockVisitor;
using StructuredIr::AstComment;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::BlockVisitationEventArgs;
using StructuredIr::IAstNode;
using StructuredIr::StructuredFunction;
using Translation::AggregateType;

namespace {

// The condition of an if, else-if or do-while as a boolean expression.
std::string GetCondition(CodeGenContext& context, const AstBlock* block) {
    // A constant is formatted directly as a Bool literal, so the test reads as a boolean rather
    // than a number. Other conditions are printed in their own type and then converted.
    const IAstNode* condition = block->Condition();
    if (const AstOperand* operand = StructuredIr::As<AstOperand>(condition);
        operand != nullptr && operand->Type == IntermediateRepresentation::OperandType::Constant) {
        std::string literal;
        NumberFormatter::TryFormat(operand->Value, AggregateType::Bool, literal);
        return literal;
    }
    return TypeConversion::ReinterpretCast(InstGen::GetText(context, condition), condition,
                                           OperandManager::GetNodeDestType(context, condition), AggregateType::Bool);
}

[[noreturn]] void ThrowUnexpectedBlock(AstBlockType type) {
    throw InvalidOperationException("Found unexpected block type \"" + StructuredIr::GetName(type) + "\".");
}

}  // namespace

std::string GlslGenerator::Generate(StructuredIr::StructuredProgramInfo& info, const CodeGenParameters& parameters) {
    CodeGenContext context(info, parameters);
    // This must run before any function is printed, because GLSL wants the version line at the top
    // and global names declared before use.
    Declarations::Declare(context, info);
    const size_t count = info.Functions.size();
    if (count >= 1) {
        // Index 0 is skipped here because it is printed last as main. With three functions, the
        // prototypes of 1 and 2 come first and then their bodies, so either may call the other
        // whatever their order.
        for (size_t i = 1; i < count; i++) {
            context.AppendLine(GetFunctionSignature(context, *info.Functions[i]) + ";");
        }
        context.AppendLine();
        for (size_t i = 1; i < count; i++) {
            PrintFunction(context, *info.Functions[i]);
            context.AppendLine();
        }
    }
    PrintFunction(context, context.GetFunction(0), "main");
    return context.Code();
}

void GlslGenerator::PrintFunction(CodeGenContext& context, const StructuredFunction& function,
                                  const std::string& name) {
    // Set before the body is printed: a return statement reads ReturnType from CurrentFunction to
    // convert its value.
    context.CurrentFunction = &function;
    context.AppendLine(GetFunctionSignature(context, function, name));
    context.EnterScope();
    Declarations::DeclareLocals(context, function);
    // The input array must be filled after the locals but before the first statement, since the
    // body may already index it.
    if (name == "main") {
        Declarations::FillIndexedFragmentInputs(context);
    }
    PrintBlock(context, function.MainBlock, name == "main");
    context.LeaveScope();
}

std::string GlslGenerator::GetFunctionSignature(CodeGenContext& context, const StructuredFunction& function,
                                                const std::string& name) {
    std::string arguments;
    auto append = [&arguments](const std::string& argument) {
        arguments += arguments.empty() ? argument : ", " + argument;
    };
    // A function that passes its arguments in variables has no parameters.
    const int inCount = static_cast<int>(function.InArguments.size());
    if (!function.ArgumentsInVariables()) {
        for (int i = 0; i < inCount; i++) {
            append(Declarations::GetVarTypeName(context, function.InArguments[static_cast<size_t>(i)]) + " " +
                   OperandManager::GetArgumentName(i));
        }
        // Output numbering continues after the inputs: with two inputs and one output the
        // parameters are numbered 0, 1 and 2, and only the last is marked out.
        for (size_t j = 0; j < function.OutArguments.size(); j++) {
            append("out " + Declarations::GetVarTypeName(context, function.OutArguments[j]) + " " +
                   OperandManager::GetArgumentName(inCount + static_cast<int>(j)));
        }
    }
    return Declarations::GetVarTypeName(context, function.ReturnType) + " " + (name.empty() ? function.Name : name) +
           "(" + arguments + ")";
}

void GlslGenerator::PrintBlock(CodeGenContext& context, AstBlock* block, bool isMainFunction) {
    AstBlockVisitor visitor(block);
    // Both handlers append to the same context as the loop below, so they have to be attached
    // before the walk starts. A type without a header form, such as Main, raises an exception
    // here.
    visitor.BlockEntered.push_back([&context](AstBlockVisitor&, const BlockVisitationEventArgs& e) {
        switch (e.Block->Type) {
            case AstBlockType::DoWhile: context.AppendLine("do"); break;
            case AstBlockType::If: context.AppendLine("if (" + GetCondition(context, e.Block) + ")"); break;
            case AstBlockType::Else: context.AppendLine("else"); break;
            case AstBlockType::ElseIf: context.AppendLine("else if (" + GetCondition(context, e.Block) + ")"); break;
            default: ThrowUnexpectedBlock(e.Block->Type);
        }
        context.EnterScope();
    });
    // The brace closes first because the condition of a do-while follows its body; the other block
    // types are finished with the brace.
    visitor.BlockLeft.push_back([&context](AstBlockVisitor&, const BlockVisitationEventArgs& e) {
        context.LeaveScope();
        if (e.Block->Type == AstBlockType::DoWhile) {
            context.AppendLine("while (" + GetCondition(context, e.Block) + ");");
        }
    });

    const bool supportsBarrierDivergence = context.HostCapabilities.SupportsShaderBarrierDivergence;
    // Set by a return at any depth and never cleared. After "if (c) { return; }" some invocations
    // may be gone, so a later barrier in main is dropped even though it stands at the top level.
    bool mayHaveReturned = false;
    for (IAstNode* node : visitor.Visit()) {
        if (const AstOperation* operation = StructuredIr::As<AstOperation>(node)) {
            if (!supportsBarrierDivergence) {
                // Outside main the caller's control flow is unknown here, so a barrier in another
                // function is dropped as well.
                if (operation->Inst == Instruction::Barrier &&
                    (visitor.Block->Type != AstBlockType::Main || mayHaveReturned || !isMainFunction)) {
                    continue;
                }
                if (operation->Inst == Instruction::Return) {
                    mayHaveReturned = true;
                }
            }
            // An operation without text on this host adds no line at all, not even a lone
            // semicolon.
            if (auto text = InstGen::GetExpression(context, operation)) {
                context.AppendLine(*text + ";");
            }
        } else if (const AstAssignment* assignment = StructuredIr::As<AstAssignment>(node)) {
            // The destination decides the type: a source of another type is converted to it, as
            // GLSL does not implicitly convert between all of them.
            const AggregateType destination = OperandManager::GetNodeDestType(context, assignment->Destination);
            const AggregateType source = OperandManager::GetNodeDestType(context, assignment->Source());
            context.AppendLine(InstGen::GetText(context, assignment->Destination) + " = " +
                               TypeConversion::ReinterpretCast(context, assignment->Source(), source, destination) +
                               ";");
        } else if (const AstComment* comment = StructuredIr::As<AstComment>(node)) {
            context.AppendLine("// " + comment->Comment);
        } else {
            // An unknown node stops generation instead of silently leaving a statement out of the
            // shader.
            throw InvalidOperationException("Found unexpected node type \"" + OperandManager::GetNodeClassName(node) +
                                            "\".");
        }
    }
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl
