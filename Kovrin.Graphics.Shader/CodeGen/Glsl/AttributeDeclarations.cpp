// The user attribute lines of the declarations: per-location inputs and outputs, per-patch
// attributes, dual-source blend outputs and the transform feedback layouts.

#include <algorithm>

#include "Kovrin.Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Declarations.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl {

using StructuredIr::IoDefinition;

namespace {

void SortByLocation(std::vector<IoDefinition>& definitions) {
    std::stable_sort(definitions.begin(), definitions.end(),
                     [](const IoDefinition& a, const IoDefinition& b) { return a.Location < b.Location; });
}

char ComponentLetter(int component) {
    if (component < 0 || component > 3) {
        throw IndexOutOfRangeException("Index was outside the bounds of the array.");
    }
    return "xyzw"[component];
}

// "vec2" to "vec4" for 2 to 4 components recorded together, else "float".
std::string TransformFeedbackType(int components) {
    return components >= 2 && components <= 4 ? "vec" + std::to_string(components) : "float";
}

// ", xfb_buffer = B, xfb_offset = O, xfb_stride = S" for a valid entry `index`, else nothing.
std::string TransformFeedbackPart(const CodeGenContext& context, int index) {
    const auto& entry = context.Definitions.TransformFeedbackOutputs.at(static_cast<size_t>(index));
    if (!entry.Valid) {
        return "";
    }
    return ", xfb_buffer = " + std::to_string(entry.Buffer) + ", xfb_offset = " + std::to_string(entry.Offset) +
           ", xfb_stride = " + std::to_string(entry.Stride);
}

// The interpolation qualifier of fragment input `location` by its pixel type: "flat ",
// "noperspective ", or nothing for a perspective (or unused) input.
std::string InterpolationQualifier(const CodeGenContext& context, int location) {
    switch (context.Definitions.ImapTypes.at(static_cast<size_t>(location)).GetFirstUsedType()) {
        case 1: return "flat ";
        case 3: return "noperspective ";
        default: return "";
    }
}

void DeclareInputAttribute(CodeGenContext& context, int location, int component) {
    const auto& definitions = context.Definitions;
    const ShaderStage stage = definitions.Stage;
    const std::string suffix = Declarations::IsArrayAttributeGlsl(stage, false) ? "[]" : "";
    const std::string qualifier = stage == ShaderStage::Fragment ? InterpolationQualifier(context, location) : "";
    const std::string name = "in_attr" + std::to_string(location);
    const std::string at = std::to_string(location);
    if (definitions.TransformFeedbackEnabled && stage == ShaderStage::Fragment) {
        if (definitions.HasTransformFeedbackOutputs(false) &&
            definitions.GetTransformFeedbackOutputComponents(location, component) == 1) {
            context.AppendLine("layout (location = " + at + ", component = " + std::to_string(component) + ") " +
                               qualifier + "in float " + name + "_" + ComponentLetter(component) + suffix + ";");
        } else {
            const int components = definitions.GetTransformFeedbackOutputComponents(location, 0);
            context.AppendLine("layout (location = " + at + ") in " + TransformFeedbackType(components) + " " + name +
                               ";");
        }
        return;
    }
    const bool passthrough = (context.AttributeUsage.PassthroughAttributes & (1u << (location & 31))) != 0 &&
                             context.HostCapabilities.SupportsGeometryShaderPassthrough;
    const std::string type =
        Declarations::GetVarTypeName(context, definitions.GetUserDefinedType(location, false), false);
    context.AppendLine("layout (" + std::string(passthrough ? "passthrough, " : "") + "location = " + at + ") " +
                       qualifier + "in " + type + " " + name + suffix + ";");
}

void DeclareOutputAttribute(CodeGenContext& context, int location, int component) {
    const auto& definitions = context.Definitions;
    const ShaderStage stage = definitions.Stage;
    const std::string name =
        "out_attr" + std::to_string(location) + (Declarations::IsArrayAttributeGlsl(stage, true) ? "[]" : "");
    const std::string at = std::to_string(location);
    if (definitions.TransformFeedbackEnabled && definitions.PreFragmentStage) {
        if (definitions.HasTransformFeedbackOutputs(true) &&
            definitions.GetTransformFeedbackOutputComponents(location, component) == 1) {
            context.AppendLine("layout (location = " + at + ", component = " + std::to_string(component) +
                               TransformFeedbackPart(context, 32 + 4 * location + component) + ") out float " + name +
                               "_" + ComponentLetter(component) + ";");
        } else {
            const int components = definitions.GetTransformFeedbackOutputComponents(location, 0);
            context.AppendLine("layout (location = " + at + TransformFeedbackPart(context, 32 + 4 * location) +
                               ") out " + TransformFeedbackType(components) + " " + name + ";");
        }
        return;
    }
    const std::string type =
        stage == ShaderStage::Fragment
            ? Declarations::GetVarTypeName(context, definitions.GetFragmentOutputColorType(location), false)
            : "vec4";
    const bool invariant = context.HostCapabilities.ReducedPrecision && stage == ShaderStage::Vertex && location == 0;
    context.AppendLine("layout (location = " + at + ") " + (invariant ? "invariant " : "") + "out " + type + " " +
                       name + ";");
}

void DeclareOutputDualSourceBlendAttribute(CodeGenContext& context, int location) {
    const std::string at = std::to_string(location);
    context.AppendLine("layout (location = " + at + ", index = 0) out vec4 out_attr" + at + ";");
    context.AppendLine("layout (location = " + at + ", index = 1) out vec4 out_attr" + std::to_string(location + 1) +
                       ";");
}

void DeclarePerPatchAttribute(CodeGenContext& context, int index, bool isOutput) {
    context.AppendLine("layout (location = " + std::to_string(context.AttributeUsage.GetPerPatchAttributeLocation(index)) +
                       ") patch " + (isOutput ? "out" : "in") + " vec4 patch_attr_" + std::to_string(index) + ";");
}

// Whether a fragment program that indexes its inputs at run time has an input at `location`: one
// the input map uses or, beyond the first 16, one the program names by its location (a
// fixed-function attribute travelling there, which the input map does not describe).
bool HasIndexedFragmentInput(const CodeGenContext& context, int location) {
    return context.Definitions.ImapTypes.at(static_cast<size_t>(location)).GetFirstUsedType() != 0 ||
           (location >= 16 && (context.Info.IndexedInputLocations >> location & 1) != 0);
}

// A fragment program that indexes its inputs at run time: an array of inputs shares one
// interpolation, while each guest input has its own, and the guest's own correction of a
// perspective input assumes that the host interpolated it with perspective and nothing else. So
// every used location is an input of its own with its own qualifier, and the indexed loads read
// a private array that main fills from them (`FillIndexedFragmentInputs`).
void DeclareIndexedFragmentInputs(CodeGenContext& context) {
    const int count = context.Info.IndexedUserAttributeCount(false);
    for (int location = 0; location < count; location++) {
        if (!HasIndexedFragmentInput(context, location)) {
            continue;
        }
        const std::string at = std::to_string(location);
        context.AppendLine("layout (location = " + at + ") " + InterpolationQualifier(context, location) +
                           "in vec4 in_attr" + at + ";");
    }
    context.AppendLine("vec4 in_attr[" + std::to_string(count) + "];");
    context.AppendLine();
}

// The dynamically indexed form: one array of all attributes at location 0 (what a register address
// reaches, StructuredProgramInfo::IndexedUserAttributeCount); in stages whose attributes of
// that side are per vertex, an array of such arrays, one per vertex of the patch or primitive (a
// bare attribute array is refused there).
void DeclareIndexedAttributes(CodeGenContext& context, bool isOutput) {
    const bool perVertex = Declarations::IsArrayAttributeGlsl(context.Definitions.Stage, isOutput);
    context.AppendLine(std::string("layout (location = 0) ") + (isOutput ? "out vec4 out_attr" : "in vec4 in_attr") +
                       (perVertex ? "[]" : "") + "[" + std::to_string(context.Info.IndexedUserAttributeCount(isOutput)) +
                       "];");
    context.AppendLine();
}

}  // namespace

