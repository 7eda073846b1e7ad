#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

// A built-in or user input/output variable of a shader stage.
enum class IoVariable : int32_t {
    Invalid = 0,
    BackColorDiffuse = 1,
    BackColorSpecular = 2,
    BaseInstance = 3,
    BaseVertex = 4,
    ClipDistance = 5,
    CtaId = 6,
    DrawIndex = 7,
    FogCoord = 8,
    FragmentCoord = 9,
    FragmentOutputColor = 10,
    FragmentOutputDepth = 11,
    FrontColorDiffuse = 12,
    FrontColorSpecular = 13,
    FrontFacing = 14,
    GlobalId = 15,
    InstanceId = 16,
    InstanceIndex = 17,
    InvocationId = 18,
    Layer = 19,
    PatchVertices = 20,
    PointCoord = 21,
    PointSize = 22,
    Position = 23,
    PrimitiveId = 24,
    SubgroupEqMask = 25,
    SubgroupGeMask = 26,
    SubgroupGtMask = 27,
    SubgroupLaneId = 28,
    SubgroupLeMask = 29,
    SubgroupLtMask = 30,
    TessellationCoord = 31,
    TessellationLevelInner = 32,
    TessellationLevelOuter = 33,
    TextureCoord = 34,
    ThreadId = 35,
    ThreadKill = 36,
    UserDefined = 37,
    VertexId = 38,
    VertexIndex = 39,
    ViewportIndex = 40,
    ViewportMask = 41,
};

namespace Detail {
inline constexpr std::string_view kIoVariableNames[] = {
        "Invalid", "BackColorDiffuse", "BackColorSpecular", "BaseInstance", "BaseVertex", "ClipDistance",
        "CtaId", "DrawIndex", "FogCoord", "FragmentCoord", "FragmentOutputColor", "FragmentOutputDepth",
        "FrontColorDiffuse", "FrontColorSpecular", "FrontFacing", "GlobalId", "InstanceId", "InstanceIndex",
        "InvocationId", "Layer", "PatchVertices", "PointCoord", "PointSize", "Position",
        "PrimitiveId", "SubgroupEqMask", "SubgroupGeMask", "SubgroupGtMask", "SubgroupLaneId", "SubgroupLeMask",
        "SubgroupLtMask", "TessellationCoord", "TessellationLevelInner", "TessellationLevelOuter", "TextureCoord", "ThreadId",
        "ThreadKill", "UserDefined", "VertexId", "VertexIndex", "ViewportIndex", "ViewportMask"};
}  // namespace Detail

// The member name of `value`, or its decimal number when no member has that value.
inline std::string GetName(IoVariable value) {
    auto v = static_cast<int32_t>(value);
    if (v >= 0 && v < static_cast<int32_t>(std::size(Detail::kIoVariableNames)) &&
        !Detail::kIoVariableNames[v].empty()) {
        return std::string(Detail::kIoVariableNames[v]);
    }
    return std::to_string(v);
}

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
