#include "Kovrin.Graphics.Shader/Translation/TranslatorContext.h"

#include <bit>
#include <string>

#include "Kovrin.Common/EnumFlags.h"
#include "Kovrin.Graphics.Shader/CodeGen/CodeGenParameters.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/GlslGenerator.h"
#include "Kovrin.Graphics.Shader/CodeGen/Spirv/SpirvGenerator.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/SupportBuffer.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredProgram.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredRegions.h"
#include "Kovrin.Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Kovrin.Graphics.Shader/Translation/Dominance.h"
#include "Kovrin.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/BranchElimination.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/Optimizer.h"
#include "Kovrin.Graphics.Shader/Translation/RegisterUsage.h"
#include "Kovrin.Graphics.Shader/Translation/Ssa.h"
#include "Kovrin.Graphics.Shader/Translation/TransformContext.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/TexturePass.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/TransformPasses.h"
#include "Kovrin.Graphics.Shader/Translation/Translator.h"

namespace Kovrin::Graphics::Shader::Translation {

using IntermediateRepresentation::Function;
using IntermediateRepresentation::Operation;
using Kovrin::Common::HasFlag;

namespace {

// The name of guest function i (its index in the function list) in the structured program.
std::string FunctionName(size_t i) { return "fun" + std::to_string(i); }

// Refuses a function whose control flow will certainly nest far past the limit of a module, or
// needs more gotos than structuring takes, before the work that grows with them: SSA form, the
// passes and structuring. The if and do-while regions that structuring opens, and the branches
// it makes gotos of, follow from the order of the blocks and their edges alone, and up to
// structuring nothing changes the edges but branch elimination; when that cannot remove a branch
// of this graph, the regions and gotos counted now are the builder's. (A graph where it might is
// left to the checks while structuring.)
void CheckEarlyNesting(const ControlFlowGraph& cfg, const std::string& name) {
    if (Optimizations::BranchElimination::MayRemoveAny(cfg.Blocks)) return;
    const StructuredIr::StructuredRegions::Survey survey = StructuredIr::StructuredRegions::Take(cfg.Blocks);
    StructuredIr::StructuredProgram::CheckNestingBound(name, survey.DeepestNesting - 1);
    StructuredIr::StructuredProgram::CheckGotoCount(name, survey.Gotos);
}

// Per-patch and per-vertex attributes of the interface between the two tessellation programs share
// one location space, and each program is translated without the other: per-patch attribute n takes
// location 31 - n, from the top down, while per-vertex user attributes keep their own numbers from
// the bottom up, so both sides agree whatever either of them reads or writes.
constexpr int kTopPerPatchLocation = 31;

void AssignPerPatchLocations(AttributeUsage& usage) {
    usage.PerPatchLocations.emplace();
    for (const Kovrin::Common::OrderedSet<int32_t>* set : {&usage.PerPatchOutputs, &usage.PerPatchInputs}) {
        for (int32_t index : *set) usage.PerPatchLocations->TryAdd(index, kTopPerPatchLocation - index);
    }
}

// Refuses a tessellation program whose per-patch attribute took a location that one of its per-vertex
// user attributes of the same interface (the control program's outputs, the evaluation program's
// inputs) also takes: no module can hold both.
void CheckPerPatchLocations(const StructuredIr::StructuredProgramInfo& info, const AttributeUsage& usage,
                            const ShaderDefinitions& definitions) {
    using IntermediateRepresentation::IoVariable;
    using IntermediateRepresentation::StorageKind;
    const bool control = definitions.Stage == ShaderStage::TessellationControl;
    if (!control && definitions.Stage != ShaderStage::TessellationEvaluation) return;
    const StorageKind perVertexKind = control ? StorageKind::Output : StorageKind::Input;
    const StorageKind perPatchKind = control ? StorageKind::OutputPerPatch : StorageKind::InputPerPatch;
    // Attributes indexed through a register are one array from location 0 (StructuredProgramInfo::
    // IndexedUserAttributeCount locations).
    const bool indexed = control ? definitions.DynamicOutputIndexing : definitions.DynamicInputIndexing;
    const int indexedCount = info.IndexedUserAttributeCount(control);
    const uint32_t indexedLocations = indexedCount >= 32 ? ~0u : (1u << indexedCount) - 1;
    uint32_t perVertex = 0;
    for (const StructuredIr::IoDefinition& definition : info.IoDefinitions) {
        if (definition.StorageKind != perVertexKind || definition.IoVariable != IoVariable::UserDefined) continue;
        perVertex |= indexed ? indexedLocations : 1u << (definition.Location & 31);
    }
    for (const StructuredIr::IoDefinition& definition : info.IoDefinitions) {
        if (definition.StorageKind != perPatchKind || definition.IoVariable != IoVariable::UserDefined) continue;
        const int location = usage.GetPerPatchAttributeLocation(definition.Location);
        if ((perVertex >> (location & 31) & 1) != 0) {
            throw InvalidOperationException("Per-patch attribute " + std::to_string(definition.Location) +
                                            " takes location " + std::to_string(location) +
                                            ", which a per-vertex user attribute of the program also takes.");
        }
    }
}

}  // namespace

TranslatorContext::TranslatorContext(ShaderDefinitions definitions, IGpuAccessor& gpuAccessor, uint64_t address,
                                     int32_t localMemorySize, int32_t codeSize, Decoders::DecodedProgram program,
                                     TranslationOptions options)
    : Definitions(std::move(definitions)),
      GpuAccessor(gpuAccessor),
      Address(address),
      LocalMemorySize(localMemorySize),
      CodeSize(codeSize),
      Program(std::move(program)),
      Options(options) {
    PreservePassthroughAttributes();
    if (Definitions.Stage == ShaderStage::TessellationControl ||
        Definitions.Stage == ShaderStage::TessellationEvaluation) {
        AssignPerPatchLocations(Program.AttributeUsage);
    }
}

void TranslatorContext::PreservePassthroughAttributes() {
    // A passthrough geometry program hands on, from each input vertex, every user attribute the
    // stage before it writes, save those it writes itself at a constant address (fixed-function
    // outputs among them): the epilogue copies them (EmitterContext::EmitGeometryPassthrough). Which
    // attribute a store through a register address writes is known only at run time: such a store
    // leaves the copy of the attribute it reaches out then.
    if (Definitions.GpPassthrough) {
        AttributeUsage& usage = Program.AttributeUsage;
        usage.PreservedOutputAttributes = VertexOutputUsage.UserAttributeMask &
                                          ~(usage.ConstantOutputAttributes | usage.FixedFuncOutputAttributes);
    }
}

void TranslatorContext::TakeVertexOutputLayout(const TranslatorContext& vertexContext) {
    VertexOutputUsage = vertexContext.GetOutputUsage();
    PreservePassthroughAttributes();
}

int TranslatorContext::GetDepthRegister() const {
    return std::popcount(static_cast<uint32_t>(Definitions.OmapTargets)) + 1;
}

ShaderDefinitions TranslatorContext::GetDefinitions(bool vertexAsCompute) const {
    if (vertexAsCompute) return ShaderDefinitions(ShaderStage::Compute, 32, 32, 1);
    return Definitions;
}

IoUsage TranslatorContext::GetOutputUsage() const {
    IoUsage usage = Program.GetIoUsage();
    // A store through a register address may write any user attribute, and the vertex data (a
    // storage buffer run as compute) has no location limit: every one has its words.
    if (Definitions.DynamicOutputIndexing) usage.UserAttributeMask = ~0u;
    return Definitions.GpPassthrough ? usage.Combine(VertexOutputUsage) : usage;
}

ResourceReservations TranslatorContext::GetResourceReservations() const {
    ResourceReservations reservations(IsTransformFeedbackEmulated(), true);
    reservations.InputWordsPerVertex =
        reservations.FillIoOffsetMap(GpuAccessor, IntermediateRepresentation::StorageKind::Input, VertexOutputUsage);
    reservations.OutputWordsPerVertex =
        reservations.FillIoOffsetMap(GpuAccessor, IntermediateRepresentation::StorageKind::Output, GetOutputUsage());
    return reservations;
}

void TranslatorContext::DeclareVertexAsComputeResources(ResourceManager& resourceManager) const {
    // The reserved bindings count each kind of resource from 0: the storage buffers live in a set
    // of their own (binding 0 of set 0 is the support buffer), the buffer textures in set 2.
    constexpr int kStorageSet = 1;
    constexpr int kBufferTextureSet = 2;
    const ResourceReservations& reservations = resourceManager.Reservations;
    StructuredIr::ShaderProperties& properties = resourceManager.Properties;
    auto addStorage = [&](int binding, const char* name, AggregateType element) {
        StructuredIr::BufferDefinition buffer;
        buffer.Name = name;
        buffer.Type.Fields.push_back({AggregateType::Array | element, "data", 0});
        buffer.Layout = 1;
        buffer.Set = kStorageSet;
        buffer.Binding = binding;
        properties.StorageBuffers.Set(binding, std::move(buffer));
    };
    auto addBufferTexture = [&](int binding, std::string name, TextureFormat format) {
        TextureDefinition texture;
        texture.Set = kBufferTextureSet;
        texture.Binding = binding;
        texture.Name = std::move(name);
        texture.Type = SamplerType::TextureBuffer;
        texture.Format = format;
        properties.AddOrUpdateTexture(texture);
    };

    StructuredIr::BufferDefinition vertexInfo;
    vertexInfo.Name = "vb_info";
    vertexInfo.Type = VertexInfoBuffer::GetStructureType();
    vertexInfo.Layout = 0;
    vertexInfo.Binding = reservations.VbInfoBinding;
    properties.ConstantBuffers.Set(reservations.VbInfoBinding, std::move(vertexInfo));
    addStorage(reservations.VertexOutputBinding, "vertex_output", AggregateType::FP32);

    if (Definitions.Stage == ShaderStage::Vertex) {
        // Indices are fetched as unsigned integers, vertex data as texels of the attribute's own
        // type, so that the host binds each with a view of that type: integer attributes (scaled
        // ones too, which the program converts) as integers, the signed 10-10-10-2 packing as its
        // raw unsigned fields, the others as floats.
        addBufferTexture(reservations.IbDataBinding, "ib_data", TextureFormat::R32Uint);
        for (uint32_t mask = Program.AttributeUsage.UsedInputAttributes; mask != 0; mask &= mask - 1) {
            const int location = std::countr_zero(mask);
            const AttributeType type = Definitions.GraphicsState.AttributeTypes.at(location);
            TextureFormat format = TextureFormat::Unknown;
            if (HasFlag(type, AttributeType::PackedRgb10A2Signed)) {
                format = TextureFormat::R32Uint;
            } else {
                switch (type & ~AttributeType::AnyPacked) {
                    case AttributeType::Sint:
                    case AttributeType::Sscaled: format = TextureFormat::R32Sint; break;
                    case AttributeType::Uint:
                    case AttributeType::Uscaled: format = TextureFormat::R32Uint; break;
                    default: break;
                }
            }
            addBufferTexture(reservations.VbDataBaseBinding + location, "vb_data" + std::to_string(location), format);
        }
    } else if (Definitions.Stage == ShaderStage::Geometry) {
        addBufferTexture(reservations.TrbDataBinding, "trb_data", TextureFormat::R32Uint);
        addStorage(reservations.GeometryVbOutputBinding, "geometry_vb_output", AggregateType::FP32);
        addStorage(reservations.GeometryIbOutputBinding, "geometry_ib_output", AggregateType::U32);
    }
    resourceManager.SetVertexAsComputeLocalMemories(Definitions.Stage, Definitions.InputTopology());
}

ShaderProgram TranslatorContext::Translate(bool vertexAsCompute) {
    OpenAttributeBounds = {};
    ResourceManager resourceManager(Definitions.Stage, GpuAccessor, GetResourceReservations());
    if (vertexAsCompute) DeclareVertexAsComputeResources(resourceManager);

    resourceManager.SetCurrentLocalMemory(LocalMemorySize, HasFlag(Program.UsedFeatures, FeatureFlags::LocalMemory));
    if (Definitions.Stage == ShaderStage::Compute) {
        resourceManager.SetCurrentSharedMemory(GpuAccessor.QueryComputeSharedMemorySize(),
                                               HasFlag(Program.UsedFeatures, FeatureFlags::SharedMemory));
    }

    std::vector<std::vector<Operation*>> code =
        Translator::EmitShader(*this, resourceManager, Program, vertexAsCompute, true);
    return TranslateFunctions(code, resourceManager, Program.UsedFeatures, Program.ClipDistancesWritten,
                              vertexAsCompute);
}

ShaderProgram TranslatorContext::TranslateFunctions(std::span<const std::vector<Operation*>> code,
                                                    ResourceManager& resourceManager, FeatureFlags usedFeatures,
                                                    uint8_t clipDistancesWritten, bool vertexAsCompute) {
    if (vertexAsCompute) usedFeatures |= FeatureFlags::VtgAsCompute;

    const size_t count = code.size();
    std::vector<ControlFlowGraph> graphs;
    graphs.reserve(count);
    for (size_t i = 0; i < count; i++) {
        graphs.push_back(ControlFlowGraph::Create(code[i]));
        CheckEarlyNesting(graphs.back(), FunctionName(i));
    }
    // Fixes up the calls of every function but the main one.
    const std::vector<RegisterUsage::FunctionRegisterUsage> usages = RegisterUsage::RunPasses(graphs);

    // Guest function i is stored at index i; generated helpers are appended behind them.
    std::vector<Function*> functions(count, nullptr);
    HelperFunctionManager hfm(functions, Definitions.Stage);
    for (size_t i = 0; i < count; i++) {
        ControlFlowGraph& cfg = graphs[i];
        if (!cfg.Blocks.empty()) {
            if (i == 0) RegisterUsage::FixupCalls(cfg.Blocks, usages);
            Dominance::FindDominators(cfg);
            Ssa::Rename(cfg.Blocks);

            TransformContext context{&hfm,             cfg.Blocks,          Definitions,
                                     resourceManager,  GpuAccessor,         usedFeatures,
                                     Options.HostApi,  Options.TargetLanguage, Definitions.Stage};
            Optimizations::Optimizer::RunPass(context);
            Transforms::TransformPasses::RunAll(context);
        }
        const int32_t inCount = static_cast<int32_t>(usages[i].InRegisters.size());
        const int32_t outCount = static_cast<int32_t>(usages[i].OutRegisters.size());
        functions[i] = Function::New(cfg.Blocks, FunctionName(i), false, inCount, outCount);
    }
    std::vector<std::vector<IntermediateRepresentation::BasicBlock*>> blocks;
    for (const ControlFlowGraph& cfg : graphs) blocks.push_back(cfg.Blocks);
    OpenAttributeBounds.Settle(blocks, Program.AttributeUsage, Definitions);

    const ShaderDefinitions definitions = GetDefinitions(vertexAsCompute);
    return Generate(functions, definitions, resourceManager, usedFeatures, clipDistancesWritten);
}

ShaderProgram TranslatorContext::Generate(std::span<Function* const> functions, const ShaderDefinitions& definitions,
                                          ResourceManager& resourceManager, FeatureFlags usedFeatures,
                                          uint8_t clipDistancesWritten) {
    const bool debugMode = HasFlag(Options.Flags, TranslationFlags::DebugMode);
    StructuredIr::StructuredProgramInfo structured = StructuredIr::StructuredProgram::MakeStructuredProgram(
        functions, Program.AttributeUsage, definitions, resourceManager, Options.TargetLanguage, debugMode, true);
    // Both back ends make one construct of each nested block; a module allows only so many levels.
    StructuredIr::StructuredProgram::CheckNestingDepth(structured);
    CheckPerPatchLocations(structured, Program.AttributeUsage, definitions);

    ShaderProgram program;
    ShaderProgramInfo& info = program.Info;
    info.CBuffers = resourceManager.GetConstantBufferDescriptors();
    info.SBuffers = resourceManager.GetStorageBufferDescriptors();
    info.Textures = ResourceManager::GetDescriptors(resourceManager.UsedTextures, true);
    info.Images = ResourceManager::GetDescriptors(resourceManager.UsedImages, true);
    info.Stage = Definitions.Stage;
    info.GeometryVerticesPerPrimitive = Definitions.OutputTopology == OutputTopology::LineStrip       ? 2
                                        : Definitions.OutputTopology == OutputTopology::TriangleStrip ? 3
                                                                                                      : 1;
    info.GeometryMaxOutputVertices = Definitions.MaxOutputVertices;
    info.ThreadsPerInputPrimitive = Definitions.ThreadsPerInputPrimitive;
    info.FragmentOutputMap = Definitions.OmapTargets;
    info.UsesFragCoord = HasFlag(usedFeatures, FeatureFlags::FragCoordXY);
    info.UsesInstanceId = HasFlag(usedFeatures, FeatureFlags::InstanceId);
    info.UsesDrawParameters = HasFlag(usedFeatures, FeatureFlags::DrawParameters);
    info.UsesRtLayer = HasFlag(usedFeatures, FeatureFlags::RtLayer);
    info.ClipDistancesWritten = clipDistancesWritten;

    HostCapabilities hostCapabilities;
    hostCapabilities.ReducedPrecision = GpuAccessor.QueryHostReducedPrecision();
    hostCapabilities.SupportsShaderFloat64 = GpuAccessor.QueryHostSupportsShaderFloat64();
    // The ARB ballot forms hold 64 lanes; a wider subgroup's ballots and lane masks have four
    // words, which only the KHR subgroup forms give.
    hostCapabilities.SupportsShaderBallot = GpuAccessor.QueryHostSubgroupSize() <= 64;

    CodeGen::CodeGenParameters parameters{Program.AttributeUsage, definitions, resourceManager.Properties,
                                          hostCapabilities, &GpuAccessor, static_cast<int32_t>(Options.HostApi)};

    switch (Options.TargetLanguage) {
        case TargetLanguage::Spirv:
            program.Language = TargetLanguage::Spirv;
            program.ModuleBytes = CodeGen::Spirv::SpirvGenerator::Generate(structured, parameters);
            return program;
        case TargetLanguage::Glsl:
            program.Language = TargetLanguage::Glsl;
            program.Code = CodeGen::Glsl::GlslGenerator::Generate(structured, parameters);
            return program;
        default:
            throw NotImplementedException("Arb");
    }
}

}  // namespace Kovrin::Graphics::Shader::Translation