bool Declarations::IsArrayAttributeGlsl(ShaderStage stage, bool isOutput) {
    if (isOutput) {
        return stage == ShaderStage::TessellationControl;
    }
    return stage == ShaderStage::TessellationControl || stage == ShaderStage::TessellationEvaluation ||
           stage == ShaderStage::Geometry;
}

void Declarations::DeclareInputAttributes(CodeGenContext& context, std::vector<IoDefinition> inputs) {
    if (context.Definitions.DynamicInputIndexing) {
        if (context.Definitions.Stage == ShaderStage::Fragment) {
            DeclareIndexedFragmentInputs(context);
        } else if (!inputs.empty()) {
            // Only when the program still reads it: once its loads are gone, the array's locations
            // are free for the per-patch attributes, as in the SPIR-V module.
            DeclareIndexedAttributes(context, false);
        }
        return;
    }
    SortByLocation(inputs);
    for (const IoDefinition& input : inputs) {
        DeclareInputAttribute(context, input.Location, input.Component);
    }
    if (!inputs.empty()) {
        context.AppendLine();
    }
}

void Declarations::FillIndexedFragmentInputs(CodeGenContext& context) {
    if (context.Definitions.Stage != ShaderStage::Fragment || !context.Definitions.DynamicInputIndexing) {
        return;
    }
    for (int location = 0; location < context.Info.IndexedUserAttributeCount(false); location++) {
        const std::string at = std::to_string(location);
        context.AppendLine("in_attr[" + at + "] = " +
                           (HasIndexedFragmentInput(context, location) ? "in_attr" + at : std::string("vec4(0.0)")) +
                           ";");
    }
}

