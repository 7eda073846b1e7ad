#pragma once

#include <string>

#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstTextureOperation.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl {
class CodeGenContext;
}

namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions {

// Loads, stores and atomics of memories, buffers and shader IO; texture sampling and queries;
// image loads, stores and atomics. Sources are read in order through one cursor.
struct InstGenMemory {
    // The access text of a load, a store (with " = " and the value) or an atomic's memory
    // reference.
    static std::string GenerateLoadOrStore(CodeGenContext& context, const StructuredIr::AstOperation* operation,
                                           bool isStore);
    static std::string ImageLoadOrStore(CodeGenContext& context, const StructuredIr::AstOperation* operation);
    static std::string TextureSample(CodeGenContext& context, const StructuredIr::AstOperation* operation);
    static std::string Lod(CodeGenContext& context, const StructuredIr::AstOperation* operation);
    static std::string TextureQuerySamples(CodeGenContext& context, const StructuredIr::AstOperation* operation);
    static std::string TextureQuerySize(CodeGenContext& context, const StructuredIr::AstOperation* operation);

    // The texture expression (a sampler constructor for a separate sampler) and the image
    // expression; array indices are taken from the cursor.
    static std::string GetSamplerName(CodeGenContext& context, const StructuredIr::AstTextureOperation* texture,
                                      int& cursor);
    static std::string GetImageName(CodeGenContext& context, const StructuredIr::AstTextureOperation* texture,
                                    int& cursor);

    // ".r" to ".a"; above 3 raises ArgumentOutOfRangeException.
    static std::string GetMask(int index);
    // "." and the letters x, y, z, w of the bits set in `mask`.
    static std::string GetMaskMultiDest(int mask);

    // Source `index` (0 or 1) as a constant operand: a memory, buffer or variable id, a field or a
    // location. Anything else raises InvalidOperationException ("First input of Load with Output
    // storage must be a constant operand.").
    static const StructuredIr::AstOperand* GetConstantInput(const StructuredIr::AstOperation* operation, int index);
};

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions
