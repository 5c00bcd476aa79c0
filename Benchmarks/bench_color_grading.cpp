// Colour grading's per-frame work against plain loops:
//   BakeStrip/Engine: the HDR strip pipeline (ColorGradingEffectRenderer with the parametric
//   tonemapper) recorded into a command buffer, the buffer executed on the OpenGL ES 3.0 device
//   (llvmpipe) and waited for (glFinish): the 1,024 x 32 strip baked by the strip program's pass 2.
//   /PerTexelLoop: a plain one-thread C++ loop of the same operators (log decode, white balance in
//   LMS, filter, mixer, lift / gamma / gain, hue, saturation with the curves, contrast in log space,
//   the filmic curve) over the same 32,768 texels. Expected: /Engine at least 2 times faster.
//   CurveTexture/Engine: GetCurveTexture(false) after the eight curves are refreshed (128 samples
//   each, 1,024 curve evaluations), the 128 x 2 texture written and uploaded; /EvaluateLoop: 1,024
//   AnimationCurve.Evaluate calls on the identity curve. Expected: /Engine within 1.2 times.
//
// The cases run on the engine set up as the player has it when scripts run, with the stack's
// assembly loaded and the OpenGL ES device current.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/BenchDescribedShader.h"
#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/PostProcessing/Core/ColorGrading.h"
#include "Managed/PostProcessing/Core/ColorMath.h"
#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/EffectResources.h"
#include "Managed/PostProcessing/Utilities/EffectSheet.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace gradingbench
{
namespace
{
namespace RA = RazezAraruz;
using namespace Vantorel::Post;

// The static is a heap pointer that is never deleted, so the device outlives main and no
// destructor touches OpenGL during exit. It holds null until StartDevice fills it.
std::unique_ptr<GfxDeviceGLES>& Device()
{
    static auto* device = new std::unique_ptr<GfxDeviceGLES>();
    return *device;
}
// Both stay null when the device cannot start, and the engine's cases test g_Baker for that before
// they build anything.
Shader* g_Baker = nullptr;
Shader* g_Composite = nullptr;

bool StartDevice()
{
    // Set before Init because llvmpipe reads it when the driver starts. One thread keeps the strip
    // comparable with the one-thread loop, and the last argument 0 leaves a value already in the
    // environment alone.
    setenv("LP_NUM_THREADS", "1", 0);
    BuildBuiltinParamNameMaps();
    Device().reset(new GfxDeviceGLES());
    if (!Device()->Init(kGLContextLevelES30, 64, 64))
        return false;
    // Both globals borrow the pointer; Device() keeps ownership.
    SetGfxDevice(Device().get());
    SetRealGfxDevice(Device().get());
    // Every call gives the same times, so nothing drawn depends on the clock.
    SetShaderTimeSource([] { return ShaderTimeInputs{1.0, 1.0f / 60.0f, 1.0f / 60.0f, 1.0}; });
    InitializeBuiltinTextures();
    Device()->BeginFrame();
    const std::string folder = std::string(POST_SHADER_DATA) + "/";
    g_Baker = BenchLoadDescribedShader(folder + "post-lut2d-baker.json");
    g_Composite = BenchLoadDescribedShader(folder + "post-composite.json");
    return g_Baker != nullptr && g_Baker->IsSupported() && g_Composite != nullptr &&
           g_Composite->IsSupported();
}

// The casts are unchecked: the native shader's managed object must really be an RA::Shader.
RA::Shader* Managed(Shader* shader)
{
    return static_cast<RA::Shader*>(static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
}

// A busy grade: every operator moves, the parametric tonemapper at the end.
ColorGrading* NewSettings()
{
    // Fields not set below (toe length, curve gamma, colour filter, gamma) keep their defaults.
    // The loop reads them from the same kind of object in ValuesOf, so both sides grade with equal
    // settings.
    auto* s = RA::ScriptableObject::CreateInstance<ColorGrading>();
    s->mode->value = ColorGradingMode::Hdr;
    s->tonemapping->value = TonemapperMode::Parametric;
    s->toeStrength->value = 0.3f;
    s->shoulderStrength->value = 0.4f;
    s->shoulderLength->value = 1.5f;
    s->shoulderAngle->value = 0.2f;
    s->temperature->value = 15.0f;
    s->tint->value = -5.0f;
    s->hueShift->value = 20.0f;
    s->saturation->value = 15.0f;
    s->contrast->value = 10.0f;
    s->redFromGreen->value = 10.0f;
    s->lift->value = RA::Vector4{1.0f, 0.9f, 0.8f, 0.05f};
    s->gain->value = RA::Vector4{0.9f, 1.0f, 1.1f, 0.0f};
    for (CurveParam* c : {s->curveMaster, s->curveRed, s->curveGreen, s->curveBlue, s->curveHueVsHue,
                          s->curveHueVsSat, s->curveSatVsSat, s->curveLumVsSat})
        c->OnEnable();
    return s;
}

// ---- The plain loop's operators ----

struct Values
{
    // hueSatCon packs the hue shift in turns (x), the saturation factor (y) and the contrast
    // factor (z).
    RA::Vector4 balance, filter, hueSatCon, mixRed, mixGreen, mixBlue, lift, invGamma, gain;
    // range.x scales the input, and range.y and range.z are where the middle and the shoulder
    // begin. Each a/b pair describes one segment: toe, middle, shoulder.
    RA::Vector4 range, ta, tb, ma, mb, sa, sb;
    // Borrowed pointers to the 128 samples of each curve. The settings they come from must stay
    // alive while the values are in use.
    const float* hueVsHue;
    const float* hueVsSat;
    const float* satVsSat;
    const float* lumVsSat;
};

// The straight piece at the bottom keeps zero and negative input finite, where the logarithm would
// fail: 0 gives 0.092819. Middle grey 0.18 gives about 0.391.
float LinearToLogC(float x)
{
    return x > 0.011361f ? 0.244161f * std::log10(5.555556f * x + 0.047996f) + 0.386036f
                         : 5.301883f * x + 0.092819f;
}
// Exact inverse of LinearToLogC, so the threshold is that function's value at its own: 5.301883 *
// 0.011361 + 0.092819 = 0.15305. An input of 1 decodes to about 58.9, which is the strip's
// brightest value.
float LogCToLinear(float x)
{
    return x > 0.1530537f ? (std::pow(10.0f, (x - 0.386036f) / 0.244161f) - 0.047996f) / 5.555556f
                          : (x - 0.092819f) / 5.301883f;
}
// Sample i sits at i / 128, so t = 0.5 lands exactly on sample 64, and everything above 127 / 128
// holds the last sample.
float Sample(const float* samples, float t)
{
    const float p = std::clamp(std::clamp(t, 0.0f, 1.0f) * 128.0f, 0.0f, 127.0f);
    const int i = std::min(int(p), 127);
    // At the last sample both indices are 127, which keeps the read inside the array.
    const int j = std::min(i + 1, 127);
    return samples[i] + (samples[j] - samples[i]) * (p - float(i));
}
// A scaled and offset power curve: a.x and a.z place the input, a.w and a.y the output, and
// exp(b.x + b.y * log(u)) is e^b.x times u to the power b.y.
float Segment(RA::Vector4 a, RA::Vector4 b, float x)
{
    const float u = (x - a.x) * a.z;
    // log is undefined at or below zero, so such input skips the power and the segment returns its
    // offset a.y.
    const float v = u > 0.0f ? std::exp(b.x + b.y * std::log(u)) : 0.0f;
    return v * a.w + a.y;
}
// Picks the segment by the scaled input. A value exactly on a boundary belongs to the segment
// above it.
float Filmic(const Values& v, float x)
{
    const float n = x * v.range.x;
    if (n < v.range.y)
        return Segment(v.ta, v.tb, n);
    if (n < v.range.z)
        return Segment(v.ma, v.mb, n);
    return Segment(v.sa, v.sb, n);
}

// Takes log-encoded channels and returns linear ones that are never negative. The order of the
// operators is part of the result: moving one changes the colour and makes StripMatchesLoop fail.
std::array<float, 3> GradeTexel(const Values& v, float r, float g, float b)
{
    float c[3] = {LogCToLinear(r), LogCToLinear(g), LogCToLinear(b)};
    const float toLms[3][3] = {{0.390405f, 0.549941f, 0.00892632f},
                               {0.0708416f, 0.963172f, 0.00135775f},
                               {0.0231082f, 0.128021f, 0.936245f}};
    // The inverse of toLms to rounding, so a balance of 1, 1, 1 gives the colour back.
    const float fromLms[3][3] = {{2.85847f, -1.62879f, -0.024891f},
                                 {-0.210182f, 1.1582f, 0.000324281f},
                                 {-0.041812f, -0.118169f, 1.06867f}};
    const float balance[3] = {v.balance.x, v.balance.y, v.balance.z};
    float lms[3];
    for (int i = 0; i < 3; ++i)
        lms[i] = (toLms[i][0] * c[0] + toLms[i][1] * c[1] + toLms[i][2] * c[2]) * balance[i];
    for (int i = 0; i < 3; ++i)
        c[i] = fromLms[i][0] * lms[0] + fromLms[i][1] * lms[1] + fromLms[i][2] * lms[2];
    c[0] *= v.filter.x;
    c[1] *= v.filter.y;
    c[2] *= v.filter.z;
    // The three sums go into separate variables because each needs all the unmixed channels;
    // writing into c at once would feed the new red into green and blue.
    const float m0 = c[0] * v.mixRed.x + c[1] * v.mixRed.y + c[2] * v.mixRed.z;
    const float m1 = c[0] * v.mixGreen.x + c[1] * v.mixGreen.y + c[2] * v.mixGreen.z;
    const float m2 = c[0] * v.mixBlue.x + c[1] * v.mixBlue.y + c[2] * v.mixBlue.z;
    const float gains[3] = {v.gain.x, v.gain.y, v.gain.z};
    const float lifts[3] = {v.lift.x, v.lift.y, v.lift.z};
    const float inverse[3] = {v.invGamma.x, v.invGamma.y, v.invGamma.z};
    const float mixed[3] = {m0, m1, m2};
    for (int i = 0; i < 3; ++i)
    {
        // Gain and lift can leave a channel negative, and pow of a negative base with a fractional
        // exponent is NaN. The power is therefore taken of the magnitude and the sign put back.
        const float x = mixed[i] * gains[i] + lifts[i];
        c[i] = std::copysign(std::pow(std::abs(x), inverse[i]), x);
    }
    // Hue and saturation in HSV.
    const float hr = std::max(c[0], 0.0f), hg = std::max(c[1], 0.0f), hb = std::max(c[2], 0.0f);
    const float hi = std::max({hr, hg, hb});
    const float lo = std::min({hr, hg, hb});
    const float d = hi - lo;
    float h = 0.0f;
    // Greys have no hue; they keep h = 0 and avoid a division by zero.
    if (d > 1e-6f)
    {
        // The largest channel picks the sector, in sixths of a turn. Pure blue (0, 0, 1) gives 4,
        // then 4 / 6 + 1 = 1.667, and dropping the whole part leaves 0.667.
        h = hi == hr ? (hg - hb) / d : (hi == hg ? 2.0f + (hb - hr) / d : 4.0f + (hr - hg) / d);
        h = h / 6.0f + 1.0f;
        h -= std::floor(h);
    }
    const float s = hi > 1e-6f ? d / hi : 0.0f;
    // A curve value of 0.5 means no change, hence the subtraction. With a flat curve and a shift
    // of 20 degrees (0.056), hue 0.667 becomes 0.722.
    float hue = h + v.hueSatCon.x + Sample(v.hueVsHue, h) - 0.5f + 1.0f;
    hue -= std::floor(hue);
    // Phase offsets for red, green and blue that turn the hue back into channels. For hue 0.667
    // the weights k come out as 0, 0 and 1, which is blue again.
    const float offsets[3] = {1.0f, 2.0f / 3.0f, 1.0f / 3.0f};
    for (int i = 0; i < 3; ++i)
    {
        float f = hue + offsets[i];
        f -= std::floor(f);
        const float k = std::clamp(std::abs(f * 6.0f - 3.0f) - 1.0f, 0.0f, 1.0f);
        // k = 1 gives the largest channel hi, and k = 0 gives hi * (1 - s), which is the old
        // smallest channel.
        c[i] = hi * (1.0f + (k - 1.0f) * s);
    }
    const float luma = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
    // Each curve sample is doubled so that 0.5 is neutral. The hue curve is read at the shifted
    // hue, the saturation curve at the saturation before this step, and luma is clamped for the
    // lookup only.
    const float sat = v.hueSatCon.y * Sample(v.hueVsSat, hue) * 2.0f * Sample(v.satVsSat, s) * 2.0f *
                      Sample(v.lumVsSat, std::clamp(luma, 0.0f, 1.0f)) * 2.0f;
    // Contrast turns around middle grey in log space, so 0.18 stays where it is whatever the
    // factor.
    const float mid = LinearToLogC(0.18f);
    std::array<float, 3> out{};
    for (int i = 0; i < 3; ++i)
    {
        // A factor of 0 gives grey and 1 leaves the channel alone. Above 1 it moves away from luma
        // and can go negative, so the value is clamped before the tone curve.
        float x = luma + sat * (c[i] - luma);
        x = LogCToLinear((LinearToLogC(x) - mid) * v.hueSatCon.z + mid);
        out[std::size_t(i)] = std::max(Filmic(v, std::max(x, 0.0f)), 0.0f);
    }
    return out;
}

// The values as the HDR strip pipeline derives them from the settings.
Values ValuesOf(ColorGrading* s, FilmicToneCurve* curve)
{
    // Build must run before the uniforms are read further down, since they describe the curve
    // built last. It changes the caller's curve object.
    curve->Build(s->toeStrength->value, s->toeLength->value, s->shoulderStrength->value,
                 s->shoulderLength->value, s->shoulderAngle->value, s->curveGamma->value);
    Values v{};
    v.balance = RA::Vector4{0, 0, 0, 0};
    {
        const RA::Vector3 b = ColorMath::ComputeColorBalance(s->temperature->value, s->tint->value);
        v.balance = RA::Vector4{b.x, b.y, b.z, 0};
    }
    v.filter = RA::Vector4{s->colorFilter->value.r, s->colorFilter->value.g, s->colorFilter->value.b, 1};
    // Settings in degrees and percent become a turn and factors: hue 20 gives 0.056, saturation 15
    // gives 1.15 and contrast 10 gives 1.1.
    v.hueSatCon = RA::Vector4{s->hueShift->value / 360.0f, s->saturation->value / 100.0f + 1.0f,
                              s->contrast->value / 100.0f + 1.0f, 0};
    // Mixer percentages become weights, so redFromGreen = 10 adds a tenth of green to red.
    v.mixRed =
        RA::Vector4{s->redFromRed->value / 100, s->redFromGreen->value / 100, s->redFromBlue->value / 100, 0};
    v.mixGreen = RA::Vector4{s->greenFromRed->value / 100, s->greenFromGreen->value / 100,
                             s->greenFromBlue->value / 100, 0};
    v.mixBlue = RA::Vector4{s->blueFromRed->value / 100, s->blueFromGreen->value / 100,
                            s->blueFromBlue->value / 100, 0};
    // w is scaled along with the colour: the lift's 0.05 reaches ColorToLift as 0.01.
    const auto scaled = [](RA::Vector4 w, float k) {
        return RA::Vector4{w.x * k, w.y * k, w.z * k, w.w * k};
    };
    const auto four = [](RA::Vector3 w) { return RA::Vector4{w.x, w.y, w.z, 0}; };
    v.lift = four(ColorMath::ColorToLift(scaled(s->lift->value, 0.2f)));
    v.invGamma = four(ColorMath::ColorToInverseGamma(scaled(s->gamma->value, 0.8f)));
    v.gain = four(ColorMath::ColorToGain(scaled(s->gain->value, 0.8f)));
    CurveUniforms* u = curve->uniforms;
    v.range = u->get_curveRange();
    v.ta = u->get_toeA();
    v.tb = u->get_toeB();
    v.ma = u->get_middleA();
    v.mb = u->get_middleB();
    v.sa = u->get_shoulderA();
    v.sb = u->get_shoulderB();
    v.hueVsHue = s->curveHueVsHue->Curve()->Samples();
    v.hueVsSat = s->curveHueVsSat->Curve()->Samples();
    v.satVsSat = s->curveSatVsSat->Curve()->Samples();
    v.lumVsSat = s->curveLumVsSat->Curve()->Samples();
    return v;
}

// The baked strip read back at a spread of texels against the loop's operators (within 1% or 0.01):
// the engine's case must have drawn the strip it is timed on.
bool StripMatchesLoop(RA::RenderTexture* strip, const Values& v)
{
    // The strip is a cube laid flat: 32 slices of 32 x 32 side by side, 1,024 texels wide.
    constexpr int kWidth = kStripSide * kStripSide;
    // The strip copied into a readable float texture through the engine's read-back.
    auto* copy = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
    copy->ConstructWithFormatLinear(kWidth, kStripSide, 20, false, true); // RGBAFloat
    // ReadPixels takes its pixels from the active render texture, so the strip is made active for
    // the read and the previous target put back.
    RA::RenderTexture* previous = RA::RenderTexture::get_active();
    RA::RenderTexture::set_active(strip);
    RA::Rect area{};
    area.m_XMin = 0.0f;
    area.m_YMin = 0.0f;
    area.m_Width = float(kWidth);
    area.m_Height = float(kStripSide);
    copy->ReadPixels(area, 0, 0, false);
    RA::RenderTexture::set_active(previous);
    scripting::Array* pixels = copy->GetPixelsTop();
    if (pixels == nullptr || scripting::ArrayLength(pixels) != std::size_t(kWidth * kStripSide))
        return false;
    const RA::Color* texels = scripting::ArrayData<RA::Color>(pixels);
    bool same = true;
    // A step of 37 is one slice and five texels, so red and blue both change at each sample. With
    // every third row this checks 11 x 28 = 308 texels.
    for (int y = 0; y < kStripSide; y += 3)
        for (int x = 0; x < kWidth; x += 37)
        {
            // Red runs within a slice, green down the rows and blue across slices: x = 37 is red
            // 5/31, blue 1/31. Dividing by 31 puts the end texels exactly at 0 and 1.
            const std::array<float, 3> want =
                GradeTexel(v, float(x % kStripSide) / (kStripSide - 1), float(y) / (kStripSide - 1),
                           float(x / kStripSide) / (kStripSide - 1));
            const RA::Color& got = texels[std::size_t(y * kWidth + x)];
            const float values[3] = {got.r, got.g, got.b};
            // The allowance is 0.01 up to a value of 1 and grows with it above: a wanted 5 may
            // differ by 0.05.
            for (std::size_t c = 0; c < 3; ++c)
                if (std::abs(values[c] - want[c]) > 0.01f * std::max(1.0f, want[c]))
                {
                    // Only the first difference is printed; the scan goes on.
                    if (same)
                        std::fprintf(stderr,
                                     "bench_color_grading: texel (%d, %d) channel %d baked %g, the loop %g\n",
                                     x, y, int(c), double(values[c]), double(want[c]));
                    same = false;
                }
        }
    RA::Object::DestroyImmediate(copy);
    return same;
}

// ---- Cases ----

struct Pipeline
{
    // Plain pointers with no cleanup of their own: each case releases the renderer, the sheets and
    // the command buffer at its end.
    ColorGrading* settings = nullptr;
    ColorGradingEffectRenderer* renderer = nullptr;
    EffectRenderContext* context = nullptr;
};

// Wires up what the renderer needs outside a real frame. The composite sheet comes last because it
// is looked up in the context's own cache by the composite shader set just before.
Pipeline NewPipeline()
{
    Pipeline p;
    p.settings = NewSettings();
    p.renderer = static_cast<ColorGradingEffectRenderer*>(
        scripting::ObjectNew(ColorGradingEffectRenderer::ManagedClass()));
    p.renderer->ConstructGrading();
    p.renderer->SetSettings(p.settings);
    EffectResources* resources = EffectResources::New();
    resources->shaders = ShaderRefs::New();
    resources->shaders->lut2DBaker = Managed(g_Baker);
    resources->shaders->composite = Managed(g_Composite);
    p.context = EffectRenderContext::New();
    p.context->resources = resources;
    p.context->sheets = EffectSheetCache::New();
    p.context->command = RA::Rendering::CommandBuffer::New();
    p.context->compositeSheet = p.context->sheets->GetSheetOf(resources->shaders->composite);
    return p;
}

void BM_BakeStrip_Engine(benchmark::State& state)
{
    if (g_Baker == nullptr)
    {
        state.SkipWithError("no OpenGL ES 3.0 device or the strip program does not build");
        return;
    }
    // Managed objects stay on this frame's stack while the case runs.
    Pipeline p = NewPipeline();
    // Taken once, so the loop relies on Clear emptying this same native buffer.
    auto* native = static_cast<RenderingCommandBuffer*>(p.context->command->m_Ptr);
    const GLEntryPoints& gl = Device()->Api().GL();
    for (auto _ : state)
    {
        // Without this each iteration would add to the last recording and replay an ever longer
        // stream.
        p.context->command->Clear();
        p.context->compositeSheet->ClearKeywords();
        p.renderer->RenderHdrStrip(p.context);
        CommandBufferPassContext pass;
        pass.keywords = &GetGlobalShaderKeywords();
        pass.properties = &GetGlobalShaderProperties();
        ExecuteCommandBuffer(*native, pass, false, nullptr, kCommandBufferDefaultQueue, nullptr);
        // OpenGL calls may return before the drawing is done; without the wait the time would
        // cover little more than submission.
        gl.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kStripSide * kStripSide * kStripSide);
    // Checked after the timed loop, so the read-back costs nothing measured. A mismatch marks the
    // case as failed. It must come before Release, because it reads the renderer's strip.
    if (!StripMatchesLoop(p.renderer->stripLut, ValuesOf(p.settings, FilmicToneCurve::New())))
        state.SkipWithError("the baked strip differs from the per-texel loop's");
    p.renderer->Release();
    p.context->sheets->ReleaseAll();
    p.context->command->Dispose();
}
BENCHMARK(BM_BakeStrip_Engine)->Name("BakeStrip/Engine")->Unit(benchmark::kMicrosecond);

void BM_BakeStrip_PerTexelLoop(benchmark::State& state)
{
    ColorGrading* s = NewSettings();
    FilmicToneCurve* curve = FilmicToneCurve::New();
    // Derived once outside the loop, so only the per-texel work is timed.
    const Values v = ValuesOf(s, curve);
    std::vector<float> strip(std::size_t(kStripSide * kStripSide * kStripSide) * 4);
    for (auto _ : state)
    {
        for (int y = 0; y < kStripSide; ++y)
            for (int x = 0; x < kStripSide * kStripSide; ++x)
            {
                // The same mapping from texel to colour as in StripMatchesLoop; the two must
                // change together.
                const std::array<float, 3> c =
                    GradeTexel(v, float(x % kStripSide) / (kStripSide - 1), float(y) / (kStripSide - 1),
                               float(x / kStripSide) / (kStripSide - 1));
                float* out = &strip[std::size_t((y * kStripSide * kStripSide + x) * 4)];
                out[0] = c[0];
                out[1] = c[1];
                out[2] = c[2];
                out[3] = 1.0f;
            }
        // Makes the written strip count as used, so the compiler cannot drop the grading.
        benchmark::DoNotOptimize(strip.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kStripSide * kStripSide * kStripSide);
}
BENCHMARK(BM_BakeStrip_PerTexelLoop)->Name("BakeStrip/PerTexelLoop")->Unit(benchmark::kMicrosecond);

void BM_CurveTexture_Engine(benchmark::State& state)
{
    // No strip is drawn here, but the pipeline wraps both shaders and the texture upload needs the
    // device.
    if (g_Baker == nullptr)
    {
        state.SkipWithError("no OpenGL ES 3.0 device");
        return;
    }
    Pipeline p = NewPipeline();
    ColorGrading* s = p.settings;
    CurveParam* curves[] = {s->curveMaster,   s->curveRed,      s->curveGreen,    s->curveBlue,
                            s->curveHueVsHue, s->curveHueVsSat, s->curveSatVsSat, s->curveLumVsSat};
    for (auto _ : state)
    {
        // The refresh is inside the timed loop on purpose: its 8 x 128 evaluations are what the
        // plain loop is compared with.
        for (CurveParam* c : curves)
            c->Curve()->Refresh(INT_MIN);
        benchmark::DoNotOptimize(p.renderer->GetCurveTexture(false));
    }
    state.SetItemsProcessed(state.iterations() * 8 * SampledCurve::kSampleCount);
    p.renderer->Release();
    p.context->sheets->ReleaseAll();
    p.context->command->Dispose();
}
BENCHMARK(BM_CurveTexture_Engine)->Name("CurveTexture/Engine")->Unit(benchmark::kMicrosecond);

void BM_CurveTexture_EvaluateLoop(benchmark::State& state)
{
    // The AnimationCurve is taken out of its sampled wrapper, so every call really evaluates the
    // curve and reads no stored sample.
    SampledCurve* identity = ColorGrading::IdentityCurve();
    RA::AnimationCurve* curve = identity->curve;
    float sink = 0.0f;
    for (auto _ : state)
    {
        // The index wraps every 128 calls to repeat the sample positions for eight curves: i = 130
        // evaluates at 2 * kSampleStep.
        for (int i = 0; i < 8 * SampledCurve::kSampleCount; ++i)
            sink += curve->Evaluate(float(i % SampledCurve::kSampleCount) * SampledCurve::kSampleStep);
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * 8 * SampledCurve::kSampleCount);
}
BENCHMARK(BM_CurveTexture_EvaluateLoop)->Name("CurveTexture/EvaluateLoop")->Unit(benchmark::kMicrosecond);
} // namespace
} // namespace gradingbench

int main(int argc, char** argv)
{
    // Internal calls are registered before the managed scene starts, so managed code finds them
    // when it first runs.
    RegisterAllExportIcalls();
    if (!StartManagedBenchmarkScene({Vantorel::Post::kPostProcessingFileName}))
        return 2;
    // A missing device does not end the run: the engine's cases skip themselves with an error,
    // while the plain loops need no device and still report.
    if (!gradingbench::StartDevice())
        std::fprintf(stderr,
                     "bench_color_grading: no OpenGL ES 3.0 device or the grading programs do not build\n");
    return RunSelectedBenchmarks(argc, argv);
}
