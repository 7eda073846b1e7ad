/*
 * Records a picture's geometry once, paints it into an SDL texture and afterwards shows that
 * texture as a single quad per frame. While the window is built, show() finds or records a layer
 * and queues its image, and solid() collects rectangles that hide the backdrop. paint_pending()
 * must then run once per frame, after Dear ImGui has produced its draw data and before that data
 * is submitted: it cuts hidden areas out of the background list, drops layers not shown and fills
 * new textures. The rest measures the pixel area that draw data fills and prints frame averages.
 */
#include "launcher/src/art_layers.h"

#include <imgui_impl_sdlrenderer3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

SdlStillLayers::SdlStillLayers(SDL_Renderer* renderer, bool keep_images)
    : renderer_(renderer), keep_images_(keep_images) {
    const char* name = SDL_GetRendererName(renderer);
    software_ = name && std::strcmp(name, SDL_SOFTWARE_RENDERER) == 0;
}

SdlStillLayers::~SdlStillLayers() { clear(); }

// Runs from the destructor too, so the renderer must still exist then: destroying an SDL renderer
// takes its textures with it.
void SdlStillLayers::clear() {
    for (Layer& l : layers_)
        SDL_DestroyTexture(l.tex);
    layers_.clear();
}

// Returns the layer matching key, rectangle and scale, or records a new one whose texture is still
// unpainted. Null means no image, and the caller falls back to geometry. The pointer refers to an
// element of layers_, so use it before another layer is added or removed.
SdlStillLayers::Layer* SdlStillLayers::find_or_add(const char* key, ImVec2 min, ImVec2 max, float s,
                                                   const std::function<void(ImDrawList*)>& paint, bool opaque) {
    // The negated comparison also turns away NaN, which fails every ordering test; the sum catches
    // infinite corners.
    if (!(min.x < max.x && min.y < max.y) || !std::isfinite(min.x + min.y + max.x + max.y))
        return nullptr;
    // Exact float comparison is intended: a moved or resized picture gets a new entry, and the old
    // one goes in paint_pending once it is no longer shown.
    for (Layer& l : layers_)
        if (l.key == key && l.min.x == min.x && l.min.y == min.y && l.max.x == max.x && l.max.y == max.y && l.s == s)
            return &l;
    // A draw list made by hand starts without a clip rectangle or texture, so both are pushed
    // before anything is drawn. `paint` runs right here and is not kept; what it captures need
    // only outlive this call.
    auto dl = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
    dl->_ResetForNewFrame();
    dl->PushClipRectFullScreen();
    dl->PushTexture(ImGui::GetIO().Fonts->TexRef);
    paint(dl.get());
    // Rasterisers round a vertex left of or above the pixel grid's origin differently from one
    // right of or below it: every vertex keeps its side of zero in the texture. So the texture
    // starts at the window's own origin where some vertex lies beyond it, else no later than the
    // first vertex. It ends with the last vertex or the display, whichever comes first.
    ImVec2 first = min, last = max;
    for (const ImDrawVert& v : dl->VtxBuffer) {
        first = ImVec2(std::min(first.x, v.pos.x), std::min(first.y, v.pos.y));
        last = ImVec2(std::max(last.x, v.pos.x), std::max(last.y, v.pos.y));
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The display limit never cuts into the requested rectangle: with display.x 800, max.x 900 and
    // a vertex at 1000, last.x becomes 900.
    if (display.x > 0 && display.y > 0)
        last = ImVec2(std::min(last.x, std::max(display.x, max.x)), std::min(last.y, std::max(display.y, max.y)));
    // A first vertex at 12.7 gives origin 12; one at -3.5 gives 0, and that vertex stays negative
    // inside the texture.
    const ImVec2 origin(std::max(0.0f, std::floor(first.x)), std::max(0.0f, std::floor(first.y)));
    const ImVec2 end(std::ceil(last.x), std::ceil(last.y));
    const int w = (int)end.x - (int)origin.x, h = (int)end.y - (int)origin.y;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return nullptr;
    SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!tex)
        return nullptr;
    // Copying is exact only where the image holds nothing but the picture's own pixels.
    const bool copy = opaque && origin.x == min.x && origin.y == min.y && end.x == max.x && end.y == max.y;
    // Drawing onto a transparent texture leaves colours already multiplied by their alpha.
    // Ordinary blending would multiply them a second time and darken translucent edges.
    SDL_SetTextureBlendMode(tex, copy ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND_PREMULTIPLIED);
    SDL_SetTextureScaleMode(tex, SDL_SCALEMODE_NEAREST);
    // The geometry stays with the layer until paint_pending has drawn it; a layer that still holds
    // geometry counts as unpainted.
    layers_.push_back(Layer{key, min, max, s, origin, w, h, tex, std::move(dl), true});
    return &layers_.back();
}

