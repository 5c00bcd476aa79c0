// The screen-space shadow mask drawn on the OpenGL ES device with the built-in
// "Hidden/Internal-ScreenSpaceShadows" shader (stored and read back as the player reads it) through
// the graphics settings' built-in setting, at the run's driver level.
//
// Set-up: a 32 x 32 camera whose depth texture puts every pixel on the far plane, the view rays
// (-1..1, -1..1, 5) so that a pixel's world position is (x, y, -5) across the screen, and a
// directional map in the format the shadow code picks on the device, cleared to depth 0.5, read
// through a world-to-shadow matrix whose depth is 0.5 + 0.3 x: the left half of the screen lies in
// front of the map's occluder, the right half behind it. The light's strength is 0.75.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ShadowMaps/ScreenSpaceShadows.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESSampleShaderTest.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr int kSide = 32;
constexpr int kBuiltinVectorZBufferParams = 40;
constexpr int kBuiltinMatrixCameraToWorld = 5;

bool CameraRects(Rectf* pixelRect, Rectf* normalizedRect)
{
    if (pixelRect != nullptr)
        *pixelRect = Rectf{0.0f, 0.0f, float(kSide), float(kSide)};
    if (normalizedRect != nullptr)
        *normalizedRect = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
    return true;
}

class ScreenSpaceShadowsOnGLES : public GLESSampleShaderTest
{
protected:
    bool RegisterMoreClasses() override { return GraphicsSettings::RegisterGraphicsSettingsClass(); }
    void SetUp() override
    {
        StartDevice(kSide, kSide, true);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(InitRenderBufferManager());
        RenderTextureCameraHooks hooks;
        hooks.currentCameraRects = &CameraRects;
        SetRenderTextureCameraHooks(hooks);
        Shader* shader = LoadShader();
        ASSERT_NE(shader, nullptr);
        settings = Make<GraphicsSettings>();
        settings->Reset();
        settings->m_ScreenSpaceShadows.m_Shader.SetInstanceID(shader->GetInstanceID());
        SetManagerInContext(kManagerGraphicsSettings, settings);

        // Every pixel on the far plane of the camera's depth.
        depth = MakeDepthTarget(kRTFormatDepth, 1.0f);
        ASSERT_NE(depth, nullptr);
        GetGlobalShaderProperties().SetTextureObject(FastPropertyNameFromString("_CameraDepthTexture"),
                                                     depth);
        SetReceiverValues();

        camera.farDistance = 5.0f;
        Matrix4x4fSetIdentity(camera.worldToCamera);
        Matrix4x4fSetIdentity(camera.projection);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 4; ++i)
            camera.farCorners[i] = Vector3f(corners[i][0], corners[i][1], -5.0f);
        input.passContext = &pass;
        input.settings.shadows = 2;
        input.settings.shadowDistance = 40.0f;
        input.caps = GetShadowMapDeviceCaps(GetGraphicsCaps());
    }
    void TearDown() override
    {
        RenderTextureSetActive(nullptr);
        if (Material* material = GetScreenSpaceShadowMaterial())
            DeleteObjectInternal(material);
        ResetScreenSpaceShadowMaterial();
        GetGlobalShaderProperties().SetTextureObject(FastPropertyNameFromString("_CameraDepthTexture"),
                                                     nullptr);
        if (GetRenderBufferManagerPtr() != nullptr)
        {
            GetRenderBufferManager().ReleaseEverything();
            CleanupRenderBufferManager();
        }
        SetRenderTextureCameraHooks(RenderTextureCameraHooks());
        StopDevice(true);
    }
    Shader* LoadShader()
    {
        DescribedShaderAsset asset;
        std::string error;
        ShaderBlobTable table;
        if (!BuildInternalScreenSpaceShadowsShader(asset, error) ||
            !BuildShaderBlobTable(asset.programs, table))
        {
            ADD_FAILURE() << error;
            return nullptr;
        }
        Shader* written = Make<Shader>();
        *written->GetParsedForm() = asset.parsed;
        const std::vector<uint8_t> bytes = WriteShaderObjectBytes(*written, table, 0);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.assign(bytes.data(), bytes.data() + bytes.size());
        Shader* shader = Make<Shader>();
        if (!ReadObjectFromMemory(*shader, stored, 0))
            return nullptr;
        shader->AwakeFromLoad(kAwakeFromCode);
        EXPECT_TRUE(shader->IsSupported());
        return shader;
    }
    // A depth-only target of the format cleared to `value`.
    RenderTexture* MakeDepthTarget(int32_t format, float value)
    {
        RenderTexture* texture = Make<RenderTexture>();
        RenderTextureDescriptor desc;
        desc.width = desc.height = kSide;
        desc.colorFormat = format;
        desc.depthFormat = kShadowDepthFormat16;
        texture->SetDescriptor(desc);
        TextureSetFilterMode(*texture, kTexFilterPoint);
        if (!texture->Create())
            return nullptr;
        RenderTextureSetActive(texture);
        device->Clear(kGLClearAll, ColorRGBAf(0, 0, 0, 0), value, 0);
        RenderTextureSetActive(nullptr);
        return texture;
    }
    // A colour map holding depth 0.5 packed into its channels, as the shadow code makes one on a device
    // without depth textures, from the pool.
    RenderTexture* MakePackedShadowMap()
    {
        RenderTexture* map = GetRenderBufferManager().GetTemporary(kSide, kSide, 16, kRTFormatARGB32, 1, 0, 1, 0);
        if (map == nullptr || !map->Create())
            return nullptr;
        TextureSetFilterMode(*map, kTexFilterPoint);
        RenderTextureSetActive(map);
        // 0.5 = 127.5 / 255 in the first channel, the remainder 0.5 x 255 / 255 in the second.
        device->Clear(kGLClearAll, ColorRGBAf(127.0f / 255.0f, 127.5f / 255.0f, 127.5f / 255.0f, 0.0f), 1.0f, 0);
        RenderTextureSetActive(nullptr);
        return map;
    }
    // The map as the shadow code makes a directional light's, from the pool (the mask pass gives it back).
    RenderTexture* MakeShadowMap()
    {
        const int32_t format =
            GetShadowMapDeviceCaps(GetGraphicsCaps()).nativeShadowMaps ? kRTFormatShadowmap : kRTFormatDepth;
        RenderTexture* map = GetRenderBufferManager().GetTemporary(kSide, kSide, 16, format, 1, 0, 1, 0);
        if (map == nullptr || !map->Create())
            return nullptr;
        TextureSetFilterMode(*map, kTexFilterPoint);
        RenderTextureSetActive(map);
        device->Clear(kGLClearAll, ColorRGBAf(0, 0, 0, 0), 0.5f, 0);
        RenderTextureSetActive(nullptr);
        return map;
    }
    void SetReceiverValues()
    {
        BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
        // Linear depth 1 everywhere: the position is the ray itself.
        builtins.vectors[kBuiltinVectorZBufferParams] = Vector4f(0.0f, 1.0f, 0.0f, 1.0f);
        // As the camera sets it for its identity view: the inverse of the view with z turned forwards.
        Matrix4x4fSetScale(builtins.matrices[kBuiltinMatrixCameraToWorld], Vector3f(1.0f, 1.0f, -1.0f));
        Matrix4x4f toShadow;
        Matrix4x4fSetIdentity(toShadow);
        toShadow.Get(0, 0) = 0.25f, toShadow.Get(0, 3) = 0.5f;
        toShadow.Get(1, 1) = 0.25f, toShadow.Get(1, 3) = 0.5f;
        toShadow.Get(2, 0) = 0.3f, toShadow.Get(2, 2) = 0.0f, toShadow.Get(2, 3) = 0.5f;
        for (int i = 0; i < 4; ++i)
            builtins.matrices[kShadowMatrixWorldToShadow0 + i] = toShadow;
        builtins.vectors[kShadowVectorLightSplitsNear] = Vector4f(0.0f, 100.0f, 100.0f, 100.0f);
        builtins.vectors[kShadowVectorLightSplitsFar] = Vector4f(100.0f, 100.0f, 100.0f, 100.0f);
        builtins.vectors[kShadowVectorSplitSpheres0] = Vector4f(0.0f, 0.0f, -5.0f, 100.0f);
        builtins.vectors[kShadowVectorSplitSqRadii] = Vector4f(100.0f, 0.0f, 0.0f, 0.0f);
        builtins.vectors[kShadowVectorLightShadowData] = ComputeLightShadowData(5.0f, 0.75f, 40.0f, 0.0f);
        builtins.dirty = 1;
    }
    std::vector<uint8_t> ReadMask(RenderTexture* mask)
    {
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        RenderTextureSetActive(mask);
        EXPECT_TRUE(device->ReadbackPixels(0, 0, kSide, kSide, pixels.data(), kSide, kSide, 0, 0));
        RenderTextureSetActive(nullptr);
        return pixels;
    }

    GraphicsSettings* settings = nullptr;
    RenderTexture* depth = nullptr;
    GlobalShaderPassState pass;
    ScreenSpaceShadowInput input;
    ScreenSpaceShadowCamera camera;
};