void Declarations::DeclareOutputAttributes(CodeGenContext& context, std::vector<IoDefinition> outputs) {
    if (context.Definitions.DynamicOutputIndexing) {
        DeclareIndexedAttributes(context, true);
        return;
    }
    SortByLocation(outputs);
    size_t first = 0;
    if (context.Definitions.Stage == ShaderStage::Fragment && context.Definitions.GraphicsState.DualSourceBlendEnable) {
        DeclareOutputDualSourceBlendAttribute(context, outputs.empty() ? 0 : outputs[0].Location);
        first = std::min<size_t>(2, outputs.size());
    }
    for (size_t i = first; i < outputs.size(); i++) {
        DeclareOutputAttribute(context, outputs[i].Location, outputs[i].Component);
    }
    if (outputs.size() > first) {
        context.AppendLine();
    }
}

void Declarations::DeclareInputAttributesPerPatch(CodeGenContext& context, std::vector<IoDefinition> inputs) {
    SortByLocation(inputs);
    for (const IoDefinition& input : inputs) {
        DeclarePerPatchAttribute(context, input.Location, false);
    }
    if (!inputs.empty()) {
        context.AppendLine();
    }
}

void Declarations::DeclareOutputAttributesPerPatch(CodeGenContext& context, const std::vector<IoDefinition>& outputs) {
    for (const IoDefinition& output : outputs) {
        DeclarePerPatchAttribute(context, output.Location, true);
    }
    if (!outputs.empty()) {
        context.AppendLine();
    }
}

void Declarations::DeclareTransformFeedbackBlock(CodeGenContext& context) {
    const auto& definitions = context.Definitions;
    if (!definitions.HasTransformFeedbackOutputs(true)) {
        return;
    }
    const auto& position = definitions.TransformFeedbackOutputs.at(28);
    if (!position.Valid) {
        return;
    }
    context.AppendLine("layout (xfb_buffer = " + std::to_string(position.Buffer) + ", xfb_offset = " +
                       std::to_string(position.Offset) + ", xfb_stride = " + std::to_string(position.Stride) +
                       ") out gl_PerVertex");
    context.EnterScope();
    context.AppendLine("vec4 gl_Position;");
    context.LeaveScope(definitions.Stage == ShaderStage::TessellationControl ? " gl_out[];" : ";");
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl
