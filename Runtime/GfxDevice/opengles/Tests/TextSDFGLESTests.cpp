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

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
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
    // `keywordNames` (null-terminated) pick the shader variant.
    // With `slantDegrees` the text is turned about the screen's vertical through the frame's centre
    // (its local x stretched by 1 / cos so that its image still covers the frame texel for pixel).
    std::vector<uint8_t> Draw(float scale, const char* const* keywordNames = nullptr, float slantDegrees = 0.0f)
    {
        const float slant = slantDegrees * 3.14159265358979f / 180.0f;
        if (slantDegrees != 0.0f)
        {
            // Object (x, y, 0) to world (32 + x cos, 32 + y, -200 + x sin): the far plane is moved
            // out so that the turned quad stays inside the depth range.
            Matrix4x4f projection;
            Matrix4x4SetOrtho(projection, 0.0f, float(kSide), 0.0f, float(kSide), 0.1f, 400.0f);
            device->SetProjectionMatrix(projection);
            Matrix4x4f view;
            Matrix4x4fSetIdentity(view);
            device->SetViewMatrix(view); // the view-projection product is made again with the view
            Matrix4x4f world;
            Matrix4x4fSetIdentity(world);
            world.Get(0, 0) = std::cos(slant);
            world.Get(2, 0) = std::sin(slant);
            world.Get(0, 2) = -std::sin(slant);
            world.Get(2, 2) = std::cos(slant);
            world.Get(0, 3) = kSide / 2.0f;
            world.Get(1, 3) = kSide / 2.0f;
            world.Get(2, 3) = -200.0f;
            device->SetWorldMatrix(world);
        }
        RenderTextureSetActive(nullptr);
        device->Clear(kGLClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        ShaderKeywordSet keywords;
        for (const char* const* name = keywordNames; name != nullptr && *name != nullptr; ++name)
            ShaderKeywordSetEnable(keywords, ShaderKeywordGetOrCreate(*name));
        EXPECT_TRUE(MaterialSetPass(*device, *material, 0, keywords, 0));
        const float corners[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
        // Position, colour and the first two texture coordinates.
        device->ImmediateBegin(GfxPrimitiveType::Triangles, (1u << 0) | (1u << 3) | (1u << 4) | (1u << 5));
        for (const auto& corner : corners)
        {
            device->ImmediateColor(1, 1, 1, 1);
            device->ImmediateTexCoord(0, corner[0], corner[1], 0);
            device->ImmediateTexCoord(1, 0, scale, 0);
            if (slantDegrees != 0.0f)
                device->ImmediateVertex((corner[0] - 0.5f) * kSide / std::cos(slant), (corner[1] - 0.5f) * kSide,
                                        0.0f);
            else
                device->ImmediateVertex(corner[0] * kSide, corner[1] * kSide, -10.0f);
        }
        device->ImmediateEnd();
        if (slantDegrees != 0.0f)
        {
            Matrix4x4f identity;
            Matrix4x4fSetIdentity(identity);
            device->SetWorldMatrix(identity);
        }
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

// Coverage of a field value at one unit a pixel, as the face and the hard-edged underlay give it.
float FieldCoverage(uint8_t texel)
{
    return std::clamp((texel / 255.0f - 0.5f) * 2.0f * kSpread + 0.5f, 0.0f, 1.0f);
}

// The underlay variant: a red copy of the disc shifted 5 texels right, under the white face. Each
// pixel is the face plus the shifted disc's coverage where the face leaves room (premultiplied), and
// the variant without the keyword draws no red at all.
TEST_F(TextSDFOnGLES, TheUnderlayVariantDrawsAShiftedDiscUnderTheFace)
{
    LogCapture capture;
    // The shift is in field-spread units over the atlas width: 60 / (2 x 6 x 64) = 5 texels.
    MaterialSetFloatProperty(*material, FastPropertyNameFromString("_AtlasWidth"), float(kSide));
    MaterialSetFloatProperty(*material, FastPropertyNameFromString("_RatioC"), 1.0f);
    MaterialSetFloatProperty(*material, FastPropertyNameFromString("_UnderlayShiftX"), 60.0f);
    MaterialSetColor(*material, FastPropertyNameFromString("_UnderlayTint"), ColorRGBAf(1, 0, 0, 1));
    const char* const underlay[] = {"TEXT_UNDERLAY_ON", nullptr};
    const std::vector<uint8_t> frame = Draw(1.0f, underlay);
    const std::vector<uint8_t> plain = Draw(1.0f);
    int redOnly = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const float face = FieldCoverage(FieldTexel(x, y));
            const float under = FieldCoverage(FieldTexel(std::max(x - 5, 0), y));
            const int white = int(std::lround(face * 255.0f));
            const int both = int(std::lround((face + under * (1.0f - face)) * 255.0f));
            ASSERT_TRUE(PixelNear(&frame[size_t(y * kSide + x) * 4], Rgba{both, white, white, both}, 8))
                << "pixel " << x << ", " << y;
            ASSERT_TRUE(PixelNear(&plain[size_t(y * kSide + x) * 4], Rgba{white, white, white, white}, 8))
                << "pixel " << x << ", " << y << " without the keyword";
            redOnly += white == 0 && both == 255;
        }
    // The crescent the shift uncovers on the right is pure red; the left edge has none.
    EXPECT_GT(redOnly, 50);
    EXPECT_TRUE(PixelNear(&frame[size_t(32 * kSide + 55) * 4], Rgba{255, 0, 0, 255}, 8));
    EXPECT_TRUE(PixelNear(&frame[size_t(32 * kSide + 9) * 4], Rgba{0, 0, 0, 0}, 8));
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

// The soft-clip variant fades the frame over the softness inside each clip edge, where the hard
// clip cuts it; both variants together fade the underlay with the face.
TEST_F(TextSDFOnGLES, TheSoftClipVariantsFadeOverTheSoftnessInsideTheClipRectangle)
{
    LogCapture capture;
    const float clip[4] = {16, 0, 48, 64};
    MaterialSetVector(*material, FastPropertyNameFromString("_ClipRect"), clip);
    MaterialSetFloatProperty(*material, FastPropertyNameFromString("_ClipSoftnessX"), 8.0f);
    MaterialSetFloatProperty(*material, FastPropertyNameFromString("_AtlasWidth"), float(kSide));
    MaterialSetFloatProperty(*material, FastPropertyNameFromString("_RatioC"), 1.0f);
    MaterialSetFloatProperty(*material, FastPropertyNameFromString("_UnderlayShiftX"), 60.0f);
    MaterialSetColor(*material, FastPropertyNameFromString("_UnderlayTint"), ColorRGBAf(1, 0, 0, 1));
    struct Case
    {
        const char* keywords[3];
        bool soft;
        bool underlay;
    };
    const Case cases[] = {
        {{nullptr}, false, false},
        {{"TEXT_CLIP_SOFT", nullptr}, true, false},
        {{"TEXT_UNDERLAY_ON", "TEXT_CLIP_SOFT", nullptr}, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "soft " << c.soft << ", underlay " << c.underlay);
        const std::vector<uint8_t> frame = Draw(1.0f, c.keywords);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                const float px = x + 0.5f;
                // The softness in y is zero: taken as 0.0001, so every row is wholly inside.
                float inside = px >= clip[0] && px <= clip[2] ? 1.0f : 0.0f;
                if (c.soft)
                    inside = std::clamp((px - clip[0]) / 8.0f, 0.0f, 1.0f) *
                             std::clamp((clip[2] - px) / 8.0f, 0.0f, 1.0f);
                const float face = FieldCoverage(FieldTexel(x, y));
                const float under = c.underlay ? FieldCoverage(FieldTexel(std::max(x - 5, 0), y)) : 0.0f;
                const int white = int(std::lround(face * inside * 255.0f));
                const int red = int(std::lround((face + under * (1.0f - face)) * inside * 255.0f));
                ASSERT_TRUE(PixelNear(&frame[size_t(y * kSide + x) * 4], Rgba{red, white, white, red}, 8))
                    << "pixel " << x << ", " << y;
            }
        // The disc's centre row just inside the left edge: the soft clip leaves a sixteenth.
        const int atEdge = frame[size_t(32 * kSide + 16) * 4 + 1];
        if (c.soft)
            EXPECT_NEAR(atEdge, 16, 8);
        else
            EXPECT_EQ(atEdge, 255);
    }
    EXPECT_EQ(capture.Count("GL error"), 0u);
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

// The perspective filter eases the field's sharpness for a text seen at a slant: by the filter
// amount times how far the text is squeezed on screen (turned 60 degrees, its image is half as wide
// as it is tall: a squeeze of 1/2), so the edge widens by 1 / mix(1 - amount, 1, 1/2); a text facing
// the screen keeps its edge whatever the amount, and without the screen's size nothing is eased.
TEST_F(TextSDFOnGLES, ThePerspectiveFilterSoftensASlantedTextsEdge)
{
    // The camera's screen parameters (width, height, 1 + 1 / width, 1 + 1 / height).
    constexpr int kBuiltinVectorScreenParams = 39;
    ASSERT_STREQ(GetBuiltinVectorParamName(kBuiltinVectorScreenParams), "_ScreenParams");
    device->GetBuiltinParamValues().vectors[kBuiltinVectorScreenParams] =
        Vector4f(kSide, kSide, 1.0f + 1.0f / kSide, 1.0f + 1.0f / kSide);
    device->GetBuiltinParamValues().dirty = 1;
    struct Case
    {
        float amount;
        float slantDegrees;
        float easing; // the edge's sharpness over the unslanted one
    };
    const Case cases[] = {
        {0.0f, 60.0f, 1.0f},      // no filter: as sharp as a facing text
        {0.5f, 60.0f, 0.75f},     // mix(0.5, 1, 0.5)
        {0.875f, 60.0f, 0.5625f}, // the perspective texts' amount: mix(0.125, 1, 0.5)
        {1.0f, 60.0f, 0.5f},
        {0.875f, 0.0f, 1.0f},     // facing the screen: no squeeze, no easing
    };
    LogCapture capture;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "amount " << c.amount << ", slant " << c.slantDegrees);
        MaterialSetFloatProperty(*material, FastPropertyNameFromString("_PerspectiveSharpen"), c.amount);
        const std::vector<uint8_t> frame = Draw(1.0f, nullptr, c.slantDegrees);
        int eased = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                const float d = FieldTexel(x, y) / 255.0f;
                const float coverage = std::clamp((d - 0.5f) * 2.0f * kSpread * c.easing + 0.5f, 0.0f, 1.0f);
                const float sharp = std::clamp((d - 0.5f) * 2.0f * kSpread + 0.5f, 0.0f, 1.0f);
                const int expected = int(std::lround(coverage * 255.0f));
                eased += std::abs(expected - int(std::lround(sharp * 255.0f))) > 24;
                ASSERT_TRUE(PixelNear(&frame[size_t(y * kSide + x) * 4], Rgba{expected, expected, expected, expected}, 8))
                    << "pixel " << x << ", " << y;
            }
        // Where the easing is below 1 the edge pixels differ plainly from a sharp edge's.
        if (c.easing < 0.9f)
        {
            EXPECT_GT(eased, 50);
        }
    }
    // Without the screen's size no text is eased, slanted or not.
    device->GetBuiltinParamValues().vectors[kBuiltinVectorScreenParams] = Vector4f(0, 0, 0, 0);
    device->GetBuiltinParamValues().dirty = 1;
    MaterialSetFloatProperty(*material, FastPropertyNameFromString("_PerspectiveSharpen"), 1.0f);
    const std::vector<uint8_t> unsized = Draw(1.0f, nullptr, 60.0f);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const float d = FieldTexel(x, y) / 255.0f;
            const int expected = int(std::lround(std::clamp((d - 0.5f) * 2.0f * kSpread + 0.5f, 0.0f, 1.0f) * 255.0f));
            ASSERT_TRUE(PixelNear(&unsized[size_t(y * kSide + x) * 4], Rgba{expected, expected, expected, expected}, 8))
                << "unsized, pixel " << x << ", " << y;
        }
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
