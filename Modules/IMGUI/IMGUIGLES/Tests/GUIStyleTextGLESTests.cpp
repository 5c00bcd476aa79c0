// A style's text drawn on the OpenGL ES device (surfaceless EGL, the software rasteriser): the text
// module's generator lays the content's text out in the style's text rect and the clip-text material
// draws its mesh, in the state's text colour, placed by the alignment and cut by the style's text
// clipping and by the clip's visible rect.
//
// Set-up: a 64 x 32 display; the box font (every character a 5 x 7 box, advance 6) with a white
// point-sampled texture; the label's text colour is pure green on a dark background, so a pixel is
// "text" when its green channel is above 128. Read-backs are bottom row first.

// This program reads no sample shader files.
#define SAMPLE_SHADERS ""

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/GUIControls.h"
#include "Modules/IMGUI/GUIMaterials.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/GUIStyleMeasure.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/Tests/BoxFont.h"
#include "Modules/TextRendering/TextMeshCache.h"
#include "Modules/TextRendering/TextRenderingModule.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Mono/Serialization/GUIStyleValues.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr int kWidth = 64;
constexpr int kHeight = 32;

class WideScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return kWidth; }
    int32_t GetHeight() const override { return kHeight; }
};

// The text pixels of a frame: their count and bounds in display columns and rows from the top.
struct TextPixels
{
    int count = 0;
    int minX = kWidth, minY = kHeight, maxX = -1, maxY = -1;
};

class GUIStyleTextOnGLES : public GLESSampleShaderTest
{
protected:
    bool RegisterMoreClasses() override { return RegisterMeshClass("Core") && Font::RegisterFontClass(); }
    void SetUp() override
    {
        StartDevice(kWidth, kHeight, true);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(RegisterShader(&BuildInternalGUITextureShader, kGUITextureShaderName));
        ASSERT_TRUE(RegisterShader(&BuildInternalGUITextureClipShader, kGUITextureClipShaderName));
        ASSERT_TRUE(RegisterShader(&BuildInternalGUITextureClipTextShader, kGUITextureClipTextShaderName));
        SetScreenManager(&screen);
        ASSERT_TRUE(CreateGUIStates());
        state = GetGUIStateForDisplay(0);
        startedText = StartTextRenderingModule();
        ASSERT_NE(GetTextRenderingModule(), nullptr);
        font = Make<Font>();
        MakeIntoBoxFont(*font);
        font->SetTexture(WhiteTexture());
        label.m_Font.SetInstanceID(font->GetInstanceID());
        label.m_States[0].m_TextColor = StoredColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    }
    void TearDown() override
    {
        ClearTextMeshCache();
        if (startedText)
            StopTextRenderingModule();
        DestroyGUIStates();
        SetScreenManager(nullptr);
        for (Object* made :
             {static_cast<Object*>(GetGUIBlendMaterial()), static_cast<Object*>(GetGUIClipTextMaterial()),
              static_cast<Object*>(GetGUIClipTexture()), static_cast<Object*>(GetGUITextureMaterial())})
            if (made != nullptr)
                DeleteObjectInternal(made);
        ForgetGUIMaterials();
        ClearGUITextureMaterials();
        ResetGUIDrawingState();
        ClearGlobalShaderProperties();
        StopDevice(false);
    }
    // The built-in shader read back as the player reads it and found by its name.
    bool RegisterShader(bool (*build)(DescribedShaderAsset&, std::string&), const char* name)
    {
        Shader* shader = ReadBackBuiltinShader(build, name);
        if (shader == nullptr)
            return false;
        NameToObjectMapInsert(mapper->GetShaders(), PPtr<Shader>(shader), core::string(shader->GetName()));
        NameToObjectMapRebuild(mapper->GetShaders());
        return true;
    }
    Texture2D* WhiteTexture()
    {
        Texture2D* texture = Make<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1));
        std::fill(texture->GetSharedData()->imageData.begin(), texture->GetSharedData()->imageData.end(),
                  255);
        texture->GetSettings().m_FilterMode = kTexFilterPoint;
        texture->GetSettings().m_WrapU = texture->GetSettings().m_WrapV = kTexWrapClamp;
        texture->UploadTexture(0);
        return texture;
    }
    // One repaint drawing the label's content in the rect, inside a clip of `clip` when it is given.
    TextPixels Draw(const GUIStyleValues& style, const Rectf& rect, const char16_t* text,
                    const Rectf* clip = nullptr)
    {
        RenderTextureSetActive(nullptr);
        device->Clear(kGLClearAll, ColorRGBAf(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f), 1.0f, 0);
        GUIEvent repaint(0);
        repaint.type = kGUIEventRepaint;
        state->SetEvent(repaint);
        GUIClipState& clips = state->GetClipState();
        clips.BeginOnGUI(state->GetEvent());
        if (clip != nullptr)
            clips.Push(state->GetEvent(), *clip, Vector2f(0, 0), Vector2f(0, 0), false);
        GUIContent content;
        content.text.assign(text, text + std::char_traits<char16_t>::length(text));
        // Inside a clip the rect is in the clip's coordinates.
        const Rectf local =
            clip != nullptr ? Rectf(rect.x - clip->x, rect.y - clip->y, rect.width, rect.height) : rect;
        DrawGUIStyle(style, local, content, false, false, false, false);
        if (clip != nullptr)
            clips.Pop(state->GetEvent());
        clips.EndOnGUI(state->GetEvent());

        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kWidth, kHeight, pixels.data(), kWidth, kHeight, 0, 0));
        TextPixels found;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const uint8_t* p = &pixels[size_t((kHeight - 1 - y) * kWidth + x) * 4];
                if (p[1] <= 128)
                    continue;
                EXPECT_LE(p[0], 2) << "a text pixel not in the text colour at " << x << "," << y;
                EXPECT_LE(p[2], 32) << "a text pixel not in the text colour at " << x << "," << y;
                ++found.count;
                found.minX = std::min(found.minX, x), found.maxX = std::max(found.maxX, x);
                found.minY = std::min(found.minY, y), found.maxY = std::max(found.maxY, y);
            }
        return found;
    }

    WideScreen screen;
    GUIState* state = nullptr;
    Font* font = nullptr;
    GUIStyleValues label;
    bool startedText = false;
};

