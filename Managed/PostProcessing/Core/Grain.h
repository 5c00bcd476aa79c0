#pragma once
// Film grain ("PostProcessing.dll"), a built-in volume effect: Grain (its settings) and
// GrainEffectRenderer. The renderer bakes a 128 x 128 tiling grain lookup each frame with the grain
// program (pass 1 coloured, 0 monochrome; the phase is the real time modulo 10) and hands it with its
// tiling to the composite sheet, which applies it under the grain keyword.
//
// - Grain: coloredGrain (true), strength (0, 0 to 1), particleSize (1, 0.3 to 3),
//   luminanceContribution (0.8, 0 to 1); enabled and supported while enabled with strength above 0.
// - GrainEffectRenderer: `grainLookup` (made on the first render, re-made when the device lost it),
//   `sampleIndex` (0 to 1023, the Halton offsets (radix 2, radix 3) of each frame). Release destroys
//   the lookup and restarts the offsets.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/PostProcessing/Core/EffectSettings.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"

namespace Vantorel::Post
{
inline constexpr const char* kGrainMenuText = "Durez/Grain";
inline constexpr const char* kGrainKeyword = "GRAIN";
inline constexpr const char* kGrainLookupName = "Grain Lookup";
inline constexpr std::int32_t kGrainLookupSize = 128;

struct Grain : EffectSettings
{
    SCRIPTING_OBJECT(Grain, EffectSettings)

    BoolParam* coloredGrain;
    FloatParam* strength;
    FloatParam* particleSize;
    FloatParam* luminanceContribution;

    void Construct();
    bool IsEnabledAndSupportedGrain(EffectRenderContext* context);
};

struct GrainEffectRenderer : EffectRendererOf<Grain>
{
    SCRIPTING_OBJECT(GrainEffectRenderer, EffectRendererOf<Grain>)

    RazezAraruz::RenderTexture* grainLookup;
    std::int32_t sampleIndex;

    void RenderGrain(EffectRenderContext* context);
    void ReleaseGrain();
    // The lookup's format: half-float RGBA (2) where supported, else 8-bit RGBA (0).
    static std::int32_t LookupFormat();
};
} // namespace Vantorel::Post