// Each pass the lights choose (hard, soft, and the split-spheres variants) writes 1 where the pixel
// lies in front of the map's occluder and 1 - strength behind it.
TEST_F(ScreenSpaceShadowsOnGLES, TheMaskHoldsTheLightsAttenuation)
{
    const struct
    {
        int32_t lightShadowType;
        ShadowProjection projection;
    } cases[] = {
        {1, ShadowProjection::kCloseFit},
        {1, ShadowProjection::kStableFit},
        {2, ShadowProjection::kCloseFit},
        {2, ShadowProjection::kStableFit},
    };
    for (const auto& c : cases)
    {
        RenderTexture* map = MakeShadowMap();
        ASSERT_NE(map, nullptr);
        LogCapture capture;
        RenderTexture* mask = RenderScreenSpaceShadows(camera, c.lightShadowType, c.projection, map, input);
        ASSERT_NE(mask, nullptr) << c.lightShadowType;
        EXPECT_EQ(capture.Count(""), 0u) << c.lightShadowType << " " << int(c.projection);
        const std::vector<uint8_t> pixels = ReadMask(mask);
        for (int y : {4, 16, 27})
        {
            EXPECT_TRUE(PixelNear(&pixels[size_t(y * kSide + 6) * 4], Rgba{255, 255, 255, 255}, 2))
                << "in front, row " << y << ", type " << c.lightShadowType << " " << int(c.projection);
            EXPECT_TRUE(PixelNear(&pixels[size_t(y * kSide + 25) * 4], Rgba{64, 64, 64, 64}, 2))
                << "behind, row " << y << ", type " << c.lightShadowType << " " << int(c.projection);
        }
        RenderTextureSetActive(nullptr);
        GetRenderBufferManager().ReleaseTemporary(mask);
    }
}
} // namespace

