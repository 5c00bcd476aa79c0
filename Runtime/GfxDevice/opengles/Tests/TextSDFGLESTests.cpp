// The distance-field and sprite text shaders of Tools/TextMesh drawn on the OpenGL ES device (surfaceless
// EGL, the software rasteriser). ctest runs the file at each driver level (ES 3.2, 3.0, 2.0).
//
// Set-up: a 64 x 64 back buffer under an orthographic projection of one unit a pixel, and a 64 x 64
// Alpha8 atlas holding the field of a disc of radius 20 texels with a spread of 5: 128 on the
// outline, falling by 128 over 5 texels outwards. A quad over the whole frame maps one texel to one
// pixel, so each pixel centre samples one texel centre and the coverage the shader gives follows
// from that texel alone.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr int kSide = 64;
constexpr float kRadius = 20.0f;
constexpr float kSpread = 5.0f;

// The atlas texel (x, y): 128 on the disc's outline, 128 less per `kSpread` texels outwards.
uint8_t FieldTexel(int x, int y)
{
    const float r = std::hypot(x + 0.5f - kSide / 2.0f, y + 0.5f - kSide / 2.0f);
    const float value = std::round(128.0f - 128.0f * (r - kRadius) / kSpread);
    return uint8_t(std::clamp(value, 0.0f, 255.0f));
}