bool SdlStillLayers::show(ImDrawList* dl, const char* key, ImVec2 min, ImVec2 max, float s,
                          const std::function<void(ImDrawList*)>& paint, bool opaque) {
    if (!keep_images_)
        return false;
    Layer* l = find_or_add(key, min, max, s, paint, opaque);
    if (!l)
        return false;
    // Must be set again every frame, since paint_pending clears it and destroys layers that were
    // not shown.
    l->used = true;
    const ImTextureRef tex((ImTextureID)(std::intptr_t)l->tex);
    const ImVec2 at = l->origin, to(at.x + (float)l->w, at.y + (float)l->h);
    // The quad has exactly the texture's size and starts on a whole pixel, so one texel lands on
    // one pixel. The texture may still be empty here; only its id is recorded.
    dl->AddImage(tex, at, to);
    return true;
}

void SdlStillLayers::solid(ImVec2 min, ImVec2 max) {
    if (!keep_images_)
        return;
    // Only pixels well inside: a pixel on the edge may be covered in part.
    const ImVec4 r(std::ceil(min.x) + 1, std::ceil(min.y) + 1, std::floor(max.x) - 1, std::floor(max.y) - 1);
    if (r.x < r.z && r.y < r.w && solids_.size() < 16)
        solids_.push_back(r);
}

// Builds a texture with colours divided by their alpha again, for plain SDL_BLENDMODE_BLEND.
// `painted` must be the current render target, because the pixels are read from there. The caller
// owns the result; null means `painted` stays in use, as for layers that are copied without
// blending.
SDL_Texture* SdlStillLayers::straight_alpha_copy(SDL_Texture* painted) {
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    if (!SDL_GetTextureBlendMode(painted, &mode) || mode != SDL_BLENDMODE_BLEND_PREMULTIPLIED)
        return nullptr;
    SDL_Surface* read = SDL_RenderReadPixels(renderer_, nullptr);
    SDL_Surface* img = read ? SDL_ConvertSurface(read, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    SDL_DestroySurface(read);
    if (!img)
        return nullptr;
    for (int y = 0; y < img->h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(img->pixels) + (size_t)y * img->pitch);
        for (int x = 0; x < img->w; ++x) {
            const std::uint32_t p = row[x], a = p >> 24;
            // Zero alpha would divide by zero below, and full alpha needs no change.
            if (a == 0 || a == 255) {
                row[x] = a == 0 ? 0 : p;
                continue;
            }
            // Rounded division: alpha 128 with a stored 64 gives (64 * 255 + 64) / 128 = 128. A
            // channel rounded above its alpha would exceed 255 and spill into its neighbour, hence
            // the limit.
            auto un = [&](int shift) { return std::min<std::uint32_t>(255, (((p >> shift) & 0xff) * 255 + a / 2) / a) << shift; };
            row[x] = a << 24 | un(16) | un(8) | un(0);
        }
    }
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, img);
    SDL_DestroySurface(img);
    if (tex) {
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_SCALEMODE_NEAREST);
    }
    return tex;
}

