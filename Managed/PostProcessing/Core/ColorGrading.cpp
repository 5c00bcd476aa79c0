/*
 * Turns colour grading settings into a lookup texture and tells the composite how to sample it.
 * RenderGrading picks the path from the mode: External passes on a user volume unchanged, HDR
 * bakes a volume by compute or a strip by drawing, and LDR bakes a strip. The baking paths share
 * ValuesOf, which converts settings to shader units, and GetCurveTexture, which packs the sampled
 * curves. The renderer keeps its textures between renders, refills them on each bake and drops
 * them in ReleaseGrading. The registrations at the end expose the fields and bind the methods to
 * the framework's virtuals.
 */
#include "Managed/PostProcessing/Core/ColorGrading.h"

#include <bit>
#include <cmath>

#include "Managed/PostProcessing/Core/ColorMath.h"
#include "Managed/PostProcessing/Core/ColorWheelAttribute.h"
#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/EffectResources.h"
#include "Managed/PostProcessing/Utilities/EffectSheet.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/FieldAttributes.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/PostProcessing/Utilities/ShaderPropertyIds.h"
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vantorel::Post
{
namespace RR = RazezAraruz::Rendering;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;

namespace
{
constexpr std::int32_t kDimension3D = 3;
// UsesCompute compares these two with the integer from get_graphicsDeviceType, so they must follow
// the engine's own numbering.
constexpr std::int32_t kDeviceOpenGLCore = 17;
constexpr std::int32_t kDeviceOpenGLES3 = 11;

// Makes a new parameter object on each call, so no two settings share one and changing one value
// can't move another.
FloatParam* Float(float value)
{
    FloatParam* made = FloatParam::New();
    made->value = value;
    return made;
}

// The shader properties take four components; these values use three, so w is padded with 0.
Vector4 WithW0(Vector3 v)
{
    return Vector4{v.x, v.y, v.z, 0.0f};
}

// Scales w together with the colour. ValuesOf applies this to the raw wheel values, before
// ColorMath converts them, so the scale weakens the wheel and not the converted result.
Vector4 Scaled(Vector4 v, float s)
{
    return Vector4{v.x * s, v.y * s, v.z * s, v.w * s};
}

// A float as a half, rounded to nearest even: infinities and NaN kept (a NaN stays a NaN), values
// past the half range become infinite, values below it subnormal or zero.
std::uint16_t ToHalf(float value)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    // The sign moves from bit 31 to bit 15. It is kept apart from the magnitude so that the range
    // tests below can be plain integer compares: with the sign cleared, float bit patterns sort in
    // the same order as their values.
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
    // A NaN gets a fixed mantissa bit instead of its shifted payload. If its set bits were all
    // among the 13 that are dropped, the shifted mantissa would be zero, which reads as infinity.
    if (magnitude >= 0x7F800000u)
        return static_cast<std::uint16_t>(sign | 0x7C00u | (magnitude > 0x7F800000u ? 0x200u : 0u));
    // The limit is 65520, midway between 65504 and the next step, 65536. A tie there rounds to
    // even, which is already infinity.
    if (magnitude >= 0x477FF000u) // rounds past 65504
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    if (magnitude >= 0x38800000u) // normal halves: rebase the exponent, round at bit 13
    {
        // Float exponents are biased by 127 and half exponents by 15, so 112 is taken off in
        // place. For 1.0 this turns 0x3F800000 into 0x07800000, which becomes 0x3C00 after the
        // shift by 13.
        const std::uint32_t rebased = magnitude - (112u << 23);
        // Adding 0xFFF plus the lowest kept bit carries into bit 13 when the dropped bits exceed
        // half, or equal half with an odd kept value. That gives round to even without a branch,
        // and a carry out of the mantissa correctly raises the exponent.
        return static_cast<std::uint16_t>(sign | ((rebased + 0xFFFu + ((rebased >> 13) & 1u)) >> 13));
    }
    // The limit is 2^-25. That exact value passes on to the code below, where it is a tie with an
    // even half of 0 and so still ends as zero.
    if (magnitude < 0x33000000u) // below half the smallest subnormal
        return static_cast<std::uint16_t>(sign);
    // Subnormal halves: the mantissa with its hidden bit, shifted into place with the same rounding.
    const std::uint32_t exponent = magnitude >> 23;
    const std::uint32_t mantissa = (magnitude & 0x7FFFFFu) | 0x800000u;
    // The exponent here is 102 to 112, so the shift is 24 down to 14 and stays within the 32-bit
    // range. For 2^-24 the exponent is 103 and the shift 23, which leaves a half of 1, the
    // smallest subnormal.
    const std::uint32_t shift = 126u - exponent;
    const std::uint32_t half = mantissa >> shift;
    const std::uint32_t rest = mantissa & ((1u << shift) - 1u);
    const std::uint32_t midpoint = 1u << (shift - 1u);
    const bool up = rest > midpoint || (rest == midpoint && (half & 1u) != 0u);
    // Rounding up from 0x3FF gives 0x400, which is the bit pattern of the smallest normal half, so
    // the step from subnormal to normal needs no special case.
    return static_cast<std::uint16_t>(sign | (half + (up ? 1u : 0u)));
}

// An engine object can be destroyed while a reference to it remains, so a null test alone doesn't
// tell whether a texture is usable. Null is ruled out first, then the object itself is asked.
bool Alive(RazezAraruz::Object* object)
{
    return object != nullptr && RazezAraruz::Object::op_Implicit(object);
}

// The values every pipeline hands its program, from the settings as they stand.
struct GradingValues
{
    // Each mix vector holds what one output channel takes from the red, green and blue inputs. In
    // every vector but filter w is 0; filter carries the colour's alpha there.
    Vector4 balance, filter, hueSatCon, mixRed, mixGreen, mixBlue, lift, invGamma, gain;
};

// Converts the settings to the units the programs expect. Nothing is clamped here, so a value
// outside its declared range goes through as it is. The two scales differ by mode: both HDR paths
// pass 0.2 and 0.8, LDR passes 1 and 1.
GradingValues ValuesOf(ColorGrading* s, float liftScale, float gammaScale)
{
    GradingValues v{};
    v.balance = WithW0(ColorMath::ComputeColorBalance(s->temperature->value, s->tint->value));
    const RazezAraruz::Color c = s->colorFilter->value;
    v.filter = Vector4{c.r, c.g, c.b, c.a};
    // Hue becomes a fraction of a full turn, while saturation and contrast become multipliers
    // around 1. A hue shift of 180 gives 0.5, a saturation of -100 gives 0 and a contrast of 100
    // gives 2.
    v.hueSatCon = Vector4{s->hueShift->value / 360.0f, s->saturation->value / 100.0f + 1.0f,
                          s->contrast->value / 100.0f + 1.0f, 0.0f};
    // Mixer settings are percentages. The defaults, 100 on the matching channel and 0 elsewhere,
    // give the rows (1, 0, 0), (0, 1, 0) and (0, 0, 1), which leave colours unmixed.
    v.mixRed = Vector4{s->redFromRed->value / 100.0f, s->redFromGreen->value / 100.0f,
                       s->redFromBlue->value / 100.0f, 0.0f};
    v.mixGreen = Vector4{s->greenFromRed->value / 100.0f, s->greenFromGreen->value / 100.0f,
                         s->greenFromBlue->value / 100.0f, 0.0f};
    v.mixBlue = Vector4{s->blueFromRed->value / 100.0f, s->blueFromGreen->value / 100.0f,
                        s->blueFromBlue->value / 100.0f, 0.0f};
    // Lift has a scale of its own; gamma and gain share the second one.
    v.lift = WithW0(ColorMath::ColorToLift(Scaled(s->lift->value, liftScale)));
    v.invGamma = WithW0(ColorMath::ColorToInverseGamma(Scaled(s->gamma->value, gammaScale)));
    v.gain = WithW0(ColorMath::ColorToGain(Scaled(s->gain->value, gammaScale)));
    return v;
}

// Fills the block of the baking sheet with everything the HDR and LDR strips have in common.
// Curves, brightness and tone curve segments are set by the callers.
void SetStripValues(RazezAraruz::MaterialPropertyBlock* block, const GradingValues& v)
{
    auto* ids = ShaderPropertyIds::Ids();
    // Describes the strip being baked: its side, half a texel in width and in height, and side /
    // (side - 1), which stretches texel positions so that the last one reaches exactly 1. A side
    // of 16 would give 16, 0.5/256, 0.5/16 and 16/15. StripAddress fills the same property with
    // other contents for the composite, so the two must not be swapped.
    block->SetVector(ids->lut2DParamsId,
                     Vector4{static_cast<float>(kStripSide), 0.5f / (kStripSide * kStripSide),
                             0.5f / kStripSide, kStripSide / (kStripSide - 1.0f)});
    block->SetVector(ids->colorBalanceId, v.balance);
    block->SetVector(ids->colorFilterId, v.filter);
    block->SetVector(ids->hueSatConId, v.hueSatCon);
    block->SetVector(ids->mixerRedId, v.mixRed);
    block->SetVector(ids->mixerGreenId, v.mixGreen);
    block->SetVector(ids->mixerBlueId, v.mixBlue);
    block->SetVector(ids->liftId, v.lift);
    block->SetVector(ids->invGammaId, v.invGamma);
    block->SetVector(ids->gainId, v.gain);
}

// Both HDR paths call this just before they read toneCurve->uniforms. The curve object is reused
// between renders, so without a rebuild the uniforms would still describe the previous settings.
void BuildToneCurve(FilmicToneCurve* curve, ColorGrading* s)
{
    curve->Build(s->toeStrength->value, s->toeLength->value, s->shoulderStrength->value,
                 s->shoulderLength->value, s->shoulderAngle->value, s->curveGamma->value);
}

// The layout for reading a finished strip: texel width, texel height and the index of the last
// slice. A 256 x 16 strip gives 1/256, 1/16 and 15.
Vector4 StripAddress(RazezAraruz::Texture* strip)
{
    const float width = static_cast<float>(strip->get_width());
    const float height = static_cast<float>(strip->get_height());
    return Vector4{1.0f / width, 1.0f / height, height - 1.0f, 0.0f};
}

// Sets up the parts common to the volume and the strip but doesn't call Create. The callers still
// have to set the mipmap options, and for the volume its dimension and depth, before the surface
// is allocated.
RazezAraruz::RenderTexture* NewLookup(std::int32_t width, std::int32_t height, const char* name)
{
    auto* made = static_cast<RazezAraruz::RenderTexture*>(
        scripting::ObjectNew(RazezAraruz::RenderTexture::ManagedClass()));
    made->ConstructWithFormatAndReadWrite(
        width, height, 0,
        static_cast<RazezAraruz::RenderTextureFormat>(ColorGradingEffectRenderer::LookupFormat()),
        static_cast<RazezAraruz::RenderTextureReadWrite>(1));
    made->set_name(scripting::StringNew(name));
    made->set_hideFlags(static_cast<RazezAraruz::HideFlags>(kStackHideFlags));
    made->set_filterMode(1);
    made->set_wrapMode(1);
    made->set_anisoLevel(0);
    return made;
}
} // namespace