class TextSDFOnGLES : public GLESSampleShaderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kSide, kSide);
        if (HasFatalFailure())
            return;
        material = MakeSampleMaterial("../TextMesh/text-sdf.json", "Vantorel/Text SDF");
        ASSERT_NE(material, nullptr);
        Texture2D* atlas = Make<Texture2D>();
        ASSERT_TRUE(atlas->InitTexture(kSide, kSide, kTexFormatAlpha8, 0, 1, 1));
        uint8_t* texels = atlas->GetSharedData()->imageData.data();
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                texels[y * kSide + x] = FieldTexel(x, y);
        atlas->GetSettings().m_FilterMode = kTexFilterPoint;
        atlas->GetSettings().m_WrapU = atlas->GetSettings().m_WrapV = kTexWrapClamp;
        atlas->UploadTexture(0);
        MaterialSetTextureProperty(*material, FastPropertyNameFromString("_MainTex"), atlas);
        // The probe material's values: gradient scale 6 and the ratio A the padding rules write for
        // it, (6 - 1) / 6, so the field's 5 texels of spread scale to pixels.
        MaterialSetFloatProperty(*material, FastPropertyNameFromString("_FieldSpread"), 6.0f);
        MaterialSetFloatProperty(*material, FastPropertyNameFromString("_RatioA"), 5.0f / 6.0f);
        MaterialSetColor(*material, FastPropertyNameFromString("_FaceTint"), ColorRGBAf(1, 1, 1, 1));
        // The text shaders depth-test by the canvas's mode, a global an earlier test may have left
        // set: these draws take the mode of a canvas a camera draws, less or equal.
        GetGlobalShaderProperties().SetFloat(FastPropertyNameFromString("durez_GUIZTestMode"), 4.0f);
        Matrix4x4f projection;
        Matrix4x4SetOrtho(projection, 0.0f, float(kSide), 0.0f, float(kSide), 0.1f, 100.0f);
        device->SetProjectionMatrix(projection);
        Matrix4x4f view;
        Matrix4x4fSetIdentity(view);
        device->SetViewMatrix(view);
    }
    void TearDown() override { StopDevice(true); }

    // Clears to transparent black, draws the quad over the frame (vertex colour white, second UV
    // y = `scale`) and reads the frame back.
    std::vector<uint8_t> Draw(float scale)
    {
        RenderTextureSetActive(nullptr);
        device->Clear(kGLClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        ShaderKeywordSet keywords;
        EXPECT_TRUE(MaterialSetPass(*device, *material, 0, keywords, 0));
        const float corners[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
        // Position, colour and the first two texture coordinates.
        device->ImmediateBegin(GfxPrimitiveType::Triangles, (1u << 0) | (1u << 3) | (1u << 4) | (1u << 5));
        for (const auto& corner : corners)
        {
            device->ImmediateColor(1, 1, 1, 1);
            device->ImmediateTexCoord(0, corner[0], corner[1], 0);
            device->ImmediateTexCoord(1, 0, scale, 0);
            device->ImmediateVertex(corner[0] * kSide, corner[1] * kSide, -10.0f);
        }
        device->ImmediateEnd();
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        return pixels;
    }

    Material* material = nullptr;
};

TEST_F(TextSDFOnGLES, TheDiscDrawsFaceInsideClearOutsideAndHalfOnItsEdge)
{
    LogCapture capture;
    const std::vector<uint8_t> frame = Draw(1.0f);
    int inside = 0, outside = 0, edge = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            // Coverage of the texel's distance, the field's 128 per spread giving one unit a pixel.
            const float d = FieldTexel(x, y) / 255.0f;
            const float coverage = std::clamp((d - 0.5f) * 2.0f * kSpread + 0.5f, 0.0f, 1.0f);
            const int expected = int(std::lround(coverage * 255.0f));
            const uint8_t* pixel = &frame[size_t(y * kSide + x) * 4];
            ASSERT_TRUE(PixelNear(pixel, Rgba{expected, expected, expected, expected}, 8))
                << "pixel " << x << ", " << y;
            inside += expected == 255;
            outside += expected == 0;
            edge += expected > 0 && expected < 255;
        }
    // The computed field holds all three kinds of pixel.
    EXPECT_GT(inside, 1000);
    EXPECT_GT(outside, 1000);
    EXPECT_GT(edge, 50);
    // The centre is the face colour; the corners are clear; a pixel on the radius about half.
    EXPECT_TRUE(PixelNear(&frame[size_t(32 * kSide + 32) * 4], Rgba{255, 255, 255, 255}, 0));
    EXPECT_TRUE(PixelNear(&frame[0], Rgba{0, 0, 0, 0}, 0));
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

TEST_F(TextSDFOnGLES, ABoldScaleDrawsTheSameDiscWithoutAWeight)
{
    // A negative second UV y selects the bold weight; with both weights zero the frame is the same.
    MaterialSetFloatProperty(*material, FastPropertyNameFromString("_DilationRegular"), 0.0f);
    MaterialSetFloatProperty(*material, FastPropertyNameFromString("_DilationBold"), 0.0f);
    const std::vector<uint8_t> regular = Draw(1.0f);
    const std::vector<uint8_t> bold = Draw(-1.0f);
    int most = 0;
    for (size_t i = 0; i < regular.size(); ++i)
        most = std::max(most, std::abs(int(regular[i]) - int(bold[i])));
    EXPECT_EQ(most, 0);
    // A bold weight widens the face: the pixel half a texel outside the outline, nearly clear
    // without it, gains coverage (a quarter of the weight, halved, over ten pixels: 0.625).
    MaterialSetFloatProperty(*material, FastPropertyNameFromString("_DilationBold"), 0.5f);
    const std::vector<uint8_t> widened = Draw(-1.0f);
    const size_t justOutside = size_t(32 * kSide + 32 + 20) * 4;
    EXPECT_GT(int(widened[justOutside]), int(regular[justOutside]) + 100);
    EXPECT_LT(int(regular[justOutside]), 16);
}

// The sprite shader: the sheet times the vertex colour, and nothing outside the clip rectangle.
TEST_F(TextSDFOnGLES, TheSpriteShaderTintsTheSheetInsideTheClipRectangle)
{
    LogCapture capture;
    Material* sprite = MakeSampleMaterial("../TextMesh/text-sprite.json", "Vantorel/Text Sprite");
    ASSERT_NE(sprite, nullptr);
    Texture2D* sheet = Make<Texture2D>();
    ASSERT_TRUE(sheet->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, 1));
    const uint8_t texel[4] = {255, 128, 0, 255};
    std::memcpy(sheet->GetSharedData()->imageData.data(), texel, sizeof(texel));
    sheet->UploadTexture(0);
    MaterialSetTextureProperty(*sprite, FastPropertyNameFromString("_MainTex"), sheet);
    struct Case
    {
        float clip[4];
        bool clipsRightHalf;
    };
    const Case cases[] = {{{-32767, -32767, 32767, 32767}, false}, {{0, 0, 32, 64}, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "clip right edge " << c.clip[2]);
        MaterialSetVector(*sprite, FastPropertyNameFromString("_ClipRect"), c.clip);
        RenderTextureSetActive(nullptr);
        device->Clear(kGLClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        ShaderKeywordSet keywords;
        EXPECT_TRUE(MaterialSetPass(*device, *sprite, 0, keywords, 0));
        const float corners[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
        device->ImmediateBegin(GfxPrimitiveType::Triangles, (1u << 0) | (1u << 3) | (1u << 4));
        for (const auto& corner : corners)
        {
            device->ImmediateColor(0.5f, 1, 1, 1);
            device->ImmediateTexCoord(0, corner[0], corner[1], 0);
            device->ImmediateVertex(corner[0] * kSide, corner[1] * kSide, -10.0f);
        }
        device->ImmediateEnd();
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        ASSERT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        EXPECT_TRUE(PixelNear(&pixels[size_t(10 * kSide + 10) * 4], Rgba{128, 128, 0, 255}, 2));
        const Rgba right = c.clipsRightHalf ? Rgba{0, 0, 0, 0} : Rgba{128, 128, 0, 255};
        EXPECT_TRUE(PixelNear(&pixels[size_t(10 * kSide + 50) * 4], right, 2));
    }
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
} // namespace
