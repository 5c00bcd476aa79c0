#pragma once
// Motion blur ("PostProcessing.dll"), a built-in volume effect: MotionBlur (its settings) and
// MotionBlurEffectRenderer, which smears moving pixels along their screen velocity with a tiled
// reconstruction: velocity and depth packed per pixel (pass 0), the velocity's maxima reduced over
// half-size steps to 8-pixel tiles (passes 1, 2, 2), then to tiles of `tileSize` (pass 3, a loop of
// tileSize / 8 with its offset), each tile's neighbourhood maximum (pass 4), and the gather along the
// dominant velocity into the destination (pass 5). The frame after ResetHistory is a plain copy.
//
// - MotionBlur: rotaryShutterAngle (270, 0 to 360), samplePoints (10, 4 to 32). Enabled and
//   supported while enabled, the angle above 0, motion vectors and the two-half-float format
//   supported, and XR not active.
// - Sizes: maxBlurPixels = (int)(height x 5 / 100), at least 1 (a render below 20 lines would
//   otherwise send 0 and an infinite reciprocal); tileSize the smallest multiple of 8 not below it;
//   every temporary's side at least 1 (a render narrower than a tile keeps a 1-texel tile target).
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/PostProcessing/Core/EffectSettings.h"

namespace Vantorel::Post
{
inline constexpr const char* kMotionBlurMenuText = "Durez/Motion Blur";
inline constexpr const char* kMotionBlurSampleName = "Motion Blur";

struct MotionBlur : EffectSettings
{
    SCRIPTING_OBJECT(MotionBlur, EffectSettings)

    FloatParam* rotaryShutterAngle;
    IntParam* samplePoints;

    void Construct();
    bool IsEnabledAndSupportedMotion(EffectRenderContext* context);
};

// The renderer's sizes and loop values for a render of width x height.
struct MotionBlurSizes
{
    std::int32_t maxBlurPixels;
    std::int32_t tileSize;
    float tileMaxOffset;
    std::int32_t tileMaxLoop;
    std::int32_t tileWidth;
    std::int32_t tileHeight;
};
MotionBlurSizes MotionBlurSizesFor(std::int32_t width, std::int32_t height);
// clamp(samplePoints / 2, 1, 64).
std::int32_t MotionBlurLoopCount(std::int32_t samplePoints);

struct MotionBlurEffectRenderer : EffectRendererOf<MotionBlur>
{
    SCRIPTING_OBJECT(MotionBlurEffectRenderer, EffectRendererOf<MotionBlur>)

    std::int32_t GetCameraFlagsMotion()
    {
        return 5;
    }
    void RenderMotion(EffectRenderContext* context);
};
} // namespace Vantorel::Post
