/*
 * Answers fixed questions about shader interface variables through stateless lookups: which SPIR-V
 * built-in and type a variable has, how long its array is, and whether it is arrayed per vertex.
 * Declaration code combines the built-in's type with its array length, then adds a vertex
 * dimension if IsPerVertex says so. Position, point size and clip distance bypass that path when
 * HasPerVertexBlock holds for the stage and direction, and become fields of a block instead. The
 * answers must agree with each other and with the declared struct, so a new variable may need an
 * entry in several switches. Shader stages are also translated to execution models here.
 */
#include "Kovrin.Graphics.Shader/CodeGen/Spirv/IoMap.h"

#include "Kovrin.Graphics.Shader/EnumNames.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"

namespace Kovrin::Graphics::Shader::CodeGen::Spirv {

using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using Translation::AggregateType;

// The type joins a shape and an element type by OR, so Vec3 | U32 is a vector of three unsigned
// integers and a bare S32 is a scalar. Entries with Array carry no length; that comes from
// GetSpirvBuiltInArrayLength.
std::pair<Spv::BuiltIn, AggregateType> IoMap::GetSpirvBuiltIn(IoVariable variable) {
    using B = Spv::BuiltIn;
    constexpr AggregateType FP32 = AggregateType::FP32;
    constexpr AggregateType S32 = AggregateType::S32;
    constexpr AggregateType U32 = AggregateType::U32;
    constexpr AggregateType Vec2 = AggregateType::Vector2;
    constexpr AggregateType Vec3 = AggregateType::Vector3;
    constexpr AggregateType Vec4 = AggregateType::Vector4;
    constexpr AggregateType Array = AggregateType::Array;
    switch (variable) {
        case IoVariable::BaseInstance: return {B::BaseInstance, S32};
        case IoVariable::BaseVertex: return {B::BaseVertex, S32};
        case IoVariable::ClipDistance: return {B::ClipDistance, Array | FP32};
        case IoVariable::CtaId: return {B::WorkgroupId, Vec3 | U32};
        case IoVariable::DrawIndex: return {B::DrawIndex, S32};
        case IoVariable::FragmentCoord: return {B::FragCoord, Vec4 | FP32};
        case IoVariable::FragmentOutputDepth: return {B::FragDepth, FP32};
        case IoVariable::FrontFacing: return {B::FrontFacing, AggregateType::Bool};
        case IoVariable::GlobalId: return {B::GlobalInvocationId, Vec3 | U32};
        case IoVariable::InstanceId: return {B::InstanceId, S32};
        case IoVariable::InstanceIndex: return {B::InstanceIndex, S32};
        case IoVariable::InvocationId: return {B::InvocationId, S32};
        case IoVariable::Layer: return {B::Layer, S32};
        case IoVariable::PatchVertices: return {B::PatchVertices, S32};
        case IoVariable::PointCoord: return {B::PointCoord, Vec2 | FP32};
        case IoVariable::PointSize: return {B::PointSize, FP32};
        case IoVariable::Position: return {B::Position, Vec4 | FP32};
        case IoVariable::PrimitiveId: return {B::PrimitiveId, S32};
        case IoVariable::SubgroupEqMask: return {B::SubgroupEqMask, Vec4 | U32};
        case IoVariable::SubgroupGeMask: return {B::SubgroupGeMask, Vec4 | U32};
        case IoVariable::SubgroupGtMask: return {B::SubgroupGtMask, Vec4 | U32};
        case IoVariable::SubgroupLaneId: return {B::SubgroupLocalInvocationId, U32};
        case IoVariable::SubgroupLeMask: return {B::SubgroupLeMask, Vec4 | U32};
        case IoVariable::SubgroupLtMask: return {B::SubgroupLtMask, Vec4 | U32};
        case IoVariable::TessellationCoord: return {B::TessCoord, Vec3 | FP32};
        case IoVariable::TessellationLevelInner: return {B::TessLevelInner, Array | FP32};
        case IoVariable::TessellationLevelOuter: return {B::TessLevelOuter, Array | FP32};
        case IoVariable::ThreadId: return {B::LocalInvocationId, Vec3 | U32};
        case IoVariable::ThreadKill: return {B::HelperInvocation, AggregateType::Bool};
        case IoVariable::VertexId: return {B::VertexId, S32};
        case IoVariable::VertexIndex: return {B::VertexIndex, S32};
        case IoVariable::ViewportIndex: return {B::ViewportIndex, S32};
        case IoVariable::ViewportMask: return {B::ViewportMaskNV, Array | S32};
        // Invalid is the signal to test for. The built-in value 0 beside it is a filler and means
        // nothing, and UserDefined and FragmentOutputColor also end up here because they are
        // matched by location.
        default: return {Spv::BuiltIn(0), AggregateType::Invalid};
    }
}

// Lengths for the types flagged Array above. The viewport mask relies on the default and becomes
// an array of one element.
int IoMap::GetSpirvBuiltInArrayLength(IoVariable variable) {
    switch (variable) {
        case IoVariable::ClipDistance: return 8;
        case IoVariable::TessellationLevelInner: return 2;
        case IoVariable::TessellationLevelOuter: return 4;
        // DeclareInputOrOutput does not use this value for user attributes; it takes the indexed
        // attribute count instead.
        case IoVariable::UserDefined: return 16;
        default: return 1;
    }
}

// Covers inputs alone. The per-control-point array on tessellation control outputs is added
// separately by the declaration code, so returning true for outputs here would wrap them twice.
bool IoMap::IsPerVertex(IoVariable variable, ShaderStage stage, bool isOutput) {
    if (isOutput || (stage != ShaderStage::TessellationControl && stage != ShaderStage::TessellationEvaluation &&
                     stage != ShaderStage::Geometry)) {
        return false;
    }
    switch (variable) {
        case IoVariable::ClipDistance:
        case IoVariable::Layer:
        case IoVariable::PointCoord:
        case IoVariable::PointSize:
        case IoVariable::Position:
        case IoVariable::UserDefined:
        case IoVariable::ViewportIndex:
        case IoVariable::ViewportMask: return true;
        // Values such as PrimitiveId or InvocationId exist once per invocation, not once per
        // vertex, and stay plain.
        default: return false;
    }
}

// Asks about the stage and direction, not about a particular variable. Output is arrayed in
// tessellation control alone; storage kinds other than Output get the input answer.
bool IoMap::IsPerVertexArrayBuiltIn(StorageKind storageKind, ShaderStage stage) {
    if (storageKind == StorageKind::Output) {
        return stage == ShaderStage::TessellationControl;
    }
    return stage == ShaderStage::TessellationControl || stage == ShaderStage::TessellationEvaluation ||
           stage == ShaderStage::Geometry;
}

// Must follow the member order of the gl_PerVertex struct. Cull distance is a member there too,
// but has no case here, and a variable outside these three throws.
int IoMap::GetPerVertexStructFieldIndex(IoVariable variable) {
    switch (variable) {
        case IoVariable::Position: return 0;
        case IoVariable::PointSize: return 1;
        case IoVariable::ClipDistance: return 2;
        default:
            throw ArgumentException("Invalid built-in variable " + IntermediateRepresentation::GetName(variable) + ".");
    }
}

// A vertex shader has no earlier stage to read vertices from, so it has the output block alone.
// Fragment and compute have neither.
bool IoMap::HasPerVertexBlock(ShaderStage stage, bool isOutput) {
    switch (stage) {
        case ShaderStage::Vertex: return isOutput;
        case ShaderStage::TessellationControl:
        case ShaderStage::TessellationEvaluation:
        case ShaderStage::Geometry: return true;
        default: return false;
    }
}

// These are the same three variables that GetPerVertexStructFieldIndex accepts, so checking here
// first avoids its exception.
bool IoMap::IsPerVertexBlockMember(IoVariable variable) {
    return variable == IoVariable::ClipDistance || variable == IoVariable::PointSize ||
           variable == IoVariable::Position;
}

// The numbers have to match the enumerators of ShaderStage, since the lookup goes by numeric
// value. Convert uses the result in its error text.
std::string ShaderStageName(ShaderStage stage) {
    static constexpr EnumName kNames[] = {
        {0, "Compute"}, {1, "Vertex"}, {2, "TessellationControl"}, {3, "TessellationEvaluation"},
        {4, "Geometry"}, {5, "Fragment"}, {6, "Count"},
    };
    return EnumValueName(static_cast<uint32_t>(stage), kNames);
}

Spv::ExecutionModel EnumConversion::Convert(ShaderStage stage) {
    switch (stage) {
        case ShaderStage::Compute: return Spv::ExecutionModel::GLCompute;
        case ShaderStage::Vertex: return Spv::ExecutionModel::Vertex;
        case ShaderStage::TessellationControl: return Spv::ExecutionModel::TessellationControl;
        case ShaderStage::TessellationEvaluation: return Spv::ExecutionModel::TessellationEvaluation;
        case ShaderStage::Geometry: return Spv::ExecutionModel::Geometry;
        case ShaderStage::Fragment: return Spv::ExecutionModel::Fragment;
        // Count names no real stage, so it lands here together with values outside the enum.
        default: throw ArgumentException("Invalid shader stage \"" + ShaderStageName(stage) + "\".");
    }
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Spirv