TEST_F(GUIStyleTextOnGLES, ALabelsTextDrawsInsideItsRectInTheTextColour)
{
    LogCapture capture;
    const Rectf rect(6, 5, 40, 14);
    const TextPixels text = Draw(label, rect, u"ab");
    // Two 5 x 7 boxes side by side: at least most of their 70 pixels, all within the rect.
    EXPECT_GE(text.count, 60);
    EXPECT_LE(text.count, 80);
    EXPECT_GE(text.minX, int(rect.x));
    EXPECT_LE(text.maxX, int(rect.x + rect.width) - 1);
    EXPECT_GE(text.minY, int(rect.y));
    EXPECT_LE(text.maxY, int(rect.y + rect.height) - 1);
    // Upper left: the first box starts at the rect's left edge, the second 6 points on.
    EXPECT_EQ(text.minX, int(rect.x));
    EXPECT_EQ(text.maxX, int(rect.x) + 10);
    // The glyph boxes sit on the first line's base line, below its top.
    EXPECT_EQ(text.maxY - text.minY + 1, int(kBoxGlyphHeight));
    EXPECT_EQ(text.maxY, int(rect.y + kBoxAscent) - 1);
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

TEST_F(GUIStyleTextOnGLES, AlignmentMovesTheTextByTheRoomLeftInTheRect)
{
    const Rectf rect(4, 3, 50, 26);
    const TextPixels left = Draw(label, rect, u"abc");
    ASSERT_GT(left.count, 0);
    GUIContent content;
    content.text = u"abc";
    const Vector2f size = GUIStyleCalcSize(label, content);
    const float roomX = rect.width - size.x, roomY = rect.height - size.y;
    const struct
    {
        int32_t alignment;
        float dx, dy;
    } cases[] = {
        {1, roomX * 0.5f, 0.0f},         {2, roomX, 0.0f},  {3, 0.0f, roomY * 0.5f},
        {4, roomX * 0.5f, roomY * 0.5f}, {8, roomX, roomY},
    };
    for (const auto& c : cases)
    {
        GUIStyleValues aligned = label;
        aligned.m_Alignment = c.alignment;
        const TextPixels moved = Draw(aligned, rect, u"abc");
        EXPECT_EQ(moved.count, left.count) << "alignment " << c.alignment;
        EXPECT_NEAR(float(moved.minX - left.minX), c.dx, 1.0f) << "alignment " << c.alignment;
        EXPECT_NEAR(float(moved.minY - left.minY), c.dy, 1.0f) << "alignment " << c.alignment;
        EXPECT_LE(moved.maxX, int(rect.x + rect.width) - 1) << "alignment " << c.alignment;
        EXPECT_LE(moved.maxY, int(rect.y + rect.height) - 1) << "alignment " << c.alignment;
    }
}

TEST_F(GUIStyleTextOnGLES, TextIsCutByTheStylesClippingAndByTheVisibleRect)
{
    // Eight boxes (47 points) in a rect 20 wide: drawn past it without clipping, cut with it.
    const Rectf narrow(8, 6, 20, 14);
    const TextPixels overflowing = Draw(label, narrow, u"abcdefgh");
    EXPECT_EQ(overflowing.maxX, int(narrow.x) + 46);
    GUIStyleValues clipping = label;
    clipping.m_TextClipping = 1;
    const TextPixels cut = Draw(clipping, narrow, u"abcdefgh");
    EXPECT_GT(cut.count, 0);
    EXPECT_EQ(cut.minX, int(narrow.x));
    EXPECT_LE(cut.maxX, int(narrow.x + narrow.width) - 1);
    EXPECT_LT(cut.count, overflowing.count);

    // A clip whose visible rect ends inside the text cuts it at the clip's edge, clipping or not.
    const Rectf clip(0, 0, 30, 32);
    const Rectf wide(8, 6, 56, 14);
    const TextPixels visible = Draw(label, wide, u"abcdefgh", &clip);
    EXPECT_GT(visible.count, 0);
    EXPECT_EQ(visible.minX, int(wide.x));
    EXPECT_LE(visible.maxX, int(clip.x + clip.width) - 1);
}

TEST_F(GUIStyleTextOnGLES, ImageOnlyStylesAndEmptyTextsDrawNoText)
{
    GUIStyleValues imageOnly = label;
    imageOnly.m_ImagePosition = 2;
    EXPECT_EQ(Draw(imageOnly, Rectf(4, 4, 40, 14), u"ab").count, 0);
    EXPECT_EQ(Draw(label, Rectf(4, 4, 40, 14), u"").count, 0);
}
} // namespace
