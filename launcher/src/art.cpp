/*
 * Paints the launcher's pictures and icons as ImGui draw list shapes sized from the rectangle,
 * radius or height passed in. Later shapes cover earlier ones, so the order of calls is the depth
 * of the picture. The larger scenes separate still parts, which go through `still_layer` and may
 * be shown by a StillLayers object, from moving parts, which are computed from the time `t` on
 * each call. The macro on this line has to come before ImGui's header, since it enables the vector
 * operators used below.
 */
#define IMGUI_DEFINE_MATH_OPERATORS
#include "launcher/src/art.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace art {

namespace {

constexpr ImU32 kBlack = rgba(0, 0, 0);
constexpr ImU32 kWhite = rgba(255, 255, 255);

// A vector of length zero stays zero instead of being divided by zero, which keeps coinciding
// curve points harmless.
ImVec2 unit(ImVec2 v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y);
    return l > 0 ? v / l : ImVec2(0, 0);
}

// Screen y grows downwards, so a positive angle turns clockwise to the eye: (1, 0) turned by a
// quarter circle is (0, 1), pointing down.
ImVec2 rotate(ImVec2 v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return ImVec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// Vertical gradient from y0 (colour a) to y1 (colour b) across [x0, x1].
void vgradient(ImDrawList* dl, float x0, float y0, float x1, float y1, ImU32 a, ImU32 b) {
    dl->AddRectFilledMultiColor(ImVec2(x0, y0), ImVec2(x1, y1), a, a, b, b);
}

// Point at fractions (fx, fy) of the rectangle that starts at `min` and is w x h.
struct Frame {
    ImVec2 min;
    float w, h;
    // at(0, 0) is the top left corner and at(1, 1) the bottom right; fractions outside 0 to 1 give
    // points outside the rectangle.
    ImVec2 at(float fx, float fy) const { return ImVec2(min.x + fx * w, min.y + fy * h); }
};

}  // namespace

// Draws the same quad once per horizontal band, each time clipped to a box around the part of the
// outline in that band. For a long slanted shape these boxes together cover far less than one box
// around the whole.
void quad_in_bands(ImDrawList* dl, ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 d, ImU32 col, float band) {
    if (band <= 0) {
        dl->AddQuadFilled(a, b, c, d, col);
        return;
    }
    const ImVec2 quad[4] = {a, b, c, d};
    float top = a.y, bottom = a.y;
    for (const ImVec2& p : quad) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // At least 8 rows per band, which bounds the number of clip changes and repeated quads.
    band = std::max(band, 8.0f);
    // Anti-aliased edges reach half a pixel out, and a rasteriser may round a vertex by up to a
    // pixel: the clip keeps three pixels of room on either side.
    constexpr float kRoom = 3;
    // One band's end is the next one's start, so bands do not overlap and a translucent colour is
    // not laid down twice. With top 10.4, bottom 50 and band 16 they are 7 to 23, 23 to 39 and 39
    // to 55.
    for (float y0 = std::floor(top) - kRoom; y0 < bottom + kRoom; y0 += band) {
        const float y1 = y0 + band;
        // Where the quad's outline lies within the band: its corners there, and where its edges
        // cross the band's top and bottom.
        float x0 = 1e30f, x1 = -1e30f;
        for (int i = 0; i < 4; ++i) {
            const ImVec2 p = quad[i], q = quad[(i + 1) % 4];
            if (p.y >= y0 && p.y <= y1) {
                x0 = std::min(x0, p.x);
                x1 = std::max(x1, p.x);
            }
            for (float y : {y0, y1}) {
                // A negative product means the edge's ends lie strictly on opposite sides of the
                // row. Horizontal edges fail this test, so the division below is not by zero; an
                // end exactly on the row is caught by the corner test above.
                if ((p.y - y) * (q.y - y) < 0) {
                    const float x = p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y);
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                }
            }
        }
        // Still in the starting state: no part of the outline lies in this band, as can happen
        // when it begins in the room below the lowest corner.
        if (x0 > x1)
            continue;
        // The last argument intersects the box with the clip already in force, so a caller's clip
        // still holds.
        dl->PushClipRect(ImVec2(std::floor(x0) - kRoom, y0), ImVec2(std::ceil(x1) + kRoom, y1), true);
        dl->AddQuadFilled(a, b, c, d, col);
        dl->PopClipRect();
    }
}

void still_layer(ImDrawList* dl, StillLayers* layers, const char* key, ImVec2 min, ImVec2 max, float s,
                 const std::function<void(ImDrawList*)>& paint, bool opaque) {
    // Without layers, or when `show` gives false, the picture is painted straight into `dl`, so it
    // appears either way. The painters passed in this code hold their values by copy and do not
    // depend on the caller's locals.
    if (!layers || !layers->show(dl, key, min, max, s, paint, opaque)) paint(dl);
}

