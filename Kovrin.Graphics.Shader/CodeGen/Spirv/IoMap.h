#pragma once

#include <string>
#include <utility>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"
#include "Spv.Generator/Specification.h"

namespace Kovrin::Graphics::Shader::CodeGen::Spirv {

// How the shader's input and output variables map onto SPIR-V built-ins and the gl_PerVertex
// blocks.
struct IoMap {
    // The built-in of `variable` and the variable's type; (0, Invalid) for a variable without a
    // built-in (user attributes, fragment colours, legacy colours).
    static std::pair<Spv::BuiltIn, Translation::AggregateType> GetSpirvBuiltIn(
        IntermediateRepresentation::IoVariable variable);
    // Element count of an array built-in (1 for the others).
    static int GetSpirvBuiltInArrayLength(IntermediateRepresentation::IoVariable variable);
    // An input of a tessellation or geometry stage that is read per vertex of the primitive.
    static bool IsPerVertex(IntermediateRepresentation::IoVariable variable, ShaderStage stage, bool isOutput);
    // The stage's per-vertex block of that side is an array (one element per vertex).
    static bool IsPerVertexArrayBuiltIn(IntermediateRepresentation::StorageKind storageKind, ShaderStage stage);
    // Member of `variable` in gl_PerVertex; ArgumentException for any other than Position,
    // PointSize and ClipDistance.
    static int GetPerVertexStructFieldIndex(IntermediateRepresentation::IoVariable variable);

    // The stage declares a gl_PerVertex block on that side: outputs of the vertex, tessellation and
    // geometry stages, inputs of the tessellation and geometry stages. Only there are Position,
    // PointSize and ClipDistance block members; elsewhere they are variables of their own.
    static bool HasPerVertexBlock(ShaderStage stage, bool isOutput);
    // Position, PointSize or ClipDistance.
    static bool IsPerVertexBlockMember(IntermediateRepresentation::IoVariable variable);
};

struct EnumConversion {
    // The execution model of a stage; ArgumentException for a value that is no stage.
    static Spv::ExecutionModel Convert(ShaderStage stage);
};

// The member name of a stage, or its number.
std::string ShaderStageName(ShaderStage stage);

}  // namespace Kovrin::Graphics::Shader::CodeGen::Spirv