// ---- Settings ----

SampledCurve* ColorGrading::IdentityCurve()
{
    auto* curve = static_cast<RazezAraruz::AnimationCurve*>(
        scripting::ObjectNew(RazezAraruz::AnimationCurve::ManagedClass()));
    curve->Construct();
    RazezAraruz::Keyframe start{};
    start.Construct(0.0f, 0.0f, 1.0f, 1.0f);
    RazezAraruz::Keyframe end{};
    end.Construct(1.0f, 1.0f, 1.0f, 1.0f);
    curve->AddKey(start);
    curve->AddKey(end);
    return SampledCurve::New(curve, 0.0f, false, RazezAraruz::Vector2{0.0f, 1.0f});
}

// The curve has no keys, so its neutral level has to come from zero, which is handed on to
// SampledCurve. Construct passes 0.5 for each of the four hue and saturation curves that use this.
SampledCurve* ColorGrading::EmptyCurve(float zero, bool loop)
{
    auto* curve = static_cast<RazezAraruz::AnimationCurve*>(
        scripting::ObjectNew(RazezAraruz::AnimationCurve::ManagedClass()));
    curve->Construct();
    return SampledCurve::New(curve, zero, loop, RazezAraruz::Vector2{0.0f, 1.0f});
}

// Gives every setting its neutral value, so a newly added effect leaves the colours unchanged
// until something is edited. The renderer reads these parameters without null tests, so a new
// setting has to be created here too.
void ColorGrading::Construct()
{
    EffectSettings::Construct();
    mode = ColorGradingModeParam::New();
    mode->value = ColorGradingMode::Hdr;
    externalLookup = TextureParam::New(nullptr, TextureFallback::Black);
    tonemapping = TonemapperModeParam::New();
    tonemapping->value = TonemapperMode::None;
    toeStrength = Float(0.0f);
    toeLength = Float(0.5f);
    shoulderStrength = Float(0.0f);
    shoulderLength = Float(0.5f);
    shoulderAngle = Float(0.0f);
    curveGamma = Float(1.0f);
    lookupStrip = TextureParam::New(nullptr, TextureFallback::NeutralStrip);
    lookupContribution = Float(1.0f);
    temperature = Float(0.0f);
    tint = Float(0.0f);
    colorFilter = ColorParam::New();
    colorFilter->value = RazezAraruz::Color{1.0f, 1.0f, 1.0f, 1.0f};
    hueShift = Float(0.0f);
    saturation = Float(0.0f);
    brightness = Float(0.0f);
    postExposureEv = Float(0.0f);
    contrast = Float(0.0f);
    redFromRed = Float(100.0f);
    redFromGreen = Float(0.0f);
    redFromBlue = Float(0.0f);
    greenFromRed = Float(0.0f);
    greenFromGreen = Float(100.0f);
    greenFromBlue = Float(0.0f);
    blueFromRed = Float(0.0f);
    blueFromGreen = Float(0.0f);
    blueFromBlue = Float(100.0f);
    // The neutral vector is copied into three separate parameters, so the wheels start equal but
    // are edited independently.
    const Vector4 neutral{1.0f, 1.0f, 1.0f, 0.0f};
    lift = Vector4Param::New();
    lift->value = neutral;
    gamma = Vector4Param::New();
    gamma->value = neutral;
    gain = Vector4Param::New();
    gain->value = neutral;
    // IdentityCurve is called once per channel on purpose: a shared curve object would make an
    // edit to red change the others as well.
    curveMaster = CurveParam::New(IdentityCurve());
    curveRed = CurveParam::New(IdentityCurve());
    curveGreen = CurveParam::New(IdentityCurve());
    curveBlue = CurveParam::New(IdentityCurve());
    // The two curves indexed by hue loop, because hue 0 and hue 1 are the same colour and the
    // curve has to meet itself there. The curves over saturation and luminance have real end
    // points and don't loop.
    curveHueVsHue = CurveParam::New(EmptyCurve(0.5f, true));
    curveHueVsSat = CurveParam::New(EmptyCurve(0.5f, true));
    curveSatVsSat = CurveParam::New(EmptyCurve(0.5f, false));
    curveLumVsSat = CurveParam::New(EmptyCurve(0.5f, false));
}

