/*
 * Answers questions about texture formats from one constant table that holds the member name, the
 * GLSL word and the component type of each format. Lookups by format go through Row, which checks
 * the range, and each caller picks its own fallback for a value without a row. Parse goes the
 * other way, from text to format, by searching the names and then trying a number.
 */
#include "Kovrin.Graphics.Shader/TextureFormat.h"

#include "Kovrin.Common/DecimalText.h"

#include <iterator>

namespace Kovrin::Graphics::Shader {

using Translation::AggregateType;

namespace {

// A row has no field for its format: position is the sole link to the enum, so a new member needs
// its row at the same place in kFormats, or every later format reads the wrong row.
struct FormatRow {
    const char* Name;
    const char* Glsl;
    AggregateType ComponentType;
};

constexpr AggregateType F = AggregateType::FP32;
constexpr AggregateType U = AggregateType::U32;
constexpr AggregateType S = AggregateType::S32;

// Indexed by the format's value.
constexpr FormatRow kFormats[] = {
    {"Unknown", "", F},
    {"R8Unorm", "r8", F},
    {"R8Snorm", "r8_snorm", F},
    {"R8Uint", "r8ui", U},
    {"R8Sint", "r8i", S},
    {"R16Float", "r16f", F},
    {"R16Unorm", "r16", F},
    {"R16Snorm", "r16_snorm", F},
    {"R16Uint", "r16ui", U},
    {"R16Sint", "r16i", S},
    {"R32Float", "r32f", F},
    {"R32Uint", "r32ui", U},
    {"R32Sint", "r32i", S},
    {"R8G8Unorm", "rg8", F},
    {"R8G8Snorm", "rg8_snorm", F},
    {"R8G8Uint", "rg8ui", U},
    {"R8G8Sint", "rg8i", S},
    {"R16G16Float", "rg16f", F},
    {"R16G16Unorm", "rg16", F},
    {"R16G16Snorm", "rg16_snorm", F},
    {"R16G16Uint", "rg16ui", U},
    {"R16G16Sint", "rg16i", S},
    {"R32G32Float", "rg32f", F},
    {"R32G32Uint", "rg32ui", U},
    {"R32G32Sint", "rg32i", S},
    {"R8G8B8A8Unorm", "rgba8", F},
    {"R8G8B8A8Snorm", "rgba8_snorm", F},
    {"R8G8B8A8Uint", "rgba8ui", U},
    {"R8G8B8A8Sint", "rgba8i", S},
    {"R16G16B16A16Float", "rgba16f", F},
    {"R16G16B16A16Unorm", "rgba16", F},
    {"R16G16B16A16Snorm", "rgba16_snorm", F},
    {"R16G16B16A16Uint", "rgba16ui", U},
    {"R16G16B16A16Sint", "rgba16i", S},
    {"R32G32B32A32Float", "rgba32f", F},
    {"R32G32B32A32Uint", "rgba32ui", U},
    {"R32G32B32A32Sint", "rgba32i", S},
    {"R10G10B10A2Unorm", "rgb10_a2", F},
    {"R10G10B10A2Uint", "rgb10_a2ui", U},
    {"R11G11B10Float", "r11f_g11f_b10f", F},
};

// Null for a negative value or one past the table, such as 40 with the present 40 rows; callers
// must test for it.
const FormatRow* Row(TextureFormat format) {
    auto index = static_cast<std::int32_t>(format);
    return index >= 0 && index < static_cast<std::int32_t>(std::size(kFormats)) ? &kFormats[index] : nullptr;
}

// Folds the letters A to Z alone, without the locale, which is enough because the table's names
// are plain ASCII.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::string_view TextureFormatExtensions::ToGlslFormat(TextureFormat format) {
    const FormatRow* row = Row(format);
    return row ? row->Glsl : "";
}

AggregateType TextureFormatExtensions::GetComponentType(TextureFormat format) {
    const FormatRow* row = Row(format);
    return row ? row->ComponentType : AggregateType::FP32;
}

// A value without a row is written as its number, so 99 gives "99"; Parse refuses that text
// because it is out of range.
std::string TextureFormatExtensions::Name(TextureFormat format) {
    const FormatRow* row = Row(format);
    return row ? row->Name : std::to_string(static_cast<std::int32_t>(format));
}

// Names are tried before numbers: "r8unorm" matches row 1, and "1" matches no name but gives the
// same format through the decimal path.
std::optional<TextureFormat> TextureFormatExtensions::Parse(std::string_view text) {
    std::string_view name = Kovrin::Common::TrimBlanks(text);
    for (std::size_t i = 0; i < std::size(kFormats); i++) {
        if (EqualsIgnoringCase(name, kFormats[i].Name)) return static_cast<TextureFormat>(i);
    }
    std::optional<std::int64_t> value = Kovrin::Common::ParseDecimalInteger(text);
    // The range is checked on the 64-bit value before the cast, so a huge number cannot wrap round
    // to a valid format: "39" is R11G11B10Float, "40" gives nothing.
    if (!value || *value < 0 || *value >= static_cast<std::int64_t>(std::size(kFormats))) return std::nullopt;
    return static_cast<TextureFormat>(*value);
}

}  // namespace Kovrin::Graphics::Shader
