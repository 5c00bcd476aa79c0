// The built-in sky shaders drawn on the OpenGL ES device (surfaceless EGL, the software rasteriser),
// stored and read back as the player reads them: the procedural sky on the skybox sphere shows its
// gradient above the horizon and the ground colour below it, and the six-sided sky shows each face's
// texture on its own cube face.
//
// Set-up: a 32 x 32 back buffer, a camera at the origin looking down -z with a 90 degree field of view
// and the skybox's infinite-far projection, the sky scaled to 10,000 units. A pixel's view ray
// through its centre is the direction the sky is evaluated in (the sphere's triangles are flat, so the
// interpolated position lies on the ray).
//
// Tolerance: 3 on every 8-bit channel (the ES 2.0 fragment stage runs at medium precision).
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/SkyboxMeshes.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr int kSide = 32;
constexpr int kTolerance = 3;
// The built-in vector slots of the light the sky reads.
constexpr int kWorldSpaceLightPos0 = 34;
constexpr int kLightColor0 = 35;

struct Colour
{
    float r, g, b;
};

int ToByte(float v)
{
    return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

float Mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

float SmoothStep(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The procedural sky without a sun at direction d (the shader's definition).
Colour ProceduralSky(const Vector3f& d, const Colour& tint, const Colour& ground, float thickness,
                     float exposure)
{
    const float height = std::clamp(d.y, 0.0f, 1.0f);
    const float haze = std::pow(1.0f - height, 2.0f + 6.0f / std::max(thickness, 0.05f));
    const float groundShade = 0.6f + 0.4f * std::clamp(1.0f + d.y * 4.0f, 0.0f, 1.0f);
    const float above = SmoothStep(-0.01f, 0.01f, d.y);
    auto channel = [&](float t, float g)
    {
        const float sky = Mix(t * 0.55f, Mix(t, 1.0f, 0.6f), haze);
        return Mix(g * groundShade, sky, above) * exposure;
    };
    return {channel(tint.r, ground.r), channel(tint.g, ground.g), channel(tint.b, ground.b)};
}

class SkyboxOnGLES : public GLESSampleShaderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kSide, kSide);
        if (HasFatalFailure())
            return;
        Matrix4x4f projection;
        Matrix4x4SetPerspective(projection, 90.0f, 1.0f, 0.003f, 1000.0f);
        SkyboxMakeInfiniteFar(projection, 0.003f, 1e-6f);
        Matrix4x4f view, world;
        Matrix4x4fSetIdentity(view);
        Matrix4x4fSetScale(world, Vector3f(10000.0f, 10000.0f, 10000.0f));
        device->SetProjectionMatrix(projection);
        device->SetViewMatrix(view);
        device->UpdateViewProjectionMatrix();
        device->SetWorldMatrix(world);
        BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
        builtins.vectors[kWorldSpaceLightPos0] = Vector4f(0.0f, 0.0f, -1.0f, 0.0f);
        builtins.vectors[kLightColor0] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        builtins.dirty = 1;
    }
    void TearDown() override
    {
        ReleaseSkyboxMeshes();
        StopDevice(true);
    }
    std::vector<uint8_t> ReadFrame()
    {
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        return pixels;
    }
    void ClearFrame()
    {
        RenderTextureSetActive(nullptr);
        device->Clear(kGLClearAll, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    }
    static const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[size_t(y * kSide + x) * 4];
    }
    // The view ray through a pixel's centre (bottom row first).
    static Vector3f Ray(int x, int y)
    {
        return Normalize(Vector3f((x + 0.5f) * 2.0f / kSide - 1.0f, (y + 0.5f) * 2.0f / kSide - 1.0f, -1.0f));
    }
};

