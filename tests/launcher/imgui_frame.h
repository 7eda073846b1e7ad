#pragma once
// A Dear ImGui context without a display, for drawing tests: the default font, a 1280 x 800
// display and one frame in progress with one window whose draw list the test reads.
#include <imgui.h>

// Creates the Dear ImGui context of a drawing test (1280 x 800, no ini file, 60 frames a second)
// and gives its default font.
inline ImFont* imgui_test_context() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 800);
    io.DeltaTime = 1.0f / 60;
    // Glyphs are baked on demand; no texture is ever uploaded in these tests.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    return io.Fonts->AddFontDefault();
}

struct ImGuiFrame {
    ImGuiFrame() {
        font = imgui_test_context();
        ImGuiIO& io = ImGui::GetIO();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    }
    ~ImGuiFrame() {
        ImGui::End();
        ImGui::EndFrame();
        ImGui::DestroyContext();
    }
    ImGuiFrame(const ImGuiFrame&) = delete;
    ImGuiFrame& operator=(const ImGuiFrame&) = delete;

    ImFont* font = nullptr;
};
