#pragma once

#include "Kovrin.Common/EnumFlags.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>
#include <string>

namespace Kovrin::Graphics::Shader {

// A base type in the low byte (`Mask`) and three flags on top.
enum class SamplerType : std::int32_t {
    None = 0,
    Texture1D = 1,
    TextureBuffer = 2,
    Texture2D = 3,
    Texture3D = 4,
    TextureCube = 5,

    Mask = 0xFF,

    Array = 1 << 8,
    Multisample = 1 << 9,
    Shadow = 1 << 10,
};
KOVRIN_ENUM_FLAGS(SamplerType)

// Every operation looks at the base type; a base type not listed raises ArgumentException
// "Invalid sampler type "NAME"." ("Invalid texture type" for the texture and image names).
struct SamplerTypeExtensions {
    // 1 for Texture1D and TextureBuffer, 2 for Texture2D, 3 for Texture3D and TextureCube.
    static int get_Dimensions(SamplerType type);
    // "1d", "b", "2d", "3d", "cube", then "ms", "a", "s" for Multisample, Array, Shadow.
    static std::string get_ShortTypeName(SamplerType type);
    // "sampler" for None, else "sampler1D" ... "samplerCube", then "MS", "Array", "Shadow".
    static std::string get_GlslSamplerTypeName(SamplerType type);
    // "texture1D" ... "textureCube", then "MS", "Array".
    static std::string get_GlslTextureTypeName(SamplerType type);
    // "image1D" ... "imageCube", then "MS", "Array"; prefixed "i" for S32 and "u" for U32 components.
    static std::string GetGlslImageTypeName(SamplerType type, Translation::AggregateType componentType);

    // The member name of a value ("Texture2D, Array"), else the number.
    static std::string Name(SamplerType type);
};

}  // namespace Kovrin::Graphics::Shader
