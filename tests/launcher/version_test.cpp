/*
 * Pins the launcher's version text, how two versions are ordered, and the fixed words and labels
 * of the game states.
 */
#include <gtest/gtest.h>

#include "launcher/src/library.h"
#include "launcher/src/version.h"

namespace {

TEST(Version, LauncherVersion) { EXPECT_EQ(launcher_version(), "1.0.12"); }

TEST(Version, CompareByNumericParts) {
    // Parts compare as numbers, so 12 beats 9. Missing or empty parts count as 0 ("1..2" equals
    // "1.0.2"), a "-beta" tail changes nothing, and "v1" counts as 0, below 1.
    struct Case {
        const char* a;
        const char* b;
        int want;
    } cases[] = {
        {"1.0.12", "1.0.9", 1},  {"1.0.9", "1.0.12", -1}, {"1.2", "1.2.0", 0},       {"", "", 0},
        {"", "0.0.1", -1},       {"1..2", "1.0.2", 0},    {"1.0.12-beta", "1.0.12", 0}, {"v1.0.12", "1.0.0", -1},
        {"1.0.11", "1.0.12", -1}, {"2", "1.99.99", 1},    {"1.0.12", "1.0.12", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(version_compare(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

TEST(GameStateText, WordsAndLabels) {
    EXPECT_STREQ(game_state_name(GameState::Ready), "ready");
    EXPECT_STREQ(game_state_name(GameState::UpdateAvailable), "update_available");
    EXPECT_STREQ(game_state_name(GameState::NotInstalled), "not_installed");
    EXPECT_STREQ(game_state_label(GameState::NeedsShaders), "Needs preparing");
    EXPECT_STREQ(game_state_label(GameState::NeedsBuild), "Needs preparing");
    EXPECT_STREQ(game_state_label(GameState::CopyMissing), "Copy not found");
    // Values outside the enum, above or below, give "?" rather than a null pointer or a read past
    // a table.
    EXPECT_STREQ(game_state_name(static_cast<GameState>(7)), "?");
    EXPECT_STREQ(game_state_label(static_cast<GameState>(7)), "?");
    EXPECT_STREQ(game_state_name(static_cast<GameState>(-1)), "?");
}

}  // namespace
