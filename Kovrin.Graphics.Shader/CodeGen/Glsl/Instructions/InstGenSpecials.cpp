/*
 * Builds the GLSL text of operations whose spelling depends on a host extension, a component index
 * or the function called. The generators fetch their operands as text through InstGen and wrap
 * them in the chosen form; they hold no state, so the result depends on the operation and on the
 * context's host capabilities and functions. Call differs in that it can also append finished
 * lines to the context, which makes the order of its steps matter. An empty optional tells the
 * caller that there is no expression left to print.
 */
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGenSpecials.h"

#include "Kovrin.Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGen.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions {

using IntermediateRepresentation::OperandType;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using Translation::AggregateType;

namespace {

// The range is tested before indexing because "xyzw"[4] would silently yield the string's
// terminating null character and put it into the shader text.
char ComponentLetter(int index) {
    if (index < 0 || index > 3) {
        throw IndexOutOfRangeException("Index was outside the bounds of the array.");
    }
    return "xyzw"[index];
}

}  // namespace

// ballotARB yields one 64-bit mask, which has to be split into a uvec2 before a word can be
// picked, while subgroupBallot already yields a uvec4. With Index 1 the two forms are
// "unpackUint2x32(ballotARB(v)).y" and "subgroupBallot(v).y".
std::string InstGenBallot::Ballot(CodeGenContext& context, const AstOperation* operation) {
    const std::string value = InstGen::GetSourceExpr(context, operation, 0);
    const char letter = ComponentLetter(operation->Index);
    if (context.HostCapabilities.SupportsShaderBallot) {
        return "unpackUint2x32(ballotARB(" + value + "))." + letter;
    }
    return "subgroupBallot(" + value + ")." + letter;
}

// Source 0 holds the id of the callee, so argument i is source i + 1 throughout and the argument
// count is SourcesCount() - 1.
std::optional<std::string> InstGenCall::Call(CodeGenContext& context, const AstOperation* operation) {
    const AstOperand* callee = StructuredIr::As<AstOperand>(operation->GetSource(0));
    if (callee == nullptr) {
        throw std::bad_cast();
    }
    const StructuredIr::StructuredFunction& function = context.GetFunction(callee->Value);
    if (function.ArgumentsInVariables()) {
        const int inCount = static_cast<int>(function.InArguments.size());
        // Emits one assignment between an argument and the callee's variable. For argument 0 of a
        // function named f, the in direction gives "f_a0 = x;" and the out direction "x = f_a0;".
        auto copy = [&](int i, bool in) {
            const std::string variable = OperandManager::GetArgumentName(function, i);
            const std::string argument = InstGen::GetSourceExpr(context, operation, i + 1, function.GetArgumentType(i));
            context.AppendLine((in ? variable + " = " + argument : argument + " = " + variable) + ";");
        };
        for (int i = 0; i < inCount; i++) copy(i, true);
        if (function.ReturnType != Translation::AggregateType::Void) {
            // A call that returns a value becomes part of a larger expression, so no line can be
            // placed after it to copy results back; out-arguments therefore raise instead of being
            // dropped.
            if (operation->SourcesCount() - 1 > inCount) {
                throw InvalidOperationException("A call of " + function.Name +
                                                " cannot take out-arguments from variables inside an expression.");
            }
            return function.Name + "()";
        }
        // The call has to stand between the two groups of copies: the in-variables must be filled
        // before it runs, and the out-variables hold their results only after it. Out-arguments
        // follow the in-arguments, hence the start at inCount.
        context.AppendLine(function.Name + "();");
        for (int i = inCount; i + 1 < operation->SourcesCount(); i++) copy(i, false);
        return std::nullopt;
    }
    std::string arguments;
    for (int i = 0; i < operation->SourcesCount() - 1; i++) {
        const std::string argument = InstGen::GetSourceExpr(context, operation, i + 1, function.GetArgumentType(i));
        arguments += i == 0 ? argument : ", " + argument;
    }
    return function.Name + "(" + arguments + ")";
}

