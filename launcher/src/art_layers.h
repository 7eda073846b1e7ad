#pragma once
// The window's still layers as textures of its SDL renderer, and the figures of what a frame
// costs: the pixels its triangles fill and the time the window spends building and submitting it.
#include <SDL3/SDL.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/src/art.h"

// Still layers painted into render-target textures of `renderer`. An image is premultiplied (it
// is painted with ordinary blending onto transparent black) and shown with premultiplied
// blending, so that it composes over what lies below exactly as the geometry would; an opaque
// layer whose image covers exactly its whole-pixel rectangle is copied without blending. An
// image spans the pixels its geometry reaches within the display. What the frame's solid
// rectangles hide of Dear ImGui's background draw list (below everything) is not drawn. Main
// thread only; must be destroyed before the renderer.
class SdlStillLayers : public art::StillLayers {
public:
    // With `keep_images` false nothing is kept as an image and nothing is left out below solid
    // rectangles: every frame is drawn whole as geometry, in the renderer's own bands.
    explicit SdlStillLayers(SDL_Renderer* renderer, bool keep_images = true);
    ~SdlStillLayers() override;
    SdlStillLayers(const SdlStillLayers&) = delete;
    SdlStillLayers& operator=(const SdlStillLayers&) = delete;

    bool show(ImDrawList* dl, const char* key, ImVec2 min, ImVec2 max, float s,
              const std::function<void(ImDrawList*)>& paint, bool opaque) override;
    void solid(ImVec2 min, ImVec2 max) override;
    // Bands only under SDL's software renderer (it walks each triangle's bounding box).
    float band_rows() const override { return software_ ? kBandRows : 0; }

    // Once per frame, after ImGui::Render and before the frame's draw data is rendered: drops the
    // images that this frame did not ask for and paints the new ones (with Dear ImGui's textures
    // brought up to date first), and leaves out of the background draw list what the frame's
    // solid rectangles hide. Gives the pixels the painting filled. Ends the frame's solid
    // rectangles.
    double paint_pending();

    // A frame that is built but not drawn ends here instead.
    void skip_frame() { solids_.clear(); }

    // Drops every image (their pixels were lost): each is painted again when next asked for.
    void clear();

    // Images kept now.
    size_t size() const { return layers_.size(); }

private:
    struct Layer {
        std::string key;
        ImVec2 min, max;
        float s = 0;
        ImVec2 origin;  // the window pixel of the texture's first pixel
        int w = 0, h = 0;
        SDL_Texture* tex = nullptr;
        std::unique_ptr<ImDrawList> geometry;  // until painted
        bool used = true;
    };
    // A straight-alpha copy of the premultiplied image `painted`, the current render target, to
    // be blended the ordinary way; null when it cannot be made or `painted` is not blended.
    SDL_Texture* straight_alpha_copy(SDL_Texture* painted);
    // The parts of `rect` (x0, y0, x1, y1) that no solid rectangle hides.
    std::vector<ImVec4> unhidden(const ImVec4& rect) const;
    // Splits the commands of `dl` into the parts of their clip rectangles that nothing hides, each
    // with the triangles that reach it.
    void leave_out_hidden(ImDrawList* dl) const;
    Layer* find_or_add(const char* key, ImVec2 min, ImVec2 max, float s, const std::function<void(ImDrawList*)>& paint,
                       bool opaque);

    SDL_Renderer* renderer_;
    // SDL's software renderer blends premultiplied images with a generic per-pixel routine and
    // straight-alpha ones with SIMD code several times faster: there each image is turned into
    // straight alpha once, after painting (exact within rounding).
    bool software_ = false;
    bool keep_images_ = true;
    std::vector<Layer> layers_;
    std::vector<ImVec4> solids_;  // whole pixels hidden in this frame: x0, y0, x1, y1
};

// The pixels the triangles of `dd` cover, each clipped to its command's clip rectangle and to the
// display: what a rasteriser fills for these draw lists, anti-aliased fringes included.
double draw_data_fill(const ImDrawData* dd);

// The cost of the window's frames, summed while the window runs and printed at its end (when the
// environment variable FW_LAUNCHER_FRAME_STATS is set).
struct FrameStats {
    long frames = 0;
    double fill = 0;        // pixels filled, layer painting included
    double build_ns = 0;    // from the new frame to the end of Dear ImGui's render
    double paint_ns = 0;    // painting still layers (their first frame, a new size)
    double submit_ns = 0;   // handing the draw data to the renderer
    double area = 0;        // window pixels, summed over the frames
    // One line on standard error: frames, fill per frame and per window area, build and submit
    // time per frame, and the time spent painting layers in all.
    void print() const;
};
