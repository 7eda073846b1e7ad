/*
 * Maps shader inputs and outputs to the GLSL variables that stand for them, together with their
 * types. An access is first resolved by GetLocation, which reads the constant sources of the
 * operation and says where its remaining indices begin; the location and component found go on to
 * GetGlslVariable for the name. Both steps ask the same ShaderDefinitions about transform
 * feedback, and their answers must agree, or a component would be lost or applied twice. Nothing
 * is cached, so the same arguments and definitions lead to the same name.
 */
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/IoMap.h"

#include "Kovrin.Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGenMemory.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions {

using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using Translation::AggregateType;
using Translation::ShaderDefinitions;

namespace {

// AggregateType combines an element type with shape flags such as the vector size, so a caller
// that wants only FP32 has to mask the shape off.
constexpr AggregateType kVec4 = AggregateType::Vector4 | AggregateType::FP32;

// Gives null for a non-constant node where InstGenMemory::GetConstantInput raises, because a
// component index computed at run time is legal.
const AstOperand* AsConstant(const StructuredIr::IAstNode* node) {
    const AstOperand* operand = StructuredIr::As<AstOperand>(node);
    return operand != nullptr && operand->Type == OperandType::Constant ? operand : nullptr;
}

}  // namespace

// Source 0 is the variable id. The defaults of IoLocation fit a variable without a location:
// Location stays -1 and indices start at source 1.
IoLocation IoMap::GetLocation(CodeGenContext& context, const AstOperation* operation, IoVariable variable) {
    IoLocation result;
    result.IsOutput = operation->StorageKind == StorageKind::Output || operation->StorageKind == StorageKind::OutputPerPatch;
    result.IsPerPatch =
        operation->StorageKind == StorageKind::InputPerPatch || operation->StorageKind == StorageKind::OutputPerPatch;
    const ShaderDefinitions& definitions = context.Definitions;
    if (!definitions.HasPerLocationInputOrOutput(variable, result.IsOutput, result.IsPerPatch)) {
        return result;
    }
    // The location takes up source 1, so the remaining indices start at source 2.
    const AstOperand* location = InstGenMemory::GetConstantInput(operation, 1);
    result.Location = location->Value;
    result.Cursor = 2;
    if (operation->SourcesCount() > 2) {
        const AstOperand* component = AsConstant(operation->GetSource(2));
        // The component is consumed here only when transform feedback gives it a variable of its
        // own. With sources UserDefined, 3, 1 and a component count of 1, the result is Location
        // 3, Component 1 and Cursor 3, and the variable is named "out_attr3_y". Otherwise Cursor
        // stays 2, which leaves the component to be read as an ordinary index.
        if (component != nullptr && variable == IoVariable::UserDefined &&
            definitions.HasTransformFeedbackOutputs(result.IsOutput) &&
            definitions.GetTransformFeedbackOutputComponents(result.Location, component->Value) == 1) {
            result.Component = component->Value;
            result.Cursor = 3;
        }
    }
    return result;
}

