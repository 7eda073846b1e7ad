// User and per-patch attribute usage, and aggregate type sizes.

#include <gtest/gtest.h>

#include "Kovrin.Graphics.Shader/Translation/AggregateTypeExtensions.h"
#include "Kovrin.Graphics.Shader/Translation/AttributeUsage.h"
#include "Kovrin.Graphics.Shader/Translation/IoUsage.h"

namespace Kovrin::Graphics::Shader::Translation {
namespace {

// Tests one bit of a 128-bit component mask, where component c of user attribute a sits at bit a *
// 4 + c.
bool Bit(UInt128 mask, int bit) { return ((mask >> bit) & 1) != 0; }

// The second argument picks among the clear bits, counted from zero. With attributes 0 and 1 in
// use, index 0 gives 2 and index 1 gives 3.
TEST(AttributeUsageTest, FreeUserAttributesCountClearBits) {
    AttributeUsage usage(nullptr);
    usage.SetInputUserAttribute(0, 0);
    usage.SetInputUserAttribute(1, 2);
    EXPECT_EQ(usage.GetFreeUserAttribute(false, 0), 2);
    EXPECT_EQ(usage.GetFreeUserAttribute(false, 1), 3);

    // With 7 as the single clear bit, index 0 finds it and index 1 runs out of clear bits, which
    // is reported as -1.
    AttributeUsage almostFull(nullptr);
    for (int i = 0; i < 32; i++) {
        if (i != 7) {
            almostFull.SetInputUserAttribute(i, 0);
        }
    }
    EXPECT_EQ(almostFull.GetFreeUserAttribute(false, 1), -1);
    EXPECT_EQ(almostFull.GetFreeUserAttribute(false, 0), 7);
    almostFull.SetInputUserAttribute(7, 0);
    EXPECT_EQ(almostFull.GetFreeUserAttribute(false, 0), -1);

    // The following stage's mask is never set: output k is free for every k.
    for (int k = 0; k < 32; k++) {
        EXPECT_EQ(usage.GetFreeUserAttribute(true, k), k);
    }
}

TEST(AttributeUsageTest, InputMasks) {
    AttributeUsage usage(nullptr);
    // Attribute 31, component 3 is bit 31 * 4 + 3 = 127, the very top of the mask, so a mask or
    // shift narrower than 128 bits would lose it.
    usage.SetInputUserAttribute(31, 3);
    EXPECT_TRUE(Bit(usage.UsedInputComponents, 127));
    EXPECT_EQ(usage.UsedInputAttributes, 1u << 31);
    EXPECT_EQ(usage.ThisUsedInputAttributes, 1u << 31);

    AttributeUsage all(nullptr);
    all.SetInputUserAttribute(20, 0);
    // Marks the low 16 attributes, hence component bits 0 to 63. It adds to what was set before
    // (attribute 20, bit 20 * 4 = 80) and leaves the ThisUsed mask alone.
    all.SetAllInputUserAttributes();
    EXPECT_EQ(all.UsedInputAttributes, 0xFFFFu | (1u << 20));
    EXPECT_TRUE(Bit(all.UsedInputComponents, 80));
    EXPECT_TRUE(Bit(all.UsedInputComponents, 63));
    EXPECT_FALSE(Bit(all.UsedInputComponents, 64));
    EXPECT_EQ(all.ThisUsedInputAttributes, 1u << 20);

    all.SetAllOutputUserAttributes();
    EXPECT_EQ(all.UsedOutputAttributes, 0xFFFFu);
}

TEST(AttributeUsageTest, OutputUseAndPerPatchLocations) {
    AttributeUsage usage(nullptr);
    // Until NextUsesKnown is set, an output must count as used, because nothing is known about its
    // reader.
    EXPECT_TRUE(usage.IsUsedOutputAttribute(0x90));
    usage.NextUsesKnown = true;
    usage.NextUsedInputAttributes = 1u << 1;
    EXPECT_FALSE(usage.IsUsedOutputAttribute(0x80));
    // User attributes start at 0x80 and take 16 bytes each, so 0x9C is the last component of
    // attribute 1. 0x280 is 0x80 + 32 * 16, just past the last one, and is not filtered.
    EXPECT_TRUE(usage.IsUsedOutputAttribute(0x9C));
    EXPECT_TRUE(usage.IsUsedOutputAttribute(0x70));   // not a user attribute
    EXPECT_TRUE(usage.IsUsedOutputAttribute(0x280));

    // Without a location map, and for a key that the map lacks, the attribute number is its own
    // location.
    EXPECT_EQ(usage.GetPerPatchAttributeLocation(5), 5);
    usage.PerPatchLocations.emplace();
    usage.PerPatchLocations->TryAdd(5, 2);
    EXPECT_EQ(usage.GetPerPatchAttributeLocation(5), 2);
    EXPECT_EQ(usage.GetPerPatchAttributeLocation(6), 6);
}

TEST(AggregateTypeTest, SizeInBytes) {
    struct Case {
        AggregateType type;
        int size;
    };
    // The Array flag does not change the result: the size is that of one element.
    const Case cases[] = {
        {AggregateType::Vector3 | AggregateType::FP32, 12},
        {AggregateType::Vector4 | AggregateType::FP64, 32},
        {AggregateType::Array | AggregateType::Vector4 | AggregateType::FP32, 16},
        {AggregateType::Void, 0},
        {AggregateType::Bool, 4},
        {AggregateType::Vector2 | AggregateType::U32, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AggregateTypeExtensions::GetSizeInBytes(c.type), c.size)
            << static_cast<int>(c.type);
    }
}

// 0x3 | 0x80 is 0x83 and 0x10 | 0x1 is 0x11. ViewportIndex is set in neither operand, so it must
// stay clear.
TEST(IoUsageTest, CombineOrsEveryField) {
    IoUsage a{FeatureFlags::RtLayer, 0x3, 0x10};
    IoUsage b{FeatureFlags::ViewportMask, 0x80, 0x1};
    IoUsage c = a.Combine(b);
    EXPECT_TRUE(c.UsesRtLayer());
    EXPECT_TRUE(c.UsesViewportMask());
    EXPECT_FALSE(c.UsesViewportIndex());
    EXPECT_EQ(c.ClipDistanceMask, 0x83);
    EXPECT_EQ(c.UserAttributeMask, 0x11u);
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Translation
