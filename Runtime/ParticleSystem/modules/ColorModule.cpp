/*
 * Multiplies gradient colours into particle colours, by age or by speed, either for a whole
 * storage or for one particle record. The batch updates share one dispatcher, which prepares the
 * gradient's key forms and hands them to the kernel fitting its mode; the single-particle
 * functions go through a four-lane evaluation and keep one lane. Neither update nor the
 * per-particle evaluators look at the enabled flag, so the caller must test it, as
 * ParticleCurrentColor does. The rest resets the modules and exposes their values as floats by
 * index, in the order of the name tables.
 */
#include "Runtime/ParticleSystem/modules/ColorModule.h"

#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/modules/ColorKernels.h"

#include <algorithm>
#include <cmath>

namespace
{
// The position in this table is the property index that ColorModulePropertyGet and
// ColorModulePropertySet take: 0 is the flag and 1 to 8 go to ColorChannel. Reordering the names
// without changing those functions would make a name read or write another value.
const char* const kColorNames[kColorModulePropertyCount] = {"ColorModule.enabled",
                                                            "ColorModule.gradient.minColor.r",
                                                            "ColorModule.gradient.minColor.g",
                                                            "ColorModule.gradient.minColor.b",
                                                            "ColorModule.gradient.minColor.a",
                                                            "ColorModule.gradient.maxColor.r",
                                                            "ColorModule.gradient.maxColor.g",
                                                            "ColorModule.gradient.maxColor.b",
                                                            "ColorModule.gradient.maxColor.a"};

// Indices 0 to 8 match the table above, so both modules can share ColorChannel; 9 and 10 are the
// range ends, which the getter and setter handle themselves.
const char* const kSpeedNames[kColorBySpeedModulePropertyCount] = {"ColorBySpeedModule.enabled",
                                                                   "ColorBySpeedModule.gradient.minColor.r",
                                                                   "ColorBySpeedModule.gradient.minColor.g",
                                                                   "ColorBySpeedModule.gradient.minColor.b",
                                                                   "ColorBySpeedModule.gradient.minColor.a",
                                                                   "ColorBySpeedModule.gradient.maxColor.r",
                                                                   "ColorBySpeedModule.gradient.maxColor.g",
                                                                   "ColorBySpeedModule.gradient.maxColor.b",
                                                                   "ColorBySpeedModule.gradient.maxColor.a",
                                                                   "ColorBySpeedModule.range.x",
                                                                   "ColorBySpeedModule.range.y"};

// A missing gradient counts as not fixed, so callers may ask in any mode.
bool MaxFixed(const MinMaxGradient& g)
{
    return g.maxGradient != nullptr && g.maxGradient->m_Mode != 0;
}
bool MinFixed(const MinMaxGradient& g)
{
    return g.minGradient != nullptr && g.minGradient->m_Mode != 0;
}

// Channel `index` (1 to 8: min r, g, b, a, then max r, g, b, a) of the gradient's colours.
float* ColorChannel(MinMaxGradient& g, int index)
{
    // Index 0, the enabled flag, and the range indices of the speed module are no colour channels
    // and give null, which callers must test.
    if (index < 1 || index > 8)
        return nullptr;
    ColorRGBAf& color =
        index <= 4 ? static_cast<ColorRGBAf&>(g.minColor) : static_cast<ColorRGBAf&>(g.maxColor);
    // Index 7, for example, picks maxColor, and (7 - 1) % 4 = 2 gives its b. The pointer leads
    // into the gradient itself, so writing through it changes the module.
    float* channels[4] = {&color.r, &color.g, &color.b, &color.a};
    return channels[(index - 1) % 4];
}

// The batch kernel of the gradient's mode for one parameter source.
template <class Blend, class Fixed, class Two, class Any>
void RunBatch(const MinMaxGradient& gradient, Blend blend, Fixed fixed, Two two, Any any)
{
    // The forms live on this stack frame, so the callbacks must finish with them before they
    // return. Index 0 holds the max gradient and index 1 the min.
    OptimizedGradient forms[2];
    MinMaxGradientPrepareKeys(gradient, forms);
    switch (gradient.minMaxState)
    {
        case kGradientModeRandomGradients:
            two(forms, MinFixed(gradient), MaxFixed(gradient));
            return;
        case kGradientModeGradient:
            // A single gradient is taken from maxGradient, so its key mode alone picks the kernel.
            if (MaxFixed(gradient))
                fixed(forms);
            else
                blend(forms);
            return;
        // The remaining modes get no forms: the callback works from the gradient itself.
        default:
            any();
            return;
    }
}

// The single-particle colour at t with r, by the member the mode picks.
ColorRGBA32 EvaluateOne(const MinMaxGradient& gradient, float t, float r)
{
    const uint16_t mode = gradient.minMaxState;
    // The min key mode counts only when two gradients are blended. In other modes a leftover
    // minGradient must not influence which instantiation is chosen.
    const bool minFixed = mode == kGradientModeRandomGradients && MinFixed(gradient);
    const bool maxFixed = (mode == kGradientModeGradient || mode == kGradientModeRandomGradients ||
                           mode == kGradientModeRandomFromGradient) &&
                          MaxFixed(gradient);
    // The evaluator works on four lanes, so the same input fills each of them and lane 0 is the
    // answer.
    const float ts[4] = {t, t, t, t};
    const float rs[4] = {r, r, r, r};
    ColorRGBA32 out[4];
    // Template arguments must be compile-time constants, hence one branch per combination, with
    // the min flag first.
    if (minFixed && maxFixed)
        MinMaxGradientEvaluateColor32x4<true, true>(out, gradient, ts, rs);
    else if (minFixed)
        MinMaxGradientEvaluateColor32x4<true, false>(out, gradient, ts, rs);
    else if (maxFixed)
        MinMaxGradientEvaluateColor32x4<false, true>(out, gradient, ts, rs);
    else
        MinMaxGradientEvaluateColor32x4<false, false>(out, gradient, ts, rs);
    return out[0];
}
} // namespace

// ---- Colour over lifetime ---------------------------------------------------------------------------

void ColorModule::Reset()
{
    ColorModuleReset(*this);
}

void ColorModuleReset(ColorModule& module)
{
    module.enabled = false;
    MinMaxGradientInit(module.gradient, kGradientModeGradient);
}

// Multiplies into colors in place, so calling it twice on the same array applies the gradient
// twice.
void ColorModuleUpdate(const ColorModule& module, const ParticleStorage& storage, ColorRGBA32* colors)
{
    // With no particles, the return comes before the work of preparing keys.
    if (storage.GetParticleCount() == 0)
        return;
    RunBatch(
        module.gradient,
        [&](const OptimizedGradient* f) { ColorOverLifetimeApplyGradientBlend(storage, colors, f); },
        [&](const OptimizedGradient* f) { ColorOverLifetimeApplyGradientFixed(storage, colors, f); },
        [&](const OptimizedGradient* f, bool minFixed, bool maxFixed)
        {
            if (minFixed && maxFixed)
                ColorOverLifetimeApplyTwoGradients<true, true>(storage, colors, f);
            else if (minFixed)
                ColorOverLifetimeApplyTwoGradients<true, false>(storage, colors, f);
            else if (maxFixed)
                ColorOverLifetimeApplyTwoGradients<false, true>(storage, colors, f);
            else
                ColorOverLifetimeApplyTwoGradients<false, false>(storage, colors, f);
        },
        [&]() { ColorOverLifetimeApplyMinMaxGradient(storage, colors, module.gradient); });
}

// Uses the fast multiply where the batch kernels round to nearest, so a channel may differ by one
// step from the batch result. A gradient channel of 255 leaves the colour unchanged, since c * 256
// >> 8 is c.
void ColorModuleEvaluateParticle(const ColorModule& module, const ParticleRecord& particle,
                                 ColorRGBA32& color)
{
    // The elapsed share of the lifetime: a start of 4 with 3 remaining gives 0.25. A zero lifetime
    // is taken as the start of the gradient, which avoids dividing by zero.
    const float t = particle.startLifetime == 0.0f
                        ? 0.0f
                        : (particle.startLifetime - particle.remainingLifetime) / particle.startLifetime;
    // The value depends on just the particle's seed and the stream constant, so a particle keeps
    // its random pick from call to call. The speed module uses another constant and so draws
    // separately.
    const float r = ParticleRandom01(particle.randomSeed, kColorOverLifetimeRandomStream);
    color = Color32ModulateFast(color, EvaluateOne(module.gradient, t, r));
}

const char* ColorModulePropertyName(int index)
{
    return index >= 0 && index < kColorModulePropertyCount ? kColorNames[index] : nullptr;
}

float ColorModulePropertyGet(const ColorModule& module, int index)
{
    if (index == 0)
        return module.enabled ? 1.0f : 0.0f;
    // The cast lets the getter share ColorChannel with the setter; the pointer is only read here.
    // An unknown index reads as 0, just like a channel that holds 0.
    const float* channel = ColorChannel(const_cast<MinMaxGradient&>(module.gradient), index);
    return channel != nullptr ? *channel : 0.0f;
}

void ColorModulePropertySet(ColorModule& module, int index, float value)
{
    if (index == 0)
    {
        // The flag arrives as a float, and values within 0.001 of zero mean off: 0.0005 disables,
        // while 1 or -1 enables. NaN fails both comparisons and disables.
        module.enabled = value > 0.001f || value < -0.001f;
        return;
    }
    // Channel values are stored unclamped, and an unknown index is ignored.
    if (float* channel = ColorChannel(module.gradient, index))
        *channel = value;
}

// ---- Colour by speed ---------------------------------------------------------------------------------

void ColorBySpeedModule::Reset()
{
    ColorBySpeedModuleReset(*this);
}

