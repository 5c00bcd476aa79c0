#pragma once
// Chromatic aberration ("PostProcessing.dll"), a built-in volume effect drawn by the composite:
// ChromaticAberration (its settings) and ChromaticAberrationEffectRenderer. The renderer enables the
// composite's full or reduced aberration keyword and hands it the amount (x 0.05) and a spectrum lookup
// the composite samples the colour splits along; without a user lookup it uses its own 3 x 1 texture
// (red, green, blue; bilinear, clamped, not saved), made on first need and destroyed by Release.
//
// - ChromaticAberration: spectrumLut (null), amount (0, 0 to 1), reducedQuality (false; older data
//   stored it as "mobileOptimized"). Enabled and supported while enabled with amount above 0.
//
// Threads: main thread only.

#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/PostProcessing/Core/EffectSettings.h"
#include "Managed/PostProcessing/Core/TextureParameters.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"

namespace Vantorel::Post
{
inline constexpr const char* kChromaticAberrationMenuText = "Durez/Chromatic Aberration";
inline constexpr const char* kAberrationFullKeyword = "ABERRATION";
inline constexpr const char* kAberrationReducedKeyword = "ABERRATION_LOW";
inline constexpr const char* kBuiltInSpectrumName = "Spectrum Lookup";

struct ChromaticAberration : EffectSettings
{
    SCRIPTING_OBJECT(ChromaticAberration, EffectSettings)

    TextureParam* spectrumLut;
    FloatParam* amount;
    BoolParam* reducedQuality;

    void Construct();
    bool IsEnabledAndSupportedAberration(EffectRenderContext* context);
};

struct ChromaticAberrationEffectRenderer : EffectRendererOf<ChromaticAberration>
{
    SCRIPTING_OBJECT(ChromaticAberrationEffectRenderer, EffectRendererOf<ChromaticAberration>)

    RazezAraruz::Texture2D* builtInSpectrum;

    void RenderAberration(EffectRenderContext* context);
    void ReleaseAberration();
};
} // namespace Vantorel::Post