// Only the fragment colour and user-defined cases use `location` and `component`; built-ins ignore
// them. An Array flag in the type marks a variable that still needs an index, such as
// gl_ClipDistance.
GlslVariable IoMap::GetGlslVariable(const ShaderDefinitions& definitions,
                                    const Translation::HostCapabilities& hostCapabilities, IoVariable variable,
                                    int location, int component, bool isOutput, bool isPerPatch) {
    // The same capability picks the ARB form in InstGenBallot::Ballot, so masks and ballots in one
    // shader come from the same family of extensions.
    const bool arb = hostCapabilities.SupportsShaderBallot;
    switch (variable) {
        case IoVariable::BackColorDiffuse: return {"gl_BackColor", kVec4};
        case IoVariable::BackColorSpecular: return {"gl_BackSecondaryColor", kVec4};
        case IoVariable::BaseInstance: return {"gl_BaseInstanceARB", AggregateType::S32};
        case IoVariable::BaseVertex: return {"gl_BaseVertexARB", AggregateType::S32};
        case IoVariable::ClipDistance: return {"gl_ClipDistance", AggregateType::Array | AggregateType::FP32};
        case IoVariable::CtaId: return {"gl_WorkGroupID", AggregateType::Vector3 | AggregateType::U32};
        case IoVariable::DrawIndex: return {"gl_DrawIDARB", AggregateType::S32};
        case IoVariable::FogCoord: return {"gl_FogFragCoord", AggregateType::FP32};
        case IoVariable::FragmentCoord: return {"gl_FragCoord", kVec4};
        case IoVariable::FragmentOutputColor: return GetFragmentOutputColorVariableName(definitions, location);
        case IoVariable::FragmentOutputDepth: return {"gl_FragDepth", AggregateType::FP32};
        case IoVariable::FrontColorDiffuse: return {"gl_FrontColor", kVec4};
        case IoVariable::FrontColorSpecular: return {"gl_FrontSecondaryColor", kVec4};
        case IoVariable::FrontFacing: return {"gl_FrontFacing", AggregateType::Bool};
        case IoVariable::GlobalId: return {"gl_GlobalInvocationID", AggregateType::Vector3 | AggregateType::U32};
        case IoVariable::InstanceId: return {"gl_InstanceID", AggregateType::S32};
        // gl_InstanceIndex and gl_VertexIndex belong to GLSL for Vulkan, gl_InstanceID and
        // gl_VertexID to GLSL for OpenGL. No host check is made here, so the IoVariable must
        // already suit the target.
        case IoVariable::InstanceIndex: return {"gl_InstanceIndex", AggregateType::S32};
        case IoVariable::InvocationId: return {"gl_InvocationID", AggregateType::S32};
        case IoVariable::Layer: return {"gl_Layer", AggregateType::S32};
        case IoVariable::PatchVertices: return {"gl_PatchVerticesIn", AggregateType::S32};
        case IoVariable::PointCoord: return {"gl_PointCoord", AggregateType::Vector2 | AggregateType::FP32};
        case IoVariable::PointSize: return {"gl_PointSize", AggregateType::FP32};
        case IoVariable::Position: return {"gl_Position", kVec4};
        case IoVariable::PrimitiveId: return GetPrimitiveIdVariableName(definitions.Stage, isOutput);
        case IoVariable::SubgroupEqMask: return GetSubgroupMaskVariableName(arb, "Eq");
        case IoVariable::SubgroupGeMask: return GetSubgroupMaskVariableName(arb, "Ge");
        case IoVariable::SubgroupGtMask: return GetSubgroupMaskVariableName(arb, "Gt");
        case IoVariable::SubgroupLaneId: return GetSubgroupInvocationIdVariableName(arb);
        case IoVariable::SubgroupLeMask: return GetSubgroupMaskVariableName(arb, "Le");
        case IoVariable::SubgroupLtMask: return GetSubgroupMaskVariableName(arb, "Lt");
        case IoVariable::TessellationCoord: return {"gl_TessCoord", AggregateType::Vector3 | AggregateType::FP32};
        case IoVariable::TessellationLevelInner: return {"gl_TessLevelInner", AggregateType::Array | AggregateType::FP32};
        case IoVariable::TessellationLevelOuter: return {"gl_TessLevelOuter", AggregateType::Array | AggregateType::FP32};
        case IoVariable::TextureCoord: return {"gl_TexCoord", AggregateType::Array | kVec4};
        case IoVariable::ThreadId: return {"gl_LocalInvocationID", AggregateType::Vector3 | AggregateType::U32};
        case IoVariable::ThreadKill: return {"gl_HelperInvocation", AggregateType::Bool};
        case IoVariable::UserDefined:
            return GetUserDefinedVariableName(definitions, location, component, isOutput, isPerPatch);
        case IoVariable::VertexId: return {"gl_VertexID", AggregateType::S32};
        case IoVariable::VertexIndex: return {"gl_VertexIndex", AggregateType::S32};
        case IoVariable::ViewportIndex: return {"gl_ViewportIndex", AggregateType::S32};
        case IoVariable::ViewportMask: return {"gl_ViewportMask", AggregateType::Array | AggregateType::S32};
        default: return {"", AggregateType::Invalid};
    }
}