// Blends the four channels, alpha included: t = 0 gives `a`, t = 1 gives `b`.
ImU32 mix(ImU32 a, ImU32 b, float t) {
    const ImVec4 x = ImGui::ColorConvertU32ToFloat4(a), y = ImGui::ColorConvertU32ToFloat4(b);
    return ImGui::ColorConvertFloat4ToU32(ImVec4(x.x + (y.x - x.x) * t, x.y + (y.y - x.y) * t,
                                                 x.z + (y.z - x.z) * t, x.w + (y.w - x.w) * t));
}

ImU32 alpha(ImU32 c, float a) {
    ImVec4 v = ImGui::ColorConvertU32ToFloat4(c);
    v.w *= a;
    return ImGui::ColorConvertFloat4ToU32(v);
}

// Walks along a quadratic curve from `base` and sets a pair of leaflets and a piece of rib at each
// of 18 steps. `angle` is the direction at the base, where a negative value points upwards;
// `droop` lowers the tip by that fraction of the length.
void frond(ImDrawList* dl, ImVec2 base, float angle, float length, float width, float droop, ImU32 col) {
    constexpr int kSegments = 18;
    const ImVec2 d(std::cos(angle), std::sin(angle));
    const ImVec2 p1 = base + d * (0.5f * length);
    const ImVec2 p2 = base + d * length + ImVec2(0, droop * length);
    const ImU32 dark = mix(col, kBlack, 0.35f);
    const ImU32 light = mix(col, kCream, 0.18f);
    const ImU32 other = mix(col, dark, 0.35f);
    const float seg = length / kSegments;
    ImVec2 prev = base;
    for (int i = 1; i <= kSegments; ++i) {
        const float u = (float)i / kSegments;
        const float v = 1 - u;
        // The weights of base, control point and tip add up to 1: halfway along they are 0.25, 0.5
        // and 0.25.
        const ImVec2 p = base * (v * v) + p1 * (2 * v * u) + p2 * (u * u);
        const ImVec2 t = unit(p - prev);
        const ImVec2 n(-t.y, t.x);
        // sin(kPi) is slightly negative in float: the clamp keeps the power defined at the tip.
        const float bulge = std::max(std::sin(kPi * std::min(1.15f * u, 1.0f)), 0.0f);
        // Leaflet length peaks near u = 0.43, where 1.15 u reaches a half. From about u = 0.87 the
        // bulge is practically 0, and the 0.05 term keeps small leaflets at the tip.
        const float L = width * (0.05f + (1 - 0.25f * u) * std::pow(bulge, 0.6f));
        // The leaflet's root is 1.1 segments long, so neighbouring leaflets overlap and leave no
        // gaps along the rib.
        const ImVec2 a = p - t * (0.75f * seg), b = p + t * (0.35f * seg);
        // Points forward and sideways, with 0.35 added downwards after the turn, so leaflets on
        // both sides hang whichever way the frond faces.
        dl->AddTriangleFilled(a, b, p + unit(t * 0.75f + n * 0.8f + ImVec2(0, 0.35f)) * L, col);
        dl->AddTriangleFilled(a, b, p + unit(t * 0.75f - n * 0.8f + ImVec2(0, 0.35f)) * L, other);
        // Drawn after this step's leaflets to lie on top of them; it thins towards the tip but
        // keeps one pixel.
        dl->AddLine(prev, p, i <= 8 ? dark : light, std::max(0.07f * width * (1 - u), 1.0f));
        prev = p;
    }
}

void palm(ImDrawList* dl, ImVec2 foot, float height, float lean, ImU32 trunk, ImU32 leaves) {
    constexpr int kParts = 12;
    // The sideways shift grows with the square of the height: with lean 0.2 and height 100 the
    // trunk is 5 aside at half height and 20 at the top.
    auto at = [&](float a) { return foot + ImVec2(lean * height * a * a, -height * a); };
    const ImU32 shade = mix(trunk, kBlack, 0.18f);
    for (int i = 0; i < kParts; ++i) {
        const float a0 = (float)i / kParts, a1 = (float)(i + 1) / kParts;
        const ImVec2 q0 = at(a0), q1 = at(a1);
        const ImVec2 t = unit(q1 - q0), n(-t.y, t.x);
        // A part's upper half-width equals the next part's lower one, so the taper has no steps;
        // it narrows to 55 percent at the top.
        const float h0 = 0.045f * height * (1 - 0.45f * a0), h1 = 0.045f * height * (1 - 0.45f * a1);
        dl->AddQuadFilled(q0 - n * h0, q0 + n * h0, q1 + n * h1, q1 - n * h1, i % 2 == 0 ? shade : trunk);
    }
    // Has to equal at(1), or the crown comes off the trunk.
    const ImVec2 top = foot + ImVec2(lean * height, -height);
    const float len = 0.55f * height;
    // Seven directions from almost straight left, over the top, to just below straight right.
    for (float a : {-3.05f, -2.55f, -2.0f, -1.45f, -0.95f, -0.45f, 0.05f}) frond(dl, top, a, len, 0.2f * len, 0.45f, leaves);
    const float r = 0.035f * height;
    const ImU32 nut = rgba(92, 58, 28);
    dl->AddCircleFilled(top + ImVec2(-0.03f * height, 0.04f * height), r, nut);
    dl->AddCircleFilled(top + ImVec2(r, r), r, mix(nut, kBlack, 0.2f));
}

// Paints from back to front: sky and glow, rays, bushes, then the fronds. The rays and fronds move
// with `t`; sky and bushes do not, so they go through `still_layer`.
void background(ImDrawList* dl, ImVec2 min, ImVec2 max, float s, float t, StillLayers* layers) {
    const float w = max.x - min.x, h = max.y - min.y;
    // Sky, and the glow at the top centre.
    still_layer(dl, layers, "sky", min, max, s, [=](ImDrawList* d) {
        // The two gradients share their middle colour at half height, so no seam shows, and
        // together they fill the whole rectangle, as the opaque layer needs.
        vgradient(d, min.x, min.y, max.x, min.y + 0.5f * h, rgba(22, 64, 40), rgba(14, 44, 28));
        vgradient(d, min.x, min.y + 0.5f * h, max.x, max.y, rgba(14, 44, 28), rgba(6, 22, 14));
        // Ten faint discs share a centre, with radii from 0.8 h down to 0.08 h. The centre is
        // covered ten times and the rim once, which makes a soft glow.
        for (int k = 10; k >= 1; --k)
            d->AddCircleFilled(ImVec2(min.x + 0.5f * w, min.y + 0.05f * h), k * 0.08f * h, rgba(255, 214, 120, 5), 64);
    }, true);
    // Light rays: long and slanted, so drawn in bands where that helps.
    const float band = layers ? layers->band_rows() : StillLayers::kBandRows;
    for (int i = 0; i < 5; ++i) {
        // The phase `i` keeps the rays from swinging in step; each moves up to 10 s to either
        // side.
        const float x = min.x + (0.12f + 0.19f * i) * w + 10 * s * std::sin(0.15f * t + i);
        const float rw = (0.025f + 0.012f * (i % 3)) * w;
        // A ray leans right by 0.35 h and widens from `rw` at the top to 3.5 times that at the
        // bottom.
        quad_in_bands(dl, ImVec2(x, min.y), ImVec2(x + rw, min.y), ImVec2(x + 3.5f * rw + 0.35f * h, max.y),
                      ImVec2(x + 0.35f * h, max.y), rgba(255, 240, 190, 7), band);
    }
    // Bushes along the bottom: the largest reach 0.158 h above it, anti-aliased edges a pixel more.
    still_layer(dl, layers, "bushes", ImVec2(min.x, max.y - 0.16f * h - 2), max, s, [=](ImDrawList* d) {
        for (int i = 0; i <= 16; ++i) {
            // The remainder runs 0, 3, 2, 1, so radii of 0.07, 0.16, 0.13 and 0.10 h take turns
            // and the hedge looks uneven.
            const float r = (0.07f + 0.03f * ((3 * i) % 4)) * h;
            d->AddCircleFilled(ImVec2(min.x + i * w / 16, max.y - 0.07f * h + 0.45f * r), r, rgba(12, 40, 24), 40);
        }
        for (int i = 0; i <= 16; ++i) {
            // The nearer row starts the same cycle one step on and sits half a gap to the side, so
            // its bushes stand between those behind.
            const float r = (0.07f + 0.03f * ((3 * i + 3) % 4)) * h;
            d->AddCircleFilled(ImVec2(min.x + i * w / 16 + w / 32, max.y - 0.02f * h + 0.45f * r), r, rgba(8, 30, 18), 40);
        }
    });
    // Hanging fronds from the top corners.
    struct Hang {
        // x is a fraction of the width, y and length of the height. Negative positions start
        // outside the picture, which hides the stems.
        float x, y, angle, length, droop;
    };
    static constexpr Hang kHang[4] = {
        {-0.02f, -0.04f, 0.15f, 0.42f, 0.55f},
        {-0.03f, -0.02f, 0.55f, 0.36f, 0.50f},
        {0.04f, -0.05f, 0.95f, 0.30f, 0.30f},
        {-0.04f, 0.10f, 0.05f, 0.30f, 0.45f},
    };
    // Multiplied by i + 1 below, so the last frond swings four times as far as the first, up to
    // 0.1 radians.
    const float sway = 0.025f * std::sin(0.7f * t);
    auto hang_col = [](int i) { return i % 2 == 1 ? kLeafDark : mix(kLeafDark, kLeaf, 0.45f); };
    for (int i = 0; i < 4; ++i) {
        const Hang& f = kHang[i];
        frond(dl, ImVec2(min.x + f.x * w, min.y + f.y * h), f.angle + (i + 1) * sway, f.length * h, 0.2f * f.length * h, f.droop, hang_col(i));
    }
    for (int i = 0; i < 4; ++i) {
        const Hang& f = kHang[i];
        // Subtracting both angle and sway from half a turn mirrors the left side exactly, movement
        // included.
        frond(dl, ImVec2(max.x - f.x * w, min.y + f.y * h), kPi - f.angle - (i + 1) * sway, f.length * h, 0.2f * f.length * h, f.droop, hang_col(i));
    }
    // Ground fronds at the bottom corners.
    const ImU32 ground[3] = {rgba(16, 54, 30), kLeafDark, rgba(16, 54, 30)};
    // Angles above the horizontal; the left side negates them because up is negative y, and the
    // right side mirrors them.
    const float spread[3] = {0.35f, 0.73f, 1.11f};
    for (int i = 0; i < 3; ++i)
        frond(dl, ImVec2(min.x - 0.02f * h, max.y + 0.02f * h), sway - spread[i], 0.32f * h, 0.06f * h, 0.35f, ground[i]);
    for (int i = 0; i < 3; ++i)
        frond(dl, ImVec2(max.x + 0.02f * h, max.y + 0.02f * h), -kPi + spread[i] - sway, 0.32f * h, 0.06f * h, 0.35f, ground[i]);
}

// Builds the barrel from a closed outline, then lays staves, shading, hoops, lid and letters over
// it. `H` is the height between the centres of the two rims, which reach a little beyond it.
void barrel(ImDrawList* dl, ImVec2 c, float H, ImFont* font, const char* carved) {
    constexpr int kSide = 21;
    const float top = c.y - H / 2, bottom = c.y + H / 2;
    const float rim = 0.075f * H;
    // Half the width at height fraction u: 0.4 H at both ends and 0.464 H in the middle.
    auto half = [&](float u) { return 0.4f * H + 0.064f * H * std::sin(kPi * u); };
    // Point at fraction f (-1 left edge .. 1 right edge) across the face at height fraction u.
    auto face = [&](float f, float u) { return ImVec2(c.x + f * half(u), top + u * H); };

    // Runs clockwise on screen: down the right side, along the bottom rim, up the left side and
    // back over the top rim. The rim loops leave out their end points, which the sides already
    // supply, so no point is doubled.
    ImVector<ImVec2> body;
    for (int i = 0; i < kSide; ++i) body.push_back(face(1, (float)i / (kSide - 1)));
    for (int i = 1; i < 16; ++i) {
        const float a = kPi * i / 16;
        body.push_back(ImVec2(c.x + half(1) * std::cos(a), bottom + rim * std::sin(a)));
    }
    for (int i = kSide - 1; i >= 0; --i) body.push_back(face(-1, (float)i / (kSide - 1)));
    for (int i = 1; i < 16; ++i) {
        const float a = kPi + kPi * i / 16;
        body.push_back(ImVec2(c.x + half(0) * std::cos(a), top + rim * std::sin(a)));
    }
    dl->AddConvexPolyFilled(body.Data, body.Size, kWood);

    // Staves following the bulge.
    ImVector<ImVec2> line;
    for (int k = 1; k <= 7; ++k) {
        line.resize(0);
        // The seven staves stand at fractions -0.75 to 0.75 in steps of 0.25, and follow the bulge
        // because `face` scales with the width at each height.
        for (int i = 0; i < kSide; ++i) line.push_back(face(-1 + 2.0f * k / 8, (float)i / (kSide - 1)));
        dl->AddPolyline(line.Data, line.Size, alpha(kWoodDark, 0.7f), 0, std::max(0.012f * H, 1.0f));
    }
    // Shadow band on the right, light band on the left.
    auto band = [&](float f0, float f1, ImU32 col) {
        // A strip of short quads, since a single quad would cut straight across the bulge.
        for (int i = 0; i + 1 < kSide; ++i) {
            const float u0 = (float)i / (kSide - 1), u1 = (float)(i + 1) / (kSide - 1);
            dl->AddQuadFilled(face(f0, u0), face(f1, u0), face(f1, u1), face(f0, u1), col);
        }
    };
    band(0.62f, 0.98f, rgba(0, 0, 0, 50));
    band(-0.72f, -0.42f, rgba(255, 230, 190, 22));

    // Two iron hoops with rivets.
    for (float u : {0.17f, 0.83f}) {
        const float y = top + u * H, hw = half(u);
        ImVector<ImVec2> arc, shine;
        for (int i = 0; i <= 32; ++i) {
            // Goes from left to right through the lower half of the ellipse, which is the front of
            // the hoop as seen from above.
            const float a = kPi - kPi * i / 32;
            arc.push_back(ImVec2(c.x + hw * std::cos(a), y + rim * std::sin(a)));
            shine.push_back(ImVec2(c.x + 0.96f * hw * std::cos(a), y - 0.018f * H + rim * std::sin(a)));
        }
        dl->AddPolyline(arc.Data, arc.Size, rgba(52, 52, 56), 0, 0.055f * H);
        dl->AddPolyline(shine.Data, shine.Size, rgba(150, 150, 160, 160), 0, 0.014f * H);
        for (float f : {-0.62f, -0.2f, 0.2f, 0.62f}) {
            // Puts the rivet on the hoop's ellipse: at f = 0.62 the height factor is about 0.78,
            // so outer rivets sit higher than inner ones.
            const float sy = std::sqrt(std::max(1 - f * f, 0.0f));
            dl->AddCircleFilled(ImVec2(c.x + f * hw, y + rim * sy), 0.018f * H, rgba(190, 190, 200));
        }
    }

    // The lid.
    dl->AddEllipseFilled(ImVec2(c.x, top), ImVec2(half(0), rim), kWoodDark, 0, 40);
    dl->AddEllipseFilled(ImVec2(c.x, top + 0.12f * rim), ImVec2(0.86f * half(0), 0.7f * rim), mix(kWood, kWoodDark, 0.3f), 0, 40);

    // The carved letters.
    if (font && carved && *carved) {
        const float fs = 0.4f * H;
        const ImVec2 ts = font->CalcTextSizeA(fs, 1e9f, 0, carved);
        const ImVec2 p(c.x - ts.x / 2, c.y + 0.03f * H - ts.y / 2);
        // A light copy shifted down and right goes first; the dark letters over it leave a lit
        // lower edge, so they look cut into the wood.
        dl->AddText(font, fs, p + ImVec2(0.012f * H, 0.016f * H), alpha(kWoodLight, 0.95f), carved);
        dl->AddText(font, fs, p, rgba(58, 32, 12), carved);
    }
}

// Computes points along a bent spine and offsets them to both sides for the outline. `size` is the
// distance between the spine's ends; the whole shape turns about `c`.
void banana(ImDrawList* dl, ImVec2 c, float size, float angle) {
    constexpr int kN = 25;
    const float R = size / 2;
    ImVec2 spine[kN], outer[kN], inner[kN], shine[kN];
    for (int i = 0; i < kN; ++i) {
        // Covers -1 to 1 because 24 / 12 is 2; changing kN means changing this divisor too.
        const float u = -1 + i / 12.0f;
        // A parabola that hangs 0.25 R below the centre in the middle and rises 0.25 R above it at
        // the ends, before rotation.
        const ImVec2 p(R * u, 0.5f * R * (1 - u * u) - 0.25f * R);
        const ImVec2 n = unit(ImVec2(u, 1));  // towards the outer (lower) side
        // 0.215 R thick in the middle and 0.015 R at the tips. The clamp keeps rounding from
        // giving the power a negative base.
        const float th = 0.2f * R * std::pow(std::max(1 - u * u, 0.0f), 0.55f) + 0.015f * R;
        spine[i] = c + rotate(p, angle);
        outer[i] = c + rotate(p + n * th, angle);
        inner[i] = c + rotate(p - n * (0.8f * th), angle);
        shine[i] = c + rotate(p - n * (0.1f * th), angle);
    }
    ImVec2 outline[2 * kN];
    for (int i = 0; i < kN; ++i) {
        outline[i] = outer[i];
        // The inner side is added backwards, so the outline turns round the tip instead of
        // crossing the fruit.
        outline[kN + i] = inner[kN - 1 - i];
    }
    // The hollow inner side makes the outline concave, so the convex fill used for the barrel
    // would not suit it.
    dl->AddConcavePolyFilled(outline, 2 * kN, kBanana);
    dl->AddPolyline(outer, kN, kBananaDark, 0, std::max(0.06f * R, 1.0f));
    dl->AddPolyline(shine, kN, rgba(255, 238, 160, 200), 0, std::max(0.05f * R, 1.0f));
    dl->AddPolyline(outline, 2 * kN, rgba(120, 80, 20, 140), ImDrawFlags_Closed, std::max(0.03f * R, 1.0f));
    dl->AddLine(spine[0], c + rotate(ImVec2(-1.18f * R, -0.42f * R), angle), rgba(110, 80, 30), 0.07f * size);
    dl->AddCircleFilled(spine[kN - 1], std::max(0.035f * size, 1.0f), rgba(70, 46, 20));
}

namespace {

// A scene's still layer `paint`, clipped to the scene as card_scene clips the whole picture.
std::function<void(ImDrawList*)> clipped(const Frame& f, void (*paint)(ImDrawList*, const Frame&)) {
    // Captures the frame by value, so the returned function may outlive the caller's frame.
    return [f, paint](ImDrawList* d) {
        d->PushClipRect(f.min, f.at(1, 1), true);
        paint(d, f);
        d->PopClipRect();
    };
}

// The icy scene without its snow.
void icy_still(ImDrawList* dl, const Frame& f) {
    const float w = f.w, h = f.h;
    // The sky reaches 0.66 h while the sea painted later starts at 0.64 h; the overlap leaves no
    // gap and the sea covers the mountains' feet.
    vgradient(dl, f.min.x, f.min.y, f.min.x + w, f.min.y + 0.66f * h, rgba(120, 190, 232), rgba(214, 238, 252));
    auto mountain = [&](float x0, float x1, ImVec2 peak, ImU32 col) {
        const ImVec2 a = f.at(x0, 0.64f), b = f.at(x1, 0.64f), p = f.at(peak.x, peak.y);
        dl->AddTriangleFilled(a, p, b, col);
        // The snow cap is the same triangle shrunk to 30 percent towards its peak, so its edges
        // lie on the slopes.
        dl->AddTriangleFilled(p + (a - p) * 0.3f, p, p + (b - p) * 0.3f, rgba(250, 252, 255));
    };
    mountain(0.45f, 1.05f, ImVec2(0.75f, 0.22f), rgba(110, 150, 190));
    mountain(0.23f, 0.67f, ImVec2(0.45f, 0.34f), rgba(90, 132, 176));
    vgradient(dl, f.min.x, f.min.y + 0.64f * h, f.min.x + w, f.min.y + h, rgba(70, 140, 186), rgba(30, 80, 128));
    for (ImVec2 p : {ImVec2(0.62f, 0.76f), ImVec2(0.76f, 0.83f), ImVec2(0.9f, 0.76f)})
        dl->AddEllipseFilled(f.at(p.x, p.y), ImVec2(0.07f * w, 0.022f * w), rgba(230, 245, 255, 230));
    dl->AddEllipseFilled(f.at(0.2f, 0.97f), ImVec2(0.42f * w, 0.2f * w), rgba(240, 248, 255));
    const float ph = 0.6f * h, lean = 0.15f;
    palm(dl, f.at(0.22f, 0.84f), ph, lean, rgba(104, 82, 70), rgba(64, 140, 120));
    // Repeats the formula for the trunk's top in `palm`, so the snow stays on the crown when `ph`
    // or `lean` changes.
    dl->AddEllipseFilled(f.at(0.22f, 0.84f) + ImVec2(lean * ph, -ph), ImVec2(0.09f * h, 0.03f * h), rgba(250, 252, 255, 235));
    // A banana frozen in a block of ice.
    const ImVec2 b0 = f.at(0.46f, 0.74f), b1 = f.at(0.66f, 0.94f);
    // Painted before the block, whose translucent fill then tints it.
    banana(dl, (b0 + b1) * 0.5f, 0.17f * h, -0.3f);
    const float lw = std::max(0.008f * h, 1.0f);
    dl->AddRectFilled(b0, b1, rgba(200, 236, 255, 110), 0.025f * h);
    dl->AddRect(b0, b1, rgba(240, 252, 255, 220), 0.025f * h, 0, lw);
    dl->AddLine(b0 + ImVec2(0.02f * h, 0.05f * h), b0 + ImVec2(0.05f * h, 0.02f * h), rgba(255, 255, 255, 230), lw);
}

void icy_scene(ImDrawList* dl, const Frame& f, float s, float t, StillLayers* layers, bool under_drawn) {
    const float h = f.h;
    // With `under_drawn` the caller has already put down this layer, and just the snow is added.
    if (!under_drawn) still_layer(dl, layers, "icy", f.min, f.at(1, 1), s, clipped(f, icy_still));
    // Falling snow.
    for (int i = 0; i < 14; ++i) {
        // The remainder spreads the flakes across the width: flake 4 lands at 1.086, which wraps
        // to 0.086.
        const float x = std::fmod(0.05f + 0.259f * i, 1.0f);
        // A flake sinks by 0.03 of the height per unit of `t` and starts again at the top after
        // reaching 0.62.
        const float y = std::fmod(0.03f * t + 0.209f * i, 0.62f);
        const ImVec2 p = f.at(x, y);
        const float a = i + 0.3f * t;
        const float arm = (0.012f + 0.006f * (i % 3)) * h;
        // Three lines through one centre, a sixth of a turn apart, make six arms.
        for (int k = 0; k < 3; ++k) {
            const ImVec2 d(std::cos(a + k * kPi / 3), std::sin(a + k * kPi / 3));
            dl->AddLine(p - d * arm, p + d * arm, rgba(255, 255, 255, 200), std::max(0.18f * arm, 1.0f));
        }
    }
}

// The jungle's sky, sun and sea: everything below the glitter.
void jungle_back(ImDrawList* dl, const Frame& f) {
    const float w = f.w, h = f.h;
    vgradient(dl, f.min.x, f.min.y, f.min.x + w, f.min.y + 0.4f * h, rgba(236, 96, 66), rgba(250, 170, 76));
    vgradient(dl, f.min.x, f.min.y + 0.4f * h, f.min.x + w, f.min.y + 0.66f * h, rgba(250, 170, 76), rgba(255, 214, 120));
    const ImVec2 sun = f.at(0.66f, 0.6f);
    // Overlapping halos that grow brighter towards the sun.
    for (float r : {0.36f, 0.31f, 0.26f, 0.21f}) dl->AddCircleFilled(sun, r * h, rgba(255, 236, 170, 22), 48);
    dl->AddCircleFilled(sun, 0.16f * h, rgba(255, 238, 176), 48);
    // Comes last to cover the part of the sun and its halos below the horizon.
    vgradient(dl, f.min.x, f.min.y + 0.66f * h, f.min.x + w, f.min.y + h, rgba(40, 110, 128), rgba(18, 60, 78));
}

// The island, its palm and the bananas: everything above the glitter.
void jungle_front(ImDrawList* dl, const Frame& f) {
    const float w = f.w, h = f.h;
    dl->AddEllipseFilled(f.at(0.22f, 0.95f), ImVec2(0.42f * w, 0.2f * w), rgba(222, 184, 120));
    dl->AddEllipseFilled(f.at(0.16f, 0.99f), ImVec2(0.36f * w, 0.17f * w), rgba(30, 90, 50));
    palm(dl, f.at(0.24f, 0.84f), 0.62f * h, 0.18f, rgba(110, 70, 36), rgba(34, 110, 52));
    banana(dl, f.at(0.52f, 0.86f), 0.2f * w, -0.35f);
    banana(dl, f.at(0.6f, 0.84f), 0.2f * w, -0.1f);
}

// The moving glitter lies between sea and island, so the still picture is split in two layers, and
// this order has to stay. `under_drawn` leaves out the back layer alone.
void jungle_scene(ImDrawList* dl, const Frame& f, float s, float t, StillLayers* layers, bool under_drawn) {
    const float w = f.w, h = f.h;
    if (!under_drawn) still_layer(dl, layers, "jungle-back", f.min, f.at(1, 1), s, clipped(f, jungle_back));
    for (int i = 0; i < 6; ++i) {
        const ImVec2 p = f.at(0.66f, 0.69f + 0.045f * i) + ImVec2(0.01f * w * std::sin(0.8f * t + i), 0);
        // From the first line to the sixth the half-width falls from 0.12 to 0.06 of the width and
        // the alpha from 120 to 45.
        const float half = (0.12f - 0.012f * i) * w;
        dl->AddLine(p - ImVec2(half, 0), p + ImVec2(half, 0), rgba(255, 220, 150, 120 - 15 * i), std::max(0.012f * h, 1.0f));
    }
    still_layer(dl, layers, "jungle-front", f.min, f.at(1, 1), s, clipped(f, jungle_front));
}

}  // namespace