// Subtracts the solid rectangles from `rect`, all as (left, top, right, bottom). The parts never
// overlap, otherwise translucent shapes would be blended twice where they meet. A fully covered
// rectangle gives an empty list.
std::vector<ImVec4> SdlStillLayers::unhidden(const ImVec4& rect) const {
    std::vector<ImVec4> parts = {rect};
    constexpr size_t kMostParts = 32;
    for (const ImVec4& hole : solids_) {
        std::vector<ImVec4> next;
        for (const ImVec4& p : parts) {
            const float x0 = std::max(p.x, hole.x), y0 = std::max(p.y, hole.y);
            const float x1 = std::min(p.z, hole.z), y1 = std::min(p.w, hole.w);
            if (x0 >= x1 || y0 >= y1) {
                next.push_back(p);
                continue;
            }
            // Above and below take the full width, left and right only the rows between. Cutting
            // (20, 30, 60, 70) from (0, 0, 100, 100) leaves (0, 0, 100, 30), (0, 70, 100, 100),
            // (0, 30, 20, 70) and (60, 30, 100, 70).
            if (p.y < y0) next.emplace_back(p.x, p.y, p.z, y0);
            if (y1 < p.w) next.emplace_back(p.x, y1, p.z, p.w);
            if (p.x < x0) next.emplace_back(p.x, y0, x0, y1);
            if (x1 < p.z) next.emplace_back(x1, y0, p.z, y1);
        }
        if (next.size() > kMostParts)
            break;  // what is left is drawn whole
        parts = std::move(next);
    }
    return parts;
}

// Replaces each partly hidden command by one command per visible part, with its own indices
// appended to the buffer. Vertices are shared and the old indices stay behind unused. A command
// with no visible part disappears.
void SdlStillLayers::leave_out_hidden(ImDrawList* dl) const {
    if (solids_.empty())
        return;
    ImVector<ImDrawCmd> cmds;
    const int size_before = dl->IdxBuffer.Size;
    for (int ci = 0; ci < dl->CmdBuffer.Size; ++ci) {
        const ImDrawCmd c = dl->CmdBuffer[ci];
        if (c.UserCallback || c.ElemCount == 0) {
            cmds.push_back(c);
            continue;
        }
        const std::vector<ImVec4> parts = unhidden(c.ClipRect);
        if (parts.size() == 1 && parts[0].x == c.ClipRect.x && parts[0].y == c.ClipRect.y &&
            parts[0].z == c.ClipRect.z && parts[0].w == c.ClipRect.w) {
            cmds.push_back(c);
            continue;
        }
        // Each part gets the triangles that reach it: the renderer would hand every triangle of
        // the command to the rasteriser once per part, though only the ones within it show. A
        // part's scissor is its rectangle rounded to whole pixels, so a triangle is kept when
        // its bounds come within a pixel of the part.
        for (const ImVec4& part : parts) {
            ImDrawCmd piece = c;
            piece.ClipRect = part;
            piece.IdxOffset = (unsigned)dl->IdxBuffer.Size;
            for (unsigned i = 0; i + 2 < c.ElemCount; i += 3) {
                // Read through the buffer's data each time: appending may move it.
                const ImDrawIdx* idx = dl->IdxBuffer.Data + c.IdxOffset + i;
                const ImDrawVert* v = dl->VtxBuffer.Data + c.VtxOffset;
                const ImVec2 a = v[idx[0]].pos, b = v[idx[1]].pos, d = v[idx[2]].pos;
                const float x0 = std::min({a.x, b.x, d.x}), x1 = std::max({a.x, b.x, d.x});
                const float y0 = std::min({a.y, b.y, d.y}), y1 = std::max({a.y, b.y, d.y});
                if (x1 < part.x - 1 || x0 > part.z + 1 || y1 < part.y - 1 || y0 > part.w + 1)
                    continue;
                // Copied out first, because the first push_back may reallocate the buffer that idx
                // points into.
                const ImDrawIdx tri[3] = {idx[0], idx[1], idx[2]};
                dl->IdxBuffer.push_back(tri[0]);
                dl->IdxBuffer.push_back(tri[1]);
                dl->IdxBuffer.push_back(tri[2]);
            }
            piece.ElemCount = (unsigned)dl->IdxBuffer.Size - piece.IdxOffset;
            if (piece.ElemCount > 0)
                cmds.push_back(piece);
        }
    }
    dl->CmdBuffer.swap(cmds);
    // The frame's total was counted before this list grew, and a backend may size its index buffer
    // by it.
    if (ImDrawData* frame = ImGui::GetDrawData())
        frame->TotalIdxCount += dl->IdxBuffer.Size - size_before;
}

// Returns the pixel area filled while painting, 0 when no layer was new.
double SdlStillLayers::paint_pending() {
    leave_out_hidden(ImGui::GetBackgroundDrawList());
    // Walks backwards so that an erase shifts only entries already visited.
    for (size_t i = layers_.size(); i-- > 0;) {
        if (!layers_[i].used) {
            SDL_DestroyTexture(layers_[i].tex);
            layers_.erase(layers_.begin() + (std::ptrdiff_t)i);
        }
    }
    double filled = 0;
    bool textures_current = false;
    for (Layer& l : layers_) {
        l.used = false;
        if (!l.geometry)
            continue;
        // The draw data built below carries no texture list, so the backend would not upload
        // pending atlas changes itself. Once per call is enough.
        if (!textures_current) {
            // The painting samples the font atlas (its white pixel, its anti-aliased lines).
            for (ImTextureData* tex : ImGui::GetPlatformIO().Textures)
                if (tex->Status != ImTextureStatus_OK)
                    ImGui_ImplSDLRenderer3_UpdateTexture(tex);
            textures_current = true;
        }
        ImDrawList& dl = *l.geometry;
        // Into the texture's own pixels: whole-pixel moves keep every vertex exact.
        for (ImDrawVert& v : dl.VtxBuffer) {
            v.pos.x -= l.origin.x;
            v.pos.y -= l.origin.y;
        }
        for (ImDrawCmd& c : dl.CmdBuffer)
            c.ClipRect = ImVec4(c.ClipRect.x - l.origin.x, c.ClipRect.y - l.origin.y, c.ClipRect.z - l.origin.x,
                                c.ClipRect.w - l.origin.y);
        ImDrawData dd;
        dd.Valid = true;
        dd.CmdLists.push_back(&dl);
        dd.CmdListsCount = 1;
        dd.TotalVtxCount = dl.VtxBuffer.Size;
        dd.TotalIdxCount = dl.IdxBuffer.Size;
        dd.DisplayPos = ImVec2(0, 0);
        dd.DisplaySize = ImVec2((float)l.w, (float)l.h);
        dd.FramebufferScale = ImVec2(1, 1);
        SDL_Texture* target = SDL_GetRenderTarget(renderer_);
        SDL_SetRenderTarget(renderer_, l.tex);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        ImGui_ImplSDLRenderer3_RenderDrawData(&dd, renderer_);
        // Has to happen before the previous target is restored, as it reads the current one.
        SDL_Texture* straight = software_ ? straight_alpha_copy(l.tex) : nullptr;
        SDL_SetRenderTarget(renderer_, target);
        if (straight) {
            // The frame's draw lists show the image under its new texture.
            const ImTextureID was = (ImTextureID)(std::intptr_t)l.tex, now = (ImTextureID)(std::intptr_t)straight;
            // The frame's commands already hold the old id, and that texture is destroyed next.
            // Commands whose reference goes through _TexData are left alone.
            if (const ImDrawData* frame = ImGui::GetDrawData())
                for (ImDrawList* list : frame->CmdLists)
                    for (ImDrawCmd& c : list->CmdBuffer)
                        if (!c.TexRef._TexData && c.TexRef._TexID == was)
                            c.TexRef._TexID = now;
            SDL_DestroyTexture(l.tex);
            l.tex = straight;
        }
        // Counts the clear as one full fill plus the triangles; dd points at the geometry, so this
        // precedes the reset.
        filled += (double)l.w * l.h + draw_data_fill(&dd);
        l.geometry.reset();
    }
    // Solid rectangles hold for one frame only and must be reported anew in the next.
    solids_.clear();
    return filled;
}

