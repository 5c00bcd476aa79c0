#pragma once
// The graphics state a bindings test changes and gives back: the capability record, the current
// device and the render-target limits render textures are created against. Install in SetUp, Restore
// in TearDown (after EngineTest::TearDown, so objects go while the device is current).

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"

namespace enginetests
{
struct GraphicsTestState
{
    // Keeps the capabilities and makes the device current.
    void Install(GfxDevice& device)
    {
        saved = GetGraphicsCaps();
        SetGfxDevice(&device);
    }
    // Render textures of every format, up to 1024 texels, with mips, cube faces and volumes.
    void AllowRenderTargets()
    {
        for (uint32_t& bits : GetGraphicsCaps().formatCaps)
            bits = 0xFFFFFFFFu;
        targets.maxRenderTextureSize = 1024;
        targets.npotRT = 2;
        targets.hasRenderTextureMipMaps = targets.hasRenderToCubemap = true;
        targets.hasVolumeTextures = targets.has3DRenderTarget = true;
        targets.formats = &GetGraphicsCaps();
        RenderTexture::SetCapsOverride(&targets);
    }
    void Restore()
    {
        RenderTexture::SetCapsOverride(nullptr);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = saved;
        ResetTextureGlobalState();
    }

    GraphicsCaps saved;
    RenderTextureCaps targets;
};
} // namespace enginetests
