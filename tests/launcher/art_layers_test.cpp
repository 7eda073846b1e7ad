// The still layers of the backdrop and the card scenes, kept as textures of SDL's software
// renderer, against the same pictures drawn all as geometry at the same time: the frames must be
// the same pixel for pixel within rounding, while the cached one fills far fewer pixels.
#include "launcher/src/art_layers.h"

#include <gtest/gtest.h>
#include <imgui_impl_sdlrenderer3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "launcher/imgui_frame.h"

namespace {

constexpr int kW = 1280, kH = 800;

struct Frame {
    std::vector<std::uint8_t> rgba;
    double fill = 0;  // pixels the frame's triangles and its layer painting filled
};

// A software renderer drawing into a surface of its own, with Dear ImGui's renderer backend.
class Canvas {
public:
    Canvas() {
        imgui_test_context();
        surface_ = SDL_CreateSurface(kW, kH, SDL_PIXELFORMAT_ARGB8888);
        renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        if (renderer_) {
            ImGui_ImplSDLRenderer3_Init(renderer_);
            layers_ = std::make_unique<SdlStillLayers>(renderer_);
        }
    }
    ~Canvas() {
        layers_.reset();
        if (renderer_) {
            ImGui_ImplSDLRenderer3_Shutdown();
            SDL_DestroyRenderer(renderer_);
        }
        ImGui::DestroyContext();
        if (surface_) SDL_DestroySurface(surface_);
    }
    bool ok() const { return renderer_ != nullptr; }
    SdlStillLayers& layers() { return *layers_; }

    // One frame of the backdrop and two card scenes at time t (their corners off the pixel grid,
    // as the layout puts them at most scales), moved right by `shift` pixels.
    Frame draw(float t, bool cached, float shift = 0) {
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        art::StillLayers* l = cached ? layers_.get() : nullptr;
        art::background(dl, ImVec2(0, 0), ImVec2(kW, kH), 1.0f, t, l);
        art::card_scene(dl, ImVec2(170.4f + shift, 254.6f), ImVec2(602.4f + shift, 450.6f), "tvrm", 1.0f, t, l);
        art::card_scene(dl, ImVec2(678.4f + shift, 254.6f), ImVec2(1110.4f + shift, 450.6f), "tvff", 1.0f, t, l);
        ImGui::Render();
        Frame f;
        f.fill = layers_->paint_pending() + draw_data_fill(ImGui::GetDrawData());
        SDL_SetRenderDrawColor(renderer_, 6, 22, 14, 255);
        SDL_RenderClear(renderer_);
        ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer_);
        if (SDL_Surface* shot = SDL_RenderReadPixels(renderer_, nullptr)) {
            if (SDL_Surface* rgba = SDL_ConvertSurface(shot, SDL_PIXELFORMAT_RGBA32)) {
                for (int y = 0; y < rgba->h; ++y) {
                    const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
                    f.rgba.insert(f.rgba.end(), row, row + 4 * rgba->w);
                }
                SDL_DestroySurface(rgba);
            }
            SDL_DestroySurface(shot);
        }
        return f;
    }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlStillLayers> layers_;
};

// The largest difference of any colour channel, and how many pixels differ by more than 2.
struct Difference {
    int most = 0;
    long pixels = 0;
};

Difference compare(const Frame& a, const Frame& b) {
    Difference d;
    for (size_t p = 0; p + 3 < a.rgba.size() && p + 3 < b.rgba.size(); p += 4) {
        int worst = 0;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs((int)a.rgba[p + c] - (int)b.rgba[p + c]));
        d.most = std::max(d.most, worst);
        d.pixels += worst > 2;
    }
    return d;
}

}  // namespace

TEST(ArtLayers, CachedFramesMatchTheGeometryPixelForPixelAndFillFarLess) {
    Canvas canvas;
    ASSERT_TRUE(canvas.ok()) << SDL_GetError();
    // The first cached frame paints the layers, the second shows the same images at a later time;
    // the third moves the cards by whole pixels, which paints their scenes again.
    const float times[] = {1.5f, 7.25f, 12.0f};
    const float shifts[] = {0, 0, 3};
    std::vector<Frame> cached;
    for (int i = 0; i < 3; ++i) {
        cached.push_back(canvas.draw(times[i], true, shifts[i]));
        // Five still layers: the sky, the bushes, the icy scene, the jungle's back and front.
        EXPECT_EQ(canvas.layers().size(), 5u);
    }
    for (int i = 0; i < 3; ++i) {
        const Frame plain = canvas.draw(times[i], false, shifts[i]);
        ASSERT_EQ(plain.rgba.size(), (size_t)kW * kH * 4);
        ASSERT_EQ(cached[i].rgba.size(), plain.rgba.size());
        const Difference d = compare(cached[i], plain);
        EXPECT_LE(d.most, 4) << "t " << times[i];
        EXPECT_LE(d.pixels, kW * kH / 1000) << "t " << times[i];
        // Painting the layers costs about one frame drawn all as geometry; a frame that shows
        // them fills less than half of that.
        if (i == 1) {
            EXPECT_LT(cached[i].fill, plain.fill / 2);
            EXPECT_GT(cached[0].fill, cached[1].fill);
        }
    }
    // A frame drawn all as geometry asks for no image: the images are dropped.
    EXPECT_EQ(canvas.layers().size(), 0u);
}

TEST(ArtLayers, FillCountsTrianglesClippedToTheirRectangles) {
    ImGuiFrame f;
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    dl->AddRectFilled(ImVec2(10, 10), ImVec2(110, 60), IM_COL32(255, 0, 0, 255));  // 100 x 50
    dl->PushClipRect(ImVec2(0, 0), ImVec2(40, 40));
    dl->AddTriangleFilled(ImVec2(0, 0), ImVec2(80, 0), ImVec2(0, 80), IM_COL32(0, 255, 0, 128));  // 40 x 40 inside
    dl->PopClipRect();
    dl->AddRectFilled(ImVec2(1270, 790), ImVec2(1300, 820), IM_COL32(0, 0, 255, 255));  // 10 x 10 on the display
    ImDrawData dd;
    dd.Valid = true;
    dd.CmdLists.push_back(dl);
    dd.DisplaySize = ImVec2(1280, 800);
    // Anti-aliased fills add a fringe of about one pixel around every shape.
    EXPECT_NEAR(draw_data_fill(&dd), 5000 + 1600 + 100, 400);
}
