#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Kovrin.Graphics.Shader/Decoders/DecodedProgram.h"
#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/ShaderProgram.h"
#include "Kovrin.Graphics.Shader/Translation/FeatureFlags.h"
#include "Kovrin.Graphics.Shader/Translation/IndexedAttributes.h"
#include "Kovrin.Graphics.Shader/Translation/IoUsage.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceReservations.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Kovrin.Graphics.Shader/Translation/TranslationOptions.h"

namespace Kovrin::Graphics::Shader::Translation {

// One translation from decoded guest code to a ShaderProgram. Made by Translator::DecodeShader
// and used for one Translate, inside the arena scope that DecodeShader ran in: every IR object of
// the translation lives in that arena.
class TranslatorContext {
public:
    TranslatorContext(ShaderDefinitions definitions, IGpuAccessor& gpuAccessor, uint64_t address,
                      int32_t localMemorySize, int32_t codeSize, Decoders::DecodedProgram program,
                      TranslationOptions options);

    TranslatorContext(const TranslatorContext&) = delete;
    TranslatorContext& operator=(const TranslatorContext&) = delete;

    ShaderDefinitions Definitions;
    IGpuAccessor& GpuAccessor;
    uint64_t Address;
    int32_t LocalMemorySize;
    // Bytes of guest code: the highest block end, plus the header of a graphics stage.
    int32_t CodeSize;
    Decoders::DecodedProgram Program;
    // What the stage before this one is assumed to write: every user attribute, nothing else,
    // until TakeVertexOutputLayout names the program that writes it.
    IoUsage VertexOutputUsage{FeatureFlags::None, 0, 0xFFFFFFFFu};
    TranslationOptions Options;
    // The accesses through a register address of a graphics program, and the initial stores they
    // may need, whose array length waits for the folded program.
    IndexedAttributes OpenAttributeBounds;

    // Emits, builds SSA form, runs the passes and the back end. `vertexAsCompute` translates a
    // vertex or geometry stage into a compute program over vertex, index and output buffers (no
    // job of shadecast asks for it).
    ShaderProgram Translate(bool vertexAsCompute = false);

    // The general register holding the fragment depth: the number of enabled colour components
    // plus one.
    int GetDepthRegister() const;
    bool IsTransformFeedbackEmulated() const { return false; }

    // The optional outputs whose words make up a vertex of this program's output (run as compute:
    // the layout of its vertex output buffer): what it writes (every user attribute when it stores
    // through a register address), and for a passthrough geometry program also what it passes on
    // from the stage before.
    IoUsage GetOutputUsage() const;

    // A geometry program run as compute reads its input vertices in the layout in which
    // `vertexContext`'s program, run as compute before it, writes them, instead of the assumed one;
    // a passthrough one hands on the user attributes that program writes. Call before Translate.
    void TakeVertexOutputLayout(const TranslatorContext& vertexContext);

    // The definitions the program is built for: these, or a 32x32x1 compute stage.
    ShaderDefinitions GetDefinitions(bool vertexAsCompute) const;
    ResourceReservations GetResourceReservations() const;

private:
    // Sets the user attributes a passthrough geometry program hands on from VertexOutputUsage.
    void PreservePassthroughAttributes();
    // Emitted operation lists, one per guest function in Id order, to a ShaderProgram.
    ShaderProgram TranslateFunctions(std::span<const std::vector<IntermediateRepresentation::Operation*>> code,
                                     ResourceManager& resourceManager, FeatureFlags usedFeatures,
                                     uint8_t clipDistancesWritten, bool vertexAsCompute);
    ShaderProgram Generate(std::span<IntermediateRepresentation::Function* const> functions,
                           const ShaderDefinitions& definitions, ResourceManager& resourceManager,
                           FeatureFlags usedFeatures, uint8_t clipDistancesWritten);
    // The buffers, buffer textures and local memories of a stage run as compute.
    void DeclareVertexAsComputeResources(ResourceManager& resourceManager) const;
};

}  // namespace Kovrin::Graphics::Shader::Translation
