#pragma once
// The camera tests' render fixture: the engine fixture with a null device (recording grabs) whose
// render-texture capabilities allow every format, the temporary pool, quality settings (anti-aliasing 4 on
// every level) and graphics settings (tier 3: HDR allowed, forward), multi-sampling, both deferred paths and
// the half-float format renderable. Cameras and render textures made through it are destroyed before the
// device goes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraStack.h"
#include "Runtime/Camera/Component/Tests/CameraTestObjects.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/Formats/ImageReference.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace cameratests
{
// What a grab into a render texture copied: the receiving surface, the rectangle, the texture that
// was active (null: the back buffer).
struct GrabRecord
{
    RenderSurfaceBase* color;
    int x, y, width, height;
    RenderTexture* active;
};

class CameraTestDevice : public GfxDeviceNull
{
public:
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int x, int y, int width,
                               int height) override
    {
        grabs.push_back({color, x, y, width, height, GetActiveRenderTexture()});
    }
    // Pixel reads answer false, as the null device's do, until a test gives them a fill byte: then
    // each read records the active render texture and its rectangle and writes the byte into it.
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override
    {
        if (readbackFill < 0)
            return false;
        readbacks.push_back({nullptr, left, bottom, width, height, GetActiveRenderTexture()});
        const int bytesPerPixel = GetTextureFormatBytesPerPixel(image.format);
        for (int y = destY; y < destY + height && y < image.height; ++y)
            std::memset(image.data + size_t(y) * size_t(image.rowBytes) + size_t(destX * bytesPerPixel),
                        readbackFill, size_t(std::min(width, image.width - destX) * bytesPerPixel));
        return true;
    }
    std::vector<GrabRecord> grabs;
    std::vector<GrabRecord> readbacks;
    int readbackFill = -1;
};

constexpr int kHalfFloatGraphicsFormat = 48;
constexpr int kBackBufferWidth = 64;
constexpr int kBackBufferHeight = 48;

class CameraRenderFixture : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        savedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasMultiSample = true;
        caps.hasDeferredRenderLoop = true;
        caps.hasPrePassRenderLoop = true;
        caps.hasDynamicResolution = false;
        caps.activeTier = 2;
        caps.renderableFormats[kHalfFloatGraphicsFormat] = 1;
        for (uint32_t& bits : formats.formatCaps)
            bits = 0xFFFFFFFFu;
        rtCaps.maxRenderTextureSize = 2048;
        rtCaps.npotRT = 2;
        rtCaps.has2DArray = rtCaps.hasDepthRenderTexture = rtCaps.hasMSAA = true;
        rtCaps.formats = &formats;
        RenderTexture::SetCapsOverride(&rtCaps);
        previousDevice = GetGfxDevicePtr();
        SetGfxDevice(&device);
        device.GetBackBufferColorSurface()->width = kBackBufferWidth;
        device.GetBackBufferColorSurface()->height = kBackBufferHeight;
        ASSERT_TRUE(InitRenderBufferManager());
        quality = NewManagerObject<QualitySettings>();
        ASSERT_NE(quality, nullptr);
        quality->Reset();
        SetManagerInContext(kManagerQualitySettings, quality);
        graphics = NewManagerObject<GraphicsSettings>();
        ASSERT_NE(graphics, nullptr);
        graphics->Reset();
        graphics->m_TierSettings_Tier3.useHDR = true;
        graphics->m_TierSettings_Tier3.renderingPath = 1;
        SetManagerInContext(kManagerGraphicsSettings, graphics);
        SetQualityAntiAliasing(4);
    }
    void TearDown() override
    {
        SetCurrentCameraStackState(nullptr);
        SetCurrentRenderCamera(nullptr);
        RenderTextureSetActive(nullptr);
        // Textures give their surfaces back through the device, so they go before it does.
        for (RenderTexture* texture : textures)
            DeleteObjectInternal(texture);
        textures.clear();
        CleanupRenderBufferManager();
        // The renders' built-in values live in the global shader properties; they go with the test.
        ClearGlobalShaderProperties();
        SetManagerInContext(kManagerQualitySettings, nullptr);
        SetManagerInContext(kManagerGraphicsSettings, nullptr);
        RenderTexture::SetCapsOverride(nullptr);
        SetGfxDevice(previousDevice);
        GetGraphicsCaps() = savedCaps;
        EngineTest::TearDown();
    }

    void SetQualityAntiAliasing(int samples)
    {
        for (QualitySetting& level : quality->m_QualitySettings)
            level.antiAliasing = samples;
    }

    Camera* NewCamera(const char* name)
    {
        Camera* camera = AddTestCamera(NewGameObject(name));
        if (camera != nullptr)
        {
            camera->SetAllowHDR(false);
            camera->SetAllowMSAA(false);
        }
        return camera;
    }

    RenderTexture* NewTexture(int width, int height, int colorFormat, int antiAliasing)
    {
        auto* texture = static_cast<RenderTexture*>(NewObjectOfType(RenderTexture::GetClassRuntimeType()));
        if (texture == nullptr)
            return nullptr;
        textures.push_back(texture);
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetColorFormat(colorFormat);
        texture->SetAntiAliasing(antiAliasing);
        return texture;
    }

    GraphicsCaps savedCaps;
    GraphicsCaps formats;
    RenderTextureCaps rtCaps;
    CameraTestDevice device;
    GfxDevice* previousDevice = nullptr;
    QualitySettings* quality = nullptr;
    GraphicsSettings* graphics = nullptr;
    std::vector<RenderTexture*> textures;
};
} // namespace cameratests