// The switch first rules out variables that are not treated as block members; the stage then
// decides whether the access goes through an array of vertices. Position in a geometry shader is
// per vertex as an input, read from gl_in[i], but not as an output, which is written to plain
// gl_Position.
bool IoMap::IsPerVertexBuiltIn(ShaderStage stage, IoVariable variable, bool isOutput) {
    switch (variable) {
        case IoVariable::ClipDistance:
        case IoVariable::Layer:
        case IoVariable::PointCoord:
        case IoVariable::PointSize:
        case IoVariable::Position:
        case IoVariable::ViewportIndex:
        case IoVariable::ViewportMask: break;
        default: return false;
    }
    // Tessellation control is the one stage here whose outputs are addressed per vertex, as
    // gl_out[i].
    if (isOutput) {
        return stage == ShaderStage::TessellationControl;
    }
    return stage == ShaderStage::TessellationControl || stage == ShaderStage::TessellationEvaluation ||
           stage == ShaderStage::Geometry;
}

// A negative location means the whole output array, which has no number in its name and takes the
// type of output 0. Location 2 gives "out_attr2" with its own type.
GlslVariable IoMap::GetFragmentOutputColorVariableName(const ShaderDefinitions& definitions, int location) {
    if (location < 0) {
        return {"out_attr", definitions.GetFragmentOutputColorType(0)};
    }
    return {"out_attr" + std::to_string(location), definitions.GetFragmentOutputColorType(location)};
}

// In a geometry shader gl_PrimitiveID names the output, so the incoming value has the separate
// name gl_PrimitiveIDIn.
GlslVariable IoMap::GetPrimitiveIdVariableName(ShaderStage stage, bool isOutput) {
    return {stage == ShaderStage::Geometry && !isOutput ? "gl_PrimitiveIDIn" : "gl_PrimitiveID", AggregateType::S32};
}

// The ARB masks are 64-bit integers and must be unpacked to a uvec2, while the KHR masks are uvec4
// already. "Ge" gives "unpackUint2x32(gl_SubGroupGeMaskARB)" or "gl_SubgroupGeMask"; note the
// different capital G in the two spellings.
GlslVariable IoMap::GetSubgroupMaskVariableName(bool isArbForm, const char* comparison) {
    if (isArbForm) {
        return {std::string("unpackUint2x32(gl_SubGroup") + comparison + "MaskARB)",
                AggregateType::Vector2 | AggregateType::U32};
    }
    return {std::string("gl_Subgroup") + comparison + "Mask", AggregateType::Vector4 | AggregateType::U32};
}

GlslVariable IoMap::GetSubgroupInvocationIdVariableName(bool isArbForm) {
    return {isArbForm ? "gl_SubGroupInvocationARB" : "gl_SubgroupInvocationID", AggregateType::U32};
}

GlslVariable IoMap::GetUserDefinedVariableName(const ShaderDefinitions& definitions, int location, int component,
                                               bool isOutput, bool isPerPatch) {
    // The patch prefix wins over the direction, so a per-patch output of one stage and the
    // matching input of the next share a name such as "patch_attr_2".
    const std::string prefix = isPerPatch ? "patch_attr_" : isOutput ? "out_attr" : "in_attr";
    // A dynamically indexed attribute array is named by the bare prefix, and the type of location
    // 0 stands for its elements.
    if (location < 0) {
        return {prefix, definitions.GetUserDefinedType(0, isOutput, isPerPatch)};
    }
    std::string name = prefix + std::to_string(location);
    // This must match the test in GetLocation: a component that has its own variable is named by a
    // suffix here and skipped as an index there. Location 3 and component 1 give "out_attr3_y"
    // when the count is 1, else "out_attr3".
    if (definitions.HasTransformFeedbackOutputs(isOutput) &&
        definitions.GetTransformFeedbackOutputComponents(location, component) == 1) {
        name += "_";
        // The mask keeps the index within the four letters whatever component is passed.
        name += "xyzw"[component & 3];
    }
    return {name, definitions.GetUserDefinedType(location, isOutput, isPerPatch)};
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions
