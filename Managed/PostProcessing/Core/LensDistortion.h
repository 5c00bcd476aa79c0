#pragma once
// Lens distortion ("PostProcessing.dll"), a built-in volume effect drawn by the composite: LensDistortion
// (its settings) and LensDistortionEffectRenderer, which enables the composite's distortion keyword and
// hands it two vectors; the composite bends its texture coordinates with them (barrel for a positive
// amount, pincushion for a negative one).
//
// - LensDistortion: amount (0, -100 to 100), multiplierX and multiplierY (1, 0 to 1; their editor labels
//   read "Y Multiplier" and "X Multiplier" in that order), centerPointX and centerPointY (0, -1 to 1),
//   screenScale (1, 0.01 to 5). Enabled and supported while enabled, the amount not near 0, one
//   multiplier above 0 and XR not active.
// - The renderer: a = 1.6 x max(|amount|, 1), theta = min(160, a) degrees in radians, sigma =
//   2 tan(theta / 2); "_DistortionCenterScale" = (centre x, centre y, max(multiplier x, 0.0001),
//   max(multiplier y, 0.0001)); "_DistortionAmount" = (theta, or 1 / theta for a negative amount, sigma,
//   1 / screenScale, amount).
//
// Threads: main thread only.

#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/PostProcessing/Core/EffectSettings.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"

namespace Vantorel::Post
{
inline constexpr const char* kLensDistortionMenuText = "Durez/Lens Distortion";
inline constexpr const char* kDistortionKeyword = "DISTORT";

struct LensDistortion : EffectSettings
{
    SCRIPTING_OBJECT(LensDistortion, EffectSettings)

    FloatParam* amount;
    FloatParam* multiplierX;
    FloatParam* multiplierY;
    FloatParam* centerPointX;
    FloatParam* centerPointY;
    FloatParam* screenScale;

    void Construct();
    bool IsEnabledAndSupportedDistortion(EffectRenderContext* context);
};

// The composite's two vectors for the given values (the renderer's rule, shared with the tests' callers).
struct DistortionVectors
{
    RazezAraruz::Vector4 centerScale;
    RazezAraruz::Vector4 amount;
};
DistortionVectors DistortionVectorsFor(float amount, float multiplierX, float multiplierY, float centerX,
                                       float centerY, float screenScale);

struct LensDistortionEffectRenderer : EffectRendererOf<LensDistortion>
{
    SCRIPTING_OBJECT(LensDistortionEffectRenderer, EffectRendererOf<LensDistortion>)

    void RenderDistortion(EffectRenderContext* context);
};
} // namespace Vantorel::Post
