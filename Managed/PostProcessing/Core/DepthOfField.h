#pragma once
// Depth of field ("PostProcessing.dll"), a built-in volume effect: DepthOfField (its settings) and
// DepthOfFieldEffectRenderer, which blurs what lies before and behind the focus distance as a lens
// of the given f-number and focal length would. Passes of its program: 0 the circle of confusion
// (CoC) from depth, clamped to +-maximum; 1 the CoC's temporal filter (only while temporal
// anti-aliasing is active, through per-eye history textures in ping-pong); 2 the half-size
// downsample and prefilter; 3 to 6 the bokeh blur of the chosen size; 7 the post-filter; 8 the
// combine with the full-size source; 9 the debug overlay.
//
// - DepthOfField: focusPointDistance (10 m, at least 0.1), fNumber (5.6, 0.05 to 32),
//   lensToFilmDistance (50 mm, 1 to 300), maxBlurSize (Moderate). Enabled and supported while
//   enabled on shader level 35 and up.
// - Lens coefficient: f^2 / (N (s1 - f) filmHeight 2), with f the focal length in metres, s1 the
//   focus at least f, and the 24 mm film scaled by the render height over 1080 lines. A focus at the
//   focal length or an f-number of 0 gives an infinite coefficient; pass 0's clamp keeps it out of
//   the blur.
// - Maximum CoC: min(0.05, (maxBlurSize x 4 + 6) / screen height).
// - Release returns the history textures to the temporaries' pool and raises the reset flag.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/PostProcessing/Core/EffectSettings.h"
#include "Managed/PostProcessing/Core/EnumParameters.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"

namespace Vantorel::Post
{
inline constexpr const char* kDepthOfFieldMenuText = "Durez/Depth of Field";
inline constexpr const char* kDepthOfFieldSampleName = "Depth of Field";
inline constexpr const char* kCocHistoryPrefix = "CoC History, eye ";
inline constexpr const char* kCocHistorySlot = ", slot ";

struct DepthOfField : EffectSettings
{
    SCRIPTING_OBJECT(DepthOfField, EffectSettings)

    FloatParam* focusPointDistance;
    FloatParam* fNumber;
    FloatParam* lensToFilmDistance;
    MaxBlurSizeParam* maxBlurSize;

    void Construct();
    bool IsEnabledAndSupportedDof(EffectRenderContext* context);
};

// min(0.05, (size x 4 + 6) / screenHeight).
float DofMaxCoc(MaxBlurSize size, std::int32_t screenHeight);
// f^2 / (aperture (max(focus, f) - f) 0.024 (height / 1080) 2), f = lensToFilm / 1000.
float DofLensCoefficient(float focusDistance, float fNumber, float lensToFilmMillimetres, std::int32_t height);

struct DepthOfFieldEffectRenderer : EffectRendererOf<DepthOfField>
{
    SCRIPTING_OBJECT(DepthOfFieldEffectRenderer, EffectRendererOf<DepthOfField>)

    // [eye][slot], two eyes of two slots.
    scripting::Array* cocHistory;
    scripting::Array* historyPingPong;

    void ConstructDof();
    std::int32_t GetCameraFlagsDof()
    {
        return 1;
    }
    void RenderDof(EffectRenderContext* context);
    void ReleaseDof();
    RazezAraruz::RenderTexture* History(std::int32_t eye, std::int32_t slot);
    std::int32_t PingPong(std::int32_t eye);
    // The preferred format when supported, else the fallback when supported, else 7.
    static std::int32_t SelectFormat(std::int32_t preferred, std::int32_t fallback);

private:
    RazezAraruz::RenderTexture* CheckHistory(std::int32_t eye, std::int32_t slot, EffectRenderContext* context,
                                             std::int32_t format);
};
} // namespace Vantorel::Post
