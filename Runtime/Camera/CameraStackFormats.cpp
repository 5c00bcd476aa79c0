/*
 * Turns the quality level, the graphics tier and the device's capabilities into a sample count, a
 * settings row and a texture format. The format choice starts from the tier row and steps down
 * through formats until the device can render to one.
 */
#include "Runtime/Camera/CameraStackFormats.h"

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"

namespace
{
// Graphics formats the intermediate colour format is chosen among.
constexpr int kGraphicsFormatHalfRGBA = 48;
constexpr int kGraphicsFormatPackedFloatRGB = 74;
constexpr int kGraphicsFormatTenBitRGBA = 75;
// The render-texture formats they give.
constexpr int kRTFormatHalfARGB = 2;
constexpr int kRTFormatTenBitARGB = 8;
constexpr int kRTFormatPackedFloatRGB = 22;
constexpr int kMaxMSAASamples = 8;
} // namespace

int GetQualityMSAASamples()
{
    if (!GetGraphicsCaps().hasMultiSample)
        return 1;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const QualitySetting* level = quality != nullptr ? quality->GetCurrent() : nullptr;
    const int samples = level != nullptr ? level->antiAliasing : 0;
    // A level of 0 gives 1, 4 stays 4 and 16 becomes 8.
    return samples < 1 ? 1 : (samples > kMaxMSAASamples ? kMaxMSAASamples : samples);
}

const TierGraphicsSettings& GetCurrentTierGraphicsSettings()
{
    // Static, so the returned reference stays valid after the call.
    static const TierGraphicsSettings kNone;
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return kNone;
    switch (GetGraphicsCaps().activeTier)
    {
        case 0:
            return settings->m_TierSettings_Tier1;
        case 1:
            return settings->m_TierSettings_Tier2;
        // Every tier number other than 0 and 1 lands on the third row.
        default:
            return settings->m_TierSettings_Tier3;
    }
}

int ChooseIntermediateColorFormat(bool hdr, bool deferred, bool skip8)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const TierGraphicsSettings& tier = GetCurrentTierGraphicsSettings();
    // Both the tier and the caller must want HDR, and on OpenGL ES 2.0 deferred rendering rules it
    // out.
    if (tier.useHDR && hdr && (caps.renderer != GfxDeviceRenderer::OpenGLES20 || !deferred))
    {
        if (tier.hdrMode == 1 && caps.IsFormatRenderable(kGraphicsFormatHalfRGBA))
            return kRTFormatHalfARGB;
        if (tier.hdrMode == 2 && caps.IsFormatRenderable(kGraphicsFormatPackedFloatRGB))
            return kRTFormatPackedFloatRGB;
        // Reached when the tier's preferred format cannot be rendered to or its mode is neither 1
        // nor 2. Mode 2 without packed-float support still gets half-float here; without that too,
        // the choice falls through to the non-HDR formats.
        if (caps.IsFormatRenderable(kGraphicsFormatHalfRGBA))
            return kRTFormatHalfARGB;
    }
    if (!skip8 && caps.IsFormatRenderable(kGraphicsFormatTenBitRGBA))
        return kRTFormatTenBitARGB;
    // No VR device on this host: the default format.
    return kRTFormatDefault;
}
