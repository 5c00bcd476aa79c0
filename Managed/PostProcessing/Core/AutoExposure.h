#pragma once
// Auto exposure ("PostProcessing.dll"), a built-in volume effect: the frame's average luminance
// measured from the layer's luminance histogram and turned, on the GPU, into a 1 x 1 RFloat exposure
// texture that bloom and the composite read.
//
// - AutoExposure: filtering ((50, 95) percent), minimumEv and maximumEv (0, 0), exposureCompensation
//   (1), adaptationType (Progressive), speedUp (2), speedDown (1). Enabled and supported, tested in
//   this order: enabled; compute shaders; not Android OpenGL ES; RFloat targets; the exposure and
//   histogram kernels among the resources.
// - AutoExposureEffectRenderer: per eye a pair of 1 x 1 exposure targets and a ping-pong counter. A
//   first frame (history reset, or not playing) runs the fixed kernel into target 0 and copies it
//   into target 1; later frames read target (counter + 1) mod 2, write (counter + 2) mod 2 with the
//   progressive kernel (the fixed one when the type is Fixed) and advance the counter. Filtering is
//   clamped (high to 1.01 ... 99, low to 1 ... high - 0.01; NaN takes the lower bound) and the EV
//   range is put in order in the settings themselves (a NaN end becomes the histogram's end). The
//   written target and the settings go to the context as exposureTexture and exposureSettings.
//   Release destroys the four targets; the next render makes them again.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/PostProcessing/Core/EffectSettings.h"
#include "Managed/PostProcessing/Core/EnumParameters.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace Vantorel::Post
{
inline constexpr const char* kAutoExposureMenuText = "Durez/Auto Exposure";
inline constexpr const char* kAutoExposureSampleName = "Auto Exposure";
inline constexpr std::int32_t kExposureFormat = 14;

struct AutoExposure : EffectSettings
{
    SCRIPTING_OBJECT(AutoExposure, EffectSettings)

    Vector2Param* filtering;
    FloatParam* minimumEv;
    FloatParam* maximumEv;
    FloatParam* exposureCompensation;
    ExposureTypeParam* adaptationType;
    FloatParam* speedUp;
    FloatParam* speedDown;

    void Construct();
    bool IsEnabledAndSupportedAutoExposure(EffectRenderContext* context);
};

struct AutoExposureEffectRenderer : EffectRendererOf<AutoExposure>
{
    SCRIPTING_OBJECT(AutoExposureEffectRenderer, EffectRendererOf<AutoExposure>)

    // Two arrays (one per eye) of two RenderTexture references.
    scripting::Array* exposurePool;
    // Two 32-bit counters, one per eye.
    scripting::Array* pingPong;
    RazezAraruz::RenderTexture* currentExposure;

    void Construct();
    RazezAraruz::RenderTexture* PoolTexture(std::int32_t eye, std::int32_t index);
    std::int32_t PingPong(std::int32_t eye);
    void CheckTexture(std::int32_t eye, std::int32_t index);
    void RenderAutoExposure(EffectRenderContext* context);
    void ReleaseAutoExposure();

    // The filtering percentiles as the kernels take them: high = clamp(y, 1.01, 99),
    // low = clamp(x, 1, high - 0.01), a NaN taking the lower bound.
    static RazezAraruz::Vector2 ClampFiltering(RazezAraruz::Vector2 filtering);
};
} // namespace Vantorel::Post
