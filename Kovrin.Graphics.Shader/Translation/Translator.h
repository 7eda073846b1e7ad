#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Kovrin.Graphics.Shader/Decoders/Block.h"
#include "Kovrin.Graphics.Shader/Decoders/DecodedProgram.h"
#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContext.h"
#include "Kovrin.Graphics.Shader/Translation/TranslatorContext.h"

namespace Kovrin::Graphics::Shader::Translation {

// The translator's entry points and the emission of guest code into flat IR.
struct Translator {
    // Reads the program header (graphics stages), makes the definitions and decodes the guest code
    // at `address`. Needs an open arena scope, which must stay open until the context's Translate
    // has finished.
    static std::unique_ptr<TranslatorContext> DecodeShader(uint64_t address, IGpuAccessor& gpuAccessor,
                                                           const TranslationOptions& options);

    // Numbers the ordinary guest functions by address and emits each into its own operation list,
    // in Id order. The entry function's outputs get their initial values when
    // `initializeOutputs`.
    static std::vector<std::vector<IntermediateRepresentation::Operation*>> EmitShader(
        TranslatorContext& translatorContext, ResourceManager& resourceManager, Decoders::DecodedProgram& program,
        bool vertexAsCompute, bool initializeOutputs);

    // The IR of one guest block's ops: debug comments, predicate guards and the ops' emitters.
    static void EmitOps(EmitterContext& context, Decoders::Block& block);

    // Initial values of the entry function's outputs.
    static void EmitOutputsInitialization(EmitterContext& context, const AttributeUsage& attributeUsage,
                                          IGpuAccessor& gpuAccessor, ShaderStage stage);
};

}  // namespace Kovrin::Graphics::Shader::Translation
