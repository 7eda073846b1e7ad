/*
 * Numbers the shader input and output variables and maps a number back to its name for text
 * output. The enum and the name table are two separate lists of the same 42 values, so they have
 * to be changed together.
 */
#pragma once

#include <cstdint>
#include <string>

#include "Kovrin.Graphics.Shader/EnumNames.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

// A built-in or user input/output variable of a shader stage.
enum class IoVariable : int32_t {
    // Zero, so a value-initialised IoVariable is Invalid. Unlike operation 0 of Instruction, it
    // has a name in the table.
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
// Pairs of value and name, with the number written out rather than implied by position as in
// kInstructionNames. A member added or renumbered in the enum needs the matching entry here, since
// the compiler does not check that the two agree.
inline constexpr EnumName kIoVariableNames[] = {
    {0, "Invalid"},
    {1, "BackColorDiffuse"},
    {2, "BackColorSpecular"},
    {3, "BaseInstance"},
    {4, "BaseVertex"},
    {5, "ClipDistance"},
    {6, "CtaId"},
    {7, "DrawIndex"},
    {8, "FogCoord"},
    {9, "FragmentCoord"},
    {10, "FragmentOutputColor"},
    {11, "FragmentOutputDepth"},
    {12, "FrontColorDiffuse"},
    {13, "FrontColorSpecular"},
    {14, "FrontFacing"},
    {15, "GlobalId"},
    {16, "InstanceId"},
    {17, "InstanceIndex"},
    {18, "InvocationId"},
    {19, "Layer"},
    {20, "PatchVertices"},
    {21, "PointCoord"},
    {22, "PointSize"},
    {23, "Position"},
    {24, "PrimitiveId"},
    {25, "SubgroupEqMask"},
    {26, "SubgroupGeMask"},
    {27, "SubgroupGtMask"},
    {28, "SubgroupLaneId"},
    {29, "SubgroupLeMask"},
    {30, "SubgroupLtMask"},
    {31, "TessellationCoord"},
    {32, "TessellationLevelInner"},
    {33, "TessellationLevelOuter"},
    {34, "TextureCoord"},
    {35, "ThreadId"},
    {36, "ThreadKill"},
    {37, "UserDefined"},
    {38, "VertexId"},
    {39, "VertexIndex"},
    {40, "ViewportIndex"},
    {41, "ViewportMask"},
};
}  // namespace Detail

// The member name of `value`, or its decimal number when no member has that value.
inline std::string GetName(IoVariable value) {
    // The lookup takes unsigned values, so a negative number cast to IoVariable is passed on
    // wrapped: -1 arrives as 4294967295.
    return EnumValueName(static_cast<uint32_t>(value), Detail::kIoVariableNames);
}

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
