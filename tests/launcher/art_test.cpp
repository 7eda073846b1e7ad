/*
 * Draws the launcher's pictures into draw lists that are only inspected here, and checks the
 * vertices they collect: their extent, their equality byte for byte, whether they are finite, and
 * what state the drawing leaves behind. Each drawing test first opens an ImGuiFrame and keeps it
 * to its end, because a List takes its shared data and font texture from the current Dear ImGui
 * context. The colour test needs no context, since it works on packed integers alone.
 */
#include "launcher/src/art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "launcher/imgui_frame.h"

using namespace art;

namespace {

// Byte i counted from the low end; in Dear ImGui's default packing 0 is red, 1 green, 2 blue and 3
// alpha.
int channel(ImU32 c, int i) { return (int)((c >> (8 * i)) & 0xFF); }

// A draw list of its own, with or without anti-aliasing, that a test fills and inspects.
struct List {
    ImDrawList dl;
    explicit List(bool aa = true) : dl(ImGui::GetDrawListSharedData()) {
        // The reset has to come first: it empties the clip and texture stacks that the next two
        // calls fill, and it sets the flags back to the context's defaults, which would undo the
        // change below.
        dl._ResetForNewFrame();
        dl.PushClipRectFullScreen();
        dl.PushTexture(ImGui::GetIO().Fonts->TexRef);
        // Anti-aliasing adds fringe vertices outside a shape's true edge. Without them the extents
        // are those of the shape itself and a filled triangle has exactly three vertices.
        if (!aa) dl.Flags &= ~(ImDrawListFlags_AntiAliasedFill | ImDrawListFlags_AntiAliasedLines);
    }
    // Smallest x and y over all vertices, taken separately, so the corner need not be a vertex. An
    // empty list gives 1e9.
    ImVec2 lo() const {
        ImVec2 m(1e9f, 1e9f);
        for (const ImDrawVert& v : dl.VtxBuffer) m = ImVec2(std::min(m.x, v.pos.x), std::min(m.y, v.pos.y));
        return m;
    }
    ImVec2 hi() const {
        ImVec2 m(-1e9f, -1e9f);
        for (const ImDrawVert& v : dl.VtxBuffer) m = ImVec2(std::max(m.x, v.pos.x), std::max(m.y, v.pos.y));
        return m;
    }
    // Positions, texture coordinates and colours must agree bit for bit and in the same order;
    // indices are not compared. The sizes are compared first so that memcmp stays within both
    // buffers.
    bool same_as(const List& o) const {
        return dl.VtxBuffer.Size == o.dl.VtxBuffer.Size &&
               std::memcmp(dl.VtxBuffer.Data, o.dl.VtxBuffer.Data, dl.VtxBuffer.size_in_bytes()) == 0;
    }
};

}  // namespace

TEST(Art, MixAndAlphaRoundAndClamp) {
    const ImU32 a = rgba(10, 20, 30, 40), b = rgba(250, 120, 0, 255);
    EXPECT_EQ(mix(a, b, 0), a);
    EXPECT_EQ(mix(a, b, 1), b);
    // Halfway between 0 and 255 is 127.5, which has to round up to 128.
    EXPECT_EQ(mix(rgba(0, 0, 0, 0), rgba(255, 255, 255, 255), 0.5f), rgba(128, 128, 128, 128));
    // Outside 0..1 every channel is clamped.
    const ImU32 over = mix(rgba(100, 200, 50, 255), rgba(200, 100, 250, 0), 3);
    // Unclamped, red would be 100 + 3 * 100 = 400, green 200 - 3 * 100 = -100, blue 650 and alpha
    // -510.
    EXPECT_EQ(channel(over, 0), 255);
    EXPECT_EQ(channel(over, 1), 0);
    EXPECT_EQ(channel(over, 2), 255);
    EXPECT_EQ(channel(over, 3), 0);
    // Only blue stays in range, at 30 + 2 * 30 = 90; the other three fall below 0.
    EXPECT_EQ(mix(a, b, -2), rgba(0, 0, 90, 0));

    EXPECT_EQ(alpha(kBanana, 0), rgba(246, 201, 69, 0));
    EXPECT_EQ(alpha(kBanana, 1), kBanana);
    // 0.35 * 255 is 89.25, which becomes 89.
    EXPECT_EQ(channel(alpha(kBanana, 0.35f), 3), 89);
    EXPECT_EQ(channel(alpha(rgba(1, 2, 3, 100), 5), 3), 255);
}

