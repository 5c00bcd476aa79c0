// Lens flares drawn on the OpenGL ES device (surfaceless EGL, the software rasteriser) with the
// sample flare shader of Tools/Shaders, stored and read back as the player reads it: each element's
// quad through the dynamic vertex buffer's vertex jobs, its colour times the texture's image added
// to what the target holds, and flares of different textures drawn in runs.
//
// Set-up: a 32 x 32 back buffer, an orthographic projection over 8 x 8 view units (4 pixels a unit);
// every element has a half extent of one unit (an 8-pixel square) and the textures are 8 x 8 and
// point-sampled, so pixel centres never fall on a texel or quad edge.
//
// Tolerance: every 8-bit channel read back lies within 2 of the value it should show.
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
#include "Runtime/Camera/FlareRendering.h"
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

class FlareOnGLES : public GLESSampleShaderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kSide, kSide);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(MakeMaterial());
        Matrix4x4f projection;
        Matrix4x4SetOrtho(projection, -4.0f, 4.0f, -4.0f, 4.0f, 0.1f, 100.0f);
        device->SetProjectionMatrix(projection);
    }
    void TearDown() override { StopDevice(true); }
    bool MakeMaterial()
    {
        material = MakeSampleMaterial("sample-flare.json", "Vantorel/Sample Flare");
        return material != nullptr;
    }
    // An 8 x 8 point-sampled texture: `inside` on the texels of the lower right quarter (columns 4 to
    // 7 of rows 0 to 3, the first row being v = 0), `outside` elsewhere.
    Texture2D* MakeTexture(const uint8_t inside[4], const uint8_t outside[4])
    {
        Texture2D* texture = Make<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, 1));
        uint8_t* texels = texture->GetSharedData()->imageData.data();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                for (int c = 0; c < 4; ++c)
                    texels[(y * 8 + x) * 4 + c] = (x >= 4 && y < 4) ? inside[c] : outside[c];
        texture->GetSettings().m_FilterMode = kTexFilterPoint;
        texture->GetSettings().m_WrapU = texture->GetSettings().m_WrapV = kTexWrapClamp;
        texture->UploadTexture(0);
        return texture;
    }
    // Clears to the background, draws the records, reads the frame back (bottom row first).
    std::vector<uint8_t> Draw(dynamic_array<FlareDrawRecord>&& records, uint32_t& drawn)
    {
        RenderTextureSetActive(nullptr);
        device->Clear(kGLClearAll, ColorRGBAf(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 0.0f), 1.0f, 0);
        drawn = DrawFlares(*device, *material, std::move(records));
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        return pixels;
    }
    static const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[size_t(y * kSide + x) * 4];
    }
    Material* material = nullptr;
};

FlareDrawRecord RecordAt(float x, Texture2D* texture, int32_t layout, uint32_t image)
{
    FlareDrawRecord record;
    Matrix4x4fSetIdentity(record.viewMatrix);
    Matrix4x4fSetIdentity(record.inverseViewMatrix);
    record.position = Vector3f(x, 0.0f, -10.0f);
    record.brightness = 1.0f;
    record.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    record.textureLayout = layout;
    record.texture = texture;
    record.halfTexelX = record.halfTexelY = 0.5f / 8.0f;
    FlareElement element;
    element.m_ImageIndex = image;
    element.m_Size = 10.0f; // one unit at depth 10
    element.m_Zoom = false;
    element.m_UseLightColor = false;
    element.m_Color = ColorRGBAf(128 / 255.0f, 64 / 255.0f, 1.0f, 1.0f);
    record.elements.push_back(element);
    return record;
}

TEST_F(FlareOnGLES, EachFlareAddsItsImageTimesItsColourInRunsOfTextures)
{
    LogCapture capture;
    const uint8_t white[4] = {255, 255, 255, 255};
    const uint8_t black[4] = {0, 0, 0, 0};
    const uint8_t red[4] = {255, 0, 0, 255};
    // Image 3 of a 2 x 2 layout is the white quarter; the second texture is red all over.
    Texture2D* quarter = MakeTexture(white, black);
    Texture2D* plain = MakeTexture(red, red);
    dynamic_array<FlareDrawRecord> records(kMemTempJobAlloc);
    records.push_back(RecordAt(0.0f, quarter, 3, 3));
    records.push_back(RecordAt(2.5f, plain, 2, 0));
    // A flare of the first texture again: a third run, off the target.
    records.push_back(RecordAt(-40.0f, quarter, 3, 3));
    uint32_t drawn = 0;
    const std::vector<uint8_t> frame = Draw(std::move(records), drawn);
    EXPECT_EQ(drawn, 3u);
    const Rgba background{10, 20, 30, 0};
    // The first quad covers pixels 12 to 19, the second 22 to 29.
    for (int p : {12, 15, 19})
        EXPECT_TRUE(Near(At(frame, p, 16), Rgba{138, 84, 255, 255})) << "first " << p;
    for (int p : {22, 26, 29})
        EXPECT_TRUE(Near(At(frame, p, 16), Rgba{138, 20, 30, 255})) << "second " << p;
    for (int p : {10, 20, 31})
        EXPECT_TRUE(Near(At(frame, p, 16), background)) << "between " << p;
    EXPECT_TRUE(Near(At(frame, 27, 13), Rgba{138, 20, 30, 255})); // the red image is the whole texture
    EXPECT_TRUE(Near(At(frame, 16, 10), background));
    EXPECT_TRUE(Near(At(frame, 16, 21), background));
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

TEST_F(FlareOnGLES, AnElementAtPositionTwoLiesMirroredThroughTheCentre)
{
    LogCapture capture;
    const uint8_t white[4] = {255, 255, 255, 255};
    Texture2D* texture = MakeTexture(white, white);
    FlareDrawRecord record = RecordAt(2.0f, texture, 2, 0);
    record.elements[0].m_Position = 2.0f;
    dynamic_array<FlareDrawRecord> records(kMemTempJobAlloc);
    records.push_back(std::move(record));
    uint32_t drawn = 0;
    const std::vector<uint8_t> frame = Draw(std::move(records), drawn);
    EXPECT_EQ(drawn, 1u);
    // Centred at x = -2: pixels 4 to 11.
    EXPECT_TRUE(Near(At(frame, 8, 16), Rgba{138, 84, 255, 255}));
    EXPECT_TRUE(Near(At(frame, 24, 16), Rgba{10, 20, 30, 0}));
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
} // namespace
