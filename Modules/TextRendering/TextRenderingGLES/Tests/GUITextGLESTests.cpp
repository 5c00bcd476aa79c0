// The screen text drawn on the OpenGL ES device (surfaceless EGL, the software rasteriser): its
// cached mesh lands at the pixel its offset names, every glyph a quad of the text's colour, the
// gaps between glyphs left as they were; the text shader is stored and read back as every data
// folder carries it.
//
// Set-up: a 64 x 64 display and back buffer cleared to (10, 20, 30); the box font (every glyph a
// 5 x 7 box with an advance of 6, ascent 8) over a white texture; "ab" in red, pixel correct, anchor
// upper left, at the pixel offset (8, 40) of a text without a transform. Its first line's glyph
// boxes then cover rows 32 to 38 (counted from the bottom) and columns 8 to 12 ("a") and 14 to 18
// ("b"). Read-backs are bottom row first.
//
// Tolerance: every 8-bit colour channel read back lies within 2 of the value it should show.

// This program reads no sample shader files.
#define SAMPLE_SHADERS ""

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/TextRendering/Public/Tests/BoxFont.h"
#include "Modules/TextRendering/TextMeshCache.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/ScreenManager.h"

namespace
{
constexpr int kSide = 64;
const Rgba kRed{255, 0, 0, 255};
const Rgba kBackground{10, 20, 30, 0};

class SquareScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return kSide; }
    int32_t GetHeight() const override { return kSide; }
};

class GUITextOnGLES : public GLESSampleShaderTest
{
protected:
    bool RegisterMoreClasses() override
    {
        return RegisterMeshClass("Core") && Component::RegisterClass("Core") &&
               Behaviour::RegisterBehaviourClass("Core") && GUIElement::RegisterGUIElementClass("Core") &&
               Font::RegisterFontClass() && GUIText::RegisterGUITextClass();
    }
    void SetUp() override
    {
        StartDevice(kSide, kSide, false);
        ASSERT_FALSE(HasFatalFailure());
        SetScreenManager(&screen);
        Shader* shader = ReadBackBuiltinShader(&BuildInternalTextShader, "Vantorel/Text");
        ASSERT_NE(shader, nullptr);
        material = MaterialCreateWithShader(shader, 0);
        made.push_back(material);
        Texture2D* white = Make<Texture2D>();
        ASSERT_TRUE(white->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1));
        std::fill(white->GetSharedData()->imageData.begin(), white->GetSharedData()->imageData.end(), 255);
        white->UploadTexture(0);
        MaterialSetTextureProperty(*material, FastPropertyNameFromString("_MainTex"), white);
        font = Make<Font>();
        MakeIntoBoxFont(*font);
        font->SetMaterial(material);
    }
    void TearDown() override
    {
        ClearTextMeshCache();
        for (size_t i = made.size(); i-- > 0;)
            DeleteObjectInternal(made[i]);
        SetScreenManager(nullptr);
        StopDevice(false);
    }
    GUIText* NewText(const char* content)
    {
        GUIText* text = Make<GUIText>();
        text->Reset();
        text->SetText(core::string(content));
        text->SetFont(font);
        text->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        text->SetPixelOffset(Vector2f(8.0f, 40.0f));
        return text;
    }
    std::vector<uint8_t> DrawAndRead(GUIText& text)
    {
        device->Clear(kGfxClearAll, ColorRGBAf(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 0.0f), 1.0f, 0);
        text.RenderGUIElement(Rectf(0.0f, 0.0f, float(kSide), float(kSide)), GUIRenderArguments());
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        return pixels;
    }
    // The colour channels of the pixel at column x, row y (from the bottom).
    static ::testing::AssertionResult At(const std::vector<uint8_t>& pixels, int x, int y,
                                         const Rgba& expected)
    {
        const uint8_t* pixel = &pixels[(size_t(y) * kSide + size_t(x)) * 4];
        const uint8_t opaque[4] = {pixel[0], pixel[1], pixel[2], uint8_t(expected.a)};
        return PixelNear(opaque, expected, 2) << " at (" << x << ", " << y << ")";
    }

    SquareScreen screen;
    Font* font = nullptr;
    Material* material = nullptr;
    std::vector<Object*> made;
};

TEST_F(GUITextOnGLES, TheGlyphsLandAtTheOffsetInTheTextsColour)
{
    GUIText* text = NewText("ab");
    const std::vector<uint8_t> pixels = DrawAndRead(*text);
    const struct
    {
        int x, y;
        const Rgba& colour;
        const char* what;
    } cases[] = {
        {8, 32, kRed, "a's lower left"},         {12, 38, kRed, "a's upper right"},
        {14, 35, kRed, "b's left edge"},         {18, 35, kRed, "b's right edge"},
        {13, 35, kBackground, "the gap"},        {19, 35, kBackground, "after b"},
        {7, 35, kBackground, "before a"},        {10, 39, kBackground, "above the glyphs"},
        {10, 31, kBackground, "below the line"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(At(pixels, c.x, c.y, c.colour)) << c.what;
    EXPECT_EQ(GetTextMeshCacheCount(), 1u) << "drawn through the cache";
}

TEST_F(GUITextOnGLES, CentredLinesAreDrawnAroundTheBlocksMiddle)
{
    // "abcd" over "ab": the block is 24 wide from column 8; the short line's 12 pixels sit in its
    // middle, columns 14 to 25.
    GUIText* text = NewText("abcd\nab");
    text->SetAlignment(1);
    const std::vector<uint8_t> pixels = DrawAndRead(*text);
    const int secondLine = 35 - int(kBoxLineSpacing);
    EXPECT_TRUE(At(pixels, 8, 35, kRed)) << "the long line starts at the block's left edge";
    EXPECT_TRUE(At(pixels, 13, secondLine, kBackground)) << "left of the centred short line";
    EXPECT_TRUE(At(pixels, 14, secondLine, kRed)) << "the short line's first glyph";
    EXPECT_TRUE(At(pixels, 24, secondLine, kRed)) << "the short line's last glyph";
    EXPECT_TRUE(At(pixels, 26, secondLine, kBackground)) << "right of the short line";
}

TEST_F(GUITextOnGLES, AnEmptyTextLeavesTheFrameAsItWas)
{
    GUIText* text = NewText("");
    const std::vector<uint8_t> pixels = DrawAndRead(*text);
    for (int y = 0; y < kSide; y += 7)
        for (int x = 0; x < kSide; x += 7)
            ASSERT_TRUE(At(pixels, x, y, kBackground));
    EXPECT_EQ(GetTextMeshCacheCount(), 0u);
}
} // namespace
