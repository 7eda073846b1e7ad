#pragma once

#include "Kovrin.Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Kovrin.Graphics.Shader/SamplerType.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Kovrin.Graphics.Shader/TextureFormat.h"

namespace Kovrin::Graphics::Shader::CodeGen::Spirv {

// The module-level variables (resources, inputs, outputs) and each function's parameters and
// locals, recorded in the context where the generators find them.
struct Declarations {
    // Buffers, memories, textures, images, then inputs and outputs, in that order.
    static void DeclareAll(CodeGenContext& context, StructuredIr::StructuredProgramInfo& info);

    // One Private variable per argument of `function`, in-arguments first, recorded in the
    // context's ArgumentVariables; for a function that passes its arguments in variables.
    static void DeclareArgumentVariables(CodeGenContext& context, const StructuredIr::StructuredFunction& function);
    // One Function-class pointer parameter per argument, in-arguments first; for a function that
    // passes its arguments in variables, its arguments become those variables instead.
    static void DeclareParameters(CodeGenContext& context, const StructuredIr::StructuredFunction& function);
    // One Function-class variable per local, at the start of the function's first block.
    static void DeclareLocals(CodeGenContext& context, const StructuredIr::StructuredFunction& function);

    // Copies the indexed fragment inputs into their private array (nothing when there is none).
    static void FillIndexedFragmentInputs(CodeGenContext& context);

    // ArgumentException "Invalid sampler type "NAME"." for a base type without a dimension.
    static Spv::Dim GetDim(SamplerType type);
    // ArgumentException "Invalid texture format "NAME"." for a format without an image format.
    static Spv::ImageFormat GetImageFormat(TextureFormat format);

    // Inputs, outputs and the gl_PerVertex blocks (IoDeclarations.cpp).
    static void DeclareInputsAndOutputs(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info);
};

}  // namespace Kovrin::Graphics::Shader::CodeGen::Spirv
