#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/StructuredIr/IoDefinition.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl {

class CodeGenContext;

// The head of a GLSL text: version, extensions, resources, stage layouts, attributes and helper
// sources; and the GLSL names of value types.
struct Declarations {
    static void Declare(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info);

    // "float", "precise vec4", "uvec2", ...; `precise` counts only without reduced precision.
    // Arrays and types outside the table raise ArgumentException.
    static std::string GetVarTypeName(const CodeGenContext& context, Translation::AggregateType type,
                                      bool precise = true);

    // One line per local of `function` ("precise float temp_0;").
    static void DeclareLocals(CodeGenContext& context, const StructuredIr::StructuredFunction& function);

    // Reads a helper source, fits its subgroup names to the host and appends it with an empty
    // line; a source missing from the program raises InvalidOperationException.
    static void AppendHelperFunction(CodeGenContext& context, std::string_view path);

    // The member name of a type ("FP32", "Vector4, FP32"), or its number.
    static std::string TypeName(Translation::AggregateType type);

    // Attributes (declared only by Declare, in this order).
    static void DeclareInputAttributes(CodeGenContext& context, std::vector<StructuredIr::IoDefinition> inputs);
    static void DeclareOutputAttributes(CodeGenContext& context, std::vector<StructuredIr::IoDefinition> outputs);
    static void DeclareInputAttributesPerPatch(CodeGenContext& context, std::vector<StructuredIr::IoDefinition> inputs);
    static void DeclareOutputAttributesPerPatch(CodeGenContext& context,
                                                const std::vector<StructuredIr::IoDefinition>& outputs);
    static void DeclareTransformFeedbackBlock(CodeGenContext& context);

    // The head of main in a fragment program that indexes its inputs at run time: fills the
    // private input array from the inputs of the used locations, a zero vector elsewhere.
    // Nothing in other programs.
    static void FillIndexedFragmentInputs(CodeGenContext& context);

    // A per-location attribute of that side is an array of one element per vertex in `stage`:
    // outputs of tessellation control; inputs of tessellation and geometry stages.
    static bool IsArrayAttributeGlsl(ShaderStage stage, bool isOutput);
};

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl
