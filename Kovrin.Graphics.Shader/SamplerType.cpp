/*
 * Turns a sampler type into its dimension count and its short and GLSL names. The low byte picks a
 * table row, which supplies the stem, and the flag bits then add suffixes in a fixed order. Row
 * rejects unlisted base types for all the lookups, while Name accepts any value.
 */
#include "Kovrin.Graphics.Shader/SamplerType.h"

#include "Kovrin.Graphics.Shader/EnumNames.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"

namespace Kovrin::Graphics::Shader {

using Kovrin::Common::HasFlag;
using Translation::AggregateType;

namespace {

constexpr EnumName kBaseNames[] = {{0, "None"},      {1, "Texture1D"}, {2, "TextureBuffer"},
                                   {3, "Texture2D"}, {4, "Texture3D"}, {5, "TextureCube"}};
constexpr EnumName kFlagNames[] = {{0x100, "Array"}, {0x200, "Multisample"}, {0x400, "Shadow"}};

// Per base type 1-5: dimensions, short name, and the GLSL stems after "sampler", "texture", "image".
struct BaseRow {
    int Dimensions;
    const char* ShortName;
    const char* GlslStem;
};

// Order matters: Row indexes this table by base type minus one, so it must follow the enum values.
constexpr BaseRow kBaseRows[] = {
    {1, "1d", "1D"}, {1, "b", "Buffer"}, {2, "2d", "2D"}, {3, "3d", "3D"}, {3, "cube", "Cube"},
};

SamplerType Base(SamplerType type) { return type & SamplerType::Mask; }

const BaseRow& Row(SamplerType type, const char* what) {
    // Flags are masked off before the lookup: Texture2D with Array is 0x103, which gives base 3
    // and row 2. The error message therefore names just the base type.
    auto base = static_cast<std::int32_t>(Base(type));
    if (base < 1 || base > 5) {
        throw ArgumentException(std::string("Invalid ") + what + " type \"" + SamplerTypeExtensions::Name(Base(type)) + "\".");
    }
    return kBaseRows[base - 1];
}

// "MS" and "Array" for the GLSL names, in that order.
std::string GlslSuffix(SamplerType type) {
    std::string suffix;
    if (HasFlag(type, SamplerType::Multisample)) suffix += "MS";
    if (HasFlag(type, SamplerType::Array)) suffix += "Array";
    return suffix;
}

}  // namespace

int SamplerTypeExtensions::get_Dimensions(SamplerType type) { return Row(type, "sampler").Dimensions; }

std::string SamplerTypeExtensions::get_ShortTypeName(SamplerType type) {
    // Texture2D with Multisample and Array gives "2dmsa".
    std::string name = Row(type, "sampler").ShortName;
    if (HasFlag(type, SamplerType::Multisample)) name += "ms";
    if (HasFlag(type, SamplerType::Array)) name += "a";
    if (HasFlag(type, SamplerType::Shadow)) name += "s";
    return name;
}

std::string SamplerTypeExtensions::get_GlslSamplerTypeName(SamplerType type) {
    std::string name = "sampler";
    // Must come before Row, which throws for None. Flags are ignored here, so None with Shadow is
    // still plain "sampler".
    if (Base(type) == SamplerType::None) return name;
    name += Row(type, "sampler").GlslStem;
    name += GlslSuffix(type);
    if (HasFlag(type, SamplerType::Shadow)) name += "Shadow";
    return name;
}

std::string SamplerTypeExtensions::get_GlslTextureTypeName(SamplerType type) {
    // Shadow adds nothing here: Texture2D with Shadow gives "texture2D", because GLSL puts depth
    // comparison in the sampler type.
    return std::string("texture") + Row(type, "texture").GlslStem + GlslSuffix(type);
}

std::string SamplerTypeExtensions::GetGlslImageTypeName(SamplerType type, AggregateType componentType) {
    std::string name = std::string("image") + Row(type, "texture").GlslStem + GlslSuffix(type);
    // The component type is compared whole, so anything other than exactly S32 or U32 gets the
    // unprefixed name.
    if (componentType == AggregateType::S32) return "i" + name;
    if (componentType == AggregateType::U32) return "u" + name;
    return name;
}

std::string SamplerTypeExtensions::Name(SamplerType type) {
    return FlagsEnumName(static_cast<std::uint32_t>(type), 0xFF, kBaseNames, kFlagNames);
}

}  // namespace Kovrin::Graphics::Shader
