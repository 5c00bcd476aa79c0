// Halos drawn on the OpenGL ES device (surfaceless EGL, the software rasteriser) with the sample
// halo shader of Tools/Shaders, stored and read back as the player reads it: the figure through the
// dynamic vertex buffer's geometry jobs, the vertex colour times the falloff texture's alpha added to
// what the target holds, the fade near the camera, and the halos that are left out.
//
// Set-up: a 32 x 32 back buffer, an orthographic projection over 8 x 8 view units (4 pixels a unit),
// a halo of size 2 (its figure a 16-pixel square) and a point-sampled 8 x 8 falloff whose alpha is
// 255 on the middle 4 x 4 texels and 0 elsewhere, so pixels 12 to 19 of the square are lit.
//
// Tolerance: every 8-bit channel read back lies within 2 of the value it should show (pixel
// centres never fall on a texel or figure edge in these sizes).
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/HaloRendering.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
constexpr int kSide = 32;
constexpr int kTolerance = 2;

::testing::AssertionResult Near(const uint8_t* pixel, const Rgba& expected)
{
    return PixelNear(pixel, expected, kTolerance);
}

class HaloOnGLES : public GLESSampleShaderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kSide, kSide);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(MakeMaterial());
        MakeFalloff();
        Matrix4x4f projection;
        Matrix4x4SetOrtho(projection, -4.0f, 4.0f, -4.0f, 4.0f, 0.1f, 100.0f);
        device->SetProjectionMatrix(projection);
    }
    void TearDown() override
    {
        GetGlobalShaderProperties().SetTextureObject(FastPropertyNameFromString("_HaloFalloff"), nullptr);
        StopDevice(true);
    }
    bool MakeMaterial()
    {
        material = MakeSampleMaterial("sample-halo.json", "Vantorel/Sample Halo");
        return material != nullptr;
    }
    void MakeFalloff()
    {
        Texture2D* texture = Make<Texture2D>();
        ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatAlpha8, 0, 1, 1));
        uint8_t* texels = texture->GetSharedData()->imageData.data();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                texels[y * 8 + x] = (x >= 2 && x < 6 && y >= 2 && y < 6) ? 255 : 0;
        texture->GetSettings().m_FilterMode = kTexFilterPoint;
        texture->GetSettings().m_WrapU = texture->GetSettings().m_WrapV = kTexWrapClamp;
        texture->UploadTexture(0);
        GetGlobalShaderProperties().SetTextureObject(FastPropertyNameFromString("_HaloFalloff"), texture);
    }
    // Clears to the background, draws the halos, reads the frame back (bottom row first).
    std::vector<uint8_t> Draw(std::vector<HaloInstance> halos, const HaloView& view, uint32_t& drawn)
    {
        RenderTextureSetActive(nullptr);
        device->Clear(kGLClearAll, ColorRGBAf(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 0.0f), 1.0f, 0);
        drawn = DrawHalos(*device, *material, halos.data(), halos.size(), view);
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        return pixels;
    }
    static const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[size_t(y * kSide + x) * 4];
    }
    static HaloView IdentityView()
    {
        HaloView view;
        Matrix4x4fSetIdentity(view.viewMatrix);
        return view;
    }

    Material* material = nullptr;
};

HaloInstance HaloAt(float x, float y, float z, ColorRGBA32 color, uint32_t layer = 1)
{
    HaloInstance halo;
    halo.worldPosition = Vector3f(x, y, z);
    halo.color = color;
    halo.size = 2.0f;
    halo.layerMask = layer;
    return halo;
}

TEST_F(HaloOnGLES, AHaloAddsItsColourTimesTheFalloffToTheTarget)
{
    LogCapture capture;
    const Rgba background{10, 20, 30, 0};
    // Fading: at view depth -1.5 sizes every channel is scaled by (128 + 1) / 256.
    struct Case
    {
        float z;
        uint32_t layer;
        uint32_t drawn;
        Rgba lit;
    };
    const Case cases[] = {
        {-10.0f, 1, 1, {210, 120, 80, 255}},
        {-3.0f, 1, 1, {10 + 100, 20 + 50, 30 + 25, 128}},
        {-1.5f, 1, 0, background}, // its sphere reaches behind the camera
        {-10.0f, 1u << 5, 0, background},
    };
    for (const Case& c : cases)
    {
        HaloView view = IdentityView();
        view.cullingMask = 0x1Fu;
        uint32_t drawn = 0;
        const std::vector<uint8_t> frame =
            Draw({HaloAt(0.0f, 0.0f, c.z, ColorRGBA32(200, 100, 50, 255), c.layer)}, view, drawn);
        EXPECT_EQ(drawn, c.drawn) << c.z;
        // The lit middle of the figure, its unlit rim, and outside the figure.
        for (int p : {12, 15, 16, 19})
            EXPECT_TRUE(Near(At(frame, p, p), c.lit)) << c.z << " pixel " << p;
        for (int p : {9, 22})
            EXPECT_TRUE(Near(At(frame, p, 16), background)) << c.z << " rim " << p;
        EXPECT_TRUE(Near(At(frame, 2, 2), background)) << c.z;
    }
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

TEST_F(HaloOnGLES, HalosFollowTheViewMatrixAndSeveralBatchesDrawTogether)
{
    LogCapture capture;
    // A view moved two units right: a halo at world x = 2 lands in the middle.
    HaloView view = IdentityView();
    view.viewMatrix.Get(0, 3) = -2.0f;
    // 70 halos: two batches; all but the first behind the camera.
    std::vector<HaloInstance> halos;
    halos.push_back(HaloAt(2.0f, 0.0f, -10.0f, ColorRGBA32(0, 200, 0, 255)));
    for (int i = 0; i < 68; ++i)
        halos.push_back(HaloAt(0.0f, 0.0f, 5.0f, ColorRGBA32(255, 255, 255, 255)));
    halos.push_back(HaloAt(2.0f, 0.0f, -20.0f, ColorRGBA32(100, 0, 0, 255)));
    for (int i = 0; i < 64; ++i)
        halos.push_back(HaloAt(-100.0f, 0.0f, -10.0f, ColorRGBA32(0, 0, 40, 255))); // off to the side
    uint32_t drawn = 0;
    const std::vector<uint8_t> frame = Draw(halos, view, drawn);
    EXPECT_EQ(drawn, 66u);
    // Both halos in the middle add up; the ones off to the side leave the frame as it was.
    EXPECT_TRUE(Near(At(frame, 16, 16), Rgba{110, 220, 30, 255}));
    EXPECT_TRUE(Near(At(frame, 2, 16), Rgba{10, 20, 30, 0}));
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
} // namespace
