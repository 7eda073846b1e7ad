/*
 * Pins the text shown for byte counts and the brightness figure computed from a colour, at values
 * where rounding or the choice of unit matters.
 */
#include <gtest/gtest.h>

#include "launcher/src/ui.h"

TEST(UiWidgets, HumanBytesUsesDecimalUnits) {
    struct Case {
        long long bytes;
        const char* text;
    };
    // The unit is picked before rounding, so 999999 stays in KB and reads 1000 KB.
    const Case cases[] = {
        {0, "0 KB"},
        {999, "1 KB"},
        {999999, "1000 KB"},
        {1000000, "1 MB"},
        {999999999, "1000 MB"},
        {1000000000, "1.0 GB"},
        {162588000000LL, "162.6 GB"},
    };
    for (const Case& c : cases) EXPECT_EQ(human_bytes(c.bytes), c.text) << c.bytes;
}

TEST(UiWidgets, LuminanceChoosesTheLabelInk) {
    EXPECT_NEAR(luminance(art::kBanana), 0.78f, 0.01f);
    EXPECT_NEAR(luminance(kButton), 0.34f, 0.01f);
    EXPECT_FLOAT_EQ(luminance(art::rgba(255, 255, 255, 0)), 1.0f);  // alpha ignored
    EXPECT_FLOAT_EQ(luminance(art::rgba(0, 0, 0, 255)), 0.0f);
}
