/*
 * Stores texture and image definitions under their set and binding, and picks the formats used for
 * textures accessed through a handle.
 */
#include "Kovrin.Graphics.Shader/StructuredIr/ShaderProperties.h"

#include "Kovrin.Graphics.Shader/IGpuAccessor.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

void ShaderProperties::AddOrUpdateTexture(const TextureDefinition& definition) {
    Textures.Set({definition.Set, definition.Binding}, definition);
}

void ShaderProperties::AddOrUpdateImage(const TextureDefinition& definition) {
    Images.Set({definition.Set, definition.Binding}, definition);
}

// Ignores all its arguments.
TextureFormat ShaderProperties::GetTextureFormat(IGpuAccessor&, int, int) { return TextureFormat::Unknown; }

// Always returns one of the two 32-bit integer formats, so callers need no fallback. An R32Float
// answer, for example, is logged and replaced by R32Sint.
TextureFormat ShaderProperties::GetTextureFormatAtomic(IGpuAccessor& gpuAccessor, int handle, int cbufSlot) {
    TextureFormat format = gpuAccessor.QueryTextureFormat(handle, cbufSlot);
    if (format == TextureFormat::R32Uint || format == TextureFormat::R32Sint) {
        return format;
    }
    gpuAccessor.Log("Unsupported format for texture " + std::to_string(handle) + ": " +
                    TextureFormatExtensions::Name(format) + ".");
    return TextureFormat::R32Sint;
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
