#pragma once

#include "Kovrin.Common/OrderedMap.h"
#include "Kovrin.Common/OrderedSet.h"
#include "Kovrin.Graphics.Shader/BufferDescriptor.h"
#include "Kovrin.Graphics.Shader/InputTopology.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Kovrin.Graphics.Shader/SamplerType.h"
#include "Kovrin.Graphics.Shader/SetBindingPair.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Kovrin.Graphics.Shader/TextureDescriptor.h"
#include "Kovrin.Graphics.Shader/TextureFormat.h"
#include "Kovrin.Graphics.Shader/TextureUsageFlags.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceReservations.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kovrin::Graphics::Shader {
class IGpuAccessor;
}

namespace Kovrin::Graphics::Shader::Translation {

// Places every buffer, texture, sampler and image a shader touches in the host's descriptor
// layout, records its definition in `Properties`, and lists the descriptors of the program.
// One per translation, for the stage being translated.
//
// Layout rules:
//   - Bindings come from the accessor's one counter (starting at 1), in order of first use, for
//     every kind of resource; an array takes one binding per element. The set is always 0.
//   - Binding 0 of set 0 is the support buffer "support_buffer", recorded by the constructor.
//   - Every other name begins with the stage prefix ("cp", "vp", "tcp", "tep", "gp", "fp").
// Entries are only ever added or updated, so every enumeration is in order of first use.
class ResourceManager {
public:
    static constexpr int MaxConstantBuffers = 18;
    static constexpr int MaxStorageBuffers = 16;

    // Key of the texture and image maps.
    struct TextureInfo {
        // Constant buffer slot holding the handle; -1 when named by the handle alone.
        std::int32_t CbufSlot = -1;
        std::int32_t Handle = 0;
        std::int32_t ArrayLength = 1;
        bool Separate = false;
        // None unless ArrayLength > 1: all accesses of one single resource share an entry.
        SamplerType Type = SamplerType::None;
        TextureFormat Format = TextureFormat::Unknown;

        friend bool operator==(const TextureInfo&, const TextureInfo&) = default;
        std::string ToString() const;

        struct Hash {
            std::size_t operator()(const TextureInfo& info) const noexcept;
        };
    };

    // Value of the texture and image maps.
    struct TextureMeta {
        std::int32_t Set = 0;
        // First binding of the resource.
        std::int32_t Binding = 0;
        // `Type` comes from an access that reads texels, not from a size, level or sample query.
        bool AccurateType = false;
        SamplerType Type = SamplerType::None;
        TextureUsageFlags UsageFlags = TextureUsageFlags::None;
        // The type of the latest access that reads coordinates (every access but the size and
        // sample-count queries); None before one. All such accesses must agree in dimension, array
        // and multisample, since the resource is declared once.
        SamplerType CoordinateType = SamplerType::None;
    };

    using TextureMap = Kovrin::Common::OrderedMap<TextureInfo, TextureMeta, TextureInfo::Hash>;

    ResourceManager(ShaderStage stage, IGpuAccessor& gpuAccessor, ResourceReservations reservations);
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // "cp", "vp", "tcp", "tep", "gp", "fp" in ShaderStage order; "invalid" for any other value.
    static std::string_view GetShaderStagePrefix(ShaderStage stage);

    // Registers "local_memory" (U32 words: `size` bytes, 128 when 0 or less, rounded up to words)
    // as the next local memory when `isUsed`; else the program has none (key -1).
    void SetCurrentLocalMemory(int size, bool isUsed);
    // The same among the shared memories: "shared_memory", 4096 bytes by default.
    void SetCurrentSharedMemory(int size, bool isUsed);
    // The local memories of a vertex or geometry stage run as compute; called before
    // SetCurrentLocalMemory.
    void SetVertexAsComputeLocalMemories(ShaderStage stage, InputTopology inputTopology);
    // Adds a local memory; gives back its key (the number of local memories before it).
    int AddMemoryDefinition(std::string name, AggregateType type, int arrayLength);

    // The binding of constant buffer `slot` (0-17), registered as "<prefix>_c<slot>" on first use.
    // Any other slot raises IndexOutOfRangeException.
    int GetConstantBufferBinding(int slot);

    // The binding of the storage buffer whose address is at word offset `sbCbOffset` of constant
    // buffer `sbCbSlot` (both truncated into the key), registered as "<prefix>_s<slot>" on first
    // use; `write` marks it written for good. False (binding 0, nothing recorded) when all 16
    // storage buffer slots are taken by other keys, or when the key's word lies past the 64 KiB of
    // a constant buffer (its byte offset would not fit the descriptor).
    bool TryGetStorageBufferBinding(int sbCbSlot, int sbCbOffset, bool write, int& binding);

    // The first constant buffer slot with `binding`; false (slot 0) when none has it.
    bool TryGetConstantBufferSlot(int binding, int& slot) const;