TEST_F(SkyboxOnGLES, TheProceduralSkyIsAGradientAboveTheHorizonAndGroundBelow)
{
    LogCapture capture;
    Material* material = MakeSampleMaterial("skybox-procedural.json", "Skybox/Procedural");
    ASSERT_NE(material, nullptr);
    const Colour tint{0.2f, 0.4f, 0.8f}, ground{0.5f, 0.35f, 0.2f};
    const float thickness = 1.0f, exposure = 1.0f;
    MaterialSetColor(*material, FastPropertyNameFromString("_SkyTint"),
                     ColorRGBAf(tint.r, tint.g, tint.b, 1.0f));
    MaterialSetColor(*material, FastPropertyNameFromString("_GroundColor"),
                     ColorRGBAf(ground.r, ground.g, ground.b, 1.0f));
    MaterialSetFloatProperty(*material, FastPropertyNameFromString("_AtmosphereThickness"), thickness);
    MaterialSetFloatProperty(*material, FastPropertyNameFromString("_Exposure"), exposure);

    ClearFrame();
    ShaderKeywordSet keywords = GetGlobalShaderKeywords();
    EXPECT_EQ(DrawSkyboxSphere(*device, *material, keywords), 1u);
    const std::vector<uint8_t> frame = ReadFrame();

    // Rows well above and below the horizon (row 16 starts just above it), and the zenith side.
    for (int y : {2, 8, 12, 19, 24, 30})
        for (int x : {3, 16, 28})
        {
            const Colour c = ProceduralSky(Ray(x, y), tint, ground, thickness, exposure);
            EXPECT_TRUE(
                PixelNear(At(frame, x, y), Rgba{ToByte(c.r), ToByte(c.g), ToByte(c.b), 255}, kTolerance))
                << x << ", " << y;
        }
    // Above: blue over red and brighter towards the horizon; below: the ground's own order.
    const uint8_t* high = At(frame, 16, 30);
    const uint8_t* low = At(frame, 16, 2);
    EXPECT_GT(high[2], high[0]);
    EXPECT_GT(low[0], low[2]);
    EXPECT_LT(At(frame, 16, 30)[0], At(frame, 16, 17)[0]);
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

TEST_F(SkyboxOnGLES, TheSunShowsInTheLightColourTowardsTheLight)
{
    LogCapture capture;
    Material* material = MakeSampleMaterial("skybox-procedural.json", "Skybox/Procedural");
    ASSERT_NE(material, nullptr);
    MaterialSetFloatProperty(*material, FastPropertyNameFromString("_SunSize"), 1.0f);
    // The light straight ahead and a little up: the disc lands in the middle, above the horizon.
    BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
    const Vector3f toSun = Normalize(Vector3f(0.0f, 0.1f, -1.0f));
    builtins.vectors[kWorldSpaceLightPos0] = Vector4f(toSun.x, toSun.y, toSun.z, 0.0f);
    builtins.vectors[kLightColor0] = Vector4f(1.0f, 1.0f, 0.0f, 1.0f);
    builtins.dirty = 1;
    ClearFrame();
    ShaderKeywordSet keywords = GetGlobalShaderKeywords();
    ASSERT_EQ(DrawSkyboxSphere(*device, *material, keywords), 1u);
    const std::vector<uint8_t> frame = ReadFrame();
    // At the sun the light colour is added (red and green saturate); far from it the sky is as before.
    const int sunY = int(16.0f + 16.0f * 0.1f);
    EXPECT_EQ(At(frame, 16, sunY)[0], 255);
    EXPECT_EQ(At(frame, 16, sunY)[1], 255);
    EXPECT_LT(At(frame, 2, 30)[0], 200);
    EXPECT_EQ(capture.Count("GL error"), 0u);
}

TEST_F(SkyboxOnGLES, TheSixSidedSkyShowsEachFacesTexture)
{
    LogCapture capture;
    Material* material = MakeSampleMaterial("skybox-6sided.json", "Skybox/6 Sided");
    ASSERT_NE(material, nullptr);
    ASSERT_TRUE(SkyboxDrawsAsCube(*material));
    // One colour a face, in face order (+z, -z, +x, -x, +y, -y).
    const char* const names[kSkyboxCubeFaceCount] = {"_FrontTex", "_BackTex", "_LeftTex",
                                                     "_RightTex", "_UpTex",   "_DownTex"};
    const Rgba colours[kSkyboxCubeFaceCount] = {{200, 200, 40, 255}, {40, 200, 80, 255},
                                                {200, 40, 40, 255},  {40, 40, 200, 255},
                                                {120, 60, 180, 255}, {20, 120, 120, 255}};
    for (uint32_t f = 0; f < kSkyboxCubeFaceCount; ++f)
    {
        Texture2D* texture = Make<Texture2D>();
        ASSERT_TRUE(texture->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, 1));
        uint8_t* texel = texture->GetSharedData()->imageData.data();
        texel[0] = uint8_t(colours[f].r), texel[1] = uint8_t(colours[f].g), texel[2] = uint8_t(colours[f].b);
        texel[3] = 255;
        texture->UploadTexture(0);
        MaterialSetTextureProperty(*material, FastPropertyNameFromString(names[f]), texture);
    }
    // The camera turned 45 degrees about y, so two faces share the frame.
    Quaternionf turn;
    QuaternionFromEuler(turn, Vector3f(0.0f, 0.25f * 3.14159265f, 0.0f), 0);
    Matrix4x4f view;
    Matrix4x4fSetTR(view, Vector3f(0.0f, 0.0f, 0.0f), turn);
    device->SetViewMatrix(view);
    device->UpdateViewProjectionMatrix();
    Matrix4x4f world;
    Matrix4x4fSetScale(world, Vector3f(10000.0f, 10000.0f, 10000.0f));
    device->SetWorldMatrix(world);

    // Tint 0.5 and exposure 1: each face shows its texture as it is.
    ClearFrame();
    ShaderKeywordSet keywords = GetGlobalShaderKeywords();
    uint32_t drawn = 0;
    for (int f = 0; f < int(kSkyboxCubeFaceCount); ++f)
        drawn += DrawSkyboxFace(*device, *material, f, keywords) ? 1u : 0u;
    EXPECT_EQ(drawn, kSkyboxCubeFaceCount);
    const std::vector<uint8_t> frame = ReadFrame();
    // Each pixel shows the face its world ray leaves the cube through.
    std::vector<uint32_t> seen;
    for (int x : {3, 12, 20, 29})
        for (int y : {5, 16, 27})
        {
            const Vector3f d = RotateVector(Inverse(turn), Ray(x, y));
            const Vector3f a(std::fabs(d.x), std::fabs(d.y), std::fabs(d.z));
            uint32_t face;
            if (a.z >= a.x && a.z >= a.y)
                face = d.z > 0.0f ? 0 : 1;
            else if (a.x >= a.y)
                face = d.x > 0.0f ? 2 : 3;
            else
                face = d.y > 0.0f ? 4 : 5;
            if (std::find(seen.begin(), seen.end(), face) == seen.end())
                seen.push_back(face);
            EXPECT_TRUE(PixelNear(At(frame, x, y), colours[face], kTolerance))
                << x << ", " << y << " face " << face;
        }
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(capture.Count("GL error"), 0u);
}
} // namespace
