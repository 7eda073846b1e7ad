#pragma once

#include "Kovrin.Common/OrderedMap.h"
#include "Kovrin.Graphics.Shader/SetBindingPair.h"
#include "Kovrin.Graphics.Shader/StructuredIr/BufferDefinition.h"
#include "Kovrin.Graphics.Shader/StructuredIr/MemoryDefinition.h"
#include "Kovrin.Graphics.Shader/TextureDefinition.h"
#include "Kovrin.Graphics.Shader/TextureFormat.h"

namespace Kovrin::Graphics::Shader {
class IGpuAccessor;
}

namespace Kovrin::Graphics::Shader::StructuredIr {

// The resources a translation declares; the resource manager fills it, the structured program and
// the back ends read it. Every map enumerates in order of first insertion.
class ShaderProperties {
public:
    // By binding.
    Kovrin::Common::OrderedMap<std::int32_t, BufferDefinition> ConstantBuffers;
    Kovrin::Common::OrderedMap<std::int32_t, BufferDefinition> StorageBuffers;
    // By set and binding; textures and separate samplers share one map.
    Kovrin::Common::OrderedMap<SetBindingPair, TextureDefinition> Textures;
    Kovrin::Common::OrderedMap<SetBindingPair, TextureDefinition> Images;
    // By the number of memories of that kind registered before.
    Kovrin::Common::OrderedMap<std::int32_t, MemoryDefinition> LocalMemories;
    Kovrin::Common::OrderedMap<std::int32_t, MemoryDefinition> SharedMemories;

    // Store the definition under its set and binding, replacing an earlier one (which keeps its
    // place in the enumeration order).
    void AddOrUpdateTexture(const TextureDefinition& definition);
    void AddOrUpdateImage(const TextureDefinition& definition);

    // The format of a texture accessed through its handle: always Unknown; the host is not asked.
    static TextureFormat GetTextureFormat(IGpuAccessor& gpuAccessor, int handle, int cbufSlot);
    // The host's format of an image that atomics access when it is R32Uint or R32Sint; any other
    // answer is reported to the host's log and gives R32Sint.
    static TextureFormat GetTextureFormatAtomic(IGpuAccessor& gpuAccessor, int handle, int cbufSlot);
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