    // The set and binding of a texture, separate sampler or image (by `inst`: ImageLoad,
    // ImageStore and ImageAtomic are images), registered on first use; later accesses keep the
    // binding, merge their type and usage flags in and replace the recorded definition.
    // `arrayLength` is 1 for a single resource. Textures and samplers take the accessor's
    // QuerySamplerFormat instead of `format`.
    SetBindingPair GetTextureOrImageBinding(IntermediateRepresentation::Instruction inst, SamplerType type,
                                            TextureFormat format, IntermediateRepresentation::TextureFlags flags,
                                            int cbufSlot, int handle, int arrayLength = 1, bool separate = false);

    // Adds the scale usage flags of a size query to the first texture with `binding`.
    void SetUsageFlagsForTextureQuery(int binding, SamplerType type);

    // The structured program reads the constant buffer with `binding`.
    void MarkConstantBufferUsed(int binding) { UsedCbBindings.Add(binding); }

    // Slots 0-17 that have a binding the structured program reads; the support buffer never.
    std::vector<BufferDescriptor> GetConstantBufferDescriptors() const;
    // Storage buffers in order of first use, flagged 1 when written.
    std::vector<BufferDescriptor> GetStorageBufferDescriptors() const;
    // The entries of `map` (UsedTextures or UsedImages) in order of first use, single resources
    // first; arrays after them when `includeArrays`.
    static std::vector<TextureDescriptor> GetDescriptors(const TextureMap& map, bool includeArrays);

    bool TryGetCbufSlotAndHandleForTexture(int binding, int& cbufSlot, int& handle) const;
    bool IsArrayOfTexturesOrImages(int binding, bool isImage) const;
    // Index of the first descriptor with `binding`, -1 when none.
    static int FindDescriptorIndex(std::span<const TextureDescriptor> array, int binding);

    // Records a buffer definition under its binding, replacing one with that binding:
    // constant buffers "data" = Array | Vector4 | FP32 of 4096 with std140 rules, storage buffers
    // "data" = Array | U32 (unsized) with std430 rules.
    void AddNewConstantBuffer(int setIndex, int binding, std::string name);
    void AddNewStorageBuffer(int setIndex, int binding, std::string name);

    // The declared resources, read by the structured program and the back ends.
    StructuredIr::ShaderProperties Properties;
    const ResourceReservations Reservations;
    // Textures and separate samplers, and images, in order of first use.
    TextureMap UsedTextures;
    TextureMap UsedImages;

    // -1 when the program uses none.
    int LocalMemoryKey = -1;
    int SharedMemoryKey = -1;
    // 0 when not registered.
    int VertexDataMemoryKey = 0;
    int TopologyRemapMemoryKey = 0;
    int VertexIndexVrMemoryKey = 0;
    int VertexIndexIrMemoryKey = 0;
    int GeometryOutputVertexMemoryKey = 0;
    int GeometryOutputIndexMemoryKey = 0;

    const ShaderStage Stage;

private:
    IGpuAccessor& GpuAccessor;
    std::string StagePrefix;
    // Both members -1 until the slot is first used.
    std::array<SetBindingPair, MaxConstantBuffers> CbSlotBindings;
    std::array<SetBindingPair, MaxStorageBuffers> SbSlotBindings;
    // Storage buffer key: constant buffer slot in bits 16-23, word offset in bits 0-15.
    Kovrin::Common::OrderedMap<std::int32_t, std::int32_t> SbKeyToSlot;
    Kovrin::Common::OrderedMap<std::int32_t, std::int32_t> SbSlotToKey;
    Kovrin::Common::OrderedSet<std::int32_t> UsedCbBindings;
    // Bit s: storage buffer slot s is written.
    std::uint32_t SbWrittenMask = 0;

    std::string TextureOrImageName(bool isImage, SamplerType type, TextureFormat format, int cbufSlot,
                                   int handle, int arrayLength) const;
    // Scale usage flags of an access with integer coordinates.
    TextureUsageFlags ScaleUsageFlags(SamplerType type, int arrayLength, bool isWrite) const;
    static int AddMemory(Kovrin::Common::OrderedMap<std::int32_t, StructuredIr::MemoryDefinition>& memories,
                         std::string name, AggregateType type, int arrayLength);
    // The program's own local or shared memory: U32 words for `size` bytes (`defaultSize` when 0
    // or less, rounded up to whole words); -1 and nothing added when not `isUsed`.
    static int AddProgramMemory(Kovrin::Common::OrderedMap<std::int32_t, StructuredIr::MemoryDefinition>& memories,
                                std::string name, int size, int defaultSize, bool isUsed);
    // First entry of `map` whose meta has `binding`.
    static const TextureMap::Entry* FindByBinding(const TextureMap& map, int binding);
};

}  // namespace Kovrin::Graphics::Shader::Translation