TEST(Art, TriangleDirections) {
    ImGuiFrame f;
    struct Case {
        int dir;
        ImVec2 lo, hi;
    };
    const ImVec2 c(100, 100);
    const float r = 10;
    // With r = 10 a sideways triangle reaches 0.6 r behind the centre and 0.75 r towards its tip,
    // so left mirrors right. The downward one goes from 0.6 r above the centre to 0.7 r below it.
    const Case cases[] = {
        {2, ImVec2(90, 94), ImVec2(110, 107)},      // points down
        {1, ImVec2(94, 90), ImVec2(107.5f, 110)},   // points right
        {-1, ImVec2(92.5f, 90), ImVec2(106, 110)},  // points left
        {0, ImVec2(100, 90), ImVec2(100, 110)},     // no area: a vertical segment
    };
    for (const Case& k : cases) {
        List l(false);
        triangle(&l.dl, c, r, k.dir, kCream);
        // Direction 0 must give three vertices too, although they lie on one line.
        ASSERT_EQ(l.dl.VtxBuffer.Size, 3) << k.dir;
        EXPECT_NEAR(l.lo().x, k.lo.x, 1e-3) << k.dir;
        EXPECT_NEAR(l.lo().y, k.lo.y, 1e-3) << k.dir;
        EXPECT_NEAR(l.hi().x, k.hi.x, 1e-3) << k.dir;
        EXPECT_NEAR(l.hi().y, k.hi.y, 1e-3) << k.dir;
    }
}

TEST(Art, PadGlyphIsADiscForOneLetterAndAPillOtherwise) {
    ImGuiFrame f;
    const ImVec2 c(200, 200);
    const float r = 15;
    List disc(false), pill(false), wide(false);
    pad_glyph(&disc.dl, c, r, "A", kGood, f.font, 19);
    pad_glyph(&pill.dl, c, r, "LB", kCream, f.font, 19);
    pad_glyph(&wide.dl, c, r, "SELECT", kCream, f.font, 19);
    // The disc spans 2r both ways.
    EXPECT_NEAR(disc.hi().x - disc.lo().x, 2 * r, 0.5);
    EXPECT_NEAR(disc.hi().y - disc.lo().y, 2 * r, 0.5);
    // A pill is 1.6 r high and at least 2 r wide; a long label makes it wider.
    EXPECT_NEAR(pill.hi().y - pill.lo().y, 1.6f * r, 0.5);
    EXPECT_GE(pill.hi().x - pill.lo().x, 2 * r - 0.01f);
    // The label's width on one line, at the same size 19 that the glyphs were drawn with. The pill
    // is expected to add r = 15 to it in total.
    const float label = f.font->CalcTextSizeA(19, 1e9f, 0, "SELECT").x;
    EXPECT_NEAR(wide.hi().x - wide.lo().x, r + label, 0.5);
}

TEST(Art, CardSceneIsIcyForFrostfallAndJungleForAnythingElse) {
    ImGuiFrame f;
    const ImVec2 a(0, 0), b(400, 200);
    List jungle, icy, empty, unknown, null_id;
    // All five share corners, scale and time, so only the id can make them differ.
    card_scene(&jungle.dl, a, b, "tvrm", 1, 2.5f);
    card_scene(&icy.dl, a, b, "tvff", 1, 2.5f);
    card_scene(&empty.dl, a, b, "", 1, 2.5f);
    card_scene(&unknown.dl, a, b, "zzzz", 1, 2.5f);
    card_scene(&null_id.dl, a, b, nullptr, 1, 2.5f);
    EXPECT_TRUE(empty.same_as(jungle));
    EXPECT_TRUE(unknown.same_as(jungle));
    EXPECT_TRUE(null_id.same_as(jungle));
    EXPECT_FALSE(icy.same_as(jungle));
    // The scenes animate: another time gives another picture.
    List later;
    card_scene(&later.dl, a, b, "tvff", 1, 7.0f);
    EXPECT_FALSE(later.same_as(icy));
}

