// The still layers of the backdrop and the card scenes, kept as textures of SDL's software
// renderer, against the same pictures drawn all as geometry at the same time: the frames must be
// the same pixel for pixel within rounding, while the cached one fills far fewer pixels.
#include "launcher/src/art_layers.h"

#include <gtest/gtest.h>
#include <imgui_impl_sdlrenderer3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "launcher/fake_game_home.h"
#include "launcher/imgui_frame.h"
#include "launcher/src/library.h"
#include "launcher/src/ui.h"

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

    // One frame of whatever `build` draws (given the layers, or null for all geometry), rendered.
    Frame render(const std::function<void(art::StillLayers*)>& build, bool cached) {
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        build(cached ? layers_.get() : nullptr);
        ImGui::Render();
        Frame f;
        // A frame drawn all as geometry leaves the layers as they are (the next cached frame
        // reuses or drops them).
        f.fill = (cached ? layers_->paint_pending() : 0) + draw_data_fill(ImGui::GetDrawData());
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

    // One frame of the backdrop and two card scenes at time t (their corners off the pixel grid,
    // as the layout puts them at most scales), moved right by `shift` pixels.
    Frame draw(float t, bool cached, float shift = 0) {
        return render(
            [&](art::StillLayers* l) {
                ImDrawList* dl = ImGui::GetBackgroundDrawList();
                art::background(dl, ImVec2(0, 0), ImVec2(kW, kH), 1.0f, t, l);
                art::card_scene(dl, ImVec2(170.4f + shift, 254.6f), ImVec2(602.4f + shift, 450.6f), "tvrm", 1.0f, t, l);
                art::card_scene(dl, ImVec2(678.4f + shift, 254.6f), ImVec2(1110.4f + shift, 450.6f), "tvff", 1.0f, t, l);
            },
            cached);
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
    // A frame that asks for no image drops them all.
    canvas.layers().paint_pending();
    EXPECT_EQ(canvas.layers().size(), 0u);
}

// The whole window, its buttons and cards included, cached and all geometry at the same time t:
// the Games tab (the cards hide the sky below their pictures), with a tab button under the mouse,
// and the Settings and About tabs.
TEST(ArtLayers, WholeWindowFramesMatchTheGeometry) {
    Canvas canvas;
    ASSERT_TRUE(canvas.ok()) << SDL_GetError();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    ImGui::GetStyle().ItemSpacing = ImVec2(0, 0);
    fake_game::Home home;
    Library lib(home.path());
    lib.load();
    Ui ui(lib);
    ImFont* font = io.Fonts->Fonts[0];
    ui.fonts = {font, font, font, font, font};
    auto frame = [&](float t, bool cached) {
        return canvas.render([&](art::StillLayers* l) {
            ui.layers = l;
            ui.frame(1, t);
        }, cached);
    };
    struct Case {
        const char* name;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"games", [] {}},
        {"games, a tab under the mouse", [&] { io.AddMousePosEvent(640, 190); }},
        {"settings", [&] { ui.set_tab(Ui::Settings); }},
        {"about", [&] { ui.set_tab(Ui::About); }},
    };
    float t = 2.0f;
    for (const Case& c : cases) {
        c.before();
        // Layout, focus and hover settle while the images of the case before are still kept: an
        // image shown for a look it was not painted for shows here.
        for (int i = 0; i < 2; ++i) frame(t += 0.1f, true);
        for (int i = 0; i < 2; ++i) {
            t += 0.37f;
            const Frame cached = frame(t, true);
            const Frame plain = frame(t, false);
            ASSERT_EQ(cached.rgba.size(), (size_t)kW * kH * 4) << c.name;
            ASSERT_EQ(plain.rgba.size(), cached.rgba.size()) << c.name;
            const Difference d = compare(cached, plain);
            EXPECT_LE(d.most, 4) << c.name << ", frame " << i;
            EXPECT_LE(d.pixels, kW * kH / 1000) << c.name << ", frame " << i;
        }
    }
    ui.layers = nullptr;
}

// Long slanted quads, faint and strong, corners off the pixel grid and past the window's edges,
// drawn whole and in bands: every pixel the same, and the same fill.
TEST(ArtLayers, QuadsInBandsKeepTheirPixels) {
    Canvas canvas;
    ASSERT_TRUE(canvas.ok()) << SDL_GetError();
    struct Quad {
        ImVec2 a, b, c, d;
        ImU32 col;
    };
    const Quad quads[] = {
        {{150.3f, 0}, {181.7f, 0}, {560.2f, 800}, {430.6f, 800}, art::rgba(255, 240, 190, 7)},
        {{1100.5f, -20}, {1190, -20}, {1700, 830.5f}, {1380.2f, 830.5f}, art::rgba(255, 240, 190, 7)},
        {{600, 20.5f}, {700.25f, 40}, {1200, 700.75f}, {900.5f, 760}, art::rgba(90, 200, 120, 200)},
        {{700, 300.5f}, {260.5f, 120}, {20.25f, 610}, {400, 790.5f}, art::rgba(250, 80, 40, 255)},
    };
    for (float band : {48.0f, 9.0f, 0.0f}) {
        Frame frames[2];
        for (int banded = 0; banded < 2; ++banded) {
            frames[banded] = canvas.render(
                [&](art::StillLayers*) {
                    ImDrawList* dl = ImGui::GetBackgroundDrawList();
                    for (const Quad& q : quads) {
                        if (banded)
                            art::quad_in_bands(dl, q.a, q.b, q.c, q.d, q.col, band);
                        else
                            dl->AddQuadFilled(q.a, q.b, q.c, q.d, q.col);
                    }
                },
                false);
        }
        ASSERT_EQ(frames[0].rgba.size(), (size_t)kW * kH * 4);
        EXPECT_TRUE(frames[0].rgba == frames[1].rgba) << "bands of " << band;
        EXPECT_NEAR(frames[1].fill, frames[0].fill, frames[0].fill * 0.001) << "bands of " << band;
    }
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