// Only External is refused for lack of hardware support, since it has nothing to fall back on; HDR
// can drop to a strip and LDR always uses one. A missing enabled parameter counts as switched off.
bool ColorGrading::IsEnabledAndSupportedGrading(EffectRenderContext*)
{
    if (mode != nullptr && mode->value == ColorGradingMode::External &&
        !(RazezAraruz::SystemInfo::get_supports3DRenderTextures() &&
          RazezAraruz::SystemInfo::get_supportsComputeShaders()))
        return false;
    return enabled != nullptr && enabled->value;
}

// ---- Renderer ----

void ColorGradingEffectRenderer::ConstructGrading()
{
    scripting::Exception* failure = nullptr;
    // Two rows of kCurveResolution pixels, matching the curve texture: the hue and saturation
    // curves first, then the channel curves. The array is made once and reused, so a render
    // doesn't allocate it again.
    curvePixels = scripting::ArrayNew(scripting::ManagedClassOf<RazezAraruz::Color>::Get(),
                                      2 * kCurveResolution, &failure);
    if (failure != nullptr)
        scripting::Raise(failure);
    toneCurve = FilmicToneCurve::New();
    // The base constructor runs last, after the fields that rendering relies on exist.
    Construct();
}

// Returns the first supported format from an ordered list, 2 before 8, and 0 when neither is
// supported. The volume and the strip both get their format here, through NewLookup.
std::int32_t ColorGradingEffectRenderer::LookupFormat()
{
    for (const std::int32_t format : {2, 8})
        if (TextureFormatSupport::IsRenderFormatSupported(
                static_cast<RazezAraruz::RenderTextureFormat>(format)))
            return format;
    return 0;
}

// Decides between the two HDR paths. The chain tests each resource pointer before following it, so
// missing compute resources lead to the strip and not to a null access. The two OpenGL device
// types are turned away even when they report support for both features.
bool ColorGradingEffectRenderer::UsesCompute(EffectRenderContext* context)
{
    const std::int32_t device = RazezAraruz::SystemInfo::get_graphicsDeviceType();
    return RazezAraruz::SystemInfo::get_supports3DRenderTextures() &&
           RazezAraruz::SystemInfo::get_supportsComputeShaders() && context->resources != nullptr &&
           context->resources->computeShaders != nullptr &&
           context->resources->computeShaders->lut3DBaker != nullptr && device != kDeviceOpenGLCore &&
           device != kDeviceOpenGLES3;
}

void ColorGradingEffectRenderer::CheckLogLut3D()
{
    // A render texture can outlive its surface, so being alive isn't enough. One that is no longer
    // created is destroyed and built again, and callers can count on a usable volume afterwards.
    if (Alive(logLut3D) && logLut3D->IsCreated())
        return;
    EffectUtils::SafeDestroy(logLut3D);
    RazezAraruz::RenderTexture* made = NewLookup(kLut3DSide, kLut3DSide, kLogLut3DName);
    // Dimension, depth and random write decide how the surface is allocated, so they come before
    // Create. Random write is what lets the compute kernel store into the volume.
    made->set_dimension(kDimension3D);
    made->set_enableRandomWrite(true);
    made->set_volumeDepth(kLut3DSide);
    made->set_autoGenerateMips(false);
    made->set_useMipMap(false);
    made->Create();
    logLut3D = made;
}

// Same rule as CheckLogLut3D, but for a flat texture: the blue slices lie side by side, which
// makes the width the side squared. It is drawn to, not written by compute, so it needs no random
// write.
void ColorGradingEffectRenderer::CheckStripLut()
{
    if (Alive(stripLut) && stripLut->IsCreated())
        return;
    EffectUtils::SafeDestroy(stripLut);
    RazezAraruz::RenderTexture* made = NewLookup(kStripSide * kStripSide, kStripSide, kStripLutName);
    made->set_autoGenerateMips(false);
    made->set_useMipMap(false);
    made->Create();
    stripLut = made;
}

// Packs the sampled curves into a texture two pixels high and uploads it. The texture object is
// made once, but its contents are rewritten on every call, so curve edits show on the next render.
// Every curve must supply at least kCurveResolution samples.
RazezAraruz::Texture2D* ColorGradingEffectRenderer::GetCurveTexture(bool hdr)
{
    if (!Alive(curveTexture))
    {
        // The format is chosen only when the texture is made. The upload below therefore asks the
        // texture for its format and doesn't repeat the support test.
        const std::int32_t format = RazezAraruz::SystemInfo::SupportsTextureFormat(
                                        static_cast<RazezAraruz::TextureFormat>(kTextureFormatRGBAHalf))
                                        ? kTextureFormatRGBAHalf
                                        : kTextureFormatARGB32;
        auto* made = static_cast<RazezAraruz::Texture2D*>(
            scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
        made->ConstructWithFormatLinear(kCurveResolution, 2, format, false, true);
        made->set_name(scripting::StringNew(kCurveTextureName));
        made->set_hideFlags(static_cast<RazezAraruz::HideFlags>(kStackHideFlags));
        made->set_anisoLevel(0);
        made->set_wrapMode(1);
        made->set_filterMode(1);
        curveTexture = made;
    }
    ColorGrading* s = settings;
    auto* pixels = scripting::ArrayData<RazezAraruz::Color>(curvePixels);
    const float* hueVsHue = s->curveHueVsHue->Curve()->Samples();
    const float* hueVsSat = s->curveHueVsSat->Curve()->Samples();
    const float* satVsSat = s->curveSatVsSat->Curve()->Samples();
    const float* lumVsSat = s->curveLumVsSat->Curve()->Samples();
    // One pixel carries four curves, one per channel. The order red to alpha is hue by hue,
    // saturation by hue, saturation by saturation and saturation by luminance, and the shader has
    // to read them in that order.
    for (std::int32_t i = 0; i < kCurveResolution; ++i)
        pixels[i] = RazezAraruz::Color{hueVsHue[i], hueVsSat[i], satVsSat[i], lumVsSat[i]};
    // Only LDR fills the second row. In HDR it keeps what an earlier LDR call left there, and it
    // is still uploaded with the rest.
    if (!hdr)
    {
        const float* red = s->curveRed->Curve()->Samples();
        const float* green = s->curveGreen->Curve()->Samples();
        const float* blue = s->curveBlue->Curve()->Samples();
        const float* master = s->curveMaster->Curve()->Samples();
        for (std::int32_t i = 0; i < kCurveResolution; ++i)
            pixels[kCurveResolution + i] = RazezAraruz::Color{red[i], green[i], blue[i], master[i]};
    }
    if (curveTexture->get_format() == kTextureFormatRGBAHalf)
    {
        // The same pixels as halves, loaded raw: the generic pixel write converts channel by channel.
        if (curveHalves == nullptr)
        {
            scripting::Exception* failure = nullptr;
            // The size is in bytes: two rows, four channels per pixel and two bytes per half. With
            // a resolution of 128 that would be 2 * 128 * 4 * 2 = 2048 bytes. The array is made on
            // first need and kept.
            curveHalves = scripting::ArrayNew(scripting::detail::ClassOfValue<std::uint8_t>(),
                                              2 * kCurveResolution * 4 * 2, &failure);
            if (failure != nullptr)
                scripting::Raise(failure);
        }
        // The byte array is filled as 16-bit values, so the index counts channels and not bytes:
        // pixel i starts at 4 * i.
        auto* halves = scripting::ArrayData<std::uint16_t>(curveHalves);
        for (std::int32_t i = 0; i < 2 * kCurveResolution; ++i)
        {
            halves[4 * i + 0] = ToHalf(pixels[i].r);
            halves[4 * i + 1] = ToHalf(pixels[i].g);
            halves[4 * i + 2] = ToHalf(pixels[i].b);
            halves[4 * i + 3] = ToHalf(pixels[i].a);
        }
        curveTexture->LoadRawTextureData(curveHalves);
    }
    else
        curveTexture->SetPixelsAll(curvePixels);
    // Both upload paths only change the texture's CPU copy; Apply sends it to the GPU.
    curveTexture->Apply(false, false);
    return curveTexture;
}

// The framework's Render call ends up here. Exactly one path runs per call, and any mode that is
// neither External nor HDR is treated as LDR.
void ColorGradingEffectRenderer::RenderGrading(EffectRenderContext* context)
{
    if (context == nullptr)
        scripting::RaiseArgumentNull("context");
    if (settings == nullptr)
        scripting::RaiseNullReference();
    const ColorGradingMode mode = settings->mode->value;
    if (mode == ColorGradingMode::External)
        RenderExternal(context);
    else if (mode == ColorGradingMode::Hdr)
    {
        if (UsesCompute(context))
            RenderCompute(context);
        else
            RenderHdrStrip(context);
    }
    else
        RenderLdrStrip(context);
}

void ColorGradingEffectRenderer::RenderExternal(EffectRenderContext* context)
{
    RazezAraruz::Texture* lut = settings->externalLookup->Texture();
    // Without a usable texture the composite is left untouched: no grading keyword is enabled, so
    // it draws without this effect's lookup.
    if (!Alive(lut))
        return;
    auto* ids = ShaderPropertyIds::Ids();
    EffectSheet* composite = context->compositeSheet;
    composite->EnableKeyword(scripting::StringNew(kGradingLut3DKeyword));
    RazezAraruz::MaterialPropertyBlock* shared = composite->get_propertyBlock();
    const float width = static_cast<float>(lut->get_width());
    shared->SetTexture(ids->gradingLut3dId, lut);
    // The volume is taken to be a cube, so its width stands for all three sides. A side of 33
    // gives 1/33 and 32, the texel size and the last index.
    shared->SetVector(ids->lut3DParamsId, Vector4{1.0f / width, width - 1.0f, 0.0f, 0.0f});
    // Exposure is applied by the composite and isn't baked into the lookup. The External and both
    // HDR paths set it; LDR doesn't.
    shared->SetFloat(ids->postExposureId, EffectUtils::PowerOfTwo(settings->postExposureEv->value));
    context->gradingLut = lut;
}

// Records the bake into the frame's command buffer: textures and vectors first, then the dispatch
// that uses them, then the composite's side. CheckLogLut3D must come first, because the volume is
// bound as the kernel's output.
void ColorGradingEffectRenderer::RenderCompute(EffectRenderContext* context)
{
    ColorGrading* s = settings;
    CheckLogLut3D();
    RazezAraruz::ComputeShader* compute = context->resources->computeShaders->lut3DBaker;
    const char* name = nullptr;
    switch (s->tonemapping->value)
    {
        case TonemapperMode::None:
            name = kLutKernelNone;
            break;
        case TonemapperMode::Preset1:
            name = kLutKernelPreset1;
            break;
        case TonemapperMode::Preset2:
            name = kLutKernelPreset2;
            break;
        case TonemapperMode::Parametric:
            name = kLutKernelParametric;
            break;
    }
    // Each tonemapper has a kernel of its own, so no keywords are involved. A value outside the
    // four cases leaves name null and falls back to kernel 0.
    const std::int32_t kernel = name != nullptr ? compute->FindKernel(scripting::StringNew(name)) : 0;
    RR::CommandBuffer* command = context->command;
    const auto vector = [&](const char* parameter, Vector4 value)
    { command->SetComputeVectorParam(compute, scripting::StringNew(parameter), value); };
    command->SetComputeTextureParam(compute, kernel, scripting::StringNew(kLutKernelOutput),
                                    RR::RenderTargetIdentifier::Of(logLut3D));
    // The second number turns a texel index into a position from 0 to 1, with the last texel
    // landing exactly on 1. A side of 33 would give 1/32.
    vector(kLutKernelSize, Vector4{static_cast<float>(kLut3DSide), 1.0f / (kLut3DSide - 1.0f), 0.0f, 0.0f});
    const GradingValues v = ValuesOf(s, 0.2f, 0.8f);
    vector("_ColorBalance", v.balance);
    vector("_ColorFilter", v.filter);
    vector("_HueSatCon", v.hueSatCon);
    vector("_MixerRed", v.mixRed);
    vector("_MixerGreen", v.mixGreen);
    vector("_MixerBlue", v.mixBlue);
    vector("_Lift", v.lift);
    vector("_InvGamma", v.invGamma);
    vector("_Gain", v.gain);
    command->SetComputeTextureParam(compute, kernel, scripting::StringNew("_Curves"),
                                    RR::RenderTargetIdentifier::Of(GetCurveTexture(true)));
    // Only the parametric kernel gets the curve segments, so the other tonemappers skip building
    // the curve.
    if (s->tonemapping->value == TonemapperMode::Parametric)
    {
        BuildToneCurve(toneCurve, s);
        CurveUniforms* u = toneCurve->uniforms;
        vector("_ToneCurve", u->get_curveRange());
        vector("_ToeSegmentA", u->get_toeA());
        vector("_ToeSegmentB", u->get_toeB());
        vector("_MidSegmentA", u->get_middleA());
        vector("_MidSegmentB", u->get_middleB());
        vector("_ShoulderSegmentA", u->get_shoulderA());
        vector("_ShoulderSegmentB", u->get_shoulderB());
    }
    scripting::String* sample = scripting::StringNew("Bake 3D Lookup");
    command->BeginSample(sample);
    // Rounds up, so a side that isn't a multiple of the group edge is still fully covered. With a
    // side of 33 and an edge of 8 it gives 40 / 8 = 5 groups per axis; plain division would give 4
    // and leave the last texel unwritten.
    const std::int32_t groups = (kLut3DSide + kLut3DGroupEdge - 1) / kLut3DGroupEdge;
    command->DispatchCompute(compute, kernel, groups, groups, groups);
    command->EndSample(sample);

    auto* ids = ShaderPropertyIds::Ids();
    EffectSheet* composite = context->compositeSheet;
    composite->EnableKeyword(scripting::StringNew(kGradingLut3DKeyword));
    RazezAraruz::MaterialPropertyBlock* shared = composite->get_propertyBlock();
    shared->SetTexture(ids->gradingLut3dId, logLut3D);
    shared->SetVector(ids->lut3DParamsId, Vector4{1.0f / kLut3DSide, kLut3DSide - 1.0f, 0.0f, 0.0f});
    shared->SetFloat(ids->postExposureId, EffectUtils::PowerOfTwo(s->postExposureEv->value));
    // Publishes the volume on the context for others to use. The two strip paths leave gradingLut
    // alone.
    context->gradingLut = logLut3D;
}

// The HDR fallback for when UsesCompute says no. It feeds the same converted values and curves to
// a fullscreen draw, with the tonemapper chosen by keyword and not by kernel.
void ColorGradingEffectRenderer::RenderHdrStrip(EffectRenderContext* context)
{
    ColorGrading* s = settings;
    CheckStripLut();
    EffectSheet* sheet = context->sheets->GetSheetOf(context->resources->shaders->lut2DBaker);
    // The same baker sheet serves the HDR and LDR strips and keeps its keywords between uses.
    // Without this, a tonemapper picked in an earlier render would stay on next to the new one.
    sheet->ClearKeywords();
    RazezAraruz::MaterialPropertyBlock* block = sheet->get_propertyBlock();
    auto* ids = ShaderPropertyIds::Ids();
    SetStripValues(block, ValuesOf(s, 0.2f, 0.8f));
    block->SetTexture(ids->curvesId, GetCurveTexture(true));
    switch (s->tonemapping->value)
    {
        case TonemapperMode::Preset1:
            sheet->EnableKeyword(scripting::StringNew(kTonemapPreset1Keyword));
            break;
        case TonemapperMode::Preset2:
            sheet->EnableKeyword(scripting::StringNew(kTonemapPreset2Keyword));
            break;
        case TonemapperMode::Parametric:
        {
            sheet->EnableKeyword(scripting::StringNew(kTonemapParametricKeyword));
            BuildToneCurve(toneCurve, s);
            CurveUniforms* u = toneCurve->uniforms;
            block->SetVector(ids->toneCurveId, u->get_curveRange());
            block->SetVector(ids->toeSegmentAId, u->get_toeA());
            block->SetVector(ids->toeSegmentBId, u->get_toeB());
            block->SetVector(ids->midSegmentAId, u->get_middleA());
            block->SetVector(ids->midSegmentBId, u->get_middleB());
            block->SetVector(ids->shoulderSegmentAId, u->get_shoulderA());
            block->SetVector(ids->shoulderSegmentBId, u->get_shoulderB());
            break;
        }
        // With no tonemapper there is nothing to enable; the cleared keywords already select the
        // plain variant.
        default:
            break;
    }
    scripting::String* sample = scripting::StringNew("Bake HDR Strip");
    context->command->BeginSample(sample);
    // The pass computes its colours from the block alone, so there is no source texture.
    EffectUtils::DrawFullscreenSheet(context->command,
                                     RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::None),
                                     RR::RenderTargetIdentifier::Of(stripLut), sheet, kStripPassHdr, false);
    context->command->EndSample(sample);

    EffectSheet* composite = context->compositeSheet;
    composite->EnableKeyword(scripting::StringNew(kGradingHdrStripKeyword));
    RazezAraruz::MaterialPropertyBlock* shared = composite->get_propertyBlock();
    shared->SetVector(ids->lut2DParamsId, StripAddress(stripLut));
    shared->SetTexture(ids->lut2DId, stripLut);
    shared->SetFloat(ids->postExposureId, EffectUtils::PowerOfTwo(s->postExposureEv->value));
}

// Bakes the strip for LDR. It has no tonemapper and no post exposure; brightness and the channel
// curves take part only here.
void ColorGradingEffectRenderer::RenderLdrStrip(EffectRenderContext* context)
{
    ColorGrading* s = settings;
    CheckStripLut();
    EffectSheet* sheet = context->sheets->GetSheetOf(context->resources->shaders->lut2DBaker);
    sheet->ClearKeywords();
    RazezAraruz::MaterialPropertyBlock* block = sheet->get_propertyBlock();
    auto* ids = ShaderPropertyIds::Ids();
    SetStripValues(block, ValuesOf(s, 1.0f, 1.0f));
    // Brightness becomes a multiplier: -100 gives 0, 0 gives 1 and 100 gives 2.
    block->SetFloat(ids->brightnessId, (s->brightness->value + 100.0f) / 100.0f);
    block->SetTexture(ids->curvesId, GetCurveTexture(false));

    scripting::String* sample = scripting::StringNew("Bake LDR Strip");
    context->command->BeginSample(sample);
    RazezAraruz::Texture* user = s->lookupStrip->Texture();
    const RR::RenderTargetIdentifier target = RR::RenderTargetIdentifier::Of(stripLut);
    // Only a strip of height^2 x height is a lookup; any other shape is ignored.
    if (Alive(user) && static_cast<std::int64_t>(user->get_width()) ==
                           static_cast<std::int64_t>(user->get_height()) * user->get_height())
    {
        const float width = static_cast<float>(user->get_width());
        const float height = static_cast<float>(user->get_height());
        // Same layout as StripAddress, but with the contribution in w. It is set only when a user
        // strip is bound as the source, since the identity pass starts from generated colours.
        block->SetVector(ids->userLut2DParamsId,
                         Vector4{1.0f / width, 1.0f / height, height - 1.0f, s->lookupContribution->value});
        EffectUtils::DrawFullscreenSheet(context->command, RR::RenderTargetIdentifier::Of(user), target,
                                         sheet, kStripPassUser, false);
    }
    else
        EffectUtils::DrawFullscreenSheet(context->command,
                                         RR::RenderTargetIdentifier::Of(RR::RenderTargetKind::None), target,
                                         sheet, kStripPassIdentity, false);
    context->command->EndSample(sample);

    EffectSheet* composite = context->compositeSheet;
    composite->EnableKeyword(scripting::StringNew(kGradingLdrStripKeyword));
    RazezAraruz::MaterialPropertyBlock* shared = composite->get_propertyBlock();
    shared->SetVector(ids->lut2DParamsId, StripAddress(stripLut));
    shared->SetTexture(ids->lut2DId, stripLut);
}

// Destroys the textures and clears the fields, so a later render finds them not alive and builds
// them again. The pixel arrays and the tone curve are managed objects and stay for reuse.
void ColorGradingEffectRenderer::ReleaseGrading()
{
    EffectUtils::SafeDestroy(stripLut);
    stripLut = nullptr;
    EffectUtils::SafeDestroy(logLut3D);
    logLut3D = nullptr;
    EffectUtils::SafeDestroy(curveTexture);
    curveTexture = nullptr;
}
} // namespace Vantorel::Post

using namespace Vantorel::Post;

namespace
{
using FieldRecord = scripting::FieldRecord;

// Attaches label and tooltip to a field already registered by the builder. The three helpers below
// add one more attribute and then end here.
void Described(FieldRecord& field, const char* label, const char* tooltip)
{
    scripting::AddAttribute<LabelAttribute>(field, label);
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(field, tooltip);
}
void Ranged(FieldRecord& field, float low, float high, const char* label, const char* tooltip)
{
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(field, low, high);
    Described(field, label, tooltip);
}
void Bounded(FieldRecord& field, float low, const char* label, const char* tooltip)
{
    scripting::AddAttribute<LowerBoundAttribute>(field, low);
    Described(field, label, tooltip);
}
void Wheel(FieldRecord& field, ColorWheel wheel, const char* label, const char* tooltip)
{
    scripting::AddAttribute<ColorWheelAttribute>(field, static_cast<std::int32_t>(wheel));
    Described(field, label, tooltip);
}
constexpr const char* kMixRed = "Modify influence of the red channel in the overall mix.";
constexpr const char* kMixGreen = "Modify influence of the green channel in the overall mix.";
constexpr const char* kMixBlue = "Modify influence of the blue channel in the overall mix.";
} // namespace