// Interlock is preferred when the host has both extensions. FSIEnd tests the same capability
// first, so a begin in the interlock form is matched by an end.
std::optional<std::string> InstGenFSI::FSIBegin(CodeGenContext& context) {
    if (context.HostCapabilities.SupportsFragmentShaderInterlock) {
        return "beginInvocationInterlockARB()";
    }
    if (context.HostCapabilities.SupportsFragmentShaderOrdering) {
        return "beginFragmentShaderOrderingINTEL()";
    }
    return std::nullopt;
}

std::optional<std::string> InstGenFSI::FSIEnd(CodeGenContext& context) {
    if (context.HostCapabilities.SupportsFragmentShaderInterlock) {
        return "endInvocationInterlockARB()";
    }
    return std::nullopt;
}

// Source 0 supplies the low 32 bits and source 1 the high 32 bits, as packDouble2x32 takes the
// first component as the least significant. UnpackDouble2x32 mirrors this: Index 0 selects the low
// word, Index 1 the high one.
std::string InstGenPacking::PackDouble2x32(CodeGenContext& context, const AstOperation* operation) {
    return "packDouble2x32(uvec2(" + InstGen::GetSourceExpr(context, operation, 0) + ", " +
           InstGen::GetSourceExpr(context, operation, 1) + "))";
}

std::string InstGenPacking::PackHalf2x16(CodeGenContext& context, const AstOperation* operation) {
    return "packHalf2x16(vec2(" + InstGen::GetSourceExpr(context, operation, 0) + ", " +
           InstGen::GetSourceExpr(context, operation, 1) + "))";
}

std::string InstGenPacking::UnpackDouble2x32(CodeGenContext& context, const AstOperation* operation) {
    return "unpackDouble2x32(" + InstGen::GetSourceExpr(context, operation, 0) + ")" + GetMask(operation->Index);
}

std::string InstGenPacking::UnpackHalf2x16(CodeGenContext& context, const AstOperation* operation) {
    return "unpackHalf2x16(" + InstGen::GetSourceExpr(context, operation, 0) + ")" + GetMask(operation->Index);
}

// The unpack functions give two components, so the limit is tighter than in ComponentLetter, which
// serves four-component values.
std::string InstGenPacking::GetMask(int index) {
    if (index < 0 || index > 1) {
        throw ArgumentOutOfRangeException("Component index " + std::to_string(index) + " is outside 0 to 1.");
    }
    return std::string(".") + "xy"[index];
}

// The value is requested as FP32 and the lane as U32, so sources of other types are converted
// before they reach either function.
std::string InstGenShuffle::Shuffle(CodeGenContext& context, const AstOperation* operation) {
    const std::string value = InstGen::GetSourceExpr(context, operation, 0, AggregateType::FP32);
    const std::string lane = InstGen::GetSourceExpr(context, operation, 1, AggregateType::U32);
    // readInvocationARB needs the same lane in every lane; subgroupShuffle takes any.
    const char* function = context.HostCapabilities.SupportsShaderBallot && !IsPerLane(operation)
                               ? "readInvocationARB("
                               : "subgroupShuffle(";
    return function + value + ", " + lane + ")";
}

// Anything not known to be a constant counts as varying: a missing source, a nested operation, or
// an operand of another kind such as a local variable. This errs towards subgroupShuffle, which
// accepts both cases.
bool InstGenShuffle::IsPerLane(const AstOperation* operation) {
    const AstOperand* lane = operation->SourcesCount() > 1 ? StructuredIr::As<AstOperand>(operation->GetSource(1)) : nullptr;
    return lane == nullptr || lane->Type != OperandType::Constant;
}

// A constant index 2 gives "v.z", and a constant outside 0 to 3 raises through ComponentLetter. An
// index computed at run time is printed as "v[i]" with no range check here.
std::string InstGenVector::VectorExtract(CodeGenContext& context, const AstOperation* operation) {
    const std::string vector = InstGen::GetText(context, operation->GetSource(0));
    const AstOperand* index = StructuredIr::As<AstOperand>(operation->GetSource(1));
    if (index != nullptr && index->Type == OperandType::Constant) {
        return vector + "." + ComponentLetter(index->Value);
    }
    return vector + "[" + InstGen::GetSourceExpr(context, operation, 1) + "]";
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions
