#pragma once

#include <string>
#include <utility>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"
#include "Kovrin.Graphics.Shader/Translation/HostCapabilities.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl {
class CodeGenContext;
}

namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions {

// Where an input or output access of a load, store or atomic points: its location (-1 when the
// variable has none or the attributes are indexed dynamically), the transform feedback component,
// and the source at which its indices start.
struct IoLocation {
    int Location = -1;
    int Component = 0;
    int Cursor = 1;
    bool IsOutput = false;
    bool IsPerPatch = false;
};

using GlslVariable = std::pair<std::string, Translation::AggregateType>;

// The GLSL names and types of shader inputs and outputs.
struct IoMap {
    // The location part of an IO access whose source 0 is `variable`; a location that is not a
    // constant raises InvalidOperationException.
    static IoLocation GetLocation(CodeGenContext& context, const StructuredIr::AstOperation* operation,
                                  IntermediateRepresentation::IoVariable variable);

    // The variable's name and type; no name and Invalid for a variable without a GLSL form.
    static GlslVariable GetGlslVariable(const Translation::ShaderDefinitions& definitions,
                                        const Translation::HostCapabilities& hostCapabilities,
                                        IntermediateRepresentation::IoVariable variable, int location, int component,
                                        bool isOutput, bool isPerPatch);

    // The variable is a member of gl_in / gl_out in that stage.
    static bool IsPerVertexBuiltIn(ShaderStage stage, IntermediateRepresentation::IoVariable variable, bool isOutput);

    static GlslVariable GetFragmentOutputColorVariableName(const Translation::ShaderDefinitions& definitions,
                                                           int location);
    static GlslVariable GetPrimitiveIdVariableName(ShaderStage stage, bool isOutput);
    static GlslVariable GetSubgroupMaskVariableName(bool isArbForm, const char* comparison);
    static GlslVariable GetSubgroupInvocationIdVariableName(bool isArbForm);
    static GlslVariable GetUserDefinedVariableName(const Translation::ShaderDefinitions& definitions, int location,
                                                   int component, bool isOutput, bool isPerPatch);
};

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions
