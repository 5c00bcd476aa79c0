#pragma once
// Colour grading ("PostProcessing.dll"), a built-in volume effect: ColorGrading (its settings) and
// ColorGradingEffectRenderer. Every frame the renderer bakes the grading operators (white balance
// in LMS, colour filter, channel mixer, lift / gamma / gain, hue, saturation and contrast, the
// curves, tonemapping, an optional user strip) into a lookup texture and hands it to the composite
// sheet, which maps each pixel through it.
//
// Pipelines (one a frame, by `mode`):
// - External: the user's 3D lookup `externalLookup` (nothing is set without one); lut3DParams is
//   (1 / width, width - 1, 0, 0); the lookup also becomes the context's gradingLut.
// - Hdr where 3D render textures and compute shaders are supported, the 3D baker kernel exists and the
//   device is neither OpenGL core (17) nor OpenGL ES 3 (11): the 33^3 log-encoded volume `logLut3D`
//   baked by the kernel of the tonemapper in ceil(33 / 4) = 9 groups a side; gradingLut = it.
// - Hdr otherwise: the 1024 x 32 strip `stripLut` baked by the strip program's pass 2 (tonemap
//   keyword by operator) over log-encoded inputs.
// - Ldr: the strip baked by pass 0 from the identity, or pass 1 from the user's `lookupStrip` when its
//   width is its height squared (any other shape is ignored), mixed by `lookupContribution`.
// The HDR pipelines scale the colour wheels by 0.2 (lift) and 0.8 (gamma, gain) before converting
// them; the LDR one does not, and adds brightness. Lookups are half float where the device renders
// it, else 10-bit, else 8-bit.
//
// The curve texture (128 x 2): row 0 the hue-vs-hue, hue-vs-sat, sat-vs-sat and lum-vs-sat samples,
// row 1 (refreshed only for LDR) the red, green, blue and master curves. A half-float curve texture
// takes the pixels converted to halves and loaded raw (the same values the pixel write stores).
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/CurveParameters.h"
#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/PostProcessing/Core/EffectSettings.h"
#include "Managed/PostProcessing/Core/EnumParameters.h"
#include "Managed/PostProcessing/Core/FilmicToneCurve.h"
#include "Managed/PostProcessing/Core/TextureParameters.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"

namespace Vantorel::Post
{
inline constexpr const char* kColorGradingMenuText = "Durez/Color Grading";
// The composite's grading keywords.
inline constexpr const char* kGradingLut3DKeyword = "COLOR_GRADING_HDR_3D";
inline constexpr const char* kGradingHdrStripKeyword = "COLOR_GRADING_HDR_2D";
inline constexpr const char* kGradingLdrStripKeyword = "COLOR_GRADING_LDR_2D";
// The strip baker's tonemapper keywords.
inline constexpr const char* kTonemapPreset1Keyword = "TONEMAPPING_PRESET1";
inline constexpr const char* kTonemapPreset2Keyword = "TONEMAPPING_PRESET2";
inline constexpr const char* kTonemapParametricKeyword = "TONEMAPPING_PARAMETRIC";
// The 3D baker's kernels, by tonemapper.
inline constexpr const char* kLutKernelNone = "BakeLut3DNone";
inline constexpr const char* kLutKernelPreset1 = "BakeLut3DPreset1";
inline constexpr const char* kLutKernelPreset2 = "BakeLut3DPreset2";
inline constexpr const char* kLutKernelParametric = "BakeLut3DParametric";
inline constexpr const char* kLutKernelOutput = "_Output";
inline constexpr const char* kLutKernelSize = "_Size";
inline constexpr const char* kStripLutName = "Color Grading Strip Lut";
inline constexpr const char* kLogLut3DName = "Color Grading Log Lut";
inline constexpr const char* kCurveTextureName = "Color Grading Curves";
inline constexpr std::int32_t kStripSide = 32;
inline constexpr std::int32_t kLut3DSide = 33;
inline constexpr std::int32_t kCurveResolution = 128;
inline constexpr std::int32_t kLut3DGroupEdge = 4;
inline constexpr std::int32_t kStripPassIdentity = 0;
inline constexpr std::int32_t kStripPassUser = 1;
inline constexpr std::int32_t kStripPassHdr = 2;

struct ColorGrading : EffectSettings
{
    SCRIPTING_OBJECT(ColorGrading, EffectSettings)

    ColorGradingModeParam* mode;
    TextureParam* externalLookup;
    TonemapperModeParam* tonemapping;
    FloatParam* toeStrength;
    FloatParam* toeLength;
    FloatParam* shoulderStrength;
    FloatParam* shoulderLength;
    FloatParam* shoulderAngle;
    FloatParam* curveGamma;
    TextureParam* lookupStrip;
    FloatParam* lookupContribution;
    FloatParam* temperature;
    FloatParam* tint;
    ColorParam* colorFilter;
    FloatParam* hueShift;
    FloatParam* saturation;
    FloatParam* brightness;
    FloatParam* postExposureEv;
    FloatParam* contrast;
    FloatParam* redFromRed;
    FloatParam* redFromGreen;
    FloatParam* redFromBlue;
    FloatParam* greenFromRed;
    FloatParam* greenFromGreen;
    FloatParam* greenFromBlue;
    FloatParam* blueFromRed;
    FloatParam* blueFromGreen;
    FloatParam* blueFromBlue;
    Vector4Param* lift;
    Vector4Param* gamma;
    Vector4Param* gain;
    CurveParam* curveMaster;
    CurveParam* curveRed;
    CurveParam* curveGreen;
    CurveParam* curveBlue;
    CurveParam* curveHueVsHue;
    CurveParam* curveHueVsSat;
    CurveParam* curveSatVsSat;
    CurveParam* curveLumVsSat;

    void Construct();
    bool IsEnabledAndSupportedGrading(EffectRenderContext* context);
    // The curve (0, 0) to (1, 1) with unit tangents, and the curve without keys of the given zero value.
    static SampledCurve* IdentityCurve();
    static SampledCurve* EmptyCurve(float zero, bool loop);
};

struct ColorGradingEffectRenderer : EffectRendererOf<ColorGrading>
{
    SCRIPTING_OBJECT(ColorGradingEffectRenderer, EffectRendererOf<ColorGrading>)

    RazezAraruz::Texture2D* curveTexture;
    scripting::Array* curvePixels; // Color[256]
    RazezAraruz::RenderTexture* stripLut;
    RazezAraruz::RenderTexture* logLut3D;
    FilmicToneCurve* toneCurve;
    // The curve pixels as half floats (byte[2048]) when the curve texture is RGBAHalf.
    scripting::Array* curveHalves;

    void ConstructGrading();
    void RenderGrading(EffectRenderContext* context);
    void ReleaseGrading();

    // Whether Hdr takes the compute pipeline on this device with these resources.
    static bool UsesCompute(EffectRenderContext* context);
    // Render-texture format 2 (half), else 8 (10-bit), else 0 (8-bit), as the device renders them.
    static std::int32_t LookupFormat();
    void CheckLogLut3D();
    void CheckStripLut();
    RazezAraruz::Texture2D* GetCurveTexture(bool hdr);

    void RenderExternal(EffectRenderContext* context);
    void RenderCompute(EffectRenderContext* context);
    void RenderHdrStrip(EffectRenderContext* context);
    void RenderLdrStrip(EffectRenderContext* context);
};
} // namespace Vantorel::Post
