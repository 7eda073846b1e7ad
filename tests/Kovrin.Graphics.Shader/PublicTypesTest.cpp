/*
 * Pins the lookups that turn shader enums into aggregate types, GLSL words, vertex counts and
 * names, together with the memory layout of two buffers and the text of a binding pair. Each test
 * stands alone and calls the functions directly with literal expectations or, for formats, with
 * expectations derived from the names. Values cast from outside an enum's range check the fallback
 * results as well as the regular ones.
 */
#include "Kovrin.Graphics.Shader/AttributeType.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/InputTopology.h"
#include "Kovrin.Graphics.Shader/OutputTopology.h"
#include "Kovrin.Graphics.Shader/SetBindingPair.h"
#include "Kovrin.Graphics.Shader/SupportBuffer.h"
#include "Kovrin.Graphics.Shader/TessPatchType.h"
#include "Kovrin.Graphics.Shader/TessSpacing.h"
#include "Kovrin.Graphics.Shader/TextureFormat.h"

#include <gtest/gtest.h>

namespace Kovrin::Graphics::Shader {
namespace {

using Translation::AggregateType;

// Packed and AnyPacked are flags OR-ed onto a base type, so they must be masked off before the
// lookup. For the scaled types the boolean decides: true gives FP32, false the integer type of
// matching signedness.
TEST(AttributeType, AggregatesLookAtTheBaseTypeOnly) {
    EXPECT_EQ(AttributeTypeExtensions::get_Aggregate(AttributeType::Float), AggregateType::FP32);
    EXPECT_EQ(AttributeTypeExtensions::get_Aggregate(AttributeType::Sint | AttributeType::Packed), AggregateType::S32);
    EXPECT_EQ(AttributeTypeExtensions::get_Aggregate(AttributeType::Uint | AttributeType::AnyPacked), AggregateType::U32);
    EXPECT_EQ(AttributeTypeExtensions::AsAggregate(AttributeType::Uscaled, true), AggregateType::FP32);
    EXPECT_EQ(AttributeTypeExtensions::AsAggregate(AttributeType::Uscaled, false), AggregateType::U32);
    EXPECT_EQ(AttributeTypeExtensions::AsAggregate(AttributeType::Sscaled | AttributeType::Packed, false), AggregateType::S32);
    EXPECT_EQ(AttributeTypeExtensions::AsAggregate(AttributeType::Sscaled, true), AggregateType::FP32);
    // A scaled type has no aggregate without that boolean, so the plain getter must throw. The
    // message is checked too: it names only the base type, although Packed was passed in.
    try {
        AttributeTypeExtensions::get_Aggregate(AttributeType::Sscaled | AttributeType::Packed);
        FAIL() << "no failure";
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.message(), "Invalid attribute type \"Sscaled\".");
    }
}

TEST(Topology, WordsAndVertexCounts) {
    struct Case {
        InputTopology Topology;
        const char* Glsl;
        int Count, CountNoAdjacency;
    };
    // Adjacency topologies count the neighbouring vertices in the first number and leave them out
    // of the second: 6 against 3 for triangles. The last row is an unknown value, which falls back
    // to points.
    const Case cases[] = {
        {InputTopology::Points, "points", 1, 1},
        {InputTopology::Lines, "lines", 2, 2},
        {InputTopology::LinesAdjacency, "lines_adjacency", 4, 2},
        {InputTopology::Triangles, "triangles", 3, 3},
        {InputTopology::TrianglesAdjacency, "triangles_adjacency", 6, 3},
        {static_cast<InputTopology>(9), "points", 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(InputTopologyExtensions::get_GlslString(c.Topology), c.Glsl);
        EXPECT_EQ(InputTopologyExtensions::get_InputVertexCount(c.Topology), c.Count);
        EXPECT_EQ(InputTopologyExtensions::get_InputVertexCountNoAdjacency(c.Topology), c.CountNoAdjacency);
    }
    EXPECT_STREQ(OutputTopologyExtensions::get_GlslString(OutputTopology::LineStrip), "line_strip");
    EXPECT_STREQ(OutputTopologyExtensions::get_GlslString(OutputTopology::TriangleStrip), "triangle_strip");
    EXPECT_STREQ(OutputTopologyExtensions::get_GlslString(OutputTopology::PointList), "points");
    // Casts reach values by number: 7 and -1 show that unknown patch types become triangles and
    // unknown spacings become equal_spacing.
    EXPECT_STREQ(TessPatchTypeExtensions::get_Glsl(static_cast<TessPatchType>(0)), "isolines");
    EXPECT_STREQ(TessPatchTypeExtensions::get_Glsl(static_cast<TessPatchType>(2)), "quads");
    EXPECT_STREQ(TessPatchTypeExtensions::get_Glsl(static_cast<TessPatchType>(7)), "triangles");
    EXPECT_STREQ(TessSpacingExtensions::get_Glsl(static_cast<TessSpacing>(1)), "fractional_even_spacing");
    EXPECT_STREQ(TessSpacingExtensions::get_Glsl(static_cast<TessSpacing>(2)), "fractional_odd_spacing");
    EXPECT_STREQ(TessSpacingExtensions::get_Glsl(static_cast<TessSpacing>(-1)), "equal_spacing");
}

TEST(TextureFormat, WordsComponentTypesAndNames) {
    // Unknown has no GLSL word and gives an empty string, as do values just past either end of the
    // range (40 and -1).
    EXPECT_EQ(TextureFormatExtensions::ToGlslFormat(TextureFormat::Unknown), "");
    EXPECT_EQ(TextureFormatExtensions::ToGlslFormat(TextureFormat::R8Snorm), "r8_snorm");
    EXPECT_EQ(TextureFormatExtensions::ToGlslFormat(TextureFormat::R32G32Sint), "rg32i");
    EXPECT_EQ(TextureFormatExtensions::ToGlslFormat(TextureFormat::R8G8B8A8Unorm), "rgba8");
    EXPECT_EQ(TextureFormatExtensions::ToGlslFormat(TextureFormat::R11G11B10Float), "r11f_g11f_b10f");
    EXPECT_EQ(TextureFormatExtensions::ToGlslFormat(static_cast<TextureFormat>(40)), "");
    EXPECT_EQ(TextureFormatExtensions::ToGlslFormat(static_cast<TextureFormat>(-1)), "");
    // The numbers matter because Parse also accepts decimal values, and because the loop below
    // relies on 39 being the last format.
    EXPECT_EQ(static_cast<int>(TextureFormat::R11G11B10Float), 39);
    EXPECT_EQ(static_cast<int>(TextureFormat::R8G8B8A8Unorm), 25);

    int uints = 0, sints = 0;
    for (int value = 0; value < 40; value++) {
        auto format = static_cast<TextureFormat>(value);
        std::string name = TextureFormatExtensions::Name(format);
        // The expected type comes from the name's ending, so names and component types check each
        // other; whatever ends in neither Uint nor Sint, Unknown included, counts as FP32.
        AggregateType expected = name.ends_with("Uint") ? AggregateType::U32
                                 : name.ends_with("Sint") ? AggregateType::S32
                                                          : AggregateType::FP32;
        EXPECT_EQ(TextureFormatExtensions::GetComponentType(format), expected) << name;
        uints += expected == AggregateType::U32;
        sints += expected == AggregateType::S32;
        // Both spellings of a format, its name and its decimal value, must lead back to the same
        // value.
        EXPECT_EQ(TextureFormatExtensions::Parse(name), format);
        EXPECT_EQ(TextureFormatExtensions::Parse(std::to_string(value)), format);
    }
    // Fixed totals catch a change that the name-derived expectation would follow silently, such as
    // a renamed format. The other 21 of the 40 are FP32.
    EXPECT_EQ(uints, 10);
    EXPECT_EQ(sints, 9);
    // A value without a name is printed as its number, yet Parse refuses that same "40" in the
    // next test.
    EXPECT_EQ(TextureFormatExtensions::Name(static_cast<TextureFormat>(40)), "40");
}

TEST(TextureFormat, ParseTakesNamesInAnyCaseAndDecimalValues) {
    EXPECT_EQ(TextureFormatExtensions::Parse("r32float"), TextureFormat::R32Float);
    EXPECT_EQ(TextureFormatExtensions::Parse("R32FLOAT"), TextureFormat::R32Float);
    EXPECT_EQ(TextureFormatExtensions::Parse(" 11 "), TextureFormat::R32Uint);
    EXPECT_EQ(TextureFormatExtensions::Parse("+12"), TextureFormat::R32Sint);
    // Rejected are the empty string, a GLSL word instead of a format name, a space inside a name,
    // numbers outside 0 to 39, doubled signs, trailing letters and a number too large for 64 bits.
    for (const char* bad : {"", "rgba8", "R32 Float", "40", "-1", "--5", "+-5", "1x", "99999999999999999999"}) {
        EXPECT_EQ(TextureFormatExtensions::Parse(bad), std::nullopt) << bad;
    }
}

TEST(SupportBuffer, FieldsLieAtThePublishedOffsets) {
    // Every field and array element takes 16 bytes.
    auto offsets = [](const StructuredIr::StructureType& type) {
        // Offsets are a running sum, so a field of length 4 pushes the next one 64 bytes on. The
        // closing "(end)" entry makes the total size part of the comparison.
        std::vector<std::pair<std::string, int>> result;
        int offset = 0;
        for (const auto& field : type.Fields) {
            result.emplace_back(field.Name, offset);
            offset += 16 * field.ArrayLength;
        }
        result.emplace_back("(end)", offset);
        return result;
    };
    // Names, order and offsets are all compared, so adding, moving or resizing a field fails here
    // unless the constants change with it.
    std::vector<std::pair<std::string, int>> support = {
        {"alpha_test", SupportBuffer::AlphaTestOffset},
        {"is_bgra", SupportBuffer::IsBgraOffset},
        {"viewport_inverse", SupportBuffer::ViewportInverseOffset},
        {"viewport_size", SupportBuffer::ViewportSizeOffset},
        {"frag_scale_count", SupportBuffer::FragmentRenderScaleCountOffset},
        {"render_scale", SupportBuffer::RenderScaleOffset},
        {"tfe_offset", SupportBuffer::TfeOffsetOffset},
        {"tfe_vertex_count", SupportBuffer::TfeVertexCountOffset},
        {"point_size", 1392},
        {"(end)", SupportBuffer::RequiredSize},
    };
    EXPECT_EQ(offsets(SupportBuffer::GetStructureType()), support);
    // Array elements are a whole field apart, not one float apart.
    EXPECT_EQ(SupportBuffer::RenderScaleSecondElementOffset, SupportBuffer::RenderScaleOffset + SupportBuffer::FieldSize);
    // Indices follow the list above: 5 is render_scale and 2 is viewport_inverse. Inserting a
    // field before them shifts both.
    EXPECT_EQ(SupportBuffer::GetStructureType().Fields[5].Type, AggregateType::Array | AggregateType::FP32);
    EXPECT_EQ(SupportBuffer::GetStructureType().Fields[2].Type, AggregateType::Vector4 | AggregateType::FP32);

    std::vector<std::pair<std::string, int>> vertexInfo = {
        {"vertex_counts", VertexInfoBuffer::VertexCountsOffset},
        {"geometry_counts", VertexInfoBuffer::GeometryCountsOffset},
        {"vertex_strides", VertexInfoBuffer::VertexStridesOffset},
        {"vertex_offsets", VertexInfoBuffer::VertexOffsetsOffset},
        {"(end)", VertexInfoBuffer::RequiredSize},
    };
    EXPECT_EQ(offsets(VertexInfoBuffer::GetStructureType()), vertexInfo);
    // Field 2 is vertex_strides. Comparing the raw number also notices a renumbering of the type
    // flags, which a comparison by enum names would miss.
    EXPECT_EQ(static_cast<int>(VertexInfoBuffer::GetStructureType().Fields[2].Type), 0x706);
}

TEST(SetBindingPair, EqualityAndText) {
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((SetBindingPair{0, 3}), (SetBindingPair{0, 3}));
    EXPECT_NE((SetBindingPair{0, 3}), (SetBindingPair{1, 3}));
    // A negative binding is printed as it stands.
    EXPECT_EQ((SetBindingPair{2, -1}).ToString(), "SetBindingPair { SetIndex = 2, Binding = -1 }");
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader
