#pragma once
// The window's pictures, drawn from geometry into a Dear ImGui draw list: the animated backdrop,
// the barrel logo, the game cards' scenes, icons, controller badges and the spinner. Pure
// functions of their arguments (pixel positions and sizes, a time in seconds for the animated
// ones); nothing here keeps state. The animated pictures can hand their still layers (what does
// not move) to a StillLayers, which paints each once into an image and shows that image every
// frame; only what moves is then drawn as geometry. Screen y grows downwards; angles are radians
// from +x towards +y. Colours are packed ImU32 values (red in the lowest byte, alpha in the highest).
#include <imgui.h>

#include <functional>

namespace art {

constexpr ImU32 rgba(int r, int g, int b, int a = 255) {
    return (ImU32)r | (ImU32)g << 8 | (ImU32)b << 16 | (ImU32)a << 24;
}

// Palette shared with the window code.
inline constexpr ImU32 kBanana = rgba(246, 201, 69);
inline constexpr ImU32 kBananaDark = rgba(196, 140, 30);
inline constexpr ImU32 kWood = rgba(139, 90, 43);
inline constexpr ImU32 kWoodDark = rgba(84, 50, 20);
inline constexpr ImU32 kWoodLight = rgba(184, 128, 70);
inline constexpr ImU32 kLeaf = rgba(46, 125, 60);
inline constexpr ImU32 kLeafDark = rgba(20, 66, 36);
inline constexpr ImU32 kCream = rgba(250, 242, 220);
inline constexpr ImU32 kInk = rgba(32, 22, 12);
inline constexpr ImU32 kGood = rgba(92, 196, 92);
inline constexpr ImU32 kWarn = rgba(244, 168, 50);
inline constexpr ImU32 kBad = rgba(232, 86, 64);
inline constexpr ImU32 kInfo = rgba(96, 176, 236);
inline constexpr ImU32 kMuted = rgba(170, 178, 160);

inline constexpr float kPi = 3.1415927f;

// Images of still layers. `show` draws into `dl` an image of what `paint` draws (in window pixels)
// over (min, max), shown 1:1 over whole pixels, where it gives the same pixels over what lies below
// it as the geometry drawn there; it gives false when it has no image (the caller then draws the
// geometry itself). The image may reach past (min, max) as far as the geometry does. `key` names
// the layer; its image is painted again only when the layer's rectangle or the UI scale `s`
// changes. `opaque`: the picture covers every pixel of (min, max) without any translucency, so its
// image may replace what lies below instead of being blended over it.
class StillLayers {
public:
    virtual ~StillLayers() = default;
    virtual bool show(ImDrawList* dl, const char* key, ImVec2 min, ImVec2 max, float s,
                      const std::function<void(ImDrawList*)>& paint, bool opaque) = 0;
    // What this frame draws over (min, max) hides everything below it with opaque pixels: the
    // backdrop (Dear ImGui's background draw list, below everything) need not be drawn there.
    virtual void solid(ImVec2 min, ImVec2 max) = 0;
    // Rows per band in which long slanted shapes are drawn (quad_in_bands), or 0 to draw them
    // whole: bands help only a rasteriser that walks every triangle's bounding box; elsewhere
    // they are only more draw commands (and a driver's memory for them).
    virtual float band_rows() const { return kBandRows; }
    static constexpr float kBandRows = 96;
};

// Draws `paint` as the image of the still layer `key` over (min, max) when `layers` has one, else
// as geometry.
void still_layer(ImDrawList* dl, StillLayers* layers, const char* key, ImVec2 min, ImVec2 max, float s,
                 const std::function<void(ImDrawList*)>& paint, bool opaque = false);

// The filled convex quad (a, b, c, d) as ImDrawList::AddQuadFilled draws it, drawn once per band
// of `band` rows (at least 8) and clipped to where the quad lies in that band; whole when `band`
// is 0. Every pixel comes out as it would whole; a rasteriser that walks the bounding box of every
// triangle (SDL's software renderer) then walks little more than the quad itself when it is long
// and slanted.
void quad_in_bands(ImDrawList* dl, ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 d, ImU32 col, float band);

// a + (b - a) * t on all four channels, each rounded to nearest and clamped to 0..255.
ImU32 mix(ImU32 a, ImU32 b, float t);
// c with its alpha multiplied by `a` (clamped to 0..255); the colour channels are kept.
ImU32 alpha(ImU32 c, float a);

// One palm leaf: a quadratic rib from `base` along `angle`, bending down by droop * length at its
// tip, with leaflets of up to `width` on both sides.
void frond(ImDrawList* dl, ImVec2 base, float angle, float length, float width, float droop, ImU32 col);
// A palm standing on `foot`, `height` tall, its top moved sideways by lean * height.
void palm(ImDrawList* dl, ImVec2 foot, float height, float lean, ImU32 trunk, ImU32 leaves);
// The window backdrop over (min, max); `s` is the UI scale, `t` the time. With `layers`, the sky
// with its glow and the bushes are shown as images of still layers.
void background(ImDrawList* dl, ImVec2 min, ImVec2 max, float s, float t, StillLayers* layers = nullptr);
// The barrel logo of height `h` centred on `c` with `carved` cut into its face in `font`.
void barrel(ImDrawList* dl, ImVec2 c, float h, ImFont* font, const char* carved);
// A banana `size` long centred on `c`, turned by `angle`.
void banana(ImDrawList* dl, ImVec2 c, float size, float angle);
// A game card's picture, clipped to (min, max): the icy scene for "tvff", the jungle otherwise.
// With `layers`, everything but the snow and the glitter on the sea is shown as still layers.
// `under_drawn`: the caller has drawn card_scene_under already (into a still layer of its own,
// together with what lies below the picture), so the scene starts above it.
void card_scene(ImDrawList* dl, ImVec2 min, ImVec2 max, const char* game, float s, float t,
                StillLayers* layers = nullptr, bool under_drawn = false);
// The still bottom of a game card's picture, everything below its moving parts, clipped to
// (min, max): the whole icy scene but its snow, the jungle's sky, sun and sea. Its gradients cover
// every pixel of (min, max) opaquely.
void card_scene_under(ImDrawList* dl, ImVec2 min, ImVec2 max, const char* game);

void icon_check(ImDrawList* dl, ImVec2 c, float r, ImU32 col);
void icon_alert(ImDrawList* dl, ImVec2 c, float r, ImU32 col);
void icon_folder(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 col);
void icon_gear(ImDrawList* dl, ImVec2 c, float r, ImU32 col, ImU32 hole);
// An arrow head: dir 2 points down, 1 right, -1 left (0 degenerates to a vertical segment).
void triangle(ImDrawList* dl, ImVec2 c, float r, int dir, ImU32 col);
// A controller button badge: a disc for a one-character label, a pill otherwise, with the label
// in kInk at size `fs` of `font`.
void pad_glyph(ImDrawList* dl, ImVec2 c, float r, const char* label, ImU32 col, ImFont* font, float fs);
// A turning arc whose length breathes between pi/2 and 3pi/2.
void spinner(ImDrawList* dl, ImVec2 c, float r, float t, ImU32 col, float thickness);

}  // namespace art