namespace {

// Area of the triangle (a, b, c) clipped to the rectangle (x0, y0)-(x1, y1).
double clipped_area(ImVec2 a, ImVec2 b, ImVec2 c, float x0, float y0, float x1, float y1) {
    // Clips against one edge at a time, swapping the two buffers. Each edge adds at most one
    // corner to a convex shape, so a triangle ends with no more than 7 and fits in 9.
    ImVec2 buf[2][9];
    int n = 3;
    buf[0][0] = a;
    buf[0][1] = b;
    buf[0][2] = c;
    int cur = 0;
    // Each edge of the rectangle: keep the side where `inside` is true.
    for (int edge = 0; edge < 4 && n > 0; ++edge) {
        auto dist = [&](ImVec2 p) {
            switch (edge) {
            case 0: return p.x - x0;
            case 1: return x1 - p.x;
            case 2: return p.y - y0;
            default: return y1 - p.y;
            }
        };
        const ImVec2* in = buf[cur];
        ImVec2* out = buf[cur ^ 1];
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const ImVec2 p = in[i], q = in[(i + 1) % n];
            const float dp = dist(p), dq = dist(q);
            if (dp >= 0)
                out[m++] = p;
            // The signs differ, so the divisor is not zero. Distances 2 and -6 give u = 0.25, a
            // quarter of the way from p to q.
            if ((dp >= 0) != (dq >= 0)) {
                const float u = dp / (dp - dq);
                out[m++] = ImVec2(p.x + (q.x - p.x) * u, p.y + (q.y - p.y) * u);
            }
        }
        n = m;
        cur ^= 1;
    }
    // Shoelace sum; its sign depends on the winding, which the absolute value removes. An empty
    // polygon gives 0.
    double twice = 0;
    for (int i = 0; i < n; ++i) {
        const ImVec2 p = buf[cur][i], q = buf[cur][(i + 1) % n];
        twice += (double)p.x * q.y - (double)q.x * p.y;
    }
    return std::fabs(twice) / 2;
}

}  // namespace

// Sums the visible area of every triangle, so pixels covered several times count several times.
double draw_data_fill(const ImDrawData* dd) {
    double total = 0;
    const float dx0 = dd->DisplayPos.x, dy0 = dd->DisplayPos.y;
    const float dx1 = dx0 + dd->DisplaySize.x, dy1 = dy0 + dd->DisplaySize.y;
    for (const ImDrawList* dl : dd->CmdLists) {
        for (const ImDrawCmd& c : dl->CmdBuffer) {
            if (c.UserCallback)
                continue;
            const float x0 = std::max(c.ClipRect.x, dx0), y0 = std::max(c.ClipRect.y, dy0);
            const float x1 = std::min(c.ClipRect.z, dx1), y1 = std::min(c.ClipRect.w, dy1);
            if (x1 <= x0 || y1 <= y0)
                continue;
            const ImDrawVert* v = dl->VtxBuffer.Data + c.VtxOffset;
            const ImDrawIdx* idx = dl->IdxBuffer.Data + c.IdxOffset;
            for (unsigned i = 0; i + 2 < c.ElemCount; i += 3)
                total += clipped_area(v[idx[i]].pos, v[idx[i + 1]].pos, v[idx[i + 2]].pos, x0, y0, x1, y1);
        }
    }
    return total;
}

void FrameStats::print() const {
    if (frames <= 0)
        return;
    // Sums become averages here, except the painting time, printed as a total. `fill` and `area`
    // are divided directly, so both must cover the same frames. 60,000,000 ns of building over 120
    // frames prints as 0.500 ms.
    const double n = (double)frames;
    std::fprintf(stderr,
                 "launcher: frame stats: %ld frames, fill %.0f px per frame (%.2fx the window), build %.3f ms and "
                 "submit %.3f ms per frame, layers painted in %.1f ms\n",
                 frames, fill / n, area > 0 ? fill / area : 0.0, build_ns / n / 1e6, submit_ns / n / 1e6, paint_ns / 1e6);
}
