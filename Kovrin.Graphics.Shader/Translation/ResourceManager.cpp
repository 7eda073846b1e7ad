/*
 * Turns a translator's requests for buffers, memories, textures and images into host bindings, and
 * keeps a matching declaration in `Properties` for each. A request first looks for an existing
 * slot or map entry; on a miss it takes a binding from the accessor and records the new
 * definition, so repeated requests give the same answer. The slot tables and texture maps filled
 * this way are the source of the descriptor lists, which are therefore complete only once
 * translation has made its last request. Constant buffers need one further step: those not marked
 * as used are left out of their list.
 */
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"

#include "Kovrin.Common/BitUtils.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Kovrin.Graphics.Shader/SupportBuffer.h"

#include <cstdio>

namespace Kovrin::Graphics::Shader::Translation {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionExtensions;
using IntermediateRepresentation::TextureFlags;
using Kovrin::Common::HasFlag;
using StructuredIr::BufferDefinition;
using StructuredIr::MemoryDefinition;
using StructuredIr::StructureField;
using StructuredIr::StructureType;

namespace {

// Indexed by the numeric value of ShaderStage, so the order of these entries must follow that
// enum.
constexpr std::string_view kStagePrefixes[] = {"cp", "vp", "tcp", "tep", "gp", "fp"};

// Marks a slot that has no binding yet. Lookups test for `Binding < 0`, because 0 is a real
// binding, that of the support buffer.
constexpr SetBindingPair kNoBinding{-1, -1};

// Both defaults are in bytes; AddProgramMemory turns them into 32 and 1024 words.
constexpr int kDefaultLocalMemorySize = 128;
constexpr int kDefaultSharedMemorySize = 4096;
// In vectors of four 32-bit words: 4096 vectors are 16384 words, or 64 KiB. The size of the
// declared array and the offset limit in TryGetStorageBufferBinding both come from this value.
constexpr int kConstantBufferVectors = 4096;

constexpr int kStd140 = 0;
constexpr int kStd430 = 1;

// The cast makes a negative value print as its 32-bit pattern, so -1 gives "FFFFFFFF". Eight
// digits and the terminator are the longest result, which fits the array.
std::string Hex(int value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%X", static_cast<unsigned>(value));
    return text;
}

// Dimensions of a sampler type for the scale rules; None counts as 0.
int Dimensions(SamplerType type) {
    // The masked test keeps a type without a dimension kind away from get_Dimensions, even when
    // other bits such as Array are set.
    return (type & SamplerType::Mask) == SamplerType::None ? 0 : SamplerTypeExtensions::get_Dimensions(type);
}

// Wraps a single field in a structure. Set and binding are stored in the definition itself, while
// the callers also use the binding as the key in `Properties`.
BufferDefinition MakeBuffer(int setIndex, int binding, std::string name, int layout, StructureField data) {
    BufferDefinition definition;
    definition.Name = std::move(name);
    definition.Type.Fields.push_back(std::move(data));
    definition.Layout = layout;
    definition.Set = setIndex;
    definition.Binding = binding;
    return definition;
}

// What of a sampler type decides the coordinates that an access reads and the host type that
// declares the resource.
SamplerType CoordinateShape(SamplerType type) {
    // Bits outside these three are dropped, so two accesses that differ only in such bits count as
    // the same shape and do not conflict.
    return type & (SamplerType::Mask | SamplerType::Array | SamplerType::Multisample);
}

// The merged meta of a resource met again: `present`'s place; a type learnt from a texel access is
// never replaced, one learnt from a query is replaced by the next access; usage flags accumulate.
ResourceManager::TextureMeta MergeTextureMeta(ResourceManager::TextureMeta meta,
                                              const ResourceManager::TextureMeta& present) {
    // The incoming meta carries zeros here, so the place has to come from the stored entry, or the
    // resource would move to binding 0.
    meta.Set = present.Set;
    meta.Binding = present.Binding;
    // Example: a level query as type A stores A as inaccurate, a fetch as B then replaces it with
    // B, and a later query as C leaves B in place. When neither access is accurate, the newer type
    // wins.
    if (present.AccurateType) {
        meta.AccurateType = true;
        meta.Type = present.Type;
    }
    meta.UsageFlags |= present.UsageFlags;
    // A size or sample-count query brings None and so inherits the known type; without this it
    // would erase what the conflict check in GetTextureOrImageBinding compares against.
    if (meta.CoordinateType == SamplerType::None) meta.CoordinateType = present.CoordinateType;
    return meta;
}

}  // namespace

std::string ResourceManager::TextureInfo::ToString() const {
    return "TextureInfo { CbufSlot = " + std::to_string(CbufSlot) + ", Handle = " + std::to_string(Handle) +
           ", ArrayLength = " + std::to_string(ArrayLength) + ", Separate = " + (Separate ? "True" : "False") +
           ", Type = " + SamplerTypeExtensions::Name(Type) + ", Format = " + TextureFormatExtensions::Name(Format) +
           " }";
}

// Mixes the same six fields that equality compares, so equal keys hash alike; a new field in
// TextureInfo belongs here too. The casts to 32 unsigned bits keep a CbufSlot of -1 from being
// sign-extended over the upper half.
std::size_t ResourceManager::TextureInfo::Hash::operator()(const TextureInfo& info) const noexcept {
    std::uint64_t h = static_cast<std::uint32_t>(info.CbufSlot);
    h = h * 31 + static_cast<std::uint32_t>(info.Handle);
    h = h * 31 + static_cast<std::uint32_t>(info.ArrayLength);
    h = h * 31 + (info.Separate ? 1 : 0);
    h = h * 31 + static_cast<std::uint32_t>(info.Type);
    h = h * 31 + static_cast<std::uint32_t>(info.Format);
    return static_cast<std::size_t>(h);
}

ResourceManager::ResourceManager(ShaderStage stage, IGpuAccessor& gpuAccessor, ResourceReservations reservations)
    : Reservations(std::move(reservations)),
      Stage(stage),
      GpuAccessor(gpuAccessor),
      StagePrefix(GetShaderStagePrefix(stage)) {
    // Every slot must start at -1: a zero would read as already bound, and no binding would be
    // created for it.
    CbSlotBindings.fill(kNoBinding);
    SbSlotBindings.fill(kNoBinding);

    BufferDefinition support;
    support.Name = "support_buffer";
    support.Type = SupportBuffer::GetStructureType();
    support.Layout = kStd140;
    // Key 0 cannot clash with later constant buffers, since the accessor counts its bindings from
    // 1.
    Properties.ConstantBuffers.Set(0, std::move(support));
}

std::string_view ResourceManager::GetShaderStagePrefix(ShaderStage stage) {
    // A negative stage becomes a huge unsigned index, so the one comparison below rejects values
    // on both sides of the range.
    auto index = static_cast<std::size_t>(stage);
    return index < std::size(kStagePrefixes) ? kStagePrefixes[index] : std::string_view("invalid");
}

int ResourceManager::AddMemory(Kovrin::Common::OrderedMap<std::int32_t, MemoryDefinition>& memories,
                               std::string name, AggregateType type, int arrayLength) {
    // Keys are counts and nothing is ever removed, so a new key is always free.
    int key = memories.Count();
    memories.Set(key, MemoryDefinition{std::move(name), type, arrayLength});
    return key;
}

int ResourceManager::AddMemoryDefinition(std::string name, AggregateType type, int arrayLength) {
    return AddMemory(Properties.LocalMemories, std::move(name), type, arrayLength);
}

// Returns a key for later memory accesses, or -1, which no count-based key can equal. A size of
// 130 bytes gives 33 words, so the last partial word stays addressable.
int ResourceManager::AddProgramMemory(Kovrin::Common::OrderedMap<std::int32_t, MemoryDefinition>& memories,
                                      std::string name, int size, int defaultSize, bool isUsed) {
    if (!isUsed) {
        return -1;
    }
    int words = Kovrin::Common::BitUtils::DivRoundUp(size <= 0 ? defaultSize : size, 4);
    return AddMemory(memories, std::move(name), AggregateType::Array | AggregateType::U32, words);
}

// Each call with `isUsed` set adds a further entry and repoints the key at it, so this is meant to
// run once per program.
void ResourceManager::SetCurrentLocalMemory(int size, bool isUsed) {
    LocalMemoryKey =
        AddProgramMemory(Properties.LocalMemories, "local_memory", size, kDefaultLocalMemorySize, isUsed);
}

void ResourceManager::SetCurrentSharedMemory(int size, bool isUsed) {
    SharedMemoryKey =
        AddProgramMemory(Properties.SharedMemories, "shared_memory", size, kDefaultSharedMemorySize, isUsed);
}

// Keys follow the order of registration. Starting from no local memories, a vertex stage gets keys
// 0, 1 and 2 here, and "local_memory" then becomes 3. Stages other than vertex and geometry get
// just the vertex data.
void ResourceManager::SetVertexAsComputeLocalMemories(ShaderStage stage, InputTopology inputTopology) {
    VertexDataMemoryKey = AddMemoryDefinition("local_vertex_data", AggregateType::Array | AggregateType::FP32,
                                              Reservations.OutputWordsPerVertex);
    if (stage == ShaderStage::Vertex) {
        VertexIndexVrMemoryKey = AddMemoryDefinition("local_vertex_index_vr", AggregateType::U32, 1);
        VertexIndexIrMemoryKey = AddMemoryDefinition("local_vertex_index_ir", AggregateType::U32, 1);
    } else if (stage == ShaderStage::Geometry) {
        // One word per vertex of the input primitive.
        TopologyRemapMemoryKey =
            AddMemoryDefinition("local_topology_remap", AggregateType::Array | AggregateType::U32,
                                InputTopologyExtensions::get_InputVertexCount(inputTopology));
        GeometryOutputVertexMemoryKey = AddMemoryDefinition("local_geometry_output_vertex", AggregateType::U32, 1);
        GeometryOutputIndexMemoryKey = AddMemoryDefinition("local_geometry_output_index", AggregateType::U32, 1);
    }
}

int ResourceManager::GetConstantBufferBinding(int slot) {
    // The check has to precede the array access below, which does no bounds checking of its own.
    if (slot < 0 || slot >= MaxConstantBuffers) {
        throw IndexOutOfRangeException("Constant buffer slot " + std::to_string(slot) + " is outside 0 to " +
                                       std::to_string(MaxConstantBuffers - 1) + ".");
    }
    // Held by reference so that the assignment below fills the table; the next call for this slot
    // then skips creation. Obtaining a binding does not list the buffer: that takes
    // MarkConstantBufferUsed as well.
    SetBindingPair& entry = CbSlotBindings[slot];
    if (entry.Binding < 0) {
        int binding = GpuAccessor.CreateConstantBufferBinding();
        entry = {0, binding};
        AddNewConstantBuffer(0, binding, StagePrefix + "_c" + std::to_string(slot));
    }
    return entry.Binding;
}

bool ResourceManager::TryGetStorageBufferBinding(int sbCbSlot, int sbCbOffset, bool write, int& binding) {
    // Packs both numbers into one integer, for example slot 3 and word offset 0x10 into 0x30010.
    // GetStorageBufferDescriptors unpacks the same layout, so the two must change together.
    const std::int32_t key = static_cast<std::int32_t>((static_cast<std::uint32_t>(sbCbSlot) & 0xFF) << 16 |
                                                       (static_cast<std::uint32_t>(sbCbOffset) & 0xFFFF));
    // The last word allowed is 16383, whose byte offset 65532 fits the descriptor's 16-bit field;
    // word 16384 would give 65536 and wrap to 0.
    if ((key & 0xFFFF) >= kConstantBufferVectors * 4) {
        binding = 0;
        return false;
    }
    int slot;
    if (!SbKeyToSlot.TryGetValue(key, slot)) {
        // Slots are handed out densely from 0 because keys are not removed. The limit is tested
        // before anything is stored, so a refused key leaves no trace, while keys that already own
        // a slot still succeed when the table is full.
        slot = SbKeyToSlot.Count();
        if (slot >= MaxStorageBuffers) {
            binding = 0;
            return false;
        }
        SbKeyToSlot.Set(key, slot);
        SbSlotToKey.Set(slot, key);
    }

    SetBindingPair& entry = SbSlotBindings[slot];
    if (entry.Binding < 0) {
        int newBinding = GpuAccessor.CreateStorageBufferBinding();
        entry = {0, newBinding};
        AddNewStorageBuffer(0, newBinding, StagePrefix + "_s" + std::to_string(slot));
    }
    // The bit is set and not cleared again, so a read after a write leaves the buffer marked as
    // written. With 16 slots the shift stays within the 32-bit mask.
    if (write) {
        SbWrittenMask |= 1u << slot;
    }
    binding = entry.Binding;
    return true;
}

// Expects a real binding: unused slots hold -1, so searching for -1 would match the first of them.
// On failure `slot` is 0, which is also a valid slot, so callers must go by the return value.
bool ResourceManager::TryGetConstantBufferSlot(int binding, int& slot) const {
    for (int s = 0; s < MaxConstantBuffers; s++) {
        if (CbSlotBindings[s].Binding == binding) {
            slot = s;
            return true;
        }
    }
    slot = 0;
    return false;
}

// Both outcomes ask for the scale value; what differs is whether scaling is ruled out. A single 2D
// read in a fragment shader gives NeedsScaleValue alone, while the same read from an array of 4
// adds ResScaleUnsupported. As usage flags are merged by OR, one such access rules scaling out for
// the whole resource.
TextureUsageFlags ResourceManager::ScaleUsageFlags(SamplerType type, int arrayLength, bool isWrite) const {
    bool scalableStage = Stage == ShaderStage::Compute || Stage == ShaderStage::Vertex || Stage == ShaderStage::Fragment;
    if (scalableStage && arrayLength == 1 && !isWrite && Dimensions(type) == 2) {
        return TextureUsageFlags::NeedsScaleValue;
    }
    return TextureUsageFlags::ResScaleUnsupported | TextureUsageFlags::NeedsScaleValue;
}

// Builds a key and the meta of this access, merges it with a stored entry or takes a new binding,
// then writes the definition again from the merged state. `Properties` thus reflects all accesses
// so far, not just the latest one.
SetBindingPair ResourceManager::GetTextureOrImageBinding(Instruction inst, SamplerType type, TextureFormat format,
                                                         TextureFlags flags, int cbufSlot, int handle,
                                                         int arrayLength, bool separate) {
    const bool isImage = InstructionExtensions::IsImage(inst);
    const bool isWrite = InstructionExtensions::IsImageStore(inst);
    const bool accurateType = !InstructionExtensions::IsTextureQuery(inst);
    // A size query has no coordinates but is grouped with integer ones, since the size it returns
    // depends on the resolution scale just as texel positions do.
    const bool intCoords = isImage || HasFlag(flags, TextureFlags::IntCoords) ||
                           InstructionExtensions::Op(inst) == Instruction::TextureQuerySize;
    const bool coherent = HasFlag(flags, TextureFlags::Coherent);

    // Must happen before the key is built, because the format is part of it: accesses that name
    // the same texture with different formats still meet in one entry. Images keep the caller's
    // format, so one handle with two formats makes two entries.
    if (!isImage) {
        format = GpuAccessor.QuerySamplerFormat(handle, cbufSlot);
    }

    TextureUsageFlags usageFlags = intCoords ? ScaleUsageFlags(type, arrayLength, isWrite) : TextureUsageFlags::None;
    if (isWrite) usageFlags |= TextureUsageFlags::ImageStore;
    if (coherent) usageFlags |= TextureUsageFlags::ImageCoherent;

    // For a single resource the type is left out, so a 2D fetch and a query on the same handle
    // share a binding. Arrays keep it, so the same handle used with two types makes two arrays.
    TextureInfo key{cbufSlot, handle, arrayLength, separate, arrayLength > 1 ? type : SamplerType::None, format};
    TextureMap& map = isImage ? UsedImages : UsedTextures;
    const Instruction op = InstructionExtensions::Op(inst);
    const bool readsCoordinates = op != Instruction::TextureQuerySize && op != Instruction::TextureQuerySamples;
    // Set and binding are placeholders here, replaced from the stored entry or by the accessor
    // below.
    TextureMeta meta{0, 0, accurateType, type, usageFlags, readsCoordinates ? type : SamplerType::None};

    if (TextureMeta* present = map.Find(key)) {
        // One handle read as two kinds of texture (a 3D fetch and a 2D one, say) has no single
        // host declaration that both accesses fit.
        if (readsCoordinates && present->CoordinateType != SamplerType::None &&
            CoordinateShape(present->CoordinateType) != CoordinateShape(type)) {
            // Thrown before the map or `Properties` is changed, so the earlier declaration stays
            // as it was.
            throw InvalidOperationException(std::string(isImage ? "Image" : "Texture") + " " +
                                            (cbufSlot < 0 ? "" : "of constant buffer " + std::to_string(cbufSlot) + " ") +
                                            "with handle 0x" + Hex(handle) + " is accessed as " +
                                            SamplerTypeExtensions::Name(present->CoordinateType) + " and as " +
                                            SamplerTypeExtensions::Name(type) + ".");
        }
        meta = MergeTextureMeta(meta, *present);
        *present = meta;
    } else {
        // The array length is passed so that the accessor can reserve a run of bindings; the value
        // kept is the first of the run.
        meta.Binding = isImage ? GpuAccessor.CreateImageBinding(arrayLength) : GpuAccessor.CreateTextureBinding(arrayLength);
        map.Set(key, meta);
    }

    TextureDefinition definition;
    definition.Set = meta.Set;
    definition.Binding = meta.Binding;
    definition.ArrayLength = arrayLength;
    definition.Separate = separate;
    definition.Name = TextureOrImageName(isImage, type, format, cbufSlot, handle, arrayLength);
    // A size or sample-count query keeps the type that the accesses with coordinates gave.
    definition.Type = readsCoordinates || meta.CoordinateType == SamplerType::None ? type : meta.CoordinateType;
    definition.Format = format;
    // The usage of every access so far: a load after a store leaves the image declared writable,
    // a plain access after a coherent one leaves it coherent.
    definition.Flags = meta.UsageFlags;
    if (isImage) {
        Properties.AddOrUpdateImage(definition);
    } else {
        Properties.AddOrUpdateTexture(definition);
    }
    return {meta.Set, meta.Binding};
}

// Example for a fragment shader and handle 26: "fp_t_tcb_1A" when the handle stands alone,
// "fp_t_cb2_1A" when it comes from constant buffer 2.
std::string ResourceManager::TextureOrImageName(bool isImage, SamplerType type, TextureFormat format, int cbufSlot,
                                                int handle, int arrayLength) const {
    std::string name = StagePrefix + "_";
    const bool isSampler = !isImage && type == SamplerType::None;
    if (isSampler) {
        name += "s";
    } else {
        name += isImage ? "i" : "t";
        // Arrays of different types on one handle are separate entries, so the type is needed to
        // tell their names apart. Single resources omit it, which keeps the name steady when a
        // query and a fetch pass different types.
        if (arrayLength != 1 && type != SamplerType::None) {
            name += SamplerTypeExtensions::get_ShortTypeName(type);
        }
    }
    name += cbufSlot < 0 ? "_tcb_" + Hex(handle) : "_cb" + std::to_string(cbufSlot) + "_" + Hex(handle);
    // Images that differ only in format have entries of their own, so the format goes into the
    // name to keep them distinct.
    if (isImage) {
        name += "_";
        name += TextureFormatExtensions::ToGlslFormat(format);
    }
    return name;
}

// Judged as a read, with the array length of the stored key. Just the map entry changes, which
// GetDescriptors reads later; the definition in `Properties` is not touched here. An unknown
// binding is ignored.
void ResourceManager::SetUsageFlagsForTextureQuery(int binding, SamplerType type) {
    for (auto& entry : UsedTextures) {
        if (entry.Value.Binding == binding) {
            entry.Value.UsageFlags |= ScaleUsageFlags(type, entry.Key.ArrayLength, false);
            return;
        }
    }
}

std::vector<BufferDescriptor> ResourceManager::GetConstantBufferDescriptors() const {
    std::vector<BufferDescriptor> descriptors;
    for (int slot = 0; slot < MaxConstantBuffers; slot++) {
        const SetBindingPair& entry = CbSlotBindings[slot];
        // A slot may have been given a binding during translation although the final program no
        // longer reads it; the second test drops it. The result is in slot order, not in order of
        // first use.
        if (entry.Binding < 0 || !UsedCbBindings.Contains(entry.Binding)) continue;
        descriptors.push_back({entry.SetIndex, entry.Binding, static_cast<std::uint8_t>(slot), 0, 0, 0});
    }
    return descriptors;
}

std::vector<BufferDescriptor> ResourceManager::GetStorageBufferDescriptors() const {
    std::vector<BufferDescriptor> descriptors;
    for (const auto& entry : SbKeyToSlot) {
        const int slot = entry.Value;
        const SetBindingPair& binding = SbSlotBindings[slot];
        if (binding.Binding < 0) continue;
        // The key holds the word offset of the address; the descriptor gives its byte offset.
        const auto key = static_cast<std::uint32_t>(entry.Key);
        // Undoes the packing of the key: 0x30010 gives constant buffer slot 3 and byte offset 64.
        // The narrowing casts lose nothing, because the key was masked and range-checked when it
        // was stored.
        descriptors.push_back({binding.SetIndex, binding.Binding, static_cast<std::uint8_t>(slot),
                               static_cast<std::uint8_t>(key >> 16), static_cast<std::uint16_t>((key & 0xFFFF) * 4),
                               (SbWrittenMask >> slot) & 1});
    }
    return descriptors;
}

// Makes a second pass over the map for arrays instead of sorting, which keeps first-use order
// within both groups. Without `includeArrays`, arrays are left out entirely.
std::vector<TextureDescriptor> ResourceManager::GetDescriptors(const TextureMap& map, bool includeArrays) {
    std::vector<TextureDescriptor> descriptors;
    bool hasArray = false;
    auto add = [&](const TextureMap::Entry& entry) {
        const TextureInfo& info = entry.Key;
        const TextureMeta& meta = entry.Value;
        descriptors.push_back({meta.Set, meta.Binding, meta.Type, info.Format, info.CbufSlot, info.Handle,
                               info.ArrayLength, info.Separate, meta.UsageFlags});
    };
    for (const auto& entry : map) {
        if (entry.Key.ArrayLength <= 1) {
            add(entry);
        } else {
            hasArray = true;
        }
    }
    if (includeArrays && hasArray) {
        for (const auto& entry : map) {
            if (entry.Key.ArrayLength > 1) add(entry);
        }
    }
    return descriptors;
}

// Matches the first binding of a resource alone: an array of 4 placed at binding 5 is found by 5
// but not by 6, 7 or 8.
const ResourceManager::TextureMap::Entry* ResourceManager::FindByBinding(const TextureMap& map, int binding) {
    for (const auto& entry : map) {
        if (entry.Value.Binding == binding) return &entry;
    }
    return nullptr;
}

bool ResourceManager::TryGetCbufSlotAndHandleForTexture(int binding, int& cbufSlot, int& handle) const {
    if (const TextureMap::Entry* entry = FindByBinding(UsedTextures, binding)) {
        cbufSlot = entry->Key.CbufSlot;
        handle = entry->Key.Handle;
        return true;
    }
    // Zero is a valid slot and handle, so the return value is what tells a miss from a hit. A
    // found `cbufSlot` can be -1, for a texture named by its handle alone.
    cbufSlot = 0;
    handle = 0;
    return false;
}

// An unknown binding gives false, the same answer as a single resource.
bool ResourceManager::IsArrayOfTexturesOrImages(int binding, bool isImage) const {
    const TextureMap::Entry* entry = FindByBinding(isImage ? UsedImages : UsedTextures, binding);
    return entry != nullptr && entry->Key.ArrayLength != 1;
}

int ResourceManager::FindDescriptorIndex(std::span<const TextureDescriptor> array, int binding) {
    for (std::size_t i = 0; i < array.size(); i++) {
        if (array[i].Binding == binding) return static_cast<int>(i);
    }
    return -1;
}

void ResourceManager::AddNewConstantBuffer(int setIndex, int binding, std::string name) {
    StructureField data{AggregateType::Array | AggregateType::Vector4 | AggregateType::FP32, "data",
                        kConstantBufferVectors};
    Properties.ConstantBuffers.Set(binding, MakeBuffer(setIndex, binding, std::move(name), kStd140, std::move(data)));
}

// A length of 0 declares the array unsized. std430 packs the words 4 bytes apart, where std140
// would space the elements 16 bytes apart and break word indexing.
void ResourceManager::AddNewStorageBuffer(int setIndex, int binding, std::string name) {
    StructureField data{AggregateType::Array | AggregateType::U32, "data", 0};
    Properties.StorageBuffers.Set(binding, MakeBuffer(setIndex, binding, std::move(name), kStd430, std::move(data)));
}

}  // namespace Kovrin::Graphics::Shader::Translation