namespace
{
// A map of depth packed into colour is unpacked by the mask pass: the same attenuation as a depth map.
TEST_F(ScreenSpaceShadowsOnGLES, APackedColourMapGivesTheSameMask)
{
    input.packedDepth = true;
    for (int32_t lightShadowType : {1, 2})
    {
        RenderTexture* map = MakePackedShadowMap();
        ASSERT_NE(map, nullptr);
        LogCapture capture;
        RenderTexture* mask =
            RenderScreenSpaceShadows(camera, lightShadowType, ShadowProjection::kCloseFit, map, input);
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(capture.Count(""), 0u);
        const std::vector<uint8_t> pixels = ReadMask(mask);
        for (int y : {4, 16, 27})
        {
            EXPECT_TRUE(PixelNear(&pixels[size_t(y * kSide + 6) * 4], Rgba{255, 255, 255, 255}, 2))
                << "in front, row " << y << ", type " << lightShadowType;
            EXPECT_TRUE(PixelNear(&pixels[size_t(y * kSide + 25) * 4], Rgba{64, 64, 64, 64}, 2))
                << "behind, row " << y << ", type " << lightShadowType;
        }
        RenderTextureSetActive(nullptr);
        GetRenderBufferManager().ReleaseTemporary(mask);
    }
}
} // namespace