TEST(Art, EveryPictureDrawsWithoutLeavingTheDrawListDirty) {
    ImGuiFrame f;
    List l;
    background(&l.dl, ImVec2(0, 0), ImVec2(1280, 800), 1, 3.2f);
    barrel(&l.dl, ImVec2(300, 80), 112, f.font, "FW");
    banana(&l.dl, ImVec2(400, 100), 47, -0.5f);
    palm(&l.dl, ImVec2(500, 500), 200, 0.15f, kWood, kLeaf);
    icon_check(&l.dl, ImVec2(50, 50), 20, kGood);
    icon_alert(&l.dl, ImVec2(50, 50), 20, kBad);
    icon_folder(&l.dl, ImVec2(10, 10), ImVec2(50, 40), kBanana);
    icon_gear(&l.dl, ImVec2(50, 50), 20, kMuted, kInk);
    spinner(&l.dl, ImVec2(50, 50), 34, 1.0f, kBanana, 7);
    EXPECT_GT(l.dl.VtxBuffer.Size, 1000);
    // A path left unfinished would add its points to the next shape drawn.
    EXPECT_EQ(l.dl._Path.Size, 0);
    // The one rectangle left is the one List's constructor pushed, so every clip pushed by a
    // picture was popped again.
    EXPECT_EQ(l.dl._ClipRectStack.Size, 1);
}

// A NaN or infinite vertex makes the renderer drop its triangles (a frond tip without leaflets),
// so every picture is drawn at a spread of times, sizes and scales and every vertex is checked.
TEST(Art, EveryVertexOfEveryPictureIsFinite) {
    ImGuiFrame f;
    // Counts the bad vertices so that a broken picture gives one message, and rejects an empty
    // list, which would otherwise pass unnoticed.
    auto finite = [](const List& l, const char* what) {
        int bad = 0;
        for (const ImDrawVert& v : l.dl.VtxBuffer)
            if (!std::isfinite(v.pos.x) || !std::isfinite(v.pos.y) || !std::isfinite(v.uv.x) || !std::isfinite(v.uv.y))
                ++bad;
        EXPECT_EQ(bad, 0) << what << ": " << bad << " of " << l.dl.VtxBuffer.Size << " vertices";
        EXPECT_GT(l.dl.VtxBuffer.Size, 0) << what;
    };
    for (float t : {0.0f, 0.37f, 1.0f, 2.5f, 10.0f, 123.4f}) {
        for (float s : {0.5f, 1.0f, 1.35f, 2.0f}) {
            SCOPED_TRACE(::testing::Message() << "t " << t << " scale " << s);
            List back, jungle, icy;
            background(&back.dl, ImVec2(0, 0), ImVec2(1280 * s, 800 * s), s, t);
            finite(back, "background");
            card_scene(&jungle.dl, ImVec2(10, 20), ImVec2(10 + 452 * s, 20 + 250 * s), "tvrm", s, t);
            finite(jungle, "jungle scene");
            card_scene(&icy.dl, ImVec2(10, 20), ImVec2(10 + 452 * s, 20 + 250 * s), "tvff", s, t);
            finite(icy, "icy scene");
            List sp;
            spinner(&sp.dl, ImVec2(50, 50), 34 * s, t, kBanana, 7 * s);
            finite(sp, "spinner");
        }
    }
    // Fronds in every direction, with and without droop, down to tiny sizes.
    for (float angle = -kPi; angle <= kPi; angle += 0.25f) {
        // Steps of 0.25 from -pi to pi give 26 angles, each drawn at three lengths.
        for (float length : {1.0f, 40.0f, 300.0f}) {
            List l;
            frond(&l.dl, ImVec2(200, 200), angle, length, 0.2f * length, 0.45f, kLeaf);
            frond(&l.dl, ImVec2(200, 200), angle, length, 0.06f * length, 0.0f, kLeaf);
            finite(l, "frond");
        }
    }
    // These pictures take no time argument, so one list holds them all; a failure tells that one
    // of them is bad, but not which.
    List rest;
    palm(&rest.dl, ImVec2(500, 500), 200, 0.15f, kWood, kLeaf);
    barrel(&rest.dl, ImVec2(300, 80), 112, f.font, "FW");
    banana(&rest.dl, ImVec2(400, 100), 47, -0.5f);
    icon_check(&rest.dl, ImVec2(50, 50), 20, kGood);
    icon_alert(&rest.dl, ImVec2(50, 50), 20, kBad);
    icon_folder(&rest.dl, ImVec2(10, 10), ImVec2(50, 40), kBanana);
    icon_gear(&rest.dl, ImVec2(50, 50), 20, kMuted, kInk);
    // Direction 0 matters here: this list is anti-aliased, so the fringe of a triangle without
    // area has to come out finite as well.
    for (int dir : {-1, 0, 1, 2}) triangle(&rest.dl, ImVec2(100, 100), 10, dir, kCream);
    pad_glyph(&rest.dl, ImVec2(200, 200), 15, "LB", kCream, f.font, 19);
    finite(rest, "palm, logo and icons");
}

