#pragma once
// The vignette ("PostProcessing.dll"), a built-in volume effect that darkens or tints the frame's
// borders. It has no pass of its own: its renderer enables the composite's vignette keyword and leaves
// its values on the composite sheet.
//
// - Vignette: mode (Classic), color (0, 0, 0, 1), center (0.5, 0.5), intensity (0, 0 to 1),
//   smoothness (0.2, 0.01 to 1), roundness (1, 0 to 1), rounded (false), mask (none, Black fallback),
//   opacity (1, 0 to 1). Enabled and supported while enabled and either Classic with intensity above
//   0 or Masked with opacity above 0 and a live mask.
// - VignetteEffectRenderer: Classic sends mode 0, the centre and (intensity x 3, smoothness x 5,
//   (1 - roundness) x 6 + roundness, rounded as 1 or 0); Masked sends mode 1, the mask and the
//   opacity clamped to 0 ... 1 (a NaN opacity counts as 0).
//
// Threads: main thread only.

#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/PostProcessing/Core/EffectSettings.h"
#include "Managed/PostProcessing/Core/EnumParameters.h"
#include "Managed/PostProcessing/Core/TextureParameters.h"

namespace Vantorel::Post
{
inline constexpr const char* kVignetteMenuText = "Durez/Vignette";
inline constexpr const char* kVignetteKeyword = "VIGNETTE";

struct Vignette : EffectSettings
{
    SCRIPTING_OBJECT(Vignette, EffectSettings)

    VignetteStyleParam* mode;
    ColorParam* color;
    Vector2Param* center;
    FloatParam* intensity;
    FloatParam* smoothness;
    FloatParam* roundness;
    BoolParam* rounded;
    TextureParam* mask;
    FloatParam* opacity;

    void Construct();
    bool IsEnabledAndSupportedVignette(EffectRenderContext* context);
};

struct VignetteEffectRenderer : EffectRendererOf<Vignette>
{
    SCRIPTING_OBJECT(VignetteEffectRenderer, EffectRendererOf<Vignette>)

    void RenderVignette(EffectRenderContext* context);
    // (1 - roundness) x 6 + roundness: 1 for a round vignette, 6 for a square-ish one.
    static float Roundness(float roundness) { return (1.0f - roundness) * 6.0f + roundness; }
};
} // namespace Vantorel::Post