namespace {

// A null name counts as not icy, so it gets the jungle.
bool icy(const char* game) { return game && std::strcmp(game, "tvff") == 0; }

}  // namespace

void card_scene(ImDrawList* dl, ImVec2 min, ImVec2 max, const char* game, float s, float t, StillLayers* layers,
                bool under_drawn) {
    const Frame f{min, max.x - min.x, max.y - min.y};
    // Hills, fronds and halos reach beyond the card; the clip cuts them at its edge.
    dl->PushClipRect(min, max, true);
    if (icy(game))
        icy_scene(dl, f, s, t, layers, under_drawn);
    else
        jungle_scene(dl, f, s, t, layers, under_drawn);
    dl->PopClipRect();
}

// Draws, straight into `dl`, exactly the layer that `card_scene` leaves out when `under_drawn` is
// true. The choice by game has to agree in both.
void card_scene_under(ImDrawList* dl, ImVec2 min, ImVec2 max, const char* game) {
    const Frame f{min, max.x - min.x, max.y - min.y};
    clipped(f, icy(game) ? icy_still : jungle_back)(dl);
}

void icon_check(ImDrawList* dl, ImVec2 c, float r, ImU32 col) {
    dl->AddCircleFilled(c, r, col, 48);
    const ImVec2 pts[3] = {c + ImVec2(-0.45f * r, 0.02f * r), c + ImVec2(-0.12f * r, 0.35f * r), c + ImVec2(0.5f * r, -0.32f * r)};
    dl->AddPolyline(pts, 3, kWhite, 0, 0.18f * r);
}

