// The immediate-mode GUI's repaint on the OpenGL ES device (surfaceless EGL, the software
// rasteriser): the clip stack's projection places a clip's coordinates on the display, and style
// backgrounds drawn through the clip material stop at the clip's visible rect, with the built-in GUI
// shaders stored, read back and registered as every data folder carries them.
//
// Set-up: a 32 x 32 display and back buffer; a clip at (8, 4) of 16 x 20 points; backgrounds are
// point-sampled 4 x 4 textures of one colour. Read-backs are bottom row first.
//
// Tolerance: every 8-bit channel read back lies within 2 of the value it should show.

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
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Mono/Serialization/GUIStyleValues.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr int kSide = 32;
const Rgba kBackground{10, 20, 30, 255};

class SquareScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return kSide; }
    int32_t GetHeight() const override { return kSide; }
};

class GUIRepaintOnGLES : public GLESSampleShaderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kSide, kSide, true);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(RegisterShader(&BuildInternalGUITextureShader));
        ASSERT_TRUE(RegisterShader(&BuildInternalGUITextureClipShader));
        SetScreenManager(&screen);
        ASSERT_TRUE(CreateGUIStates());
        state = GetGUIStateForDisplay(0);
    }
    void TearDown() override
    {
        DestroyGUIStates();
        SetScreenManager(nullptr);
        for (Object* made :
             {static_cast<Object*>(GetGUIBlendMaterial()), static_cast<Object*>(GetGUIClipTexture()),
              static_cast<Object*>(GetGUITextureMaterial())})
            if (made != nullptr)
                DeleteObjectInternal(made);
        ForgetGUIMaterials();
        ClearGUITextureMaterials();
        ResetGUIDrawingState();
        ClearGlobalShaderProperties();
        StopDevice(false);
    }
    bool RegisterShader(bool (*build)(DescribedShaderAsset&, std::string&))
    {
        DescribedShaderAsset asset;
        std::string error;
        ShaderBlobTable table;
        if (!build(asset, error) || !BuildShaderBlobTable(asset.programs, table))
        {
            ADD_FAILURE() << error;
            return false;
        }
        Shader* written = Make<Shader>();
        *written->GetParsedForm() = asset.parsed;
        const std::vector<uint8_t> bytes = WriteShaderObjectBytes(*written, table, 0);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.assign(bytes.data(), bytes.data() + bytes.size());
        Shader* shader = Make<Shader>();
        if (!ReadObjectFromMemory(*shader, stored, 0))
            return false;
        shader->AwakeFromLoad(kAwakeFromCode);
        NameToObjectMapInsert(mapper->GetShaders(), PPtr<Shader>(shader), core::string(shader->GetName()));
        NameToObjectMapRebuild(mapper->GetShaders());
        return true;
    }
    Texture2D* SolidTexture(const Rgba& colour)
    {
        Texture2D* texture = Make<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1));
        uint8_t* texels = texture->GetSharedData()->imageData.data();
        for (int i = 0; i < 16; ++i)
        {
            texels[i * 4 + 0] = uint8_t(colour.r);
            texels[i * 4 + 1] = uint8_t(colour.g);
            texels[i * 4 + 2] = uint8_t(colour.b);
            texels[i * 4 + 3] = uint8_t(colour.a);
        }
        texture->GetSettings().m_FilterMode = kTexFilterPoint;
        texture->GetSettings().m_WrapU = texture->GetSettings().m_WrapV = kTexWrapClamp;
        texture->UploadTexture(0);
        return texture;
    }
    std::vector<uint8_t> Read()
    {
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        return pixels;
    }
    // The pixel at display column x, row y (rows counted from the top).
    static ::testing::AssertionResult At(const std::vector<uint8_t>& pixels, int x, int y,
                                         const Rgba& expected)
    {
        return PixelNear(&pixels[size_t((kSide - 1 - y) * kSide + x) * 4], expected, 2);
    }

    SquareScreen screen;
    GUIState* state = nullptr;
};

TEST_F(GUIRepaintOnGLES, BackgroundsDrawInTheClipsCoordinatesAndStopAtItsVisibleRect)
{
    LogCapture capture;
    RenderTextureSetActive(nullptr);
    device->Clear(kGLClearAll, ColorRGBAf(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f), 1.0f, 0);
    GUIEvent repaint(0);
    repaint.type = kGUIEventRepaint;
    state->SetEvent(repaint);
    GUIClipState& clips = state->GetClipState();
    clips.BeginOnGUI(state->GetEvent());
    EXPECT_EQ(GetGUITargetSize().x, float(kSide));
    clips.Push(state->GetEvent(), Rectf(8, 4, 16, 20), Vector2f(0, 0), Vector2f(0, 0), false);

    GUIStyleValues red;
    red.m_States[0].m_Background.SetInstanceID(SolidTexture(Rgba{255, 0, 0, 255})->GetInstanceID());
    GUIStyleValues green;
    green.m_States[0].m_Background.SetInstanceID(SolidTexture(Rgba{0, 255, 0, 255})->GetInstanceID());
    const GUIContent none;
    // A background far larger than the clip, then a small one at the clip's own origin.
    DrawGUIStyle(red, Rectf(-8, -8, 48, 48), none, false, false, false, false);
    DrawGUIStyle(green, Rectf(0, 0, 4, 4), none, false, false, false, false);
    clips.Pop(state->GetEvent());
    clips.EndOnGUI(state->GetEvent());
    EXPECT_EQ(GetGUITargetSize().x, 0.0f);

    const std::vector<uint8_t> frame = Read();
    const Rgba redPixel{255, 0, 0, 255}, greenPixel{0, 255, 0, 255};
    for (const auto& p : {std::pair{8, 4}, std::pair{11, 7}})
        EXPECT_TRUE(At(frame, p.first, p.second, greenPixel)) << p.first << "," << p.second;
    for (const auto& p :
         {std::pair{12, 4}, std::pair{23, 4}, std::pair{8, 23}, std::pair{23, 23}, std::pair{8, 8}})
        EXPECT_TRUE(At(frame, p.first, p.second, redPixel)) << p.first << "," << p.second;
    for (const auto& p : {std::pair{7, 10}, std::pair{24, 10}, std::pair{15, 3}, std::pair{15, 24},
                          std::pair{0, 0}, std::pair{31, 31}})
        EXPECT_TRUE(At(frame, p.first, p.second, kBackground)) << p.first << "," << p.second;
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
} // namespace
