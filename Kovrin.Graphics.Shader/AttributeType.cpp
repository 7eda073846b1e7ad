/*
 * Maps vertex attribute types to the aggregate types used in translation, and gives them names for
 * messages. The low six bits hold the base type and the two bits above them are packing flags, so
 * both mappings mask the flags off first and throw ArgumentException for a base type they don't
 * handle.
 */
#include "Kovrin.Graphics.Shader/AttributeType.h"

#include "Kovrin.Graphics.Shader/EnumNames.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"

namespace Kovrin::Graphics::Shader {

using Translation::AggregateType;

namespace {

constexpr EnumName kBaseNames[] = {{0, "Float"}, {1, "Sint"}, {2, "Uint"}, {3, "Sscaled"}, {4, "Uscaled"}};
constexpr EnumName kFlagNames[] = {{0x40, "Packed"}, {0x80, "PackedRgb10A2Signed"}};

AttributeType BaseType(AttributeType type) {
    // For example, 0x41 becomes 1, so a packed Sint maps just like a plain one.
    return static_cast<AttributeType>(static_cast<std::uint8_t>(type) & 0x3F);
}

[[noreturn]] void ThrowInvalid(AttributeType type) {
    throw ArgumentException("Invalid attribute type \"" + AttributeTypeExtensions::Name(type) + "\".");
}

}  // namespace

AggregateType AttributeTypeExtensions::get_Aggregate(AttributeType type) {
    switch (BaseType(type)) {
        case AttributeType::Float: return AggregateType::FP32;
        case AttributeType::Sint: return AggregateType::S32;
        case AttributeType::Uint: return AggregateType::U32;
        // Scaled types end up here too; only AsAggregate accepts them. The message names the base
        // type without its flags.
        default: ThrowInvalid(BaseType(type));
    }
}

AggregateType AttributeTypeExtensions::AsAggregate(AttributeType type, bool supportsScaledFormats) {
    switch (BaseType(type)) {
        case AttributeType::Float: return AggregateType::FP32;
        case AttributeType::Sint: return AggregateType::S32;
        case AttributeType::Uint: return AggregateType::U32;
        // Without scaled format support, a scaled type keeps the integer type of its own
        // signedness: S32 here, U32 for Uscaled.
        case AttributeType::Sscaled: return supportsScaledFormats ? AggregateType::FP32 : AggregateType::S32;
        case AttributeType::Uscaled: return supportsScaledFormats ? AggregateType::FP32 : AggregateType::U32;
        default: ThrowInvalid(BaseType(type));
    }
}

std::string AttributeTypeExtensions::Name(AttributeType type) {
    return FlagsEnumName(static_cast<std::uint8_t>(type), 0x3F, kBaseNames, kFlagNames);
}

}  // namespace Kovrin::Graphics::Shader