void icon_alert(ImDrawList* dl, ImVec2 c, float r, ImU32 col) {
    dl->AddCircleFilled(c, r, col, 48);
    dl->AddRectFilled(c + ImVec2(-0.09f * r, -0.55f * r), c + ImVec2(0.09f * r, 0.18f * r), kWhite, 0.08f * r);
    dl->AddCircleFilled(c + ImVec2(0, 0.45f * r), 0.11f * r, kWhite);
}

void icon_folder(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 col) {
    const float w = max.x - min.x, h = max.y - min.y;
    dl->AddRectFilled(min, min + ImVec2(0.45f * w, 0.3f * h), mix(col, kBlack, 0.2f), 0.1f * h);
    dl->AddRectFilled(ImVec2(min.x, min.y + 0.15f * h), max, col, 0.1f * h);
}

void icon_gear(ImDrawList* dl, ImVec2 c, float r, ImU32 col, ImU32 hole) {
    // Eight teeth an eighth of a turn apart. They start at 0.6 r, inside the disc of 0.72 r drawn
    // afterwards, so no gap shows at their roots.
    for (int i = 0; i < 8; ++i) {
        const float a = i * kPi / 4;
        const ImVec2 d(std::cos(a), std::sin(a)), n(-d.y, d.x);
        dl->AddQuadFilled(c + d * (0.6f * r) - n * (0.2f * r), c + d * r - n * (0.2f * r), c + d * r + n * (0.2f * r),
                          c + d * (0.6f * r) + n * (0.2f * r), col);
    }
    dl->AddCircleFilled(c, 0.72f * r, col, 32);
    // Painted over, not cut out: `hole` should match what lies behind the gear.
    dl->AddCircleFilled(c, 0.3f * r, hole);
}

// `dir` is 2 for down, 1 for right and -1 for left; 0 would put the three corners on one vertical
// line and show no area.
void triangle(ImDrawList* dl, ImVec2 c, float r, int dir, ImU32 col) {
    if (dir == 2) {
        dl->AddTriangleFilled(ImVec2(c.x - r, c.y - 0.6f * r), ImVec2(c.x + r, c.y - 0.6f * r), ImVec2(c.x, c.y + 0.7f * r), col);
        return;
    }
    const float d = (float)dir;
    dl->AddTriangleFilled(ImVec2(c.x + 0.75f * d * r, c.y), ImVec2(c.x - 0.6f * d * r, c.y - r), ImVec2(c.x - 0.6f * d * r, c.y + r), col);
}

void pad_glyph(ImDrawList* dl, ImVec2 c, float r, const char* label, ImU32 col, ImFont* font, float fs) {
    const ImVec2 ts = font->CalcTextSizeA(fs, 1e9f, 0, label);
    // Counts bytes, so a single character outside ASCII gets the rounded box instead of the
    // circle.
    if (std::strlen(label) == 1) {
        dl->AddCircleFilled(c, r, col, 32);
    } else {
        // Half the text plus half of `r` as margin: text 30 wide with r = 10 gives 20. Short
        // labels keep at least the circle's width.
        const float hw = std::max(0.5f * r + 0.5f * ts.x, r);
        dl->AddRectFilled(ImVec2(c.x - hw, c.y - 0.8f * r), ImVec2(c.x + hw, c.y + 0.8f * r), col, 0.5f * r);
    }
    dl->AddText(font, fs, c - ts * 0.5f, kInk, label);
}

void spinner(ImDrawList* dl, ImVec2 c, float r, float t, ImU32 col, float thickness) {
    const float a0 = 5 * t;
    // The arc's length breathes between a quarter and three quarters of a circle while its start
    // turns by 5 radians per unit of `t`.
    dl->PathArcTo(c, r, a0, a0 + kPi * (1 + 0.5f * std::sin(t)), 32);
    dl->PathStroke(col, 0, thickness);
}

}  // namespace art
