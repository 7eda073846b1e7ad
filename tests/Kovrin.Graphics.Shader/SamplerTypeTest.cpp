/*
 * Checks how a sampler type, a base kind combined with flags, turns into names, GLSL type names
 * and a dimension count. The tests call static helpers and compare exact text, so spelling and
 * flag order are both pinned. They also fix what happens to a value outside the known bases: some
 * helpers raise ArgumentException, while the sampler name and the plain name still return text.
 */
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/SamplerType.h"

#include <gtest/gtest.h>

namespace Kovrin::Graphics::Shader {
namespace {

using Translation::AggregateType;

// Each row gives one type and its three spellings. Multisample comes before Array and Array before
// Shadow, so 2D with all three flags is "2dmsas" in short form.
TEST(SamplerType, NamesJoinBaseAndFlagsInFixedOrder) {
    struct Case {
        SamplerType Type;
        const char* Short;
        const char* Sampler;
        // Shadow leaves no mark here: the row whose sampler is "sampler2DArrayShadow" has the
        // texture "texture2DArray".
        const char* Texture;
    };
    const Case cases[] = {
        {SamplerType::Texture1D, "1d", "sampler1D", "texture1D"},
        {SamplerType::TextureBuffer, "b", "samplerBuffer", "textureBuffer"},
        {SamplerType::Texture2D | SamplerType::Array | SamplerType::Shadow, "2das", "sampler2DArrayShadow", "texture2DArray"},
        {SamplerType::TextureCube | SamplerType::Multisample, "cubems", "samplerCubeMS", "textureCubeMS"},
        {SamplerType::Texture2D | SamplerType::Multisample | SamplerType::Array | SamplerType::Shadow, "2dmsas",
         "sampler2DMSArrayShadow", "texture2DMSArray"},
        {SamplerType::Texture3D, "3d", "sampler3D", "texture3D"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SamplerTypeExtensions::get_ShortTypeName(c.Type), c.Short);
        EXPECT_EQ(SamplerTypeExtensions::get_GlslSamplerTypeName(c.Type), c.Sampler);
        EXPECT_EQ(SamplerTypeExtensions::get_GlslTextureTypeName(c.Type), c.Texture);
    }
    // With no base kind the sampler name is the bare "sampler": Array is dropped and nothing is
    // thrown, unlike the short and texture names below.
    EXPECT_EQ(SamplerTypeExtensions::get_GlslSamplerTypeName(SamplerType::None | SamplerType::Array), "sampler");
}

// The prefix follows the component type: "u" for U32, "i" for S32 and none for FP32.
TEST(SamplerType, ImageNamesCarryTheComponentPrefix) {
    SamplerType type = SamplerType::Texture2D | SamplerType::Array;
    EXPECT_EQ(SamplerTypeExtensions::GetGlslImageTypeName(type, AggregateType::U32), "uimage2DArray");
    EXPECT_EQ(SamplerTypeExtensions::GetGlslImageTypeName(type, AggregateType::S32), "iimage2DArray");
    EXPECT_EQ(SamplerTypeExtensions::GetGlslImageTypeName(type, AggregateType::FP32), "image2DArray");
    EXPECT_EQ(SamplerTypeExtensions::GetGlslImageTypeName(SamplerType::TextureBuffer, AggregateType::U32), "uimageBuffer");
}

// Array adds no dimension, so a 2D array stays at 2, while a cube counts 3 like a volume.
TEST(SamplerType, Dimensions) {
    EXPECT_EQ(SamplerTypeExtensions::get_Dimensions(SamplerType::Texture1D), 1);
    EXPECT_EQ(SamplerTypeExtensions::get_Dimensions(SamplerType::TextureBuffer), 1);
    EXPECT_EQ(SamplerTypeExtensions::get_Dimensions(SamplerType::Texture2D | SamplerType::Array), 2);
    EXPECT_EQ(SamplerTypeExtensions::get_Dimensions(SamplerType::Texture3D), 3);
    EXPECT_EQ(SamplerTypeExtensions::get_Dimensions(SamplerType::TextureCube), 3);
}

TEST(SamplerType, UnlistedBaseTypesRaiseArgumentException) {
    // Returns a marker text when nothing is thrown, so a missing exception shows up as a plain
    // string mismatch.
    auto errorOf = [](auto call) {
        try {
            call();
        } catch (const ArgumentException& e) {
            return ErrorText(e);
        }
        return std::string("no failure");
    };
    EXPECT_EQ(errorOf([] { SamplerTypeExtensions::get_Dimensions(SamplerType::None); }),
              "ArgumentException: Invalid sampler type \"None\".");
    // The message names the base alone: Array is gone from the reported value.
    EXPECT_EQ(errorOf([] { SamplerTypeExtensions::get_ShortTypeName(SamplerType::None | SamplerType::Array); }),
              "ArgumentException: Invalid sampler type \"None\".");
    EXPECT_EQ(errorOf([] { SamplerTypeExtensions::get_GlslTextureTypeName(SamplerType::None); }),
              "ArgumentException: Invalid texture type \"None\".");
    // 6 matches no listed base, so the message shows the number in place of a name.
    EXPECT_EQ(errorOf([] { SamplerTypeExtensions::get_Dimensions(static_cast<SamplerType>(6)); }),
              "ArgumentException: Invalid sampler type \"6\".");
}

TEST(SamplerType, Names) {
    EXPECT_EQ(SamplerTypeExtensions::Name(SamplerType::Texture2D), "Texture2D");
    EXPECT_EQ(SamplerTypeExtensions::Name(SamplerType::Texture2D | SamplerType::Array | SamplerType::Multisample),
              "Texture2D, Array, Multisample");
    EXPECT_EQ(SamplerTypeExtensions::Name(SamplerType::Array), "Array");
    // 0x803 is 2048 + 3 = 2051. Names cannot cover the whole value, so the number is printed
    // instead of a partial list.
    EXPECT_EQ(SamplerTypeExtensions::Name(static_cast<SamplerType>(0x803)), "2051");
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader
