#pragma once
// Bloom ("PostProcessing.dll"), a built-in volume effect: light from bright pixels spread into a
// glow through a pyramid of halved targets (a prefilter and downsamples, then an upsample walk back
// up), its top left as the global bloom texture and, with the lens dirt, as values on the composite
// sheet.
//
// - Bloom: strength (0), brightnessThreshold (1, gamma space), kneeSoftness (0.5), brightnessClamp
//   (65472), spread (7, 1 to 10), anamorphicDistortion (0, -1 to 1), tint (white), reducedQuality
//   (false; stored earlier as "mobileOptimized"), lensDirt (none), lensDirtIntensity (0). Enabled
//   and supported while enabled with strength above 0.
// - BloomEffectRenderer: `pyramid`, 16 levels of (down, up) property ids made once in Init. Render
//   sizes the pyramid at half the screen (stretched by the anamorphic ratio, double-wide in
//   single-pass stereo), takes iterations = clamp(floor(log2(larger side) + min(spread, 10) - 10),
//   1, 16) and sampleScale = 0.5 + the fraction, prefilters and downsamples (passes 0/1, then 2/3),
//   upsamples (4/5), and leaves the last up target allocated as the context's bloomTargetId. A
//   level is never under 1 x 1 (a 1-texel screen keeps one texel). NaN
//   inputs are refused rather than passed to the programs: a NaN spread counts as 1, a NaN
//   distortion as 0, NaN threshold, knee and clamp as their defaults.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/PostProcessing/Core/EffectSettings.h"
#include "Managed/PostProcessing/Core/TextureParameters.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"

namespace Vantorel::Post
{
inline constexpr const char* kBloomMenuText = "Durez/Bloom";
inline constexpr const char* kBloomSampleName = "Bloom Pyramid";
inline constexpr const char* kBloomFullKeyword = "BLOOM";
inline constexpr const char* kBloomReducedKeyword = "BLOOM_LOW";
inline constexpr const char* kBloomDownPrefix = "_BloomMipDown";
inline constexpr const char* kBloomUpPrefix = "_BloomMipUp";
inline constexpr const char* kBloomTexelSizeName = "_BloomTexelSize";
inline constexpr std::int32_t kBloomMaxLevels = 16;

struct Bloom : EffectSettings
{
    SCRIPTING_OBJECT(Bloom, EffectSettings)

    FloatParam* strength;
    FloatParam* brightnessThreshold;
    FloatParam* kneeSoftness;
    FloatParam* brightnessClamp;
    FloatParam* spread;
    FloatParam* anamorphicDistortion;
    ColorParam* tint;
    BoolParam* reducedQuality;
    TextureParam* lensDirt;
    FloatParam* lensDirtIntensity;

    void Construct();
    bool IsEnabledAndSupportedBloom(EffectRenderContext* context);
};

// One pyramid level: the property ids of its downsampled and upsampled targets.
struct PyramidLevel
{
    std::int32_t downId;
    std::int32_t upId;
};

// The pyramid's shape for a screen: the first level's size, the level count and the sample scale.
struct BloomLayout
{
    std::int32_t width;   // the first level's width (double-wide already applied)
    std::int32_t height;
    std::int32_t iterations;
    float sampleScale;
};

struct BloomEffectRenderer : EffectRendererOf<Bloom>
{
    SCRIPTING_OBJECT(BloomEffectRenderer, EffectRendererOf<Bloom>)

    // Native only (plain ids, no references): made once by Init.
    PyramidLevel pyramid[kBloomMaxLevels];
    // The bloom programs' texel size of the texture each draw reads (made once by Init).
    std::int32_t texelSizeId;

    void InitBloom();
    void RenderBloom(EffectRenderContext* context);

    static BloomLayout Layout(std::int32_t screenWidth, std::int32_t screenHeight, float anamorphic, float spread,
                              bool doubleWide);
    // The next level's size: halved (a double-wide odd half made even by one), at least 1.
    static void NextLevel(std::int32_t& width, std::int32_t& height, bool doubleWide);
    // The dirt's tiling and offset that cover the screen without distortion, centred.
    static RazezAraruz::Vector4 DirtTileOffset(float dirtWidth, float dirtHeight, float screenWidth,
                                               float screenHeight);
};
} // namespace Vantorel::Post