void ColorBySpeedModuleReset(ColorBySpeedModule& module)
{
    module.enabled = false;
    // This range yields scale 1 and offset 0, so the speed itself, clamped to 1, is the gradient
    // position.
    module.range = Vector2f(0.0f, 1.0f);
    MinMaxGradientInit(module.gradient, kGradientModeGradient);
}

// Turns the range into a line that maps range.x to 0 and range.y to 1. A range of 2 to 6 gives
// scale 0.25 and offset -0.5, so speed 4 lands at 0.5. Reversed ends work too: 6 to 2 gives scale
// -0.25 and offset 1.5, and the position falls as speed rises.
void ColorBySpeedScaleOffset(const Vector2f& range, float& scale, float& offset)
{
    const float d = range.y - range.x;
    scale = std::fabs(d) > 1e-9f ? 1.0f / d : range.x;
    offset = -range.x * scale;
}

void ColorBySpeedModuleUpdate(const ColorBySpeedModule& module, const ParticleStorage& storage,
                              ColorRGBA32* colors)
{
    if (storage.GetParticleCount() == 0)
        return;
    // Computed once for the whole batch. The lambdas may capture both by reference because
    // RunBatch calls them before it returns.
    float scale, offset;
    ColorBySpeedScaleOffset(module.range, scale, offset);
    RunBatch(
        module.gradient,
        [&](const OptimizedGradient* f)
        { ColorBySpeedApplyGradientBlend(storage, colors, f, scale, offset); },
        [&](const OptimizedGradient* f)
        { ColorBySpeedApplyGradientFixed(storage, colors, f, scale, offset); },
        [&](const OptimizedGradient* f, bool minFixed, bool maxFixed)
        {
            if (minFixed && maxFixed)
                ColorBySpeedApplyTwoGradients<true, true>(storage, colors, f, scale, offset);
            else if (minFixed)
                ColorBySpeedApplyTwoGradients<true, false>(storage, colors, f, scale, offset);
            else if (maxFixed)
                ColorBySpeedApplyTwoGradients<false, true>(storage, colors, f, scale, offset);
            else
                ColorBySpeedApplyTwoGradients<false, false>(storage, colors, f, scale, offset);
        },
        [&]() { ColorBySpeedApplyMinMaxGradient(storage, colors, module.gradient, scale, offset); });
}

// Starts from a copy of the particle's stored colour and leaves the record untouched. Lifetime
// comes before speed, and the order can show in the low bits because each multiply rounds down: 3
// times 127 then 200 gives 0, but 200 then 127 gives 1.
ColorRGBA32 ParticleCurrentColor(const ColorModule& color, const ColorBySpeedModule& colorBySpeed,
                                 const ParticleRecord& particle)
{
    ColorRGBA32 c = particle.color;
    if (color.enabled)
        ColorModuleEvaluateParticle(color, particle, c);
    if (colorBySpeed.enabled)
        ColorBySpeedModuleEvaluateParticle(colorBySpeed, particle, c);
    return c;
}

void ColorBySpeedModuleEvaluateParticle(const ColorBySpeedModule& module, const ParticleRecord& particle,
                                        ColorRGBA32& color)
{
    float scale, offset;
    ColorBySpeedScaleOffset(module.range, scale, offset);
    // Both velocity parts are added before the length is taken, so opposing parts cancel out.
    const Vector3f v = particle.velocity + particle.animatedVelocity;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    float t = speed * scale + offset;
    // Speeds outside the range hold the colour at the nearer end of the gradient.
    t = t < 0.0f ? 0.0f : std::min(t, 1.0f);
    const float r = ParticleRandom01(particle.randomSeed, kColorBySpeedRandomStream);
    color = Color32ModulateFast(color, EvaluateOne(module.gradient, t, r));
}

const char* ColorBySpeedModulePropertyName(int index)
{
    return index >= 0 && index < kColorBySpeedModulePropertyCount ? kSpeedNames[index] : nullptr;
}

float ColorBySpeedModulePropertyGet(const ColorBySpeedModule& module, int index)
{
    if (index == 0)
        return module.enabled ? 1.0f : 0.0f;
    if (index == 9)
        return module.range.x;
    if (index == 10)
        return module.range.y;
    const float* channel = ColorChannel(const_cast<MinMaxGradient&>(module.gradient), index);
    return channel != nullptr ? *channel : 0.0f;
}

void ColorBySpeedModulePropertySet(ColorBySpeedModule& module, int index, float value)
{
    if (index == 0)
    {
        module.enabled = value > 0.001f || value < -0.001f;
        return;
    }
    // These must be caught before ColorChannel, which would return null for them and drop the
    // value.
    if (index == 9 || index == 10)
    {
        (index == 9 ? module.range.x : module.range.y) = value;
        // Both ends pass through the clamp whichever one was written, but they are not put in
        // order, so x may end up above y.
        module.range.x = ClampParticleFloatMin(module.range.x, 0.0f);
        module.range.y = ClampParticleFloatMin(module.range.y, 0.0f);
        return;
    }
    if (float* channel = ColorChannel(module.gradient, index))
        *channel = value;
}
