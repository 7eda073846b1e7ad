// The failure notice's hint box: wrapping, colours and copying, driven frame by frame without a
// display.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "launcher/imgui_frame.h"
#include "launcher/src/ui.h"

namespace {

const std::string kDiskHint =
    "Free space there (or give Fernwick a home on a bigger drive) — or use “Import a build” from another computer, "
    "which needs no compiler and less space.";
const std::string kLongWord = "/home/player/" + std::string(180, 'x') + "/games";

// Removes what the wrapping made, by its marks.
std::string unwrap(const std::string& wrapped, const std::vector<unsigned char>& made) {
    std::string out;
    for (size_t i = 0; i < wrapped.size(); ++i) {
        if (made[i] == 1) out += ' ';
        else if (made[i] == 0) out += wrapped[i];
    }
    return out;
}

class HintBox : public ::testing::Test {
protected:
    HintBox() : font_(imgui_test_context()) {}
    ~HintBox() override { ImGui::DestroyContext(); }

    // One frame with the hint box 500 wide at (100, 100).
    void frame(const std::string& hint) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 800));
        ImGui::Begin("t", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetCursorScreenPos(ImVec2(100, 100));
        ImGui::BeginChild("c", ImVec2(500, 600));
        hint_box("##hint", hint, 400, 1);
        ImGui::EndChild();
        ImGui::End();
        ImGui::Render();
    }
    void keys(std::initializer_list<ImGuiKey> down, const std::string& hint) {
        for (ImGuiKey k : down) ImGui::GetIO().AddKeyEvent(k, true);
        frame(hint);
        for (ImGuiKey k : down) ImGui::GetIO().AddKeyEvent(k, false);
        frame(hint);
    }
    static bool any_vertex(ImU32 col) {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            for (const ImDrawVert& v : w->DrawList->VtxBuffer)
                if (v.col == col) return true;
        return false;
    }

    ImFont* font_ = nullptr;
};

}  // namespace

TEST_F(HintBox, WrapTextKeepsEveryLineWithinTheWidth) {
    frame("");  // a frame gives the font its size
    const float size = ImGui::GetFontSize();
    for (const std::string& text : {kDiskHint, kLongWord, "first line\n\nthird " + kDiskHint, std::string("short")}) {
        for (float width : {60.0f, 200.0f, 480.0f}) {
            SCOPED_TRACE(::testing::Message() << text.substr(0, 20) << " at " << width);
            std::vector<unsigned char> made;
            const std::string wrapped = wrap_text(font_, size, text, width, &made);
            ASSERT_EQ(made.size(), wrapped.size());
            EXPECT_EQ(unwrap(wrapped, made), text);
            size_t start = 0;
            while (start <= wrapped.size()) {
                size_t end = wrapped.find('\n', start);
                if (end == std::string::npos) end = wrapped.size();
                const std::string line = wrapped.substr(start, end - start);
                // A line holds at least one character, and more only while they fit.
                if (ImTextCountCharsFromUtf8(line.c_str(), nullptr) > 1) {
                    EXPECT_LE(font_->CalcTextSizeA(size, 1e9f, 0, line.c_str()).x, width + 0.01f) << line;
                }
                start = end + 1;
            }
        }
    }
    // Breaks fall between words where there are words, and inside a word that cannot fit.
    std::vector<unsigned char> made;
    wrap_text(font_, size, kDiskHint, 200, &made);
    EXPECT_NE(std::find(made.begin(), made.end(), 1), made.end());
    EXPECT_EQ(std::find(made.begin(), made.end(), 2), made.end());
    wrap_text(font_, size, kLongWord, 200, &made);
    EXPECT_NE(std::find(made.begin(), made.end(), 2), made.end());
    // Nothing to wrap: the text as it was.
    EXPECT_EQ(wrap_text(font_, size, "short", 480), "short");
}

TEST_F(HintBox, ShowsTheHintInTheNoticeColoursAndCopiesItAsItWas) {
    const std::string hint = kDiskHint + "\nThen: " + kLongWord;
    frame(hint);
    // The box is filled in the notice's dark brown, not in the toolkit's frame colour.
    ImGuiStyle defaults;
    ImGui::StyleColorsDark(&defaults);
    EXPECT_TRUE(any_vertex(art::rgba(16, 10, 4, 255)));
    EXPECT_FALSE(any_vertex(ImGui::ColorConvertFloat4ToU32(defaults.Colors[ImGuiCol_FrameBg])));
    EXPECT_TRUE(any_vertex(art::kCream));

    // Click into the box, select everything and copy it.
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(150, 115);
    frame(hint);
    io.AddMouseButtonEvent(0, true);
    frame(hint);
    io.AddMouseButtonEvent(0, false);
    frame(hint);
    ImGui::SetClipboardText("");
    keys({ImGuiMod_Ctrl, ImGuiKey_A}, hint);
    keys({ImGuiMod_Ctrl, ImGuiKey_C}, hint);
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), hint);

    // A part of it: from the start to the first wrapped line's end copies the words with their blank.
    keys({ImGuiKey_Home}, hint);  // ctrl-less Home: start of the line
    keys({ImGuiMod_Ctrl, ImGuiKey_Home}, hint);
    keys({ImGuiMod_Shift, ImGuiKey_DownArrow}, hint);
    keys({ImGuiMod_Ctrl, ImGuiKey_C}, hint);
    const std::string part = ImGui::GetClipboardText();
    EXPECT_FALSE(part.empty());
    EXPECT_EQ(part.find('\n'), std::string::npos) << part;
    EXPECT_EQ(hint.rfind(part, 0), 0u) << part;
}