// Describes the settings class to the scripting runtime. The effect attribute ties it to its
// renderer class, which is how settings and drawing code are paired. The ranges are attributes on
// the fields; the rendering code doesn't enforce them.
SCRIPTING_CLASS(ColorGrading, kPostProcessingNamespace, "ColorGrading", kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
    builder.Attribute<EffectAttribute>(ColorGradingEffectRenderer::ManagedClass(), kColorGradingMenuText,
                                       true);
    Described(
        builder.Field<&ColorGrading::mode>("mode"), "Mode",
        "Select a color grading mode that fits your dynamic range and workflow. Use HDR if your camera is "
        "set "
        "to render in HDR and your target platform supports it. Use LDR for low-end mobiles or devices that "
        "don't support HDR. Use External if you prefer authoring a Log LUT in external softwares.");
    Described(builder.Field<&ColorGrading::externalLookup>("externalLookup"), "Lookup Texture", "");
    Described(builder.Field<&ColorGrading::tonemapping>("tonemapping"), "Mode",
              "Select a tonemapping algorithm to use at the end of the color grading process.");
    Ranged(builder.Field<&ColorGrading::toeStrength>("toeStrength"), 0.0f, 1.0f, "Toe Strength",
           "Affects the transition between the toe and the mid section of the curve. A value of 0 means no "
           "toe, a "
           "value of 1 means a very hard transition.");
    Ranged(builder.Field<&ColorGrading::toeLength>("toeLength"), 0.0f, 1.0f, "Toe Length",
           "Affects how much of the dynamic range is in the toe. With a small value, the toe will be very "
           "short and "
           "quickly transition into the linear section, and with a longer value having a longer toe.");
    Ranged(
        builder.Field<&ColorGrading::shoulderStrength>("shoulderStrength"), 0.0f, 1.0f, "Shoulder Strength",
        "Affects the transition between the mid section and the shoulder of the curve. A value of 0 means no "
        "shoulder, a value of 1 means a very hard transition.");
    Bounded(builder.Field<&ColorGrading::shoulderLength>("shoulderLength"), 0.0f, "Shoulder Length",
            "Affects how many F-stops (EV) to add to the dynamic range of the curve.");
    Ranged(builder.Field<&ColorGrading::shoulderAngle>("shoulderAngle"), 0.0f, 1.0f, "Shoulder Angle",
           "Affects how much overshoot to add to the shoulder.");
    // The lower limit is 0.001, not 0, which keeps the gamma handed to the tone curve above zero.
    Bounded(builder.Field<&ColorGrading::curveGamma>("curveGamma"), 0.001f, "Gamma", "");
    Described(
        builder.Field<&ColorGrading::lookupStrip>("lookupStrip"), "Lookup Texture",
        "Custom lookup texture (strip format, e.g. 256x16) to apply before the rest of the color grading "
        "operators. If none is provided, a neutral one will be generated internally.");
    Ranged(builder.Field<&ColorGrading::lookupContribution>("lookupContribution"), 0.0f, 1.0f, "Contribution",
           "How much of the lookup texture will contribute to the color grading effect.");
    Ranged(builder.Field<&ColorGrading::temperature>("temperature"), -100.0f, 100.0f, "Temperature",
           "Sets the white balance to a custom color temperature.");
    Ranged(builder.Field<&ColorGrading::tint>("tint"), -100.0f, 100.0f, "Tint",
           "Sets the white balance to compensate for a green or magenta tint.");
    Described(builder.Field<&ColorGrading::colorFilter>("colorFilter"), "Color Filter",
              "Tint the render by multiplying a color.");
    Ranged(builder.Field<&ColorGrading::hueShift>("hueShift"), -180.0f, 180.0f, "Hue Shift",
           "Shift the hue of all colors.");
    Ranged(builder.Field<&ColorGrading::saturation>("saturation"), -100.0f, 100.0f, "Saturation",
           "Pushes the intensity of all colors.");
    Ranged(builder.Field<&ColorGrading::brightness>("brightness"), -100.0f, 100.0f, "Brightness",
           "Makes the image brighter or darker.");
    Described(
        builder.Field<&ColorGrading::postExposureEv>("postExposureEv"), "Post-exposure (EV)",
        "Adjusts the overall exposure of the scene in EV units. This is applied after HDR effect and right "
        "before tonemapping so it won't affect previous effects in the chain.");
    Ranged(builder.Field<&ColorGrading::contrast>("contrast"), -100.0f, 100.0f, "Contrast",
           "Expands or shrinks the overall range of tonal values.");
    // The nine mixer fields are grouped by output channel, while the label names the input
    // channel, so Red, Green and Blue appear three times. The range of -200 to 200 becomes a
    // factor of -2 to 2 in ValuesOf.
    Ranged(builder.Field<&ColorGrading::redFromRed>("redFromRed"), -200.0f, 200.0f, "Red", kMixRed);
    Ranged(builder.Field<&ColorGrading::redFromGreen>("redFromGreen"), -200.0f, 200.0f, "Green", kMixGreen);
    Ranged(builder.Field<&ColorGrading::redFromBlue>("redFromBlue"), -200.0f, 200.0f, "Blue", kMixBlue);
    Ranged(builder.Field<&ColorGrading::greenFromRed>("greenFromRed"), -200.0f, 200.0f, "Red", kMixRed);
    Ranged(builder.Field<&ColorGrading::greenFromGreen>("greenFromGreen"), -200.0f, 200.0f, "Green",
           kMixGreen);
    Ranged(builder.Field<&ColorGrading::greenFromBlue>("greenFromBlue"), -200.0f, 200.0f, "Blue", kMixBlue);
    Ranged(builder.Field<&ColorGrading::blueFromRed>("blueFromRed"), -200.0f, 200.0f, "Red", kMixRed);
    Ranged(builder.Field<&ColorGrading::blueFromGreen>("blueFromGreen"), -200.0f, 200.0f, "Green", kMixGreen);
    Ranged(builder.Field<&ColorGrading::blueFromBlue>("blueFromBlue"), -200.0f, 200.0f, "Blue", kMixBlue);
    Wheel(builder.Field<&ColorGrading::lift>("lift"), ColorWheel::Lift, "Lift",
          "Controls the darkest portions of the render.");
    Wheel(builder.Field<&ColorGrading::gamma>("gamma"), ColorWheel::Gamma, "Gamma",
          "Power function that controls midrange tones.");
    Wheel(builder.Field<&ColorGrading::gain>("gain"), ColorWheel::Gain, "Gain",
          "Controls the lightest portions of the render.");
    // The curves are registered without label, tooltip or range.
    builder.Field<&ColorGrading::curveMaster>("curveMaster");
    builder.Field<&ColorGrading::curveRed>("curveRed");
    builder.Field<&ColorGrading::curveGreen>("curveGreen");
    builder.Field<&ColorGrading::curveBlue>("curveBlue");
    builder.Field<&ColorGrading::curveHueVsHue>("curveHueVsHue");
    builder.Field<&ColorGrading::curveHueVsSat>("curveHueVsSat");
    builder.Field<&ColorGrading::curveSatVsSat>("curveSatVsSat");
    builder.Field<&ColorGrading::curveLumVsSat>("curveLumVsSat");
    builder.Constructor<&ColorGrading::Construct>();
    // Routes the framework's virtual IsEnabledAndSupported to the grading version. The C++ names
    // differ, so this line is the only link between them.
    SCRIPTING_OVERRIDE(EffectSettingsVirtuals, IsEnabledAndSupported, IsEnabledAndSupportedGrading);
}

SCRIPTING_CLASS(ColorGradingEffectRenderer, kPostProcessingNamespace, "ColorGradingEffectRenderer",
                kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Field<&ColorGradingEffectRenderer::curveTexture>("curveTexture", scripting::kFieldPrivate);
    builder.Field<&ColorGradingEffectRenderer::curvePixels>("curvePixels", scripting::kFieldPrivate);
    builder.Field<&ColorGradingEffectRenderer::stripLut>("stripLut", scripting::kFieldPrivate);
    builder.Field<&ColorGradingEffectRenderer::logLut3D>("logLut3D", scripting::kFieldPrivate);
    builder.Field<&ColorGradingEffectRenderer::toneCurve>("toneCurve", scripting::kFieldPrivate);
    builder.Field<&ColorGradingEffectRenderer::curveHalves>("curveHalves", scripting::kFieldPrivate);
    // Registers ConstructGrading and not the inherited Construct, because instances made by the
    // runtime need the pixel array and tone curve before their first render.
    builder.Constructor<&ColorGradingEffectRenderer::ConstructGrading>();
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Render, RenderGrading);
    SCRIPTING_OVERRIDE(EffectRendererVirtuals, Release, ReleaseGrading);
}
